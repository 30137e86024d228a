// The arrange commands: the stacking order after each command, Undo giving
// the very list and selection back and Redo the command's result again,
// the publications' lists following the area's, groups made and dissolved
// in place, alignment refused outside the document, and no object lost
// when memory fails part-way.
#include "chart/editor/ChartArrange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartLinks.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"

namespace chart_arrange_tests {
namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;
using Ids = std::vector<SInt32>;

// Six rectangles, ids 1 to 6 in drawing order, none selected, inside a
// document of 200 by 200 points.
class ChartArrangeTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    (void)GetCursor(4);  // the system's watch, made once on first use
    // The baseline is counted once the cursor exists and before the fixture makes its first array,
    // so TearDown can demand exactly this number again.
    liveHandles_ = platform::sim::LiveHandleCount();
    area()->docBounds = DocBox(200, 0, 0, 200);
    // The ids 1 to 6 are given by hand below, so the counter is set to the last one used. The
    // first group a case makes then gets id 7 and the next one 8.
    area()->nextObjectId = 6;
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    // Each rectangle lies 10 points further up and to the right than the one before. Object 1
    // spans 4 to 30 across and 40 to 60 up, object 3 spans 24 to 50 and 60 to 80. No two edges of
    // the same side coincide, so an alignment has a single object to take its edge from.
    for (SInt32 i = 0; i < 6; ++i) {
      Handle object = nullptr;
      ASSERT_EQ(NewRectObject(area(), DocBox(60 + 10 * i, 4 + 10 * i, 40 + 10 * i, 30 + 10 * i), 0,
                              &object),
                noErr);
      SetObjectId(area(), i + 1, object);
      ASSERT_EQ(AppendObjectToArray(area(), object, area()->objects), noErr);
    }
  }
  // The failing allocator is switched off first, since a case may stop at an ASSERT while it is
  // still armed. Everything a case can leave behind is then released before the handles are
  // counted.
  void TearDown() override {
    platform::sim::FailAllocationAfter(0);
    ForgetUndo(area());
    DisposeAllLinks(area());
    // The selection group holds the same objects as the drawing list, so only its shell goes here.
    // The objects themselves go with the list.
    DisposeGroupShell(area(), &area()->selection);
    DisposeObjectArray(area(), &area()->objects);
    EXPECT_EQ(platform::sim::LiveHandleCount(), liveHandles_) << "a case leaves blocks behind";
    ChartDocumentDrawingTest::TearDown();
  }
  Handle At(SInt16 i) { return ObjectArrayAt(area()->objects, i); }
  Handle ById(SInt32 id) { return FindObjectById(area(), true, id, area()->objects); }
  // Selects the objects of the ids and makes the selection group.
  void Select(const Ids& ids) {
    // Old marks are cleared first, so the selection is exactly the given ids. The group is rebuilt
    // from the marks and lists its members in drawing order, whatever order the ids come in.
    SetObjectsSelected(area(), false, area()->objects);
    for (SInt32 id : ids) SetObjectSelected(area(), true, ById(id));
    RebuildSelection(area());
  }
  static Ids IdsOf(Handle list) {
    Ids ids;
    for (SInt16 i = 0; i < ObjectArrayCount(list); ++i)
      ids.push_back(ObjectId(ObjectArrayAt(list, i)));
    return ids;
  }
  Ids Order() { return IdsOf(area()->objects); }
  Ids SelectedIds() { return IdsOf(ChartSelectionList(area())); }
  // A publication of the objects of the ids, in that order.
  Handle Publish(const char* name, const Ids& ids) {
    Handle record = nullptr;
    EXPECT_EQ(NewLinkRecord(area(), 31, &record), noErr);
    // The name is a Pascal string, with the length in byte 0, the characters after it and no
    // terminator.
    Str255 n = {0};
    n[0] = UInt8(std::strlen(name));
    std::memcpy(n + 1, name, n[0]);
    SetLinkName(area(), n, record);
    for (SInt32 id : ids)
      EXPECT_EQ(AppendObjectToArray(area(), ById(id), PublicationOf(record)->objects), noErr);
    // From here the record belongs to the area's links, and TearDown releases it with them. The
    // returned handle is only for looking at it.
    AppendLink(area(), record);
    return record;
  }
  SInt32 liveHandles_ = 0;
};

