#include "chart/engine/types3d/Chart3DLine.h"

#include <gtest/gtest.h>

#include <vector>

#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DColumnsTestSupport.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "platform/FixedMath.h"

namespace chart3dline_test {

using namespace chart::test;

class Chart3DLineTest : public Chart3DBoxTest {
 protected:
  SInt16 Probe(ChartRecordHandle chart, Point where) {
    SInt16 entry = 0;
    Chart3DLineGeometry(area(), kChart3DModeProbe, where, &entry, nullptr, chart);
    return entry;
  }
  // The ribbon of series s (1-based) at the defaults: its slot's middle in
  // the depth, and the centre of category c's slot across.
  double RibbonZ(ChartRecordHandle chart, SInt16 s) {
    const Chart3DProjection p = Projection(chart);
    const double dz =
        Px(p.zMax - p.zMin) / double(ChartValueTableCount(GetChartSeriesTitles(chart)));
    return Px(p.zMin) + (s - 1) * dz + dz / 2;
  }
  double SlotCentre(ChartRecordHandle chart, SInt16 c) {
    const Chart3DProjection p = Projection(chart);
    const double dx = Px(p.xMax - p.xMin) / double(ChartValueTableCount(GetChartCategories(chart)));
    return Px(p.xMin) + (c - 1) * dx + dx / 2;
  }
  // The point a fraction t of the way from category c to c + 1 on the
  // ribbon of series s, at the values given.
  Point Along(ChartRecordHandle chart, SInt16 s, SInt16 c, double t, double fromValue,
              double toValue) {
    const double x =
        SlotCentre(chart, c) + t * (SlotCentre(chart, SInt16(c + 1)) - SlotCentre(chart, c));
    const double y =
        HeightOf(chart, fromValue) + t * (HeightOf(chart, toValue) - HeightOf(chart, fromValue));
    return Screen(chart, x, y, RibbonZ(chart, s));
  }
};

TEST_F(Chart3DLineTest, ClippingKeepsTheSegmentInsideTheBand) {
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    bool kept;
    double ox1, oy1, ox2, oy2;
  };
  // The band from 0 to 100.
  const std::vector<Case> cases = {
      {"inside: unchanged", 0, 10, 40, 90, true, 0, 10, 40, 90},
      {"wholly above: gone", 0, 110, 40, 150, false, 0, 0, 0, 0},
      {"wholly below: gone", 0, -1, 40, -20, false, 0, 0, 0, 0},
      {"leaving at the top", 0, 50, 40, 150, true, 0, 50, 20, 100},
      {"coming in from above", 0, 150, 40, 50, true, 20, 100, 40, 50},
      {"through the floor", 0, 50, 40, -50, true, 0, 50, 20, 0},
      {"across the whole band", 0, 150, 40, -50, true, 10, 100, 30, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fixed x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const bool kept = Chart3DClipSegment(area(), X2Fix(k.x1), X2Fix(k.y1), X2Fix(k.x2), X2Fix(k.y2),
                                         X2Fix(100), X2Fix(0), &x1, &y1, &x2, &y2);
    EXPECT_EQ(kept, k.kept);
    if (!kept) continue;
    EXPECT_NEAR(Fix2X(x1), k.ox1, 0.001);
    EXPECT_NEAR(Fix2X(y1), k.oy1, 0.001);
    EXPECT_NEAR(Fix2X(x2), k.ox2, 0.001);
    EXPECT_NEAR(Fix2X(y2), k.oy2, 0.001);
  }
}

// Two categories and one series: one segment from the first slot's centre
// to the second's; nothing left of the first centre or right of the last.
TEST_F(Chart3DLineTest, TwoCategoriesMakeOneSegmentBetweenTheSlotCentres) {
  ChartRecordHandle chart = MakeChart(kChartType3DLine, {{30, 60}}, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(Probe(chart, Along(chart, 1, 1, 0.5, 30, 60)), 1);
  EXPECT_EQ(Probe(chart, Along(chart, 1, 1, 0.05, 30, 60)), 1);
  EXPECT_EQ(Probe(chart, Along(chart, 1, 1, -0.3, 30, 60)), 0);
  EXPECT_EQ(Probe(chart, Along(chart, 1, 1, 1.3, 30, 60)), 0);
}

// A value above the scale cuts its neighbours' segments at the box's top;
// a segment wholly above the box is gone; values at or below the minimum
// lie on the floor.
TEST_F(Chart3DLineTest, TheRibbonIsCutAtTheTopAndLiesOnTheFloorBelowTheMinimum) {
  ChartRecordHandle chart = MakeChart(kChartType3DLine, {{50, 200, 250, 50}}, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  FixScale(chart, 0, 100);
  const double top = Px(Projection(chart).yMax);
  // From 50 up to 200: kept to a third of the way (where it meets the top).
  EXPECT_EQ(Probe(chart, Along(chart, 1, 1, 0.2, 50, 200)), 1);
  EXPECT_EQ(Probe(chart, Along(chart, 1, 1, 0.6, 50, 200)), 0);
  // From 200 to 250: wholly above, gone; at the top edge nothing either.
  EXPECT_EQ(Probe(chart, Along(chart, 1, 2, 0.5, 200, 250)), 0);
  EXPECT_EQ(Probe(chart, Screen(chart, SlotCentre(chart, 2) + 1, top - 2, RibbonZ(chart, 1))), 0);
  // At or below the minimum: on the floor.
  ChartRecordHandle low = MakeChart(kChartType3DLine, {{-20, 0, 40}}, Rect{0, 0, 300, 400});
  ASSERT_NE(low, nullptr);
  FixScale(low, 0, 100);
  const double floor = Px(Projection(low).yMin);
  const Point onFloor =
      Screen(low, (SlotCentre(low, 1) + SlotCentre(low, 2)) / 2, floor, RibbonZ(low, 1));
  EXPECT_EQ(Probe(low, onFloor), 1);
}

// The front series is met first; the ribbons are 1 / 1.75 of their slots.
TEST_F(Chart3DLineTest, HitsMeetTheFrontSeriesFirst) {
  ChartRecordHandle chart =
      MakeChart(kChartType3DLine, {{40, 40, 40}, {40, 40, 40}}, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  const Chart3DProjection p = Projection(chart);
  const double dz = Px(p.zMax - p.zMin) / 2, t = dz / 1.75;
  const double y = HeightOf(chart, 40), x = SlotCentre(chart, 2);
  // Inside each ribbon, near its edges; in the gap between them nothing.
  EXPECT_EQ(Probe(chart, Screen(chart, x, y, (dz - t) / 2 + t * 0.1)), 1);
  EXPECT_EQ(Probe(chart, Screen(chart, x, y, (dz - t) / 2 + t * 0.9)), 1);
  EXPECT_EQ(Probe(chart, Screen(chart, x, y, dz + (dz - t) / 2 + t * 0.5)), 2);
  EXPECT_EQ(Probe(chart, Screen(chart, x, y, dz)), 0);
}

// A selected series shows handles at the start edge of every segment and at
// all four corners of the last one.
TEST_F(Chart3DLineTest, TheSelectedSeriesShowsHandlesOnItsSegments) {
  ChartRecordHandle chart = MakeChart(kChartType3DLine, {{20, 50, 30}}, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  World(400, 300);
  SInt16 entry = 1;
  Chart3DLineGeometry(area(), kChart3DModeHandles, Point{0, 0}, &entry, nullptr, chart);
  const Chart3DProjection p = Projection(chart);
  const double t = Px(p.zMax - p.zMin) / 1.75, z0 = Px(p.zMin) + (Px(p.zMax - p.zMin) - t) / 2;
  const double values[3] = {20, 50, 30};
  for (SInt16 c = 1; c <= 3; ++c) {
    SCOPED_TRACE(c);
    for (double z : {z0, z0 + t}) {
      const Point q = Screen(chart, SlotCentre(chart, c), HeightOf(chart, values[c - 1]), z);
      EXPECT_TRUE(Ink(q.h, q.v)) << q.h << "," << q.v;
    }
  }
}

// One face per series: codes 0 and 4 style the ribbon, others nothing;
// the selection reads back as code 4.
TEST_F(Chart3DLineTest, TheRibbonTakesCodesZeroAndFourAlone) {
  ChartFill red;
  red.kind = 1;
  red.color = 0x0000FF;
  red.value = 10000;
  for (const auto& [number, taken] :
       {std::pair{200, true}, std::pair{204, true}, std::pair{201, false}, std::pair{203, false}}) {
    SCOPED_TRACE(number);
    ChartRecordHandle chart = MakeChart(kChartType3DLine, {{20, 50}, {40, 10}});
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(SetChartFill(area(), kChartElementSeries, number, kChartSetPattern | kChartSetColor,
                           red, chart) != 0,
              taken);
    EXPECT_EQ(GetFillEntry(GetChartSeriesFills(chart), 2).color == red.color, taken);
    EXPECT_EQ(GetFillEntry(GetChartSeriesFills(chart), 1).color == red.color, false);
    ChartFill got;
    EXPECT_EQ(GetChartFill(area(), kChartElementSeries, number, &got, chart), taken ? 1 : 0);
  }
  ChartRecordHandle chart = MakeSampleChart(kChartType3DLine);
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 2));
  SInt16 kind = 0;
  SInt32 number = 0;
  EXPECT_EQ(GetChartSelection(area(), &kind, &number, chart), noErr);
  EXPECT_EQ(number, 204);
  // The line type describes no points.
  ChartPointQuery query;
  EXPECT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
      kChartErrNotHandled);
}

TEST_F(Chart3DLineTest, FewerThanTwoCategoriesAreRefused) {
  OSErr err = noErr;
  EXPECT_EQ(MakeChart(kChartType3DLine, {{10}}, Rect{0, 0, 120, 160}, &err), nullptr);
  EXPECT_EQ(err, kChartErrTooFewCategories);
  // A 3D column chart over one category does not become a 3D line chart.
  ChartRecordHandle column = MakeChart(kChartType3DColumn, {{10}, {20}});
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(ChangeChartType(area(), kChartType3DLine, column), kChartErrTooFewCategories);
  EXPECT_EQ(GetChartType(column), kChartType3DColumn);
  // New data of one category are refused and the old stay.
  ChartRecordHandle line = MakeSampleChart(kChartType3DLine);
  ASSERT_NE(line, nullptr);
  ChartSetDataArg data = Data({{5}, {6}});
  EXPECT_EQ(SetChartData(area(), data.series, data.categories, data.seriesTitles, line),
            kChartErrTooFewCategories);
  EXPECT_EQ(ChartValueTableCount(GetChartCategories(line)), 4);
  DisposeChartLabelTable(area(), &data.series);
  DisposeChartValueTable(area(), &data.categories);
  DisposeChartValueTable(area(), &data.seriesTitles);
}

// The option record, the defaults and the saved tail in both byte orders.
TEST_F(Chart3DLineTest, OptionsAreTakenOneByOneAndComeBackFromDocuments) {
  struct Case {
    const char* what;
    std::vector<SInt16> set, expected;
  };
  const std::vector<Case> cases = {
      {"the defaults", {}, {1, 75}},
      {"both taken", {0, 30}, {0, 30}},
      {"a negative mode and a percentage out of range leave them", {-1, 101}, {1, 75}},
      {"a mode is a flag", {4, -2}, {1, 75}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ChartRecordHandle chart = MakeSampleChart(kChartType3DLine);
    ASSERT_NE(chart, nullptr);
    if (!k.set.empty()) {
      Handle h = Chart3DNewOptionRecord(k.set.data(), SInt16(k.set.size()));
      SetChartOptions(area(), h, chart);
      DisposeHandle(h);
    }
    Handle got = GetChartOptions(area(), chart);
    SInt16 v[2] = {-9, -9};
    Chart3DReadOptionRecord(got, v, 2);
    DisposeHandle(got);
    EXPECT_EQ((std::vector<SInt16>{v[0], v[1]}), k.expected);
  }
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    ChartRecordHandle source = MakeSampleChart(kChartType3DLine);
    const SInt16 set[2] = {0, 40};
    Handle h = Chart3DNewOptionRecord(set, 2);
    SetChartOptions(area(), h, source);
    DisposeHandle(h);
    Handle saved = nullptr;
    ASSERT_EQ(SaveChartTypeOptions(area(), &saved, source), noErr);
    ASSERT_EQ(GetHandleSize(saved), 4);
    if (swapped) SwapTail16(saved, {2});
    ChartRecordHandle loaded = MakeSampleChart(kChartType3DLine);
    ChartDocumentSwapped = swapped;
    EXPECT_EQ(InitChartFromDocument(area(), saved, loaded), noErr);
    ChartDocumentSwapped = false;
    DisposeHandle(saved);
    EXPECT_EQ(ChartGetByte(loaded, chart3dline::kSeriesGapMode), 0);
    EXPECT_EQ(ChartGet16(loaded, chart3dline::kSeriesPercent), 40);
  }
}

TEST_F(Chart3DLineTest, GoldenAtTheDefaultViewWithASelectedRibbon) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DLine);
  ASSERT_NE(chart, nullptr);
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 2));
  PaintFaces(chart, {4});
  ExpectChartGoldenWithSelection(chart, "line3d-default-selected");
}

}  // namespace chart3dline_test
