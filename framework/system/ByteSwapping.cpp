/*
 * Reverses the byte order of values in place, converts arrays of doubles to and from packed 80-bit
 * reals, and reads hexadecimal digits. The swap functions differ only in the element size they
 * hand to two shared helpers. Reversal is its own inverse, so the same call serves reading and
 * writing.
 */
#include "framework/system/ByteSwapping.h"

#include <algorithm>
#include <cstring>

#include "platform/Extended80.h"

namespace {

void Reverse(void* value, int size) {
  UInt8* p = static_cast<UInt8*>(value);
  std::reverse(p, p + size);
}

void ReverseArray(void* values, SInt32 count, int size) {
  UInt8* p = static_cast<UInt8*>(values);
  // The index is widened before multiplying: element 300,000,000 of an 8-byte array starts 2.4
  // billion bytes in, beyond SInt32.
  for (SInt32 i = count - 1; i >= 0; --i) Reverse(p + SInt64(i) * size, size);
}

}  // namespace

void SwapBytes16(void* value) { Reverse(value, 2); }
void SwapBytes32(void* value) { Reverse(value, 4); }
void SwapBytes64(void* value) { Reverse(value, 8); }
void SwapBytes16Array(void* values, SInt32 count) { ReverseArray(values, count, 2); }
void SwapBytes32Array(void* values, SInt32 count) { ReverseArray(values, count, 4); }
void SwapBytes64Array(void* values, SInt32 count) { ReverseArray(values, count, 8); }

void DoublesToX80Array(const double* doubles, void* extendeds, SInt32 count) {
  UInt8* out = static_cast<UInt8*>(extendeds);
  for (SInt32 i = 0; i < count; ++i) {
    const extended80 x = platform::DoubleToX80(doubles[i]);
    // Copying exactly ten bytes keeps the elements packed, whatever the size or alignment of
    // extended80.
    std::memcpy(out + SInt64(i) * 10, x.bytes, 10);
  }
}

void X80ArrayToDoubles(const void* extendeds, double* doubles, SInt32 count) {
  const UInt8* in = static_cast<const UInt8*>(extendeds);
  for (SInt32 i = 0; i < count; ++i) {
    extended80 x;
    std::memcpy(x.bytes, in + SInt64(i) * 10, 10);
    doubles[i] = platform::X80ToDouble(x);
  }
}

SInt16 HexDigitValue(SInt32 character) {
  if (character >= '0' && character <= '9') return SInt16(character - '0');
  if (character >= 'A' && character <= 'F') return SInt16(character - 'A' + 10);
  if (character >= 'a' && character <= 'f') return SInt16(character - 'a' + 10);
  return -1;
}
