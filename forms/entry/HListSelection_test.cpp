// What keys and clicks do to a hierarchical list without its pixels: the
// arrows with and without a selection, type-ahead among siblings within 45
// ticks, clicks below the rows, shift and command ranges, double clicks and
// the second click that asks for in-place editing; selecting an item deep
// in the tree; sorting that keeps the selected item selected.
#include "forms/entry/HListSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry/HListRows.h"
#include "forms/entry/HListSorting.h"
#include "forms/entry/HListTestSupport.h"
#include "platform/Events.h"

namespace forms {
namespace {

using testing::AppendChild;
using testing::AppendTop;
using testing::HListText;
using testing::RowTexts;

constexpr SInt16 kRowHeight = 16;

// One key or click of a case: a character, or a click on a row (0: below
// the rows) with modifiers, at a tick.
struct Step {
  char key = 0;
  // The default -1 marks a key step. Play takes any value of 0 or more as a click, so row 0 still
  // reaches HListClick.
  SInt32 clickRow = -1;
  UInt16 modifiers = 0;
  UInt32 when = 0;
};
Step Key(char key, UInt32 when) { return Step{key, -1, 0, when}; }
// The tick comes before the modifiers here, the reverse of their order in Step, so that plain
// clicks can leave the modifiers out.
Step Click(SInt32 row, UInt32 when, UInt16 modifiers = 0) { return Step{0, row, modifiers, when}; }

class HListSelectionTest : public testing::HListTest {
 protected:
  // The type-ahead buffer outlives a list, so text typed in one test would otherwise lead the
  // search of the next.
  void SetUp() override {
    HListTest::SetUp();
    HListTypeAheadBuffer() = HListTypeAhead();
  }
  void TearDown() override {
    HListInteraction() = HListInteractionHooks();
    HListTypeAheadBuffer() = HListTypeAhead();
    HListTest::TearDown();
  }
  // A list of rows 16 pixels high in a 10-row view.
  HListRecord* ViewList() {
    // The inner listRect is 160 pixels high, from 1 to 161, which holds exactly the 10 rows of 16
    // pixels that visibleRows states. The frame is one pixel larger on each side.
    HListRecord* list = MakeList();
    list->dialogMode = 0;
    list->rowHeight = kRowHeight;
    list->areaRect = {0, 0, 10 * kRowHeight + 2, 200};
    list->frameRect = list->areaRect;
    list->listRect = {1, 1, 10 * kRowHeight + 1, 199};
    list->visibleRows = 10;
    list->indentWidth = 16;
    return list;
  }
  // Plays a step; the handled flag of a key, the double-click result of a
  // click.
  static bool Play(HListRecord* list, const Step& step) {
    EventRecord event;
    event.when = step.when;
    event.modifiers = step.modifiers;
    // HListClick and HListKey clear the event flags but leave acted to their owner. Play stands in
    // for the owner, so after several steps acted tells about the last one alone.
    list->acted = 0;
    if (step.clickRow >= 0) {
      event.what = mouseDown;
      // Row 0 becomes the first position after the rows. With five rows the click lands at 1 + 5 *
      // 16 + 3 = 84, still inside the frame, so it counts as a click on empty space and is not
      // ignored as one outside the list.
      const SInt32 row = step.clickRow == 0 ? list->rowCount + 1 : step.clickRow;
      event.where = {SInt16(list->listRect.top + (row - 1) * kRowHeight + 3), 100};
      SInt16 itemHit = 0;
      return HListClick(list, &event, &itemHit);
    }
    event.what = keyDown;
    // The cast keeps a negative char from being sign-extended. Character 255 would otherwise turn
    // into the message -1, which makes HListKey read its character from where.
    event.message = UInt8(step.key);
    bool changed = false;
    return HListKey(list, &event, &changed);
  }
};

TEST_F(HListSelectionTest, KeysAndClicksMoveTheSelectionAndSayWhatTheyDid) {
  // These are character codes as they arrive in the event's message, not virtual key codes.
  constexpr char kUp = 30, kDown = 31, kLeft = 28, kReturn = 13, kEscape = 27;
  struct Case {
    const char* what;
    std::vector<std::string> texts;  // top-level items
    SInt32 selectedBefore;
    std::vector<Step> steps;
    // Result and event flags describe the last step of a case. In the "bo" case the b already
    // moves the selection from Cart to Boat; the o finds Boat again, so selectionEvent is back to
    // 0 although the selection differs from the one at the start.
    bool lastResult;
    SInt32 selected;
    UInt8 selectionEvent;
    UInt8 acted;
  };
  const std::vector<std::string> five = {"one", "two", "three", "four", "five"};
  const std::vector<std::string> boats = {"Boat", "Bottle", "Cart"};
  // The type-ahead cases rest on picking the first text that does not sort before the buffer. "bz"
  // sorts after Boat and Bottle and so lands on Cart, while "d" sorts after all three and leaves
  // row 2 selected. In the last of them the ten a's equal row 1; had the b been added as an
  // eleventh character, row 1 would sort before the buffer and row 2 would be selected.
  const Case cases[] = {
      {"up without a selection selects the last row", five, 0, {Key(kUp, 1)}, true, 5, 1, 1},
      {"down without a selection selects row 1", five, 0, {Key(kDown, 1)}, true, 1, 1, 1},
      {"up on row 1 is reported but not handled", five, 1, {Key(kUp, 1)}, false, 1, 1, 1},
      {"down on the last row is reported but not handled",
       five,
       5,
       {Key(kDown, 1)},
       false,
       5,
       1,
       1},
      {"up in an empty list", {}, 0, {Key(kUp, 1)}, false, 0, 1, 1},
      {"down moves one row", five, 2, {Key(kDown, 1)}, true, 3, 1, 1},
      {"left without a selection acts, unhandled", five, 0, {Key(kLeft, 1)}, false, 0, 0, 1},
      {"left on an item without children", five, 2, {Key(kLeft, 1)}, false, 2, 0, 0},
      {"Return without an editor", five, 2, {Key(kReturn, 1)}, false, 2, 0, 1},
      {"Escape without an editor", five, 2, {Key(kEscape, 1)}, false, 2, 0, 1},
      {"\"bo\" within 45 ticks selects Boat",
       boats,
       3,
       {Key('b', 100), Key('o', 145)},
       true,
       1,
       0,
       1},
      {"\"bz\" selects Cart", boats, 0, {Key('b', 100), Key('z', 120)}, true, 3, 1, 1},
      {"\"d\" selects nothing", boats, 2, {Key('d', 100)}, true, 2, 0, 1},
      {"after a pause \"t\" starts a new search",
       {"Boat", "Bottle", "Tram"},
       0,
       {Key('b', 100), Key('t', 146)},
       true,
       3,
       1,
       1},
      {"within the pause \"bot\" finds Bottle",
       {"Boat", "Bottle", "Tram"},
       0,
       {Key('b', 100), Key('o', 120), Key('t', 140)},
       true,
       2,
       1,
       1},
      {"the eleventh character is ignored",
       {"aaaaaaaaaa", "aaaaaaaaaac"},
       0,
       {Key('a', 1), Key('a', 2), Key('a', 3), Key('a', 4), Key('a', 5), Key('a', 6), Key('a', 7),
        Key('a', 8), Key('a', 9), Key('a', 10), Key('b', 11)},
       true,
       1,
       0,
       1},
      {"a click below the rows clears the selection", five, 3, {Click(0, 1)}, false, 0, 1, 1},
      {"a click selects its row", five, 3, {Click(2, 1)}, false, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ticks start low again in each case, so a key could fall within 45 ticks of the previous
    // case's last key and continue its text.
    HListTypeAheadBuffer() = HListTypeAhead();
    HListRecord* list = ViewList();
    SInt32 reference = 0;
    for (const std::string& text : c.texts) AppendTop(list, text, ++reference);
    // The cases name rows by number, so this first confirms that row n holds the nth text.
    ASSERT_EQ(RowTexts(list), c.texts);
    // The selection is written directly to raise no event. selectedRow and the item's mark
    // describe the same selection and have to be set together, as the check of marked after the
    // steps expects.
    list->selectedRow = c.selectedBefore;
    if (c.selectedBefore > 0) (**GetHListRowItem(list, c.selectedBefore)).marked = 1;
    bool result = false;
    for (const Step& step : c.steps) result = Play(list, step);
    EXPECT_EQ(result, c.lastResult);
    EXPECT_EQ(list->selectedRow, c.selected);
    EXPECT_EQ(list->selectionEvent, c.selectionEvent);
    EXPECT_EQ(list->acted, c.acted);
    if (c.selected > 0) EXPECT_EQ((**GetHListRowItem(list, c.selected)).marked, 1);
  }
}

TEST_F(HListSelectionTest, TypeAheadSearchesTheSelectedItemsSiblingsOnly) {
  HListRecord* list = ViewList();
  HListItemHandle animals = AppendTop(list, "Animals", 1);
  AppendChild(list, animals, "Bear", 2);
  HListItemHandle boar = AppendChild(list, animals, "Boar", 3);
  AppendTop(list, "Boat", 4);
  (**animals).expanded = 1;
  // Writing expanded straight into the item does not touch the rows, so the list must be told that
  // they are out of date.
  MarkHListDirty(list);
  ASSERT_EQ(RowTexts(list), (std::vector<std::string>{"Animals", "Bear", "Boar", "Boat"}));
  list->selectedRow = 2;  // Bear
  EXPECT_TRUE(Play(list, Key('b', 1)));
  // The buffer is now "bo". Bear sorts before it and Boar does not, so the search among the two
  // siblings moves from row 2 to row 3.
  EXPECT_TRUE(Play(list, Key('o', 2)));
  EXPECT_EQ(GetHListSelectedItem(list), boar) << "Boat is no sibling of Bear";
  // With the expanded parent selected, its own children are searched.
  HListTypeAheadBuffer() = HListTypeAhead();
  list->selectedRow = 1;
  // A search among the siblings of Animals would pass over Animals itself and stop at Boat in row
  // 4, so row 2 shows that the search went down a level.
  EXPECT_TRUE(Play(list, Key('b', 100)));
  EXPECT_EQ(list->selectedRow, 2);
}

TEST_F(HListSelectionTest, ShiftAndCommandClicksMakeAMultipleSelection) {
  HListRecord* list = ViewList();
  // Permission and mode are separate flags. This one allows multiple selection; the shift click
  // below is what turns the mode on.
  list->multiSelectAllowed = 1;
  for (SInt32 r = 1; r <= 7; ++r) AppendTop(list, "row " + std::to_string(r), r);
  ASSERT_EQ(RowTexts(list).size(), 7u);
  auto marked = [&] {
    std::vector<SInt32> rows;
    for (SInt32 r = 1; r <= list->rowCount; ++r)
      if ((**GetHListRowItem(list, r)).marked) rows.push_back(r);
    return rows;
  };
  Play(list, Click(2, 1));
  // The row selected before the click is one end of the range and the clicked row the other.
  // selectedRow follows the click to 5, while the first marked row stays 2.
  Play(list, Click(5, 100, shiftKey));
  EXPECT_EQ(list->selectedRow, 5);
  EXPECT_EQ(marked(), (std::vector<SInt32>{2, 3, 4, 5}));
  EXPECT_TRUE(IsHListMultiSelectOn(list));
  EXPECT_EQ(GetHListFirstMarkedRow(list), 2);
  // A command click adds one row without filling the gap, so row 6 stays unmarked.
  Play(list, Click(7, 200, cmdKey));
  EXPECT_EQ(marked(), (std::vector<SInt32>{2, 3, 4, 5, 7}));
  EXPECT_EQ(list->selectedRow, 7);
  // Row 7 is still marked and was the selected row, yet the selection leaves it: after an
  // unmarking click selectedRow becomes 2, the lowest row still marked.
  Play(list, Click(3, 300, cmdKey));
  EXPECT_EQ(marked(), (std::vector<SInt32>{2, 4, 5, 7}));
  EXPECT_EQ(list->selectedRow, 2) << "unmarking moves the selection to the first marked row";
  // The arrows do not move a multiple selection.
  EXPECT_TRUE(Play(list, Key(31, 400)));
  EXPECT_EQ(list->selectedRow, 2);
  // A plain click ends it.
  Play(list, Click(6, 500));
  EXPECT_FALSE(IsHListMultiSelectOn(list));
  EXPECT_EQ(marked(), (std::vector<SInt32>{6}));
  // Outside multiple selection this returns selectedRow without looking at the marks.
  EXPECT_EQ(GetHListSelectedRowIfMarked(list), 6);
}

TEST_F(HListSelectionTest, DoubleAndSecondClicksOnTheSelectedRow) {
  struct Case {
    const char* what;
    bool children;
    UInt8 editable;
    UInt32 secondClick;  // ticks after the first
    // A double click answers true for a leaf and for a parent alike; toggling the parent comes on
    // top of the answer.
    bool result;
    UInt8 expanded;
    UInt8 editPending;
    UInt8 expandedEvent;
  };
  const Case cases[] = {
      {"a double click on an item with children toggles it", true, 0, 10, true, 1, 0, 1},
      {"a double click on a leaf is reported", false, 0, 10, true, 0, 0, 0},
      {"a slow second click on an editable row asks for editing", false, 1, 100, false, 0, 1, 0},
      {"a slow second click on a row that is not editable", false, 0, 100, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HListRecord* list = ViewList();
    // The item is made enterable in all four cases, so the list's editable flag alone separates
    // the last two: the same slow click asks for editing in one and does nothing more in the
    // other.
    list->editable = c.editable;
    AppendTop(list, "first", 1);
    HListItemHandle item = AppendTop(list, "second", 2);
    (**item).enterable = 1;
    if (c.children) AppendChild(list, item, "child", 3);
    // The child adds no row because its parent starts collapsed. That keeps the clicked item in
    // row 2 for both kinds of item.
    ASSERT_EQ(RowTexts(list).size(), 2u);
    list->triangleStyle = 0;  // the tree-line style: a click off the box selects
    Play(list, Click(2, 1000));
    ASSERT_EQ(list->selectedRow, 2);
    // The first click comes at tick 1000. A second at 1010 makes a double click, while one at 1100
    // is too late and counts as a second click on a selected row.
    EXPECT_EQ(Play(list, Click(2, 1000 + c.secondClick)), c.result);
    EXPECT_EQ((**item).expanded, c.expanded);
    // No beginEdit hook is set in these tests, so the request shows as this flag and not as an
    // open editor.
    EXPECT_EQ(list->editPending, c.editPending);
    EXPECT_EQ(list->expandedEvent, c.expandedEvent);
    EXPECT_EQ(list->acted, 1);
  }
}

TEST_F(HListSelectionTest, ACollapsedItemExpandedAgainShowsItsChildrenCollapsed) {
  HListRecord* list = ViewList();
  HListItemHandle top = AppendTop(list, "top", 1);
  HListItemHandle middle = AppendChild(list, top, "middle", 2);
  AppendChild(list, middle, "bottom", 3);
  (**top).expanded = 1;
  (**middle).expanded = 1;
  MarkHListDirty(list);
  ASSERT_EQ(RowTexts(list), (std::vector<std::string>{"top", "middle", "bottom"}));
  list->selectedRow = 1;
  EXPECT_TRUE(Play(list, Key(28, 1)));  // left arrow: collapse
  EXPECT_EQ(list->collapsedEvent, 1);
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"top"}));
  EXPECT_TRUE(Play(list, Key(29, 2)));  // right arrow: expand
  EXPECT_EQ(list->expandedEvent, 1);
  // Collapsing top also cleared expanded on middle. Had middle kept its flag, bottom would be back
  // as a third row.
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"top", "middle"}));
}

