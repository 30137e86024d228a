// The Color Picker's colour space conversions between RGB and hue,
// saturation and lightness, each an unsigned 16-bit fraction (0 to 0xFFFF;
// a hue of 0xFFFF is a full turn, red at 0). Greys have hue and saturation
// 0; a conversion to HSL and back gives the colour again to within one unit
// of a channel.
#pragma once

#include "platform/MacTypes.h"

struct HSLColor {
  UInt16 hue;
  UInt16 saturation;
  UInt16 lightness;
};

void RGB2HSL(const RGBColor* rgb, HSLColor* hsl);
void HSL2RGB(const HSLColor* hsl, RGBColor* rgb);
