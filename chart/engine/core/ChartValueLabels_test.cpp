/*
 * Checks the texts of value labels, their placing and drawing, and the range fixing of options
 * taken over from another chart type. A case usually builds a record with Make, sets the label
 * bytes with Options and then calls the routine under test. Make disposes of the previous record,
 * so options set before it are lost with that record. Cases that measure or draw open a World
 * first, because text widths come from the current port. The geometry cases pass draw as false and
 * compare rectangles, while the last case compares pixels with a stored golden image. The fixture
 * compares live memory at both ends, so a handle that a case forgets to dispose of fails that
 * case.
 */
#include "chart/engine/core/ChartValueLabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "chart/base/ChartDrawingState.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/draw/ChartPrimitivesTestSupport.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextMetrics.h"
#include "plugins/host/HostEntryPoint.h"

namespace chart_value_labels_test {
namespace {

using chart::test::ChartDrawingTest;

namespace cr = chartrec;

constexpr const char* kGoldens = "chart/engine/draw/testdata/golden";

// The length comes from the handle's size, since a label text has no length byte and no
// terminator. A nil handle and a handle with a nil master pointer both read as an empty string, so
// use Label where "no label" must differ from an empty one.
std::string TextOf(Handle h) {
  if (!h || !*h) return {};
  return std::string(*h, size_t(GetHandleSize(h)));
}

// The caller disposes of the result. An empty string still gives a real handle of size 0, which
// the cases need to tell an empty text from a nil one.
Handle NewText(const std::string& s) {
  Handle h = NewHandle(Size(s.size()));
  if (h && !s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

// Builds a table that holds the values in order, with indices counted from 1. A failure is
// reported with EXPECT because ASSERT can only return from a function without a result.
ChartValueTableHandle RealTable(std::initializer_list<double> values) {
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

// The text counterpart of RealTable. An entry is stored as a length byte followed by its
// characters, so a string has to fit value.alpha; nothing here checks that.
ChartValueTableHandle AlphaTable(std::initializer_list<const char*> values) {
  ChartValueTableHandle t = nullptr;
  EXPECT_EQ(NewChartValueTable(nullptr, 20, kChartValueTypeAlpha, SInt32(values.size()), &t),
            noErr);
  SInt32 k = 1;
  for (const char* v : values) {
    ChartTableValue value;
    value.alpha[0] = UInt8(std::strlen(v));
    std::memcpy(value.alpha + 1, v, value.alpha[0]);
    SetChartValue(nullptr, k++, value, t);
  }
  return t;
}

// Value labels over the host's own formatting (the entry point app/
// installs), on a column record with no type handler installed, so that
// the record keeps what a case sets.
class ValueLabelTest : public ChartDrawingTest {
 protected:
  // The callback is saved before it is replaced so that TearDown can put it back for other tests.
  // The live byte count is taken last, which makes whatever InitChartEngine and the base class
  // allocated part of the baseline.
  void SetUp() override {
    ChartDrawingTest::SetUp();
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    InitChartEngine();
    liveBytes_ = platform::sim::LiveBlockBytes();
  }
  // The record has to go before the byte count is compared, and the count is read only after the
  // base class has torn down. This turns the comparison into a leak check on the whole case,
  // including tables that were handed to the record.
  void TearDown() override {
    if (chart_) DisposeChartRecord(area(), &chart_);
    HostHooks().hostCallback = savedCallback_;
    ChartDrawingTest::TearDown();
    EXPECT_EQ(platform::sim::LiveBlockBytes(), liveBytes_) << "a case left blocks behind";
  }
  // Series of real values over the categories Q1, Q2, ...
  void Make(std::initializer_list<std::initializer_list<double>> series,
            UInt8 type = kChartTypeColumn) {
    // Lets one case call Make repeatedly, as the option tests do in their loops; without it the
    // previous record would show up as a leak in TearDown.
    if (chart_) DisposeChartRecord(area(), &chart_);
    ChartLabelTableHandle table = nullptr;
    ASSERT_EQ(NewChartLabelTable(area(), 0, &table), noErr);
    size_t categories = 0;
    for (const auto& values : series) {
      ChartSeriesEntry entry;
      entry.source = 1;
      // Nothing in the fixture disposes of the value tables, the series table or the category
      // table by itself. Disposing of the record must release them, or TearDown's byte count would
      // not match.
      entry.values = RealTable(values);
      // The longest series sets the number of categories. Shorter series then simply have no value
      // at the later ones.
      categories = std::max(categories, values.size());
      ASSERT_EQ(AppendSeriesEntry(area(), entry, table), noErr);
    }
    const char* names[] = {"Q1", "Q2", "Q3", "Q4"};
    ChartValueTableHandle cats = nullptr;
    ASSERT_EQ(NewChartValueTable(area(), 20, kChartValueTypeAlpha, SInt32(categories), &cats),
              noErr);
    // Only four names exist, so the second condition keeps k inside the array. With series of more
    // than four values, the categories from the fifth on would get no text here.
    for (size_t k = 0; k < categories && k < 4; ++k) {
      ChartTableValue value;
      value.alpha[0] = 2;
      std::memcpy(value.alpha + 1, names[k], 2);
      SetChartValue(area(), SInt32(k + 1), value, cats);
    }
    // The ASSERT checks return from Make only, not from the calling test, so after a failure here
    // the case carries on with whatever chart_ holds.
    ASSERT_EQ(NewChartRecord(area(), type, 1, Rect{0, 0, 0, 0}, 0, 0, 0, 0, table, cats,
                             AlphaTable({"A"}), &chart_),
              noErr);
  }
  // The category comes first and the series second, the reverse of the nesting in Make: with {{0,
  // 10}, {0, 100}}, Label(2, 1) is about the value 10. Both count from 1.
  std::string Label(SInt16 category, SInt16 series) {
    Handle text = reinterpret_cast<Handle>(1);
    ChartDataLabelText(area(), &text, category, series, chart_);
    // A nil handle gets its own marker, which keeps a missing label distinct from a label with an
    // empty text.
    if (!text) return "<none>";
    std::string s = TextOf(text);
    DisposeHandle(text);
    return s;
  }
  // Writes the bytes straight into the record without any range check, so that cases can also set
  // codes that have no meaning, such as 11 or 255.
  void Options(UInt8 placement, UInt8 content, UInt8 orientation) {
    ChartSetByte(chart_, cr::kValueLabelPlacement, placement);
    ChartSetByte(chart_, cr::kValueLabelContent, content);
    ChartSetByte(chart_, cr::kValueLabelOrientation, orientation);
  }

  // Disposed of by Make or TearDown. Cases borrow it and must not dispose of it themselves.
  ChartRecordHandle chart_ = nullptr;
  SInt64 liveBytes_ = 0;

 private:
  HostCallbackProc savedCallback_ = nullptr;
};

// What each content shows, in a box (lines at returns) and turned (one
// line): 1 of 4 at Q1 is 25 %.
TEST_F(ValueLabelTest, TextsShowTheValueThePercentageOrTheCategory) {
  // Q1 adds up to 1 + 2 + 1 = 4, so series 2 shows 50%. Q2 adds up to 5 + 5 + 0 = 10, so series 3
  // shows 0% there although the total is not zero. There are only two categories and three series,
  // which puts category 3 and series 9 past the data.
  Make({{1, 5}, {2, 5}, {1, 0}});
  struct Case {
    UInt8 content, orientation;
    SInt16 category, series;
    const char* text;
  } cases[] = {
      {kChartValueLabelValue, 0, 1, 1, "1"},
      {kChartValueLabelPercent, 0, 1, 1, "25%"},
      {kChartValueLabelPercent, 0, 1, 2, "50%"},
      {kChartValueLabelCategory, 0, 2, 1, "Q2"},
      {kChartValueLabelValuePercent, 0, 1, 1, "1\r (25%)"},
      {kChartValueLabelValuePercent, kChartLabelReadsUp, 1, 1, "1 (25%)"},
      {kChartValueLabelCategoryPercent, 0, 1, 3, "Q1\r (25%)"},
      {kChartValueLabelCategoryPercent, kChartLabelStacked, 2, 3, "Q2 (0%)"},
      // A category with a zero value in a non-empty total.
      {kChartValueLabelValuePercent, kChartLabelReadsDown, 2, 3, "0 (0%)"},
      // Past the series' values there is nothing to format: no label.
      {kChartValueLabelValue, 0, 3, 1, "<none>"},
      {kChartValueLabelValue, 0, 1, 9, "<none>"},
      // A content with no meaning gives no label.
      {5, 0, 1, 1, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.content) + "/" + std::to_string(c.orientation) + " at " +
                 std::to_string(c.category) + "," + std::to_string(c.series));
    // The orientation matters to the text as well: the return before the percentage appears only
    // with orientation 0, while stacked and turned labels keep both parts on one line.
    Options(1, c.content, c.orientation);
    EXPECT_EQ(Label(c.category, c.series), c.text);
  }
}

TEST_F(ValueLabelTest, PercentagesOfAllZeroOrLogarithmicCategories) {
  // Category 1 is 0 in both series, so its total is 0 and a plain division would have no result.
  // Category 2 totals 110, and 10 / 110 rounds to 9.09%.
  Make({{0, 10}, {0, 100}});
  Options(1, kChartValueLabelPercent, 0);
  // Every value 0: each series shows 0 %.
  EXPECT_EQ(Label(1, 1), "0%");
  EXPECT_EQ(Label(1, 2), "0%");
  EXPECT_EQ(Label(2, 1), "9.09%");
  // A logarithmic chart shares out the decades: 1 of 3, 2 of 3.
  ChartSetByte(chart_, cr::kValueScaleKind, 1);
  // With the logarithmic scale, 10 and 100 count as log10 values 1 and 2. The total becomes 3,
  // which gives 1 / 3 and 2 / 3 instead of the linear 9.09% and 90.91%.
  EXPECT_EQ(Label(2, 1), "33.33%");
  EXPECT_EQ(Label(2, 2), "66.67%");
}

TEST_F(ValueLabelTest, ValuesAreFormattedWithTheLabelsDisplayFormat) {
  Make({{2.5}});
  Options(1, kChartValueLabelValue, 0);
  EXPECT_EQ(Label(1, 1), "2.5");
  // A Pascal string: the leading 8 is the length of "###0.000" and not part of the format.
  Str255 format = {8, '#', '#', '#', '0', '.', '0', '0', '0'};
  SetDisplayFormat(area(), format, chart_, kValueLabelFormatTriple);
  ChartValue value;
  value.type = kChartValueReal;
  value.real = 2.5;
  Handle expected = nullptr;
  // The expected text is made by calling the host formatter directly with the same value and
  // format, so the case does not fix the formatter's exact output, only that the label uses it.
  ASSERT_EQ(ChartHostFormatValue(value, 0, 0, format, &expected), noErr);
  EXPECT_EQ(Label(1, 1), TextOf(expected));
  // Without this check the comparison above would also pass if the format had no effect on either
  // side.
  EXPECT_NE(TextOf(expected), "2.5");
  DisposeHandle(expected);
}

// The text begins as "x" to show that the percentage is appended and the existing characters stay.
// The tiny negative share, -1e-7 of 1, rounds to zero at two decimals and must then lose its minus
// sign, while a real -1 of 4 keeps it as -25%.
TEST_F(ValueLabelTest, PercentTextsTrimTheirZerosAndTakeTheSystemSeparator) {
  struct Case {
    bool newLine, parentheses;
    double value, total;
    const char* text;
  } cases[] = {
      {false, false, 1, 3, "x33.33%"}, {false, false, 1, 2, "x50%"},
      {false, false, 1, 8, "x12.5%"},  {false, false, 2, 3, "x66.67%"},
      {false, false, -1, 4, "x-25%"},  {false, false, -1e-7, 1, "x0%"},
      {false, false, 1e-7, 1, "x0%"},  {false, false, 1, 0, "x0%"},
      {false, false, 1, -2, "x0%"},    {false, false, std::nan(""), 2, "x0%"},
      {true, true, 1, 4, "x\r (25%)"}, {false, true, 1, 4, "x (25%)"},
      {true, false, 1, 4, "x\r25%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Handle text = NewText("x");
    ASSERT_EQ(ChartAppendPercent(c.newLine, c.parentheses, c.value, c.total, text), noErr);
    EXPECT_EQ(TextOf(text), c.text);
    DisposeHandle(text);
  }
  // The separator is read from the framework globals when the text is made, so changing it here
  // affects the very next call. The share 1 / 3 is used because its decimals are not trimmed away,
  // which keeps the separator visible.
  globals_->decimalPoint = ',';
  Handle text = NewText("");
  ASSERT_EQ(ChartAppendPercent(false, false, 1, 3, text), noErr);
  EXPECT_EQ(TextOf(text), "33,33%");
  DisposeHandle(text);
}

TEST_F(ValueLabelTest, APercentageWithoutMemoryLeavesTheTextAndReportsTheError) {
  // Every resize moves its block, so that growing the text asks for memory.
  platform::sim::SetMoveOnResize(true);
  // Made before the failure is armed, so that the allocation that fails belongs to the append and
  // not to the test's own setup.
  Handle text = NewText("12");
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(ChartAppendPercent(true, true, 1, 4, text), memFullErr);
  // An argument of 0 switches the failure off again. This has to happen before the test goes on to
  // allocate memory of its own.
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(TextOf(text), "12");
  DisposeHandle(text);
  // A nil text handle has to be answered with an error code rather than dereferenced.
  EXPECT_EQ(ChartAppendPercent(false, false, 1, 4, nullptr), nilHandleErr);
  // Through the label text: no label, nothing left allocated.
  Make({{1}, {3}});
  Options(1, kChartValueLabelValuePercent, 0);
  // Moves the failing allocation along from one step of the label text to the next. Depending on n
  // the call may still succeed, so both outcomes are accepted: a complete label, 1 of 1 + 3 being
  // 25%, or nil. A half-built text would fail the comparison, and a block left behind after nil is
  // caught in TearDown.
  for (SInt32 n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    platform::sim::FailAllocationAfter(n);
    Handle label = reinterpret_cast<Handle>(1);
    ChartDataLabelText(area(), &label, 1, 1, chart_);
    platform::sim::FailAllocationAfter(0);
    if (label) {
      EXPECT_EQ(TextOf(label), "1\r (25%)");
      DisposeHandle(label);
    }
  }
}

// Places by code for an anchor (40, 50, 80, 70), a stacked two-character
// label (M wide, 2 x 10 tall) and the category axis line at 100.
TEST_F(ValueLabelTest, LabelsArePlacedByTheirCodeInBothOrientations) {
  // The port serves only to measure text here, since draw is false throughout. That is why 16 by
  // 16 is enough for anchors that lie well outside it.
  World(16, 16);
  ApplyTestStyle();
  Make({{1}});
  // The same position serves as a vertical coordinate for upright labels and as a horizontal one
  // sideways, which explains the 100 in both kMost on-axis rows.
  ChartSet16(chart_, cr::kAxes2D + cr::kAxisPosition, 100);
  const SInt16 m = CharWidth('M');
  // Rect lists top, left, bottom, right, so this bar is 40 tall and 20 wide. With a label 20 tall,
  // outside the end means 40 - 3 - 20 = 17 for its top, outside the base 80 + 3 = 83, and centred
  // 40 + (40 - 20) / 2 = 50. The gap of 3 applies only to the upright codes 1 and 2; left, right,
  // below and the sideways places touch the anchor.
  const Rect anchor{40, 50, 80, 70};
  // Uses a shift like the placing code, so that a label wider than the bar, where 20 - m is
  // negative, still rounds the same way as the result it is compared with.
  const SInt16 centreLeft = SInt16(50 + ((20 - m) >> 1));
  const Rect none{40, 50, 40, 50};
  struct Case {
    UInt8 code;
    bool swap, sideways;
    Rect expected;
  } cases[] = {
      // Upright.
      {kChartValueLabelOutsideEnd, false, false, Rect{17, centreLeft, 37, SInt16(centreLeft + m)}},
      // A negative bar's label goes 3 pixels below it (1 becomes 2).
      {kChartValueLabelOutsideEnd, true, false, Rect{83, centreLeft, 103, SInt16(centreLeft + m)}},
      {kChartValueLabelOutsideBase, false, false,
       Rect{83, centreLeft, 103, SInt16(centreLeft + m)}},
      {kChartValueLabelOutsideBase, true, false, Rect{17, centreLeft, 37, SInt16(centreLeft + m)}},
      {kChartValueLabelInsideEnd, false, false, Rect{40, centreLeft, 60, SInt16(centreLeft + m)}},
      {kChartValueLabelInsideEnd, true, false, Rect{60, centreLeft, 80, SInt16(centreLeft + m)}},
      {kChartValueLabelCentred, false, false, Rect{50, centreLeft, 70, SInt16(centreLeft + m)}},
      {kChartValueLabelInsideBase, false, false, Rect{60, centreLeft, 80, SInt16(centreLeft + m)}},
      {kChartValueLabelInsideBase, true, false, Rect{40, centreLeft, 60, SInt16(centreLeft + m)}},
      {kChartValueLabelOnAxis, false, false, Rect{90, centreLeft, 110, SInt16(centreLeft + m)}},
      {kChartValueLabelLeft, false, false, Rect{50, SInt16(50 - m), 70, 50}},
      {kChartValueLabelRight, false, false, Rect{50, 70, 70, SInt16(70 + m)}},
      {kChartValueLabelBelow, false, false, Rect{80, centreLeft, 100, SInt16(centreLeft + m)}},
      // Sideways: centred across the bar.
      {kChartValueLabelOutsideEnd, false, true, Rect{50, 70, 70, SInt16(70 + m)}},
      {kChartValueLabelOutsideEnd, true, true, Rect{50, SInt16(50 - m), 70, 50}},
      {kChartValueLabelInsideEnd, false, true, Rect{50, SInt16(70 - m), 70, 70}},
      {kChartValueLabelInsideEnd, true, true, Rect{50, 50, 70, SInt16(50 + m)}},
      {kChartValueLabelCentred, true, true, Rect{50, centreLeft, 70, SInt16(centreLeft + m)}},
      {kChartValueLabelOnAxis, false, true,
       Rect{50, SInt16(100 - (m >> 1)), 70, SInt16(100 - (m >> 1) + m)}},
      // Codes without a place: nothing, at the anchor's corner.
      {kChartValueLabelNone, false, false, none},
      {kChartValueLabelPie, false, false, none},
      {11, false, false, none},
      {kChartValueLabelNone, false, true, none},
      {kChartValueLabelPie, false, true, none},
      {kChartValueLabelLeft, false, true, none},
      {kChartValueLabelBelow, false, true, none},
  };
  // One handle serves the whole table of cases, because the drawing routine only reads the text
  // and leaves disposal to the caller.
  Handle text = NewText("12");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.swap ? " swapped" : "") +
                 (c.sideways ? " sideways" : " upright"));
    Options(c.code, kChartValueLabelValue, kChartLabelStacked);
    // Filled with values that match none of the expected rectangles, so a call that leaves out
    // untouched fails, above all for the codes without a place.
    Rect out{1, 2, 3, 4};
    // Ascent 9 and line height 10 are passed by hand instead of being taken from the font. That
    // fixes the stacked height at 2 x 10 = 20 and leaves only the width of M to the font.
    ChartDrawDataLabel(area(), c.swap, c.sideways, false, text, 9, 10, nullptr, anchor, &out,
                       chart_);
    EXPECT_EQ(out.top, c.expected.top);
    EXPECT_EQ(out.left, c.expected.left);
    EXPECT_EQ(out.bottom, c.expected.bottom);
    EXPECT_EQ(out.right, c.expected.right);
  }
  DisposeHandle(text);
}

// Sizes by orientation; halves of odd differences round toward smaller
// coordinates (arithmetic shifts); undefined orientations and empty texts
// place nothing.
TEST_F(ValueLabelTest, LabelSizesFollowTheOrientation) {
  World(16, 16);
  ApplyTestStyle();
  Make({{1}});
  // Measured in the port with the test style applied, which is the same state the routine measures
  // in. Changing the style between here and the calls would make the expected sizes wrong.
  const SInt16 width = TextWidth("12", 0, 2);
  FontInfo info{};
  GetFontInfo(&info);
  Handle text = NewText("12");
  Handle twoLines = NewText("Q1\r (25%)");
  Handle empty = NewText("");
  struct Case {
    UInt8 orientation;
    Handle text;
    Rect anchor;
    SInt16 height, width;  // -1: only taller or wider than one line
  } cases[] = {
      {kChartLabelReadsDown, text, Rect{40, 50, 80, 70}, width, 10},
      {kChartLabelReadsUp, text, Rect{40, 50, 80, 70}, width, 10},
      {kChartLabelStacked, text, Rect{40, 50, 80, 70}, 20, CharWidth('M')},
      {4, text, Rect{40, 50, 80, 70}, 0, 0},
      {kChartLabelStacked, empty, Rect{40, 50, 80, 70}, 0, 0},
      {kChartLabelStacked, nullptr, Rect{40, 50, 80, 70}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    Options(kChartValueLabelCentred, kChartValueLabelValue, c.orientation);
    Rect out;
    // For turned text the two sizes trade places: the height is the measured text width and the
    // width is the line height of 10 passed here. A stacked label has one line of 10 for each
    // character, so "12" is 20 tall.
    ChartDrawDataLabel(area(), false, false, false, c.text, 9, 10, nullptr, c.anchor, &out, chart_);
    EXPECT_EQ(out.bottom - out.top, c.height);
    EXPECT_EQ(out.right - out.left, c.width);
    // A label of no size must still report a defined spot, the anchor's top-left corner, rather
    // than a centred point.
    if (c.height == 0) {
      EXPECT_EQ(out.top, c.anchor.top);
      EXPECT_EQ(out.left, c.anchor.left);
    }
  }
  // A box label's lines break at returns only: two lines, twice one line.
  Options(kChartValueLabelCentred, kChartValueLabelValue, kChartLabelHorizontal);
  // The anchor is only 2 wide, much narrower than the text. If lines were wrapped to the anchor,
  // the heights below would come out larger than one and two lines.
  Rect one;
  Rect two;
  ChartDrawDataLabel(area(), false, false, false, text, 9, 10, nullptr, Rect{40, 50, 80, 52}, &one,
                     chart_);
  ChartDrawDataLabel(area(), false, false, false, twoLines, 9, 10, nullptr, Rect{40, 50, 80, 52},
                     &two, chart_);
  // A box label takes its line height from the port's font, leading included, and not from the 10
  // passed as lineHeight, which sizes the stacked and turned labels.
  EXPECT_EQ(one.bottom - one.top, info.ascent + info.descent + info.leading);
  EXPECT_EQ(two.bottom - two.top, 2 * (one.bottom - one.top));
  // The box is one space wider than its text, so the plain text width is not enough when reserving
  // room for it.
  EXPECT_EQ(one.right - one.left, width + CharWidth(' '));
  // A label taller than its anchor: (5 - 20) >> 1 is -8, not -7.
  Options(kChartValueLabelCentred, kChartValueLabelValue, kChartLabelStacked);
  Rect tall;
  ChartDrawDataLabel(area(), false, false, false, text, 9, 10, nullptr, Rect{40, 50, 45, 70}, &tall,
                     chart_);
  // The label is 20 tall on an anchor 5 tall, so its top is 40 - 8 = 32. Replacing the shift by a
  // division that truncates toward zero would give 33 and move such labels by a pixel.
  EXPECT_EQ(tall.top, 32);
  DisposeHandle(text);
  DisposeHandle(twoLines);
  DisposeHandle(empty);
}

// Codes without a place and orientations without a size draw nothing, not
// even their box fill.
TEST_F(ValueLabelTest, UndefinedCodesAndOrientationsDrawNothing) {
  World(100, 100);
  ApplyTestStyle();
  Make({{1}});
  // A visible fill is passed on purpose: if the box were painted before the code and orientation
  // were checked, it would leave ink even though no text follows.
  const ChartFill black{1, 0, 0, 10000, {}};
  struct Case {
    UInt8 code, orientation;
    bool sideways;
  } cases[] = {
      {kChartValueLabelNone, kChartLabelHorizontal, false},
      {kChartValueLabelPie, kChartLabelStacked, false},
      {kChartValueLabelPie, kChartLabelReadsUp, true},
      {kChartValueLabelRight, kChartLabelStacked, true},
      {11, kChartLabelStacked, false},
      {kChartValueLabelCentred, 4, false},
      {kChartValueLabelCentred, 255, true},
  };
  Handle text = NewText("12");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.orientation));
    // The cases pair one unusable setting with an otherwise valid one. The code for right of the
    // point, for example, fails only because the label is sideways.
    Options(c.code, kChartValueLabelValue, c.orientation);
    Rect out{1, 2, 3, 4};
    ChartDrawDataLabel(area(), false, c.sideways, true, text, 9, 10, &black, Rect{40, 40, 60, 60},
                       &out, chart_);
    EXPECT_EQ(out.top, 40);
    EXPECT_EQ(out.bottom, 40);
    EXPECT_EQ(out.right, 40);
    // The world is shared by the whole loop and not cleared in between, so ink from one case also
    // fails those after it. The first trace reported is the one to look at.
    const Rect ink = InkBounds();
    EXPECT_TRUE(ink.bottom <= ink.top) << "ink at " << ink.left << ", " << ink.top;
  }
  DisposeHandle(text);
}

