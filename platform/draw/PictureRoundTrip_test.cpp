// Record, play, compare: a scene of every kind of drawing call recorded as
// a picture and played back gives the pixels the calls drew directly, at
// the same size in worlds of two depths; scaled, it matches its golden; and
// played into a port that is itself recording, it is recorded again as the
// same drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PicturePlayer.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace picture_round_trip_tests {

constexpr SInt16 kSceneWidth = 96;
constexpr SInt16 kSceneHeight = 72;

Rect Box(int l, int t, int r, int b) { return Rect{SInt16(t), SInt16(l), SInt16(b), SInt16(r)}; }

// Every family of drawing call, in colours, patterns, pen sizes and modes.
void DrawScene() {
  const Rect all = Box(0, 0, kSceneWidth, kSceneHeight);
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, green{0, 0x8000, 0};
  const RGBColor sand{0xEEEE, 0xDDDD, 0xAAAA}, black{0, 0, 0};
  RGBBackColor(&sand);
  EraseRect(&all);
  RGBForeColor(&red);
  PaintRect(std::data({Box(4, 4, 30, 20)}));
  PenSize(3, 2);
  RGBForeColor(&blue);
  FrameRect(std::data({Box(34, 4, 60, 20)}));
  FrameOval(std::data({Box(34, 4, 60, 20)}));  // the same rectangle again
  PenNormal();
  Pattern gray;
  GetQDGlobalsGray(&gray);
  FillRoundRect(std::data({Box(64, 4, 92, 24)}), 10, 8, &gray);
  RGBForeColor(&green);
  PaintArc(std::data({Box(4, 24, 28, 48)}), 45, 270);
  PolyHandle poly = OpenPoly();
  MoveTo(32, 46);
  LineTo(44, 26);
  LineTo(56, 46);
  LineTo(32, 46);
  ClosePoly();
  PaintPoly(poly);
  KillPoly(poly);
  RgnHandle rgn = NewRgn();
  RgnHandle other = NewRgn();
  RectRgn(rgn, std::data({Box(60, 28, 76, 44)}));
  RectRgn(other, std::data({Box(68, 36, 90, 50)}));
  UnionRgn(rgn, other, rgn);
  RGBForeColor(&black);
  PenPat(&gray);
  PaintRgn(rgn);
  PenNormal();
  InvertRgn(other);
  DisposeRgn(rgn);
  DisposeRgn(other);
  PixPatHandle pp = NewPixPat();
  MakeRGBPat(pp, &blue);
  FillCOval(std::data({Box(4, 52, 20, 68)}), pp);
  // Two colours: a full-colour pattern with its own pixels.
  platform::draw::PixelView tile;
  ASSERT_TRUE(platform::draw::ViewOfBits(reinterpret_cast<const BitMap*>(*(**pp).patMap), &tile));
  for (SInt32 i = 0; i < 8; ++i)
    platform::draw::WritePixel(tile, i, i, platform::draw::PixelOfColor(tile, red));
  FillCRect(std::data({Box(62, 62, 78, 72)}), pp);
  DisposePixPat(pp);
  RGBForeColor(&black);
  MoveTo(22, 52);
  LineTo(40, 70);
  Line(10, -10);
  PenMode(patXor);
  MoveTo(20, 60);
  LineTo(90, 60);
  PenNormal();
  TextSize(9);
  TextFace(bold);
  MoveTo(46, 68);
  DrawString(reinterpret_cast<ConstStr255Param>("\x05Pict!"));
  TextFace(normal);
  // A clipped paint after moving the origin.
  ClipRect(std::data({Box(80, 52, 96, 72)}));
  SetOrigin(-4, -4);
  RGBForeColor(&red);
  PaintRect(std::data({Box(78, 50, 100, 70)}));
  SetOrigin(0, 0);
  ClipRect(&all);
  // Bits: a small 32-bit image copied enlarged.
  platform::RGBImage image{
      3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255}};
  GWorldPtr source = nullptr;
  ASSERT_EQ(platform::draw::NewImageWorld(image, &source), noErr);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  const BitMap* from = GetPortBitMapForCopyBits(source);
  CopyBits(from, GetPortBitMapForCopyBits(port), std::data({Box(0, 0, 3, 2)}),
           std::data({Box(78, 30, 93, 40)}), srcCopy, nullptr);
  DisposeGWorld(source);
  // And an 8-bit one of the standard table's colours.
  GWorldPtr indexed = nullptr;
  ASSERT_EQ(NewGWorld(&indexed, 8, std::data({Box(0, 0, 4, 4)}), nullptr, nullptr, 0), noErr);
  SetGWorld(indexed, nullptr);
  RGBForeColor(&green);
  PaintRect(std::data({Box(0, 0, 2, 4)}));
  SetGWorld(port, device);
  CopyBits(GetPortBitMapForCopyBits(indexed), GetPortBitMapForCopyBits(port),
           std::data({Box(0, 0, 4, 4)}), std::data({Box(84, 42, 92, 50)}), srcCopy, nullptr);
  DisposeGWorld(indexed);
}

class PictureRoundTripTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    platform::sim::DrawEveryFamilyWithTestFont(true);
    GetGWorld(&saved_, &device_);
  }
  void TearDown() override {
    SetGWorld(saved_, device_);
    DisposeWorlds();
    platform::sim::DrawEveryFamilyWithTestFont(false);
  }
  // A new world, made the current port.
  GWorldPtr World(SInt16 depth, const Rect& bounds) {
    GWorldPtr w = GWorldsTest::World(depth, bounds);
    SetGWorld(w, nullptr);
    return w;
  }
  static PicHandle Record(const std::function<void()>& draw) {
    OpenCPicParams params{Box(0, 0, kSceneWidth, kSceneHeight), 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle pic = OpenCPicture(&params);
    EXPECT_NE(pic, nullptr);
    draw();
    ClosePicture();
    return pic;
  }
  static platform::RGBImage Pixels(GWorldPtr w) {
    platform::RGBImage image;
    EXPECT_EQ(platform::draw::ReadPortImage(w, &image), noErr);
    return image;
  }
  CGrafPtr saved_ = nullptr;
  GDHandle device_ = nullptr;
};

TEST_F(PictureRoundTripTest, ARecordedScenePlaysBackAsTheCallsDrewIt) {
  const Rect frame = Box(0, 0, kSceneWidth, kSceneHeight);
  for (SInt16 depth : {32, 8}) {
    SCOPED_TRACE(depth);
    GWorldPtr direct = World(depth, frame);
    DrawScene();
    World(depth, frame);
    PicHandle pic = Record(DrawScene);
    GWorldPtr played = World(depth, frame);
    DrawPicture(pic, &frame);
    const platform::RGBImage want = Pixels(direct), got = Pixels(played);
    ASSERT_EQ(want.rgb.size(), got.rgb.size());
    size_t differing = 0;
    for (size_t i = 0; i < want.rgb.size(); i += 3)
      differing += std::memcmp(&want.rgb[i], &got.rgb[i], 3) != 0;
    EXPECT_EQ(differing, 0u);
    if (depth == 32) platform::draw::test::ExpectImageMatchesGolden(got, "picture-round-trip");
    KillPicture(pic);
  }
}

TEST_F(PictureRoundTripTest, AScaledPlaybackMatchesItsGolden) {
  World(32, Box(0, 0, kSceneWidth, kSceneHeight));
  PicHandle pic = Record(DrawScene);
  const Rect twice = Box(0, 0, kSceneWidth * 2, kSceneHeight * 3 / 2);
  GWorldPtr played = World(32, twice);
  DrawPicture(pic, &twice);
  platform::draw::test::ExpectImageMatchesGolden(Pixels(played), "picture-round-trip-scaled");
  KillPicture(pic);
}

// Played into a port that records, a picture is recorded as what it draws:
// the second recording plays back as the first, with the same opcodes
// walked.
TEST_F(PictureRoundTripTest, PlayingIntoARecordingPortRecordsTheDrawing) {
  const Rect frame = Box(0, 0, kSceneWidth, kSceneHeight);
  World(32, frame);
  PicHandle first = Record(DrawScene);
  World(32, frame);
  PicHandle second = Record([&] { DrawPicture(first, &frame); });
  ASSERT_GT(GetHandleSize(reinterpret_cast<Handle>(second)), 100);
  GWorldPtr a = World(32, frame);
  DrawPicture(first, &frame);
  GWorldPtr b = World(32, frame);
  DrawPicture(second, &frame);
  const platform::RGBImage pa = Pixels(a), pb = Pixels(b);
  EXPECT_TRUE(pa.rgb == pb.rgb);
  std::vector<UInt16> walked[2];
  for (int i = 0; i < 2; ++i) {
    platform::sim::SetPictureOpcodeTrace([&](UInt16 op, SInt64) { walked[i].push_back(op); });
    DrawPicture(i == 0 ? first : second, &frame);
  }
  platform::sim::SetPictureOpcodeTrace(nullptr);
  ASSERT_FALSE(walked[0].empty());
  EXPECT_EQ(walked[0].back(), 0x00FF);
  // The drawing opcodes (rectangles to bits) come in the same order.
  auto drawing = [](const std::vector<UInt16>& ops) {
    std::vector<UInt16> out;
    for (UInt16 op : ops)
      if ((op >= 0x0020 && op <= 0x002B) || (op >= 0x0030 && op <= 0x009B)) out.push_back(op);
    return out;
  };
  EXPECT_EQ(drawing(walked[0]), drawing(walked[1]));
  KillPicture(first);
  KillPicture(second);
}

}  // namespace picture_round_trip_tests
