/*
 * Checks the 2D frame computations of the chart engine: value scales, data ranges, title layout,
 * fitting, offsets and clipping. The cases build a chart record from small value tables through
 * FrameTest::Make, write the fields a computation depends on, run it, and read the results back
 * from the record by field offset. Scale tests call ComputeDataRange before ComputeAxisScale,
 * because the axis scale is derived from the data range held in the record. Date scales are
 * steered by a scripted measuring routine whose state lives in one global, so it is reset before
 * each case. A few cases need no record and test plain helpers such as pixel clamping and
 * clipping.
 */
#include "chart/engine/core/Chart2DFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "chart/engine/core/ChartDates.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/draw/ChartPrimitivesTestSupport.h"

namespace chart::test {
namespace {

namespace cr = chartrec;

// Rows of a value table count from 1, so k starts at 1 and the first listed value lands in row 1.
// The EXPECT only reports a failed allocation; unlike an ASSERT it does not stop the helper.
ChartValueTableHandle RealTable(ChartArea* area, std::initializer_list<double> values) {
  ChartValueTableHandle t = nullptr;
  EXPECT_EQ(NewChartValueTable(area, 0, kChartValueTypeReal, SInt32(values.size()), &t), noErr);
  SInt32 k = 1;
  for (double v : values) {
    ChartTableValue value;
    value.real = v;
    SetChartValue(area, k++, value, t);
  }
  return t;
}

// Takes day numbers and splits each into day, month and year, since that is how a date cell holds
// its value. Tests can then compare scale ends, which are day numbers, directly with what they
// passed in.
ChartValueTableHandle DateTable(ChartArea* area, std::initializer_list<SInt32> days) {
  ChartValueTableHandle t = nullptr;
  EXPECT_EQ(NewChartValueTable(area, 0, kChartValueTypeDate, SInt32(days.size()), &t), noErr);
  SInt32 k = 1;
  for (SInt32 day : days) {
    ChartTableValue value;
    ChartDayToDate(day, &value.day, &value.month, &value.year);
    SetChartValue(area, k++, value, t);
  }
  return t;
}

// The frame's cases run on a column chart (no type handler is installed, so
// the record keeps what the frame computes) with hidden value labels.
class FrameTest : public ChartDrawingTest {
 protected:
  // The record is disposed with area(), so this has to run before the base class takes its own
  // fixture down.
  void TearDown() override {
    if (chart_) DisposeChartRecord(area(), &chart_);
    ChartDrawingTest::TearDown();
  }
  // Builds a fresh record in chart_, disposing the one before, so a test may call it once per case
  // in a loop. The categories are 1, 2, 3 however long the series are. A failing ASSERT here
  // returns from Make only, and the calling test carries on.
  void Make(const std::vector<ChartValueTableHandle>& series, UInt8 type = kChartTypeColumn) {
    if (chart_) DisposeChartRecord(area(), &chart_);
    ChartLabelTableHandle table = nullptr;
    ASSERT_EQ(NewChartLabelTable(area(), 0, &table), noErr);
    for (ChartValueTableHandle values : series) {
      ChartSeriesEntry entry;
      entry.source = 1;
      entry.values = values;
      ASSERT_EQ(AppendSeriesEntry(area(), entry, table), noErr);
    }
    ChartValueTableHandle categories = RealTable(area(), {1, 2, 3});
    ChartValueTableHandle titles = RealTable(area(), {1});
    ASSERT_EQ(NewChartRecord(area(), type, 1, Rect{0, 0, 0, 0}, 0, 0, 0, 0, table, categories,
                             titles, &chart_),
              noErr);
    // Position 0 hides the labels of axis 1, so scale tests can pass no measuring routine. A test
    // that wants the labels must set the position again after Make.
    ChartSetByte(chart_, Labels() + cr::kTextBlockPosition, 0);
  }
  // The label blocks of the axes lie one after another; skipping one block gives axis 1, the value
  // axis.
  static Size Labels() { return cr::kAxisLabels2D + cr::kAxisTextBlockSize; }
  double Real(Size offset) { return ChartGetReal(chart_, offset); }
  ChartRecordHandle chart_ = nullptr;
};

// Data from 3 to 12 on 200 pixels. Step 1 spans 9 units, about 22 pixels a tick, enough for 20 but
// not for 30. Step 2 widens the scale to 2..12, 40 pixels a tick, which fails 60. Step 5 gives
// 0..15 and about 67 pixels. The ends move outward to multiples of the step.
TEST_F(FrameTest, LinearScalesWidenTheirStepUntilTicksStandFarEnoughApart) {
  struct Case {
    SInt16 minPixels;
    double step, min, max;
  } cases[] = {{20, 1, 3, 12}, {30, 2, 2, 12}, {60, 5, 0, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minPixels);
    Make({RealTable(area(), {3, 7, 12})});
    ComputeDataRange(area(), kChartSideBySide, chart_);
    ChartScaleDesc desc;
    GetScaleDescriptor(chart_, &desc);
    double magnitude = 0;
    RoundScaleRange(&desc, &magnitude);
    EXPECT_EQ(magnitude, 10);
    ComputeAxisScale(area(), nullptr, nullptr, 200, c.minPixels, chart_, nullptr);
    EXPECT_DOUBLE_EQ(Real(cr::kMajorStep), c.step);
    EXPECT_DOUBLE_EQ(Real(cr::kScaleMin), c.min);
    EXPECT_DOUBLE_EQ(Real(cr::kScaleMax), c.max);
    // The minor step is a fifth of the major one, so step 2 gives 0.4.
    EXPECT_DOUBLE_EQ(Real(cr::kMinorStep), c.step / 5);
    EXPECT_DOUBLE_EQ(Real(cr::kUnitsToPixels), 200 / (c.max - c.min));
  }
}

// Stacked ranges come from sums per category: -2 and -8 give -10, 5 and 2 give 7. In the 100
// percent mode one negative value is enough to open the lower half, down to -100. Data that is all
// zero, or as tiny as 1e-120, gets the range 0..1, so the scale never has zero length.
TEST_F(FrameTest, DataRangesBySideAndStacked) {
  struct Case {
    SInt16 stackMode;
    std::vector<std::vector<double>> series;
    double min, max;
  } cases[] = {
      {kChartSideBySide, {{0, 0, 0}}, 0, 1},
      {kChartSideBySide, {{3, -2, 5}, {1, 8, 0}}, -2, 8},
      {kChartStacked, {{3, -2, 5}, {1, -8, 2}}, -10, 7},
      {kChartStacked100, {{3, 2, 5}, {1, 8, 2}}, 0, 100},
      {kChartStacked100, {{3, -2, 5}, {1, 8, 2}}, -100, 100},
      {kChartSideBySide, {{1e-120, -1e-120}}, 0, 1},
  };
  for (const Case& c : cases) {
    std::vector<ChartValueTableHandle> tables;
    for (const auto& s : c.series) {
      // RealTable takes an initializer list, which a vector cannot become, so the table is filled
      // by hand here.
      ChartValueTableHandle t = nullptr;
      ASSERT_EQ(NewChartValueTable(area(), 0, kChartValueTypeReal, SInt32(s.size()), &t), noErr);
      for (size_t k = 0; k < s.size(); ++k) {
        ChartTableValue v;
        v.real = s[k];
        SetChartValue(area(), SInt32(k + 1), v, t);
      }
      tables.push_back(t);
    }
    Make(tables);
    ComputeDataRange(area(), c.stackMode, chart_);
    EXPECT_DOUBLE_EQ(Real(cr::kDataMin), c.min);
    EXPECT_DOUBLE_EQ(Real(cr::kDataMax), c.max);
  }
}

// Scale ends are powers of ten: 1 to 1000 becomes 0..3, and 100 to 1000 becomes 2..3. Values at or
// below zero have no logarithm and must not pull the minimum down.
TEST_F(FrameTest, LogarithmicScalesCountDecadesAndSkipValuesAtOrBelowZero) {
  struct Case {
    std::vector<double> values;
    UInt8 drawnKind;  // the scale actually computed
    double min, max;
  } cases[] = {
      {{1, 10, 1000}, kChartScaleLog, 0, 3},
      {{-5, 0, 100, 1000}, kChartScaleLog, 2, 3},
      {{-5, 0, 100}, kChartScaleLog, 2, 3},     // one decade: widened by one
      {{-5, 0, -1}, kChartScaleLinear, -5, 0},  // nothing positive: linear
  };
  for (const Case& c : cases) {
    ChartValueTableHandle t = nullptr;
    ASSERT_EQ(NewChartValueTable(area(), 0, kChartValueTypeReal, SInt32(c.values.size()), &t),
              noErr);
    for (size_t k = 0; k < c.values.size(); ++k) {
      ChartTableValue v;
      v.real = c.values[k];
      SetChartValue(area(), SInt32(k + 1), v, t);
    }
    Make({t});
    // The kind is set after Make, which creates a new record, and before the range is computed,
    // since both computations depend on it.
    ChartSetByte(chart_, cr::kValueScaleKind, kChartScaleLog);
    ComputeDataRange(area(), kChartSideBySide, chart_);
    ComputeAxisScale(area(), nullptr, nullptr, 300, 20, chart_, nullptr);
    // A logarithm of zero or a negative number would show up here as an infinity or a NaN.
    for (Size f : {cr::kScaleMin, cr::kScaleMax, cr::kMajorStep, cr::kMinorStep, cr::kUnitsToPixels,
                   cr::kDataMin, cr::kDataMax})
      EXPECT_TRUE(std::isfinite(Real(f)));
    EXPECT_DOUBLE_EQ(Real(cr::kScaleMin), c.min);
    EXPECT_DOUBLE_EQ(Real(cr::kScaleMax), c.max);
    if (c.drawnKind == kChartScaleLog) {
      EXPECT_DOUBLE_EQ(Real(cr::kMajorStep), 1);
      EXPECT_DOUBLE_EQ(Real(cr::kMinorStep), 0.2);
    }
    EXPECT_GT(Real(cr::kUnitsToPixels), 0);
  }
}

// A measuring routine that reports overlap for its first n calls.
struct OverlapScript {
  // Compared with the calls made so far: 3 means that calls one to three report overlap and the
  // fourth does not.
  int overlapping = 0;
  int calls = 0;
  std::vector<std::pair<SInt16, double>> steps;  // unit and step at each call
};
// The measuring routine's parameters have no room for caller data, so the script has to be a
// global.
OverlapScript gScript;
// Records the unit and step under trial before answering, so the list shows every step the scale
// tried, in order. The overlap test reads calls before it is raised. Both out parameters may be
// null.
void ScriptedMeasure(ChartArea*, SInt16, UInt8* overlap, Rect* outRect, ChartRecordHandle chart) {
  gScript.steps.emplace_back(ChartGet16(chart, cr::kMajorUnit),
                             ChartGetReal(chart, cr::kMajorStep));
  if (overlap) *overlap = gScript.calls < gScript.overlapping ? 1 : 0;
  ++gScript.calls;
  if (outRect) *outRect = Rect{0, 0, 10, 20};
}

// Twenty-five days start at one day and fit at once. Three years start at one week; three overlaps
// push the step to two weeks, one month and then two months, where the fourth call accepts it.
// Comparing whole lists also fixes the number of measurements.
TEST_F(FrameTest, DateScalesStepThroughTheTableWhileLabelsOverlap) {
  const SInt32 may3 = ChartDateToDay(3, 5, 2004);
  const SInt32 may28 = ChartDateToDay(28, 5, 2004);
  const SInt32 jan2001 = ChartDateToDay(10, 1, 2001);
  const SInt32 feb2004 = ChartDateToDay(20, 2, 2004);  // three years on
  struct Case {
    SInt32 from, to;
    int overlapping;
    std::vector<std::pair<SInt16, double>> steps;
  } cases[] = {
      {may3, may28, 0, {{kChartUnitDays, 1}}},
      {jan2001,
       feb2004,
       3,
       {{kChartUnitWeeks, 1}, {kChartUnitWeeks, 2}, {kChartUnitMonths, 1}, {kChartUnitMonths, 2}}},
  };
  for (const Case& c : cases) {
    Make({DateTable(area(), {c.from, c.to})});
    // Nothing set this kind: the record takes it from the date table.
    EXPECT_EQ(ChartGetByte(chart_, cr::kValueScaleKind), kChartScaleDate);
    // Make hid these labels; they are shown again so that their overlap counts.
    ChartSetByte(chart_, Labels() + cr::kTextBlockPosition, 1);
    ComputeDataRange(area(), kChartSideBySide, chart_);
    // Without the reset, calls and steps from the previous case would carry over and the overlap
    // count would be used up too early.
    gScript = OverlapScript{};
    gScript.overlapping = c.overlapping;
    Rect labels;
    ComputeAxisScale(area(), ScriptedMeasure, &labels, 400, 20, chart_, nullptr);
    EXPECT_EQ(gScript.steps, c.steps);
    // The scale starts one step before the first day and ends on or past
    // the last.
    const SInt16 unit = ChartGet16(chart_, cr::kMajorUnit);
    const SInt32 count = SInt32(Real(cr::kMajorStep));
    EXPECT_EQ(Real(cr::kScaleMin), ChartDateSubtract(c.from, unit, count));
    EXPECT_GE(Real(cr::kScaleMax), c.to);
    // One step back from the end falls before the last day, so the scale runs no further than the
    // first step that covers it.
    EXPECT_LT(ChartDateSubtract(SInt32(Real(cr::kScaleMax)), unit, count), c.to);
    EXPECT_EQ(Real(cr::kCrossValue), Real(cr::kScaleMin));
    // The 20 is the right edge ScriptedMeasure reports, so the measured rectangle reaches the
    // caller.
    EXPECT_EQ(labels.right, 20);
  }
}

// Ten years divide into steps of two years, and one year into steps of two months. Where the major
// step does not divide this way, the minor step may be a single unit, as for 7 years, or the major
// step itself, as for 11 days.
TEST_F(FrameTest, MinorDateStepsFollowTheMajorStep) {
  struct Case {
    SInt16 unit;
    double step;
    SInt16 minorUnit;
    double minorStep;
  } cases[] = {{kChartUnitYears, 1, kChartUnitMonths, 2},
               {kChartUnitYears, 10, kChartUnitYears, 2},
               {kChartUnitYears, 7, kChartUnitYears, 1},
               {kChartUnitMonths, 6, kChartUnitMonths, 2},
               {kChartUnitDays, 11, kChartUnitDays, 11},
               // A step of no whole unit is raised to one before stepping.
               {kChartUnitDays, 0.25, kChartUnitDays, 1},
               {kChartUnitWeeks, -3, kChartUnitWeeks, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Make({DateTable(area(), {ChartDateToDay(1, 1, 1980), ChartDateToDay(1, 1, 2020)})});
    // With the automatic step left on, the unit and step written below would be replaced by
    // computed ones.
    ChartSetByte(chart_, cr::kAutoMajorStep, 0);
    ChartSet16(chart_, cr::kMajorUnit, c.unit);
    ChartSetReal(chart_, cr::kMajorStep, c.step);
    ComputeDataRange(area(), kChartSideBySide, chart_);
    ComputeAxisScale(area(), nullptr, nullptr, 400, 20, chart_, nullptr);
    EXPECT_EQ(ChartGet16(chart_, cr::kMinorUnit), c.minorUnit);
    EXPECT_DOUBLE_EQ(Real(cr::kMinorStep), c.minorStep);
  }
}

// A scale is empty here when its minimum lies above its maximum, and the automatic end gives way.
// With a fixed maximum of 5 the minimum becomes 5 - 1 = 4. With both ends automatic it restarts at
// the data minimum, 3..4. With both fixed the minimum 8 stays and the maximum becomes 9.
TEST_F(FrameTest, EmptyScalesAreWidenedByOneUnit) {
  struct Case {
    UInt8 autoMin, autoMax;
    double scaleMin, scaleMax, dataMin;
    UInt8 acted;
    double min, max;
  } cases[] = {
      {1, 0, 8, 5, 8, 1, 4, 5},  // a fixed max of 5 below an automatic min
      {1, 1, 8, 5, 3, 1, 3, 4},
      {0, 0, 8, 5, 3, 1, 8, 9},
      {0, 1, 2, 7, 3, 0, 2, 7},  // not empty: left alone
  };
  for (const Case& c : cases) {
    Make({RealTable(area(), {1})});
    ChartScaleDesc desc;
    GetScaleDescriptor(chart_, &desc);
    // The flags and the data minimum go into the descriptor, the scale ends into the record;
    // FixEmptyScale uses both and writes its result to the record.
    desc.descAutoMin = c.autoMin;
    desc.descAutoMax = c.autoMax;
    desc.descDataMin = c.dataMin;
    ChartSetReal(chart_, cr::kScaleMin, c.scaleMin);
    ChartSetReal(chart_, cr::kScaleMax, c.scaleMax);
    EXPECT_EQ(FixEmptyScale(chart_, &desc), c.acted);
    EXPECT_DOUBLE_EQ(Real(cr::kScaleMin), c.min);
    EXPECT_DOUBLE_EQ(Real(cr::kScaleMax), c.max);
  }
  // A step of 0 is raised to one unit before the stepping, so the scale ends.
  Make({RealTable(area(), {3, 7, 12})});
  ChartSetByte(chart_, cr::kAutoMajorStep, 0);
  ChartSetReal(chart_, cr::kMajorStep, 0);
  ComputeDataRange(area(), kChartSideBySide, chart_);
  ComputeAxisScale(area(), nullptr, nullptr, 200, 20, chart_, nullptr);
  EXPECT_DOUBLE_EQ(Real(cr::kMajorStep), 1);
  EXPECT_DOUBLE_EQ(Real(cr::kScaleMax), 12);
}

// The listed outsets agree with width / 2048 rounded to the nearest whole, halves upward, and at
// least 1: 3072 is 1.5 and gives 2, 256 gives 1. Kind 0 gives 1 even at width 5120.
TEST_F(FrameTest, LineOutsetsAndThePartsRectangle) {
  struct Case {
    UInt8 kind;
    SInt16 width;
    SInt16 outset;
  } cases[] = {{0, 5120, 1}, {1, 256, 1}, {1, 2048, 1}, {1, 3072, 2}, {1, 5120, 3}, {1, 7168, 4}};
  for (const Case& c : cases) {
    ChartLine line;
    line.fill.kind = c.kind;
    line.width = c.width;
    EXPECT_EQ(LineOutset(area(), line), c.outset) << c.width;
    Rect grown;
    OutsetForLine(area(), Rect{10, 10, 20, 20}, &grown, line);
    EXPECT_EQ(grown.top, 10 - c.outset);
    // An empty rectangle stays empty; growing it would make an absent part take up room.
    Rect empty{5, 5, 5, 5};
    OutsetForLine(area(), empty, &grown, line);
    EXPECT_EQ(grown.top, 5);
  }
  Make({RealTable(area(), {1, 2})});
  ChartSetRect(chart_, cr::kPlotRect, Rect{0, 0, 100, 100});
  // The depth stretches the plot on one side per direction, then the line adds 1 all round: top 0
  // - 5 - 1 = -6, right 100 + 10 + 1 = 111, while left and bottom move by the line's 1 only.
  ChartSet16(chart_, cr::kDepthH, 10);
  ChartSet16(chart_, cr::kDepthV, -5);
  Rect r;
  ChartPartsRect(area(), kChartPartPlot, &r, chart_);
  EXPECT_EQ(r.top, -6);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.bottom, 101);
  EXPECT_EQ(r.right, 111);
  // The axis 1 labels join only through their bit; nothing joined is empty.
  ChartSetRect(chart_, Labels() + cr::kTextBlockRect, Rect{20, 120, 40, 150});
  ChartPartsRect(area(), kChartPartPlot | kChartPartLabels1, &r, chart_);
  EXPECT_EQ(r.right, 150);
  ChartPartsRect(area(), kChartPartTitle0, &r, chart_);
  EXPECT_EQ(r.right - r.left, 0);
}

TEST_F(FrameTest, AnEmptyTitleTakesNoRoomAndAShownOneSitsBesideItsAxis) {
  Make({RealTable(area(), {1, 2})});
  ChartSetRect(chart_, cr::kPlotRect, Rect{20, 30, 120, 130});
  const Size title0 = cr::kAxisTitles2D;
  ChartSetByte(chart_, title0 + cr::kTextBlockPosition, 1);
  ChartSetByte(chart_, title0 + cr::kTextBlockStyle + 1, 0);
  ChartSetTextStyleAt(chart_, title0 + cr::kTextBlockStyle,
                      ChartTextStyle{kTestFontFamily, 12, 0, 0});
  World(8, 8);
  // Without a text the title returns no extent, and its rectangle collapses to the plot's top left
  // corner instead of keeping old coordinates.
  EXPECT_EQ(LayoutAxisTitle(area(), 0, 0, chart_), 0);
  Rect r = ChartGetRect(chart_, title0 + cr::kTextBlockRect);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.bottom, 20);
  EXPECT_EQ(r.right, 30);
  // With a text, the upright category title goes 10 pixels below the plot
  // and its axis's labels, one line high.
  Handle text = nullptr;
  ASSERT_EQ(PtrToHand("Months", &text, 6), noErr);
  ChartSetHandleField(chart_, title0 + cr::kTitleText, text);
  ChartSetLineAt(chart_, cr::kAxes2D + cr::kAxisLine, ChartLine{});  // no axis line
  const SInt16 extent = LayoutAxisTitle(area(), 0, 0, chart_);
  r = ChartGetRect(chart_, title0 + cr::kTextBlockRect);
  // For an upright category title the extent is its height, the room it takes away from the plot
  // vertically.
  EXPECT_EQ(extent, r.bottom - r.top);
  EXPECT_GT(extent, 0);
  EXPECT_EQ(r.top, 120 + 1 + 10);  // the plot grown by its line's outset
}

// Rectangles are listed top, left, bottom, right, so the last case has bounds 300 wide and 120
// high. Its height already matches, so the plot keeps its height of 100 and only the width
// changes, to 300 - 2 = 298.
TEST_F(FrameTest, FittingFollowsTheBoundsButNeverBelowTenByTen) {
  struct Case {
    Rect bounds;
    Rect total;
    UInt8 refit;
    SInt16 width, height;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 50, 50}, 0, 0, 0},            // free size
      {{0, 0, 120, 200}, {0, 0, 120, 200}, 0, 0, 0},      // already fits
      {{0, 0, 6, 6}, {0, 0, 120, 200}, 1, 10, 10},        // too small: 10 x 10
      {{0, 0, 120, 300}, {0, 0, 120, 200}, 1, 298, 100},  // wider only: less the frame's 2
  };
  for (const Case& c : cases) {
    Make({RealTable(area(), {1, 2})});
    ChartSetRect(chart_, cr::kBounds, c.bounds);
    ChartSetRect(chart_, cr::kTotalRect, c.total);
    ChartSetRect(chart_, cr::kPlotRect, Rect{0, 0, 100, 100});
    SInt16 w = 0;
    SInt16 h = 0;
    EXPECT_EQ(FitPlotToBounds(area(), 0, &w, &h, chart_), c.refit);
    // The size is compared only when a refit is asked for; otherwise the table's zeros are
    // placeholders.
    if (c.refit) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    }
    SInt16 tw = 0, th = 0, bw = 0, bh = 0;
    // BoundsDiffer must give the same answer as FitPlotToBounds in each case; the four sizes it
    // returns are not compared.
    const UInt8 differ = BoundsDiffer(area(), &tw, &th, &bw, &bh, chart_);
    EXPECT_EQ(differ, c.refit);
  }
}

