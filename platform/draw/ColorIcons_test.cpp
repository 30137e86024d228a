#include "platform/draw/ColorIcons.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ColorIconTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/PortImages.h"

namespace platform::draw {
namespace {

// A 4 x 3 icon of 8-bit pixels: red (1) and blue (2) columns over a white
// (0) background; the mask leaves the top-left pixel and the whole bottom
// row out.
platform::test::ColorIconSpec RedBlueIcon() {
  platform::test::ColorIconSpec s;
  s.width = 4;
  s.height = 3;
  s.pixelSize = 8;
  s.rowBytes = 4;
  s.bitsRowBytes = 2;
  s.mask = {0x70, 0, 0xF0, 0, 0x00, 0};
  s.image = {0xF0, 0, 0xF0, 0, 0xF0, 0};
  s.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0}, {0, 0, 0xFFFF}};
  s.pixels = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
  return s;
}

class ColorIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = platform::test::TempRoot() + "/q7-cicn-" + std::to_string(::getpid());
    ::unlink(path_.c_str());
    ASSERT_EQ(CreateResFileAtPath(path_), noErr);
    refNum_ = OpenResFileAtPath(path_, fsRdWrPerm);
    ASSERT_GT(refNum_, 0);
    GetGWorld(&savedPort_, &savedDevice_);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetMemoryHooks();
    if (refNum_ > 0) CloseResFile(refNum_);
    ::unlink(path_.c_str());
  }
  void AddIcon(SInt16 id, const std::vector<UInt8>& bytes) {
    UseResFile(refNum_);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AddResource(h, 'cicn', id, nullptr);
    ASSERT_EQ(ResError(), noErr);
  }
  // A 32-bit world, white, current.
  GWorldPtr World(SInt16 width, SInt16 height) {
    GWorldPtr world = nullptr;
    const Rect bounds = {0, 0, height, width};
    EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    return world;
  }

  std::string path_;
  SInt16 refNum_ = -1;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

std::string PixelAt(const RGBImage& image, SInt32 x, SInt32 y) {
  const UInt8* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", p[0], p[1], p[2]);
  return text;
}

TEST_F(ColorIconsTest, PlottingGoesThroughTheMaskAndTheIconsOwnColours) {
  AddIcon(128, platform::test::BuildColorIconResource(RedBlueIcon()));
  const SInt32 handles = platform::sim::LiveHandleCount();
  CIconHandle icon = GetCIcon(128);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ((**icon).iconPMap.pixelSize, 8);
  EXPECT_EQ((**icon).iconMask.rowBytes, 2);
  GWorldPtr world = World(6, 4);
  const Rect at = {1, 1, 4, 5};
  PlotCIcon(&at, icon);
  RGBImage image;
  ASSERT_EQ(ReadPortImage(world, &image), noErr);
  struct Case {
    SInt32 x, y;
    const char* rgb;
  } cases[] = {
      {1, 1, "FFFFFF"},  // masked out: the world's white stays
      {2, 1, "0000FF"}, {3, 1, "FF0000"}, {4, 1, "0000FF"},
      {1, 2, "FF0000"}, {4, 2, "0000FF"}, {1, 3, "FFFFFF"},  // the bottom row is masked out
      {0, 0, "FFFFFF"}, {5, 2, "FFFFFF"},                    // outside the rectangle
  };
  for (const Case& c : cases) EXPECT_EQ(PixelAt(image, c.x, c.y), c.rgb) << c.x << "," << c.y;
  DisposeGWorld(world);
  DisposeCIcon(icon);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
}

