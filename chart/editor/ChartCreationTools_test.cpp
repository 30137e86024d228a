// The creation tools over scripted mouse paths: what each makes from a drag
// and from a plain click, the shift and hold constraints, the polygon's
// ways of ending, the document and size limits, the feedback that leaves
// the pixels as it found them (and its goldens), and no loop outliving its
// input.
#include "chart/editor/ChartCreationTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartTransforms.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartTrackingTestSupport.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"

namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;
using chart::tracking_test::ChartTrackingTest;
using chart::tracking_test::KeyEvent;
using chart::tracking_test::kOptionKeyCode;
using chart::tracking_test::kShiftKeyCode;
using chart::tracking_test::kToolGoldens;
using chart::tracking_test::SameRect;
using chart::tracking_test::ScriptedEvent;
using chart::tracking_test::TrackingHost;
using platform::sim::MouseStep;
using platform::sim::QueueMousePath;

// The cases give mouse positions in pixels and expect results in document points, whose y grows
// upward from row 64: pixel (10, 10) is the document point x 10, y 54. A drag to a lower pixel row
// therefore lowers bottom, not top.
class ChartCreationToolsTest : public ChartTrackingTest {
 protected:
  // A fresh copy of a shape tool's prototype: 0 a rectangle, 1 a rounded
  // one (20 points), 2 an oval; framed in black so it shows.
  Handle Prototype(int which, SInt16 angle = 0) {
    // 32768 units are 32 points, so the prototype starts as a 64 by 64 point square about the
    // document's origin. No expected rectangle below equals it, so a tool that left the
    // prototype's bounds alone would fail.
    const ChartDocRect square{32768, -32768, -32768, 32768};
    Handle object = nullptr;
    if (which == 2)
      EXPECT_EQ(NewArcObject(area(), square, 0, 360, &object), noErr);
    else
      EXPECT_EQ(NewRectObject(area(), square, which == 1 ? 20480 : 0, &object), noErr);
    ChartPen pen;
    pen.paint.kind = 1;
    pen.paint.SetShade(10000);
    // Pen widths are document units in an SInt16; 1024 is one point.
    pen.width = SInt16(kDocPoint);
    ObjSetPen(object, chartobj::kPen, pen);
    SetObjectAngle(object, angle);
    return object;
  }
};

// ---- Outline mode and rotated boxes

TEST_F(ChartCreationToolsTest, OutlineModeNestsAndRotatedCornersFollowTheAngle) {
  // The depth runs 0, -1, -2 and, after one exit, -1. A plain on/off flag would already be off at
  // the first check.
  EnterOutlineMode(area());
  EnterOutlineMode(area());
  LeaveOutlineMode(area());
  EXPECT_LT(area()->outlineDepth, 0) << "two entries and one exit stay in outline mode";
  LeaveOutlineMode(area());
  EXPECT_EQ(area()->outlineDepth, 0);

  Handle rect = AddRect(DocBox(40, 10, 20, 50));  // 40 wide, 20 high, centre (30, 30)
  ChartDocPoint corners[4];
  RotatedCorners(area(), rect, corners);
  // Corners 0 and 2 are the top-left and the bottom-right, so these two opposite corners fix all
  // four sides of the unturned box.
  EXPECT_EQ(corners[0].y, 40 * kDocPoint);
  EXPECT_EQ(corners[0].x, 10 * kDocPoint);
  EXPECT_EQ(corners[2].y, 20 * kDocPoint);
  EXPECT_EQ(corners[2].x, 50 * kDocPoint);
  SetObjectAngle(rect, 90);
  RotatedCorners(area(), rect, corners);
  // At 90 degrees corner 0 is no longer the top-left of what is seen, so the corners are compared
  // through the box around them rather than one by one.
  ChartDocRect box{0, 0, 0, 0};
  BoundingBoxOfPoints(4, corners, &box);
  // Turned a quarter about its centre: 20 wide and 40 high. The editor's
  // sine and cosine are rounded to 2^-10, so the corners land within a
  // few units.
  EXPECT_NEAR(box.left, 20 * kDocPoint, 64);
  // The tolerance of 64 units is a sixteenth of a point. An error of 2^-10 over the 20480 units
  // from the centre to a far side shifts it by 20 units, well inside that.
  EXPECT_NEAR(box.right, 40 * kDocPoint, 64);
  EXPECT_NEAR(box.top, 50 * kDocPoint, 64);
  EXPECT_NEAR(box.bottom, 10 * kDocPoint, 64);
  ChartTransform t;
  // RotatedCorners works by changing the area's transform; if the turn stayed in place, whatever
  // the area mapped or drew next would be turned as well.
  ChartGetAreaTransform(area(), &t);
  EXPECT_TRUE(ChartIsIdentityTransform(t)) << "the area's transform is put back";

  const ChartDocPoint points[3] = {{5, -3}, {-7, 2}, {1, 9}};  // (y, x)
  BoundingBoxOfPoints(3, points, &box);
  // The sides come from different points: top 5 and left -3 from the first, bottom -7 from the
  // second, right 9 from the third. The rectangle's order is top, left, bottom, right, while a
  // point's is y, x.
  EXPECT_TRUE(SameRect(box, ChartDocRect{5, -3, -7, 9}));
  // Four different non-zero values, so that writing any side for an empty list would show.
  ChartDocRect untouched{1, 2, 3, 4};
  BoundingBoxOfPoints(0, points, &untouched);
  EXPECT_TRUE(SameRect(untouched, ChartDocRect{1, 2, 3, 4}));
}

