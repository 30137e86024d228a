// Free-space bitmap pages: 512 bytes, 4,096 bits, one per block of a data
// segment; a set bit is an allocated block. Bit n is byte n / 8, value
// 1 << (n % 8), so the bytes mean the same on every host. What the allocator
// needs beyond the framework's bitmap primitives: run summaries, run searches
// that start part way into a page, and marking runs that may start and end
// inside a byte.
#pragma once

#include "platform/MacTypes.h"

constexpr SInt32 kBitmapPageBytes = 512;
constexpr SInt32 kBitmapPageBits = kBitmapPageBytes * 8;

// The clear runs of one page: the longest, the one from bit 0 and the one up
// to bit 4,095 (each 0 to 4,096), and the first clear bit (4,096 when the
// page is full). The search for a run across pages is FindClearRun
// (framework/system/ByteOperations.h).
struct BitmapPageRuns {
  SInt32 longest = 0;
  SInt32 leading = 0;
  SInt32 trailing = 0;
  SInt32 first = kBitmapPageBits;
};
BitmapPageRuns SummarizeBitmapPage(const UInt8* page);
// The first clear run of at least count bits (count >= 1) that begins at or
// after bit `from`; its first bit, or -1. Bits below `from` count as set.
// When it returns -1 it has seen the whole rest of the page: *seen (when not
// null) then holds the longest clear run, the trailing run and the first
// clear bit of bits from .. 4,095 (its leading is left 0).
SInt32 FindClearRunFrom(const UInt8* page, SInt32 from, SInt32 count, BitmapPageRuns* seen);
// The first set bit at or after `bit` (4,096 when none), and the last set
// bit before `bit` (-1 when none); 0 <= bit <= 4,096.
SInt32 NextSetBit(const UInt8* page, SInt32 bit);
SInt32 PreviousSetBit(const UInt8* page, SInt32 bit);
// Sets or clears bits first .. first + count - 1 of a page.
void SetBitRun(UInt8* page, SInt32 first, SInt32 count);
void ClearBitRun(UInt8* page, SInt32 first, SInt32 count);
// True when every bit of the run is set.
bool AllBitsSet(const UInt8* page, SInt32 first, SInt32 count);
