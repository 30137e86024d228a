// Moving and resizing the selection over scripted mouse paths and keys:
// where the objects end up (shift, the grid, the document's edges, flipped
// and proportional resizes, a line's end), that Undo gives the document's
// bytes back and Redo the change, that a refused change leaves the objects
// and the earlier undo record as they were, that a failed allocation at any
// point changes nothing, and the feedback drawn twice erases itself.
#include "chart/editor/ChartMoveResize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartTransforms.h"
#include "chart/editor/ChartCreationTools.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartTrackingTestSupport.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/TransferModes.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Windows.h"

namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;
using chart::tracking_test::ChartTrackingTest;
using chart::tracking_test::kOptionKeyCode;
using chart::tracking_test::kShiftKeyCode;
using chart::tracking_test::kToolGoldens;
using chart::tracking_test::SameRect;
using platform::sim::MouseStep;
using platform::sim::QueueMousePath;

// Lists the sides as top, left, bottom, right, the order in which ChartDocRect takes them in
// braces, so a failed comparison prints numbers that line up with the DocBox in the table. The
// values are document units: a side at 50 points shows as 50 * kDocPoint.
std::string Describe(const ChartDocRect& r) {
  return testing::PrintToString(std::vector<SInt32>{r.top, r.left, r.bottom, r.right});
}

// Two framed rectangles (red 30 x 20 points, green 20 x 20) and a line.
class ChartMoveResizeTest : public ChartTrackingTest {
 protected:
  void SetUp() override {
    ChartTrackingTest::SetUp();
    Document();
  }
  // The document afresh: the three objects, nothing selected, no undo.
  void Document() {
    // The order matters. The undo record's holder and the selection refer to the same object
    // handles as the document's array, so both let go before the objects are disposed of. The
    // selection gives up just its shell, because its members belong to the array freed on the next
    // line.
    ForgetUndo(area());
    DisposeGroupShell(area(), &area()->selection);
    DisposeObjectArray(area(), &area()->objects);
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    // At() and Select() go by the order of adding: 0 is the red rectangle, 1 the green one, 2 the
    // line. An object that a test adds afterwards becomes number 3.
    AddRect(DocBox(50, 10, 30, 40), 0x000000FF);
    AddRect(DocBox(40, 50, 20, 70), 0x0000FF00);
    AddLine(DocAt(10, 58), DocAt(40, 58));
    // Cleared after the objects are in, so that what a test reads here later comes from the
    // gesture and not from building the document.
    area()->eventCode = 0;
    area()->redrawFlags = 0;
    area()->dirty = 0;
  }
};

// ---- Moving

TEST_F(ChartMoveResizeTest, ADragMovesTheSelectionAndUndoGivesTheBytesBack) {
  // Each row goes through TrackMove, and the bounds of all three objects are compared with the old
  // ones shifted by hand, so an unselected object that moved fails the test as well.
  struct Case {
    const char* name;
    std::vector<SInt16> selected;
    std::vector<MouseStep> path;
    bool shift, option, grid;
    // The offset the object should get, which can differ from the mouse's. Pixels count down and y
    // counts up, so 5 pixels down is dy -5. With shift, 15 across and 2 down keep the larger, 15
    // and 0. On the 8-point grid, 13 and 3 go to the nearest steps, 16 and 0. At the left edge 30
    // is cut to 10, as the box starts at 10; at the bottom 33 is cut to 20, as it ends at 20.
    SInt32 dx, dy;  // points
  } cases[] = {
      {"a drag", {0}, Drag({Px(20, 20), Px(25, 22), Px(30, 25)}), false, false, false, 10, -5},
      {"two objects", {0, 1}, Drag({Px(20, 20), Px(30, 25)}), false, false, false, 10, -5},
      {"shift keeps it horizontal", {0}, Drag({Px(20, 20), Px(35, 22)}), true, false, false, 15, 0},
      {"the grid moves in whole steps",
       {0},
       Drag({Px(20, 20), Px(33, 23)}),
       false,
       false,
       true,
       16,
       0},
      {"the left edge stops it", {0}, Drag({Px(20, 20), Px(-10, 20)}), false, false, false, -10, 0},
      {"the bottom edge stops it",
       {1},
       Drag({Px(60, 30), Px(60, 63)}),
       false,
       false,
       false,
       0,
       -20},
      // With option the objects themselves show; the selection still moves.
      {"option shows the objects",
       {0, 2},
       Drag({Px(20, 20), Px(30, 25)}),
       false,
       true,
       false,
       10,
       -5},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document();
    area()->coords.gridOn = c.grid;
    area()->coords.gridStep = c.grid ? 8 * kDocPoint : 0;
    // Both keys are set for each row, also to up, because Document() does not touch the keyboard
    // and a key held in one row would carry over to the next.
    platform::sim::SetKeyDown(kShiftKeyCode, c.shift);
    platform::sim::SetKeyDown(kOptionKeyCode, c.option);
    Select(c.selected);
    std::vector<ChartDocRect> before;
    // Taken before the gesture, since the handles stay the same and BoundsOf would afterwards give
    // the moved box.
    for (SInt16 i = 0; i < 3; ++i) before.push_back(BoundsOf(At(i)));
    const std::string bytes = DocumentBytes();
    const std::vector<UInt32> pixels = Pixels();
    // The path has to be queued before the call: TrackMove follows the mouse until the button is
    // released and returns after that, so there is no later moment to feed it.
    QueueMousePath(c.path);
    EXPECT_EQ(TrackMove(area(), At(c.selected[0]), c.path.front().where), noErr);
    EXPECT_EQ(Pixels(), pixels) << "the feedback is erased";
    // In the option row the feedback is made of copies of the members; the count shows that none
    // of them ended up in the document's array.
    EXPECT_EQ(ObjectArrayCount(area()->objects), 3) << "nothing is duplicated";
    for (SInt16 i = 0; i < 3; ++i) {
      ChartDocRect want = before[size_t(i)];
      if (std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end()) {
        want.left += c.dx * kDocPoint;
        want.right += c.dx * kDocPoint;
        want.top += c.dy * kDocPoint;
        want.bottom += c.dy * kDocPoint;
      }
      EXPECT_TRUE(SameRect(BoundsOf(At(i)), want)) << i << ": " << Describe(BoundsOf(At(i)));
    }
    EXPECT_EQ(area()->eventCode, kChartLastCommandMove);
    // Compared with the mask itself rather than with zero, so that all its bits must be set; other
    // flags may be set beside them.
    EXPECT_EQ(area()->redrawFlags & kChartChangePosition, kChartChangePosition);
    EXPECT_EQ(area()->dirty, 1);
    // Entering and leaving outline mode must balance; a depth left above zero would carry into
    // later drawing.
    EXPECT_EQ(area()->outlineDepth, 0);
    const std::string moved = DocumentBytes();
    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), bytes) << "undo";
    // The undo record is a toggle: taking back an edit leaves the record ready to put it back, so
    // a second call serves as Redo.
    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), moved) << "redo";
  }
}

