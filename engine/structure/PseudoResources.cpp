// The program-wide resource calls over the manager's chain of files.
#include "engine/structure/PseudoResources.h"

#include <algorithm>
#include <cstring>

#include "framework/system/LowMemoryHandler.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

CPseudoResFile* CurrentOr(OSErr err) { return PseudoResManager().CurrentOrFail(err); }

CPseudoResFile* Holder(Handle data) { return PseudoResManager().FindFileOfHandle(data); }

// The bytes are copied into a new handle that this function adds to no file. The result code is
// overwritten even on success, so callers must check for an earlier error before they come here.
Handle NewHandleFrom(const std::vector<UInt8>& bytes) {
  Handle h = nullptr;
  OSErr err = PtrToHand(bytes.data(), &h, Size(bytes.size()));
  SetPseudoResError(err);
  return h;
}

}  // namespace

void InitPseudoResources() {
  PseudoResManager();
  SetPseudoResError(noErr);
  // Lets the low-memory code empty resource caches. The total is 64 bits wide and is capped at
  // 2,147,483,647, since 3,000,000,000 freed bytes would otherwise come out as a negative number.
  CurrentLowMemoryStages().purgePseudoResCache = [](SInt32 bytes) {
    return SInt32(std::min<SInt64>(PurgePseudoResources(bytes), 0x7FFFFFFF));
  };
  SetBaseFile(nullptr);
  SetPseudoResLoad(true);
}

// ---------------------------------------------------------------------------
// Files

namespace {

// Shared by the open calls. On success the object stays alive and is reached from then on through
// its reference number; on failure it is deleted and 0 is returned.
SInt16 OpenWith(const std::string& colonPath, bool readOnly, bool old, bool deferMark = false) {
  auto* file = new CPseudoResFile(colonPath, readOnly);
  // Has to be set before the open below, which is the step it is meant to influence.
  if (deferMark) file->DeferOpenMark();
  const bool ok = old ? file->OpenOld() : file->Open();
  if (!ok) {
    // The code is saved before the delete and put back after it, so nothing the destructor does
    // can hide why the open failed.
    OSErr err = PseudoResError();
    delete file;
    SetPseudoResError(err);
    return 0;
  }
  return file->RefNum();
}

}  // namespace

SInt16 OpenPseudoResFile(const std::string& colonPath, bool readOnly) {
  return OpenWith(colonPath, readOnly, false);
}

SInt16 OpenPseudoResFileUnmarked(const std::string& colonPath) {
  return OpenWith(colonPath, false, false, true);
}

SInt16 OpenOldPseudoResFile(const std::string& colonPath) {
  return OpenWith(colonPath, false, true);
}

SInt16 OpenPseudoResFileByPath(const std::string& pathText) {
  // Refuses an empty path, one that ends in a colon and so names no file, and one with an empty
  // part, such as "Disk::File". These give -1, while a path that fails to open gives 0, so callers
  // must test for both.
  if (pathText.empty() || pathText.back() == ':' || pathText.find("::") != std::string::npos) {
    SetPseudoResError(bdNamErr);
    return -1;
  }
  return OpenPseudoResFile(pathText, false);
}

SInt16 CreatePseudoResFile(const std::string& colonPath, OSType creator, OSType fileType) {
  auto* file = new CPseudoResFile(colonPath, false);
  if (!file->Create(creator, fileType)) {
    OSErr err = PseudoResError();
    // For an existing file the object is kept and its number returned, with dupFNErr still in
    // PseudoResError(). A nonzero result is therefore no proof of a new file; the code has to be
    // looked at too.
    if (err == dupFNErr) return file->RefNum();
    delete file;
    SetPseudoResError(err);
    return 0;
  }
  return file->RefNum();
}

