/*
 * Checks the chart's drawing primitives by drawing into a small white world and then reading back
 * its pixels, pen state or recorded bytes. A typical test builds a style with one of the small
 * helpers, calls a primitive, and compares the bounding box of the ink or single pixels with
 * worked numbers. The two picture tests at the end compare whole worlds with stored images.
 * Printer resolution, failing allocations and two-byte script are global hooks, so a test that
 * sets one puts it back itself. World() replaces the previous world with a blank one, so ink from
 * one case does not reach the next.
 */
#include "chart/engine/draw/ChartPrimitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "chart/base/ChartDrawingState.h"
#include "chart/engine/draw/ChartPrimitivesTestSupport.h"
#include "platform/Script.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Printing.h"
#include "platform/draw/TextMetrics.h"

namespace chart::test {
namespace {

constexpr const char* kGoldens = "chart/engine/draw/testdata/golden";
// Packed colours hold red in the low byte and blue in the third; the fill test below sees kRed
// come out as full red.
constexpr UInt32 kRed = 0x000000FF;
constexpr UInt32 kBlue = 0x00FF0000;

// The number lands in the fill's value, where 0 means background and anything else means ink, so
// the default of 10000 gives a visible line. The width is in 1024ths of a pixel: 4096 asks for 4
// pixels.
ChartLine Line(SInt16 width, UInt8 kind = 1, UInt32 color = 0, SInt16 number = 10000) {
  ChartLine l;
  l.fill.kind = kind;
  l.fill.color = SInt32(color);
  l.fill.value = number;
  l.width = width;
  return l;
}

ChartFill Fill(UInt8 kind, UInt32 color, SInt16 number) {
  ChartFill f;
  f.kind = kind;
  f.color = SInt32(color);
  f.value = number;
  return f;
}

// Builds a Pascal string: the length goes into byte 0 and the characters follow without a
// terminator. The text must therefore fit both in one length byte and in the alpha array, as
// nothing here checks it.
ChartValue Alpha(const std::string& text) {
  ChartValue v;
  v.type = kChartValueAlpha;
  v.alpha[0] = UInt8(text.size());
  std::memcpy(v.alpha + 1, text.data(), text.size());
  return v;
}

// Placement 2 is the default; placement 1 sets an uncentred label flush with the right edge of its
// box, as the measuring test shows.
ChartLabelStyle LabelStyle(UInt8 orientation, UInt8 placement = 2) {
  ChartLabelStyle s;
  s.placement = placement;
  s.orientation = orientation;
  s.textStyle.font = kTestFontFamily;
  s.textStyle.size = 12;
  s.textStyle.face = 0;
  s.textStyle.color = 0;
  return s;
}

// Whole numbers to 16.16 fixed point: Fix(32) is 32 * 65536 = 2097152.
Fixed Fix(SInt32 n) { return Fixed(n * 65536); }

using PrimitivesTest = ChartDrawingTest;

// The table pins down the rounding as well as the minimum. At 1024 to the pixel, 3072 gives 3 and
// 4096 gives 4; 1536, exactly one and a half, still gives 1, while 1792 at one and three quarters
// gives 2. Zero and negative widths take the minimum of 1.
TEST_F(PrimitivesTest, LineWidthsBecomeWholePixelsOfAtLeastOne) {
  struct Case {
    SInt16 width;
    SInt16 pixels;
  } cases[] = {{256, 1}, {767, 1}, {768, 1},  {1280, 1}, {1536, 1}, {1792, 2},
               {0, 1},   {-1, 1},  {-300, 1}, {3072, 3}, {4096, 4}, {-4096, 1}};
  World(16, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ChartLinePixelWidth(c.width), c.pixels);
    SInt16 reported = 0;
    // The width must agree in three places: the reported value, the port's pen in both directions,
    // and the offset kept in the area that centres the pen.
    ChartApplyLineStyle(area(), &reported, Line(c.width));
    EXPECT_EQ(reported, c.pixels);
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.pnSize.h, c.pixels);
    EXPECT_EQ(pen.pnSize.v, c.pixels);
    EXPECT_EQ(area()->penOffsetH, ChartPenOffset(c.pixels));
  }
}

