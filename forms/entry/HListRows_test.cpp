// The row table of hierarchical lists: rows, depths, parents and sibling
// flags from the tree; branches hidden under collapsed items reset; row
// metrics under a minimum row height; scrolling to the selection, by rows
// and back after a deletion, with the screen steps it asks for recorded;
// and row tables that a disposal elsewhere made stale.
#include "forms/entry/HListRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry/HListTestSupport.h"

namespace forms::testing {
namespace {

// What the rows asked of the screen, in order.
std::vector<std::string>& ScreenCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void RecordScreen() {
  ScreenCalls().clear();
  HListViewHooks& hooks = HListView();
  hooks.drawRow = [](HListRecord*, SInt32 row) {
    ScreenCalls().push_back("draw " + std::to_string(row));
  };
  hooks.eraseRow = [](HListRecord*, SInt32 row) {
    ScreenCalls().push_back("erase " + std::to_string(row));
  };
  hooks.drawList = [](HListRecord*, bool) { ScreenCalls().push_back("draw list"); };
  hooks.scrollPixels = [](HListRecord*, SInt16 dv) {
    ScreenCalls().push_back("pixels " + std::to_string(dv));
  };
  hooks.moveEditor = [](HListRecord*, SInt16 dv) {
    ScreenCalls().push_back("editor " + std::to_string(dv));
  };
  hooks.setScrollBarValue = [](HListRecord*, SInt16 value) {
    ScreenCalls().push_back("bar " + std::to_string(value));
  };
}

// A list of `count` top-level items "r1".."rN" laid out as a view of 10
// rows of 15 pixels (listRect 150 high), its scroll bar stood in for.
HListRecord* FlatList(HListRecord* list, SInt32 count) {
  for (SInt32 i = 1; i <= count; ++i) AppendTop(list, "r" + std::to_string(i), i);
  list->rowHeight = 15;
  list->listRect = Rect{0, 0, 150, 100};
  list->visibleRows = 10;
  UpdateHListIfDirty(list);
  return list;
}

TEST_F(HListTest, RowsFollowTheTree) {
  HListRecord* list = MakeList();
  HListItemHandle a = AppendTop(list, "a", 1);
  HListItemHandle a1 = AppendChild(list, a, "a1", 11);
  AppendChild(list, a1, "a11", 111);
  AppendChild(list, a, "a2", 12);
  HListItemHandle b = AppendTop(list, "b", 2);
  AppendChild(list, b, "b1", 21);
  AppendTop(list, "c", 3);
  struct Case {
    const char* name;
    bool aExpanded, a1Expanded, bExpanded;
    UInt8 treeMode;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"all collapsed", false, false, false, 1, {"a", "b", "c"}},
      {"a open, a1 closed", true, false, false, 1, {"a", "a1", "a2", "b", "c"}},
      {"a1 open under a closed a shows nothing of it", false, true, true, 1, {"a", "b", "b1", "c"}},
      {"everything open", true, true, true, 1, {"a", "a1", "a11", "a2", "b", "b1", "c"}},
      {"a pop-up's rows are every item",
       false,
       false,
       false,
       0,
       {"a", "a1", "a11", "a2", "b", "b1", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHListItemExpanded(a, list, c.aExpanded);
    SetHListItemExpanded(a1, list, c.a1Expanded);
    SetHListItemExpanded(b, list, c.bExpanded);
    list->treeMode = c.treeMode;
    EXPECT_EQ(RowTexts(list), c.rows);
    EXPECT_EQ(list->rowCount, static_cast<SInt32>(c.rows.size()));
    EXPECT_EQ(list->hasParentRows, 1);
    EXPECT_EQ(list->dirty, 0);
  }
  EXPECT_EQ(GetHListItemDepth(FindHListItem(list, 111, true), list), 2);
  EXPECT_EQ((**FindHListItem(list, 111, true)).parent, a1);
  EXPECT_EQ((**FindHListItem(list, 3, true)).parent, nullptr);
  // Every item of a chain in which one has children carries the flag.
  EXPECT_EQ((**FindHListItem(list, 3, true)).siblingsHaveChildren, 1);
  EXPECT_EQ((**FindHListItem(list, 12, true)).siblingsHaveChildren, 1);
  EXPECT_EQ((**FindHListItem(list, 21, true)).siblingsHaveChildren, 0);
  EXPECT_EQ(GetHListRowItem(list, 0), nullptr);
  EXPECT_EQ(GetHListRowItem(list, list->rowCount + 1), nullptr);
}

TEST_F(HListTest, ItemsAddedUnderACollapsedParentComeInCollapsed) {
  HListRecord* list = MakeList();
  HListRecord* sublist = MakeList();
  HListItemHandle parent = AppendTop(list, "parent", 1);
  AppendTop(list, "after", 2);
  ASSERT_TRUE(AttachHListSublist(list, parent, sublist, false));
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"parent", "after"}));

