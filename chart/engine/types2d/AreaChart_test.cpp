// The area chart (type 1) through its messages: at least two categories,
// the points on the plot's edges, series behind each other stepping back
// by the depth and the frame laid out for the whole depth, stacked and
// 100 % areas, the scale's lower end, the hit order of stacked areas,
// the point (0, 0), options and saved options, the options
// dialog over a scripted form toolkit, and goldens.
#include "chart/engine/types2d/AreaChart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types2d/LineAreaTestSupport.h"
#include "platform/Memory.h"

namespace chart::test {
namespace {

namespace cr = chartrec;
namespace ca = chartarea;

class AreaChartTest : public LineAreaTest {
 protected:
  // The points of series n as the chart computes them with the depth as it
  // stands.
  std::vector<Point> Points(ChartRecordHandle chart, SInt16 n, Point* start = nullptr,
                            Point* end = nullptr) {
    std::vector<Point> points(static_cast<size_t>(ChartValueTableCount(GetChartCategories(chart))));
    Point s{0, 0};
    Point e{0, 0};
    EXPECT_TRUE(
        AreaChartSeriesPoints(area(), n, points.data(), SInt16(points.size()), &s, &e, chart));
    if (start) *start = s;
    if (end) *end = e;
    return points;
  }
  static void SetOptions(ChartRecordHandle chart, UInt8 horizontal, SInt8 stacking) {
    SetAreaChartOptions(chart, AreaChartOptions{horizontal, stacking});
  }
};

// ---------------------------------------------------------------------------
// Messages.

TEST_F(AreaChartTest, TheMessagesOfTheTableAreAnsweredAndNoOther) {
  ChartRecordHandle chart = OnPlot(kChartTypeArea, {{1, 2, 3}, {3, 2, 1}});
  const Rect plot = GetChartPlotRect(chart);
  // No cached geometry, no value labels, no label options.
  for (SInt32 message : {6, 23, 24, 32, 33, 34, 35, 36, 37, 99}) {
    ChartMessageResult result = 7;
    EXPECT_EQ(SendChartMessage(area(), message, 0, &result, chart), kChartErrNotHandled) << message;
    EXPECT_EQ(result, 0) << message;
  }
  EXPECT_EQ(RectText(GetChartPlotRect(chart)), RectText(plot));
  const SInt32 mask = GetChartCommandMask(area(), chart);
  EXPECT_NE(mask, 0);
  EXPECT_EQ(mask & ((1 << 22) | (1 << 25)), 0);
  ChartDepthArg depth{4, -4};
  EXPECT_EQ(SendChartMessage(area(), kChartMsgSetDepth, ChartMessageArg(&depth), nullptr, chart),
            noErr);
  ChartDepthArg read;
  EXPECT_EQ(SendChartMessage(area(), kChartMsgGetDepth, ChartMessageArg(&read), nullptr, chart),
            noErr);
  EXPECT_EQ(read.dh, 4);
  EXPECT_EQ(read.dv, -4);
  EXPECT_EQ(ChartRecordLength(chart), Size(ca::kRecordSize));
  EXPECT_EQ(ChartGetByte(chart, cr::kCategoriesOnTicks2D), 1);
}

// An area needs two categories: the category step is the plot's extent
// over C - 1.
TEST_F(AreaChartTest, FewerThanTwoCategoriesAreRefusedWherePartsOfTheChartComeIn) {
  // Made with one category.
  {
    ChartLabelTableHandle series = SeriesTable({{5}});
    ChartValueTableHandle categories = Names("", 1, true);
    ChartValueTableHandle titles = Names("S", 1, false);
    ChartRecordHandle chart = nullptr;
    EXPECT_EQ(NewChartRecord(area(), kChartTypeArea, 1, Rect{0, 0, 0, 0}, 0, 0, 0, 0, series,
                             categories, titles, &chart),
              kChartErrTooFewCategories);
    EXPECT_EQ(chart, nullptr);
    // The data stay the caller's.
    DisposeChartLabelTable(area(), &series);
    DisposeChartValueTable(area(), &categories);
    DisposeChartValueTable(area(), &titles);
  }
  // A column chart over one category does not become an area chart.
  ChartRecordHandle column = MakeChart(kChartTypeColumn, {{5}});
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(ChangeChartType(area(), kChartTypeArea, column), kChartErrTooFewCategories);
  EXPECT_EQ(GetChartType(column), kChartTypeColumn);
  // New data of one category is refused and the old data stay.
  ChartRecordHandle chart = OnPlot(kChartTypeArea, {{1, 2, 3}});
  ChartLabelTableHandle oldSeries = GetChartSeries(chart);
  ChartLabelTableHandle series = SeriesTable({{4}});
  ChartValueTableHandle categories = Names("", 1, true);
  ChartValueTableHandle titles = Names("S", 1, false);
  EXPECT_EQ(SetChartData(area(), series, categories, titles, chart), kChartErrTooFewCategories);
  EXPECT_EQ(GetChartSeries(chart), oldSeries);
  EXPECT_EQ(ChartValueTableCount(GetChartCategories(chart)), 3);
  DisposeChartLabelTable(area(), &series);
  DisposeChartValueTable(area(), &categories);
  DisposeChartValueTable(area(), &titles);
}

TEST_F(AreaChartTest, OptionsAndSavedOptionsTakeOnlyWhatIsInRange) {
  ChartRecordHandle chart = OnPlot(kChartTypeArea, {{1, 2, 3}, {3, 2, 1}});
  Handle block = GetChartOptions(area(), chart);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(BlockValues(block), (std::vector<SInt16>{2, 0, 0}));
  ChartDisposeHandle(&block);
  struct Case {
    std::vector<SInt16> values;
    UInt8 horizontal;
    SInt8 stacking;
  } cases[] = {
      {{2, 3, 2}, 1, 2},
      {{2, -1, 3}, 1, 2},  // both ignored
      {{2, 0, -1}, 0, 2},
      {{2, 0, 1}, 0, 1},
  };
  for (const Case& c : cases) {
    Handle h = OptionsBlock(c.values);
    SetChartOptions(area(), h, chart);
    ChartDisposeHandle(&h);
    EXPECT_EQ(GetAreaChartOptions(chart).horizontal, c.horizontal);
    EXPECT_EQ(GetAreaChartOptions(chart).stacking, c.stacking);
  }
  // Unlike the dialog, the block may stack a date chart.
  ChartSetByte(chart, cr::kValueScaleKind, kChartScaleDate);
  Handle stack = OptionsBlock({2, 0, 2});
  SetChartOptions(area(), stack, chart);
  ChartDisposeHandle(&stack);
  EXPECT_EQ(GetAreaChartOptions(chart).stacking, 2);
  ChartSetByte(chart, cr::kValueScaleKind, kChartScaleLinear);

  // Saved as its two tail bytes; a longer block gives only those.
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  ASSERT_EQ(GetHandleSize(saved), 2);
  EXPECT_EQ(reinterpret_cast<UInt8*>(*saved)[1], 2);
  ChartDisposeHandle(&saved);
  const UInt8 bytes[4] = {1, 1, 0x55, 0x55};
  Handle longer = nullptr;
  ASSERT_EQ(PtrToHand(bytes, &longer, 4), noErr);
  ChartRecordHandle loaded = OnPlot(kChartTypeArea, {{1, 2, 3}});
  EXPECT_EQ(InitChartFromDocument(area(), longer, loaded), noErr);
  ChartDisposeHandle(&longer);
  EXPECT_EQ(GetAreaChartOptions(loaded).horizontal, 1);
  EXPECT_EQ(GetAreaChartOptions(loaded).stacking, 1);
  EXPECT_EQ(ChartRecordLength(loaded), Size(ca::kRecordSize));
  // A document's bytes the drawing does not know.
  const UInt8 odd[2] = {9, 0xFF};
  Handle unknown = nullptr;
  ASSERT_EQ(PtrToHand(odd, &unknown, 2), noErr);
  EXPECT_EQ(InitChartFromDocument(area(), unknown, loaded), noErr);
  ChartDisposeHandle(&unknown);
  EXPECT_EQ(GetAreaChartOptions(loaded).horizontal, 1);
  EXPECT_EQ(GetAreaChartOptions(loaded).stacking, 0);
}

// ---------------------------------------------------------------------------
// Geometry.

TEST_F(AreaChartTest, TwoCategoriesLieOnThePlotsEdges) {
  struct Case {
    const char* name;
    UInt8 horizontal;
    bool reversed;
    SInt16 first, last;  // h upright, v sideways
  } cases[] = {
      {"upright", 0, false, 0, 120},
      {"upright reversed", 0, true, 120, 0},
      {"sideways", 1, false, 100, 0},
      {"sideways reversed", 1, true, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartRecordHandle chart = OnPlot(kChartTypeArea, {{2, 4}}, 120, 100);
    SetOptions(chart, c.horizontal, 0);
    ChartSetByte(chart, cr::kAxes2D + cr::kAxisReversed, c.reversed ? 1 : 0);
    Relayout(chart);
    ASSERT_EQ(RectText(GetChartPlotRect(chart)), RectText(Rect{0, 0, 100, 120}));
    Point start, end;
    const std::vector<Point> p = Points(chart, 1, &start, &end);
    EXPECT_EQ(c.horizontal ? p[0].v : p[0].h, c.first);
    EXPECT_EQ(c.horizontal ? p[1].v : p[1].h, c.last);
    // The base runs along the category axis line from the first category's
    // edge to the last's.
    EXPECT_EQ(c.horizontal ? start.v : start.h, c.first);
    EXPECT_EQ(c.horizontal ? end.v : end.h, c.last);
    const SInt16 axis = ChartGet16(chart, cr::kAxes2D + cr::kAxisPosition);
    EXPECT_EQ(c.horizontal ? start.h : start.v, axis);
    EXPECT_EQ(c.horizontal ? p[1].h : p[1].v,
              c.horizontal ? ValuePixels(chart, 4) : 100 - ValuePixels(chart, 4));
  }
}

// Series one behind the other step back by the depth, and the frame is
// laid out for the whole depth; stacked, every series is one step deep.
TEST_F(AreaChartTest, SeriesBehindEachOtherStepByTheDepthAndStackedOnesOnce) {
  for (SInt8 stacking : {0, 1}) {
    SCOPED_TRACE(stacking ? "stacked" : "behind each other");
    ChartRecordHandle chart = OnPlot(kChartTypeArea, {{2, 4, 3}, {3, 1, 2}, {1, 2, 4}});
    SetOptions(chart, 0, stacking);
    Relayout(chart);
    std::vector<std::vector<Point>> flat;
    for (SInt16 n = 1; n <= 3; ++n) flat.push_back(Points(chart, n));
    ASSERT_EQ(SetChartDepth(area(), 6, -6, chart), noErr);
    // The depth is kept per series step.
    EXPECT_EQ(ChartGet16(chart, cr::kDepthH), 6);
    EXPECT_EQ(ChartGet16(chart, cr::kDepthV), -6);
    const Rect plot = GetChartPlotRect(chart);
    for (SInt16 n = 1; n <= 3; ++n) {
      const std::vector<Point> deep = Points(chart, n);
      const SInt16 steps = stacking ? 1 : n;
      for (size_t i = 0; i < deep.size(); ++i) {
        EXPECT_EQ(deep[i].h, flat[size_t(n - 1)][i].h + 6 * steps) << n << "/" << i;
        EXPECT_EQ(deep[i].v, flat[size_t(n - 1)][i].v - 6 * steps) << n << "/" << i;
      }
    }
    // The parts take the room of 18 (or, stacked, of 6) pixels of depth.
    const SInt16 room = stacking ? 6 : 18;
    const Rect total = GetChartTotalRect(chart);
    EXPECT_GE(total.right, plot.right + room);
    EXPECT_LE(total.top, plot.top - room);
    if (!stacking) {
      EXPECT_LT(total.top, plot.top - 6);
    }
    // Message 14 measures the same whole depth.
    ShowChartLegend(area(), 0, chart);
    EXPECT_EQ(RectText(GetChartTotalRect(chart)), RectText(total));
  }
}

TEST_F(AreaChartTest, StackedAreasStandOnTheSumsAndOnTheirShareOfTheCategory) {
  // Category 1 holds only zeros: its sums are not divided.
  const std::vector<std::vector<double>> data = {{0, 10, 4}, {0, 30, -2}};
  struct Case {
    SInt8 stacking;
    double at[2][3];
  } cases[] = {
      {0, {{0, 10, 4}, {0, 30, -2}}},
      {1, {{0, 10, 4}, {0, 40, -2}}},
      {2, {{0, 25, 4.0 / 0.06}, {0, 100, -2.0 / 0.06}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.stacking));
    ChartRecordHandle chart = OnPlot(kChartTypeArea, data, 120, 100);
    SetOptions(chart, 0, c.stacking);
    Relayout(chart);
    for (SInt16 n = 1; n <= 2; ++n) {
      const std::vector<Point> p = Points(chart, n);
      for (size_t i = 0; i < 3; ++i) {
        const double v = c.at[n - 1][i];
        const SInt32 expected =
            v - ChartGetReal(chart, cr::kScaleMin) > 0 ? 100 - ValuePixels(chart, v) : 100;
        EXPECT_EQ(p[i].v, expected) << n << "/" << i;
      }
    }
  }
}

TEST_F(AreaChartTest, AValueBelowTheScaleSitsOnThePlotsEdge) {
  for (UInt8 horizontal : {0, 1}) {
    SCOPED_TRACE(horizontal ? "sideways" : "upright");
    ChartRecordHandle chart = OnPlot(kChartTypeArea, {{10, 20, 30}}, 120, 100);
    SetOptions(chart, horizontal, 0);
    ChartSetByte(chart, cr::kAutoMin, 0);
    ChartSetReal(chart, cr::kScaleMin, 15);
    Relayout(chart);
    const std::vector<Point> p = Points(chart, 1);
    EXPECT_EQ(horizontal ? p[0].h : p[0].v, horizontal ? 0 : 100);
  }
}

// ---------------------------------------------------------------------------
// Hit tests and drawing.

// Stacked, the lowest band is tried first, so the band under the point is
// found though the polygons above it reach down to the base; behind each
// other, the front series is found first.
TEST_F(AreaChartTest, HitTestsFindTheBandUnderThePoint) {
  ChartRecordHandle chart = OnPlot(kChartTypeArea, {{10, 10, 10}, {8, 8, 8}}, 120, 100);
  HideGrids(chart);
  SetOptions(chart, 0, 1);
  ChartSetByte(chart, cr::kAutoMin, 0);
  ChartSetByte(chart, cr::kAutoMax, 0);
  ChartSetReal(chart, cr::kScaleMin, 0);
  ChartSetReal(chart, cr::kScaleMax, 30);
  Relayout(chart);
  const SInt16 lowTop = SInt16(100 - ValuePixels(chart, 10));
  const SInt16 highTop = SInt16(100 - ValuePixels(chart, 18));
  ASSERT_GT(highTop, 6);
  const Point lowBand{SInt16((lowTop + 100) / 2), 60};
  const Point highBand{SInt16((lowTop + highTop) / 2), 60};
  EXPECT_EQ(Hit(chart, lowBand), ChartElementId(kChartElementSeries, 1));
  EXPECT_EQ(Hit(chart, highBand), ChartElementId(kChartElementSeries, 2));
  EXPECT_EQ(Hit(chart, Point{SInt16(highTop / 2), 60}), ChartElementId(kChartElementPlot, 0));

  // Drawn tallest first: each lower series paints over the one above it.
  DrawInWorld(chart);
  const Point low = InWorld(chart, lowBand);
  const Point high = InWorld(chart, highBand);
  EXPECT_EQ(Pixel(low.h, low.v).red, 0xFFFF);
  EXPECT_EQ(Pixel(high.h, high.v).green, 0xA0A0);

  // Behind each other: the same point lies in both areas; the front one
  // (the last series) is found and drawn over the other.
  SetOptions(chart, 0, 0);
  Relayout(chart);
  EXPECT_EQ(Hit(chart, lowBand), ChartElementId(kChartElementSeries, 2));
  DrawInWorld(chart);
  const Point front = InWorld(chart, lowBand);
  EXPECT_EQ(Pixel(front.h, front.v).green, 0xA0A0);
}

TEST_F(AreaChartTest, ThePointAtTheOriginNamesNoSeries) {
  ChartRecordHandle chart = OnPlot(kChartTypeArea, {{5, 10, 8}}, 120, 100);
  HideGrids(chart);
  ASSERT_EQ(Hit(chart, Point{90, 60}), ChartElementId(kChartElementSeries, 1));
  EXPECT_EQ(AreaChartSeriesPass(area(), kAreaOutline, Point{90, 60}, chart), 1);
  // The pass's mark of "no point": (0, 0) is never looked for.
  EXPECT_EQ(AreaChartSeriesPass(area(), kAreaOutline, Point{0, 0}, chart), 0);
}

// Fitted into its bounds with a depth, the chart takes its bounds: its
// margins are measured with the whole depth (18 pixels here), as its parts
// are. (The frame's margins and its parts may still differ by a pixel where
// a category label stands on the last tick.)
TEST_F(AreaChartTest, AChartWithDepthFitsItsBounds) {
  ChartRecordHandle chart = Fitted(kChartTypeArea, {{2, 4, 3}, {3, 1, 2}, {1, 2, 4}});
  ASSERT_EQ(SetChartDepth(area(), 6, -6, chart), noErr);
  const Rect total = GetChartTotalRect(chart);
  EXPECT_NEAR(total.right - total.left, 160, 1);
  EXPECT_NEAR(total.bottom - total.top, 120, 1);
}

TEST_F(AreaChartTest, EachWayTheAreasStandMatchesItsGolden) {
  struct Case {
    const char* golden;
    UInt8 horizontal;
    SInt8 stacking;
    SInt16 dh, dv;
  } cases[] = {
      {"area-behind-depth", 0, 0, 6, -6},
      {"area-stacked", 0, 1, 0, 0},
      {"area-stacked-sideways-depth", 1, 2, 6, -6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    ChartRecordHandle chart =
        Fitted(kChartTypeArea, {{20, 40, 30, 45}, {10, 15, 35, 25}, {15, 25, 10, 20}});
    ShowChartLegend(area(), 1, chart);
    SetOptions(chart, c.horizontal, c.stacking);
    Relayout(chart);
    if (c.dh != 0 || c.dv != 0) {
      ASSERT_EQ(SetChartDepth(area(), c.dh, c.dv, chart), noErr);
    }
    ExpectMatchesGolden(DrawInWorld(chart), c.golden);
  }
}

// ---------------------------------------------------------------------------
// The options dialog.

class AreaDialogTest : public LineAreaDialogTest {};

TEST_F(AreaDialogTest, AcceptedValuesAreTakenAndLaidOut) {
  ChartRecordHandle chart = OnPlot(kChartTypeArea, {{1, 2, 3}, {3, 2, 1}});
  SetAreaChartOptions(chart, AreaChartOptions{0, 1});
  Step("bOK", {{"vStack", 1}, {"vProp", 1}, {"vHoriz", 1}}, true);
  ChartMessageResult accepted = 0;
  ASSERT_EQ(SendChartMessage(area(), kChartMsgOptionsDialog, 0, &accepted, chart), noErr);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(OpenedForm(), "ct_AreaChartOptions");
  EXPECT_EQ(OpenedTitle(), Title(17));
  EXPECT_EQ(Seen(0, "vStack"), 1);
  EXPECT_EQ(Seen(0, "vProp"), 0);
  EXPECT_EQ(Seen(0, "vHoriz"), 0);
  EXPECT_EQ(LastFlag("vProp"), 1);
  EXPECT_EQ(GetAreaChartOptions(chart).stacking, 2);
  EXPECT_EQ(GetAreaChartOptions(chart).horizontal, 1);
  EXPECT_TRUE(IsChartHorizontal(area(), chart));
}

TEST_F(AreaDialogTest, ClearingStackedClearsAndDisablesTheProportion) {
  ChartRecordHandle chart = OnPlot(kChartTypeArea, {{1, 2, 3}, {3, 2, 1}});
  SetAreaChartOptions(chart, AreaChartOptions{0, 2});
  Step("vStack", {{"vStack", 0}});
  Step("bOK", {}, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  EXPECT_EQ(Seen(1, "vProp"), 0);
  EXPECT_EQ(LastFlag("vProp"), 0);
  EXPECT_EQ(GetAreaChartOptions(chart).stacking, 0);
}

TEST_F(AreaDialogTest, ACancelledDialogChangesNothingAndDatesCannotBeStacked) {
  ChartRecordHandle chart = OnPlot(kChartTypeArea, {{1, 2, 3}, {3, 2, 1}});
  ChartSetByte(chart, cr::kValueScaleKind, kChartScaleDate);
  Step("bCancel", {{"vStack", 1}, {"vHoriz", 1}}, true, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(LastFlag("vStack"), 0);
  EXPECT_EQ(LastFlag("vProp"), 0);
  EXPECT_EQ(GetAreaChartOptions(chart).stacking, 0);
  EXPECT_EQ(GetAreaChartOptions(chart).horizontal, 0);
}

}  // namespace
}  // namespace chart::test
