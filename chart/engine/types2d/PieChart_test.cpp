// The pie chart through its messages: the wedge table, the layout and its
// refit, explosions by command and by a mouse path, labels, hit tests,
// saved options in both byte orders, new data, the value-label block, the
// options dialog over a scripted form toolkit, and goldens.
#include "chart/engine/types2d/PieChart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartNumbers.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/types2d/Chart2DDialogTestSupport.h"
#include "chart/engine/types2d/Chart2DTypesTestSupport.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "platform/Events.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace chart::test {
namespace {

namespace cr = chartrec;
namespace cpie = chartpie;

// Drives a pie chart through the public chart calls and reads the outcome back from the chart
// record. The fixture builds a chart, fills its per-wedge tables and lays it out; a test then
// changes fields or sends a message and compares the wedge table, rectangles, bytes or pixels.
// Fields written straight into the record take effect in the layout only after a Relayout, so that
// call follows such writes wherever geometry is checked next. Wedges count from 1, angles are
// whole degrees clockwise from 12 o'clock, and explosions are 16.16 fractions of the radius. The
// simulated mouse queue and the document byte-order flag are global, so the tests that use them
// put them back.
ChartFill PiePlain(SInt32 color) {
  ChartFill f;
  f.kind = 1;
  f.color = color;
  f.value = 10000;
  return f;
}

// The angles of one wedge without its explosion, so that two tables can be compared by how they
// divide the circle alone.
struct PieWedgeRow {
  SInt16 startOffset;
  SInt16 sweep;
};
// Comparing whole vectors of rows with EXPECT_EQ needs this operator.
bool operator==(const PieWedgeRow& a, const PieWedgeRow& b) {
  return a.startOffset == b.startOffset && a.sweep == b.sweep;
}
// Lets a failed comparison print the degrees of each row instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const PieWedgeRow& w) {
  return os << "{" << w.startOffset << ", " << w.sweep << "}";
}

// Adds pie helpers to the common chart fixture. Those that read the wedge table take it from the
// record again on each call, because new data or a load can replace the handle.
class PieChartTest : public Chart2DTypesTest {
 protected:
  // A pie over the series, the test font everywhere, a colour per wedge.
  ChartRecordHandle Pie(const std::vector<std::vector<double>>& series,
                        const Rect& bounds = Rect{0, 0, 120, 160}) {
    // A chart that could not be made comes back as null, which the callers that check it stop on.
    ChartRecordHandle chart = MakeChart(kChartTypePie, series, bounds);
    if (chart == nullptr) return nullptr;
    ChartTextStyle style;
    style.font = kTestFontFamily;
    style.size = 9;
    ChartSetTextStyleAt(chart, cr::kLegend + cr::kLegendStyle, style);
    Handle labelStyles = ChartGetHandleField(chart, cr::kValueLabelStyles);
    const SInt32 colors[4] = {0x0000FF, 0x00A000, 0xFF0000, 0x00C0C0};
    // One index serves both the fills and the label styles, which relies on the two tables having
    // an entry for each wedge. The colours repeat after four: wedge 5 takes (5 - 1) % 4 = 0, the
    // first colour again.
    for (SInt16 i = 1; i <= ChartAttributeCount(GetChartSeriesFills(chart)); ++i) {
      SetFillEntry(GetChartSeriesFills(chart), i, PiePlain(colors[(i - 1) % 4]));
      SetTextStyleEntry(labelStyles, i, style);
    }
    // The legend entries get their fills only once the loop has set the wedge colours. The layout
    // comes last because the text styles set above decide how much room the legend and labels
    // need.
    SetLegendFills(area(), GetChartSeriesFills(chart), GetChartLegendEntries(chart));
    Relayout(chart);
    return chart;
  }
  static std::vector<PieWedgeRow> Wedges(ChartRecordHandle chart) {
    std::vector<PieWedgeRow> rows;
    Handle table = ChartGetHandleField(chart, cpie::kWedges);
    for (SInt16 i = 1; i <= PieWedgeCount(table); ++i) {
      const PieWedge w = GetPieWedge(table, i);
      rows.push_back({w.startOffset, w.sweep});
    }
    return rows;
  }
  // The result is a 16.16 fraction of the radius: 0x8000 stands for a wedge moved out by half a
  // radius.
  static Fixed Explosion(ChartRecordHandle chart, SInt16 i) {
    return GetPieWedge(ChartGetHandleField(chart, cpie::kWedges), i).explosion;
  }
  // Takes h before v, while a Point is written v first. The id starts at -1, so a hit test that
  // wrote nothing cannot pass for one that found nothing, which is 0.
  SInt32 Hit(ChartRecordHandle chart, SInt16 h, SInt16 v) {
    SInt32 id = -1;
    EXPECT_EQ(HitTestChart(area(), &id, Point{v, h}, chart), noErr);
    return id;
  }
  // The rectangle of wedge i's label.
  Rect LabelBox(ChartRecordHandle chart, SInt16 wedge) {
    // The box starts out empty, and callers check it with EmptyRect before they rely on its
    // position.
    Rect box = {0, 0, 0, 0};
    PieWedgeLabels(area(), kPieLabelsMeasure, &box, Point{0, 0}, &wedge, chart);
    return box;
  }
  // Holds the button down at each point and then releases it at the last one, so that a tracking
  // loop comes to an end. The list must not be empty, since the release is taken from its last
  // point.
  static void Path(std::vector<Point> points) {
    std::vector<platform::sim::MouseStep> steps;
    for (Point p : points) steps.push_back({p, true, 1});
    steps.push_back({points.back(), false, 1});
    platform::sim::QueueMousePath(steps);
  }
  // Makes a copy, so the bytes stay valid after the caller disposes the handle.
  static std::vector<UInt8> Bytes(Handle h) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    return std::vector<UInt8>(p, p + GetHandleSize(h));
  }
};

