/*
 * Checks the axis frame's layout, drawing and hit testing on chart records whose fields the cases
 * write themselves. A case usually builds a record with Make, fixes its scale with Scale, runs the
 * upright or sideways twin, and then looks at stored fields, at pixels, or at the texts and lines
 * that DecodeAxesPicture reads out of a recorded picture. Value labels reach their text through
 * AxesFormatHost, which the fixture installs as the host callback and which counts its calls in a
 * global. Make has to come before Scale, because Scale reads the plot from the record, and
 * sideways_ has to be set before Scale, because it decides which side of the plot is divided.
 */
#include "chart/engine/core/ChartAxes.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartHostBlock.h"
#include "chart/engine/core/ChartDates.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "chart/engine/draw/ChartPrimitivesTestSupport.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PicturePlayer.h"
#include "platform/draw/RecordedPicturesForTests.h"
#include "platform/draw/TextMetrics.h"

namespace chart::test {
namespace {

namespace cr = chartrec;

constexpr const char* kAxesGoldens = "chart/engine/core/testdata/golden";

// The host's value formatting as the axes reach it: reals in their
// shortest exact form (so a sum that missed its decimal shows), dates as
// d/m/y. Counts its calls.
int gAxesFormatCalls = 0;

// Installed as the host callback for the length of a test. It takes the value from the parameter
// block and answers in the same block: the text goes into its name and the outcome into error. Any
// selector but -47 gets error -1 and is not counted.
void AxesFormatHost(int32_t selector, HostParamBlock* block) {
  EntryPointParams& b = *block;
  if (selector != -47) {
    b.error = -1;
    return;
  }
  // Counted before the value's kind is looked at, so a request with a kind the switch refuses
  // counts too. The overlap test relies on this number to see how far the measuring went.
  ++gAxesFormatCalls;
  char text[64] = {};
  char* end = text;
  switch (epLong1(b)) {
    // to_chars without a precision writes the fewest digits that read back as the same double. The
    // sum 0.1 + 0.1 + 0.1 therefore comes out as 0.30000000000000004, where a fixed number of
    // digits would hide the difference.
    case kChartValueReal: end = std::to_chars(text, text + sizeof text, epReal(b)).ptr; break;
    case kChartValueDate:
      end = text + std::snprintf(text, sizeof text, "%d/%d/%d", epDate(b).day, epDate(b).month,
                                 epDate(b).year);
      break;
    default: b.error = -1; return;
  }
  const size_t n = size_t(end - text);
  // The answer is a length byte followed by the characters, without a terminating zero. The
  // 64-byte buffer keeps the length well inside one byte.
  epName(b)[0] = UInt8(n);
  std::memcpy(epName(b) + 1, text, n);
  b.error = 0;
}

// One line from its pen start to its pen end. A segment whose ends coincide is neither vertical
// nor horizontal, so a stray dot is never taken for a tick or a grid line.
struct AxesSegment {
  SInt16 h1, v1, h2, v2;
  bool Vertical() const { return h1 == h2 && v1 != v2; }
  bool Horizontal() const { return v1 == v2 && h1 != h2; }
};

// What a recorded picture draws: its texts and its line segments (pen
// positions, as the picture holds them), in order.
struct AxesDrawing {
  std::vector<std::string> texts;
  std::vector<AxesSegment> lines;
};

// Plays the picture with an opcode trace installed and reads the operands of the text and line
// opcodes straight from the bytes. Because the numbers come from the picture and not from what the
// playback paints, they keep the coordinates they were recorded with. Without bytes, a handle or a
// world the result is empty.
AxesDrawing DecodeAxesPicture(const std::vector<UInt8>& bytes) {
  AxesDrawing out;
  if (bytes.empty()) return out;
  Handle h = nullptr;
  if (PtrToHand(bytes.data(), &h, Size(bytes.size())) != noErr) return out;
  // The pen position after the last line. Opcodes 0x21 and 0x23 hold just a new end point and
  // start from here, so every decoded line has to update it, which the line helper does.
  Point last{0, 0};
  // Picture words are stored high byte first. The cast to SInt16 restores negative coordinates,
  // such as the -4 at which an outside tick of a sideways axis begins.
  const auto word = [&](SInt64 at) {
    return SInt16((bytes[size_t(at)] << 8) | bytes[size_t(at) + 1]);
  };
  // A point lies in the picture as v and then h, the same order as the members of Point, so the
  // two words can be passed on as they come.
  const auto point = [&](SInt64 at) { return Point{word(at), word(at + 2)}; };
  // Expects `at` to be the offset of the length byte. The text opcodes put different position
  // operands before it, which is why the callers below add 4, 1 or 2.
  const auto text = [&](SInt64 at) {
    const size_t n = bytes[size_t(at)];
    out.texts.emplace_back(reinterpret_cast<const char*>(bytes.data()) + at + 1, n);
  };
  const auto line = [&](Point from, Point to) {
    out.lines.push_back({from.h, from.v, to.h, to.v});
    last = to;
  };
  // The lambda captures the locals of this function by reference and is called back during
  // DrawPicture below. The offset it receives is that of the opcode, whose two bytes are skipped
  // to reach the operands.
  platform::sim::SetPictureOpcodeTrace([&](UInt16 opcode, SInt64 offset) {
    const SInt64 d = offset + 2;
    switch (opcode) {
      case 0x20: line(point(d), point(d + 4)); break;
      case 0x21: line(last, point(d)); break;
      // A full start point followed by two signed byte distances, horizontal first. Point takes v
      // first, so byte 5 is read before byte 4: a start at v 100, h 33 with the bytes 0 and 4 ends
      // at v 104, h 33.
      case 0x22: {
        const Point from = point(d);
        line(from, Point{SInt16(from.v + SInt8(bytes[size_t(d) + 5])),
                         SInt16(from.h + SInt8(bytes[size_t(d) + 4]))});
        break;
      }
      // The same two signed distances as in 0x22, but counted from the end of the previous line.
      case 0x23:
        line(last, Point{SInt16(last.v + SInt8(bytes[size_t(d) + 1])),
                         SInt16(last.h + SInt8(bytes[size_t(d)]))});
        break;
      case 0x28: text(d + 4); break;
      case 0x29:
      case 0x2A: text(d + 1); break;
      case 0x2B: text(d + 2); break;
      default: break;
    }
  });
  GWorldPtr world = nullptr;
  const Rect frame{0, 0, 64, 64};
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  // The playback needs a port to draw in. It gets a small world of its own, and the caller's port
  // and device are remembered so that the world a test is looking at is neither painted on nor
  // left unselected.
  GetGWorld(&port, &device);
  if (NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) == noErr) {
    SetGWorld(world, nullptr);
    // Drawing into a 64 x 64 frame scales the picture down, which does not matter here: the trace
    // reads the unscaled operands.
    DrawPicture(reinterpret_cast<PicHandle>(h), &frame);
    SetGWorld(port, device);
    DisposeGWorld(world);
  }
  // Has to happen before the function returns. A trace left installed would write through
  // references to locals that no longer exist the next time a picture is played.
  platform::sim::SetPictureOpcodeTrace({});
  DisposeHandle(h);
  return out;
}

// A 2D chart record with no type handler installed, so it keeps exactly
// what a case writes into it: categories as texts, series of reals, every
// text block in the test font at 12, axis lines 1 pixel, nothing shown
// but the axes and their labels until a case shows it.
class AxesTest : public ChartDrawingTest {
 protected:
  // The previous host callback is kept so that TearDown can put it back; the counter starts at 0
  // for each test.
  void SetUp() override {
    ChartDrawingTest::SetUp();
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = AxesFormatHost;
    gAxesFormatCalls = 0;
  }
  void TearDown() override {
    // The record goes first, while the area it was made in is still up and the host callback is
    // still the test's. A test that never called Make has nothing to dispose of.
    if (chart_) DisposeChartRecord(area(), &chart_);
    HostHooks().hostCallback = savedCallback_;
    ChartDrawingTest::TearDown();
  }

