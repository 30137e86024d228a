#include "chart/engine/types3d/Chart3DFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chart/base/ChartNumbers.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types3d/Chart3DBoxTestType.h"
#include "chart/engine/types3d/Chart3DTestSupport.h"
#include "platform/FixedMath.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/TextMetrics.h"

namespace chart::test {
namespace {

namespace cr = chartrec;

class Chart3DFrameTest : public Chart3DTest {
 protected:
  void SetUp() override {
    Chart3DTest::SetUp();
    InstallChart3DBoxTestType();
  }
  // A box chart over the rows with its legend hidden, laid out in a plot of
  // that size at those angles (no fit).
  ChartRecordHandle Box(SInt16 width, SInt16 height, SInt16 angleH, SInt16 angleV,
                        const std::vector<std::vector<SInt16>>& rows = SampleRows()) {
    ChartRecordHandle c = MakeChart(kChart3DBoxTestType, rows);
    EXPECT_NE(c, nullptr);
    if (!c) return nullptr;
    ChartSetByte(c, cr::kLegend + cr::kLegendShown, 0);
    SetView(c, width, height, angleH, angleV);
    return c;
  }
  void SetView(ChartRecordHandle c, SInt16 width, SInt16 height, SInt16 angleH, SInt16 angleV) {
    ChartSet32(c, cr::kViewAngleH, SInt32(angleH) << 16);
    ChartSet32(c, cr::kViewAngleV, SInt32(angleV) << 16);
    ChartSetRect(c, cr::kPlotRect, Rect{0, 0, height, width});
    Chart3DLayout(area(), c);
  }
  Chart3DProjection Projection(ChartRecordHandle c) {
    Chart3DProjection p;
    ReadChart3DProjection(c, &p);
    return p;
  }
};

// The projection at both angles 0 (exact, derivable by hand) and at the
// default view (pinned value for value; a floating-point model of the same
// rotation checks that each pinned point lies within a pixel of it).
TEST_F(Chart3DFrameTest, ProjectionsAtNoRotationAndAtTheDefaultViewArePinned) {
  ChartRecordHandle c = Box(160, 100, 0, 0);
  ASSERT_NE(c, nullptr);
  Chart3DProjection p = Projection(c);
  EXPECT_EQ(p.scale, kFixed1);
  EXPECT_EQ(p.negAngleH, 0);
  EXPECT_EQ(p.negAngleV, 0);
  // L 1, R 159, T 1, B 99: the front face fills the plot less its frame.
  const Point front[4] = {{1, 1}, {99, 1}, {99, 159}, {1, 159}};  // (v, h)
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Point at = Chart3DCornerPoint(p, i);
    EXPECT_EQ(at.v, front[i].v);
    EXPECT_EQ(at.h, front[i].h);
    // The back corners fall on the front ones.
    const Point back = Chart3DCornerPoint(p, i + 4);
    EXPECT_EQ(back.v, at.v);
    EXPECT_EQ(back.h, at.h);
  }
  // The side wall and the floor collapse to lines.
  Point side[4];
  Chart3DWallCorners(side, kChart3DSideWall, p);
  for (const Point& s : side) EXPECT_EQ(s.h, 1);
  Point floor[4];
  Chart3DWallCorners(floor, kChart3DFloor, p);
  for (const Point& f : floor) EXPECT_EQ(f.v, 99);