// ---- Shared steps

TEST_F(ChartCreationToolsTest, ShiftConstrainsToTheDiagonalOrAnAxis) {
  struct Case {
    SInt32 x, y;  // from the anchor at (1000, 1000)
    // Offsets from the anchor, like x and y above. On the diagonal the shorter distance grows to
    // the longer one: (100, 70) becomes (100, 100), not (70, 70).
    SInt32 wantX, wantY;
  } cases[] = {
      {100, 70, 100, 100},    // |100 - 70| = 30 < 60: the diagonal
      {100, 30, 100, 0},      // 70 >= 60 and 18: the horizontal
      {30, 100, 0, 100},      // the vertical
      {-100, 70, -100, 100},  // each distance keeps its sign
      {-70, -100, -100, -100}, {0, 0, 0, 0},
  };
  // The anchor lies away from zero so that a constraint applied to the raw coordinates instead of
  // the distances would give wrong answers: 1100 and 1070 are nearly equal, but it is 100 and 70
  // that must be compared.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    SInt32 x = 1000 + c.x;
    SInt32 y = 1000 + c.y;
    ConstrainAngle(area(), 1000, 1000, &x, &y);
    EXPECT_EQ(x, 1000 + c.wantX);
    EXPECT_EQ(y, 1000 + c.wantY);
  }
}

TEST_F(ChartCreationToolsTest, MouseToDocPointSnapsOnlyWithTheGridOn) {
  ChartDocPoint p;
  MouseToDocPoint(area(), Px(13, 10), &p);
  EXPECT_EQ(p.x, 13 * kDocPoint);
  EXPECT_EQ(p.y, 54 * kDocPoint);
  area()->coords.gridOn = 1;
  // The grid step is in document units, so it is scaled like every other length: 8 points are 8192
  // units.
  area()->coords.gridStep = 8 * kDocPoint;
  MouseToDocPoint(area(), Px(13, 10), &p);
  // The remainder is taken from the grid's own origin, which need not be the document's zero. A
  // point left of or below that origin passes too, since a negative multiple of the step also has
  // remainder 0.
  EXPECT_EQ((p.x - ChartGridOriginX(area())) % (8 * kDocPoint), 0);
  EXPECT_EQ((p.y - ChartGridOriginY(area())) % (8 * kDocPoint), 0);
}

