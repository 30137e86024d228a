// Items of a hierarchical list edited in place in a shown window: the
// second click that waits for the double-click time, keys while editing
// (the filter's beep, Escape, Return), the editor riding with its row when
// the bar's arrow scrolls, long texts cut to the list's maximum, and the
// events that end an edit from outside.
#include "forms/entry/ui/HListEditing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/HListTestSupport.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/HListLayout.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/text/TextFrameTestFixture.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "platform/Clock.h"
#include "platform/EventRefs.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace forms::testing {
namespace {

// Virtual key codes of Return and Escape; Type puts them above the character in the event's
// message.
constexpr UInt8 kReturnCode = 0x24;
constexpr UInt8 kEscapeCode = 0x35;

// Gives each test a shown window, a clock that moves only when told to, and the editing hooks
// installed. With the manual clock, waits around the double-click time can be placed to the exact
// tick.
class HListEditingTest : public text::test::TextFrameTest {
 protected:
  void SetUp() override {
    TextFrameTest::SetUp();
    platform::SetClock(&clock_);
    clock_.AdvanceTicks(1000);
    platform::sim::ResetInputState();
    InstallHListEditing(true);
    // InstallHListEditing does not fill these two members, so the scroll bar's functions are set
    // by hand.
    HListView().setScrollBarRange = &SetHListScrollBarRange;
    HListView().setScrollBarValue = &SetHListScrollBarValue;
    SetPortWindowPort(window_->GetWindowRef());
  }
  void TearDown() override {
    // Lists still alive are freed while the hooks, the window and the clock exist, since a test
    // may leave an editor running. Only then are the hook tables reset to empty, and the clock
    // detached before the member it points to is destroyed.
    for (HListRecord* list : lists_)
      if (IsHListValid(list)) FreeHList(list);
    lists_.clear();
    InstallHListEditing(false);
    HListView() = HListViewHooks();
    HListInteraction() = HListInteractionHooks();
    platform::sim::ResetInputState();
    platform::SetClock(nullptr);
    TextFrameTest::TearDown();
  }

  // `count` enterable top-level items "item 1" ... in an editable list laid
  // out in (10, 10)-(160, 210) of the window, row `selected` selected.
  HListRecord* EditableList(SInt32 count, SInt32 selected, SInt16 maxTextLength = 255) {
    // Registered at once, so TearDown frees the list even when an assertion leaves the test early.
    HListRecord* list = NewHList(maxTextLength);
    lists_.push_back(list);
    for (SInt32 i = 1; i <= count; ++i) {
      HListItemHandle item = AppendTop(list, "item " + std::to_string(i), i);
      (**item).enterable = 1;
    }
    list->editable = 1;
    list->dialogMode = 0;
    // A Rect is top, left, bottom, right: the area is 150 pixels high and 200 wide.
    list->areaRect = Rect{10, 10, 160, 210};
    InstallHListInArea(list, nullptr, nullptr, window_->GetWindowRef(), kHListFilterOff, nullptr,
                       false);
    (void)UpdateHListIfDirty(list);
    // Written directly into the record after the layout, with no click, scrolling or range check,
    // so a test can also ask for 0, meaning no selection.
    list->selectedRow = selected;
    return list;
  }

  // A mouse-down in the middle of the row's text, `ticks` after the last.
  EventRecord RowClick(HListRecord* list, SInt32 row, UInt32 ticks) {
    // The clock moves before the event is stamped, so `ticks` is the gap the list sees since the
    // previous click.
    clock_.AdvanceTicks(ticks);
    Rect text;
    // Only a click on the selected row needs a valid edit rectangle; for other rows the second
    // half makes this pass.
    EXPECT_TRUE(GetHListEditRect(list, &text) || row != list->selectedRow);
    const SInt16 rowHeight = HListEffectiveRowHeight(list);
    EventRecord e{};
    e.what = mouseDown;
    e.when = TickCount();
    // With 16-pixel rows and nothing scrolled, row 2 is hit at 16 * 1 + 8 = 24 pixels below the
    // list's top. The horizontal position is a fixed 40 pixels from the list's left edge.
    e.where.v =
        SInt16(list->listRect.top + rowHeight * (row - list->firstVisible - 1) + rowHeight / 2);
    e.where.h = SInt16(list->listRect.left + 40);
    return e;
  }
  // acted and editedRow are cleared first, so what a test reads afterwards comes from this click.
  // The result is true for a double click.
  bool Click(HListRecord* list, SInt32 row, UInt32 ticks) {
    list->acted = 0;
    list->editedRow = 0;
    const EventRecord e = RowClick(list, row, ticks);
    SInt16 itemHit = 0;
    return HListClick(list, &e, &itemHit);
  }