// The button goes down and up at the same pixel. The nudge made first gives the undo record
// something to lose: if the click stored a move of zero, Undo would take back that empty step
// instead of the nudge.
TEST_F(ChartMoveResizeTest, APlainClickMovesNothingAndKeepsTheUndoRecord) {
  Select({0});
  ASSERT_EQ(NudgeSelection(area(), false, kChartKeyRight), noErr);
  const std::string bytes = DocumentBytes();
  QueueMousePath({{Px(25, 20), true, 1}, {Px(25, 20), false, 1}});
  EXPECT_EQ(TrackMove(area(), At(0), Px(25, 20)), noErr);
  EXPECT_EQ(DocumentBytes(), bytes);
  EXPECT_EQ(area()->undo.kind, kChartUndoMove) << "the earlier move can still be undone";
}

TEST_F(ChartMoveResizeTest, ArrowKeysNudgeTheSelection) {
  struct Case {
    const char* name;
    SInt16 key;
    bool grid;
    // Here in document units, unlike the table for dragging, so the differences of the bounds can
    // be compared directly.
    SInt32 dx, dy;  // units
  } cases[] = {
      {"up moves up on screen: y grows", kChartKeyUp, false, 0, kDocPoint},
      {"down", kChartKeyDown, false, 0, -kDocPoint},
      {"left", kChartKeyLeft, false, -kDocPoint, 0},
      {"right by a grid step", kChartKeyRight, true, 8 * kDocPoint, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document();
    // The step is set for every row, but gridOn is left alone: whether a nudge goes by a point or
    // by a grid step follows from the useGrid argument.
    area()->coords.gridStep = 8 * kDocPoint;
    Select({0});
    const std::string bytes = DocumentBytes();
    const ChartDocRect before = BoundsOf(At(0));
    EXPECT_EQ(NudgeSelection(area(), c.grid, c.key), noErr);
    const ChartDocRect after = BoundsOf(At(0));
    EXPECT_EQ(after.left - before.left, c.dx);
    EXPECT_EQ(after.top - before.top, c.dy);
    EXPECT_EQ(area()->eventCode, kChartLastCommandMove);
    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), bytes);
  }
}

TEST_F(ChartMoveResizeTest, ANudgeOffTheDocumentIsRefusedWith23) {
  // Half a point of it still on the page, at the left edge.
  Handle edge = AddRect(ChartDocRect{50 * kDocPoint, -20 * kDocPoint, 40 * kDocPoint, 512});
  // The new rectangle is number 3. Its right side lies at 512 units, half a point, so one point to
  // the left would put it at -512 and leave none of the object on the page.
  Select({3});
  const std::string bytes = DocumentBytes();
  EXPECT_EQ(NudgeSelection(area(), false, kChartKeyLeft), kChartOutsideDocument);
  EXPECT_EQ(DocumentBytes(), bytes);
  EXPECT_EQ(Alerts(), 1);
  // Document() left no undo record, so the kind is still none: the refused nudge has not stored
  // one.
  EXPECT_EQ(area()->undo.kind, kChartUndoNone);
  // Characters outside 28 to 31 are not an error for the caller; they return noErr and leave the
  // document alone.
  EXPECT_EQ(NudgeSelection(area(), false, 'a'), noErr) << "another key does nothing";
  EXPECT_EQ(DocumentBytes(), bytes);
  (void)edge;
}

