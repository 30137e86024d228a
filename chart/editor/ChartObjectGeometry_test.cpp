// Geometry of objects: arcs made, mirrored and outlined, arrow heads, chart
// objects keeping the engine's size, resizing with anchors and limits,
// fitting, scaling, rotating, aligning and the boxes.
#include "chart/editor/ChartObjectGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTransforms.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Memory.h"

namespace {

// Fixture that gives each test fresh globals and an area with initialised coordinates, and fails a
// test that ends with a different number of live handles than it began with. A test must therefore
// dispose every handle it makes. The braced literals used below are in the order top, left,
// bottom, right for rectangles and y, x for points.
class ObjectGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    globals_ = std::make_unique<ChartGlobals>();
    gChartGlobals = globals_.get();
    area_ = std::make_unique<ChartArea>();
    ChartInitCoordinates(area_.get());
    // The count is taken after the area is set up, so handles made by that setup belong to the
    // baseline and are not reported as leaks.
    handles_ = platform::sim::LiveHandleCount();
  }
  void TearDown() override {
    // Cleared before globals_ is destroyed with the fixture, so the global pointer never dangles
    // between tests.
    gChartGlobals = nullptr;
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles_) << "a handle leaked";
  }
  ChartArea* area() { return area_.get(); }
  // Makes a rectangle object whose bounds are written by the two-argument field writer, not by the
  // geometry routine that takes an area. The helpers use EXPECT because ASSERT needs a function
  // that returns void.
  Handle Box(const ChartDocRect& r) {
    Handle h = nullptr;
    EXPECT_EQ(NewChartObject(area(), kChartRectObject, &h), noErr);
    SetObjectBounds(h, r);
    return h;
  }
  // Builds an object array in the given order. Tests that pass one to DisposeObjectArray do not
  // dispose the members afterwards: that call releases them with the array.
  Handle Array(std::initializer_list<Handle> objects) {
    Handle a = nullptr;
    EXPECT_EQ(NewObjectArray(area(), SInt32(objects.size()), &a), noErr);
    SInt32 i = 0;
    for (Handle h : objects) SetObjectArrayAt(a, i++, h);
    return a;
  }
  // Reads the stored bounds, which take no account of the object's angle; ObjectDocBox gives the
  // rotated box.
  static ChartDocRect Bounds(Handle h) { return ObjGetDocRect(h, chartobj::kBounds); }

  std::unique_ptr<ChartGlobals> globals_;
  std::unique_ptr<ChartArea> area_;
  SInt32 handles_ = 0;
};

TEST_F(ObjectGeometryTest, AnArcTakesItsCentreAndRadiiFromItsRectangle) {
  Handle arc = nullptr;
  ASSERT_EQ(NewArcObject(area(), {10240, 0, 0, 20480}, 0, 360, &arc), noErr);
  // The vertical centre is (10240 + 0) / 2 = 5120 and the horizontal one (0 + 20480) / 2 = 10240;
  // each radius is half a side.
  EXPECT_EQ(ObjGet32(arc, chartobj::kArcCenterY), 5120);
  EXPECT_EQ(ObjGet32(arc, chartobj::kArcCenterX), 10240);
  EXPECT_EQ(ObjGet32(arc, chartobj::kArcRadiusV), 5120);
  EXPECT_EQ(ObjGet32(arc, chartobj::kArcRadiusH), 10240);
  // A new arc's pen is 256 units wide, a quarter of a point.
  EXPECT_EQ(ObjGetPen(arc, chartobj::kPen).width, 256);
  EXPECT_TRUE(IsFullOval(area(), arc));
  // The outline's box is the ellipse's, within the fixed-point rounding.
  const ChartDocRect b = Bounds(arc);
  EXPECT_NEAR(b.top, 10240, 4);
  EXPECT_NEAR(b.bottom, 0, 4);
  EXPECT_NEAR(b.left, 0, 4);
  EXPECT_NEAR(b.right, 20480, 4);
  ChartDisposeHandle(&arc);
}

