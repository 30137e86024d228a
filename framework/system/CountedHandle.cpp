/*
 * Keeps an array in one relocatable block behind two header words; each access works out its
 * address again from the handle, because a resize may move the block.
 */
#include "framework/system/CountedHandle.h"

#include <cstring>

#include "platform/Memory.h"

namespace {
SInt16* Header(Handle h) { return reinterpret_cast<SInt16*>(*h); }
}  // namespace

Handle NewCountedHandle(SInt16 elementSize) {
  Handle h = NewHandle(4);
  if (!h) return nullptr;
  Header(h)[0] = 0;
  Header(h)[1] = elementSize;
  return h;
}

OSErr GrowCountedHandle(Handle h, SInt16 n) {
  if (!h || !*h) return nilHandleErr;
  const SInt8 state = HGetState(h);
  // A locked block cannot move, which could make growing it fail.
  HUnlock(h);
  // With 6-byte elements, growing from 3 by 1 asks for 4 + 4 * 6 = 28 bytes.
  const Size size = 4 + (Size(Header(h)[0]) + n) * Header(h)[1];
  SetHandleSize(h, size);
  const OSErr err = MemError();
  if (err == noErr) Header(h)[0] = SInt16(Header(h)[0] + n);
  HSetState(h, state);
  return err;
}

SInt16 CountedHandleCount(Handle h) { return Header(h)[0]; }
SInt16 CountedHandleElementSize(Handle h) { return Header(h)[1]; }

void* CountedHandleElement(Handle h, SInt16 i) {
  return reinterpret_cast<UInt8*>(*h) + 4 + Size(i) * Header(h)[1];
}