enum class Command { kFront, kBack, kForward, kBackward };

// A case whose undoKind is kChartUndoNone is one in which nothing may move. The test then also
// expects the area to stay unmodified and skips the Undo steps.
struct OrderCase {
  const char* name;
  Ids selected;
  Command command;
  Ids order;  // after the command; the first order when nothing moves
  UInt8 undoKind;
};

TEST_F(ChartArrangeTest, EachOrderCommandIsUndoneToTheSameListAndRedoneToItsOrder) {
  const Ids start = {1, 2, 3, 4, 5, 6};
  // All cases share one fixture. Each leaves the list in the start order, either because nothing
  // moved or because its last step is an Undo, so the next case can rely on it.
  const OrderCase cases[] = {
      {"front of the last ones: nothing", {5, 6}, Command::kFront, start, kChartUndoNone},
      {"back of the first ones: nothing", {1, 2}, Command::kBack, start, kChartUndoNone},
      {"front keeps the selection's order",
       {2, 4},
       Command::kFront,
       {1, 3, 5, 6, 2, 4},
       kChartUndoFrontBack},
      {"back keeps the selection's order",
       {3, 5},
       Command::kBack,
       {3, 5, 1, 2, 4, 6},
       kChartUndoFrontBack},
      {"forward moves two adjacent ones as a block",
       {2, 3},
       Command::kForward,
       {1, 4, 2, 3, 5, 6},
       kChartUndoForwardBackward},
      {"forward moves each one place",
       {2, 4},
       Command::kForward,
       {1, 3, 2, 5, 4, 6},
       kChartUndoForwardBackward},
      {"backward moves two adjacent ones as a block",
       {2, 3},
       Command::kBackward,
       {2, 3, 1, 4, 5, 6},
       kChartUndoForwardBackward},
      {"forward of the topmost: nothing", {6}, Command::kForward, start, kChartUndoNone},
      {"backward of the backmost: nothing", {1}, Command::kBackward, start, kChartUndoNone},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a case that moves nothing would still see the record of the case before it.
    ForgetUndo(area());
    Select(c.selected);
    area()->modified = 0;
    // The handles are kept from before the command so that Undo can be checked for identity. Equal
    // ids alone would also be met by copies of the objects.
    const std::vector<Handle> handles = [&] {
      std::vector<Handle> h;
      for (SInt16 i = 0; i < 6; ++i) h.push_back(At(i));
      return h;
    }();
    switch (c.command) {
      case Command::kFront: ASSERT_EQ(ArrangeToEnd(area(), true), noErr); break;
      case Command::kBack: ASSERT_EQ(ArrangeToEnd(area(), false), noErr); break;
      case Command::kForward: ArrangeOneStep(area(), true); break;
      case Command::kBackward: ArrangeOneStep(area(), false); break;
    }
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(area()->undo.kind, c.undoKind);
    // A command that moves nothing must not mark the document as changed.
    EXPECT_EQ(area()->modified, c.undoKind != kChartUndoNone ? 1 : 0);
    if (c.undoKind == kChartUndoNone) continue;
    EXPECT_EQ(SelectedIds(), c.selected);
    // One call serves both directions: it undoes a fresh edit, and called again it redoes it. The
    // three calls here go back, forward and back again.
    UndoLastEdit(area());
    EXPECT_EQ(Order(), start);
    for (SInt16 i = 0; i < 6; ++i) EXPECT_EQ(At(i), handles[size_t(i)]) << "the very objects";
    EXPECT_EQ(SelectedIds(), c.selected);
    UndoLastEdit(area());  // Redo
    EXPECT_EQ(Order(), c.order);
    UndoLastEdit(area());
    EXPECT_EQ(Order(), start);
  }
}

