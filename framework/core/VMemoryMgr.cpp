/*
 * Forwards the framework's block operations to the platform's Memory Manager, with null checks
 * ahead of the calls that take a handle. The base class holds the few operations that can be
 * phrased through other virtual calls, so a subclass that overrides copying or disposal changes
 * those as well. Failure travels back as null or false.
 */
#include "framework/core/VMemoryMgr.h"

#include "framework/core/Bytes.h"
#include "platform/Memory.h"

VMemoryMgr::~VMemoryMgr() = default;

Handle VMemoryMgr::NewEmptyHandle() { return NewHandle(0, 0); }

SInt32 VMemoryMgr::ReservedQuery() { return 0; }

Handle VMemoryMgr::CloneHandle(Handle block) { return CopyHandle(block); }

void VMemoryMgr::ReleaseHandle(Handle block) { DisposeHandle(block); }

bool VMemoryMgr::IsValidHandle(Handle block) { return block != nullptr; }

// The :: picks the free function of Bytes.h; a plain FillBytes here would name this member and
// recurse without end.
void VMemoryMgr::FillBytes(void* destination, UInt32 count, UInt8 value) {
  ::FillBytes(destination, count, value);
}

VMemoryMgr_Mac::~VMemoryMgr_Mac() = default;

Handle VMemoryMgr_Mac::NewHandleFromData(const void* data, SInt32 size) {
  Handle h = ::NewHandle(size);
  // With size 0 nothing is copied, so data may be null then.
  if (h && size > 0) BlockMoveData(data, *h, size);
  return h;
}

Handle VMemoryMgr_Mac::CopyHandle(Handle block) {
  if (!block || !*block) return nullptr;
  // HandToHand replaces the variable it is given with the new handle, so it gets a local and the
  // caller's handle stays untouched.
  Handle copy = block;
  if (HandToHand(&copy) != noErr) return nullptr;
  return copy;
}

Handle VMemoryMgr_Mac::NewHandle(SInt32 size, SInt32) { return ::NewHandle(size); }

Handle VMemoryMgr_Mac::NewHandleClear(SInt32 size, SInt32) { return ::NewHandleClear(size); }

void VMemoryMgr_Mac::DisposeHandle(Handle block) {
  if (block) ::DisposeHandle(block);
}

void* VMemoryMgr_Mac::LockHandle(Handle block) {
  if (!block) return nullptr;
  HLock(block);
  return *block;
}

void VMemoryMgr_Mac::UnlockHandle(Handle block) {
  if (block) HUnlock(block);
}

SInt32 VMemoryMgr_Mac::GetHandleSize(Handle block) { return block ? ::GetHandleSize(block) : 0; }

bool VMemoryMgr_Mac::SetHandleSize(Handle block, SInt32 size) {
  if (!block || size < 0) return false;
  // A handle without a block (emptied or made empty) gets a new one.
  if (!*block)
    ReallocateHandle(block, size);
  else
    ::SetHandleSize(block, size);
  // MemError tells of the latest Memory Manager call, so it is read before GetHandleSize makes
  // another.
  return MemError() == noErr && ::GetHandleSize(block) == size;
}

bool VMemoryMgr_Mac::SetHandleSizeClear(Handle block, UInt32 size) {
  // Sizes above the signed range cannot be had; they fail like any other
  // request the heap cannot serve.
  if (size > UInt32(INT32_MAX)) return false;
  // Taken before the resize, because afterwards the old end is lost: growing 10 to 20 fills 10
  // bytes from offset 10. *block is read anew for the fill since the block may have moved.
  const UInt32 oldSize = UInt32(GetHandleSize(block));
  const bool done = SetHandleSize(block, SInt32(size));
  if (done && size > oldSize) FillBytes(*block + oldSize, size - oldSize, 0);
  return done;
}

bool VMemoryMgr_Mac::IsHandleLocked(Handle block) { return block && ::IsHandleLocked(block); }

Handle VMemoryMgr_Mac::ToSystemHandle(Handle block, bool) {
  UnlockHandle(block);
  return block;
}

Handle VMemoryMgr_Mac::FromSystemHandle(Handle block, bool) { return block; }

void* VMemoryMgr_Mac::NewPtrFromHandle(Handle block) {
  // A null block counts as 0 bytes, which also keeps *block from being read below.
  const SInt32 size = GetHandleSize(block);
  Ptr p = ::NewPtr(size);
  if (p && size > 0) BlockMoveData(*block, p, size);
  return p;
}

void* VMemoryMgr_Mac::NewPtr(SInt32 size) { return ::NewPtr(size); }

void* VMemoryMgr_Mac::NewPtrClear(SInt32 size) { return ::NewPtrClear(size); }

void VMemoryMgr_Mac::DisposePtr(void* block) {
  if (block) ::DisposePtr(static_cast<Ptr>(block));
}

SInt32 VMemoryMgr_Mac::GetFreeBytes() { return FreeMem(); }
