// The line charts (types 4 and 5) through their messages: where the points
// stand (slots, stacking, the scale's ends, both orientations), what is
// drawn and what is hit (lines, markers, ribbons, value labels), the
// differences of the two types, saved options and the options block, a
// chart without its point table, the options dialog over a scripted form
// toolkit, and goldens.
#include "chart/engine/types2d/LineChart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartBarGeometry.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/types2d/LineAreaTestSupport.h"
#include "platform/Events.h"
#include "platform/Memory.h"

namespace chart::test {
namespace {

namespace cr = chartrec;
namespace cl = chartline;

SInt16 SeriesCount(ChartRecordHandle chart) { return ChartLabelTableCount(GetChartSeries(chart)); }
Rect PointRect(ChartRecordHandle chart, SInt16 c, SInt16 s) {
  return GetBarRectAt(GetChartPointRects(chart), c, s, SeriesCount(chart));
}
Point Centre(ChartRecordHandle chart, SInt16 c, SInt16 s) {
  return LinePointCentre(PointRect(chart, c, s));
}
void SetOptions(ChartRecordHandle chart, UInt8 horizontal, UInt8 stacked, UInt8 markers = 1) {
  SetLineChartOptions(chart, LineChartOptions{horizontal, stacked, markers});
}

class LineChartTest : public LineAreaTest {};

// ---------------------------------------------------------------------------
// Messages and the two types.

TEST_F(LineChartTest, TheTwoTypesAnswerTheirMessagesAndTheMarkerChartNoDepth) {
  struct Case {
    UInt8 type;
    OSErr depthAnswer;
    bool depthAndMarkerCommands;
  } cases[] = {
      {kChartTypeLine, noErr, true},
      {kChartTypeLine2, kChartErrNotHandled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    ChartRecordHandle chart = OnPlot(c.type, {{1, 2, 3}, {3, 2, 1}});
    for (SInt32 message : {23, 24, 34, 38, 99}) {
      ChartMessageResult result = 7;
      EXPECT_EQ(SendChartMessage(area(), message, 0, &result, chart), kChartErrNotHandled)
          << message;
      EXPECT_EQ(result, 0) << message;
    }
    ChartDepthArg depth{6, -6};
    EXPECT_EQ(SendChartMessage(area(), kChartMsgSetDepth, ChartMessageArg(&depth), nullptr, chart),
              c.depthAnswer);
    ChartDepthArg read;
    EXPECT_EQ(SendChartMessage(area(), kChartMsgGetDepth, ChartMessageArg(&read), nullptr, chart),
              c.depthAnswer);
    if (c.depthAnswer == noErr) {
      EXPECT_EQ(read.dh, 6);
      EXPECT_EQ(read.dv, -6);
    } else {
      EXPECT_EQ(ChartGet16(chart, cr::kDepthH), 0);
      EXPECT_EQ(ChartGet16(chart, cr::kDepthV), 0);
    }
    const SInt32 mask = GetChartCommandMask(area(), chart);
    EXPECT_NE(mask, 0);
    EXPECT_EQ((mask & 0x02200000) == 0x02200000, c.depthAndMarkerCommands);
    if (!c.depthAndMarkerCommands) {
      EXPECT_EQ(mask & 0x02200000, 0);
    }
  }
}

TEST_F(LineChartTest, DefaultsFollowTheDataAndColourEachLineAsItsSwatch) {
  // One series of twelve values: no series names in labels, rotated
  // category labels.
  ChartRecordHandle one = MakeChart(kChartTypeLine, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(ChartRecordLength(one), Size(cl::kRecordSize));
  EXPECT_EQ(ChartGetByte(one, cr::kLabelOptions + cr::kLabelShow) & 2, 0);
  EXPECT_EQ(ChartGetByte(one, cr::kAxisLabels2D + cr::kTextBlockOrientation), 3);
  EXPECT_EQ(ChartGetByte(one, cr::kCategoriesOnTicks2D), 0);
  const LineChartOptions o = GetLineChartOptions(one);
  EXPECT_EQ(o.horizontal, 0);
  EXPECT_EQ(o.stacked, 0);
  EXPECT_EQ(o.showMarkers, 1);
  EXPECT_NE(GetChartPointRects(one), nullptr);

  // Two series: every per-series table has two entries, and each line is
  // in the colour of its legend swatch.
  Handle fills = nullptr;
  ASSERT_EQ(NewFillTable(area(), 2, &fills), noErr);
  SetFillEntry(fills, 1, PlainFill(kLineRed));
  SetFillEntry(fills, 2, PlainFill(kLineBlue));
  ChartDisposeHandle(&area()->defaultSeriesFills);
  area()->defaultSeriesFills = fills;
  ChartRecordHandle two = MakeChart(kChartTypeLine, {{1, 2}, {2, 1}});
  ASSERT_NE(two, nullptr);
  EXPECT_NE(ChartGetByte(two, cr::kLabelOptions + cr::kLabelShow) & 2, 0);
  for (Size place :
       {cr::kSeriesFills, cr::kSeriesLines, cr::kValueLabelFills, cr::kValueLabelStyles})
    EXPECT_EQ(ChartAttributeCount(ChartGetHandleField(two, place)), 2) << place;
  EXPECT_EQ(GetLineEntry(GetChartSeriesLines(two), 1).fill.color, kLineRed);
  EXPECT_EQ(GetLineEntry(GetChartSeriesLines(two), 2).fill.color, kLineBlue);
  ChartDisposeHandle(&area()->defaultSeriesFills);

  // A marker chart made over a record that had a depth loses it.
  ChartSet16(two, cr::kDepthH, 8);
  EXPECT_EQ(ChangeChartType(area(), kChartTypeLine2, two), noErr);
  EXPECT_EQ(ChartGet16(two, cr::kDepthH), 0);
}

TEST_F(LineChartTest, SavedOptionsComeBackByteForByteAtAnyLength) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine, {{1, 2, 3}});
  SetOptions(chart, 1, 1, 0);
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(GetHandleSize(saved), 8);
  const UInt8 expected[8] = {0, 0, 0, 0, 1, 1, 0, 0};
  EXPECT_EQ(std::memcmp(*saved, expected, 8), 0);
  ChartDisposeHandle(&saved);

  struct Case {
    const char* name;
    std::vector<UInt8> block;
    LineChartOptions expected;
  } cases[] = {
      // The first four bytes are the table's place in memory: never taken.
      {"eight bytes", {0xDE, 0xAD, 0xBE, 0xEF, 1, 1, 0, 0}, {1, 1, 0}},
      {"longer", {9, 9, 9, 9, 0, 1, 2, 0, 5, 5, 5, 5}, {0, 1, 2}},
      // The fields a short block does not reach keep their defaults.
      {"shorter", {9, 9, 9, 9, 1}, {1, 0, 1}},
      // A document's bytes the drawing does not know: an orientation reads
      // as sideways, a stacking keeps its default, the markers as they are.
      {"out of range", {0, 0, 0, 0, 7, 3, 9, 0}, {1, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartRecordHandle loaded = OnPlot(kChartTypeLine, {{1, 2, 3}});
    Handle block = nullptr;
    ASSERT_EQ(PtrToHand(c.block.data(), &block, Size(c.block.size())), noErr);
    // The reader hands the block to a chart whose tail it has cleared.
    SetOptions(loaded, 0, 0, 1);
    EXPECT_EQ(InitChartFromDocument(area(), block, loaded), noErr);
    ChartDisposeHandle(&block);
    const LineChartOptions o = GetLineChartOptions(loaded);
    EXPECT_EQ(o.horizontal, c.expected.horizontal);
    EXPECT_EQ(o.stacked, c.expected.stacked);
    EXPECT_EQ(o.showMarkers, c.expected.showMarkers);
    EXPECT_EQ(ChartGet32(loaded, cl::kPointRects), 0);
    EXPECT_EQ(ChartGet32(loaded, cr::kRecordVersion), kChartRecordVersion);
    // Laid out after loading: a table of its own.
    EXPECT_NE(GetChartPointRects(loaded), nullptr);
  }
}

TEST_F(LineChartTest, TheOptionsBlockTakesEachValueOnlyInItsRange) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine, {{1, 2, 3}});
  Handle block = GetChartOptions(area(), chart);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(BlockValues(block), (std::vector<SInt16>{3, 0, 0, 1}));
  ChartDisposeHandle(&block);

  struct Case {
    std::vector<SInt16> values;
    LineChartOptions expected;
  } cases[] = {
      {{3, 5, 1, 1}, {1, 1, 1}},
      // A negative orientation and a stacking of 2 are ignored; the markers
      // byte is taken as it comes.
      {{3, -1, 2, 2}, {1, 1, 2}},
      {{3, 0, 0, 0x0100}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Handle h = OptionsBlock(c.values);
    SetChartOptions(area(), h, chart);
    ChartDisposeHandle(&h);
    const LineChartOptions o = GetLineChartOptions(chart);
    EXPECT_EQ(o.horizontal, c.expected.horizontal) << c.values[1];
    EXPECT_EQ(o.stacked, c.expected.stacked) << c.values[2];
    EXPECT_EQ(o.showMarkers, c.expected.showMarkers) << c.values[3];
  }
  // A sideways chart lays its points out sideways at once.
  EXPECT_FALSE(IsChartHorizontal(area(), chart));
  Handle sideways = OptionsBlock({3, 1, 0, 1});
  SetChartOptions(area(), sideways, chart);
  ChartDisposeHandle(&sideways);
  EXPECT_TRUE(IsChartHorizontal(area(), chart));
  EXPECT_EQ(PointRect(chart, 1, 1).left, SInt16(ValuePixels(chart, 1) - 4));
}

TEST_F(LineChartTest, NewDataWithoutACategoryIsRefusedAndTheOldDataStay) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine, {{1, 2, 3}});
  ChartLabelTableHandle oldSeries = GetChartSeries(chart);
  ChartLabelTableHandle series = SeriesTable({{}});
  ChartValueTableHandle categories = Names("", 0, true);
  ChartValueTableHandle titles = Names("S", 1, false);
  EXPECT_EQ(SetChartData(area(), series, categories, titles, chart), kChartErrTooFewCategories);
  EXPECT_EQ(GetChartSeries(chart), oldSeries);
  EXPECT_EQ(ChartValueTableCount(GetChartCategories(chart)), 3);
  DisposeChartLabelTable(area(), &series);
  DisposeChartValueTable(area(), &categories);
  DisposeChartValueTable(area(), &titles);