// Three pixels is a floor and not a fixed width: 256 and 1024 are raised to 3, while 5120 keeps
// its own 5.
TEST_F(PrimitivesTest, ProbingDrawsSolidBlackLinesAtLeastThreePixelsWide) {
  struct Case {
    SInt16 width;
    SInt16 pixels;
  } cases[] = {{256, 3}, {1024, 3}, {3072, 3}, {5120, 5}};
  area()->probeMode = 1;
  area()->probeThickLines = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    World(24, 24);
    // An empty-pattern red style: probing ignores both.
    SInt16 pixels = 0;
    ChartApplyLineStyle(area(), &pixels, Line(c.width, 1, kRed, 0));
    EXPECT_EQ(pixels, c.pixels);
    // A line back to its own starting point stamps the pen once, so the width of the ink is the
    // width of the pen. The stamp is centred, so (10, 10) is black at 3 pixels and at 5.
    ChartMoveTo(area(), 10, 10);
    ChartLineTo(area(), 10, 10);
    const RGBColor p = Pixel(10, 10);
    EXPECT_EQ(p.red, 0);
    EXPECT_EQ(p.green, 0);
    EXPECT_EQ(p.blue, 0);
    const Rect ink = InkBounds();
    EXPECT_EQ(ink.right - ink.left, c.pixels);
  }
}

