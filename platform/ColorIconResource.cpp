#include "platform/ColorIconResource.h"

#include <cstring>

#include "platform/Endian.h"

namespace platform {

namespace {

// The longest row a pixel map may have: row bytes keep their two top bits
// for flags.
constexpr SInt64 kRowLimit = 0x3FFE;

Rect ReadRect(const UInt8* p) {
  Rect r;
  r.top = SInt16(ReadBE16(p));
  r.left = SInt16(ReadBE16(p + 2));
  r.bottom = SInt16(ReadBE16(p + 4));
  r.right = SInt16(ReadBE16(p + 6));
  return r;
}

bool Reversed(const Rect& r) { return r.right < r.left || r.bottom < r.top; }

// Rows of `rowBytes` must hold `width` pixels of `depth` bits.
bool RowsHold(SInt64 rowBytes, SInt64 width, SInt64 depth) {
  return rowBytes >= 0 && rowBytes <= kRowLimit && rowBytes * 8 >= width * depth;
}

}  // namespace

OSErr ReadColorIconLayout(const UInt8* data, SInt64 size, ColorIconLayout* out) {
  if (data == nullptr || out == nullptr || size < kColorIconHeaderSize) return paramErr;
  ColorIconLayout l;
  l.rowBytes = ReadBE16(data + 4) & 0x3FFF;
  l.bounds = ReadRect(data + 6);
  l.pixelSize = SInt16(ReadBE16(data + 32));
  l.maskRowBytes = ReadBE16(data + 54) & 0x3FFF;
  l.maskBounds = ReadRect(data + 56);
  l.imageRowBytes = ReadBE16(data + 68) & 0x3FFF;
  l.imageBounds = ReadRect(data + 70);
  const SInt16 depth = l.pixelSize;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32)
    return paramErr;
  if (Reversed(l.bounds) || Reversed(l.maskBounds) || Reversed(l.imageBounds)) return paramErr;
  if (!RowsHold(l.rowBytes, l.Width(), depth) ||
      !RowsHold(l.maskRowBytes, l.maskBounds.right - l.maskBounds.left, 1) ||
      !RowsHold(l.imageRowBytes, l.imageBounds.right - l.imageBounds.left, 1))
    return paramErr;

  // Every length is at most 0x3FFE x 0xFFFF, so the sums stay far inside 64
  // bits; each part is checked against what remains before the next.
  l.maskOffset = kColorIconHeaderSize;
  l.maskLength = SInt64(l.maskRowBytes) * (l.maskBounds.bottom - l.maskBounds.top);
  l.imageOffset = l.maskOffset + l.maskLength;
  l.imageLength = SInt64(l.imageRowBytes) * (l.imageBounds.bottom - l.imageBounds.top);
  l.tableOffset = l.imageOffset + l.imageLength;
  if (l.tableOffset + 8 > size) return paramErr;
  // The count is stored minus one; a stored -1 is an empty table.
  l.tableEntries = SInt32(SInt16(ReadBE16(data + l.tableOffset + 6))) + 1;
  if (l.tableEntries < 0) return paramErr;
  l.tableLength = 8 + 8 * SInt64(l.tableEntries);
  l.pixelOffset = l.tableOffset + l.tableLength;
  l.pixelLength = SInt64(l.rowBytes) * l.Height();
  if (l.pixelOffset + l.pixelLength > size) return paramErr;

  if (depth == 1) {
    l.loadedPixelSize = 8;
    l.loadedRowBytes = (l.Width() + 1) & ~1;
  } else {
    l.loadedPixelSize = depth;
    l.loadedRowBytes = l.rowBytes;
  }
  l.loadedPixelLength = SInt64(l.loadedRowBytes) * l.Height();
  *out = l;
  return noErr;
}

void LoadColorIconPixels(const UInt8* data, const ColorIconLayout& layout, UInt8* out) {
  const UInt8* src = data + layout.pixelOffset;
  if (layout.pixelSize != 1) {
    if (layout.pixelLength > 0) std::memcpy(out, src, size_t(layout.pixelLength));
    return;
  }
  // Each destination byte is one source bit, most significant first. A
  // source row holds the width (checked by the layout), and the width
  // rounded up to even never passes a whole byte, so the rounding's extra
  // pixel is still a bit of the same row.
  for (SInt32 y = 0; y < layout.Height(); ++y) {
    const UInt8* row = src + SInt64(y) * layout.rowBytes;
    UInt8* dst = out + SInt64(y) * layout.loadedRowBytes;
    for (SInt32 x = 0; x < layout.loadedRowBytes; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

std::vector<ColorIconEntry> ColorIconTableEntries(const UInt8* data,
                                                  const ColorIconLayout& layout) {
  std::vector<ColorIconEntry> entries(size_t(layout.tableEntries));
  const UInt8* p = data + layout.tableOffset + 8;
  for (ColorIconEntry& e : entries) {
    e.value = SInt16(ReadBE16(p));
    e.rgb = RGBColor{ReadBE16(p + 2), ReadBE16(p + 4), ReadBE16(p + 6)};
    p += 8;
  }
  return entries;
}

}  // namespace platform
