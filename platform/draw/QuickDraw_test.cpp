/*
 * Draws through the public port calls and then reads back the draw log, the pen, the clip or the
 * update region to check what the standard bottlenecks received. A typical test makes a port,
 * makes it current with SetPort, sets its state, draws, and takes the log as a copy, so later
 * drawing needs a fresh PortDrawLog call. The current port is shared state, so SetPort has to come
 * before any pen, clip, text or shape call. Ports are left for the fixture to dispose of, while
 * regions made with NewRgn are released by the test that made them.
 */
#include "platform/draw/QuickDraw.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/Events.h"
#include "platform/ProcessGlobals.h"
#include "platform/draw/TextMetrics.h"

namespace {

class QuickDrawTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so ports made inline and never named, as in
  // SetPort(CreateNewPort()), do not leak into the next test, and neither does the current port.
  void TearDown() override { platform::sim::ResetPorts(); }
};

// Taking const references lets a braced temporary be compared, which EqualRect's pointer
// parameters would not accept directly.
bool SameRect(const Rect& a, const Rect& b) { return EqualRect(&a, &b); }

TEST_F(QuickDrawTest, StandardBottleneckRecordsShapeWithPenAndClip) {
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  PortSize(120, 80);
  PenSize(3, 2);
  Pattern gray = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  PenPat(&gray);
  PenMode(patXor);
  // Rect order is top, left, bottom, right, while PortSize takes width first: 0, 0, 80, 120 is
  // therefore the whole 120 by 80 port.
  const Rect clip{0, 0, 80, 120};
  ClipRect(&clip);
  const Rect shape{10, 20, 30, 60};
  FrameRoundRect(&shape, 16, 12);
  // Changing the pen between the two frames shows that each log entry holds its own copy of the
  // pen: entry 0 must still report 3 by 2 and patXor afterwards.
  PenNormal();
  FrameRect(&shape);
  const auto log = platform::sim::PortDrawLog(port);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, platform::sim::DrawKind::kRoundRect);
  EXPECT_EQ(log[0].verb, kQDGrafVerbFrame);
  EXPECT_TRUE(SameRect(log[0].rect, shape));
  EXPECT_EQ(log[0].ovalWidth, 16);
  EXPECT_EQ(log[0].ovalHeight, 12);
  EXPECT_EQ(log[0].pen.pnSize.h, 3);
  EXPECT_EQ(log[0].pen.pnSize.v, 2);
  EXPECT_EQ(log[0].pen.pnMode, patXor);
  EXPECT_EQ(log[0].pen.pnPat.pat[0], 0xAA);
  ASSERT_EQ(log[0].clip.size(), 1u);
  EXPECT_TRUE(SameRect(log[0].clip[0], clip));
  EXPECT_EQ(log[1].kind, platform::sim::DrawKind::kRect);
  EXPECT_EQ(log[1].pen.pnSize.h, 1);
  Pattern black;
  EXPECT_EQ(std::memcmp(log[1].pen.pnPat.pat, GetQDGlobalsBlack(&black)->pat, 8), 0);
  EXPECT_EQ(log[1].pen.pnMode, patCopy);
}

std::vector<SInt16> gCustomOvals;
void CustomRRect(GrafVerb verb, const Rect* r, SInt16 ow, SInt16 oh) {
  gCustomOvals.push_back(ow);
  // StdRRect does the logging, so without this call the port's log would hold one entry instead of
  // the two expected.
  StdRRect(verb, r, ow, oh);  // passed on to the standard one
}

TEST_F(QuickDrawTest, InstalledBottlenecksSeeEveryCall) {
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  CQDProcs procs;
  // Fills every slot first, so replacing rRectProc alone leaves FrameRect on its standard path.
  // The port keeps a pointer to this local record, which must stay alive until the null call below
  // uninstalls it.
  SetStdCProcs(&procs);
  procs.rRectProc = CustomRRect;
  SetPortGrafProcs(port, &procs);
  EXPECT_EQ(GetPortGrafProcs(port), &procs);
  gCustomOvals.clear();
  const Rect r{0, 0, 10, 10};
  FrameRoundRect(&r, 7, 7);
  FrameRect(&r);  // the standard rectangle procedure was kept
  EXPECT_EQ(gCustomOvals, std::vector<SInt16>{7});
  EXPECT_EQ(platform::sim::PortDrawLog(port).size(), 2u);
  SetPortGrafProcs(port, nullptr);
  FrameRoundRect(&r, 7, 7);
  EXPECT_EQ(gCustomOvals.size(), 1u);
}

