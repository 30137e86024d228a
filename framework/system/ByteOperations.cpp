// Whole 32-bit words are read with memcpy, so bitmaps need no alignment;
// the shortcuts (skipping zero words, consuming all-ones words) only ever
// look at whether a word is 0 or all ones, which does not depend on the
// host's byte order.
#include "framework/system/ByteOperations.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

// The index counts 32-bit words, so index 2 reads bytes 8 to 11, and all four must lie inside the
// buffer.
UInt32 Word32(const UInt8* p, SInt32 index) {
  UInt32 w;
  std::memcpy(&w, p + 4 * index, 4);
  return w;
}

// Bits are numbered from the low end of each byte: bit 10 is mask 0x04 in byte 1.
bool BitSet(const UInt8* p, SInt32 i) { return (p[i >> 3] >> (i & 7)) & 1; }

// The words are combined in host order. That gives the same bytes on any host as long as op is
// purely bitwise.
template <typename Op>
void CombineWords(void* dest, const void* source, SInt32 words, Op op) {
  UInt8* d = static_cast<UInt8*>(dest);
  const UInt8* s = static_cast<const UInt8*>(source);
  for (SInt32 i = 0; i < words; ++i) {
    UInt16 a, b;
    std::memcpy(&a, d + 2 * i, 2);
    std::memcpy(&b, s + 2 * i, 2);
    a = op(a, b);
    std::memcpy(d + 2 * i, &a, 2);
  }
}

}  // namespace

// Runs strictly forward, so with overlapping ranges the destination must lie below the source.
// CopyBytesBackward serves the opposite case.
void CopyBytes(const void* source, void* dest, SInt32 n) {
  const UInt8* s = static_cast<const UInt8*>(source);
  UInt8* d = static_cast<UInt8*>(dest);
  for (SInt32 i = 0; i < n; ++i) d[i] = s[i];
}

void CopyBytesBackward(const void* source, void* dest, SInt32 n) {
  const UInt8* s = static_cast<const UInt8*>(source);
  UInt8* d = static_cast<UInt8*>(dest);
  for (SInt32 i = n - 1; i >= 0; --i) d[i] = s[i];
}

void CopyBytesBackward2(const void* source, void* dest, SInt32 n) {
  CopyBytesBackward(source, dest, n);
}

void CopyWords(const void* source, void* dest, SInt32 words) {
  CopyBytes(source, dest, words > 0 ? 2 * words : 0);
}

// The destination comes first here, unlike in CopyWords, and n counts bytes. An odd last byte is
// not copied: n = 5 moves four bytes.
void CopyWordsByBytes(void* dest, const void* source, SInt32 n) {
  if (n >= 2) CopyWords(source, dest, n / 2);
}

void ZeroBytes(void* p, UInt32 n) { std::memset(p, 0, n); }
void FillBytesFF(void* p, UInt32 n) { std::memset(p, 0xFF, n); }

void OrBytes(void* dest, const void* source, UInt32 n) {
  UInt8* d = static_cast<UInt8*>(dest);
  const UInt8* s = static_cast<const UInt8*>(source);
  for (UInt32 i = 0; i < n; ++i) d[i] |= s[i];
}

void ClearWords(void* p, SInt32 words) {
  if (words > 0) std::memset(p, 0, size_t(words) * 2);
}

void FillWordsFFFF(void* p, SInt32 words) {
  if (words > 0) std::memset(p, 0xFF, size_t(words) * 2);
}

void InvertWords(void* p, SInt32 words) {
  UInt8* b = static_cast<UInt8*>(p);
  for (SInt32 i = 0; i < 2 * words; ++i) b[i] = UInt8(~b[i]);
}

void AndWords(void* dest, const void* source, SInt32 words) {
  CombineWords(dest, source, words, [](UInt16 a, UInt16 b) { return UInt16(a & b); });
}
void OrWords(void* dest, const void* source, SInt32 words) {
  CombineWords(dest, source, words, [](UInt16 a, UInt16 b) { return UInt16(a | b); });
}
void AndNotWords(void* dest, const void* source, SInt32 words) {
  CombineWords(dest, source, words, [](UInt16 a, UInt16 b) { return UInt16(a & ~b); });
}

