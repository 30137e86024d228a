// The standard colour tables of the indexed depths and the system's
// highlight colour: one place, since pictures, GIF output and every indexed
// world must agree on them.
//
//   1 bit:  0 white, 1 black.
//   2 bits: white, light grey, dark grey, black.
//   4 bits: white, yellow, orange, red, magenta, purple, blue, cyan, green,
//           dark green, brown, tan, light grey, grey, dark grey, black.
//   8 bits: entries 0 to 214 the six-level cube (FFFF, CCCC, 9999, 6666,
//           3333, 0000 for each component; red slowest, blue fastest)
//           without its last colour, black; 215 to 254 ten-step ramps of
//           red, green, blue and grey (EEEE, DDDD, BBBB, AAAA, 8888, 7777,
//           5555, 4444, 2222, 1111); 255 black.
#pragma once

#include "platform/draw/PixelTypes.h"

namespace platform::draw {

// The standard table of depth 1, 2, 4 or 8 (the 8-bit one for any other).
// Its ctSeed is the depth.
const ColorTable& StandardColorTable(SInt16 depth);
// Entry i of the standard table of the depth.
RGBColor StandardColor(SInt16 depth, UInt32 index);

// The system's highlight colour (LMGetHiliteRGB): a light blue.
inline constexpr RGBColor kSystemHiliteColor{0xB5B5, 0xD5D5, 0xFFFF};

}  // namespace platform::draw
