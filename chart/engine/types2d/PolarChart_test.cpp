// The polar chart through its messages: pairs and their legend, the
// direction formula at the compass points and past them, hit tests of
// circles (unpainted, overlapping, at the centre), the radius label walk,
// the rings and spokes as drawn, options and saved options, refusals, and
// a golden of a two-pair chart.
#include "chart/engine/types2d/PolarChart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/base/ChartUtilitiesTestSupport.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types2d/Chart2DTypesTestSupport.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"

namespace chart::test {
namespace {

namespace cr = chartrec;
namespace cp = chartpolar;

constexpr Size kValueMinorGrid = cr::kGrids2D + 2 * cr::kGridStyleSize;
constexpr Size kValueMajorGrid = cr::kGrids2D + 3 * cr::kGridStyleSize;

ChartFill PolarPlain(SInt32 color) {
  ChartFill f;
  f.kind = 1;
  f.color = color;
  f.value = 10000;
  return f;
}

std::string LegendText(ChartRecordHandle chart, SInt16 k) {
  Handle legend = GetChartLegendEntries(chart);
  if (legend == nullptr || k > ChartAttributeCount(legend)) return "<none>";
  Handle text = GetLegendEntry(legend, k).text;
  if (text == nullptr) return "";
  return std::string(*text, size_t(GetHandleSize(text)));
}

class PolarChartTest : public Chart2DTypesTest {
 protected:
  ChartRecordHandle Polar(const std::vector<std::vector<double>>& series,
                          const Rect& bounds = Rect{0, 0, 120, 160}) {
    ChartRecordHandle chart = MakeChart(kChartTypePolar, series, bounds);
    if (chart == nullptr) return nullptr;
    ChartTextStyle style;
    style.font = kTestFontFamily;
    style.size = 9;
    for (SInt16 k = 0; k < 2; ++k)
      ChartSetTextStyleAt(
          chart, cr::kAxisLabels2D + k * cr::kAxisTextBlockSize + cr::kTextBlockStyle, style);
    ChartSetTextStyleAt(chart, cr::kLegend + cr::kLegendStyle, style);
    // The radius scale from 0 to 100 in steps of 25, so that rings and
    // points stand where a test expects them.
    ChartSetByte(chart, cr::kAutoMin, 0);
    ChartSetByte(chart, cr::kAutoMax, 0);
    ChartSetByte(chart, cr::kAutoMajorStep, 0);
    ChartSetByte(chart, cr::kAutoMinorStep, 0);
    ChartSetReal(chart, cr::kScaleMin, 0);
    ChartSetReal(chart, cr::kScaleMax, 100);
    ChartSetReal(chart, cr::kMajorStep, 25);
    ChartSetReal(chart, cr::kMinorStep, 5);
    ChartSetByte(chart, cr::kLegend + cr::kLegendShown, 0);
    Relayout(chart);
    return chart;
  }
  // Where the circle of a radius value and a whole direction stands.
  static Point PointOf(ChartRecordHandle chart, double radius, SInt32 direction) {
    const double u =
        (radius - ChartGetReal(chart, cr::kScaleMin)) * ChartGetReal(chart, cr::kUnitsToPixels);
    return PolarPointAt(PolarGeometryOf(chart), direction, u > 0 ? X2Fix(u) : 0);
  }
  SInt32 HitAt(ChartRecordHandle chart, Point p) {
    ChartMessageResult id = 0;
    EXPECT_EQ(SendChartMessage(area(), kChartMsgHitTest, ChartPackPoint(p), &id, chart), noErr);
    return SInt32(id);
  }
};

TEST_F(PolarChartTest, SeriesComeInPairsAndTheLegendNamesEachPair) {
  ChartRecordHandle three = Polar({{10, 20}, {0, 90}, {50, 60}});
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(PolarPairCount(three), 1);
  EXPECT_EQ(ChartAttributeCount(GetChartLegendEntries(three)), 1);
  EXPECT_EQ(LegendText(three, 1), "S1-S2");
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesFills(three)), 1);
  // Only the radius series count for the range: the angles do not.
  EXPECT_EQ(ChartGetReal(three, cr::kDataMin), 10);
  EXPECT_EQ(ChartGetReal(three, cr::kDataMax), 20);
  // The label options lose the series name with one pair.
  EXPECT_EQ(ChartGetByte(three, cr::kLabelOptions + cr::kLabelShow) & 2, 0);