  // Replaces the current record, so a case loop can call it on each pass without cleaning up. It
  // resets what earlier cases may have changed: grids hidden, a default plot fill, a fixed
  // category label interval of 1. The plot is stored as given; no layout runs here.
  void Make(const std::vector<std::string>& categories, SInt16 seriesCount, const Rect& plot) {
    if (chart_) DisposeChartRecord(area(), &chart_);
    ChartValueTableHandle names = nullptr;
    ASSERT_EQ(
        NewChartValueTable(area(), 32, kChartValueTypeAlpha, SInt32(categories.size()), &names),
        noErr);
    // The table's entries are numbered from 1. A text is stored as a length byte and its
    // characters, so names have to stay short; the longest one used here has 8 letters.
    for (size_t i = 0; i < categories.size(); ++i) {
      ChartTableValue v;
      v.alpha[0] = UInt8(categories[i].size());
      std::memcpy(v.alpha + 1, categories[i].data(), categories[i].size());
      SetChartValue(area(), SInt32(i + 1), v, names);
    }
    ChartLabelTableHandle series = nullptr;
    ASSERT_EQ(NewChartLabelTable(area(), 0, &series), noErr);
    for (SInt16 s = 0; s < seriesCount; ++s) {
      ChartValueTableHandle values = nullptr;
      ASSERT_EQ(
          NewChartValueTable(area(), 0, kChartValueTypeReal, SInt32(categories.size()), &values),
          noErr);
      for (size_t i = 0; i < categories.size(); ++i) {
        ChartTableValue v;
        // Entry i of series s is (i + 1) x (s + 1), both counted from 0: three categories and two
        // series give 1, 2, 3 and 2, 4, 6. The data range used by the automatic scales follows
        // from this.
        v.real = double(i + 1) * (s + 1);
        SetChartValue(area(), SInt32(i + 1), v, values);
      }
      ChartSeriesEntry entry;
      entry.source = 1;
      entry.values = values;
      ASSERT_EQ(AppendSeriesEntry(area(), entry, series), noErr);
    }
    ChartValueTableHandle titles = nullptr;
    ASSERT_EQ(NewChartValueTable(area(), 0, kChartValueTypeReal, 0, &titles), noErr);
    ASSERT_EQ(NewChartRecord(area(), kChartTypeColumn, 1, Rect{0, 0, 0, 0}, 0, 0, 0, 0, series,
                             names, titles, &chart_),
              noErr);
    ChartTextStyle style = DefaultChartTextStyle();
    style.font = kTestFontFamily;
    style.size = 12;
    // Both axes get the same label and title font, so that text widths and the line height of 12
    // are known numbers in the expectations below.
    for (SInt16 i = 0; i < 2; ++i) {
      ChartSetTextStyleAt(chart_, Labels(i) + cr::kTextBlockStyle, style);
      ChartSetTextStyleAt(chart_, Title(i) + cr::kTextBlockStyle, style);
      for (SInt16 which = 0; which < 2; ++which) ChartSetByte(chart_, Grid(i, which), 0);
    }
    ChartSetFill(chart_, cr::kPlotFill, ChartFill{});
    ChartSetByte(chart_, cr::kAutoCategoryLabelInterval, 0);
    ChartSetByte(chart_, cr::kCategoryLabelInterval, 1);
    ChartSetRect(chart_, cr::kPlotRect, plot);
    // Made just for cases without a world of their own. Cases that compare pixels call World with
    // their size before Make, and a second world here would take its place.
    if (!world_) World(400, 300);  // the port the labels measure in
  }
  // A fixed scale: nothing automatic.
  void Scale(double min, double max, double major, double minor, UInt8 kind = kChartScaleLinear) {
    // The record must exist with its final plot, and sideways_ must already be set. Calling Make
    // afterwards throws the scale away with the old record.
    const Rect plot = GetChartPlotRect(chart_);
    ChartSetByte(chart_, cr::kValueScaleKind, kind);
    // With these flags on, the limits and steps written below could be replaced by computed ones.
    // A case that wants one of them automatic has to set it after this call.
    for (Size f : {cr::kAutoMin, cr::kAutoMax, cr::kAutoMinorStep, cr::kAutoMajorStep})
      ChartSetByte(chart_, f, 0);
    ChartSetReal(chart_, cr::kScaleMin, min);
    ChartSetReal(chart_, cr::kScaleMax, max);
    ChartSetReal(chart_, cr::kMajorStep, major);
    ChartSetReal(chart_, cr::kMinorStep, minor);
    // Both steps count plain values. A case with a date scale overwrites the major unit after
    // calling Scale.
    ChartSet16(chart_, cr::kMajorUnit, kChartUnitPlain);
    ChartSet16(chart_, cr::kMinorUnit, kChartUnitPlain);
    // The value axis runs along the plot's width when sideways and along its height when upright.
    // Values 0 to 100 over 200 pixels give 2 pixels a unit. The two limits must differ, since
    // their difference is the divisor.
    const SInt32 extent = sideways_ ? plot.right - plot.left : plot.bottom - plot.top;
    ChartSetReal(chart_, cr::kUnitsToPixels, double(extent) / (max - min));
  }
  static Size Axis(SInt16 i) { return cr::kAxes2D + Size(i) * cr::kAxisSize; }
  // The four grid styles lie one after another: category minor, category major, value minor, value
  // major. Grid(1, kChartGridMajor) is therefore entry 1 x 2 + 1 = 3.
  static Size Grid(SInt16 axis, SInt16 which) {
    return cr::kGrids2D + Size(axis * 2 + which) * cr::kGridStyleSize;
  }
  static Size Labels(SInt16 i) { return cr::kAxisLabels2D + Size(i) * cr::kAxisTextBlockSize; }
  static Size Title(SInt16 i) { return cr::kAxisTitles2D + Size(i) * cr::kAxisTitleSize; }
  void ShowGrid(SInt16 axis, SInt16 which) { ChartSetByte(chart_, Grid(axis, which), 1); }
  // Hands a new text handle to the record and also gives the title placement 1, as a title with
  // placement 0 takes no room. A case testing another placement has to write it after this call.
  void SetTitle(SInt16 axis, const std::string& text) {
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(text.data(), &h, Size(text.size())), noErr);
    ChartSetHandleField(chart_, Title(axis) + cr::kTitleText, h);
    ChartSetByte(chart_, Title(axis) + cr::kTextBlockPosition, 1);
  }
  template <typename Draw>
  AxesDrawing Record(Draw&& draw) {
    // Starts at negative coordinates because parts of an axis lie outside a plot that begins at 0,
    // such as labels to its left or outside ticks from x -4 to 0. The test style is applied inside
    // the recording, so the drawing starts from a known pen and font.
    const Rect frame{-40, -60, 260, 360};
    return DecodeAxesPicture(platform::test::RecordPictureBytes(frame, [&] {
      ApplyTestStyle();
      draw();
    }));
  }

  // Nil until the first Make. Make and TearDown dispose of it, so a test must not do so itself.
  ChartRecordHandle chart_ = nullptr;
  // Read by Scale alone, to choose between the plot's width and height. It does not select the
  // routine: each case still picks the upright or sideways twin itself.
  bool sideways_ = false;

 private:
  HostCallbackProc savedCallback_ = nullptr;
};

