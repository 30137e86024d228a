/*
 * Reads and changes the resources of a structure file by asking the host. A typical method checks
 * that the file is open, fills a HostParamBlock in Prepare, adds a handle, name or flag, sends it
 * through CallHost or the host's entry table (CallEntry), and reads the answer from the same
 * block. Two lists live between calls: fEdited, the handles Fetch obtained for editing, which
 * releasing or detaching takes out again through DropEditing, and fSavedFiles, the stack that
 * pairs BeginUse with EndUse.
 */
#include "framework/system/VDesignResFile.h"

#include <algorithm>
#include <cstring>

#include "framework/core/VLongArray.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

// Names the host keeps short: ids by name, new resources, renames.
constexpr int kShortName = 80;

// Copies a Pascal string, cut to max characters; out needs max + 1 bytes. With max 80 a name of
// 100 characters becomes its first 80 with length byte 80, and a null name becomes the empty
// string.
void CopyName(StringPtr out, ConstStringPtr name, int max) {
  if (!name) {
    out[0] = 0;
    return;
  }
  const int n = std::min<int>(name[0], max);
  out[0] = UInt8(n);
  std::memcpy(out + 1, name + 1, size_t(n));
}

using Entry = void (*)(HostParamBlock*);

// Calls an entry operation; without the host's table the call fails.
void CallEntry(Entry DesignResourceEntries::*which, HostParamBlock* block) {
  const DesignResourceEntries* entries = HostHooks().designResources;
  Entry fn = entries ? entries->*which : nullptr;
  if (!fn) {
    block->error = -1;
    return;
  }
  // Cleared first, so an entry that leaves the field alone counts as a success.
  block->error = 0;
  fn(block);
}

}  // namespace

// When the host reports an error, both references keep their initial values.
VDesignResFile::VDesignResFile() {
  HostParamBlock block;
  CallHost(kHostSelCurrentStructureResFile, &block);
  if (block.error != 0) return;
  fStructureRef = block.resFile;
  fForkRef = block.resFork;
}

// Only an owner closes the file; an object that merely refers to the current structure file leaves
// it open. The fork has a reference of its own and is closed after the host has closed the
// structure file, unless it is -1.
VDesignResFile::~VDesignResFile() {
  if (fOwner && IsOpen()) {
    HostParamBlock block;
    Prepare(&block, 0, 0);
    CallHost(kHostSelCloseStructureResFile, &block);
    if (fForkRef != -1) CloseResFile(fForkRef);
  }
}

// Sets these three fields only; handle, name and flags are the caller's to fill. Type 0 and id 0
// go with requests that name a handle or concern the whole file.
void VDesignResFile::Prepare(HostParamBlock* block, ResType type, SInt32 id) const {
  block->resFile = fStructureRef;
  block->resType = type;
  block->resId = id;
}

bool VDesignResFile::IsEdited(Handle resource) const {
  return resource && std::find(fEdited.begin(), fEdited.end(), resource) != fEdited.end();
}

// Tells the host only about a handle found in fEdited, and takes it off the list first, so a
// second call for the same handle answers false and sends nothing.
bool VDesignResFile::DropEditing(Handle resource) {
  auto it = std::find(fEdited.begin(), fEdited.end(), resource);
  if (!resource || it == fEdited.end()) return false;
  fEdited.erase(it);
  HostParamBlock block;
  Prepare(&block, 0, 0);
  block.handleOrPtr = resource;
  CallHost(kHostSelDropResourceEditLock, &block);
  return true;
}

// Copies the bytes into a new handle and answers the id the host reports, which matters when id is
// -1 and the host picks one; -1 is also the answer on failure. A length of 0 makes an empty
// resource and never reads bytes.
SInt16 VDesignResFile::AddResource(ResType type, SInt16 id, ConstStringPtr name, const void* bytes,
                                   SInt32 length) {
  if (!IsOpen() || length < 0) return -1;
  Handle h = NewHandle(length);
  if (!h) return -1;
  if (length > 0) std::memcpy(*h, bytes, size_t(length));
  HostParamBlock block;
  Prepare(&block, type, id);
  block.byte8 = id == -1 ? 1 : 0;  // ask for a new unique id
  CopyName(block.text, name, kShortName);
  block.handleOrPtr = h;
  CallHost(kHostSelAddStructureResource, &block);
  // A refused handle is still ours to dispose of; an accepted one is left to the host.
  if (block.error != 0) {
    DisposeHandle(h);
    return -1;
  }
  return SInt16(block.resId);
}

bool VDesignResFile::RemoveResource(ResType type, SInt16 id) {
  if (!IsOpen()) return false;
  HostParamBlock block;
  Prepare(&block, type, id);
  CallEntry(&DesignResourceEntries::removeResource, &block);
  return block.error == 0;
}

