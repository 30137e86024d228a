/*
 * Works on record sets kept as bits in a handle. The table number gives the bit count, which the
 * scanning and filling calls first cut to what the handle holds. Sizing rounds up to whole 32-bit
 * words and clears the bits past the count, and code that compares or copies whole words relies on
 * that clear tail. Words are read low bit first on either byte order, so bit n means the same
 * record in byte and word access. The single-bit calls know no table and check against the
 * handle's size alone.
 */
#include "engine/index/selection/RecordBitmap.h"

#include <bit>
#include <cstring>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/records/TableState.h"
#include "framework/system/HandleUtilities.h"

namespace {

// Bits of the table that the handle actually holds.
SInt32 UsableBits(Handle bitmap, SInt16 table) {
  // A missing or empty handle counts as zero bits, so callers need no null check of their own.
  // Three bytes held for a table of 1000 slots give 24.
  if (!bitmap || !*bitmap) return 0;
  const SInt64 held = SInt64(GetCacheHandleSize(bitmap)) * 8;
  const SInt32 bits = BitmapBitsForTable(table);
  return SInt32(held < bits ? held : bits);
}

UInt32 LoadWord(const UInt8* p) {
  // Copied bytewise, as the address need not be aligned for a 32-bit read.
  UInt32 w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  return w;  // bit n of the word is bit n of the bitmap
}

// Clears the bits from `from` to the end of the handle.
void ClearFrom(Handle bitmap, SInt32 from) {
  const SInt32 size = SInt32(GetCacheHandleSize(bitmap));
  if (from >= SInt64(size) * 8) return;
  UInt8* p = reinterpret_cast<UInt8*>(*bitmap);
  SInt32 byte = from >> 3;
  if (from & 7) {
    // Keeps the bits below from in its byte: for 35 the mask in byte 4 is 7, so bits 32 to 34
    // stay.
    p[byte] &= UInt8((1u << (from & 7)) - 1);
    ++byte;
  }
  if (byte < size) std::memset(p + byte, 0, size_t(size - byte));
}

}  // namespace

SInt32 BitmapBitsForTable(SInt16 table) {
  if (table > 0) return RecordSlotCount(table);
  // -32768 has no positive counterpart in 16 bits, so it cannot be negated into a table number.
  if (table < 0 && table != -32768) {
    TableState* state = GetTableState(SInt16(-table));
    return state ? state->transactionNewRecords : 0;
  }
  return 0;
}

SInt32 BitmapBytesForBits(SInt32 bits) {
  // 33 bits give 64 / 32 * 4 = 8 bytes. The 64-bit sum keeps counts near the top of the range from
  // overflowing.
  return bits <= 0 ? 0 : SInt32((SInt64(bits) + 31) / 32 * 4);
}

OSErr SizeBitmapForTable(Handle bitmap, SInt16 table) {
  if (!bitmap) return LastFileError() = nilHandleErr;
  const SInt32 bits = BitmapBitsForTable(table);
  const SInt32 bytes = BitmapBytesForBits(bits);
  const SInt32 old = *bitmap ? SInt32(GetCacheHandleSize(bitmap)) : 0;
  if (old != bytes || !*bitmap) {
    OSErr err = SetCacheHandleSize(bitmap, bytes);
    if (err != noErr || (bytes > 0 && !*bitmap))
      return LastFileError() = (err != noErr ? err : OSErr(memFullErr));
    // Added bytes have unknown content and are cleared here; ClearFrom below deals with old bits
    // in the last word when the size shrinks or stays.
    if (bytes > old) std::memset(*bitmap + old, 0, size_t(bytes - old));
  }
  if (bytes > 0) ClearFrom(bitmap, bits);
  return LastFileError() = noErr;
}

void SetAllBitmapBits(Handle bitmap, SInt16 table) {
  const SInt32 bits = UsableBits(bitmap, table);
  if (bits <= 0) return;
  std::memset(*bitmap, 0xFF, size_t(bits >> 3));
  // With 33 bits the fill covers four bytes and this adds bit 0 of the fifth.
  if (bits & 7) (*bitmap)[bits >> 3] |= char((1u << (bits & 7)) - 1);
  ClearFrom(bitmap, bits);
}

void ClearAllBitmapBits(Handle bitmap, SInt16 table) {
  if (!bitmap || !*bitmap) return;
  const SInt32 bits = UsableBits(bitmap, table);
  std::memset(*bitmap, 0, size_t((bits + 7) >> 3));
  ClearFrom(bitmap, bits);
}

