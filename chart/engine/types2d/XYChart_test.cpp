// The XY chart through its messages: the data check of pairs and of shared
// X values, defaults, ranges, regression, the options block, saved options
// in both byte orders, memory shortage, point places, arrow heads, axis and
// value labels, hit tests and point descriptions (the shift key from the
// simulated keyboard), the options dialog over a scripted form toolkit, and
// goldens of the markers, segments, regression lines and both axes.
#include "chart/engine/types2d/XYChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartDates.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types2d/Chart2DDialogTestSupport.h"
#include "chart/engine/types2d/Chart2DTypesTestSupport.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/TextMetrics.h"

namespace chart::test {
namespace xy_chart_test {
namespace {

namespace cr = chartrec;
using xo = XYChartOptions;

// Colours keep red in the lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr SInt32 kRed = 0x0000FF;
constexpr SInt32 kGreen = 0x00A000;
constexpr SInt32 kBlue = 0xFF0000;
constexpr UInt8 kShiftKeyCode = 56;

ChartFill XYPlain(SInt32 color) {
  ChartFill f;
  f.kind = 1;
  f.color = color;
  f.value = 10000;
  return f;
}

// Nil and empty give different texts, so an expectation of "<nil>" cannot be met by a handle of
// size zero. The length comes from the handle's size, as these texts carry no terminator.
std::string HandleText(Handle h) {
  if (h == nullptr) return "<nil>";
  return std::string(*h, size_t(GetHandleSize(h)));
}
// The first byte of a Pascal string is its length and the characters start at the second, so three
// characters are stored as 3 followed by three bytes.
std::string PText(const UInt8* s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

class XYChartTest : public Chart2DTypesTest {
 protected:
  // The simulated keyboard and the allocation hooks outlive a test. An ASSERT that leaves a test
  // while the shift key is held or an allocation is set to fail would otherwise carry that state
  // into the next one. Both are reset first, so the base class tears down with memory available
  // again.
  void TearDown() override {
    platform::sim::ResetInputState();
    platform::sim::ResetMemoryHooks();
    Chart2DTypesTest::TearDown();
  }

  // Builds a table of one value type from plain doubles, so that cases of different types can
  // share one list of numbers. Each type reads its own field of the value: times use the same long
  // field as long integers, and types not named here take the real. Text has no branch, so text
  // tables come from Names instead.
  static ChartValueTableHandle Typed(SInt16 type, const std::vector<double>& values) {
    ChartValueTableHandle t = nullptr;
    EXPECT_EQ(NewChartValueTable(nullptr, 0, type, SInt32(values.size()), &t), noErr);
    SInt32 k = 1;
    for (double v : values) {
      ChartTableValue value;
      switch (type) {
        // Dates are given as day numbers and split into day, month and year for the table. The
        // tests can then state an expected range in the same day numbers, such as day + 7 for the
        // last date.
        case kChartValueTypeDate: {
          SInt16 day = 0, month = 0, year = 0;
          ChartDayToDate(SInt32(v), &day, &month, &year);
          value.day = day;
          value.month = month;
          value.year = year;
          break;
        }
        case kChartValueTypeInteger: value.integer = SInt16(v); break;
        case kChartValueTypeLongint:
        case kChartValueTypeTime: value.longint = SInt32(v); break;
        default: value.real = v; break;
      }
      // Table entries count from 1, which is why k starts there and not at 0.
      SetChartValue(nullptr, k++, value, t);
    }
    return t;
  }

  // A chart of `type` over series tables (each entry's values given as a
  // table) and the categories given (nil: "A", "B", ...), titled "S1",
  // "S2", ...; nil (and the error in *err) when it cannot be made.
  ChartRecordHandle MakeXY(UInt8 type, std::vector<ChartValueTableHandle> entries,
                           ChartValueTableHandle categories = nullptr, OSErr* err = nullptr) {
    ChartLabelTableHandle table = nullptr;
    EXPECT_EQ(NewChartLabelTable(nullptr, 0, &table), noErr);
    for (ChartValueTableHandle values : entries) {
      ChartSeriesEntry entry;
      entry.source = 1;
      entry.values = values;
      EXPECT_EQ(AppendSeriesEntry(nullptr, entry, table), noErr);
    }
    // The first entry alone decides how many categories are made: five entries of three values
    // each give three categories. No entries give none.
    const SInt32 count = entries.empty() ? 0 : ChartValueTableCount(entries.front());
    if (categories == nullptr) categories = Names("", count, true);
    ChartValueTableHandle titles = Names("S", SInt32(entries.size()), false);
    ChartRecordHandle chart = nullptr;
    // A Rect is written top, left, bottom, right, so the chart is 160 wide and 120 high. This
    // matches the World(160, 120) used for drawing, which takes the width first.
    const OSErr made = NewChartRecord(area(), type, 0, Rect{0, 0, 120, 160}, 0, 0, 0, 0, table,
                                      categories, titles, &chart);
    // The error is handed out before the early return, so a caller can learn why it got nil. Only
    // a chart that was made is entered in charts_ and dressed.
    if (err) *err = made;
    if (made != noErr) return nullptr;
    charts_.push_back(chart);
    Dress(chart);
    return chart;
  }
  // Pairs of real series: {x1, y1, x2, y2, ...}.
  ChartRecordHandle Pairs(const std::vector<std::vector<double>>& entries) {
    // Each inner list becomes one entry of the label table. The XY type then reads entries 1 and 2
    // as the X and Y values of series 1, entries 3 and 4 as those of series 2, and so on.
    std::vector<ChartValueTableHandle> tables;
    for (const auto& values : entries) tables.push_back(RealValues(values));
    return MakeXY(kChartTypeXY, tables);
  }

  // Gives all texts the test font at size 9 and each series a known colour, so that measured label
  // sizes and painted pixels do not depend on the defaults of a new chart.
  void Dress(ChartRecordHandle chart) {
    ChartTextStyle style;
    style.font = kTestFontFamily;
    style.size = 9;
    for (SInt16 axis = 0; axis < 2; ++axis) {
      ChartSetTextStyleAt(
          chart, cr::kAxisLabels2D + axis * cr::kAxisTextBlockSize + cr::kTextBlockStyle, style);
      ChartSetTextStyleAt(
          chart, cr::kAxisTitles2D + axis * cr::kAxisTitleSize + cr::kTextBlockStyle, style);
    }
    ChartSetTextStyleAt(chart, cr::kLegend + cr::kLegendStyle, style);
    Handle labelStyles = ChartGetHandleField(chart, cr::kValueLabelStyles);
    const SInt32 colors[3] = {kRed, kGreen, kBlue};
    // The loop runs over the series that have a fill, not over the entries: a pair chart of four
    // entries has two. Colours repeat after three, so a fourth series would be red again.
    for (SInt16 s = 1; s <= ChartAttributeCount(GetChartSeriesFills(chart)); ++s) {
      SetFillEntry(GetChartSeriesFills(chart), s, XYPlain(colors[(s - 1) % 3]));
      ChartLine line;
      line.fill = XYPlain(colors[(s - 1) % 3]);
      SetLineEntry(GetChartSeriesLines(chart), s, line);
      SetTextStyleEntry(labelStyles, s, style);
    }
    // The legend takes its fills from the series fills, so this has to follow the loop that sets
    // them. The layout comes last because the new font changes the room that labels, titles and
    // legend need.
    SetLegendFills(area(), GetChartSeriesFills(chart), GetChartLegendEntries(chart));
    Relayout(chart);
  }
  // Both scales fixed: X from xMin to xMax by xStep, Y likewise.
  void FixScales(ChartRecordHandle chart, double xMin, double xMax, double xStep, double yMin,
                 double yMax, double yStep) {
    // The automatic flags go off before the layout runs, otherwise it would choose its own limits
    // and steps in place of those given. The X settings lie in the XY chart's own options, the Y
    // settings in the fields of the common record.
    for (Size at : {xo::kXAutoMin, xo::kXAutoMax, xo::kXAutoMinorStep, xo::kXAutoMajorStep})
      ChartSetByte(chart, at, 0);
    for (Size at : {cr::kAutoMin, cr::kAutoMax, cr::kAutoMinorStep, cr::kAutoMajorStep})
      ChartSetByte(chart, at, 0);
    ChartSetReal(chart, xo::kXScaleMin, xMin);
    ChartSetReal(chart, xo::kXScaleMax, xMax);
    ChartSetReal(chart, xo::kXMajorStep, xStep);
    // Minor and major step are made equal, so minor divisions fall on the major ones and none lie
    // between them.
    ChartSetReal(chart, xo::kXMinorStep, xStep);
    ChartSetReal(chart, cr::kScaleMin, yMin);
    ChartSetReal(chart, cr::kScaleMax, yMax);
    ChartSetReal(chart, cr::kMajorStep, yStep);
    ChartSetReal(chart, cr::kMinorStep, yStep);
    Relayout(chart);
  }
  // Makes an options block of 16-bit words in the machine's own byte order. The handle belongs to
  // the caller, who disposes of it.
  static Handle Block(std::vector<SInt16> values) {
    Handle h = NewHandle(Size(values.size() * 2));
    std::memcpy(*h, values.data(), values.size() * 2);
    return h;
  }
  static std::vector<SInt16> BlockValues(Handle h) {
    std::vector<SInt16> v(size_t(GetHandleSize(h) / 2));
    std::memcpy(v.data(), *h, v.size() * 2);
    return v;
  }
  // Finds the place of point j as the chart would: each value is read as a number according to its
  // axis' scale kind, and X comes from whatever XYXSource names, which is the categories when X is
  // shared. The result is in chart coordinates, so drawing tests still pass it through InWorld.
  Point PlaceOf(ChartRecordHandle chart, SInt16 series, SInt32 j) {
    return XYPointPlace(chart,
                        ChartValueAsNumber(area(), ChartGetByte(chart, xo::kXScaleKind), j,
                                           XYXSource(chart, series)),
                        ChartValueAsNumber(area(), ChartGetByte(chart, cr::kValueScaleKind), j,
                                           XYYSource(chart, series)));
  }
  // The bits of labelShow choose the parts of the description: 1 the category, 2 the series name,
  // 4 the coordinates. With 3 a point reads "B / S1-S2", with 4 "10 * 12", and with 7 both, joined
  // by a colon. The setting stays in the chart after the call.
  std::string Describe(ChartRecordHandle chart, Point where, UInt8 labelShow) {
    ChartSetByte(chart, cr::kLabelOptions + cr::kLabelShow, labelShow);
    ChartPointQuery query;
    query.where = where;
    EXPECT_EQ(
        SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
        noErr);
    return PText(query.label);
  }
};

// ---------------------------------------------------------------------------
// Data.

TEST_F(XYChartTest, PairsArePlottedAndTooFewSeriesOrUnsuitableValuesAreRefused) {
  // Five entries read in pairs plot two series; the fifth is ignored.
  ChartRecordHandle chart = Pairs({{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {6, 5, 4}, {9, 9, 9}});
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(GetChartType(chart), kChartTypeXY);
  // The length is pinned as a number because the layout of the record matters to the saved form. A
  // field added or resized shows up here first.
  EXPECT_EQ(ChartRecordLength(chart), 754);
  EXPECT_EQ(XYPlottedSeriesCount(chart), 2);
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesFills(chart)), 2);
  EXPECT_EQ(ChartAttributeCount(GetChartLegendEntries(chart)), 2);
  EXPECT_EQ(HandleText(GetLegendEntry(GetChartLegendEntries(chart), 1).text), "S1-S2");
  EXPECT_EQ(HandleText(GetLegendEntry(GetChartLegendEntries(chart), 2).text), "S3-S4");
  EXPECT_EQ(ChartGetByte(chart, xo::kMarkerKind), kXYMarkerCircle);
  EXPECT_EQ(ChartGetByte(chart, xo::kLineKind), kXYLineNone);
  EXPECT_EQ(ChartGetHandleField(chart, xo::kRegressionTable), nullptr);

  // Each case starts as a column chart and is then changed to an XY type. When the change is
  // refused there is still a chart to look at, and it must have kept its old type.
  struct Case {
    const char* what;
    UInt8 fromType;
    std::vector<SInt16> entryTypes;
    SInt16 categoriesType;
    UInt8 toType;
    OSErr expected;
  } cases[] = {
      {"a single entry read in pairs",
       kChartTypeColumn,
       {kChartValueTypeReal},
       kChartValueTypeReal,
       kChartTypeXY,
       kChartErrTooFewSeries},
      {"shared X values of type time",
       kChartTypeColumn,
       {kChartValueTypeReal},
       kChartValueTypeTime,
       kChartTypeXY2,
       kChartErrUnsuitableValues},
      {"X values as text",
       kChartTypeColumn,
       {kChartValueTypeAlpha, kChartValueTypeReal},
       kChartValueTypeReal,
       kChartTypeXY,
       kChartErrUnsuitableValues},
      {"Y values of type time are linear",
       kChartTypeColumn,
       {kChartValueTypeInteger, kChartValueTypeTime},
       kChartValueTypeReal,
       kChartTypeXY,
       noErr},
      {"shared real X values",
       kChartTypeColumn,
       {kChartValueTypeReal},
       kChartValueTypeReal,
       kChartTypeXY2,
       noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ChartValueTableHandle> entries;
    for (SInt16 type : c.entryTypes) {
      // Text values need Names, because Typed would store them as reals.
      if (type == kChartValueTypeAlpha)
        entries.push_back(Names("x", 3, false));
      else
        entries.push_back(Typed(type, {1, 2, 3}));
    }
    ChartRecordHandle other = MakeXY(c.fromType, entries, Typed(c.categoriesType, {1, 2, 3}));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ChangeChartType(area(), c.toType, other), c.expected);
    if (c.expected != noErr) {
      EXPECT_EQ(GetChartType(other), c.fromType);
    } else {
      // A chart asked to become kChartTypeXY2 reports kChartTypeXY afterwards. That its X values
      // are shared is remembered only in the kSharedX byte, so code that must tell the two apart
      // has to read that byte, not the type.
      EXPECT_EQ(GetChartType(other), kChartTypeXY);
      EXPECT_EQ(ChartGetByte(other, xo::kSharedX), c.toType == kChartTypeXY2 ? 1 : 0);
    }
  }
}

TEST_F(XYChartTest, SharedXValuesComeFromTheCategoriesAndEachEntryIsASeries) {
  // With shared X values the entries are not paired: two entries are two series, and both take X
  // from the categories 1, 2, 4. The X maximum is therefore 4, and the Y maximum 30 is the largest
  // value over both entries.
  ChartRecordHandle chart = MakeXY(kChartTypeXY2, {RealValues({10, 20, 30}), RealValues({5, 6, 7})},
                                   Typed(kChartValueTypeReal, {1, 2, 4}));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(GetChartType(chart), kChartTypeXY);
  EXPECT_EQ(ChartGetByte(chart, xo::kSharedX), 1);
  EXPECT_EQ(XYPlottedSeriesCount(chart), 2);
  EXPECT_EQ(XYXSource(chart, 2), GetChartCategories(chart));
  EXPECT_EQ(HandleText(GetLegendEntry(GetChartLegendEntries(chart), 2).text), "S2");
  EXPECT_DOUBLE_EQ(ChartGetReal(chart, xo::kXDataMax), 4);
  EXPECT_DOUBLE_EQ(ChartGetReal(chart, cr::kDataMax), 30);
  // The series-name bit stays for two series and goes for one.
  ChartRecordHandle single = Pairs({{1, 2}, {3, 4}});
  // Two entries read in pairs plot a single series, so bit 2, the series name, is expected to be
  // clear.
  EXPECT_EQ(ChartGetByte(single, cr::kLabelOptions + cr::kLabelShow) & 2, 0);
}

TEST_F(XYChartTest, RangesStartFromZeroOrFromTheFirstDate) {
  // The base day is a real calendar date because Typed splits day numbers into day, month and year
  // and the chart turns them back again.
  const SInt32 day = ChartDateToDay(10, 3, 2020);
  struct Case {
    const char* what;
    SInt16 xType, yType;
    std::vector<double> xs, ys;
    double xMin, xMax, yMin, yMax;
  } cases[] = {
      {"numbers 5 to 9",
       kChartValueTypeReal,
       kChartValueTypeInteger,
       {5, 9, 7},
       {9, 5, 6},
       0,
       9,
       0,
       9},
      {"negative numbers",
       kChartValueTypeReal,
       kChartValueTypeReal,
       {-5, -9},
       {-1, -2},
       -9,
       0,
       -2,
       0},
      {"dates on X",
       kChartValueTypeDate,
       kChartValueTypeLongint,
       {double(day + 3), double(day), double(day + 7)},
       {5, 6, 7},
       double(day),
       double(day + 7),
       0,
       7},
  };
  // A numeric range is widened to take in zero: 5 to 9 becomes 0 to 9, and -9 to -5 becomes -9 to
  // 0. Dates are not, since day 0 would leave the data squeezed at one end. The date values are
  // out of order on purpose here, so the first date has to be searched for.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartRecordHandle chart = MakeXY(kChartTypeXY, {Typed(c.xType, c.xs), Typed(c.yType, c.ys)});
    ASSERT_NE(chart, nullptr);
    // None of the expected limits is -1, so a call that leaves its results unwritten cannot pass.
    // The third argument of XYDataRange picks the axis, 0 for X and 1 for Y.
    double min = -1, max = -1;
    XYDataRange(area(), chart, 0, &min, &max);
    EXPECT_DOUBLE_EQ(min, c.xMin);
    EXPECT_DOUBLE_EQ(max, c.xMax);
    XYDataRange(area(), chart, 1, &min, &max);
    EXPECT_DOUBLE_EQ(min, c.yMin);
    EXPECT_DOUBLE_EQ(max, c.yMax);
    EXPECT_EQ(ChartGetByte(chart, xo::kXScaleKind),
              c.xType == kChartValueTypeDate ? kChartScaleDate : kChartScaleLinear);
  }
}

TEST_F(XYChartTest, RegressionLinesFitTheSeries) {
  // For y = 2x + 1 the means are x = 6 / 4 = 1.5 and y = 16 / 4 = 4, and the intercept is 4 - 2 *
  // 1.5 = 1. With all X equal to 4 the spread of X is zero and no slope exists, so the line is
  // marked vertical and meanX alone tells where it stands.
  struct Case {
    const char* what;
    std::vector<double> xs, ys;
    UInt8 vertical;
    double slope, intercept, meanX;
  } cases[] = {
      {"y = 2x + 1", {0, 1, 2, 3}, {1, 3, 5, 7}, 0, 2, 1, 1.5},
      {"equal X values", {4, 4, 4}, {1, 5, 9}, 1, 0, 0, 4},
      {"a falling line", {1, 2, 3}, {3, 2, 1}, 0, -1, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartRecordHandle chart = Pairs({c.xs, c.ys});
    ASSERT_NE(chart, nullptr);
    // Nil until the switch is on.
    EXPECT_EQ(BuildXYRegressionTable(area(), chart), nullptr);
    // Setting the switch does not build the table. It appears in the record only after the layout
    // has run, which is why a test that turns regression on must lay the chart out before using
    // the field.
    ChartSetByte(chart, xo::kShowRegression, 1);
    Relayout(chart);
    Handle table = ChartGetHandleField(chart, xo::kRegressionTable);
    ASSERT_EQ(XYRegressionCount(table), 1);
    const XYRegression r = GetXYRegression(table, 1);
    EXPECT_EQ(r.vertical, c.vertical);
    EXPECT_NEAR(r.slope, c.slope, 1e-12);
    EXPECT_NEAR(r.intercept, c.intercept, 1e-12);
    EXPECT_NEAR(r.meanX, c.meanX, 1e-12);
  }
  // A series without points divides by nothing: no line, the record
  // untouched.
  ChartRecordHandle chart = Pairs({{1, 2}, {3, 4}});
  XYRegression r;
  r.slope = 0;
  // The count of points passed is 0. A mean taken as 0 / 0 would be NaN and spread into later
  // places, hence the check on meanX as well as on slope and intercept.
  ComputeXYRegression(area(), chart, 1, 0, &r);
  EXPECT_EQ(r.vertical, 0);
  EXPECT_EQ(r.slope, 0);
  EXPECT_EQ(r.intercept, 0);
  EXPECT_FALSE(std::isnan(r.meanX));
}

TEST_F(XYChartTest, PairTitlesJoinTheXAndYTitlesAndKeepCustomTexts) {
  // The entries handle is the chart's own legend, which BuildXYPairTitles changes in place. Titles
  // T1 to T5 make the pairs T1 with T2 and T3 with T4, and T5 has no partner. With the third title
  // emptied, the second pair reads "T4" without a leading dash.
  ChartRecordHandle chart = Pairs({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  Handle entries = GetChartLegendEntries(chart);
  ASSERT_EQ(ChartAttributeCount(entries), 2);
  // Five titles make two pairs: a first title left empty gives the second
  // alone; a custom text stays.
  ChartValueTableHandle titles = Names("T", 5, false);
  ChartTableValue empty;
  SetChartValue(nullptr, 3, empty, titles);
  ChartLegendEntry custom = GetLegendEntry(entries, 1);
  // The old text handle is released before the record gets the new one, or it would be lost. The
  // customText flag is what makes BuildXYPairTitles leave this entry alone.
  ChartDisposeHandle(&custom.text);
  custom.text = NewHandle(4);
  std::memcpy(*custom.text, "Mine", 4);
  custom.customText = 1;
  SetLegendEntry(entries, 1, custom);
  ASSERT_EQ(BuildXYPairTitles(area(), titles, entries), noErr);
  EXPECT_EQ(ChartAttributeCount(entries), 2);
  EXPECT_EQ(HandleText(GetLegendEntry(entries, 1).text), "Mine");
  EXPECT_EQ(HandleText(GetLegendEntry(entries, 2).text), "T4");
  // Fewer titles drop the entries past the pairs.
  ChartValueTableHandle two = Names("U", 2, false);
  ASSERT_EQ(BuildXYPairTitles(area(), two, entries), noErr);
  EXPECT_EQ(ChartAttributeCount(entries), 1);
  DisposeChartValueTable(nullptr, &titles);
  DisposeChartValueTable(nullptr, &two);
}

TEST_F(XYChartTest, NewDataWithoutCategoriesIsRefusedAndOtherDataRebuildsTheRanges) {
  ChartRecordHandle chart = Pairs({{1, 2, 3}, {4, 5, 6}});
  ChartLabelTableHandle series = nullptr;
  ASSERT_EQ(NewChartLabelTable(nullptr, 0, &series), noErr);
  // The two lists are one pair, X values 10 and 20 with Y values 30 and 40, which gives the maxima
  // 20 and 40 checked at the end.
  for (const std::vector<double>& values : {std::vector<double>{10, 20}, {30, 40}}) {
    ChartSeriesEntry entry;
    entry.source = 1;
    entry.values = RealValues(values);
    ASSERT_EQ(AppendSeriesEntry(nullptr, entry, series), noErr);
  }
  ChartValueTableHandle none = Names("", 0, true);
  ChartValueTableHandle titles = Names("S", 2, false);
  // The refusal has to come before anything is replaced: the X maximum is still 3 from the first
  // data, and the same series and titles handles are passed again in the call that succeeds.
  EXPECT_EQ(SetChartData(area(), series, none, titles, chart), kChartErrTooFewCategories);
  EXPECT_DOUBLE_EQ(ChartGetReal(chart, xo::kXDataMax), 3);
  ChartValueTableHandle categories = Names("", 2, true);
  EXPECT_EQ(SetChartData(area(), series, categories, titles, chart), noErr);
  EXPECT_DOUBLE_EQ(ChartGetReal(chart, xo::kXDataMax), 20);
  EXPECT_DOUBLE_EQ(ChartGetReal(chart, cr::kDataMax), 40);
  // The empty table never went into the chart, so the test disposes of it itself.
  DisposeChartValueTable(nullptr, &none);
}

// ---------------------------------------------------------------------------
// Messages and options.

TEST_F(XYChartTest, EveryMessageOfTheTableIsAnsweredAndNoOther) {
  ChartRecordHandle chart = Pairs({{1, 2, 3}, {4, 5, 6}});
  for (SInt32 message : {0, 6, 23, 24, 30, 31, 34, 38, 99}) {
    // These numbers must come back as not handled, whatever the result variable held before.
    ChartMessageResult result = 7;
    EXPECT_EQ(SendChartMessage(area(), message, 0, &result, chart), kChartErrNotHandled) << message;
  }
  // Starts at 1 so that the expected 0 can only have been written by the chart.
  ChartMessageResult orientation = 1;
  EXPECT_EQ(SendChartMessage(area(), kChartMsgGetOrientation, 0, &orientation, chart), noErr);
  EXPECT_EQ(orientation, 0);
  const SInt32 mask = GetChartCommandMask(area(), chart);
  EXPECT_NE(mask, 0);
  EXPECT_EQ(mask & 0x00200000, 0);
  // The options block.
  ChartSetByte(chart, xo::kLineKind, kXYLineArrows);
  Handle options = GetChartOptions(area(), chart);
  ASSERT_NE(options, nullptr);
  // The block is four words: 3, the number of values that follow, then marker kind 1 (circle, the
  // default), line kind 2 (arrows) and the regression switch. The handle returned belongs to the
  // caller.
  EXPECT_EQ(BlockValues(options), (std::vector<SInt16>{3, 1, 2, 0}));
  DisposeHandle(options);
}

TEST_F(XYChartTest, TheOptionsBlockIsCorrectedAndWrittenBack) {
  struct Case {
    std::vector<SInt16> given, corrected;
    bool regression;
  } cases[] = {
      {{3, 0, 0, 1}, {3, 1, 0, 1}, true},           {{3, 7, 5, 0}, {3, 1, 0, 0}, false},
      {{3, 3, 2, 0}, {3, 3, 2, 0}, false},          {{3, 0, 1, 0}, {3, 0, 1, 0}, false},
      {{3, -1, -1, 0x101}, {3, 1, 0, 0x101}, true},
  };
  ChartRecordHandle chart = Pairs({{1, 2, 3}, {4, 5, 6}});
  // All cases use the same chart, so each one starts from the options of the case before. That
  // also checks that a regression table is removed when the switch goes off, not only that it is
  // built.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    Handle block = Block(c.given);
    SetChartOptions(area(), block, chart);
    EXPECT_EQ(BlockValues(block), c.corrected);
    EXPECT_EQ(ChartGetByte(chart, xo::kMarkerKind), UInt8(c.corrected[1]));
    EXPECT_EQ(ChartGetByte(chart, xo::kLineKind), UInt8(c.corrected[2]));
    EXPECT_EQ(ChartGetHandleField(chart, xo::kRegressionTable) != nullptr, c.regression);
    DisposeHandle(block);
  }
  // A block too short to hold the values changes nothing.
  Handle shortBlock = Block({3, 2});
  SetChartOptions(area(), shortBlock, chart);
  EXPECT_EQ(ChartGetByte(chart, xo::kMarkerKind), 1);
  DisposeHandle(shortBlock);
}

TEST_F(XYChartTest, SavedOptionsComeBackExactlyInBothByteOrdersWithSharedXKept) {
  // The values 0.1, 0.2, 1/3 and -1/7 have no exact binary form, so their doubles use the full
  // mantissa and a save through a narrower format would change them. An 80-bit extended holds a
  // double exactly.
  ChartRecordHandle chart = MakeXY(kChartTypeXY2, {RealValues({1, 2, 3})},
                                   Typed(kChartValueTypeReal, {0.1, 0.2, 1.0 / 3}));
  ASSERT_NE(chart, nullptr);
  ChartSetByte(chart, xo::kShowRegression, 1);
  ChartSetByte(chart, xo::kMarkerKind, kXYMarkerStar);
  ChartSetByte(chart, xo::kLineKind, kXYLineArrows);
  ChartSetReal(chart, xo::kXCrossValue, -1.0 / 7);
  Relayout(chart);
  // Units no layout would choose, to see their bytes turned.
  ChartSet16(chart, xo::kXMinorUnit, 0x0102);
  ChartSet16(chart, xo::kXMajorUnit, 0x0304);
  ASSERT_NE(ChartGetHandleField(chart, xo::kRegressionTable), nullptr);
  // The bytes are copied out of the record, because a pointer into a handle's block may go stale
  // when a later allocation moves it. The copy is taken after the units are set, since the layout
  // before them would have chosen its own.
  const std::vector<UInt8> tail(reinterpret_cast<UInt8*>(*chart) + xo::kTail,
                                reinterpret_cast<UInt8*>(*chart) + xo::kRecordSize);
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(GetHandleSize(saved), 110);
  // The saved reals are 80-bit extended, not their double images.
  EXPECT_NE(std::memcmp(*saved + 82, tail.data() + 82, 10), 0);

  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "same order");
    ChartRecordHandle raw = nullptr;
    ASSERT_EQ(CopyChartRecord(area(), chart, &raw), noErr);
    charts_.push_back(raw);
    // The dispose message releases the copy's own regression table. It must come before the fill,
    // which overwrites the handle and would leave the table unreachable. The 0xEE bytes then
    // expose any field that loading does not set.
    SendChartMessage(area(), kChartMsgDispose, 0, nullptr, raw);
    std::memset(reinterpret_cast<UInt8*>(*raw) + xo::kTail, 0xEE, size_t(xo::kTailSize));
    // The flag is global and tells the loader that the document has the other byte order, so it is
    // on only for this one call.
    ChartDocumentSwapped = swapped;
    ASSERT_EQ(LoadXYOptions(area(), saved, raw), noErr);
    ChartDocumentSwapped = false;
    // Every real exactly and every byte, the units in the document's order
    // turned around, the handle's place and the reserved words cleared.
    const UInt8* loaded = reinterpret_cast<UInt8*>(*raw) + xo::kTail;
    for (Size k = 0; k < xo::kTailSize; ++k) {
      // Bytes 48, 49 and 60, 61 are the two unit words, the only ones checked here that turn with
      // the byte order: 0x0102 comes back as 0x0201. Bytes 92 to 95 are the place of the
      // regression handle, which is checked on its own below.
      const bool unit = k == 48 || k == 49 || k == 60 || k == 61;
      if (k >= 92 && k < 96) continue;
      if (swapped && unit) continue;
      EXPECT_EQ(loaded[k], tail[k]) << "byte " << k;
    }
    EXPECT_EQ(ChartGet16(raw, xo::kXMinorUnit), swapped ? 0x0201 : 0x0102);
    EXPECT_EQ(ChartGet16(raw, xo::kXMajorUnit), swapped ? 0x0403 : 0x0304);
    EXPECT_EQ(ChartGetHandleField(raw, xo::kRegressionTable), nullptr);
  }
  // Short and unusual blocks from a document.
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;  // the block's first bytes (the rest: none)
    UInt8 autoMajor, marker, line;
  } cases[] = {
      {"four bytes: the defaults beyond", {0, 0, 0, 0}, 1, 1, 0},
      {"kinds out of range", std::vector<UInt8>(110, 0), 0, 1, 0},
  };
  // In a saved block byte 106 is the marker kind and byte 107 the line kind. The values 9 and 7
  // are out of range and fall back to 1 and 0, while the zero in the automatic major step is legal
  // and kept.
  cases[1].bytes[106] = 9;
  cases[1].bytes[107] = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartRecordHandle raw = nullptr;
    ASSERT_EQ(CopyChartRecord(area(), chart, &raw), noErr);
    charts_.push_back(raw);
    Handle block = NewHandle(Size(c.bytes.size()));
    std::memcpy(*block, c.bytes.data(), c.bytes.size());
    ASSERT_EQ(LoadXYOptions(area(), block, raw), noErr);
    EXPECT_EQ(ChartGetByte(raw, xo::kXAutoMajorStep), c.autoMajor);
    EXPECT_EQ(ChartGetByte(raw, xo::kMarkerKind), c.marker);
    EXPECT_EQ(ChartGetByte(raw, xo::kLineKind), c.line);
    DisposeHandle(block);
  }
  // Through the document's path: shared X values are still read as such,
  // and message 12 builds the regression table again.
  ChartRecordHandle copy = nullptr;
  ASSERT_EQ(CopyChartRecord(area(), chart, &copy), noErr);
  charts_.push_back(copy);
  // Unlike a direct load, this path leaves the chart ready for use. One entry counts as one series
  // only because the shared X byte came back; read in pairs it would be too few.
  ASSERT_EQ(InitChartFromDocument(area(), saved, copy), noErr);
  EXPECT_EQ(ChartGetByte(copy, xo::kSharedX), 1);
  EXPECT_EQ(XYPlottedSeriesCount(copy), 1);
  EXPECT_EQ(GetChartType(copy), kChartTypeXY);
  EXPECT_NE(ChartGetHandleField(copy, xo::kRegressionTable), nullptr);
  DisposeHandle(saved);
}

