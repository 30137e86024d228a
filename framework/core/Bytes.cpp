/*
 * Copies, fills and sets bits in raw memory, with no state and no check of the destination's size.
 */
#include "framework/core/Bytes.h"

#include <cstdint>
#include <cstring>

#include "platform/Memory.h"

void MoveBytes(const void* source, void* destination, SInt32 count) {
  if (count > 0) BlockMove(source, destination, count);
}

void FillBytes(void* destination, UInt32 count, UInt8 value) {
  UInt8* p = static_cast<UInt8*>(destination);
  while (count > 0 && (reinterpret_cast<std::uintptr_t>(p) & 3) != 0) {
    *p++ = value;
    --count;
  }
  // The multiplication repeats the byte four times: 0xAB gives 0xABABABAB, the same in either byte
  // order.
  const UInt32 word = 0x01010101u * value;
  // Aligned words go through memcpy so the compiler sees no aliasing games.
  while (count >= 32) {
    for (int i = 0; i < 8; ++i) std::memcpy(p + 4 * i, &word, 4);
    p += 32;
    count -= 32;
  }
  while (count >= 4) {
    std::memcpy(p, &word, 4);
    p += 4;
    count -= 4;
  }
  while (count > 0) {
    *p++ = value;
    --count;
  }
}

void SetBitInBytes(unsigned char* bytes, UInt32 n) { bytes[n / 8] |= UInt8(1u << (n % 8)); }
