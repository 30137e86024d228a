/*
 * Exercises the triangle chart through its messages, its direct entry points and its options
 * dialog, and judges the outcome by record bytes, logged drawing, selection handles and hit
 * answers. Most tests start from a sample chart of three series and four categories, so expected
 * counts build on twelve prisms and nine face entries. Geometry tests turn the view to the front
 * and compute expected screen points from the chart's own projection, which must therefore be read
 * after the view is set. The dialog tests run against a scripted form whose variables a callback
 * can read and overwrite before it is accepted.
 */
#include "chart/engine/types3d/Chart3DTriangle.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DDataTestSupport.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "chart/engine/types3d/Chart3DSpike.h"
#include "platform/Memory.h"

namespace chart3d_triangle_test {
namespace {

using chart::test::Chart3DDataTest;
using chart::test::Chart3DDialogTest;

class TriangleTest : public Chart3DDataTest {
 protected:
  // The scale is pinned to 0 to 100, so a value's height does not depend on the other values in
  // the rows. A null chart is passed on for the caller's ASSERT_NE to catch.
  ChartRecordHandle Triangles(const std::vector<std::vector<SInt16>>& rows) {
    ChartRecordHandle chart = MakeChart(kChartType3DTriangle, rows);
    if (chart != nullptr) FixedScale(chart, 0, 100);
    return chart;
  }
  // The values are copied out before the handle is disposed. They read as a leading 4 followed by
  // four options: flipped, plot zero values, gap mode and percentage.
  std::vector<SInt16> Options(ChartRecordHandle chart) {
    Handle h = GetChartOptions(area(), chart);
    std::vector<SInt16> v = OptionValues(h);
    DisposeHandle(h);
    return v;
  }
};

TEST_F(TriangleTest, OptionsDefaultToAGapOf75PercentAndMinusOneLeavesAValue) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DTriangle);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ChartRecordLength(chart), Size(944));
  EXPECT_EQ(ChartGetByte(chart, chartrec::kCategoriesOnTicks3D), 0);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSeriesOnTicks3D), 0);
  // Three series with three faces each give the nine fill entries.
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesFills(chart)), 9);
  EXPECT_EQ(Options(chart), (std::vector<SInt16>{4, 0, 0, 1, 75}));
  // Each value on its own: -1 leaves it, the flags take non-zero as 1, the
  // percentage only 0 to 100.
  const struct {
    // The values to set have no leading 4, so position 0 here matches position 1 in the answer.
    std::vector<SInt16> set;
    std::vector<SInt16> after;
  } cases[] = {
      {{-1, -1, -1, -1}, {4, 0, 0, 1, 75}},
      {{1, 1, 0, 40}, {4, 1, 1, 0, 40}},
      {{5, -1, -1, 101}, {4, 1, 1, 0, 40}},
      {{0, 0, 3, 0}, {4, 0, 0, 1, 0}},
      {{-1, -1, -1, -7}, {4, 0, 0, 1, 0}},
      {{-1}, {4, 0, 0, 1, 0}},  // a shorter record leaves the rest
  };
  // All cases run on the same chart in order, so each expected list includes what earlier cases
  // stored. The refused 101, for instance, leaves the 40 of the case before it.
  for (const auto& c : cases) {
    SetOptionValues(chart, c.set);
    EXPECT_EQ(Options(chart), c.after);
  }
}

// The saved bytes go back as they were written; from a document of the
// other byte order the percentage is swapped.
TEST_F(TriangleTest, SavedOptionsComeBackInEitherByteOrder) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DTriangle);
  ASSERT_NE(chart, nullptr);
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  ASSERT_NE(saved, nullptr);
  // The six bytes are flipped, plot zero values, the spare byte, gap mode and then the two bytes
  // of the percentage, high byte first.
  ASSERT_EQ(GetHandleSize(saved), 6);
  EXPECT_EQ(
      std::vector<UInt8>(reinterpret_cast<UInt8*>(*saved), reinterpret_cast<UInt8*>(*saved) + 6),
      (std::vector<UInt8>{0, 0, 0, 1, 0, 75}));
  // Both cases must yield 40. Stored as 0, 40 it is read as it stands; stored as 40, 0 it would
  // read as 10240 unless the two bytes were swapped.
  const struct {
    bool swapped;
    UInt8 high, low;
  } cases[] = {{false, 0, 40}, {true, 40, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.swapped);
    ChartRecordHandle loaded = MakeSampleChart(kChartType3DTriangle);
    ASSERT_NE(loaded, nullptr);
    const UInt8 bytes[6] = {1, 1, 0, 0, c.high, c.low};
    // The handle from the save is reused as the document, so its size is already right and only
    // its bytes change.
    std::copy(bytes, bytes + 6, reinterpret_cast<UInt8*>(*saved));
    ChartDocumentSwapped = c.swapped;
    EXPECT_EQ(InitChartFromDocument(area(), saved, loaded), noErr);
    // The byte order flag is global, so it is reset before anything else can load under it.
    ChartDocumentSwapped = false;
    EXPECT_EQ(Options(loaded), (std::vector<SInt16>{4, 1, 1, 0, 40}));
  }
  DisposeHandle(saved);
}