TEST_F(QuickDrawTest, ClipSaveAndRestoreRoundTrips) {
  SetPort(CreateNewPort());
  RgnHandle saved = NewRgn();
  RgnHandle now = NewRgn();
  GetClip(saved);
  Rect wide;
  GetRegionBounds(saved, &wide);
  // The bounds are the full SInt16 range, the widest rectangle the coordinates can express.
  EXPECT_TRUE(SameRect(wide, Rect{-32768, -32768, 32767, 32767}));  // a new port clips nothing
  const Rect small{5, 5, 15, 25};
  ClipRect(&small);
  GetClip(now);
  Rect got;
  EXPECT_TRUE(SameRect(*GetRegionBounds(now, &got), small));
  SetClip(saved);
  GetClip(now);
  EXPECT_TRUE(EqualRgn(now, saved));
  DisposeRgn(saved);
  DisposeRgn(now);
}

TEST_F(QuickDrawTest, TheCurrentPortBelongsToTheProcess) {
  CGrafPtr a = CreateNewPort();
  CGrafPtr b = CreateNewPort();
  SetPort(a);
  platform::ProcessGlobals first;
  platform::SaveProcessGlobals(&first);
  SetPort(b);
  platform::ProcessGlobals second;
  // The first snapshot holds a and this one holds b, so restoring them in turn acts out two
  // process switches.
  platform::SaveProcessGlobals(&second);
  platform::RestoreProcessGlobals(first);
  GrafPtr current = nullptr;
  GetPort(&current);
  EXPECT_EQ(current, a);
  // A port disposed while its process was away is not put back.
  DisposePort(b);
  platform::RestoreProcessGlobals(second);
  GetPort(&current);
  EXPECT_EQ(current, nullptr);
}

TEST_F(QuickDrawTest, CallsWithoutAPortDoNothingAndThePictureFlagIsPerPort) {
  SetPort(nullptr);
  const Rect r{0, 0, 10, 10};
  PenSize(4, 4);
  ClipRect(&r);
  FrameRoundRect(&r, 16, 16);  // no port: nothing to crash on
  CGrafPtr port = CreateNewPort();
  EXPECT_FALSE(IsPortPictureBeingDefined(port));
  platform::SetPortPictureBeingDefined(port, true);
  EXPECT_TRUE(IsPortPictureBeingDefined(port));
  EXPECT_FALSE(IsPortPictureBeingDefined(CreateNewPort()));
  EXPECT_TRUE(platform::sim::PortDrawLog(port).empty());
}

TEST_F(QuickDrawTest, DrawLogIsBounded) {
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  // 300 frames go into a log that keeps 256, and the oldest 300 - 256 = 44 are dropped. Each
  // rectangle's top is its loop index, so the survivors run from 44 to 299.
  for (SInt16 i = 0; i < 300; ++i) {
    const Rect r{i, 0, SInt16(i + 1), 1};
    FrameRect(&r);
  }
  const auto log = platform::sim::PortDrawLog(port);
  ASSERT_EQ(log.size(), 256u);
  EXPECT_EQ(log.back().rect.top, 299);
  EXPECT_EQ(log.front().rect.top, 44);
}

std::vector<std::string> gCustomTexts;
void CustomText(SInt16 byteCount, const void* textBuf, Point, Point) {
  // The byte count sets the length because the run is not null-terminated: two bytes of "xxHello"
  // must give "xx". Nothing is passed on to StdText, so the port's log does not grow.
  gCustomTexts.emplace_back(static_cast<const char*>(textBuf), size_t(byteCount));
}