// ---- Resizing

TEST_F(ChartMoveResizeTest, DraggingAHandleResizesAndUndoGivesTheBytesBack) {
  struct Case {
    const char* name;
    std::vector<SInt16> selected;
    SInt16 angle;  // given to object 1
    Point handle;
    // The sides being dragged: 2 left, 8 right, 1 top, 4 bottom, 0 for none in that direction. So
    // 8 with 4 is the bottom right corner, and 8 with 0 ignores the mouse's vertical travel, as in
    // the first row, where the path also drops 6 pixels.
    UInt8 hEdge, vEdge;
    std::vector<MouseStep> path;
    bool shift;
    bool changes;
    // Worked for the swap: the right side goes from 40 to 0 while the left stays at 10, which
    // gives 0 to 10. For the top, pixel 44 is y 20, below the bottom at 30, so the box runs from
    // 30 to 20. For shift on the corner, the width goes from 30 to 60, so the height doubles from
    // 20 to 40 and the bottom drops from 30 to 10, though the mouse stayed level.
    ChartDocRect want;  // of the selection's box
  } cases[] = {
      {"the right side",
       {0},
       0,
       Px(40, 24),
       8,
       0,
       Drag({Px(40, 24), Px(50, 30)}),
       false,
       true,
       DocBox(50, 10, 30, 50)},
      {"past the left side: the sides swap",
       {0},
       0,
       Px(40, 24),
       8,
       0,
       Drag({Px(40, 24), Px(20, 24), Px(0, 24)}),
       false,
       true,
       DocBox(50, 0, 30, 10)},
      {"the top past the bottom",
       {0},
       0,
       Px(25, 14),
       0,
       1,
       Drag({Px(25, 14), Px(25, 44)}),
       false,
       true,
       DocBox(30, 10, 20, 40)},
      {"a corner with shift keeps the proportions",
       {0},
       0,
       Px(40, 34),
       8,
       4,
       Drag({Px(40, 34), Px(70, 34)}),
       true,
       true,
       DocBox(50, 10, 10, 70)},
      {"two objects through their box",
       {0, 1},
       0,
       Px(70, 44),
       8,
       4,
       Drag({Px(70, 44), Px(80, 54)}),
       false,
       true,
       DocBox(50, 10, 10, 80)},
      // With a turned object among several only a corner resizes.
      {"a turned member: a side does nothing",
       {0, 1},
       30,
       Px(70, 29),
       8,
       0,
       Drag({Px(70, 29), Px(80, 29)}),
       false,
       false,
       {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document();
    // The angle goes to object 1 in every row, but it can affect the gesture just in the rows that
    // select that object.
    SetObjectAngle(At(1), c.angle);
    platform::sim::SetKeyDown(kShiftKeyCode, c.shift);
    Select(c.selected);
    const std::string bytes = DocumentBytes();
    const std::vector<UInt32> pixels = Pixels();
    ChartDocPoint handleDoc;
    // The handle's document point is worked out from its pixel, so the two arguments passed to
    // TrackResize describe the same spot.
    ChartPixelToDocPoint(area(), c.handle, &handleDoc);
    QueueMousePath(c.path);
    EXPECT_EQ(
        TrackResize(area(), At(c.selected[0]), c.handle, c.handle, handleDoc, c.hEdge, c.vEdge),
        noErr);
    // Checked before the early exit below, so a drag that changes nothing must also leave the
    // screen as it was.
    EXPECT_EQ(Pixels(), pixels) << "the feedback and the handle are as they were";
    EXPECT_EQ(area()->outlineDepth, 0);
    // A drag that was ignored made no undo step, so the row ends once the bytes are known to be
    // equal.
    if (!c.changes) {
      EXPECT_EQ(DocumentBytes(), bytes);
      continue;
    }
    ChartDocRect box;
    // Measured over the selection's members, not read from the selection, so it shows what the
    // objects themselves became.
    ObjectsDocBox(area(), &box, ObjectMembers(area()->selection));
    if (c.angle == 0) {
      EXPECT_TRUE(SameRect(box, c.want)) << Describe(box);
    }
    EXPECT_EQ(area()->eventCode, kChartLastCommandResize);
    EXPECT_EQ(area()->redrawFlags & kChartChangeBounds, kChartChangeBounds);
    const std::string resized = DocumentBytes();
    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), bytes) << "undo";
    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), resized) << "redo";
  }
}

