#include "chart/engine/types3d/Chart3DSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DDataTestSupport.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "platform/Memory.h"

namespace chart3d_surface_test {
namespace {

using chart::test::Chart3DDataTest;
using chart::test::Chart3DDialogTest;

// Three series over four categories: n = 3, so the side faces are entries
// 4 and 5 and the curtain entry 7.
constexpr SInt16 kSideOfStrip2 = 5;
constexpr SInt16 kCurtain = 7;

class SurfaceTest : public Chart3DDataTest {
 protected:
  ChartRecordHandle Surface(const std::vector<std::vector<SInt16>>& rows, UInt8 topsOnly) {
    ChartRecordHandle chart = MakeChart(kChartType3DSurface, rows);
    if (chart != nullptr) {
      ChartSetByte(chart, chartrec::kSurfaceTopsOnly, topsOnly);
      LayoutChart(area(), chart);
    }
    return chart;
  }
};

TEST_F(SurfaceTest, ANewSurfaceStandsOnTicksWithThreeFacesASeriesAndOnlyItsTops) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DSurface);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ChartRecordLength(chart), Size(940));
  EXPECT_EQ(ChartGetByte(chart, chartrec::kCategoriesOnTicks3D), 1);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSeriesOnTicks3D), 1);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSurfaceTopsOnly), 1);
  EXPECT_EQ(ChartGet32(chart, chartrec::kRecordVersion), 2);
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesFills(chart)), 9);
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesLines(chart)), 9);
  // No data labels: the command mask lacks their bit, and the label
  // messages are not served.
  EXPECT_EQ(GetChartCommandMask(area(), chart) & 0x02000000, 0);
  ChartPointQuery query;
  EXPECT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
      kChartErrNotHandled);
}

// The faces a drawing paints: 2 strips of 3 patches, then (unless only the
// tops are shown) a side face per strip and a curtain of 3 pieces.
TEST_F(SurfaceTest, ThreeSeriesOverFourCategoriesPaintTheirPatchesSidesAndCurtain) {
  const struct {
    UInt8 topsOnly;
    size_t faces;
  } cases[] = {{0, 6 + 2 + 3}, {1, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.topsOnly));
    ChartRecordHandle chart = Surface(SampleRows(), c.topsOnly);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(FacesOf([&] { Chart3DSurfaceDrawSeries(area(), chart); }), c.faces);
  }
}

// Seen from the front, the strips and the curtain lie over each other, so a
// point shows which face the hit walk meets first: the curtain, then the
// strips from the front. Series 1 stands at 50, series 2 at 80, series 3
// at 20: the curtain covers 0 to 50, strip 1 50 to 80, strip 2 20 to 80.
TEST_F(SurfaceTest, HitsFindTheCurtainFirstThenTheStripsFromTheFront) {
  const struct {
    UInt8 topsOnly;
    double height;
    SInt16 entry;
  } cases[] = {
      {0, 10, kCurtain}, {0, 30, kCurtain}, {0, 65, 1}, {0, 90, 0},
      {1, 10, 0},        {1, 30, 2},        {1, 65, 1}, {1, 90, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.topsOnly) + " at " + std::to_string(c.height));
    ChartRecordHandle chart =
        Surface({{50, 50, 50, 50}, {80, 80, 80, 80}, {20, 20, 20, 20}}, c.topsOnly);
    ASSERT_NE(chart, nullptr);
    SeenFromTheFront(chart);
    FixedScale(chart, 0, 100);
    const Chart3DProjection p = ProjectionOf(chart);
    const Fixed x = p.xMin + (p.xMax - p.xMin) / 6;  // inside the first patch
    const Point where = ScreenOf(chart, x, p.yMin + HeightOf(chart, c.height), p.zMin);
    World(160, 120);
    EXPECT_EQ(Chart3DSurfaceHitSeries(area(), where, chart),
              c.entry == 0 ? 0 : ChartElementId(kChartElementSeries, c.entry));
    // The chart's own hit test meets the data before the grids and walls.
    if (c.entry != 0) {
      EXPECT_EQ(HitAt(chart, where), ChartElementId(kChartElementSeries, c.entry));
    }
  }
}

// A face whose line entry is of kind 0 draws no outline into the hit region
// and cannot be hit.
TEST_F(SurfaceTest, AFaceWithoutALineCannotBeHit) {
  ChartRecordHandle chart = Surface({{50, 50, 50, 50}, {80, 80, 80, 80}, {20, 20, 20, 20}}, 0);
  ASSERT_NE(chart, nullptr);
  SeenFromTheFront(chart);
  FixedScale(chart, 0, 100);
  ChartLine none;
  none.fill.kind = 0;
  SetLineEntry(GetChartSeriesLines(chart), kCurtain, none);
  const Chart3DProjection p = ProjectionOf(chart);
  const Point where =
      ScreenOf(chart, p.xMin + (p.xMax - p.xMin) / 6, p.yMin + HeightOf(chart, 30), p.zMin);
  World(160, 120);
  // The curtain is passed over; strip 2 behind it covers the point.
  EXPECT_EQ(Chart3DSurfaceHitSeries(area(), where, chart), ChartElementId(kChartElementSeries, 2));
}