TEST_F(XYChartTest, ACopyHasItsOwnRegressionTableAndShortMemoryAnswersNil) {
  // The Y values are twice the X values, so the slope of 2 in the copy shows that the table's
  // contents came along. Two records holding one handle would dispose of it twice.
  ChartRecordHandle chart = Pairs({{1, 2, 3}, {2, 4, 6}});
  ChartSetByte(chart, xo::kShowRegression, 1);
  Relayout(chart);
  ChartRecordHandle copy = nullptr;
  ASSERT_EQ(CopyChartRecord(area(), chart, &copy), noErr);
  charts_.push_back(copy);
  Handle mine = ChartGetHandleField(chart, xo::kRegressionTable);
  Handle its = ChartGetHandleField(copy, xo::kRegressionTable);
  ASSERT_NE(its, nullptr);
  EXPECT_NE(its, mine);
  EXPECT_DOUBLE_EQ(GetXYRegression(its, 1).slope, 2);

  for (SInt32 message : {kChartMsgGetOptions, kChartMsgSaveOptions}) {
    SCOPED_TRACE(message);
    // An argument of 1 makes the allocation fail and 0 switches failing off again. The result
    // starts at 5, so the 0 expected after the error shows that the chart cleared it and left no
    // half-made handle.
    platform::sim::FailAllocationAfter(1);
    ChartMessageResult result = 5;
    EXPECT_EQ(SendChartMessage(area(), message, 0, &result, chart), memFullErr);
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(result, 0);
  }
  // No memory for the table: no regression lines, nothing else lost.
  platform::sim::FailAllocationAfter(1);
  // The regression switch is still on here, so nil comes from the shortage and not from the early
  // answer for charts without regression.
  EXPECT_EQ(BuildXYRegressionTable(area(), chart), nullptr);
  platform::sim::FailAllocationAfter(0);
}

