// The column chart through its messages: defaults, saved options in both
// byte orders, the options block, layout and bars, hit tests against the
// drawn pixels, value labels, point descriptions, the options dialog over a
// scripted form toolkit, and goldens of each way the bars stand.
#include "chart/engine/types2d/ColumnChart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/types2d/Chart2DDialogTestSupport.h"
#include "chart/engine/types2d/Chart2DTypesTestSupport.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace chart::test {
namespace {

namespace cr = chartrec;
namespace cb = chartbars;

// Colours hold red in the low byte, green in the middle one and blue above them, the reverse of
// the usual RRGGBB way of writing them.
constexpr SInt32 kRed = 0x0000FF;
constexpr SInt32 kGreen = 0x00A000;
constexpr SInt32 kBlue = 0xFF0000;

// Kind 1 makes the fill draw its colour; the pixel hit test below uses kind 0 on the series' lines
// for the opposite, to leave their outlines out.
ChartFill Plain(SInt32 color) {
  ChartFill f;
  f.kind = 1;
  f.color = color;
  f.value = 10000;
  return f;
}

// The fixture gives each test a dressed column chart and small helpers to change its fields and
// copy out its bars. The helpers write straight into the record, so a test that then looks at bar
// positions calls Relayout first. Bars are stored category by category: with three series, the bar
// of category c and series s, both counted from 1, is at (c - 1) * 3 + (s - 1).
class ColumnChartTest : public Chart2DTypesTest {
 protected:
  // Three series over four categories, the test font everywhere, a colour
  // per series.
  ChartRecordHandle ThreeByFour(const Rect& bounds = Rect{0, 0, 120, 160}) {
    ChartRecordHandle chart =
        MakeChart(kChartTypeColumn, {{30, 50, 20, 40}, {20, 10, 35, 25}, {45, 30, 15, 30}}, bounds);
    Dress(chart);
    return chart;
  }
  // Text is styled before the final layout because the room it takes decides the plot's size, and
  // with it every bar's position. The fixed font and size keep the goldens and the pixel checks
  // repeatable.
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
    // Attribute entries count from 1, and the colours wrap after three: series 4 would take
    // colors[(4 - 1) % 3], red again.
    for (SInt16 s = 1; s <= ChartAttributeCount(GetChartSeriesFills(chart)); ++s) {
      SetFillEntry(GetChartSeriesFills(chart), s, Plain(colors[(s - 1) % 3]));
      SetTextStyleEntry(labelStyles, s, style);
    }
    // The legend entries take their fills from the series' fills, so this has to come after the
    // loop that sets them.
    SetLegendFills(area(), GetChartSeriesFills(chart), GetChartLegendEntries(chart));
    // The value axis starts at 0, so that every bar shows.
    ChartSetByte(chart, cr::kAutoMin, 0);
    // The fixed minimum goes with the automatic one switched off just before. At 0 the smallest
    // value in the data, 10, still has a bar with some height, and the first major grid line lies
    // one step above the plot's bottom, which the hit test for the grid relies on.
    ChartSetReal(chart, cr::kScaleMin, 0);
    Relayout(chart);
  }
  // Each of the four grid styles starts with the byte that shows it, so the stride of
  // kGridStyleSize reaches that byte in each; 0 hides the grid.
  static void HideGrids(ChartRecordHandle chart) {
    for (SInt16 g = 0; g < 4; ++g) ChartSetByte(chart, cr::kGrids2D + g * cr::kGridStyleSize, 0);
  }
  static ColumnChartOptions Options(ChartRecordHandle chart) {
    return GetColumnChartOptions(chart);
  }
  // The overlap of 0 and gap of 25 used when a caller leaves them out are also a new chart's
  // defaults, so a bare SetOptions(chart, 0, 0) puts the options back to their starting state.
  static void SetOptions(ChartRecordHandle chart, UInt8 horizontal, SInt8 stacking,
                         SInt16 overlap = 0, SInt16 gap = 25) {
    SetColumnChartOptionsFields(chart, ColumnChartOptions{horizontal, stacking, overlap, gap});
  }
  // The rectangles are copied out by value, so a list taken before a layout, an offset or a failed
  // allocation still holds the old positions for comparison. Indexes here count from 0.
  static std::vector<Rect> BarRects(ChartRecordHandle chart) {
    std::vector<Rect> rects;
    Handle table = GetChartBarRects(chart);
    for (SInt32 k = 0; k < BarRectCount(table); ++k) rects.push_back(GetBarRect(table, k));
    return rects;
  }
  // Builds an options block of 16-bit values in the machine's own order, two bytes each. The first
  // value is the count the block claims to hold, which may differ from what really follows it. The
  // caller disposes the handle.
  static Handle OptionsBlock(std::vector<SInt16> values) {
    Handle h = NewHandle(Size(values.size() * 2));
    std::memcpy(*h, values.data(), values.size() * 2);
    return h;
  }
};

// ---------------------------------------------------------------------------
// Messages.

