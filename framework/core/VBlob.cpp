#include "framework/core/VBlob.h"

#include "framework/core/Bytes.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"

VBlob::VBlob() = default;

VBlob::VBlob(const void* data, SInt32 size) {
  if (size < 0 || !FrameworkMemoryMgr || (size > 0 && !data)) return;
  fBlock = FrameworkMemoryMgr->NewHandle(size, 0);
  if (!fBlock) return;  // no room: an empty blob, size 0
  fSize = size;
  void* bytes = FrameworkMemoryMgr->LockHandle(fBlock);
  MoveBytes(data, bytes, size);
  FrameworkMemoryMgr->UnlockHandle(fBlock);
}

VBlob::~VBlob() {
  if (fBlock && FrameworkMemoryMgr) {
    FrameworkMemoryMgr->UnlockHandle(fBlock);
    FrameworkMemoryMgr->DisposeHandle(fBlock);
  }
}

void* VBlob::LockData() {
  if (!fBlock) return nullptr;
  return FrameworkMemoryMgr->LockHandle(fBlock);
}

VValue* VBlob::Clone() const {
  if (!fBlock) return new VBlob;
  const bool wasLocked = FrameworkMemoryMgr->IsHandleLocked(fBlock);
  const void* bytes = FrameworkMemoryMgr->LockHandle(fBlock);
  VBlob* clone = new VBlob(bytes, fSize);
  // A block locked by LockData stays locked for the blob's whole life.
  if (!wasLocked) FrameworkMemoryMgr->UnlockHandle(fBlock);
  return clone;
}

SInt32 VBlob::CompareTo(const VValue&, bool, SInt32) const { return kCompareNotComparable; }