  // The key typed as the user types it, with its event current, then
  // handed to the list as the list object hands it.
  bool Type(HListRecord* list, UInt8 character, UInt8 keyCode = 0) {
    list->acted = 0;
    list->editedRow = 0;
    EventRecord e{};
    e.what = keyDown;
    e.when = TickCount();
    e.message = (UInt32(keyCode) << 8) | character;
    // The dispatcher has to post exactly one event for the key; otherwise the list is never called
    // and the result is false.
    const size_t before = queue_.posted.size();
    EXPECT_TRUE(platform::SendEventToDispatcher(e));
    if (queue_.posted.size() != before + 1) return false;
    // The posted event stays current only while HListKey runs and is cleared right after, so a
    // later call cannot pick up a stale key.
    queue_.handled = queue_.posted.back();
    bool changed = false;
    const bool handled = HListKey(list, &e, &changed);
    queue_.handled = nullptr;
    return handled;
  }
  // Results are ignored, because a character the filter refuses is a valid part of a typed text.
  void TypeText(HListRecord* list, const std::string& text) {
    for (const char c : text) Type(list, UInt8(c));
  }

  static std::string EditorText(HListRecord* list) {
    VText t;
    list->editor->GetTextRange(t, 0, -1);
    std::string s;
    // GetUniChar counts from 1. The cast to char is enough for the plain ASCII the tests type.
    for (SInt32 i = 1; i <= t.GetLength(); ++i) s.push_back(char(t.GetUniChar(i)));
    return s;
  }

