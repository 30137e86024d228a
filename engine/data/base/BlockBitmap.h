// Free-space bitmap pages: 512 bytes, 4,096 bits, one per block of a data
// segment; a set bit is an allocated block. Bit n is byte n / 8, value
// 1 << (n % 8), so the bytes mean the same on every host. The allocator reads
// and changes pages only through these calls.
#pragma once

#include "platform/MacTypes.h"

constexpr SInt32 kBitmapPageBytes = 512;
constexpr SInt32 kBitmapPageBits = kBitmapPageBytes * 8;

// Searches one page for a run of count clear bits, continuing a run of *carry
// clear bits that ended the previous page (0 when none). When the run is
// complete (*carry >= count on return) the result is its first bit, or -1 when
// it began on an earlier page. Otherwise *carry holds the length of the clear
// run that ends this page (0 when the last bit is set) and the result is the
// first bit of that run (-1 when it began on an earlier page, which also holds
// for a page with no clear bit at the end: then *carry is 0).
SInt32 FindClearRun(const UInt8* page, SInt32* carry, SInt32 count);
// Length of the longest run of clear bits in one page (0 to 4,096).
SInt32 LongestClearRun(const UInt8* page);
// Sets or clears bits first .. first + count - 1 of a page.
void SetBitRun(UInt8* page, SInt32 first, SInt32 count);
void ClearBitRun(UInt8* page, SInt32 first, SInt32 count);
// True when every bit of the run is set.
bool AllBitsSet(const UInt8* page, SInt32 first, SInt32 count);
