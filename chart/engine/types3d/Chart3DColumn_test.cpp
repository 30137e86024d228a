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
    SetOptionValues(chart, k.options);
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
    SetOptionValues(chart, {-1, -1, -1, -1, k.topsOnly});
    const Column col = ColumnOf(chart, 4, 1, k.value);
    const double xm = (col.x0 + col.x1) / 2, zm = (col.z0 + col.z1) / 2;
    const double ym = (col.lower + col.upper) / 2;
    if (k.atFront >= 0) {
      EXPECT_EQ(Probe(chart, Screen(chart, xm, ym, col.z0)), k.atFront);
    }
    if (k.atSide >= 0) {
      EXPECT_EQ(Probe(chart, Screen(chart, col.x1, ym, zm)), k.atSide);
    }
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
    SetOptionValues(chart, {-1, -1, -1, -1, topsOnly});
    ASSERT_LT(ChartGetReal(chart, chartrec::kScaleMin), 0.0);
    const Column col = ColumnOf(chart, 1, 1, -30);
    const double zero = HeightOf(chart, 0);
    const double xm = (col.x0 + col.x1) / 2, zm = (col.z0 + col.z1) / 2;
    // Between the zero line and the value: the front, unless topsOnly.
    EXPECT_EQ(Probe(chart, Screen(chart, xm, (zero + col.upper) / 2, col.z0)), topsOnly ? 0 : 1);
    // The top at the zero line; with topsOnly at the value.
    EXPECT_EQ(Probe(chart, Screen(chart, xm, zero, zm)), topsOnly ? 0 : 2);
    if (topsOnly) {
      EXPECT_EQ(Probe(chart, Screen(chart, xm, col.upper, zm)), 2);
    }
  }
}

// The probe walks front to back: the first series before those behind it,
// a column's front before its side and top, and touching columns give the
// one in front of the side behind them.
TEST_F(Chart3DColumnTest, HitsFindTheFrontMostFaceFirst) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DColumn, Rect{0, 0, 300, 400});
  ASSERT_NE(chart, nullptr);
  SetOptionValues(chart, {0, -1, 100, -1, -1});  // touching columns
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

// Face codes when setting and reading fills: 0 all three faces (and the
// legend's swatch of the front), 1 front, 2 and 3 side, 4 top, others
// nothing; the selection sets its entry alone; an undo puts the fill back
// and a second one sets it again.
TEST_F(Chart3DColumnTest, FaceCodesChooseTheFacesAndTheSelectionItsEntryAlone) {
  struct Case {
    const char* what;
    SInt32 number;              // series 2's code, or -1: the selection (entry 2n + 2)
    std::vector<bool> changed;  // entries 1 to 6 (n = 2)
    bool legend;                // legend entry 2
  };
  const std::vector<Case> cases = {
      {"0: every face", 200, {false, true, false, true, false, true}, true},
      {"1: the front", 201, {false, true, false, false, false, false}, true},
      {"2: the side", 202, {false, false, false, false, false, true}, false},
      {"3: the side", 203, {false, false, false, false, false, true}, false},
      {"4: the top", 204, {false, false, false, true, false, false}, false},
      {"5: nothing", 205, {false, false, false, false, false, false}, false},
      {"the selected side", -1, {false, false, false, false, false, true}, false},
  };
  ChartFill red;
  red.kind = 1;
  red.color = 0x0000FF;
  red.value = 10000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ChartRecordHandle chart = MakeChart(kChartType3DColumn, {{20, 50}, {40, 10}});
    ASSERT_NE(chart, nullptr);
    const ChartFill before = GetFillEntry(GetChartSeriesFills(chart), 6);
    ChartSetByte(chart, chartrec::kChartChanged, 0);
    SInt32 flags = 0;
    if (k.number < 0) {
      ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 6));
      flags = SetSelectionFill(area(), kChartSetPattern | kChartSetColor, red, chart);
    } else {
      flags = SetChartFill(area(), kChartElementSeries, k.number, kChartSetPattern | kChartSetColor,
                           red, chart);
    }
    bool any = false;
    for (SInt16 e = 1; e <= 6; ++e) {
      const bool is = GetFillEntry(GetChartSeriesFills(chart), e).color == red.color;
      EXPECT_EQ(is, k.changed[e - 1]) << e;
      any = any || is;
    }
    EXPECT_EQ(flags != 0, any);
    EXPECT_EQ(ChartGetByte(chart, chartrec::kChartChanged) != 0, any);
    EXPECT_EQ(GetLegendEntry(GetChartLegendEntries(chart), 2).swatch.color == red.color, k.legend);
    // Reading: 0 and 1 the front, 2 and 3 the side, 4 the top.
    ChartFill got;
    EXPECT_EQ(GetChartFill(area(), kChartElementSeries, 203, &got, chart), 1);
    EXPECT_EQ(got.color == red.color, bool(k.changed[5]));
    EXPECT_EQ(GetChartFill(area(), kChartElementSeries, 205, &got, chart), 0);
    if (k.number == 202 || k.number < 0) {
      EXPECT_EQ(UndoChartChange(area(), chart), 1);
      EXPECT_EQ(GetFillEntry(GetChartSeriesFills(chart), 6).color, before.color);
      EXPECT_EQ(UndoChartChange(area(), chart), 1);
      EXPECT_EQ(GetFillEntry(GetChartSeriesFills(chart), 6).color, red.color);
    }
  }
}