void UsePseudoResFile(SInt16 refNum) {
  CPseudoResFile* file = PseudoResManager().FindByRefNum(refNum);
  if (!file) {
    SetPseudoResError(kPseudoResNoFileErr);
    return;
  }
  // A file that is open but outside the chain is accepted without an error, and the current file
  // stays as it was.
  if (PseudoResManager().InChain(file)) PseudoResManager().SetCurrent(file);
  SetPseudoResError(noErr);
}

SInt16 CurPseudoResFile() {
  CPseudoResFile* file = CurrentOr(kPseudoResNoFileErr);
  if (!file) return 0;
  SetPseudoResError(noErr);
  return file->RefNum();
}

// Returns nothing; the outcome is left in PseudoResError(). For 0 it does nothing and keeps the
// code from before.
void UpdatePseudoResFile(SInt16 refNum) {
  if (CPseudoResFile* file = FindPseudoResFile(refNum)) file->WriteTypeList();
}

void ClosePseudoResFile(SInt16 refNum, bool writeFirst) {
  if (CPseudoResFile* file = FindPseudoResFile(refNum)) file->Close(writeFirst);
}

CPseudoResFile* FindPseudoResFile(SInt16 refNum) {
  // 0 is what a failed open returns. It gives null without touching the result code, so the
  // earlier error survives; any other unknown number sets kPseudoResNoFileErr.
  if (refNum == 0) return nullptr;
  CPseudoResFile* file = PseudoResManager().FindByRefNum(refNum);
  SetPseudoResError(file ? OSErr(noErr) : OSErr(kPseudoResNoFileErr));
  return file;
}

// Compares addresses without following the pointer, so it can be asked about a file that may
// already have been deleted.
bool IsOpenPseudoResFile(const CPseudoResFile* file) {
  const auto& all = PseudoResManager().AllFiles();
  return std::find(all.begin(), all.end(), file) != all.end();
}

bool IsNativePseudoResFile(SInt16 refNum) {
  CPseudoResFile* file = FindPseudoResFile(refNum);
  return file && file->IsNative();
}