bool VDesignResFile::RemoveNamedResource(ResType type, ConstStringPtr name) {
  if (!IsOpen()) return false;
  HostParamBlock block;
  Prepare(&block, type, 0);  // id 0: by name
  CopyName(block.text, name, 255);
  CallEntry(&DesignResourceEntries::removeResource, &block);
  return block.error == 0;
}

bool VDesignResFile::RemoveResourceHandle(Handle resource) {
  if (!IsOpen() || !resource) return false;
  ForgetCachedListIf(resource);
  HostParamBlock block;
  Prepare(&block, 0, 0);
  block.handleOrPtr = resource;
  CallEntry(&DesignResourceEntries::removeResource, &block);
  return block.error == 0;
}

// Collects the ids before removing anything, so the removals cannot shift the enumeration. Stops
// at the first failure, leaving the later resources in place; with no ids it answers true.
bool VDesignResFile::RemoveAllResources(ResType type) {
  if (!IsOpen()) return false;
  VWordArray* ids = GetResourceIds(type);
  if (!ids) return false;
  bool ok = true;
  for (SInt32 i = 0; ok && i < ids->GetCount(); ++i) ok = RemoveResource(type, ids->GetWordAt(i));
  delete ids;
  return ok;
}

// A non-null heldElsewhere means the resource is wanted for editing. byte8 works both ways: it
// carries that request to the host and comes back non-zero when the resource is already held
// elsewhere.
Handle VDesignResFile::Fetch(ResType type, SInt16 idOrIndex, bool indexed, bool* heldElsewhere) {
  if (!IsOpen()) return nullptr;
  HostParamBlock block;
  Prepare(&block, type, idOrIndex);
  block.byte8 = heldElsewhere ? 1 : 0;  // for editing
  CallEntry(
      indexed ? &DesignResourceEntries::getIndexedResource : &DesignResourceEntries::getResource,
      &block);
  Handle h = block.error == 0 ? static_cast<Handle>(block.handleOrPtr) : nullptr;
  if (heldElsewhere) {
    *heldElsewhere = h && block.byte8 != 0;
    // Listed once however often it is fetched for editing, so a single DropEditing clears it; a
    // handle held elsewhere is not listed, as its lock is not ours to drop.
    if (h && !*heldElsewhere && !IsEdited(h)) fEdited.push_back(h);
  }
  return h;
}

Handle VDesignResFile::GetResource(ResType type, SInt16 id, bool* heldElsewhere) {
  return Fetch(type, id, false, heldElsewhere);
}

Handle VDesignResFile::GetIndResource(ResType type, SInt16 index, bool* heldElsewhere) {
  return Fetch(type, index, true, heldElsewhere);
}

// Cuts the name to 80 characters as AddResource and SetResourceName do, so a name of 100
// characters is looked up by the same first 80. Answers -1 when the lookup fails, but 0 when the
// file is not open.
SInt16 VDesignResFile::GetIdByName(ResType type, ConstStringPtr name) {
  if (!IsOpen()) return 0;
  HostParamBlock block;
  Prepare(&block, type, 0);
  CopyName(block.text, name, kShortName);
  CallEntry(&DesignResourceEntries::getResourceIdName, &block);
  return block.error == 0 ? SInt16(block.resId) : -1;
}

SInt16 VDesignResFile::GetResourceId(Handle resource) {
  if (!IsOpen() || !resource) return 0;
  HostParamBlock block;
  Prepare(&block, 0, 0);
  block.handleOrPtr = resource;
  CallEntry(&DesignResourceEntries::getResourceIdName, &block);
  return block.error == 0 ? SInt16(block.resId) : 0;
}

// Passes null for heldElsewhere, so finding the id takes no editing lock.
SInt16 VDesignResFile::GetIndResourceId(ResType type, SInt16 index) {
  Handle h = GetIndResource(type, index, nullptr);
  return h ? GetResourceId(h) : 0;
}

void VDesignResFile::GetResourceName(ResType type, SInt16 id, StringPtr name) {
  // Emptied before any check, so the caller gets an empty name on every failure.
  name[0] = 0;
  if (!IsOpen()) return;
  HostParamBlock block;
  Prepare(&block, type, id);
  CallEntry(&DesignResourceEntries::getResourceIdName, &block);
  if (block.error == 0) CopyName(name, block.text, 255);
}

void VDesignResFile::GetResourceNameOf(Handle resource, StringPtr name) {
  name[0] = 0;
  if (!IsOpen() || !resource) return;
  HostParamBlock block;
  Prepare(&block, 0, 0);
  block.handleOrPtr = resource;
  CallEntry(&DesignResourceEntries::getResourceIdName, &block);
  if (block.error == 0) CopyName(name, block.text, 255);
}