  // One category is enough for a line chart.
  series = SeriesTable({{4}});
  categories = Names("", 1, true);
  titles = Names("S", 1, false);
  EXPECT_EQ(SetChartData(area(), series, categories, titles, chart), noErr);
  EXPECT_EQ(BarRectCount(GetChartPointRects(chart)), 1);
}

// A chart goes from type to type through the common type change: each
// type frees its own table and sizes the record for its tail.
TEST_F(LineChartTest, TypeChangesBetweenLinesAreasAndColumnsKeepTheRecordInShape) {
  ChartRecordHandle chart = Fitted(kChartTypeLine, {{20, 40, 30}, {10, 15, 35}});
  struct Step {
    UInt8 type;
    Size length;
  } steps[] = {{kChartTypeLine2, 652}, {kChartTypeArea, 646}, {kChartTypeColumn, 654},
               {kChartTypeLine, 652},  {kChartTypeArea, 646}, {kChartTypeLine2, 652}};
  for (const Step& step : steps) {
    SCOPED_TRACE(int(step.type));
    ASSERT_EQ(ChangeChartType(area(), step.type, chart), noErr);
    LayoutChart(area(), chart);
    EXPECT_EQ(GetChartType(chart), step.type);
    EXPECT_EQ(ChartRecordLength(chart), step.length);
    EXPECT_EQ(GetChartSelectionId(chart), 0);
    DrawInWorld(chart);
  }
  EXPECT_NE(GetChartPointRects(chart), nullptr);
  EXPECT_EQ(GetLineChartOptions(chart).showMarkers, 1);
}

// ---------------------------------------------------------------------------
// Where the points stand.

TEST_F(LineChartTest, PointsStandInTheMiddlesOfTheirSlotsInBothOrientations) {
  struct Case {
    const char* name;
    SInt16 categories;
    UInt8 horizontal;
    bool reversed;
    std::vector<SInt16> along;  // h upright, v sideways, category 1 first
  } cases[] = {
      {"one category upright", 1, 0, false, {60}},
      {"four upright", 4, 0, false, {15, 45, 75, 105}},
      {"four upright reversed", 4, 0, true, {105, 75, 45, 15}},
      {"one category sideways", 1, 1, false, {50}},
      // Slots of 25 pixels: the middles at halves round away from zero.
      {"four sideways", 4, 1, false, {88, 63, 38, 13}},
      {"four sideways reversed", 4, 1, true, {13, 38, 63, 88}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> values(size_t(c.categories), 5.0);
    ChartRecordHandle chart = OnPlot(kChartTypeLine, {values}, 120, 100);
    SetOptions(chart, c.horizontal, 0);
    ChartSetByte(chart, cr::kAxes2D + cr::kAxisReversed, c.reversed ? 1 : 0);
    Relayout(chart);
    ASSERT_EQ(RectText(GetChartPlotRect(chart)), RectText(Rect{0, 0, 100, 120}));
    for (SInt16 k = 1; k <= c.categories; ++k) {
      const Rect r = PointRect(chart, k, 1);
      EXPECT_EQ(r.right - r.left, 8);
      EXPECT_EQ(r.bottom - r.top, 8);
      const Point p = Centre(chart, k, 1);
      EXPECT_EQ(c.horizontal ? p.v : p.h, c.along[size_t(k - 1)]) << "category " << k;
      if (c.horizontal) {
        EXPECT_EQ(p.h, ValuePixels(chart, 5));
      } else {
        EXPECT_EQ(p.v, 100 - ValuePixels(chart, 5));
      }
    }
  }
}

TEST_F(LineChartTest, StackedPointsPilePositiveAndNegativeValuesApart) {
  // Category 1: 3, -1, -4; category 2: -2, 2, 5.
  const std::vector<std::vector<double>> data = {{3, -2}, {-1, 2}, {-4, 5}};
  struct Case {
    UInt8 stacked;
    double at[2][3];  // the value each point stands at, by category and series
  } cases[] = {
      {0, {{3, -1, -4}, {-2, 2, 5}}},
      // A negative value of series 2 stands at the sum of the negatives
      // before it and its own, whatever the positive ones.
      {1, {{3, -1, -5}, {-2, 2, 7}}},
  };
  for (UInt8 horizontal : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(horizontal ? "sideways" : "upright") +
                   (c.stacked ? " stacked" : ""));
      ChartRecordHandle chart = OnPlot(kChartTypeLine, data, 120, 100);
      SetOptions(chart, horizontal, c.stacked);
      Relayout(chart);
      // The scale covers the sums.
      EXPECT_LE(ChartGetReal(chart, cr::kScaleMin), c.stacked ? -5 : -4);
      EXPECT_GE(ChartGetReal(chart, cr::kScaleMax), c.stacked ? 7 : 5);
      for (SInt16 k = 1; k <= 2; ++k)
        for (SInt16 s = 1; s <= 3; ++s) {
          const Point p = Centre(chart, k, s);
          const SInt32 pixels = ValuePixels(chart, c.at[k - 1][s - 1]);
          if (horizontal) {
            EXPECT_EQ(p.h, pixels) << k << "/" << s;
          } else {
            EXPECT_EQ(p.v, 100 - pixels) << k << "/" << s;
          }
        }
    }
  }
}

