/*
 * Drives the tree view through a simulated window, mouse, clock and draw log, and checks the state
 * it reaches. A fixture opens one window, each test builds a tree in it, adds rows by index, then
 * acts through clicks, keys or direct calls. What the tree tells its owner comes back through one
 * static callback, which records the notification and then lets the test's own handler answer it.
 * Time passes only on the simulated clock, so double clicks, held presses and type-ahead give the
 * same result on each run. Many tests are tables of cases; some rebuild the tree for each case,
 * while others run the cases in order on one tree, so reordering those changes the expected
 * values.
 */
#include "debugger/ui/ATreeView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "debugger/ui/ATreeView_Mac.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"
#include "shell/OffscreenDrawing.h"

namespace debugger {
namespace tree_view_test {

using platform::sim::DrawKind;
using platform::sim::DrawOperation;
using platform::sim::MouseStep;

// One notification as the owner saw it.
struct TreeTold {
  // The starting values of code and row only matter for a record nobody filled; Notify overwrites
  // code, row and reference each time. The two strings stay empty when the notification carries a
  // null text pointer, so an empty string here does not tell a null text from an empty one.
  SInt16 code = 0;
  SInt32 row = -1;
  SInt32 reference = 0;
  std::string text;  // the edited text of code 5
  std::string text2;
};

// Reads a Pascal string: byte 0 holds the length and the characters start at byte 1, with no
// terminating zero needed. The bytes 3, 'a', 'b', 'c' give "abc", and a length of 0 gives an empty
// string.
std::string TreeText(const Str255 s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Owns the window, the clock and the current tree. A test that needs a second tree deletes the
// first itself before calling Make, because Make just overwrites tree_; whatever tree_ holds at
// the end is deleted in TearDown, so it must then be a live tree or null.
class TreeViewTest : public ::testing::Test {
 protected:
  // The clock is installed before the window or a tree exists, so whatever they time is measured
  // on it. It belongs to the fixture and is only lent to the platform, which is why TearDown has
  // to take it back.
  void SetUp() override {
    platform::SetClock(&clock_);
    clock_.AdvanceTicks(1000);
    // A Rect lists top, left, bottom, right, so the window is 500 high and 700 wide. Its corner is
    // away from the screen's origin on purpose of the coordinates: a local point and its global
    // counterpart differ by 40 down and 60 across, so mixing them up makes a click miss.
    const Rect windowBounds{40, 60, 540, 760};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &windowBounds, &window_), noErr);
    port_ = GetWindowPort(window_);
    SetPort(port_);
    // Drawing straight into the port, so that its draw log shows the rows.
    savedOffscreenMode_ = shell::SetOffscreenDrawingMode(shell::kOffscreenModeOff);
    // Notify is static and has no parameter that leads to the fixture, so it finds the running
    // test through this pointer. It has to be set before a tree can send its first notification.
    current_ = this;
  }
  void TearDown() override {
    // The tree goes first, while its window, port, clock and callback target still exist. Clearing
    // current_ or resetting the windows earlier would leave the tree's destructor working with
    // things already gone.
    delete tree_;
    tree_ = nullptr;
    current_ = nullptr;
    shell::SetOffscreenDrawingMode(savedOffscreenMode_);
    platform::sim::ResetInputState();
    platform::sim::ResetPorts();
    platform::sim::ResetWindows();
    // clock_ dies with the fixture, so the platform must not keep pointing at it after this test.
    platform::SetClock(nullptr);
  }

  // Bounds are in the window's local coordinates; the default is 200 high and 300 wide with its
  // corner at 10, 10. The downcast gives tests the accessors of the Mac class. Kinds outside 0 to
  // 3 yield no tree, so tree_ would be null and the helpers below could not be used.
  ATreeView_Mac* Make(UInt32 options, SInt32 kind = 2, Rect bounds = Rect{10, 10, 210, 310}) {
    ATreeView* made = NewTreeView(kind, &bounds, options, window_, &TreeViewTest::Notify, nullptr);
    tree_ = static_cast<ATreeView_Mac*>(made);
    return tree_;
  }

  // Inserts a row with stored texts (text2 only when given).
  SInt32 Add(SInt32 parent, SInt32 after, const std::string& text, const char* text2 = nullptr,
             UInt32 flags = 0, SInt32 reference = 0, SInt32 icon = 0) {
    // TreeItemInfo wants writable bytes, hence the copies. They end with this call, so a test that
    // reads a text back later depends on the tree having stored its own.
    std::string first = text;
    std::string second = text2 ? text2 : "";
    TreeItemInfo info;
    info.text = reinterpret_cast<UInt8*>(first.data());
    info.textLength = SInt16(first.size());
    // A null text2 leaves the info's second text unset, which is different from passing an empty
    // string: the row then has no stored second text at all.
    if (text2) {
      info.text2 = reinterpret_cast<UInt8*>(second.data());
      info.text2Length = SInt16(second.size());
    }
    info.flags = flags;
    info.reference = reference;
    // One icon serves both states, so expanding or collapsing a row made here does not change
    // which icon number it has.
    info.collapsedIcon = icon;
    info.expandedIcon = icon;
    return tree_->InsertItem(parent, after, &info);
  }

  // For a row whose texts are not stored, the tree asks the owner for them, so this call can run
  // onNotify_ and add to told_. Clear or compare told_ with that in mind.
  std::string RowText(SInt32 row, bool second = false) {
    Str255 s;
    tree_->GetRowText(row, second, s);
    return TreeText(s);
  }
  UInt32 Flags(SInt32 row) {
    ATreeRow r;
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. A bad row is reported as a failure, and the test carries on.
    EXPECT_TRUE(tree_->GetRow(row, &r));
    return r.flags;
  }
  SInt32 Reference(SInt32 row) {
    ATreeRow r;
    EXPECT_TRUE(tree_->GetRow(row, &r));
    return r.reference;
  }
  // Visible here means shown by its ancestors, which is why a child under a collapsed parent fails
  // it. It is separate from being scrolled into view: the count of visible rows may well exceed a
  // page.
  bool Visible(SInt32 row) { return (Flags(row) & kTreeRowVisible) != 0; }
  bool Selected(SInt32 row) { return (Flags(row) & kTreeRowSelected) != 0; }
  std::vector<SInt32> SelectedRows() {
    std::vector<SInt32> rows;
    // Starting from -1 asks for the first selected row, and each answer is fed back in to get the
    // next. A negative answer ends the walk, so no selection gives an empty vector.
    for (SInt32 r = tree_->GetRelatedItem(-1, kTreeNextSelected); r >= 0;
         r = tree_->GetRelatedItem(r, kTreeNextSelected))
      rows.push_back(r);
    return rows;
  }
  std::vector<SInt16> Codes() {
    std::vector<SInt16> codes;
    for (const TreeTold& t : told_) codes.push_back(t.code);
    return codes;
  }

  ATreeRowPlace Place(SInt32 row) {
    ATreeRowPlace place;
    EXPECT_TRUE(tree_->GetRowPlace(row, &place));
    return place;
  }
  // The sums are formed as int before halving, so two large SInt16 edges do not overflow. A Point
  // is vertical first: Rect{10, 10, 210, 310} gives v 110 and h 160.
  static Point Middle(const Rect& r) {
    return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
  }
  Point Global(Point local) {
    // LocalToGlobal converts by the current port, so the window's port has to be made current
    // first; with another port set, the simulated mouse would land elsewhere.
    SetPort(port_);
    LocalToGlobal(&local);
    return local;
  }
  // A press that is let go at once (no mouse path: the button is up).
  bool ClickAt(Point local, UInt16 modifiers = 0, bool* dragStarted = nullptr) {
    // Two coordinate systems meet here: the simulated mouse takes a global point, while Click
    // takes the same point in local coordinates. Both have to name the same spot, since tracking
    // reads the mouse again after the press.
    platform::sim::SetMouse(Global(local), false);
    return tree_->Click(local, modifiers, dragStarted);
  }
  bool ClickText(SInt32 row, UInt16 modifiers = 0) {
    // The place is asked for anew at each click, because scrolling, expanding or inserting moves
    // rows. The row must be on screen for the click to reach it.
    return ClickAt(Middle(Place(row).text), modifiers);
  }
  void Type(const std::string& keys) {
    // Going through UInt8 keeps characters from 0x80 up positive; a plain char may be signed and
    // would turn into a negative key. While an edit is open the keys go into it, otherwise they
    // feed type-ahead.
    for (char c : keys) tree_->HandleKey(SInt16(UInt8(c)), 0);
  }

  std::vector<DrawOperation> TextsDrawn() {
    std::vector<DrawOperation> texts;
    // The log keeps growing until it is cleared, so tests clear it right before the drawing they
    // want to inspect. The texts come back in the order they were drawn.
    for (const DrawOperation& op : platform::sim::PortDrawLog(port_))
      if (op.kind == DrawKind::kText) texts.push_back(op);
    return texts;
  }

  // Records first, answers second. The record is a copy of what the tree sent, so changes the
  // handler makes to the texts or the reference reach the tree but not told_.
  static bool Notify(ATreeView* view, SInt16 code, TreeNotification* data) {
    TreeViewTest* t = current_;
    TreeTold told;
    told.code = code;
    told.row = data->row;
    told.reference = data->info.reference;
    // A null pointer means the notification carries no text for that column. The length is held at
    // 0 or above because a negative SInt16 turned into size_t would ask for an enormous copy.
    if (data->info.text)
      told.text.assign(reinterpret_cast<char*>(data->info.text),
                       size_t(std::max<SInt16>(data->info.textLength, 0)));
    if (data->info.text2)
      told.text2.assign(reinterpret_cast<char*>(data->info.text2),
                        size_t(std::max<SInt16>(data->info.text2Length, 0)));
    // Stored before the handler runs, so if the handler causes further notifications, those follow
    // this one and told_ stays in the order the owner was called.
    t->told_.push_back(told);
    if (t->onNotify_) return t->onNotify_(view, code, data);
    // False is the neutral answer: the tree goes on with an edit or a new text. What true means
    // depends on the code, for example a refusal when an edit is about to begin.
    return false;
  }