TEST_F(ColumnChartTest, EveryMessageOfTheTableIsAnsweredAndNoOther) {
  ChartRecordHandle chart = ThreeByFour();
  for (SInt32 message : {23, 24, 34, 38, 99}) {
    // The result starts at 7 so that the check for 0 proves an unhandled message clears it, and
    // does not just find it untouched.
    ChartMessageResult result = 7;
    EXPECT_EQ(SendChartMessage(area(), message, 0, &result, chart), kChartErrNotHandled) << message;
    EXPECT_EQ(result, 0) << message;
  }
  // Starting at 1 shows that the message really writes the 0 of an upright chart.
  ChartMessageResult horizontal = 1;
  EXPECT_EQ(SendChartMessage(area(), kChartMsgGetOrientation, 0, &horizontal, chart), noErr);
  EXPECT_EQ(horizontal, 0);
  EXPECT_NE(GetChartCommandMask(area(), chart), 0);
  ChartDepthArg depth{4, -4};
  EXPECT_EQ(SendChartMessage(area(), kChartMsgSetDepth, ChartMessageArg(&depth), nullptr, chart),
            noErr);
  ChartDepthArg read;
  EXPECT_EQ(SendChartMessage(area(), kChartMsgGetDepth, ChartMessageArg(&read), nullptr, chart),
            noErr);
  EXPECT_EQ(read.dh, 4);
  EXPECT_EQ(read.dv, -4);
}

TEST_F(ColumnChartTest, DefaultsFollowTheData) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> series;
    UInt8 seriesNameBit;     // labelShow & 2
    UInt8 labelOrientation;  // of the category labels
  } cases[] = {
      {"two series of four", {{1, 2, 3, 4}, {4, 3, 2, 1}}, 2, 0},
      {"one series drops the series name", {{1, 2, 3, 4}}, 0, 0},
      {"eleven categories turn their labels", {std::vector<double>(11, 5.0)}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartRecordHandle chart = MakeChart(kChartTypeColumn, c.series);
    EXPECT_EQ(ChartRecordLength(chart), Size(cb::kRecordSize));
    const ColumnChartOptions o = Options(chart);
    EXPECT_EQ(o.horizontal, 0);
    EXPECT_EQ(o.stacking, 0);
    EXPECT_EQ(o.overlap, 0);
    EXPECT_EQ(o.gap, 25);
    EXPECT_EQ(ChartAttributeCount(GetChartSeriesFills(chart)), SInt16(c.series.size()));
    EXPECT_EQ(ChartAttributeCount(ChartGetHandleField(chart, cr::kValueLabelStyles)),
              SInt16(c.series.size()));
    EXPECT_EQ(ChartGetByte(chart, cr::kLabelOptions + cr::kLabelShow) & 2, c.seriesNameBit);
    EXPECT_EQ(ChartGetByte(chart, cr::kAxisLabels2D + cr::kTextBlockOrientation),
              c.labelOrientation);
    // One bar stands for each series in each category: the cases give 2 * 4 = 8, 1 * 4 = 4 and 1 *
    // 11 = 11. The length of the first series stands for the category count, so the series of a
    // new case must be equally long.
    EXPECT_EQ(BarRectCount(GetChartBarRects(chart)), SInt32(c.series.size() * c.series[0].size()));
  }
}

// Message 27's block read back by message 1, as a document of the
// machine's order and of the other one (whose 16-bit fields are swapped),
// and blocks of other lengths.
TEST_F(ColumnChartTest, SavedOptionsComeBackInBothByteOrdersAndAtAnyLength) {
  ChartRecordHandle chart = ThreeByFour();
  // All four values differ from the defaults of 0, 0, 0 and 25, so a field that was not saved or
  // not read back would show.
  SetOptions(chart, 1, 1, 60, 40);
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(GetHandleSize(saved), Size(kColumnSavedOptionsSize));
  const std::vector<UInt8> bytes(*saved, *saved + kColumnSavedOptionsSize);
  // After four zero bytes come one byte each for horizontal and stacking, then overlap and gap as
  // 16-bit values with the high byte first: 0, 60 is 60 and 0, 40 is 40.
  EXPECT_EQ(bytes, (std::vector<UInt8>{0, 0, 0, 0, 1, 1, 0, 60, 0, 40}));
  DisposeHandle(saved);

  struct Case {
    const char* what;
    std::vector<UInt8> block;
    bool swapped;
    ColumnChartOptions expected;
  } cases[] = {
      {"this machine's order", bytes, false, {1, 1, 60, 40}},
      {"the other order", {9, 9, 9, 9, 1, 2, 60, 0, 40, 0}, true, {1, 2, 60, 40}},
      {"a short block keeps the defaults it does not reach",
       {0, 0, 0, 0, 1, 1, 0, 60},
       false,
       {1, 1, 60, 25}},
      {"a shorter one still", {0, 0, 0, 0, 1}, false, {1, 0, 0, 25}},
      {"a long block is read to the tail's length",
       {0, 0, 0, 0, 0, 2, 0, 10, 0, 20, 7, 7, 7, 7},
       false,
       {0, 2, 10, 20}},
      {"values the options never take keep the defaults",
       {0, 0, 0, 0, 1, 5, 0x7F, 0, 0xFF, 0xFF},
       false,
       {1, 0, 0, 25}},
  };
  // The cases share one chart on purpose. The second leaves a gap of 40, yet the short block after
  // it must give 25, which shows that reading starts from the defaults and not from what the chart
  // held before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle block = NewHandle(Size(c.block.size()));
    std::memcpy(*block, c.block.data(), c.block.size());
    // Tells the reader that the 16-bit fields are in the other order. With it the bytes 60, 0 give
    // an overlap of 60; unswapped they would be 60 * 256 = 15360, out of range. The single bytes
    // for horizontal and stacking read the same either way.
    ChartDocumentSwapped = c.swapped;
    ASSERT_EQ(InitChartFromDocument(area(), block, chart), noErr);
    ChartDocumentSwapped = false;
    DisposeHandle(block);
    // In the last case stacking 5, an overlap of 0x7F00 = 32512 and a gap of 0xFFFF = -1 are each
    // refused and leave 0, 0 and 25, while the valid horizontal byte beside them is still taken.
    const ColumnChartOptions o = Options(chart);
    EXPECT_EQ(o.horizontal, c.expected.horizontal);
    EXPECT_EQ(o.stacking, c.expected.stacking);
    EXPECT_EQ(o.overlap, c.expected.overlap);
    EXPECT_EQ(o.gap, c.expected.gap);
    // The layout that follows the reading built new bars.
    EXPECT_EQ(BarRectCount(GetChartBarRects(chart)), 12);
  }
}

