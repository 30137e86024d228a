// Requests that give client workstations the structure's resources: read
// (24, 30, 42 with the editing lock, the map of 32, the batches of 201), add,
// change and remove (25, 26, 29) with the change notices that make the other
// client machines reload what changed, the editing locks (42, 43, 45), free
// ids (33), the application's own resources (56), new tables and new field
// definitions (66, 67, 68, with the index work they imply), and the list of
// open structure files (194). Each runs in the client's process and answers
// once through SendClientReply.
//
// A file reference is the stable 32-bit identity of an open structure file
// (StructureFileIdentity); one that names no open file counts as no file.
//
// Who may change the structure: every request that adds, changes or removes
// a resource or a table, or takes an editing lock, needs design access
// (-9991 otherwise). The compatibility setting opens 25, 26, 29, 42 and 43
// to any logged-in user for the resource types that hold no code, no table
// definitions and no users (kStructureProtectedTypes), for clients that save
// such resources in user mode. The users and groups ('PAQ7') never leave the
// server: 24, 30, 42 and 201 answer them with one meaningless byte.
#pragma once

#include <string_view>

#include "platform/MacTypes.h"

class CPseudoResFile;
struct NewTableInfo;

namespace server {

void ServeGetResource();              // 24
void ServeAddResource();              // 25
void ServeChangeResource();           // 26
void ServeRemoveResource();           // 29
void ServeGetIndexedResource();       // 30
void ServeResourceMap();              // 32
void ServeFreeResourceId();           // 33
void ServeGetResourceForEditing();    // 42
void ServeReleaseEditLock();          // 43
void ServeEditLockOwner();            // 45
void ServeApplicationResource();      // 56
void ServeAddTable();                 // 66
void ServeAddTableWithFields();       // 67
void ServeReplaceFieldDefinitions();  // 68
void ServeReloadPluginGroup();        // 132
void ServeCompiledStructureState();   // 192
void ServeOpenStructureFiles();       // 194
void ServeResourceBatch();            // 201

void InstallStructureRequests();

// The setting that lets users without design access save the resources
// that hold no code, table definitions or users (yes/no, default no).
inline constexpr std::string_view kUserModeResourcesSetting = "user-mode-resource-saving";
void LoadStructureRequestSettings();
// Whether the running process may add, change or remove a resource of that
// type, or take and release its editing lock.
bool MayChangeStructureResource(ResType type);

// Adds a table to the open database from a table definition (a 'FIQ7'
// image), as request 67 and host selector 167 do: the definition is checked
// (4003 when the structure check or its subtable ids refuse it), normalised
// and stored over a new table, the other machines are told, and its indexed
// fields are queued for building. -9991 unless the running user is the
// Designer or an administrator, -9976 while the structure is held, -9980
// while another process edits the table directory; the result is also left
// in LastFileError.
[[nodiscard]] OSErr AddTableFromDefinition(const UInt8* bytes, SInt64 size);

// The same definition made a table of a structure being built, with no
// database open (q7sample --new): the base file is that structure, and the
// table takes the same checks, normalisation and CreateTable as 67 gives
// it. No data file, no rights, no lock, no notices and no index builds: the
// first opening adds the data file's table headers and builds the indexes.
// Answers 4003 when the definition is refused, else CreateTable's error or
// the write's.
[[nodiscard]] OSErr AddTableToNewStructure(const UInt8* bytes, SInt64 size, NewTableInfo* info);

// The open structure file a reference names; null when none does.
CPseudoResFile* FileOfStructureReference(UInt32 reference);

// 32's map goes in pieces of this many bytes; the first piece starts with
// an int32 that holds the bytes still to come (0 when there is one piece).
inline constexpr SInt32 kResourceMapPieceBytes = 10240;
// 201's entry flags.
inline constexpr SInt32 kResourceBatchBodyBytes = 12;

// Notice kinds of the structure changes.
enum : UInt8 {
  kNoticeResourceChanged = 1,
  kNoticeResourceAdded = 2,
  kNoticeResourceRemoved = 3,
};

// 42's warning: another process holds the editing lock (the data is sent).
inline constexpr SInt16 kEditLockedByOther = -4444;
// 67's answer while another process edits the table directory, and 26's
// while another process holds the resource's editing lock.
inline constexpr SInt16 kTableDirectoryEdited = -9980;
// 66 and 67: the data file has no room for another table.
inline constexpr SInt16 kNoRoomForTable = 222;

}  // namespace server
