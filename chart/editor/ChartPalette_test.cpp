// The strip of an area: the buttons' places with and without the chart
// button, hit tests of enabled and disabled tools, selecting and disabling
// tools, tips shown once after the mouse rests 20 ticks, the nested busy
// cursor, and the palette's golden with a pressed and a disabled tool.
#include "chart/editor/ChartPalette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartView.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "framework/system/ScriptedHostForTests.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Windows.h"

namespace {

constexpr const char* kPaletteGoldens = "chart/editor/testdata/golden";
// The tests count the host's calls of this selector to see whether a tip was really shown.
constexpr SInt32 kShowTipSelector = 305;

// Gives the sides in Rect's own order (top, left, bottom, right), so a failed comparison prints
// both rectangles in full instead of stopping at the first side that differs.
std::string PaletteBoxText(const Rect& r) {
  return "(" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " +
         std::to_string(r.bottom) + ", " + std::to_string(r.right) + ")";
}

// An active area of 200 x 60 pixels in a window, with the chart button and
// the palette shown, the application's resources open and a clock of our
// own.
class ChartPaletteTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  // A fatal assertion here skips the test body, but TearDown still runs, so TearDown has to cope
  // with a half-finished set-up.
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resFile_, 0);
    // From here on time moves only through AdvanceTicks, which makes the tip delay exact to the
    // tick.
    platform::SetClock(&clock_);
    // 60 high and 200 wide (100 - 40 and 240 - 40), the size given to areaRect below in the
    // window's own coordinates.
    const Rect bounds{40, 40, 100, 240};
    const UInt8 title[] = "\x07Palette";
    window_ =
        NewCWindow(nullptr, &bounds, title, true, 0, reinterpret_cast<WindowRef>(-1), false, 0);
    ASSERT_NE(window_, nullptr);
    SetPortWindowPort(window_);
    area()->formWindow = window_;
    area()->areaRect = Rect{0, 0, 60, 200};
    area()->scrollBarWidth = 13;
    area()->showFlags = kChartShowPalette | kChartShowChartButton;
    area()->active = 1;
    LayoutAreaRulers(area());
    // The tool rectangles are stored in the area and not worked out on reading, so a test that
    // changes showFlags must call this again.
    LayoutPalette(area());
  }
  void TearDown() override {
    platform::sim::ResetWindows();
    // clock_ is a member of the fixture and dies with it, so the platform must let go of the
    // pointer first.
    platform::SetClock(nullptr);
    // Still 0 when SetUp stopped before opening the file, and not positive when the opening
    // failed; in both cases there is nothing to close.
    if (resFile_ > 0) CloseResFile(resFile_);
    ChartDocumentDrawingTest::TearDown();
  }
  // Reads the stored layout, so LayoutPalette must have run and tool must be 0 to 6. Halves are
  // cut: tool 2 at (3, 91, 24, 112) gives v 13, h 101.
  Point Centre(SInt16 tool) {
    const Rect& r = area()->toolRects[tool];
    return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
  }

  platform::ManualClock clock_;
  WindowRef window_ = nullptr;
  SInt16 resFile_ = 0;
};

