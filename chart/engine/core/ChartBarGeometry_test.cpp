#include "chart/engine/core/ChartBarGeometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/ChartEngineTestSupport.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Memory.h"

namespace chart::test {
namespace {

namespace cr = chartrec;
namespace cb = chartbars;

bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
std::string RectText(const Rect& r) {
  return "(" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " +
         std::to_string(r.bottom) + ", " + std::to_string(r.right) + ")";
}

ChartValueTableHandle RealValues(const std::vector<double>& values) {
  ChartValueTableHandle t = nullptr;
  EXPECT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeReal, SInt32(values.size()), &t), noErr);
  SInt32 k = 1;
  for (double v : values) {
    ChartTableValue value;
    value.real = v;
    SetChartValue(nullptr, k++, value, t);
  }
  return t;
}

// A record with the bar types' tail, its scale and axes set by hand (no
// type is installed, so nothing lays it out behind the test's back).
struct BarSetup {
  std::vector<std::vector<double>> series;  // series[s][c]
  Rect plot = {0, 0, 100, 100};
  SInt8 stacking = 0;
  SInt16 overlap = 0;
  SInt16 gap = 25;
  double scaleMin = 0;
  double unitsToPixels = 1;
  SInt16 axisLine = 100;  // the category axis line
  bool categoryReversed = false;
  bool valueReversed = false;
};

class BarGeometryTest : public ChartEngineTest {
 protected:
  void TearDown() override {
    if (chart_) DisposeChartRecord(nullptr, &chart_);
    ChartEngineTest::TearDown();
  }
  ChartRecordHandle Make(const BarSetup& setup) {
    if (chart_) DisposeChartRecord(nullptr, &chart_);
    ChartLabelTableHandle table = nullptr;
    EXPECT_EQ(NewChartLabelTable(nullptr, 0, &table), noErr);
    for (const std::vector<double>& values : setup.series) {
      ChartSeriesEntry entry;
      entry.source = 1;
      entry.values = RealValues(values);
      EXPECT_EQ(AppendSeriesEntry(nullptr, entry, table), noErr);
    }
    const size_t categoryCount = setup.series.empty() ? 0 : setup.series.front().size();
    ChartValueTableHandle categories = RealValues(std::vector<double>(categoryCount, 1.0));
    ChartValueTableHandle titles = RealValues(std::vector<double>(setup.series.size(), 1.0));
    EXPECT_EQ(NewChartRecord(nullptr, kChartTypeColumn, 1, Rect{0, 0, 0, 0}, 0, 0, 0, 0, table,
                             categories, titles, &chart_),
              noErr);
    EXPECT_EQ(SetChartRecordLength(chart_, cb::kRecordSize), noErr);
    ChartSetRect(chart_, cr::kPlotRect, setup.plot);
    ChartSetByte(chart_, cb::kStacking, UInt8(setup.stacking));
    ChartSet16(chart_, cb::kOverlap, setup.overlap);
    ChartSet16(chart_, cb::kGap, setup.gap);
    ChartSetByte(chart_, cr::kValueScaleKind, 0);
    ChartSetReal(chart_, cr::kScaleMin, setup.scaleMin);
    ChartSetReal(chart_, cr::kUnitsToPixels, setup.unitsToPixels);
    ChartSet16(chart_, cr::kAxes2D + cr::kAxisPosition, setup.axisLine);
    ChartSetByte(chart_, cr::kAxes2D + cr::kAxisReversed, setup.categoryReversed ? 1 : 0);
    ChartSetByte(chart_, cr::kAxes2D + cr::kAxisSize + cr::kAxisReversed,
                 setup.valueReversed ? 1 : 0);
    return chart_;
  }
  std::vector<Rect> Bars(bool sideways) {
    EXPECT_EQ(
        sideways ? ChartBarRectsSideways(nullptr, chart_) : ChartBarRectsUpright(nullptr, chart_),
        noErr);
    Handle table = GetChartBarRects(chart_);
    std::vector<Rect> rects;
    for (SInt32 k = 0; k < BarRectCount(table); ++k) rects.push_back(GetBarRect(table, k));
    // The type disposes of the table before every layout.
    ChartSetHandleField(chart_, cb::kBarRects, nullptr);
    ChartDisposeHandle(&table);
    return rects;
  }
  void ExpectBars(const std::vector<Rect>& actual, const std::vector<Rect>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_TRUE(SameRect(actual[k], expected[k]))
          << "bar " << k << ": " << RectText(actual[k]) << ", expected " << RectText(expected[k]);
  }
  ChartRecordHandle chart_ = nullptr;
};