// A rectangle as (top, left, bottom, right), for comparisons.
std::array<SInt16, 4> Sides(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

// The texts "1" to "n", used as category names and as expected labels. For n = 0 the list is
// empty, which gives a chart without categories.
std::vector<std::string> AxesNumbers(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(std::to_string(i));
  return v;
}

// "BBBBBBBB" is 40 pixels of the test font at 12; a label is 12 high.
TEST_F(AxesTest, CategoryLabelsShowEveryKthLabelAndTheLastAndAskForTheIntervalThatFits) {
  // Each case measures twice and draws once on the same 20 categories. `needed` depends on the
  // plot and the label size alone, so it stays 3 while the drawn interval goes from 1 to 40.
  struct Case {
    bool sideways;
    Rect plot;
    UInt8 interval;
    SInt16 needed;  // measured with the automatic interval
    std::vector<std::string> drawn;
  } cases[] = {
      // 300 / 40 = 7 labels fit: 20 / 7 + 1 = 3; 19 is left out, the
      // last is always shown.
      {false, {0, 0, 100, 300}, 3, 3, {"1", "4", "7", "10", "13", "16", "20"}},
      // Sideways the tallest label (12) divides the height: 90 / 12 = 7.
      {true, {0, 0, 90, 300}, 3, 3, {"1", "4", "7", "10", "13", "16", "20"}},
      // Interval 1 draws every label though they overlap.
      {false, {0, 0, 100, 300}, 1, 3, AxesNumbers(20)},
      {true, {0, 0, 90, 300}, 1, 3, AxesNumbers(20)},
      // An interval above the count is the count: the first and the last.
      {false, {0, 0, 100, 300}, 40, 3, {"1", "20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sideways ? "sideways " : "upright ") + std::to_string(c.interval));
    std::vector<std::string> names = AxesNumbers(20);
    names[1] = "BBBBBBBB";  // the widest, and never shown at interval 3
    Make(names, 1, c.plot);
    // No layout runs in this test, so the rectangle the labels are placed in is written by hand.
    ChartSetRect(chart_, Labels(0) + cr::kTextBlockRect, c.plot);
    ChartSetByte(chart_, cr::kAutoCategoryLabelInterval, 1);
    Rect measured;
    const auto measure = c.sideways ? ChartCategoryLabelsSideways : ChartCategoryLabelsUpright;
    EXPECT_EQ(measure(area(), false, &measured, chart_), c.needed);
    // With the automatic interval off the routine answers 1 however crowded the labels are, and
    // leaves the choice to the interval stored in the record.
    ChartSetByte(chart_, cr::kAutoCategoryLabelInterval, 0);
    EXPECT_EQ(measure(area(), false, &measured, chart_), 1);
    ChartSetByte(chart_, cr::kCategoryLabelInterval, c.interval);
    const AxesDrawing drawn = Record([&] { measure(area(), true, &measured, chart_); });
    std::vector<std::string> expected = c.drawn;
    // The list for interval 1 comes from AxesNumbers and has "2" in second place, where this
    // chart's category was renamed.
    if (c.interval == 1) expected[1] = "BBBBBBBB";
    EXPECT_EQ(drawn.texts, expected);
  }
}

TEST_F(AxesTest, LayoutStoresTheAutomaticIntervalAndPlacesTheLabelsBesideThePlotAndAxis) {
  for (bool sideways : {false, true}) {
    SCOPED_TRACE(sideways);
    sideways_ = sideways;
    std::vector<std::string> names = AxesNumbers(20);
    names[1] = "BBBBBBBB";
    Make(names, 1, sideways ? Rect{0, 0, 90, 300} : Rect{0, 0, 100, 300});
    ChartSetByte(chart_, cr::kAutoCategoryLabelInterval, 1);
    // Turns on everything Scale would turn off, so the limits and both steps come from the layout
    // itself. The data range is computed before the layout because automatic limits depend on it.
    for (Size f : {cr::kAutoMin, cr::kAutoMax, cr::kAutoMinorStep, cr::kAutoMajorStep})
      ChartSetByte(chart_, f, 1);
    ComputeDataRange(area(), kChartSideBySide, chart_);
    (sideways ? ChartLayoutAxesSideways : ChartLayoutAxesUpright)(area(), chart_);
    // The same sum as in the measuring test, now stored by the layout: 300 / 40 or 90 / 12 gives 7
    // labels that fit, and 20 / 7 + 1 = 3.
    EXPECT_EQ(ChartGetByte(chart_, cr::kCategoryLabelInterval), 3);
    const Rect plot = GetChartPlotRect(chart_);
    const Rect categoryAxis = ChartGetRect(chart_, Axis(0) + cr::kAxisHitRect);
    const Rect valueAxis = ChartGetRect(chart_, Axis(1) + cr::kAxisHitRect);
    const Rect categories = ChartGetRect(chart_, Labels(0) + cr::kTextBlockRect);
    const Rect values = ChartGetRect(chart_, Labels(1) + cr::kTextBlockRect);
    if (!sideways) {
      // Values left of the plot and the value axis, categories below.
      EXPECT_EQ(values.right, std::min(plot.left, valueAxis.left) - 5);
      // The hit rectangle reaches 3 pixels past the axis line, so it decides the distance whenever
      // the axis stands on the plot's edge. With the plot's bottom and the axis at 100 the hit
      // rectangle ends at 103 and the category labels start at 108.
      EXPECT_EQ(categories.top, std::max(plot.bottom, categoryAxis.bottom) + 5);
      EXPECT_EQ(ChartGet16(chart_, Axis(0) + cr::kAxisPosition), plot.bottom);
      EXPECT_EQ(ChartGet16(chart_, Axis(1) + cr::kAxisPosition), plot.left);
    } else {
      EXPECT_EQ(values.top, std::max(plot.bottom, valueAxis.bottom) + 5);
      EXPECT_EQ(categories.right, std::min(plot.left, categoryAxis.left) - 5);
      EXPECT_EQ(ChartGet16(chart_, Axis(0) + cr::kAxisPosition), plot.left);
      EXPECT_EQ(ChartGet16(chart_, Axis(1) + cr::kAxisPosition), plot.bottom);
    }
    EXPECT_GT(values.bottom - values.top, 0);
    EXPECT_GT(categories.right - categories.left, 0);
    EXPECT_DOUBLE_EQ(ChartGetReal(chart_, cr::kUnitsToPixels),
                     (sideways ? 300 : 100) / (ChartGetReal(chart_, cr::kScaleMax) -
                                               ChartGetReal(chart_, cr::kScaleMin)));
    if (!sideways) {
      // The value labels' step alone over an axis of the caller's length.
      ChartLayoutValueLabelsUpright(area(), 50, chart_);
      // The limits are read again after the call, since the automatic scale may settle on others
      // when it has 50 pixels instead of 100. What is checked is the ratio between the length and
      // the range.
      EXPECT_DOUBLE_EQ(
          ChartGetReal(chart_, cr::kUnitsToPixels),
          50 / (ChartGetReal(chart_, cr::kScaleMax) - ChartGetReal(chart_, cr::kScaleMin)));
    }
  }
}

TEST_F(AxesTest, UprightValueLabelsSnapToTheirDecimalAndSidewaysOnesShowThePlainSum) {
  for (bool sideways : {false, true}) {
    SCOPED_TRACE(sideways);
    sideways_ = sideways;
    Make(AxesNumbers(3), 1, Rect{0, 0, 100, 100});
    // Labels are reached by adding 0.1 again and again, and ten additions give 0.9999999999999999.
    // An eleventh passes the end of the scale, so there are 11 labels with the one at 0, and the
    // last one is not lost to the rounding error.
    Scale(0, 1, 0.1, 0.02);
    const Rect plot = GetChartPlotRect(chart_);
    ChartSetRect(chart_, Labels(1) + cr::kTextBlockRect, plot);
    Rect extent;
    const AxesDrawing drawn = Record([&] {
      (sideways ? ChartValueLabelsSideways : ChartValueLabelsUpright)(area(), true, nullptr,
                                                                      &extent, chart_);
    });
    ASSERT_EQ(drawn.texts.size(), 11u);
    EXPECT_EQ(drawn.texts[0], "0");
    // The third sum is the first to miss its decimal. The upright routine passes it through
    // ChartSnapDecimal before formatting; the sideways one formats it as it is.
    EXPECT_EQ(drawn.texts[3], sideways ? "0.30000000000000004" : "0.3");
    EXPECT_EQ(drawn.texts[10], sideways ? "0.9999999999999999" : "1");
    if (!sideways) {
      const std::vector<std::string> snapped = {"0",   "0.1", "0.2", "0.3", "0.4", "0.5",
                                                "0.6", "0.7", "0.8", "0.9", "1"};
      EXPECT_EQ(drawn.texts, snapped);
    } else {
      EXPECT_EQ(drawn.texts[8], "0.7999999999999999");
    }
  }
}

TEST_F(AxesTest, MeasuringValueLabelsReportsOverlapAndStopsThereWithAnAutomaticStep) {
  // `formatted` is the number of labels turned into text. With an automatic step two labels are
  // enough, since the second already overlaps the first; with a fixed step all 11 from 0 to 10 are
  // measured, because their union is needed.
  struct Case {
    bool sideways;
    UInt8 autoMajor;
    int formatted;
  } cases[] = {{false, 1, 2}, {false, 0, 11}, {true, 1, 2}, {true, 0, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sideways) + " auto " + std::to_string(c.autoMajor));
    sideways_ = c.sideways;
    // 11 labels 4 pixels apart: every neighbour overlaps.
    Make(AxesNumbers(3), 1, Rect{0, 0, 40, 40});
    Scale(0, 10, 1, 0.5);
    // Has to follow Scale, which clears this flag. The second Scale call further down clears it
    // again, so the wide layout is measured with a fixed step.
    ChartSetByte(chart_, cr::kAutoMajorStep, c.autoMajor);
    ChartSetRect(chart_, Labels(1) + cr::kTextBlockRect, GetChartPlotRect(chart_));
    // Reset right before the measuring, so that the count belongs to this one call.
    gAxesFormatCalls = 0;
    UInt8 overlap = 0;
    Rect extent;
    (c.sideways ? ChartMeasureValueLabelsSideways : ChartMeasureValueLabelsUpright)(
        area(), 0, &overlap, &extent, chart_);
    EXPECT_EQ(overlap, 1);
    EXPECT_EQ(gAxesFormatCalls, c.formatted);
    // Far enough apart nothing overlaps.
    Scale(0, 2, 1, 0.5);
    (c.sideways ? ChartMeasureValueLabelsSideways : ChartMeasureValueLabelsUpright)(
        area(), 0, &overlap, &extent, chart_);
    // The variable still holds 1 from the first call, so a 0 here means the measuring clears it
    // itself. Three labels over 40 pixels stand 20 apart, more than a label's height of 12.
    EXPECT_EQ(overlap, 0);
  }
}

TEST_F(AxesTest, AxisLinesCrossAtTheirCategoryAndValueWithinThePlot) {
  // Category 3 starts two slots of 50 from the axis start: 10 + 100 = 110, and reversed 210 - 100
  // = 110 as well. Value 25 lies 25 x 2 = 50 pixels from the origin: upright at 210 - 50 = 160,
  // and at 10 + 50 = 60 when reversed. Category 9 would lie 400 pixels along and stops at the
  // plot's edge.
  struct Case {
    bool sideways;
    SInt16 crossCategory;
    bool categoriesReversed;
    double crossValue;
    bool valuesReversed;
    SInt16 valueAxisAt, categoryAxisAt;
  } cases[] = {
      // 4 categories over 200 pixels (50 each); values 0 to 100 over 200.
      {false, 1, false, 25, false, 10, 160},
      {false, 1, true, 25, true, 210, 60},
      {false, 3, false, 0, false, 110, 210},
      {false, 3, true, 0, false, 110, 210},
      {false, 9, false, -50, false, 210, 210},  // beyond the last; below scaleMin
      {false, 9, true, -50, true, 10, 10},
      {false, 0, false, 150, false, 10, 10},  // above scaleMax: the far edge
      {true, 1, false, 25, false, 210, 60},
      {true, 1, true, 25, true, 10, 160},
      {true, 3, false, 0, false, 110, 10},
      {true, 9, false, -50, false, 10, 10},
      {true, 9, true, -50, true, 210, 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sideways) + " cc " + std::to_string(c.crossCategory) + " cv " +
                 std::to_string(c.crossValue));
    sideways_ = c.sideways;
    Make(AxesNumbers(4), 1, Rect{10, 10, 210, 210});
    Scale(0, 100, 10, 5);
    ChartSet16(chart_, cr::kCrossCategory, c.crossCategory);
    ChartSetReal(chart_, cr::kCrossValue, c.crossValue);
    ChartSetByte(chart_, Axis(0) + cr::kAxisReversed, c.categoriesReversed);
    ChartSetByte(chart_, Axis(1) + cr::kAxisReversed, c.valuesReversed);
    if (c.sideways) {
      // With a nil description the routine builds the scale from the chart, so the fields written
      // by Scale apply here as they do upright.
      ChartPlaceValueAxisSideways(area(), nullptr, chart_);
      ChartPlaceCategoryAxisSideways(area(), chart_);
    } else {
      ChartPlaceValueAxisUpright(area(), chart_);
      ChartPlaceCategoryAxisUpright(area(), chart_);
    }
    const SInt16 v = ChartGet16(chart_, Axis(1) + cr::kAxisPosition);
    const SInt16 k = ChartGet16(chart_, Axis(0) + cr::kAxisPosition);
    EXPECT_EQ(v, c.valueAxisAt);
    EXPECT_EQ(k, c.categoryAxisAt);
    const Rect valueHit = ChartGetRect(chart_, Axis(1) + cr::kAxisHitRect);
    const Rect categoryHit = ChartGetRect(chart_, Axis(0) + cr::kAxisHitRect);
    if (!c.sideways) {
      // The hit rectangle runs the whole length of the plot, including where the axis line stands
      // on its edge, and reaches 3 pixels to both sides of the line.
      EXPECT_EQ(Sides(valueHit), Sides(Rect{10, SInt16(v - 3), 210, SInt16(v + 3)}));
      EXPECT_EQ(Sides(categoryHit), Sides(Rect{SInt16(k - 3), 10, SInt16(k + 3), 210}));
    } else {
      EXPECT_EQ(Sides(valueHit), Sides(Rect{SInt16(v - 3), 10, SInt16(v + 3), 210}));
      EXPECT_EQ(Sides(categoryHit), Sides(Rect{10, SInt16(k - 3), 210, SInt16(k + 3)}));
    }
  }
}

TEST_F(AxesTest, TickSpansByKindAcrossHorizontalAndVerticalLines) {
  // All lines stand at 50. A pen 1 pixel thick gives a tick of 4 pixels to one side, or 3 to both
  // sides. A pen 3 pixels thick lengthens the inside tick to 6 (44 to 50) and the one across to 8
  // (46 to 54).
  struct Case {
    UInt8 kind;
    SInt16 width;
    bool insideIsLower;
    bool defined;
    SInt16 from, to;
  } cases[] = {
      {kChartTickInside, 1, true, true, 46, 50},
      {kChartTickInside, 1, false, true, 50, 54},
      {kChartTickOutside, 1, true, true, 50, 54},
      {kChartTickOutside, 1, false, true, 46, 50},
      {kChartTickAcross, 1, true, true, 47, 53},
      {kChartTickAcross, 3, false, true, 46, 54},
      {kChartTickInside, 3, true, true, 44, 50},
      {kChartTickNone, 1, true, false, 0, 0},
      {4, 1, true, false, 0, 0},
      {255, 2, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " w " + std::to_string(c.width));
    // Set to 0 so that the kinds without a tick show that both outputs are left alone: their rows
    // expect 0 and 0.
    SInt16 from = 0, to = 0;
    EXPECT_EQ(ChartTickSpan(c.kind, 50, c.width, c.insideIsLower, &from, &to), c.defined);
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
  }
}

TEST_F(AxesTest, CategoryTicksStandAtEverySlotBoundaryAndNotWithoutCategories) {
  // Three categories make three slots with four boundaries; with categories on the ticks there are
  // two slots of 50 pixels and three boundaries. One category on its tick leaves n - 1 = 0 slots,
  // which must draw nothing instead of dividing by zero.
  struct Case {
    bool sideways;
    int categories;
    bool onTicks;
    std::vector<SInt16> ticks;  // x upright, y sideways
    UInt8 kind = kChartTickOutside;
  } cases[] = {
      {false, 3, false, {0, 33, 67, 100}},  // 33.33 pixels a slot, rounded
      {false, 3, true, {0, 50, 100}},
      {true, 3, false, {0, 33, 67, 100}},
      {false, 0, false, {}},
      {true, 0, false, {}},
      {false, 1, true, {}},      // one category on its tick has no slot
      {false, 3, false, {}, 4},  // no tick kind beyond 3
      {true, 3, false, {}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sideways) + " n " + std::to_string(c.categories));
    sideways_ = c.sideways;
    Make(AxesNumbers(c.categories), 1, Rect{0, 0, 100, 100});
    Scale(0, 10, 5, 1);
    ChartSetByte(chart_, cr::kCategoriesOnTicks2D, c.onTicks);
    ChartSetByte(chart_, Axis(0) + cr::kAxisTickOption, c.kind);
    // The axis is not placed by a layout here, so its position is written directly: the plot's
    // bottom when upright, its left side when sideways.
    ChartSet16(chart_, Axis(0) + cr::kAxisPosition, c.sideways ? 0 : 100);
    const AxesDrawing drawn = Record([&] {
      (c.sideways ? ChartDrawCategoryAxisSideways : ChartDrawCategoryAxisUpright)(area(), chart_);
    });
    std::vector<SInt16> ticks;
    // Ticks are told from the axis line by direction, as they stand across it. An outside tick
    // runs from 100 to 104 below a horizontal axis and from -4 to 0 left of a vertical one, the
    // spans ChartTickSpan gives for a 1-pixel pen.
    for (const AxesSegment& s : drawn.lines) {
      if (!c.sideways && s.Vertical()) {
        ticks.push_back(s.h1);
        EXPECT_EQ(s.v1, 100);
        EXPECT_EQ(s.v2, 104);
      }
      if (c.sideways && s.Horizontal()) {
        ticks.push_back(s.v1);
        EXPECT_EQ(s.h1, -4);
        EXPECT_EQ(s.h2, 0);
      }
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(drawn.lines.size(), c.ticks.size() + 1);  // and the axis line
  }
}

TEST_F(AxesTest, CategoryGridDividesSlotsAmongSeriesAndHasNoMinorLinesOnTicks) {
  // Four slots have 5 boundaries, and dividing each among three series makes 12 parts with 13
  // boundaries. On ticks there are three slots, so 4 major lines and no minor ones. The 120 pixels
  // divide evenly into slots of 30 and parts of 10.
  struct Case {
    bool sideways;
    bool onTicks;
    SInt16 which;
    size_t lines;
  } cases[] = {
      {false, false, kChartGridMajor, 5}, {false, false, kChartGridMinor, 13},
      {false, true, kChartGridMajor, 4},  {false, true, kChartGridMinor, 0},
      {true, false, kChartGridMinor, 13}, {true, true, kChartGridMinor, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sideways) + " ticks " + std::to_string(c.onTicks) + " which " +
                 std::to_string(c.which));
    sideways_ = c.sideways;
    Make(AxesNumbers(4), 3, Rect{0, 0, 120, 120});
    Scale(0, 10, 5, 1);
    ChartSetByte(chart_, cr::kCategoriesOnTicks2D, c.onTicks);
    ShowGrid(0, c.which);
    const AxesDrawing drawn = Record([&] {
      (c.sideways ? ChartCategoryGridSideways : ChartCategoryGridUpright)(area(), kChartGridDraw, 0,
                                                                          nullptr, c.which, chart_);
    });
    EXPECT_EQ(drawn.lines.size(), c.lines);
    for (const AxesSegment& s : drawn.lines)
      EXPECT_TRUE(c.sideways ? s.Horizontal() : s.Vertical());
    // Hidden, nothing at all.
    ChartSetByte(chart_, Grid(0, c.which), 0);
    EXPECT_TRUE(Record([&] {
                  (c.sideways ? ChartCategoryGridSideways : ChartCategoryGridUpright)(
                      area(), kChartGridDraw, 0, nullptr, c.which, chart_);
                }).lines.empty());
  }
}