TEST_F(ChartCreationToolsTest, EveryLoopEndsAtOnceWithoutAMousePath) {
  // The button reads down but nothing scripts the mouse: no person is
  // there to let go, and no loop may wait for one.
  platform::sim::SetMouse(Px(20, 20), true);
  ChartDocRect box{0, 0, 0, 0};
  EXPECT_FALSE(TrackTextBox(area(), Px(20, 20), &box));
  // No Keep is needed here: ShapeTool owns the prototype during the call, and for a plain click it
  // disposes it and sets the handle to nil.
  Handle shape = Prototype(0);
  EXPECT_EQ(ShapeTool(area(), &shape, Px(20, 20)), noErr);
  EXPECT_EQ(shape, nullptr);
  Handle made = nullptr;
  EXPECT_EQ(LineTool(area(), &made, Px(20, 20)), noErr);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(PolygonTool(area(), &made, Px(20, 20)), noErr);
  EXPECT_EQ(made, nullptr);
  // A drag that begins while no path was left: as a plain click.
  platform::sim::ResetInputState();
  Point mouse;
  // Both flags start as the opposite of what is expected, so the case fails unless TrackDragStart
  // writes each of them.
  bool moved = true;
  bool released = false;
  TrackDragStart(area(), Px(20, 20), &mouse, &moved, &released);
  EXPECT_FALSE(moved);
  EXPECT_TRUE(released);
}

// ---- The text tool