// The selection in external form: the series x 100 and the face's code
// (1 front, 4 top, 3 side).
TEST_F(Chart3DColumnTest, TheSelectedFaceIsReportedWithItsCode) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DColumn);
  ASSERT_NE(chart, nullptr);
  for (const auto& [entry, number] :
       {std::pair{1, 101}, std::pair{3 + 2, 204}, std::pair{6 + 3, 303}}) {
    ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, SInt16(entry)));
    SInt16 kind = 0;
    SInt32 got = 0;
    EXPECT_EQ(GetChartSelection(area(), &kind, &got, chart), noErr);
    EXPECT_EQ(kind, kChartElementSeries);
    EXPECT_EQ(got, number) << entry;
  }
}

// The text of the column under the mouse: its category and series title by
// the label options, and its category, series and face's box.
TEST_F(Chart3DColumnTest, ThePointUnderTheMouseIsDescribed) {
  ChartRecordHandle chart = MakeChart(kChartType3DColumn, {{50, 50, 50, 50}});
  ASSERT_NE(chart, nullptr);
  StraightBox(chart, 0, 100);
  ChartSetByte(chart, chartrec::kLabelOptions + chartrec::kLabelShow, 3);
  ChartPointQuery query;
  query.where = Point{150, 150};
  EXPECT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart),
      noErr);
  EXPECT_EQ(query.category, 2);
  EXPECT_EQ(query.series, 1);
  EXPECT_EQ(RectText(query.mark), RectText(Rect{100, 121, 200, 179}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(query.label + 1), query.label[0]), "C2 / S1");
  ChartPointQuery nothing;
  nothing.where = Point{50, 110};  // between two columns
  EXPECT_EQ(
      SendChartMessage(area(), kChartMsgDescribePoint, ChartMessageArg(&nothing), nullptr, chart),
      noErr);
  EXPECT_EQ(nothing.category, 0);
  EXPECT_EQ(nothing.label[0], 0);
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
    if (!k.set.empty()) SetOptionValues(chart, k.set);
    EXPECT_EQ(Options(chart), k.expected);
  }
  ChartRecordHandle chart = MakeSampleChart(kChartType3DColumn);
  ASSERT_NE(chart, nullptr);
  // A copy carries the options.
  SetOptionValues(chart, {0, 0, 30, 20, 1});
  ChartRecordHandle copy = nullptr;
  ASSERT_EQ(CopyChartRecord(area(), chart, &copy), noErr);
  charts_.push_back(copy);
  EXPECT_EQ(Options(copy), (std::vector<SInt16>{0, 0, 30, 20, 1}));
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
    SetOptionValues(source, {0, 1, 60, 40, 1});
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
  // A value millions of box heights above a tiny scale: its height is kept
  // within the band the projection can turn, and the column still stands.
  ChartRecordHandle tall = MakeChart(kChartType3DColumn, {{32767, 32767}});
  ASSERT_NE(tall, nullptr);
  StraightBox(tall, 0, 0.001);
  EXPECT_EQ(Probe(tall, Point{150, 100}), 1);
  EXPECT_EQ(DrawChart(area(), 1, 0, 0, tall), noErr);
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
