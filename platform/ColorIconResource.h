// The 'cicn' resource: a colour icon as stored, read by the drawing layer's
// GetCIcon and by the framework's VIcon. One reader for both, so that the
// counts taken from the resource are checked in one place before anything
// is allocated or copied.
//
// Layout (big-endian, offsets from the start of the data): the colour
// image's 50-byte PixMap record, the mask's 14-byte BitMap record at 50, the
// one-bit image's BitMap record at 64, 4 bytes for the icon data handle at
// 78, then the mask bits, the one-bit image bits, the colour table (seed,
// flags, entry count minus one, then 8-byte entries of value, red, green,
// blue) and the pixel data (see docs/formats/cicn.md).
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace platform {

inline constexpr SInt32 kColorIconHeaderSize = 82;

// Where each part of a 'cicn' lies and what its records say, all checked
// against the resource's size.
struct ColorIconLayout {
  // The colour image's PixMap record as stored.
  Rect bounds{};
  SInt16 pixelSize = 0;
  SInt32 rowBytes = 0;  // without the flag bits
  Rect maskBounds{};
  SInt32 maskRowBytes = 0;
  Rect imageBounds{};
  SInt32 imageRowBytes = 0;
  // Byte offsets and lengths within the resource.
  SInt64 maskOffset = kColorIconHeaderSize;
  SInt64 maskLength = 0;
  SInt64 imageOffset = 0;
  SInt64 imageLength = 0;
  SInt64 tableOffset = 0;
  SInt64 tableLength = 0;
  SInt32 tableEntries = 0;
  SInt64 pixelOffset = 0;
  SInt64 pixelLength = 0;  // as stored
  // The colour image once loaded: a one-bit image becomes one byte a pixel
  // (values 0 and 1), its rows the width rounded up to even; other depths
  // keep their rows.
  SInt16 loadedPixelSize = 0;
  SInt32 loadedRowBytes = 0;
  SInt64 loadedPixelLength = 0;

  SInt32 Width() const { return bounds.right - bounds.left; }
  SInt32 Height() const { return bounds.bottom - bounds.top; }
};

// Reads the layout of `size` bytes of 'cicn' data. paramErr when a record is
// inconsistent (a pixel size other than 1, 2, 4, 8, 16 or 32; reversed
// bounds; rows too short for their width or longer than 0x3FFE bytes) or when
// any part would end past the data. Nothing is read outside [data, data+size).
[[nodiscard]] OSErr ReadColorIconLayout(const UInt8* data, SInt64 size, ColorIconLayout* out);

// Writes the loaded colour image into `out` (layout.loadedPixelLength
// bytes): a one-bit image expanded to a byte a pixel, most significant bit
// first; any other depth copied as it is.
void LoadColorIconPixels(const UInt8* data, const ColorIconLayout& layout, UInt8* out);

// The colour table's entries as stored (value, red, green, blue each).
struct ColorIconEntry {
  SInt16 value;
  RGBColor rgb;
};
std::vector<ColorIconEntry> ColorIconTableEntries(const UInt8* data, const ColorIconLayout& layout);

}  // namespace platform
