// The program-wide resource calls over the structure's pseudo-resource files:
// the same vocabulary as the platform's classic resource calls, on the
// program's own file format. Every subsystem reaches structure resources
// through these.
//
// No call raises. Each returns a neutral value on failure (none, 0, '????',
// '!!!!') and leaves its code in PseudoResError(): 0, -1 not a
// pseudo-resource file, -2 type list unreadable, -3 handle of no file (or no
// current file for the counting calls), -4 no such file or no current file,
// -5 no such resource, -6 type full, -7 allocation overlap, -108 memory,
// -128 refused, -9980 edit-locked by another process, or a file error.
//
// "chain": from the current file to the end of the chain, the first file that
// has the resource. "holder": the file that holds the data handle.
// "current": the current file only. Data handles stay owned by their file:
// never dispose one (DetachPseudoResource first to keep it).
#pragma once

#include <string>
#include <vector>

#include "engine/structure/CPseudoResFile.h"

// The result of the last call (PseudoResError), the structure's file object,
// the reference numbers and the loading switch are the files' own
// (CPseudoResFile.h), as is the manager whose chain these calls walk.

// Makes the manager and resets the program-wide values; called once at
// start-up before any file is opened (tests call it between cases after
// closing their files).
void InitPseudoResources();

// Files. Reference numbers are positive; 0 means failure.
SInt16 OpenPseudoResFile(const std::string& colonPath, bool readOnly);
// Opens for writing and writes nothing until the caller has decided to go on
// (CPseudoResFile::DeferOpenMark): the open mark waits, and a close without
// a write-back leaves the file as it was.
SInt16 OpenPseudoResFileUnmarked(const std::string& colonPath);
SInt16 CreatePseudoResFile(const std::string& colonPath, OSType creator, OSType fileType);
SInt16 OpenOldPseudoResFile(const std::string& colonPath);
// Opens the file a path text names (a colon path) for writing; -1 when the
// text names no file, 0 when the open fails.
SInt16 OpenPseudoResFileByPath(const std::string& pathText);
void UsePseudoResFile(SInt16 refNum);
SInt16 CurPseudoResFile();
void UpdatePseudoResFile(SInt16 refNum);
void ClosePseudoResFile(SInt16 refNum, bool writeFirst);
CPseudoResFile* FindPseudoResFile(SInt16 refNum);
bool IsOpenPseudoResFile(const CPseudoResFile* file);
bool IsNativePseudoResFile(SInt16 refNum);
// int16 count, then per file (last registered first): 32-bit identity, kind
// tag, int16 reference number, Pascal file name; big-endian.
Handle DescribePseudoResFiles();

// Resources.
Handle GetPseudoResource(ResType type, SInt16 id, bool includeHidden);
Handle Get1PseudoResource(ResType type, SInt16 id);
Handle GetLoadedPseudoResource(ResType type, SInt16 id);
Handle GetIndPseudoResource(ResType type, SInt32 index);
SInt32 ListPseudoResources(ResType type, SInt32 count, std::vector<Handle>* handles,
                           std::vector<SInt16>* ids, std::vector<std::string>* names);
// The current file owns `data` once it is added; when the add fails
// (PseudoResError) nothing is added and the caller keeps it.
void AddPseudoResource(Handle data, ResType type, SInt16 id);
void AddPseudoResourceAlt(Handle data, ResType type, SInt16 id);
void ChangedPseudoResource(Handle data);
void RemovePseudoResource(Handle data);
void RemovePseudoResourceById(ResType type, SInt16 id, bool includeHidden);
void DetachPseudoResource(Handle data);
void LockPseudoResource(Handle data);
void UnlockPseudoResource(Handle data);
void MakePseudoResourcePurgeable(Handle data);
void MakePseudoResourceNonPurgeable(Handle data);
void ReleasePseudoResource(Handle data);
void GetPseudoResInfo(Handle data, SInt16* id, ResType* type);
SInt32 GetPseudoResourceStamp(ResType type, SInt16 id, bool includeHidden);
SInt32 GetPseudoResourceStampByHandle(Handle data);
// 0 (not -1) when absent.
SInt32 GetPseudoResourceSize(ResType type, SInt16 id);
bool IsIndPseudoResourceScrambled(ResType type, SInt32 index, SInt16* id);
SInt32 CountPseudoResources(ResType type, bool includeHidden);
SInt16 UniquePseudoResID(ResType type);
// Adds a copy of bytes under a fresh id of the type: the id, or 0 with *err
// set (the pseudo-resource error; kPseudoResTypeFullErr when every id is
// taken).
SInt16 AddPseudoResourceUnderNewId(ResType type, const std::vector<UInt8>& bytes, OSErr* err);
// Stores a copy of the bytes as the resource type/id (hidden ones
// included): an existing one's content is replaced, else one is added; then
// the current file is written. The first error, noErr when all went.
OSErr StorePseudoResource(ResType type, SInt16 id, const void* bytes, Size size);
SInt32 CountPseudoResourceTypes();
ResType GetIndPseudoResourceType(SInt32 index);
// New handles in big-endian order: 4 bytes per type; 2 bytes per id.
Handle GetPseudoResourceTypes();
Handle GetPseudoResourceIds(ResType type, SInt32* count);
Handle GetPseudoResourceNames(ResType type);
SInt16 GetNamedPseudoResource(ResType type, ConstStringPtr name, bool includeHidden);
void GetPseudoResourceName(ResType type, SInt16 id, StringPtr name32);
void SetPseudoResourceName(ResType type, SInt16 id, ConstStringPtr name);
Handle GetPseudoResourceForEditing(ResType type, SInt16 id, bool* lockedByOther,
                                   bool includeHidden);
void ReleasePseudoResourceLock(ResType type, SInt16 id);
void ReleasePseudoResourceLockByHandle(Handle data);
// Called when a process ends.
void ReleaseEditLocksOfProcess(SInt16 processNumber);
// Releases purgeable, unchanged data of every file (last registered first)
// until more than four times `bytes` is freed; answers the bytes freed.
SInt64 PurgePseudoResources(SInt64 bytes);