  SetView(c, 160, 100, 25, 10);
  p = Projection(c);
  EXPECT_EQ(p.negAngleH, -(25 << 16));
  EXPECT_EQ(p.negAngleV, -(10 << 16));
  struct Pinned {
    int corner;
    SInt16 v, h;
  };
  const Pinned pinned[] = {{0, 19, 3}, {1, 90, 3},  {2, 99, 108}, {3, 28, 108},
                           {4, 1, 52}, {5, 72, 52}, {6, 81, 157}, {7, 10, 157}};
  // The model: the same turn in doubles with the same angle constant.
  const double k = 0x00394668 / 65536.0;
  const double th = -25 / k, tv = -10 / k;
  const double L = 1, R = 159, T = 1, B = 99, W = R - L, H = B - T, D = std::max(W, H);
  const double px = (L + R) / 2, py = (T + B) / 2, pz = D / 2;
  auto turn = [&](double x, double y, double z, double* ox, double* oy) {
    const double x1 = px + (x - px) * std::cos(th) - (z - pz) * std::sin(th);
    const double z1 = pz + (x - px) * std::sin(th) + (z - pz) * std::cos(th);
    *ox = x1;
    *oy = py + (y - py) * std::cos(tv) - (z1 - pz) * std::sin(tv);
  };
  const double xs[8] = {L, L, R, R, L, L, R, R}, ys[8] = {B, T, T, B, B, T, T, B};
  const double zs[8] = {0, 0, 0, 0, D, D, D, D};
  double tx[8], ty[8], xlo = 1e9, xhi = -1e9, ylo = 1e9, yhi = -1e9;
  for (int i = 0; i < 8; ++i) {
    turn(xs[i], ys[i], zs[i], &tx[i], &ty[i]);
    xlo = std::min(xlo, tx[i]), xhi = std::max(xhi, tx[i]);
    ylo = std::min(ylo, ty[i]), yhi = std::max(yhi, ty[i]);
  }
  const double scale = std::min(W / (xhi - xlo), H / (yhi - ylo));
  for (const Pinned& e : pinned) {
    SCOPED_TRACE(e.corner);
    const Point at = Chart3DCornerPoint(p, e.corner);
    EXPECT_EQ(at.v, e.v);
    EXPECT_EQ(at.h, e.h);
    const double mh = px + (tx[e.corner] - px) * scale;
    const double mv = 2 * py - (py + (ty[e.corner] - py) * scale);
    EXPECT_NEAR(at.h, mh, 1.0);
    EXPECT_NEAR(at.v, mv, 1.0);
  }
  // Front, top and right of the data show: the back lies right of and
  // above the front, so the side wall is on the left and the floor below.
  EXPECT_GT(Chart3DCornerPoint(p, 5).h, Chart3DCornerPoint(p, 1).h);
  EXPECT_LT(Chart3DCornerPoint(p, 5).v, Chart3DCornerPoint(p, 1).v);
  Chart3DWallCorners(side, kChart3DSideWall, p);
  for (const Point& s : side) EXPECT_LT(s.h, Chart3DCornerPoint(p, 6).h);
}

TEST_F(Chart3DFrameTest, TheDepthIsTheLargerOfWidthAndHeightAndAnyAngleProjects) {
  ChartRecordHandle c = Box(160, 100, 25, 10);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Projection(c).zMax, 158 << 16);
  SetView(c, 80, 120, 25, 10);
  EXPECT_EQ(Projection(c).zMax, 118 << 16);

  // An angle read from a document is reduced before its sine: 25 + 360k
  // projects as 25 does, and the largest angle gives finite corners.
  SetView(c, 160, 100, 25, 10);
  const Chart3DProjection reference = Projection(c);
  ChartSet32(c, cr::kViewAngleH, (25 + 3600) << 16);
  Chart3DLayout(area(), c);
  const Chart3DProjection turned = Projection(c);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(turned.corner[i][0], reference.corner[i][0]);
    EXPECT_EQ(turned.corner[i][1], reference.corner[i][1]);
  }
  ChartSet32(c, cr::kViewAngleH, SInt32(0x7FFFFFFF));
  ChartSet32(c, cr::kViewAngleV, SInt32(0x80000001));
  Chart3DLayout(area(), c);
  const Chart3DProjection huge = Projection(c);
  EXPECT_GT(huge.scale, 0);
  for (int i = 0; i < 8; ++i) {
    const Point at = Chart3DCornerPoint(huge, i);
    EXPECT_GE(at.h, -1);
    EXPECT_LE(at.h, 161);
  }
}