// The call that answers id and name also leaves the size in resCount.
SInt32 VDesignResFile::GetResourceSizeOnDisk(ResType type, SInt16 id) {
  if (!IsOpen()) return 0;
  HostParamBlock block;
  Prepare(&block, type, id);
  CallEntry(&DesignResourceEntries::getResourceIdName, &block);
  return block.error == 0 ? block.resCount : 0;
}

// Answers null only when the file is not open; a host failure gives an empty array. The new array
// goes to the caller, while the host's handle of packed 4-byte types is disposed of here.
VLongArray* VDesignResFile::GetTypes() {
  if (!IsOpen()) return nullptr;
  HostParamBlock block;
  Prepare(&block, 0, 0);
  CallHost(kHostSelStructureResourceTypes, &block);
  auto* types = new VLongArray;
  Handle h = block.error == 0 ? static_cast<Handle>(block.handleOrPtr) : nullptr;
  if (h) {
    // Whole entries only: a handle of 10 bytes would give 2 types.
    const SInt64 n = GetHandleSize(h) / 4;
    for (SInt64 i = 0; i < n; ++i) {
      SInt32 t;
      std::memcpy(&t, *h + i * 4, 4);
      types->Append(&t);
    }
    DisposeHandle(h);
  }
  return types;
}

// Same results and ownership as GetTypes, with 2-byte ids; RemoveAllResources deletes the array it
// gets.
VWordArray* VDesignResFile::GetResourceIds(ResType type) {
  if (!IsOpen()) return nullptr;
  HostParamBlock block;
  Prepare(&block, type, 0);
  CallEntry(&DesignResourceEntries::getResourceIds, &block);
  auto* ids = new VWordArray;
  Handle h = block.error == 0 ? static_cast<Handle>(block.handleOrPtr) : nullptr;
  if (h) {
    const SInt64 n = GetHandleSize(h) / 2;
    for (SInt64 i = 0; i < n; ++i) {
      SInt16 id;
      std::memcpy(&id, *h + i * 2, 2);
      ids->Append(&id);
    }
    DisposeHandle(h);
  }
  return ids;
}

VArrayString* VDesignResFile::GetResourceNames(ResType type) {
  if (!IsOpen()) return nullptr;
  HostParamBlock block;
  Prepare(&block, type, 0);
  CallEntry(&DesignResourceEntries::getResourceNames, &block);
  Handle h = block.error == 0 ? static_cast<Handle>(block.handleOrPtr) : nullptr;
  auto* names = new VArrayString;
  if (h) {
    const SInt64 n = GetHandleSize(h) / 32;
    for (SInt64 i = 0; i < n; ++i) {
      // Each entry is 32 bytes: a length byte and at most 31 characters.
      Str255 name;
      const UInt8* entry = reinterpret_cast<const UInt8*>(*h) + i * 32;
      // A length byte above 31, say 200, is taken as 31, which keeps the copy inside its own
      // entry.
      name[0] = UInt8(std::min<int>(entry[0], 31));
      std::memcpy(name + 1, entry + 1, name[0]);
      auto* item = new VStr<255>;
      // The bytes are in the character set GetCharSet answers and are converted from it here.
      item->FromPStringInCharSet(name, GetCharSet());
      names->AppendStringObject(item, false);
    }
    DisposeHandle(h);
  }
  return names;
}

SInt16 VDesignResFile::GetUniqueId(ResType type) {
  if (!IsOpen()) return 0;
  HostParamBlock block;
  Prepare(&block, type, 0);
  CallHost(kHostSelUniqueStructureResId, &block);
  return block.error == 0 ? SInt16(block.resId) : 0;
}

SInt16 VDesignResFile::CountResources(ResType type) {
  if (!IsOpen()) return 0;
  HostParamBlock block;
  Prepare(&block, type, 0);
  CallEntry(&DesignResourceEntries::countResources, &block);
  return block.error == 0 ? SInt16(block.resCount) : 0;
}

void VDesignResFile::SetResourceName(ResType type, SInt16 id, ConstStringPtr name) {
  if (!IsOpen()) return;
  HostParamBlock block;
  Prepare(&block, type, id);
  CopyName(block.text, name, kShortName);
  CallEntry(&DesignResourceEntries::setResourceName, &block);
}

// The cached list and the editing lock are both found by the handle, so they are given up before
// the host releases it.
void VDesignResFile::ReleaseResource(Handle resource) {
  if (!IsOpen() || !resource) return;
  ForgetCachedListIf(resource);
  DropEditing(resource);
  HostParamBlock block;
  Prepare(&block, 0, 0);
  block.handleOrPtr = resource;
  CallHost(kHostSelReleaseStructureResource, &block);
}