// Builds a big-endian list: a 16-bit count, then for each file 4 bytes of address, a 4-byte kind
// tag, a 16-bit reference number and the name as a Pascal string. For "Disk:Data:Map" the name is
// "Map" and the record takes 10 + 1 + 3 = 14 bytes.
Handle DescribePseudoResFiles() {
  const auto& all = PseudoResManager().AllFiles();
  std::vector<UInt8> out(2);
  platform::WriteBE16(out.data(), UInt16(all.size()));
  // Runs from the back of the manager's list, so the file listed last there comes first in the
  // result.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const CPseudoResFile* f = *it;
    UInt8 head[10];
    // Keeps the low 32 bits of the address, so on a 64-bit system the value cannot be turned back
    // into a pointer.
    platform::WriteBE32(head, UInt32(reinterpret_cast<uintptr_t>(f)));
    platform::WriteBE32(head + 4, f->KindTag());
    platform::WriteBE16(head + 8, UInt16(f->RefNum()));
    out.insert(out.end(), head, head + 10);
    std::string name =
        f->Path().substr(f->Path().rfind(':') == std::string::npos ? 0 : f->Path().rfind(':') + 1);
    // The length has to fit in the single byte written next.
    if (name.size() > 255) name.resize(255);
    out.push_back(UInt8(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  return NewHandleFrom(out);
}

// ---------------------------------------------------------------------------
// Resources

Handle GetPseudoResource(ResType type, SInt16 id, bool includeHidden) {
  return PseudoResManager().GetResource(type, id, includeHidden);
}

Handle Get1PseudoResource(ResType type, SInt16 id) {
  // Asks the current file alone; files further along the chain are not searched.
  CPseudoResFile* file = CurrentOr(kPseudoResNoFileErr);
  return file ? file->GetResource(type, id, true) : nullptr;
}

Handle GetLoadedPseudoResource(ResType type, SInt16 id) {
  return PseudoResManager().GetEntryHandle(type, id);
}

Handle GetIndPseudoResource(ResType type, SInt32 index) {
  CPseudoResFile* file = CurrentOr(kPseudoResNoFileErr);
  return file ? file->GetIndResource(type, index) : nullptr;
}

SInt32 ListPseudoResources(ResType type, SInt32 count, std::vector<Handle>* handles,
                           std::vector<SInt16>* ids, std::vector<std::string>* names) {
  CPseudoResFile* file = CurrentOr(kPseudoResNoFileErr);
  // Returns before the output vectors are touched, so they keep whatever they held.
  if (!file || count <= 0) return 0;
  return file->ListResources(type, count, handles, ids, names);
}

void AddPseudoResource(Handle data, ResType type, SInt16 id) {
  PseudoResManager().AddResource(data, type, id);
}

void AddPseudoResourceAlt(Handle data, ResType type, SInt16 id) {
  AddPseudoResource(data, type, id);
}

void ChangedPseudoResource(Handle data) { PseudoResManager().ChangedResource(data); }

void RemovePseudoResource(Handle data) {
  if (CPseudoResFile* file = Holder(data)) file->RemoveResourceByHandle(data);
}

void RemovePseudoResourceById(ResType type, SInt16 id, bool includeHidden) {
  SInt32 ti = 0, ei = 0;
  // Removes the entry from the first file, starting at the current one, that has it. An entry of
  // the same type and id further along the chain stays and may be found by the next search. The
  // two indexes are needed for the call but not used.
  for (CPseudoResFile* f = PseudoResManager().Current(); f; f = f->Next())
    if (f->FindEntry(type, id, &ti, &ei, includeHidden)) {
      f->RemoveResource(type, id, includeHidden);
      return;
    }
  SetPseudoResError(kPseudoResNotFoundErr);
}

// This call and the five after it find the file that holds the handle and pass the work on to it.
// When no file holds it, they take no action of their own.
void DetachPseudoResource(Handle data) {
  if (CPseudoResFile* file = Holder(data)) file->DetachResource(data);
}
void LockPseudoResource(Handle data) {
  if (CPseudoResFile* file = Holder(data)) file->LockResource(data);
}
void UnlockPseudoResource(Handle data) {
  if (CPseudoResFile* file = Holder(data)) file->UnlockResource(data);
}
void MakePseudoResourcePurgeable(Handle data) {
  if (CPseudoResFile* file = Holder(data)) file->MakePurgeable(data);
}
void MakePseudoResourceNonPurgeable(Handle data) {
  if (CPseudoResFile* file = Holder(data)) file->MakeNonPurgeable(data);
}
void ReleasePseudoResource(Handle data) {
  if (CPseudoResFile* file = Holder(data)) file->ReleaseResource(data);
}

void GetPseudoResInfo(Handle data, SInt16* id, ResType* type) {
  if (CPseudoResFile* file = Holder(data)) {
    file->GetResInfo(data, id, type);
    return;
  }
  // Both outputs get placeholder values, so they are never left unset. Since -10000 also fits an
  // ordinary id, callers should go by the result code.
  if (id) *id = -10000;
  if (type) *type = '!!!!';
  SetPseudoResError(kPseudoResNotFoundErr);
}

SInt32 GetPseudoResourceStamp(ResType type, SInt16 id, bool includeHidden) {
  SInt32 ti = 0, ei = 0;
  // The first file along the chain with the entry supplies the stamp, even if a later file has the
  // same type and id.
  for (CPseudoResFile* f = PseudoResManager().Current(); f; f = f->Next())
    if (f->FindEntry(type, id, &ti, &ei, includeHidden))
      return f->GetStamp(type, id, includeHidden);
  SetPseudoResError(kPseudoResNotFoundErr);
  return 0;
}

SInt32 GetPseudoResourceStampByHandle(Handle data) {
  CPseudoResFile* file = Holder(data);
  return file ? file->GetStampByHandle(data) : 0;
}

SInt32 GetPseudoResourceSize(ResType type, SInt16 id) {
  SInt32 size = PseudoResManager().GetResourceSize(type, id);
  // A negative answer from the manager becomes 0, so the result cannot tell it from a size of 0.
  return size < 0 ? 0 : size;
}

bool IsIndPseudoResourceScrambled(ResType type, SInt32 index, SInt16* id) {
  // Cleared first, so the early return for a missing current file leaves a defined id.
  if (id) *id = 0;
  CPseudoResFile* file = CurrentOr(kPseudoResNoFileErr);
  if (!file) return false;
  UInt16 attributes = 0;
  if (!file->GetIndResourceInfo(type, index, &attributes, id)) return false;
  // Other bits do not matter: 0x2800, changed and scrambled, masked with 0x0800 leaves 0x0800 and
  // gives true.
  return (attributes & pseudores::kAttrScrambled) != 0;
}

SInt32 CountPseudoResources(ResType type, bool includeHidden) {
  // Without a current file, this call and UniquePseudoResID pass on kPseudoResNotAResourceErr,
  // where the neighbouring calls use kPseudoResNoFileErr. Code that compares result codes must
  // allow for both.
  CPseudoResFile* file = CurrentOr(kPseudoResNotAResourceErr);
  return file ? file->CountResources(type, includeHidden) : 0;
}

SInt16 UniquePseudoResID(ResType type) {
  CPseudoResFile* file = CurrentOr(kPseudoResNotAResourceErr);
  return file ? file->UniqueID(type) : 0;
}

SInt16 AddPseudoResourceUnderNewId(ResType type, const std::vector<UInt8>& bytes, OSErr* err) {
  const SInt16 id = UniquePseudoResID(type);
  // An id of 0 means that none was found. The reported error is used if there is one, else the
  // type counts as full, so *err is never noErr when 0 is returned.
  if (id == 0) {
    *err = PseudoResError() != noErr ? PseudoResError() : OSErr(kPseudoResTypeFullErr);
    return 0;
  }
  Handle h = nullptr;
  if ((*err = PtrToHand(bytes.data(), &h, Size(bytes.size()))) != noErr) return 0;
  AddPseudoResource(h, type, id);
  if ((*err = PseudoResError()) != noErr) {
    // After a failed add the handle still belongs to this function. After a successful one it must
    // not be disposed of here, because the file uses it.
    DisposeHandle(h);
    return 0;
  }
  return id;
}

// Overwrites the resource if it is found, hidden ones included, or else adds a new one, and then
// writes the current file's type list.
OSErr StorePseudoResource(ResType type, SInt16 id, const void* bytes, Size size) {
  if (Handle existing = GetPseudoResource(type, id, true)) {
    // Resizing can move the block, so *existing is read only afterwards, and MemError is checked
    // before a byte is copied.
    SetHandleSize(existing, size);
    if (MemError() != noErr) return MemError();
    // With a size of 0 the copy is skipped, so bytes may then be null.
    if (size > 0) std::memcpy(*existing, bytes, size_t(size));
    ChangedPseudoResource(existing);
  } else {
    Handle block = nullptr;
    if (OSErr e = PtrToHand(bytes, &block, size); e != noErr) return e;
    AddPseudoResource(block, type, id);
    if (OSErr e = PseudoResError(); e != noErr) {
      DisposeHandle(block);
      return e;
    }
  }
  // Catches a refused change, such as kPseudoResLockedByOtherErr, before the write. It cannot move
  // below the next call, because CurPseudoResFile and FindPseudoResFile both reset the code.
  if (OSErr e = PseudoResError(); e != noErr) return e;
  UpdatePseudoResFile(CurPseudoResFile());
  return PseudoResError();
}

SInt32 CountPseudoResourceTypes() {
  CPseudoResFile* file = CurrentOr(kPseudoResNoFileErr);
  return file ? file->CountTypes() : 0;
}

ResType GetIndPseudoResourceType(SInt32 index) {
  CPseudoResFile* file = CurrentOr(kPseudoResNoFileErr);
  // The same answer as for an index out of range, so the result alone does not show that no file
  // is current.
  return file ? file->GetIndType(index) : pseudores::kUnknownType;
}

Handle GetPseudoResourceTypes() {
  std::vector<ResType> types = PseudoResManager().GetTypes();
  // An empty list can be a valid answer, so the result code decides whether the call failed. Three
  // types give a handle of 12 bytes, big-endian on every machine.
  if (PseudoResError() != noErr) return nullptr;
  std::vector<UInt8> out(types.size() * 4);
  for (size_t i = 0; i < types.size(); ++i) platform::WriteBE32(&out[i * 4], types[i]);
  return NewHandleFrom(out);
}

Handle GetPseudoResourceIds(ResType type, SInt32* count) {
  if (count) *count = 0;
  std::vector<SInt16> ids = PseudoResManager().GetResourceIds(type);
  if (PseudoResError() != noErr) return nullptr;
  std::vector<UInt8> out(ids.size() * 2);
  for (size_t i = 0; i < ids.size(); ++i) platform::WriteBE16(&out[i * 2], UInt16(ids[i]));
  // Set before the handle is made: if that allocation fails, the count is already filled in while
  // the result is null, so callers must test the handle.
  if (count) *count = SInt32(ids.size());
  return NewHandleFrom(out);
}

Handle GetPseudoResourceNames(ResType type) { return PseudoResManager().GetResourceNames(type); }

SInt16 GetNamedPseudoResource(ResType type, ConstStringPtr name, bool includeHidden) {
  return PseudoResManager().GetNamedResource(type, name, includeHidden);
}

void GetPseudoResourceName(ResType type, SInt16 id, StringPtr name32) {
  PseudoResManager().GetResourceName(type, id, name32);
}

void SetPseudoResourceName(ResType type, SInt16 id, ConstStringPtr name) {
  PseudoResManager().SetResourceName(type, id, name);
}

Handle GetPseudoResourceForEditing(ResType type, SInt16 id, bool* lockedByOther,
                                   bool includeHidden) {
  // Cleared first, so the flag is defined even when no file has the entry and null is returned.
  if (lockedByOther) *lockedByOther = false;
  CPseudoResFile* file = PseudoResManager().FindFileWithEntry(type, id);
  return file ? file->GetResourceForEditing(type, id, lockedByOther, includeHidden) : nullptr;
}

void ReleasePseudoResourceLock(ResType type, SInt16 id) {
  if (CPseudoResFile* file = PseudoResManager().FindFileWithEntry(type, id))
    file->ReleaseEditLock(type, id);
}

void ReleasePseudoResourceLockByHandle(Handle data) {
  SInt16 id = 0;
  ResType type = 0;
  GetPseudoResInfo(data, &id, &type);
  // For a handle that no file holds, GetPseudoResInfo fills in placeholders and sets an error;
  // this test keeps them from being used for a search.
  if (PseudoResError() == noErr) ReleasePseudoResourceLock(type, id);
}

void ReleaseEditLocksOfProcess(SInt16 processNumber) {
  // Goes through the manager's full list, not just the chain from the current file, so locks in
  // files outside the chain are reached too.
  for (CPseudoResFile* f : PseudoResManager().AllFiles()) f->ReleaseEditLocksOf(processNumber);
}

SInt64 PurgePseudoResources(SInt64 bytes) {
  // Aims for four times the request. For 10,000 bytes the target is 40,000; if the first file
  // frees 25,000, the next is asked for 15,000. The loop ends when the target is passed or the
  // files run out, so the result may be above or below the request.
  const SInt64 target = 4 * bytes;
  SInt64 freed = 0;
  // A copy of the list, so the iterators stay valid even if the manager's own list changes during
  // a purge.
  const auto all = PseudoResManager().AllFiles();
  for (auto it = all.rbegin(); it != all.rend() && freed <= target; ++it)
    freed += (*it)->Purge(target - freed);
  return freed;
}