TEST_F(AxesTest, LogarithmicMinorGridDrawsNineLinesADecadeUpToTheScaleEnd) {
  for (bool sideways : {false, true}) {
    SCOPED_TRACE(sideways);
    sideways_ = sideways;
    Make(AxesNumbers(3), 1, Rect{0, 0, 200, 200});
    Scale(0, 2, 1, 0.2, kChartScaleLog);  // 1 to 100, 100 pixels a decade
    ShowGrid(1, kChartGridMinor);
    ShowGrid(1, kChartGridMajor);
    for (SInt16 which : {kChartGridMinor, kChartGridMajor}) {
      const AxesDrawing drawn = Record([&] {
        if (sideways)
          ChartValueGridSideways(area(), kChartGridDraw, 0, nullptr, which, nullptr, chart_);
        else
          ChartValueGridUpright(area(), kChartGridDraw, 0, nullptr, which, chart_);
      });
      std::vector<SInt16> expected;
      for (int decade = 0; decade <= 2; ++decade)
        for (int h = 1; h <= (which == kChartGridMinor ? 9 : 1); ++h) {
          // The scale ends at ten to the power 2, so the last decade contributes its first line,
          // 100, and nothing from 200 on. That gives 9 + 9 + 1 = 19 minor lines and 3 major ones.
          if (decade == 2 && h > 1) break;
          // The distance is truncated before it is taken from the bottom. For h = 2 in the first
          // decade, 0.301 x 100 becomes 30 and the upright line stands at 170; truncating 200 -
          // 30.1 instead would give 169.
          const SInt16 p = SInt16((decade + std::log10(double(h))) * 100);
          expected.push_back(sideways ? p : SInt16(200 - p));
        }
      std::vector<SInt16> at;
      // The coordinate that stays the same along a grid line: x for the vertical lines of the
      // sideways chart, y for the horizontal ones of the upright chart.
      for (const AxesSegment& s : drawn.lines) at.push_back(sideways ? s.h1 : s.v1);
      EXPECT_EQ(at, expected) << "which " << which;
      EXPECT_EQ(expected.size(), which == kChartGridMinor ? 19u : 3u);
    }
  }
}