TEST_F(HListSelectionTest, SelectingAnItemExpandsItsAncestors) {
  HListRecord* list = ViewList();
  HListItemHandle a = AppendTop(list, "a", 1);
  HListItemHandle b = AppendChild(list, a, "b", 2);
  HListItemHandle c = AppendChild(list, b, "c", 3);
  AppendTop(list, "d", 4);
  ASSERT_EQ(RowTexts(list), (std::vector<std::string>{"a", "d"}));
  // Both a and b are collapsed, so two levels must open before c has a row. It then sits in row 3,
  // and d moves down to row 4.
  EXPECT_TRUE(SelectHListItem(list, c, false, -1));
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(list->selectedRow, 3);
  HListRecord* other = MakeList();
  HListItemHandle stranger = AppendTop(other, "stranger", 9);
  // An item of another list is refused before anything changes, so the earlier selection of c
  // survives.
  EXPECT_FALSE(SelectHListItem(list, stranger, false, -1));
  EXPECT_EQ(list->selectedRow, 3);
  // By key: the item's own key, else the first item with that data and key.
  (**b).data = 77;
  // With no item passed in, the search by data and key has to find b itself.
  EXPECT_TRUE(SelectHListItemByKey(list, 77, kHListAnyKey, nullptr, false));
  EXPECT_EQ(GetHListSelectedItem(list), b);
}