  ChartRecordHandle four = Polar({{10, 20}, {0, 90}, {50, 60}, {180, 270}});
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(LegendText(four, 2), "S3-S4");
  EXPECT_EQ(ChartGetReal(four, cr::kDataMax), 60);

  // Titles: an empty first gives the second alone, a missing second the
  // first alone.
  ChartValueTableHandle titles = Names("", 4, false);
  ChartTableValue empty;
  SetChartValue(nullptr, 1, empty, titles);
  ChartValueTableHandle odd = Names("T", 3, false);
  Handle legend = nullptr;
  ASSERT_EQ(NewLegendEntries(nullptr, 0, &legend), noErr);
  ASSERT_EQ(BuildPolarLegendTexts(area(), titles, legend), noErr);
  ASSERT_EQ(ChartAttributeCount(legend), 2);
  EXPECT_EQ(
      std::string(*GetLegendEntry(legend, 1).text, GetHandleSize(GetLegendEntry(legend, 1).text)),
      "2");
  DisposeLegendEntries(nullptr, &legend);
  ASSERT_EQ(NewLegendEntries(nullptr, 0, &legend), noErr);
  ASSERT_EQ(BuildPolarLegendTexts(area(), odd, legend), noErr);
  EXPECT_EQ(ChartAttributeCount(legend), 1);
  DisposeLegendEntries(nullptr, &legend);
  DisposeChartValueTable(nullptr, &titles);
  DisposeChartValueTable(nullptr, &odd);
}

TEST_F(PolarChartTest, DirectionsAreCompassBearingsFoldedAndTruncated) {
  struct Case {
    double angle;
    SInt32 drawnAt;
  } cases[] = {{0, 0}, {90, 90}, {180, 180}, {270, 270}, {370, 10}, {-90, 270}, {45.9, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    ChartRecordHandle chart = Polar({{80}, {c.angle}});
    ASSERT_NE(chart, nullptr);
    const Point at = PointOf(chart, 80, c.drawnAt);
    EXPECT_EQ(HitAt(chart, at), ChartElementId(kChartElementSeries, 1));
    // Six pixels beside the expected centre is outside a circle 10 across.
    EXPECT_EQ(HitAt(chart, Point{at.v, SInt16(at.h + 6)}) == ChartElementId(kChartElementSeries, 1),
              false);
  }
  // The compass points themselves.
  ChartRecordHandle chart = Polar({{80}, {0}});
  const PolarGeometry g = PolarGeometryOf(chart);
  const Fixed r = X2Fix(40);
  const Point up = PolarPointAt(g, 0, r), right = PolarPointAt(g, 90, r),
              down = PolarPointAt(g, 180, r), left = PolarPointAt(g, 270, r);
  EXPECT_EQ(up.h, g.ch);
  EXPECT_EQ(up.v, g.cv - 40);
  EXPECT_EQ(right.h, g.ch + 40);
  EXPECT_EQ(right.v, g.cv);
  EXPECT_EQ(down.v, g.cv + 40);
  EXPECT_EQ(left.h, g.ch - 40);
}

TEST_F(PolarChartTest, HitTestsFindUnpaintedOverlappingAndCentredCircles) {
  // Category 1 and 2 at one place: the higher category answers. Category 3
  // below the scale's minimum sits at the centre.
  ChartRecordHandle chart = Polar({{60, 60, -5}, {30, 30, 200}});
  ASSERT_NE(chart, nullptr);
  ChartFill none;
  ChartLine noLine;
  noLine.fill.kind = 0;
  SetFillEntry(GetChartSeriesFills(chart), 1, none);
  SetLineEntry(GetChartSeriesLines(chart), 1, noLine);
  const Point at = PointOf(chart, 60, 30);
  EXPECT_EQ(HitAt(chart, at), ChartElementId(kChartElementSeries, 1));
  ChartPointQuery query;
  query.where = at;
  ASSERT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
      noErr);
  EXPECT_EQ(query.category, 2);
  EXPECT_EQ(query.series, 1);

  const PolarGeometry g = PolarGeometryOf(chart);
  ChartPointQuery centre;
  centre.where = Point{g.cv, g.ch};
  ASSERT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&centre), nullptr, chart),
      noErr);
  EXPECT_EQ(centre.category, 3);

  // Nothing painted is drawn: the world stays white around the circle.
  GWorldPtr world = DrawInWorld(chart);
  (void)world;
  const Point drawn = InWorld(chart, Point{SInt16(at.v + 2), SInt16(at.h + 2)});
  EXPECT_FALSE(Ink(drawn.h, drawn.v));
}

