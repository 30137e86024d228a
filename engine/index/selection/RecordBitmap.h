// Record bitmaps: one bit per record number of a table, bit n in byte n / 8
// at value 1 << (n % 8). Selections, sets, query results and index searches
// all hand record sets around in this form. A bitmap handle is sized in
// whole 4-byte words and its bits beyond the table's record numbers are kept
// clear, so every whole-word shortcut may read the tail word as it is.
//
// A negated table number stands for the records the running transaction
// created (record 18,000,000 + k is bit k). Every call accepts a cache pool
// handle or a platform handle; none reads beyond the handle's size.
#pragma once

#include "platform/MacTypes.h"

// The bit count of a table's bitmaps: its record slots, or for a negated
// table the records created in the running transaction. 0 when out of range.
SInt32 BitmapBitsForTable(SInt16 table);
// Bytes of a bitmap of that many bits (whole words).
SInt32 BitmapBytesForBits(SInt32 bits);

// Resizes the bitmap to the table's bit count: new bits clear, bits beyond
// the count cleared. A failure keeps the bitmap and leaves -108 in
// LastFileError; the result is also left there.
[[nodiscard]] OSErr SizeBitmapForTable(Handle bitmap, SInt16 table);
// Sets (clears) every bit of the table's record numbers that the handle holds.
void SetAllBitmapBits(Handle bitmap, SInt16 table);
void ClearAllBitmapBits(Handle bitmap, SInt16 table);
// Leading 32-bit words with every bit set, among the table's words; a
// bitmap with every bit set answers its whole word count.
SInt32 CountFullWords(Handle bitmap, SInt16 table);
// Set bits below the smaller of the table's bit count and the handle's bits.
SInt32 CountBitmapRecords(Handle bitmap, SInt16 table);
// The first set bit at or after start and below the table's bit count (and
// the handle's bits); -1 when none.
SInt32 FindNextSelectedBit(Handle bitmap, SInt32 start, SInt16 table);
// target &= other over the bits both handles hold, up to the table's bit
// count; target bits beyond what other holds are cleared.
void IntersectSelectionBitmaps(Handle target, Handle other, SInt16 table);

// Single bits; numbers outside the handle are ignored (tests answer false).
bool TestBitmapBit(Handle bitmap, SInt32 bit);
void SetBitmapBit(Handle bitmap, SInt32 bit);
void ClearBitmapBit(Handle bitmap, SInt32 bit);