// The second argument asks only whether a step is possible. The answer is true as soon as some
// selected object can move, and the order must be the same afterwards.
TEST_F(ChartArrangeTest, StepTestsWithoutMoving) {
  Select({2, 4});
  EXPECT_TRUE(StepSelectedForward(area(), true, area()->objects));
  EXPECT_TRUE(StepSelectedBackward(area(), true, area()->objects));
  EXPECT_EQ(Order(), (Ids{1, 2, 3, 4, 5, 6}));
  Select({6});
  EXPECT_FALSE(StepSelectedForward(area(), true, area()->objects));
}

// Bring to Front and Send to Back reorder in place: with every allocation
// failing they still run (without undo) and keep every object.
TEST_F(ChartArrangeTest, FrontAndBackLoseNoObjectWhenMemoryFails) {
  Select({2, 4});
  // Each round lets a later allocation fail, so the failure falls on a different step of the
  // command. Odd rounds go to the front and even ones to the back, which gives every round
  // something to move.
  for (SInt32 n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    ForgetUndo(area());
    platform::sim::FailAllocationAfter(n);
    ASSERT_EQ(ArrangeToEnd(area(), (n % 2) == 1), noErr);
    platform::sim::FailAllocationAfter(0);
    // The sorted ids show a lost or doubled object independently of the order, which is checked on
    // its own below.
    Ids sorted = Order();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Ids{1, 2, 3, 4, 5, 6}));
    // The expected orders hold whatever the round started from, because 1, 3, 5 and 6 keep their
    // order among themselves while 2 and 4 pass them as a pair.
    EXPECT_EQ(Order(), (n % 2) == 1 ? (Ids{1, 3, 5, 6, 2, 4}) : (Ids{2, 4, 1, 3, 5, 6}));
    // Whether a record exists depends on which allocation failed. If there is one it must work in
    // both directions, and the Redo leaves the order as the command made it.
    if (area()->undo.kind != kChartUndoNone) {
      UndoLastEdit(area());
      UndoLastEdit(area());
    }
  }
}

TEST_F(ChartArrangeTest, PublicationsFollowTheOrderAndComeBackWithUndo) {
  Handle pub = Publish("Parts", {2, 4, 6});
  Handle single = Publish("One", {3});
  Select({2});
  ASSERT_EQ(ArrangeToEnd(area(), true), noErr);
  // In the area's list 2 goes behind 6, giving 1 3 4 5 6 2. The publication lists 2, 4 and 6, and
  // there too 2 goes to the end.
  EXPECT_EQ(IdsOf(PublicationOf(pub)->objects), (Ids{4, 6, 2}));
  EXPECT_EQ(PublicationOf(pub)->reportPending, 1);
  EXPECT_EQ(PublicationOf(single)->reportPending, 0) << "a single object's list has no order";
  EXPECT_EQ(area()->linksNeedRedraw, 1);
  UndoLastEdit(area());
  EXPECT_EQ(IdsOf(PublicationOf(pub)->objects), (Ids{2, 4, 6}));
  // Forgetting the record drops the kept copies.
  ForgetUndo(area());
  EXPECT_EQ(PublicationOf(pub)->savedObjects, nullptr);
  Select({4});
  // The step is also taken inside the publication's own list. In the area 4 passes only 3, giving
  // 1 2 4 3 5 6, but the publication has no 3, so there 4 passes its own neighbour 2.
  ArrangeOneStep(area(), false);
  EXPECT_EQ(IdsOf(PublicationOf(pub)->objects), (Ids{4, 2, 6}));
}