// Shift is not held here: the turned member alone makes the corner keep the proportions. The mouse
// moves 20 pixels across and none down, so a free resize would change the width alone and the
// ratio of height to width would fall.
TEST_F(ChartMoveResizeTest, ACornerOfASelectionWithATurnedMemberKeepsItsProportions) {
  SetObjectAngle(At(1), 30);
  Select({0, 1});
  Handle group = area()->selection;
  const ChartDocRect start = BoundsOf(group);
  // Turns document units into a pixel: y is counted up from the bottom of the 64-point view, v
  // down from its top. The division drops fractions of a point, so the pixel can lie slightly off
  // the exact corner that handleDoc holds.
  const Point corner = Px(SInt16(start.right / kDocPoint), SInt16(64 - start.bottom / kDocPoint));
  ChartDocPoint handleDoc{start.bottom, start.right};
  QueueMousePath(Drag({corner, Px(SInt16(corner.h + 20), corner.v)}));
  EXPECT_EQ(TrackResize(area(), At(0), corner, corner, handleDoc, 8, 4), noErr);
  ChartDocRect now;
  ObjectBounds(area(), &now, area()->selection);
  const double before = double(start.top - start.bottom) / double(start.right - start.left);
  const double after = double(now.top - now.bottom) / double(now.right - now.left);
  EXPECT_GT(now.right, start.right);
  // The ratio is compared with a tolerance because the new sides are whole units, so the
  // proportions cannot be kept exactly.
  EXPECT_NEAR(after, before, 0.01);
}

// A group is a single object, so this takes another path than several selected objects. Stretching
// one side suits members that stand at the group's own angle; a member at 30 degrees in a group at
// 0 would have to be skewed, so the side handle does nothing.
TEST_F(ChartMoveResizeTest, AGroupResizesFromASideOnlyWhenItsMembersTurnAsIt) {
  struct Case {
    const char* name;
    SInt16 memberAngle;  // of the second member; the first and the group 0
    bool changes;
  } cases[] = {{"members as the group", 0, true}, {"a member turned apart", 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document();
    Handle members = nullptr;
    ASSERT_EQ(NewObjectArray(area(), 0, &members), noErr);
    for (const ChartDocRect& r : {DocBox(60, 4, 50, 14), DocBox(60, 20, 50, 30)}) {
      Handle h = nullptr;
      ASSERT_EQ(NewRectObject(area(), r, 0, &h), noErr);
      ASSERT_EQ(AppendObjectToArray(area(), h, members), noErr);
    }
    // The angle is set while the member is still reached through the array, before the group is
    // built around it.
    SetObjectAngle(ObjectArrayAt(members, 1), c.memberAngle);
    Handle group = nullptr;
    ASSERT_EQ(NewGroupObject(area(), members, &group), noErr);
    Append(group);
    Select({3});
    const std::string bytes = DocumentBytes();
    const ChartDocRect start = BoundsOf(group);
    Point handle;
    ChartDocPointToPixel(area(), ChartDocPoint{(start.top + start.bottom) / 2, start.right},
                         &handle);
    // The middle of the right side goes to a pixel and back again, so that the document point
    // matches the whole pixel the mouse starts on.
    ChartDocPoint handleDoc;
    ChartPixelToDocPoint(area(), handle, &handleDoc);
    QueueMousePath(Drag({handle, Px(SInt16(handle.h + 10), handle.v)}));
    EXPECT_EQ(TrackResize(area(), group, handle, handle, handleDoc, 8, 0), noErr);
    EXPECT_EQ(DocumentBytes() != bytes, c.changes);
  }
}

TEST_F(ChartMoveResizeTest, AResizeOffTheDocumentIsRefusedAndTheEarlierUndoStays) {
  // Mostly left of the page; its right side at 5 points.
  AddRect(DocBox(50, -30, 40, 5));
  Select({1});
  // This gives the undo record a step belonging to another object, number 1, whose top goes from
  // 40 to 41 points. The refused resize that follows must not replace it.
  ASSERT_EQ(NudgeSelection(area(), false, kChartKeyUp), noErr);  // an earlier change
  Select({3});
  const std::string nudged = DocumentBytes();
  ChartDocPoint handleDoc{45 * kDocPoint, 5 * kDocPoint};
  // The right side goes from 5 to -5 points while the left stays at -30, so the result would lie
  // wholly left of the page.
  QueueMousePath(Drag({Px(5, 19), Px(-5, 19)}));
  EXPECT_EQ(TrackResize(area(), At(3), Px(5, 19), Px(5, 19), handleDoc, 8, 0),
            kChartOutsideDocument);
  EXPECT_EQ(DocumentBytes(), nudged) << "the object keeps its very bounds";
  EXPECT_EQ(Alerts(), 1);
  // A single Undo must reach the nudge: object 1 is back at 40 points, where an undo step left by
  // the refused resize would have kept it at 41.
  UndoLastEdit(area());
  EXPECT_EQ(BoundsOf(At(1)).top, 40 * kDocPoint) << "the nudge before is what undo takes back";
}

TEST_F(ChartMoveResizeTest, CommandArrowsResizeFromTheBottomRight) {
  struct Case {
    const char* name;
    ChartDocRect rect;
    SInt16 key;
    bool changes;
    // The expected travel of the right and bottom sides, in units. As y grows upward, raising the
    // bottom is positive and makes the object lower in height. An object from 10 to 11 refuses the
    // left key, because its right side would land on its left one.
    SInt32 dRight, dBottom;
  } cases[] = {
      {"left on a point-wide object is refused", DocBox(50, 10, 30, 11), kChartKeyLeft, false, 0,
       0},
      {"left narrows", DocBox(50, 10, 30, 40), kChartKeyLeft, true, -kDocPoint, 0},
      {"right widens", DocBox(50, 10, 30, 40), kChartKeyRight, true, kDocPoint, 0},
      {"up raises the bottom", DocBox(50, 10, 30, 40), kChartKeyUp, true, 0, kDocPoint},
      {"up on a point-high object is refused", DocBox(31, 10, 30, 40), kChartKeyUp, false, 0, 0},
      {"down lowers the bottom", DocBox(50, 10, 30, 40), kChartKeyDown, true, 0, -kDocPoint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document();
    // Each row sets its own starting box on the first rectangle, before the bytes are taken, so
    // Undo has to come back to this box and not to the one Document() made.
    SetObjectBounds(area(), c.rect, At(0));
    Select({0});
    const std::string bytes = DocumentBytes();
    // A side that would reach its opposite is refused quietly: the result is noErr, not 23, and
    // there is no alert, which the check after the loop confirms for all rows together.
    EXPECT_EQ(NudgeResize(area(), false, c.key), noErr);
    const ChartDocRect after = BoundsOf(At(0));
    EXPECT_EQ(after.top, c.rect.top) << "the top-left corner stays";
    EXPECT_EQ(after.left, c.rect.left);
    EXPECT_EQ(after.right - c.rect.right, c.dRight);
    EXPECT_EQ(after.bottom - c.rect.bottom, c.dBottom);
    if (!c.changes) {
      EXPECT_EQ(DocumentBytes(), bytes);
      EXPECT_EQ(area()->undo.kind, kChartUndoNone);
      continue;
    }
    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), bytes);
  }
  EXPECT_EQ(Alerts(), 0);
}

