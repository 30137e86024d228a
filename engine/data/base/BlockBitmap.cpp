// Whole 32-bit words that are all clear or all set are stepped over in one
// move; mixed words are walked from set bit to set bit. Words are assembled from
// bytes least significant first, which keeps bit n of the page at bit n % 32
// of its word on any host.
#include "engine/data/base/BlockBitmap.h"

#include <bit>

#include "platform/Endian.h"

namespace {

inline UInt32 Word(const UInt8* page, SInt32 w) { return platform::ReadLE32(page + 4 * w); }

}  // namespace

BitmapPageRuns SummarizeBitmapPage(const UInt8* page) {
  BitmapPageRuns r;
  SInt32 c = 0;
  bool leading = true;
  for (SInt32 w = 0; w < kBitmapPageBits / 32; ++w) {
    UInt32 bits = Word(page, w);
    if (bits == 0) {
      c += 32;
      continue;
    }
    if (bits == 0xFFFFFFFFu) {
      if (leading) r.leading = c, leading = false;
      if (c > r.longest) r.longest = c;
      c = 0;
      continue;
    }
    // Clear bits below the lowest set bit continue the current run.
    SInt32 pos = std::countr_zero(bits);
    c += pos;
    if (leading) r.leading = c, leading = false;
    if (c > r.longest) r.longest = c;
    // Runs wholly inside the word, between set bits.
    UInt32 rest = bits & ~(1u << pos);
    while (rest) {
      SInt32 next = std::countr_zero(rest);
      if (next - pos - 1 > r.longest) r.longest = next - pos - 1;
      pos = next;
      rest &= ~(1u << pos);
    }
    c = 31 - pos;  // clear bits above the highest set bit
  }
  if (leading) r.leading = c;
  if (c > r.longest) r.longest = c;
  r.trailing = c;
  return r;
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
