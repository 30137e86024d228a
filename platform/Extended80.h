// The 80-bit extended real as it is stored in records, tokenized code and
// plug-in parameter blocks: 10 bytes, big-endian, a sign bit and a 15-bit
// exponent (bias 16383) in the first two bytes, then a 64-bit mantissa with an
// explicit integer bit. The program computes in doubles; this one converter is
// the only place that knows the stored layout. `long double` is never used:
// its size and format differ between hosts.
#pragma once

#include "platform/MacTypes.h"

struct extended80 {
  UInt8 bytes[10];
};

namespace platform {

// Exact: every double, including denormals, infinities and NaN payloads,
// has an extended form that converts back to the same double.
extended80 DoubleToX80(double value);

// Rounds to nearest, ties to even. Values beyond the double range become
// infinities; values below it become denormals or zero, keeping the sign.
double X80ToDouble(const extended80& value);

}  // namespace platform

// The toolbox's names for the same conversions.
inline void dtox80(const double* x, extended80* x80) { *x80 = platform::DoubleToX80(*x); }
inline double x80tod(const extended80* x80) { return platform::X80ToDouble(*x80); }
