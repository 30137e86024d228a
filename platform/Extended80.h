// The 80-bit extended real as it is stored in records, tokenized code and
// plug-in parameter blocks: 10 bytes, big-endian, a sign bit and a 15-bit
// exponent (bias 16383) in the first two bytes, then a 64-bit mantissa with an
// explicit integer bit. The program computes in doubles; this one converter is
// the only place that knows the stored layout. `long double` is never used:
// its size and format differ between hosts.
//
// The file is C as well as C++: plug-ins, written in C against the host's
// parameter block (framework/system/HostCallback.h), convert with the same two
// inline functions, dtox80 and x80tod, that the program's own converter is.
#pragma once

#ifdef __cplusplus
#include <cstdint>
#include <cstring>

#include "platform/MacTypes.h"
#else
#include <stdint.h>
#include <string.h>
#endif

typedef struct extended80 {
  uint8_t bytes[10];
} extended80;

// C++ gives the functions one definition program-wide; C keeps a copy per
// file.
#ifdef __cplusplus
#define X80_INLINE inline
#else
#define X80_INLINE static inline
#endif

// Leading zero bits of a non-zero 64-bit word.
X80_INLINE int X80LeadingZeros(uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_clzll(v);
#else
  int n = 0;
  while (!(v & 0x8000000000000000ull)) {
    v <<= 1;
    ++n;
  }
  return n;
#endif
}

X80_INLINE void X80Pack(int negative, int exponent, uint64_t mantissa, extended80* out) {
  const uint16_t head = (uint16_t)((negative ? 0x8000 : 0) | (exponent & 0x7FFF));
  int i;
  out->bytes[0] = (uint8_t)(head >> 8);
  out->bytes[1] = (uint8_t)head;
  for (i = 0; i < 8; ++i) out->bytes[2 + i] = (uint8_t)(mantissa >> (56 - 8 * i));
}

X80_INLINE double X80BitsToDouble(uint64_t bits) {
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

// Exact: every double, including denormals, infinities and NaN payloads,
// has an extended form that converts back to the same double.
X80_INLINE void dtox80(const double* x, extended80* x80) {
  uint64_t bits;
  memcpy(&bits, x, sizeof bits);
  const int negative = (int)(bits >> 63);
  const int exponent = (int)((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((UINT64_C(1) << 52) - 1);
  const uint64_t integerBit = UINT64_C(1) << 63;
  if (exponent == 0x7FF) {  // infinity (no fraction) or NaN (payload kept)
    X80Pack(negative, 0x7FFF, integerBit | (fraction << 11), x80);
  } else if (exponent == 0) {
    if (fraction == 0) {
      X80Pack(negative, 0, 0, x80);
    } else {
      // A double denormal is fraction * 2^-1074; the extended range holds
      // it as a normal number.
      const int shift = X80LeadingZeros(fraction);
      X80Pack(negative, 16383 + 63 - 1074 - shift, fraction << shift, x80);
    }
  } else {
    X80Pack(negative, exponent - 1023 + 16383, integerBit | (fraction << 11), x80);
  }
}

// Rounds to nearest, ties to even. Values beyond the double range become
// infinities; values below it become denormals or zero, keeping the sign.
X80_INLINE double x80tod(const extended80* x80) {
  const uint16_t head = (uint16_t)((x80->bytes[0] << 8) | x80->bytes[1]);
  const uint64_t sign = (head & 0x8000) ? UINT64_C(1) << 63 : 0;
  const int exponent = head & 0x7FFF;
  const uint64_t infinity = sign | (UINT64_C(0x7FF) << 52);
  uint64_t mantissa = 0;
  int i, shift, unbiased, drop;
  uint64_t fraction, rest, half, rounded;
  for (i = 0; i < 8; ++i) mantissa = (mantissa << 8) | x80->bytes[2 + i];

  if (exponent == 0x7FFF) {
    fraction = mantissa & ~(UINT64_C(1) << 63);
    if (fraction == 0) return X80BitsToDouble(infinity);
    // Keep the top of the payload; a quiet bit makes sure it stays a NaN.
    return X80BitsToDouble(infinity | (fraction >> 11) | (UINT64_C(1) << 51));
  }
  if (mantissa == 0) return X80BitsToDouble(sign);

  // Extended denormals use exponent 1 with no integer bit; unnormals (integer
  // bit clear with a non-zero exponent) carry the same value either way.
  shift = X80LeadingZeros(mantissa);
  mantissa <<= shift;
  unbiased = (exponent == 0 ? 1 : exponent) - 16383 - shift;

  if (unbiased >= 1 - 1023) {
    uint64_t significand = mantissa >> 11;
    rest = mantissa & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (significand & 1))) ++significand;
    if (significand == (UINT64_C(1) << 53)) {
      significand >>= 1;
      ++unbiased;
    }
    if (unbiased > 1023) return X80BitsToDouble(infinity);
    return X80BitsToDouble(sign | ((uint64_t)(unbiased + 1023) << 52) |
                           (significand & ((UINT64_C(1) << 52) - 1)));
  }

  // Below the normal range: the result is fraction * 2^-1074 with the value
  // mantissa * 2^(unbiased - 63), so the mantissa loses (-unbiased - 1011)
  // bits, at least 12.
  drop = -unbiased - 1011;
  if (drop > 64) return X80BitsToDouble(sign);
  if (drop == 64) {
    fraction = 0;
    rest = mantissa;
  } else {
    fraction = mantissa >> drop;
    rest = mantissa & ((UINT64_C(1) << drop) - 1);
  }
  half = UINT64_C(1) << (drop - 1);
  rounded = fraction;
  if (rest > half || (rest == half && (fraction & 1))) ++rounded;
  // A carry into bit 52 lands in the exponent field: the smallest normal.
  return X80BitsToDouble(sign | rounded);
}

#ifdef __cplusplus
namespace platform {

inline extended80 DoubleToX80(double value) {
  extended80 out;
  dtox80(&value, &out);
  return out;
}

inline double X80ToDouble(const extended80& value) { return x80tod(&value); }

}  // namespace platform
#endif