TEST_F(ObjectGeometryTest, OutlinesHave49PointsAndAWedgeTwoMore) {
  struct Case {
    SInt16 extent;
    bool closeWedge;
    SInt16 points;
  } cases[] = {{360, true, 49}, {-360, true, 49}, {90, true, 51}, {90, false, 49}};
  // The 49 points make 48 steps, so a full turn advances 7.5 degrees a step and a quarter turn
  // 1.875. The -360 case shows that the size of the extent, not its sign, decides whether a wedge
  // is closed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extent);
    Handle list = nullptr;
    ASSERT_EQ(ChartNewPointList(0, &list), noErr);
    ASSERT_EQ(AppendArcPoints(area(), 0, 0, 10240, 10240, 0, c.extent, c.closeWedge, list), noErr);
    ASSERT_EQ(ChartPointCount(list), c.points);
    // From the end angle back to the start.
    const ChartDocPoint first = ChartGetPoint(list, 0);
    const ChartDocPoint last = ChartGetPoint(list, 48);
    // The list runs backwards: index 0 is the end angle, 90 degrees, at the top of the circle, and
    // index 48 is the start angle, 0 degrees, at its right.
    if (c.extent == 90) {
      EXPECT_NEAR(first.y, 10240, 16);
      EXPECT_NEAR(first.x, 0, 16);
      EXPECT_NEAR(last.x, 10240, 16);
      EXPECT_NEAR(last.y, 0, 16);
    }
    // Index 49 is the centre and index 50 repeats index 0, which closes the wedge.
    if (c.points == 51) {
      EXPECT_EQ(ChartGetPoint(list, 49).x, 0);
      EXPECT_EQ(ChartGetPoint(list, 50).y, first.y);
    }
    ChartDisposeHandle(&list);
  }
}

TEST_F(ObjectGeometryTest, MirroringAnArcMovesItsStartAngle) {
  struct Case {
    Fixed sx, sy;
    SInt16 start;
  } cases[] = {{-0x10000, 0x10000, 60}, {0x10000, -0x10000, 240}, {0x10000, 0x10000, 30}};
  // The arc covers 30 to 120 degrees. A horizontal mirror maps an angle a to 180 - a, so the old
  // end becomes the new start: 180 - 120 = 60. A vertical mirror maps a to -a, giving -120, stored
  // as 240. The extent keeps its sign and size in both cases.
  for (const Case& c : cases) {
    Handle arc = nullptr;
    ASSERT_EQ(NewArcObject(area(), {10240, 0, 0, 20480}, 30, 90, &arc), noErr);
    ScaleArc(area(), 0, 0, c.sx, c.sy, arc);
    EXPECT_EQ(ObjGet16(arc, chartobj::kArcStart), c.start);
    EXPECT_EQ(ObjGet16(arc, chartobj::kArcExtent), 90);
    // The mirror is carried by the start angle alone, so a negative scale must not leave a
    // negative radius.
    EXPECT_GE(ObjGet32(arc, chartobj::kArcRadiusH), 0);
    EXPECT_GE(ObjGet32(arc, chartobj::kArcRadiusV), 0);
    ChartDisposeHandle(&arc);
  }
}

TEST_F(ObjectGeometryTest, ArcHandlesPreferTheEndPointAndAnOvalHasNone) {
  Handle arc = nullptr;
  // A tiny arc: both handles lie within the tolerance of its centre pixel.
  ASSERT_EQ(NewArcObject(area(), {1024, -1024, -1024, 1024}, 0, 90, &arc), noErr);
  SInt16 which = 0;
  Point at{0, 0};
  Point mouse;
  ChartDocPointToPixel(area(), {0, 0}, &mouse);
  EXPECT_TRUE(HitArcHandle(area(), 3, mouse, &which, &at, arc));
  // With both handles in reach the answer is 2, because the end handle is tested first.
  EXPECT_EQ(which, 2);
  // Writing the extent field directly turns the arc into a full oval without remaking it.
  ObjSet16(arc, chartobj::kArcExtent, 360);
  EXPECT_FALSE(HitArcHandle(area(), 3, mouse, &which, &at, arc));
  // The previous hit left 2 here, so the 0 proves that a miss also writes the result.
  EXPECT_EQ(which, 0);
  ChartDisposeHandle(&arc);
}