TEST_F(LineChartTest, AValueBelowTheScaleLeavesAnUprightPlotButSitsOnASidewaysEdge) {
  for (UInt8 horizontal : {0, 1}) {
    SCOPED_TRACE(horizontal ? "sideways" : "upright");
    ChartRecordHandle chart = OnPlot(kChartTypeLine, {{10, 20, 30}}, 120, 100);
    SetOptions(chart, horizontal, 0);
    ChartSetByte(chart, cr::kAutoMin, 0);
    ChartSetReal(chart, cr::kScaleMin, 15);
    Relayout(chart);
    ASSERT_EQ(ChartGetReal(chart, cr::kScaleMin), 15);
    const Point below = Centre(chart, 1, 1);
    if (horizontal) {
      EXPECT_EQ(below.h, 0);
    } else {
      EXPECT_EQ(below.v, 100 + SInt16(ChartGetReal(chart, cr::kUnitsToPixels) * 5));
      EXPECT_GT(below.v, 100);
    }
  }
}

// ---------------------------------------------------------------------------
// Drawing and hitting.

// Markers are drawn only when showMarkers is exactly 1 (type 4) or always
// (type 5), and found while it is not 0: a point just left of the first
// marker's centre and below the line is in the marker only.
TEST_F(LineChartTest, MarkersAreDrawnAndHitByTheirOwnRules) {
  struct Case {
    UInt8 type;
    UInt8 markers;
    bool drawn;
    bool hit;
  } cases[] = {
      {kChartTypeLine, 1, true, true},   {kChartTypeLine, 2, false, true},
      {kChartTypeLine, 0, false, false}, {kChartTypeLine2, 1, true, true},
      {kChartTypeLine2, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " markers " + std::to_string(c.markers));
    ChartRecordHandle chart = OnPlot(c.type, {{5, 5, 2, 8}});
    HideGrids(chart);
    Handle block = OptionsBlock({3, 0, 0, c.markers});
    SetChartOptions(area(), block, chart);
    ChartDisposeHandle(&block);
    const Rect r = PointRect(chart, 1, 1);
    GWorldPtr world = DrawInWorld(chart);
    (void)world;
    // The marker's outline is black through its top-left corner.
    const Point corner = InWorld(chart, Point{r.top, r.left});
    EXPECT_EQ(Pixel(corner.h, corner.v).red == 0 && Pixel(corner.h, corner.v).blue == 0, c.drawn);
    const Point inMarker{SInt16(r.top + 6), SInt16(r.left + 1)};
    EXPECT_EQ(Hit(chart, inMarker) == ChartElementId(kChartElementSeries, 1), c.hit);
  }
}

