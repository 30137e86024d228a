#include "platform/FixedMath.h"

#include <cmath>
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

// Angles and ratios below carry 60 fraction bits.
constexpr int kTrigBits = 60;
using Int128 = __int128;

// pi / 2 and 2 pi to 60 fraction bits, rounded.
constexpr SInt64 kHalfPi60 = 0x1921FB54442D1847;  // 1.5707963267948966...
constexpr Int128 kTwoPi60 = Int128(kHalfPi60) * 4;

SInt64 Mul60(SInt64 a, SInt64 b) {
  const Int128 p = Int128(a) * b;
  const Int128 half = Int128(1) << (kTrigBits - 1);
  return SInt64(p >= 0 ? (p + half) >> kTrigBits : -((-p + half) >> kTrigBits));
}

// sin t and cos t for |t| <= pi / 4 (60 fraction bits) by their Taylor series;
// 12 terms leave an error far below the 2^-30 a Fract keeps.
void SinCosSmall(SInt64 t, SInt64* sine, SInt64* cosine) {
  const SInt64 t2 = Mul60(t, t);
  SInt64 sinTerm = t, cosTerm = SInt64(1) << kTrigBits;
  SInt64 s = sinTerm, c = cosTerm;
  for (int n = 1; n <= 12; ++n) {
    sinTerm = -Mul60(sinTerm, t2) / ((2 * n) * (2 * n + 1));
    cosTerm = -Mul60(cosTerm, t2) / ((2 * n - 1) * (2 * n));
    s += sinTerm;
    c += cosTerm;
  }
  *sine = s;
  *cosine = c;
}

// The Fract sine (quarterTurns 0) or cosine (1) of x: cos x = sin(x + pi/2).
Fract FracSinQuarter(Fixed x, int quarterTurns) {
  // x in 60 fraction bits, reduced into [0, 2 pi), then split into a
  // quadrant k and a rest t in [-pi/4, pi/4].
  Int128 a = (Int128(x) << (kTrigBits - 16)) % kTwoPi60;
  if (a < 0) a += kTwoPi60;
  SInt64 k = SInt64((a + kHalfPi60 / 2) / kHalfPi60);
  const SInt64 t = SInt64(a - Int128(k) * kHalfPi60);
  k = (k + quarterTurns) & 3;
  SInt64 s = 0, c = 0;
  SinCosSmall(t, &s, &c);
  const SInt64 v = k == 0 ? s : k == 1 ? c : k == 2 ? -s : -c;
  // 60 to 30 fraction bits, to nearest.
  const SInt64 half = SInt64(1) << 29;
  return Fract(v >= 0 ? (v + half) >> 30 : -((-v + half) >> 30));
}

}  // namespace

Fract FracSin(Fixed x) { return FracSinQuarter(x, 0); }
Fract FracCos(Fixed x) { return FracSinQuarter(x, 1); }

Fixed X2Fix(double x) {
  if (std::isnan(x)) return 0;
  const double scaled = std::nearbyint(x * 65536.0);
  if (scaled >= 2147483647.0) return std::numeric_limits<Fixed>::max();
  if (scaled <= -2147483648.0) return std::numeric_limits<Fixed>::min();
  return Fixed(scaled);
}

double Fix2X(Fixed x) { return double(x) / 65536.0; }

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
