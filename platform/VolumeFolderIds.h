// Volume reference numbers, folder ids and file specifications (FSSpec), the
// numeric forms the program was written with, over the file references of
// Files.h.
//
// The program holds every item by its FSRef. The numbers are answered from
// references and turned back into references; they last for the run and are
// never stored on disk (what is stored keeps a colon path).
// - Volumes are those of colon paths: the start-up volume is -1 and every
//   other volume takes the next number down (-2, -3, ...) the first time it
//   is named.
// - A volume's root folder has id 2 (fsRtDirID); id 1 (fsRtParID) stands for
//   the parent of a root. Every other folder takes the next free id (3, 4,
//   ...) the first time an id is asked for it, and keeps it: the folder is
//   remembered by its device and inode, its parent's id and its name.
// - Turning an id back into a folder follows that chain and checks the
//   device and inode at each step. A folder renamed inside its parent, by the
//   program or by anyone else, is found again under its new name; a folder
//   moved to another parent or deleted answers dirNFErr. An id never names a
//   different folder.
// - (0, 0) stands for the working folder, (volume, 0) for the volume's root.
#pragma once

#include <string_view>

#include "platform/Files.h"

// Folder ids of every volume: the root's parent and the root.
enum : SInt32 { fsRtParID = 1, fsRtDirID = 2 };

// An item named by its volume, the id of its folder and its name. The name is
// the item's colon-form name, never cut: every POSIX name (255 bytes at most)
// fits. The item itself need not exist.
struct FSSpec {
  SInt16 vRefNum = 0;
  SInt32 parID = 0;
  Str255 name = {};
};

// The volume number of the volume that holds ref (which need not exist).
[[nodiscard]] OSErr FSGetVolumeRefNum(const FSRef& ref, SInt16* vRefNum);
// The root folder of a volume (0 is the start-up volume); nsvErr for a number
// never handed out.
[[nodiscard]] OSErr FSGetVolumeRoot(SInt16 vRefNum, FSRef* root);
// The volume number and id of an existing folder; fnfErr when nothing is
// there, dirNFErr when it is not a folder.
[[nodiscard]] OSErr FSGetFolderID(const FSRef& folder, SInt16* vRefNum, SInt32* dirID);
// The folder that (vRefNum, dirID) names; vRefNum 0 accepts the folder on any
// volume. dirNFErr when the id is unknown, or the folder was moved or deleted.
[[nodiscard]] OSErr FSMakeRefFromFolderID(SInt16 vRefNum, SInt32 dirID, FSRef* folder);

// The specification of ref. noErr when the item exists, fnfErr when it does
// not but its folder does (the specification is filled), dirNFErr when the
// folder is missing too.
[[nodiscard]] OSErr FSGetFSSpec(const FSRef& ref, FSSpec* spec);
// The specification of name in the folder (vRefNum, dirID), with the answers
// of FSGetFSSpec. As in the toolbox, a name holding a ':' after its first
// character is a full colon path and the numbers are ignored; a name starting
// with ':' is a partial path below the folder; an empty name gives the folder
// itself; with (0, 0) the name is taken relative to the working folder.
// bdNamErr for a name the colon paths refuse, dupFNErr for an ambiguous one
// (FileNameLookup.h).
[[nodiscard]] OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, std::string_view name, FSSpec* spec);
// The reference of a specification. Unlike the toolbox, *ref is made for a
// missing item too, and the answer is then fnfErr; dirNFErr when the folder
// cannot be found (*ref untouched).
[[nodiscard]] OSErr FSpMakeFSRef(const FSSpec& spec, FSRef* ref);
// Writes the bytes as the whole data fork of the file the specification
// names, with the type and creator: a new file in the same folder takes them
// and, once they are all on disk, replaces the file in one step (a link's
// target takes them). Any failure leaves the file that was there; dupFNErr
// when the name is a folder's.
[[nodiscard]] OSErr FSpWriteFileReplacing(const FSSpec& spec, const UInt8* bytes, SInt32 length,
                                          OSType fileType, OSType creator);

namespace platform::sim {
// Forgets every volume number and folder id handed out.
void ResetFileIDs();
}  // namespace platform::sim