TEST_F(LineChartTest, LinesFollowTheirStyleAndALineOfKindNoneIsNotDrawn) {
  for (UInt8 kind : {1, 0}) {
    SCOPED_TRACE(int(kind));
    ChartRecordHandle chart = OnPlot(kChartTypeLine, {{5, 5, 2, 8}});
    HideGrids(chart);
    SetSeriesLineKind(chart, 1, kind);
    DrawInWorld(chart);
    const Point a = Centre(chart, 1, 1);
    const Point b = Centre(chart, 2, 1);
    const Point middle = InWorld(chart, Point{a.v, SInt16((a.h + b.h) / 2)});
    const RGBColor c = Pixel(middle.h, middle.v);
    EXPECT_EQ(c.red == 0xFFFF && c.green == 0 && c.blue == 0, kind != 0);
    EXPECT_EQ(!Ink(middle.h, middle.v), kind == 0);
    // The markers show either way.
    const Rect r = PointRect(chart, 2, 1);
    const Point corner = InWorld(chart, Point{r.top, r.left});
    EXPECT_TRUE(Ink(corner.h, corner.v));
  }
}

// With a depth offset type 4 draws ribbons and no markers, and is hit on
// its ribbons only.
TEST_F(LineChartTest, ADepthTurnsLinesIntoRibbonsThatAreHitInsteadOfMarkers) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine, {{5, 5, 2, 8}});
  HideGrids(chart);
  const Rect first = PointRect(chart, 1, 1);
  // Without depth the point just below-left of the first centre is its
  // marker.
  const Point besideMarker{SInt16(first.top + 6), SInt16(first.left + 1)};
  EXPECT_EQ(Hit(chart, besideMarker), ChartElementId(kChartElementSeries, 1));

  ASSERT_EQ(SetChartDepth(area(), 8, -8, chart), noErr);
  const Point a = Centre(chart, 1, 1);
  const Point b = Centre(chart, 2, 1);
  EXPECT_NE(Hit(chart, besideMarker), ChartElementId(kChartElementSeries, 1));
  // Inside the ribbon, halfway up its depth.
  const Point inRibbon{SInt16(a.v - 4), SInt16((a.h + b.h) / 2 + 4)};
  EXPECT_EQ(Hit(chart, inRibbon), ChartElementId(kChartElementSeries, 1));

  DrawInWorld(chart);
  // Filled in the series' colour, outlined in black at the back edge, no
  // marker outline at the first point's corner.
  const Point fill = InWorld(chart, inRibbon);
  EXPECT_EQ(Pixel(fill.h, fill.v).red, 0xFFFF);
  EXPECT_EQ(Pixel(fill.h, fill.v).green, 0);
  const Point back = InWorld(chart, Point{SInt16(a.v - 8), SInt16((a.h + b.h) / 2 + 8)});
  EXPECT_EQ(Pixel(back.h, back.v).red, 0);
  const Point corner = InWorld(chart, Point{first.top, first.left});
  EXPECT_FALSE(Ink(corner.h, corner.v) && Pixel(corner.h, corner.v).red == 0);
}