// ---------------------------------------------------------------------------
// The wedge table.

TEST_F(PieChartTest, WedgesShareTheCircleByCategoryTotalsAndTheLastClosesIt) {
  // A wedge gets its category's share of the sum of magnitudes. For 10, 20, 30 the sum is 60,
  // giving 60, 120 and 180 degrees; with 30, 20, 10 added, each category totals 40 and gets 120.
  // Since the last wedge runs to 360 whatever its value, three zeros leave the whole circle to
  // wedge 3.
  struct Case {
    const char* what;
    std::vector<std::vector<double>> series;
    std::vector<PieWedgeRow> wedges;
  } cases[] = {
      {"one series", {{10, 20, 30}}, {{0, 60}, {60, 120}, {180, 180}}},
      {"two series", {{10, 20, 30}, {30, 20, 10}}, {{0, 120}, {120, 120}, {240, 120}}},
      {"negative values count by magnitude", {{-10, 20, -30}}, {{0, 60}, {60, 120}, {180, 180}}},
      {"thirds of 1", {{1, 1, 1}}, {{0, 120}, {120, 120}, {240, 120}}},
      // 0.1 + 0.1 falls just below 2/3 of 0.3: the truncated ends are 119
      // and 239 and the last wedge takes up the rest.
      {"thirds of 0.1", {{0.1, 0.1, 0.1}}, {{0, 119}, {119, 120}, {239, 121}}},
      {"all zero", {{0, 0, 0}}, {{0, 0}, {0, 0}, {0, 360}}},
      {"one category", {{5}}, {{0, 360}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartRecordHandle chart = Pie(c.series);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(Wedges(chart), c.wedges);
    for (SInt16 i = 1; i <= SInt16(c.wedges.size()); ++i) EXPECT_EQ(Explosion(chart, i), 0);
  }
}

// The outline serves hit tests and the drag: a wedge's runs through the
// centre, a full circle's only round the rim.
TEST_F(PieChartTest, AFullCirclesOutlineStartsAndEndsOnTheRim) {
  // The second case passes 360 and ends at 140 degrees, so it covers an outline that wraps. The
  // last shows that a full sweep leaves out the centre from any start, not just from 0.
  struct Case {
    SInt16 start, sweep;
    bool centre;
  } cases[] = {{0, 90, true}, {300, 200, true}, {0, 360, false}, {30, 360, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.sweep);
    // A fresh world for each case keeps the ink of the previous outline out of the pixel checks.
    World(100, 100);
    PenNormal();
    TraceWedgeOutline(area(), 50, 50, ChartLongToFixed(30), ChartLongToFixed(30), c.start, c.sweep);
    EXPECT_EQ(Ink(50, 50), c.centre);
    // 12 o'clock on the rim is on every outline of these.
    bool rim = false;
    // With the centre at 50 and a radius of 30 the top of the rim lies at v = 20; the scan allows
    // two pixels of rounding either way.
    for (SInt16 v = 18; v <= 22; ++v) rim = rim || Ink(50, v);
    EXPECT_TRUE(rim);
  }
}

// Two series over four categories tell the two counts apart: the tables must have 4 entries, one
// per category, and not 2.
TEST_F(PieChartTest, DefaultsSizeThePerWedgeTablesAndTheLegendToTheCategories) {
  ChartRecordHandle chart = Pie({{10, 20, 30, 40}, {1, 2, 3, 4}});
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesFills(chart)), 4);
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesLines(chart)), 4);
  EXPECT_EQ(ChartAttributeCount(ChartGetHandleField(chart, cr::kValueLabelFills)), 4);
  EXPECT_EQ(ChartAttributeCount(ChartGetHandleField(chart, cr::kValueLabelStyles)), 4);
  EXPECT_EQ(ChartAttributeCount(GetChartLegendEntries(chart)), 4);
  EXPECT_EQ(ChartGetByte(chart, cr::kLabelOptions + cr::kLabelShow) & 2, 0);
  EXPECT_EQ(ChartGet16(chart, cpie::kStartAngle), 0);
  EXPECT_EQ(ChartRecordLength(chart), Size(cpie::kRecordSize));
}

// A chart of dates cannot be or become a pie.
TEST_F(PieChartTest, DatesAreRefusedWhenTheChartBecomesOrIsPreparedAsAPie) {
  ChartRecordHandle column = MakeChart(kChartTypeColumn, {{1, 2, 3}});
  ASSERT_NE(column, nullptr);
  // The scale kind is changed after the column chart exists, so it is the change of type that has
  // to notice the dates. The refusal must also leave the chart a column.
  ChartSetByte(column, cr::kValueScaleKind, kChartScaleDate);
  EXPECT_EQ(ChangeChartType(area(), kChartTypePie, column), kChartErrUnsuitableValues);
  EXPECT_EQ(GetChartType(column), kChartTypeColumn);

  ChartRecordHandle pie = Pie({{1, 2, 3}});
  // Here the chart is a pie already and its values turn into dates afterwards. Both the prepare
  // message and the direct call for the defaults have to check again.
  ChartSetByte(pie, cr::kValueScaleKind, kChartScaleDate);
  EXPECT_EQ(SendChartMessage(area(), kChartMsgPrepareType, 0, nullptr, pie),
            kChartErrUnsuitableValues);
  EXPECT_EQ(InitPieChartDefaults(area(), pie), kChartErrUnsuitableValues);
}

