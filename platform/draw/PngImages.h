// PNG through libpng: one codec for the program. The picture commands import
// and export images with it; the drawing layer's snapshots and the golden
// images of the tests are written and read with it.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/PictFrames.h"

namespace platform::draw {

// PNG data of 24-bit pixels. The same pixels always give the same bytes:
// no time or text chunks, fixed compression level and filters.
// paramErr for an image whose pixels do not match its size, memFullErr.
[[nodiscard]] OSErr EncodePng(const RGBImage& image, std::vector<UInt8>* out);

// The pixels of PNG data, transparent pixels laid on white. paramErr for
// damaged data or an image wider than maxWidth or taller than maxHeight
// (refused before its pixels are allocated), memFullErr.
[[nodiscard]] OSErr DecodePng(const UInt8* data, SInt64 size, SInt32 maxWidth, SInt32 maxHeight,
                              RGBImage* image);
// The same, with each pixel's opacity (0 transparent to 255 opaque, a byte a
// pixel, rows top to bottom) in *alpha when it is not null.
[[nodiscard]] OSErr DecodePngWithAlpha(const UInt8* data, SInt64 size, SInt32 maxWidth,
                                       SInt32 maxHeight, RGBImage* image,
                                       std::vector<UInt8>* alpha);

}  // namespace platform::draw