// A thick pen is centred on the ideal point: its offset moves every point
// up and left by (1 - width) >> 1.
TEST_F(PrimitivesTest, ThickPensAreCentredOnTheirPoints) {
  // The shift rounds downwards: for width 4, (1 - 4) >> 1 is -3 >> 1, which is -2. A point at 10
  // then inks columns 8 to 11, and the right edge is 10 - 2 + 4 = 12.
  struct Case {
    SInt16 width;
    SInt16 offset;
  } cases[] = {{1, 0}, {2, -1}, {3, -1}, {4, -2}, {5, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    World(24, 24);
    ChartPenSize(area(), c.width, c.width);
    EXPECT_EQ(area()->penOffsetH, c.offset);
    EXPECT_EQ(area()->penOffsetV, c.offset);
    ChartMoveTo(area(), 10, 12);
    ChartLineTo(area(), 10, 12);
    const Rect ink = InkBounds();
    EXPECT_EQ(ink.left, 10 + c.offset);
    EXPECT_EQ(ink.top, 12 + c.offset);
    EXPECT_EQ(ink.right, 10 + c.offset + c.width);
  }
  // The saved pen brings its offsets back with it.
  ChartPenSize(area(), 4, 2);
  ChartSavedPen saved;
  ChartSavePenState(area(), &saved);
  // A 1-pixel pen has offsets of 0, so the -2 and -1 below can come from the saved pen alone: (1 -
  // 4) >> 1 across and (1 - 2) >> 1 down.
  ChartPenSize(area(), 1, 1);
  ChartRestorePenState(area(), saved);
  EXPECT_EQ(area()->penOffsetH, -2);
  EXPECT_EQ(area()->penOffsetV, -1);
}

TEST_F(PrimitivesTest, PlainFillsPaintTheBackgroundForZeroAndInkForAnyOtherNumber) {
  struct Case {
    UInt8 kind;
    SInt16 number;
    bool ink;      // the style's colour
    bool painted;  // anything at all
  } cases[] = {
      {1, 0, false, true}, {1, 10000, true, true}, {1, 7, true, true}, {0, 10000, false, false}};
  const RGBColor green{0, 0xFFFF, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    World(16, 16);
    // Set after World() has erased to white, so that three outcomes can be told apart at one
    // pixel: ink has red full and green 0, background has red 0 and green full, and an untouched
    // pixel has both full.
    RGBBackColor(&green);
    ChartFillRectStyled(area(), Rect{2, 2, 10, 10}, Fill(c.kind, kRed, c.number));
    const RGBColor p = Pixel(5, 5);
    if (!c.painted) {
      EXPECT_EQ(p.green, 0xFFFF);
      EXPECT_EQ(p.red, 0xFFFF);  // still the white of the world
    } else if (c.ink) {
      EXPECT_EQ(p.red, 0xFFFF);
      EXPECT_EQ(p.green, 0);
    } else {
      EXPECT_EQ(p.red, 0);
      EXPECT_EQ(p.green, 0xFFFF);
    }
  }
}

// A frame runs through the rectangle's own right and bottom, so a 1-pixel
// frame covers one more column and row than the rectangle.
TEST_F(PrimitivesTest, FramesReachTheRightAndBottomCoordinates) {
  World(24, 24);
  // Rect lists top, left, bottom, right, so this one spans rows 4 to 14 and columns 3 to 12.
  // InkBounds gives the edge after the last inked pixel, hence 15 and 13 below.
  ChartFrameRectStyled(area(), Rect{4, 3, 14, 12}, Line(256));
  const Rect ink = InkBounds();
  EXPECT_EQ(ink.top, 4);
  EXPECT_EQ(ink.left, 3);
  EXPECT_EQ(ink.bottom, 15);
  EXPECT_EQ(ink.right, 13);
  EXPECT_FALSE(Ink(7, 8));  // hollow
  // The swatch frame stops at 4 pixels.
  World(24, 24);
  // At 1024 to the pixel, 9000 would come to nearly 9 pixels. The pen keeps the width it drew
  // with, so the limit can be read from it afterwards.
  ChartFrameSwatchStyled(area(), Rect{8, 8, 16, 16}, Line(9000));
  PenState pen;
  GetPenState(&pen);
  EXPECT_EQ(pen.pnSize.h, 4);
  // Kind 0 draws nothing.
  World(24, 24);
  ChartFrameRectStyled(area(), Rect{4, 4, 14, 14}, Line(256, 0));
  // InkBounds returns a zero rectangle for a blank world, and one inked pixel would make right at
  // least 1, so this single check shows that nothing was drawn.
  EXPECT_EQ(InkBounds().right, 0);
}

// With a line height of 13, the two-byte character and the A make two lines, 26, although the text
// is three bytes long. Three single-byte letters make 39.
TEST_F(PrimitivesTest, AStackedTwoByteCharacterTakesOneLine) {
  World(32, 48);
  // The script setting is global, so it is switched off again right after the call; the Roman text
  // below has to be read byte by byte.
  platform::sim::SetDoubleByteScript(true);
  const UInt8 text[] = {0x82, 0xA0, 'A'};
  const SInt16 height = ChartDrawStackedText(area(), 2, Fix(16), 9, 13, 3, text);
  platform::sim::SetDoubleByteScript(false);
  EXPECT_EQ(height, 26);
  const UInt8 roman[] = {'A', 'B', 'C'};
  EXPECT_EQ(ChartDrawStackedText(area(), 2, Fix(16), 9, 13, 3, roman), 39);
}

// "BBBBBBBB" is 40 pixels of the test font at 12 (each B 5 wide).
TEST_F(PrimitivesTest, RotatedTextMeasuresItsLineAcrossAndTwoMorePixelsAlong) {
  World(64, 64);
  ApplyTestStyle();
  const std::string text = "BBBBBBBB";
  ASSERT_EQ(TextWidth(text.data(), 0, SInt16(text.size())), 40);
  for (UInt8 orientation : {kChartLabelReadsDown, kChartLabelReadsUp}) {
    SCOPED_TRACE(int(orientation));
    World(64, 64);
    ApplyTestStyle();
    Rect measured;
    ChartDrawValueText(area(), false, LabelStyle(orientation), Rect{0, 0, 64, 64}, kChartNoMaxWidth,
                       Fix(32), Fix(32), 9, 12, Alpha(text), &measured);
    // Measured, the label is 12 across, its line height, and 42 along, the text's 40 and 2 more.
    // Centred on 32 it begins 21 above, at 11.
    EXPECT_EQ(measured.right - measured.left, 12);
    EXPECT_EQ(measured.bottom - measured.top, 42);
    EXPECT_EQ(measured.top, 32 - 21);
    EXPECT_EQ(InkBounds().right, 0);  // measuring draws nothing
    Rect drawn;
    ChartDrawValueText(area(), true, LabelStyle(orientation), Rect{0, 0, 64, 64}, kChartNoMaxWidth,
                       Fix(32), Fix(32), 9, 12, Alpha(text), &drawn);
    // Drawing reports 44 along where measuring reported 42, both on the same left edge. Code that
    // compares the two rectangles has to allow for that.
    EXPECT_EQ(drawn.bottom - drawn.top, 44);
    EXPECT_EQ(drawn.left, measured.left);
    const Rect ink = InkBounds();
    EXPECT_GT(ink.bottom - ink.top, 30);
    EXPECT_LE(ink.right - ink.left, 12);
    // The 44 pixels lie evenly about the centre, so the ink must stay between 10 and 54.
    EXPECT_GE(ink.top, 32 - 22);
    EXPECT_LE(ink.bottom, 32 + 22);
  }
}

TEST_F(PrimitivesTest, PrintingBuildsRotatedTextAtThePrintersResolution) {
  area()->outputKind = 3;
  struct Case {
    double resolution;
    OSStatus error;
    SInt16 expected;
  } cases[] = {
      {600, noErr, 600}, {300, noErr, 300}, {72, noErr, 72}, {0, -1, 360}, {1e9, noErr, 360}};
  for (const Case& c : cases) {
    // The two figures differ on purpose: the expected answers follow the first, not the half-size
    // second. A failing call, or a figure as absurd as 1e9, falls back to 360.
    platform::draw::SetPrinterResolutionForTests(c.resolution, c.resolution / 2, c.error);
    EXPECT_EQ(ChartTextResolution(area()), c.expected);
  }
  platform::draw::SetPrinterResolutionForTests(600, 600);
  World(64, 64);
  ApplyTestStyle();
  const std::string text = "BBBBBBBB";
  // 44 pixels along at 600 dpi: 366 bitmap pixels, 43 back at 72 dpi.
  const SInt16 h = ChartDrawRotatedText(area(), 1, Fix(32), Fix(32), 9, 42, 12, SInt16(text.size()),
                                        reinterpret_cast<const UInt8*>(text.data()));
  // Each conversion drops its fraction. The 42 passed in and 2 more make 44; 44 * 600 / 72 is
  // 366.67, taken as 366, and 366 * 72 / 600 is 43.92, returned as 43.
  EXPECT_EQ(h, 43);
  const Rect ink = InkBounds();
  EXPECT_GT(ink.bottom - ink.top, 30);
  EXPECT_LE(ink.right - ink.left, 12);
  // Out of printing the screen's 72 dpi holds whatever the printer says.
  area()->outputKind = 0;
  EXPECT_EQ(ChartTextResolution(area()), 72);
  // The fixture's TearDown makes no call to reset printing, so a test that sets a printer
  // resolution resets it before it ends.
  platform::draw::ResetPrintingForTests();
}

TEST_F(PrimitivesTest, RotatedTextWithoutABitmapDrawsNothing) {
  const std::string text = "BBBBBBBB";
  const auto* bytes = reinterpret_cast<const UInt8*>(text.data());
  // A row over 8191 bytes: 8000 pixels along at 600 dpi.
  area()->outputKind = 3;
  platform::draw::SetPrinterResolutionForTests(600, 600);
  World(32, 32);
  ApplyTestStyle();
  // 8000 pixels at 600 dpi are about 66,666 bits, some 8333 bytes in a row and so over the limit.
  // The call answers 0, its result when nothing could be drawn.
  EXPECT_EQ(ChartDrawRotatedText(area(), 0, Fix(16), Fix(16), 9, 8000, 12, 8, bytes), 0);
  EXPECT_EQ(InkBounds().right, 0);
  platform::draw::ResetPrintingForTests();
  area()->outputKind = 0;
  // No memory for the source, then for the turned bitmap: nothing drawn,
  // nothing kept.
  for (SInt32 failing : {1, 3}) {
    SCOPED_TRACE(failing);
    World(32, 64);
    ApplyTestStyle();
    // Counted after the world and the style are set up, so that a difference at the end belongs to
    // the rotated text call and not to the fixture.
    const SInt32 pointers = platform::sim::LivePtrCount();
    const SInt32 handles = platform::sim::LiveHandleCount();
    platform::sim::FailAllocationAfter(failing);
    const SInt16 h = ChartDrawRotatedText(area(), 0, Fix(16), Fix(32), 9, 40, 12, 8, bytes);
    // Failure is switched off before the checks and before the next case, whose World() needs its
    // allocation to succeed.
    platform::sim::FailAllocationAfter(0);
    if (failing == 1) {
      EXPECT_EQ(h, 0);  // the source bitmap itself
    }
    // Failing at the third allocation is not required to give 0; where it does, the world must
    // still be blank. The counts below must match in either case.
    if (h == 0) {
      EXPECT_EQ(InkBounds().right, 0);
    }
    EXPECT_EQ(platform::sim::LivePtrCount(), pointers);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  }
}

TEST_F(PrimitivesTest, QuarterTurnsMoveEachBitWhereTheDirectionSays) {
  BitMap source{};
  ASSERT_TRUE(ChartNewBitMap(&source, Rect{0, 0, 3, 5}));  // 5 wide, 3 high
  // The leftmost pixel of a byte is its high bit: x = 4 is 0x80 >> 4, or 0x08. Masking rowBytes
  // with 0x3FFF strips the flag bits QuickDraw keeps at its top, which would otherwise spoil the
  // row offset.
  auto set = [](BitMap& m, SInt32 x, SInt32 y) {
    auto* row = reinterpret_cast<UInt8*>(m.baseAddr) + y * (m.rowBytes & 0x3FFF);
    row[x >> 3] |= UInt8(0x80 >> (x & 7));
  };
  auto test = [](const BitMap& m, SInt32 x, SInt32 y) {
    const auto* row = reinterpret_cast<const UInt8*>(m.baseAddr) + y * (m.rowBytes & 0x3FFF);
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
  };
  set(source, 0, 0);
  set(source, 4, 2);
  BitMap up{};
  BitMap down{};
  ASSERT_TRUE(ChartRotateBitsUp(source, &up));
  ASSERT_TRUE(ChartRotateBitsDown(source, &down));
  // A quarter turn swaps the sides, so the source of 5 by 3 becomes 3 wide and 5 high either way.
  for (const BitMap* m : {&up, &down}) {
    EXPECT_EQ(m->bounds.right, 3);
    EXPECT_EQ(m->bounds.bottom, 5);
  }
  // Up: (x, y) to (y, width - 1 - x); down: (x, y) to (height - 1 - y, x).
  EXPECT_TRUE(test(up, 0, 4));
  // The second bit, (4, 2) in the source, goes up to (2, 5 - 1 - 4) = (2, 0) and down to (3 - 1 -
  // 2, 4) = (0, 4).
  EXPECT_TRUE(test(up, 2, 0));
  EXPECT_TRUE(test(down, 2, 0));
  EXPECT_TRUE(test(down, 0, 4));
  EXPECT_FALSE(test(up, 0, 0));
  ChartDisposeBitMap(&source);
  ChartDisposeBitMap(&up);
  ChartDisposeBitMap(&down);
}

TEST_F(PrimitivesTest, WrappedLabelsUseTextEditOnlyWhenWiderThanTheMaximum) {
  const std::string text = "BBBB BBBB BBBB";
  // Narrower than the maximum: the very pixels of a plain DrawText.
  GWorldPtr plain = World(96, 48);
  (void)plain;
  ApplyTestStyle();
  // The baseline is the box's top of 4 plus the ascent of 9 that the label call gets below, so
  // both texts should stand in the same place.
  MoveTo(4, 4 + 9);
  DrawText(text.data(), 0, SInt16(text.size()));
  const Rect expected = InkBounds();
  World(96, 48);
  ApplyTestStyle();
  Rect extent;
  ChartDrawValueText(area(), true, LabelStyle(kChartLabelWrapped), Rect{4, 4, 40, 90}, 200,
                     kChartNoCentre, kChartNoCentre, 9, 13, Alpha(text), &extent);
  const Rect drawn = InkBounds();
  // A Rect is four 16-bit fields with no padding, so comparing its bytes compares the four edges.
  EXPECT_EQ(std::memcmp(&drawn, &expected, sizeof(Rect)), 0);
  EXPECT_EQ(extent.bottom - extent.top, 13);
  // Wider: wrapped into maximum - 6 and as high as its lines.
  World(96, 64);
  ApplyTestStyle();
  ChartDrawValueText(area(), true, LabelStyle(kChartLabelWrapped), Rect{4, 4, 60, 90}, 40,
                     kChartNoCentre, kChartNoCentre, 9, 13, Alpha(text), &extent);
  // The width is the maximum of 40 less 6. Each BBBB is 20 wide and two of them with a space
  // exceed 34, so the text breaks into at least two lines of 13.
  EXPECT_EQ(extent.right - extent.left, 34);
  EXPECT_GE(extent.bottom - extent.top, 2 * 13);
  EXPECT_LE(InkBounds().right, extent.right);
}

TEST_F(PrimitivesTest, MeasuringALabelGivesTheRectangleDrawingUses) {
  struct Case {
    UInt8 orientation;
    UInt8 placement;
    bool centred;
  } cases[] = {{kChartLabelHorizontal, 2, true},  {kChartLabelHorizontal, 1, false},
               {kChartLabelHorizontal, 2, false}, {kChartLabelStacked, 2, false},
               {kChartLabelStaggered, 2, true},   {kChartLabelReadsUp, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.orientation) * 10 + c.placement);
    World(96, 96);
    ApplyTestStyle();
    // kChartNoCentre leaves the position to the box and the placement; with a centre given, the
    // label goes around that point instead.
    const Fixed ch = c.centred ? Fix(48) : kChartNoCentre;
    const Fixed cv = c.centred ? Fix(30) : kChartNoCentre;
    const Rect box{10, 10, 90, 80};
    Rect measured;
    ChartDrawValueText(area(), false, LabelStyle(c.orientation, c.placement), box, kChartNoMaxWidth,
                       ch, cv, 9, 13, Alpha("Q7 ab"), &measured);
    EXPECT_EQ(InkBounds().right, 0);
    Rect drawn;
    ChartDrawValueText(area(), true, LabelStyle(c.orientation, c.placement), box, kChartNoMaxWidth,
                       ch, cv, 9, 13, Alpha("Q7 ab"), &drawn);
    EXPECT_EQ(measured.top, drawn.top);
    EXPECT_EQ(measured.left, drawn.left);
    EXPECT_EQ(measured.right, drawn.right);
    // The bottom is left out for rotated text, which reports two pixels more along when drawn than
    // when measured, 44 against 42 in the rotation test.
    if (c.orientation != kChartLabelReadsUp) {
      EXPECT_EQ(measured.bottom, drawn.bottom);
    }
    if (c.placement == 1 && !c.centred) {
      EXPECT_EQ(measured.right, box.right);
    }
    const Rect ink = InkBounds();
    // Glyphs may reach one pixel beyond their extent on either side, which is allowed for here.
    EXPECT_GE(ink.left, drawn.left - 1);
    EXPECT_LE(ink.right, drawn.right + 1);
  }
  // No text: an empty extent and nothing drawn.
  World(32, 32);
  // Starts out non-empty, so that the zeros checked below must have been written by the call.
  Rect none{1, 1, 5, 5};
  ChartDrawValueText(area(), true, LabelStyle(0), Rect{0, 0, 32, 32}, kChartNoMaxWidth,
                     kChartNoCentre, kChartNoCentre, 9, 13, Alpha(""), &none);
  EXPECT_EQ(none.bottom, 0);
  EXPECT_EQ(none.right, 0);
}

