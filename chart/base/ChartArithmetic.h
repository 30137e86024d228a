// Coordinate arithmetic of the chart module: sums and differences of
// document coordinates are taken in 64 bits and pinned to the field they
// land in, so a point far outside the document stays far outside instead
// of wrapping onto it.
#pragma once

#include <cstdint>

#include "platform/MacTypes.h"

inline SInt64 ChartAbs64(SInt64 v) { return v < 0 ? -v : v; }

inline SInt32 ChartPin32(SInt64 v) {
  return SInt32(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

inline SInt16 ChartPin16(SInt64 v) { return platform::PinCoordinate(v); }