SInt32 CountFullWords(Handle bitmap, SInt16 table) {
  const SInt32 bits = UsableBits(bitmap, table);
  const UInt8* p = reinterpret_cast<const UInt8*>(bitmap ? *bitmap : nullptr);
  SInt32 words = 0;
  // A partly used last word is never counted, so 33 bits give at most 1. Without a bitmap the bit
  // count is 0 and the null pointer is not read.
  for (SInt32 w = 0; (w + 1) * 32 <= bits; ++w, ++words)
    if (LoadWord(p + w * 4) != 0xFFFFFFFFu) break;
  return words;
}

SInt32 CountBitmapRecords(Handle bitmap, SInt16 table) {
  const SInt32 bits = UsableBits(bitmap, table);
  if (bits <= 0) return 0;
  const UInt8* p = reinterpret_cast<const UInt8*>(*bitmap);
  SInt64 count = 0;
  const SInt32 whole = bits / 32;
  for (SInt32 w = 0; w < whole; ++w) count += std::popcount(LoadWord(p + w * 4));
  // The bits after the last whole word are taken singly, since the handle may end inside that
  // word.
  for (SInt32 b = whole * 32; b < bits; ++b) count += (p[b >> 3] >> (b & 7)) & 1;
  return SInt32(count);
}

SInt32 FindNextSelectedBit(Handle bitmap, SInt32 start, SInt16 table) {
  const SInt32 bits = UsableBits(bitmap, table);
  if (start < 0) start = 0;
  if (start >= bits) return -1;
  const UInt8* p = reinterpret_cast<const UInt8*>(*bitmap);
  SInt32 w = start / 32;
  const SInt32 wordsHeld = SInt32(GetCacheHandleSize(bitmap) / 4);
  // Bits past `bits` inside the last word are masked below.
  UInt32 word = 0;
  SInt32 b = start;
  while (b < bits) {
    if (w < wordsHeld) {
      // Masks off the bits below b. A start of 33 shifts by 1 in word 1, so record 32 is passed
      // over; later words shift by 0.
      word = LoadWord(p + w * 4) & (~0u << (b & 31));
      if (word) {
        const SInt32 found = w * 32 + std::countr_zero(word);
        return found < bits ? found : -1;
      }
    } else {
      // The handle ends inside a word: look byte by byte.
      for (; b < bits; ++b)
        if ((p[b >> 3] >> (b & 7)) & 1) return b;
      return -1;
    }
    ++w;
    b = w * 32;
  }
  return -1;
}

void IntersectSelectionBitmaps(Handle target, Handle other, SInt16 table) {
  const SInt32 bits = UsableBits(target, table);
  if (bits <= 0) return;
  const SInt32 otherBits = UsableBits(other, table);
  UInt8* t = reinterpret_cast<UInt8*>(*target);
  // A missing other has no usable bits, so the whole target ends up clear.
  const UInt8* o = otherBits > 0 ? reinterpret_cast<const UInt8*>(*other) : nullptr;
  const SInt32 common = otherBits >> 3;
  for (SInt32 i = 0; i < common; ++i) t[i] &= o[i];
  if (otherBits & 7) t[common] &= UInt8(o[common] | ~((1u << (otherBits & 7)) - 1));
  ClearFrom(target, otherBits);
  ClearFrom(target, bits);
}

bool TestBitmapBit(Handle bitmap, SInt32 bit) {
  // Limited by the handle, not by the table: bit 500 lies in byte 62, outside a 3-byte handle.
  if (!bitmap || !*bitmap || bit < 0 || (bit >> 3) >= GetCacheHandleSize(bitmap)) return false;
  return ((*bitmap)[bit >> 3] >> (bit & 7)) & 1;
}

void SetBitmapBit(Handle bitmap, SInt32 bit) {
  if (!bitmap || !*bitmap || bit < 0 || (bit >> 3) >= GetCacheHandleSize(bitmap)) return;
  (*bitmap)[bit >> 3] |= char(1 << (bit & 7));
}

void ClearBitmapBit(Handle bitmap, SInt32 bit) {
  if (!bitmap || !*bitmap || bit < 0 || (bit >> 3) >= GetCacheHandleSize(bitmap)) return;
  (*bitmap)[bit >> 3] &= char(~(1 << (bit & 7)));
}