// A group's own angle is passed over while its members are searched, to any depth. So a group at
// 45 degrees with upright members gives false, and a rectangle at 10 degrees inside a group within
// a group gives true.
TEST_F(ChartMoveResizeTest, AnyObjectRotatedLooksIntoGroupsButNotAtThem) {
  // Builds a loose array, apart from the document's, because AnyObjectRotated looks at just the
  // array it is handed.
  auto list = [&](std::vector<Handle> objects) {
    Handle array = nullptr;
    EXPECT_EQ(NewObjectArray(area(), 0, &array), noErr);
    for (Handle h : objects) EXPECT_EQ(AppendObjectToArray(area(), h, array), noErr);
    return array;
  };
  auto rect = [&](SInt16 angle) {
    Handle h = nullptr;
    EXPECT_EQ(NewRectObject(area(), DocBox(10, 0, 0, 10), 0, &h), noErr);
    SetObjectAngle(h, angle);
    return h;
  };
  auto group = [&](SInt16 angle, std::vector<Handle> members) {
    Handle g = nullptr;
    EXPECT_EQ(NewGroupObject(area(), list(members), &g), noErr);
    // Set after the group exists, on the group's own block; the members keep the angles they were
    // made with, which is what the 45-degree row depends on.
    SetObjectAngle(g, angle);
    return g;
  };
  struct Case {
    const char* name;
    Handle array;
    bool rotated;
  } cases[] = {
      {"none", list({}), false},
      {"an unturned rectangle", list({rect(0)}), false},
      {"a turned rectangle", list({rect(0), rect(30)}), true},
      {"a turned group of unturned members", list({group(45, {rect(0), rect(0)})}), false},
      {"a turned member two groups down",
       list({rect(0), group(0, {rect(0), group(0, {rect(10)})})}), true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnyObjectRotated(area(), c.array), c.rotated);
    // These arrays are not part of the document, so neither Document() nor the fixture knows of
    // them and the test disposes of them itself.
    DisposeObjectArray(area(), &c.array);
  }
}

// ---- Line ends

