// The view of an area in a window model: the layout of strip, rulers, bars
// and content, scroll ranges and scrolling (clamped, quantised by the bars,
// pixels moved at most 4096), the zoom history, the zoom that fits, the
// ruler's step at each zoom, invalidation and its collected region, and
// goldens of an area at 50 %, 100 % and 200 % with its rulers.
#include "chart/editor/ChartView.h"

#include <gtest/gtest.h>

#include <string>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartShapeObjects.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"

namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;
constexpr const char* kViewGoldens = "chart/editor/testdata/golden";
constexpr UInt16 kRulersAndBars = kChartShowHScrollBar | kChartShowVScrollBar | kChartShowHRuler |
                                  kChartShowVRuler | kChartShowZoomBox | kChartShowPageShadow;

std::string Text(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// An area of 160 x 120 pixels filling a window: a document 300 points wide
// and 160 high (top 80, bottom -80), a page of 100 x 80 points, the view at
// the document's top-left corner at 100 %.
class ChartViewTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    globals_->appFont = kTestFontFamily;
    const Rect bounds{40, 40, 160, 200};
    const UInt8 title[] = "\x04View";
    window_ =
        NewCWindow(nullptr, &bounds, title, true, 0, reinterpret_cast<WindowRef>(-1), false, 0);
    ASSERT_NE(window_, nullptr);
    SetPortWindowPort(window_);
    ChartArea* a = area();
    a->formWindow = window_;
    a->areaRect = Rect{0, 0, 120, 160};
    a->scrollBarWidth = 13;
    a->showFlags = kRulersAndBars;
    a->docBounds = DocBox(80, 0, -80, 300);
    a->pageWidth = 100 * kDocPoint;
    a->pageHeight = 80 * kDocPoint;
    a->zoomHistory = NewZoomHistory(0);
    Layout();
    NewAreaScrollBars(a, window_, a->areaRect, true, true, 0, &a->hScrollBar, &a->vScrollBar);
    ChartSetZoom(a, 0x10000);
    ChartSetDocOrigin(a, a->docBounds.left, a->docBounds.top);
    SetScrollRanges(a);
    ValidAll();
  }
  void TearDown() override {
    DisposeObjectArray(area(), &area()->objects);
    ChartDisposeHandle(&area()->zoomHistory);
    if (area()->pendingInval) DisposeRgn(area()->pendingInval);
    area()->pendingInval = nullptr;
    platform::sim::ResetWindows();
    ChartDocumentDrawingTest::TearDown();
  }
  void Layout() {
    LayoutAreaRulers(area());
    LayoutContent(area());
  }
  void ValidAll() {
    const Rect all{0, 0, 200, 300};
    ValidWindowRect(window_, &all);
  }
  Rect UpdateBounds() {
    RgnHandle rgn = NewRgn();
    GetWindowUpdateRgn(window_, rgn);
    Rect r;
    GetRegionBounds(rgn, &r);
    DisposeRgn(rgn);
    return r;
  }
  SInt32 OriginLeftPoints() { return area()->coords.docOriginX / kDocPoint; }
  SInt32 OriginTopPoints() { return area()->coords.docOriginY / kDocPoint; }
  void AddBox(const ChartDocRect& rect, SInt32 color) {
    Handle object = nullptr;
    ASSERT_EQ(NewRectObject(area(), rect, 0, &object), noErr);
    ChartPen pen;
    pen.paint.kind = 1;
    pen.paint.SetShade(10000);
    pen.width = kDocPoint;
    ObjSetPen(object, chartobj::kPen, pen);
    ChartPaint fill;
    fill.kind = 1;
    fill.color = color;  // packed: red in the low byte
    fill.SetShade(10000);
    ObjSetPaint(object, chartobj::kFill, fill);
    if (!area()->objects) {
      ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    }
    ASSERT_EQ(AppendObjectToArray(area(), object, area()->objects), noErr);
  }

  WindowRef window_ = nullptr;
};