  platform::ManualClock clock_;
  WindowRef window_ = nullptr;
  CGrafPtr port_ = nullptr;
  ATreeView_Mac* tree_ = nullptr;
  std::vector<TreeTold> told_;
  // Set by tests that need to answer or change a notification; when empty, notifications are still
  // recorded. Handlers capture locals of the test by reference, so they are meant to be called
  // only while those locals live.
  std::function<bool(ATreeView*, SInt16, TreeNotification*)> onNotify_;
  SInt16 savedOffscreenMode_ = 0;
  static inline TreeViewTest* current_ = nullptr;
};

// ---- Creation ----

TEST_F(TreeViewTest, KindsChooseTheStyleAndOthersMakeNothing) {
  // The style follows the low bit of the kind: 0 and 2 give style 0, 1 and 3 give style 1. The
  // kinds -1 and 4 check both ends just outside the range, where no tree is made.
  struct Case {
    SInt32 kind;
    bool made;
    SInt16 style;
  };
  const Case cases[] = {{0, true, 0}, {1, true, 1},   {2, true, 0},
                        {3, true, 1}, {-1, false, 0}, {4, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const Rect bounds{10, 10, 210, 310};
    ATreeView* made = NewTreeView(c.kind, &bounds, 0, window_, &TreeViewTest::Notify, nullptr);
    ASSERT_EQ(made != nullptr, c.made);
    if (!made) continue;
    EXPECT_EQ(static_cast<ATreeView_Mac*>(made)->GetStyle(), c.style);
    // This tree was never put into tree_, so TearDown will not delete it and the loop has to.
    delete made;
  }
}

TEST_F(TreeViewTest, CreationSetsRowHeightScrollBarAndDivider) {
  Make(0);
  const SInt16 plain = tree_->GetRowHeight();
  EXPECT_GE(plain, 16);
  EXPECT_EQ(plain % 2, 0);
  ControlRef bar = tree_->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(IsControlVisible(bar));
  Rect barBounds;
  GetControlBounds(bar, &barBounds);
  // The bounds run from 10 to 310 across and 10 to 210 down: the bar touches the right edge and
  // takes the full height. With no rows there is nothing to scroll, so its maximum is 0.
  EXPECT_EQ(barBounds.right, 310);
  EXPECT_EQ(barBounds.top, 10);
  EXPECT_EQ(barBounds.bottom, 210);
  EXPECT_EQ(GetControlMaximum(bar), 0);
  // The divider starts at two thirds of the width: 300 / 3 * 2 is 200, plus the left edge 10 gives
  // 210. It is 3 pixels wide, so its right edge is 213.
  EXPECT_EQ(tree_->GetDividerRect().left, 10 + 300 / 3 * 2);
  EXPECT_EQ(tree_->GetDividerRect().right, tree_->GetDividerRect().left + 3);
  delete tree_;

  // Editable rows are four pixels taller (before rounding up to even).
  Make(kTreeEditInPlace);
  // Rounding to even is why a range is checked and not the number four: a raw height of 17 becomes
  // 18 and 21 becomes 22, a difference of 4, and the check allows one pixel either way.
  EXPECT_GE(tree_->GetRowHeight(), plain);
  EXPECT_LE(tree_->GetRowHeight() - plain, 5);
  EXPECT_GE(tree_->GetRowHeight() - plain, 3);
  delete tree_;
  // No Make follows here, so the pointer has to be cleared or TearDown would delete the same tree
  // twice.
  tree_ = nullptr;

  // Without a window the engine keeps rows but has no scroll bar or port.
  const Rect bounds{0, 0, 100, 100};
  ATreeView* bare = NewTreeView(0, &bounds, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetScrollBar(), nullptr);
  TreeItemInfo info;
  // Rows are numbered from 0, so the first row of an empty tree is 0 and not an error; -1 is the
  // failure answer.
  EXPECT_EQ(bare->InsertItem(-1, -1, &info), 0);
  delete bare;
}

TEST_F(TreeViewTest, TheBaseEngineAnswersItsNeutralValues) {
  // A minimal subclass: the base's own answers.
  struct Bare : ATreeView {};
  Bare bare;
  // Starts at a value the call should not return, so the check below proves that HitTest wrote the
  // part even when it found no row.
  SInt16 part = 9;
  EXPECT_EQ(bare.HitTest(Point{1, 1}, &part), -1);
  EXPECT_EQ(part, kTreePartNone);
  EXPECT_EQ(bare.InsertItem(-1, -1, nullptr), -1);
  EXPECT_EQ(bare.GetItemCount(), 0);
  EXPECT_EQ(bare.GetRelatedItem(-1, kTreeFirstChild), -1);
  EXPECT_FALSE(bare.Click(Point{1, 1}, 0, nullptr));
  EXPECT_FALSE(bare.HandleKey('a', 0));
  EXPECT_FALSE(bare.EditCommand(kTreeCopy));
  EXPECT_FALSE(bare.BeginDragOutline(Point{0, 0}));
  EXPECT_EQ(bare.GetScrollBar(), nullptr);
  bare.DeleteChildren(-1);  // ends at once: no rows
  // Hiding is counted and not just switched: two hides need two shows. After one show the count is
  // 1 and the view still counts as hidden.
  bare.SetVisible(false);
  bare.SetVisible(false);
  EXPECT_EQ(bare.GetHideCount(), 2);
  bare.SetVisible(true);
  EXPECT_EQ(bare.GetHideCount(), 1);
  // Bottom 40 lies above top 50 and right 20 lies left of left 80. The far edges are brought up to
  // the near ones, leaving an empty rectangle at 50, 80 in place of a negative size.
  const Rect inverted{50, 80, 40, 20};
  bare.SetBounds(&inverted);
  EXPECT_EQ(bare.GetBounds().bottom, 50);
  EXPECT_EQ(bare.GetBounds().right, 80);
}

// ---- Rows ----

TEST_F(TreeViewTest, InsertItemLinksRowsByParentAndAfter) {
  Make(0);
  const SInt32 a = Add(-1, -1, "a");
  const SInt32 b = Add(-1, a, "b");
  const SInt32 a1 = Add(a, -1, "a1");
  const SInt32 a2 = Add(a, a1, "a2");
  struct Case {
    const char* what;
    SInt32 parent;
    SInt32 after;
    // The value -2 marks a failing case because -1 is already taken: it is the valid parent of
    // top-level rows.
    SInt32 expectParentFirst;  // -2: the insertion fails
    bool expectFirst;          // the new row is the parent's first child
  };
  const Case cases[] = {
      {"a parent that is no row", 77, -1, -2, false},
      {"an after that is no row", a, 55, -2, false},
      {"after a row of another parent: first child", b, a1, b, true},
      {"after -1: first child", a, -1, a, true},
      {"after a sibling: follows it", a, a2, a, false},
      {"top level, after -1: first top-level row", -1, -1, -1, true},
  };
  // The cases share one tree, so earlier insertions stay. That is harmless to the later ones: a
  // new first child of a goes in front of a1, and a2 is still there to insert after.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SInt32 row = Add(c.parent, c.after, "x");
    if (c.expectParentFirst == -2) {
      EXPECT_EQ(row, -1);
      continue;
    }
    ASSERT_GE(row, 0);
    ATreeRow record;
    ASSERT_TRUE(tree_->GetRow(row, &record));
    EXPECT_EQ(record.parent, c.parent);
    EXPECT_EQ(tree_->GetRelatedItem(c.parent, kTreeFirstChild) == row, c.expectFirst);
    if (!c.expectFirst) {
      // A row that is not the first child must directly follow the one it was inserted after, so
      // the link is checked from that sibling.
      EXPECT_EQ(tree_->GetRelatedItem(c.after, kTreeNextSibling), row);
    }
  }
}

TEST_F(TreeViewTest, ExpandingShowsChildrenButNotGrandchildrenOfACollapsedChild) {
  Make(0);
  const SInt32 a = Add(-1, -1, "a");
  const SInt32 b = Add(a, -1, "b");
  const SInt32 c = Add(b, -1, "c");
  const SInt32 d = Add(a, b, "d");
  EXPECT_EQ(tree_->GetVisibleCount(), 1);
  EXPECT_FALSE(Visible(b));

  // Expanding a adds b and d, taking the count from 1 to 3. Row c stays hidden because its own
  // parent b is still collapsed.
  tree_->SetExpanded(kTreeExpand, a);
  EXPECT_TRUE(Visible(b));
  EXPECT_TRUE(Visible(d));
  EXPECT_FALSE(Visible(c));
  EXPECT_EQ(tree_->GetVisibleCount(), 3);

  tree_->SetExpanded(kTreeExpand, b);
  EXPECT_TRUE(Visible(c));
  EXPECT_EQ(tree_->GetVisibleCount(), 4);

  // Collapsing hides every descendant, also those of an expanded child;
  // expanding again brings back what the expanded child shows.
  tree_->SetExpanded(kTreeCollapse, a);
  EXPECT_FALSE(Visible(b));
  EXPECT_FALSE(Visible(c));
  EXPECT_FALSE(Visible(d));
  EXPECT_EQ(tree_->GetVisibleCount(), 1);
  // Collapsing a left b marked as expanded, so one toggle restores c along with b and d, and the
  // count returns to 4 without expanding b again.
  tree_->SetExpanded(kTreeToggle, a);
  EXPECT_TRUE(Visible(c));
  EXPECT_EQ(tree_->GetVisibleCount(), 4);

  // The owner hears 1 before each expansion and 0 after the collapse.
  EXPECT_EQ(Codes(), (std::vector<SInt16>{1, 1, 0, 1}));
}

TEST_F(TreeViewTest, TheOwnerInsertsChildrenWhileARowExpands) {
  Make(0);
  // The row has no children yet, so it needs the expandable flag to be opened at all.
  const SInt32 parent = Add(-1, -1, "lazy", nullptr, kTreeInfoExpandable);
  std::vector<SInt32> children;
  onNotify_ = [&](ATreeView*, SInt16 code, TreeNotification* data) {
    // The notification arrives before the children are shown, which is what lets an owner fill a
    // branch only when it is opened. Rows inserted here are shown by the same SetExpanded call, so
    // the count goes from 1 to 3.
    if (code == kTreeRowExpanding) {
      // Inserting from inside the callback may change the tree's row storage while SetExpanded is
      // still running, so the expansion must not rely on a row pointer it took before telling the
      // owner.
      children.push_back(Add(data->row, -1, "one"));
      children.push_back(Add(data->row, children.back(), "two"));
    }
    return false;
  };
  tree_->SetExpanded(kTreeExpand, parent);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_TRUE(Visible(children[0]));
  EXPECT_TRUE(Visible(children[1]));
  EXPECT_EQ(tree_->GetVisibleCount(), 3);
}

TEST_F(TreeViewTest, GetRelatedItemByRelation) {
  Make(0);
  // a (expanded) > a1, a2 (collapsed) > a2x ; b
  const SInt32 a = Add(-1, -1, "a", nullptr, kTreeInfoExpanded);
  const SInt32 b = Add(-1, a, "b");
  const SInt32 a1 = Add(a, -1, "a1");
  const SInt32 a2 = Add(a, a1, "a2");
  const SInt32 a2x = Add(a2, -1, "a2x");
  ASSERT_TRUE(tree_->SelectRow(a2x, 0, false));
  // A second selected row, after the first in display order.
  tree_->SetExpanded(kTreeExpand, a2);
  static_cast<void>(b);
  struct Case {
    const char* what;
    SInt32 index;
    SInt32 relation;
    SInt32 expect;
  };
  // Passing -1 stands for the invisible top of the tree, and the child, sibling and last child
  // relations all answer the first top-level row for it. Climbing out works by ancestors: a2x has
  // no child or sibling, nor has a2 a sibling, so the next visible row is a's sibling b.
  const Case cases[] = {
      {"next selected from the start", -1, kTreeNextSelected, a2x},
      {"next selected after the last", a2x, kTreeNextSelected, -1},
      {"first child", a, kTreeFirstChild, a1},
      {"first child of -1: first top-level row", -1, kTreeFirstChild, a},
      {"first child of a leaf", a1, kTreeFirstChild, -1},
      {"next sibling", a1, kTreeNextSibling, a2},
      {"next sibling of -1: first top-level row", -1, kTreeNextSibling, a},
      {"next visible goes down into children", a, kTreeNextVisible, a1},
      {"next visible climbs out", a2x, kTreeNextVisible, b},
      {"no drag row", a, kTreeDragRow, -1},
      {"next used slot", a1, kTreeNextUsed, a2},
      {"next used slot of -1", -1, kTreeNextUsed, a},
      {"last child", a, kTreeLastChild, a2},
      {"last child of -1: first top-level row", -1, kTreeLastChild, a},
      {"an unknown relation", a, 5, -1},
      {"an index that is no row", 99, kTreeFirstChild, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tree_->GetRelatedItem(c.index, c.relation), c.expect);
  }
}

TEST_F(TreeViewTest, DeleteItemUnlinksAndFreesTheSlotForReuse) {
  Make(kTreeTellsDeletion);
  const SInt32 a = Add(-1, -1, "a", nullptr, kTreeInfoExpanded, 10);
  const SInt32 b = Add(-1, a, "b", nullptr, 0, 20);
  const SInt32 a1 = Add(a, -1, "a1", nullptr, 0, 11);
  EXPECT_EQ(tree_->GetVisibleCount(), 3);
  // Children have to go before their parent, as each owner callback still needs a row that exists.
  // Three visible rows lose a1 and a, leaving only b, which also becomes the first root.
  tree_->DeleteItem(a);
  // The child goes first, then the row; both are told.
  ASSERT_EQ(told_.size(), 2u);
  EXPECT_EQ(told_[0].code, kTreeRowDeleting);
  EXPECT_EQ(told_[0].row, a1);
  EXPECT_EQ(told_[1].row, a);
  EXPECT_EQ(tree_->GetFirstRoot(), b);
  EXPECT_FALSE(tree_->IsUsedRow(a));
  EXPECT_FALSE(tree_->IsUsedRow(a1));
  EXPECT_EQ(tree_->GetVisibleCount(), 1);
  EXPECT_EQ(tree_->GetItemCount(), 1);
  // Free slots are taken again, and hold no old text.
  const SInt32 again = Add(-1, b, "new");
  // Two slots are free, and either may be reused, so the test leaves the choice open. It follows
  // that a row number an owner kept after a deletion can later name a different row.
  EXPECT_TRUE(again == a || again == a1);
  EXPECT_EQ(RowText(again), "new");
  TreeItemInfo info;
  EXPECT_FALSE(tree_->GetItemInfo(-1, &info));
  tree_->DeleteItem(77);  // nothing
  EXPECT_EQ(tree_->GetItemCount(), 2);
  // DeleteChildren keeps the row itself.
  const SInt32 c1 = Add(b, -1, "c1");
  Add(b, c1, "c2");
  tree_->DeleteChildren(b);
  EXPECT_TRUE(tree_->IsUsedRow(b));
  EXPECT_EQ(tree_->GetRelatedItem(b, kTreeFirstChild), -1);
  EXPECT_EQ(tree_->GetItemCount(), 2);
}

TEST_F(TreeViewTest, DeleteItemMinusOneDeletesEverythingAndTellsEachRow) {
  Make(kTreeTellsDeletion | kTreeEditInPlace | kTreeClickSelects);
  const SInt32 a = Add(-1, -1, "a", nullptr, kTreeInfoExpanded);
  Add(a, -1, "a1");
  Add(-1, a, "b");
  Add(-1, -1, "c");
  ASSERT_TRUE(tree_->SelectRow(a, 0, false));
  ASSERT_TRUE(tree_->BeginEdit(a));
  // Beginning the edit has already told the owner something, so the record is emptied to see the
  // deletion's notifications alone.
  told_.clear();
  tree_->DeleteItem(-1);
  // The edit is committed first (5), then four rows are told (6).
  EXPECT_EQ(Codes(), (std::vector<SInt16>{5, 6, 6, 6, 6}));
  EXPECT_EQ(tree_->GetItemCount(), 0);
  EXPECT_EQ(tree_->GetVisibleCount(), 0);
  EXPECT_EQ(tree_->GetFirstRoot(), -1);
  EXPECT_FALSE(tree_->IsEditing());
  // Emptying the tree also starts the numbering over: the next row is 0 again and does not
  // continue after the four old slots.
  EXPECT_EQ(Add(-1, -1, "first again"), 0);
}

TEST_F(TreeViewTest, AnOwnerThatDeletesTheRowWhileToldIsSafe) {
  Make(kTreeTellsDeletion);
  const SInt32 a = Add(-1, -1, "a");
  Add(-1, a, "b");
  onNotify_ = [&](ATreeView* view, SInt16 code, TreeNotification* data) {
    if (code == kTreeRowDeleting && data->row == a) {
      onNotify_ = nullptr;
      view->DeleteItem(a);  // re-entered: the outer deletion finds it gone
    }
    return false;
  };
  tree_->DeleteItem(a);
  EXPECT_FALSE(tree_->IsUsedRow(a));
  // The nested and the outer deletion together take out one row, not two. Counting it twice would
  // leave 0 here, and the visible count and scroll range would be off from then on.
  EXPECT_EQ(tree_->GetItemCount(), 1);
  EXPECT_EQ(tree_->GetVisibleCount(), 1);
}

TEST_F(TreeViewTest, SetItemInfoCopiesReferenceIconsExpandableAndStoredTexts) {
  Make(kTreeTwoColumns);
  const SInt32 leaf = Add(-1, -1, "old", "old2");
  const SInt32 parent = Add(-1, leaf, "p");
  Add(parent, -1, "child");
  std::string first = "new";
  TreeItemInfo info;
  // Only the first text is given. The second stays null in the info, which leaves the stored
  // "old2" untouched as checked below.
  info.text = reinterpret_cast<UInt8*>(first.data());
  info.textLength = 3;
  info.reference = 42;
  info.collapsedIcon = 7;
  info.expandedIcon = 8;
  info.flags = kTreeInfoHasChildren;  // a leaf: expandable
  tree_->SetItemInfo(leaf, &info);
  ATreeRow row;
  ASSERT_TRUE(tree_->GetRow(leaf, &row));
  EXPECT_EQ(row.reference, 42);
  EXPECT_EQ(row.collapsedIcon, 7);
  EXPECT_EQ(row.expandedIcon, 8);
  EXPECT_TRUE(row.flags & kTreeRowExpandable);
  EXPECT_EQ(RowText(leaf), "new");
  EXPECT_EQ(RowText(leaf, true), "old2");
  // Has-children on a row that has children does not make it expandable.
  info.text = nullptr;
  tree_->SetItemInfo(parent, &info);
  EXPECT_FALSE(Flags(parent) & kTreeRowExpandable);
  info.flags = 0;
  // The info's flags replace the earlier setting, so leaving out has-children takes the expandable
  // mark away again.
  tree_->SetItemInfo(leaf, &info);
  EXPECT_FALSE(Flags(leaf) & kTreeRowExpandable);
}

// ---- Notifications ----

TEST_F(TreeViewTest, RowsTakeTheReferenceBackAfterTheCodesThatGiveIt) {
  // The owner answers every notification with reference 1000 + code and
  // refuses what the row says.
  struct Case {
    const char* what;
    SInt16 code;
    bool refuse;
    // The rule has one exception in this table: a refused edited text also drops the reference the
    // owner wrote, so the row keeps its 5. Refusing to begin an edit, by contrast, still takes it.
    bool takesReference;
  };
  const Case cases[] = {
      {"collapsed", kTreeRowCollapsed, false, true},
      {"expanding", kTreeRowExpanding, false, true},
      {"edit first column", kTreeEditFirst, false, true},
      {"edit first column refused", kTreeEditFirst, true, true},
      {"edit second column", kTreeEditSecond, false, true},
      {"text edited, accepted", kTreeTextEdited, false, true},
      {"text edited, refused", kTreeTextEdited, true, false},
      {"deleting", kTreeRowDeleting, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    told_.clear();
    Make(kTreeEditInPlace | kTreeClickSelects | kTreeTwoColumns | kTreeTellsDeletion);
    // The row starts with reference 5, which the handler should see, and with a child, so that it
    // can be collapsed and expanded.
    const SInt32 row = Add(-1, -1, "row", "value", kTreeInfoExpanded, 5);
    Add(row, -1, "child");
    // Stays -1 if the expected notification never comes, which the comparison with 5 then reports.
    SInt32 referenceSeen = -1;
    onNotify_ = [&](ATreeView*, SInt16 code, TreeNotification* data) {
      if (code != c.code) return false;
      referenceSeen = data->info.reference;
      // Adding the code makes the value differ from case to case: for code 5 the row should end
      // with 1005, if it takes the reference.
      data->info.reference = 1000 + code;
      return c.refuse;
    };
    SInt32 deletedReference = -1;
    switch (c.code) {
      case kTreeRowCollapsed: tree_->SetExpanded(kTreeCollapse, row); break;
      case kTreeRowExpanding:
        // The row begins expanded, so it has to be collapsed before an expansion can be told. The
        // handler ignores the notification of the collapse because its code differs.
        tree_->SetExpanded(kTreeCollapse, row);
        tree_->SetExpanded(kTreeExpand, row);
        break;
      case kTreeEditFirst:
      case kTreeEditSecond:
        // The last argument picks the column, and BeginEdit follows the selected column: this is
        // what decides whether the owner is asked about the first or the second one.
        tree_->SelectRow(row, 0, c.code == kTreeEditSecond);
        EXPECT_EQ(tree_->BeginEdit(row), !c.refuse);
        break;
      case kTreeTextEdited:
        tree_->SelectRow(row, 0, false);
        ASSERT_TRUE(tree_->BeginEdit(row));
        // Beginning an edit selects the whole text, so one typed character replaces "row" with
        // "x".
        Type("x");
        tree_->EndEdit(false);
        EXPECT_EQ(RowText(row), c.refuse ? "row" : "x");
        break;
      case kTreeRowDeleting:
        onNotify_ = [&](ATreeView* view, SInt16 code, TreeNotification* data) {
          // Deleting the row also tells about its child, which has reference 0 and comes first.
          // Without the test on the row, the child's values would mix with those being checked.
          if (code != kTreeRowDeleting || data->row != row) return false;
          referenceSeen = data->info.reference;
          data->info.reference = 1006;
          static_cast<void>(view);
          return false;
        };
        tree_->DeleteItem(row);
        deletedReference = referenceSeen;
        break;
    }
    EXPECT_EQ(referenceSeen, 5);
    if (c.code == kTreeRowDeleting) {
      EXPECT_EQ(deletedReference, 5);
      continue;  // the row is gone
    }
    EXPECT_EQ(Reference(row), c.takesReference ? 1000 + c.code : 5);
  }
}

TEST_F(TreeViewTest, TheOwnerSuppliesTextsThatAreNotStored) {
  Make(kTreeTwoColumns);
  TreeItemInfo info;  // no texts: the owner keeps them
  info.reference = 3;
  const SInt32 row = tree_->InsertItem(-1, -1, &info);
  ASSERT_GE(row, 0);
  int asked = 0;
  onNotify_ = [&](ATreeView*, SInt16 code, TreeNotification* data) {
    if (code != kTreeTextsWanted) return false;
    ++asked;
    // On the way in the length tells the room in the buffer, at least 255 characters; on the way
    // out the owner sets it to the length it wrote. Leaving it alone would claim a full buffer.
    EXPECT_GE(data->info.textLength, 255);
    // The owner can give another wording when plain texts are wanted; GetRowText's last argument
    // asks for that form.
    const char* label = (data->info.flags & kTreeInfoPlainTexts) ? "plain" : "shown";
    data->info.textLength = SInt16(std::strlen(label));
    std::memcpy(data->info.text, label, size_t(data->info.textLength));
    data->info.text2Length = 2;
    std::memcpy(data->info.text2, "v2", 2);
    data->info.collapsedIcon = 99;
    return true;
  };
  EXPECT_EQ(RowText(row), "shown");
  EXPECT_EQ(RowText(row, true), "v2");
  Str255 plain;
  tree_->GetRowText(row, false, plain, true);
  EXPECT_EQ(TreeText(plain), "plain");
  // Drawing asks once per row for both texts.
  asked = 0;
  platform::sim::ClearPortDrawLog(port_);
  tree_->Draw();
  // One question has to serve both columns. Asking once per column would give 2 here and double
  // the owner's work on each redraw.
  EXPECT_EQ(asked, 1);
  std::vector<std::string> drawn;
  for (const DrawOperation& op : TextsDrawn()) drawn.push_back(op.text);
  EXPECT_EQ(drawn, (std::vector<std::string>{"shown", "v2"}));
  ATreeRow record;
  ASSERT_TRUE(tree_->GetRow(row, &record));
  EXPECT_EQ(record.collapsedIcon, 99);
  // An owner that fills nothing leaves the texts empty.
  onNotify_ = nullptr;
  // The earlier "shown" does not come back: an owner's texts are asked for again each time, unlike
  // the icon 99, which was written into the row.
  EXPECT_EQ(RowText(row), "");
}

TEST_F(TreeViewTest, MovingTheDividerTellsTheOwnerWithRowMinusOne) {
  Make(kTreeTwoColumns);
  Add(-1, -1, "a", "1");
  const Rect divider = tree_->GetDividerRect();
  const Point grab{SInt16(divider.top + 20), SInt16(divider.left + 1)};
  // Each step gives a global point, whether the button is down, and a number of ticks. The path
  // needs its last step with the button up, or the tracking would not see a release.
  platform::sim::QueueMousePath({
      {Global(grab), true, 1},
      {Global(Point{grab.v, SInt16(grab.h - 50)}), true, 1},
      {Global(Point{grab.v, SInt16(grab.h - 50)}), false, 1},
  });
  EXPECT_FALSE(tree_->Click(grab, 0, nullptr));
  // The divider moves by as much as the mouse does. It was grabbed one pixel right of its left
  // edge, and that offset is kept and not snapped to the mouse.
  EXPECT_EQ(tree_->GetDividerRect().left, divider.left - 50);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].code, kTreeDividerMoved);
  EXPECT_EQ(told_[0].row, -1);

