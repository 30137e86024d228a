// Hit testing: objects found by their drawn pixels (an unfilled frame, a
// full oval, a line, a turned box), the front-most and a group's answer,
// the handles by index with their tolerance, the modes' handles of lines,
// polygons and arcs, a turned object's handles with unturned anchors, a
// handle of the selection before the object above it, text blocks near a
// point, and charts outside their box.
#include "chart/editor/ChartHitTest.h"

#include <gtest/gtest.h>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types2d/Chart2DTypes.h"

namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;

// Pixel (h, v) is the document point (h, 64 - v) in points.
class HitTestTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  // Both arrays start empty. Objects go into document_ through Add and may be listed a second time
  // in selection_ through Select.
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    ASSERT_EQ(NewObjectArray(area(), 0, &document_), noErr);
    ASSERT_EQ(NewObjectArray(area(), 0, &selection_), noErr);
  }
  // The base class goes last, because disposing of the objects still needs its area.
  void TearDown() override {
    ChartDisposeHandle(&selection_);  // the block only: the objects are the document's
    DisposeObjectArray(area(), &document_);
    ChartDocumentDrawingTest::TearDown();
  }
  // Appending makes the object the front-most so far, since the searches run from the end of the
  // array. The order of Add calls is therefore the stacking order in these tests.
  Handle Add(Handle object) {
    EXPECT_EQ(AppendObjectToArray(area(), object, document_), noErr);
    return object;
  }
  void Select(Handle object) { EXPECT_EQ(AppendObjectToArray(area(), object, selection_), noErr); }
  // The width is in document units: 1024 is one point and 0 a hairline.
  static void Pen(Handle h, SInt16 width) {
    ChartPen pen;
    pen.paint.kind = 1;
    pen.paint.SetShade(10000);
    pen.width = width;
    ObjSetPen(h, chartobj::kPen, pen);
  }
  // Kind 0 leaves the inside unfilled, so only the frame can be hit; kind 1 fills it.
  static void Fill(Handle h, UInt8 kind) {
    ChartPaint paint;
    paint.kind = kind;
    paint.color = 0xFF;
    if (kind == 1) paint.SetShade(10000);
    ObjSetPaint(h, chartobj::kFill, paint);
  }
  // A rectangle in points with a hairline frame (width 0) and the fill.
  Handle Rectangle(const ChartDocRect& r, UInt8 fillKind) {
    Handle h = nullptr;
    EXPECT_EQ(NewRectObject(area(), r, 0, &h), noErr);
    Pen(h, 0);
    Fill(h, fillKind);
    return Add(h);
  }
  // Sets only kind, bounds and angle. A chart object made here holds no chart until a test calls
  // SetObjectData.
  Handle Box(UInt8 kind, const ChartDocRect& r, SInt16 angle = 0) {
    Handle h = nullptr;
    EXPECT_EQ(NewChartObject(area(), kind, &h), noErr);
    SetObjectBounds(h, r);
    SetObjectAngle(h, angle);
    return Add(h);
  }
  // Takes x before y, in points, while ChartDocPoint lists y first. Line(10, 60, ...) starts at
  // {61440, 10240}, which is pixel h 10, v 4.
  Handle Line(SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2) {
    Handle h = nullptr;
    EXPECT_EQ(NewLineObject(area(), {y1 * kDocPoint, x1 * kDocPoint},
                            {y2 * kDocPoint, x2 * kDocPoint}, &h),
              noErr);
    Pen(h, 1024);
    return Add(h);
  }
  // A closed triangle: pixel vertices (10, 54), (50, 54), (20, 14); the
  // top middle of its box (30, 14) is no vertex.
  Handle Triangle() {
    Handle points = nullptr;
    EXPECT_EQ(ChartNewPointList(3, &points), noErr);
    // Listed y first: the last corner, y 50 and x 20, is pixel (20, 14). Its place in the list
    // makes it vertex 3 in the mode table.
    const ChartDocPoint corners[3] = {{10 * kDocPoint, 10 * kDocPoint},
                                      {10 * kDocPoint, 50 * kDocPoint},
                                      {50 * kDocPoint, 20 * kDocPoint}};
    for (SInt16 i = 0; i < 3; ++i) ChartSetPoint(points, i, corners[i]);
    Handle h = nullptr;
    EXPECT_EQ(NewPolygonObject(area(), points, true, &h), noErr);
    Pen(h, 1024);
    Fill(h, 1);
    return Add(h);
  }
  // Takes h before v, the way the expectations are written, and swaps them for Point.
  Handle At(SInt16 h, SInt16 v) { return FindObjectAtPoint(area(), Point{v, h}, document_); }

  Handle document_ = nullptr;
  Handle selection_ = nullptr;
};

