#include "chart/engine/types3d/Chart3DArea.h"

#include <gtest/gtest.h>

#include <vector>

#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DColumnsTestSupport.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "platform/Memory.h"

namespace chart3darea_test {

using namespace chart::test;

class Chart3DAreaTest : public Chart3DBoxTest {
 protected:
  SInt16 Probe(ChartRecordHandle chart, Point where) {
    SInt16 entry = 0;
    Chart3DAreaGeometry(area(), kChart3DModeProbe, where, &entry, nullptr, chart);
    return entry;
  }
  // The slab of series s at the defaults, front and back in the depth.
  std::pair<double, double> Slab(ChartRecordHandle chart, SInt16 s) {
    const Chart3DProjection p = Projection(chart);
    const double dz =
        Px(p.zMax - p.zMin) / double(ChartValueTableCount(GetChartSeriesTitles(chart)));
    const double t = dz / 1.75, z0 = Px(p.zMin) + (s - 1) * dz + (dz - t) / 2;
    return {z0, z0 + t};
  }
  double XOf(ChartRecordHandle chart, double c) {
    const Chart3DProjection p = Projection(chart);
    const double n = double(ChartValueTableCount(GetChartCategories(chart)));
    return Px(p.xMin) + (c - 1) * Px(p.xMax - p.xMin) / (n - 1);
  }
};

// Two categories: the front runs from the left wall to the right edge under
// a straight top edge, the top is one piece, the end closes it at the
// right; the left end is never drawn. A value above the scale rises out of
// the box.
TEST_F(Chart3DAreaTest, TheSlabRunsFromTheLeftWallToTheRightEdge) {
  struct Case {
    const char* what;
    std::vector<SInt16> values;
  };
  for (const Case& k : {Case{"inside the box", {30, 60}}, Case{"above the scale", {30, 150}}}) {
    SCOPED_TRACE(k.what);
    ChartRecordHandle chart = MakeChart(kChartType3DArea, {k.values}, Rect{0, 0, 300, 400});
    ASSERT_NE(chart, nullptr);
    FixScale(chart, 0, 100);
    const auto [z0, z1] = Slab(chart, 1);
    const double y1 = HeightOf(chart, k.values[0]), y2 = HeightOf(chart, k.values[1]);
    const double floor = Px(Projection(chart).yMin);
    const double xl = XOf(chart, 1), xr = XOf(chart, 2);
    // The front near both ends and high up under the top edge at the right.
    EXPECT_EQ(Probe(chart, Screen(chart, xl + 2, (floor + y1) / 2, z0)), 1);
    EXPECT_EQ(Probe(chart, Screen(chart, xr - 2, (floor + y2) / 2, z0)), 1);
    EXPECT_EQ(Probe(chart, Screen(chart, xr - 2, y2 - 3, z0)), 1);
    // The top, one piece (seen from above only while it rises gently: a
    // steep one turns away behind the front), and the end.
    if (k.values[1] <= 100) {
      EXPECT_EQ(Probe(chart, Screen(chart, (xl + xr) / 2, (y1 + y2) / 2, (z0 + z1) / 2)), 2);
    }
    EXPECT_EQ(Probe(chart, Screen(chart, xr, (floor + y2) / 2, (z0 + z1) / 2)), 3);
    // Left of the wall nothing.
    EXPECT_EQ(Probe(chart, Screen(chart, xl - 4, (floor + y1) / 2, z0)), 0);
  }
}

// Values at or below the minimum lie on the floor: the top there is flat.
TEST_F(Chart3DAreaTest, ValuesAtOrBelowTheMinimumLieOnTheFloor) {
  ChartRecordHandle chart = MakeChart(kChartType3DArea, {{-10, 0, 40}}, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  FixScale(chart, 0, 100);
  const auto [z0, z1] = Slab(chart, 1);
  const double floor = Px(Projection(chart).yMin);
  EXPECT_EQ(Probe(chart, Screen(chart, (XOf(chart, 1) + XOf(chart, 2)) / 2, floor, (z0 + z1) / 2)),
            2);
}

// Mode 1 marks the selected face alone: the top's handles at the front and
// back point of every category.
TEST_F(Chart3DAreaTest, TheSelectedTopShowsHandlesAtEveryCategory) {
  ChartRecordHandle chart =
      MakeChart(kChartType3DArea, {{20, 50, 30}, {40, 10, 60}}, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  World(400, 300);
  SInt16 entry = 2 + 2;  // the top of series 2
  Chart3DAreaGeometry(area(), kChart3DModeHandles, Point{0, 0}, &entry, nullptr, chart);
  const auto [z0, z1] = Slab(chart, 2);
  const double values[3] = {40, 10, 60};
  for (SInt16 c = 1; c <= 3; ++c) {
    SCOPED_TRACE(c);
    for (double z : {z0, z1}) {
      const Point q = Screen(chart, XOf(chart, c), HeightOf(chart, values[c - 1]), z);
      EXPECT_TRUE(Ink(q.h, q.v)) << q.h << "," << q.v;
    }
  }
  // Not the end's lower corners.
  const Point q = Screen(chart, XOf(chart, 3), Px(Projection(chart).yMin), z1);
  EXPECT_FALSE(Ink(q.h, q.v));
}

// Face codes when setting fills: 0 all three faces and the legend entry of
// the front, 1 front, 3 end, 4 top, 2 nothing; a selected entry alone.
TEST_F(Chart3DAreaTest, FaceCodesChooseTheFacesAFillGoesTo) {
  struct Case {
    const char* what;
    SInt32 code;                // series 1's face code
    std::vector<bool> changed;  // entries 1 to 6 (n = 2)
    bool legend;                // legend entry 1
  };
  const std::vector<Case> cases = {
      {"0: every face", 100, {true, false, true, false, true, false}, true},
      {"1: the front", 101, {true, false, false, false, false, false}, true},
      {"3: the end", 103, {false, false, false, false, true, false}, false},
      {"4: the top", 104, {false, false, true, false, false, false}, false},
      {"2: nothing", 102, {false, false, false, false, false, false}, false},
  };
  ChartFill red;
  red.kind = 1;
  red.color = 0x0000FF;
  red.value = 10000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ChartRecordHandle chart = MakeChart(kChartType3DArea, {{20, 50}, {40, 10}});
    ASSERT_NE(chart, nullptr);
    SetChartFill(area(), kChartElementSeries, k.code, kChartSetPattern | kChartSetColor, red,
                 chart);
    for (SInt16 e = 1; e <= 6; ++e)
      EXPECT_EQ(GetFillEntry(GetChartSeriesFills(chart), e).color == red.color, k.changed[e - 1])
          << e;
    EXPECT_EQ(GetLegendEntry(GetChartLegendEntries(chart), 1).swatch.color == red.color, k.legend);
    // Reading: 0 and 1 the front, 3 the end, 4 the top, 2 nothing.
    ChartFill got;
    EXPECT_EQ(GetChartFill(area(), kChartElementSeries, 104, &got, chart), 1);
    EXPECT_EQ(got.color == red.color, bool(k.changed[2]));
    EXPECT_EQ(GetChartFill(area(), kChartElementSeries, 100, &got, chart), 1);
    EXPECT_EQ(got.color == red.color, bool(k.changed[0]));
    EXPECT_EQ(GetChartFill(area(), kChartElementSeries, 102, &got, chart), 0);
  }
}

// Without memory for the front's points the fronts are neither drawn nor
// tested; the tops and ends still are.
TEST_F(Chart3DAreaTest, WithoutTheFrontsPointsTheTopAndEndRemain) {
  ChartRecordHandle chart = MakeChart(kChartType3DArea, {{30, 60}}, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  FixScale(chart, 0, 100);
  const auto [z0, z1] = Slab(chart, 1);
  const double floor = Px(Projection(chart).yMin), y2 = HeightOf(chart, 60);
  const Point front = Screen(chart, XOf(chart, 2) - 2, (floor + y2) / 2, z0);
  const Point end = Screen(chart, XOf(chart, 2), (floor + y2) / 2, (z0 + z1) / 2);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(Probe(chart, front), 0);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(Probe(chart, end), 3);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(Probe(chart, front), 1);
}

// The three types' command masks: the 3D mask, the line and area without
// the chart-wide bit 0x02000000.
TEST_F(Chart3DAreaTest, TheCommandMasksLeaveOutWhatTheTypeServesNot) {
  for (const auto& [type, mask] : {std::pair{kChartType3DColumn, SInt32(0x02BFF800)},
                                   std::pair{kChartType3DLine, SInt32(0x00BFF800)},
                                   std::pair{kChartType3DArea, SInt32(0x00BFF800)}}) {
    SCOPED_TRACE(int(type));
    ChartRecordHandle chart = MakeSampleChart(type);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(GetChartCommandMask(area(), chart), mask);
  }
}

TEST_F(Chart3DAreaTest, GoldenAtTheDefaultViewWithASelectedFront) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DArea);
  ASSERT_NE(chart, nullptr);
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 2));
  PaintFaces(chart, {1, 4, 3});
  ExpectChartGoldenWithSelection(chart, "area3d-default-selected");
}

}  // namespace chart3darea_test