TEST_F(ColumnChartTest, OptionsOutOfRangeAreIgnoredOneByOne) {
  ChartRecordHandle chart = ThreeByFour();
  Handle got = GetChartOptions(area(), chart);
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(GetHandleSize(got), Size(kColumnOptionsBlockSize));
  const SInt16* v = reinterpret_cast<const SInt16*>(*got);
  // The block opens with the count of the values that follow, 4, and then holds horizontal,
  // stacking, overlap and gap.
  EXPECT_EQ(std::vector<SInt16>(v, v + 5), (std::vector<SInt16>{4, 0, 0, 0, 25}));
  DisposeHandle(got);

  struct Case {
    const char* what;
    std::vector<SInt16> block;
    UInt8 dateScale;
    ColumnChartOptions expected;
  } cases[] = {
      {"all valid", {4, 1, 2, 50, 10}, 0, {1, 2, 50, 10}},
      {"negative horizontal, stacking 3", {4, -1, 3, 50, 10}, 0, {0, 0, 50, 10}},
      {"overlap and gap beyond 100", {4, 1, 1, 101, -1}, 0, {1, 1, 0, 25}},
      {"stacking on a date scale", {4, 0, 1, 0, 0}, kChartScaleDate, {0, 0, 0, 0}},
      {"unstacking on a date scale", {4, 0, 0, 0, 0}, kChartScaleDate, {0, 0, 0, 0}},
      {"a count of 2 takes two values", {2, 1, 2, 50, 10}, 0, {1, 2, 0, 25}},
      {"a block shorter than its count", {4, 1}, 0, {1, 0, 0, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the defaults, so an expected 0, 0, 0 or 25 marks a value that was
    // refused. An overlap of 101 or a gap of -1 is dropped here and leaves the old value, whereas
    // the dialog further down clamps such input to the nearest limit.
    SetOptions(chart, 0, 0);
    // The scale kind has to be in place before the block is sent, since a date scale refuses
    // stacking. The rest of the block is still taken: the gap becomes 0 in both date cases.
    ChartSetByte(chart, cr::kValueScaleKind, c.dateScale);
    Handle block = OptionsBlock(c.block);
    SetChartOptions(area(), block, chart);
    DisposeHandle(block);
    // Both the count and the block's real size limit what is read. A count of 2 followed by four
    // values sets only horizontal and stacking, and a count of 4 followed by one value sets only
    // horizontal.
    const ColumnChartOptions o = Options(chart);
    EXPECT_EQ(o.horizontal, c.expected.horizontal);
    EXPECT_EQ(o.stacking, c.expected.stacking);
    EXPECT_EQ(o.overlap, c.expected.overlap);
    EXPECT_EQ(o.gap, c.expected.gap);
  }
  ChartSetByte(chart, cr::kValueScaleKind, 0);
  SetChartOptions(area(), nullptr, chart);
}

// Message 13 keeps the chart when the data has no category; message 4
// copies the tail with its own table of bars; message 6 moves the bars.
TEST_F(ColumnChartTest, DataCopiesAndOffsetsKeepTheBarsInStep) {
  ChartRecordHandle chart = ThreeByFour();
  ChartLabelTableHandle series = nullptr;
  ASSERT_EQ(NewChartLabelTable(nullptr, 0, &series), noErr);
  ChartSeriesEntry entry;
  // A series without values gives the new data no category at all, which is the condition the
  // chart must refuse.
  entry.values = RealValues({});
  ASSERT_EQ(AppendSeriesEntry(nullptr, entry, series), noErr);
  ChartValueTableHandle categories = RealValues({});
  ChartValueTableHandle titles = Names("S", 1, false);
  EXPECT_EQ(SetChartData(area(), series, categories, titles, chart), kChartErrTooFewCategories);
  EXPECT_EQ(BarRectCount(GetChartBarRects(chart)), 12);
  // The data was refused, so the three tables still belong to the test, which disposes them.
  DisposeChartLabelTable(nullptr, &series);
  DisposeChartValueTable(nullptr, &categories);
  DisposeChartValueTable(nullptr, &titles);

  // Values away from the defaults show that the copy takes the options of this chart and is not
  // simply set up anew.
  SetOptions(chart, 0, 1, 100, 10);
  Relayout(chart);
  ChartRecordHandle copy = nullptr;
  ASSERT_EQ(CopyChartRecord(area(), chart, &copy), noErr);
  charts_.push_back(copy);
  EXPECT_EQ(Options(copy).stacking, 1);
  EXPECT_EQ(Options(copy).overlap, 100);
  // The copy needs a table handle of its own; with a shared one, moving or disposing one chart
  // would change the bars of the other.
  ASSERT_NE(GetChartBarRects(copy), GetChartBarRects(chart));
  const std::vector<Rect> bars = BarRects(chart);
  const std::vector<Rect> copied = BarRects(copy);
  ASSERT_EQ(copied.size(), bars.size());
  for (size_t k = 0; k < bars.size(); ++k) EXPECT_EQ(copied[k].top, bars[k].top) << k;

  // The offset is packed with the horizontal part first: 5 moves every bar right and -3 moves it
  // up.
  ASSERT_EQ(SendChartMessage(area(), kChartMsgOffset, ChartPackOffset(5, -3), nullptr, chart),
            noErr);
  const std::vector<Rect> moved = BarRects(chart);
  for (size_t k = 0; k < bars.size(); ++k) {
    EXPECT_EQ(moved[k].left, bars[k].left + 5) << k;
    EXPECT_EQ(moved[k].top, bars[k].top - 3) << k;
  }
}

// ---------------------------------------------------------------------------
// Stacks, hit tests and descriptions.

TEST_F(ColumnChartTest, StackEndBarNamesTheOuterSegmentAndTheFirstOfEquals) {
  // The table is a header that begins with the 32-bit count, followed by the rectangles. It is
  // built by hand here, so the count must be written before the table is used.
  Handle table = NewHandle(kBarRectTableHeader + 3 * Size(sizeof(Rect)));
  const SInt32 count = 3;
  std::memcpy(*table, &count, sizeof count);
  SetBarRect(table, 0, Rect{40, 10, 60, 20});
  SetBarRect(table, 1, Rect{20, 5, 40, 30});
  SetBarRect(table, 2, Rect{20, 5, 80, 30});
  struct Case {
    SInt16 side;
    SInt32 entry;
  } cases[] = {{0, 2}, {1, 2}, {2, 3}, {3, 2}};
  // Entries are counted from 1. Only the bottom edge has a single outermost bar, the third at 80,
  // so side 2 gives 3. The outermost top of 20, left of 5 and right of 30 are each shared by the
  // second and third bars, and the first of the two, entry 2, is named.
  for (const Case& c : cases)
    EXPECT_EQ(StackEndBar(area(), c.side, 1, 3, table), c.entry) << c.side;
  DisposeHandle(table);
}

// Drawn in probe mode every bar is solid black: a point is ink exactly
// where the hit test finds a bar, on both sides of each bar's four edges,
// upright and sideways.
TEST_F(ColumnChartTest, HitTestsFindABarExactlyWhereItsPixelsAre) {
  for (UInt8 horizontal : {0, 1}) {
    SCOPED_TRACE(horizontal ? "sideways" : "upright");
    ChartRecordHandle chart = ThreeByFour();
    HideGrids(chart);
    // With the plot's background and the grids off, the bars are the only ink left inside the
    // frame apart from the axes, which the loop below skips.
    ChartSetByte(chart, cr::kPlotFill, 0);
    // Outlines are drawn through the rectangle's right and bottom edges, one
    // pixel beyond what a bar holds: the fills alone show its extent.
    for (SInt16 s = 1; s <= 3; ++s) {
      ChartLine none = GetLineEntry(GetChartSeriesLines(chart), s);
      none.fill.kind = 0;
      SetLineEntry(GetChartSeriesLines(chart), s, none);
    }
    SetOptions(chart, horizontal, 0);
    Relayout(chart);
    // Probe mode is on only while the chart is drawn; the hit tests afterwards run in the normal
    // mode.
    area()->probeMode = 1;
    GWorldPtr world = DrawInWorld(chart);
    area()->probeMode = 0;
    (void)world;
    const std::vector<Rect> bars = BarRects(chart);
    ASSERT_EQ(bars.size(), 12u);
    // Inside the plot's frame line, which is ink but no bar.
    Rect plot = GetChartPlotRect(chart);
    InsetRect(&plot, 1, 1);
    for (size_t k = 0; k < bars.size(); ++k) {
      const Rect& b = bars[k];
      const SInt16 midH = SInt16((b.left + b.right) / 2);
      const SInt16 midV = SInt16((b.top + b.bottom) / 2);
      // The points come in pairs, one on each side of an edge. A rectangle holds its left and top
      // but not its right and bottom: with left 10 and right 20, columns 10 and 19 are in the bar
      // and 9 and 20 are not.
      const Point probes[] = {{midV, b.left},
                              {midV, SInt16(b.left - 1)},
                              {midV, SInt16(b.right - 1)},
                              {midV, b.right},
                              {b.top, midH},
                              {SInt16(b.top - 1), midH},
                              {SInt16(b.bottom - 1), midH},
                              {b.bottom, midH}};
      for (const Point& p : probes) {
        // A bar reaches the axis at its foot, so some of its outer points fall on or beyond the
        // frame, where ink does not mean a bar.
        if (!PtInRect(p, &plot)) continue;
        SInt32 id = 0;
        ASSERT_EQ(HitTestChart(area(), &id, p, chart), noErr);
        // The axes are hit before the bars (within 3 pixels of their lines).
        if (ChartElementKindOf(id) == kChartElementAxis) continue;
        const Point at = InWorld(chart, p);
        const bool bar = ChartElementKindOf(id) == kChartElementSeries;
        // A point just outside one bar may lie in its neighbour, so the hit is compared with the
        // ink at that pixel and not with a fixed answer.
        EXPECT_EQ(Ink(at.h, at.v), bar)
            << "bar " << k << " at (" << p.h << ", " << p.v << "), kind " << ChartElementKindOf(id);
        // Without this a bar that was neither drawn nor hit would pass, because the comparison
        // above only asks that the two agree.
        if (PtInRect(p, &b)) {
          EXPECT_TRUE(bar);
        }
      }
    }
  }
}

TEST_F(ColumnChartTest, HitTestsTellThePartsApart) {
  ChartRecordHandle chart = ThreeByFour();
  ChartSetByte(chart, cr::kValueLabelPlacement, 1);
  Relayout(chart);
  const std::vector<Rect> bars = BarRects(chart);
  const Rect plot = GetChartPlotRect(chart);
  auto hit = [&](Point p) {
    SInt32 id = 0;
    EXPECT_EQ(HitTestChart(area(), &id, p, chart), noErr);
    return id;
  };
  // Series 2's second bar, its label above it, a point of the plot's
  // background above the tallest bar, and a point outside the chart.
  const Rect& bar = bars[1 * 3 + 1];
  const SInt16 midV = SInt16((bar.top + bar.bottom) / 2);
  EXPECT_EQ(hit(Point{midV, SInt16(bar.left + 2)}), ChartElementId(kChartElementSeries, 2));
  EXPECT_EQ(hit(Point{SInt16(bar.top - 6), SInt16((bar.left + bar.right) / 2)}),
            ChartElementId(kChartElementValueLabels, 2));
  // Between two categories: on the value grid's first major line, and
  // above it with the grids hidden.
  const SInt16 between = bars[2].right;
  // The bars of category 1 end at bars[2] and those of category 2 begin at bars[3]. The right edge
  // is not part of a bar, so with room between them the column at `between` belongs to neither.
  ASSERT_GT(bars[3].left, between);
  // The scale starts at 0 at the plot's bottom, so the first major line is one step above it: a
  // step of 10 at 2 pixels a unit would put it 20 pixels up.
  const SInt16 gridV = SInt16(plot.bottom - SInt32(ChartGetReal(chart, cr::kMajorStep) *
                                                   ChartGetReal(chart, cr::kUnitsToPixels)));
  EXPECT_EQ(hit(Point{gridV, between}), ChartElementId(kChartElementMajorGrid, 1));
  HideGrids(chart);
  // The same point now falls through to the plot, which shows that the grid was what answered
  // before.
  EXPECT_EQ(hit(Point{gridV, between}), ChartElementId(kChartElementPlot, 0));
  EXPECT_EQ(hit(Point{-500, -500}), 0);
  // A depth offset moves what is hit with the front faces.
  SetChartDepth(area(), 6, -6, chart);
  // The bars are read again because setting the depth may change the layout. The table holds them
  // without the depth offset, so the point is moved by 6 and -6 to land on the front face as
  // drawn.
  const Rect front = BarRects(chart)[1 * 3 + 1];
  EXPECT_EQ(hit(Point{SInt16((front.top + front.bottom) / 2 - 6), SInt16(front.left + 6 + 2)}),
            ChartElementId(kChartElementSeries, 2));
}

TEST_F(ColumnChartTest, APointDescriptionNamesTheBarUnderIt) {
  ChartRecordHandle chart = ThreeByFour();
  SetChartDepth(area(), 4, -4, chart);
  const Rect bar = BarRects(chart)[2 * 3 + 0];  // category C, series 1
  ChartPointQuery query;
  // The point is just inside the lower left corner of the front face: one row above its bottom,
  // which is not part of the rectangle, and one column in from its left.
  query.where = Point{SInt16(bar.bottom - 4 - 1), SInt16(bar.left + 4 + 1)};
  ASSERT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
      noErr);
  EXPECT_EQ(query.category, 3);
  EXPECT_EQ(query.series, 1);
  // The mark is the front face, the stored bar moved by the depth, and not the stored rectangle
  // itself.
  EXPECT_EQ(query.mark.left, bar.left + 4);
  EXPECT_EQ(query.mark.top, bar.top - 4);
  EXPECT_GT(query.label[0], 0);

  ChartPointQuery nowhere;
  nowhere.where = Point{-100, -100};
  ASSERT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&nowhere), nullptr, chart),
      noErr);
  // Category and series count from 1, so 0 means that no bar was found; the label is a Pascal
  // string whose first byte is its length, and 0 there is an empty text.
  EXPECT_EQ(nowhere.category, 0);
  EXPECT_EQ(nowhere.label[0], 0);
}