TEST_F(PolarChartTest, TheDescriptionReadsCategoryPairRadiusAndAngle) {
  ChartRecordHandle chart = Polar({{60, 20}, {90, 180}, {40, 40}, {0, 0}});
  ASSERT_NE(chart, nullptr);
  struct Case {
    UInt8 show;
    const char* text;
  } cases[] = {
      {7, "A * S1-S2 : 60 / 90"}, {4, "60 / 90"}, {1, "A"}, {2, "S1-S2"}, {3, "A * S1-S2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.show));
    ChartSetByte(chart, cr::kLabelOptions + cr::kLabelShow, c.show);
    ChartPointQuery query;
    query.where = PointOf(chart, 60, 90);
    ASSERT_EQ(
        SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
        noErr);
    EXPECT_EQ(FromP(query.label), c.text);
  }
  ChartPointQuery nowhere;
  nowhere.where = Point{-50, -50};
  std::memcpy(nowhere.label, "\x03old", 4);
  ASSERT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&nowhere), nullptr, chart),
      noErr);
  EXPECT_EQ(nowhere.category, 0);
}

TEST_F(PolarChartTest, RadiusLabelsStopAtThePlotsEdgeAndAtTheFirstOverlap) {
  ChartRecordHandle chart = Polar({{10}, {0}});
  ASSERT_NE(chart, nullptr);
  const Rect plot = GetChartPlotRect(chart);
  ChartSetReal(chart, cr::kMajorStep, 1);
  // Labels 1 unit apart at 1 pixel a unit overlap at once: with the step
  // fitted automatically the walk stops at the first overlap.
  ChartSetReal(chart, cr::kUnitsToPixels, 1);
  for (UInt8 automatic : {0, 1}) {
    SCOPED_TRACE(int(automatic));
    ChartSetByte(chart, cr::kAutoMajorStep, automatic);
    UInt8 overlap = 0;
    Rect bounds{0, 0, 0, 0};
    PolarRadiusLabels(area(), false, &overlap, &bounds, chart);
    EXPECT_EQ(overlap, 1);
    const SInt16 centre = SInt16((plot.left + plot.right) >> 1);
    if (automatic)
      EXPECT_LT(bounds.right, centre + 12);  // "0" and "1" only
    else
      EXPECT_GT(bounds.right, centre + 40);  // every label to the plot's edge
  }
  // Far apart, labels beyond the plot's right edge are left out.
  ChartSetByte(chart, cr::kAutoMajorStep, 0);
  ChartSetReal(chart, cr::kMajorStep, 25);
  ChartSetReal(chart, cr::kUnitsToPixels, 2);
  UInt8 overlap = 0;
  Rect bounds{0, 0, 0, 0};
  PolarRadiusLabels(area(), false, &overlap, &bounds, chart);
  EXPECT_EQ(overlap, 0);
  EXPECT_LE(bounds.right, plot.right + 10);
  EXPECT_GT(bounds.right, plot.left);
}

