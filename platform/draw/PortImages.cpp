/*
 * Copies pixels between QuickDraw pixel maps and packed images of three bytes a pixel, red first,
 * without row padding. ReadPortImage decodes a port's map by its depth: direct at 32 and 16 bits,
 * through a colour table below that. NewImageWorld goes the other way and makes 32-bit worlds.
 * Both check sizes before they allocate, and both hand over their result as the last step.
 */
#include "platform/draw/PortImages.h"

#include <cstring>
#include <vector>

#include "platform/Endian.h"

namespace platform::draw {

namespace {

// An 8-bit component from a 5-bit one, spread over the whole range.
UInt8 FromFiveBits(UInt32 v) { return UInt8((v << 3) | (v >> 2)); }

}  // namespace

OSErr ReadPortImage(CGrafPtr port, RGBImage* image) {
  PixMapHandle pm = port ? GetPortPixMap(port) : nullptr;
  if (pm == nullptr || *pm == nullptr) return paramErr;
  const PixMap& map = **pm;
  const UInt8* base = reinterpret_cast<const UInt8*>(map.baseAddr);
  const SInt32 width = map.bounds.right - map.bounds.left;
  const SInt32 height = map.bounds.bottom - map.bounds.top;
  if (base == nullptr || width <= 0 || height <= 0) return paramErr;
  // The top two bits of rowBytes are flags, not length.
  const SInt64 rowBytes = map.rowBytes & 0x3FFF;
  const SInt16 depth = map.pixelSize;
  RGBImage out{width, height, std::vector<UInt8>(size_t(width) * size_t(height) * 3)};
  // An indexed pixel is looked up by its position in the table; a missing
  // entry reads as black.
  std::vector<RGBColor> colors;
  if (depth <= 8 && map.pmTable && *map.pmTable) {
    const ColorTable& table = **map.pmTable;
    for (SInt32 i = 0; i <= table.ctSize; ++i) colors.push_back(table.ctTable[i].rgb);
  }
  UInt8* to = out.rgb.data();
  for (SInt32 y = 0; y < height; ++y) {
    const UInt8* row = base + SInt64(y) * rowBytes;
    for (SInt32 x = 0; x < width; ++x, to += 3) {
      switch (depth) {
        case 32:
          to[0] = row[x * 4 + 1];
          to[1] = row[x * 4 + 2];
          to[2] = row[x * 4 + 3];
          break;
        case 16: {
          // Each component is five bits below an unused top bit; 31 becomes 248 | 7 = 255.
          const UInt32 v = ReadBE16(row + x * 2);
          to[0] = FromFiveBits((v >> 10) & 31);
          to[1] = FromFiveBits((v >> 5) & 31);
          to[2] = FromFiveBits(v & 31);
          break;
        }
        default: {
          // Pixels are packed from the high bit down. At depth 4, x = 3 gives bit 12: byte 1,
          // shift 8 - 4 - 4 = 0, the low half.
          const SInt32 bit = x * depth;
          const UInt32 index = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
          const RGBColor c = index < colors.size() ? colors[index] : RGBColor{0, 0, 0};
          to[0] = UInt8(c.red >> 8);
          to[1] = UInt8(c.green >> 8);
          to[2] = UInt8(c.blue >> 8);
          break;
        }
      }
    }
  }
  *image = std::move(out);
  return noErr;
}

OSErr NewImageWorld(const RGBImage& image, GWorldPtr* world) {
  if (world == nullptr) return paramErr;
  *world = nullptr;
  if (image.width <= 0 || image.height <= 0 ||
      SInt64(image.rgb.size()) != SInt64(image.width) * image.height * 3)
    return paramErr;
  Rect bounds = {0, 0, PinCoordinate(image.height), PinCoordinate(image.width)};
  // A side that pinning changed does not fit a Rect, so the image is refused rather than cut.
  if (bounds.bottom != image.height || bounds.right != image.width) return paramErr;
  GWorldPtr made = nullptr;
  if (const OSErr err = NewGWorld(&made, 32, &bounds, nullptr, nullptr, 0); err != noErr)
    return err;
  PixMapHandle pm = GetGWorldPixMap(made);
  LockPixels(pm);
  auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
  const SInt64 rowBytes = (**pm).rowBytes & 0x3FFF;
  const UInt8* from = image.rgb.data();
  for (SInt32 y = 0; y < image.height; ++y) {
    UInt8* row = base + SInt64(y) * rowBytes;
    for (SInt32 x = 0; x < image.width; ++x, from += 3) {
      // The first byte of a 32-bit pixel carries no colour.
      row[x * 4] = 0;
      std::memcpy(row + x * 4 + 1, from, 3);
    }
  }
  UnlockPixels(pm);
  *world = made;
  return noErr;
}

}  // namespace platform::draw
