// What ImageCodecs.cpp asks of each image library (not for use outside
// platform/draw): one file per library, each a thin layer of C-style calls
// that decode into and encode from plain buffers, with the size limits of
// ImageCodecs.h checked before any pixels are allocated.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/ImageCodecs.h"

namespace platform::draw {

// True when an image of the size may be decoded: both sides within a
// picture frame and no more than kLargestImagePixels pixels.
bool ImageSizeAllowed(SInt64 width, SInt64 height);

// Sizes `bytes` to n without letting an allocation failure escape as an
// exception: false when memory is short. Decoders call it where no library
// frame is on the stack.
bool ResizeImageBytes(std::vector<UInt8>* bytes, size_t n) noexcept;
// The same for a palette; new entries are black.
bool ResizeImagePalette(std::vector<RGBColor>* palette, size_t n) noexcept;

// Each decoder fills `image` (format, size, depth, palette, pixels) as
// DecodeImageBytes describes; paramErr for damaged data or an image past
// the limits, memFullErr.
[[nodiscard]] OSErr DecodePngImage(const UInt8* data, SInt64 size, DecodedImage* image);
[[nodiscard]] OSErr DecodeGifImage(const UInt8* data, SInt64 size, DecodedImage* image);
[[nodiscard]] OSErr DecodeTiffImage(const UInt8* data, SInt64 size, DecodedImage* image);
// BMP, TGA, ICO and PNM through gdk-pixbuf's loader of the format.
[[nodiscard]] OSErr DecodePixbufImage(OSType format, const UInt8* data, SInt64 size,
                                      DecodedImage* image);

// noErr when the whole JPEG decodes (at the smallest scale TurboJPEG
// offers, which still reads every coded block): a JPEG imported as its
// bytes must play.
[[nodiscard]] OSErr CheckJpegDecodes(const UInt8* data, SInt64 size);

// Encoders of RGB pixels (the image already checked against the limits).
[[nodiscard]] OSErr EncodeJpegImage(const RGBImage& image, int quality, std::vector<UInt8>* out);
[[nodiscard]] OSErr EncodeGifImage(const RGBImage& image, std::vector<UInt8>* out);
[[nodiscard]] OSErr EncodeTiffImage(const RGBImage& image, std::vector<UInt8>* out);
[[nodiscard]] OSErr EncodeBmpImage(const RGBImage& image, std::vector<UInt8>* out);

// A colour component of 8 bits laid over white by its alpha.
inline UInt8 OverWhite(UInt8 value, UInt8 alpha) {
  return UInt8((UInt32(value) * alpha + 255u * (255u - alpha) + 127u) / 255u);
}
// An 8-bit component widened to 16 bits.
inline UInt16 Widen8(UInt8 c) { return UInt16(c << 8 | c); }

}  // namespace platform::draw