TEST_F(ObjectGeometryTest, ArrowHeadsOfAOnePointLineHave12PointSidesAt22AndAHalfDegrees) {
  ChartDocPoint b1, b2, base;
  // The line is one point wide, and the expected side of 12288 units is 12 times that width.
  ArrowHeadPoints(area(), 1024, {0, 0}, {0, 102400}, &b1, &b2, &base);
  // From the tip at x = 102400 back toward the origin.
  const double side1 = std::hypot(b1.x - 102400.0, b1.y);
  const double side2 = std::hypot(b2.x - 102400.0, b2.y);
  EXPECT_NEAR(side1, 12288, 4);
  EXPECT_NEAR(side2, 12288, 4);
  EXPECT_NEAR(std::atan2(std::abs(double(b1.y)), 102400.0 - b1.x) * 180 / M_PI, 22.5, 0.01);
  EXPECT_EQ(base.y, 0);
  // The base lies on the line itself, 12288 * cos(22.5 degrees), about 11353 units, behind the
  // tip, which puts it near x = 91047.
  EXPECT_NEAR(base.x, 102400 - 12288 * std::cos(M_PI / 8), 4);
  // Two equal points: a head along +x, never a division by zero.
  ArrowHeadPoints(area(), 1024, {5, 5}, {5, 5}, &b1, &b2, &base);
  EXPECT_GT(base.x, 5);
}

TEST_F(ObjectGeometryTest, LineArrowsReportWhatTheyApplied) {
  Handle line = nullptr;
  ASSERT_EQ(NewLineObject(area(), {2048, 0}, {0, 4096}, &line), noErr);
  EXPECT_EQ(ObjGet8(line, chartobj::kArrowStyle), 1);
  const ChartDocRect b = Bounds(line);
  EXPECT_EQ(b.top, 2048);
  EXPECT_EQ(b.right, 4096);
  // The style value 0 is a decoy: only the ends bit is passed, so the style must stay 1.
  const UInt8 values[2] = {0, 3};
  EXPECT_EQ(SetLineArrows(area(), kChartChangeArrowEnds, values, line), kChartChangeArrowEnds);
  EXPECT_EQ(ObjGet8(line, chartobj::kArrowEnds), 3);
  EXPECT_EQ(ObjGet8(line, chartobj::kArrowStyle), 1);
  EXPECT_TRUE(ObjectFlags(line) & kChartObjChanged);
  EXPECT_EQ(area()->redrawFlags & kChartChangeArrowEnds, kChartChangeArrowEnds);
  EXPECT_EQ(SetLineArrows(area(), 0, values, line), 0u);
  ChartDisposeHandle(&line);
}

TEST_F(ObjectGeometryTest, AResizedChartTakesTheEnginesSizeAtTheUsersCorner) {
  ChartRecordHandle record = nullptr;
  // 100 by 200 points in the record matches the object's 102400 by 204800 units, so the sizes
  // agree until the record's rectangle is changed below.
  ASSERT_EQ(NewSampleChart(area(), 1, Rect{0, 0, 100, 200}, &record), noErr);
  Handle chart = nullptr;
  ASSERT_EQ(NewChartGraphObject(area(), {0, 0, -102400, 204800}, AsHandle(record), &chart), noErr);
  // The new rectangle is 50 high and 100 wide. Its offset of 10 and 20 must not reach the object,
  // whose top left corner stays at 0, 0; with y up, the bottom becomes -50 * 1024.
  ChartSetRect(record, chartrec::kTotalRect, Rect{10, 20, 60, 120});
  SyncChartObjectSize(area(), chart);
  ChartDocRect b = Bounds(chart);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.right, 100 * 1024);
  EXPECT_EQ(b.bottom, -50 * 1024);
  // RefitCharts touches only charts of the asked mode.
  ChartSetByte(record, chartrec::kFitMode, 1);
  EXPECT_FALSE(RefitCharts(area(), 2, {0, 0, -1024, 1024}, nullptr));
  Handle array = Array({chart});
  EXPECT_FALSE(RefitCharts(area(), 2, {0, 0, -1024, 1024}, array));
  EXPECT_EQ(Bounds(chart).right, 100 * 1024);
  // Releases the chart object too, and with it the record it owns, so neither is disposed
  // separately.
  DisposeObjectArray(area(), &array);
}