TEST_F(PieChartTest, MessagesOutsideTheTableAreNotAnswered) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  for (SInt32 message : {23, 24, 30, 31, 34, 38, 99}) {
    // The result starts at 7 to prove that an unanswered message still sets it to 0 and does not
    // leave the caller's old value there.
    ChartMessageResult result = 7;
    EXPECT_EQ(SendChartMessage(area(), message, 0, &result, chart), kChartErrNotHandled) << message;
    EXPECT_EQ(result, 0) << message;
  }
  EXPECT_FALSE(IsChartHorizontal(area(), chart));
  const SInt32 mask = GetChartCommandMask(area(), chart);
  EXPECT_NE(mask, 0);
  // Only the bits left out of the constant are tested: 11, 12, 14, 15, 17, 18 and 21 must be
  // clear. The others may differ without failing, as long as the mask is not zero.
  EXPECT_EQ(UInt32(mask) & ~0xFFD927FFu, 0u) << std::hex << mask;
}

// ---------------------------------------------------------------------------
// Layout, explosion and refit.

TEST_F(PieChartTest, TheCircleIsTheLargestThatLeavesRoomForTheLegend) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  // Bounds of 120 by 160 make the height the limit, so the radius can be at most 60; the range
  // down to 55 leaves room for the frame. Shifting right by 16 takes the whole pixels of the 16.16
  // radius.
  const Fixed without = GetPieChartOptions(chart).radius;
  // The bounds' height less the plot frame's outset.
  const Rect plot = GetChartPlotRect(chart);
  EXPECT_EQ(plot.bottom - plot.top, plot.right - plot.left);
  EXPECT_EQ(without, FixRatio(SInt16(plot.bottom - plot.top), 2));
  EXPECT_LE(without >> 16, 60);
  EXPECT_GE(without >> 16, 55);
  ChartSetByte(chart, cr::kLegend + cr::kLegendShown, 1);
  ChartSetByte(chart, cr::kLegend + cr::kLegendPlaceH, 3);
  ChartSetByte(chart, cr::kLegend + cr::kLegendPlaceV, 3);
  Relayout(chart);
  const PieChartOptions with = GetPieChartOptions(chart);
  // A centre one radius from both zero edges means that the circle still touches the top and left
  // of the bounds, with the legend taking its room from the other sides.
  EXPECT_EQ(with.centreH, with.centreV);
  EXPECT_EQ(with.centreH, with.radius >> 16);
  // The total includes the legend, so this shows that the circle shrank enough for both to fit
  // into the 160 by 120 bounds.
  const Rect total = GetChartTotalRect(chart);
  EXPECT_LE(total.right - total.left, 160);
  EXPECT_LE(total.bottom - total.top, 120);
}

TEST_F(PieChartTest, ExplosionsByCommandTakeOnlyAWedgeOfTheChartAndAPercentOfZeroOrMore) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  // The cases build on one another in a single chart, so each expects what the earlier ones left.
  // 50 percent is stored as 0x8000 and 25 as 0x4000; wedge 0 sets all wedges at once, and 0
  // percent puts one back. Ignored input still answers noErr.
  struct Case {
    SInt16 wedge, percent;
    Fixed wedge1, wedge2, wedge3;
  } cases[] = {
      {2, 50, 0, 0x8000, 0},           {4, 80, 0, 0x8000, 0},  // beyond C: ignored
      {-1, 80, 0, 0x8000, 0},          {1, -5, 0, 0x8000, 0},  // a negative percent
      {0, 25, 0x4000, 0x4000, 0x4000}, {3, 0, 0x4000, 0x4000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wedge << " by " << c.percent);
    EXPECT_EQ(SetChartPieExplosion(area(), c.wedge, c.percent, chart), noErr);
    EXPECT_EQ(Explosion(chart, 1), c.wedge1);
    EXPECT_EQ(Explosion(chart, 2), c.wedge2);
    EXPECT_EQ(Explosion(chart, 3), c.wedge3);
  }
  // Another type has no wedges.
  ChartRecordHandle column = MakeChart(kChartTypeColumn, {{1, 2, 3}});
  EXPECT_EQ(SetChartPieExplosion(area(), 1, 50, column), kChartErrNotHandled);
}

TEST_F(PieChartTest, WedgesExplodedByARadiusReachBeyondTheBoundsAndTheirLabelsFollow) {
  ChartRecordHandle chart = Pie({{1, 1, 1, 1}});
  ChartSetByte(chart, cr::kValueLabelPlacement, kChartValueLabelOutsideEnd);
  Relayout(chart);
  // Measured before the explosion, as the reference for how far the label moves later.
  const Rect labelBefore = LabelBox(chart, 2);
  ASSERT_FALSE(EmptyRect(&labelBefore));
  const PieChartOptions before = GetPieChartOptions(chart);
  // 100 percent moves each wedge out by a full radius.
  EXPECT_EQ(SetChartPieExplosion(area(), 0, 100, chart), noErr);
  const PieChartOptions after = GetPieChartOptions(chart);
  // The refit does not make room for the explosions.
  EXPECT_EQ(after.radius, before.radius);
  const SInt16 R = SInt16(after.radius >> 16);
  for (SInt16 i = 1; i <= 4; ++i) {
    const Point c = PieExplodedCentre(chart, i);
    const SInt32 dh = c.h - after.centreH;
    const SInt32 dv = c.v - after.centreV;
    // The centre is rounded to whole pixels in both directions, so its distance from the middle
    // can miss the radius by a little.
    EXPECT_NEAR(std::sqrt(double(dh * dh + dv * dv)), R, 1.5) << i;
  }
  const Rect total = GetChartTotalRect(chart);
  EXPECT_GT(total.right - total.left, 160);
  EXPECT_GT(total.bottom - total.top, 120);
  // Wedge 2 (3 to 6 o'clock) moved down and to the right; its label moved
  // as far.
  const Point moved = PieExplodedCentre(chart, 2);
  const Rect labelAfter = LabelBox(chart, 2);
  EXPECT_EQ(labelAfter.left - labelBefore.left, moved.h - after.centreH);
  EXPECT_EQ(labelAfter.top - labelBefore.top, moved.v - after.centreV);
}

