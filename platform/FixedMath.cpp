#include "platform/FixedMath.h"

#include <limits>

namespace {

SInt32 Saturate(SInt64 v) {
  if (v > std::numeric_limits<SInt32>::max()) return std::numeric_limits<SInt32>::max();
  if (v < -std::numeric_limits<SInt32>::max()) return -std::numeric_limits<SInt32>::max() - 1;
  return SInt32(v);
}

// a * b / 2^shift rounded to nearest.
SInt32 MulShift(SInt32 a, SInt32 b, int shift) {
  const SInt64 p = SInt64(a) * b;
  const SInt64 half = SInt64(1) << (shift - 1);
  return Saturate(p >= 0 ? (p + half) >> shift : -((-p + half) >> shift));
}

// a * 2^shift / b rounded to nearest; division by zero saturates by sign.
SInt32 DivShift(SInt32 a, SInt32 b, int shift) {
  if (b == 0)
    return a >= 0 ? std::numeric_limits<SInt32>::max() : std::numeric_limits<SInt32>::min();
  const SInt64 n = SInt64(a) << shift;
  const bool negative = (n < 0) != (b < 0);
  const SInt64 un = n < 0 ? -n : n;
  const SInt64 ub = b < 0 ? -SInt64(b) : b;
  const SInt64 q = (un + ub / 2) / ub;
  return Saturate(negative ? -q : q);
}

}  // namespace

Fixed FixMul(Fixed a, Fixed b) { return MulShift(a, b, 16); }
Fixed FixDiv(Fixed a, Fixed b) { return DivShift(a, b, 16); }
Fixed FixRatio(SInt16 numer, SInt16 denom) { return DivShift(numer, denom, 16); }
Fract FracMul(Fract a, Fract b) { return MulShift(a, b, 30); }
Fract FracDiv(Fract a, Fract b) { return DivShift(a, b, 30); }
SInt16 FixRound(Fixed x) { return SInt16((SInt64(x) + 0x8000) >> 16); }

SInt32 randSeed = 1;

SInt16 Random() {
  // Schrage's method keeps 16807 * seed mod (2^31 - 1) inside 32 bits.
  constexpr SInt32 m = 2147483647, a = 16807, q = m / a, r = m % a;
  SInt32 seed = randSeed <= 0 ? (randSeed == 0 ? 1 : -randSeed) : randSeed;
  seed = a * (seed % q) - r * (seed / q);
  if (seed <= 0) seed += m;
  randSeed = seed;
  SInt32 value = seed & 0xFFFF;
  if (value == 0x8000) value = 0;  // -32768 is never answered
  return SInt16(value);
}