TEST_F(HitTestTest, ShapesAreHitByTheirDrawnPixels) {
  // Pixels: the frame runs along h 10 and 50, v 24 and 44.
  Handle frame = Rectangle(DocBox(40, 10, 20, 50), 0);
  Handle oval = nullptr;
  ASSERT_EQ(NewArcObject(area(), DocBox(40, 60, 20, 90), 0, 360, &oval), noErr);
  Pen(oval, 1024);
  Fill(oval, 1);
  Add(oval);
  Handle line = Line(10, 60, 90, 60);  // pixel row v 4
  // The misses beside a shape are inside its grown candidate box, so it is the pixel that turns
  // them down: (40, 8) is four points from the line, within the margin of eight, and (61, 25) is
  // in the oval's box but outside its curve. Only (92, 60) is beyond the margin of all three
  // shapes.
  struct Case {
    const char* what;
    SInt16 h, v;
    Handle expected;
  } cases[] = {
      {"inside an unfilled rectangle", 30, 34, nullptr},
      {"on its hairline frame", 10, 34, frame},
      {"on the frame's second pixel, drawn two points wide", 11, 34, frame},
      {"three pixels inside the frame", 13, 34, nullptr},
      {"the oval's centre", 75, 34, oval},
      {"the corner of the oval's box", 61, 25, nullptr},
      {"on the line", 40, 4, line},
      {"four pixels below the line", 40, 8, nullptr},
      {"nothing near", 92, 60, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.h, c.v), c.expected) << c.what;
}

TEST_F(HitTestTest, TheFrontMostObjectAndAGroupForItsMember) {
  Handle back = Rectangle(DocBox(40, 10, 20, 50), 1);
  Handle front = Rectangle(DocBox(50, 30, 30, 70), 1);
  // The back covers h 10 to 50, v 24 to 44 and the front h 30 to 70, v 14 to 34, so they share
  // (35, 30), while (15, 40) belongs to the back alone.
  EXPECT_EQ(At(35, 30), front) << "both cover the point";
  EXPECT_EQ(At(15, 40), back);

  // The two in a group: the group answers for either.
  Handle members = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 2, &members), noErr);
  SetObjectArrayAt(members, 0, back);
  SetObjectArrayAt(members, 1, front);
  // The slots are emptied before the array is cut to zero, so the two rectangles remain only in
  // the members array. The document then reaches them through the group alone and does not hold
  // them twice at teardown.
  SetObjectArrayAt(document_, 0, nullptr);
  SetObjectArrayAt(document_, 1, nullptr);
  ASSERT_EQ(SetObjectArrayCount(area(), 0, document_), noErr);
  Handle group = nullptr;
  ASSERT_EQ(NewGroupObject(area(), members, &group), noErr);
  Add(group);
  // This point is on the back member only and the next on the front member only, so the search
  // must go past a member that does not cover the pixel.
  EXPECT_EQ(At(15, 40), group);
  EXPECT_EQ(At(65, 20), group);
  // Passing false is what hides the group.
  SetObjectHidden(area(), false, group);
  EXPECT_EQ(At(15, 40), nullptr) << "a hidden object is never hit";
}

TEST_F(HitTestTest, ATurnedBoxIsHitInsideItsTurnedOutlineOnly) {
  // A 40-point square about pixel (30, 34), turned 45 degrees: a diamond
  // whose top tip reaches v 6.
  Handle picture = Box(kChartPictureObject, DocBox(50, 10, 10, 50), 45);
  // Half the diagonal is about 28.3 pixels. (30, 10) is 24 above the centre and inside; (12, 16)
  // is 18 away in both directions, a sum of 36, and outside.
  EXPECT_EQ(At(30, 34), picture) << "the centre";
  EXPECT_EQ(At(30, 10), picture) << "above the unturned box, inside the diamond";
  EXPECT_EQ(At(12, 16), nullptr) << "the unturned box's corner, outside the diamond";
  // With the angle back at 0 the plain bounds decide. (30, 10) is four points above the top edge,
  // so it is still a candidate, but the margin does not count as a hit.
  SetObjectAngle(picture, 0);
  EXPECT_EQ(At(12, 16), picture) << "unturned, the whole box";
  EXPECT_EQ(At(30, 10), nullptr);
}