// Where the bars of one category stand along the category axis, upright
// and sideways: the slot is 100 pixels in both, so the edges are mirrored.
TEST_F(BarGeometryTest, BarsShareTheirSlotByOverlapAndGapInBothOrientations) {
  struct Case {
    const char* what;
    SInt16 seriesCount;
    SInt16 overlap;
    SInt16 gap;
    bool reversed;
    std::vector<std::pair<SInt16, SInt16>> edges;  // upright left and right, per series
  } cases[] = {
      {"three series at gap 25", 3, 0, 25, false, {{4, 35}, {35, 65}, {65, 96}}},
      {"one series at gap 25", 1, 0, 25, false, {{10, 90}}},
      {"one series at gap 0 fills the slot", 1, 0, 0, false, {{0, 100}}},
      {"overlap 100 lays the bars on each other", 3, 100, 0, false, {{0, 100}, {0, 100}, {0, 100}}},
      {"half overlap", 2, 50, 0, false, {{0, 67}, {33, 100}}},
      {"a reversed axis starts at the far end", 3, 0, 25, true, {{65, 96}, {35, 65}, {4, 35}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarSetup setup;
    setup.series.assign(size_t(c.seriesCount), {50});
    setup.overlap = c.overlap;
    setup.gap = c.gap;
    setup.categoryReversed = c.reversed;
    Make(setup);
    std::vector<Rect> upright;
    std::vector<Rect> sideways;
    for (const auto& [a, b] : c.edges) {
      upright.push_back(Rect{50, a, 100, b});
      // Sideways the categories run from the bottom up and the values grow
      // from the left; the category axis line is then an x.
      sideways.push_back(Rect{SInt16(100 - b), 0, SInt16(100 - a), 50});
    }
    ExpectBars(Bars(false), upright);
    ChartSet16(chart_, cr::kAxes2D + cr::kAxisPosition, 0);
    ExpectBars(Bars(true), sideways);
  }
}

// Slots are carried in fixed point: seven categories in 100 pixels end
// exactly on the plot's right edge, and no two neighbours leave a gap.
TEST_F(BarGeometryTest, ManyCategoriesDoNotAccumulateRounding) {
  BarSetup setup;
  setup.series = {{1, 2, 3, 4, 5, 6, 7}};
  setup.gap = 0;
  Make(setup);
  const std::vector<Rect> bars = Bars(false);
  ASSERT_EQ(bars.size(), 7u);
  EXPECT_EQ(bars.front().left, 0);
  EXPECT_EQ(bars.back().right, 100);
  for (size_t k = 1; k < bars.size(); ++k) EXPECT_EQ(bars[k].left, bars[k - 1].right) << k;
}

// Value edges by stacking, upright, with the value 0 at pixel 150 (scaleMin
// -50, one pixel per unit, plot 200 high).
TEST_F(BarGeometryTest, StackedSegmentsPileFromTheirOwnSignsRunningSum) {
  struct Case {
    const char* what;
    SInt8 stacking;
    std::vector<double> values;                   // one category, a series each
    std::vector<std::pair<SInt16, SInt16>> tops;  // top and bottom per series
  } cases[] = {
      {"side by side from the axis line", 0, {30, -10}, {{120, 150}, {150, 160}}},
      {"stacked with mixed signs",
       1,
       {20, -10, 30, -5},
       {{130, 150}, {150, 160}, {100, 130}, {160, 165}}},
      {"stacked to 100 %", 2, {30, -10, 60}, {{120, 150}, {150, 160}, {60, 120}}},
      {"100 % of an all-zero category is not divided", 2, {0, 0}, {{150, 150}, {150, 150}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarSetup setup;
    for (double v : c.values) setup.series.push_back({v});
    setup.plot = Rect{0, 0, 200, 100};
    setup.scaleMin = -50;
    setup.axisLine = 150;
    setup.stacking = c.stacking;
    setup.overlap = 100;
    setup.gap = 0;
    Make(setup);
    const std::vector<Rect> bars = Bars(false);
    ASSERT_EQ(bars.size(), c.tops.size());
    for (size_t k = 0; k < bars.size(); ++k) {
      EXPECT_EQ(bars[k].top, c.tops[k].first) << "series " << k + 1;
      EXPECT_EQ(bars[k].bottom, c.tops[k].second) << "series " << k + 1;
    }
  }
}

// Value ends outside the scale stay inside the plot; a reversed value axis
// measures from the other edge.
TEST_F(BarGeometryTest, ValueEndsAreKeptInsideThePlot) {
  struct Case {
    const char* what;
    double value;
    bool valueReversed;
    SInt16 axisLine;
    SInt16 top, bottom;  // upright
    SInt16 left, right;  // sideways
  } cases[] = {
      // scaleMin 10: a value below it ends on the value origin's edge.
      {"below scaleMin", 5, false, 80, 80, 100, 0, 20},
      {"at scaleMin", 10, false, 80, 80, 100, 0, 20},
      {"beyond the scale's end", 500, false, 100, 0, 100, 0, 100},
      {"a reversed value axis", 40, true, 0, 0, 30, 70, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarSetup setup;
    setup.series = {{c.value}};
    setup.scaleMin = 10;
    setup.gap = 0;
    setup.axisLine = c.axisLine;
    setup.valueReversed = c.valueReversed;
    Make(setup);
    const std::vector<Rect> upright = Bars(false);
    ASSERT_EQ(upright.size(), 1u);
    EXPECT_EQ(upright[0].top, c.top);
    EXPECT_EQ(upright[0].bottom, c.bottom);
    ChartSet16(chart_, cr::kAxes2D + cr::kAxisPosition, SInt16(100 - c.axisLine));
    const std::vector<Rect> sideways = Bars(true);
    ASSERT_EQ(sideways.size(), 1u);
    EXPECT_EQ(sideways[0].left, c.left);
    EXPECT_EQ(sideways[0].right, c.right);
  }
}

TEST_F(BarGeometryTest, NoCategoriesGiveAnEmptyTableAndNoMemoryGivesNone) {
  BarSetup setup;
  setup.series = {{}};
  Make(setup);
  EXPECT_TRUE(Bars(false).empty());

  setup.series = {{10, 20}, {30, 40}};
  Make(setup);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(ChartBarRectsUpright(nullptr, chart_), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(GetChartBarRects(chart_), nullptr);
}

// The table's accessors stay inside the table whatever they are asked.
TEST_F(BarGeometryTest, TableAccessorsAndOffsetsStayInsideTheTable) {
  BarSetup setup;
  setup.series = {{10, 20}, {30, 40}};
  setup.gap = 0;
  Make(setup);
  ASSERT_EQ(ChartBarRectsUpright(nullptr, chart_), noErr);
  Handle table = GetChartBarRects(chart_);
  EXPECT_EQ(BarRectCount(table), 4);
  EXPECT_TRUE(SameRect(GetBarRectAt(table, 2, 1, 2), GetBarRect(table, 2)));
  EXPECT_TRUE(SameRect(GetBarRect(table, 4), Rect{0, 0, 0, 0}));
  EXPECT_TRUE(SameRect(GetBarRectAt(table, 1, 3, 2), Rect{0, 0, 0, 0}));
  const Rect before = GetBarRect(table, 3);
  OffsetBarRects(table, 5, -7);
  const Rect after = GetBarRect(table, 3);
  EXPECT_EQ(after.left, before.left + 5);
  EXPECT_EQ(after.top, before.top - 7);
  SetBarRect(table, -1, Rect{1, 1, 2, 2});
  SetBarRect(table, 4, Rect{1, 1, 2, 2});
  EXPECT_EQ(BarRectCount(nullptr), 0);
  OffsetBarRects(nullptr, 1, 1);
}

}  // namespace
}  // namespace chart::test