TEST_F(ChartCreationToolsTest, TheTextToolAnswersItsBoxAndWhetherItIsWideEnough) {
  struct Case {
    const char* name;
    std::vector<MouseStep> path;
    bool wide;
    ChartDocRect box;
  } cases[] = {
      {"a drag 30 points wide", Drag({Px(10, 10), Px(25, 20), Px(40, 30)}), true,
       DocBox(54, 10, 34, 40)},
      {"a drag up and to the left", Drag({Px(40, 30), Px(10, 10)}), true, DocBox(54, 10, 34, 40)},
      {"a drag 10 points wide", Drag({Px(10, 10), Px(20, 30)}), false, DocBox(54, 10, 34, 20)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<UInt32> before = Pixels();
    // The click handed to the tool must be the path's first position, because a drag begins when
    // the mouse leaves that point.
    const Point click = c.path.front().where;
    QueueMousePath(c.path);
    ChartDocRect box{0, 0, 0, 0};
    // 30 points are 30720 units and pass the minimum of 18432; 10 points are 10240 and do not. The
    // narrow drag still gets its box, so a false answer alone does not mean that nothing was
    // dragged.
    EXPECT_EQ(TrackTextBox(area(), click, &box), c.wide);
    EXPECT_TRUE(SameRect(box, c.box));
    // Feedback drawn in patXor vanishes only when each drawing is repeated in the same place, so
    // an odd number of drawings or a changed rectangle would leave pixels behind.
    EXPECT_EQ(Pixels(), before) << "the feedback is erased";
  }
  // Button down, then up, at one point: the mouse never leaves the click, so the box is not
  // written and keeps its ones.
  QueueMousePath({{Px(10, 10), true, 1}, {Px(10, 10), false, 1}});
  ChartDocRect box{1, 1, 1, 1};
  EXPECT_FALSE(TrackTextBox(area(), Px(10, 10), &box)) << "a plain click";
  EXPECT_TRUE(SameRect(box, ChartDocRect{1, 1, 1, 1}));
}

// ---- The shape tools

TEST_F(ChartCreationToolsTest, TheShapeToolsSizeTheirPrototype) {
  struct Case {
    const char* name;
    int prototype;
    SInt16 angle;
    bool shift;
    std::vector<MouseStep> path;
    // Keys timed against the path by the number in front of them. With H held at (20, 20) the
    // right side stays at 20 while the bottom still follows the mouse to 34; V held there keeps
    // the bottom at 44 while the right side goes on to 40.
    std::vector<ScriptedEvent> events;
    bool made;
    // For the squares the longer distance sets both sides: 30 across and 20 down gives 30 by 30,
    // so bottom is 54 - 30 = 24 rather than 34. Unused when nothing is made.
    ChartDocRect rect;
  } cases[] = {
      {"a rectangle",
       0,
       0,
       false,
       Drag({Px(10, 10), Px(30, 20), Px(40, 30)}),
       {},
       true,
       DocBox(54, 10, 34, 40)},
      {"an oval dragged up and left",
       2,
       0,
       false,
       Drag({Px(40, 30), Px(20, 20), Px(10, 10)}),
       {},
       true,
       DocBox(54, 10, 34, 40)},
      {"a square with shift",
       1,
       0,
       true,
       Drag({Px(10, 10), Px(40, 30)}),
       {},
       true,
       DocBox(54, 10, 24, 40)},
      {"a square from a turned prototype",
       0,
       30,
       false,
       Drag({Px(10, 10), Px(40, 30)}),
       {},
       true,
       DocBox(54, 10, 24, 40)},
      // H comes while the mouse stands at (20, 20): the width stays 10.
      {"H holds the width",
       0,
       0,
       false,
       Drag({Px(10, 10), Px(20, 20), Px(20, 20), Px(30, 25), Px(40, 30)}),
       {{3, KeyEvent('h')}},
       true,
       DocBox(54, 10, 34, 20)},
      {"h twice lets the width go",
       0,
       0,
       false,
       Drag({Px(10, 10), Px(20, 20), Px(20, 20), Px(30, 25), Px(40, 30)}),
       {{3, KeyEvent('h')}, {2, KeyEvent('H')}},
       true,
       DocBox(54, 10, 34, 40)},
      {"V holds the height",
       0,
       0,
       false,
       Drag({Px(10, 10), Px(20, 20), Px(20, 20), Px(30, 25), Px(40, 30)}),
       {{3, KeyEvent('v')}},
       true,
       DocBox(54, 10, 44, 40)},
      {"a flat drag makes nothing", 0, 0, false, Drag({Px(10, 10), Px(40, 10)}), {}, false, {}},
      {"a plain click makes nothing",
       0,
       0,
       false,
       {{Px(10, 10), true, 1}, {Px(10, 10), false, 1}},
       {},
       false,
       {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in both directions for every row, since the simulated key keeps its state and a shift
    // left down would turn the next rectangles into squares.
    platform::sim::SetKeyDown(kShiftKeyCode, c.shift);
    TrackingHost().events = c.events;
    const std::vector<UInt32> before = Pixels();
    // A new prototype for each row, because the call either hands the object back resized or
    // disposes it.
    Handle object = Prototype(c.prototype, c.angle);
    const Point click = c.path.front().where;
    QueueMousePath(c.path);
    EXPECT_EQ(ShapeTool(area(), &object, click), noErr);
    Keep(object);
    // A flat drag and a plain click return noErr as well, so the handle, not the error, tells
    // whether a shape was made.
    EXPECT_EQ(object != nullptr, c.made);
    if (object) {
      EXPECT_TRUE(SameRect(BoundsOf(object), c.rect));
    }
    EXPECT_EQ(Pixels(), before) << "the feedback is erased";
    // The feedback lowers this depth while it draws objects; a missing LeaveOutlineMode would
    // leave later drawing as black outlines without fills.
    EXPECT_EQ(area()->outlineDepth, 0);
    EXPECT_EQ(Alerts(), 0);
  }
}

TEST_F(ChartCreationToolsTest, AShapeOffTheDocumentIsTakenBackWithError23) {
  // The document covers x 0 to 30 and y 34 to 64. The drag from pixel (50, 40) to (80, 60) spans x
  // 50 to 80 and y 4 to 24, so the two do not touch.
  area()->docBounds = DocBox(64, 0, 34, 30);
  Handle object = Prototype(0);
  QueueMousePath(Drag({Px(50, 40), Px(80, 60)}));
  EXPECT_EQ(ShapeTool(area(), &object, Px(50, 40)), kChartOutsideDocument);
  // On error the prototype is disposed by the tool, and the caller must not free it again.
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Alerts(), 1);
}

TEST_F(ChartCreationToolsTest, AMouseDownOrUpEventEndsTheShapeTool) {
  EventRecord up;
  up.what = mouseUp;
  // The button still reads down in the scripted path at this moment, so only the event can end the
  // gesture before the mouse reaches (40, 30).
  TrackingHost().events = {{2, up}};
  Handle object = Prototype(0);
  QueueMousePath(Drag({Px(10, 10), Px(20, 20), Px(30, 25), Px(40, 30)}));
  EXPECT_EQ(ShapeTool(area(), &object, Px(10, 10)), noErr);
  Keep(object);
  ASSERT_NE(object, nullptr);
  // Sized where the mouse was when the event came, at (30, 25).
  EXPECT_EQ(BoundsOf(object).right, 30 * kDocPoint);
  // Row 25 is y 64 - 25 = 39. Had the tool followed the path to its end, right would be 40 and
  // bottom 34.
  EXPECT_EQ(BoundsOf(object).bottom, 39 * kDocPoint);
}

TEST_F(ChartCreationToolsTest, TheShapeFeedbackMidDragMatchesItsGoldenAndDrawingItTwiceErasesIt) {
  // This object lies partly under the drag, covering x 50 to 80 and rows 14 to 44. Over it,
  // feedback wiped with white instead of a second patXor drawing would damage the picture.
  AddRect(DocBox(50, 50, 20, 80), 0x00FF0000);
  DrawObjectsInRect(area(), DocBox(64, 0, 0, 96), area()->objects);
  // Taken after the object is drawn and before any feedback, since this is the picture that each
  // drag must give back.
  const std::vector<UInt32> before = Pixels();
  struct Case {
    const char* golden;
    bool option;
  } cases[] = {{"tool-rect-feedback-outline", false}, {"tool-oval-feedback-preview", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // The key is set before the tool starts, so the feedback has one style throughout the drag.
    // The next case covers a switch on the way.
    platform::sim::SetKeyDown(58, c.option);
    // A snapshot when the mouse stands at (70, 40), and the check that the
    // buffer comes back once the tool is done.
    bool taken = false;
    TrackingHost().onNextEvent = [&] {
      // One step left means the last point is reached and only the release is to come. The hook
      // can run more than once in that state, so taken limits the comparison to the first time.
      if (taken || platform::sim::PendingMouseSteps() != 1) return;
      taken = true;
      platform::draw::test::ExpectPortMatchesGolden(world_, c.golden, kToolGoldens);
    };
    Handle object = Prototype(c.option ? 2 : 0);
    QueueMousePath(Drag({Px(10, 8), Px(40, 30), Px(70, 40)}));
    EXPECT_EQ(ShapeTool(area(), &object, Px(10, 8)), noErr);
    Keep(object);
    // The golden is compared inside the hook; without this check a hook that never met its
    // condition would let the case pass with no comparison made.
    EXPECT_TRUE(taken);
    EXPECT_EQ(Pixels(), before);
    // The hook refers to taken and c, which end with this turn of the loop, so it must be removed
    // before they go out of scope.
    TrackingHost().onNextEvent = nullptr;
  }
}

TEST_F(ChartCreationToolsTest, OptionPressedAndLetGoMidDragSwitchesTheFeedbackBackAndForth) {
  AddRect(DocBox(50, 50, 20, 80), 0x00FF0000);
  DrawObjectsInRect(area(), DocBox(64, 0, 0, 96), area()->objects);
  const std::vector<UInt32> before = Pixels();
  // Option goes down two polls into the drag and up two polls later: each
  // switch erases the feedback in the style it was drawn in.
  TrackingHost().onNextEvent = [&] {
    // The number of pending steps falls as the tool reads the mouse, which makes it a clock for
    // the drag: 5 comes before 3, so option is pressed first and let go later.
    const size_t pending = platform::sim::PendingMouseSteps();
    if (pending == 5) platform::sim::SetKeyDown(kOptionKeyCode, true);
    if (pending == 3) platform::sim::SetKeyDown(kOptionKeyCode, false);
  };
  Handle object = Prototype(2);
  QueueMousePath(
      Drag({Px(10, 8), Px(20, 15), Px(30, 20), Px(40, 25), Px(50, 30), Px(60, 35), Px(70, 40)}));
  EXPECT_EQ(ShapeTool(area(), &object, Px(10, 8)), noErr);
  Keep(object);
  ASSERT_NE(object, nullptr);
  // Option changes only how the feedback looks. The oval still spans the click to the last point:
  // rows 8 and 40 are y 56 and 24.
  EXPECT_TRUE(SameRect(BoundsOf(object), DocBox(56, 10, 24, 70)));
  EXPECT_EQ(Pixels(), before);
}

// ---- The line tool

TEST_F(ChartCreationToolsTest, TheLineToolMakesALineFromTheClickToTheRelease) {
  struct Case {
    const char* name;
    bool shift;
    std::vector<MouseStep> path;
    bool made;
    ChartDocPoint end;
  } cases[] = {
      {"a drag", false, Drag({Px(10, 50), Px(40, 30), Px(60, 20)}), true, DocAt(60, 20)},
      {"shift: onto the horizontal", false, {}, true, {}},  // filled below
      {"a drag back to the click", false, Drag({Px(10, 50), Px(30, 40), Px(10, 50)}), false, {}},
      {"a plain click", false, {{Px(10, 50), true, 1}, {Px(10, 50), false, 1}}, false, {}},
  };
  cases[1].shift = true;
  cases[1].path = Drag({Px(10, 50), Px(50, 45)});
  // The distances are 40 across and 5 down; they differ by 35, more than 0.6 of 40, so the end
  // goes onto the horizontal. It takes y from the click and x from the release, in the point's y,
  // x order.
  cases[1].end = ChartDocPoint{DocAt(10, 50).y, DocAt(50, 50).x};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::SetKeyDown(kShiftKeyCode, c.shift);
    QueueMousePath(c.path);
    Handle line = nullptr;
    EXPECT_EQ(LineTool(area(), &line, c.path.front().where), noErr);
    Keep(line);
    // An assertion, so that a line missing where one is expected ends the case before its points
    // are read through a nil handle.
    ASSERT_EQ(line != nullptr, c.made);
    if (!line) continue;
    const ChartDocPoint start = ObjGetDocPoint(line, chartobj::kLineStart);
    const ChartDocPoint end = ObjGetDocPoint(line, chartobj::kLineEnd);
    // The start is the click itself, also with shift: the constraint moves only the free end.
    EXPECT_EQ(start.x, DocAt(10, 50).x);
    EXPECT_EQ(start.y, DocAt(10, 50).y);
    EXPECT_EQ(end.x, c.end.x);
    EXPECT_EQ(end.y, c.end.y);
  }
}

TEST_F(ChartCreationToolsTest, ALineEndStopsAtTheSizeLimit) {
  const ChartDocPoint anchor{0, 0};
  ChartDocPoint end{0, 0};
  // 7775 points away is accepted; 7777 is not, and the end keeps its place.
  EXPECT_TRUE(
      LinePointFromMouse(area(), Px(7775, 0), anchor, nullptr, anchor, false, nullptr, &end));
  // 7775 points are 7961600 units, below the limit of 7962625. The next try, 7777 points, is
  // 7963648 and is refused, yet it stays under the scroll limit of 8036353, so the answer is still
  // true.
  EXPECT_EQ(end.x, 7775 * kDocPoint);
  EXPECT_TRUE(
      LinePointFromMouse(area(), Px(7777, 0), anchor, nullptr, anchor, false, nullptr, &end));
  EXPECT_EQ(end.x, 7775 * kDocPoint) << "beyond 7776 points the end stays";
  // 72 points further auto-scrolling stops too.
  EXPECT_FALSE(
      LinePointFromMouse(area(), Px(7850, 0), anchor, nullptr, anchor, false, nullptr, &end));
  // The polygon's box of earlier vertices counts as well.
  const ChartDocRect extent{0, -7000 * kDocPoint, 0, 0};
  // Put back to the anchor so that the last check can tell a refused point from the 7775 accepted
  // earlier.
  end = anchor;
  EXPECT_FALSE(
      LinePointFromMouse(area(), Px(1000, 0), anchor, nullptr, anchor, false, &extent, &end));
  EXPECT_EQ(end.x, 0);
}

TEST_F(ChartCreationToolsTest, ALineOffTheDocumentIsTakenBackWithError23) {
  // The document ends at x 20 and has its bottom at y 44; the line runs from (50, 24) to (80, 4)
  // and misses it altogether.
  area()->docBounds = DocBox(64, 0, 44, 20);
  QueueMousePath(Drag({Px(50, 40), Px(80, 60)}));
  Handle line = nullptr;
  EXPECT_EQ(LineTool(area(), &line, Px(50, 40)), kChartOutsideDocument);
  EXPECT_EQ(line, nullptr);
  EXPECT_EQ(Alerts(), 1);
}

// ---- The polygon tool

TEST_F(ChartCreationToolsTest, APolygonEndsInEachOfItsWays) {
  EventRecord down;
  down.what = mouseDown;
  struct Case {
    const char* name;
    std::vector<MouseStep> path;
    std::vector<ScriptedEvent> events;
    SInt16 points;  // 0: nothing made
    bool closed;
  } cases[] = {
      // A plain click at A, clicks at B and C, a second click at C.
      {"a double click ends it open",
       {{Px(10, 10), true, 1},
        {Px(10, 10), false, 1},
        {Px(40, 12), false, 1},
        {Px(40, 12), true, 1},
        {Px(40, 12), false, 1},
        {Px(30, 40), false, 1},
        {Px(30, 40), true, 1},
        {Px(30, 40), false, 1},
        {Px(30, 40), true, 1},
        {Px(30, 40), false, 1}},
       {},
       3,
       false},
      {"a click within three pixels of the first vertex closes it",
       {{Px(10, 10), true, 1},
        {Px(10, 10), false, 1},
        {Px(40, 12), true, 1},
        {Px(40, 12), false, 1},
        {Px(30, 40), true, 1},
        {Px(30, 40), false, 1},
        {Px(12, 8), true, 1},
        {Px(12, 8), false, 1}},
       {},
       3,
       true},
      // The first edge dragged, one click, then Enter with option.
      {"Enter with option closes it",
       {{Px(10, 10), true, 1},
        {Px(40, 12), true, 1},
        {Px(40, 12), false, 1},
        {Px(30, 40), true, 1},
        {Px(30, 40), false, 1},
        {Px(50, 50), false, 1},
        {Px(50, 50), false, 1}},
       {{1, KeyEvent(3, optionKey)}},
       3,
       true},
      {"Enter alone leaves it open",
       {{Px(10, 10), true, 1},
        {Px(40, 12), true, 1},
        {Px(40, 12), false, 1},
        {Px(30, 40), true, 1},
        {Px(30, 40), false, 1},
        {Px(50, 50), false, 1},
        {Px(50, 50), false, 1}},
       {{1, KeyEvent(3)}},
       3,
       false},
      // Mouse-down events of the process count as clicks too.
      {"clicks that come as events",
       {{Px(10, 10), true, 1},
        {Px(10, 10), false, 1},
        {Px(40, 12), false, 1},
        {Px(40, 12), false, 1},
        {Px(30, 40), false, 1},
        {Px(30, 40), false, 1},
        {Px(30, 40), false, 1}},
       {{4, down}, {2, down}, {1, down}},
       3,
       false},
      {"the end of the mouse's input ends it open",
       {{Px(10, 10), true, 1},
        {Px(40, 12), true, 1},
        {Px(40, 12), false, 1},
        {Px(30, 40), true, 1},
        {Px(30, 40), false, 1}},
       {},
       3,
       false},
      {"two points are discarded",
       {{Px(10, 10), true, 1}, {Px(40, 12), true, 1}, {Px(40, 12), false, 1}},
       {},
       0,
       false},
      // Backspace takes C back; a click at D then ends on a second click.
      {"backspace takes the last vertex back",
       {{Px(10, 10), true, 1},
        {Px(40, 12), true, 1},
        {Px(40, 12), false, 1},
        {Px(30, 40), true, 1},
        {Px(30, 40), false, 1},
        {Px(30, 40), false, 1},
        {Px(60, 30), false, 1},
        {Px(60, 30), true, 1},
        {Px(60, 30), false, 1},
        {Px(60, 30), true, 1},
        {Px(60, 30), false, 1}},
       {{6, KeyEvent(8)}},
       3,
       false},
      {"backspace with one point ends it without an object",
       {{Px(10, 10), true, 1}, {Px(10, 10), false, 1}, {Px(30, 30), false, 1}},
       {{1, KeyEvent(8)}},
       0,
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each row, because the rows that make a polygon go on to a new world.
    const std::vector<UInt32> before = Pixels();
    TrackingHost().events = c.events;
    QueueMousePath(c.path);
    Handle polygon = nullptr;
    EXPECT_EQ(PolygonTool(area(), &polygon, c.path.front().where), noErr);
    Keep(polygon);
    // Too few points is not an error: the tool returns noErr with a nil handle, and its feedback
    // must be gone.
    if (c.points == 0) {
      EXPECT_EQ(polygon, nullptr);
      EXPECT_EQ(Pixels(), before) << "nothing made leaves nothing drawn";
      continue;
    }
    ASSERT_NE(polygon, nullptr);
    // The click that ends a polygon adds no vertex. Clicks at A, B, C and then (12, 8), two pixels
    // from A each way, give three points and not four; the second click on C adds none either.
    EXPECT_EQ(ChartPointCount(ObjectData(polygon)), c.points);
    // Closing is a flag on the object; the first vertex is not repeated at the end of the list.
    EXPECT_EQ((ObjectFlags(polygon) & kChartObjClosed) != 0, c.closed);
    const ChartDocPoint first = ChartGetPoint(ObjectData(polygon), 0);
    EXPECT_EQ(first.x, DocAt(10, 10).x);
    EXPECT_EQ(first.y, DocAt(10, 10).y);
    // A fresh white world, so that feedback still on screen from this polygon does not become part
    // of the next row's starting picture.
    World(32);
  }
}

TEST_F(ChartCreationToolsTest, EachToolsResultMatchesItsGolden) {
  // One object from each tool, drawn as the document would draw them.
  Handle rect = Prototype(0);
  QueueMousePath(Drag({Px(4, 4), Px(30, 24)}));
  ASSERT_EQ(ShapeTool(area(), &rect, Px(4, 4)), noErr);
  Handle rounded = Prototype(1);
  QueueMousePath(Drag({Px(36, 4), Px(62, 24)}));
  ASSERT_EQ(ShapeTool(area(), &rounded, Px(36, 4)), noErr);
  Handle oval = Prototype(2);
  QueueMousePath(Drag({Px(68, 4), Px(92, 24)}));
  ASSERT_EQ(ShapeTool(area(), &oval, Px(68, 4)), noErr);
  Handle line = nullptr;
  QueueMousePath(Drag({Px(4, 58), Px(30, 32)}));
  ASSERT_EQ(LineTool(area(), &line, Px(4, 58)), noErr);
  Handle polygon = nullptr;
  // The last click, at (41, 57), is one pixel from the first vertex each way and so closes the
  // triangle.
  QueueMousePath({{Px(40, 58), true, 1},
                  {Px(40, 58), false, 1},
                  {Px(60, 32), true, 1},
                  {Px(60, 32), false, 1},
                  {Px(88, 56), true, 1},
                  {Px(88, 56), false, 1},
                  {Px(41, 57), true, 1},
                  {Px(41, 57), false, 1}});
  ASSERT_EQ(PolygonTool(area(), &polygon, Px(40, 58)), noErr);
  // Appending in this order puts the five objects in the area's list, which is what the drawing
  // below walks; until then they belong to the test.
  for (Handle h : {rect, rounded, oval, line, polygon}) {
    ASSERT_NE(h, nullptr);
    Append(h);
  }
  ChartPen pen;
  pen.paint.kind = 1;
  pen.paint.SetShade(10000);
  pen.width = SInt16(kDocPoint);
  // The shapes took their pen from the prototype, but the line and the polygon were made by their
  // tools, and giving them their look is left to the caller.
  ObjSetPen(line, chartobj::kPen, pen);
  ObjSetPen(polygon, chartobj::kPen, pen);
  // Replaces the world the tools drew in, where a new line's last feedback stays on screen, so the
  // golden shows only the objects themselves.
  World(32);
  // The rectangle is the whole 96 by 64 point world, with y running from 64 at the top row down to
  // 0.
  DrawObjectsInRect(area(), DocBox(64, 0, 0, 96), area()->objects);
  platform::draw::test::ExpectPortMatchesGolden(world_, "tool-results", kToolGoldens);
}

}  // namespace