// The prisms a drawing paints: three faces each, the front triangles only
// when the prisms have no depth, nothing for a value at the scale's minimum
// unless such values are plotted flat.
TEST_F(TriangleTest, PrismsPaintThreeFacesOrOnlyTheirFronts) {
  // Series 1 has a 0 in category 2, which is the scale's minimum. It is the single prism that the
  // default options leave out.
  const std::vector<std::vector<SInt16>> withZero = {
      {20, 0, 50, 30}, {40, 25, 60, 45}, {15, 50, 35, 55}};
  // Three series times four categories times three faces make 36. Without depth one face per prism
  // is left, 12; one missing prism takes away three, 33.
  const struct {
    const char* name;
    std::vector<SInt16> options;
    bool zero;
    size_t faces;
  } cases[] = {
      {"defaults", {-1, -1, -1, -1}, false, 36},
      {"no depth", {-1, -1, 0, 0}, false, 12},
      {"a value at the minimum", {-1, -1, -1, -1}, true, 33},
      {"plotted flat", {-1, 1, -1, -1}, true, 36},
      {"flipped", {1, -1, -1, -1}, false, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChartRecordHandle chart = Triangles(c.zero ? withZero : SampleRows());
    ASSERT_NE(chart, nullptr);
    SetOptionValues(chart, c.options);
    EXPECT_EQ(FacesOf([&] { Chart3DTriangleDrawSeries(area(), chart); }), c.faces);
  }
}

// A percentage outside 0 to 100 from a document cannot make the depth's
// divisor 0: it is held to the range when used.
TEST_F(TriangleTest, AStoredPercentageOutOfRangeStillGivesADepth) {
  for (const SInt16 percent : {SInt16(-100), SInt16(-250), SInt16(30000)}) {
    SCOPED_TRACE(percent);
    ChartRecordHandle chart = Triangles(SampleRows());
    ASSERT_NE(chart, nullptr);
    // The percentage is written straight into the record, because setting it through the options
    // message would refuse these values and leave the old one.
    ChartSet16(chart, chartrec::kTriangleSeriesPercent, percent);
    EXPECT_EQ(FacesOf([&] { Chart3DTriangleDrawSeries(area(), chart); }), 36u);
  }
}

// Seen from the front: the triangles of a series stand side by side and
// touch at their base corners; flipped, the apex is on the floor.
TEST_F(TriangleTest, FrontTrianglesTouchAtTheirBaseCornersAndFlipOntoTheirApex) {
  for (const bool flipped : {false, true}) {
    SCOPED_TRACE(flipped);
    ChartRecordHandle chart = Triangles({{50, 50, 50, 50}});
    ASSERT_NE(chart, nullptr);
    // The view has to be turned before the projection is read below, or the expected heights would
    // belong to another view.
    SeenFromTheFront(chart);
    SetOptionValues(chart, {SInt16(flipped ? 1 : 0)});
    const Chart3DProjection p = ProjectionOf(chart);
    const SInt16 floorV = ScreenOf(chart, p.xMin, p.yMin, p.zMin).v;
    const SInt16 valueV = ScreenOf(chart, p.xMin, p.yMin + HeightOf(chart, 50), p.zMin).v;
    // With one series, entry 1 is its front face, so the selection puts handles on the front
    // triangles and nowhere else.
    ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 1));
    const auto handles = HandlesOf([&] { (void)DrawChartSelection(area(), 0, 0, chart); });
    ASSERT_EQ(handles.size(), 12u);  // P0, P4, P2 of four triangles
    // Each triangle contributes three handles in a row: left base corner, apex, right base corner.
    // Triangle c therefore starts at handle 3 * c.
    for (size_t c = 0; c < 4; ++c) {
      const Point left = HandleCentre(handles[3 * c]);
      const Point apex = HandleCentre(handles[3 * c + 1]);
      const Point right = HandleCentre(handles[3 * c + 2]);
      EXPECT_EQ(left.v, flipped ? valueV : floorV);
      EXPECT_EQ(right.v, left.v);
      EXPECT_EQ(apex.v, flipped ? floorV : valueV);
      // The middle may fall between two pixels, so the apex may be one off.
      EXPECT_NEAR(apex.h, (left.h + right.h) / 2, 1);
      // The last triangle has no neighbour on its right to compare with.
      if (c + 1 < 4) {
        EXPECT_EQ(right.h, HandleCentre(handles[3 * (c + 1)]).h);
      }
    }
  }
}