// Tools are 21 pixels wide. With the chart button the palette starts at 33, tool 0 lies 8 further
// at 41 to 62, and tool 1 another 8 further at 70. From tool 1 on they touch, so tool 6 starts at
// 91 + 4 * 21 = 175. Without the button each tool moves 34 to the left.
TEST_F(ChartPaletteTest, ButtonsRunAfterTheChartButtonWithGapsBeforeTheFirstTwoTools) {
  struct Case {
    const char* name;
    UInt16 flags;
    Rect tool0, tool1, tool2, tool6, palette;
  } cases[] = {
      {"with the chart button",
       kChartShowPalette | kChartShowChartButton,
       {3, 41, 24, 62},
       {3, 70, 24, 91},
       {3, 91, 24, 112},
       {3, 175, 24, 196},
       {0, 33, 27, 201}},
      {"without it",
       kChartShowPalette,
       {3, 7, 24, 28},
       {3, 36, 24, 57},
       {3, 57, 24, 78},
       {3, 141, 24, 162},
       {0, -1, 27, 201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    area()->showFlags = c.flags;
    LayoutPalette(area());
    EXPECT_EQ(PaletteBoxText(area()->toolRects[0]), PaletteBoxText(c.tool0));
    EXPECT_EQ(PaletteBoxText(area()->toolRects[1]), PaletteBoxText(c.tool1));
    EXPECT_EQ(PaletteBoxText(area()->toolRects[2]), PaletteBoxText(c.tool2));
    EXPECT_EQ(PaletteBoxText(area()->toolRects[6]), PaletteBoxText(c.tool6));
    Rect palette;
    PaletteRect(area(), &palette);
    EXPECT_EQ(PaletteBoxText(palette), PaletteBoxText(c.palette));
  }
  // The last layout ran with the button's flag off, and its rectangle is expected to be there all
  // the same.
  EXPECT_EQ(PaletteBoxText(area()->chartTypeButtonRect), PaletteBoxText(Rect{3, 1, 24, 33}));
  // A narrow area cuts the chart button's part of the strip.
  area()->areaRect.right = 20;
  Rect button;
  ChartButtonRect(area(), &button);
  // There was no new layout after the area was narrowed, so the rectangle must follow areaRect at
  // the time of the call. Its right side is one past the area's, 21 for 20, just as the palette
  // ends at 201 for 200.
  EXPECT_EQ(PaletteBoxText(button), PaletteBoxText(Rect{0, -1, 27, 21}));
}

TEST_F(ChartPaletteTest, DisabledToolsAreNotHitAndTheCurrentOneStaysCurrent) {
  Rect hit;
  EXPECT_EQ(HitTestPalette(area(), Centre(3), &hit), 3);
  EXPECT_EQ(PaletteBoxText(hit), PaletteBoxText(area()->toolRects[3]));
  EXPECT_EQ(HitTestPalette(area(), Point{40, 100}, &hit), -1);  // below the strip
  SetToolDisabled(area(), 3, true);
  EXPECT_EQ(HitTestPalette(area(), Centre(3), &hit), -1);
  // Disabling the current tool greys it but leaves it current.
  SelectTool(area(), 2);
  SetToolDisabled(area(), 2, true);
  EXPECT_EQ(area()->currentTool, 2);
  // State 2 is the pressed look: disabling changes neither the selection nor the button's state.
  EXPECT_EQ(area()->buttonStates[2], 2);
  // Beyond the seven tools nothing changes.
  SetToolDisabled(area(), 7, true);
  SetToolDisabled(area(), -1, true);
  // Tool 6 is the neighbour of the refused index 7, so a limit that is off by one would show here.
  EXPECT_EQ(area()->toolEnabled[6], 1);
}

TEST_F(ChartPaletteTest, SelectingAToolPressesItsButtonAndRaisesTheOldOne) {
  SelectTool(area(), 4);
  EXPECT_EQ(area()->currentTool, 4);
  EXPECT_EQ(area()->buttonStates[4], 2);
  EXPECT_EQ(area()->buttonStates[0], 0);
  SelectTool(area(), 1);
  EXPECT_EQ(area()->buttonStates[4], 0);
  EXPECT_EQ(area()->buttonStates[1], 2);
  SelectTool(area(), 9);  // no such tool
  EXPECT_EQ(area()->currentTool, 1);
}

// The first call over a button stores its rectangle and text and starts the wait; later calls
// inside that rectangle only check the time. Showing the tip empties the text but keeps the
// rectangle, which is why the same button does not show it a second time after 60 more ticks.
TEST_F(ChartPaletteTest, ATipShowsOnceAfterTheMouseRestsTwentyTicks) {
  hosttest::ScriptedHost host;
  host.On(kShowTipSelector);
  const Point over = Centre(2);
  TrackTips(area(), &over);
  EXPECT_EQ(PaletteBoxText(area()->tipRect), PaletteBoxText(area()->toolRects[2]));
  // The text the resources give item 30, or a stand-in where they give none.
  if (area()->tipText[0] == 0) std::memcpy(area()->tipText, "\x04Line", 5);
  clock_.AdvanceTicks(19);
  TrackTips(area(), &over);
  // 19 ticks are one short of kChartTipDelay; the next single tick reaches it.
  EXPECT_EQ(host.Count(kShowTipSelector), 0u);
  clock_.AdvanceTicks(1);
  TrackTips(area(), &over);
  EXPECT_EQ(host.Count(kShowTipSelector), 1u);
  EXPECT_EQ(area()->tipText[0], 0);
  EXPECT_EQ(area()->cursorOverride, 1);
  clock_.AdvanceTicks(60);
  TrackTips(area(), &over);
  EXPECT_EQ(host.Count(kShowTipSelector), 1u);
  // Another button starts a new tip.
  const Point other = Centre(5);
  TrackTips(area(), &other);
  EXPECT_EQ(PaletteBoxText(area()->tipRect), PaletteBoxText(area()->toolRects[5]));
  // Over nothing at all the tip is cleared.
  const Point nothing{45, 100};
  TrackTips(area(), &nothing);
  EXPECT_EQ(area()->tipRect.right, 0);
}

// Begin, begin, end leaves the count at 1 and the watch on; the second end brings it to 0 and sets
// the standard cursor.
TEST_F(ChartPaletteTest, NestedBusyPeriodsKeepTheWatchUntilTheOutermostEnds) {
  BeginBusy(area());
  EXPECT_EQ(ChartCurrentCursorId(), kChartWatchCursor);
  BeginBusy(area());
  EndBusy();
  EXPECT_EQ(ChartCurrentCursorId(), kChartWatchCursor);
  EndBusy();
  EXPECT_EQ(ChartCurrentCursorId(), kChartStandardCursor);
  EndBusy();  // never below 0
  EXPECT_EQ(globals_->busyCount, 0);
  // A tip's cursor is not taken away by the watch.
  globals_->cursorId = 0;
  area()->cursorOverride = 1;
  BeginBusy(area());
  // cursorId was set to 0 beforehand, so a watch set in spite of the override would show as 4. The
  // override holds for one BeginBusy, which clears it.
  EXPECT_EQ(ChartCurrentCursorId(), 0);
  EXPECT_EQ(area()->cursorOverride, 0);
  EndBusyWithCursor(14501);
  EXPECT_EQ(ChartCurrentCursorId(), 14501);
}

TEST_F(ChartPaletteTest, ThePaletteDrawsAsItsGolden) {
  const Rect all{0, 0, 60, 200};
  ClipRect(&all);
  // The golden is compared by pixels, so the ground must not depend on what the window held
  // before.
  EraseRect(&all);
  SelectTool(area(), 3);
  SetToolDisabled(area(), 6, true);
  DrawPalette(area());
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_), "chart-palette",
                                                kPaletteGoldens);
}