TEST_F(PolarChartTest, RingsAndSpokesFollowTheGrids) {
  // The point far from the top spoke, so that pixels there are the frame's.
  ChartRecordHandle chart = Polar({{90}, {200}});
  ASSERT_NE(chart, nullptr);
  // No radius labels: the first one stands on the centre.
  ChartSetByte(chart, cr::kAxisLabels2D + cr::kAxisTextBlockSize, 0);
  Relayout(chart);
  const PolarGeometry g = PolarGeometryOf(chart);
  struct Case {
    UInt8 minor, major;
    bool outerCircle;  // a pixel of the rim at 45 degrees
    bool spokeNearCentre;
    SInt16 largest;  // the largest major ring (0: none)
  } cases[] = {
      {0, 1, true, false, 0},  // rings at 25, 50, 75: spokes from the second largest
      {0, 0, false, true, 0},  // nothing: no rim, spokes from the centre
      {1, 0, true, true, 0},   // minor rings only: spokes still from the centre
  };
  const double toPixels = ChartGetReal(chart, cr::kUnitsToPixels);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.minor) << int(c.major));
    ChartSetByte(chart, kValueMinorGrid, c.minor);
    ChartSetByte(chart, kValueMajorGrid, c.major);
    GWorldPtr world = DrawInWorld(chart);
    (void)world;
    const Point rim = InWorld(chart, PolarPointAt(g, 45, X2Fix(g.radius)));
    bool inked = false;
    for (SInt16 dv = -1; dv <= 1; ++dv)
      for (SInt16 dh = -1; dh <= 1; ++dh)
        inked = inked || Ink(SInt16(rim.h + dh), SInt16(rim.v + dv));
    EXPECT_EQ(inked, c.outerCircle);
    const Point nearCentre = InWorld(chart, Point{SInt16(g.cv - 3), g.ch});
    EXPECT_EQ(Ink(nearCentre.h, nearCentre.v), c.spokeNearCentre);
    SInt16 second = -1, largest = -1;
    DrawPolarRings(area(), &second, &largest, 1, chart);
    if (c.major) {
      EXPECT_EQ(largest, SInt16(75 * toPixels));
      EXPECT_EQ(second, SInt16(50 * toPixels));
    } else {
      EXPECT_EQ(largest, 0);
      EXPECT_EQ(second, 0);
    }
  }
}

TEST_F(PolarChartTest, OptionsSavedOptionsAndCopiesKeepThePolarOption) {
  ChartRecordHandle chart = Polar({{10, 20}, {0, 90}});
  ASSERT_NE(chart, nullptr);
  Handle block = NewHandle(4);
  const SInt16 values[2] = {1, 7};
  std::memcpy(*block, values, 4);
  ASSERT_EQ(SendChartMessage(area(), kChartMsgSetOptions, ChartMessageArg(block), nullptr, chart),
            noErr);
  DisposeHandle(block);
  EXPECT_EQ(GetPolarChartOptions(chart).polarOption, 7);
  ChartMessageResult got = 0;
  ASSERT_EQ(SendChartMessage(area(), kChartMsgGetOptions, 0, &got, chart), noErr);
  Handle options = reinterpret_cast<Handle>(got);
  ASSERT_EQ(GetHandleSize(options), 4);
  SInt16 read[2];
  std::memcpy(read, *options, 4);
  EXPECT_EQ(read[0], 1);
  EXPECT_EQ(read[1], 7);
  DisposeHandle(options);

  ChartMessageResult saved = 0;
  ASSERT_EQ(SendChartMessage(area(), kChartMsgSaveOptions, 0, &saved, chart), noErr);
  Handle bytes = reinterpret_cast<Handle>(saved);
  ASSERT_EQ(GetHandleSize(bytes), 2);
  EXPECT_EQ(UInt8((*bytes)[0]), 0);
  EXPECT_EQ(UInt8((*bytes)[1]), 7);
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    ChartDocumentSwapped = swapped;
    ChartRecordHandle loaded = Polar({{10, 20}, {0, 90}});
    ASSERT_EQ(SendChartMessage(area(), kChartMsgInit, ChartMessageArg(bytes), nullptr, loaded),
              noErr);
    EXPECT_EQ(GetPolarChartOptions(loaded).polarOption, swapped ? 0x0700 : 7);
    ChartDocumentSwapped = false;
  }
  DisposeHandle(bytes);

  ChartRecordHandle copy = Polar({{1}, {2}});
  ASSERT_EQ(SendChartMessage(area(), kChartMsgCopy, ChartMessageArg(chart), nullptr, copy), noErr);
  EXPECT_EQ(GetPolarChartOptions(copy).polarOption, 7);
  EXPECT_EQ(ChartRecordLength(chart), cp::kRecordSize);
}