TEST_F(PrimitivesTest, RecordedPicturesCarryTheLineWidthAndTextComments) {
  area()->recordingPicture = 1;
  const Rect frame{0, 0, 64, 64};
  const std::vector<UInt8> lines = platform::test::RecordPictureBytes(frame, [&] {
    ChartFrameRectStyled(area(), Rect{4, 4, 20, 20}, Line(1280));
  });
  // A styled line leaves two comments of kind 182: one for its own width before drawing and one
  // that sets the width back afterwards.
  EXPECT_EQ(PictureCommentKinds(lines), (std::vector<SInt16>{182, 182}));
  // The last says 1/1, and the pen is back to 1 x 1.
  const std::vector<UInt8> oneToOne = {0x00, 0xA1, 0x00, 0xB6, 0x00, 0x04, 0x00, 0x01, 0x00, 0x01};
  EXPECT_NE(std::search(lines.begin(), lines.end(), oneToOne.begin(), oneToOne.end()), lines.end());

  const std::string text = "Chart";
  const auto* bytes = reinterpret_cast<const UInt8*>(text.data());
  struct Case {
    SInt16 saveFileRef;
    UInt8 outputKind;
    std::vector<SInt16> comments;
  } cases[] = {{1, 0, {150, 154, 151}}, {0, 3, {150, 154, 151}}, {0, 0, {}}};
  // Being in a recording is not enough for the text comments: recordingPicture stays 1 throughout,
  // yet the last case, with neither a save file nor printing, expects none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saveFileRef * 10 + c.outputKind);
    area()->saveFileRef = c.saveFileRef;
    area()->outputKind = c.outputKind;
    const std::vector<UInt8> rotated = platform::test::RecordPictureBytes(frame, [&] {
      TextFont(kTestFontFamily);
      TextSize(12);
      ChartDrawRotatedText(area(), 1, Fix(32), Fix(32), 9, 30, 12, 5, bytes);
    });
    EXPECT_EQ(PictureCommentKinds(rotated), c.comments);
  }
  // The TextBegin data: left, no flip, 270 degrees, one line, 270 as Fixed.
  area()->saveFileRef = 1;
  area()->outputKind = 0;
  const std::vector<UInt8> begun = platform::test::RecordPictureBytes(
      frame, [&] { ChartDrawRotatedText(area(), 1, Fix(32), Fix(32), 9, 30, 12, 5, bytes); });
  const std::vector<UInt8> textBegin = {0x00, 0xA1, 0x00, 0x96, 0x00, 0x0C, 0x01, 0x00,
                                        0x01, 0x0E, 0x01, 0x00, 0x01, 0x0E, 0x00, 0x00};
  EXPECT_NE(std::search(begun.begin(), begun.end(), textBegin.begin(), textBegin.end()),
            begun.end());
}

