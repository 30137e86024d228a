// Wireless bitmaps: a picture's pixels reduced to one bit and written in
// the WBMP type 0 layout ImageCodecs.h gives. The reduction is a 4 x 4
// ordered dither of the luminance, so greys come out as even patterns of
// black and white and pure black and white stay as they are; the encoder
// itself only asks of each pixel whether it is black.
#include <algorithm>

#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageLibraries.h"

namespace platform::draw {

namespace {

// Bayer's 4 x 4 matrix: a pixel is white when its luminance (0..255) is
// above (entry + 0.5) x 16.
constexpr UInt8 kDitherMatrix[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

void AppendMultiByte(std::vector<UInt8>* out, UInt32 value) {
  UInt8 bytes[5];
  int n = 0;
  do {
    bytes[n++] = UInt8(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out->push_back(UInt8(bytes[--n] | 0x80));
  out->push_back(bytes[0]);
}

}  // namespace

OSErr EncodeWbmp(const RGBImage& image, std::vector<UInt8>* out) {
  out->clear();
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != size_t(image.width) * size_t(image.height) * 3)
    return paramErr;
  const SInt32 width = std::min(image.width, kLargestWbmpSide);
  const SInt32 height = std::min(image.height, kLargestWbmpSide);
  const size_t rowBytes = size_t(width + 7) / 8;
  // Header of at most 2 + 2 x 2 bytes.
  if (!ResizeImageBytes(out, 6 + rowBytes * size_t(height))) return memFullErr;
  out->clear();
  out->push_back(0);
  out->push_back(0);
  AppendMultiByte(out, UInt32(width));
  AppendMultiByte(out, UInt32(height));
  for (SInt32 y = 0; y < height; ++y) {
    const UInt8* row = &image.rgb[size_t(y) * size_t(image.width) * 3];
    for (size_t b = 0; b < rowBytes; ++b) {
      UInt8 byte = 0;
      for (SInt32 bit = 0; bit < 8; ++bit) {
        const SInt32 x = SInt32(b * 8) + bit;
        if (x >= width) break;
        const UInt8* p = row + size_t(x) * 3;
        if ((p[0] | p[1] | p[2]) != 0) byte |= UInt8(0x80 >> bit);
      }
      out->push_back(byte);
    }
  }
  return noErr;
}

OSErr PictureToWbmp(const UInt8* pict, SInt64 size, std::vector<UInt8>* out) {
  out->clear();
  RGBImage image;
  if (size <= 0) {
    image = RGBImage{1, 1, {0xFF, 0xFF, 0xFF}};
  } else if (const OSErr err = PictureWorldImage(pict, size, &image); err != noErr) {
    return err;
  }
  const SInt32 width = std::min(image.width, kLargestWbmpSide);
  const SInt32 height = std::min(image.height, kLargestWbmpSide);
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) {
      UInt8* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
      const UInt32 luminance = (30u * p[0] + 59u * p[1] + 11u * p[2]) / 100u;
      const UInt32 threshold = UInt32(kDitherMatrix[y & 3][x & 3]) * 16u + 8u;
      p[0] = p[1] = p[2] = luminance > threshold ? 0xFF : 0;
    }
  return EncodeWbmp(image, out);
}

}  // namespace platform::draw