// Handles go on the selected face only: a patch or curtain piece gets its
// first two corners, the last one and a side face all four; the entries
// that belong to no strip draw none.
TEST_F(SurfaceTest, ASelectedFaceGetsHandlesOnItsCornersOnly) {
  const struct {
    SInt16 entry;
    size_t handles;
  } cases[] = {{1, 2 + 2 + 4}, {2, 8}, {kSideOfStrip2, 4}, {kCurtain, 8}, {3, 0}, {6, 0},
               {8, 0},         {9, 0}};
  ChartRecordHandle chart = Surface(SampleRows(), 0);
  ASSERT_NE(chart, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, c.entry));
    const auto handles = HandlesOf([&] { (void)DrawChartSelection(area(), 0, 0, chart); });
    EXPECT_EQ(handles.size(), c.handles);
  }
  // The side face's handles stand on its four corners at the right edge:
  // two on the floor, two at the last category's heights.
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, kSideOfStrip2));
  const auto handles = HandlesOf([&] { (void)DrawChartSelection(area(), 0, 0, chart); });
  ASSERT_EQ(handles.size(), 4u);
  const Chart3DProjection p = ProjectionOf(chart);
  const Fixed dz = (p.zMax - p.zMin) / 2;
  const Point floorFront = ScreenOf(chart, p.xMax, p.yMin, p.zMin + dz);
  const Point floorBack = ScreenOf(chart, p.xMax, p.yMin, p.zMin + 2 * dz);
  EXPECT_EQ(HandleCentre(handles[2]).h, floorBack.h);
  EXPECT_EQ(HandleCentre(handles[2]).v, floorBack.v);
  EXPECT_EQ(HandleCentre(handles[3]).h, floorFront.h);
  EXPECT_EQ(HandleCentre(handles[3]).v, floorFront.v);
}

// External codes: series x 100 + face code; 0 and 4 the top of strip i,
// 3 its side face, 1 the curtain; 2 nothing. The selection reports 4, 3, 1.
TEST_F(SurfaceTest, FaceCodesAddressTheTopsSidesAndCurtain) {
  const struct {
    SInt32 number;
    SInt16 entry;  // 0: nothing set
  } cases[] = {{101, kCurtain}, {303, 3 + 3}, {100, 1}, {204, 2}, {203, 5}, {202, 0}, {106, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    ChartRecordHandle chart = Surface(SampleRows(), 0);
    ASSERT_NE(chart, nullptr);
    Handle fills = GetChartSeriesFills(chart);
    std::vector<ChartFill> before;
    for (SInt16 e = 1; e <= 9; ++e) before.push_back(GetFillEntry(fills, e));
    const ChartFill red = Colour(0x0000FF);
    const SInt32 answer =
        SetChartFill(area(), kChartElementSeries, c.number, kChartSetColor | 1, red, chart);
    EXPECT_EQ(answer != 0, c.entry != 0);
    for (SInt16 e = 1; e <= 9; ++e) {
      const bool changed = GetFillEntry(fills, e).color != before[size_t(e - 1)].color;
      EXPECT_EQ(changed, e == c.entry) << "entry " << e;
    }
    if (c.entry != 0) {
      ChartFill read;
      EXPECT_EQ(GetChartFill(area(), kChartElementSeries, c.number, &read, chart), 1);
      EXPECT_EQ(read.color, red.color);
    }
  }
  ChartRecordHandle chart = Surface(SampleRows(), 0);
  ASSERT_NE(chart, nullptr);
  const struct {
    SInt16 entry;
    SInt32 number;
  } reported[] = {{1, 104}, {2, 204}, {kSideOfStrip2, 203}, {4, 103}, {kCurtain, 101}};
  for (const auto& r : reported) {
    ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, r.entry));
    SInt16 kind = 0;
    SInt32 number = 0;
    EXPECT_EQ(GetChartSelection(area(), &kind, &number, chart), noErr);
    EXPECT_EQ(kind, kChartElementSeries);
    EXPECT_EQ(number, r.number) << "entry " << r.entry;
  }
}