TEST_F(ChartArrangeTest, GroupOfPlacesTwoAndFiveSitsAtTwoAndUndoGivesTheListBack) {
  Select({2, 5});
  const Ids before = Order();
  ASSERT_EQ(GroupSelection(area()), noErr);
  ASSERT_EQ(ObjectArrayCount(area()->objects), 5);
  // The group takes the place of its backmost member: object 2 was at index 1, so the group is
  // there now, and the place of 5 closes up.
  Handle group = At(1);
  ASSERT_EQ(ObjectKind(group), kChartGroupObject);
  EXPECT_EQ(ObjectId(group), 7) << "a real group gets a new id";
  EXPECT_EQ(IdsOf(ObjectMembers(group)), (Ids{2, 5}));
  EXPECT_EQ(Order(), (Ids{1, 7, 3, 4, 6})) << "3 and 4 now draw above both members";
  EXPECT_EQ(SelectedIds(), (Ids{7}));
  EXPECT_EQ(area()->undo.kind, kChartUndoGroup);
  UndoLastEdit(area());
  EXPECT_EQ(Order(), before);
  EXPECT_EQ(SelectedIds(), (Ids{2, 5}));
  UndoLastEdit(area());  // Redo
  EXPECT_EQ(ObjectArrayCount(area()->objects), 5);
  EXPECT_EQ(IdsOf(ObjectMembers(At(1))), (Ids{2, 5}));
  // After Redo the group is in the drawing list again, so dropping the record must neither dispose
  // of it nor leave it marked as deleted.
  ForgetUndo(area());
  EXPECT_EQ(ObjectMarks(At(1)) & kChartMarkDeleted, 0) << "the group is the list's again";
}