TEST_F(LineChartTest, ValueLabelsAreDrawnBesideThePointsAndHitAsTheirSeries) {
  ChartRecordHandle chart = Fitted(kChartTypeLine2, {{20, 40, 30}, {10, 15, 35}});
  ASSERT_EQ(SetChartValueLabels(area(), 1, 1, 0, nullptr, chart), noErr);
  Rect labels{0, 0, 0, 0};
  LineValueLabels(area(), kLineLabelsMeasure, &labels, Point{0, 0}, nullptr, chart);
  ASSERT_FALSE(EmptyRect(&labels));
  const Rect total = GetChartTotalRect(chart);
  Rect both;
  UnionRect(&labels, &total, &both);
  EXPECT_EQ(RectText(both), RectText(total));
  // Above its point (placement 1, upright): the label of category 1,
  // series 2 ends 3 pixels over the point's rectangle, inside the plot.
  const Rect r = PointRect(chart, 1, 2);
  const Point above{SInt16(r.top - 6), SInt16((r.left + r.right) / 2)};
  EXPECT_EQ(Hit(chart, above), ChartElementId(kChartElementValueLabels, 2));
  SInt16 series = 0;
  LineValueLabels(area(), kLineLabelsHitTest, nullptr, above, &series, chart);
  EXPECT_EQ(series, 2);
}