// Message 25 with a wedge selected: the wedge follows the mouse along its
// middle line.
TEST_F(PieChartTest, ADraggedWedgeStopsAtItsPlaceGoesOutWithoutLimitAndAClickLeavesIt) {
  // Two halves: wedge 1 from 12 to 6 o'clock, its middle line to the right.
  ChartRecordHandle chart = Pie({{1, 1}});
  World(160, 120);
  const PieChartOptions o = GetPieChartOptions(chart);
  // Ten pixels right of the centre lies inside wedge 1. A Point takes v first.
  const Point start{o.centreV, SInt16(o.centreH + 10)};
  // Queues the start, the halfway point and the end, then tracks from the same start each time.
  // The wedge follows the movement and not the absolute position, so the start need not move along
  // with the wedge.
  auto drag = [&](SInt16 dh, SInt16 dv) {
    Path({start, Point{SInt16(start.v + dv / 2), SInt16(start.h + dh / 2)},
          Point{SInt16(start.v + dv), SInt16(start.h + dh)}});
    return TrackChartLegend(area(), 0, 0, start, chart);
  };
  // Unselected: nothing follows the mouse.
  EXPECT_EQ(drag(30, 0), 0);
  // Drops what is left of the first path, so the check for pending steps below counts only the
  // path of its own case.
  platform::sim::ResetEvents();
  ChartSet32(chart, cr::kSelection, ChartElementId(kChartElementSeries, 1));
  // The distances add up from case to case: 30, then 30 + 400 = 430, then 430 - 600 = -170, which
  // stops at 0. Moved is 1 only if the explosion changed, so pulling further inward from 0 gives
  // 0, just as a click does.
  struct Case {
    const char* what;
    SInt16 dh, dv;
    SInt32 moved;
    SInt32 distance;  // pixels
  } cases[] = {
      {"outward by 30", 30, 0, 1, 30},
      {"vertical movement is not followed", 0, 25, 0, 30},
      {"outward far beyond the radius", 400, 0, 1, 430},
      {"inward past the circle stops at it", -600, 0, 1, 0},
      {"inward at its place", -20, 0, 0, 0},
      {"a click", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drag(c.dh, c.dv), c.moved);
    // Tracking must read the path up to the release; a step left over would be taken by the next
    // drag.
    EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u);
    // The explosion is a fraction of the radius, so multiplying by the radius gives the distance
    // in pixels.
    EXPECT_EQ(ChartFixedToLong(FixMul(o.radius, Explosion(chart, 1))), c.distance);
    EXPECT_EQ(Explosion(chart, 2), 0);
    const Rect ink = InkBounds();
    EXPECT_TRUE(EmptyRect(&ink)) << "the XOR outline leaves nothing behind";
  }
  platform::sim::ResetEvents();
}

TEST_F(PieChartTest, HitTestsFindTheLegendALabelAWedgeOrNothing) {
  // With a sum of 4 the wedges sweep 90, 90 and 180 degrees, which gives the quarters and the half
  // named in the cases.
  ChartRecordHandle chart = Pie({{1, 1, 2}});
  ChartSetByte(chart, cr::kValueLabelPlacement, kChartValueLabelPie);
  ShowChartLegend(area(), 1, chart);
  // Read after the legend is shown, because that can change the radius and centre from which the
  // test points are worked out.
  const PieChartOptions o = GetPieChartOptions(chart);
  // Half a radius in both directions is about 0.7 of the radius from the centre, well inside the
  // circle. Nearly a full radius in both is about 1.4, so that point lies outside the circle
  // although it is within its square.
  const SInt16 q = SInt16((o.radius >> 16) / 2);
  const Rect legend = ChartLegendFrame(chart);
  struct Case {
    const char* what;
    SInt16 h, v;
    SInt32 id;
  } cases[] = {
      {"wedge 1 (12 to 3 o'clock)", SInt16(o.centreH + q), SInt16(o.centreV - q),
       ChartElementId(kChartElementSeries, 1)},
      {"wedge 2 (3 to 6 o'clock)", SInt16(o.centreH + q), SInt16(o.centreV + q),
       ChartElementId(kChartElementSeries, 2)},
      {"wedge 3 (the left half)", SInt16(o.centreH - q), SInt16(o.centreV),
       ChartElementId(kChartElementSeries, 3)},
      {"outside the circle", SInt16(o.centreH + q * 2 - 1), SInt16(o.centreV + q * 2 - 1), 0},
      {"the legend", SInt16(legend.left + 2), SInt16(legend.top + 2),
       ChartElementId(kChartElementLegend, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hit(chart, c.h, c.v), c.id);
  }
  // The labels on the rim: a label's box answers before the wedge under it.
  const Rect label = LabelBox(chart, 3);
  ASSERT_FALSE(EmptyRect(&label));
  EXPECT_NEAR((label.top + label.bottom) / 2, o.centreV, 2);
  EXPECT_NEAR((label.left + label.right) / 2, o.centreH - (o.radius >> 16), 2);
  EXPECT_EQ(
      Hit(chart, SInt16((label.left + label.right) / 2), SInt16((label.top + label.bottom) / 2)),
      ChartElementId(kChartElementValueLabels, 3));

  // The point description names the wedge and its share of the whole.
  ChartPointQuery query;
  query.where = Point{SInt16(o.centreV), SInt16(o.centreH - q)};
  ChartSet32(chart, cr::kSelection, 0);
  EXPECT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
      noErr);
  // A pie reports the wedge as the category; the series is 1.
  EXPECT_EQ(query.category, 3);
  EXPECT_EQ(query.series, 1);
}

