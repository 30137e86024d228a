#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/VIcon.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Memory.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Regions.h"

namespace {

constexpr UInt32 kImageSky = 0x80C0FF;  // what the world holds before an image is drawn
constexpr UInt32 kImageRed = 0xFF0000;
constexpr UInt32 kImageGreen = 0x00FF00;

class PainterImagesTest : public views::test::ViewsTest {
 protected:
  // A world of the size filled with the colour, made current.
  GWorldPtr FilledWorld(SInt16 width, SInt16 height, UInt32 rgb) {
    GWorldPtr world = MakeWorld(width, height);
    SetGWorld(world, nullptr);
    const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                     UInt16((rgb & 0xFF) * 0x101)};
    RGBForeColor(&c);
    const Rect all{0, 0, height, width};
    PaintRect(&all);
    ForeColor(blackColor);
    return world;
  }

  // A picture of w x h: its left half red, its right half `right`.
  static Handle HalvesPicture(SInt16 w, SInt16 h, UInt32 right) {
    GWorldPtr scratch = nullptr;
    const Rect frame{0, 0, h, w};
    EXPECT_EQ(NewGWorld(&scratch, 32, &frame, nullptr, nullptr, 0), noErr);
    CGrafPtr saved;
    GDHandle device;
    GetGWorld(&saved, &device);
    SetGWorld(scratch, nullptr);
    PicHandle pict = OpenPicture(&frame);
    const RGBColor red{0xFFFF, 0, 0};
    const RGBColor other{UInt16(((right >> 16) & 0xFF) * 0x101),
                         UInt16(((right >> 8) & 0xFF) * 0x101), UInt16((right & 0xFF) * 0x101)};
    const Rect left{0, 0, h, SInt16(w / 2)}, rest{0, SInt16(w / 2), h, w};
    RGBForeColor(&red);
    PaintRect(&left);
    RGBForeColor(&other);
    PaintRect(&rest);
    ClosePicture();
    SetGWorld(saved, device);
    DisposeGWorld(scratch);
    return reinterpret_cast<Handle>(pict);
  }
};

// A 4 x 1 icon: black, (60000, 20000, 20000), the grey (40000, 40000,
// 40000) and white; its one-bit image has pixels 0 and 2 set.
platform::test::ColorIconSpec FourColourIcon() {
  platform::test::ColorIconSpec s;
  s.width = 4;
  s.height = 1;
  s.pixelSize = 8;
  s.rowBytes = 4;
  s.bitsRowBytes = 2;
  s.mask = {0xF0, 0};
  s.image = {0xA0, 0};
  s.colors = {{0, 0, 0}, {60000, 20000, 20000}, {40000, 40000, 40000}, {0xFFFF, 0xFFFF, 0xFFFF}};
  s.pixels = {0, 1, 2, 3};
  return s;
}