TEST_F(ValueLabelTest, TheLabelStyleAndFillComeFromTheSeriesEntries) {
  World(16, 16);
  Make({{1}, {2}});
  // Both tables belong to the record. They are resized in place through their handles and must not
  // be disposed of here.
  Handle styles = ChartGetHandleField(chart_, cr::kValueLabelStyles);
  Handle fills = ChartGetHandleField(chart_, cr::kValueLabelFills);
  ASSERT_EQ(ResizeTextStyleTable(area(), 2, styles), noErr);
  ASSERT_EQ(SetFillTableCount(area(), 2, fills), noErr);
  ChartTextStyle big{kTestFontFamily, 24, 0, 0x0000FF};
  // Entry 2 is the one for series 2, as entries count from 1 like the series do. Entry 1 keeps
  // other contents, so picking the wrong entry would show in the size and colour.
  SetTextStyleEntry(styles, 2, big);
  ChartFill yellow{1, 0, 0x00FFFF, 10000, {}};
  SetFillEntry(fills, 2, yellow);
  SInt16 ascent = 0;
  SInt16 lineHeight = 0;
  const ChartFill fill = ChartApplyValueLabelStyle(area(), 2, &ascent, &lineHeight, chart_);
  // Read after the call, because the style has to be in the port before the font's measures can
  // serve as the expected values. The line height leaves out the leading.
  FontInfo info{};
  GetFontInfo(&info);
  EXPECT_EQ(ascent, info.ascent);
  EXPECT_EQ(lineHeight, info.ascent + info.descent);
  EXPECT_EQ(fill.color, 0x00FFFF);
  GrafPtr port = nullptr;
  GetPort(&port);
  EXPECT_EQ(GetPortTextSize(port), 24);
  UInt32 fore = 0;
  ChartGetForeColorPacked(&fore);
  EXPECT_EQ(fore, 0x0000FFu);
  // Past the table: the default style and no fill.
  EXPECT_EQ(ChartApplyValueLabelStyle(area(), 3, &ascent, &lineHeight, chart_).kind, 0);
  EXPECT_EQ(GetPortTextSize(port), DefaultChartTextStyle().size);
}