TEST_F(SurfaceTest, OneSeriesOrOneCategoryCannotBeASurface) {
  const struct {
    std::vector<std::vector<SInt16>> rows;
    OSErr error;
  } cases[] = {{{{10, 20, 30}}, kChartErrTooFewSeries},
               {{{10}, {20}}, kChartErrTooFewCategories},
               {{{10}}, kChartErrTooFewCategories}};
  for (const auto& c : cases) {
    OSErr made = noErr;
    EXPECT_EQ(MakeChart(kChartType3DSurface, c.rows, Rect{0, 0, 120, 160}, &made), nullptr);
    EXPECT_EQ(made, c.error);
    // A triangle chart over the same data keeps its type.
    ChartRecordHandle chart = MakeChart(kChartType3DTriangle, c.rows);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(ChangeChartType(area(), kChartType3DSurface, chart), c.error);
    EXPECT_EQ(GetChartType(chart), kChartType3DTriangle);
  }
  // New data is held to the same minimum, the chart keeping its own.
  ChartRecordHandle chart = MakeSampleChart(kChartType3DSurface);
  ASSERT_NE(chart, nullptr);
  ChartSetDataArg one = Data({{1, 2, 3, 4}});
  EXPECT_EQ(SetChartData(area(), one.series, one.categories, one.seriesTitles, chart),
            kChartErrTooFewSeries);
  EXPECT_EQ(ChartValueTableCount(GetChartSeriesTitles(chart)), 3);
  DisposeChartLabelTable(area(), &one.series);
  DisposeChartValueTable(area(), &one.categories);
  DisposeChartValueTable(area(), &one.seriesTitles);
}

// A document may hold a surface over fewer series or categories than a new
// one needs: it draws its box and no data, and nothing divides by the
// missing intervals.
TEST_F(SurfaceTest, ASurfaceWithoutTwoSeriesAndTwoCategoriesDrawsNoData) {
  for (const auto& rows :
       std::vector<std::vector<std::vector<SInt16>>>{{{10, 20, 30}}, {{10}, {20}}, {}}) {
    ChartRecordHandle chart = MakeChart(kChartType3DTriangle, rows);
    ASSERT_NE(chart, nullptr);
    ChartSetByte(chart, chartrec::kChartType, kChartType3DSurface);
    ASSERT_EQ(SetChartRecordLength(chart, chartrec::kSurfaceRecordLength), noErr);
    ChartSetByte(chart, chartrec::kSurfaceTopsOnly, 0);
    LayoutChart(area(), chart);
    EXPECT_EQ(FacesOf([&] { Chart3DSurfaceDrawSeries(area(), chart); }), 0u);
    World(160, 120);
    EXPECT_EQ(Chart3DSurfaceHitSeries(area(), Point{60, 80}, chart), 0);
  }
}

TEST_F(SurfaceTest, TheOptionRecordAndTheSavedBytesCarryTopsOnly) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DSurface);
  ASSERT_NE(chart, nullptr);
  Handle options = GetChartOptions(area(), chart);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(OptionValues(options), (std::vector<SInt16>{1, 1}));
  DisposeHandle(options);
  // -1 leaves the option; any other value at or above 0 sets it to whether
  // it is non-zero.
  const struct {
    SInt16 value;
    UInt8 tops;
  } sets[] = {{0, 0}, {-1, 0}, {7, 1}, {-5, 1}};
  for (const auto& s : sets) {
    Handle h = Chart3DNewOptionRecord(&s.value, 1);
    ASSERT_NE(h, nullptr);
    SetChartOptions(area(), h, chart);
    DisposeHandle(h);
    EXPECT_EQ(ChartGetByte(chart, chartrec::kSurfaceTopsOnly), s.tops) << s.value;
  }
  // Saved: the two bytes; loading them back puts them in place.
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(GetHandleSize(saved), 2);
  EXPECT_EQ(UInt8((*saved)[1]), 1);
  (*saved)[1] = 0;
  ChartRecordHandle copy = MakeSampleChart(kChartType3DSurface);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(InitChartFromDocument(area(), saved, copy), noErr);
  EXPECT_EQ(ChartGetByte(copy, chartrec::kSurfaceTopsOnly), 0);
  DisposeHandle(saved);
}

// A record of version 0 held one face a series: loading it gives three,
// the tops' styles copied to the curtain's entries.
TEST_F(SurfaceTest, AnOlderRecordGetsItsFaceTablesWidenedOnLoading) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DSurface);
  ASSERT_NE(chart, nullptr);
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);
  ASSERT_EQ(SetFillTableCount(area(), 3, fills), noErr);
  ASSERT_EQ(SetLineTableCount(area(), 3, lines), noErr);
  for (SInt16 e = 1; e <= 3; ++e) {
    SetFillEntry(fills, e, Colour(0x10 * e));
    ChartLine line;
    line.width = SInt16(512 * e);
    SetLineEntry(lines, e, line);
  }
  ChartSet32(chart, chartrec::kRecordVersion, 0);
  Handle saved = NewHandleClear(2);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(InitChartFromDocument(area(), saved, chart), noErr);
  DisposeHandle(saved);
  EXPECT_EQ(ChartGet32(chart, chartrec::kRecordVersion), 2);
  ASSERT_EQ(ChartAttributeCount(fills), 9);
  ASSERT_EQ(ChartAttributeCount(lines), 9);
  for (SInt16 e = 1; e <= 3; ++e) {
    EXPECT_EQ(GetFillEntry(fills, SInt16(6 + e)).color, 0x10 * e);
    EXPECT_EQ(GetLineEntry(lines, SInt16(6 + e)).width, 512 * e);
  }
}