TEST_F(AxesTest, GridsAreHitWithinReachMajorBeforeMinorValueBeforeCategory) {
  // Point lists v first, so {60, 12} is y 60, x 12. Its x is 12 pixels from the nearest category
  // line, which leaves the value grid to decide. In {57, 51} the y is 3 pixels off the value line
  // at 60, but the x is 1 pixel from the category line at 50.
  struct Case {
    bool sideways;
    Point point;  // upright: value lines at y 100 - 20k (minor 10k), categories at x 25k
    UInt8 hit;
    SInt16 kind, axis;
  } cases[] = {
      {false, {60, 12}, 1, kChartElementMajorGrid, 1},
      {false, {62, 12}, 1, kChartElementMajorGrid, 1},  // 2 pixels off
      {false, {63, 12}, 0, 0, -1},                      // 3 pixels off every line
      {false, {70, 12}, 1, kChartElementMinorGrid, 1},
      {false, {57, 51}, 1, kChartElementMajorGrid, 0},  // the major grids come first
      {true, {12, 40}, 1, kChartElementMajorGrid, 1},
      {true, {51, 57}, 1, kChartElementMajorGrid, 0},
      {true, {12, 50}, 1, kChartElementMinorGrid, 1},
      {true, {12, 63}, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sideways) + " at " + std::to_string(c.point.h) + "," +
                 std::to_string(c.point.v));
    sideways_ = c.sideways;
    Make(AxesNumbers(4), 1, Rect{0, 0, 100, 100});
    Scale(0, 10, 2, 1);
    for (SInt16 axis : {0, 1})
      for (SInt16 which : {kChartGridMinor, kChartGridMajor}) ShowGrid(axis, which);
    // Only the major category grid: its minor one (4 slots x 1 series)
    // stands on the same lines.
    ChartSetByte(chart_, Grid(0, kChartGridMinor), 0);
    // Starting values that a miss must leave untouched: the rows without a hit expect kind 0 and
    // axis -1.
    SInt16 kind = 0, axis = -1;
    EXPECT_EQ((c.sideways ? ChartHitGridSideways : ChartHitGridUpright)(area(), &kind, &axis,
                                                                        c.point, chart_),
              c.hit);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(axis, c.axis);
  }
}

