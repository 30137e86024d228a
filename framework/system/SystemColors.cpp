/*
 * Answers colour and font requests from the current look first; colours fall back on a fixed
 * table, fonts do not. The conversions widen each byte by multiplying it by 257 and narrow a
 * channel by keeping its high byte, so a colour's three bytes survive the round trip: 0x56 becomes
 * 0x5656 and then 0x56 again.
 */
#include "framework/system/SystemColors.h"

PackedRGB GetSystemColor(UInt32 kind) {
  if (VLookHandler* look = GetCurrentLookHandler()) {
    const PackedRGB color = look->GetColor(SInt32(kind));
    if (color != kNoPackedRGB) return color;
  }
  return GetBuiltInSystemColor(kind);
}

PackedRGB GetBuiltInSystemColor(UInt32 kind) {
  static const UInt8 kGreys[11] = {255, 230, 204, 179, 153, 128, 104, 77, 52, 26, 0};
  if (kind <= 10) {
    // One level fills all three channels: kind 5 gives 128, hence 0x808080.
    const UInt32 g = kGreys[kind];
    return PackedRGB(g | (g << 8) | (g << 16));
  }
  switch (kind) {
    case 11: return PackedRGB(0x0000FF);
    case 12: return PackedRGB(0x00FF00);
    case 13: return PackedRGB(0xFF0000);
    case 14: return PackedRGB(0x00FFFF);
    // Green 15, not 0: the colour the looks have always drawn for this kind.
    case 15: return PackedRGB(0xFF0FFF);
    case 16: return PackedRGB(0xFFFF00);
    default: return PackedRGB(0xFFFFFFFF);
  }
}

bool GetSystemFont(CGrafPtr port, SInt32 kind, VString& name, SInt16& size, bool& bold,
                   bool& italic) {
  VLookHandler* look = GetCurrentLookHandler();
  return look && look->GetSystemFont(port, kind, name, size, bold, italic);
}

void UnpackPackedRGB(PackedRGB color, UInt8* red, UInt8* green, UInt8* blue) {
  const UInt32 v = UInt32(color);
  *red = UInt8(v);
  *green = UInt8(v >> 8);
  *blue = UInt8(v >> 16);
}

void PackedRGBToRGBColor(PackedRGB color, RGBColor* out) {
  UInt8 r, g, b;
  UnpackPackedRGB(color, &r, &g, &b);
  MakeRGBColor(r, g, b, out);
}

PackedRGB PackRGBColor(const RGBColor& color) {
  return PackedRGB(UInt32(color.red >> 8) | (UInt32(color.green >> 8) << 8) |
                   (UInt32(color.blue >> 8) << 16));
}

void MakeRGBColor(SInt32 red, SInt32 green, SInt32 blue, RGBColor* out) {
  // The mask bounds the product at 255 * 257 = 65535, which just fits the channel; 0x1FF counts as
  // 0xFF.
  out->red = UInt16((red & 0xFF) * 257);
  out->green = UInt16((green & 0xFF) * 257);
  out->blue = UInt16((blue & 0xFF) * 257);
}