TEST_F(LineChartTest, APointDescriptionNamesThePointUnderTheMouse) {
  ChartRecordHandle chart = Fitted(kChartTypeLine, {{20, 40, 10}, {10, 15, 45}});
  ChartSetByte(chart, cr::kLabelOptions + cr::kLabelShow, 1);
  ChartPointQuery query;
  query.where = Centre(chart, 3, 2);
  ASSERT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
      noErr);
  EXPECT_EQ(query.category, 3);
  EXPECT_EQ(query.series, 2);
  EXPECT_EQ(RectText(query.mark), RectText(PointRect(chart, 3, 2)));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(query.label + 1), query.label[0]), "C");

  // With a depth no point is looked for; a query that names one is
  // described all the same.
  ASSERT_EQ(SetChartDepth(area(), 4, -4, chart), noErr);
  ChartPointQuery named;
  named.where = Centre(chart, 3, 2);
  EXPECT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&named), nullptr, chart),
      noErr);
  EXPECT_EQ(named.category, 0);
  EXPECT_EQ(named.label[0], 0);
  named.category = 1;
  named.series = 1;
  SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&named), nullptr, chart);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(named.label + 1), named.label[0]), "A");
}

// A layout whose table cannot be made goes on without it: nothing of the
// series is drawn, marked or hit, and the next layout tries again.
TEST_F(LineChartTest, WithoutItsPointTableTheChartShowsAndFindsNoPoint) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine, {{5, 5, 2, 8}});
  HideGrids(chart);
  const Rect r = PointRect(chart, 2, 1);
  const Point centre = Centre(chart, 2, 1);
  ASSERT_EQ(Hit(chart, centre), ChartElementId(kChartElementSeries, 1));

  Handle table = GetChartPointRects(chart);
  ChartSetHandleField(chart, cl::kPointRects, nullptr);
  ChartDisposeHandle(&table);
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(BuildLinePointsUpright(area(), chart), noErr);
  platform::sim::FailAllocationAfter(0);
  ASSERT_EQ(GetChartPointRects(chart), nullptr);
  EXPECT_EQ(Hit(chart, centre), ChartElementId(kChartElementPlot, 0));
  ChartSet32(chart, cr::kSelection, ChartElementId(kChartElementSeries, 1));
  EXPECT_EQ(DrawChartSelection(area(), 3, 3, chart), noErr);
  DrawInWorld(chart);
  const Point at = InWorld(chart, Point{r.top, r.left});
  EXPECT_FALSE(Ink(at.h, at.v));

  Relayout(chart);
  ASSERT_NE(GetChartPointRects(chart), nullptr);
  EXPECT_EQ(Hit(chart, centre), ChartElementId(kChartElementSeries, 1));
}

TEST_F(LineChartTest, CopiesAndOffsetsKeepThePointsInStep) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine, {{1, 2, 3}, {3, 2, 1}});
  SetOptions(chart, 0, 1, 2);
  Relayout(chart);
  ChartRecordHandle copy = nullptr;
  ASSERT_EQ(CopyChartRecord(area(), chart, &copy), noErr);
  charts_.push_back(copy);
  EXPECT_EQ(GetLineChartOptions(copy).stacked, 1);
  EXPECT_EQ(GetLineChartOptions(copy).showMarkers, 2);
  ASSERT_NE(GetChartPointRects(copy), nullptr);
  EXPECT_NE(GetChartPointRects(copy), GetChartPointRects(chart));
  EXPECT_EQ(RectText(PointRect(copy, 3, 2)), RectText(PointRect(chart, 3, 2)));

  // A chart that was never laid out (its table lost) copies as well.
  Handle table = GetChartPointRects(chart);
  ChartSetHandleField(chart, cl::kPointRects, nullptr);
  ChartDisposeHandle(&table);
  ChartRecordHandle bare = nullptr;
  ASSERT_EQ(CopyChartRecord(area(), chart, &bare), noErr);
  charts_.push_back(bare);
  EXPECT_EQ(GetChartPointRects(bare), nullptr);

  // The offset message moves every point.
  const Rect before = PointRect(copy, 2, 1);
  ASSERT_EQ(SendChartMessage(area(), kChartMsgOffset, ChartPackOffset(5, -3), nullptr, copy),
            noErr);
  const Rect after = PointRect(copy, 2, 1);
  EXPECT_EQ(after.left, before.left + 5);
  EXPECT_EQ(after.top, before.top - 3);
}

