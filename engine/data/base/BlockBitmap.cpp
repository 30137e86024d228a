// Whole 32-bit words that are all clear or all set are stepped over in one
// move; only mixed words are walked bit by bit. Words are assembled from
// bytes least significant first, which keeps bit n of the page at bit n % 32
// of its word on any host.
#include "engine/data/base/BlockBitmap.h"

#include <bit>

#include "platform/Endian.h"

namespace {

inline UInt32 Word(const UInt8* page, SInt32 w) { return platform::ReadLE32(page + 4 * w); }

}  // namespace

SInt32 FindClearRun(const UInt8* page, SInt32* carry, SInt32 count) {
  SInt32 c = *carry > 0 ? *carry : 0;
  SInt32 start = -1;  // -1: the run began before this page
  if (c >= count) return -1;
  for (SInt32 w = 0; w < kBitmapPageBits / 32; ++w) {
    UInt32 bits = Word(page, w);
    if (bits == 0) {
      if (c == 0) start = w * 32;
      c += 32;
    } else if (bits == 0xFFFFFFFFu) {
      if (c >= count) break;
      c = 0;
    } else {
      for (SInt32 b = 0; b < 32; ++b) {
        if (bits & (1u << b)) {
          if (c >= count) break;
          c = 0;
        } else {
          if (c == 0) start = w * 32 + b;
          ++c;
        }
      }
    }
    if (c >= count) break;  // the check at the word boundary
  }
  *carry = c;
  return c == 0 ? -1 : start;
}

SInt32 LongestClearRun(const UInt8* page) {
  SInt32 best = 0, c = 0;
  for (SInt32 w = 0; w < kBitmapPageBits / 32; ++w) {
    UInt32 bits = Word(page, w);
    if (bits == 0) {
      c += 32;
      continue;
    }
    if (bits == 0xFFFFFFFFu) {
      if (c > best) best = c;
      c = 0;
      continue;
    }
    // Clear bits before the first set bit continue the current run.
    c += std::countr_zero(bits);
    if (c > best) best = c;
    UInt32 rest = bits;
    // Runs wholly inside the word: between set bits.
    SInt32 pos = std::countr_zero(rest);
    while (true) {
      rest &= ~(1u << pos);
      UInt32 next = rest;
      if (next == 0) break;
      SInt32 nextPos = std::countr_zero(next);
      SInt32 gap = nextPos - pos - 1;
      if (gap > best) best = gap;
      pos = nextPos;
    }
    c = 31 - pos;  // clear bits above the highest set bit
  }
  return c > best ? c : best;
}

void SetBitRun(UInt8* page, SInt32 first, SInt32 count) {
  for (SInt32 i = first; i < first + count; ++i) page[i >> 3] |= UInt8(1u << (i & 7));
}

void ClearBitRun(UInt8* page, SInt32 first, SInt32 count) {
  for (SInt32 i = first; i < first + count; ++i) page[i >> 3] &= UInt8(~(1u << (i & 7)));
}

bool AllBitsSet(const UInt8* page, SInt32 first, SInt32 count) {
  for (SInt32 i = first; i < first + count; ++i)
    if (!(page[i >> 3] & (1u << (i & 7)))) return false;
  return true;
}
