/*
 * Copies bytes into a block of the memory manager, hands out their locked address and gives the
 * block back on destruction. A null block stands for an empty blob throughout, so a constructor
 * that cannot get one simply leaves the members at their defaults.
 */
#include "framework/core/VBlob.h"

#include "framework/core/Bytes.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"

VBlob::VBlob() = default;

VBlob::VBlob(const void* data, SInt32 size) {
  // Returning here leaves no block and size 0, just as a failed allocation does below.
  if (size < 0 || !Framework().memoryMgr || (size > 0 && !data)) return;
  fBlock = Framework().memoryMgr->NewHandle(size, 0);
  if (!fBlock) return;  // no room: an empty blob, size 0
  fSize = size;
  void* bytes = Framework().memoryMgr->LockHandle(fBlock);
  MoveBytes(data, bytes, size);
  Framework().memoryMgr->UnlockHandle(fBlock);
}

VBlob::~VBlob() {
  if (fBlock && Framework().memoryMgr) {
    // LockData may have left the block locked, so it is unlocked before it is disposed.
    Framework().memoryMgr->UnlockHandle(fBlock);
    Framework().memoryMgr->DisposeHandle(fBlock);
  }
}

void* VBlob::LockData() {
  if (!fBlock) return nullptr;
  return Framework().memoryMgr->LockHandle(fBlock);
}

VValue* VBlob::Clone() const {
  if (!fBlock) return new VBlob;
  const bool wasLocked = Framework().memoryMgr->IsHandleLocked(fBlock);
  // The new blob allocates while these bytes are being read; the lock keeps them in place until
  // they are copied.
  const void* bytes = Framework().memoryMgr->LockHandle(fBlock);
  VBlob* clone = new VBlob(bytes, fSize);
  // A block locked by LockData stays locked for the blob's whole life.
  if (!wasLocked) Framework().memoryMgr->UnlockHandle(fBlock);
  return clone;
}

SInt32 VBlob::CompareTo(const VValue&, bool, SInt32) const { return kCompareNotComparable; }