TEST_F(ChartMoveResizeTest, DraggingALineEndMovesItAndUndoGivesTheBytesBack) {
  struct Case {
    const char* name;
    ChartDocPoint p1, p2;
    SInt16 which;
    Point to;
    // Both ends are given, so an end that should have stayed put is checked as well. Braces take y
    // first, then x. In the horizontal row, the end dropped on x 10, y 6 goes to x 9; in the
    // vertical row it goes to y 5. Either way the line stays one point long and keeps its
    // direction.
    ChartDocPoint want1, want2;
  } cases[] = {
      {"the second end", DocAt(10, 58), DocAt(40, 58), 2, Px(50, 40), DocAt(10, 58), DocAt(50, 40)},
      {"the first end", DocAt(10, 58), DocAt(40, 58), 1, Px(20, 30), DocAt(20, 30), DocAt(40, 58)},
      // Onto the other end: a point long along the axis the line had.
      {"onto the other end of a horizontal line", DocAt(10, 58), DocAt(40, 58), 2, Px(10, 58),
       DocAt(10, 58), ChartDocPoint{6 * kDocPoint, 9 * kDocPoint}},
      {"onto the other end of a vertical line", DocAt(10, 58), DocAt(10, 30), 2, Px(10, 58),
       DocAt(10, 58), ChartDocPoint{5 * kDocPoint, 10 * kDocPoint}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document();
    Handle line = At(2);
    ObjSetDocPoint(line, chartobj::kLineStart, c.p1);
    ObjSetDocPoint(line, chartobj::kLineEnd, c.p2);
    // Setting an end point does not touch the line's bounds, so they are refitted before the
    // gesture. The bytes taken below then describe a consistent line for Undo to return to.
    RefitDerivedBounds(area(), line);
    Select({2});
    const std::string bytes = DocumentBytes();
    const std::vector<UInt32> pixels = Pixels();
    Point from;
    ChartDocPointToPixel(area(), c.which == 1 ? c.p1 : c.p2, &from);
    QueueMousePath(Drag({from, c.to}));
    // The click and the handle are the same pixel, so there is no offset between them and the end
    // lands exactly where the path stops.
    EXPECT_EQ(TrackLineEndPoint(area(), line, from, from, c.which), noErr);
    EXPECT_EQ(Pixels(), pixels);
    const ChartDocPoint p1 = ObjGetDocPoint(line, chartobj::kLineStart);
    const ChartDocPoint p2 = ObjGetDocPoint(line, chartobj::kLineEnd);
    EXPECT_EQ(p1.x, c.want1.x);
    EXPECT_EQ(p1.y, c.want1.y);
    EXPECT_EQ(p2.x, c.want2.x);
    EXPECT_EQ(p2.y, c.want2.y);
    EXPECT_EQ(area()->eventCode, kChartLastCommandLineEnd);
    const std::string moved = DocumentBytes();
    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), bytes) << "undo";
    UndoLastEdit(area());
    EXPECT_EQ(DocumentBytes(), moved) << "redo";
  }
}

TEST_F(ChartMoveResizeTest, ATurnedLineKeepsItsOtherEndWhereItShows) {
  Handle line = At(2);  // 30 points long at y = 6, turned upright
  SetObjectAngle(line, 90);
  // Gives the place where a stored point shows: the line's rotation goes into the area's
  // transform, the point is mapped through it, and the saved transform is put back so that the
  // gesture and later calls are not affected.
  auto shown = [&](Size at) {
    ChartTransform saved;
    ChartGetAreaTransform(area(), &saved);
    ApplyObjectRotation(area(), line);
    ChartDocPoint p;
    ChartApplyTransform(area(), ObjGetDocPoint(line, at), &p);
    ChartSetAreaTransform(area(), saved);
    return p;
  };
  Select({2});
  const std::string bytes = DocumentBytes();
  // The fixed end has to be noted as it shows, not as it is stored. A line turns about its centre,
  // and moving one end 10 points across moves the centre by 5, so the stored first point must
  // shift as well for the end to stay in place.
  const ChartDocPoint anchor = shown(chartobj::kLineStart);
  Point from;
  ChartDocPointToPixel(area(), shown(chartobj::kLineEnd), &from);
  const Point to = Px(SInt16(from.h + 10), from.v);
  QueueMousePath(Drag({from, to}));
  EXPECT_EQ(TrackLineEndPoint(area(), line, from, from, 2), noErr);
  // The sines and cosines are rounded to 2^-10: a few units either way.
  const ChartDocPoint anchorAfter = shown(chartobj::kLineStart);
  EXPECT_NEAR(anchorAfter.x, anchor.x, 128);
  EXPECT_NEAR(anchorAfter.y, anchor.y, 128);
  ChartDocPoint mouse;
  ChartPixelToDocPoint(area(), to, &mouse);
  const ChartDocPoint endAfter = shown(chartobj::kLineEnd);
  EXPECT_NEAR(endAfter.x, mouse.x, 128) << "the end is where the mouse let it go";
  EXPECT_NEAR(endAfter.y, mouse.y, 128);
  // The change moved both points: Undo and Redo give each back exactly.
  const std::string changed = DocumentBytes();
  UndoLastEdit(area());
  EXPECT_EQ(DocumentBytes(), bytes) << "undo";
  UndoLastEdit(area());
  EXPECT_EQ(DocumentBytes(), changed) << "redo";
}

TEST_F(ChartMoveResizeTest, ALineEndOffTheDocumentIsRefusedAndTheEarlierUndoStays) {
  Handle line = At(2);
  ObjSetDocPoint(line, chartobj::kLineStart, ChartDocPoint{6 * kDocPoint, -20 * kDocPoint});
  ObjSetDocPoint(line, chartobj::kLineEnd, ChartDocPoint{6 * kDocPoint, 2 * kDocPoint});
  RefitDerivedBounds(area(), line);
  Select({0});
  ASSERT_EQ(NudgeSelection(area(), false, kChartKeyUp), noErr);
  Select({2});
  const std::string nudged = DocumentBytes();
  // The line runs from x -20 to 2, and its second end is dragged to -5. Both ends would then be
  // left of the page, so the change is refused and the old point comes back.
  QueueMousePath(Drag({Px(2, 58), Px(-5, 58)}));
  EXPECT_EQ(TrackLineEndPoint(area(), line, Px(2, 58), Px(2, 58), 2), kChartOutsideDocument);
  EXPECT_EQ(DocumentBytes(), nudged);
  EXPECT_EQ(Alerts(), 1);
  // Still the nudge of object 0, not a line-end step.
  EXPECT_EQ(area()->undo.kind, kChartUndoMove);
}