TEST_F(HitTestTest, SizingHandlesByIndexWithTheirEdgesAndAnchors) {
  Handle rect = Rectangle(DocBox(40, 10, 20, 50), 1);
  Select(rect);
  // Anchors are expected in document units and handles in pixels. The top edge at 40 points is
  // anchor 40960 and handle row 64 - 40 = 24.
  const SInt32 top = 40 * kDocPoint, bottom = 20 * kDocPoint, left = 10 * kDocPoint,
               right = 50 * kDocPoint, centreX = 30 * kDocPoint, middleY = 30 * kDocPoint;
  struct Case {
    SInt16 h, v;
    UInt8 hEdge, vEdge;
    SInt32 anchorX, anchorY;
  } cases[] = {
      {10, 24, kChartEdgeLeft, kChartEdgeTop, left, top},
      {30, 24, kChartEdgeNone, kChartEdgeTop, centreX, top},
      {50, 24, kChartEdgeRight, kChartEdgeTop, right, top},
      {50, 34, kChartEdgeRight, kChartEdgeNone, right, middleY},
      {50, 44, kChartEdgeRight, kChartEdgeBottom, right, bottom},
      {30, 44, kChartEdgeNone, kChartEdgeBottom, centreX, bottom},
      {10, 44, kChartEdgeLeft, kChartEdgeBottom, left, bottom},
      {10, 34, kChartEdgeLeft, kChartEdgeNone, left, middleY},
  };
  for (const Case& c : cases) {
    // The offset goes to both directions at once, which tests the corner of the square tolerance.
    // The handle's own position must come back, not the clicked one.
    for (SInt16 off : {0, 2, -2}) {
      ChartHandleHit hit;
      FindHandleAtPoint(area(), Point{SInt16(c.v + off), SInt16(c.h + off)}, selection_, 2, &hit);
      ASSERT_EQ(hit.hitKind, kChartHitSizing) << c.h << "," << c.v << " off " << off;
      EXPECT_EQ(hit.hitObject, rect);
      EXPECT_EQ(hit.handleH, c.h);
      EXPECT_EQ(hit.handleV, c.v);
      EXPECT_EQ(hit.hEdge, c.hEdge);
      EXPECT_EQ(hit.vEdge, c.vEdge);
      EXPECT_EQ(hit.anchorX, c.anchorX);
      EXPECT_EQ(hit.anchorY, c.anchorY);
    }
    // Neighbouring handles are at least 10 pixels apart here, so a point three pixels off one
    // cannot land on another.
    ChartHandleHit miss;
    FindHandleAtPoint(area(), Point{SInt16(c.v + 3), SInt16(c.h + 3)}, selection_, 2, &miss);
    EXPECT_EQ(miss.hitKind, kChartHitNothing) << "three pixels away " << c.h << "," << c.v;
  }
}

TEST_F(HitTestTest, ATurnedObjectsHandlesFollowTheTurnButItsAnchorsDoNot) {
  // Turned 90 degrees counter-clockwise about (30, 30) points: the
  // top-left corner (10, 40) goes to (20, 10), pixel (20, 54).
  Handle rect = Rectangle(DocBox(40, 10, 20, 50), 1);
  SetObjectAngle(rect, 90);
  Select(rect);
  ChartHandleHit hit;
  FindHandleAtPoint(area(), Point{54, 20}, selection_, 2, &hit);
  ASSERT_EQ(hit.hitKind, kChartHitSizing);
  // The handle keeps its identity through the turn: on screen it is now at the lower left, yet it
  // still answers left and top.
  EXPECT_EQ(hit.hEdge, kChartEdgeLeft);
  EXPECT_EQ(hit.vEdge, kChartEdgeTop);
  EXPECT_EQ(hit.anchorX, 10 * kDocPoint);
  EXPECT_EQ(hit.anchorY, 40 * kDocPoint);
  // The turned box spans h 20 to 40. Even grown by eight it starts at h 12, so h 10 is turned down
  // before a handle is looked at.
  ChartHandleHit unturned;
  FindHandleAtPoint(area(), Point{24, 10}, selection_, 2, &unturned);
  EXPECT_EQ(unturned.hitKind, kChartHitNothing) << "where the corner was before the turn";
}

