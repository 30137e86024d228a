#include "chart/engine/types3d/Chart3DColumn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DColumnsTestSupport.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DTestSupport.h"
#include "platform/FixedMath.h"
#include "platform/draw/QuickDraw.h"

namespace chart3dcolumn_test {

using namespace chart::test;

class Chart3DColumnTest : public Chart3DBoxTest {
 protected:
  SInt16 Probe(ChartRecordHandle chart, Point where, Chart3DHitInfo* info = nullptr) {
    SInt16 entry = 0;
    Chart3DColumnGeometry(area(), kChart3DModeProbe, where, &entry, info, chart);
    return entry;
  }
  void SetOptions(ChartRecordHandle chart, std::vector<SInt16> values) {
    Handle h = Chart3DNewOptionRecord(values.data(), SInt16(values.size()));
    ASSERT_NE(h, nullptr);
    SetChartOptions(area(), h, chart);
    DisposeHandle(h);
  }
  std::vector<SInt16> Options(ChartRecordHandle chart) {
    Handle h = GetChartOptions(area(), chart);
    std::vector<SInt16> v;
    if (h == nullptr) return v;
    SInt16 got[chart3dcolumn::kOptionCount];
    Chart3DReadOptionRecord(h, got, chart3dcolumn::kOptionCount);
    v.assign(got, got + chart3dcolumn::kOptionCount);
    DisposeHandle(h);
    return v;
  }
  // The model box of column (c, s) as the type's Part gives it, in pixels.
  struct Column {
    double x0, x1, z0, z1, lower, upper;
  };
  Column ColumnOf(ChartRecordHandle chart, SInt16 c, SInt16 s, double value,
                  double widthShare = 1 / 1.75) {
    const Chart3DProjection p = Projection(chart);
    const double categories = double(ChartValueTableCount(GetChartCategories(chart)));
    const double n = double(ChartValueTableCount(GetChartSeriesTitles(chart)));
    const double dx = Px(p.xMax - p.xMin) / categories, dz = Px(p.zMax - p.zMin) / n;
    const double w = dx * widthShare, d = dz / 1.75;
    Column col;
    col.x0 = Px(p.xMin) + (c - 1) * dx + (dx - w) / 2;
    col.x1 = col.x0 + w;
    col.z0 = Px(p.zMin) + (s - 1) * dz + (dz - d) / 2;
    col.z1 = col.z0 + d;
    col.lower = Px(p.yMin);
    col.upper = HeightOf(chart, value);
    return col;
  }
};

// Straight on, a front is the column itself: its rectangle tells its width
// in the slot, its base and its height. Category 2 of four in a box 400
// wide: the slot runs from h 100 to 200; the box is 200 high, the scale 0
// to 100 unless a case says otherwise.
TEST_F(Chart3DColumnTest, TheFrontsStandInTheirSlotsAsTheOptionsSayAndTheValuesReach) {
  struct Case {
    const char* what;
    std::vector<SInt16> options;  // gap modes, percentages, topsOnly
    SInt16 value;
    double scaleMin, scaleMax;
    Rect front;  // of category 2; empty: no front there
  };
  const std::vector<Case> cases = {
      {"the defaults: 1 / 1.75 of the slot", {1, 1, 75, 75, 0}, 50, 0, 100, {100, 121, 200, 179}},
      {"width 100 percent touches", {0, 1, 100, 75, 0}, 50, 0, 100, {100, 100, 200, 200}},
      {"gap 0 percent touches", {1, 1, 0, 75, 0}, 50, 0, 100, {100, 100, 200, 200}},
      {"width 50 percent", {0, 1, 50, 75, 0}, 50, 0, 100, {100, 125, 200, 175}},
      {"a value at the base has no front", {1, 1, 75, 75, 0}, 0, 0, 100, {0, 0, 0, 0}},
      {"below a positive minimum: none", {1, 1, 75, 75, 0}, 10, 20, 120, {0, 0, 0, 0}},
      {"a negative value hangs from zero", {1, 1, 75, 75, 0}, -25, -50, 50, {100, 121, 150, 179}},
      {"above the scale it rises out of the box",
       {1, 1, 75, 75, 0},
       150,
       0,
       100,
       {-100, 121, 200, 179}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ChartRecordHandle chart = MakeChart(kChartType3DColumn, {{k.value, k.value, k.value, k.value}});
    ASSERT_NE(chart, nullptr);
    SetOptions(chart, k.options);
    StraightBox(chart, k.scaleMin, k.scaleMax);
    Chart3DHitInfo info;
    const bool empty = k.front.bottom <= k.front.top;
    const Point centre = empty ? Point{SInt16(150), SInt16(150)}
                               : Point{SInt16((k.front.top + k.front.bottom) / 2), SInt16(150)};
    const SInt16 entry = Probe(chart, centre, &info);
    if (empty) {
      EXPECT_EQ(entry, 0);
      continue;
    }
    EXPECT_EQ(entry, 1);  // the front of the only series
    EXPECT_EQ(info.category, 2);
    EXPECT_EQ(info.series, 1);
    EXPECT_EQ(RectText(info.mark), RectText(k.front));
  }
}

// At the default view the front, the side and the top show; topsOnly draws
// only the tile at the value's height, and a column at the base only its
// top.
TEST_F(Chart3DColumnTest, TheFacesShowAsTheValueAndTopsOnlySay) {
  struct Case {
    const char* what;
    SInt16 value;
    UInt8 topsOnly;
    SInt16 atFront, atSide, atTopOfValue;  // face entries found there (n = 1); -1 not asked
  };
  const std::vector<Case> cases = {
      {"a column shows front, side and top", 40, 0, 1, 3, 2},
      {"a value at the base: the top, at the base", 0, 0, -1, -1, 2},
      {"topsOnly: only the tile at the value", 40, 1, 0, 0, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The right-most column beside flat ones: nothing stands in front of
    // its faces.
    ChartRecordHandle chart =
        MakeChart(kChartType3DColumn, {{0, 0, 0, k.value}}, Rect{0, 0, 300, 400});
    ASSERT_NE(chart, nullptr);
    FixScale(chart, 0, 100);
    SetOptions(chart, {-1, -1, -1, -1, k.topsOnly});
    const Column col = ColumnOf(chart, 4, 1, k.value);
    const double xm = (col.x0 + col.x1) / 2, zm = (col.z0 + col.z1) / 2;
    const double ym = (col.lower + col.upper) / 2;
    if (k.atFront >= 0) EXPECT_EQ(Probe(chart, Screen(chart, xm, ym, col.z0)), k.atFront);
    if (k.atSide >= 0) EXPECT_EQ(Probe(chart, Screen(chart, col.x1, ym, zm)), k.atSide);
    EXPECT_EQ(Probe(chart, Screen(chart, xm, col.upper, zm)), k.atTopOfValue);
  }
}

// Negative values on a scale reaching below zero hang from the zero line;
// with topsOnly the tile lies at the value, below the zero line.
TEST_F(Chart3DColumnTest, NegativeColumnsHangFromZeroAndTheirTilesLieAtTheValue) {
  for (UInt8 topsOnly : {UInt8(0), UInt8(1)}) {
    SCOPED_TRACE(int(topsOnly));
    ChartRecordHandle chart = MakeChart(kChartType3DColumn, {{-30, 40, -10, 20}});
    ASSERT_NE(chart, nullptr);
    SetOptions(chart, {-1, -1, -1, -1, topsOnly});
    ASSERT_LT(ChartGetReal(chart, chartrec::kScaleMin), 0.0);
    const Column col = ColumnOf(chart, 1, 1, -30);
    const double zero = HeightOf(chart, 0);
    const double xm = (col.x0 + col.x1) / 2, zm = (col.z0 + col.z1) / 2;
    // Between the zero line and the value: the front, unless topsOnly.
    EXPECT_EQ(Probe(chart, Screen(chart, xm, (zero + col.upper) / 2, col.z0)), topsOnly ? 0 : 1);
    // The top at the zero line; with topsOnly at the value.
    EXPECT_EQ(Probe(chart, Screen(chart, xm, zero, zm)), topsOnly ? 0 : 2);
    if (topsOnly) EXPECT_EQ(Probe(chart, Screen(chart, xm, col.upper, zm)), 2);
  }
}

// The probe walks front to back: the first series before those behind it,
// a column's front before its side and top, and touching columns give the
// one in front of the side behind them.
TEST_F(Chart3DColumnTest, HitsFindTheFrontMostFaceFirst) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DColumn, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  SetOptions(chart, {0, -1, 100, -1, -1});  // touching columns
  const auto rows = SampleRows();
  const SInt16 n = 3;
  for (SInt16 c = 1; c <= 4; ++c) {
    SCOPED_TRACE(c);
    const Column col = ColumnOf(chart, c, 1, rows[0][c - 1], 1.0);
    const double width = col.x1 - col.x0;
    // Near the front's left edge, where the left neighbour's side lies
    // behind it.
    Chart3DHitInfo info;
    const Point nearLeft =
        Screen(chart, col.x0 + width * 0.05, (col.lower + col.upper) / 2, col.z0);
    EXPECT_EQ(Probe(chart, nearLeft, &info), 1);
    EXPECT_EQ(info.category, c);
    EXPECT_EQ(info.series, 1);
    // The top of the front series, not the fronts behind it.
    const Point top = Screen(chart, col.x0 + width / 2, col.upper, (col.z0 + col.z1) / 2);
    EXPECT_EQ(Probe(chart, top, &info), n + 1);
    EXPECT_EQ(info.series, 1);
  }
  // The right-most column's side.
  const Column last = ColumnOf(chart, 4, 1, rows[0][3], 1.0);
  EXPECT_EQ(
      Probe(chart, Screen(chart, last.x1, (last.lower + last.upper) / 2, (last.z0 + last.z1) / 2)),
      2 * n + 1);
}

// A selected face gets its four handles on every column of its series.
TEST_F(Chart3DColumnTest, TheSelectedFaceGetsHandlesOnEveryColumnOfItsSeries) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DColumn, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  World(400, 300);
  const SInt16 n = 3, s = 2;
  SInt16 entry = SInt16(n + s);  // the top of series 2
  Chart3DColumnGeometry(area(), kChart3DModeHandles, Point{0, 0}, &entry, nullptr, chart);
  const auto rows = SampleRows();
  for (SInt16 c = 1; c <= 4; ++c) {
    SCOPED_TRACE(c);
    const Column col = ColumnOf(chart, c, s, rows[s - 1][c - 1]);
    for (const auto& [x, z] : {std::pair{col.x0, col.z0}, std::pair{col.x0, col.z1},
                               std::pair{col.x1, col.z0}, std::pair{col.x1, col.z1}}) {
      const Point p = Screen(chart, x, col.upper, z);
      EXPECT_TRUE(Ink(p.h, p.v)) << p.h << "," << p.v;
    }
    // Nothing marks the front series' columns at their fronts' centres.
    const Column front = ColumnOf(chart, c, 1, rows[0][c - 1]);
    const Point p = Screen(chart, (front.x0 + front.x1) / 2, front.lower + 1, front.z0);
    EXPECT_FALSE(Ink(p.h, p.v));
  }
}

// The option record: -1 leaves an option, the modes and topsOnly take any
// value as a flag, a percentage only from 0 to 100.
TEST_F(Chart3DColumnTest, TheOptionRecordTakesEachValidValueAlone) {
  struct Case {
    const char* what;
    std::vector<SInt16> set, expected;
  };
  const std::vector<Case> cases = {
      {"the defaults", {}, {1, 1, 75, 75, 0}},
      {"-1 everywhere leaves them", {-1, -1, -1, -1, -1}, {1, 1, 75, 75, 0}},
      {"each taken", {0, 0, 100, 0, 1}, {0, 0, 100, 0, 1}},
      {"flags from any value, percentages out of range ignored",
       {7, 3, 101, -5, 9},
       {1, 1, 75, 75, 1}},
      {"a short record leaves the rest", {0}, {0, 1, 75, 75, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ChartRecordHandle chart = MakeSampleChart(kChartType3DColumn);
    ASSERT_NE(chart, nullptr);
    if (!k.set.empty()) SetOptions(chart, k.set);
    EXPECT_EQ(Options(chart), k.expected);
  }
  ChartRecordHandle chart = MakeSampleChart(kChartType3DColumn);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kCategoriesOnTicks3D), 0);
  EXPECT_EQ(ChartGetByte(chart, chartrec::kSeriesOnTicks3D), 0);
  EXPECT_EQ(ChartRecordLength(chart), Size(chart3dcolumn::kRecordLength));
}

// Saved options come back as they were from a document of either byte
// order: the two percentages are the tail's 16-bit fields.
TEST_F(Chart3DColumnTest, SavedOptionsComeBackFromDocumentsOfEitherByteOrder) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    ChartRecordHandle source = MakeSampleChart(kChartType3DColumn);
    ASSERT_NE(source, nullptr);
    SetOptions(source, {0, 1, 60, 40, 1});
    Handle saved = nullptr;
    ASSERT_EQ(SaveChartTypeOptions(area(), &saved, source), noErr);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(GetHandleSize(saved), 8);
    const UInt8* b = reinterpret_cast<UInt8*>(*saved);
    EXPECT_EQ(std::vector<UInt8>(b, b + 8), (std::vector<UInt8>{0, 1, 0, 60, 0, 40, 1, 0}));
    if (swapped) SwapTail16(saved, {2, 4});
    ChartRecordHandle loaded = MakeSampleChart(kChartType3DColumn);
    ASSERT_NE(loaded, nullptr);
    ChartDocumentSwapped = swapped;
    EXPECT_EQ(InitChartFromDocument(area(), saved, loaded), noErr);
    ChartDocumentSwapped = false;
    DisposeHandle(saved);
    EXPECT_EQ(Options(loaded), (std::vector<SInt16>{0, 1, 60, 40, 1}));
  }
}

// Nothing to divide among: no category, or an empty scale, draws the box
// without data and hits no data.
TEST_F(Chart3DColumnTest, AChartWithNothingToDivideDrawsNoData) {
  ChartRecordHandle none = MakeChart(kChartType3DColumn, {{}});
  ASSERT_NE(none, nullptr);
  World(160, 120);
  EXPECT_EQ(DrawChart(area(), 1, 0, 0, none), noErr);
  EXPECT_EQ(Probe(none, Point{60, 80}), 0);
  ChartRecordHandle flat = MakeChart(kChartType3DColumn, {{10, 10}});
  ASSERT_NE(flat, nullptr);
  StraightBox(flat, 5, 5);
  EXPECT_EQ(Probe(flat, Point{150, 50}), 0);
}

// The sample at the default view with the top of series 2 selected.
TEST_F(Chart3DColumnTest, GoldenAtTheDefaultViewWithASelectedTop) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DColumn);
  ASSERT_NE(chart, nullptr);
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 3 + 2));
  PaintFaces(chart, {1, 4, 3});
  ExpectChartGoldenWithSelection(chart, "column3d-default-selected");
}

}  // namespace chart3dcolumn_test