void VDesignResFile::ReleaseResourceById(ResType type, SInt16 id) {
  if (!IsOpen()) return;
  // The lock list is keyed by handle, not by type and id, so a lookup is needed; with no locks
  // held it is skipped.
  if (!fEdited.empty()) {
    // Find the handle without loading the data, to drop its editing lock.
    HostParamBlock load;
    Prepare(&load, 0, 0);
    load.byte8 = 0;
    CallHost(kHostSelStructureResLoad, &load);
    // The host answers the former load setting in the field that carried the new one.
    const UInt8 previous = load.byte8;
    HostParamBlock get;
    Prepare(&get, type, id);
    CallEntry(&DesignResourceEntries::getResource, &get);
    // Restored before the lookup's result is examined, so a failed lookup does not leave loading
    // switched off.
    Prepare(&load, 0, 0);
    load.byte8 = previous;
    CallHost(kHostSelStructureResLoad, &load);
    // Does nothing for a null handle or one not on the list.
    if (get.error == 0) DropEditing(static_cast<Handle>(get.handleOrPtr));
  }
  HostParamBlock block;
  Prepare(&block, type, id);
  CallHost(kHostSelReleaseStructureResource, &block);
}

OSErr VDesignResFile::UpdateFile() {
  if (!IsOpen()) return kResFileNoFileErr;
  HostParamBlock block;
  Prepare(&block, 0, 0);
  CallHost(kHostSelUpdateStructureResFile, &block);
  return noErr;
}

// Locks before reading the master pointer, so the block cannot move between the two.
// UnlockResource sends the same selector with byte8 0.
void* VDesignResFile::LockResource(Handle resource) {
  if (!IsOpen() || !resource) return nullptr;
  HostParamBlock block;
  Prepare(&block, 0, 0);
  block.byte8 = 1;
  block.handleOrPtr = resource;
  CallHost(kHostSelLockStructureResource, &block);
  return *resource;
}

void VDesignResFile::UnlockResource(Handle resource) {
  if (!IsOpen() || !resource) return;
  HostParamBlock block;
  Prepare(&block, 0, 0);
  block.byte8 = 0;
  block.handleOrPtr = resource;
  CallHost(kHostSelLockStructureResource, &block);
}

// A locked block may be unable to grow, so the lock is lifted for the resize and the saved state
// put back afterwards. The block may move: pointers taken earlier, such as from LockResource, must
// be fetched again.
bool VDesignResFile::SetResourceSize(Handle resource, SInt32 size) {
  if (!IsOpen() || !resource || size < 0) return false;
  const SInt8 state = HGetState(resource);
  HUnlock(resource);
  SetHandleSize(resource, size);
  HSetState(resource, state);
  // Success is judged by the size reached, so shrinking and a size of 0 pass too.
  return GetHandleSize(resource) >= size;
}

// Once detached, the handle is the caller's. On failure the answer is null, though the cached list
// and editing lock have already been given up.
Handle VDesignResFile::DetachResource(Handle resource) {
  if (!IsOpen() || !resource) return nullptr;
  ForgetCachedListIf(resource);
  DropEditing(resource);
  HostParamBlock block;
  Prepare(&block, 0, 0);
  block.handleOrPtr = resource;
  CallHost(kHostSelDetachStructureResource, &block);
  return block.error == 0 ? resource : nullptr;
}

void VDesignResFile::WriteResource(Handle resource) {
  if (!IsOpen() || !resource) return;
  HostParamBlock block;
  Prepare(&block, 0, 0);
  block.handleOrPtr = resource;
  CallHost(kHostSelWriteStructureResource, &block);
}

// Fetches the resource and releases it again through ReleaseResource, which also drops an editing
// lock this object has on that handle.
bool VDesignResFile::HasResource(ResType type, SInt16 id) {
  Handle h = GetResource(type, id, nullptr);
  if (!h) return false;
  ReleaseResource(h);
  return true;
}

// Makes this file the one in use and saves the reference the host answers. If that is 5, the
// matching EndUse sends 5 back; nested pairs unwind in reverse order. A failed switch saves
// nothing.
void VDesignResFile::BeginUse() {
  if (!IsOpen()) return;
  HostParamBlock block;
  Prepare(&block, 0, 0);
  CallHost(kHostSelUseStructureResFile, &block);
  if (block.error == 0) fSavedFiles.push_back(block.resFile);
}

void VDesignResFile::EndUse() {
  if (fSavedFiles.empty()) return;
  HostParamBlock block;
  // The target is the saved file, not this one, so Prepare is not used.
  block.resFile = fSavedFiles.back();
  fSavedFiles.pop_back();
  CallHost(kHostSelUseStructureResFile, &block);
}
