// The dither of ditherCopy when deep pixels go into a one-bit map: an
// ordered dither over Bayer's 4 x 4 matrix, so the same picture always
// gives the same bits. Pure black and white stay as they are; a grey of
// lightness v (0 to 255) becomes white in about v / 16 of every 16 pixels,
// an even pattern of both.
#pragma once

#include "platform/MacTypes.h"

namespace platform::draw {

// Whether the colour at (x, y) of the destination map (counted from its
// bounds' top-left corner) becomes white: its luminance, (30 red + 59 green
// + 11 blue) / 100 of the components' high bytes, is above the matrix's
// entry at (y mod 4, x mod 4) x 16 + 8.
inline bool OrderedDitherIsWhite(const RGBColor& c, SInt32 x, SInt32 y) {
  static constexpr UInt8 kMatrix[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const UInt32 luminance = (30u * (c.red >> 8) + 59u * (c.green >> 8) + 11u * (c.blue >> 8)) / 100u;
  return luminance > UInt32(kMatrix[y & 3][x & 3]) * 16u + 8u;
}

}  // namespace platform::draw
