/*
 * Carries out resource operations on one file by way of the Resource Manager's global current
 * file. Operations that search by type, id, name or index hold a StUse, which pushes the current
 * file, switches to this one and switches back on return; those given a handle mostly call the
 * manager directly. Searches that need no data also turn resource loading off for their duration.
 * Whatever removes, releases or detaches a resource first tells the base class to forget a cached
 * string list that may rest on the handle.
 */
#include "framework/system/VMacResFile.h"

#include <cstring>

#include "framework/core/VLongArray.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

// Makes the file current for one operation and restores the previous one on
// every path out.
class VMacResFile::StUse {
 public:
  // Uses may nest, since BeginUse stacks the previous file and EndUse takes back the latest one.
  explicit StUse(VMacResFile* file) : fFile(file) { fFile->BeginUse(); }
  ~StUse() { fFile->EndUse(); }
  StUse(const StUse&) = delete;
  StUse& operator=(const StUse&) = delete;

 private:
  VMacResFile* fFile;
};

namespace {

// Turns resource loading off for a search and back to what it was after.
class StNoResLoad {
 public:
  // With loading off, a resource not yet in memory comes back as a handle whose master pointer is
  // null, so searching does not read its data.
  StNoResLoad() : fWas(GetResLoad()) { SetResLoad(false); }
  ~StNoResLoad() { SetResLoad(fWas); }
  StNoResLoad(const StNoResLoad&) = delete;
  StNoResLoad& operator=(const StNoResLoad&) = delete;

 private:
  Boolean fWas;
};

}  // namespace

VMacResFile::VMacResFile(SInt16 refNum) : fRefNum(refNum) {}

VMacResFile::VMacResFile(const FSRef& file, SInt16 createMode) {
  // Opening a resource file makes it the current one; the number saved here is put back at the
  // end, whether or not the opening worked.
  const SInt16 saved = CurResFile();
  SInt16 ref = -1;
  OSErr err = FSOpenResourceFile(file, fsRdWrPerm, &ref);
  // There are no forks: both create modes keep the map in the file's data.
  if (err != noErr && createMode != 0 && FSCreateResourceFile(file) == noErr)
    err = FSOpenResourceFile(file, fsRdWrPerm, &ref);
  if (err == noErr && ref != -1) {
    fRefNum = ref;
    fOwner = true;
  }
  UseResFile(saved);
}

VMacResFile::~VMacResFile() { Close(); }

// The update comes before the number is cleared because UpdateFile refuses to work on a file that
// is not open. A borrowed file is written but left open. A second call returns at once.
void VMacResFile::Close() {
  if (fRefNum == -1) return;
  ForgetCachedList();
  UpdateFile();
  if (fOwner) CloseResFile(fRefNum);
  fRefNum = -1;
  fOwner = false;
}

void VMacResFile::SetResFile(SInt16 refNum) {
  // Setting the same number again keeps the cache and, above all, the ownership: a file this
  // object opened is still closed by it.
  if (refNum == fRefNum) return;
  Close();
  fRefNum = refNum;
  fOwner = false;
}

void VMacResFile::BeginUse() {
  // Pushed even when no file is open, so that each BeginUse has an entry for its EndUse to take
  // back.
  fSavedFiles.push_back(CurResFile());
  if (fRefNum != -1) UseResFile(fRefNum);
}

void VMacResFile::EndUse() {
  if (fSavedFiles.empty()) return;
  const SInt16 previous = fSavedFiles.back();
  fSavedFiles.pop_back();
  // UseResFile would leave its own error in ResError; the caller reads the
  // error of the operation, so it is kept.
  const OSErr err = ResError();
  UseResFile(previous);
  if (err != noErr) {
    // The manager's globals are saved with the new current file already in them, so writing them
    // back changes the error alone.
    platform::ResourceGlobals g = platform::SaveResourceGlobals();
    g.resErr = err;
    platform::RestoreResourceGlobals(g);
  }
}

// The handle may be empty, so a caller that wants the data has to load it. Loading is back to its
// former state by the time the caller gets the handle.
Handle VMacResFile::Locate(ResType type, SInt16 id) {
  StNoResLoad noLoad;
  return fChain ? ::GetResource(type, id) : ::Get1Resource(type, id);
}