TEST_F(AxesTest, GridHandlesPaintedTwiceLeaveNothing) {
  for (bool sideways : {false, true}) {
    SCOPED_TRACE(sideways);
    sideways_ = sideways;
    World(140, 140);
    Make(AxesNumbers(4), 1, Rect{20, 20, 120, 120});
    Scale(0, 10, 5, 1);
    ShowGrid(1, kChartGridMajor);
    const auto handles = sideways ? ChartGridHandlesSideways : ChartGridHandlesUpright;
    handles(area(), 1, kChartGridMajor, chart_);
    // Three lines (0, 5, 10) with a 7 x 7 handle at both ends.
    EXPECT_EQ(Sides(InkBounds()), Sides(Rect{17, 17, 124, 124}));
    // The handle at the start of the middle line. Value 5 lies 50 pixels from the origin, so the
    // line stands at 70, and a handle centred on the plot's edge at 20 begins 3 pixels before it,
    // at 17.
    EXPECT_TRUE(Ink(sideways ? 70 : 17, sideways ? 17 : 70));
    // Painting in patXor inverts the pixels, so the same handles a second time restore them and no
    // ink is left. This is how a selection is removed without redrawing the chart.
    handles(area(), 1, kChartGridMajor, chart_);
    EXPECT_EQ(Sides(InkBounds()), Sides(Rect{0, 0, 0, 0}));
  }
}

TEST_F(AxesTest, PlotFrameEndsWithTheScaleWhileTheBackgroundFillsThePlot) {
  for (bool sideways : {false, true}) {
    SCOPED_TRACE(sideways);
    sideways_ = sideways;
    World(140, 140);
    Make(AxesNumbers(4), 1, Rect{20, 20, 120, 120});
    Scale(0, 10, 5, 1);
    // The scale ends at 6 of its 10: 60 pixels of the plot's 100.
    ChartSetReal(chart_, cr::kScaleMax, 6);
    ChartFill fill;
    InitSolidFill(area(), &fill);
    fill.color = 0x0000FF;  // red
    ChartSetFill(chart_, cr::kPlotFill, fill);
    // The background has to come first, as the fill would cover the frame's lines. The drawing
    // routine for the whole frame keeps the same order.
    ChartFillPlotBackground(area(), chart_);
    ChartDrawPlotFrame(area(), sideways, chart_);
    EXPECT_EQ(Sides(InkBounds()), Sides(Rect{20, 20, 121, 121}));
    // A point in the part of the plot beyond the scale's end, where the fill shows but no frame
    // passes: above y 60 when upright, right of x 80 when sideways.
    const RGBColor corner = Pixel(sideways ? 119 : 21, sideways ? 119 : 21);
    EXPECT_EQ(corner.red, 0xFFFF);
    EXPECT_EQ(corner.blue, 0);
    // The frame's far side stands at 60 pixels from the value origin.
    const RGBColor frame = Pixel(sideways ? 80 : 70, sideways ? 70 : 60);
    EXPECT_EQ(frame.red, 0);
    EXPECT_EQ(frame.green, 0);
  }
}

TEST_F(AxesTest, ValueStepsThatCannotAdvanceDrawNothing) {
  // NaN is in the list because a test such as step <= 0 is false for it. A stepping loop has to be
  // kept from starting in all three cases.
  for (double step : {0.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(step);
    Make(AxesNumbers(3), 1, Rect{0, 0, 100, 100});
    Scale(0, 10, step, step);
    // Asks for ticks, so the axis routine has something to step through. Without this the single
    // line counted below would say nothing about the tick loop.
    ChartSetByte(chart_, Axis(1) + cr::kAxisOption, kChartTickAcross);
    ShowGrid(1, kChartGridMajor);
    ChartSetRect(chart_, Labels(1) + cr::kTextBlockRect, GetChartPlotRect(chart_));
    const AxesDrawing drawn = Record([&] {
      ChartValueGridUpright(area(), kChartGridDraw, 0, nullptr, kChartGridMajor, chart_);
      ChartDrawValueAxisUpright(area(), chart_);
      Rect extent;
      ChartValueLabelsUpright(area(), true, nullptr, &extent, chart_);
    });
    EXPECT_EQ(drawn.lines.size(), 1u);  // the axis line alone
    EXPECT_TRUE(drawn.texts.empty());
  }
}

TEST_F(AxesTest, ValueLabelsShowTheValuePowersOfTenOrDates) {
  // On a logarithmic scale the limits are exponents, so 0 to 2 is labelled 1, 10, 100 and -1
  // becomes 0.1. Month steps follow the calendar and land on the first of the month although
  // months differ in length; a week step adds 7 days. A step of 0.5 months has the whole part 0
  // and yields no label.
  struct Case {
    bool sideways;
    UInt8 kind;
    double min, max, step;
    SInt16 unit;
    std::vector<std::string> texts;
  } cases[] = {
      {false, kChartScaleLinear, -10, 10, 10, kChartUnitPlain, {"-10", "0", "10"}},
      {false, kChartScaleLog, 0, 2, 1, kChartUnitPlain, {"1", "10", "100"}},
      {true, kChartScaleLog, -1, 1, 1, kChartUnitPlain, {"0.1", "1", "10"}},
      // 1 January 2000 on, a step of two months, ending at 1 July.
      {false,
       kChartScaleDate,
       double(ChartDateToDay(1, 1, 2000)),
       double(ChartDateToDay(1, 7, 2000)),
       2,
       kChartDateUnitMonths,
       {"1/1/2000", "1/3/2000", "1/5/2000", "1/7/2000"}},
      {true,
       kChartScaleDate,
       double(ChartDateToDay(1, 1, 2000)),
       double(ChartDateToDay(15, 1, 2000)),
       1,
       kChartDateUnitWeeks,
       {"1/1/2000", "8/1/2000", "15/1/2000"}},
      // A date step under one whole unit steps nothing.
      {false,
       kChartScaleDate,
       double(ChartDateToDay(1, 1, 2000)),
       double(ChartDateToDay(1, 7, 2000)),
       0.5,
       kChartDateUnitMonths,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sideways) + " kind " + std::to_string(c.kind));
    sideways_ = c.sideways;
    Make(AxesNumbers(2), 1, Rect{0, 0, 300, 300});
    Scale(c.min, c.max, c.step, c.step, c.kind);
    // Comes after Scale, which sets the plain unit; with that unit the month and week cases would
    // not step by the calendar.
    ChartSet16(chart_, cr::kMajorUnit, c.unit);
    ChartSetRect(chart_, Labels(1) + cr::kTextBlockRect, GetChartPlotRect(chart_));
    Rect extent;
    const AxesDrawing drawn = Record([&] {
      (c.sideways ? ChartValueLabelsSideways : ChartValueLabelsUpright)(area(), true, nullptr,
                                                                        &extent, chart_);
    });
    EXPECT_EQ(drawn.texts, c.texts);
  }
}

