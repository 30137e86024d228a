// The small records the chart module's drawing code passes around: points
// and rectangles in document coordinates, the affine transform of rotated
// drawing, and the saved text and pen states of a port.
//
// Document coordinates are 32-bit integers, 1024 units to one pixel at 100 %
// zoom, the vertical axis pointing up: a rectangle's top is its larger y.
// These records hold host-order values; where an object stores one, the
// object record converts it to and from its big-endian image.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartDocPoint {
  SInt32 y = 0;
  SInt32 x = 0;
};

struct ChartDocRect {
  SInt32 top = 0;  // the larger y
  SInt32 left = 0;
  SInt32 bottom = 0;
  SInt32 right = 0;
};

// x' = a x + c y + tx, y' = b x + d y + ty (products by FixMul). `identity`
// is 1 when the six values are the identity; `flag2` is kept as it came.
struct ChartTransform {
  UInt8 identity = 1;
  UInt8 flag2 = 0;
  Fixed a = 0x10000;
  Fixed b = 0;
  Fixed c = 0;
  Fixed d = 0x10000;
  Fixed tx = 0;
  Fixed ty = 0;
};

// The bytes a transform occupies where it is stored.
inline constexpr Size kChartTransformStoredSize = 26;

// A port's text state as ChartSaveTextState reads it.
struct ChartTextState {
  SInt16 font = 0;
  UInt8 face = 0;
  SInt16 mode = 0;
  SInt16 size = 0;
  Fixed spaceExtra = 0;
};

// A pen as the module keeps it: the width in document units, the packed
// colour and QuickDraw's pen state.
struct ChartPenState {
  SInt16 width = 0;
  UInt32 color = 0;
  PenState pen{};
};

// The mapping of an area to its pixels and its pen, as the coordinate and
// pen routines keep them in the area record (ChartArea::coords). Zoom 1.0
// selects the integer paths of the conversions; the scales are zoom x 64.
struct ChartAreaCoordinates {
  SInt16 penWidth = 0;      // current pen width in document units
  SInt16 thinPenDepth = 0;  // 0 normally; negative while thin-pen mode is on
  SInt16 pixelOriginH = 0;  // pixel position of the document origin
  SInt16 pixelOriginV = 0;
  SInt32 docOriginX = 0;  // document point shown at the pixel origin
  SInt32 docOriginY = 0;
  Fixed zoom = 0x10000;
  Fixed scaleX = 64 * 0x10000;
  Fixed scaleY = 64 * 0x10000;
  ChartTransform transform;
  SInt32 pageTop = 0;  // document coordinates of the page's top-left corner
  SInt32 pageLeft = 0;
  SInt32 rulerOffsetX = 0;  // the rulers' zero from the page corner
  SInt32 rulerOffsetY = 0;
  UInt8 gridOn = 0;
  SInt32 gridStep = 0;  // grid spacing in document units
  UInt8 hBarShown = 0;  // a scroll bar along the bottom
  UInt8 vBarShown = 0;  // a scroll bar along the right
};
