// The Resource Manager the program was written for: files of typed resources
// (a four-character type, a 16-bit id, optionally a name) kept in the classic
// resource-file layout (platform/ResourceFileFormat.h). Linux files have no
// resource fork, so the map lives in the file's ordinary data.
//
// Rules the callers rely on:
// - Open files form a chain, the most recently opened on top. Calls without
//   a "1" (GetResource, CountResources, ...) search from the current resource
//   file down the chain; the "1" calls look in the current file only.
// - Opening a file makes it current; UseResFile switches; CurResFile tells.
//   Closing the current file makes the next file down the chain current.
// - Every call leaves its result in ResError(): noErr or a negative code
//   (resNotFound -192, resFNotFound -193, addResFailed -194, rmvResFailed
//   -196, resAttrErr -198, mapReadErr -199, or a file error).
// - A resource handle stays owned by its file until DetachResource; the same
//   resource fetched twice gives the same handle. SetResLoad(false) makes the
//   Get calls hand out handles with no block (a nil master pointer), which
//   LoadResource fills.
// - Changes reach the disk only through WriteResource, UpdateResFile and
//   CloseResFile. Each rewrites the file compacted: data in map order with no
//   gaps. ReleaseResource and DetachResource refuse a resource whose changes
//   are not written yet (resAttrErr), so no change is lost silently.
// - Files are read and written through the File Manager (platform/Files.h),
//   whose single-writer lock keeps two servers from changing one file.
#pragma once

#include <string>

#include "platform/Files.h"
#include "platform/MacTypes.h"

// Resource attributes (GetResAttrs). resChanged is never stored in a file.
enum : SInt16 {
  resSysHeap = 64,
  resPurgeable = 32,
  resLocked = 16,
  resProtected = 8,
  resPreload = 4,
  resChanged = 2,
};

// Resource file attributes (GetResFileAttrs).
enum : SInt16 {
  mapReadOnly = 128,
  mapCompact = 64,
  mapChanged = 32,
};

[[nodiscard]] OSErr ResError();

SInt16 CurResFile();
// Makes refNum current; 0 names the bottom of the chain (the program's own
// resources, where the toolbox kept its System file). resFNotFound otherwise.
void UseResFile(SInt16 refNum);
// The file a resource handle belongs to; -1 and resNotFound for other handles.
SInt16 HomeResFile(Handle theResource);
// Writes the file's changes (if any), frees its resource handles and closes it.
void CloseResFile(SInt16 refNum);
// Writes every change of the file and compacts it. Unwritable changes (the
// file was opened read-only) give wrPermErr.
void UpdateResFile(SInt16 refNum);
SInt16 GetResFileAttrs(SInt16 refNum);
void SetResFileAttrs(SInt16 refNum, SInt16 attrs);

void SetResLoad(Boolean load);
Boolean GetResLoad();

Handle GetResource(ResType theType, SInt16 theID);
Handle Get1Resource(ResType theType, SInt16 theID);
// Names compare without regard to case (diacritical marks count).
Handle GetNamedResource(ResType theType, ConstStr255Param name);
Handle Get1NamedResource(ResType theType, ConstStr255Param name);
// index from 1, in map order, files from the current one down.
Handle GetIndResource(ResType theType, SInt16 index);
Handle Get1IndResource(ResType theType, SInt16 index);
SInt16 CountResources(ResType theType);
SInt16 Count1Resources(ResType theType);
SInt16 CountTypes();
SInt16 Count1Types();
// *theType is 0 (and ResError resNotFound) when index is out of range.
void GetIndType(ResType* theType, SInt16 index);
void Get1IndType(ResType* theType, SInt16 index);
// The lowest id from 128 up that no resource of the type uses (in the chain
// from the current file, or in the current file only).
SInt16 UniqueID(ResType theType);
SInt16 Unique1ID(ResType theType);
// Reads the data of a handle that has none (SetResLoad(false), or emptied).
void LoadResource(Handle theResource);