TEST_F(ObjectGeometryTest, ResizingKeepsItsAnchorsAndLimits) {
  struct Case {
    const char* what;
    bool absolute;
    SInt16 hAnchor;
    SInt32 width;
    SInt32 left, right;
  } cases[] = {
      {"below a point", true, 1, 100, 0, 1024},
      {"beyond 7776 points", true, 1, 10000 * 1024, 0, 0x798000},
      {"about the centre", true, 2, 20480, -5120, 15360},
      {"from the right", true, 3, 4096, 6144, 10240},
      {"a delta to nothing", false, 1, -50000, 0, 1024},
      {"a negative width keeps the side", true, 1, -1, 0, 10240},
  };
  // The box spans 0 to 10240 across. About the centre, 5120 plus and minus half of 20480 gives
  // -5120 and 15360; from the right, 10240 - 4096 gives 6144. The delta case reaches 10240 -
  // 50000, below the minimum, and is raised to 1024.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle box = Box({10240, 0, 0, 10240});
    // Leaves the height alone in both modes: the present height when absolute, a zero change when
    // a delta.
    const SInt32 height = c.absolute ? 10240 : 0;
    EXPECT_EQ(ResizeObject(area(), c.absolute, c.hAnchor, 1, c.width, height, box),
              kChartChangeBounds);
    EXPECT_EQ(Bounds(box).left, c.left);
    EXPECT_EQ(Bounds(box).right, c.right);
    EXPECT_TRUE(ObjectFlags(box) & kChartObjChanged);
    ChartDisposeHandle(&box);
  }
}

TEST_F(ObjectGeometryTest, FittingAPolygonIntoAZeroWidthGivesIt576Units) {
  Handle poly = nullptr;
  ASSERT_EQ(NewChartObject(area(), kChartPolygonObject, &poly), noErr);
  Handle points = nullptr;
  ASSERT_EQ(ChartNewPointList(3, &points), noErr);
  ChartSetPoint(points, 0, {0, 0});
  ChartSetPoint(points, 1, {2048, 1024});
  ChartSetPoint(points, 2, {0, 2048});
  SetObjectData(poly, points);
  // The points were attached directly, so the bounds must be derived from them before a fit can
  // scale from the old box to the new one.
  FitPolygonBounds(area(), poly);
  FitObjectToRect(area(), {4096, 1000, 0, 1000}, poly);
  const ChartDocRect b = Bounds(poly);
  EXPECT_EQ(b.left, 1000);
  EXPECT_EQ(b.right - b.left, 576);
  EXPECT_EQ(b.top, 4096);
  EXPECT_EQ(b.bottom, 0);
  // Disposing the object's handle does not release its point list, so the list is disposed on its
  // own.
  ChartDisposeHandle(&points);
  ChartDisposeHandle(&poly);
}

TEST_F(ObjectGeometryTest, ScalingByMinusOneMirrorsARectangleWellOrdered) {
  ChartDocRect r{2048, 1024, 0, 3072};
  // About x = 1024 the left edge stays put and the right edge goes from 3072 to 1024 - 2048 =
  // -1024. The edges have changed places and must be swapped to keep left below right.
  ScaleDocRect(area(), 1024, 0, -0x10000, 0x10000, &r);
  EXPECT_EQ(r.left, -1024);
  EXPECT_EQ(r.right, 1024);
  EXPECT_GE(r.top, r.bottom);
}

TEST_F(ObjectGeometryTest, AnglesStayWithin0To359) {
  struct Case {
    SInt16 angle;
    bool absolute;
    SInt16 start;
    SInt16 result;
  } cases[] = {{0, true, 10, 0},    {90, true, 10, 90},    {359, true, 10, 359}, {360, true, 10, 0},
               {-1, true, 10, 359}, {-20, false, 10, 350}, {355, false, 10, 5}};
  // Absolute angles replace the start and the others add to it: 10 - 20 = -10 wraps to 350, and 10
  // + 355 = 365 wraps to 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Handle box = Box({2048, 0, 0, 2048});
    SetObjectAngle(box, c.start);
    RotateObject(area(), box, c.angle, c.absolute, false, 0, 0);
    EXPECT_EQ(ObjectAngle(box), c.result);
    ChartDisposeHandle(&box);
  }
}