// An axis position is one coordinate across the axis. Upright, the category axis is horizontal and
// moves by dv, 100 - 3 = 97, while the value axis moves by dh, 0 + 7 = 7. Sideways the roles swap,
// so the second call takes 97 + 7 = 104.
TEST_F(FrameTest, OffsetsMoveTheCachedGeometryButNotTheLegend) {
  Make({RealTable(area(), {1, 2})});
  ChartSetRect(chart_, cr::kPlotRect, Rect{0, 0, 100, 100});
  ChartSetRect(chart_, cr::kLegend + cr::kLegendRect, Rect{5, 5, 15, 25});
  ChartSet16(chart_, cr::kAxes2D + cr::kAxisPosition, 100);                // category axis
  ChartSet16(chart_, cr::kAxes2D + cr::kAxisSize + cr::kAxisPosition, 0);  // value axis
  OffsetChart2D(area(), 0, 7, -3, chart_);
  EXPECT_EQ(GetChartPlotRect(chart_).left, 7);
  EXPECT_EQ(GetChartPlotRect(chart_).top, -3);
  EXPECT_EQ(ChartGet16(chart_, cr::kAxes2D + cr::kAxisPosition), 97);  // upright: by dv
  EXPECT_EQ(ChartGet16(chart_, cr::kAxes2D + cr::kAxisSize + cr::kAxisPosition), 7);
  EXPECT_EQ(ChartGetRect(chart_, cr::kLegend + cr::kLegendRect).left, 5);
  OffsetChart2D(area(), 1, 7, -3, chart_);  // sideways: the category axis by dh
  EXPECT_EQ(ChartGet16(chart_, cr::kAxes2D + cr::kAxisPosition), 104);

  // The projection exists only in a 3D record, so this part needs a second chart beside chart_.
  ChartRecordHandle cube = nullptr;
  ChartLabelTableHandle series = nullptr;
  ChartValueTableHandle categories = nullptr;
  ChartValueTableHandle titles = nullptr;
  ASSERT_EQ(MakeSampleData(area(), &series, &categories, &titles), noErr);
  ASSERT_EQ(NewChartRecord(area(), kChartType3DColumn, 1, Rect{0, 0, 0, 0}, 0, 0, 0, 0, series,
                           categories, titles, &cube),
            noErr);
  // Projection coordinates are fixed point with the whole pixels in the upper 16 bits, hence the
  // shifts. Moving by 4 across and 6 down takes 50 to 54 and corner 0 from v 10, h 20 to v 16, h
  // 24.
  ChartSet32(cube, cr::kProjection + 4, 50 << 16);
  ChartSet32(cube, cr::kProjection + 48, 10 << 16);   // corner 0, v
  ChartSet32(cube, cr::kProjection + 52, 20 << 16);   // corner 0, h
  ChartSet32(cube, cr::kProjection + 124, 30 << 16);  // yMin
  OffsetChart3D(area(), 4, 6, cube);
  EXPECT_EQ(ChartGet32(cube, cr::kProjection + 4), 54 << 16);
  EXPECT_EQ(ChartGet32(cube, cr::kProjection + 48), 16 << 16);
  EXPECT_EQ(ChartGet32(cube, cr::kProjection + 52), 24 << 16);
  EXPECT_EQ(ChartGet32(cube, cr::kProjection + 124), 36 << 16);
  // TearDown disposes chart_ only, so this record is released here.
  DisposeChartRecord(area(), &cube);
}