TEST_F(PainterImagesTest, IconsDrawNormalSelectedDimmedAndAsSilhouette) {
  const std::vector<UInt8> bytes = platform::test::BuildColorIconResource(FourColourIcon());
  struct Case {
    SInt16 mode;
    UInt32 pixels[4];
  };
  const Case cases[] = {
      {VPainter::kIconNormal, {0x000000, 0xEA4E4E, 0x9C9C9C, 0xFFFFFF}},
      // Selected: (60000, 20000, 20000) becomes (30000, 5000, 5000), the
      // grey halves, white goes to mid grey.
      {VPainter::kIconSelected, {0x000000, 0x751313, 0x4E4E4E, 0x7F7F7F}},
      // Dimmed: halfway to white; black becomes (32767, 32767, 32767).
      {VPainter::kIconDimmed, {0x7F7F7F, 0xF5A7A7, 0xCECECE, 0xFFFFFF}},
      // The silhouette clears the one-bit image's pixels out of what is there.
      {VPainter::kIconSilhouette, {0xFFFFFF, kImageSky, 0xFFFFFF, kImageSky}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    GWorldPtr world = FilledWorld(20, 10, kImageSky);
    VIcon icon(nullptr, nullptr, SInt16(-1));
    ASSERT_EQ(icon.LoadColorIcon(nullptr, bytes.data(), SInt64(bytes.size())), noErr);
    icon.SetPosition(2, 3);
    CTabHandle own = platform::draw::ColorIconPixMap(icon.GetPixelImage())->pmTable;
    ASSERT_NE(own, nullptr);
    const std::vector<ColorSpec> before((**own).ctTable, (**own).ctTable + 4);
    VPainter painter(world, true);
    painter.PushOrigin(5, 1);
    painter.DrawColorIcon(&icon, c.mode);
    for (SInt16 x = 0; x < 4; ++x)
      EXPECT_EQ(PixelRGB(world, SInt16(7 + x), 4), c.pixels[x]) << "pixel " << x;
    // Nothing around the icon's box changes.
    EXPECT_EQ(PixelRGB(world, 6, 4), kImageSky);
    EXPECT_EQ(PixelRGB(world, 11, 4), kImageSky);
    EXPECT_EQ(PixelRGB(world, 7, 3), kImageSky);
    // The icon's own table is the one it had, unchanged.
    EXPECT_EQ(platform::draw::ColorIconPixMap(icon.GetPixelImage())->pmTable, own);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ((**own).ctTable[i].rgb.red, before[size_t(i)].rgb.red);
      EXPECT_EQ((**own).ctTable[i].rgb.blue, before[size_t(i)].rgb.blue);
    }
    // The port's colours are as they were.
    RGBColor fore;
    GetForeColor(&fore);
    EXPECT_EQ(fore.red, 0);
  }
  // An icon that could not be loaded holds no parts and draws nothing.
  GWorldPtr world = FilledWorld(20, 10, kImageSky);
  VIcon empty(nullptr, nullptr, SInt16(-1));
  const UInt8 damaged[4] = {0, 0, 0, 0};
  EXPECT_NE(empty.LoadColorIcon(nullptr, damaged, 4), noErr);
  empty.SetSize(4, 1);
  VPainter painter(world, true);
  painter.DrawColorIcon(&empty, VPainter::kIconNormal);
  EXPECT_EQ(PixelRGB(world, 0, 0), kImageSky);
}

TEST_F(PainterImagesTest, PictureRectanglesFollowTheDisplayModeZoomAndOrigin) {
  struct Case {
    SInt16 mode;
    SInt16 w, h;  // the picture's size
    SInt32 W, H;  // the shape's
    double zoom;
    VPainter::LongRect picture;
  };
  // The shape sits at (5, 5) of a painter whose origin is (100, 200).
  const Case cases[] = {
      {1, 20, 10, 40, 40, 1.0, {205, 105, 215, 125}},
      {2, 20, 10, 40, 40, 1.0, {220, 115, 230, 135}},
      {2, 20, 10, 40, 40, 2.0, {235, 125, 255, 165}},
      // The halves are taken by arithmetic shift: -5 / 2 gives -3.
      {2, 25, 10, 20, 40, 1.0, {220, 102, 230, 127}},
      {3, 20, 10, 40, 40, 1.0, {205, 105, 215, 125}},
      {4, 20, 10, 40, 40, 1.0, {205, 105, 225, 145}},
      // The 100 x 50 picture in a 50 x 50 shape is drawn 50 x 25.
      {4, 100, 50, 50, 50, 1.0, {205, 105, 230, 155}},
      {5, 20, 10, 40, 30, 1.0, {205, 105, 235, 145}},
      // Room below: centred vertically.
      {6, 20, 10, 40, 40, 1.0, {215, 105, 235, 145}},
      // Room across: centred horizontally.
      {6, 10, 20, 40, 40, 1.0, {205, 115, 245, 135}},
      // Modes outside 1 to 6 draw as mode 1.
      {9, 20, 10, 40, 40, 1.0, {205, 105, 215, 125}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " " << c.w << "x" << c.h << " zoom " << c.zoom);
    GWorldPtr world = MakeWorld(8, 8);
    VPicture picture(new VPictData(HalvesPicture(c.w, c.h, kImageGreen), true));
    picture.SetPosition(5, 5);
    picture.SetSize(c.W, c.H);
    picture.SetDisplayMode(c.mode);
    VPainter painter(world, true);
    painter.PushOrigin(100, 200);
    VPainter::LongRect pict, shape;
    painter.GetPictureRects(&picture, c.zoom, &pict, &shape);
    EXPECT_EQ(pict.top, c.picture.top);
    EXPECT_EQ(pict.left, c.picture.left);
    EXPECT_EQ(pict.bottom, c.picture.bottom);
    EXPECT_EQ(pict.right, c.picture.right);
    EXPECT_EQ(shape.left, 105);
    EXPECT_EQ(shape.top, 205);
    EXPECT_EQ(shape.right, SInt32(105 + c.W * c.zoom));
    EXPECT_EQ(shape.bottom, SInt32(205 + c.H * c.zoom));
  }
  // Without image data: two empty rectangles at the origin.
  GWorldPtr world = MakeWorld(8, 8);
  VPicture none(nullptr);
  none.SetSize(30, 30);
  VPainter painter(world, true);
  painter.PushOrigin(7, 9);
  VPainter::LongRect pict, shape;
  painter.GetPictureRects(&none, 1.0, &pict, &shape);
  EXPECT_TRUE(pict.left == 7 && pict.right == 7 && pict.top == 9 && pict.bottom == 9);
  EXPECT_TRUE(shape.left == 7 && shape.right == 7 && shape.top == 9 && shape.bottom == 9);
}