// A series whose values lie at or below scaleMin lies flat on the floor:
// the curtain hanging from it has no height. A value far above the scale
// rises above the box (only the clip to totalRect limits it) and still
// projects to a point above it rather than wrapping round.
TEST_F(SurfaceTest, ASeriesAtTheMinimumLiesOnTheFloorAndATallValueRisesAboveTheBox) {
  ChartRecordHandle chart = Surface({{-5, 0, 0, -3}, {10, 30000, 10, 10}}, 0);
  ASSERT_NE(chart, nullptr);
  FixedScale(chart, 0, 100);
  const SInt16 curtain = 2 * 2 + 1;
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, curtain));
  const std::vector<Rect> handles =
      HandlesOf([&] { (void)DrawChartSelection(area(), 0, 0, chart); });
  ASSERT_EQ(handles.size(), 8u);  // F, T of three pieces, then T and F of the last
  for (size_t i = 0; i + 1 < handles.size(); i += 2) {
    const size_t floor = i < 6 ? i : i + 1;
    const size_t top = i < 6 ? i + 1 : i;
    EXPECT_EQ(HandleCentre(handles[top]).v, HandleCentre(handles[floor]).v) << i;
    EXPECT_EQ(HandleCentre(handles[top]).h, HandleCentre(handles[floor]).h) << i;
  }
  // Strip 1's second patch starts at category 2, where series 2 stands at
  // 30000: that corner is far above the box's top, not below it.
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 1));
  const std::vector<Rect> patch = HandlesOf([&] { (void)DrawChartSelection(area(), 0, 0, chart); });
  ASSERT_EQ(patch.size(), 8u);
  const Chart3DProjection p = ProjectionOf(chart);
  const SInt16 boxTop = ScreenOf(chart, p.xMin, p.yMax, p.zMin).v;
  const SInt16 tall = HandleCentre(patch[3]).v;  // A of category 2
  EXPECT_LT(tall, boxTop - 1000);
  EXPECT_GT(tall, -9000);
}

TEST_F(SurfaceTest, TheSurfaceWithItsSidesAndTheCurtainSelectedMatchesItsGolden) {
  ChartRecordHandle chart = Surface(SampleRows(), 0);
  ASSERT_NE(chart, nullptr);
  ColourFaces(chart);
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, kCurtain));
  ExpectChartAndSelectionGolden(chart, "surface-3d-curtain-selected");
}

using SurfaceDialogTest = Chart3DDialogTest;

TEST_F(SurfaceDialogTest, AnAcceptedDialogSetsTopsOnlyAndACancelledOneNothing) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DSurface);
  ASSERT_NE(chart, nullptr);
  // A person unticks "vTops" and accepts.
  SInt32 shown = -1;
  Accept([&](hosttest::ScriptedFormToolkit::Record& r) {
    shown = r.longs["vTops"];
    r.longs["vTops"] = 0;
  });
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSurfaceTopsOnly), 0);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Dialog()->form, "ct_3DSurfaceOptions");
  EXPECT_EQ(Dialog()->title, "3D Surface Chart Options");
  EXPECT_TRUE(Dialog()->disposed);
  // Cancelled after a change: nothing is taken.
  Cancel();
  ChartSetByte(chart, chartrec::kChartChanged, 0);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSurfaceTopsOnly), 0);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kChartChanged), 0);
  // Accepted with the values as loaded (the daemon's answer): unchanged.
  Accept();
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSurfaceTopsOnly), 0);
}

// A host that runs a pass without ending it or naming an object clicked
// did not serve the pass: after three such passes in a row the dialog
// ends as cancelled instead of asking for ever.
TEST_F(SurfaceDialogTest, APassTheHostDoesNotServeEndsTheDialogCancelled) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DSurface);
  ASSERT_NE(chart, nullptr);
  int passes = 0;
  host_->On(203, [&](HostParamBlock*) { ++passes; });
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSurfaceTopsOnly), 1);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_TRUE(Dialog()->disposed);
}

}  // namespace
}  // namespace chart3d_surface_test