// From the front the series' triangles lie over each other: the front
// series is met first, and the point's description names its category and
// series.
TEST_F(TriangleTest, HitsFindTheFrontSeriesFirstAndDescribeThePoint) {
  ChartRecordHandle chart = Triangles({{10, 50, 10, 10}, {10, 80, 10, 10}});
  ASSERT_NE(chart, nullptr);
  SeenFromTheFront(chart);
  ChartLabelOptionsArg labels;
  labels.labelShow = 7;  // category / series : value
  ASSERT_EQ(
      SendChartMessage(area(), kChartMsgSetLabelOptions, ChartMessageArg(&labels), nullptr, chart),
      noErr);
  const Chart3DProjection p = ProjectionOf(chart);
  // Four categories make slots a quarter of the width each. The middle of the second lies one and
  // a half slots in, which is 3/8.
  const Fixed middleOf2 = p.xMin + (p.xMax - p.xMin) * 3 / 8;
  // In category 2 the series reach 50 and 80. Height 20 lies inside both triangles and must answer
  // series 1 in front; 65 is above 50 but below 80, so series 2 shows; 95 is above both and hits
  // nothing.
  const struct {
    double height;
    SInt16 entry;
    const char* text;
  } cases[] = {{20, 1, "C2 / S1 : 50"}, {65, 2, "C2 / S2 : 80"}, {95, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const Point where = ScreenOf(chart, middleOf2, p.yMin + HeightOf(chart, c.height), p.zMin);
    World(160, 120);
    EXPECT_EQ(Chart3DTriangleHitSeries(area(), where, chart),
              c.entry == 0 ? 0 : ChartElementId(kChartElementSeries, c.entry));
    ChartPointQuery query;
    query.where = where;
    ASSERT_EQ(
        SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
        noErr);
    EXPECT_EQ(query.category, c.entry == 0 ? 0 : 2);
    EXPECT_EQ(query.series, c.entry);
    // The label is a Pascal string: its first byte is the length and the text starts at the
    // second.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(query.label + 1), query.label[0]), c.text);
  }
}

// Face codes: 0 sets all three faces of the series (and reads the front),
// 1 the front, 3 the right side, 4 and 5 the third face, 2 nothing.
TEST_F(TriangleTest, FaceCodeZeroSetsAllThreeFacesAndTwoNothing) {
  // The number is the series times 100 plus the face code, so 204 is code 4 of series 2. With
  // three series, the faces of series 2 are entries 2, 3 + 2 = 5 and 6 + 2 = 8.
  const struct {
    SInt32 number;
    std::vector<SInt16> entries;
  } cases[] = {{200, {2, 5, 8}}, {201, {2}}, {203, {5}}, {204, {8}},
               {205, {8}},       {202, {}},  {206, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    ChartRecordHandle chart = MakeSampleChart(kChartType3DTriangle);
    ASSERT_NE(chart, nullptr);
    Handle fills = GetChartSeriesFills(chart);
    const ChartFill red = Colour(0x0000FF);
    // The flag is cleared first, so finding it set afterwards proves that this call set it.
    ChartSetByte(chart, chartrec::kChartChanged, 0);
    const SInt32 answer =
        SetChartFill(area(), kChartElementSeries, c.number, kChartSetColor | 1, red, chart);
    EXPECT_EQ(answer != 0, !c.entries.empty());
    EXPECT_EQ(ChartGetByte(chart, chartrec::kChartChanged) != 0, !c.entries.empty());
    std::vector<SInt16> changed;
    // All nine entries are looked at, so a colour that landed on another series would be noticed
    // too.
    for (SInt16 e = 1; e <= 9; ++e)
      if (GetFillEntry(fills, e).color == red.color) changed.push_back(e);
    EXPECT_EQ(changed, c.entries);
  }
  ChartRecordHandle chart = MakeSampleChart(kChartType3DTriangle);
  ASSERT_NE(chart, nullptr);
  // Only the front entry gets this colour, so reading it back through code 0 shows which of the
  // three faces was read.
  SetFillEntry(GetChartSeriesFills(chart), 2, Colour(0x123456));
  ChartFill read;
  EXPECT_EQ(GetChartFill(area(), kChartElementSeries, 200, &read, chart), 1);
  EXPECT_EQ(read.color, 0x123456);
  // The third face is reported as 205 although setting accepts 204 as well.
  for (const auto& [entry, number] : {std::pair{2, 201}, {5, 203}, {8, 205}}) {
    ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, SInt16(entry)));
    SInt16 kind = 0;
    SInt32 reported = 0;
    EXPECT_EQ(GetChartSelection(area(), &kind, &reported, chart), noErr);
    EXPECT_EQ(reported, number);
  }
}