TEST_F(AxesTest, StaggeredAndDepthShiftedLabelsMoveTheirBoxes) {
  struct Case {
    bool sideways;
    bool values;  // the value labels, else the category labels
    UInt8 orientation;
    UInt8 placement;
    SInt16 depthH, depthV;
    SInt16 height;     // of the measured union (sideways categories: 40 pixels apart)
    SInt16 shiftLeft;  // of its left edge against the plain layout
    SInt16 shiftTop;
  } cases[] = {
      {false, false, kChartLabelStaggered, 1, 0, 0, 24, 0, 0},  // every other label a line lower
      {true, true, kChartLabelStaggered, 1, 0, 0, 24, 0, 0},  // sideways values measure a line more
      {true, false, kChartLabelStaggered, 1, 0, 0, 92, 0, 0},     // sideways: no staggering
      {false, false, kChartLabelHorizontal, 1, 7, -5, 12, 7, 0},  // below: moved by depthH
      {false, false, kChartLabelHorizontal, 2, 7, -5, 12, 0, 0},  // above: not moved
      {true, false, kChartLabelHorizontal, 2, 7, -5, 92, 0, -5},  // sideways, right: by depthV
      {true, false, kChartLabelHorizontal, 1, 7, -5, 92, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sideways) + " values " + std::to_string(c.values) +
                 " orientation " + std::to_string(c.orientation) + " placement " +
                 std::to_string(c.placement));
    sideways_ = c.sideways;
    const auto measure = [&](Rect* r) {
      if (c.values)
        (c.sideways ? ChartValueLabelsSideways : ChartValueLabelsUpright)(area(), false, nullptr, r,
                                                                          chart_);
      else
        (c.sideways ? ChartCategoryLabelsSideways : ChartCategoryLabelsUpright)(area(), false, r,
                                                                                chart_);
    };
    Make({"A", "B", "C"}, 1, Rect{0, 0, 120, 120});
    Scale(0, 2, 1, 1);  // three value labels
    const Size block = Labels(c.values ? 1 : 0);
    ChartSetRect(chart_, block + cr::kTextBlockRect, GetChartPlotRect(chart_));
    ChartSetByte(chart_, block + cr::kTextBlockPosition, c.placement);
    // Measured with the case's placement but before its orientation and depth, so the shifts below
    // are due to those two alone.
    Rect plain;
    measure(&plain);
    ChartSetByte(chart_, block + cr::kTextBlockOrientation, c.orientation);
    ChartSet16(chart_, cr::kDepthH, c.depthH);
    ChartSet16(chart_, cr::kDepthV, c.depthV);
    Rect r;
    measure(&r);
    // Two staggered rows of 12 make 24. Three sideways categories have their middles 40 pixels
    // apart, so their union is 2 x 40 + 12 = 92, and staggering leaves it so.
    EXPECT_EQ(r.bottom - r.top, c.height);
    EXPECT_EQ(r.left - plain.left, c.shiftLeft);
    EXPECT_EQ(r.top - plain.top, c.shiftTop);
  }
}

TEST_F(AxesTest, TheDepthBoxClipsToItsFacesAndTheMovedPlotInsideTheCallersRegion) {
  World(140, 140);
  Make(AxesNumbers(3), 1, Rect{20, 20, 120, 120});
  ChartSet16(chart_, cr::kDepthH, 8);
  ChartSet16(chart_, cr::kDepthV, -8);
  // Larger than the world on all sides, so that the chart's own clip is the only limit. The second
  // region ends at x 70 and shows that the caller's region cuts the depth box. Both are passed to
  // several cases, so this test keeps and disposes of them.
  RgnHandle everything = NewRgn();
  SetRectRgn(everything, -100, -100, 300, 300);
  RgnHandle leftHalf = NewRgn();
  SetRectRgn(leftHalf, 0, 0, 70, 140);
  // Points are v first. The plot moved by (8, -8) covers x 28 to 128 and y 12 to 112, and slanted
  // faces join it to the original. At x 21 the left face begins at y 19, so y 15 is outside; at y
  // 118 the bottom face ends at x 122, so x 125 is outside.
  struct Case {
    RgnHandle region;
    Point point;
    bool painted;
  } cases[] = {
      {everything, {60, 24}, true},     // the left face
      {everything, {116, 60}, true},    // the bottom face
      {everything, {60, 125}, true},    // the plot moved by the depth
      {everything, {15, 21}, false},    // above the left face's slant
      {everything, {118, 125}, false},  // below the bottom face's slant
      {leftHalf, {60, 24}, true},      {leftHalf, {60, 125}, false},  // outside the caller's region
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.point.h) + "," + std::to_string(c.point.v));
    // A fresh world for each case, so that ink from the previous clip cannot be mistaken for this
    // one's.
    World(140, 140);
    RgnHandle saved = NewRgn();
    GetClip(saved);
    ChartClipPlot(area(), c.region, chart_);
    const Rect all{0, 0, 140, 140};
    // Painting the whole port turns the clip into pixels: exactly what lies inside it gets ink, so
    // a single point tells whether the clip holds it.
    PaintRect(&all);
    SetClip(saved);
    DisposeRgn(saved);
    EXPECT_EQ(Ink(c.point.h, c.point.v), c.painted);
  }
  // Without depth the clip is the plot, one pixel more at the right and bottom.
  ChartSet16(chart_, cr::kDepthH, 0);
  ChartSet16(chart_, cr::kDepthV, 0);
  World(140, 140);
  ChartClipPlot(area(), everything, chart_);
  const Rect all{0, 0, 140, 140};
  PaintRect(&all);
  EXPECT_EQ(Sides(InkBounds()), Sides(Rect{20, 20, 121, 121}));
  DisposeRgn(everything);
  DisposeRgn(leftHalf);
}

TEST_F(AxesTest, AxesLeaveTheLineWidthCommentInARecordedPicture) {
  Make(AxesNumbers(3), 1, Rect{0, 0, 100, 100});
  Scale(0, 10, 5, 1);
  ChartSetByte(chart_, Axis(0) + cr::kAxisTickOption, kChartTickAcross);
  // Both passes record a picture; the difference is the area's recordingPicture flag. The flag is
  // what makes the axes write their line width comments, not the fact that a picture is open.
  for (UInt8 recording : {0, 1}) {
    SCOPED_TRACE(int(recording));
    area()->recordingPicture = recording;
    const std::vector<UInt8> bytes = platform::test::RecordPictureBytes(Rect{0, 0, 120, 120}, [&] {
      ChartDrawCategoryAxisUpright(area(), chart_);
      ChartDrawValueAxisUpright(area(), chart_);
    });
    const std::vector<SInt16> kinds = PictureCommentKinds(bytes);
    if (!recording) {
      EXPECT_TRUE(kinds.empty());
    } else {
      // Each axis: its width's ratio, then 1/1 after it.
      EXPECT_EQ(kinds, (std::vector<SInt16>{182, 182, 182, 182}));
    }
  }
  area()->recordingPicture = 0;
}