// An entry is cleared when it equals p or its negative. With p = 3 both 3 and -3 become 0 and
// other entries stay.
void ClearProcessMarks(SInt16* entries, SInt32 n, SInt16 p) {
  for (SInt32 i = 0; i < n; ++i) {
    const SInt16 e = entries[i];
    if ((e > 0 && e == p) || (e <= 0 && e == SInt16(-p))) entries[i] = 0;
  }
}

bool AllZeroBytes(const void* p, SInt16 n) {
  const UInt8* b = static_cast<const UInt8*>(p);
  for (SInt16 i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// Here n counts 32-bit longs, whereas AllZeroBytes counts bytes.
bool AllZeroLongs(const void* p, SInt32 n) {
  const UInt8* b = static_cast<const UInt8*>(p);
  for (SInt32 i = 0; i < n; ++i)
    if (Word32(b, i)) return false;
  return true;
}

// No length is passed, so the bitmap must contain a word that is not all ones, as only that ends
// the loop. The result times 32 is the first bit of that word.
SInt32 CountFullWords(const void* bitmap) {
  const UInt8* b = static_cast<const UInt8*>(bitmap);
  SInt32 n = 0;
  while (Word32(b, n) == 0xFFFFFFFFu) ++n;
  return n;
}

SInt32 CountBitsSet(const void* bitmap, SInt32 bits) {
  const UInt8* b = static_cast<const UInt8*>(bitmap);
  SInt32 count = 0;
  SInt32 i = 0;
  // Whole bytes are counted at once and the rest bit by bit. For 13 bits that is byte 0, then bits
  // 8 to 12, so bits past the end are not counted.
  for (; i + 8 <= bits; i += 8) count += std::popcount(unsigned(b[i >> 3]));
  for (; i < bits; ++i) count += BitSet(b, i);
  return count;
}

SInt32 FindNextSetBit(const void* bitmap, SInt32 start, SInt32 count) {
  const UInt8* b = static_cast<const UInt8*>(bitmap);
  for (SInt32 i = start < 0 ? 0 : start; i < count;) {
    // A zero word is skipped only from a word boundary and only when all its 32 bits lie below
    // count, so the word read never goes beyond the range.
    if ((i & 31) == 0 && i + 32 <= count && Word32(b, i >> 5) == 0) {
      i += 32;
      continue;
    }
    if (BitSet(b, i)) return i;
    ++i;
  }
  return -1;
}

// n counts from 0, and k is the number of set bits still to pass. For bytes 0xFF, 0x05, 0, 0 and n
// = 9, k starts at 10, the full byte leaves 2, and bits 8 and 10 use those up, giving 10. More
// than n bits must be set, because the search has no other end.
SInt32 BitIndexOfNthSet(const void* bitmap, SInt32 n) {
  const UInt8* b = static_cast<const UInt8*>(bitmap);
  SInt32 k = n + 1;
  for (SInt32 w = 0;; ++w) {
    const UInt32 word = Word32(b, w);
    if (word == 0) continue;
    if (word == 0xFFFFFFFFu) {
      if (k > 32) {
        k -= 32;
        continue;
      }
      return w * 32 + k - 1;
    }
    for (SInt32 byte = 4 * w; byte < 4 * w + 4; ++byte) {
      const UInt8 v = b[byte];
      if (v == 0) continue;
      if (v == 0xFF && k > 8) {
        k -= 8;
        continue;
      }
      for (int bit = 0; bit < 8; ++bit)
        if (((v >> bit) & 1) && --k == 0) return byte * 8 + bit;
    }
  }
}

// dest needs room for one index per set bit, at most `bits` entries.
SInt32 BitmapToIndexList(const void* bitmap, SInt32* dest, SInt32 bits) {
  SInt32 n = 0;
  for (SInt32 i = FindNextSetBit(bitmap, 0, bits); i >= 0; i = FindNextSetBit(bitmap, i + 1, bits))
    dest[n++] = i;
  return n;
}

// Each call resumes where the last one stopped. The position is held in *cursor, *bitOffset and
// the shared BitmapIteratorBitNumber, which must always describe the same bit. At least n set bits
// must remain, since only finding them ends the loop.
SInt32 BitmapIteratorNext(const UInt8** cursor, SInt16* bitOffset, SInt32* dest, SInt32 n) {
  SInt32 written = 0;
  while (written < n) {
    // An offset of 8 may be left over from the bit before. The cursor moves on only when another
    // bit is wanted, so a finished call does not read the next byte.
    if (*bitOffset >= 8) {
      ++*cursor;
      *bitOffset = 0;
    }
    if (*bitOffset == 0 && **cursor == 0) {
      ++*cursor;
      BitmapIteratorBitNumber += 8;
      continue;
    }
    if ((**cursor >> *bitOffset) & 1) dest[written++] = BitmapIteratorBitNumber;
    ++*bitOffset;
    ++BitmapIteratorBitNumber;
  }
  return n;
}

// The run carries across word boundaries: clear bits 30 to 69 count as 2 + 32 + 6 = 40.
SInt16 LongestClearRun(Handle page) {
  const UInt8* b = reinterpret_cast<const UInt8*>(*page);
  SInt32 run = 0, longest = 0;
  for (SInt32 w = 0; w < kFreeSpacePageBits / 32; ++w) {
    const UInt32 word = Word32(b, w);
    if (word == 0) {
      run += 32;
      continue;
    }
    if (word == 0xFFFFFFFFu) {
      longest = std::max(longest, run);
      run = 0;
      continue;
    }
    for (SInt32 i = w * 32; i < w * 32 + 32; ++i) {
      if (BitSet(b, i)) {
        longest = std::max(longest, run);
        run = 0;
      } else {
        ++run;
      }
    }
  }
  // A run that reaches the end of the page has no set bit to close it, so it is compared here.
  return SInt16(std::max(longest, run));
}

// Searches one page and passes an unfinished run on through *carry. The caller must compare *carry
// with count, since a start is also returned for a short run at the page's end. With count 40, a
// page ending in 10 clear bits returns that run's start and carry 10. If the next page begins with
// 30 clear bits and then a set one, it returns -1 with carry 40, meaning the run began on the
// earlier page.
SInt32 FindClearRun(const void* page, SInt32* carry, SInt32 count) {
  const UInt8* b = static_cast<const UInt8*>(page);
  SInt32 c = *carry;
  SInt32 start = 0;
  // A run carried in from the previous page started there.
  bool startedHere = c == 0;
  for (SInt32 w = 0; w < kFreeSpacePageBits / 32; ++w) {
    if (c >= count) {
      *carry = c;
      return startedHere ? start : -1;
    }
    const UInt32 word = Word32(b, w);
    if (word == 0) {
      if (c == 0) {
        start = w * 32;
        startedHere = true;
      }
      // Zero words are added whole, so the carry handed back can be larger than count.
      c += 32;
      continue;
    }
    if (word == 0xFFFFFFFFu) {  // a full word ends any run at its first bit
      if (c >= count) {
        *carry = c;
        return startedHere ? start : -1;
      }
      c = 0;
      start = w * 32 + 32;
      startedHere = true;
      continue;
    }
    for (SInt32 i = w * 32; i < w * 32 + 32; ++i) {
      if (BitSet(b, i)) {
        if (c >= count) {
          *carry = c;
          return startedHere ? start : -1;
        }
        c = 0;
        start = i + 1;
        startedHere = true;
      } else {
        if (c == 0) {
          start = i;
          startedHere = true;
        }
        ++c;
      }
    }
  }
  *carry = c;
  // The page ended on a set bit and nothing is carried over. The page size, one past the last bit,
  // tells this apart from -1.
  if (c == 0) return kFreeSpacePageBits;
  return startedHere ? start : -1;  // success (c >= count) or the trailing run
}

SInt32 FindByteInRange(UInt8 value, const void* buffer, SInt32 start, SInt32 end) {
  const UInt8* b = static_cast<const UInt8*>(buffer);
  for (SInt32 i = start; i < end; ++i)
    if (b[i] == value) return i;
  return -1;
}

void SetBitFromEnd(void* array, SInt32 bit, SInt32 size) {
  if (bit < 0 || bit >= 8 * size) return;
  // Bit 0 is the low bit of the last byte. With size 4, bit 10 is mask 0x04 in byte 2.
  static_cast<UInt8*>(array)[size - 1 - bit / 8] |= UInt8(1 << (bit % 8));
}

void ClearBitFromEnd(void* array, SInt32 bit, SInt32 size) {
  if (bit < 0 || bit >= 8 * size) return;
  static_cast<UInt8*>(array)[size - 1 - bit / 8] &= UInt8(~(1 << (bit % 8)));
}

// The result is the masked bit, not 1: a set bit 10 gives 4. Outside the array it is 0.
UInt8 TestBitFromEnd(const void* array, SInt32 bit, SInt32 size) {
  if (bit < 0 || bit >= 8 * size) return 0;
  return static_cast<const UInt8*>(array)[size - 1 - bit / 8] & UInt8(1 << (bit % 8));
}

// The range includes both ends and is cut to the array. With size 2, bits 5 to 100 become 5 to 15.
void SetBitRangeFromEnd(void* array, SInt32 first, SInt32 last, SInt32 size) {
  if (last < 0) return;
  if (first < 0) first = 0;
  if (last > 8 * size - 1) last = 8 * size - 1;
  if (first > 8 * size - 1 || first > last) return;
  for (SInt32 bit = first; bit <= last; ++bit) SetBitFromEnd(array, bit, size);
}

namespace {

// The byte of a buffer bit, null outside the buffer.
UInt8* BufferBitByte(void* buffer, SInt32 bit, SInt32 size) {
  // The product is taken in 64 bits because 8 * size would overflow 32 bits from a size of 2^28
  // on.
  if (buffer == nullptr || bit < 0 || SInt64(bit) >= 8 * SInt64(size)) return nullptr;
  return static_cast<UInt8*>(buffer) + bit / 8;
}

}  // namespace

void SetBufferBit(void* buffer, SInt32 bit, SInt32 size) {
  // These bits count from the front of the buffer, so bit 10 is in byte 1 whatever the size.
  if (UInt8* byte = BufferBitByte(buffer, bit, size)) *byte |= UInt8(1 << (bit % 8));
}

void ClearBufferBit(void* buffer, SInt32 bit, SInt32 size) {
  if (UInt8* byte = BufferBitByte(buffer, bit, size)) *byte &= UInt8(~(1 << (bit % 8)));
}

// Clears the seven other bits in the byte that holds the bit. The bit keeps its value and the
// other bytes are untouched.
void ClearOtherBufferBits(void* buffer, SInt32 bit, SInt32 size) {
  if (UInt8* byte = BufferBitByte(buffer, bit, size)) *byte &= UInt8(1 << (bit % 8));
}

UInt16 XorWords16(const void* p, UInt16 n) {
  const UInt8* b = static_cast<const UInt8*>(p);
  // XOR works byte by byte, so eight bytes at a time XORed into eight give
  // the same bytes as the words one by one, in either host order; their
  // four words are then taken in as the tail's are.
  UInt64 wide = 0;
  UInt32 i = 0;
  for (; i + 8 <= n; i += 8) {
    UInt64 chunk;
    std::memcpy(&chunk, b + i, 8);
    wide ^= chunk;
  }
  UInt8 folded[8];
  std::memcpy(folded, &wide, 8);
  UInt16 x = 0;
  for (UInt32 k = 0; k < 8; k += 2) x ^= platform::ReadBE16(folded + k);
  // Takes in the words left after the last full eight bytes, without an odd final byte. For n = 13
  // these are the words at 8 and 10, and byte 12 is not used.
  for (; i + 1 < n; i += 2) x ^= platform::ReadBE16(b + i);
  return x;
}

// Each byte becomes two, high nibble first: 0x3A gives 0x43, 0x4A. dest needs 2 * n bytes.
void EncodeNibbleText(const void* source, SInt32 n, void* dest) {
  const UInt8* s = static_cast<const UInt8*>(source);
  UInt8* d = static_cast<UInt8*>(dest);
  for (SInt32 i = 0; i < n; ++i) {
    d[2 * i] = UInt8(0x40 | (s[i] >> 4));
    d[2 * i + 1] = UInt8(0x40 | (s[i] & 0x0F));
  }
}

void DecodeNibbleText(const void* source, SInt32 n, void* dest) {
  const UInt8* s = static_cast<const UInt8*>(source);
  UInt8* d = static_cast<UInt8*>(dest);
  // n counts decoded bytes, so 2 * n are read. The shift drops the 0x40 of the first byte and the
  // subtraction removes it from the second: 0x43, 0x4A give 0x30 | 0x0A = 0x3A.
  for (SInt32 i = 0; i < n; ++i) d[i] = UInt8((s[2 * i] << 4) | UInt8(s[2 * i + 1] - 0x40));
}
