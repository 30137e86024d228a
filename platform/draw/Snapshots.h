// Pixels of ports and offscreen worlds for tests and the headless host,
// written as PNG. The same pixels always give the same file. These are test
// calls: the shipped server has no setting that saves pixels.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/QuickDraw.h"

namespace platform::sim {

// The port's (or world's) pixels (platform/draw/PortImages.h) written as a PNG file at a POSIX
// path; the file's error when it cannot be written.
[[nodiscard]] OSErr SavePortPNG(CGrafPtr port, const std::string& posixPath);

// An image written as a PNG file at a POSIX path.
[[nodiscard]] OSErr SaveImagePNG(const RGBImage& image, const std::string& posixPath);

}  // namespace platform::sim