TEST_F(HitTestTest, EachModeOffersItsHandles) {
  Handle triangle = Triangle();
  Handle line = Line(60, 60, 90, 40);  // pixels (60, 4) and (90, 24)
  Handle arc = nullptr;
  ASSERT_EQ(NewArcObject(area(), DocBox(40, 60, 20, 90), 0, 90, &arc), noErr);
  Add(arc);
  Handle oval = nullptr;
  ASSERT_EQ(NewArcObject(area(), DocBox(40, 60, 20, 90), 0, 360, &oval), noErr);
  Add(oval);
  // The oval shares the arc's bounds, so one pixel box supplies the corner points for both. The
  // table's points list v before h.
  Rect arcBox;
  ObjectPixelBox(area(), &arcBox, oval);
  struct Case {
    const char* what;
    Handle object;
    SInt16 mode;
    Point point;
    SInt8 kind;
    SInt16 vertex;
  } cases[] = {
      {"a polygon's vertex in mode 3", triangle, 3, {14, 20}, kChartHitVertex, 3},
      {"the same point in mode 2 is no handle", triangle, 2, {14, 20}, kChartHitNothing, 0},
      {"the box's top middle in mode 2", triangle, 2, {14, 30}, kChartHitSizing, 0},
      {"a polygon's box corner in mode 2", triangle, 2, {54, 10}, kChartHitSizing, 0},
      {"a polygon's box corner in mode 3 is no handle", triangle, 3, {14, 10}, kChartHitNothing, 0},
      {"a line's end in mode 2", line, 2, {24, 90}, kChartHitVertex, 2},
      {"a line's end in mode 3", line, 3, {4, 60}, kChartHitVertex, 1},
      {"a line has no middle handle", line, 2, {14, 75}, kChartHitNothing, 0},
      {"an arc's box corner in mode 2", arc, 2, {arcBox.top, arcBox.right}, kChartHitSizing, 0},
      {"a full oval's box corner in mode 3",
       oval,
       3,
       {arcBox.top, arcBox.left},
       kChartHitSizing,
       0},
  };
  // The objects are passed straight to HitObjectHandles, so neither the selection nor the overlap
  // of arc and oval affects the result. (20, 14) misses in mode 2 because the nearest sizing
  // handles, at h 10 and 30, are ten pixels away.
  for (const Case& c : cases) {
    ChartHandleHit hit;
    HitObjectHandles(area(), c.point, c.object, c.mode, &hit);
    EXPECT_EQ(hit.hitKind, c.kind) << c.what;
    EXPECT_EQ(hit.vertex, c.vertex) << c.what;
    // Holds for the misses too: HitObjectHandles names the object it tried even when the kind is
    // nothing.
    EXPECT_EQ(hit.hitObject, c.object) << c.what;
  }
  // An arc's angle handles in mode 3: the start at 0 degrees is the right
  // end of its ellipse's horizontal axis.
  ChartHandleHit start;
  EXPECT_TRUE(HitObjectHandles(area(), Point{34, 90}, arc, 3, &start));
  EXPECT_EQ(start.hitKind, kChartHitVertex);
}

TEST_F(HitTestTest, ASelectedObjectsHandleComesBeforeTheObjectAboveIt) {
  Handle back = Rectangle(DocBox(40, 10, 20, 50), 1);
  Handle front = Rectangle(DocBox(50, 40, 10, 80), 1);  // covers the back's right handles
  Select(back);
  ChartHandleHit hit;
  // The point is the right middle handle of the back rectangle, which the front one covers at h 40
  // to 80, v 14 to 54. The front is not selected, so the handle search does not see it.
  FindHandleAtPoint(area(), Point{34, 50}, selection_, 2, &hit);
  EXPECT_EQ(hit.hitKind, kChartHitSizing);
  EXPECT_EQ(hit.hitObject, back);
  EXPECT_EQ(At(50, 34), front);
  SetObjectHidden(area(), false, back);
  // The same record is used again with the earlier hit still in it, so this also shows that a
  // failed search clears it.
  FindHandleAtPoint(area(), Point{34, 50}, selection_, 2, &hit);
  EXPECT_EQ(hit.hitKind, kChartHitNothing) << "a hidden object offers no handles";
}

TEST_F(HitTestTest, TextBlocksNearAPoint) {
  Handle first = Box(kChartTextObject, DocBox(40, 10, 30, 40));
  Handle second = Box(kChartTextObject, DocBox(40, 30, 30, 60));
  Handle turned = Box(kChartTextObject, DocBox(20, 10, 10, 40), 30);
  // Takes x first and fills ChartDocPoint, which lists y first.
  const auto at = [](SInt32 x, SInt32 y) { return ChartDocPoint{y * kDocPoint, x * kDocPoint}; };
  EXPECT_EQ(FindTextBlockAtPoint(area(), at(35, 35), nullptr, document_), second) << "front-most";
  // The first block lies behind the second at this point and wins only because it is passed as the
  // current one.
  EXPECT_EQ(FindTextBlockAtPoint(area(), at(35, 35), first, document_), first) << "the current";
  // The top edge is at 40 and the point at 46, exactly on the limit, which counts as near. The
  // next point is beyond it in both directions, at 47 against 46 and at 3 against 4.
  EXPECT_EQ(FindTextBlockAtPoint(area(), at(5, 46), nullptr, document_), first) << "six points off";
  EXPECT_EQ(FindTextBlockAtPoint(area(), at(3, 47), nullptr, document_), nullptr)
      << "seven points off";
  // The point is inside the turned block's bounds and more than six points below the others, so
  // only the check for editable text keeps it from being found.
  EXPECT_EQ(FindTextBlockAtPoint(area(), at(20, 15), nullptr, document_), nullptr)
      << "a turned block is not editable";
  (void)turned;
}