// Labels beyond their tables and placements the pie never writes.
TEST_F(PieChartTest, LabelsPlaceByTheirCodeAndUnknownCodesStandOutside) {
  ChartRecordHandle chart = Pie({{1, 1}});
  // Writes the code straight into the record, which reaches values that the value-label call would
  // not store. The new layout comes before the measuring, so the box belongs to the circle as
  // fitted for that placement.
  auto box = [&](UInt8 placement) {
    ChartSetByte(chart, cr::kValueLabelPlacement, placement);
    Relayout(chart);
    return LabelBox(chart, 1);
  };
  const Rect outside = box(kChartValueLabelOutsideEnd);
  const Rect inside = box(kChartValueLabelCentred);
  const Rect rim = box(kChartValueLabelPie);
  ASSERT_FALSE(EmptyRect(&outside));
  // Wedge 1's middle line points right: the labels stand further right in
  // the order inside, rim, outside.
  EXPECT_LT(inside.left, rim.left);
  EXPECT_LT(rim.left, outside.left);
  for (UInt8 code : {UInt8(11), UInt8(200)}) {
    const Rect other = box(code);
    EXPECT_EQ(other.left, outside.left) << int(code);
    EXPECT_EQ(other.top, outside.top) << int(code);
  }
}

TEST_F(PieChartTest, LabelTextsFollowTheContent) {
  // The categories total 10 and 40, so wedge 2 has 40 of 50, or 80%, and the default name B.
  ChartRecordHandle chart = Pie({{10, 30}, {0, 10}});
  // The content here is the stored code, one less than the number the value-label call takes.
  // Orientation 0 puts the percentage on its own line after a carriage return, and 1 joins it with
  // a space. Code 5 has no text and gives a null handle.
  struct Case {
    UInt8 content, orientation;
    const char* wedge2;
  } cases[] = {
      {0, 0, "40"},       {1, 0, "80%"},       {2, 0, "B"},     {3, 0, "40\r (80%)"},
      {3, 1, "40 (80%)"}, {4, 0, "B\r (80%)"}, {5, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.content) << "/" << int(c.orientation));
    ChartSetByte(chart, cr::kValueLabelContent, c.content);
    ChartSetByte(chart, cr::kValueLabelOrientation, c.orientation);
    // The third argument is the sum of all categories, from which the percentage is worked out.
    Handle text = PieWedgeLabelText(area(), 2, 50, chart);
    if (c.wedge2 == nullptr) {
      EXPECT_EQ(text, nullptr);
      continue;
    }
    ASSERT_NE(text, nullptr);
    // The text has no closing zero; its length is the size of the handle.
    EXPECT_EQ(std::string(*text, size_t(GetHandleSize(text))), c.wedge2);
    ChartDisposeHandle(&text);
  }
}

// ---------------------------------------------------------------------------
// Options, saved blocks and data.

TEST_F(PieChartTest, TheOptionsBlockTakesAnAngleOnlyInItsRange) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  Handle got = GetChartOptions(area(), chart);
  ASSERT_NE(got, nullptr);
  // The block is two 16-bit numbers, with the start angle second.
  ASSERT_EQ(GetHandleSize(got), 4);
  SInt16 values[2];
  std::memcpy(values, *got, 4);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 0);
  // The order matters: 360 and -1 must leave the 90 set just before them, while 359 is the largest
  // angle accepted.
  for (const auto& [angle, kept] :
       std::vector<std::pair<SInt16, SInt16>>{{90, 90}, {360, 90}, {-1, 90}, {359, 359}}) {
    values[1] = angle;
    std::memcpy(*got, values, 4);
    // The same handle is refilled and sent again each time, and the test disposes it at the end,
    // so setting the options must not take it over.
    SetChartOptions(area(), got, chart);
    EXPECT_EQ(ChartGet16(chart, cpie::kStartAngle), kept) << angle;
  }
  DisposeHandle(got);
}