// ---------------------------------------------------------------------------
// Places, arrow heads and labels.

TEST_F(XYChartTest, PointsBelowAnOriginSitOnItsAxis) {
  // On scales from 0 to 20 the first point lies below the X origin at x = -5 and the second below
  // the Y origin at y = -5. Both are drawn on the axis instead of outside the plot. The third, at
  // 20 and 20, marks the opposite edges.
  ChartRecordHandle chart = Pairs({{-5, 5, 20}, {5, -5, 20}});
  FixScales(chart, 0, 20, 5, 0, 20, 5);
  const Rect plot = GetChartPlotRect(chart);
  struct Case {
    UInt8 xReversed, yReversed;
  } cases[] = {{0, 0}, {1, 0}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xReversed) + std::to_string(c.yReversed));
    ChartSetByte(chart, cr::kAxes2D + cr::kAxisReversed, c.xReversed);
    ChartSetByte(chart, cr::kAxes2D + cr::kAxisSize + cr::kAxisReversed, c.yReversed);
    // Reversing an axis moves its origin to the other side: X from left to right, Y from bottom to
    // top. The plot rectangle read earlier still holds, because no layout runs between the cases.
    const SInt16 xOrigin = c.xReversed ? plot.right : plot.left;
    const SInt16 yOrigin = c.yReversed ? plot.top : plot.bottom;
    EXPECT_EQ(PlaceOf(chart, 1, 1).h, xOrigin);
    EXPECT_EQ(PlaceOf(chart, 1, 2).v, yOrigin);
    // The maximum lies on the far edge.
    EXPECT_EQ(PlaceOf(chart, 1, 3).h, c.xReversed ? plot.left : plot.right);
    EXPECT_EQ(PlaceOf(chart, 1, 3).v, c.yReversed ? plot.bottom : plot.top);
  }
}

