/*
 * Guards the Memory Manager calls of the chart module and adds byte and bit helpers. Most handle
 * routines first pass their argument through one usability test, so a nil or odd handle is skipped
 * or answered with an error code. Growing, inserting and deleting share one resize routine, which
 * reports through MemError; callers must read that before another Memory Manager call replaces it.
 * Blocks that were allocated or resized here are left locked.
 */
#include "chart/base/ChartHandles.h"

#include <cstdint>
#include <cstring>

#include "platform/Memory.h"
#include "platform/Resources.h"

bool ChartIsUsableHandle(Handle h) {
  // The address is tested before the master pointer is read, so an odd
  // reference is never followed.
  if (!h || (reinterpret_cast<std::uintptr_t>(h) & 1) != 0) return false;
  // A nil master pointer is even and therefore passes, so a usable handle may still have no block
  // behind it.
  return (reinterpret_cast<std::uintptr_t>(*h) & 1) == 0;
}

void ChartHLock(Handle h) {
  if (ChartIsUsableHandle(h)) HLock(h);
}

void ChartHUnlock(Handle h) {
  if (ChartIsUsableHandle(h)) HUnlock(h);
}

Handle ChartNewLockedHandle(Size size) {
  Handle h = NewHandleClear(size);
  if (ChartIsUsableHandle(h)) HLock(h);
  return h;
}

namespace {

// Unlocks a locked handle, unless an error is pending: then the caller's
// error must stay where it can be read, and the block stays put.
void UnlockIfLocked(Handle h) {
  // Read first, because HGetState sets MemError itself.
  const OSErr pending = MemError();
  const SInt8 state = HGetState(h);
  if ((state & kHandleLockedMask) != 0 && pending == noErr) HUnlock(h);
}

}  // namespace

// The block ends up locked whether or not it was locked before, and also when the resize failed.
void ChartSetHandleSize(Handle h, Size newSize) {
  if (!ChartIsUsableHandle(h)) return;
  UnlockIfLocked(h);
  SetHandleSize(h, newSize);
  const OSErr err = MemError();
  HLock(h);
  // HLock must not hide the resize's answer from the caller.
  platform::SetMemError(err);
}

void ChartDisposeHandle(Handle* h) {
  if (!h || !ChartIsUsableHandle(*h)) return;
  Handle block = *h;
  *h = nullptr;
  UnlockIfLocked(block);
  // HomeResFile answers -1 for a handle that is no resource; a resource's handle belongs to the
  // Resource Manager and must go back through ReleaseResource.
  if (HomeResFile(block) != -1) {
    ReleaseResource(block);
  } else {
    DisposeHandle(block);
  }
}

OSErr ChartHandToHand(Handle* h) {
  if (!h || !ChartIsUsableHandle(*h)) return nilHandleErr;
  return HandToHand(h);
}

// An unusable handle is passed through unchanged with noErr, whereas ChartCopyHandleOrNil accepts
// only nil that way and fails on an odd one.
OSErr ChartDuplicateHandle(Handle h, Handle* out) {
  *out = h;
  if (!ChartIsUsableHandle(h)) return noErr;
  const OSErr err = ChartHandToHand(out);
  if (err != noErr) *out = nullptr;
  return err;
}

OSErr ChartCopyHandleOrNil(Handle h, Handle* out) {
  *out = h;
  if (!h) return noErr;
  const OSErr err = ChartHandToHand(out);
  if (err != noErr) *out = nullptr;
  return err;
}

OSErr ChartResizeHandleClear(Handle h, Size newSize) {
  if (!h) return noErr;
  const Size oldSize = GetHandleSize(h);
  if (oldSize == newSize) return noErr;
  ChartSetHandleSize(h, newSize);
  const OSErr err = MemError();
  if (err == noErr && newSize > oldSize && *h)
    std::memset(*h + oldSize, 0, size_t(newSize - oldSize));
  return err;
}