// Rectangles compared as text, so a failure shows both.
std::string ViewBoxText(const Rect& r) {
  return "(" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " +
         std::to_string(r.bottom) + ", " + std::to_string(r.right) + ")";
}

TEST_F(ChartViewTest, TheShownPartsTakeTheirPlaceAndTheContentGetsTheRest) {
  struct Case {
    const char* name;
    UInt16 flags;
    Rect content;
    Rect hRuler;
    Rect vRuler;
  } cases[] = {
      {"nothing shown", 0, {0, 0, 120, 160}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"scroll bars", kChartShowHScrollBar | kChartShowVScrollBar, {0, 0, 108, 148}, {}, {}},
      {"rulers and bars", kRulersAndBars, {16, 24, 108, 148}, {0, 23, 16, 148}, {15, 0, 108, 24}},
      {"palette, rulers and bars",
       kRulersAndBars | kChartShowPalette,
       {43, 24, 108, 148},
       {27, 23, 43, 148},
       {42, 0, 108, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    area()->showFlags = c.flags;
    Layout();
    EXPECT_EQ(ViewBoxText(area()->contentRect), ViewBoxText(c.content));
    EXPECT_EQ(ViewBoxText(area()->hRulerRect), ViewBoxText(c.hRuler));
    EXPECT_EQ(ViewBoxText(area()->vRulerRect), ViewBoxText(c.vRuler));
    // The content's corner is where the view origin is drawn.
    SInt16 h = 0;
    SInt16 v = 0;
    ChartDocToPixel(area(), area()->coords.docOriginX, area()->coords.docOriginY, &h, &v);
    EXPECT_EQ(h, c.content.left);
    EXPECT_EQ(v, c.content.top);
  }
}

TEST_F(ChartViewTest, ScrollRangesCoverHalfTheExcessInStepsOfEightPixels) {
  // 300 - 124 = 176 pixels too wide: 11 steps either way; 160 - 92 = 68
  // too high: 5 (rounded up).
  EXPECT_EQ(GetControlMinimum(area()->hScrollBar), -11);
  EXPECT_EQ(GetControlMaximum(area()->hScrollBar), 11);
  EXPECT_EQ(GetControlValue(area()->hScrollBar), -11);
  EXPECT_EQ(GetControlMinimum(area()->vScrollBar), -5);
  EXPECT_EQ(GetControlMaximum(area()->vScrollBar), 5);
  EXPECT_EQ(GetControlValue(area()->vScrollBar), -5);

  // A document smaller than the view: nothing to scroll, the origin at its
  // top-left corner whatever is asked.
  area()->docBounds = DocBox(40, 10, -40, 110);
  ScrollTo(area(), true, false, 50 * kDocPoint, 0);
  EXPECT_EQ(GetControlMinimum(area()->hScrollBar), 0);
  EXPECT_EQ(GetControlMaximum(area()->hScrollBar), 0);
  EXPECT_EQ(GetControlMaximum(area()->vScrollBar), 0);
  EXPECT_EQ(OriginLeftPoints(), 10);
  EXPECT_EQ(OriginTopPoints(), 40);
}

TEST_F(ChartViewTest, ScrollToKeepsTheViewInsideTheDocument) {
  struct Case {
    const char* name;
    bool redraw;
    bool centre;
    SInt32 h, v;  // points
    SInt32 left, top;
  } cases[] = {
      {"beyond the top-left", true, false, -50, 200, 0, 80},
      {"beyond the bottom-right", true, false, 1000, -1000, 176, 12},
      {"centred", true, true, 150, 0, 88, 46},
      // Through the bars the move is whole steps of 8 pixels: 68 becomes 64.
      {"through the bars", false, false, 1000, -1000, 176, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartSetDocOrigin(area(), 0, 80 * kDocPoint);
    SetScrollRanges(area());
    ScrollTo(area(), c.redraw, c.centre, c.h * kDocPoint, c.v * kDocPoint);
    EXPECT_EQ(OriginLeftPoints(), c.left);
    EXPECT_EQ(OriginTopPoints(), c.top);
    // The bars follow the origin.
    EXPECT_EQ(GetControlValue(area()->hScrollBar), -11 + c.left / 8);
  }
}

TEST_F(ChartViewTest, ScrollingInvalidatesWhatItExposesAndAtMost4096PixelsMove) {
  struct Case {
    const char* name;
    SInt32 dh, dv;
    Rect invalid;
  } cases[] = {
      // The content and the horizontal ruler move; a strip comes in.
      {"16 to the right", 16, 0, {0, 132, 108, 148}},
      {"8 down", 0, 8, {100, 0, 108, 148}},
      // Cut to 4096 pixels, the origin still moves the whole way and the
      // whole moved rectangle is drawn again.
      {"5000 to the right", 5000, 0, {0, 24, 108, 148}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartSetDocOrigin(area(), 0, 80 * kDocPoint);
    ValidAll();
    ScrollContent(area(), c.dh, c.dv);
    EXPECT_EQ(ViewBoxText(UpdateBounds()), ViewBoxText(c.invalid));
    EXPECT_EQ(area()->coords.docOriginX, c.dh * kDocPoint);
    EXPECT_EQ(area()->coords.docOriginY, (80 - c.dv) * kDocPoint);
  }
}

TEST_F(ChartViewTest, TheArrowsAndPagesOfABarScrollByTheirDistance) {
  struct Case {
    bool vertical;
    ControlPartCode part;
    SInt32 left, top;
  } cases[] = {
      {false, kControlDownButtonPart, 32, 80},
      {false, kControlPageDownPart, 120, 80},  // 124 pixels: 15 whole steps
      {true, kControlDownButtonPart, 0, 48},
      {true, kControlUpButtonPart, 0, 80},  // already at the top: nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    ChartSetDocOrigin(area(), 0, 80 * kDocPoint);
    SetScrollRanges(area());
    ControlRef bar = c.vertical ? area()->vScrollBar : area()->hScrollBar;
    TrackScrollBar(area(), bar, c.part, Point{50, 50});
    EXPECT_EQ(OriginLeftPoints(), c.left);
    EXPECT_EQ(OriginTopPoints(), c.top);
  }
}

TEST_F(ChartViewTest, AutoScrollAsksFourStepsTowardAPointOutsideWithinTheRange) {
  SInt32 dh = 0;
  SInt32 dv = 0;
  EXPECT_FALSE(AutoScrollTest(area(), Point{50, 50}, &dh, &dv));
  EXPECT_TRUE(AutoScrollTest(area(), Point{110, 150}, &dh, &dv));
  EXPECT_EQ(dh, 32);
  EXPECT_EQ(dv, 32);
  // At the top-left already: nothing that way.
  EXPECT_FALSE(AutoScrollTest(area(), Point{5, 5}, &dh, &dv));
  SetControlValue(area()->vScrollBar, 3);
  EXPECT_TRUE(AutoScrollTest(area(), Point{110, 50}, &dh, &dv));
  EXPECT_EQ(dv, 16);  // two steps left to the maximum
}

TEST_F(ChartViewTest, ZoomingBackGoesToTheRememberedOriginUntilAScrollForgetsIt) {
  ChartSetDocOrigin(area(), 40 * kDocPoint, 60 * kDocPoint);
  RememberZoomPosition(area());
  ZoomTo(area(), 150 * kDocPoint, 0, 0x20000);
  EXPECT_EQ(area()->coords.zoom, 0x20000);
  // Centred on (150, 0): the view is 62 x 46 points at 200 %.
  EXPECT_EQ(OriginLeftPoints(), 119);
  EXPECT_EQ(OriginTopPoints(), 23);
  RememberZoomPosition(area());
  ZoomTo(area(), 0, 0, 0x10000);
  EXPECT_EQ(OriginLeftPoints(), 40);
  EXPECT_EQ(OriginTopPoints(), 60);
  EXPECT_EQ(area()->viewFlags[1], 1);

  // A scroll forgets: zooming in again centres on the point given.
  ScrollBy(area(), 16, 0);
  ZoomTo(area(), 100 * kDocPoint, 0, 0x20000);
  EXPECT_EQ(OriginLeftPoints(), 69);
  EXPECT_EQ(OriginTopPoints(), 23);
}

TEST_F(ChartViewTest, AFullZoomHistoryRemembersNoMore) {
  ChartDisposeHandle(&area()->zoomHistory);
  area()->zoomHistory = NewZoomHistory(kChartMaxZoomHistory);
  const Size full = GetHandleSize(area()->zoomHistory);
  ChartSetZoom(area(), 0x30000);  // not among the (zero) entries
  RememberZoomPosition(area());
  EXPECT_EQ(GetHandleSize(area()->zoomHistory), full);
  // No history at all: nothing remembered, nothing breaks.
  ChartDisposeHandle(&area()->zoomHistory);
  RememberZoomPosition(area());
  ZoomTo(area(), 0, 0, 0x10000);
  EXPECT_EQ(area()->coords.zoom, 0x10000);
}

TEST_F(ChartViewTest, TheRulersStepDoublesUntilItIs24PixelsLong) {
  struct Case {
    Fixed zoom;
    SInt32 stepPoints;
    SInt32 labelStep;
  } cases[] = {
      {0x40000, 50, 50},   // 400 %
      {0x10000, 50, 50},   // 100 %
      {0x4000, 100, 100},  // 25 %: once
      {0x1999, 400, 400},  // 10 %: three times
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    ChartSetZoom(area(), c.zoom);
    SInt32 step = 0;
    SInt32 label = 0;
    RulerStepFor(area(), &step, &label);
    EXPECT_EQ(step, c.stepPoints * kDocPoint);
    EXPECT_EQ(label, c.labelStep);
  }
}

TEST_F(ChartViewTest, FitZoomShrinksADocumentWithItsMarginsToTheContent) {
  struct Case {
    const char* name;
    ChartDocRect bounds;
    Fixed zoom;
  } cases[] = {
      // 300 + 72 points into 124: 124 / 372; 160 + 72 into 92: 92 / 232.
      {"too large", DocBox(80, 0, -80, 300), Fixed(124LL * 0x10000 / 372)},
      // 20 x 10 points, but the page (100 x 80) is larger: 172 x 152.
      {"small document, page larger", DocBox(5, 0, -5, 20), Fixed(92LL * 0x10000 / 152)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    area()->docBounds = c.bounds;
    EXPECT_EQ(FitZoom(area()), c.zoom);
  }
  area()->pageWidth = 10 * kDocPoint;
  area()->pageHeight = 10 * kDocPoint;
  area()->docBounds = DocBox(5, 0, -5, 20);
  EXPECT_EQ(FitZoom(area()), 0x10000);  // it fits at 100 %
}

TEST_F(ChartViewTest, TheZoomBoxWritesTheZoomWithOneDecimal) {
  struct Case {
    Fixed zoom;
    const char* text;
  } cases[] = {
      {0x10000, "100"}, {0x8000, "50"}, {0x5555, "33.3"}, {0x2000, "12.5"}, {0x18000, "150"}};
  for (const Case& c : cases) {
    Str255 text;
    ZoomText(area(), c.zoom, text);
    EXPECT_EQ(Text(text), c.text);
  }
  globals_->decimalPoint = ',';
  Str255 text;
  ZoomText(area(), 0x5555, text);
  EXPECT_EQ(Text(text), "33,3");
}

TEST_F(ChartViewTest, InvalidationIsCutToTheContentAndCanBeCollected) {
  InvalidateContentRect(area(), Rect{0, 0, 20, 30});
  EXPECT_EQ(ViewBoxText(UpdateBounds()), ViewBoxText(Rect{16, 24, 20, 30}));
  ValidAll();
  InvalidateRulers(area());
  EXPECT_EQ(ViewBoxText(UpdateBounds()), ViewBoxText(Rect{0, 0, 108, 148}));
  ValidAll();
  area()->collectInvals = 1;
  InvalidateContentRect(area(), Rect{30, 30, 40, 40});
  InvalidateZoomBox(area());
  Rect pending = UpdateBounds();
  EXPECT_TRUE(EmptyRect(&pending));
  ASSERT_NE(area()->pendingInval, nullptr);
  Rect collected;
  GetRegionBounds(area()->pendingInval, &collected);
  EXPECT_EQ(ViewBoxText(collected),
            ViewBoxText(Rect{30, 0, 120, 40}));  // the zoom box is cut to the area
  // A port of no window (an offscreen world) invalidates nothing.
  area()->collectInvals = 0;
  SetGWorld(world_, nullptr);
  InvalidateContent(area());
  pending = UpdateBounds();
  EXPECT_TRUE(EmptyRect(&pending));
}

TEST_F(ChartViewTest, AnUpdateDrawsWhatIsPendingAndEmptiesTheRegion) {
  AddBox(DocBox(70, 10, 40, 60), 0x00FFC080);
  InvalidateContent(area());
  Rect update;
  ASSERT_TRUE(BeginUpdate(area(), &update));
  EXPECT_EQ(ViewBoxText(update), ViewBoxText(area()->contentRect));
  DrawContent(area(), update);
  EndUpdate(area());
  const Rect pending = UpdateBounds();
  EXPECT_TRUE(EmptyRect(&pending));
  // A hidden area without a window has nothing to update.
  area()->formWindow = nullptr;
  EXPECT_FALSE(BeginUpdate(area(), &update));
}

TEST_F(ChartViewTest, MouseMarksAreDrawnOnceAndTakenAwayByTheNextMove) {
  SetPortWindowPort(window_);
  DrawHorizontalRuler(area());
  DrawVerticalRuler(area());
  auto column = [](SInt16 h, SInt16 top, SInt16 bottom) {
    std::string out;
    for (SInt16 v = top; v < bottom; ++v) {
      RGBColor c;
      GetCPixel(h, v, &c);
      out += c.red == 0 ? '#' : '.';
    }
    return out;
  };
  const std::string plain60 = column(60, 1, 15);
  const std::string plain90 = column(90, 1, 15);
  MoveRulerMarks(area(), Point{50, 60});
  EXPECT_EQ(area()->mouseMarkH, 60);
  EXPECT_EQ(area()->mouseMarkV, 50);
  EXPECT_NE(column(60, 1, 15), plain60);
  MoveRulerMarks(area(), Point{50, 90});
  EXPECT_EQ(column(60, 1, 15), plain60);  // the old mark erased
  EXPECT_NE(column(90, 1, 15), plain90);
  // Outside its ruler a mark is not drawn: the old one still goes.
  MoveRulerMarks(area(), Point{50, 10});
  EXPECT_EQ(column(90, 1, 15), plain90);
  EXPECT_EQ(column(10, 1, 15), column(11, 1, 15));
}

TEST_F(ChartViewTest, AnAreaWithRulersDrawsAsItsGoldensAtEachZoom) {
  AddBox(DocBox(70, 10, 40, 60), 0x00FFC080);
  AddBox(DocBox(30, 80, -20, 130), 0x0060C0FF);
  struct Case {
    Fixed zoom;
    const char* golden;
  } cases[] = {{0x8000, "chart-view-50-percent"},
               {0x10000, "chart-view-100-percent"},
               {0x20000, "chart-view-200-percent"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    ChartSetZoom(area(), c.zoom);
    ChartSetDocOrigin(area(), 0, 80 * kDocPoint);
    SetPortWindowPort(window_);
    const Rect all{0, 0, 120, 160};
    ClipRect(&all);
    EraseRect(&all);
    SetScrollRanges(area());
    DrawContent(area(), area()->areaRect);
    DrawZoomBox(area());
    platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_), c.golden, kViewGoldens);
  }
}

}  // namespace