SInt16 VMacResFile::AddResource(ResType type, SInt16 id, ConstStringPtr name, const void* bytes,
                                SInt32 length) {
  // A closed file gives 0 and a failed operation -1; on success the result is the id used, which
  // matters when -1 asked for a fresh one.
  if (!IsOpen()) return 0;
  if (length < 0) return -1;
  StUse use(this);
  if (id == -1) id = ::UniqueID(type);
  // The new block is made before the old resource goes, so a shortage of
  // memory leaves the file as it was.
  Handle data = ::NewHandle(length);
  if (!data) return -1;
  if (length > 0) std::memcpy(*data, bytes, size_t(length));
  Handle old;
  {
    StNoResLoad noLoad;
    // Looks in this file alone even when the chain is searched, so that adding a resource cannot
    // replace one that belongs to another open file.
    old = ::Get1Resource(type, id);
  }
  if (old) {
    ForgetCachedListIf(old);
    ::RemoveResource(old);
    // If the old resource cannot be removed it stays in place, and only the new block is given
    // back.
    if (ResError() != noErr) {
      ::DisposeHandle(data);
      return -1;
    }
    ::DisposeHandle(old);
  }
  Str255 pname = {0};
  // The length byte is copied along with the text: a name of 5 characters takes 6 bytes. A null
  // name leaves the empty string.
  if (name) std::memcpy(pname, name, size_t(name[0]) + 1);
  ::AddResource(data, type, id, pname);
  // Until the call succeeds the block is an ordinary handle and has to be disposed here;
  // afterwards it belongs to the resource file.
  if (ResError() != noErr) {
    ::DisposeHandle(data);
    return -1;
  }
  return id;
}

bool VMacResFile::RemoveResource(ResType type, SInt16 id) {
  if (!IsOpen()) return false;
  StUse use(this);
  Handle h = Locate(type, id);
  if (!h) return false;
  ForgetCachedListIf(h);
  ::RemoveResource(h);
  // Only after a successful removal is the handle an ordinary block that may be disposed; until
  // then it still belongs to the resource map.
  if (ResError() != noErr) return false;
  ::DisposeHandle(h);
  return true;
}

bool VMacResFile::RemoveResourceHandle(Handle resource) {
  if (!IsOpen() || !resource) return false;
  ForgetCachedListIf(resource);
  ::RemoveResource(resource);
  if (ResError() != noErr) return false;
  ::DisposeHandle(resource);
  return true;
}

Handle VMacResFile::GetResource(ResType type, SInt16 id, bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  if (!IsOpen()) return nullptr;
  // For a picture the chain flag has no say: it may come from another open file even when only
  // this one is searched.
  StUse use(this);
  // Pictures come through GetPicture, which is GetResource('PICT') here.
  return fChain || type == 'PICT' ? ::GetResource(type, id) : ::Get1Resource(type, id);
}

SInt16 VMacResFile::GetIdByName(ResType type, ConstStringPtr name) {
  // Callers can tell the two failures apart: 0 means no file is open, -1 that no resource has the
  // name.
  if (!IsOpen()) return 0;
  StUse use(this);
  Handle h;
  {
    StNoResLoad noLoad;
    h = fChain ? ::GetNamedResource(type, name) : ::Get1NamedResource(type, name);
  }
  if (!h) return -1;
  SInt16 id = -1;
  ::GetResInfo(h, &id, nullptr, nullptr);
  return id;
}

SInt16 VMacResFile::GetIndResourceId(ResType type, SInt16 index) {
  if (!IsOpen()) return 0;
  StUse use(this);
  Handle h;
  {
    StNoResLoad noLoad;
    h = fChain ? ::GetIndResource(type, index) : ::Get1IndResource(type, index);
  }
  // Indexes start at 1, and one past the last resource ends here with -1.
  if (!h) return -1;
  SInt16 id = -1;
  ::GetResInfo(h, &id, nullptr, nullptr);
  return id;
}

SInt16 VMacResFile::GetResourceId(Handle resource) {
  if (!IsOpen()) return 0;
  SInt16 id = 0;
  ::GetResInfo(resource, &id, nullptr, nullptr);
  return id;
}

VLongArray* VMacResFile::GetTypes() {
  if (!IsOpen()) return nullptr;
  StUse use(this);
  auto* types = new VLongArray;
  const SInt16 n = fChain ? ::CountTypes() : ::Count1Types();
  // The manager counts types from 1, so type i lands at position i - 1 of a list that the object
  // does not keep.
  for (SInt16 i = 1; i <= n; ++i) {
    ResType t = 0;
    if (fChain)
      ::GetIndType(&t, i);
    else
      ::Get1IndType(&t, i);
    const SInt32 v = SInt32(t);
    types->Append(&v);
  }
  return types;
}

VWordArray* VMacResFile::GetResourceIds(ResType type) {
  if (!IsOpen()) return nullptr;
  StUse use(this);
  auto* ids = new VWordArray;
  const SInt16 n = fChain ? ::CountResources(type) : ::Count1Resources(type);
  // Declared after the use, so loading is restored before the previous file becomes current again.
  // Without it, listing the ids would read every resource of the type into memory.
  StNoResLoad noLoad;
  for (SInt16 i = 1; i <= n; ++i) {
    Handle h = fChain ? ::GetIndResource(type, i) : ::Get1IndResource(type, i);
    SInt16 id = 0;
    if (h) ::GetResInfo(h, &id, nullptr, nullptr);
    // Appended even when no handle was found, then as 0, so the list has as many entries as were
    // counted.
    ids->Append(&id);
  }
  return ids;
}