// An empty chart and a plot too small to have an inside lay out and draw
// their box without dividing by zero.
TEST_F(Chart3DFrameTest, EmptyDataAndTinyPlotsDrawTheirBoxOnly) {
  struct Case {
    const char* name;
    std::vector<std::vector<SInt16>> rows;
    SInt16 width, height;
  } cases[] = {{"no category", {{}}, 160, 100},
               {"no series", {}, 160, 100},
               {"plot of 2 pixels", SampleRows(), 2, 2},
               {"plot of 1 pixel", SampleRows(), 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ChartRecordHandle c = Box(k.width, k.height, 25, 10, k.rows);
    ASSERT_NE(c, nullptr);
    const Chart3DProjection p = Projection(c);
    EXPECT_GT(p.scale, 0);
    World(160, 120);
    Chart3DDraw(area(), nullptr, c);
    UInt8 hit = 0;
    Chart3DCategoryGrid(area(), kChart3DModeDraw, nullptr, &hit, c);
    Chart3DSeriesGrid(area(), kChart3DModeDraw, nullptr, &hit, c);
    Chart3DCategoryLabels(area(), kChart3DModeMeasure, nullptr, Point{0, 0}, nullptr, c);
    Chart3DSeriesLabels(area(), kChart3DModeMeasure, nullptr, Point{0, 0}, nullptr, c);
  }
}

// The kept labels of an interval: drawn in mode 0 at no rotation, each
// slot of the floor's front edge shows ink below the box only when kept.
TEST_F(Chart3DFrameTest, ALabelIntervalKeepsTheFirstEveryNthAndTheLast) {
  struct Case {
    SInt16 categories;
    SInt16 interval;
    std::vector<SInt16> kept;
  } cases[] = {{10, 3, {1, 4, 7, 10}},
               {8, 3, {1, 4, 8}},
               {5, 1, {1, 2, 3, 4, 5}},
               {4, 0, {1, 2, 3, 4}},
               {6, 9, {1, 6}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.categories << " by " << k.interval);
    std::vector<SInt16> row(size_t(k.categories), 10);
    ChartRecordHandle c = Box(200, 60, 0, 0, {row});
    ASSERT_NE(c, nullptr);
    ChartSetByte(c, cr::kAutoCategoryLabelInterval, 0);
    ChartSetByte(c, cr::kCategoryLabelInterval, UInt8(k.interval));
    World(220, 100);
    Chart3DCategoryLabels(area(), kChart3DModeDraw, nullptr, Point{0, 0}, nullptr, c);
    const Chart3DProjection p = Projection(c);
    const SInt16 left = Chart3DCornerPoint(p, 1).h;
    const SInt16 right = Chart3DCornerPoint(p, 2).h;
    const SInt16 below = SInt16(Chart3DCornerPoint(p, 1).v + 5);
    std::vector<SInt16> inked;
    for (SInt16 i = 1; i <= k.categories; ++i) {
      const SInt16 from = SInt16(left + (right - left) * (i - 1) / k.categories);
      const SInt16 to = SInt16(left + (right - left) * i / k.categories);
      bool any = false;
      for (SInt16 v = below; v < below + 16 && !any; ++v)
        for (SInt16 h = from; h < to && !any; ++h) any = Ink(h, v);
      if (any) inked.push_back(i);
    }
    EXPECT_EQ(inked, k.kept);
  }
}

// Measuring with the automatic flag: labels wider than their slots give an
// interval of n / fit + 1 (fit = the union's width over the widest label),
// labels that fit give 1; either way the measured interval is stored.
TEST_F(Chart3DFrameTest, AutomaticLabelIntervalsFollowHowManyLabelsFit) {
  ChartRecordHandle c = Box(160, 60, 0, 0, {{1, 2, 3, 4, 5, 6}});
  ASSERT_NE(c, nullptr);
  ChartSetByte(c, cr::kAutoCategoryLabelInterval, 1);
  World(200, 100);
  struct Case {
    std::string label;
  } cases[] = {{"A"}, {"Wide label text"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    ChartValueTableHandle names = Texts(std::vector<std::string>(6, k.label));
    ChartValueTableHandle old = GetChartCategories(c);
    ChartSetHandleField(c, cr::kCategories, AsHandle(names));
    DisposeChartValueTable(area(), &old);
    Rect u{0, 0, 0, 0};
    const SInt16 interval =
        Chart3DCategoryLabels(area(), kChart3DModeMeasure, nullptr, Point{0, 0}, &u, c);
    ChartApplyTextStyle(area(), ChartGetLabelStyle(c, Chart3DLabelsOffset(0)).textStyle);
    const SInt16 width = TextWidth(k.label.data(), 0, SInt16(k.label.size()));
    const SInt32 fit = (SInt32(u.right) - u.left) / width;
    const SInt16 expected = fit < 6 ? SInt16(6 / fit + 1) : 1;
    EXPECT_EQ(interval, expected);
    if (k.label.size() > 1) {
      EXPECT_GT(interval, 1);
    }
    Chart3DLayoutParts(area(), c);
    EXPECT_EQ(ChartGetByte(c, cr::kCategoryLabelInterval), expected);
  }
}

// The category title sits on the lower front floor corner without labels
// and 4 pixels below the labels with them; the value and series titles
// stand 4 pixels off their labels.
TEST_F(Chart3DFrameTest, TitlesArePlacedBesideTheirLabelsOrTheirEdge) {
  ChartRecordHandle c = Box(120, 80, 25, 10);
  ASSERT_NE(c, nullptr);
  for (SInt16 which = 0; which < 3; ++which) {
    const Size block = Chart3DTitleOffset(which);
    ChartSetByte(c, block + cr::kTextBlockPosition, 1);
    Handle text = nullptr;
    const UInt8 title[] = {5, 'T', 'i', 't', 'l', 'e'};
    ASSERT_EQ(PtrToHand(title, &text, sizeof title), noErr);
    ChartSetHandleField(c, block + cr::kTitleText, text);
  }
  Chart3DLayoutParts(area(), c);
  const Chart3DProjection p = Projection(c);
  auto rectOf = [&](Size block) { return ChartGetRect(c, block + cr::kTextBlockRect); };
  const Rect labels = rectOf(Chart3DLabelsOffset(kChart3DCategoryAxis));
  ASSERT_FALSE(EmptyRect(&labels));
  EXPECT_EQ(rectOf(Chart3DTitleOffset(kChart3DCategoryAxis)).top, labels.bottom + 4);
  EXPECT_EQ(rectOf(Chart3DTitleOffset(kChart3DValueAxis)).right,
            rectOf(Chart3DLabelsOffset(kChart3DValueAxis)).left - 4);
  EXPECT_EQ(rectOf(Chart3DTitleOffset(kChart3DSeriesAxis)).left,
            rectOf(Chart3DLabelsOffset(kChart3DSeriesAxis)).right + 4);

  for (SInt16 axis = 0; axis < 3; ++axis)
    ChartSetByte(c, Chart3DLabelsOffset(axis) + cr::kTextBlockPosition, 0);
  Chart3DLayoutParts(area(), c);
  const SInt16 lower = std::max(Chart3DCornerPoint(p, 1).v, Chart3DCornerPoint(p, 2).v);
  EXPECT_EQ(rectOf(Chart3DTitleOffset(kChart3DCategoryAxis)).top, lower);
  EXPECT_EQ(rectOf(Chart3DTitleOffset(kChart3DValueAxis)).right,
            std::min(Chart3DCornerPoint(p, 0).h, Chart3DCornerPoint(p, 1).h) - 4);
  // totalRect holds every part.
  const Rect total = GetChartTotalRect(c);
  for (SInt16 which = 0; which < 3; ++which) {
    const Rect t = rectOf(Chart3DTitleOffset(which));
    Rect common;
    SectRect(&t, &total, &common);
    EXPECT_TRUE(EqualRect(&common, &t)) << which;
  }
}

// Overlapping value labels: the flag is set in both cases, but measuring
// stops at the first overlap only when the major step is automatic.
TEST_F(Chart3DFrameTest, ValueLabelsStopAtTheFirstOverlapOnlyWithAnAutomaticStep) {
  ChartRecordHandle c = Box(120, 40, 0, 0);
  ASSERT_NE(c, nullptr);
  // 0 to 100 by 5 over 38 pixels: the labels overlap everywhere.
  ChartSetReal(c, cr::kScaleMin, 0);
  ChartSetReal(c, cr::kScaleMax, 100);
  ChartSetReal(c, cr::kMajorStep, 5);
  ChartSet16(c, cr::kMajorUnit, kChartUnitPlain);
  const Chart3DProjection p = Projection(c);
  ChartSetReal(c, cr::kUnitsToPixels, double(p.corner[0][0] - p.corner[1][0]) / 100.0);
  World(160, 80);
  Rect manual{0, 0, 0, 0}, automatic{0, 0, 0, 0};
  UInt8 overlap = 0;
  ChartSetByte(c, cr::kAutoMajorStep, 0);
  Chart3DValueLabels(area(), false, &overlap, &manual, c);
  EXPECT_EQ(overlap, 1);
  ChartSetByte(c, cr::kAutoMajorStep, 1);
  overlap = 0;
  Chart3DValueLabels(area(), false, &overlap, &automatic, c);
  EXPECT_EQ(overlap, 1);
  // The manual walk reached the top label; the automatic one stopped low.
  EXPECT_LE(manual.top, Chart3DCornerPoint(p, 0).v);
  EXPECT_GT(automatic.top, manual.top + 10);
}

// Fitting: the whole chart fills its bounds; tiny bounds keep a plot of
// at least 10 x 10.
TEST_F(Chart3DFrameTest, FittingFillsTheBoundsAndNeverShrinksThePlotBelowTen) {
  ChartRecordHandle c = Box(100, 100, 25, 10);
  ASSERT_NE(c, nullptr);
  struct Case {
    Rect bounds;
  } cases[] = {{{0, 0, 120, 160}}, {{0, 0, 200, 300}}, {{0, 0, 12, 12}}, {{0, 0, 1, 1}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.bounds.right << " x " << k.bounds.bottom);
    ChartSetRect(c, cr::kBounds, k.bounds);
    Chart3DFitToBounds(area(), c);
    const Rect plot = GetChartPlotRect(c);
    EXPECT_GE(plot.right - plot.left, 10);
    EXPECT_GE(plot.bottom - plot.top, 10);
    if (k.bounds.right >= 100) {
      // One pass, no iteration: the new plot changes the box's depth and
      // its labels' places, so the fit lands within a few pixels.
      const Rect total = GetChartTotalRect(c);
      EXPECT_NEAR(total.right - total.left, k.bounds.right - k.bounds.left, 10);
      EXPECT_NEAR(total.bottom - total.top, k.bounds.bottom - k.bounds.top, 10);
    }
  }
}

TEST_F(Chart3DFrameTest, TheEmptyBoxMatchesItsGoldensAtTheDefaultViewAndAt45And30) {
  struct Case {
    SInt16 angleH, angleV;
    const char* golden;
  } cases[] = {{25, 10, "chart3d-box-default-view"}, {45, 30, "chart3d-box-45-30"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.golden);
    ChartRecordHandle c = MakeSampleChart(kChart3DBoxTestType);
    ASSERT_NE(c, nullptr);
    ChartSetByte(c, cr::kLegend + cr::kLegendShown, 0);
    ChartSet32(c, cr::kViewAngleH, SInt32(k.angleH) << 16);
    ChartSet32(c, cr::kViewAngleV, SInt32(k.angleV) << 16);
    LayoutChart(area(), c);
    ExpectChartGolden(c, k.golden);
  }
}

}  // namespace
}  // namespace chart::test