// A chart type that names the point under the mouse "B / 7" with a mark
// around it and keeps the tip setting the test gives.
UInt8 gTipMode = 1;
// A free function has no state of its own, so the test hands it the tip setting through gTipMode.
// Messages it does not know return noErr with nothing changed, which lets the chart be created and
// drawn.
OSErr DescribingChartType(ChartArea*, SInt32 message, ChartMessageArg argument, ChartMessageResult*,
                          ChartRecordHandle) {
  if (message == kChartMsgDescribePoint) {
    auto* query = reinterpret_cast<ChartPointQuery*>(argument);
    query->category = 2;
    query->series = 1;
    query->mark = Rect{SInt16(query->where.v - 2), SInt16(query->where.h - 3),
                       SInt16(query->where.v + 2), SInt16(query->where.h + 3)};
    // Copies six bytes, the length and five characters. The literal is split because B is a
    // hexadecimal digit and would otherwise be read as part of the \x05 escape.
    std::memcpy(query->label,
                "\x05"
                "B / 7",
                6);
  } else if (message == kChartMsgGetLabelOptions) {
    reinterpret_cast<ChartLabelOptionsArg*>(argument)->tipMode = gTipMode;
  }
  return noErr;
}

TEST_F(ChartPaletteTest, OverAChartTheEngineNamesThePartAndItsTipSettingDecides) {
  constexpr UInt8 kType = 251;
  InstallChartType(kType, DescribingChartType);
  ChartRecordHandle chart = nullptr;
  ASSERT_EQ(NewChartRecord(area(), kType, 0, Rect{0, 0, 30, 60}, 0, 0, 0, 0, nullptr, nullptr,
                           nullptr, &chart),
            noErr);
  Handle object = nullptr;
  ASSERT_EQ(NewChartGraphObject(area(), chart::test::DocBox(30, 0, 0, 60),
                                reinterpret_cast<Handle>(chart), &object),
            noErr);
  ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
  ASSERT_EQ(AppendObjectToArray(area(), object, area()->objects), noErr);
  Rect box;
  ObjectPixelBox(area(), &box, object);
  const Point over{SInt16((box.top + box.bottom) / 2), SInt16((box.left + box.right) / 2)};
  // A point inside the strip would ask for a tool's tip and the chart type would not be reached.
  ASSERT_FALSE(PtInRect(over, &area()->stripRect));
  hosttest::ScriptedHost host;
  host.On(kShowTipSelector);
  struct Case {
    UInt8 tipMode;
    bool shown;
  } cases[] = {{1, true}, {2, false}, {0, false}};  // 2: only with the command key
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.tipMode));
    gTipMode = c.tipMode;
    // The point is the same in each case; with the old rectangle left in place it would count as
    // the tip already dealt with.
    area()->tipRect = Rect{0, 0, 0, 0};
    // The host's count runs on over the cases, so each one compares with its own start.
    const size_t before = host.Count(kShowTipSelector);
    TrackTips(area(), &over);
    // The setting is decided on the first call, before any waiting: a refused tip has no text at
    // all.
    EXPECT_EQ(area()->tipText[0] != 0, c.shown);
    clock_.AdvanceTicks(kChartTipDelay);
    TrackTips(area(), &over);
    EXPECT_EQ(host.Count(kShowTipSelector) - before, c.shown ? 1u : 0u);
  }
  // The loop ended with mode 0, which gives no text.
  gTipMode = 1;
  area()->tipRect = Rect{0, 0, 0, 0};
  TrackTips(area(), &over);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(area()->tipText + 1), area()->tipText[0]),
            "B / 7");
  // The tip is tied to the mark the chart type returned, 4 high and 6 wide around the point, and
  // not to the whole object's box.
  EXPECT_EQ(PaletteBoxText(area()->tipRect),
            PaletteBoxText(Rect{SInt16(over.v - 2), SInt16(over.h - 3), SInt16(over.v + 2),
                                SInt16(over.h + 3)}));
  DisposeObjectArray(area(), &area()->objects);
  // The type was installed without reference to the area, so disposing of the objects does not
  // remove it.
  InstallChartType(kType, nullptr);
}

}  // namespace