// The drawing of each fill and line kind, in a 32-bit and a 1-bit world.
TEST_F(PrimitivesTest, FillsAndLinesOfEveryKindMatchTheirGoldens) {
  struct Case {
    SInt16 depth;
    const char* golden;
  } cases[] = {{32, "chart-styles-32-bit"}, {1, "chart-styles-1-bit"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    GWorldPtr world = World(80, 48, c.depth);
    ChartFillRectStyled(area(), Rect{4, 4, 20, 20}, Fill(1, kRed, 10000));
    ChartFill pattern = Fill(2, kBlue, 0);
    const UInt8 checks[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    std::memcpy(pattern.pattern, checks, 8);
    ChartFillRectStyled(area(), Rect{4, 24, 20, 40}, pattern);
    ChartFillRectStyled(area(), Rect{4, 44, 20, 60}, Fill(1, kRed, 0));
    Pattern solid;
    // The parallelogram calls take no style of their own. This call hands back the pattern the
    // fill needs, so it has to come first; the frame after it uses the pen as it stands.
    ChartApplyFillStyle(area(), Fill(1, kBlue, 10000), &solid);
    ChartFillParallelogram(area(), Point{20, 62}, Point{4, 62}, 12, -3, solid);
    ChartFrameParallelogram(area(), Point{20, 62}, Point{4, 62}, 12, -3);
    ChartFrameRectStyled(area(), Rect{26, 4, 42, 20}, Line(256, 1, kRed));
    ChartFrameRectStyled(area(), Rect{26, 26, 42, 42}, Line(2048, 1, kBlue));
    // A line can carry a pattern as a fill does: kind 2 with the same checks, here 4 pixels wide
    // so that the pattern shows.
    ChartLine patterned = Line(4096, 2, 0);
    std::memcpy(patterned.fill.pattern, checks, 8);
    ChartFrameRectStyled(area(), Rect{27, 50, 41, 74}, patterned);
    platform::draw::test::ExpectPortMatchesGolden(world, c.golden, kGoldens);
  }
}

TEST_F(PrimitivesTest, StackedAndRotatedTextMatchTheirGolden) {
  GWorldPtr world = World(72, 64);
  ApplyTestStyle();
  const std::string stacked = "Q7";
  // The three texts stand side by side around columns 8, 30 and 52; at 13 pixels a line the two
  // rotated labels stay clear of each other.
  ChartDrawStackedText(area(), 4, Fix(8), 9, 13, 2, reinterpret_cast<const UInt8*>(stacked.data()));
  Rect extent;
  ChartDrawValueText(area(), true, LabelStyle(kChartLabelReadsDown), Rect{0, 0, 64, 72},
                     kChartNoMaxWidth, Fix(30), Fix(32), 9, 13, Alpha("Chart"), &extent);
  ChartDrawValueText(area(), true, LabelStyle(kChartLabelReadsUp), Rect{0, 0, 64, 72},
                     kChartNoMaxWidth, Fix(52), Fix(32), 9, 13, Alpha("Chart"), &extent);
  platform::draw::test::ExpectPortMatchesGolden(world, "chart-stacked-rotated-text", kGoldens);
}

}  // namespace
}  // namespace chart::test