namespace chart::test {
namespace {

// A face takes fill and line entry `entry` of its tables: an entry of kind
// 0 or beyond a table paints nothing of that table; while a picture is
// recorded the frame leaves its line-width comment.
TEST_F(Chart3DTest, AFacePaintsItsEntryOfEachTable) {
  Handle fills = nullptr, lines = nullptr;
  ASSERT_EQ(NewFillTable(area(), 2, &fills), noErr);
  ASSERT_EQ(NewLineTable(area(), 1, &lines), noErr);
  ChartFill red;
  red.kind = kChartFillPlain;
  red.color = 0x0000FF;
  red.value = 10000;
  SetFillEntry(fills, 1, red);
  SetFillEntry(fills, 2, ChartFill{});  // kind 0
  ChartLine black;
  black.fill.kind = kChartFillPlain;
  black.fill.value = 10000;
  SetLineEntry(lines, 1, black);
  const Point square[4] = {{10, 10}, {10, 30}, {30, 30}, {30, 10}};  // (v, h)
  struct Case {
    SInt16 entry;
    bool inside, edge;  // red inside, ink on the outline
  } cases[] = {{1, true, true}, {2, false, false}, {3, false, false}, {0, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    World(40, 40);
    Chart3DPaintFace(area(), 4, square, k.entry, fills, lines);
    const RGBColor in = Pixel(20, 20);
    EXPECT_EQ(in.red == 0xFFFF && in.green == 0 && in.blue == 0, k.inside);
    EXPECT_EQ(Ink(10, 20), k.edge);
  }
  World(40, 40);
  const Rect frame{0, 0, 40, 40};
  PicHandle picture = OpenPicture(&frame);
  area()->recordingPicture = 1;
  Chart3DPaintFace(area(), 4, square, 1, fills, lines);
  area()->recordingPicture = 0;
  ClosePicture();
  ASSERT_NE(picture, nullptr);
  const auto* bytes = reinterpret_cast<const UInt8*>(*picture);
  const std::vector<UInt8> data(bytes, bytes + GetHandleSize(reinterpret_cast<Handle>(picture)));
  const std::vector<SInt16> comments = PictureCommentKinds(data);
  EXPECT_NE(std::find(comments.begin(), comments.end(), 182), comments.end());
  KillPicture(picture);
  DisposeHandle(fills);
  DisposeHandle(lines);
}

}  // namespace
}  // namespace chart::test