TEST_F(PieChartTest, SavedOptionsComeBackInBothByteOrdersAndFromOldRecords) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  ASSERT_EQ(SetChartPieExplosion(area(), 2, 40, chart), noErr);
  ChartSet16(chart, cpie::kStartAngle, 30);
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  ASSERT_NE(saved, nullptr);
  const std::vector<UInt8> bytes = Bytes(saved);
  DisposeHandle(saved);
  // The block is the 20-byte tail, a 4-byte table size, a 2-byte count and 8 bytes per wedge: 20 +
  // 4 + 2 + 24 = 50 bytes for three wedges.
  ASSERT_EQ(bytes.size(), size_t(cpie::kTailSize + 4 + 2 + 3 * 8));
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0) << "no handle leaves memory";

  // The same block as a document of the other byte order writes it.
  std::vector<UInt8> swapped = bytes;
  // Reverses one field in place; the width has to match the field, or its neighbours would be
  // mixed in.
  auto swap = [&](size_t at, size_t width) {
    std::reverse(swapped.begin() + long(at), swapped.begin() + long(at + width));
  };
  // These are the numbers of the tail, with the radius at 4 and the start angle at 12. The handle
  // at 0 is zero and reads the same either way.
  swap(4, 4);
  swap(8, 2);
  swap(10, 2);
  swap(12, 2);
  // The table size and the count come next, then 8 bytes per wedge from 26 on: the explosion in 4,
  // the start and the sweep in 2 each.
  swap(20, 4);
  swap(24, 2);
  for (size_t k = 0; k < 3; ++k) {
    swap(26 + 8 * k, 4);
    swap(30 + 8 * k, 2);
    swap(32 + 8 * k, 2);
  }
  // A record of version 0 kept 14 bytes of the tail.
  std::vector<UInt8> old(bytes.begin(), bytes.begin() + 14);
  old.insert(old.end(), bytes.begin() + 20, bytes.end());

  struct Case {
    const char* what;
    const std::vector<UInt8>* block;
    bool swapped, oldRecord;
  } cases[] = {
      {"as saved", &bytes, false, false},
      {"other byte order", &swapped, true, false},
      {"version 0", &old, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy starts with two equal wedges, so finding the three saved ones proves that its table
    // was replaced.
    ChartRecordHandle copy = Pie({{5, 5}});
    // The loader learns the byte order from this global. It is set after the copy has been built
    // and cleared straight after the load.
    ChartDocumentSwapped = c.swapped;
    ASSERT_EQ(LoadPieOptions(area(), c.block->data(), Size(c.block->size()), c.oldRecord, copy),
              noErr);
    ChartDocumentSwapped = false;
    EXPECT_EQ(Wedges(copy), Wedges(chart));
    EXPECT_EQ(Explosion(copy, 2), Explosion(chart, 2));
    EXPECT_EQ(ChartGet16(copy, cpie::kStartAngle), 30);
    EXPECT_EQ(ChartGet32(copy, cpie::kRadius), ChartGet32(chart, cpie::kRadius));
  }
}

