/*
 * Moves and clears byte runs, choosing the loop by length, overlap or alignment.
 */
#include "framework/system/ByteBlocks.h"

#include <cstdint>
#include <cstring>

#include "platform/Memory.h"

void MoveBytesSmall(const void* source, void* destination, SInt32 n) {
  if (n <= 0) return;
  if (n > 16) {
    BlockMove(source, destination, n);
    return;
  }
  const UInt8* s = static_cast<const UInt8*>(source);
  UInt8* d = static_cast<UInt8*>(destination);
  if (s > d) {
    for (SInt32 i = 0; i < n; ++i) d[i] = s[i];
  } else {
    // Copying from the end saves overlapping source bytes before they are overwritten. Moving
    // three bytes up by one writes d[2] first, which is one past the last source byte.
    for (SInt32 i = n - 1; i >= 0; --i) d[i] = s[i];
  }
}

void ClearBytes(void* buffer, SInt32 n) {
  if (n <= 0) return;
  UInt8* p = static_cast<UInt8*>(buffer);
  if ((reinterpret_cast<std::uintptr_t>(p) & 3) == 0) {
    const UInt32 zero = 0;
    while (n >= 32) {
      for (int i = 0; i < 8; ++i) std::memcpy(p + 4 * i, &zero, 4);
      p += 32;
      n -= 32;
    }
    while (n >= 4) {
      std::memcpy(p, &zero, 4);
      p += 4;
      n -= 4;
    }
  }
  while (n-- > 0) *p++ = 0;
}
