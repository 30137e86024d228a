// Paths and documents: how a path given as text becomes a file
// specification, a new file or a new folder; the file-type table that gives
// each four-character type its extension and display name; the two document
// dialogs and the DOCUMENT variable.
//
// Language commands call the dialogs with the language flag: no dialog is
// ever shown, the method's path is used as it stands, an empty path names no
// document and DOCUMENT receives the path. The program's own callers
// (opening, the log file, the properties) get a dialog, a Responder question
// that the daemon cancels, when their path is empty or they ask for one.
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"
#include "platform/VolumeFolderIds.h"

namespace language::commands {

// ---- The file-type table.
//
// Built from the application's 'ExtW' resources, each a run of 40-byte
// entries (big-endian): type (4), extension without the dot (3), display
// name zero-terminated (33). The table holds every entry of every resource,
// resources taken from the highest index down, then an 8-byte terminator:
// a zero type and the word 0x003F3F3F. It is always terminated: a resource
// that does not fit is left out, and a lookup never walks past the end.
inline constexpr Size kFileTypeEntrySize = 40;
inline constexpr Size kFileTypeTerminatorSize = 8;
inline constexpr OSType kFileTypeTableResource = 'ExtW';

// The process-wide table (a locked handle), nil until built or when not
// even the terminator could be had.
Handle FileTypeTable();
// (Re)builds the table; rebuilding empties it first.
void LoadFileTypeTable();
// 1 when the type is in the table (built on first use): extension (may be
// null, 4 bytes) receives the three characters and a zero byte, name (may
// be null, 33 bytes) the zero-terminated name. 0 when it is not.
SInt16 LookupFileTypeExtension(OSType type, char* extension, char* name);
// Appends an entry: extension's first three bytes are the extension, name
// (33 bytes) the zero-terminated display name. 0 when added; non-zero when
// the type is there already (nothing changes) or the table cannot grow
// (memFullErr, the table as it was).
SInt16 AddFileType(OSType type, const char* extension, const char* name);
// Forgets the table (tests).
void ResetFileTypeTableForTests();

// ---- Paths.

// The folder part (everything up to and including the last ':') and the
// file name (the rest) of a path; without a ':' the folder part is empty and
// the name the whole path. A ':' that is the second byte of a double-byte
// character never separates. Either output may be null.
void SplitPathName(ConstStr255Param path, StringPtr folderPart, StringPtr fileName);

// The three calls below take the folder (vRefNum, dirID) a path without a
// full folder part is relative to, and agree with ResolveCommandPath: a path
// starting with '/' is a POSIX path, and with (0, 0) a bare name or one
// starting with ':' lies in the database folder. Names of any length are
// taken. fnfErr (-43) when the folder part names no folder.

// The specification of the item the path names. fnfErr with *spec filled
// when only the item is missing. ref (may be null) receives its reference.
[[nodiscard]] OSErr PathToFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param path, FSSpec* spec,
                                 FSRef* ref = nullptr);
// Creates the file the path names. When it exists: with replace it is
// deleted and created again (a folder there is never deleted: dupFNErr),
// without it the existing file is taken. Then its type and creator are set
// and its other Finder flags cleared. The first error of creating and
// finding is answered, else that of setting the type.
[[nodiscard]] OSErr PathToFileRef(SInt16 vRefNum, SInt32 dirID, ConstStr255Param path, bool replace,
                                  OSType fileType, OSType creator, FSSpec* spec);
// Creates the folder the path names.
[[nodiscard]] OSErr CreateFolderAtPath(SInt16 vRefNum, SInt32 dirID, ConstStr255Param path);

// ---- The dialogs and DOCUMENT.

// What a document dialog answers its caller.
struct DocumentReply {
  UInt8 good = 0;       // 1 when a file was chosen or a non-empty path given
  OSType fileType = 0;  // the chosen file's native type; set only by a dialog
  FSSpec spec;          // the document
};

// The type lists of OpenDocumentDialog besides a single type.
inline constexpr OSType kAnyDocumentType = '@@@@';
inline constexpr OSType kDataFileTypes = '$$$$';         // 'dat5' and 'dax5'
inline constexpr OSType kStructureReportTypes = '----';  // 'Q7SE' and 'REPT'

// The save side. path (a Str255) is the document's path in and out; prompt
// may be null or empty. A dialog runs only without the language flag, when
// the path is empty or startAtPath is set (it then starts in the path's
// folder and proposes its name); a chosen file's path comes back in path,
// a cancel empties it. Otherwise the path is resolved (a bare name in the
// database folder) and, with createFile, the file is made there with the
// replace flag, the type (0 means 'TEXT') and the application's creator.
// *error (may be null) starts at -666 and receives the error of the last
// step. With the language flag DOCUMENT receives the path. Answers the
// index of the filter chosen in a dialog; 0 without one.
SInt16 CreateDocumentDialog(StringPtr path, ConstStr255Param prompt, bool startAtPath,
                            OSType fileType, bool languageFlag, DocumentReply* reply, bool dataFile,
                            bool createFile, OSErr* error);
// The open side: a dialog runs only without the language flag and with an
// empty path, listing the types fileType names (0 or kAnyDocumentType: any;
// kDataFileTypes; kStructureReportTypes; else that type) and the entry
// "Custom". Without a dialog the path is resolved as above and an alias
// followed to its item. With folderAllowed a trailing ':' is dropped from
// the path. With the language flag DOCUMENT receives the path.
SInt16 OpenDocumentDialog(StringPtr path, OSType fileType, bool languageFlag, DocumentReply* reply,
                          ConstStr255Param prompt, bool folderAllowed, bool parentWindow);
// The DOCUMENT rule for a caller that has its path already: a DOCUMENT
// declared as a fixed-length string keeps its type and takes the path cut
// to its length (never inside a double-byte character); otherwise it becomes
// a text of the whole path.
void SetDocumentVariable(ConstStr255Param path);

}  // namespace language::commands
