/*
 * Edits runs of bytes inside one growable block. AppendBytes and InsertBytes first reserve room
 * through GrowFor and only then ask for element addresses, because a resize may move the block;
 * fCount changes last, once the bytes are in place.
 */
#include "framework/core/VDataArray.h"

#include <cassert>

#include "framework/system/ByteBlocks.h"

VByteArray::VByteArray(SInt16 growthStep, SInt16 flags) : VArray(1, growthStep, flags) {}

VByteArray::~VByteArray() = default;

VDataArray::VDataArray(SInt16 growthStep, SInt16 flags) : VByteArray(growthStep, flags) {}

VDataArray::~VDataArray() = default;

bool VDataArray::GrowFor(SInt32 n) {
  const SInt64 needed = SInt64(fCount) + n;
  if (fCapacity >= needed) return true;
  if (fGrowthStep <= 0) return false;
  // With a step of 256, a need of 255 gives 256 bytes, while a need of exactly 256 gives 256 * (1
  // + 1) = 512.
  const SInt64 capacity = SInt64(fGrowthStep) * (needed / fGrowthStep + 1);
  if (ResizeFor(capacity) != noErr) return false;
  fCapacity = SInt32(capacity);
  return true;
}

SInt32 VDataArray::AppendBytes(const void* data, SInt32 n) {
  if (n < 0 || !GrowFor(n)) return -1;
  const SInt32 offset = fCount;
  MoveBytesSmall(data, ElementAt(offset), n);
  fCount += n;
  return offset;
}

bool VDataArray::InsertBytes(const void* data, SInt32 offset, SInt32 n) {
  if (offset >= fCount) return AppendBytes(data, n) >= 0;
  if (n < 0 || !GrowFor(n)) return false;
  if (offset < 0) offset = 0;
  // The tail moves up before the new bytes go in; the other order would overwrite it.
  MoveBytesSmall(ElementAt(offset), ElementAt(offset + n), fCount - offset);
  MoveBytesSmall(data, ElementAt(offset), n);
  fCount += n;
  return true;
}

void VDataArray::DeleteBytes(SInt32 offset, SInt32 n) {
  // The sum is taken in 64 bits so that a large offset plus n cannot wrap and pass the test.
  if (offset < 0 || n < 0 || SInt64(offset) + n > fCount) return;
  MoveBytesSmall(ElementAt(offset + n), ElementAt(offset), fCount - offset - n);
  fCount -= n;
}

void VDataArray::CopyBytesOut(void* out, SInt32 offset, SInt32 n) const {
  MoveBytesSmall(ElementAt(offset), out, n);
}

void VDataArray::DropBytes(SInt32 n) {
  assert(n >= 0 && n <= fCount);
  fCount -= n;
}
