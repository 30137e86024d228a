// The wireless bitmap writer: the header's multi-byte sides, the bits of
// each row, the cut at 255 pixels, the dither of greys, and pictures that
// come back pixel for pixel when they hold only black and white.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"

namespace platform::draw {
namespace {

RGBImage Solid(SInt32 width, SInt32 height, UInt8 value) {
  return RGBImage{width, height, std::vector<UInt8>(size_t(width) * size_t(height) * 3, value)};
}

std::vector<UInt8> PictOf(const RGBImage& image) {
  Handle h = nullptr;
  EXPECT_EQ(WritePixelPict(image, &h), noErr);
  if (h == nullptr) return {};
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h),
                           reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  DisposeHandle(h);
  return bytes;
}

std::vector<UInt8> Wbmp(const std::vector<UInt8>& pict) {
  std::vector<UInt8> out;
  EXPECT_EQ(PictureToWbmp(pict.data(), SInt64(pict.size()), &out), noErr);
  return out;
}

// Reads a wireless bitmap back (one-byte sides only) as 0 black, 1 white.
std::vector<std::vector<int>> Bits(const std::vector<UInt8>& wbmp) {
  std::vector<std::vector<int>> rows;
  if (wbmp.size() < 4 || wbmp[2] >= 0x80 || wbmp[3] >= 0x80) return rows;
  const int width = wbmp[2], height = wbmp[3], rowBytes = (width + 7) / 8;
  if (wbmp.size() != size_t(4 + rowBytes * height)) return rows;
  for (int y = 0; y < height; ++y) {
    rows.emplace_back();
    for (int x = 0; x < width; ++x)
      rows.back().push_back((wbmp[size_t(4 + y * rowBytes + x / 8)] >> (7 - x % 8)) & 1);
  }
  return rows;
}

TEST(WbmpImagesTest, HeaderAndRowsAreWrittenByteForByte) {
  struct Case {
    const char* what;
    std::vector<UInt8> pict;
    std::vector<UInt8> expected;
  };
  // Header 0 0 0x81 0x7F, one row: 0x01, 31 x 0xFF, 0xFE (255 bits: the
  // row's last bit is spare). Sized once: gcc 12 takes the growth of a
  // vector this small by insert for writes past its end.
  std::vector<UInt8> wide(4 + 1 + 31 + 1, 0xFF);
  wide[0] = 0;
  wide[1] = 0;
  wide[2] = 0x81;
  wide[3] = 0x7F;
  wide[4] = 0x01;
  wide.back() = 0xFE;
  const Case cases[] = {
      {"no picture: one white pixel", {}, {0, 0, 1, 1, 0x80}},
      {"10 x 2 black", PictOf(Solid(10, 2, 0)), {0, 0, 0x0A, 0x02, 0, 0, 0, 0}},
      {"9 x 1 white: spare bits stay 0", PictOf(Solid(9, 1, 0xFF)), {0, 0, 9, 1, 0xFF, 0x80}},
      {"300 wide is cut at 255", PictOf(Solid(300, 1, 0xFF)), wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Wbmp(c.pict), c.expected);
  }
}

TEST(WbmpImagesTest, BlackAndWhitePixelsComeBackAndGreysDither) {
  // A white image with a black cross: every pixel survives as it was.
  RGBImage cross = Solid(12, 7, 0xFF);
  for (SInt32 x = 0; x < 12; ++x) std::fill_n(&cross.rgb[size_t(3 * 12 + x) * 3], 3, UInt8(0));
  for (SInt32 y = 0; y < 7; ++y) std::fill_n(&cross.rgb[size_t(y * 12 + 5) * 3], 3, UInt8(0));
  const std::vector<std::vector<int>> bits = Bits(Wbmp(PictOf(cross)));
  ASSERT_EQ(bits.size(), 7u);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(bits[size_t(y)][size_t(x)], y == 3 || x == 5 ? 0 : 1) << x << "," << y;

  // Greys are neither all black nor all white: the share of white bits
  // follows the grey's lightness.
  struct Grey {
    UInt8 value;
    int whiteOf16;
  } greys[] = {{0x40, 4}, {0x80, 8}, {0xC0, 12}};
  for (const Grey& g : greys) {
    SCOPED_TRACE(int(g.value));
    const std::vector<std::vector<int>> grey = Bits(Wbmp(PictOf(Solid(8, 8, g.value))));
    ASSERT_EQ(grey.size(), 8u);
    int white = 0;
    for (const auto& row : grey)
      for (int bit : row) white += bit;
    EXPECT_EQ(white, g.whiteOf16 * 4);
  }
}

TEST(WbmpImagesTest, EmptyImagesAndDataWithoutAFrameAreRefused) {
  std::vector<UInt8> out = {1};
  EXPECT_EQ(EncodeWbmp(RGBImage{}, &out), paramErr);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(EncodeWbmp(RGBImage{2, 2, {0, 0, 0}}, &out), paramErr);
  const std::vector<UInt8> junk = {0, 4, 1};
  EXPECT_EQ(PictureToWbmp(junk.data(), SInt64(junk.size()), &out), paramErr);
}

}  // namespace
}  // namespace platform::draw