TEST_F(FrameTest, DepthValuesOutsideTheirRangeAndTooFewCategoriesChangeNothing) {
  Make({RealTable(area(), {1, 2})});
  SetChartDepthValues(area(), Point{-20, 30}, chart_);  // v, h
  Point depth;
  GetChartDepthValues(area(), &depth, chart_);
  EXPECT_EQ(depth.h, 30);
  EXPECT_EQ(depth.v, -20);
  // Both values lie outside the accepted range, so the depths set before must still be read back.
  SetChartDepthValues(area(), Point{101, -101}, chart_);
  GetChartDepthValues(area(), &depth, chart_);
  EXPECT_EQ(depth.h, 30);
  EXPECT_EQ(depth.v, -20);

  ChartDataHandles data;
  ASSERT_EQ(NewChartLabelTable(area(), 0, &data.series), noErr);
  data.categories = RealTable(area(), {1});
  data.seriesTitles = RealTable(area(), {1});
  ChartLabelTableHandle before = GetChartSeries(chart_);
  // One category is too few for the 2 asked for. The same handles are passed again below, so a
  // refused call must neither dispose them nor put any of them into the record.
  EXPECT_EQ(ReplaceChartData(area(), 2, &data, chart_), kChartErrTooFewCategories);
  EXPECT_EQ(GetChartSeries(chart_), before);
  EXPECT_EQ(ReplaceChartData(area(), 1, &data, chart_), noErr);
  // Comparing handles shows that the record holds the very tables it was given, not copies.
  EXPECT_EQ(GetChartSeries(chart_), data.series);
  EXPECT_EQ(GetChartCategories(chart_), data.categories);
}

