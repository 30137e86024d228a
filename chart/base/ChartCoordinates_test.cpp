/*
 * Checks the conversions, grid, rectangles, point lists and transforms against numbers worked out
 * by hand. The tests count on the fixture's area starting at zoom 1.0 with zero origins, the grid
 * off and an identity transform, and set what else they need. Later expectations in a test often
 * build on the state left by earlier calls, so the order of statements matters.
 */
#include "chart/base/ChartCoordinates.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTransforms.h"
#include "chart/base/ChartUtilitiesTestSupport.h"
#include "platform/FixedMath.h"

namespace chart::test {
namespace {

using CoordinatesTest = ChartUtilitiesTest;

TEST_F(CoordinatesTest, UnitsBecomePixelsWithAQuarterPixelBiasAtFullSize) {
  // The cases sit on both sides of each threshold: 768 + 256 = 1024 is the first to give 1 and
  // 1792 + 256 = 2048 the first to give 2.
  struct Case {
    SInt32 units;
    SInt32 pixels;
  } cases[] = {{767, 0}, {768, 1}, {-767, 0}, {-768, -1}, {1024, 1}, {1791, 1}, {1792, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(ChartDocDistToPixels(area(), c.units), c.pixels) << c.units;
    EXPECT_EQ(ChartDocDistToPixels16(area(), c.units), c.pixels) << c.units;
    EXPECT_EQ(ChartUnitsToLong(c.units), c.pixels) << c.units;
  }
  EXPECT_EQ(ChartLongToUnits(-3), -3072);
  EXPECT_EQ(ChartPixelsToDocDist(area(), 5), 5120);
  // 100000 is beyond the 16-bit range and so covers the direct multiplication.
  EXPECT_EQ(ChartPixelsToDocDist(area(), 100000), 102400000);
}

TEST_F(CoordinatesTest, TheVerticalAxisPointsUpAndZoomScalesBothWays) {
  ChartSetOrigin(area(), 10, 20);
  ChartSetDocOrigin(area(), 5000, 8000);
  SInt32 x = 0, y = 0;
  // Point holds v before h, so this is v = 21 and h = 10.
  ChartPixelToDoc(area(), Point{21, 10}, &x, &y);  // one pixel below the origin
  EXPECT_EQ(x, 5000);
  EXPECT_EQ(y, 8000 - 1024);
  SInt16 h = 0, v = 0;
  // Two pixels right of the origin and three below it; the smaller y gives the larger v.
  ChartDocToPixel(area(), 5000 + 2048, 8000 - 3072, &h, &v);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(v, 23);

  EXPECT_EQ(ChartScaleZoom(area(), 2 * kFixed1), 2 * kFixed1);
  EXPECT_EQ(area()->coords.scaleX, 128 * kFixed1);
  EXPECT_EQ(area()->coords.scaleY, 128 * kFixed1);
  // The same point at zoom 2.0 lies 4 and 6 pixels away, while the pixel origin itself does not
  // scale.
  ChartDocToPixel(area(), 5000 + 2048, 8000 - 3072, &h, &v);
  EXPECT_EQ(h, 14);
  EXPECT_EQ(v, 26);
  EXPECT_EQ(ChartPixelHToDocX(area(), 14), 5000 + 2048);
  EXPECT_EQ(ChartPixelsToDocDist16(area(), 4), 2048);
  EXPECT_EQ(ChartDocDistToPixels(area(), 1536), 3);
  // Fixed pixels round-trip through the scale.
  EXPECT_EQ(ChartDocXToFixedPixelH(area(), 5000 + 512), 11 * kFixed1);
  // At zoom 2.0 a pixel is 512 units, so 11.0 is one pixel past the origin of 10.
  EXPECT_EQ(ChartFixedPixelHToDocX(area(), 11 * kFixed1), 5000 + 512);

  // The full-size rectangle whatever the zoom, the zoom kept.
  Rect r;
  // 10240 units are 10 pixels at full size and would be 20 at the current zoom.
  ChartDocRectToPixel100(area(), ChartDocRect{8000, 5000, 8000 - 10240, 5000 + 10240}, &r);
  EXPECT_EQ(r.right - r.left, 10);
  EXPECT_EQ(r.bottom - r.top, 10);
  EXPECT_EQ(area()->coords.zoom, 2 * kFixed1);
}

TEST_F(CoordinatesTest, GridSnapsToTheNearestStepWithHalvesTowardZero) {
  struct Case {
    SInt32 value, step, snapped;
  } cases[] = {{15, 10, 10}, {16, 10, 20}, {-16, 10, -20}, {-15, 10, -10},
               {5, 10, 0},   {0, 10, 0},   {25, 10, 20},   {2147483000, 1024, 2147482624}};
  // The last case lies close to the 32-bit limit and snaps to 2097151 x 1024.
  for (const Case& c : cases) EXPECT_EQ(ChartSnapToGrid(c.value, c.step), c.snapped) << c.value;

  area()->coords.pageLeft = 1000;
  area()->coords.pageTop = 50000;
  area()->coords.rulerOffsetX = 24;
  area()->coords.rulerOffsetY = 100;
  area()->coords.gridStep = 1024;
  SInt32 x = 0, y = 0;
  // The grid starts at (1000 + 24, 50000 - 100). The point is 600 right of that and 1500 below,
  // and both distances snap to a single step of 1024.
  ChartSnapDocPoint(area(), 1024 + 600, 49900 - 1500, &x, &y);
  EXPECT_EQ(x, 1024 + 1024);
  EXPECT_EQ(y, 49900 - 1024);

  // Grid off: pixels as Fixed; on: snapped through the document.
  Fixed fh = 0, fv = 0;
  ChartSnapPixelPoint(area(), Point{7, 3}, &fh, &fv);
  EXPECT_EQ(fh, 3 * kFixed1);
  EXPECT_EQ(fv, 7 * kFixed1);
  area()->coords.gridOn = 1;
  area()->coords.pageLeft = 0;
  area()->coords.rulerOffsetX = 0;
  area()->coords.gridStep = 4096;
  // 3 pixels are 3072 units, past half of 4096, so h moves to 4096 units, or 4 pixels. The
  // vertical grid still starts at 49900, and v is not checked.
  ChartSnapPixelPoint(area(), Point{7, 3}, &fh, &fv);
  EXPECT_EQ(fh, 4 * kFixed1);
}

TEST_F(CoordinatesTest, RectanglesSharingAnEdgeIntersect) {
  // The values are top, left, bottom, right, with top the larger y.
  const ChartDocRect a{100, 0, 0, 100};
  struct Case {
    const char* what;
    ChartDocRect b;
    bool meets;
  } cases[] = {
      {"overlapping", {150, 50, 50, 150}, true},
      {"right edge shared", {100, 100, 0, 200}, true},
      {"top edge shared", {200, 0, 100, 100}, true},
      {"just right of it", {100, 101, 0, 200}, false},
      {"just above it", {200, 0, 101, 100}, false},
      {"below it", {-1, 0, -50, 100}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ChartDocRectsIntersect(area(), a, c.b), c.meets) << c.what;

  ChartDocRect r{10, 0, 0, 10};
  // The point is y = -5, x = 20, so it moves the bottom and the right edge.
  ChartExtendRect(&r, ChartDocPoint{-5, 20});
  EXPECT_TRUE(ChartEqualDocRects(r, ChartDocRect{10, 0, -5, 20}));
  // The inset gives 10 - 3, 0 + 2, -5 + 3 and 20 - 2.
  ChartInsetDocRect(&r, 2, 3);
  EXPECT_TRUE(ChartEqualDocRects(r, ChartDocRect{7, 2, -2, 18}));
  area()->viewRect = Rect{0, 0, 100, 200};
  area()->scrollBarWidth = 16;
  // With just the horizontal bar shown, the bottom loses 16 - 1 pixels and the right edge stays.
  area()->coords.hBarShown = 1;
  Rect content;
  ChartAreaContentRect(area(), &content);
  EXPECT_EQ(content.bottom, 85);
  EXPECT_EQ(content.right, 200);
  SInt16 ch = 0, cv = 0;
  ChartAreaCenter(area(), &ch, &cv);
  EXPECT_EQ(ch, 100);
  EXPECT_EQ(cv, 42);
}

TEST_F(CoordinatesTest, PointListsGrowFindAndBoundTheirPoints) {
  // Has the simulated memory move blocks when they are resized, so a pointer kept across an append
  // would show up here.
  platform::sim::SetMoveOnResize(true);
  Handle list = nullptr;
  ASSERT_EQ(ChartNewPointList(0, &list), noErr);
  const ChartDocPoint points[] = {{5, 1}, {-3, 9}, {7, 4}};
  for (const ChartDocPoint& p : points) ASSERT_EQ(ChartAppendPoint(area(), p, list), noErr);
  EXPECT_EQ(ChartPointCount(list), 3);
  EXPECT_EQ(GetHandleSize(list), 2 + 3 * 8);
  EXPECT_EQ(ChartFindPoint(area(), ChartDocPoint{7, 4}, list), 3);
  // The same numbers with x and y exchanged must not match.
  EXPECT_EQ(ChartFindPoint(area(), ChartDocPoint{4, 7}, list), 0);
  ChartDocRect bounds;
  ChartPointsBounds(&bounds, list);
  // Top is the largest y and bottom the smallest, found in different points of the list.
  EXPECT_TRUE(ChartEqualDocRects(bounds, ChartDocRect{7, 1, -3, 9}));
  ChartOffsetPoints(10, -10, list);
  EXPECT_EQ(ChartGetPoint(list, 0).x, 11);
  EXPECT_EQ(ChartGetPoint(list, 0).y, -5);
  // The second point is at (19, -13) after the offset; its distances 8 and -8 from the centre
  // become 16 and -4.
  ChartScalePoints(11, -5, 2 * kFixed1, kFixed1 / 2, list);
  EXPECT_EQ(ChartGetPoint(list, 1).x, 11 + 16);
  EXPECT_EQ(ChartGetPoint(list, 1).y, -5 - 4);
  // An empty list bounds nothing.
  ASSERT_EQ(ChartResizePointList(0, list), noErr);
  // Arbitrary values that show the call writes nothing for an empty list.
  ChartDocRect untouched{1, 2, 3, 4};
  ChartPointsBounds(&untouched, list);
  EXPECT_TRUE(ChartEqualDocRects(untouched, ChartDocRect{1, 2, 3, 4}));
  ChartDisposeHandle(&list);

  ChartDocPoint p{0, 1000};
  // The point starts at x = 1000, y = 0 and should land on the y axis; the tolerance covers the
  // angle's approximate divisor.
  ChartRotatePoint(&p, 0, 0, 90);
  EXPECT_LE(std::abs(p.x), 2);
  EXPECT_NEAR(p.y, 1000, 2);
}

TEST_F(CoordinatesTest, RotatingTheIdentityByAQuarterTurnGivesAQuarterTurn) {
  ChartRotateTransform(area(), 90 * kFixed1);
  const ChartTransform& t = area()->coords.transform;
  // Sine and cosine are rounded to multiples of 2^-10 (64 in a Fixed); the
  // angle's divisor 57.275 leaves the cosine just beyond half a step.
  EXPECT_NEAR(t.a, 0, 64);
  EXPECT_EQ(t.b, kFixed1);
  EXPECT_EQ(t.c, -kFixed1);
  EXPECT_NEAR(t.d, 0, 64);
  EXPECT_EQ(t.a % 64, 0);
  EXPECT_EQ(t.identity, 0);
  // x' = a x + c y: the point (1024, 0) goes to (0, 1024).
  ChartDocPoint out;
  ChartApplyTransform(area(), ChartDocPoint{0, 1024}, &out);
  EXPECT_NEAR(out.x, 0, 1);
  EXPECT_EQ(out.y, 1024);
  ChartTranslateTransform(area(), 5 * kFixed1, 0);
  // The move is added after the rotation, so it is not turned: tx holds the full 5.0.
  EXPECT_EQ(area()->coords.transform.tx, 5 * kFixed1);
  ChartSetIdentityTransform(&area()->coords.transform);
  EXPECT_TRUE(ChartIsIdentityTransform(area()->coords.transform));
}

TEST_F(CoordinatesTest, InversionSwapsRowsForAZeroPivotAndUndoesTheTransform) {
  struct Case {
    const char* what;
    ChartTransform t;
  } cases[] = {
      {"a = 0 (a quarter turn and a move)",
       {0, 0, 0, kFixed1, -kFixed1, 0, 300 * kFixed1, -40 * kFixed1}},
      {"scale and shear", {0, 0, 2 * kFixed1, 0, kFixed1 / 2, kFixed1, 7 * kFixed1, 3 * kFixed1}},
  };
  for (const Case& c : cases) {
    ChartTransform inverse;
    ASSERT_TRUE(ChartInvertTransform(area(), c.t, &inverse)) << c.what;
    // ChartApplyTransform reads the matrix from the area, so the transform and its inverse are
    // installed there in turn.
    area()->coords.transform = c.t;
    ChartDocPoint there;
    ChartApplyTransform(area(), ChartDocPoint{1000, 2000}, &there);
    area()->coords.transform = inverse;
    ChartDocPoint back;
    ChartApplyTransform(area(), there, &back);
    // The point went in as y = 1000, x = 2000; 2 units are allowed for rounding in the inverse and
    // both applications.
    EXPECT_NEAR(back.x, 2000, 2) << c.what;
    EXPECT_NEAR(back.y, 1000, 2) << c.what;
  }
  ChartTransform identity;
  ChartTransform out{};
  // A stray value, to show that the result is overwritten even when the input is the identity.
  out.a = 77;
  ASSERT_TRUE(ChartInvertTransform(area(), identity, &out));
  EXPECT_TRUE(ChartIsIdentityTransform(out));
  // A singular matrix has no inverse.
  ChartTransform flat{0, 0, kFixed1, kFixed1, kFixed1, kFixed1, 0, 0};
  // Both rows are equal, so the determinant 1 x 1 - 1 x 1 is zero.
  EXPECT_FALSE(ChartInvertTransform(area(), flat, &out));
}

}  // namespace
}  // namespace chart::test