  // Built through the sublist while its parent is collapsed: an item with
  // children, expanded when appended.
  HListItemHandle added = AppendTop(sublist, "added", 11);
  AppendChild(sublist, added, "grandchild", 111);
  SetHListItemExpanded(added, sublist, true);
  MarkHListDirty(list);
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"parent", "after"}));
  EXPECT_EQ(sublist->dirty, 0);
  EXPECT_EQ(sublist->rowCount, 0);

  SetHListItemExpanded(parent, list, true);
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"parent", "added", "after"}));
  EXPECT_EQ((**added).parent, parent);
  EXPECT_EQ((**added).expanded, 0);
  EXPECT_EQ(sublist->rowCount, 1) << "the sublist counts the rows shown of it";
  // A collapsed item expanded again shows its children collapsed.
  SetHListItemExpanded(added, list, true);
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"parent", "added", "grandchild", "after"}));
  // The sublist's own rows are rebuilt before they are read.
  EXPECT_EQ(RowTexts(sublist), (std::vector<std::string>{"added", "grandchild"}));
}

TEST_F(HListTest, RowTablesStaleAfterADisposalElsewhere) {
  // One sublist shown by two lists; deleting through one must not leave the
  // other reading the freed item.
  HListRecord* first = MakeList();
  HListRecord* second = MakeList();
  HListRecord* shared = MakeList();
  HListItemHandle x = AppendTop(first, "x", 1);
  HListItemHandle y = AppendTop(second, "y", 2);
  HListItemHandle child = AppendTop(shared, "child", 3);
  AppendTop(shared, "other", 4);
  ASSERT_TRUE(AttachHListSublist(first, x, shared, true));
  ASSERT_TRUE(AttachHListSublist(second, y, shared, true));
  EXPECT_EQ(RowTexts(second), (std::vector<std::string>{"y", "child", "other"}));
  DeleteHListItem(first, child, true);
  EXPECT_EQ(second->dirty, 0);
  EXPECT_EQ(GetHListRowItem(second, 2), nullptr) << "a stale table is not read";
  EXPECT_EQ(RowTexts(second), (std::vector<std::string>{"y", "other"}));
}

TEST_F(HListTest, RowMetricsUnderAMinimumHeight) {
  struct Case {
    SInt16 ascent, descent, leading, minimum;
    HListRowMetrics expected;
  };
  const Case cases[] = {
      {11, 3, 1, 20, {11, 5, 4, 20}},  // 15 high: descent + 2, leading + 3
      {11, 3, 1, 16, {11, 3, 2, 16}},  // one more: all of it to leading
      {11, 3, 1, 15, {11, 3, 1, 15}},
      {11, 3, 1, 0, {11, 3, 1, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minimum);
    const HListRowMetrics m = PadHListRowMetrics(c.ascent, c.descent, c.leading, c.minimum);
    EXPECT_EQ(m.ascent, c.expected.ascent);
    EXPECT_EQ(m.descent, c.expected.descent);
    EXPECT_EQ(m.leading, c.expected.leading);
    EXPECT_EQ(m.rowHeight, c.expected.rowHeight);
  }
}

TEST_F(HListTest, ScrollingToTheSelection) {
  struct Case {
    const char* name;
    SInt32 firstVisible;
    SInt32 selected;
    bool animate;
    SInt16 listHeight;  // 150: ten whole rows; 155: a partial eleventh
    SInt32 newFirst;
    std::vector<std::string> screen;
  };
  const Case cases[] = {
      {"the row just below scrolls one row",
       0,
       11,
       true,
       150,
       1,
       {"pixels -15", "erase 11", "draw 10", "draw 11", "bar 1"}},
      {"ten rows below jumps and redraws", 0, 20, true, 150, 10, {"bar 10", "draw list"}},
      {"without animation nothing is drawn", 0, 20, false, 150, 10, {"bar 10"}},
      {"the row just above scrolls one row up",
       5,
       5,
       true,
       150,
       4,
       {"pixels 15", "draw 5", "bar 4"}},
      {"a visible row stays", 0, 10, true, 150, 0, {}},
      {"a partial last row counts as below", 0, 10, false, 155, 0, {}},
      {"a partial last row counts as below", 0, 11, false, 155, 1, {"bar 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HListRecord* list = FlatList(MakeList(), 40);
    list->listRect.bottom = c.listHeight;
    list->visibleRows = (c.listHeight + 14) / 15;
    list->firstVisible = c.firstVisible;
    list->selectedRow = c.selected;
    list->scrollBar = reinterpret_cast<OpaqueControlRef*>(list);  // a bar stands in
    RecordScreen();
    ScrollHListToSelection(list, c.animate);
    EXPECT_EQ(list->firstVisible, c.newFirst);
    EXPECT_EQ(ScreenCalls(), c.screen);
    list->scrollBar = nullptr;
  }
}

TEST_F(HListTest, ScrollingByRowsAndBackAfterADeletion) {
  HListRecord* list = FlatList(MakeList(), 12);
  list->editor = reinterpret_cast<VFrameTextEdit*>(list);  // an editor stands in
  RecordScreen();
  ScrollHListRows(list, -5);
  EXPECT_EQ(list->firstVisible, 2) << "down stops where the last row is the view's last";
  ScrollHListRows(list, 1);
  EXPECT_EQ(list->firstVisible, 1);
  EXPECT_EQ(ScreenCalls(),
            (std::vector<std::string>{"editor -15", "pixels -15", "draw 10", "draw 11",
                                      "editor -15", "pixels -15", "draw 11", "draw 12", "editor 15",
                                      "pixels 15", "draw 2"}));
  list->editor = nullptr;

  // The view shows rows 3..12; two deleted, the view shows 8 of 10 rows and
  // scrolls back one.
  list->firstVisible = 2;
  DeleteHListItem(list, FindHListItem(list, 12, true), true);
  DeleteHListItem(list, FindHListItem(list, 11, true), true);
  UpdateHListIfDirty(list);
  FillHListViewAfterLayout(list, nullptr);
  EXPECT_EQ(list->firstVisible, 1);
  FillHListViewAfterLayout(list, nullptr);
  EXPECT_EQ(list->firstVisible, 0);
  FillHListViewAfterLayout(list, nullptr);
  EXPECT_EQ(list->firstVisible, 0);
}

TEST_F(HListTest, TheRebuildSetsTheScrollBarRange) {
  HListRecord* list = FlatList(MakeList(), 30);
  list->scrollBar = reinterpret_cast<OpaqueControlRef*>(list);
  static SInt16 page = 0, maximum = 0;
  HListView().setScrollBarRange = [](HListRecord*, SInt16 p, SInt16 m) -> SInt16 {
    page = p;
    maximum = m;
    return m;  // the control pins its value into the new range
  };
  list->firstVisible = 18;
  MarkHListDirty(list);
  UpdateHListIfDirty(list);
  EXPECT_EQ(page, 10);
  EXPECT_EQ(maximum, 20);
  EXPECT_EQ(list->firstVisible, 18);
  for (SInt32 reference = 30; reference > 22; --reference)
    DeleteHListItem(list, FindHListItem(list, reference, true), true);
  UpdateHListIfDirty(list);
  EXPECT_EQ(maximum, 12);
  EXPECT_EQ(list->firstVisible, 12) << "firstVisible follows the value pinned lower";

  // A pop-up's list has no bar to set.
  maximum = -1;
  PrepareHListForPopup(list);
  EXPECT_EQ(maximum, -1);
  EXPECT_EQ(list->scrollBar, nullptr);
  EXPECT_EQ(list->treeMode, 0);
}

TEST_F(HListTest, APopUpKeepsTheSelectedItemsRow) {
  HListRecord* list = MakeList();
  HListItemHandle a = AppendTop(list, "a", 1);
  AppendChild(list, a, "a1", 11);
  AppendChild(list, a, "a2", 12);
  AppendTop(list, "b", 2);
  UpdateHListIfDirty(list);
  list->selectedRow = 2;  // b, with a collapsed
  list->areaRect = Rect{10, 10, 100, 100};
  PrepareHListForPopup(list);
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"a", "a1", "a2", "b"}));
  EXPECT_EQ(list->selectedRow, 4);
  EXPECT_EQ(list->listRect.top, 10);
  EXPECT_EQ(list->listRect.bottom, 100);
}

