// Data addresses: where a block lies in the data file. 32 bits: the low 6
// bits are the segment number minus 1, the rest a byte offset within that
// segment, a multiple of 64. Offsets stay below 2 GB so a valid address is
// never negative; -1 means "no address".
#pragma once

#include "platform/MacTypes.h"

constexpr SInt32 kNoDataAddress = -1;
constexpr SInt64 kMaxSegmentOffset = 0x7FFFFFC0;  // the last 64-byte unit below 2 GB

// segment is 1-based (1 to 64); offset a multiple of 64.
constexpr SInt32 MakeDataAddress(SInt32 segment, SInt64 offset) {
  return SInt32(UInt32(offset) | UInt32((segment - 1) & 63));
}
// 1-based segment of an address.
constexpr SInt32 SegmentOfAddress(SInt32 address) { return (address & 63) + 1; }
constexpr SInt64 OffsetOfAddress(SInt32 address) { return SInt64(UInt32(address) & ~UInt32(63)); }
