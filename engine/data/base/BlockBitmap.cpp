// The page is read as 64 little-endian 64-bit words, which keeps bit n of the
// page at bit n % 64 of word n / 64 on any host. Searches step from run to
// run with count-zero instructions, so a page costs a pass over its words
// plus a few steps per clear run, however its set bits lie.
#include "engine/data/base/BlockBitmap.h"

#include <algorithm>
#include <bit>

#include "platform/Endian.h"

namespace {

inline UInt64 Word(const UInt8* page, SInt32 w) { return platform::ReadLE64(page + 8 * w); }

// First bit at or after `bit` whose value, xor `flip`, is 1; `limit`
// (at most 4,096) when there is none below it.
SInt32 NextBitWith(const UInt8* page, SInt32 bit, UInt64 flip, SInt32 limit = kBitmapPageBits) {
  if (bit >= limit) return limit;
  SInt32 w = bit >> 6;
  UInt64 bits = (Word(page, w) ^ flip) & (~UInt64(0) << (bit & 63));
  while (bits == 0) {
    if (++w * 64 >= limit) return limit;
    bits = Word(page, w) ^ flip;
  }
  return std::min(w * 64 + std::countr_zero(bits), limit);
}

inline SInt32 NextClearBit(const UInt8* page, SInt32 bit) {
  return NextBitWith(page, bit, ~UInt64(0));
}

// Bits [first, first + count) of one byte.
inline UInt8 ByteMask(SInt32 first, SInt32 count) { return UInt8(((1u << count) - 1) << first); }

// A byte at a time: whole bytes in the middle, masked bits at either end.
void ChangeBitRun(UInt8* page, SInt32 first, SInt32 count, bool set) {
  while (count > 0) {
    const SInt32 bit = first & 7;
    const SInt32 here = std::min(count, 8 - bit);
    const UInt8 mask = ByteMask(bit, here);
    UInt8& byte = page[first >> 3];
    byte = set ? UInt8(byte | mask) : UInt8(byte & ~mask);
    first += here, count -= here;
  }
}

}  // namespace

SInt32 NextSetBit(const UInt8* page, SInt32 bit) { return NextBitWith(page, bit, 0); }

SInt32 PreviousSetBit(const UInt8* page, SInt32 bit) {
  if (bit <= 0) return -1;
  SInt32 last = bit - 1;
  SInt32 w = last >> 6;
  UInt64 bits = Word(page, w) & (~UInt64(0) >> (63 - (last & 63)));
  while (bits == 0) {
    if (w == 0) return -1;
    bits = Word(page, --w);
  }
  return w * 64 + 63 - std::countl_zero(bits);
}

SInt32 FindClearRunFrom(const UInt8* page, SInt32 from, SInt32 count, BitmapPageRuns* seen) {
  BitmapPageRuns r;
  SInt32 end = from;
  SInt32 run = 0;
  while (end < kBitmapPageBits) {
    const SInt32 start = NextClearBit(page, end);
    if (start == kBitmapPageBits) {
      run = 0;
      break;
    }
    // Looking no further than the run needs keeps an append's search short.
    end = NextBitWith(page, start, 0, std::min(start + count, kBitmapPageBits));
    run = end - start;
    if (run >= count) return start;
    if (r.first == kBitmapPageBits) r.first = start;
    if (run > r.longest) r.longest = run;
  }
  if (seen) {
    r.trailing = end == kBitmapPageBits ? run : 0;
    *seen = r;
  }
  return -1;
}

BitmapPageRuns SummarizeBitmapPage(const UInt8* page) {
  BitmapPageRuns r;
  FindClearRunFrom(page, 0, kBitmapPageBits + 1, &r);
  r.leading = r.first == 0 ? NextSetBit(page, 0) : 0;
  return r;
}

void SetBitRun(UInt8* page, SInt32 first, SInt32 count) { ChangeBitRun(page, first, count, true); }

void ClearBitRun(UInt8* page, SInt32 first, SInt32 count) {
  ChangeBitRun(page, first, count, false);
}

bool AllBitsSet(const UInt8* page, SInt32 first, SInt32 count) {
  return count <= 0 || NextClearBit(page, first) >= first + count;
}