TEST_F(QuickDrawTest, DrawTextRecordsTheTextOnItsBaselineAndAdvancesThePen) {
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  TextFont(1);
  TextSize(12);
  TextFace(bold);
  TextMode(srcCopy);
  MoveTo(10, 40);
  const char text[] = "xxHello";
  DrawText(text, 2, 5);  // from the third byte
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 width = TextWidth(text, 2, 5);
  ASSERT_GT(width, 0);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 10 + width);
  EXPECT_EQ(pen.v, 40);
  const auto log = platform::sim::PortDrawLog(port);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, platform::sim::DrawKind::kText);
  EXPECT_EQ(log[0].text, "Hello");
  EXPECT_EQ(log[0].pen.pnLoc.h, 10);
  EXPECT_EQ(log[0].pen.pnLoc.v, 40);
  // The box hangs on the baseline at v = 40: ascent above it, descent below, and from the starting
  // pen position across the measured width.
  EXPECT_TRUE(SameRect(log[0].rect, Rect{SInt16(40 - info.ascent), 10, SInt16(40 + info.descent),
                                         SInt16(10 + width)}));
  EXPECT_EQ(log[0].textState.font, 1);
  EXPECT_EQ(log[0].textState.size, 12);
  EXPECT_EQ(log[0].textState.face, bold);
  EXPECT_EQ(log[0].textState.mode, srcCopy);
  // Making another port does not make it current, so the calls below still act on the first one.
  EXPECT_EQ(GetPortTextMode(CreateNewPort()), srcOr);  // a new port draws only the glyphs

  // Nothing for an empty run; the pen stays.
  DrawText(text, 0, 0);
  GetPen(&pen);
  EXPECT_EQ(pen.h, 10 + width);
  EXPECT_EQ(platform::sim::PortDrawLog(port).size(), 1u);

  // An installed text bottleneck sees the run instead; the pen still moves.
  CQDProcs procs;
  SetStdCProcs(&procs);
  procs.textProc = CustomText;
  SetPortGrafProcs(port, &procs);
  gCustomTexts.clear();
  DrawText(text, 0, 2);
  EXPECT_EQ(gCustomTexts, std::vector<std::string>{"xx"});
  EXPECT_EQ(platform::sim::PortDrawLog(port).size(), 1u);
  GetPen(&pen);
  // CustomText never touches the pen, so this advance comes from DrawText itself, whichever
  // bottleneck is installed.
  EXPECT_EQ(pen.h, 10 + width + TextWidth(text, 0, 2));
}

TEST_F(QuickDrawTest, EraseRectGoesThroughTheRectangleBottleneck) {
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  const Rect r{2, 3, 20, 30};
  EraseRect(&r);
  const auto log = platform::sim::PortDrawLog(port);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, platform::sim::DrawKind::kRect);
  EXPECT_EQ(log[0].verb, kQDGrafVerbErase);
  EXPECT_TRUE(SameRect(log[0].rect, r));
}

TEST_F(QuickDrawTest, ScrollRectRecordsTheMoveAndAnswersTheUncoveredPart) {
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  const Rect r{0, 0, 100, 200};  // top, left, bottom, right
  struct Case {
    SInt16 dh, dv;
    // A strip is as thick as the distance moved, on the side the pixels left: up 12 in a height of
    // 100 uncovers rows 88 to 100, left 30 in a width of 200 uncovers columns 170 to 200.
    Rect uncovered;  // bounds of the update region; empty: none
  } cases[] = {
      {0, -12, Rect{88, 0, 100, 200}},   // up one line: the bottom strip
      {0, 12, Rect{0, 0, 12, 200}},      // down: the top strip
      {-30, 0, Rect{0, 170, 100, 200}},  // left: the right strip
      {0, -100, Rect{0, 0, 100, 200}},   // the whole height: everything
      {0, 0, Rect{0, 0, 0, 0}},          // no move: nothing
  };
  // One region serves every case, so ScrollRect has to replace its contents; adding to them would
  // leave strips from earlier cases in the bounds.
  RgnHandle update = NewRgn();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dh << "," << c.dv);
    // Clearing per case lets the size check below expect exactly one entry, which holds for the
    // zero move as well.
    platform::sim::ClearPortDrawLog(port);
    ScrollRect(&r, c.dh, c.dv, update);
    Rect got;
    GetRegionBounds(update, &got);
    if (EmptyRect(&c.uncovered)) {
      EXPECT_TRUE(EmptyRgn(update));
    } else {
      EXPECT_TRUE(SameRect(got, c.uncovered));
      EXPECT_TRUE(IsRegionRectangular(update));
    }
    const auto log = platform::sim::PortDrawLog(port);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, platform::sim::DrawKind::kScrollRect);
    EXPECT_TRUE(SameRect(log[0].rect, r));
    EXPECT_EQ(log[0].scrollH, c.dh);
    EXPECT_EQ(log[0].scrollV, c.dv);
  }
  // Without a port nothing moves and the region is emptied.
  SetPort(nullptr);
  ScrollRect(&r, 0, -12, update);
  EXPECT_TRUE(EmptyRgn(update));
  DisposeRgn(update);
}

}  // namespace