// PNG bytes of 8-bit RGBA pixels (rows top to bottom), unfiltered.
std::vector<UInt8> RgbaPng(SInt32 width, SInt32 height, const std::vector<UInt8>& rgba) {
  std::vector<UInt8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&png](const char* kind, const std::vector<UInt8>& data) {
    UInt8 length[4];
    WriteBE32(length, UInt32(data.size()));
    png.insert(png.end(), length, length + 4);
    std::vector<UInt8> body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    UInt8 crc[4];
    WriteBE32(crc, UInt32(crc32(0, body.data(), uInt(body.size()))));
    png.insert(png.end(), crc, crc + 4);
  };
  std::vector<UInt8> header(13, 0);
  WriteBE32(&header[0], UInt32(width));
  WriteBE32(&header[4], UInt32(height));
  header[8] = 8;  // bits per component
  header[9] = 6;  // RGBA
  chunk("IHDR", header);
  std::vector<UInt8> raw;
  for (SInt32 y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<UInt8> packed(size);
  EXPECT_EQ(compress(packed.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  packed.resize(size);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return png;
}

TEST_F(ColorIconsTest, IconMadeFromAPngKeepsItsColoursAndItsTransparency) {
  // 3 x 2: a transparent pixel, red, black / green, half-transparent blue,
  // white.
  const std::vector<UInt8> rgba = {0, 0,   0, 0,   255, 0, 0,   255, 0,   0,   0,   255,
                                   0, 255, 0, 255, 0,   0, 255, 100, 255, 255, 255, 255};
  const std::vector<UInt8> png = RgbaPng(3, 2, rgba);
  RGBImage image;
  std::vector<UInt8> alpha;
  ASSERT_EQ(DecodePngWithAlpha(png.data(), SInt64(png.size()), 16, 16, &image, &alpha), noErr);
  EXPECT_EQ(alpha, (std::vector<UInt8>{0, 255, 255, 255, 100, 255}));
  std::vector<UInt8> icon;
  ASSERT_EQ(EncodeColorIcon(image, alpha, &icon), noErr);
  AddIcon(130, icon);
  CIconHandle loaded = GetCIcon(130);
  ASSERT_NE(loaded, nullptr);
  // Mask rows of 2 bytes, then the one-bit image, which marks the pixels
  // the mask keeps that are darker than mid-grey: red and black, not green.
  const UInt8* bits = reinterpret_cast<const UInt8*>((**loaded).iconMaskData);
  EXPECT_EQ(bits[0], 0x60);  // mask row 0: 011
  EXPECT_EQ(bits[2], 0xA0);  // mask row 1: 101
  EXPECT_EQ(bits[4], 0x60);  // image row 0: 011
  EXPECT_EQ(bits[6], 0x00);
  GWorldPtr world = World(3, 2);
  const RGBColor grey{0x8080, 0x8080, 0x8080};
  RGBForeColor(&grey);
  const Rect all = {0, 0, 2, 3};
  PaintRect(&all);
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  PlotCIcon(&all, loaded);
  RGBImage plotted;
  ASSERT_EQ(ReadPortImage(world, &plotted), noErr);
  const char* expected[6] = {"808080", "FF0000", "000000", "00FF00", "808080", "FFFFFF"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PixelAt(plotted, i % 3, i / 3), expected[i]) << i;
  DisposeGWorld(world);
  DisposeCIcon(loaded);

  // What cannot be an icon.
  RGBImage many;
  many.width = 257;
  many.height = 1;
  for (SInt32 i = 0; i < 257; ++i) many.rgb.insert(many.rgb.end(), {UInt8(i), UInt8(i >> 8), 0});
  RGBImage wide = many;
  wide.rgb.assign(size_t(257) * 3, 0);
  struct Case {
    const char* what;
    RGBImage image;
    size_t alphaSize;
  } cases[] = {{"257 colours in 257 x 1 (also too wide)", many, 257},
               {"wider than 256, one colour", wide, 257},
               {"opacity of another size", image, 5},
               {"empty", RGBImage{}, 0}};
  for (const Case& c : cases) {
    std::vector<UInt8> out;
    EXPECT_EQ(EncodeColorIcon(c.image, std::vector<UInt8>(c.alphaSize, 255), &out), paramErr)
        << c.what;
  }
  RGBImage tooManyColours;
  tooManyColours.width = 16;
  tooManyColours.height = 17;
  for (SInt32 i = 0; i < 16 * 17; ++i)
    tooManyColours.rgb.insert(tooManyColours.rgb.end(), {UInt8(i), UInt8(i >> 8), 7});
  std::vector<UInt8> out;
  EXPECT_EQ(EncodeColorIcon(tooManyColours, std::vector<UInt8>(16 * 17, 255), &out), paramErr);
}

// A one-bit colour icon plotted at its size and stretched to twice it: the
// icon's white and black, the mask's holes, nearest-neighbour scaling.
TEST_F(ColorIconsTest, OneBitIconsPlotAtTheirSizeAndStretched) {
  AddIcon(129, platform::test::BuildColorIconResource(platform::test::OneBitSevenWideIcon()));
  CIconHandle icon = GetCIcon(129);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ((**icon).iconPMap.rowBytes, SInt16(0x8000 | 8));
  EXPECT_EQ((**icon).iconPMap.pixelSize, 8);
  GWorldPtr world = World(24, 8);
  // A grey ground shows where the icon leaves the world alone.
  RGBColor grey = {0x8000, 0x8000, 0x8000};
  RGBForeColor(&grey);
  const Rect all = {0, 0, 8, 24};
  PaintRect(&all);
  ForeColor(blackColor);
  const Rect natural = {1, 1, 3, 8};
  const Rect stretched = {2, 9, 6, 23};
  PlotCIcon(&natural, icon);
  PlotCIcon(&stretched, icon);
  platform::draw::test::ExpectPortMatchesGolden(world, "cicn-one-bit-plotted");
  DisposeGWorld(world);
  DisposeCIcon(icon);
}

TEST_F(ColorIconsTest, MissingDamagedOrUnallocatableIconsLeaveNothing) {
  EXPECT_EQ(GetCIcon(999), nullptr);
  std::vector<UInt8> damaged = platform::test::BuildColorIconResource(RedBlueIcon());
  damaged.resize(damaged.size() - 3);
  AddIcon(130, damaged);
  EXPECT_EQ(GetCIcon(130), nullptr);
  AddIcon(131, platform::test::BuildColorIconResource(RedBlueIcon()));
  // Load it once so the resource's own block is not counted below.
  CIconHandle loaded = GetCIcon(131);
  ASSERT_NE(loaded, nullptr);
  DisposeCIcon(loaded);
  // Six blocks are made (four parts, the icon, its pixels): each failure
  // gives nothing and leaves nothing.
  for (SInt32 failing = 1; failing <= 6; ++failing) {
    const SInt32 handles = platform::sim::LiveHandleCount();
    platform::sim::FailAllocationAfter(failing);
    EXPECT_EQ(GetCIcon(131), nullptr) << failing;
    EXPECT_EQ(MemError(), memFullErr) << failing;
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << failing;
  }
  DisposeCIcon(nullptr);
  PlotCIcon(nullptr, nullptr);
}

}  // namespace
}  // namespace platform::draw