  platform::ManualClock clock_;
  // Lists that TearDown still has to free; a test that frees one itself also removes it from here.
  std::vector<HListRecord*> lists_;
};

// Covers both outcomes of a pending edit, which starts only after a full double-click time without
// another click.
TEST_F(HListEditingTest, ASecondClickEditsAfterTheDoubleClickTimeUnlessAClickFollows) {
  struct Case {
    const char* what;
    bool thirdClick;
    bool doubleClickReported;
    bool editing;
  };
  const Case cases[] = {
      {"no click follows: the idle step starts the edit", false, false, true},
      {"a click follows: a double click, no edit", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HListRecord* list = EditableList(5, 0);
    // With no row selected, the first click merely selects row 2 and leaves nothing pending.
    EXPECT_FALSE(Click(list, 2, 100));
    EXPECT_EQ(list->selectedRow, 2);
    EXPECT_EQ(list->editPending, 0);
    // The second click, well after the first: only pending.
    EXPECT_FALSE(Click(list, 2, GetDblTime() + 5));
    EXPECT_EQ(list->editPending, 1);
    // No tick has passed since the second click, so the distance is 0 and the edit stays pending.
    EXPECT_FALSE(HListIdle(list)) << "the double-click time has not passed yet";
    EXPECT_FALSE(IsHListEditing(list));
    bool reported = false;
    // Half the double-click time after the second click makes this one a double click.
    if (c.thirdClick) reported = Click(list, 2, GetDblTime() / 2);
    EXPECT_EQ(reported, c.doubleClickReported);
    // One tick beyond the limit is needed because HListIdle compares with a strict greater-than.
    // After a third click the idle step does nothing, which shows that the double click cancelled
    // the pending edit.
    clock_.AdvanceTicks(GetDblTime() + 1);
    EXPECT_EQ(HListIdle(list), c.editing);
    ASSERT_EQ(IsHListEditing(list), c.editing);
    if (c.editing) {
      EXPECT_EQ(EditorText(list), "item 2");
      Rect expected, frame;
      ASSERT_TRUE(GetHListEditRect(list, &expected));
      ASSERT_TRUE(GetHListEditorFrame(list, &frame));
      EXPECT_EQ(frame.left, expected.left);
      EXPECT_EQ(frame.right, expected.right);
      // Row 2 lies between one and two row heights below the list's top, and the editor may not
      // reach outside that band.
      EXPECT_GE(frame.top, list->listRect.top + HListEffectiveRowHeight(list));
      EXPECT_LE(frame.bottom, list->listRect.top + 2 * HListEffectiveRowHeight(list));
    }
    // Freed inside the loop so the next case starts with a fresh list. The comparison checks that
    // the entry about to be popped is this one, and looks only at the pointer's value.
    FreeHList(list);
    EXPECT_EQ(lists_.back(), list);
    lists_.pop_back();
  }
}

// Starting an edit selects the whole text, so the first typed character replaces it: typing "new"
// gives "new", not "item 3new".
TEST_F(HListEditingTest, KeysWhileEditing) {
  struct Case {
    const char* what;
    bool filterDigits;
    std::string typed;
    UInt8 endKey;  // 0: none
    UInt8 endCode;
    std::string itemText;
    SInt32 editedRow;
    int beeps;
    bool editing;
  };
  const Case cases[] = {
      {"Return stores the text and sets the edited row", false, "new", 13, kReturnCode, "new", 3, 0,
       false},
      {"Escape keeps the item's text", false, "new", 27, kEscapeCode, "item 3", 0, 0, false},
      {"a character outside the filter beeps and changes nothing", true, "7x8", 13, kReturnCode,
       "78", 3, 1, false},
      {"typing alone keeps editing and stores nothing yet", false, "ab", 0, 0, "item 3", 0, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The beep counter runs on across cases, so only the difference belongs to this one.
    const int beepsBefore = platform::sim::BeepCount();
    HListRecord* list = EditableList(5, 3);
    if (c.filterDigits) {
      list->filterOn = 1;
      // The filter is a bit set with eight characters to a byte: '0' (48) is bit 0 of byte 6 and
      // '9' (57) is bit 1 of byte 7. In "7x8" the x is refused with one beep, leaving "78".
      for (UInt8 d = '0'; d <= '9'; ++d) list->filterSet[d >> 3] |= UInt8(1 << (d & 7));
    }
    BeginHListEdit(list);
    ASSERT_TRUE(IsHListEditing(list));
    TypeText(list, c.typed);
    if (c.endKey != 0) {
      EXPECT_TRUE(Type(list, c.endKey, c.endCode));
      // acted is 1 after Escape too, although CancelHListEdit does not set it; editedRow is what
      // tells a stored edit from a dropped one.
      EXPECT_EQ(list->acted, 1);
    }
    EXPECT_EQ(HListText(GetHListRowItem(list, 3)), c.itemText);
    // Type clears editedRow before each key, so 3 can only come from the ending key.
    EXPECT_EQ(list->editedRow, c.editedRow);
    EXPECT_EQ(platform::sim::BeepCount() - beepsBefore, c.beeps);
    EXPECT_EQ(IsHListEditing(list), c.editing);
    // The host window has to come and go together with the editor.
    EXPECT_EQ(list->editorWindow != nullptr, c.editing);
    FreeHList(list);
    lists_.pop_back();
  }
}

TEST_F(HListEditingTest, TheBarsArrowMovesTheEditorWithItsRow) {
  // Thirty rows do not fit the 150-pixel area, so the list gets a scroll bar. Row 4 stays in view
  // when one row scrolls off.
  HListRecord* list = EditableList(30, 4);
  ASSERT_TRUE(HListHasScrollBar(list));
  BeginHListEdit(list);
  ASSERT_TRUE(IsHListEditing(list));
  Rect before;
  ASSERT_TRUE(GetHListEditorFrame(list, &before));
  // The scroll action receives just the control and the part, so the list it works on has to be
  // made current first.
  SetCurrentHList(list);
  HListScrollBarAction(static_cast<ControlRef>(list->scrollBar), kControlDownButtonPart);
  EXPECT_EQ(list->firstVisible, 1);
  Rect after, expected;
  ASSERT_TRUE(GetHListEditorFrame(list, &after));
  ASSERT_TRUE(GetHListEditRect(list, &expected));
  // One row down moves the editor up by one row height. It must also match the position computed
  // anew from firstVisible, so moving by distance and placing from scratch agree.
  EXPECT_EQ(after.top, before.top - HListEffectiveRowHeight(list));
  EXPECT_EQ(after.top, expected.top);
  EXPECT_EQ(after.left, before.left);
  // Scrolled back by the other arrow, it is where it started.
  HListScrollBarAction(static_cast<ControlRef>(list->scrollBar), kControlUpButtonPart);
  ASSERT_TRUE(GetHListEditorFrame(list, &after));
  EXPECT_EQ(after.top, before.top);
}

// Two limits act in turn: the copy out of the frame keeps at most 255 characters, then the item
// keeps at most the list's maximum. 300 characters become 255 and then 20 in the second case; 40
// pass both unchanged.
TEST_F(HListEditingTest, AStoredTextIsCutToTheListsMaximum) {
  struct Case {
    SInt16 maxTextLength;
    size_t typed;
    size_t kept;
  };
  for (const Case& c : {Case{255, 300, 255}, Case{20, 300, 20}, Case{255, 40, 40}}) {
    SCOPED_TRACE(c.typed);
    HListRecord* list = EditableList(3, 1, c.maxTextLength);
    BeginHListEdit(list);
    ASSERT_TRUE(IsHListEditing(list));
    const std::string text(c.typed, 'w');
    // Set directly in the frame, past the key handling and its filter.
    list->editor->SetMacText(reinterpret_cast<const UInt8*>(text.data()), SInt32(text.size()),
                             false);
    CommitHListEdit(list);
    EXPECT_TRUE(IsHListEditing(list)) << "committing keeps the editor";
    EXPECT_EQ(HListText(GetHListRowItem(list, 1)), std::string(c.kept, 'w'));
    // Committing alone already reports the row, before the edit ends.
    EXPECT_EQ(list->editedRow, 1);
    // Ending stores the same text a second time; the item must come out identical.
    EndHListEdit(list);
    EXPECT_FALSE(IsHListEditing(list));
    EXPECT_EQ(HListText(GetHListRowItem(list, 1)), std::string(c.kept, 'w'));
    FreeHList(list);
    lists_.pop_back();
  }
}

// Each event goes straight to EndHListEditOnEvent, so the cases show its decision apart from the
// list's own click and key handling.
TEST_F(HListEditingTest, EventsThatEndAnEditFromOutside) {
  struct Case {
    const char* what;
    SInt16 what_;
    UInt32 message;
    // A Point is vertical first: {5, 5} is outside the area that starts at 10, {150, 50} is inside
    // it but away from row 2's editor, and {0, 13} carries Return in its horizontal half.
    Point where;  // the editor's frame middle when 0, 0 for a click
    bool ends;
  };
  const Case cases[] = {
      {"a click in the editor", mouseDown, 0, {0, 0}, false},
      {"a click outside the list's area", mouseDown, 0, {5, 5}, false},
      {"a click on another row", mouseDown, 0, {150, 50}, true},
      {"Return", keyDown, (UInt32(kReturnCode) << 8) | 13, {0, 0}, true},
      {"Enter", keyDown, 3, {0, 0}, true},
      {"Return as the program's key", keyDown, 0xFFFFFFFFu, {0, 13}, true},
      {"a letter", keyDown, 'a', {0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HListRecord* list = EditableList(8, 2);
    EventRecord e{};
    e.what = c.what_;
    e.message = c.message;
    e.where = c.where;
    // The same event is tried before an edit exists, when it has to be left for others to handle.
    EXPECT_FALSE(EndHListEditOnEvent(list, &e)) << "nothing to end without an editor";
    BeginHListEdit(list);
    ASSERT_TRUE(IsHListEditing(list));
    list->editor->SetMacText(reinterpret_cast<const UInt8*>("typed"), 5, false);
    // A horizontal 0 marks the click whose point can only be worked out once the editor's frame is
    // known.
    if (c.what_ == mouseDown && c.where.h == 0) {
      Rect frame;
      ASSERT_TRUE(GetHListEditorFrame(list, &frame));
      e.where = Point{SInt16((frame.top + frame.bottom) / 2), SInt16(frame.left + 3)};
    }
    EXPECT_EQ(EndHListEditOnEvent(list, &e), c.ends);
    EXPECT_EQ(IsHListEditing(list), !c.ends);
    // "typed" reaches the item only if the event ended the edit; otherwise it stays in the frame
    // and the item keeps its text.
    EXPECT_EQ(HListText(GetHListRowItem(list, 2)), c.ends ? "typed" : "item 2");
    FreeHList(list);
    lists_.pop_back();
  }
}

// Drawing the list draws the running editor over the edited row, whose own
// text the rows leave out: without it the row would show blank.
TEST_F(HListEditingTest, DrawingTheListDrawsTheEditorOverItsRow) {
  HListRecord* list = EditableList(4, 2);
  BeginHListEdit(list);
  ASSERT_TRUE(IsHListEditing(list));
  Rect frame;
  ASSERT_TRUE(GetHListEditorFrame(list, &frame));
  // Counts the pixels in the editor's frame that are not pure white: the AND of the three channels
  // is 0xFFFF only when each of them is full.
  const auto inked = [&frame] {
    SInt32 count = 0;
    for (SInt16 v = frame.top; v < frame.bottom; ++v)
      for (SInt16 h = frame.left; h < frame.right; ++h) {
        RGBColor ink{};
        GetCPixel(h, v, &ink);
        if ((ink.red & ink.green & ink.blue) != 0xFFFF) ++count;
      }
    return count;
  };
  SetPortWindowPort(window_->GetWindowRef());
  const Rect all = list->areaRect;
  // Opening the editor may already have drawn something, so the area is blanked and checked to be
  // empty; ink found later must come from DrawHList.
  EraseRect(&all);
  ASSERT_EQ(inked(), 0);
  DrawHList(list);
  EXPECT_GT(inked(), 0);
  CancelHListEdit(list);
}

TEST_F(HListEditingTest, NothingStartsWithoutASelectedRowAndOneEditorRuns) {
  HListRecord* list = EditableList(4, 0);
  BeginHListEdit(list);
  EXPECT_FALSE(IsHListEditing(list));
  // Row 9 of a four-row list is past the end and is refused just like row 0, before any host
  // window is made.
  list->selectedRow = 9;
  BeginHListEdit(list);
  EXPECT_FALSE(IsHListEditing(list));
  EXPECT_EQ(list->editorWindow, nullptr);

  list->selectedRow = 1;
  BeginHListEdit(list);
  ASSERT_TRUE(IsHListEditing(list));
  // The frame's address identifies the running editor, so an unchanged pointer shows that the
  // second start built nothing new.
  VFrameTextEdit* first = list->editor;
  BeginHListEdit(list);
  EXPECT_EQ(list->editor, first) << "a second start keeps the running editor";
  // Cancelling clears both pointers, which is what lets the next start on the same list succeed.
  CancelHListEdit(list);
  EXPECT_FALSE(IsHListEditing(list));
  EXPECT_EQ(list->editorWindow, nullptr);
  // Sorting ends the edit first, keeping the typed text.
  BeginHListEdit(list);
  list->editor->SetMacText(reinterpret_cast<const UInt8*>("zz"), 2, false);
  (void)UpdateHListRows(list);
  EXPECT_FALSE(IsHListEditing(list));
  // Row 1 was being edited, so its new text has to be first in the rebuilt rows; a dropped edit
  // would leave "item 1" there.
  EXPECT_EQ(RowTexts(list).front(), "zz");
}

}  // namespace
}  // namespace forms::testing