TEST_F(ChartArrangeTest, GroupNeedsTwoObjectsAndMemory) {
  // A single object is no error. The command succeeds, but makes neither a group nor a record.
  Select({3});
  ASSERT_EQ(GroupSelection(area()), noErr);
  EXPECT_EQ(Order(), (Ids{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(area()->undo.kind, kChartUndoNone);
  Select({2, 4});
  // The undo copy fails: the group is made without undo. The shell of the
  // new selection fails: nothing changes.
  platform::sim::FailAllocationAfter(2);
  // This refused attempt comes first and must leave everything as it was. The next attempt shows
  // that it did not even use up an id, since its group still gets 7.
  EXPECT_EQ(GroupSelection(area()), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(Order(), (Ids{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(SelectedIds(), (Ids{2, 4}));
  // Now the first allocation fails, which costs only the undo copy. The command still succeeds,
  // and the record kind is the one sign that it can't be undone.
  platform::sim::FailAllocationAfter(1);
  ASSERT_EQ(GroupSelection(area()), noErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(Order(), (Ids{1, 7, 3, 5, 6}));
  EXPECT_EQ(area()->undo.kind, kChartUndoNone);
  EXPECT_EQ(ObjectMarks(At(1)) & kChartMarkDeleted, 0);
}

TEST_F(ChartArrangeTest, UngroupBesideARectangleSelectsTheMembersInTheGroupsPlace) {
  Handle pub = Publish("Parts", {1, 2});
  Select({2, 3});
  ASSERT_EQ(GroupSelection(area()), noErr);  // 1 7(2 3) 4 5 6
  ForgetUndo(area());
  // The group's publication entry: the group itself.
  SetObjectArrayAt(PublicationOf(pub)->objects, 1, ById(7));
  // The selection mixes a group with a plain rectangle. The group is dissolved, while 5 stays
  // where it is and must still be selected afterwards.
  Select({7, 5});
  ASSERT_EQ(UngroupSelection(area()), noErr);
  EXPECT_EQ(Order(), (Ids{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(SelectedIds(), (Ids{2, 3, 5}));
  // The group's entry is replaced by its members in place, so 1 7 becomes 1 2 3.
  EXPECT_EQ(IdsOf(PublicationOf(pub)->objects), (Ids{1, 2, 3}));
  EXPECT_EQ(area()->undo.kind, kChartUndoUngroup);
  UndoLastEdit(area());
  EXPECT_EQ(Order(), (Ids{1, 7, 4, 5, 6}));
  EXPECT_EQ(SelectedIds(), (Ids{7, 5}));
  EXPECT_EQ(IdsOf(PublicationOf(pub)->objects), (Ids{1, 7}));
  // Ungrouping selected the members. Undo must take those marks off again, or objects inside the
  // closed group would count as selected.
  EXPECT_EQ(CountSelected(area(), ObjectMembers(ById(7))), 0);
  // The ungroup mark serves only while a command or its Undo runs. CountUngroupedObjects goes by
  // it, so a mark left behind would distort a later count.
  for (SInt16 i = 0; i < ObjectArrayCount(area()->objects); ++i)
    EXPECT_EQ(ObjectMarks(At(i)) & kChartMarkUngroup, 0);
  UndoLastEdit(area());  // Redo
  EXPECT_EQ(Order(), (Ids{1, 2, 3, 4, 5, 6}));
  // Nothing to dissolve: no record.
  ForgetUndo(area());
  // Object 4 is a rectangle, so there is no group to dissolve, and that is a success without a
  // record.
  Select({4});
  ASSERT_EQ(UngroupSelection(area()), noErr);
  EXPECT_EQ(area()->undo.kind, kChartUndoNone);
}

TEST_F(ChartArrangeTest, CountUngroupedObjectsCountsTheMarkedGroupsMembers) {
  Select({2, 3, 4});
  ASSERT_EQ(GroupSelection(area()), noErr);
  ForgetUndo(area());
  // Both flags start with the opposite of the expected answer, which shows that the call sets them
  // and doesn't leave them alone.
  bool found = true;
  bool none = false;
  SInt32 total = 0;
  CountUngroupedObjects(area(), &found, &none, &total);
  EXPECT_FALSE(found);
  EXPECT_TRUE(none);
  EXPECT_EQ(total, 4);
  // The list is 1 7 5 6, four objects. With the mark on 7 its three members count in its place, 4
  // - 1 + 3 = 6.
  ObjSet8(ById(7), chartobj::kMarks, kChartMarkUngroup);
  CountUngroupedObjects(area(), &found, &none, &total);
  EXPECT_TRUE(found);
  EXPECT_FALSE(none);
  EXPECT_EQ(total, 6);
  ObjSet8(ById(7), chartobj::kMarks, 0);
}

TEST_F(ChartArrangeTest, AlignMovesOntoTheReferencePointOrRefusesOutsideTheDocument) {
  Select({1, 3});
  ChartDocRect b1;
  ChartDocRect b3;
  ObjectBounds(area(), &b1, ById(1));
  ObjectBounds(area(), &b3, ById(3));
  SInt32 h = 0;
  SInt32 v = 0;
  // The reference point takes each coordinate from the outermost selected edge: the left one from
  // object 1 at 4 points, the top one from object 3 at 80.
  AlignmentPoint(area(), kChartAlignLeft, kChartAlignTop, &h, &v);
  EXPECT_EQ(h, b1.left);
  EXPECT_EQ(v, b3.top) << "top is the larger y";
  ASSERT_EQ(AlignSelection(area(), kChartAlignLeft, kChartAlignNone, h, v), noErr);
  ChartDocRect a3;
  ObjectBounds(area(), &a3, ById(3));
  EXPECT_EQ(a3.left, b1.left);
  EXPECT_EQ(a3.top, b3.top) << "no vertical mode";
  EXPECT_EQ(area()->undo.kind, kChartUndoAttributes);
  // At least one of these four flags has to be set after a move.
  EXPECT_NE(UInt32(area()->linkFlags) & 0x3C0u, 0u);
  // Undo puts object 3 back, so b3 is valid again for the refusals checked below.
  UndoLastEdit(area());
  ObjectBounds(area(), &a3, ById(3));
  EXPECT_EQ(a3.left, b3.left);
  // The right edges at the document's right edge: both fit; one point
  // further: refused, nothing moved, no record.
  ForgetUndo(area());
  // Both rectangles are 26 points wide, so with their right edges at 200 they start at 174. At 201
  // the right edges would leave the document.
  EXPECT_TRUE(AlignmentFits(area(), kChartAlignRight, kChartAlignNone, 200 * kDocPoint, 0,
                            ChartSelectionList(area()), area()->docBounds));
  EXPECT_EQ(AlignSelection(area(), kChartAlignRight, kChartAlignNone, 201 * kDocPoint, 0),
            kChartOutsideDocument);
  ObjectBounds(area(), &a3, ById(3));
  EXPECT_EQ(a3.left, b3.left);
  EXPECT_EQ(area()->undo.kind, kChartUndoNone);
  // A group fits only when its members do.
  ASSERT_EQ(GroupSelection(area()), noErr);
  ForgetUndo(area());
  // The document's bottom is at 0, so one point below it is refused.
  EXPECT_EQ(AlignSelection(area(), kChartAlignNone, kChartAlignBottom, 0, -kDocPoint),
            kChartOutsideDocument);
  // The group of 1 and 3 spans 40 to 80 points. Centred on 100 it spans 80 to 120, which fits.
  ASSERT_EQ(AlignSelection(area(), kChartAlignNone, kChartAlignVCenter, 0, 100 * kDocPoint), noErr);
  ChartDocRect g;
  ObjectBounds(area(), &g, ById(7));
  // The sum is made in 64 bits so that two large coordinates can't overflow.
  EXPECT_EQ((SInt64(g.top) + g.bottom) / 2, 100 * kDocPoint);
}

}  // namespace
}  // namespace chart_arrange_tests

namespace chart_arrange_tests {
namespace {

TEST_F(ChartArrangeTest, TheArrangeMenuRunsEachItemOnTheSelection) {
  EXPECT_EQ(ArrangeMenuCommand(area(), 1), noErr) << "no selection: nothing";
  EXPECT_EQ(Order(), (Ids{1, 2, 3, 4, 5, 6}));
  Select({2});
  ASSERT_EQ(ArrangeMenuCommand(area(), 1), noErr);
  EXPECT_EQ(Order(), (Ids{1, 3, 4, 5, 6, 2}));
  // Item 4 is one step backward: 2 was on top after item 1 and now passes 6.
  ASSERT_EQ(ArrangeMenuCommand(area(), 4), noErr);
  EXPECT_EQ(Order(), (Ids{1, 3, 4, 5, 2, 6}));
  // Item 6 ends in the result for a cancelled dialog, which callers can tell apart from noErr.
  EXPECT_EQ(ArrangeMenuCommand(area(), 6), kChartDialogCancelled);
  Select({1, 2});
  // Item 8 groups. 1 and 2 become 7 in the place of 1, giving 7 3 4 5 6. Grouping 3 and 7 then
  // gives 8, with 7 below 3 inside it.
  ASSERT_EQ(ArrangeMenuCommand(area(), 8), noErr);
  Select({3, 7});
  ASSERT_EQ(ArrangeMenuCommand(area(), 8), noErr);  // a group inside a group
  EXPECT_EQ(Order(), (Ids{8, 4, 5, 6}));
  // Ungroup takes one level; UngroupAll every level, without undo.
  ASSERT_EQ(ArrangeMenuCommand(area(), 9), noErr);
  EXPECT_EQ(Order(), (Ids{7, 3, 4, 5, 6})) << "the group's members in their drawing order";
  UndoLastEdit(area());
  EXPECT_EQ(Order(), (Ids{8, 4, 5, 6}));
  // Starting from 8(7(1 2) 3) 4 5 6, both levels are opened in one call. The three rectangles that
  // come out are selected, and the record of the ungrouping before is gone too.
  UngroupAll(area());
  EXPECT_EQ(Order(), (Ids{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(SelectedIds(), (Ids{1, 2, 3}));
  EXPECT_EQ(area()->undo.kind, kChartUndoNone);
}

}  // namespace
}  // namespace chart_arrange_tests