VArrayString* VMacResFile::GetResourceNames(ResType type) {
  if (!IsOpen()) return nullptr;
  StUse use(this);
  auto* names = new VArrayString;
  const SInt16 n = fChain ? ::CountResources(type) : ::Count1Resources(type);
  StNoResLoad noLoad;
  for (SInt16 i = 1; i <= n; ++i) {
    Handle h = fChain ? ::GetIndResource(type, i) : ::Get1IndResource(type, i);
    // Cleared on each round, so a resource that cannot be found gives an empty name and not the
    // one before it. Names follow the same index order as the ids from GetResourceIds.
    Str255 name = {0};
    if (h) ::GetResInfo(h, nullptr, nullptr, name);
    auto* item = new VStr<255>;
    item->FromPStringInCharSet(name, GetCharSet());
    names->AppendStringObject(item, false);
  }
  return names;
}

SInt16 VMacResFile::GetUniqueId(ResType type) {
  if (!IsOpen()) return 0;
  StUse use(this);
  return ::UniqueID(type);
}

void VMacResFile::ReleaseResource(Handle resource) {
  if (!IsOpen() || !resource) return;
  ForgetCachedListIf(resource);
  ::ReleaseResource(resource);
}

void VMacResFile::ReleaseResourceById(ResType type, SInt16 id) {
  if (!IsOpen()) return;
  StUse use(this);
  Handle h = Locate(type, id);
  // The search does not load anything, so an empty handle means the data is not in memory and
  // there is nothing to release.
  if (h && *h) {
    ForgetCachedListIf(h);
    ::ReleaseResource(h);
  }
}

OSErr VMacResFile::UpdateFile() {
  if (!IsOpen()) return kResFileNoFileErr;
  ::UpdateResFile(fRefNum);
  return ResError();
}

Handle VMacResFile::GetIndResource(ResType type, SInt16 index, bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  if (!IsOpen()) return nullptr;
  StUse use(this);
  return fChain ? ::GetIndResource(type, index) : ::Get1IndResource(type, index);
}

void VMacResFile::GetResourceNameOf(Handle resource, StringPtr name) {
  // Emptied before the checks, so the caller has a valid string even when the file is closed or
  // the handle is null.
  name[0] = 0;
  if (!IsOpen() || !resource) return;
  ::GetResInfo(resource, nullptr, nullptr, name);
  if (ResError() != noErr) name[0] = 0;
}

void VMacResFile::GetResourceName(ResType type, SInt16 id, StringPtr name) {
  name[0] = 0;
  if (!IsOpen()) return;
  StUse use(this);
  if (Handle h = Locate(type, id)) ::GetResInfo(h, nullptr, nullptr, name);
}

SInt16 VMacResFile::CountResources(ResType type) {
  if (!IsOpen()) return 0;
  StUse use(this);
  return fChain ? ::CountResources(type) : ::Count1Resources(type);
}

void* VMacResFile::LockResource(Handle resource) {
  if (!resource) return nullptr;
  // A handle found with loading off, or one whose data was purged, is empty and is filled first.
  // If that fails the result is null. The pointer holds good until UnlockResource lets the block
  // move again.
  if (!*resource) ::LoadResource(resource);
  HLock(resource);
  return *resource;
}

void VMacResFile::UnlockResource(Handle resource) {
  if (resource) HUnlock(resource);
}

bool VMacResFile::SetResourceSize(Handle resource, SInt32 size) {
  if (!IsOpen() || !resource || size < 0) return false;
  ::SetHandleSize(resource, size);
  ::ChangedResource(resource);
  // Success is read from the size the block really has: a request to grow from 10 to 50 bytes that
  // fails leaves 10 and returns false.
  return ::GetHandleSize(resource) >= size;
}

Handle VMacResFile::DetachResource(Handle resource) {
  if (!IsOpen() || !resource) return nullptr;
  ForgetCachedListIf(resource);
  ::DetachResource(resource);
  // After success the handle no longer belongs to the file, and disposing it is up to the caller.
  return ResError() == noErr ? resource : nullptr;
}

void VMacResFile::WriteResource(Handle resource) {
  // The manager writes only resources marked as changed, so the mark has to come before the write.
  if (!IsOpen() || !resource) return;
  ::ChangedResource(resource);
  ::WriteResource(resource);
}

SInt32 VMacResFile::GetResourceSizeOnDisk(ResType type, SInt16 id) {
  if (!IsOpen()) return 0;
  StUse use(this);
  Handle h = Locate(type, id);
  if (!h) return 0;
  const SInt32 size = ::GetResourceSizeOnDisk(h);
  // The manager reports failure with a negative size, which callers see as 0.
  return size < 0 ? 0 : size;
}

void VMacResFile::SetResourceName(ResType type, SInt16 id, ConstStringPtr name) {
  if (!IsOpen()) return;
  StUse use(this);
  Handle h;
  {
    StNoResLoad noLoad;
    h = ::GetResource(type, id);
  }
  // The call sets id and name together, so the present id is handed back to keep it.
  if (h) ::SetResInfo(h, id, name);
}

bool VMacResFile::HasResource(ResType type, SInt16 id) {
  if (!IsOpen()) return false;
  StUse use(this);
  // Answered from the resource map alone, so asking does not bring the data into memory.
  return Locate(type, id) != nullptr;
}
