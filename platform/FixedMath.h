// Fixed-point arithmetic (Fixed 16.16, Fract 2.30) and the toolbox's random
// number generator. Results round to nearest and saturate on overflow as the
// toolbox did, so computed coordinates match stored ones.
#pragma once

#include "platform/MacTypes.h"

constexpr Fixed kFixed1 = 0x00010000;
constexpr Fract kFract1 = 0x40000000;

// A real as a Fixed, rounded to nearest and saturated; and back.
Fixed X2Fix(double x);
double Fix2X(Fixed x);
Fixed FixMul(Fixed a, Fixed b);
Fixed FixDiv(Fixed a, Fixed b);
Fixed FixRatio(SInt16 numer, SInt16 denom);
Fract FracMul(Fract a, Fract b);
Fract FracDiv(Fract a, Fract b);
SInt16 FixRound(Fixed x);
// Sine and cosine of an angle in radians given as a Fixed, answered as Fracts
// rounded to nearest. The angle is reduced with 2 pi held to 60 fraction
// bits and the series summed in integers, so every host gives the same bits
// (drawn charts depend on them).
Fract FracSin(Fixed x);
Fract FracCos(Fixed x);

// The seed every Random() call advances; saved and restored per process.
extern SInt32 randSeed;
// Park-Miller (Lehmer, 16807 mod 2^31-1) generator over randSeed, answering
// a value in -32767..32767 as the toolbox did.
SInt16 Random();