// No category or no series: the box is drawn and no data (nothing
// divides by the missing counts), and nothing is hit.
TEST_F(TriangleTest, WithoutCategoriesOrSeriesTheBoxIsDrawnWithoutData) {
  // An outer list with one empty row is a series without categories; an empty outer list has no
  // series at all. The spike chart has to pass the same cases.
  const struct {
    UInt8 type;
    std::vector<std::vector<SInt16>> rows;
  } cases[] = {{kChartType3DTriangle, {{}}},
               {kChartType3DTriangle, {}},
               {kChartType3DSpike, {{}}},
               {kChartType3DSpike, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    ChartRecordHandle chart = MakeChart(c.type, c.rows);
    ASSERT_NE(chart, nullptr);
    World(160, 120);
    // Clearing the log leaves only what the following DrawChart paints to be examined.
    platform::sim::ClearPortDrawLog(world_);
    EXPECT_EQ(DrawChart(area(), 1, 0, 0, chart), noErr);
    EXPECT_FALSE(platform::sim::PortDrawLog(world_).empty());  // the walls
    EXPECT_TRUE(Logged(platform::sim::DrawKind::kOval, kQDGrafVerbFill).empty());
    SInt32 id = -1;
    EXPECT_EQ(HitTestChart(area(), &id, Point{60, 80}, chart), noErr);
    EXPECT_NE(ChartElementKindOf(id), kChartElementSeries);
  }
}

TEST_F(TriangleTest, ThePrismsWithAFrontFaceSelectedMatchTheirGolden) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DTriangle);
  ASSERT_NE(chart, nullptr);
  ColourFaces(chart);
  // Entry 2 is the front face of series 2, so the image also fixes where that face's handles go.
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 2));
  ExpectChartAndSelectionGolden(chart, "triangle-3d-front-selected");
}

using TriangleDialogTest = Chart3DDialogTest;

TEST_F(TriangleDialogTest, AnAcceptedDialogTakesItsValuesAndACancelledOneNothing) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DTriangle);
  ASSERT_NE(chart, nullptr);
  std::map<std::string, SInt32> shown;
  Accept([&](hosttest::ScriptedFormToolkit::Record& r) {
    // The variables are copied before they are overwritten, so the copy holds what the dialog was
    // given from the chart.
    shown = r.longs;
    r.longs["vSerGap"] = 0;
    r.longs["vSerWidth"] = 1;
    r.longs["vSerVal"] = 40;
    r.longs["vFlip"] = 1;
    r.longs["vPlot"] = 1;
  });
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  // The whole map is compared, so the missing vSerWidth counts: in gap mode the set-up gives a
  // value to vSerGap alone of the two.
  EXPECT_EQ(shown, (std::map<std::string, SInt32>{
                       {"vSerGap", 1}, {"vSerVal", 75}, {"vFlip", 0}, {"vPlot", 0}}));
  EXPECT_EQ(ChartGetByte(chart, chartrec::kTriangleSeriesGapMode), 0);
  EXPECT_EQ(ChartGet16(chart, chartrec::kTriangleSeriesPercent), 40);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kTriangleFlipped), 1);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kTrianglePlotZeroValues), 1);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Dialog()->form, "ct_3DTriangleOptions");
  EXPECT_EQ(Dialog()->title, "3D Triangle Chart Options");
  // The percentage went to the dialog before its form was loaded.
  std::vector<std::string> order;
  // The host's call log is reduced to the form's load and the setting of vSerVal, whose order is
  // all that matters here.
  for (const hosttest::HostCall& call : host_->Calls())
    if (call.selector == 201 || (call.selector == 208 && call.Name() == "vSerVal"))
      order.push_back(call.selector == 201 ? "load" : "vSerVal");
  EXPECT_EQ(order, (std::vector<std::string>{"vSerVal", "load"}));
  // Cancelled: nothing is taken.
  Cancel();
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(ChartGet16(chart, chartrec::kTriangleSeriesPercent), 40);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kTriangleSeriesGapMode), 0);
}

}  // namespace
}  // namespace chart3d_triangle_test
