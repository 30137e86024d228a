// Pixels of ports and offscreen worlds as plain 24-bit RGB images, and worlds
// made from such images: how the picture commands and the snapshots move
// pixels between the drawing layer and the image codecs.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/QuickDraw.h"

namespace platform::draw {

// The pixels of the port's (or world's) pixel map over its bounds, each as
// red, green and blue bytes (the high byte of each 16-bit component; an
// indexed pixel through the map's colour table). paramErr for a port
// without pixels.
[[nodiscard]] OSErr ReadPortImage(CGrafPtr port, RGBImage* image);

// A new 32-bit offscreen world of the image's size holding its pixels (the
// caller disposes of it). paramErr for an image that does not fit 16-bit
// bounds, NewGWorld's error when it cannot be made.
[[nodiscard]] OSErr NewImageWorld(const RGBImage& image, GWorldPtr* world);

}  // namespace platform::draw