// The legend follows the mouse only when it is selected; after the drag
// (and after its undo) the chart is laid out around it again. The area
// chart answers the message alike.
TEST_F(LineChartTest, TheSelectedLegendIsDraggedAndTheChartLaidOutAroundIt) {
  for (UInt8 type : {kChartTypeLine, kChartTypeArea}) {
    SCOPED_TRACE(int(type));
    ChartRecordHandle chart = Fitted(type, {{20, 40, 30}, {10, 15, 35}});
    ShowChartLegend(area(), 1, chart);
    const Rect before = ChartLegendFrame(chart);
    const Point start{SInt16((before.top + before.bottom) / 2),
                      SInt16((before.left + before.right) / 2)};
    auto drag = [&] {
      std::vector<platform::sim::MouseStep> steps = {
          {start, true, 1},
          {Point{SInt16(start.v + 4), SInt16(start.h - 9)}, true, 1},
          {Point{SInt16(start.v + 4), SInt16(start.h - 9)}, false, 1}};
      platform::sim::QueueMousePath(steps);
      return TrackChartLegend(area(), 0, 0, start, chart);
    };
    EXPECT_EQ(drag(), 0) << "not selected";
    platform::sim::QueueMousePath({});
    ChartSet32(chart, cr::kSelection, ChartElementId(kChartElementLegend, 0));
    EXPECT_EQ(drag(), 1);
    const Rect moved = ChartLegendFrame(chart);
    EXPECT_EQ(moved.left, before.left - 9);
    EXPECT_EQ(moved.top, before.top + 4);
    Rect total = GetChartTotalRect(chart);
    Rect both;
    UnionRect(&total, &moved, &both);
    EXPECT_EQ(RectText(both), RectText(total));
    EXPECT_EQ(UndoChartChange(area(), chart), 1);
    EXPECT_EQ(RectText(ChartLegendFrame(chart)), RectText(before));
  }
}

// ---------------------------------------------------------------------------
// Goldens.

TEST_F(LineChartTest, EachWayTheLinesStandMatchesItsGolden) {
  struct Case {
    const char* golden;
    UInt8 type;
    UInt8 horizontal;
    UInt8 stacked;
    SInt16 depth;
    UInt8 labels;
  } cases[] = {
      {"line-upright", kChartTypeLine, 0, 0, 0, 0},
      {"line-sideways-stacked", kChartTypeLine, 1, 1, 0, 0},
      {"line-ribbons", kChartTypeLine, 0, 0, 8, 0},
      {"line-markers-labels", kChartTypeLine2, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    ChartRecordHandle chart = Fitted(c.type, {{20, 40, 30, 45}, {10, 15, 35, 25}});
    ShowChartLegend(area(), 1, chart);
    SetOptions(chart, c.horizontal, c.stacked);
    Relayout(chart);
    if (c.depth != 0) {
      ASSERT_EQ(SetChartDepth(area(), c.depth, SInt16(-c.depth), chart), noErr);
    }
    if (c.labels) {
      ASSERT_EQ(SetChartValueLabels(area(), 1, 1, 0, nullptr, chart), noErr);
    }
    // The whole chart: labels above the plot take room beyond the bounds.
    const Rect total = GetChartTotalRect(chart);
    ExpectMatchesGolden(
        DrawInWorld(chart, SInt16(total.right - total.left), SInt16(total.bottom - total.top)),
        c.golden);
  }
}

// ---------------------------------------------------------------------------
// The options dialog.

class LineDialogTest : public LineAreaDialogTest {};

TEST_F(LineDialogTest, TheDialogShowsTheOptionsAndTakesThemWhenAccepted) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine, {{1, 2, 3}, {3, 2, 1}});
  SetOptions(chart, 0, 1, 0);
  Step("bOK", {{"vStack", 0}, {"vHoriz", 1}}, true);
  ChartMessageResult accepted = 0;
  ASSERT_EQ(SendChartMessage(area(), kChartMsgOptionsDialog, 0, &accepted, chart), noErr);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(OpenedForm(), "ct_LineChartOptions");
  EXPECT_EQ(OpenedTitle(), Title(27));
  EXPECT_FALSE(OpenedTitle().empty());
  // What it was given: stacked, upright, lines without markers.
  EXPECT_EQ(Seen(0, "vStack"), 1);
  EXPECT_EQ(Seen(0, "vHoriz"), 0);
  EXPECT_EQ(Seen(0, "vRb2"), 1);
  EXPECT_EQ(Seen(0, "vRb1"), -1);
  EXPECT_EQ(LastFlag("vStack"), 1);
  const LineChartOptions o = GetLineChartOptions(chart);
  EXPECT_EQ(o.horizontal, 1);
  EXPECT_EQ(o.stacked, 0);
  EXPECT_EQ(GetChartType(chart), kChartTypeLine);
  EXPECT_TRUE(IsChartHorizontal(area(), chart));
}