TEST_F(HListSelectionTest, SortingKeepsTheSelectedItemSelectedAndShowsIt) {
  HListRecord* list = ViewList();
  HListItemHandle fruit = AppendTop(list, "fruit", 1);
  AppendChild(list, fruit, "apple", 2);
  HListItemHandle pear = AppendChild(list, fruit, "Pear", 3);
  AppendChild(list, fruit, "banana", 4);
  AppendTop(list, "Animals", 5);
  AppendTop(list, "zebra", 6);
  (**fruit).expanded = 1;
  MarkHListDirty(list);
  ASSERT_EQ(RowTexts(list),
            (std::vector<std::string>{"fruit", "apple", "Pear", "banana", "Animals", "zebra"}));
  ASSERT_TRUE(SelectHListItem(list, pear, false, -1));
  // The program collapses fruit: Pear stays selected and has no row once
  // the rows are rebuilt.
  SetHListItemExpanded(fruit, list, false);
  // SortHList notes the selected item before it rebuilds the rows, then selects it again. That
  // selection expands fruit, which is why its children appear in the rows although it was
  // collapsed just before.
  ASSERT_EQ(SortHList(list, false), noErr);
  EXPECT_EQ(RowTexts(list),
            (std::vector<std::string>{"zebra", "fruit", "Pear", "banana", "apple", "Animals"}));
  EXPECT_EQ(GetHListSelectedItem(list), pear);
  EXPECT_EQ(HListText(list->lastItem), "Animals");
  // Case does not decide the order: Pear follows banana, where a comparison of raw character codes
  // would put the capital P ahead of both other fruits.
  ASSERT_EQ(SortHList(list, true), noErr);
  EXPECT_EQ(RowTexts(list),
            (std::vector<std::string>{"Animals", "fruit", "apple", "banana", "Pear", "zebra"}));
  EXPECT_EQ(GetHListSelectedItem(list), pear);
}

TEST_F(HListSelectionTest, SortingReachesTheItemsOfAnAttachedSublist) {
  HListRecord* list = ViewList();
  list->keepSublists = 1;  // the sublist is the test's to free
  HListItemHandle colours = AppendTop(list, "colours", 1);
  HListRecord* sublist = MakeList();
  AppendTop(sublist, "red", 2);
  AppendTop(sublist, "green", 3);
  AppendTop(sublist, "blue", 4);
  ASSERT_TRUE(AttachHListSublist(list, colours, sublist, true));
  // The outer list has a single item at the top, so any change of order must come from the descent
  // into its children.
  ASSERT_EQ(SortHList(list, true), noErr);
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"colours", "blue", "green", "red"}));
  // The sublist shares its chain with the children of colours. Its own ends must follow the sort,
  // or it would still start at red and lose the items now ahead of it.
  EXPECT_EQ(HListText(sublist->firstItem), "blue");
  EXPECT_EQ(HListText(sublist->lastItem), "red");
  EXPECT_EQ(CountHListItems(list), 4);
}

}  // namespace
}  // namespace forms
