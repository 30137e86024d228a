// RGB to HSL and back, worked in doubles over fractions of 0xFFFF and
// rounded to the nearest unit at the end.
#include "platform/draw/ColorSpaces.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kUnit = 65535.0;

UInt16 ToFraction(double x) {
  const double clamped = std::clamp(x, 0.0, 1.0);
  return UInt16(std::lround(clamped * kUnit));
}

// One channel from the two bounds and a hue offset (in turns).
double HueChannel(double low, double high, double hue) {
  if (hue < 0) hue += 1;
  if (hue >= 1) hue -= 1;
  if (hue < 1.0 / 6) return low + (high - low) * 6 * hue;
  if (hue < 1.0 / 2) return high;
  if (hue < 2.0 / 3) return low + (high - low) * (2.0 / 3 - hue) * 6;
  return low;
}

}  // namespace

void RGB2HSL(const RGBColor* rgb, HSLColor* hsl) {
  const double r = rgb->red / kUnit;
  const double g = rgb->green / kUnit;
  const double b = rgb->blue / kUnit;
  const double high = std::max({r, g, b});
  const double low = std::min({r, g, b});
  const double lightness = (high + low) / 2;
  const double span = high - low;
  if (span <= 0) {
    // A grey: the lightness is the channel itself, exactly.
    *hsl = HSLColor{0, 0, rgb->red};
    return;
  }
  const double saturation = lightness <= 0.5 ? span / (high + low) : span / (2 - high - low);
  double hue = 0;
  if (high == r)
    hue = (g - b) / span;
  else if (high == g)
    hue = 2 + (b - r) / span;
  else
    hue = 4 + (r - g) / span;
  hue /= 6;
  if (hue < 0) hue += 1;
  UInt16 h = ToFraction(hue);
  if (h == 0xFFFF) h = 0;  // a full turn is red again
  *hsl = HSLColor{h, ToFraction(saturation), ToFraction(lightness)};
}

void HSL2RGB(const HSLColor* hsl, RGBColor* rgb) {
  if (hsl->saturation == 0) {
    *rgb = RGBColor{hsl->lightness, hsl->lightness, hsl->lightness};
    return;
  }
  const double hue = hsl->hue / kUnit;
  const double s = hsl->saturation / kUnit;
  const double l = hsl->lightness / kUnit;
  const double high = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double low = 2 * l - high;
  *rgb = RGBColor{ToFraction(HueChannel(low, high, hue + 1.0 / 3)),
                  ToFraction(HueChannel(low, high, hue)),
                  ToFraction(HueChannel(low, high, hue - 1.0 / 3))};
}