// A layout whose table of bars cannot be had goes on without bars: nothing
// is drawn in the plot, hit, labelled or described.
TEST_F(ColumnChartTest, WithoutItsTableOfBarsTheChartShowsAndFindsNoBar) {
  ChartRecordHandle chart = ThreeByFour();
  HideGrids(chart);
  ChartSetByte(chart, cr::kPlotFill, 0);
  ChartSetByte(chart, cr::kValueLabelPlacement, 1);
  Relayout(chart);
  // These positions come from a complete layout and serve below as the places where no bar may be
  // drawn or hit.
  const std::vector<Rect> bars = BarRects(chart);
  bool failed = false;
  // Which allocation makes the table of bars is not fixed, so each layout fails a later one until
  // the bars alone are gone. The limit of 400 keeps the search from running on for ever.
  for (SInt32 n = 1; n < 400 && !failed; ++n) {
    platform::sim::FailAllocationAfter(n);
    SendChartMessage(area(), kChartMsgLayout, 0, nullptr, chart);
    // Zero switches the failure off again, so that the checks and the drawing below can allocate
    // normally.
    platform::sim::FailAllocationAfter(0);
    // The axis line must still be there: a layout that lost its axes as well as its bars is not
    // the state wanted here, and the search goes on.
    failed =
        GetChartBarRects(chart) == nullptr && ChartGetByte(chart, cr::kAxes2D + cr::kAxisLine) != 0;
  }
  ASSERT_TRUE(failed) << "no allocation of the layout left the chart without bars";
  GWorldPtr world = DrawInWorld(chart);
  (void)world;
  for (const Rect& b : bars) {
    const Point mid =
        InWorld(chart, Point{SInt16((b.top + b.bottom) / 2), SInt16((b.left + b.right) / 2)});
    EXPECT_FALSE(Ink(mid.h, mid.v)) << mid.h << ", " << mid.v;
    SInt32 id = 0;
    ASSERT_EQ(
        HitTestChart(area(), &id, Point{SInt16((b.top + b.bottom) / 2), SInt16(b.left + 2)}, chart),
        noErr);
    EXPECT_EQ(ChartElementKindOf(id), kChartElementPlot);
  }
  Rect labels;
  SInt16 none = 0;
  // With no bars to label, measuring must give an empty rectangle, so that labels claim no room.
  BarValueLabels(area(), kBarLabelsMeasure, &labels, Point{0, 0}, &none, chart);
  EXPECT_TRUE(EmptyRect(&labels));
  ChartPointQuery query;
  query.where = Point{SInt16(bars[0].bottom - 2), SInt16(bars[0].left + 2)};
  SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart);
  EXPECT_EQ(query.series, 0);
  EXPECT_EQ(query.label[0], 0);
}