TEST_F(HitTestTest, AChartObjectWithoutItsChartOrOutsideItsBoxAnswersNothing) {
  Handle graph = Box(kChartGraphObject, DocBox(40, 10, 20, 50));
  // Starts at a value that is no answer, to show that the call writes 0 itself.
  SInt32 part = 99;
  // The point is inside the box, at h 10 to 50 and v 24 to 44, so the empty answer comes from the
  // absent chart and not from the box test.
  EXPECT_EQ(HitTestChart(area(), &part, Point{34, 30}, graph), noErr);
  EXPECT_EQ(part, 0);
  EventRecord click{};
  click.where = Point{34, 30};
  EXPECT_FALSE(ClickInChart(area(), click, graph));
  // A rectangle is turned away by its kind, before its data could be taken for a chart.
  Handle rect = Rectangle(DocBox(40, 10, 20, 50), 1);
  part = 99;
  EXPECT_EQ(HitTestChart(area(), &part, Point{34, 30}, rect), noErr);
  EXPECT_EQ(part, 0);
}

// A point of a chart object reaches the engine in the chart's own
// coordinates: a column found by the engine at a point of its layout is
// found at the same place of the object, wherever the object lies.
TEST_F(HitTestTest, AChartObjectsPointReachesTheEngineInTheChartsOwnPlace) {
  InstallChart2DTypes();
  // A destructor does the clean-up because a failed ASSERT returns from the test at once, and the
  // installed types would otherwise stay for the tests that follow.
  struct Uninstall {
    ~Uninstall() {
      // The counter is an int because a UInt8 could not pass 255 and the loop would not end.
      for (int type = 1; type <= 255; ++type) InstallChartType(UInt8(type), nullptr);
    }
  } uninstall;
  World(32, 200, 160);
  ChartRecordHandle chart = nullptr;
  ASSERT_EQ(NewSampleChart(area(), kChartTypeColumn, Rect{0, 0, 100, 140}, &chart), noErr);
  // The box is 140 by 100 pixels, the same size as the chart, but begins at (40, 4). Passing a
  // point on without the shift would therefore ask about a different place.
  Handle graph = Box(kChartGraphObject, DocBox(60, 40, -40, 180));  // pixels (40, 4) to (180, 104)
  SetObjectData(graph, reinterpret_cast<Handle>(chart));
  Rect box;
  ObjectPixelBox(area(), &box, graph);
  const Rect laid = GetChartTotalRect(chart);
  // A point of the layout where the engine finds some part.
  Point inLayout = {0, 0};
  SInt32 expected = 0;
  // Looks at every third pixel, and both loops stop at the first part found.
  for (SInt16 v = laid.top; v < laid.bottom && expected == 0; v += 3)
    for (SInt16 h = laid.left; h < laid.right && expected == 0; h += 3) {
      SInt32 id = 0;
      // Given the chart handle, this calls the engine directly in layout coordinates, which
      // provides the answer to compare with.
      ASSERT_EQ(HitTestChart(area(), &id, Point{v, h}, chart), noErr);
      if (id != 0) {
        expected = id;
        inLayout = {v, h};
      }
    }
  // Without this check an empty scan would leave 0, and the comparison below could pass on a plain
  // miss.
  ASSERT_NE(expected, 0);
  // Undoes the shift made in HitTestChart. If the layout starts at h 0, a part at h 60 is looked
  // for at h 100 on the object.
  const Point onObject = {SInt16(inLayout.v - laid.top + box.top),
                          SInt16(inLayout.h - laid.left + box.left)};
  SInt32 part = 0;
  EXPECT_EQ(HitTestChart(area(), &part, onObject, graph), noErr);
  EXPECT_EQ(part, expected);
  part = 99;
  EXPECT_EQ(HitTestChart(area(), &part, Point{SInt16(box.bottom + 2), box.left}, graph), noErr);
  EXPECT_EQ(part, 0) << "below the object's box";
}

}  // namespace