TEST_F(HListTest, DeepTreesNeedNoDeepStack) {
  // Nested children, all expanded: every walk keeps its own stack.
  constexpr SInt32 kDepth = 200000;
  HListRecord* list = MakeList();
  HListItemHandle item = AppendTop(list, "level 0", 1);
  for (SInt32 level = 1; level <= kDepth; ++level) {
    (**item).expanded = 1;
    item = AppendChild(list, item, "level", level + 1);
  }
  EXPECT_EQ(UpdateHListRows(list), noErr);
  EXPECT_EQ(list->rowCount, kDepth + 1);
  EXPECT_EQ(GetHListItemDepth(GetHListRowItem(list, list->rowCount), list), 32767)
      << "depths stay at the field's largest";
  EXPECT_EQ(CountHListItems(list), kDepth + 1);
  EXPECT_EQ(FindHListItem(list, kDepth + 1, true), item);
  HListRecord* copy = MakeList();
  EXPECT_EQ(CopyHListItems(list, copy), noErr);
  EXPECT_EQ(CountHListItems(copy), kDepth + 1);
  DeleteHListItem(list, item, true);
  EXPECT_EQ(CountHListItems(list), kDepth);

  // Nested sublists made under a collapsed item: the reset of the hidden
  // branch walks them all.
  constexpr SInt32 kLists = 20000;
  HListRecord* top = MakeList();
  HListItemHandle parent = AppendTop(top, "top", 1);
  HListRecord* inner = top;
  for (SInt32 level = 1; level <= kLists; ++level) {
    HListRecord* sublist = MakeList();
    ASSERT_TRUE(AttachHListSublist(inner, parent, sublist, level > 1));
    inner = sublist;
    parent = AppendTop(inner, "inner", level + 1);
  }
  EXPECT_EQ(RowTexts(top), (std::vector<std::string>{"top"}));
  EXPECT_EQ((**FindHListItem(top, 3, true)).expanded, 0) << "hidden branches come in collapsed";
  EXPECT_EQ(CountHListItems(top), kLists + 1);
}

}  // namespace
}  // namespace forms::testing