TEST_F(XYChartTest, ArrowHeadsStandAtTheTipAtTwentyTwoAndAHalfDegrees) {
  // Points are written v first, then h. Corner 1 lies on the left hand of someone walking from
  // start to end, so its side changes with the direction. The corners stand 9 back and 3 aside:
  // sides of ten pixels at 22.5 degrees give 9.2 and 3.8, of which the whole parts remain.
  struct Case {
    Point start, end, corner1, corner2;
  } cases[] = {
      {{0, 0}, {0, 100}, {-3, 91}, {3, 91}},     // to the right
      {{0, 0}, {100, 0}, {91, 3}, {91, -3}},     // down
      {{0, 100}, {0, 0}, {3, 9}, {-3, 9}},       // to the left
      {{50, 50}, {50, 50}, {50, 50}, {50, 50}},  // no direction: no head
  };
  for (const Case& c : cases) {
    Point c1, c2;
    ArrowHeadCorners(c.start, c.end, &c1, &c2);
    SCOPED_TRACE(std::to_string(c.end.h) + "," + std::to_string(c.end.v));
    EXPECT_EQ(c1.h, c.corner1.h);
    EXPECT_EQ(c1.v, c.corner1.v);
    EXPECT_EQ(c2.h, c.corner2.h);
    EXPECT_EQ(c2.v, c.corner2.v);
  }
  // Two equal points paint nothing beyond the segment's one pixel.
  World(40, 40);
  ChartLine line;
  line.fill = XYPlain(0);
  DrawXYSegment(area(), 20, 20, 20, 20, kXYLineArrows, line);
  const Rect ink = InkBounds();
  EXPECT_LE(ink.right - ink.left, 1);
  EXPECT_LE(ink.bottom - ink.top, 1);
  // A real head fills the triangle behind the tip.
  World(40, 40);
  // The tip is at h = 30 and the head reaches back to 21. At h = 24, six behind the tip, the
  // triangle is about 6 * 3 / 9 = 2 high on each side, so the rows 19 and 21 are filled. At h = 15
  // there is only the shaft, and row 18 stays blank.
  DrawXYSegment(area(), 2, 20, 30, 20, kXYLineArrows, line);
  EXPECT_TRUE(Ink(24, 19));
  EXPECT_TRUE(Ink(24, 21));
  EXPECT_FALSE(Ink(15, 18));
}