TEST_F(LineDialogTest, TheRadioButtonsChooseTheTypeAndTheMarkers) {
  struct Case {
    const char* clicked;
    UInt8 type;
    UInt8 markers;
  } cases[] = {
      {"vRb1", kChartTypeLine2, 1},
      {"vRb2", kChartTypeLine, 0},
      {"vRb3", kChartTypeLine, 1},
      // An object that is no radio button leaves type and markers.
      {"vStack", kChartTypeLine, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked);
    ChartRecordHandle chart = OnPlot(kChartTypeLine, {{1, 2, 3}});
    SetOptions(chart, 0, 0, 0);
    Step(c.clicked, {});
    Step("bOK", {}, true);
    EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
    EXPECT_EQ(GetChartType(chart), c.type);
    EXPECT_EQ(GetLineChartOptions(chart).showMarkers, c.markers);
  }
}

TEST_F(LineDialogTest, ACancelledDialogChangesNothing) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine, {{1, 2, 3}});
  SetOptions(chart, 0, 0, 1);
  const Rect before = PointRect(chart, 2, 1);
  Step("vRb1", {});
  Step("bCancel", {{"vStack", 1}, {"vHoriz", 1}}, true, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(GetChartType(chart), kChartTypeLine);
  const LineChartOptions o = GetLineChartOptions(chart);
  EXPECT_EQ(o.horizontal, 0);
  EXPECT_EQ(o.stacked, 0);
  EXPECT_EQ(o.showMarkers, 1);
  EXPECT_EQ(RectText(PointRect(chart, 2, 1)), RectText(before));
}

TEST_F(LineDialogTest, OnADateScaleStackingStaysDisabled) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine2, {{1, 2, 3}});
  ChartSetByte(chart, cr::kValueScaleKind, kChartScaleDate);
  Step("bCancel", {}, true, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(LastFlag("vStack"), 0);
  EXPECT_EQ(Seen(0, "vRb1"), 1);
}

// A type 4 chart with a depth that the dialog turns into type 5 keeps its
// offset: its markers are drawn but not hit, its labels stay shifted.
TEST_F(LineDialogTest, AChartWithDepthTurnedIntoMarkersKeepsItsOffset) {
  ChartRecordHandle chart = OnPlot(kChartTypeLine, {{5, 5, 2, 8}});
  HideGrids(chart);
  ASSERT_EQ(SetChartDepth(area(), 6, -6, chart), noErr);
  Step("vRb1", {});
  Step("bOK", {}, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  ASSERT_EQ(GetChartType(chart), kChartTypeLine2);
  EXPECT_EQ(ChartGet16(chart, cr::kDepthH), 6);
  EXPECT_EQ(ChartGet16(chart, cr::kDepthV), -6);
  ChartDepthArg read;
  EXPECT_EQ(SendChartMessage(area(), kChartMsgGetDepth, ChartMessageArg(&read), nullptr, chart),
            kChartErrNotHandled);

  const Rect r = PointRect(chart, 2, 1);
  EXPECT_NE(Hit(chart, LinePointCentre(r)), ChartElementId(kChartElementSeries, 1));
  DrawInWorld(chart);
  const Point corner = InWorld(chart, Point{r.top, r.left});
  EXPECT_TRUE(Ink(corner.h, corner.v));

  // The labels stand at the points moved by the offset.
  ASSERT_EQ(SetChartValueLabels(area(), 4, 1, 0, nullptr, chart), noErr);
  const Point shifted{SInt16(LinePointCentre(r).v - 6), SInt16(LinePointCentre(r).h + 6)};
  SInt16 series = 0;
  LineValueLabels(area(), kLineLabelsHitTest, nullptr, shifted, &series, chart);
  EXPECT_EQ(series, 1);
}

}  // namespace
}  // namespace chart::test