TEST_F(PieChartTest, ASavedBlockThatDoesNotHoldWhatItSaysIsRefused) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  const std::vector<UInt8> bytes = Bytes(saved);
  DisposeHandle(saved);
  // Overwrites bytes of a good block without changing its length, so each patched case is wrong in
  // one field alone.
  auto with = [&](size_t at, std::vector<UInt8> patch) {
    std::vector<UInt8> b = bytes;
    std::copy(patch.begin(), patch.end(), b.begin() + long(at));
    return b;
  };
  // The size covers the count and the entries, 2 + 24 = 26 here. A size of 256 runs past the end,
  // and 1 cannot even hold the count. Nine wedges would need 72 bytes of entries where there are
  // 24, and 0xFFFF read as a signed count is -1.
  struct Case {
    const char* what;
    std::vector<UInt8> block;
  } cases[] = {
      {"shorter than its fixed part", std::vector<UInt8>(bytes.begin(), bytes.begin() + 22)},
      {"cut inside the table", std::vector<UInt8>(bytes.begin(), bytes.end() - 3)},
      {"a size past the end", with(20, {0, 0, 1, 0})},
      {"a size below the count", with(20, {0, 0, 0, 1})},
      {"a count the size does not hold", with(24, {0, 9})},
      {"a negative count", with(24, {0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartRecordHandle copy = Pie({{5, 5}});
    EXPECT_EQ(LoadPieOptions(area(), c.block.data(), Size(c.block.size()), false, copy), paramErr);
    // A refused block leaves no table at all, not the two wedges the copy had, so later calls must
    // cope with a null handle.
    EXPECT_EQ(ChartGetHandleField(copy, cpie::kWedges), nullptr);
    // The chart still draws and hits nothing.
    EXPECT_EQ(HitTestPieChart(area(), Point{10, 10}, copy), 0);
    (void)DrawInWorld(copy);
  }
}

// A document's numbers are outside input: the largest radius, explosion
// and angles still lay out, draw and hit without overflowing.
TEST_F(PieChartTest, ExtremeNumbersOfADocumentDrawWithoutOverflow) {
  ChartRecordHandle chart = Pie({{1, 2}});
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  std::vector<UInt8> bytes = Bytes(saved);
  DisposeHandle(saved);
  for (size_t at : {size_t(4), size_t(26), size_t(34)})  // radius, both explosions
    std::fill(bytes.begin() + long(at), bytes.begin() + long(at + 4), 0x7F);
  ChartRecordHandle copy = Pie({{5, 5}});
  // Offsets and sweeps beyond the circle are refused.
  for (size_t at : {size_t(30), size_t(32), size_t(38), size_t(40)}) {
    std::vector<UInt8> wild = bytes;
    std::fill(wild.begin() + long(at), wild.begin() + long(at + 2), 0x7F);
    EXPECT_EQ(LoadPieOptions(area(), wild.data(), Size(wild.size()), false, copy), paramErr) << at;
    EXPECT_EQ(ChartGetHandleField(copy, cpie::kWedges), nullptr);
  }
  // High byte first, 0x0167 is 256 + 103 = 359, the largest angle in range.
  bytes[12] = 0x01;  // the start angle 359
  bytes[13] = 0x67;
  ASSERT_EQ(LoadPieOptions(area(), bytes.data(), Size(bytes.size()), false, copy), noErr);
  // The stored radius is cut to 16383.5, half of 32767, so that the circle's width still fits a
  // 16-bit coordinate.
  EXPECT_EQ(ChartGet32(copy, cpie::kRadius), FixRatio(32767, 2));
  ChartSetByte(copy, cr::kValueLabelPlacement, kChartValueLabelOutsideEnd);
  // Runs before the refit, so the rectangle is worked out with the huge radius and the huge
  // explosions together.
  PiePartsRect(area(), copy);
  // The layout brings the circle back into the bounds; the explosions stay.
  Relayout(copy);
  EXPECT_LE(ChartGet32(copy, cpie::kRadius), FixRatio(120, 2));
  EXPECT_EQ(Explosion(copy, 1), 0x7F7F7F7F);
  (void)HitTestPieChart(area(), Point{10, 10}, copy);
  // Selecting the wedge makes the selection drawing go through the extreme explosion as well.
  ChartSet32(copy, cr::kSelection, ChartElementId(kChartElementSeries, 1));
  DrawPieWedgeSelection(area(), copy);
  (void)DrawInWorld(copy);
}

TEST_F(PieChartTest, NewDataRebuildTheWedgesAndGrowEveryPerWedgeTable) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  ASSERT_EQ(SetChartPieExplosion(area(), 1, 50, chart), noErr);
  ChartLabelTableHandle series = nullptr;
  ASSERT_EQ(NewChartLabelTable(nullptr, 0, &series), noErr);
  ChartSeriesEntry entry;
  entry.source = 1;
  // The sum is 8, so the four ones take 45 degrees each and the 4 takes the remaining 180.
  entry.values = RealValues({1, 1, 1, 1, 4});
  ASSERT_EQ(AppendSeriesEntry(nullptr, entry, series), noErr);
  ASSERT_EQ(SetChartData(area(), series, Names("", 5, true), Names("S", 1, false), chart), noErr);
  EXPECT_EQ(Wedges(chart),
            (std::vector<PieWedgeRow>{{0, 45}, {45, 45}, {90, 45}, {135, 45}, {180, 180}}));
  // The wedge table is built anew, so the 50 percent set above is gone even though wedge 1 still
  // exists.
  EXPECT_EQ(Explosion(chart, 1), 0);
  for (Handle table :
       {GetChartSeriesFills(chart), GetChartSeriesLines(chart),
        ChartGetHandleField(chart, cr::kValueLabelFills),
        ChartGetHandleField(chart, cr::kValueLabelStyles), GetChartLegendEntries(chart)})
    EXPECT_EQ(ChartAttributeCount(table), 5);
  // A later style set finds the label of the new wedge.
  ChartExternalStyle style;
  style.size = 14;
  EXPECT_NE(SetChartTextStyle(area(), kChartElementValueLabels, 500, kChartSetSize, style, chart),
            0);
  // A data message that carries no argument is refused with paramErr.
  EXPECT_EQ(SendChartMessage(area(), kChartMsgSetData, 0, nullptr, chart), paramErr);
}

TEST_F(PieChartTest, TheValueLabelBlockMapsThePlacementCodes) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  // The cases share a chart: placement 3 is ignored and leaves what the case before it stored,
  // which is why it reads back as 2.
  struct Case {
    SInt16 placement;
    UInt8 stored;
    SInt16 readBack;
  } cases[] = {
      {0, 0, 0},
      {1, kChartValueLabelCentred, 1},
      {2, kChartValueLabelOutsideEnd, 2},
      {3, kChartValueLabelOutsideEnd, 2},  // no code: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    EXPECT_EQ(SetChartValueLabels(area(), c.placement, 4, 1, nullptr, chart), noErr);
    EXPECT_EQ(ChartGetByte(chart, cr::kValueLabelPlacement), c.stored);
    // The call counts contents from 1 and the record from 0, so 4 is stored as 3 and comes back as
    // 4.
    EXPECT_EQ(ChartGetByte(chart, cr::kValueLabelContent), 3);
    // The starting values differ from the expected ones, so a field the call failed to fill would
    // show.
    SInt16 placement = -1, content = 0, orientation = 0;
    EXPECT_EQ(GetChartValueLabels(area(), &placement, &content, &orientation, nullptr, chart),
              noErr);
    EXPECT_EQ(placement, c.readBack);
    EXPECT_EQ(content, 4);
    EXPECT_EQ(orientation, 1);
  }
  // The rim (a document's code) has no number in the block: the caller's
  // value stays.
  ChartSetByte(chart, cr::kValueLabelPlacement, kChartValueLabelPie);
  ChartValueLabelsArg block;
  // 9 is a value the call never returns for a placement, so finding it afterwards shows that the
  // field was not touched.
  block.placement = 9;
  GetPieValueLabels(area(), &block, chart);
  EXPECT_EQ(block.placement, 9);
  EXPECT_EQ(block.content, 4);
  // Contents outside 1 to 5 and orientations outside 0 to 3 are ignored.
  EXPECT_EQ(SetChartValueLabels(area(), 0, 6, 4, nullptr, chart), noErr);
  EXPECT_EQ(ChartGetByte(chart, cr::kValueLabelContent), 3);
  EXPECT_EQ(ChartGetByte(chart, cr::kValueLabelOrientation), 1);
}

