// How close a decoded or played image came to its source, for the tests of
// lossy codecs. Header only: linked into tests alone.
#pragma once

#include <cmath>
#include <cstddef>

#include "platform/draw/PictFrames.h"

namespace platform::test {

// Peak signal-to-noise ratio of b against a, in dB: 99 when they are equal,
// 0 when their sizes differ.
inline double Psnr(const RGBImage& a, const RGBImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty())
    return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.rgb.size())));
}

}  // namespace platform::test