TEST_F(PolarChartTest, RefusalsAndUnansweredMessages) {
  ChartRecordHandle chart = Polar({{10, 20}, {0, 90}});
  ASSERT_NE(chart, nullptr);
  for (SInt32 message : {6, 10, 23, 24, 30, 31, 32, 33, 34, 99}) {
    EXPECT_EQ(SendChartMessage(area(), message, 0, nullptr, chart), kChartErrNotHandled) << message;
  }
  EXPECT_EQ(GetChartCommandMask(area(), chart) & ~SInt32(0xFF19FFFF), 0);

  // New data without a category: 27 and the old data stay.
  ChartLabelTableHandle series = nullptr;
  ASSERT_EQ(NewChartLabelTable(nullptr, 0, &series), noErr);
  ChartValueTableHandle noCategories = Names("", 0, true);
  ChartValueTableHandle titles = Names("S", 0, false);
  ChartSetDataArg arg{series, noCategories, titles};
  EXPECT_EQ(SendChartMessage(area(), kChartMsgSetData, ChartMessageArg(&arg), nullptr, chart),
            kChartErrTooFewCategories);
  EXPECT_EQ(ChartValueTableCount(GetChartCategories(chart)), 2);
  DisposeChartLabelTable(nullptr, &series);
  DisposeChartValueTable(nullptr, &noCategories);
  DisposeChartValueTable(nullptr, &titles);

  // A column chart becomes polar only over two series and never over dates.
  ChartRecordHandle one = MakeChart(kChartTypeColumn, {{1, 2, 3}});
  EXPECT_EQ(ChangeChartType(area(), kChartTypePolar, one), kChartErrTooFewSeries);
  EXPECT_EQ(GetChartType(one), kChartTypeColumn);
  ChartRecordHandle dates = MakeChart(kChartTypeColumn, {{1, 2}, {3, 4}});
  ChartSetByte(dates, cr::kValueScaleKind, kChartScaleDate);
  EXPECT_EQ(ChangeChartType(area(), kChartTypePolar, dates), kChartErrUnsuitableValues);
  EXPECT_EQ(GetChartType(dates), kChartTypeColumn);
  ChartRecordHandle two = MakeChart(kChartTypeColumn, {{1, 2}, {3, 4}});
  EXPECT_EQ(ChangeChartType(area(), kChartTypePolar, two), noErr);
  EXPECT_EQ(GetChartType(two), kChartTypePolar);
}

TEST_F(PolarChartTest, ATwoPairChartMatchesItsGolden) {
  ChartRecordHandle chart =
      Polar({{20, 50, 80, 95}, {0, 60, 135, 250}, {35, 70, 45, 60}, {300, 200, 90, 20}});
  ASSERT_NE(chart, nullptr);
  SetFillEntry(GetChartSeriesFills(chart), 1, PolarPlain(0x0000FF));
  SetFillEntry(GetChartSeriesFills(chart), 2, PolarPlain(0xFF0000));
  SetLegendFills(area(), GetChartSeriesFills(chart), GetChartLegendEntries(chart));
  ChartSetByte(chart, cr::kLegend + cr::kLegendShown, 1);
  Relayout(chart);
  GWorldPtr world = DrawInWorld(chart);
  ExpectMatchesGolden(world, "polar-two-pairs");
  // The selected second pair gets its handles.
  ChartSet32(chart, cr::kSelection, ChartElementId(kChartElementSeries, 2));
  EXPECT_EQ(DrawChartSelection(area(), 0, 0, chart), noErr);
}

}  // namespace
}  // namespace chart::test