// Message 7: a selected series gets the eight handles around the front
// face of each of its bars; its value labels get them around each label.
TEST_F(ColumnChartTest, ASelectedSeriesAndItsLabelsAreMarkedAtTheirBars) {
  ChartRecordHandle chart = ThreeByFour();
  ChartSetByte(chart, cr::kValueLabelPlacement, 1);
  SetChartDepth(area(), 4, -4, chart);
  const std::vector<Rect> bars = BarRects(chart);
  struct Case {
    SInt16 kind;
    const char* what;
  } cases[] = {{kChartElementSeries, "series"}, {kChartElementValueLabels, "value labels"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartSet32(chart, cr::kSelection, ChartElementId(c.kind, 2));
    // The selection is drawn into a fresh world without the chart beneath it, so any ink found is
    // a handle. With the bars drawn as well, both checks below would lose their meaning.
    GWorldPtr world = World(160, 120);
    (void)world;
    const Rect total = GetChartTotalRect(chart);
    ASSERT_EQ(DrawChartSelection(area(), SInt16(-total.left), SInt16(-total.top), chart), noErr);
    for (SInt16 category = 1; category <= 4; ++category) {
      Rect marked = bars[size_t(category - 1) * 3 + 1];
      OffsetRect(&marked, 4, -4);
      if (c.kind == kChartElementValueLabels) {
        // The label stands above the front face: its bottom 3 pixels over
        // the bar's top.
        marked.bottom = SInt16(marked.top - 3);
        marked.top = SInt16(marked.bottom - 1);
      }
      // The lower left corner carries a handle in both cases, so one point is enough to see
      // whether this bar or label was marked.
      const Point corner = InWorld(chart, Point{marked.bottom, marked.left});
      EXPECT_TRUE(Ink(corner.h, corner.v)) << "category " << category;
      // Nothing marks the bars of series 1.
      Rect other = bars[size_t(category - 1) * 3];
      OffsetRect(&other, 4, -4);
      const Point middle = InWorld(chart, Point{SInt16((other.top + other.bottom) / 2),
                                                SInt16((other.left + other.right) / 2)});
      // Handles stand on the edges of what they mark, and those of series 2 may touch its
      // neighbour, so the bar of series 1 is checked in its middle.
      EXPECT_FALSE(Ink(middle.h, middle.v)) << "category " << category;
    }
  }
}

// Message 22 and the undo of a text style lay the chart out again: larger
// value labels take more room beside the plot, and the undo gives it back.
TEST_F(ColumnChartTest, TextStylesAndTheirUndoLayTheChartOutAgain) {
  ChartRecordHandle chart = ThreeByFour();
  const Rect before = GetChartPlotRect(chart);
  ChartExternalStyle large;
  large.font = kTestFontFamily;
  large.size = 24;
  EXPECT_NE(SetChartTextStyle(area(), kChartElementAxisLabels, 2, kChartSetFont | kChartSetSize,
                              large, chart),
            0);
  const Rect larger = GetChartPlotRect(chart);
  // Only the width is compared: the larger text stands beside the plot, so that is the side it
  // takes room from.
  EXPECT_LT(larger.right - larger.left, before.right - before.left);
  EXPECT_EQ(UndoChartChange(area(), chart), 1);
  const Rect undone = GetChartPlotRect(chart);
  EXPECT_EQ(undone.right - undone.left, before.right - before.left);
  EXPECT_EQ(undone.bottom - undone.top, before.bottom - before.top);
}

// Message 25: the selected legend follows a mouse path and the chart is
// laid out around its new place; an unselected legend does not move.
TEST_F(ColumnChartTest, TheSelectedLegendIsDraggedAlongAMousePath) {
  ChartRecordHandle chart = ThreeByFour();
  ShowChartLegend(area(), 1, chart);
  const Rect plot = GetChartPlotRect(chart);
  const Rect legend = ChartGetRect(chart, cr::kLegend + cr::kLegendRect);
  // The legend's rectangle is relative to the plot's corner while the mouse works in chart
  // coordinates, so the plot's top and left are added; 2 more pixels put the point inside the
  // legend.
  const Point start{SInt16(plot.top + legend.top + 2), SInt16(plot.left + legend.left + 2)};
  // The path presses at the start, drags 6 down and 10 to the left with the button held, and
  // releases there.
  auto path = [&] {
    platform::sim::QueueMousePath({{start, true, 1},
                                   {Point{SInt16(start.v + 6), SInt16(start.h - 10)}, true, 1},
                                   {Point{SInt16(start.v + 6), SInt16(start.h - 10)}, false, 1}});
  };
  path();
  EXPECT_EQ(TrackChartLegend(area(), 0, 0, start, chart), 0);
  // An unselected legend is not tracked, so events of the first path may remain queued; they are
  // dropped before the second path is added.
  platform::sim::ResetEvents();
  ChartSet32(chart, cr::kSelection, ChartElementId(kChartElementLegend, 0));
  path();
  EXPECT_EQ(TrackChartLegend(area(), 0, 0, start, chart), 1);
  const Rect moved = ChartGetRect(chart, cr::kLegend + cr::kLegendRect);
  EXPECT_EQ(moved.left, legend.left - 10);
  EXPECT_EQ(moved.top, legend.top + 6);
  // Dragging clears the legend's horizontal placement. The layout below then keeps the dragged
  // position and does not work out a new one from a placement.
  EXPECT_EQ(ChartGetByte(chart, cr::kLegend + cr::kLegendPlaceH), 0);
  Relayout(chart);
  EXPECT_EQ(ChartGetRect(chart, cr::kLegend + cr::kLegendRect).left, moved.left);
  platform::sim::ResetEvents();
}

// ---------------------------------------------------------------------------
// Goldens.

TEST_F(ColumnChartTest, EachWayTheBarsStandMatchesItsGolden) {
  struct Case {
    const char* golden;
    UInt8 horizontal;
    SInt8 stacking;
    SInt16 overlap;
    SInt16 depthH, depthV;
    UInt8 labels;  // valueLabelPlacement
    UInt8 legend;
  } cases[] = {
      {"column-upright-side-by-side", 0, 0, 0, 0, 0, 0, 1},
      {"column-sideways-side-by-side", 1, 0, 0, 0, 0, 0, 0},
      {"column-upright-stacked", 0, 1, 100, 0, 0, 0, 0},
      {"column-sideways-stacked-100", 1, 2, 100, 0, 0, 0, 0},
      {"column-upright-depth-labels", 0, 0, 0, -8, 8, 1, 0},
      {"column-upright-stacked-depth", 0, 1, 100, -8, 8, 0, 0},
      {"column-sideways-stacked-depth", 1, 1, 100, 8, -8, 0, 0},
  };
  // Each case has its own chart, so no option, label or depth carries over from one golden to the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    ChartRecordHandle chart = ThreeByFour();
    SetOptions(chart, c.horizontal, c.stacking, c.overlap, 25);
    ChartSetByte(chart, cr::kValueLabelPlacement, c.labels);
    ChartSetByte(chart, cr::kLegend + cr::kLegendShown, c.legend);
    // The depth is written into the fields directly, so that the one layout below takes in the
    // options, labels, legend and depth together.
    ChartSet16(chart, cr::kDepthH, c.depthH);
    ChartSet16(chart, cr::kDepthV, c.depthV);
    Relayout(chart);
    GWorldPtr world = DrawInWorld(chart);
    ExpectMatchesGolden(world, c.golden);
  }
}