// Any out argument may be null. name receives the empty string when none.
void GetResInfo(Handle theResource, SInt16* theID, ResType* theType, Str255 name);
// A null name keeps the name; an empty one removes it. resAttrErr when protected.
void SetResInfo(Handle theResource, SInt16 theID, ConstStr255Param name);
SInt16 GetResAttrs(Handle theResource);
void SetResAttrs(Handle theResource, SInt16 attrs);
// Size of the data in the file (the handle's size for a resource never written).
SInt32 GetResourceSizeOnDisk(Handle theResource);
// The handle's size when loaded, else the size in the file.
SInt32 GetMaxResourceSize(Handle theResource);

// Makes theData a resource of the current file, marked changed. addResFailed
// for a nil handle, a handle that already is a resource, no current file or
// a file opened read-only. A null name gives no name.
void AddResource(Handle theData, ResType theType, SInt16 theID, ConstStr255Param name);
// Takes a resource of the current file out of its map; the handle becomes an
// ordinary one that the caller disposes. rmvResFailed when the resource is
// protected, in another file, or the file is read-only.
void RemoveResource(Handle theResource);
// Marks the data changed so the next write stores it. resAttrErr when protected.
void ChangedResource(Handle theResource);
// Writes the resource's file now if the resource is marked changed.
void WriteResource(Handle theResource);
// The handle becomes the caller's; resAttrErr while it has unwritten changes.
void DetachResource(Handle theResource);
// Frees the handle; resAttrErr (and nothing freed) while it has unwritten changes.
void ReleaseResource(Handle theResource);

// 'STR ' resource id, fetched through the chain (owned by its file).
StringHandle GetString(SInt16 stringID);
// Item index (from 1) of 'STR#' strListID; the empty string when either is missing.
void GetIndString(Str255 theString, SInt16 strListID, SInt16 index);
// The same, telling whether the item was there: false (and the empty
// string) for a missing list, an index outside 1..count, or a list that
// ends before the item does (never read past its end).
bool GetIndStringItem(Str255 theString, SInt16 strListID, SInt16 index);

// Opens the resource map kept in the file's data and puts it on top of the
// chain as the current file. fnfErr, mapReadErr for a file that holds no
// valid map, opWrErr when another writer has it (the File Manager's
// single-writer lock). fsCurPerm opens for writing when it can and read-only
// otherwise. A file already open answers its reference and stays where it is
// in the chain.
[[nodiscard]] OSErr FSOpenResourceFile(const FSRef& ref, SInt8 permissions, SInt16* refNum);
// Creates a file holding an empty map, or writes one into an existing empty
// file; dupFNErr when the file already holds something.
[[nodiscard]] OSErr FSCreateResourceFile(const FSRef& ref);
// True (with its reference) when the file is open as a resource file.
Boolean FSResourceFileAlreadyOpen(const FSRef& ref, Boolean* inChain, SInt16* refNum);

namespace platform {

// The same calls by POSIX path, for tools and tests: the reference, or -1
// with ResError set.
SInt16 OpenResFileAtPath(const std::string& posixPath, SInt8 permission);
[[nodiscard]] OSErr CreateResFileAtPath(const std::string& posixPath);
// The reference of the open resource file at posixPath, -1 when not open.
SInt16 ResFileRefAtPath(const std::string& posixPath);
// Closes every open resource file, top first (quitting, tests).
void CloseAllResFiles();

// The toolbox globals of the Resource Manager that a process switch saves
// and restores. They are registered with RegisterProcessState
// (platform/ProcessGlobals.h), so SaveProcessGlobals carries them.
struct ResourceGlobals {
  SInt16 curResFile;
  OSErr resErr;
  Boolean resLoad;
};
ResourceGlobals SaveResourceGlobals();
// Restores them as saved; a current file closed meanwhile becomes the top one.
void RestoreResourceGlobals(const ResourceGlobals& saved);

}  // namespace platform