TEST_F(PieChartTest, ACopyHasItsOwnWedgesWithTheExplosions) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  ASSERT_EQ(SetChartPieExplosion(area(), 3, 20, chart), noErr);
  ChartRecordHandle copy = nullptr;
  ASSERT_EQ(CopyChartRecord(area(), chart, &copy), noErr);
  // The copy was not made through the fixture, so it has to be added to the fixture's list by
  // hand.
  charts_.push_back(copy);
  Handle a = ChartGetHandleField(chart, cpie::kWedges);
  Handle b = ChartGetHandleField(copy, cpie::kWedges);
  ASSERT_NE(b, nullptr);
  // Different handles with equal bytes show that the table itself was copied; a shared one would
  // let a change in one chart reach the other.
  EXPECT_NE(a, b);
  EXPECT_EQ(Bytes(a), Bytes(b));
  EXPECT_EQ(Explosion(copy, 3), Explosion(chart, 3));
}

// ---------------------------------------------------------------------------
// Goldens.

TEST_F(PieChartTest, EachPieMatchesItsGolden) {
  // Bounds are given as top, left, bottom, right, so the first pie is 70 high and 90 wide. It is
  // kept small because its exploded wedges reach past the bounds. In the last case wedge 3 takes
  // the whole circle, as the values are all zero.
  struct Case {
    const char* golden;
    std::vector<std::vector<double>> series;
    SInt16 startAngle;
    std::vector<std::pair<SInt16, SInt16>> explode;  // wedge, percent
    UInt8 placement;
    UInt8 orientation;  // 0: the percentage on a line of its own
    UInt8 legend;
    Rect bounds;
  } cases[] = {
      {"pie-exploded-labels",
       {{10, 20, 30, 40}},
       0,
       {{1, 25}, {3, 15}},
       kChartValueLabelOutsideEnd,
       0,
       0,
       Rect{0, 0, 70, 90}},
      {"pie-legend-inside-labels",
       {{10, 20, 30}},
       45,
       {},
       kChartValueLabelCentred,
       0,
       1,
       Rect{0, 0, 110, 150}},
      {"pie-all-zero", {{0, 0, 0}}, 0, {}, 0, 0, 0, Rect{0, 0, 60, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    ChartRecordHandle chart = Pie(c.series, c.bounds);
    ChartSet16(chart, cpie::kStartAngle, c.startAngle);
    ChartSetByte(chart, cr::kValueLabelPlacement, c.placement);
    ChartSetByte(chart, cr::kValueLabelContent, kChartValueLabelValuePercent);
    ChartSetByte(chart, cr::kValueLabelOrientation, c.orientation);
    ChartSetByte(chart, cr::kLegend + cr::kLegendShown, c.legend);
    Relayout(chart);
    // The explosions follow the layout and need no Relayout of their own, since the command refits
    // the chart itself.
    for (const auto& [wedge, percent] : c.explode)
      ASSERT_EQ(SetChartPieExplosion(area(), wedge, percent, chart), noErr);
    // Checks the extent before the picture is compared, so a chart that grew too large fails here
    // with its measurements.
    const Rect total = GetChartTotalRect(chart);
    EXPECT_LE(total.right - total.left, 160);
    EXPECT_LE(total.bottom - total.top, 120);
    GWorldPtr world = DrawInWorld(chart);
    ExpectMatchesGolden(world, c.golden);
  }
}

// ---------------------------------------------------------------------------
// The options dialog over a scripted toolkit.

class PieDialogTest : public Chart2DDialogTest<PieChartTest> {
 protected:
  // The chart set-up runs first; the script then opens for the one form that both dialog tests
  // use.
  void SetUp() override {
    PieChartTest::SetUp();
    OpenDialogScript("ct_PieOptions");
    if (HasFatalFailure()) return;
  }
};

TEST_F(PieDialogTest, AnAcceptedAngleIsTakenAsTheFormLetsItThrough) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  ChartSet16(chart, cpie::kStartAngle, 20);
  // Message 9 refuses 400; the dialog takes what the form gives.
  Step("bOK", {{"vAngle", 400}}, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  EXPECT_EQ(ChartGet16(chart, cpie::kStartAngle), 400);
  ASSERT_NE(toolkit_->LastRecord(), nullptr);
  const auto& record = *toolkit_->LastRecord();
  EXPECT_EQ(record.form, "ct_PieOptions");
  // A Str255 holds its length in byte 0 and its text from byte 1. The title is compared with the
  // string resource and then with the literal, so a changed or missing resource is noticed too.
  Str255 title;
  GetIndString(title, 14507, 32);
  EXPECT_EQ(record.title, std::string(reinterpret_cast<const char*>(title + 1), title[0]));
  EXPECT_EQ(record.title, "Pie Chart Options");
}

TEST_F(PieDialogTest, TheDialogIsGivenTheAngleAndACancelChangesNothing) {
  ChartRecordHandle chart = Pie({{1, 2, 3}});
  ChartSet16(chart, cpie::kStartAngle, 75);
  // Stays at -1 if the form never runs, which would fail the check for 75.
  SInt32 shown = -1;
  hosttest::ScriptedFormToolkit::Step step;
  step.object = "bCancel";
  step.closing = true;
  step.cancelled = true;
  // Runs while the form is open: it notes the angle the dialog passed in, then changes it to 10,
  // so that the cancel has an edit to throw away.
  step.during = [&shown](hosttest::ScriptedFormToolkit::Record& r) {
    shown = r.longs["vAngle"];
    r.longs["vAngle"] = 10;
  };
  toolkit_->AddStep(std::move(step));
  // Kept to show that a cancel does not lay the chart out differently either.
  const Rect total = GetChartTotalRect(chart);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(shown, 75);
  EXPECT_EQ(ChartGet16(chart, cpie::kStartAngle), 75);
  EXPECT_EQ(GetChartTotalRect(chart).right, total.right);
}

}  // namespace
}  // namespace chart::test
