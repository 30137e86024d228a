// For tests: 'cicn' resource bytes built from their parts, so each test
// shows the icon it loads (and can then damage one field).
#pragma once

#include <cstring>
#include <vector>

#include "platform/ColorIconResource.h"
#include "platform/Endian.h"

namespace platform::test {

struct ColorIconSpec {
  SInt16 width = 0;
  SInt16 height = 0;
  SInt16 pixelSize = 8;
  SInt16 rowBytes = 0;       // of the colour image, without its flag
  SInt16 bitsRowBytes = 0;   // of the mask and the one-bit image
  std::vector<UInt8> mask;   // bitsRowBytes x height
  std::vector<UInt8> image;  // bitsRowBytes x height
  std::vector<RGBColor> colors;
  std::vector<UInt8> pixels;  // rowBytes x height
};

inline std::vector<UInt8> BuildColorIconResource(const ColorIconSpec& s) {
  // Sized once and filled in place: gcc 12 takes the growth of a vector
  // this small by insert for writes past its end.
  std::vector<UInt8> out(kColorIconHeaderSize + s.mask.size() + s.image.size() + 8 +
                             8 * s.colors.size() + s.pixels.size(),
                         0);
  size_t end = kColorIconHeaderSize;
  auto append = [&](const UInt8* bytes, size_t n) {
    if (n) std::memcpy(&out[end], bytes, n);
    end += n;
  };
  auto rect = [&](size_t at) {
    WriteBE16(&out[at], 0);
    WriteBE16(&out[at + 2], 0);
    WriteBE16(&out[at + 4], UInt16(s.height));
    WriteBE16(&out[at + 6], UInt16(s.width));
  };
  WriteBE16(&out[4], UInt16(0x8000 | s.rowBytes));
  rect(6);
  WriteBE16(&out[30], 0);  // pixel type: indexed
  WriteBE16(&out[32], UInt16(s.pixelSize));
  WriteBE16(&out[34], 1);
  WriteBE16(&out[36], UInt16(s.pixelSize));
  WriteBE16(&out[54], UInt16(s.bitsRowBytes));
  rect(56);
  WriteBE16(&out[68], UInt16(s.bitsRowBytes));
  rect(70);
  append(s.mask.data(), s.mask.size());
  append(s.image.data(), s.image.size());
  UInt8 table[8] = {0, 0, 0, 1, 0x80, 0, 0, 0};  // seed 1, flags 0x8000
  WriteBE16(table + 6, UInt16(SInt16(s.colors.size()) - 1));
  append(table, 8);
  SInt16 value = 0;
  for (const RGBColor& c : s.colors) {
    UInt8 e[8];
    WriteBE16(e, UInt16(value++));
    WriteBE16(e + 2, c.red);
    WriteBE16(e + 4, c.green);
    WriteBE16(e + 6, c.blue);
    append(e, 8);
  }
  append(s.pixels.data(), s.pixels.size());
  return out;
}

// A one-bit colour icon 7 x 2: row 0 is 1010101 (0xAA), row 1 is 0110011
// (0x66); the mask is the whole box; colours white and black.
inline ColorIconSpec OneBitSevenWideIcon() {
  ColorIconSpec s;
  s.width = 7;
  s.height = 2;
  s.pixelSize = 1;
  s.rowBytes = 2;
  s.bitsRowBytes = 2;
  s.mask = {0xFE, 0, 0xFE, 0};
  s.image = {0xAA, 0, 0x66, 0};
  s.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}};
  s.pixels = {0xAB, 0, 0x67, 0};  // the last bit of each row is set past the width
  return s;
}

}  // namespace platform::test