// Converting a double that does not fit the integer type is undefined in C++, so the limits must
// apply before the conversion. NaN compares false with both limits and needs its own answer, 0.
// The fraction is dropped, not rounded: 12.9 gives 12.
TEST_F(FrameTest, PixelCoordinatesAreClampedIntoSixteenBits) {
  EXPECT_EQ(ChartClampToPixel(std::nan("")), 0);
  EXPECT_EQ(ChartClampToPixel(1e300), 32767);
  EXPECT_EQ(ChartClampToPixel(-1e300), -32768);
  EXPECT_EQ(ChartClampToPixel(12.9), 12);
}

TEST_F(FrameTest, ClippingTakesTheRectangleInsideTheRegion) {
  World(32, 32);
  RgnHandle region = NewRgn();
  const Rect left{0, 0, 32, 16};
  RectRgn(region, &left);
  // The region covers columns 0 to 16 and the rectangle 8 to 24, so only columns 8 to 16 of rows 8
  // to 24 stay open.
  ClipToRect(area(), Rect{8, 8, 24, 24}, region);
  const Pattern black{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  const Rect all{0, 0, 32, 32};
  // The fill covers the whole world, so the bounds of the ink are set by the clip alone.
  FillRect(&all, &black);
  const Rect ink = InkBounds();
  EXPECT_EQ(ink.left, 8);
  EXPECT_EQ(ink.right, 16);
  EXPECT_EQ(ink.top, 8);
  EXPECT_EQ(ink.bottom, 24);
  // The region passed to ClipToRect still belongs to the caller.
  DisposeRgn(region);
}

}  // namespace
}  // namespace chart::test