TEST_F(ValueLabelTest, TakenOverOptionsAreBroughtIntoTheirTypesRanges) {
  struct LabelCase {
    UInt8 type, placement, content;
    UInt8 placementAfter, contentAfter;
  } labels[] = {
      // The XY chart (a record of type 8 made here by hand) centres what
      // a column chart placed inside the bar's end, and shows categories
      // for every percentage content.
      {kChartTypeXY, kChartValueLabelInsideEnd, 0, kChartValueLabelCentred, 0},
      {kChartTypeXY, kChartValueLabelOutsideBase, 1, kChartValueLabelCentred, 2},
      {kChartTypeXY, kChartValueLabelOnAxis, 4, kChartValueLabelCentred, 2},
      {kChartTypeXY, kChartValueLabelPie, 3, kChartValueLabelCentred, 2},
      {kChartTypeXY, kChartValueLabelBelow, 0, kChartValueLabelBelow, 0},
      {kChartTypeXY2, kChartValueLabelInsideBase, 3, kChartValueLabelCentred, 2},
      {kChartTypePie, kChartValueLabelInsideBase, 3, kChartValueLabelCentred, 3},
      {kChartTypePie, kChartValueLabelPie, 1, kChartValueLabelPie, 1},
      {kChartTypePie, kChartValueLabelLeft, 1, kChartValueLabelCentred, 1},
      {kChartTypeColumn, kChartValueLabelPie, 4, kChartValueLabelCentred, 4},
      {kChartTypeColumn, kChartValueLabelRight, 4, kChartValueLabelCentred, 4},
      {kChartTypeColumn, kChartValueLabelInsideEnd, 4, kChartValueLabelInsideEnd, 4},
      {kChartTypeLine, kChartValueLabelOnAxis, 2, kChartValueLabelOnAxis, 2},
  };
  for (UInt8 kept : {UInt8(0), UInt8(1), UInt8(4), UInt8(11)})
    for (UInt8 type : {kChartTypeXY, kChartTypePie, kChartTypeColumn}) {
      // The type is given when the record is made, so a new record is needed for each combination;
      // the options follow because they live in that record.
      Make({{1}}, type);
      Options(kept, 0, 0);
      ChartCheckLabelOptions(chart_);
      EXPECT_EQ(ChartGetByte(chart_, cr::kValueLabelPlacement), kept) << int(type);
    }
  for (const LabelCase& c : labels) {
    SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.placement) + "/" +
                 std::to_string(c.content));
    Make({{1}}, c.type);
    Options(c.placement, c.content, 0);
    // The check works on the record in place, so the bytes are read back afterwards. Only the XY
    // types alter the content: 3 becomes 2 there, while a pie keeps 3 and a column keeps 4.
    ChartCheckLabelOptions(chart_);
    EXPECT_EQ(ChartGetByte(chart_, cr::kValueLabelPlacement), c.placementAfter);
    EXPECT_EQ(ChartGetByte(chart_, cr::kValueLabelContent), c.contentAfter);
  }

  struct TipCase {
    UInt8 type, show, tip, mode;
    UInt8 showAfter, tipAfter, modeAfter;
  } tips[] = {
      {kChartTypeColumn, 0, 3, 3, 4, 0, 0},        {kChartTypeColumn, 8, 1, 2, 4, 1, 2},
      {kChartTypeColumn, 7, 2, 1, 7, 2, 1},        {kChartTypePie, 1, 0, 2, 1, 0, 2},
      {kChartTypePolar, 1, 0, 1, 1, 0, 0},         {kChartTypeXY, 3, 1, 2, 3, 1, 0},
      {kChartTypeXY2, 3, 1, 1, 3, 1, 0},           {kChartType3DColumn, 2, 2, 2, 2, 2, 0},
      {kChartType3DSpike, 255, 255, 255, 4, 0, 0},
  };
  for (const TipCase& c : tips) {
    SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.show) + "/" +
                 std::to_string(c.tip) + "/" + std::to_string(c.mode));
    Make({{1}}, c.type);
    // The tip bytes sit inside the label options block, so their addresses are the block's offset
    // plus the member's own.
    ChartSetByte(chart_, cr::kLabelOptions + cr::kLabelShow, c.show);
    ChartSetByte(chart_, cr::kLabelOptions + cr::kTipMode, c.tip);
    ChartSetByte(chart_, cr::kLabelOptions + cr::kValueMode, c.mode);
    // The three bytes are corrected independently. For a column, 0/3/3 becomes 4/0/0 and 8/1/2
    // becomes 4/1/2. A value mode of 2 is in range yet still becomes 0 for XY and the 3D column,
    // because the type decides that as well.
    ChartCheckTipOptions(chart_);
    EXPECT_EQ(ChartGetByte(chart_, cr::kLabelOptions + cr::kLabelShow), c.showAfter);
    EXPECT_EQ(ChartGetByte(chart_, cr::kLabelOptions + cr::kTipMode), c.tipAfter);
    EXPECT_EQ(ChartGetByte(chart_, cr::kLabelOptions + cr::kValueMode), c.modeAfter);
  }
}