TEST_F(ObjectGeometryTest, AGroupTurnedBy90TurnsEachMemberAboutItsCentre) {
  Handle left = Box({1024, -3072, -1024, -1024});  // centre (-2048, 0)
  Handle right = Box({1024, 1024, -1024, 3072});   // centre (2048, 0)
  Handle group = nullptr;
  // The group takes over the inner array, so disposing the outer array at the end releases the
  // group, that array and both boxes.
  ASSERT_EQ(NewGroupObject(area(), Array({left, right}), &group), noErr);
  Handle array = Array({group});
  EXPECT_EQ(RotateObjects(area(), false, 90, array), kChartChangeRotation);
  EXPECT_EQ(ObjectAngle(group), 90);
  EXPECT_EQ(ObjectAngle(left), 90);
  ChartDocPoint c;
  ObjectCenter(area(), &c, left);
  // The group's centre is the origin, and a counter-clockwise quarter turn maps (x, y) to (-y, x),
  // so (-2048, 0) lands on (0, -2048). Each member's own angle turns as well.
  EXPECT_NEAR(c.x, 0, 8);
  EXPECT_NEAR(c.y, -2048, 8);
  ObjectCenter(area(), &c, right);
  EXPECT_NEAR(c.y, 2048, 8);
  DisposeObjectArray(area(), &array);
}

TEST_F(ObjectGeometryTest, AligningMovesOnlyWhatIsNotThere) {
  Handle there = Box({1024, 0, 0, 1024});
  Handle away = Box({1024, 5000, 0, 6024});
  Handle array = Array({there, away});
  // Horizontal mode 1 brings left edges to x = 0, and vertical mode 0 leaves heights alone. The
  // box already at 0 is not marked changed, and a second call finds nothing to move and answers 0.
  EXPECT_EQ(AlignObjects(area(), 1, 0, 0, 0, array), kChartChangePosition);
  EXPECT_EQ(Bounds(away).left, 0);
  EXPECT_EQ(Bounds(away).top, 1024);
  EXPECT_FALSE(ObjectFlags(there) & kChartObjChanged);
  EXPECT_TRUE(ObjectFlags(away) & kChartObjChanged);
  EXPECT_EQ(AlignObjects(area(), 1, 0, 0, 0, array), 0u);
  DisposeObjectArray(area(), &array);
}

TEST_F(ObjectGeometryTest, AMoveThatLeavesTheDocumentIsRefusedAndNothingMoves) {
  Handle a = Box({1024, 0, 0, 1024});
  Handle b = Box({1024, 9000, 0, 10024});
  Handle array = Array({a, b});
  const ChartDocRect page{20480, 0, -20480, 10240};
  // The second box would end at 10024 + 500 = 10524, past the page's 10240. The first would fit,
  // yet must stay too. A move of 200 ends at 10224 and is accepted.
  EXPECT_EQ(OffsetObjectsWithin(area(), page, 500, 0, array), kChartOutsideDocument);
  EXPECT_EQ(Bounds(a).left, 0);
  EXPECT_EQ(Bounds(b).left, 9000);
  EXPECT_EQ(OffsetObjectsWithin(area(), page, 200, -1024, array), noErr);
  EXPECT_EQ(Bounds(a).left, 200);
  EXPECT_EQ(Bounds(b).bottom, -1024);
  DisposeObjectArray(area(), &array);
}

TEST_F(ObjectGeometryTest, BoxesOfRotatedObjectsAndEmptyArrays) {
  Rect r;
  // The rectangle is uninitialised here, so even a null array must write it: an empty box at 0, 0
  // grown by 5 pixels on each side.
  ObjectsUpdateBox(area(), &r, nullptr);
  EXPECT_EQ(r.top, -5);
  EXPECT_EQ(r.left, -5);
  EXPECT_EQ(r.bottom, 5);
  EXPECT_EQ(r.right, 5);
  // A 4 x 2 point box turned by 90 degrees covers 2 x 4 points.
  Handle box = Box({1024, -2048, -1024, 2048});
  SetObjectAngle(box, 90);
  ChartDocRect doc;
  ObjectDocBox(area(), &doc, box);
  EXPECT_NEAR(doc.right - doc.left, 2048, 8);
  EXPECT_NEAR(doc.top - doc.bottom, 4096, 8);
  // The probe at y 1900 to 2000 lies above the stored top of 1024 and meets the box only once it
  // is turned. The next probe, x 1500 to 2048, lies within the stored bounds but outside the
  // turned box, which ends at x = 1024.
  EXPECT_TRUE(ObjectIntersectsRect(area(), {2000, -10, 1900, 10}, box));
  EXPECT_FALSE(ObjectIntersectsRect(area(), {1024, 1500, 0, 2048}, box));
  // The transform is left as it was.
  ChartTransform t;
  ChartGetAreaTransform(area(), &t);
  EXPECT_TRUE(ChartIsIdentityTransform(t));
  ChartDisposeHandle(&box);
}

}  // namespace