// The reals the labels hand to the host's formatting, in order.
std::vector<double>* gXYFormattedReals = nullptr;
// Stands in front of the host's entry point. It notes a real when one is to be formatted and then
// passes every call on unchanged, so the labels are still made as usual.
void XYRecordingHost(int32_t selector, HostParamBlock* block) {
  // The module calls its own selectors negated.
  if (selector == -47 && gXYFormattedReals != nullptr && block->longs[0] == kChartValueReal)
    gXYFormattedReals->push_back(block->real.value);
  plugins::HostEntryPoint(selector, block);
}

TEST_F(XYChartTest, XLabelsFollowTheScaleKind) {
  // A logarithmic scale holds exponents, so 0 to 3 by 1 gives labels from 10^0 to 10^3. In tenths,
  // three additions of 0.1 give slightly more than 0.3 in doubles, and the last label must still
  // appear.
  struct Case {
    const char* what;
    UInt8 kind;
    double min, max, step;
    std::vector<double> labels;
  } cases[] = {
      {"logarithmic 0 to 3", kChartScaleLog, 0, 3, 1, {1, 10, 100, 1000}},
      {"linear -10 to 20", kChartScaleLinear, -10, 20, 10, {-10, 0, 10, 20}},
      {"linear in tenths", kChartScaleLinear, 0, 0.3, 0.1, {0, 0.1, 0.2, 0.3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartRecordHandle chart = Pairs({{1, 2}, {1, 2}});
    ChartSetByte(chart, xo::kXScaleKind, c.kind);
    FixScales(chart, c.min, c.max, c.step, 0, 2, 1);
    std::vector<double> formatted;
    // The pointer leads to a vector that lives for one case only. Pointer and callback are both
    // put back right after the call, ahead of the ASSERT that could leave the test.
    gXYFormattedReals = &formatted;
    HostHooks().hostCallback = XYRecordingHost;
    Rect measured{0, 0, 0, 0};
    XYAxisLabels(area(), false, nullptr, &measured, chart);
    HostHooks().hostCallback = plugins::HostEntryPoint;
    gXYFormattedReals = nullptr;
    ASSERT_EQ(formatted.size(), c.labels.size());
    for (size_t k = 0; k < formatted.size(); ++k) EXPECT_NEAR(formatted[k], c.labels[k], 1e-9) << k;
  }
}

TEST_F(XYChartTest, StaggeredXLabelsAreMeasuredOneLineTaller) {
  ChartRecordHandle chart = Pairs({{0, 10, 20, 30, 40}, {1, 2, 3, 4, 5}});
  FixScales(chart, 0, 40, 10, 0, 5, 1);
  Rect plain{0, 0, 0, 0};
  XYAxisLabels(area(), false, nullptr, &plain, chart);
  ChartSetByte(chart, cr::kAxisLabels2D + cr::kTextBlockOrientation, kChartLabelStaggered);
  Rect staggered{0, 0, 0, 0};
  XYAxisLabels(area(), false, nullptr, &staggered, chart);
  ASSERT_FALSE(EmptyRect(&plain));
  FontInfo info;
  ChartTextStyle style;
  style.font = kTestFontFamily;
  style.size = 9;
  // GetFontInfo reports the font currently set, so the style that Dress gave the labels has to be
  // applied first. The second line of staggered labels then adds exactly one ascent and descent
  // below, and the top does not move.
  ChartApplyTextStyle(area(), style);
  GetFontInfo(&info);
  EXPECT_EQ(staggered.bottom - plain.bottom, info.ascent + info.descent);
  EXPECT_EQ(staggered.top, plain.top);
  // Hidden labels measure nothing.
  ChartSetByte(chart, cr::kAxisLabels2D + cr::kTextBlockPosition, 0);
  // The rectangle starts out not empty, so the check fails unless the call clears it.
  Rect none{1, 1, 2, 2};
  XYAxisLabels(area(), false, nullptr, &none, chart);
  EXPECT_TRUE(EmptyRect(&none));
}

TEST_F(XYChartTest, OverlappingXLabelsAreToldAndStopTheMeasureOnAnAutomaticStep) {
  ChartRecordHandle chart = Pairs({{0, 40}, {0, 5}});
  // From 0 to 40 by 0.5 makes 81 labels on a chart 160 pixels wide, less than two pixels for each,
  // so they must overlap.
  FixScales(chart, 0, 40, 0.5, 0, 5, 1);
  struct Case {
    UInt8 autoMajor;
    bool stopsEarly;
  } cases[] = {{0, false}, {1, true}};
  // Keeps the full measure of the first case for the second, so the order of the cases matters.
  // With a step set by hand all labels are measured despite the overlap; with an automatic step
  // the measure ends at the overlap and its right edge stays short. No layout runs here, as it
  // could replace the automatic step.
  Rect all{0, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoMajor);
    ChartSetByte(chart, xo::kXAutoMajorStep, c.autoMajor);
    UInt8 overlap = 0;
    Rect measured{0, 0, 0, 0};
    XYAxisLabels(area(), false, &overlap, &measured, chart);
    EXPECT_EQ(overlap, 1);
    if (!c.stopsEarly)
      all = measured;
    else
      EXPECT_LT(measured.right, all.right);
  }
  // A step that does not advance measures nothing and ends.
  ChartSetReal(chart, xo::kXMajorStep, 0);
  Rect measured{1, 1, 2, 2};
  XYAxisLabels(area(), false, nullptr, &measured, chart);
  EXPECT_TRUE(EmptyRect(&measured));
}

TEST_F(XYChartTest, ASelectedSeriesShowsAHandleAtEveryMarker) {
  // Series 1 runs along the diagonal, while all points of series 2 lie at x = 5 and y = 15. The
  // handles of the selected series therefore cannot be taken for ink at the markers of the other.
  ChartRecordHandle chart = Pairs({{2, 10, 18}, {2, 10, 18}, {5, 5, 5}, {15, 15, 15}});
  FixScales(chart, 0, 20, 5, 0, 20, 5);
  ChartSet32(chart, cr::kSelection, ChartElementId(kChartElementSeries, 2));
  GWorldPtr world = World(160, 120);
  ASSERT_NE(world, nullptr);
  ApplyTestStyle();
  const Rect total = GetChartTotalRect(chart);
  std::vector<Point> selected, other;
  for (SInt32 j = 1; j <= 3; ++j) {
    selected.push_back(InWorld(chart, PlaceOf(chart, 2, j)));
    other.push_back(InWorld(chart, PlaceOf(chart, 1, j)));
  }
  // The negative offsets move the chart's top-left corner to that of the world. InWorld places the
  // expected points to match.
  ASSERT_EQ(DrawChartSelection(area(), SInt16(-total.left), SInt16(-total.top), chart), noErr);
  for (size_t k = 0; k < selected.size(); ++k) {
    // The handle at the marker's top-left corner.
    EXPECT_TRUE(Ink(SInt16(selected[k].h - 3), SInt16(selected[k].v - 3))) << k;
    EXPECT_FALSE(Ink(SInt16(other[k].h - 3), SInt16(other[k].v - 3))) << k;
  }
}

TEST_F(XYChartTest, ValueLabelsGiveBothCoordinatesOrTheCategory) {
  const SInt32 day = ChartDateToDay(2, 1, 2021);
  ChartRecordHandle chart = Pairs({{1.5, 30}, {2, -4}});
  ChartRecordHandle dated =
      MakeXY(kChartTypeXY, {Typed(kChartValueTypeDate, {double(day)}), RealValues({7})});
  // The first series has the points (1.5, 2) and (30, -4). A percentage means nothing for a point,
  // so that content gives no text at all. In the value label a date appears as its plain day
  // number, not as a formatted date.
  struct Case {
    ChartRecordHandle chart;
    UInt8 content;
    SInt32 point;
    std::string text;
  } cases[] = {
      {chart, kChartValueLabelValue, 1, "(1.5 ; 2)"},
      {chart, kChartValueLabelValue, 2, "(30 ; -4)"},
      {chart, kChartValueLabelCategory, 2, "B"},
      {chart, kChartValueLabelPercent, 1, "<nil>"},
      {dated, kChartValueLabelValue, 1, "(" + std::to_string(day) + " ; 7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ChartSetByte(c.chart, cr::kValueLabelContent, c.content);
    Handle text = XYValueLabelText(area(), c.chart, 1, c.point);
    EXPECT_EQ(HandleText(text), c.text);
    ChartDisposeHandle(&text);
  }
  // Taking over the options of another type turns percentages into the
  // category.
  ChartSetByte(chart, cr::kValueLabelContent, kChartValueLabelCategoryPercent);
  ChartSetByte(chart, cr::kLabelOptions + cr::kValueMode, 1);
  EXPECT_EQ(SendChartMessage(area(), kChartMsgPrepareType, 0, nullptr, chart), noErr);
  EXPECT_EQ(ChartGetByte(chart, cr::kValueLabelContent), kChartValueLabelCategory);
  EXPECT_EQ(ChartGetByte(chart, cr::kLabelOptions + cr::kValueMode), 0);
}

// ---------------------------------------------------------------------------
// Hit tests and descriptions.

TEST_F(XYChartTest, HitTestsFindMarkersSegmentsAndRegressionLines) {
  // Series 1 rises along y = x and series 2 falls from (2, 18) to (18, 2), so they cross at (10,
  // 10), where each has its second point.
  ChartRecordHandle chart = Pairs({{2, 10, 18}, {2, 10, 18}, {2, 10, 18}, {18, 10, 2}});
  FixScales(chart, 0, 20, 5, 0, 20, 5);
  ChartSetByte(chart, xo::kLineKind, kXYLineSegments);
  Relayout(chart);
  auto hit = [&](Point p) {
    SInt32 id = 0;
    EXPECT_EQ(HitTestChart(area(), &id, p, chart), noErr);
    return id;
  };
  const Point a1 = PlaceOf(chart, 1, 1);
  const Point a2 = PlaceOf(chart, 1, 2);
  const Point b1 = PlaceOf(chart, 2, 1);
  // The crossing point is both series' second point: the first series wins.
  EXPECT_EQ(hit(a2), ChartElementId(kChartElementSeries, 1));
  EXPECT_EQ(hit(Point{SInt16(a1.v + 2), SInt16(a1.h - 3)}), ChartElementId(kChartElementSeries, 1));
  EXPECT_EQ(hit(b1), ChartElementId(kChartElementSeries, 2));
  // The middle of a segment.
  const Point mid{SInt16((b1.v + a2.v) / 2), SInt16((b1.h + a2.h) / 2)};
  EXPECT_EQ(hit(mid), ChartElementId(kChartElementSeries, 2));
  // Without segments the middle is plot area (or a grid).
  ChartSetByte(chart, xo::kLineKind, kXYLineNone);
  EXPECT_NE(ChartElementKindOf(hit(mid)), kChartElementSeries);
  // Without markers nothing of the points is hit.
  ChartSetByte(chart, xo::kMarkerKind, kXYMarkerNone);
  ChartSetByte(chart, xo::kLineKind, kXYLineSegments);
  const Point beside{SInt16(a1.v + 2), SInt16(a1.h - 3)};
  EXPECT_NE(hit(beside), ChartElementId(kChartElementSeries, 1));
  // A regression line is found away from every point.
  ChartSetByte(chart, xo::kMarkerKind, kXYMarkerCircle);
  ChartSetByte(chart, xo::kShowRegression, 1);
  ChartSetByte(chart, xo::kLineKind, kXYLineNone);
  // The regression table comes from the layout, so without this call there would be no line to
  // hit. Markers are back on and segments off, and (14, 14) lies between two points of series 1,
  // so only its regression line can answer.
  LayoutChart(area(), chart);
  const Point onLine = XYPointPlace(chart, 14, 14, false);
  EXPECT_EQ(hit(onLine), ChartElementId(kChartElementSeries, 1));
  // The axes' parts.
  const Rect labels = ChartGetRect(chart, cr::kAxisLabels2D + cr::kTextBlockRect);
  ASSERT_FALSE(EmptyRect(&labels));
  EXPECT_EQ(hit(Point{SInt16((labels.top + labels.bottom) / 2),
                      SInt16((labels.left + labels.right) / 2)}),
            ChartElementId(kChartElementAxisLabels, 0));
  const Rect yLabels =
      ChartGetRect(chart, cr::kAxisLabels2D + cr::kAxisTextBlockSize + cr::kTextBlockRect);
  ASSERT_FALSE(EmptyRect(&yLabels));
  EXPECT_EQ(hit(Point{SInt16((yLabels.top + yLabels.bottom) / 2),
                      SInt16((yLabels.left + yLabels.right) / 2)}),
            ChartElementId(kChartElementAxisLabels, 1));
}

TEST_F(XYChartTest, GridHitsTellTheXGridFromTheYGrid) {
  ChartRecordHandle chart = Pairs({{1, 19}, {1, 19}});
  FixScales(chart, 0, 20, 5, 0, 20, 5);
  // Both major grids shown (hidden at creation).
  ChartSetByte(chart, cr::kGrids2D + 1 * cr::kGridStyleSize, 1);
  ChartSetByte(chart, cr::kGrids2D + 3 * cr::kGridStyleSize, 1);
  // Grid lines stand at every multiple of 5. The point (5, 7.5) is on an X line and midway between
  // Y lines, (2.5, 10) the other way round, and (7.5, 12.5) is on neither and so belongs to the
  // plot. The data at (1, 1) and (19, 19) keeps its markers away from all of them.
  struct Case {
    double x, y;
    SInt32 id;
  } cases[] = {
      {5, 7.5, ChartElementId(kChartElementMajorGrid, 0)},
      {15, 12.5, ChartElementId(kChartElementMajorGrid, 0)},
      {2.5, 10, ChartElementId(kChartElementMajorGrid, 1)},
      {7.5, 12.5, ChartElementId(kChartElementPlot, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    SInt32 id = 0;
    ASSERT_EQ(HitTestChart(area(), &id, XYPointPlace(chart, c.x, c.y), chart), noErr);
    EXPECT_EQ(id, c.id);
  }
}

TEST_F(XYChartTest, ADateXAxisStepsByItsUnitAndDescribesADate) {
  // The days 0, 40 and 90 after 1 January 2021 are 1 January, 10 February and 1 April. The
  // description of the second point must therefore begin with 02/10/21.
  const SInt32 day = ChartDateToDay(1, 1, 2021);
  ChartRecordHandle chart = MakeXY(
      kChartTypeXY, {Typed(kChartValueTypeDate, {double(day), double(day + 40), double(day + 90)}),
                     RealValues({1, 3, 2})});
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ChartGetByte(chart, xo::kXScaleKind), kChartScaleDate);
  // The scale starts near the first date, not at day 0.
  EXPECT_GE(ChartGetReal(chart, xo::kXScaleMin), day - 62);
  EXPECT_LE(ChartGetReal(chart, xo::kXScaleMin), day);
  Rect measured{0, 0, 0, 0};
  XYAxisLabels(area(), false, nullptr, &measured, chart);
  EXPECT_FALSE(EmptyRect(&measured));
  // The X coordinate of a point shows as a date.
  const std::string text = Describe(chart, PlaceOf(chart, 1, 2), 4);
  EXPECT_EQ(text, "02/10/21 * 3");
}

TEST_F(XYChartTest, DescriptionsNameThePointAndTheCoordinatesUnderTheMouseWithShift) {
  ChartRecordHandle chart = Pairs({{2, 10, 18}, {4, 12, 16}, {3, 6, 9}, {1, 2, 3}});
  FixScales(chart, 0, 20, 5, 0, 20, 5);
  const Point p = PlaceOf(chart, 1, 2);
  EXPECT_EQ(Describe(chart, p, 7), "B / S1-S2 : 10 * 12");
  EXPECT_EQ(Describe(chart, p, 4), "10 * 12");
  EXPECT_EQ(Describe(chart, p, 3), "B / S1-S2");
  // Away from every marker: nothing without the shift key.
  const Rect plot = GetChartPlotRect(chart);
  // Four pixels inside the top right corner of the plot, beyond the last point of either series.
  const Point empty{SInt16(plot.top + 4), SInt16(plot.right - 4)};
  EXPECT_EQ(Describe(chart, empty, 7), "");
  // The query is sent directly and not through Describe, because the mark rectangle is checked as
  // well as the label.
  platform::sim::SetKeyDown(kShiftKeyCode, true);
  ChartSetByte(chart, cr::kLabelOptions + cr::kLabelShow, 7);
  ChartPointQuery query;
  query.where = empty;
  ASSERT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
      noErr);
  platform::sim::SetKeyDown(kShiftKeyCode, false);
  // The mouse's own coordinates, to the precision one pixel gives.
  const double kx = ChartGetReal(chart, xo::kXUnitsToPixels);
  const double ky = ChartGetReal(chart, cr::kUnitsToPixels);
  const double x = (empty.h - plot.left) / kx;
  const double y = (plot.bottom - empty.v) / ky;
  const double px = std::pow(10.0, std::floor(std::log10(1 / kx)));
  const double py = std::pow(10.0, std::floor(std::log10(1 / ky)));
  char expected[80];
  std::snprintf(expected, sizeof expected, "%g * %g", px * std::floor(x / px),
                py * std::floor(y / py));
  EXPECT_EQ(PText(query.label), expected);
  EXPECT_EQ(query.mark.left, empty.h - 1);
  EXPECT_EQ(query.mark.bottom, empty.v + 1);
}

// ---------------------------------------------------------------------------
// Goldens.

TEST_F(XYChartTest, MarkersSegmentsRegressionLinesAndAxesMatchTheirGoldens) {
  struct Case {
    const char* golden;
    UInt8 marker, line, regression, labels, legend, xKind;
  } cases[] = {
      {"xy-circles-segments-legend", kXYMarkerCircle, kXYLineSegments, 0, 0, 1, 0},
      {"xy-squares-arrows", kXYMarkerSquare, kXYLineArrows, 0, 0, 0, 0},
      {"xy-stars-regression", kXYMarkerStar, kXYLineNone, 1, 0, 0, 0},
      {"xy-value-labels", kXYMarkerSquare, kXYLineNone, 0, kChartValueLabelRight, 0, 0},
      {"xy-log-x-axis", kXYMarkerCircle, kXYLineSegments, 0, 0, 0, kChartScaleLog},
  };
  // Each case sets every option it depends on, including the legend, so that no default decides
  // what is painted. An xKind of 0 leaves the scale kind as the chart was made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    ChartRecordHandle chart =
        c.xKind == kChartScaleLog
            ? Pairs({{1, 10, 100, 1000}, {1, 3, 2, 4}})
            : Pairs({{2, 6, 10, 15}, {3, 9, 5, 12}, {1, 5, 9, 14}, {12, 8, 9, 2}});
    ChartSetByte(chart, xo::kMarkerKind, c.marker);
    ChartSetByte(chart, xo::kLineKind, c.line);
    ChartSetByte(chart, xo::kShowRegression, c.regression);
    ChartSetByte(chart, cr::kValueLabelPlacement, c.labels);
    ChartSetByte(chart, cr::kLegend + cr::kLegendShown, c.legend);
    if (c.xKind == kChartScaleLog) {
      ChartSetByte(chart, xo::kXScaleKind, kChartScaleLog);
      // The limits 0 to 3 are exponents and cover the data from 1 to 1000. The scale kind is set
      // first, because FixScales lays the chart out at once.
      FixScales(chart, 0, 3, 1, 0, 4, 1);
    } else if (c.labels != 0) {
      // Room for the labels right of the last points.
      FixScales(chart, 0, 25, 5, 0, 15, 5);
    }
    // Options written straight into the record take effect on the places and the regression table
    // only through a layout, so it comes after the last of them and before drawing.
    LayoutChart(area(), chart);
    GWorldPtr world = DrawInWorld(chart);
    ExpectMatchesGolden(world, c.golden);
  }
}

// ---------------------------------------------------------------------------
// The options dialog over a scripted toolkit.

class XYDialogTest : public Chart2DDialogTest<XYChartTest> {
 protected:
  void SetUp() override {
    XYChartTest::SetUp();
    OpenDialogScript("CT_XYOptions");
    // An ASSERT inside the helper leaves only the helper. Without this check SetUp would go on
    // with a host that may not have been set up.
    if (HasFatalFailure()) return;
    // Names compare as the host compares variable names: "@" at the end
    // stands for any rest.
    host_->On(214, [](HostParamBlock* b) {
      const std::string text = hosttest::HostCall::Pascal(b->text, sizeof b->text);
      const std::string name = HostBlockName(b);
      const bool wild = !name.empty() && name.back() == '@';
      b->byte8 = wild ? text.compare(0, name.size() - 1, name, 0, name.size() - 1) == 0 &&
                            text.size() >= name.size() - 1
                      : text == name;
    });
  }
  // Every flag given to the object, in order.
  std::vector<SInt32> Flags(const std::string& name) {
    std::vector<SInt32> flags;
    for (const auto* call : host_->CallsOf(204))
      if (call->Name() == name) flags.push_back(call->in.byte8);
    return flags;
  }
};

TEST_F(XYDialogTest, OKIsDisabledWhileNeitherMarkersNorLinesAreChosen) {
  // A new chart has circles and no lines. Button n stands for kind n - 1, so "pRB1" takes the
  // markers away and leaves nothing to show, and "lRB3" chooses arrows, which makes OK available
  // again.
  ChartRecordHandle chart = Pairs({{1, 2, 3}, {3, 1, 2}});
  Step("pRB1");  // no markers, no lines yet
  Step("lRB3");  // arrows
  // The regression box is ticked in the same step that presses OK, so its value must be read when
  // the dialog closes.
  Step("vOK", {{"vShowLine", 1}}, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  // Before the run, after "pRB1", after "lRB3".
  EXPECT_EQ(Flags("vOK"), (std::vector<SInt32>{1, 0, 1}));
  EXPECT_EQ(ChartGetByte(chart, xo::kMarkerKind), kXYMarkerNone);
  EXPECT_EQ(ChartGetByte(chart, xo::kLineKind), kXYLineArrows);
  EXPECT_EQ(ChartGetByte(chart, xo::kShowRegression), 1);
  EXPECT_NE(ChartGetHandleField(chart, xo::kRegressionTable), nullptr);
  ASSERT_NE(toolkit_->LastRecord(), nullptr);
  const auto& record = *toolkit_->LastRecord();
  EXPECT_EQ(record.form, "CT_XYOptions");
  Str255 title;
  GetIndString(title, 14507, 41);
  EXPECT_EQ(record.title, PText(title));
  // What the dialog was given: the chart's marker and line buttons.
  EXPECT_EQ(record.longs.at("pRB2"), 1);
  EXPECT_EQ(record.longs.at("lRB1"), 1);
}

TEST_F(XYDialogTest, ACancelledDialogChangesNothing) {
  ChartRecordHandle chart = Pairs({{1, 2, 3}, {3, 1, 2}});
  ChartSetByte(chart, xo::kShowRegression, 0);
  Step("pRB4");
  // Both the marker chosen before and the box ticked in this step must be dropped. The return
  // value is 0 and the chart keeps its circles and its nil table.
  Step("bCancel", {{"vShowLine", 1}}, true, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(ChartGetByte(chart, xo::kMarkerKind), kXYMarkerCircle);
  EXPECT_EQ(ChartGetByte(chart, xo::kShowRegression), 0);
  EXPECT_EQ(ChartGetHandleField(chart, xo::kRegressionTable), nullptr);
}

TEST_F(XYDialogTest, OKTakenWithNothingToShowIsRefused) {
  // A host that ends the dialog with OK although it was disabled: the
  // chart keeps its options.
  ChartRecordHandle chart = Pairs({{1, 2, 3}, {3, 1, 2}});
  // The chart has no lines to begin with, so removing the markers leaves nothing to show. The
  // choice is checked again after the dialog ends, not only through the state of the button, and
  // the return value is the same 0 as after a cancel.
  Step("pRB1");
  Step("vOK", {}, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(ChartGetByte(chart, xo::kMarkerKind), kXYMarkerCircle);
}

}  // namespace
}  // namespace xy_chart_test
}  // namespace chart::test