// Labels drawn over their box fill, the foreground colour kept: bars of
// a positive and a negative value with labels outside their ends, one
// inside, one on a box fill, a stacked one and two turned ones, and a
// label left and right of a point.
TEST_F(ValueLabelTest, DrawnLabelsMatchTheirGolden) {
  GWorldPtr world = World(160, 120);
  // Percentages use magnitudes, so the -7 adds to its category: 40 of 7 + 40 = 47 gives 85.11% on
  // the filled label. At the first category, 12 of 15 gives 80%.
  Make({{12, -7}, {3, 40}});
  ApplyTestStyle();
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 ascent = info.ascent;
  const SInt16 lineHeight = SInt16(info.ascent + info.descent);
  const RGBColor red{0xFFFF, 0, 0};
  // Set before the loop and checked after it. The frames are drawn in this colour too, so a label
  // that changed it would also alter the frames that follow in the golden image.
  RGBForeColor(&red);
  ChartFill yellow{1, 0, 0x00FFFF, 10000, {}};
  struct Label {
    Rect anchor;
    UInt8 code, content, orientation;
    bool negative, sideways;
    SInt16 category, series;
    const ChartFill* fill;
  } labels[] = {
      {Rect{40, 10, 90, 30}, kChartValueLabelOutsideEnd, 0, 0, false, false, 1, 1, nullptr},
      {Rect{60, 40, 80, 60}, kChartValueLabelOutsideEnd, 0, 0, true, false, 2, 1, nullptr},
      {Rect{20, 70, 90, 100}, kChartValueLabelInsideEnd, 3, 0, false, false, 2, 2, &yellow},
      {Rect{30, 110, 90, 130}, kChartValueLabelCentred, 2, kChartLabelStacked, false, false, 1, 2,
       nullptr},
      {Rect{10, 134, 90, 144}, kChartValueLabelCentred, 0, kChartLabelReadsUp, false, false, 2, 2,
       nullptr},
      {Rect{10, 146, 90, 156}, kChartValueLabelCentred, 0, kChartLabelReadsDown, false, false, 1, 1,
       nullptr},
      {Rect{100, 40, 104, 44}, kChartValueLabelLeft, 1, 0, false, false, 1, 1, nullptr},
      {Rect{100, 40, 104, 44}, kChartValueLabelRight, 2, 0, false, false, 1, 1, nullptr},
  };
  for (const Label& l : labels) {
    FrameRect(&l.anchor);
    Options(l.code, l.content, l.orientation);
    // The same two steps a type handler takes: make the text, place and draw it, then dispose of
    // it. The text must exist first because its size decides the rectangle.
    Handle text = nullptr;
    ChartDataLabelText(area(), &text, l.category, l.series, chart_);
    ASSERT_NE(text, nullptr);
    Rect out;
    ChartDrawDataLabel(area(), l.negative, l.sideways, true, text, ascent, lineHeight, l.fill,
                       l.anchor, &out, chart_);
    // Guards against a label that was silently left out, which the pixel comparison alone would
    // report less clearly.
    EXPECT_FALSE(out.bottom <= out.top || out.right <= out.left);
    DisposeHandle(text);
  }
  RGBColor fore;
  GetForeColor(&fore);
  EXPECT_EQ(fore.red, 0xFFFF);
  EXPECT_EQ(fore.green, 0);
  platform::draw::test::ExpectPortMatchesGolden(world, "chart-value-labels", kGoldens);
}

}  // namespace
}  // namespace chart_value_labels_test