// ---- Failures and feedback

TEST_F(ChartMoveResizeTest, AFailedAllocationAtAnyPointChangesNothing) {
  struct Gesture {
    const char* name;
    std::function<OSErr(ChartMoveResizeTest*)> run;
  } gestures[] = {
      {"a move",
       [](ChartMoveResizeTest* t) {
         QueueMousePath(Drag({Px(20, 20), Px(30, 25)}));
         return TrackMove(t->area(), t->At(0), Px(20, 20));
       }},
      {"a resize",
       [](ChartMoveResizeTest* t) {
         QueueMousePath(Drag({Px(70, 44), Px(80, 54)}));
         return TrackResize(t->area(), t->At(0), Px(70, 44), Px(70, 44), DocAt(70, 44), 8, 4);
       }},
      {"a line end",
       [](ChartMoveResizeTest* t) {
         QueueMousePath(Drag({Px(40, 58), Px(50, 50)}));
         return TrackLineEndPoint(t->area(), t->At(2), Px(40, 58), Px(40, 58), 2);
       }},
  };
  for (Gesture& g : gestures) {
    SCOPED_TRACE(g.name);
    bool completed = false;
    // The bound keeps the loop from running on forever if a gesture never completes; the check
    // after it then fails.
    for (SInt32 n = 1; n < 40 && !completed; ++n) {
      SCOPED_TRACE(n);
      Document();
      Select({0, 1});
      const std::string bytes = DocumentBytes();
      const SInt64 base = platform::sim::AllocationRequests();
      platform::sim::FailAllocationAfter(n);
      const OSErr err = g.run(this);
      // Tells whether the gesture got as far as the failing request. It is read before the hook is
      // switched off and before DocumentBytes is called, so that it counts the gesture's own
      // requests.
      const bool failed = platform::sim::AllocationRequests() - base >= n;
      platform::sim::FailAllocationAfter(0);
      // A gesture that gave up early can leave steps of its mouse path unread; the next run must
      // not start with them.
      platform::sim::ResetInputState();
      if (err != noErr) {
        EXPECT_EQ(DocumentBytes(), bytes) << "a failed gesture changes nothing";
        continue;
      }
      if (DocumentBytes() == bytes) continue;  // the failure cost only feedback
      UndoLastEdit(area());
      EXPECT_EQ(DocumentBytes(), bytes) << "what was done can be undone";
      // Success alone does not end the loop: a gesture may finish although an allocation failed,
      // and then a later request still has to be tried.
      completed = !failed;
    }
    EXPECT_TRUE(completed);
  }
  platform::sim::ResetMemoryHooks();
}

