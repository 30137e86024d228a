/*
 * Checks the drawing state, page geometry, bitmap, device and menu id functions against a
 * simulated platform. Each test draws in a fresh 32-bit world of 40 x 40 pixels and reads results
 * back from the port, from pixels or from the area's fields. Many tests first set a state that
 * differs from the expected one, so that a call without effect would show. Simulated devices,
 * ports and failing allocations are process-wide, so they are reset after use.
 */
#include "chart/base/ChartDrawingState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "chart/base/ChartDevices.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartModuleResources.h"
#include "chart/base/ChartUtilitiesTestSupport.h"
#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/RecordedPicturesForTests.h"
#include "platform/draw/Regions.h"

namespace chart::test {
namespace {

// The world is current when a test body starts, so port calls in the tests act on it without
// naming it. Pen() reads the pen of whichever port is current at that moment.
class DrawingStateTest : public ChartUtilitiesTest {
 protected:
  void SetUp() override {
    ChartUtilitiesTest::SetUp();
    const Rect bounds{0, 0, 40, 40};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    // Tear-down runs in the reverse order of SetUp, with the base fixture last.
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    ChartUtilitiesTest::TearDown();
  }
  PenState Pen() {
    PenState p;
    GetPenState(&p);
    return p;
  }
  GWorldPtr world_ = nullptr;
};

TEST_F(DrawingStateTest, ClassicColoursAreExactAndBlackStandsInForTheRest) {
  EXPECT_EQ(ChartClassicColor(RGBColor{56683, 2242, 1698}), 205);
  // One unit more in blue is enough to miss the table.
  EXPECT_EQ(ChartClassicColor(RGBColor{56683, 2242, 1699}), 0);
  EXPECT_EQ(ChartClassicColor(RGBColor{0, 0, 0}), 33);
  EXPECT_EQ(ChartClassicColor(RGBColor{65535, 65535, 65535}), 30);
  RGBColor c;
  ChartClassicToRGB(341, &c);
  EXPECT_EQ(c.green, 32768);
  ChartClassicToRGB(33, &c);
  EXPECT_EQ(c.red + c.green + c.blue, 0);
  // 12 is not in the table, so the black set at the start of the lookup remains.
  ChartClassicToRGB(12, &c);
  EXPECT_EQ(c.red + c.green + c.blue, 0);
  // Blue 54272 is 0xD400, and its high byte lands in bits 16 to 23.
  EXPECT_EQ(ChartClassicToPacked(409), 0x00D40000u);

  // On a black-and-white device a colour off the table draws black; in
  // colour mode it is set as it is.
  const RGBColor almostRed{56683, 2242, 1699};
  globals_->colorQD = 0;
  const RGBColor white{65535, 65535, 65535};
  // White first, so that the black read back below must come from the call under test.
  RGBForeColor(&white);
  ChartForeColorRGB(almostRed);
  ChartGetForeColor(&c);
  EXPECT_EQ(c.red + c.green + c.blue, 0);
  ChartForeColorRGB(RGBColor{56683, 2242, 1698});
  ChartGetForeColor(&c);
  // This colour is in the table and goes through ForeColor. What comes back is the port's own
  // value for it, so the test asks just for some red.
  EXPECT_NE(c.red, 0);
  globals_->colorQD = 1;
  ChartForeColorRGB(almostRed);
  ChartGetForeColor(&c);
  EXPECT_EQ(c.blue, 1699);
}

TEST_F(DrawingStateTest, PackedColoursKeepTheHighBytes) {
  RGBColor c;
  ChartUnpackRGB(0x00FF8000, &c);
  EXPECT_EQ(c.red, 0);
  EXPECT_EQ(c.green, 0x8080);
  EXPECT_EQ(c.blue, 0xFFFF);
  // The low bytes 0xFF, 0x00 and 0xAB are cut off, not rounded.
  EXPECT_EQ(ChartPackRGB(RGBColor{0x12FF, 0x3400, 0x56AB}), 0x00563412u);
  ChartForeColorPacked(0x00FF8000);
  UInt32 packed = 0;
  ChartGetForeColorPacked(&packed);
  // The trip through the port loses nothing, since the unpacked components repeat their high byte.
  EXPECT_EQ(packed, 0x00FF8000u);
}

TEST_F(DrawingStateTest, TheThinPenDrawsOnePixelAndRemembersTheWidth) {
  ChartSetPenWidth(area(), 3 * 1024);
  EXPECT_EQ(Pen().pnSize.h, 3);
  // (3 - 1) >> 1 = 1.
  EXPECT_EQ(area()->penOffsetH, 1);
  ChartBeginThinPen(area());
  EXPECT_EQ(area()->coords.thinPenDepth, -1);
  // In thin-pen mode the new width is recorded but not drawn with, and ChartEndThinPen brings it
  // into force below.
  ChartSetPenWidth(area(), 5 * 1024);
  EXPECT_EQ(Pen().pnSize.h, 1);
  EXPECT_EQ(area()->penOffsetH, 0);
  EXPECT_EQ(area()->coords.penWidth, 5 * 1024);
  ChartEndThinPen(area());
  EXPECT_EQ(Pen().pnSize.h, 5);
  EXPECT_EQ(Pen().pnSize.v, 5);
  EXPECT_EQ(area()->penOffsetV, 2);

  // At zoom 2 the width doubles; a width of 0 is one pixel.
  ChartSetZoom(area(), 2 * kFixed1);
  // 1.5 points times 2 are 3 pixels. At zoom 1 the same width would be 1 pixel.
  ChartSetPenWidth(area(), 1536);
  EXPECT_EQ(Pen().pnSize.h, 3);
  ChartSetPenWidth(area(), 0);
  EXPECT_EQ(Pen().pnSize.h, 1);

  // The line state comes back with its width, colour and pattern.
  ChartSetZoom(area(), kFixed1);
  ChartSetPenWidth(area(), 2048);
  ChartForeColorPacked(0x000000FF);
  ChartPenState saved;
  ChartSaveLineState(area(), &saved);
  // Width, colour and pattern are all changed, so that each has to come back from the saved state.
  // A width of 7000 is 7 pixels here, well away from the saved 2.
  ChartSetPenWidth(area(), 7000);
  ChartForeBlack();
  PenPatGray();
  ChartRestoreLineState(area(), saved);
  EXPECT_EQ(Pen().pnSize.h, 2);
  UInt32 packed = 0;
  ChartGetForeColorPacked(&packed);
  EXPECT_EQ(packed, 0x000000FFu);
  Pattern p;
  ChartGetPenPattern(&p);
  // The pattern saved was the solid one, and gray would not have a first row of 0xFF.
  EXPECT_EQ(p.pat[0], 0xFF);
}

TEST_F(DrawingStateTest, LineWidthsBecomeFractionsOfWholePixels) {
  // pixels is the result of ChartWidthToPixels, which may be 0, while the fraction is taken over
  // at least one pixel.
  struct Case {
    SInt16 width;
    SInt16 pixels;
    SInt16 numerator;
    SInt16 denominator;
  } cases[] = {
      {1536, 1, 3, 2},  // 1.5 pixels drawn with 1
      {2048, 2, 1, 1},  // exactly 2
      {1280, 1, 5, 4},
      {100, 0, 3, 32},  // no whole pixel: divided by one, the bits below 1/64 dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChartWidthToPixels(c.width), c.pixels) << c.width;
    const SInt32 f = ChartLineWidthFraction(area(), c.width);
    // The numerator sits in the high half and the denominator in the low half. For 1280 the ratio
    // is 1.25, its lowest fraction bit is a quarter, and the result is 5 / 4.
    EXPECT_EQ(SInt16(f >> 16), c.numerator) << c.width;
    EXPECT_EQ(SInt16(f & 0xFFFF), c.denominator) << c.width;
  }
}

// Frames in document coordinates land on the pixels of their corners, the
// pen offset taken off so a wide pen stays centred on the edge.
TEST_F(DrawingStateTest, FramesInDocumentCoordinatesDrawOnTheirCornerPixels) {
  // Reads from the current port, so it has to run while world_ is current.
  auto black = [](SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c.red == 0 && c.green == 0 && c.blue == 0;
  };
  const Rect all{0, 0, 40, 40};
  ChartSetOrigin(area(), 0, 40);  // the document's origin at the bottom left
  ChartSetPenWidth(area(), 1024);
  ChartForeBlack();
  // Top, left, bottom, right in document units. Vertical values grow upwards, so the top is the
  // larger number.
  const ChartDocRect r{30 * 1024, 5 * 1024, 10 * 1024, 25 * 1024};
  // Both ways of framing must hit the same pixels; the erase before each pass keeps the first from
  // vouching for the second.
  for (int pass = 0; pass < 2; ++pass) {
    EraseRect(&all);
    if (pass == 0) {
      ChartFrameDocRect(area(), r);
    } else {
      ChartFrameDocRectPixels(area(), r);
    }
    // Top 30 points up is pixel row 10, bottom row 30; left column 5, right 25.
    EXPECT_TRUE(black(5, 10)) << pass;
    EXPECT_TRUE(black(25, 10)) << pass;
    EXPECT_TRUE(black(25, 30)) << pass;
    EXPECT_TRUE(black(5, 30)) << pass;
    EXPECT_TRUE(black(15, 10)) << pass;
    // The inside stays white, which tells a frame from a filled rectangle.
    EXPECT_FALSE(black(15, 20)) << pass;
  }
  // A rectangle of no height is one line.
  EraseRect(&all);
  // Top and bottom are both 20 points, which is pixel row 40 - 20 = 20.
  ChartFrameDocRectPixels(area(), ChartDocRect{20 * 1024, 5 * 1024, 20 * 1024, 25 * 1024});
  EXPECT_TRUE(black(15, 20));
  EXPECT_FALSE(black(15, 21));
  // A 3-pixel pen is centred: its offset of 1 moves the drawing up and left.
  EraseRect(&all);
  ChartSetPenWidth(area(), 3 * 1024);
  ChartMoveToDoc(area(), 10 * 1024, 20 * 1024);
  // A line to its own start draws one pen-sized square. Pixel (10, 20) less the offset of 1 gives
  // columns 9 to 11 and rows 19 to 21.
  ChartLineToDoc(area(), 10 * 1024, 20 * 1024);
  EXPECT_TRUE(black(9, 19));
  EXPECT_TRUE(black(11, 21));
  EXPECT_FALSE(black(12, 22));
}

TEST_F(DrawingStateTest, ThePictureLineWidthIsALongCommentOfTheFraction) {
  const Rect frame{0, 0, 10, 10};
  PenState after{};
  const std::vector<UInt8> bytes = platform::test::RecordPictureBytes(
      frame,
      [&] {
        // A visible size first, so that the 0 checked below can come from nothing but the call.
        PenSize(3, 3);
        ChartPicLineWidth(area(), 3, 2);
        // Read inside the recording, while the port that ChartPicLineWidth drew in is still
        // current.
        GetPenState(&after);
      },
      nullptr);
  // Opcode 0x00A1 (long comment), kind 182, 4 bytes: n and d.
  const std::vector<UInt8> comment = {0x00, 0xA1, 0x00, 0xB6, 0x00, 0x04, 0x00, 0x03, 0x00, 0x02};
  // The sequence is searched for because other picture data surrounds it.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), comment.begin(), comment.end()), bytes.end());
  EXPECT_EQ(after.pnSize.h, 0);  // left at 0 x 0 for the caller to set
  // Without memory for the comment's data nothing is emitted.
  platform::sim::FailAllocationAfter(1);
  // The call has to return before it writes through the nil handle.
  ChartPicLineWidth(area(), 1, 1);
  platform::sim::FailAllocationAfter(0);
}

TEST_F(DrawingStateTest, TextStateAndClipComeBack) {
  TextFont(3);
  TextSize(14);
  TextFace(bold);
  SpaceExtra(2 * kFixed1);
  ChartTextState state;
  // The extra space is also the function's return value.
  EXPECT_EQ(ChartSaveTextState(&state), 2 * kFixed1);
  // Each of the four settings moves away from its saved value, so none can pass by staying put.
  TextFont(0);
  TextSize(9);
  TextFace(0);
  SpaceExtra(0);
  ChartRestoreTextState(state);
  EXPECT_EQ(GetPortTextFont(world_), 3);
  EXPECT_EQ(GetPortTextSize(world_), 14);
  EXPECT_EQ(GetPortTextFace(world_), bold);
  EXPECT_EQ(GetPortSpExtra(world_), 2 * kFixed1);

  const Rect small{5, 5, 10, 10};
  ClipRect(&small);
  RgnHandle saved = nullptr;
  ChartSaveClip(&saved);
  ASSERT_NE(saved, nullptr);
  const Rect all{0, 0, 40, 40};
  // Widened so that a right edge of 10 afterwards proves the small clip came back.
  ClipRect(&all);
  ChartRestoreClip(&saved);
  // The region is disposed of and the variable cleared, which makes the second restore below
  // harmless.
  EXPECT_EQ(saved, nullptr);
  RgnHandle now = NewRgn();
  GetClip(now);
  Rect bounds;
  GetRegionBounds(now, &bounds);
  EXPECT_EQ(bounds.right, 10);
  DisposeRgn(now);
  ChartRestoreClip(&saved);  // nil: nothing
}

TEST_F(DrawingStateTest, PageGeometryComesFromTheClassicRecordAt72Dpi) {
  Rect r;
  // The default paper is 792 x 612 points, with the page's corner at (0, 0) lying 18 points inside
  // it.
  ChartPaperRect(&r, nullptr);
  EXPECT_EQ(r.top, -18);
  EXPECT_EQ(r.left, -18);
  EXPECT_EQ(r.bottom, 774);
  EXPECT_EQ(r.right, 594);
  ChartPageRect(&r, nullptr);
  EXPECT_EQ(r.bottom, 756);
  EXPECT_EQ(r.right, 576);
  Fixed w = 0, h = 0;
  ChartPageSize(&w, &h, nullptr);
  EXPECT_EQ(w, 576 * kFixed1);
  EXPECT_EQ(h, 756 * kFixed1);

  // A 300 dpi record: the page and the paper scaled down, truncated.
  Handle record = NewHandleClear(120);
  auto* b = reinterpret_cast<UInt8*>(*record);
  platform::WriteBE16(b + 4, 300);
  platform::WriteBE16(b + 6, 300);
  // Top, left, bottom, right at 300 dpi: 3150 x 72 / 300 = 756 and 2400 x 72 / 300 = 576.
  const SInt16 page[] = {0, 0, 3150, 2400};
  // -75 x 72 / 300 = -18 and 3225 x 72 / 300 = 774, the same paper as the default.
  const SInt16 paper[] = {-75, -75, 3225, 2475};
  for (int i = 0; i < 4; ++i) {
    platform::WriteBE16(b + 8 + 2 * i, UInt16(page[i]));
    platform::WriteBE16(b + 16 + 2 * i, UInt16(paper[i]));
  }
  ChartPaperRect(&r, record);
  EXPECT_EQ(r.top, -18);
  EXPECT_EQ(r.bottom, 774);
  ChartPageRect(&r, record);
  EXPECT_EQ(r.right, 576);
  ChartPageSize(&w, &h, record);
  EXPECT_EQ(w, 576 * kFixed1);
  // A record with no resolution is no record.
  platform::WriteBE16(b + 4, 0);
  // A vertical resolution of 0 must lead to the default rectangle, as scaling with it would divide
  // by zero.
  ChartPageRect(&r, record);
  EXPECT_EQ(r.bottom, 756);
  ChartDisposeHandle(&record);
}

TEST_F(DrawingStateTest, BitmapsWiderThanTheirRowLimitAreRefused) {
  SInt16 rowBytes = 0;
  SInt32 size = 0;
  const Rect wide{0, -32768, 1, 32767};  // 65,535 pixels at depth 1
  // 65,534 / 16 + 1 = 4096 words are 8192 bytes, one above the limit.
  EXPECT_FALSE(ChartBitMapRowBytes(&rowBytes, &size, 1, wide));
  ASSERT_TRUE(ChartBitMapRowBytes(&rowBytes, &size, 1, Rect{0, 0, 3, 17}));
  // 17 pixels need a second 16-bit word, so 4 bytes a row and 12 for three rows.
  EXPECT_EQ(rowBytes, 4);
  EXPECT_EQ(size, 12);
  ASSERT_TRUE(ChartBitMapRowBytes(&rowBytes, &size, 32, Rect{0, 0, 1, 10}));
  // 10 pixels of 32 bits are 320 bits, or 20 words.
  EXPECT_EQ(rowBytes, 40);
  BitMap map{};
  EXPECT_FALSE(ChartNewBitMap(&map, wide));
  ASSERT_TRUE(ChartNewBitMap(&map, Rect{0, 0, 1, 16}));
  EXPECT_EQ(map.rowBytes, 2);
  ChartDisposeBitMap(&map);
  EXPECT_EQ(map.baseAddr, nullptr);
  // The base address is already nil, so disposing of the bitmap again frees nothing.
  ChartDisposeBitMap(&map);
  // Neither the refused bitmap nor the disposed one may leave a block behind.
  EXPECT_EQ(platform::sim::LivePtrCount(), 0);
}

// The engine's hit test: a 16 x 1 bitmap at the tested point turns black
// where the element draws.
TEST_F(DrawingStateTest, DrawingIntoABitmapShowsWhetherThePointWasCovered) {
  BitMap probe{};
  // Row 10, columns 12 to 27: one row of two bytes, with column 12, the tested point, in the
  // highest bit.
  ASSERT_TRUE(ChartNewBitMap(&probe, Rect{10, 12, 11, 28}));
  struct Element {
    // covering spans rows 8 to 13 and columns 8 to 13 and so includes the point; missing touches
    // neither the row nor the columns.
    Rect r;
  } covering{{8, 8, 14, 14}}, missing{{0, 30, 4, 34}};
  // The lambda captures nothing, so it converts to the plain function pointer that
  // ChartBitmapDrawProc is; the element travels through the void argument.
  auto paint = [](ChartArea*, void* element) { PaintRect(&static_cast<Element*>(element)->r); };
  ChartDrawIntoBitmap(area(), &probe, &missing, paint);
  EXPECT_EQ(platform::ReadBE16(probe.baseAddr), 0);
  ChartDrawIntoBitmap(area(), &probe, &covering, paint);
  // Read as a signed 16-bit value, the row is negative exactly when its highest bit, the tested
  // point, is black.
  EXPECT_LT(SInt16(platform::ReadBE16(probe.baseAddr)), 0);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  // Drawing happened in a temporary world, and the test's own must be current again.
  EXPECT_EQ(port, world_);
  ChartDisposeBitMap(&probe);
}

TEST_F(DrawingStateTest, DevicesAndMenuIds) {
  EXPECT_EQ(ChartDeviceColorCount(nullptr), 2);
  EXPECT_EQ(ChartDeviceColorCount(GetMainDevice()), 2147483647);
  GDHandle second = platform::sim::AddScreenDevice(Rect{0, 1024, 768, 2048});
  // 276 of the columns lie from 1024 on, against at most 124 to the left, so the second screen
  // wins.
  EXPECT_EQ(ChartBestDeviceForRect(Rect{0, 900, 100, 1300}), second);
  // Now 76 columns lie on the second screen and 124 to its left.
  EXPECT_EQ(ChartBestDeviceForRect(Rect{0, 900, 100, 1100}), GetMainDevice());
  // No screen is touched, which leads to the main device.
  EXPECT_EQ(ChartBestDeviceForRect(Rect{-500, -500, -400, -400}), GetMainDevice());
  platform::sim::ResetDevices();
  EXPECT_EQ(ChartFirstFreeMenuID(), 80);
  // No menu with these ids is in the bar; the records alone must keep 80 and 81 from being handed
  // out.
  area()->menuTracking[3] = 80;
  area()->menuTracking[25] = 81;
  EXPECT_EQ(ChartFreeMenuID(area()), 82);
  // Without an area there are no records to respect, so 80 is free again.
  EXPECT_EQ(ChartFreeMenuID(nullptr), 80);
}

}  // namespace
}  // namespace chart::test