// Opens a gap without filling it. With 10 bytes, offset 4 and count 3, bytes 4 to 9 move to 7 to
// 12, and the caller then writes 4 to 6. An offset equal to the size appends.
OSErr ChartHandleInsert(Size offset, Size count, Handle h) {
  if (count <= 0) return noErr;
  if (!ChartIsUsableHandle(h)) return nilHandleErr;
  const Size oldSize = GetHandleSize(h);
  if (offset < 0 || offset > oldSize || SInt64(oldSize) + count > 0x7FFFFFFF) return paramErr;
  ChartSetHandleSize(h, oldSize + count);
  const OSErr err = MemError();
  if (err != noErr) return err;
  if (offset < oldSize) std::memmove(*h + offset + count, *h + offset, size_t(oldSize - offset));
  return MemError();
}

OSErr ChartHandleDelete(Size offset, Size count, Handle h) {
  if (count <= 0) return noErr;
  if (!ChartIsUsableHandle(h)) return nilHandleErr;
  const Size size = GetHandleSize(h);
  // A range past the end is cut to what the handle holds.
  if (offset < 0 || offset > size) return paramErr;
  // With 10 bytes, offset 7 and count 5, count becomes 3, nothing needs moving and 7 bytes remain.
  if (count > size - offset) count = size - offset;
  // The tail must move down before the resize, which cuts off the block's end.
  if (offset + count < size)
    std::memmove(*h + offset, *h + offset + count, size_t(size - offset - count));
  ChartSetHandleSize(h, size - count);
  return MemError();
}

OSErr ChartNewMethodParams(SInt16 count, Handle* out) {
  *out = nullptr;
  if (count < 0) return paramErr;
  // One record more than count: a count of 2 gives indexes 0 to 2.
  Handle h = ChartNewLockedHandle((Size(count) + 1) * kChartMethodParamSize);
  const OSErr err = MemError();
  if (!h) return err != noErr ? err : OSErr(memFullErr);
  **h = 5;
  *out = h;
  return err;
}

Ptr ChartMethodParam(SInt16 index, Handle* params) {
  return **params + Size(index) * kChartMethodParamSize;
}

HostValueImage* ChartMethodParamValue(SInt16 index, Handle* params) {
  return reinterpret_cast<HostValueImage*>(ChartMethodParam(index, params));
}

void ChartBlockMove(const void* source, void* destination, Size length) {
  if (source && destination && length > 0) BlockMove(source, destination, length);
}

void ChartZeroBytes(void* address, Size length) {
  if (!address || length < 1) return;
  std::memset(address, 0, size_t(length));
}

bool ChartEqualBytes(const void* a, const void* b, Size length) {
  if (length <= 0) return true;
  if (!a || !b) return a == b;
  return std::memcmp(a, b, size_t(length)) == 0;
}

void ChartDisposePtrField(Ptr* p) {
  if (!p || !*p) return;
  DisposePtr(*p);
  *p = nullptr;
}

SInt32 ChartAbsLong(SInt32 n) {
  // The smallest value has no positive counterpart in 32 bits, so it comes back still negative.
  if (n == INT32_MIN) return n;
  return n < 0 ? -n : n;
}

void ChartSetBit(UInt32* word, SInt16 bit) {
  // Shifting by a negative amount or by 32 or more is undefined, so such bits are ignored.
  if (bit >= 0 && bit < 32) *word |= UInt32(1) << bit;
}

void ChartClearBit(UInt32* word, SInt16 bit) {
  if (bit >= 0 && bit < 32) *word &= ~(UInt32(1) << bit);
}

bool ChartTestBit(UInt32 word, SInt16 bit) {
  return bit >= 0 && bit < 32 && ((word >> bit) & 1) != 0;
}

void ChartSetBit16(UInt16* word, SInt16 bit) {
  if (bit >= 0 && bit < 16) *word = UInt16(*word | (1u << bit));
}
