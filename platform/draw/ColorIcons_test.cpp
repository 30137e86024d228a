#include "platform/draw/ColorIcons.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ColorIconTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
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