// In patXor the second drawing undoes the first when it covers the same pixels with the same
// pattern. The golden image shows that something was drawn, and the second call that it vanishes
// again.
TEST_F(ChartMoveResizeTest, TheFeedbackMatchesItsGoldensAndDrawingItTwiceErasesIt) {
  SetObjectAngle(At(1), 30);
  // Object 1 was turned after it was first drawn, so the objects are drawn again and the pixels
  // compared below show it at its angle.
  DrawObjectsInRect(area(), DocBox(64, 0, 0, 96), area()->objects);
  const std::vector<UInt32> before = Pixels();
  Select({0, 1});
  ChartDocRect start;
  ObjectBounds(area(), &start, area()->selection);
  ChartDocRect moved = start;
  moved.left += 12 * kDocPoint;
  moved.right += 12 * kDocPoint;
  moved.top -= 6 * kDocPoint;
  moved.bottom -= 6 * kDocPoint;
  ChartTransform identity;
  ChartSetIdentityTransform(&identity);
  ChartTransform turned;
  ApplyObjectRotation(area(), At(1));
  // The area is used just to compute the turned transform: the rotation is applied, read back, and
  // the area returned to identity, so that the feedback is drawn from a known state.
  ChartGetAreaTransform(area(), &turned);
  ChartSetAreaTransform(area(), identity);
  SInt32 previousDx = 0;
  SInt32 previousDy = 0;
  struct Case {
    const char* golden;
    std::function<void(Handle* preview)> draw;
  } cases[] = {
      {"move-feedback-outline",
       [&](Handle* preview) {
         SInt32 dx = 0, dy = 0;
         MoveFeedback(area(), false, &previousDx, &previousDy, &dx, &dy, start, moved,
                      area()->selection, preview);
       }},
      // The preview remembers the offset it was drawn at: the second call
      // with the same rectangle draws it in the same place.
      {"move-feedback-preview",
       [&](Handle* preview) {
         SInt32 dx = 0, dy = 0;
         MoveFeedback(area(), true, &previousDx, &previousDy, &dx, &dy, start, moved,
                      area()->selection, preview);
       }},
      {"resize-feedback-turned-outline",
       [&](Handle* preview) {
         ResizeFeedback(area(), false, true, At(1), nullptr, identity, turned, preview,
                        DocBox(44, 46, 16, 80));
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // The move rows share these by reference, and the preview is shifted by the difference from
    // them. Without the reset, a fresh preview would count as already drawn at the offset of the
    // row before.
    previousDx = previousDy = 0;
    PenNormal();
    PenMode(patXor);
    Pattern grey;
    std::memcpy(grey.pat, kChartMoveFeedbackPattern, sizeof grey.pat);
    PenPat(&grey);
    EnterOutlineMode(area());
    // One preview handle serves both drawings of a row: the first call may fill it in, the second
    // reuses it, and the test disposes of it.
    Handle preview = nullptr;
    c.draw(&preview);
    // The comparison has to stand between the two drawings, while the feedback is visible.
    platform::draw::test::ExpectPortMatchesGolden(world_, c.golden, kToolGoldens);
    c.draw(&preview);
    EXPECT_EQ(Pixels(), before) << "the second drawing erases the first";
    LeaveOutlineMode(area());
    DisposeChartObject(area(), &preview);
    PenNormal();
  }
}

// ---- Scrolling while dragging

// The same document in an area of a window with both scroll bars: the
// content is 83 x 51 pixels, the document runs 400 points right.
class ChartScrollingDragTest : public ChartMoveResizeTest {
 protected:
  void SetUp() override {
    ChartMoveResizeTest::SetUp();
    const Rect bounds{40, 40, 104, 136};
    const UInt8 title[] = "\x04Area";
    window_ =
        NewCWindow(nullptr, &bounds, title, true, 0, reinterpret_cast<WindowRef>(-1), false, 0);
    ASSERT_NE(window_, nullptr);
    SetPortWindowPort(window_);
    ChartArea* a = area();
    a->formWindow = window_;
    // The area fills the 96 x 64 window; taking 13 pixels for a scroll bar from each direction
    // leaves the content of 83 x 51.
    a->areaRect = Rect{0, 0, 64, 96};
    a->scrollBarWidth = 13;
    a->showFlags = kChartShowHScrollBar | kChartShowVScrollBar;
    a->docBounds = DocBox(64, 0, -200, 400);
    a->pageWidth = 100 * kDocPoint;
    a->pageHeight = 80 * kDocPoint;
    a->zoomHistory = NewZoomHistory(0);
    LayoutAreaRulers(a);
    LayoutContent(a);
    NewAreaScrollBars(a, window_, a->areaRect, true, true, 0, &a->hScrollBar, &a->vScrollBar);
    // 0x10000 is 1.0 as a Fixed, so a pixel is a point. With the origin at x 0 and y 64 points,
    // the pixels used in the other tests point at the same places here until the view scrolls.
    ChartSetZoom(a, 0x10000);
    ChartSetDocOrigin(a, 0, 64 * kDocPoint);
    SetScrollRanges(a);
  }
  void TearDown() override {
    // The undo record goes while the area is still whole, and the scroll bars are forgotten before
    // the windows are reset, so the base class's TearDown finds no reference to a control that has
    // gone with its window.
    ForgetUndo(area());
    ChartDisposeHandle(&area()->zoomHistory);
    if (area()->pendingInval) DisposeRgn(area()->pendingInval);
    area()->pendingInval = nullptr;
    area()->hScrollBar = area()->vScrollBar = nullptr;
    platform::sim::ResetWindows();
    ChartMoveResizeTest::TearDown();
  }
  WindowRef window_ = nullptr;
};

TEST_F(ChartScrollingDragTest, AMouseRightOfTheContentScrollsAndTheMoveGoesWithIt) {
  Select({0});
  const std::string bytes = DocumentBytes();
  // Three polls right of the content, each scrolling 32 pixels; the path
  // is in global coordinates, the window's content at (40, 40).
  auto global = [](SInt16 h, SInt16 v) { return Px(SInt16(h + 40), SInt16(v + 40)); };
  QueueMousePath(
      Drag({global(20, 20), global(50, 20), global(90, 20), global(90, 20), global(90, 20)}));
  EXPECT_EQ(TrackMove(area(), At(0), Px(20, 20)), noErr);
  SInt32 originX = 0;
  SInt32 originY = 0;
  ChartGetDocOrigin(area(), &originX, &originY);
  EXPECT_GT(originX, 0) << "the view scrolled right";
  const ChartDocRect moved = BoundsOf(At(0));
  // Under the mouse at 90 pixels is the document point origin + 90.
  EXPECT_EQ(moved.left, 10 * kDocPoint + originX + 70 * kDocPoint);
  EXPECT_EQ(moved.top, 50 * kDocPoint);
  UndoLastEdit(area());
  EXPECT_EQ(DocumentBytes(), bytes);
}

}  // namespace