// A 20 x 10 picture (red | green) drawn into the shape at (10, 10) of a sky
// blue world, by mode, transfer mode and whether the offscreen can be made.
TEST_F(PainterImagesTest, PicturesTileClipAndCopyTransparently) {
  struct Probe {
    SInt16 h, v;
    UInt32 rgb;
  };
  struct Case {
    const char* what;
    SInt16 mode, transfer;
    SInt32 W, H;
    UInt32 right;        // the picture's right half
    bool failOffscreen;  // the offscreen cannot be made
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"tiles 3 x 3 clipped to a shape twice the size",
       3,
       0,
       40,
       20,
       kImageGreen,
       false,
       {{10, 10, kImageRed},
        {25, 12, kImageGreen},
        {30, 10, kImageRed},
        {30, 25, kImageRed},
        {45, 25, kImageGreen},
        {51, 12, kImageSky},
        {30, 31, kImageSky}}},
      {"tiles drawn one by one without the offscreen",
       3,
       0,
       40,
       20,
       kImageGreen,
       true,
       {{10, 10, kImageRed},
        {30, 25, kImageRed},
        {45, 25, kImageGreen},
        {51, 12, kImageSky},
        {30, 31, kImageSky}}},
      {"mode 1 larger than its shape is clipped",
       1,
       0,
       12,
       10,
       kImageGreen,
       false,
       {{10, 10, kImageRed}, {21, 15, kImageGreen}, {22, 15, kImageSky}, {25, 15, kImageSky}}},
      {"mode 5 stretches to the shape",
       5,
       0,
       12,
       10,
       kImageGreen,
       false,
       {{10, 10, kImageRed}, {21, 15, kImageGreen}, {22, 15, kImageSky}}},
      {"transparent: white lets the port show",
       1,
       8,
       40,
       40,
       0xFFFFFF,
       false,
       {{12, 12, kImageRed}, {25, 12, kImageSky}, {31, 12, kImageSky}}},
      {"opaque white", 1, 0, 40, 40, 0xFFFFFF, false, {{12, 12, kImageRed}, {25, 12, 0xFFFFFF}}},
      {"transparent without the offscreen draws directly",
       1,
       8,
       40,
       40,
       0xFFFFFF,
       true,
       {{12, 12, kImageRed}, {25, 12, 0xFFFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GWorldPtr world = FilledWorld(60, 60, kImageSky);
    VPicture picture(new VPictData(HalvesPicture(20, 10, c.right), true));
    picture.SetPosition(10, 10);
    picture.SetSize(c.W, c.H);
    picture.SetDisplayMode(c.mode);
    picture.SetTransferMode(c.transfer);
    VPainter painter(world, true);
    RgnHandle before = NewRgn();
    GetClip(before);
    // Every pixel map of this size and above fails: the offscreen's (the
    // regions the painter makes are smaller).
    if (c.failOffscreen) platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 400);
    painter.DrawPicture(&picture, 1.0);
    platform::sim::ResetMemoryHooks();
    for (const Probe& p : c.probes)
      EXPECT_EQ(PixelRGB(world, p.h, p.v), p.rgb) << p.h << "," << p.v;
    // The clip is the one before the drawing.
    RgnHandle after = NewRgn();
    SetGWorld(world, nullptr);
    GetClip(after);
    EXPECT_TRUE(EqualRgn(before, after));
    DisposeRgn(before);
    DisposeRgn(after);
  }
}

}  // namespace