TEST_F(AxesTest, AChartWithoutCategoriesDrawsNoCategoryTicksGridLinesOrLabels) {
  for (bool sideways : {false, true}) {
    SCOPED_TRACE(sideways);
    sideways_ = sideways;
    // Two series, so the minor category grid has something to divide slots by; the missing slots
    // alone must keep it empty.
    Make({}, 2, Rect{0, 0, 100, 100});
    Scale(0, 10, 5, 1);
    ShowGrid(0, kChartGridMinor);
    ShowGrid(0, kChartGridMajor);
    ChartSetRect(chart_, Labels(0) + cr::kTextBlockRect, GetChartPlotRect(chart_));
    // Starts as a rectangle that is not empty, so the zeros expected below have to be written by
    // the label routine.
    Rect extent{1, 1, 2, 2};
    const AxesDrawing drawn = Record([&] {
      for (SInt16 which : {kChartGridMinor, kChartGridMajor})
        (sideways ? ChartCategoryGridSideways : ChartCategoryGridUpright)(area(), kChartGridDraw, 0,
                                                                          nullptr, which, chart_);
      (sideways ? ChartCategoryLabelsSideways : ChartCategoryLabelsUpright)(area(), true, &extent,
                                                                            chart_);
      (sideways ? ChartDrawCategoryAxisSideways : ChartDrawCategoryAxisUpright)(area(), chart_);
    });
    EXPECT_EQ(drawn.lines.size(), 1u);  // the axis line alone
    EXPECT_TRUE(drawn.texts.empty());
    EXPECT_EQ(Sides(extent), Sides(Rect{0, 0, 0, 0}));
  }
}

TEST_F(AxesTest, AxisTitlesCentreAlongTheirAxisAndTakeNoRoomHiddenOrEmpty) {
  // The box used below spans x 20 to 200 and y 40 to 80, with its middle at x 110 and y 60. A
  // title for a horizontal axis is centred on 110 and starts at the box's top; one for a vertical
  // axis is centred on 60, so its 12 pixels start at 54.
  struct Case {
    bool sideways;
    SInt16 which;
    UInt8 placement;
    std::string text;
    bool centredAcross;  // centred between left and right, else between top and bottom
  } cases[] = {
      {false, 0, 1, "Cat", true}, {false, 1, 1, "Val", false}, {true, 0, 2, "Cat", false},
      {true, 1, 1, "Val", true},  {false, 0, 0, "Cat", true},  {false, 1, 1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sideways) + " axis " + std::to_string(c.which) + " '" + c.text +
                 "'");
    Make(AxesNumbers(2), 1, Rect{0, 0, 100, 100});
    SetTitle(c.which, c.text);
    // Overrides the placement of 1 that SetTitle has just written, which is how the hidden title
    // of the fifth case comes about.
    ChartSetByte(chart_, Title(c.which) + cr::kTextBlockPosition, c.placement);
    const Rect box{40, 20, 80, 200};
    ChartSetRect(chart_, Title(c.which) + cr::kTextBlockRect, box);
    Rect r;
    ChartDrawAxisTitle(area(), c.sideways, false, c.which, &r, chart_);
    if (c.placement == 0 || c.text.empty()) {
      EXPECT_EQ(Sides(r), Sides(Rect{0, 0, 0, 0}));
      continue;
    }
    // One line of the test font at 12, as wide as its text.
    EXPECT_EQ(r.right - r.left, TextWidth(c.text.data(), 0, SInt16(c.text.size())));
    EXPECT_EQ(r.bottom - r.top, 12);
    if (c.centredAcross) {
      // The sum of both sides is twice the middle, which avoids a division. One pixel of slack
      // allows for a text whose width is odd.
      EXPECT_NEAR(r.left + r.right, 2 * 110, 1);
      EXPECT_EQ(r.top, 40);
    } else {
      EXPECT_EQ(r.top, 60 - 6);
    }
  }
}

TEST_F(AxesTest, SnapDecimalRoundsOnlyWhatMissedItsDecimal) {
  struct Case {
    double x, snapped;
  } cases[] = {
      {0.1 + 0.2, 0.3}, {-(0.1 + 0.2), -0.3}, {0.7 + 0.1, 0.8},
      {0.35, 0.35},     {1e-11, 0},           {2.0000000001, 2.0000000001},
      {1, 1},           {0.0001 * 3, 3e-4},   {0.123456, 0.123456},
  };
  // Compared exactly: a tolerance would accept 0.30000000000000004 for 0.3 and the test would pass
  // without any snapping. 2.0000000001 stays because it is above 1, and 1e-11 becomes 0 because it
  // is below 1e-10.
  for (const Case& c : cases) EXPECT_EQ(ChartSnapDecimal(c.x), c.snapped) << c.x;
}

// A frame of 160 x 120 with every part shown: value labels and ticks,
// category labels and ticks, both titles, both grids of both axes, a
// filled plot and a depth of (6, -6).
TEST_F(AxesTest, UprightAndSidewaysFramesWithEveryPartMatchTheirGoldens) {
  for (bool sideways : {false, true}) {
    SCOPED_TRACE(sideways);
    sideways_ = sideways;
    // Made before Make, which then keeps this world instead of creating its larger one.
    GWorldPtr world = World(160, 120);
    Make({"A", "B", "C"}, 2, Rect{0, 0, 70, 100});
    for (SInt16 axis : {0, 1})
      for (SInt16 which : {kChartGridMinor, kChartGridMajor}) ShowGrid(axis, which);
    ChartLine dotted = DefaultChartLine();
    dotted.fill.color = 0x808080;
    // The line style starts 2 bytes into a grid's record, after the byte ShowGrid sets. Only the
    // colour differs from the default line, so that minor and major lines can be told apart in the
    // image.
    ChartSetLineAt(chart_, Grid(0, kChartGridMinor) + 2, dotted);
    ChartSetLineAt(chart_, Grid(1, kChartGridMinor) + 2, dotted);
    ChartFill fill;
    InitSolidFill(area(), &fill);
    fill.color = 0xE0FFFF;  // pale yellow
    ChartSetFill(chart_, cr::kPlotFill, fill);
    ChartSet16(chart_, cr::kDepthH, 6);
    ChartSet16(chart_, cr::kDepthV, -6);
    // The value axis has two tick kinds, the first byte for the minor ticks and the second for the
    // major ones. The category axis has a kind for its slot boundaries alone.
    ChartSetByte(chart_, Axis(1) + cr::kAxisOption, kChartTickInside);
    ChartSetByte(chart_, Axis(1) + cr::kAxisTickOption, kChartTickAcross);
    ChartSetByte(chart_, Axis(0) + cr::kAxisTickOption, kChartTickOutside);
    SetTitle(0, "Cat");
    SetTitle(1, "Val");
    for (Size f : {cr::kAutoMin, cr::kAutoMax, cr::kAutoMinorStep, cr::kAutoMajorStep})
      ChartSetByte(chart_, f, 1);
    // The data runs from 1 to 6 here (three categories, two series). The range has to be known
    // before the layout computes the automatic scale from it.
    ComputeDataRange(area(), kChartSideBySide, chart_);
    (sideways ? ChartLayoutAxesSideways : ChartLayoutAxesUpright)(area(), chart_);
    // Into the world's middle: everything the layout placed moves along.
    Rect all;
    ChartPartsRect(area(), 255, &all, chart_);
    // Labels and titles lie left of and below a plot that starts at 0, partly outside the world.
    // Everything is moved so that the top left corner of the union lands at (8, 8); this has to
    // come after the layout, which writes the positions being moved, and before the drawing, which
    // only reads them.
    OffsetChart2D(area(), sideways ? 1 : 0, SInt16(8 - all.left), SInt16(8 - all.top), chart_);
    (sideways ? ChartDrawAxesSideways : ChartDrawAxesUpright)(area(), chart_);
    platform::draw::test::ExpectPortMatchesGolden(
        world, sideways ? "chart-axes-sideways" : "chart-axes-upright", kAxesGoldens);
  }
}

}  // namespace
}  // namespace chart::test