  // The mouse far to the left: the divider stops 20 pixels (plus its width)
  // inside the content.
  told_.clear();
  // The divider has moved, so its place is read again; pressing at the old spot would no longer
  // grab it.
  const Rect now = tree_->GetDividerRect();
  const Point grab2{SInt16(now.top + 20), SInt16(now.left + 1)};
  platform::sim::QueueMousePath({
      {Global(grab2), true, 1},
      {Global(Point{grab2.v, 0}), true, 1},
      {Global(Point{grab2.v, 0}), false, 1},
  });
  tree_->Click(grab2, 0, nullptr);
  Rect content;
  tree_->GetContentRect(&content);
  // The limit comes to 22 pixels right of the content's left edge: 20 + 3 - 1. The mouse at 0 is
  // even left of the tree's own bounds, so only this limit stops the divider.
  EXPECT_EQ(tree_->GetDividerRect().left, content.left + 20 + 3 - 1);
}

// ---- Hit testing ----

TEST_F(TreeViewTest, HitTestByPart) {
  Make(kTreeTwoColumns | kTreeIcons);
  // The icon number makes the icon part of this row exist, and being expanded with a child gives
  // it a triangle.
  const SInt32 parent = Add(-1, -1, "parent", "value", kTreeInfoExpanded, 0, 140);
  const SInt32 child = Add(parent, -1, "child", "v");
  const SInt32 single = Add(-1, parent, "single", nullptr, kTreeInfoSingleColumn);
  const ATreeRowPlace p = Place(parent);
  const ATreeRowPlace s = Place(single);
  Rect bar;
  GetControlBounds(tree_->GetScrollBar(), &bar);
  Rect content;
  tree_->GetContentRect(&content);
  const Rect divider = tree_->GetDividerRect();
  struct Case {
    const char* what;
    Point point;
    SInt32 row;
    SInt16 part;
  };
  // A place lists rectangles for parts a row may not have: the leaf's triangle and the single
  // row's second text have one, yet hitting them finds nothing. The divider goes before the row it
  // crosses, and a first text is only hit over its own width, not up to the divider.
  const Case cases[] = {
      {"first column text", Middle(p.text), parent, kTreePartText},
      {"triangle", Middle(p.triangle), parent, kTreePartTriangle},
      {"icon", Middle(p.icon), parent, kTreePartIcon},
      {"second column", Middle(p.text2), parent, kTreePartText2},
      {"divider", Point{SInt16(p.top + 2), SInt16(divider.left + 1)}, -1, kTreePartDivider},
      {"scroll bar", Middle(bar), -1, kTreePartNone},
      {"outside the bounds", Point{5, 5}, -1, kTreePartNone},
      {"below the last row", Point{SInt16(content.bottom - 3), SInt16(content.left + 40)}, -1,
       kTreePartNone},
      {"right of a short first text", Point{p.text.top, SInt16(p.text.right + 3)}, -1,
       kTreePartNone},
      {"a leaf has no triangle", Middle(Place(child).triangle), -1, kTreePartNone},
      {"a single-column row has no second text", Middle(s.text2), -1, kTreePartNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A value no case expects, so that a HitTest which leaves the part unwritten on a miss is
    // noticed.
    SInt16 part = 77;
    EXPECT_EQ(tree_->HitTest(c.point, &part), c.row);
    EXPECT_EQ(part, c.part);
  }
}

TEST_F(TreeViewTest, RowGeometryByStyleAndOptions) {
  struct Case {
    const char* what;
    SInt32 kind;
    UInt32 options;
    // The sums read as a margin of 3, 20 for the one level of depth, then the triangle's room, 16
    // in style 0 and 20 in style 1, and 20 more for icons. Style 0 with icons gives 3 + 20 + 16 +
    // 20 = 59, while a flat tree drops depth and triangle and gives 3.
    SInt32 textLeftFromContent;  // for a row at depth 1
    // In style 0 the triangles stand in one column at 3 whatever the depth; in style 1 they move
    // in with the row, so depth 1 puts them at 23.
    SInt32 triangleLeftFromContent;
  };
  const Case cases[] = {
      {"style 0", 0, 0, 3 + 20 + 16, 3},
      {"style 1", 1, 0, 3 + 20 + 20, 3 + 20},
      {"style 0 with icons", 0, kTreeIcons, 3 + 20 + 16 + 20, 3},
      {"flat", 0, kTreeFlat, 3, 3},
      {"flat with icons", 0, kTreeFlat | kTreeIcons, 3 + 20, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    Make(c.options, c.kind);
    const SInt32 top = Add(-1, -1, "top", nullptr, kTreeInfoExpanded);
    const SInt32 inner = Add(top, -1, "inner");
    Rect content;
    tree_->GetContentRect(&content);
    const ATreeRowPlace place = Place(inner);
    EXPECT_EQ(place.text.left - content.left, c.textLeftFromContent);
    EXPECT_EQ(place.triangle.left - content.left, c.triangleLeftFromContent);
    EXPECT_EQ(place.icon.right, place.text.left - 4);
    // The inner row is the second one shown, so its top lies one row height below the content's.
    EXPECT_EQ(place.top, content.top + tree_->GetRowHeight());
  }
}

// ---- Drawing ----

TEST_F(TreeViewTest, ATextTooWideEndsInPeriodsDrawnCondensed) {
  Make(kTreeTwoColumns);
  const std::string wide(120, 'W');
  const SInt32 row = Add(-1, -1, wide, "short");
  platform::sim::ClearPortDrawLog(port_);
  tree_->Draw();
  const ATreeRowPlace place = Place(row);
  const std::vector<DrawOperation> texts = TextsDrawn();
  ASSERT_EQ(texts.size(), 2u);
  const DrawOperation& first = texts[0];
  // Three periods alone would also end in "...", so at least four characters are asked for: one
  // letter of the text must survive the shortening.
  ASSERT_GE(first.text.size(), 4u);
  EXPECT_EQ(first.text.substr(first.text.size() - 3), "...");
  EXPECT_EQ(first.text.substr(0, first.text.size() - 3), std::string(first.text.size() - 3, 'W'));
  EXPECT_EQ(first.textState.face, condense);
  EXPECT_LE(first.rect.right, place.text.right);
  // The first column's text has to stop short of the divider, with a pixel between them, or a long
  // text would run into the line.
  EXPECT_LE(place.text.right, tree_->GetDividerRect().left - 1);
  // What fits is drawn whole and plain.
  EXPECT_EQ(texts[1].text, "short");
  EXPECT_EQ(texts[1].textState.face, 0);
}

TEST_F(TreeViewTest, NothingDrawsWhileHiddenAndTheScrollBarFollows) {
  Make(0);
  ControlRef bar = tree_->GetScrollBar();
  tree_->SetVisible(false);
  EXPECT_FALSE(IsControlVisible(bar));
  platform::sim::ClearPortDrawLog(port_);
  // Adding a row normally changes what is shown, so this checks that the insertion as well as the
  // plain Draw stays silent while hidden.
  Add(-1, -1, "a");
  tree_->Draw();
  EXPECT_TRUE(platform::sim::PortDrawLog(port_).empty());
  // The view was hidden once already, so the count is now 2 and the first show only brings it to
  // 1. The bar returns with the second show.
  tree_->SetVisible(false);
  tree_->SetVisible(true);
  EXPECT_FALSE(IsControlVisible(bar));  // still hidden once
  tree_->SetVisible(true);
  EXPECT_TRUE(IsControlVisible(bar));
  tree_->Draw();
  EXPECT_EQ(TextsDrawn().size(), 1u);
}

TEST_F(TreeViewTest, ASelectedRowIsHighlightedInPixels) {
  // SetUp turned offscreen drawing off for the sake of the draw log; pixels are to be checked as
  // normally drawn, so the saved mode goes back before the tree is made.
  shell::SetOffscreenDrawingMode(savedOffscreenMode_);  // the real drawing path
  Make(kTreeClickSelects);
  const SInt32 a = Add(-1, -1, "alpha");
  const SInt32 b = Add(-1, a, "beta");
  tree_->Draw();
  auto pixel = [&](Point p) {
    RGBColor c;
    // GetCPixel reads the current port, and the clicks in between may have left another one set.
    SetPort(port_);
    GetCPixel(p.h, p.v, &c);
    return c;
  };
  const Rect textA = Place(a).text;
  // The right edge of a Rect is exclusive, so right - 1 is the last column inside the text's
  // rectangle. Near the corner the highlight reaches, while the letters themselves are less likely
  // to cover the pixel.
  const Point corner{SInt16(textA.top + 1), SInt16(textA.right - 1)};
  const RGBColor before = pixel(corner);
  ClickText(a);
  EXPECT_TRUE(Selected(a));
  const RGBColor after = pixel(corner);
  EXPECT_FALSE(before.red == after.red && before.green == after.green && before.blue == after.blue);
  // Selecting the other row puts the first back as it was.
  ClickText(b);
  const RGBColor again = pixel(corner);
  EXPECT_TRUE(before.red == again.red && before.green == again.green && before.blue == again.blue);
}

TEST_F(TreeViewTest, DrawingLeavesThePortAsItFoundIt) {
  Make(kTreeClickSelects | kTreeTwoColumns | kTreeEditInPlace);
  SInt32 last = -1;
  // Forty rows of at least 16 pixels need 640, far more than the 200 of the tree, so the actions
  // below really scroll and do not only repaint.
  for (int i = 0; i < 40; ++i) last = Add(-1, last, "row " + std::to_string(i), "v");
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"Draw", [&] { tree_->Draw(); }},
      {"the wheel", [&] { tree_->ScrollBy(-2); }},
      {"a selection", [&] { tree_->SelectRow(last, 0, false); }},
      {"a key", [&] { tree_->HandleKey(31, 0); }},
      {"an insertion", [&] { Add(-1, -1, "top"); }},
      {"an edit and its end",
       [&] {
         tree_->BeginEdit(last);
         tree_->EndEdit(false);
       }},
  };
  // The clip is smaller than the tree and is set anew before each case along with the other
  // settings. An action that widens the clip to draw must put exactly this rectangle back, and not
  // a clip of its own.
  const Rect clip{0, 0, 30, 40};
  const RGBColor fore{0x1111, 0x2222, 0x3333};
  const RGBColor back{0x4444, 0x5555, 0x6666};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPort(port_);
    ClipRect(&clip);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    TextFont(3);
    TextSize(9);
    PenSize(2, 3);
    c.act();
    GrafPtr current = nullptr;
    GetPort(&current);
    EXPECT_EQ(current, port_);
    // GetClip copies into a region the caller provides, so the test makes one for each case and
    // disposes of it after reading the bounds.
    RgnHandle now = NewRgn();
    GetClip(now);
    Rect nowBounds;
    GetRegionBounds(now, &nowBounds);
    DisposeRgn(now);
    EXPECT_TRUE(EqualRect(&nowBounds, &clip));
    RGBColor f;
    RGBColor b;
    GetForeColor(&f);
    GetBackColor(&b);
    EXPECT_EQ(f.red, fore.red);
    EXPECT_EQ(b.blue, back.blue);
    EXPECT_EQ(GetPortTextFont(port_), 3);
    EXPECT_EQ(GetPortTextSize(port_), 9);
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.pnSize.h, 2);
    EXPECT_EQ(pen.pnSize.v, 3);
  }
}

