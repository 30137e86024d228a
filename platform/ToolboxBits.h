// The toolbox's bit operations on a byte string: bit n is bit 7 - (n mod 8)
// of byte n / 8, so bit 0 is the top bit of the first byte (the order of
// 1-bit bitmap rows).
#pragma once

#include "platform/MacTypes.h"

inline bool BitTst(const void* bytes, SInt32 n) {
  return (static_cast<const UInt8*>(bytes)[n >> 3] & (0x80u >> (n & 7))) != 0;
}
inline void BitSet(void* bytes, SInt32 n) {
  static_cast<UInt8*>(bytes)[n >> 3] |= UInt8(0x80u >> (n & 7));
}
inline void BitClr(void* bytes, SInt32 n) {
  static_cast<UInt8*>(bytes)[n >> 3] &= UInt8(~(0x80u >> (n & 7)));
}