// ---------------------------------------------------------------------------
// The options dialog over a scripted toolkit.

class ColumnDialogTest : public Chart2DDialogTest<ColumnChartTest> {
 protected:
  void SetUp() override {
    ColumnChartTest::SetUp();
    OpenDialogScript("ct_ColumnOptions");
    // A fatal assertion inside OpenDialogScript returns only from that function, so SetUp has to
    // stop here itself before it uses a host that may not exist.
    if (HasFatalFailure()) return;
    // Answers the host's name comparison with plain equality: 1 when the text in the block is the
    // same as the name, 0 otherwise.
    host_->On(214, [](HostParamBlock* b) {
      b->byte8 = hosttest::HostCall::Pascal(b->text, sizeof b->text) == HostBlockName(b);
    });
  }
  // The flag given to an object by name, last one first.
  SInt32 LastFlag(const std::string& name) {
    const auto calls = host_->CallsOf(204);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if ((*it)->Name() == name) return (*it)->in.byte8;
    // -1 keeps an object that was never given a flag apart from one that was disabled with 0.
    return -1;
  }
};

TEST_F(ColumnDialogTest, AcceptedValuesAreTakenClampedAndLaidOut) {
  ChartRecordHandle chart = ThreeByFour();
  SetOptions(chart, 0, 1, 30, 40);
  // The step is queued before the dialog runs and sets the variables as a person would before
  // pressing OK. Stacked together with proportional becomes stacking 2, an overlap of 150 is
  // clamped to 100 and a gap of -5 to 0.
  Step("bOK", {{"vStack", 1}, {"vProp", 1}, {"vHoriz", 1}, {"vOver", 150}, {"vGap", -5}}, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  const ColumnChartOptions o = Options(chart);
  EXPECT_EQ(o.horizontal, 1);
  EXPECT_EQ(o.stacking, 2);
  EXPECT_EQ(o.overlap, 100);
  EXPECT_EQ(o.gap, 0);
  EXPECT_TRUE(IsChartHorizontal(area(), chart));
  ASSERT_NE(toolkit_->LastRecord(), nullptr);
  const auto& record = *toolkit_->LastRecord();
  EXPECT_EQ(record.form, "ct_ColumnOptions");
  Str255 title;
  GetIndString(title, 14507, 19);
  // The title is a Pascal string: its first byte is the length and the text starts at the second.
  // The check below that it is not empty keeps a missing resource from matching an empty title.
  EXPECT_EQ(record.title, std::string(reinterpret_cast<const char*>(title + 1), title[0]));
  EXPECT_FALSE(record.title.empty());
  // What the dialog was given before it ran.
  EXPECT_EQ(LastFlag("vStack"), 1);
}

TEST_F(ColumnDialogTest, ClickingStackedSetsTheOverlapAndEnablesTheProportion) {
  ChartRecordHandle chart = ThreeByFour();
  Step("vStack", {{"vStack", 1}});
  // The OK step sets nothing, so the overlap of 100 can only come from the dialog's answer to the
  // click on vStack.
  Step("bOK", {}, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  EXPECT_EQ(Options(chart).stacking, 1);
  EXPECT_EQ(Options(chart).overlap, 100);
  EXPECT_EQ(LastFlag("vProp"), 1);

  // The second run starts from the stacked chart the first one left. vProp stays at 1 while vStack
  // goes to 0, which shows that proportional counts only together with stacked: the result is
  // stacking 0, and the overlap goes back to 0.
  Step("vStack", {{"vStack", 0}, {"vProp", 1}});
  Step("bOK", {}, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  EXPECT_EQ(Options(chart).stacking, 0);
  EXPECT_EQ(Options(chart).overlap, 0);
  EXPECT_EQ(LastFlag("vProp"), 0);
}

TEST_F(ColumnDialogTest, ACancelledDialogChangesNothing) {
  ChartRecordHandle chart = ThreeByFour();
  SetOptions(chart, 0, 0, 20, 30);
  Relayout(chart);
  const std::vector<Rect> before = BarRects(chart);
  // The two flags mark the step as closing and cancelled. Each variable is set to something the
  // chart does not hold, so a value taken in spite of the cancel would show.
  Step("bCancel", {{"vStack", 1}, {"vHoriz", 1}, {"vOver", 90}}, true, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  const ColumnChartOptions o = Options(chart);
  EXPECT_EQ(o.horizontal, 0);
  EXPECT_EQ(o.stacking, 0);
  EXPECT_EQ(o.overlap, 20);
  EXPECT_EQ(o.gap, 30);
  const std::vector<Rect> after = BarRects(chart);
  ASSERT_EQ(after.size(), before.size());
  // The options alone would not show a layout made from the abandoned values, so the bars are
  // compared as well.
  for (size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k].left, before[k].left) << k;
}

TEST_F(ColumnDialogTest, OnADateScaleStackingCannotBeChosen) {
  ChartRecordHandle chart = ThreeByFour();
  ChartSetByte(chart, cr::kValueScaleKind, kChartScaleDate);
  // The dialog only has to open and close; the flags checked below are given to it before the
  // person does anything.
  Step("bCancel", {}, true, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(LastFlag("vStack"), 0);
  EXPECT_EQ(LastFlag("vProp"), 0);
}

}  // namespace
}  // namespace chart::test
