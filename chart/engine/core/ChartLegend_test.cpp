#include "chart/engine/core/ChartLegend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartDrawingState.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "chart/engine/draw/ChartPrimitivesTestSupport.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextMetrics.h"

namespace chart_legend_test {
namespace {

using chart::test::ChartDrawingTest;
namespace cr = chartrec;

constexpr const char* kGoldens = "chart/engine/draw/testdata/golden";
constexpr UInt32 kRed = 0x0000FF;
constexpr UInt32 kGreen = 0x00C000;
constexpr UInt32 kBlue = 0xFF0000;

Size At(Size field) { return cr::kLegend + field; }

ChartFill Solid(UInt32 color) {
  ChartFill f;
  f.kind = kChartFillPlain;
  f.color = SInt32(color);
  f.value = 10000;
  return f;
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
std::string Show(const Rect& r) {
  return "(" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " +
         std::to_string(r.bottom) + ", " + std::to_string(r.right) + ")";
}

// The legend of a column record (no type handler is installed, so the
// record keeps what a case sets), in the test font at 12, its plot at
// (10, 20).
class LegendTest : public ChartDrawingTest {
 protected:
  void SetUp() override {
    ChartDrawingTest::SetUp();
    InitChartEngine();
    liveBytes_ = platform::sim::LiveBlockBytes();
    ChartValueTableHandle categories = nullptr;
    ASSERT_EQ(NewChartValueTable(area(), 0, kChartValueTypeReal, 1, &categories), noErr);
    ASSERT_EQ(NewChartRecord(area(), kChartTypeColumn, 1, Rect{0, 0, 0, 0}, 0, 0, 0, 0, nullptr,
                             categories, nullptr, &chart_),
              noErr);
    ChartSetRect(chart_, cr::kPlotRect, Rect{10, 20, 90, 120});
    ChartSetTextStyleAt(chart_, At(cr::kLegendStyle), ChartTextStyle{kTestFontFamily, 12, 0, 0});
    ChartSetByte(chart_, At(cr::kLegendShown), 1);
  }
  void TearDown() override {
    if (chart_) DisposeChartRecord(area(), &chart_);
    ChartDrawingTest::TearDown();
    EXPECT_EQ(platform::sim::LiveBlockBytes(), liveBytes_) << "a case left blocks behind";
  }
  // One entry per text ("" has no text), swatches red, green, blue, ...
  void Entries(const std::vector<std::string>& texts) {
    Handle entries = GetChartLegendEntries(chart_);
    for (SInt16 i = 1; i <= ChartAttributeCount(entries); ++i) {
      ChartLegendEntry e = GetLegendEntry(entries, i);
      DisposeHandle(e.text);
    }
    ASSERT_EQ(ResizeLegendEntries(area(), SInt16(texts.size()), entries), noErr);
    const UInt32 colours[] = {kRed, kGreen, kBlue, 0x00FFFF};
    for (size_t i = 0; i < texts.size(); ++i) {
      ChartLegendEntry e;
      e.swatch = Solid(colours[i % 4]);
      e.customText = 1;
      if (!texts[i].empty()) {
        e.text = NewHandle(Size(texts[i].size()));
        std::memcpy(*e.text, texts[i].data(), texts[i].size());
      }
      SetLegendEntry(entries, SInt16(i + 1), e);
    }
  }
  void Layout(bool vertical, bool reversed = false, bool swatchRight = false) {
    ChartSetByte(chart_, At(cr::kLegendVertical), vertical ? 1 : 0);
    ChartSetByte(chart_, At(cr::kLegendReversed), reversed ? 1 : 0);
    ChartSetByte(chart_, At(cr::kLegendSwatchRight), swatchRight ? 1 : 0);
  }
  void Place(UInt8 h, UInt8 v) {
    ChartSetByte(chart_, At(cr::kLegendPlaceH), h);
    ChartSetByte(chart_, At(cr::kLegendPlaceV), v);
  }
  Rect Relative() { return ChartGetRect(chart_, At(cr::kLegendRect)); }
  void SetRelative(const Rect& r) { ChartSetRect(chart_, At(cr::kLegendRect), r); }
  static SInt16 Width(const std::string& s) {
    return s.empty() ? SInt16(0) : TextWidth(s.data(), 0, SInt16(s.size()));
  }
  // The test font's ascent at 12: the swatch size.
  SInt16 Ascent() {
    ApplyTestStyle();
    FontInfo info{};
    GetFontInfo(&info);
    return info.ascent;
  }

  ChartRecordHandle chart_ = nullptr;
  SInt64 liveBytes_ = 0;
};

// Measuring keeps the top-left corner and sizes the box around its entries
// (margins 8): vertical rows of the swatch height 6 apart, the widest item
// (text + swatch + 8); horizontal items 14 apart in one row. An entry
// without text is its swatch alone.
TEST_F(LegendTest, MeasuringSizesTheBoxAroundItsEntries) {
  World(16, 16);
  const SInt16 sw = Ascent();
  const std::vector<std::string> texts = {"A", "Bbbb", ""};
  Entries(texts);
  struct Case {
    bool vertical;
    SInt32 width, height;
  } cases[] = {
      {true, 16 + Width("Bbbb") + sw + 8, 16 + 3 * sw + 2 * 6},
      {false, 16 + (Width("A") + sw + 8) + (Width("Bbbb") + sw + 8) + (sw + 8) + 2 * 14, 16 + sw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertical ? "vertical" : "horizontal");
    Layout(c.vertical);
    SetRelative(Rect{5, 7, 0, 0});
    ChartSet16(chart_, At(cr::kLegendSwatch), 0);
    ChartDrawLegend(area(), false, chart_);
    const Rect r = Relative();
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);
    EXPECT_EQ(ChartGet16(chart_, At(cr::kLegendSwatch)), sw);
  }
  // No entries: the margins alone.
  Entries({});
  Layout(true);
  ChartDrawLegend(area(), false, chart_);
  EXPECT_EQ(Relative().right - Relative().left, 16);
  EXPECT_EQ(Relative().bottom - Relative().top, 16);
}

// A reversed vertical legend lists the last series first; every entry but
// the one drawn last is followed by 6 pixels. With the swatches on the
// right they all stand against the right margin, the texts ending 8 pixels
// before them.
TEST_F(LegendTest, ReversedAndSwatchRightLegendsDrawTheirEntriesInPlace) {
  World(160, 120);
  const SInt16 sw = Ascent();
  Entries({"A", "Bbbb", "C"});
  ChartSetFill(chart_, At(cr::kLegendFill), ChartFill{});
  Layout(true, true, true);
  SetRelative(Rect{0, 0, 0, 0});
  ChartDrawLegend(area(), false, chart_);
  ChartDrawLegend(area(), true, chart_);
  const Rect frame = ChartLegendFrame(chart_);
  EXPECT_EQ(frame.top, 10);
  EXPECT_EQ(frame.left, 20);
  const SInt16 swatchLeft = SInt16(frame.right - 8 - sw);
  const UInt32 expected[] = {kBlue, kGreen, kRed};
  for (SInt16 k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const SInt16 top = SInt16(frame.top + 8 + k * (sw + 6));
    const RGBColor c = Pixel(SInt16(swatchLeft + sw / 2), SInt16(top + sw / 2));
    EXPECT_EQ(ChartPackRGB(c), expected[k]);
    // The swatch's black outline on its left edge; nothing left of it in
    // the 8-pixel gap.
    EXPECT_EQ(ChartPackRGB(Pixel(swatchLeft, SInt16(top + sw / 2))), 0u);
    EXPECT_FALSE(Ink(SInt16(swatchLeft - 2), SInt16(top + sw / 2)));
  }
  // The 6-pixel gap between rows is empty across the swatch column.
  EXPECT_FALSE(Ink(SInt16(swatchLeft + sw / 2), SInt16(frame.top + 8 + sw + 3)));
  // The widest text ends against the gap: ink within a few pixels of it.
  const SInt16 textRow = SInt16(frame.top + 8 + (sw + 6) + sw / 2);
  bool inkNearGap = false;
  for (SInt16 h = SInt16(swatchLeft - 8 - 3); h < swatchLeft - 8; ++h)
    inkNearGap = inkNearGap || Ink(h, textRow);
  EXPECT_TRUE(inkNearGap);
}

TEST_F(LegendTest, PlacementCodesPutTheLegendAroundTheReference) {
  const Rect reference{20, 30, 120, 230};
  struct Case {
    UInt8 h, v;
    SInt16 top, left;
  } cases[] = {
      {1, 1, SInt16(20 - 5 - 30), SInt16(30 - 5 - 40)},
      {2, 3, SInt16(20 + (100 - 30) / 2), SInt16(30 + (200 - 40) / 2)},
      {3, 2, 20, 235},
      {3, 4, SInt16(120 - 30), 235},
      {1, 5, 125, -15},
      // A code without a place keeps that coordinate.
      {3, 0, 44, 235},
      {9, 2, 20, 55},
      // Placed by hand: nothing moves.
      {0, 3, 44, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + "/" + std::to_string(c.v));
    Place(c.h, c.v);
    SetRelative(Rect{34, 35, 64, 75});  // (44, 55) in the plot's frame, 40 x 30
    ChartPlaceLegend(area(), reference, chart_);
    const Rect frame = ChartLegendFrame(chart_);
    EXPECT_EQ(frame.top, c.top);
    EXPECT_EQ(frame.left, c.left);
    EXPECT_EQ(frame.bottom - frame.top, 30);
    EXPECT_EQ(frame.right - frame.left, 40);
  }
  // Odd room is halved toward the reference's start.
  Place(2, 3);
  SetRelative(Rect{0, 0, 31, 41});
  ChartPlaceLegend(area(), reference, chart_);
  EXPECT_EQ(ChartLegendFrame(chart_).left, 30 + 159 / 2);
  EXPECT_EQ(ChartLegendFrame(chart_).top, 20 + 69 / 2);
}

TEST_F(LegendTest, MarginsCountTheLegendOnlyWhereItStandsOutside) {
  SetRelative(Rect{0, 0, 30, 40});
  struct Case {
    UInt8 h, v;
    SInt16 width;  // of legendLine, 1/1024 point
    SInt16 horizontal, vertical, outset;
  } cases[] = {
      {3, 2, 256, 40 + 1 + 5, 0, 1},           {1, 3, 256, 40 + 1 + 5, 0, 1},
      {2, 1, 256, 0, 30 + 1 + 5, 1},           {2, 5, 4096, 0, 30 + 2 + 5, 2},
      {3, 5, 6144, 40 + 3 + 5, 30 + 3 + 5, 3}, {0, 0, 256, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + "/" + std::to_string(c.v));
    Place(c.h, c.v);
    ChartLine line = ChartGetLineAt(chart_, At(cr::kLegendLine));
    line.width = c.width;
    ChartSetLineAt(chart_, At(cr::kLegendLine), line);
    SInt16 horizontal = -1;
    SInt16 vertical = -1;
    EXPECT_EQ(ChartLegendMargins(area(), &horizontal, &vertical, chart_), c.outset);
    EXPECT_EQ(horizontal, c.horizontal);
    EXPECT_EQ(vertical, c.vertical);
  }
  // The frame's fitting counts them when the legend is shown, not else.
  Place(3, 2);
  for (SInt16 i = 0; i < 2; ++i)
    ChartSetLineAt(chart_, cr::kAxes2D + Size(i) * cr::kAxisSize + cr::kAxisLine, ChartLine{});
  SInt16 h = 0;
  SInt16 v = 0;
  OuterMargins(area(), 0, &h, &v, chart_);
  EXPECT_EQ(h, 2 + 40 + 1 + 5);
  EXPECT_EQ(v, 2);
  ChartSetByte(chart_, At(cr::kLegendShown), 0);
  OuterMargins(area(), 0, &h, &v, chart_);
  EXPECT_EQ(h, 2);
}

// The layout step: measured, placed around the parts, and its frame (grown
// by its line) joined to them. A legend dragged by hand (both codes 0)
// keeps its place relative to the plot through later layouts, also when
// the chart is moved.
TEST_F(LegendTest, LayoutsPlaceTheLegendUnlessItWasPlacedByHand) {
  World(16, 16);
  Entries({"A", "B"});
  Layout(true);
  Place(3, 2);
  Rect parts{10, 20, 90, 120};
  ChartLayoutLegend(area(), &parts, chart_);
  const Rect placed = ChartLegendFrame(chart_);
  EXPECT_EQ(placed.left, 125);
  EXPECT_EQ(placed.top, 10);
  EXPECT_EQ(parts.right, placed.right + 1);
  EXPECT_EQ(parts.left, 20);
  EXPECT_EQ(parts.bottom, std::max<SInt16>(90, SInt16(placed.bottom + 1)));

  Place(0, 0);
  SetRelative(Rect{-4, 30, 0, 0});
  for (int layout = 0; layout < 2; ++layout) {
    SCOPED_TRACE(layout);
    const Rect plot = GetChartPlotRect(chart_);
    Rect again = plot;
    ChartLayoutLegend(area(), &again, chart_);
    EXPECT_EQ(Relative().top, -4);
    EXPECT_EQ(Relative().left, 30);
    EXPECT_EQ(Relative().right - Relative().left, placed.right - placed.left);
    EXPECT_EQ(again.top, plot.top - 4 - 1);
    OffsetChart2D(area(), 0, 7, 3, chart_);
  }
  EXPECT_EQ(ChartLegendFrame(chart_).top, 10 + 6 - 4);
  EXPECT_EQ(ChartLegendFrame(chart_).left, 20 + 14 + 30);

  // Hidden: nothing measured, nothing joined.
  ChartSetByte(chart_, At(cr::kLegendShown), 0);
  const Rect before = Relative();
  Rect hidden{0, 0, 5, 5};
  ChartLayoutLegend(area(), &hidden, chart_);
  EXPECT_TRUE(SameRect(hidden, Rect{0, 0, 5, 5}));
  EXPECT_TRUE(SameRect(Relative(), before));
}

TEST_F(LegendTest, PointsAreInTheLegendUpToItsRightAndBottomEdges) {
  SetRelative(Rect{5, 10, 25, 50});  // (15, 30) to (35, 70) in the plot's frame
  struct Case {
    SInt16 h, v;
    bool in;
  } cases[] = {{30, 15, true},  {69, 34, true},  {70, 20, false}, {40, 35, false},
               {29, 20, false}, {40, 14, false}, {10, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + ", " + std::to_string(c.v));
    EXPECT_EQ(ChartPointInLegend(area(), Point{c.v, c.h}, chart_), c.in);
  }
}

// A dragged legend stays inside the chart's total rectangle, so that it
// can be hit again; the movement made comes back.
TEST_F(LegendTest, DragsKeepTheLegendInsideTheTotalRectangle) {
  ChartSetRect(chart_, cr::kTotalRect, Rect{0, 0, 120, 200});
  struct Case {
    Rect legend;  // relative to the plot at (10, 20)
    SInt16 dh, dv;
    SInt16 madeH, madeV;
  } cases[] = {
      {Rect{0, 100, 30, 160}, 10, 5, 10, 5},
      {Rect{0, 100, 30, 160}, 50, 0, 20, 0},           // right edge at 200
      {Rect{0, 100, 30, 160}, -500, -500, -120, -10},  // left and top edges
      {Rect{0, 100, 30, 160}, 0, 200, 0, 80},          // bottom at 120
      {Rect{0, 100, 30, 160}, 0, 0, 0, 0},
      // Larger than the total: its top-left corner stays inside.
      {Rect{0, 0, 200, 300}, 30, 30, -20, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.legend) + " by " + std::to_string(c.dh) + ", " + std::to_string(c.dv));
    SetRelative(c.legend);
    SInt16 dh = c.dh;
    SInt16 dv = c.dv;
    ChartMoveLegendInside(area(), &dh, &dv, chart_);
    EXPECT_EQ(dh, c.madeH);
    EXPECT_EQ(dv, c.madeV);
    EXPECT_EQ(Relative().left, c.legend.left + c.madeH);
    EXPECT_EQ(Relative().top, c.legend.top + c.madeV);
    EXPECT_EQ(Relative().right - Relative().left, c.legend.right - c.legend.left);
  }
  // A chart never laid out has no total: the legend moves as asked.
  ChartSetRect(chart_, cr::kTotalRect, Rect{0, 0, 0, 0});
  SetRelative(Rect{0, 0, 10, 10});
  SInt16 dh = 400;
  SInt16 dv = -3;
  ChartMoveLegendInside(area(), &dh, &dv, chart_);
  EXPECT_EQ(dh, 400);
  EXPECT_EQ(Relative().left, 400);
  EXPECT_EQ(Relative().top, -3);
}

TEST_F(LegendTest, SelectionHandlesSurroundTheLegend) {
  World(120, 100);
  SetRelative(Rect{10, 10, 50, 70});  // (20, 30) to (60, 90)
  ChartLegendHandles(area(), chart_);
  for (Point p : {Point{20, 30}, Point{20, 60}, Point{40, 90}, Point{60, 90}, Point{60, 30}})
    EXPECT_TRUE(Ink(p.h, p.v)) << p.h << ", " << p.v;
  EXPECT_FALSE(Ink(60, 40));  // the middle stays clear
}

// A vertical legend with its fill and a 2-pixel frame beside a reversed one
// with its swatches on the right; a horizontal one with an entry that has
// no text.
TEST_F(LegendTest, LegendsInBothOrientationsMatchTheirGoldens) {
  struct Case {
    const char* golden;
    SInt16 width, height;
  } cases[] = {{"chart-legend-vertical", 160, 80}, {"chart-legend-horizontal", 160, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    GWorldPtr world = World(c.width, c.height);
    ChartSetRect(chart_, cr::kPlotRect, Rect{4, 4, 60, 60});
    ChartSetFill(chart_, At(cr::kLegendFill), Solid(0xE0E0E0));
    ChartLine frame = ChartGetLineAt(chart_, At(cr::kLegendLine));
    frame.width = 2048;
    ChartSetLineAt(chart_, At(cr::kLegendLine), frame);
    ChartSetTextStyleAt(chart_, At(cr::kLegendStyle),
                        ChartTextStyle{kTestFontFamily, 12, 0, SInt32(kBlue)});
    if (std::string(c.golden) == "chart-legend-vertical") {
      Entries({"North", "East", "South"});
      Layout(true);
      SetRelative(Rect{2, 2, 0, 0});
      ChartDrawLegend(area(), false, chart_);
      ChartDrawLegend(area(), true, chart_);
      Layout(true, true, true);
      SetRelative(Rect{2, 82, 0, 0});
      ChartDrawLegend(area(), false, chart_);
      ChartDrawLegend(area(), true, chart_);
    } else {
      Entries({"One", "", "Three"});
      Layout(false);
      SetRelative(Rect{2, 2, 0, 0});
      ChartDrawLegend(area(), false, chart_);
      ChartDrawLegend(area(), true, chart_);
    }
    platform::draw::test::ExpectPortMatchesGolden(world, c.golden, kGoldens);
  }
}

}  // namespace
}  // namespace chart_legend_test
