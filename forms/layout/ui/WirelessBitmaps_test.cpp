// Wireless bitmaps: the encoder's header and rows, the cut at 255 pixels,
// pictures of black and white that come back pixel for pixel, greys that
// become patterns of both bits, frames away from the origin or far larger
// than the bitmap, and pictures that give none.
#include "forms/layout/ui/WirelessBitmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/RecordedPicturesForTests.h"

namespace forms::wbmp_test {
namespace {

std::vector<UInt8> Bytes(Handle h) {
  if (h == nullptr) return {};
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h),
                           reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  DisposeHandle(h);
  return bytes;
}

Handle HandleOf(const std::vector<UInt8>& bytes) {
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  return h;
}

// A wireless bitmap read by the format's rules alone: type and fixed
// header 0, the sides as multi-byte integers, then ceil(width / 8) bytes a
// row, 1 white. Empty rows (and a failed expectation) when the bytes do not
// follow them.
struct Decoded {
  SInt32 width = -1, height = -1;
  std::vector<std::vector<int>> rows;
};

bool ReadMultiByte(const std::vector<UInt8>& b, size_t* at, SInt32* value) {
  *value = 0;
  for (int n = 0; n < 4 && *at < b.size(); ++n) {
    const UInt8 byte = b[(*at)++];
    *value = (*value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

Decoded Decode(const std::vector<UInt8>& b) {
  Decoded d;
  size_t at = 2;
  EXPECT_GE(b.size(), 4u);
  if (b.size() < 4) return d;
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  if (!ReadMultiByte(b, &at, &d.width) || !ReadMultiByte(b, &at, &d.height)) {
    ADD_FAILURE() << "header";
    return d;
  }
  const size_t rowBytes = size_t(d.width + 7) / 8;
  EXPECT_EQ(b.size(), at + rowBytes * size_t(d.height));
  if (b.size() != at + rowBytes * size_t(d.height)) return d;
  for (SInt32 y = 0; y < d.height; ++y) {
    const UInt8* row = &b[at + size_t(y) * rowBytes];
    d.rows.emplace_back();
    for (SInt32 x = 0; x < d.width; ++x) d.rows.back().push_back((row[x / 8] >> (7 - x % 8)) & 1);
    // The spare low bits of the row's last byte are 0.
    if (d.width % 8 != 0) {
      EXPECT_EQ(row[rowBytes - 1] & (0xFF >> (d.width % 8)), 0) << "row " << y;
    }
  }
  return d;
}

platform::RGBImage Solid(SInt32 width, SInt32 height, UInt8 value) {
  return platform::RGBImage{width, height,
                            std::vector<UInt8>(size_t(width) * size_t(height) * 3, value)};
}

// A picture of one direct-pixels opcode holding the image.
std::vector<UInt8> PictOf(const platform::RGBImage& image) {
  Handle h = nullptr;
  EXPECT_EQ(platform::WritePixelPict(image, &h), noErr);
  return Bytes(h);
}

// A picture of the frame recorded while `paint` draws (in a small world;
// the frame may be larger).
std::vector<UInt8> Recorded(const Rect& frame, const std::function<void()>& paint) {
  const Rect small{0, 0, 8, 8};
  return platform::test::RecordPictureBytes(frame, paint, &small);
}

void Paint(const Rect& r, const RGBColor& c) {
  RGBForeColor(&c);
  PaintRect(&r);
}

std::vector<UInt8> Wbmp(const std::vector<UInt8>& pict) {
  Handle picture = pict.empty() ? nullptr : HandleOf(pict);
  Handle wbmp = nullptr;
  EXPECT_EQ(PictureToWBMP(picture, &wbmp), noErr);
  if (picture != nullptr) DisposeHandle(picture);
  return Bytes(wbmp);
}

std::vector<UInt8> Concat(std::vector<UInt8> head, size_t count, UInt8 byte) {
  head.insert(head.end(), count, byte);
  return head;
}

bool AllSet(SInt32, SInt32, const void*) { return true; }
bool NoneSet(SInt32, SInt32, const void*) { return false; }

TEST(WirelessBitmapsTest, TheEncoderWritesTheHeaderAndRowsByteForByte) {
  struct Case {
    const char* what;
    SInt32 height, width;
    WBMPPixelTest test;
    std::vector<UInt8> expected;
  };
  // 255 bits a row: 31 full bytes and one whose last bit is spare.
  std::vector<UInt8> wideRow = Concat({0, 0, 0x81, 0x7F, 1}, 31, 0xFF);
  wideRow.push_back(0xFE);
  const Case cases[] = {
      {"one white pixel", 1, 1, AllSet, {0, 0, 1, 1, 0x80}},
      {"10 x 2 black", 2, 10, NoneSet, {0, 0, 0x0A, 0x02, 0, 0, 0, 0}},
      {"9 x 1 white: the spare bits stay 0", 1, 9, AllSet, {0, 0, 9, 1, 0xFF, 0x80}},
      {"127 wide: one byte", 1, 127, NoneSet, Concat({0, 0, 0x7F, 1}, 16, 0)},
      {"128 wide: two bytes", 1, 128, NoneSet, Concat({0, 0, 0x81, 0x00, 1}, 16, 0)},
      {"300 wide is cut at 255", 1, 300, AllSet, wideRow},
      {"300 tall is cut at 255", 300, 1, AllSet, Concat({0, 0, 1, 0x81, 0x7F}, 255, 0x80)},
      {"no pixels", 0, 0, AllSet, {0, 0, 0, 0}},
      {"rows without columns", 3, 0, AllSet, {0, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Bytes(EncodeWBMP(c.height, c.width, c.test, nullptr)), c.expected);
  }
}

TEST(WirelessBitmapsTest, TheEncoderAsksOnlyForPixelsItWritesAndRefusesBadSides) {
  struct Asked {
    SInt32 maxX = -1, maxY = -1, count = 0;
  } asked;
  const WBMPPixelTest record = [](SInt32 x, SInt32 y, const void* data) {
    auto* a = static_cast<Asked*>(const_cast<void*>(data));
    a->maxX = std::max(a->maxX, x);
    a->maxY = std::max(a->maxY, y);
    ++a->count;
    return ((x + y) & 1) != 0;
  };
  const Decoded d = Decode(Bytes(EncodeWBMP(1000, 70000, record, &asked)));
  EXPECT_EQ(d.width, 255);
  EXPECT_EQ(d.height, 255);
  EXPECT_EQ(asked.maxX, 254);
  EXPECT_EQ(asked.maxY, 254);
  EXPECT_EQ(asked.count, 255 * 255);
  ASSERT_EQ(d.rows.size(), 255u);
  EXPECT_EQ(d.rows[3][4], 1);
  EXPECT_EQ(d.rows[4][4], 0);
  EXPECT_EQ(EncodeWBMP(-1, 4, AllSet, nullptr), nullptr);
  EXPECT_EQ(EncodeWBMP(4, -1, AllSet, nullptr), nullptr);
  EXPECT_EQ(EncodeWBMP(4, 4, nullptr, nullptr), nullptr);
}

TEST(WirelessBitmapsTest, PicturesOfBlackAndWhiteComeBackPixelForPixel) {
  struct Case {
    const char* what;
    std::vector<UInt8> pict;
    std::vector<UInt8> expected;
  };
  // 300 x 1 white with black from column 255 on: none of the black is kept.
  platform::RGBImage wide = Solid(300, 1, 0xFF);
  std::fill(wide.rgb.begin() + 255 * 3, wide.rgb.end(), UInt8(0));
  std::vector<UInt8> wideRow = Concat({0, 0, 0x81, 0x7F, 1}, 31, 0xFF);
  wideRow.push_back(0xFE);
  const Case cases[] = {
      {"no picture: one white pixel", {}, {0, 0, 1, 1, 0x80}},
      {"10 x 2 black", PictOf(Solid(10, 2, 0)), {0, 0, 0x0A, 0x02, 0, 0, 0, 0}},
      {"9 x 1 white", PictOf(Solid(9, 1, 0xFF)), {0, 0, 9, 1, 0xFF, 0x80}},
      {"300 wide keeps its 255 leftmost columns", PictOf(wide), wideRow},
      {"300 tall keeps its 255 top rows", PictOf(Solid(1, 300, 0xFF)),
       Concat({0, 0, 1, 0x81, 0x7F}, 255, 0x80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Wbmp(c.pict), c.expected);
  }
  // An empty handle is no picture as well.
  Handle empty = NewHandle(0);
  EXPECT_EQ(Bytes(PictureToWBMP(empty)), (std::vector<UInt8>{0, 0, 1, 1, 0x80}));
  DisposeHandle(empty);

  // A white image with a black cross: every pixel survives as it was.
  platform::RGBImage cross = Solid(12, 7, 0xFF);
  for (SInt32 x = 0; x < 12; ++x) std::fill_n(&cross.rgb[size_t(3 * 12 + x) * 3], 3, UInt8(0));
  for (SInt32 y = 0; y < 7; ++y) std::fill_n(&cross.rgb[size_t(y * 12 + 5) * 3], 3, UInt8(0));
  const Decoded bits = Decode(Wbmp(PictOf(cross)));
  ASSERT_EQ(bits.rows.size(), 7u);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(bits.rows[size_t(y)][size_t(x)], y == 3 || x == 5 ? 0 : 1) << x << "," << y;
}

TEST(WirelessBitmapsTest, GreyAreasBecomePatternsOfBothBits) {
  // The share of white bits follows the grey's lightness, spread evenly:
  // every 4 x 4 block holds as many as the grey asks.
  struct Grey {
    UInt8 value;
    int whiteOf16;
  } greys[] = {{0x40, 4}, {0x80, 8}, {0xC0, 12}};
  for (const Grey& g : greys) {
    SCOPED_TRACE(int(g.value));
    const Decoded grey = Decode(Wbmp(PictOf(Solid(8, 8, g.value))));
    ASSERT_EQ(grey.rows.size(), 8u);
    for (size_t by = 0; by < 8; by += 4)
      for (size_t bx = 0; bx < 8; bx += 4) {
        int white = 0;
        for (size_t y = by; y < by + 4; ++y)
          for (size_t x = bx; x < bx + 4; ++x) white += grey.rows[y][x];
        EXPECT_EQ(white, g.whiteOf16) << "block " << bx << "," << by;
      }
  }
  // A recorded picture: a mid-grey square beside black and white ones; the
  // grey is the ordered checkerboard, the others stay solid.
  const Rect frame{0, 0, 4, 12};
  const Decoded d = Decode(Wbmp(Recorded(frame, [] {
    Paint(Rect{0, 0, 4, 4}, RGBColor{0x8080, 0x8080, 0x8080});
    Paint(Rect{0, 4, 4, 8}, RGBColor{0, 0, 0});
  })));
  ASSERT_EQ(d.rows.size(), 4u);
  const std::vector<std::vector<int>> expected = {{1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1},
                                                  {0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1},
                                                  {1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1},
                                                  {0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}};
  EXPECT_EQ(d.rows, expected);
}

TEST(WirelessBitmapsTest, FramesAwayFromTheOriginAndFarLargerThanTheBitmap) {
  // A frame that starts at (10, 20): the bits count from its corner.
  const Decoded offset = Decode(Wbmp(Recorded(Rect{10, 20, 12, 28}, [] {
    Paint(Rect{10, 20, 12, 28}, RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    Paint(Rect{11, 22, 12, 23}, RGBColor{0, 0, 0});
  })));
  EXPECT_EQ(offset.width, 8);
  EXPECT_EQ(offset.rows,
            (std::vector<std::vector<int>>{{1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1, 1, 1}}));
  // A frame of 30000 x 30000 (and one spanning more than 32767 from a
  // negative corner): the bitmap is the top-left 255 x 255 of the picture
  // drawn at its own size, not the picture scaled down.
  for (const Rect& frame : {Rect{0, 0, 30000, 30000}, Rect{-20000, -20000, 20000, 20000}}) {
    SCOPED_TRACE(frame.left);
    const Rect dot{frame.top, frame.left, SInt16(frame.top + 2), SInt16(frame.left + 3)};
    const Decoded big = Decode(Wbmp(Recorded(frame, [&] { Paint(dot, RGBColor{0, 0, 0}); })));
    ASSERT_EQ(big.width, 255);
    ASSERT_EQ(big.height, 255);
    int black = 0;
    for (const auto& row : big.rows) black += int(std::count(row.begin(), row.end(), 0));
    EXPECT_EQ(black, 6);
    EXPECT_EQ(big.rows[1][2], 0);
    EXPECT_EQ(big.rows[2][2], 1);
  }
}

// A version-2 picture whose first opcode after its clip is direct pixels
// claiming 16 bits a component has them held to 8 before it is drawn (the
// picture itself is corrected), and converts as the same picture with 8.
TEST(WirelessBitmapsTest, DirectPixelsOfMoreThanEightBitsAComponentAreHeldToEight) {
  const Rect r{0, 0, 8, 8};
  GWorldPtr source = nullptr;
  ASSERT_EQ(NewGWorld(&source, 32, &r, nullptr, nullptr, 0), noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(source, nullptr);
  EraseRect(&r);
  Paint(Rect{2, 2, 6, 6}, RGBColor{0, 0, 0});
  GWorldPtr port = nullptr;
  ASSERT_EQ(NewGWorld(&port, 32, &r, nullptr, nullptr, 0), noErr);
  SetGWorld(port, nullptr);
  OpenCPicParams header{};
  header.srcRect = r;
  header.hRes = header.vRes = 0x00480000;
  header.version = -2;
  PicHandle recorded = OpenCPicture(&header);
  ClipRect(&r);
  CopyBits(GetPortBitMapForCopyBits(source), GetPortBitMapForCopyBits(port), &r, &r, srcCopy,
           nullptr);
  ClosePicture();
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(port);
  DisposeGWorld(source);
  const std::vector<UInt8> drawn = Bytes(reinterpret_cast<Handle>(recorded));
  // Made into the shape the correction looks for: the header's 40 bytes,
  // one clip region, then the recorded direct pixels (whose component size
  // lies 38 bytes after their opcode).
  size_t at = 40;
  while (at + 40 < drawn.size() && platform::ReadBE16(&drawn[at]) != 0x009A) at += 2;
  ASSERT_LT(at + 40, drawn.size());
  ASSERT_EQ(platform::ReadBE16(&drawn[at + 34]), 32);  // pixel size
  std::vector<UInt8> pict(drawn.begin(), drawn.begin() + 40);
  pict.insert(pict.end(), {0x00, 0x01, 0x00, 0x0A, 0, 0, 0, 0, 0, 8, 0, 8});
  const size_t op = pict.size();
  pict.insert(pict.end(), drawn.begin() + SInt64(at), drawn.end());
  ASSERT_GT(pict.size(), 100u);
  ASSERT_EQ(platform::ReadBE16(&pict[op + 38]), 8);
  const std::vector<UInt8> expected = Wbmp(pict);
  platform::WriteBE16(&pict[op + 38], 16);
  Handle picture = HandleOf(pict);
  Handle wbmp = nullptr;
  ASSERT_EQ(PictureToWBMP(picture, &wbmp), noErr);
  EXPECT_EQ(platform::ReadBE16(reinterpret_cast<UInt8*>(*picture) + op + 38), 8);
  DisposeHandle(picture);
  EXPECT_EQ(Bytes(wbmp), expected);
  const Decoded d = Decode(expected);
  ASSERT_EQ(d.rows.size(), 8u);
  EXPECT_EQ(d.rows[3], (std::vector<int>{1, 1, 0, 0, 0, 0, 1, 1}));
}

TEST(WirelessBitmapsTest, PicturesWithoutAFrameGiveNone) {
  std::vector<UInt8> inverted = PictOf(Solid(4, 4, 0));
  platform::WriteBE16(&inverted[6], 0);  // bottom above top
  const std::vector<std::vector<UInt8>> cases = {{0, 4, 1}, inverted};
  for (const std::vector<UInt8>& pict : cases) {
    Handle picture = HandleOf(pict);
    Handle wbmp = reinterpret_cast<Handle>(1);
    EXPECT_EQ(PictureToWBMP(picture, &wbmp), noErr);
    EXPECT_EQ(wbmp, nullptr);
    EXPECT_EQ(PictureToWBMP(picture), nullptr);
    DisposeHandle(picture);
  }
}

}  // namespace
}  // namespace forms::wbmp_test