// ---- Clicks ----

TEST_F(TreeViewTest, CommandClickTogglesRowsOnlyWithMultipleSelection) {
  struct Case {
    const char* what;
    UInt32 options;
    // With multiple selection the steps give {0}, {0, 1}, {1}; without it Command is ignored and
    // they give {0}, {1}, {0}. The numbers are row indexes, which a new tree hands out from 0.
    std::vector<SInt32> afterCommandClicks;  // after clicking 0, then Command 1, then Command 0
  };
  const Case cases[] = {
      {"option 4 toggles", kTreeClickSelects | kTreeMultipleSelect, {1}},
      {"without it one row only", kTreeClickSelects, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    Make(c.options);
    const SInt32 r0 = Add(-1, -1, "zero");
    const SInt32 r1 = Add(-1, r0, "one");
    Add(-1, r1, "two");
    ClickText(r0);
    // Long enough to keep the next click from counting as the second half of a double click.
    clock_.AdvanceTicks(100);
    ClickText(r1, cmdKey);
    clock_.AdvanceTicks(100);
    ClickText(r0, cmdKey);
    EXPECT_EQ(SelectedRows(), c.afterCommandClicks);
  }
  // SelectRow's answer with Command: true only for the row selected alone.
  ASSERT_NE(tree_, nullptr);
  delete tree_;
  Make(kTreeClickSelects | kTreeMultipleSelect);
  const SInt32 x = Add(-1, -1, "x");
  const SInt32 y = Add(-1, x, "y");
  EXPECT_TRUE(tree_->SelectRow(x, cmdKey, false));
  EXPECT_FALSE(tree_->SelectRow(y, cmdKey, false));
  // Row x is alone again after this, yet the answer is false: it speaks about the row passed in,
  // which was just deselected.
  EXPECT_FALSE(tree_->SelectRow(y, cmdKey, false));  // deselects
  EXPECT_EQ(SelectedRows(), (std::vector<SInt32>{x}));
}

TEST_F(TreeViewTest, WithoutClickSelectionAClickSelectsNothing) {
  Make(kTreeEditInPlace);
  const SInt32 a = Add(-1, -1, "a");
  ClickText(a);
  // The wait and the second click would start an edit in a tree with click selection; here there
  // is no selected text to click on, so the edit option by itself changes nothing.
  clock_.AdvanceTicks(100);
  ClickText(a);
  EXPECT_TRUE(SelectedRows().empty());
  EXPECT_FALSE(tree_->IsEditing());
}

TEST_F(TreeViewTest, DoubleClicksOnARowAndOnTheEmptyArea) {
  Make(kTreeClickSelects | kTreeEditInPlace);
  const SInt32 a = Add(-1, -1, "a");
  EXPECT_FALSE(ClickText(a));
  clock_.AdvanceTicks(10);
  EXPECT_TRUE(ClickText(a));  // within the double-click time: no edit
  EXPECT_FALSE(tree_->IsEditing());
  // A third click soon after starts anew (the time was moved back).
  clock_.AdvanceTicks(10);
  EXPECT_FALSE(ClickText(a));

  Rect content;
  tree_->GetContentRect(&content);
  // The one row sits at the top of the content, so a point 4 pixels above the bottom is below it
  // and on no row.
  const Point empty{SInt16(content.bottom - 4), SInt16(content.left + 50)};
  clock_.AdvanceTicks(100);
  EXPECT_FALSE(ClickAt(empty));
  EXPECT_TRUE(SelectedRows().empty());  // the empty area deselects
  // Exactly the double-click time still counts, so the limit is inclusive; the last click of this
  // test waits one tick more and does not count.
  clock_.AdvanceTicks(GetDblTime());
  EXPECT_TRUE(ClickAt(empty));
  // Once a double click is reported, the next click begins a new pair even 5 ticks later.
  // Otherwise three fast clicks would report two double clicks.
  clock_.AdvanceTicks(5);
  EXPECT_FALSE(ClickAt(empty));
  clock_.AdvanceTicks(GetDblTime() + 1);
  EXPECT_FALSE(ClickAt(empty));
}

TEST_F(TreeViewTest, ASlowerSecondClickEditsTheSelectedText) {
  Make(kTreeClickSelects | kTreeEditInPlace | kTreeTwoColumns);
  const SInt32 a = Add(-1, -1, "label", "value");
  ClickText(a);
  EXPECT_FALSE(tree_->IsEditing());
  // Past the double-click time, a click on a text that is already selected means editing; sooner
  // it would be a double click and start none.
  clock_.AdvanceTicks(GetDblTime() + 5);
  ClickText(a);
  ASSERT_TRUE(tree_->IsEditing());
  EXPECT_EQ(tree_->GetEditRow(), a);
  EXPECT_FALSE(tree_->IsEditingSecondColumn());
  // A first click in the second column selects it there and edits at once.
  tree_->EndEdit(true);
  const SInt32 b = Add(-1, a, "other", "second");
  clock_.AdvanceTicks(100);
  ClickAt(Middle(Place(b).text2));
  EXPECT_TRUE(tree_->IsEditing());
  EXPECT_TRUE(tree_->IsEditingSecondColumn());
  EXPECT_EQ(tree_->GetEditRow(), b);
  EXPECT_TRUE(Flags(b) & kTreeRowSecondColumn);
}

TEST_F(TreeViewTest, AHeldPressBecomesARowDragAndStartsNoEdit) {
  // A second, slower click on the selected text: the edit is due unless the
  // press turns into a drag.
  struct Case {
    const char* what;
    // The column indexes the paths table in the loop. Holding still turns into a drag only after
    // 30 ticks, so 31 is just past the limit and 20 well below it.
    int path;  // 0 released at once, 1 moved, 2 held 31 ticks, 3 held 20 ticks
    bool drag;
  };
  const Case cases[] = {
      {"released at once", 0, false},
      {"moved while held", 1, true},
      {"held 30 ticks", 2, true},
      {"held 20 ticks", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    Make(kTreeClickSelects | kTreeEditInPlace);
    const SInt32 a = Add(-1, -1, "a");
    const Point at = Middle(Place(a).text);
    const Point g = Global(at);
    const Point moved{g.v, SInt16(g.h + 6)};
    ClickText(a);
    ASSERT_TRUE(Selected(a));
    // Keeps the coming press from pairing with the first click as a double click, which would
    // start neither a drag nor an edit.
    clock_.AdvanceTicks(200);
    const std::vector<MouseStep> paths[] = {
        {{g, false, 1}},
        {{g, true, 1}, {moved, true, 1}, {moved, false, 1}},
        {{g, true, 31}, {g, false, 1}},
        {{g, true, 20}, {g, false, 1}},
    };
    platform::sim::QueueMousePath(paths[c.path]);
    bool dragStarted = false;
    EXPECT_FALSE(tree_->Click(at, 0, &dragStarted));
    EXPECT_EQ(dragStarted, c.drag);
    EXPECT_EQ(tree_->GetRelatedItem(-1, kTreeDragRow), c.drag ? a : -1);
    // One press leads to one or the other: the edit is due when the button comes up without a
    // drag, and must not open when the owner takes over with a drag.
    EXPECT_EQ(tree_->IsEditing(), !c.drag);
    // A press that became a drag may leave steps of its path unread; they are dropped so that the
    // next case does not start with them.
    platform::sim::ResetInputState();
  }
  // The drag outline of the drag row.
  delete tree_;
  Make(kTreeClickSelects);
  const SInt32 a = Add(-1, -1, "a");
  const Point at = Middle(Place(a).text);
  const Point g = Global(at);
  // The path ends with the button still down, as in a real drag, where the owner goes on tracking
  // after Click returns.
  platform::sim::QueueMousePath({{g, true, 1}, {Point{g.v, SInt16(g.h + 6)}, true, 1}});
  bool dragStarted = false;
  tree_->Click(at, 0, &dragStarted);
  ASSERT_TRUE(dragStarted);
  // This needs the drag row that Click has just recorded; the base engine, which has none, answers
  // false.
  EXPECT_TRUE(tree_->BeginDragOutline(at));
  // Cleared after the outline first appears, so what the log holds next was drawn by the move.
  platform::sim::ClearPortDrawLog(port_);
  tree_->MoveDragOutline(Point{SInt16(at.v + 10), at.h});
  EXPECT_FALSE(platform::sim::PortDrawLog(port_).empty());
  tree_->EndDragOutline();
  // Ending the outline also forgets the drag row, so a later question about it does not find the
  // row of a drag that is over.
  EXPECT_EQ(tree_->GetDragRow(), -1);
}

TEST_F(TreeViewTest, TrianglesToggleByStyle) {
  struct Case {
    const char* what;
    SInt32 kind;
    bool releasedInside;
    bool toggles;
  };
  const Case cases[] = {
      {"style 0 released inside", 0, true, true},
      {"style 0 released outside", 0, false, false},
      {"style 1 toggles at once", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    Make(kTreeClickSelects, c.kind);
    const SInt32 a = Add(-1, -1, "a");
    Add(a, -1, "child");
    const Point at = Middle(Place(a).triangle);
    const Point g = Global(at);
    const Point away{SInt16(g.v + 100), g.h};
    platform::sim::QueueMousePath({{g, true, 1},
                                   {c.releasedInside ? g : away, true, 1},
                                   {c.releasedInside ? g : away, false, 1}});
    EXPECT_FALSE(tree_->Click(at, 0, nullptr));
    EXPECT_EQ((Flags(a) & kTreeRowExpanded) != 0, c.toggles);
    // The child is shown or hidden in step with the flag: 2 rows when toggled open, 1 when not.
    EXPECT_EQ(tree_->GetVisibleCount(), c.toggles ? 2 : 1);
    EXPECT_TRUE(SelectedRows().empty());  // a triangle selects nothing
    platform::sim::ResetInputState();
  }
}

// ---- Scrolling ----

TEST_F(TreeViewTest, TheScrollBarRangeFollowsTheVisibleRows) {
  Make(0);
  const SInt32 page = tree_->GetPageRows();
  ASSERT_GT(page, 3);
  SInt32 last = -1;
  SInt32 parent = -1;
  for (int i = 0; i < page + 10; ++i) {
    last = Add(-1, last, "row " + std::to_string(i), nullptr, 0, i);
    if (i == 0) parent = last;
  }
  // These children hang under the collapsed first row, so they do not count for the range yet:
  // page + 10 visible rows less one page leave a maximum of 10. Expanding the row later makes it
  // 15.
  for (int i = 0; i < 5; ++i) Add(parent, -1, "child");
  ControlRef bar = tree_->GetScrollBar();
  EXPECT_EQ(GetControlMaximum(bar), 10);
  const SInt16 h = tree_->GetRowHeight();

  struct Case {
    const char* what;
    std::function<void()> act;
    SInt32 offsetRows;
  };
  // The cases build on each other, each starting at the offset the last one left. A positive wheel
  // amount moves toward the top. Collapsing at the end removes 5 rows while the view stands at 15,
  // so the value is pulled down to the new maximum 10.
  const Case cases[] = {
      {"the wheel down 3", [&] { tree_->ScrollBy(-3); }, 3},
      {"the wheel up 1", [&] { tree_->ScrollBy(1); }, 2},
      {"past the top stops at 0", [&] { tree_->ScrollBy(50); }, 0},
      {"End", [&] { tree_->HandleKey(4, 0); }, 10},
      {"Page Up", [&] { tree_->HandleKey(11, 0); }, std::max<SInt32>(10 - page, 0)},
      {"Home", [&] { tree_->HandleKey(1, 0); }, 0},
      {"Page Down", [&] { tree_->HandleKey(12, 0); }, std::min<SInt32>(page, 10)},
      {"expanding adds to the range", [&] { tree_->SetExpanded(kTreeExpand, parent); },
       std::min<SInt32>(page, 10)},
      {"End again", [&] { tree_->HandleKey(4, 0); }, 15},
      {"collapsing pulls the value down", [&] { tree_->SetExpanded(kTreeCollapse, parent); }, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    // The tree keeps its offset in pixels while the bar counts in rows, so both are compared, one
    // through the row height. They must agree after each action, whether it came from the wheel, a
    // key or a change of rows.
    EXPECT_EQ(tree_->GetScrollOffset(), c.offsetRows * h);
    EXPECT_EQ(GetControlValue(bar), c.offsetRows);
    EXPECT_EQ(GetControlMaximum(bar), std::max<SInt32>(tree_->GetVisibleCount() - page, 0));
  }
}

TEST_F(TreeViewTest, ScrollBarPartsAnsweredByTheResponder) {
  Make(0);
  const SInt32 page = tree_->GetPageRows();
  SInt32 last = -1;
  for (int i = 0; i < page * 3; ++i) last = Add(-1, last, "r");
  ControlRef bar = tree_->GetScrollBar();
  Rect barBounds;
  GetControlBounds(bar, &barBounds);
  const Point on = Middle(barBounds);
  struct Case {
    SInt16 part;
    SInt32 offsetRows;
  };
  // The offsets run on from case to case: 21 adds a row, 20 takes one off, 23 adds a page and 22
  // takes it off. An answer of 0 means no part was hit at the release, so the offset stays at 1.
  const Case cases[] = {{21, 1}, {21, 2}, {20, 1}, {23, 1 + page}, {22, 1}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    // Made inside the loop so that each script lives for one click only and its expected question
    // is dealt with before the next part is tried.
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kTracking, "", platform::ItemAnswer(c.part));
    EXPECT_FALSE(tree_->Click(on, 0, nullptr));
    EXPECT_EQ(tree_->GetScrollOffset(), c.offsetRows * tree_->GetRowHeight());
  }
  // The thumb: its value.
  SetControlValue(bar, 7);
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kTracking, "", platform::ItemAnswer(129));
    tree_->Click(on, 0, nullptr);
  }
  EXPECT_EQ(tree_->GetScrollOffset(), 7 * tree_->GetRowHeight());
}

TEST_F(TreeViewTest, RevealItemScrollsARowIntoView) {
  Make(0);
  const SInt32 page = tree_->GetPageRows();
  std::vector<SInt32> rows;
  SInt32 last = -1;
  for (int i = 0; i < page * 3; ++i) rows.push_back(last = Add(-1, last, "r"));
  struct Case {
    const char* what;
    SInt32 position;
    SInt32 offsetRows;
  };
  // The cases run in order. With a page of 12, row 12 is one below and gives offset 1; row 24 is
  // far below and gives 24 - 12 + 1 = 13, at the bottom; row 12 is then just above and gives 12;
  // row 0 comes to the top.
  const Case cases[] = {
      {"already shown", 2, 0},
      {"one below: one row", page, 1},
      {"far below: the bottom row", page * 2, page * 2 - page + 1},
      {"one above: one row", page * 2 - page, page * 2 - page},
      {"far above: the top row", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree_->RevealItem(rows[size_t(c.position)], false);
    EXPECT_EQ(tree_->GetScrollOffset() / tree_->GetRowHeight(), c.offsetRows);
  }
}

TEST_F(TreeViewTest, SetBoundsKeepsTheDividerAtItsFraction) {
  Make(kTreeTwoColumns, 2, Rect{0, 100, 200, 400});
  ASSERT_EQ(tree_->GetDividerRect().left, 100 + 200);
  struct Case {
    const char* what;
    Rect bounds;
    SInt16 dividerLeft;
  };
  // The divider keeps two thirds of the width: 600 wide gives 400. At a width of 15 that would be
  // 200 + 10 = 210, past the limit 215 - 6 = 209, so the limit wins. For the inverted bounds the
  // left edge wins over that limit, or the divider would stand at 94.
  const Case cases[] = {
      {"twice as wide", Rect{0, 100, 200, 700}, 100 + 400},
      {"moved right", Rect{0, 200, 200, 800}, 200 + 400},
      {"back again", Rect{0, 100, 200, 400}, 100 + 200},
      {"narrow: six pixels inside the right edge", Rect{0, 200, 200, 215}, 215 - 6},
      {"inverted: no width, never left of the left edge", Rect{0, 100, 200, 50}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree_->SetBounds(&c.bounds);
    EXPECT_EQ(tree_->GetDividerRect().left, c.dividerLeft);
    Rect bar;
    GetControlBounds(tree_->GetScrollBar(), &bar);
    // Compared with the bounds the tree reports and not with those passed in, since inverted
    // bounds are corrected first.
    EXPECT_EQ(bar.right, tree_->GetBounds().right);
  }
}

// ---- Keys ----

TEST_F(TreeViewTest, TypeAheadOnTheVirtualClock) {
  Make(kTreeClickSelects);
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::string typed;
    // A gap of 60 ticks continues the word and 61 starts a new one. In the fourth case the "a" is
    // therefore dropped and "b" alone is looked up, which finds the row "b" and not "abc".
    UInt32 pause;  // ticks between the characters
    std::string chosen;
  };
  const Case cases[] = {
      {"an exact text", {"abc", "b", "ab", "aa"}, "ab", 10, "ab"},
      {"else the smallest text after", {"abd", "b", "abc", "aa"}, "ab", 10, "abc"},
      {"60 ticks still go on", {"b", "abc"}, "ab", 60, "abc"},
      {"a pause restarts", {"abc", "b"}, "ab", 61, "b"},
      {"nothing after: nothing chosen", {"a", "b"}, "z", 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    Make(kTreeClickSelects);
    SInt32 last = -1;
    for (const std::string& text : c.rows) last = Add(-1, last, text);
    clock_.AdvanceTicks(500);
    for (char ch : c.typed) {
      // The key counts as handled even when no row is chosen, as in the case of "z".
      EXPECT_TRUE(tree_->HandleKey(SInt16(UInt8(ch)), 0));
      clock_.AdvanceTicks(c.pause);
    }
    const std::vector<SInt32> selected = SelectedRows();
    if (c.chosen.empty()) {
      EXPECT_TRUE(selected.empty());
    } else {
      ASSERT_EQ(selected.size(), 1u);
      EXPECT_EQ(RowText(selected[0]), c.chosen);
    }
  }
  // At most 15 characters are kept.
  Type(std::string(20, 'q'));
  EXPECT_EQ(tree_->GetTypeAheadLength(), kTreeTypeAheadMax);
}

TEST_F(TreeViewTest, ArrowKeysMoveAndExpandTheSelection) {
  Make(kTreeClickSelects | kTreeTwoColumns);
  const SInt32 a = Add(-1, -1, "a", "1");
  const SInt32 a1 = Add(a, -1, "a1", "2");
  const SInt32 b = Add(-1, a, "b", "3");
  const SInt32 single = Add(-1, b, "s", nullptr, kTreeInfoSingleColumn);
  struct Case {
    const char* what;
    SInt16 key;
    UInt16 modifiers;
    bool handled;
    SInt32 selected;
    bool aExpanded;
  };
  // Each case starts from the selection the last one left. Down from a goes to b while a is
  // collapsed and to a1 once it is expanded, since the arrows follow visible rows. A key can be
  // handled without effect, such as Up on the first row.
  const Case cases[] = {
      {"down from nothing: the first row", 31, 0, true, a, false},
      {"down", 31, 0, true, b, false},
      {"up", 30, 0, true, a, false},
      {"command-right expands", 29, cmdKey, true, a, true},
      {"down into the child", 31, 0, true, a1, true},
      {"command-left on a leaf does nothing", 28, cmdKey, true, a1, true},
      {"up to the parent", 30, 0, true, a, true},
      {"command-left collapses", 28, cmdKey, true, a, false},
      {"up at the top stays", 30, 0, true, a, false},
      {"a letter with Command is not taken", 'x', cmdKey, false, a, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tree_->HandleKey(c.key, c.modifiers), c.handled);
    EXPECT_EQ(SelectedRows(), (std::vector<SInt32>{c.selected}));
    EXPECT_EQ((Flags(a) & kTreeRowExpanded) != 0, c.aExpanded);
  }
  // Left and right without Command move the selection between the columns
  // of a two-column row, and answer false on a single-column one.
  EXPECT_TRUE(tree_->HandleKey(29, 0));
  EXPECT_TRUE(Flags(a) & kTreeRowSecondColumn);
  EXPECT_TRUE(tree_->HandleKey(31, 0));  // down keeps the column
  EXPECT_TRUE(Flags(b) & kTreeRowSecondColumn);
  // A single-column row has no other column to go to, so Left is reported as not handled and the
  // caller may use the key.
  tree_->SelectRow(single, 0, false);
  EXPECT_FALSE(tree_->HandleKey(28, 0));
}

TEST_F(TreeViewTest, DeleteKeysDeleteSelectedRowsOnlyWithTheirOption) {
  struct Case {
    const char* what;
    UInt32 options;
    SInt16 key;
    bool handled;
    SInt32 rowsLeft;
  };
  const Case cases[] = {
      {"Delete with option 0x10", kTreeDeleteKeys, 127, true, 1},
      {"Backspace with option 0x10", kTreeDeleteKeys, 8, true, 1},
      {"Delete without it: not taken", 0, 127, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    Make(c.options | kTreeClickSelects | kTreeMultipleSelect);
    const SInt32 a = Add(-1, -1, "a");
    const SInt32 b = Add(-1, a, "b");
    Add(-1, b, "c");
    tree_->SelectRow(a, 0, false);
    // Command adds b to the selection, so one key press has two rows to delete. Three rows become
    // one, which also shows that deleting the first does not lose the rest of the selection.
    tree_->SelectRow(b, cmdKey, false);
    EXPECT_EQ(tree_->HandleKey(c.key, 0), c.handled);
    EXPECT_EQ(tree_->GetItemCount(), c.rowsLeft);
    EXPECT_EQ(tree_->GetVisibleCount(), c.rowsLeft);
  }
}

TEST_F(TreeViewTest, ReturnEditsTheFirstSelectedRowOnlyWhenEditable) {
  struct Case {
    const char* what;
    UInt32 options;
    bool select;
    bool handled;
    bool edits;
  };
  const Case cases[] = {
      {"editable with a selection", kTreeEditInPlace, true, true, true},
      {"editable without one", kTreeEditInPlace, false, false, false},
      {"not editable", 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    Make(c.options | kTreeClickSelects);
    const SInt32 a = Add(-1, -1, "a");
    if (c.select) tree_->SelectRow(a, 0, false);
    // Return is only taken when it begins an edit; in the other cases it answers false, leaving
    // the key to the caller.
    EXPECT_EQ(tree_->HandleKey(13, 0), c.handled);
    EXPECT_EQ(tree_->IsEditing(), c.edits);
  }
}

// ---- Editing in place ----

TEST_F(TreeViewTest, EscapeKeepsTheOldTextAndReturnCommits) {
  struct Case {
    const char* what;
    SInt16 endKey;
    bool refuse;
    std::string stored;
    bool told;
  };
  const Case cases[] = {
      {"Return commits", 13, false, "new", true},
      {"Enter commits", 3, false, "new", true},
      {"Escape keeps", 27, false, "old", false},
      {"a refused text keeps", 13, true, "old", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    // The record belongs to the fixture and not to the tree, so a notification of an earlier case
    // would still be found by the search below.
    told_.clear();
    Make(kTreeEditInPlace | kTreeClickSelects);
    const SInt32 row = Add(-1, -1, "old");
    onNotify_ = [&](ATreeView*, SInt16 code, TreeNotification*) {
      // Only the edited text is refused; the question whether the edit may begin gets false, or
      // BeginEdit would fail before anything is typed.
      return code == kTreeTextEdited && c.refuse;
    };
    tree_->SelectRow(row, 0, false);
    ASSERT_TRUE(tree_->BeginEdit(row));
    // Everything is selected: typing replaces it.
    Type("new");
    EXPECT_TRUE(tree_->HandleKey(c.endKey, 0));
    // The edit closes even when the owner refuses the text. The row keeps "old", and the typed
    // text is not offered again.
    EXPECT_FALSE(tree_->IsEditing());
    EXPECT_EQ(RowText(row), c.stored);
    const bool told = std::any_of(told_.begin(), told_.end(),
                                  [](const TreeTold& t) { return t.code == kTreeTextEdited; });
    EXPECT_EQ(told, c.told);
    if (told) {
      // A refused text was still told, as the owner has to see it to refuse it. Escape, by
      // contrast, ends the edit without asking.
      EXPECT_EQ(told_.back().text, "new");
    }
  }
}

TEST_F(TreeViewTest, ALongTextIsEditedAsItsFirst255Characters) {
  Make(kTreeEditInPlace | kTreeClickSelects);
  std::string text(300, 'x');
  // A repeating alphabet and not one letter, so that a text taken from the wrong offset would
  // differ and not just one of the wrong length.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
  const SInt32 row = Add(-1, -1, text);
  tree_->SelectRow(row, 0, false);
  ASSERT_TRUE(tree_->BeginEdit(row));
  TEHandle edit = tree_->GetEditRecord();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ((**edit).teLength, 255);
  EXPECT_EQ((**edit).selStart, 0);
  EXPECT_EQ((**edit).selEnd, 255);
  // The editor's text has no terminating zero, so the length has to be given.
  EXPECT_EQ(std::string(*(**edit).hText, 255), text.substr(0, 255));
  EXPECT_TRUE(tree_->HandleKey(13, 0));
  // Committing stores what the editor held, even though nothing was typed: the last 45 of the 300
  // characters are gone from the row after Return.
  EXPECT_EQ(RowText(row), text.substr(0, 255));
  ASSERT_FALSE(told_.empty());
  EXPECT_EQ(told_.back().text.size(), 255u);
}

TEST_F(TreeViewTest, TheOwnerMayRewriteTheEditedTextItStores) {
  Make(kTreeEditInPlace | kTreeClickSelects | kTreeTwoColumns);
  const SInt32 row = Add(-1, -1, "name", "cond");
  onNotify_ = [&](ATreeView*, SInt16 code, TreeNotification* data) {
    if (code != kTreeTextEdited) return false;
    EXPECT_EQ(data->info.text, nullptr);  // only the edited column
    static const char kNormal[] = "x = 1";
    // The owner writes into the tree's buffer and sets the new length. The result may be longer
    // than the typed text, here 5 characters for 3, so the buffer needs room past the length it
    // came with.
    std::memcpy(data->info.text2, kNormal, 5);
    data->info.text2Length = 5;
    return false;
  };
  tree_->SelectRow(row, 0, true);
  ASSERT_TRUE(tree_->BeginEdit(row));
  EXPECT_TRUE(tree_->IsEditingSecondColumn());
  Type("x=1");
  tree_->HandleKey(13, 0);
  EXPECT_EQ(RowText(row, true), "x = 1");
  // The column that was not edited came as a null pointer, and its stored text must not be emptied
  // by that.
  EXPECT_EQ(RowText(row), "name");
}

TEST_F(TreeViewTest, EditsNeedTheOptionAndTheOwnersConsent) {
  struct Case {
    const char* what;
    UInt32 options;
    bool refuse;
    bool edits;
  };
  const Case cases[] = {
      {"editable", kTreeEditInPlace, false, true},
      {"not editable", 0, false, false},
      {"the owner refuses", kTreeEditInPlace, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete tree_;
    Make(c.options | kTreeClickSelects);
    const SInt32 row = Add(-1, -1, "text");
    onNotify_ = [&](ATreeView*, SInt16 code, TreeNotification*) {
      return code == kTreeEditFirst && c.refuse;
    };
    EXPECT_EQ(tree_->BeginEdit(row), c.edits);
    EXPECT_EQ(tree_->IsEditing(), c.edits);
    // An unknown command is not handled, whether or not an edit is open.
    EXPECT_FALSE(tree_->EditCommand(99));
  }
}

TEST_F(TreeViewTest, EditKeysCommandsAndTheEndOfTheEdit) {
  Make(kTreeEditInPlace | kTreeClickSelects);
  const SInt32 row = Add(-1, -1, "hello");
  const SInt32 other = Add(-1, row, "other");
  EXPECT_FALSE(tree_->EditCommand(kTreeSelectAll));  // not editing
  ASSERT_TRUE(tree_->BeginEdit(row));
  TEHandle edit = tree_->GetEditRecord();
  // The handle is followed anew at each call, since the text's memory can move or change length
  // whenever the editor works on it.
  auto text = [&] { return std::string(*(**edit).hText, size_t((**edit).teLength)); };
  // Forward delete at the start removes the first character.
  TESetSelect(0, 0, edit);
  EXPECT_TRUE(tree_->HandleKey(127, 0));
  EXPECT_EQ(text(), "ello");
  EXPECT_FALSE(tree_->HandleKey(9, 0));  // Tab is not the editor's
  EXPECT_TRUE(tree_->EditCommand(kTreeSelectAll));
  EXPECT_TRUE(tree_->EditCommand(kTreeCopy));
  EXPECT_TRUE(tree_->EditCommand(kTreeClear));
  EXPECT_EQ(text(), "");
  // Pasting brings "ello" back after the text was cleared, which shows that the copy went to the
  // scrap and did not depend on the text in the editor.
  EXPECT_TRUE(tree_->EditCommand(kTreePaste));
  EXPECT_EQ(text(), "ello");
  // The editor widens with its text, never past the content.
  Rect content;
  tree_->GetContentRect(&content);
  // Together with "ello" this makes 204 characters, below the editor's 255, so it is the width and
  // not the length limit that is put to the test.
  Type(std::string(200, 'm'));
  EXPECT_LE((**edit).viewRect.right, content.right - 2);
  // Deactivation commits the edit; so does a click elsewhere.
  tree_->Activate(false, true);
  EXPECT_FALSE(tree_->IsEditing());
  // Only the start is compared, as the typed letters follow it. It shows that losing activation
  // stores the text and does not throw it away.
  EXPECT_EQ(RowText(row).substr(0, 4), "ello");
  EXPECT_EQ(GetControlHilite(tree_->GetScrollBar()), kControlInactivePart);
  tree_->Activate(true, true);
  EXPECT_EQ(GetControlHilite(tree_->GetScrollBar()), kControlNoPart);
  ASSERT_TRUE(tree_->BeginEdit(other));
  ClickText(row);
  EXPECT_FALSE(tree_->IsEditing());
}

TEST_F(TreeViewTest, CollapsingAwayTheEditedRowEndsTheEdit) {
  Make(kTreeEditInPlace | kTreeClickSelects);
  const SInt32 a = Add(-1, -1, "a", nullptr, kTreeInfoExpanded);
  const SInt32 a1 = Add(a, -1, "a1");
  ASSERT_TRUE(tree_->BeginEdit(a1));
  Type("z");
  tree_->SetExpanded(kTreeCollapse, a);
  EXPECT_FALSE(tree_->IsEditing());
  // The typed text is committed although its row is no longer shown; an editor left open would
  // otherwise float over whatever row moves into its place.
  EXPECT_EQ(RowText(a1), "z");
}

TEST_F(TreeViewTest, TheCursorOverTheDividerAndTheEditor) {
  Make(kTreeEditInPlace | kTreeTwoColumns);
  const SInt32 row = Add(-1, -1, "a", "b");
  const Rect divider = tree_->GetDividerRect();
  // No 'CURS' resources here: the engine does not claim the cursor then.
  EXPECT_EQ(tree_->AdjustCursor(Point{SInt16(divider.top + 5), SInt16(divider.left + 1)}),
            GetCursor(kTreeDividerCursor) != nullptr);
  ASSERT_TRUE(tree_->BeginEdit(row));
  EXPECT_EQ(tree_->AdjustCursor(Middle((**tree_->GetEditRecord()).viewRect)),
            GetCursor(kTreeTextCursor) != nullptr);
  // This point lies low in the first column, off the divider and below the only row's editor, so
  // neither cursor applies and the answer is false in any case.
  EXPECT_FALSE(tree_->AdjustCursor(Point{SInt16(divider.bottom - 3), SInt16(divider.left - 40)}));
}

}  // namespace tree_view_test
}  // namespace debugger
