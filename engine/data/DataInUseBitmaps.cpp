/*
 * Keeps one in-use bit per allocation page and per segment in a single global object. Taking and
 * releasing go through Wait and Clear, which pick the hook or the default at each call, while the
 * queries read the bits directly.
 */
#include "engine/data/DataInUseBitmaps.h"

#include "engine/data/base/EngineYield.h"

DataInUseBitmaps gDataInUseBitmaps;

namespace {

bool BitIsSet(const UInt8* bitmap, SInt32 bit) { return (bitmap[bit >> 3] >> (bit & 7)) & 1; }

// Nothing yields between the last test and the set, so the process that sees the bit clear gets
// it. No owner is recorded: a process that takes a bit it already holds waits for itself.
void DefaultWait(UInt8* bitmap, SInt32 bit) {
  // Another process holds the bit; it clears it only when it gets a turn.
  while (BitIsSet(bitmap, bit)) EngineYield();
  bitmap[bit >> 3] |= UInt8(1u << (bit & 7));
}

void DefaultClear(UInt8* bitmap, SInt32 bit) { bitmap[bit >> 3] &= UInt8(~(1u << (bit & 7))); }

void Wait(UInt8* bitmap, SInt32 bit) {
  (DataFileIOHooks().waitLockBit ? DataFileIOHooks().waitLockBit : DefaultWait)(bitmap, bit);
}

void Clear(UInt8* bitmap, SInt32 bit) {
  (DataFileIOHooks().clearLockBit ? DataFileIOHooks().clearLockBit : DefaultClear)(bitmap, bit);
}

}  // namespace

void TakeDataPageInUse(SInt32 segment, SInt32 page) {
  // Segment 2, page 5 gives bit 4096 + 5 = 4101, which is bit 5 of byte 512.
  Wait(gDataInUseBitmaps.pages.data(), DataPageBit(segment, page));
}

void ReleaseDataPageInUse(SInt32 segment, SInt32 page) {
  Clear(gDataInUseBitmaps.pages.data(), DataPageBit(segment, page));
}

void TakeDataSegmentInUse(SInt32 segment) { Wait(gDataInUseBitmaps.segments.data(), segment - 1); }

void ReleaseDataSegmentInUse(SInt32 segment) {
  Clear(gDataInUseBitmaps.segments.data(), segment - 1);
}

bool IsDataPageInUse(SInt32 segment, SInt32 page) {
  return BitIsSet(gDataInUseBitmaps.pages.data(), DataPageBit(segment, page));
}

bool IsDataSegmentInUse(SInt32 segment) {
  return BitIsSet(gDataInUseBitmaps.segments.data(), segment - 1);
}

void ClearDataInUseBitmaps() { gDataInUseBitmaps = DataInUseBitmaps{}; }
