// The chooser: the grid geometry (columns from the width, cells filled row
// by row), picking by clicks and keys with the commands they send, the
// selection scrolled just into view through the scroller, and the cells
// drawn by a subclass, checked against a golden drawn with the test font.
#include "framework/ui/views/splitters/VChooser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/VArrayListOf.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/KeyCodes.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"

namespace chooser_test {

using views::test::MessageRecorder;

constexpr const char* kChooserGoldenFolder = "framework/ui/views/splitters/testdata/golden";
// Two different commands, so that a test can count picks and opens separately.
constexpr SInt32 kChooserPick = 700;
constexpr SInt32 kChooserOpen = 701;

// An item that is only its number.
class NumberItem : public VObject {
 public:
  explicit NumberItem(SInt32 n) : number(n) {}
  SInt32 number;
};

// One DrawItem call: the item's number, the cell's top-left as the painter
// had it, and the flags.
struct DrawnCell {
  SInt32 number, left, top;
  bool selected, erase;
  // Compares all the fields, which lets a test check a whole cell, or a vector of them, in one
  // expectation.
  bool operator==(const DrawnCell&) const = default;
};

// Draws each item's number in the test font, in white on dark blue when
// selected, framed in grey; records every call.
class NumberChooser : public VChooser {
 public:
  using VChooser::VChooser;
  void DrawItem(VPainter* painter, VObject* item, bool selected, bool erase) override {
    // The cast holds because MakeItems puts nothing but NumberItem objects in the list.
    const SInt32 number = static_cast<NumberItem*>(item)->number;
    cells.push_back({number, painter->GetOriginX(), painter->GetOriginY(), selected, erase});
    // The selected background is filled even without erase, because a full Draw passes erase as
    // false for the selected cell too.
    if (selected || erase) {
      if (selected)
        painter->SetFillColorBytes(0x20, 0x30, 0x90);
      else
        painter->SetFillColorBytes(0xFF, 0xFF, 0xFF);
      painter->FillRectCoords(0, 0, fItemWidth, fItemHeight);
    }
    painter->SetLineColorRGB(0xA0, 0xA0, 0xA0);
    painter->FrameRectCoords(0, 0, fItemWidth, fItemHeight);
    if (selected)
      painter->SetTextColorBytes(0xFF, 0xFF, 0xFF);
    else
      painter->SetTextColorBytes(0, 0, 0);
    VStr<16> text;
    text.FromLong(number);
    painter->SetTextPosition(4, fItemHeight - 5);
    painter->DrawString(text);
  }
  std::vector<DrawnCell> cells;
};

class ChooserTest : public views::test::ScrolledListTest {
 protected:
  void SetUp() override {
    ScrolledListTest::SetUp();
    views::test::RemoveLooks();
  }
  void TearDown() override {
    // The chooser goes with the window before its items.
    window_.reset();
    // The list holds plain pointers and the chooser doesn't own the items, so each is deleted
    // here, counting from 1 as the list does.
    for (SInt32 i = 1; i <= items_.GetCount(); ++i) delete items_.GetAt(i);
    items_.RemoveAll(true);
    ScrolledListTest::TearDown();
  }
  // count items numbered from 1.
  void MakeItems(SInt32 count) {
    // Added in order, so an item's number equals its index in the chooser; the tests use the two
    // interchangeably.
    for (SInt32 i = 1; i <= count; ++i) items_.AddTail(new NumberItem(i));
  }
  // The chooser, viewWidth x viewHeight, as the scroller's view.
  NumberChooser* MakeChooser(SInt32 viewWidth, SInt32 viewHeight, SInt32 count,
                             SInt16 itemWidth = 32, SInt16 itemHeight = 20,
                             SInt32 doubleClick = kChooserOpen) {
    // The items come before the chooser, whose constructor already reads their count for the
    // content height. The scroller has no view at that point, so the chooser installs itself as
    // its view.
    MakeItems(count);
    MakeListScroller(viewWidth, viewHeight);
    auto* chooser =
        new NumberChooser(scroller_, itemWidth, itemHeight, &items_, kChooserPick, doubleClick);
    scroller_->Layout(kInvalNone);
    return chooser;
  }

  // A member of this class is destroyed before those of the base class, so the list would go
  // before the window whose chooser points at it. That is why TearDown resets the window
  // explicitly.
  VArrayListPtrOf<VObject*> items_;
};

TEST_F(ChooserTest, CellsFillRowsAsManyAsFitTheWidth) {
  struct Case {
    const char* name;
    SInt32 width, count;
    SInt32 rows, columns, contentHeight;
  };
  // At 100 wide, 100 / 32 gives 3 columns, 7 items need 3 rows, and 3 rows of 20 make 60. At 20
  // wide the division gives 0, which is raised to 1 column, so 4 items stack up to 80.
  const Case cases[] = {
      {"100 wide, items 32 wide: 3 columns", 100, 7, 3, 3, 60},
      {"exactly 3 items wide", 96, 9, 3, 3, 60},
      {"narrower than one item: still one column", 20, 4, 4, 1, 80},
      {"no items", 100, 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    NumberChooser* chooser = MakeChooser(c.width, 50, c.count);
    SInt32 rows = 0, columns = 0;
    chooser->GetGridSize(&rows, &columns);
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(columns, c.columns) << c.name;
    EXPECT_EQ(chooser->GetContentHeight(), c.contentHeight) << c.name;
    if (c.count > 0) {
      EXPECT_EQ(chooser->GetContentWidth(), c.width) << c.name;
    }
    // Each case starts afresh. The window goes first because its chooser still points at the
    // items, and the list must be emptied or the next MakeItems would append to it.
    window_.reset();
    for (SInt32 i = 1; i <= items_.GetCount(); ++i) delete items_.GetAt(i);
    items_.RemoveAll(true);
  }
}

TEST_F(ChooserTest, WithoutAListTheGridIsOneByOneAndEverythingIsTakenQuietly) {
  NumberChooser* chooser = MakeChooser(100, 50, 3);
  // The chooser had three items before, so this covers dropping a list, not just starting without
  // one.
  chooser->SetItems(nullptr);
  SInt32 rows = 0, columns = 0;
  chooser->GetGridSize(&rows, &columns);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(chooser->GetContentHeight(), 0);
  EXPECT_EQ(chooser->HandleKey(Key(13)), 0);
  // Without a list any key is reported as handled; with one, an ordinary letter returns 1 and is
  // passed on.
  EXPECT_EQ(chooser->HandleKey(Key('x')), 0);
  ClickAt(5, 5);
  // Select returns before storing the index, so the selection stays 0 even for a number that was
  // valid in the dropped list.
  chooser->Select(2, true);
  EXPECT_EQ(chooser->GetSelected(), 0);
  EXPECT_EQ(chooser->GetSelectedItem(), nullptr);
  EXPECT_TRUE(owner_->messages.empty());
}

TEST_F(ChooserTest, ItemFiveSitsInTheSecondColumnOfTheSecondRow) {
  NumberChooser* chooser = MakeChooser(100, 30, 7);
  VPainter painter(MakeWorld(100, 30), true);
  chooser->Draw(&painter);
  // Rows start at 0, 20 and 40. The view ends at 30, so the loop stops before the third row and
  // item 7 is not drawn: two rows of three make six cells.
  ASSERT_EQ(chooser->cells.size(), 6u) << "the third row lies below the view";
  EXPECT_EQ(chooser->cells[4], (DrawnCell{5, 32, 20, false, false}));
  EXPECT_EQ(chooser->cells[3], (DrawnCell{4, 0, 20, false, false}));
  // A row scrolled wholly above the view is skipped.
  chooser->ScrollTo(0, 20, false, 0);
  chooser->cells.clear();
  chooser->Draw(&painter);
  ASSERT_FALSE(chooser->cells.empty());
  EXPECT_EQ(chooser->cells.front().number, 4);
  EXPECT_EQ(chooser->cells.back().number, 7);
}

TEST_F(ChooserTest, ClicksPickTheCellUnderThemAndSendTheSelectionCommand) {
  struct Case {
    const char* name;
    bool selectFirst;
    SInt32 before;  // selected before the click
    SInt32 h, v;
    SInt32 after;
    std::vector<SInt64> picks;
  };
  // 100 x 50, 3 columns of 32 x 20, 7 items: x 96..99 is right of the last
  // column; (40, 30) is cell 5, (40, 45) below item 7 in column 2.
  const Case cases[] = {
      {"a cell", true, 0, 40, 30, 5, {5}},
      {"the selected cell again", true, 5, 40, 30, 5, {}},
      {"right of the last column clears", true, 5, 97, 5, 0, {0}},
      {"right of the last column, selectFirst off", false, 5, 97, 5, 5, {}},
      {"below the last item clears", true, 5, 40, 45, 0, {0}},
      {"below the last item, selectFirst off", false, 5, 40, 45, 5, {}},
  };
  for (const Case& c : cases) {
    NumberChooser* chooser = MakeChooser(100, 50, 7);
    chooser->SetSelectFirst(c.selectFirst);
    // Select sends no command, so the picks compared below can come only from the click.
    chooser->Select(c.before, false);
    ClickAt(c.h, c.v);
    EXPECT_EQ(chooser->GetSelected(), c.after) << c.name;
    // A cleared selection is reported too, with index 0; a click that changes nothing sends no
    // command at all.
    EXPECT_EQ(Sent(kChooserPick), c.picks) << c.name;
    window_.reset();
    for (SInt32 i = 1; i <= items_.GetCount(); ++i) delete items_.GetAt(i);
    items_.RemoveAll(true);
  }
}

TEST_F(ChooserTest, ADoubleClickOnASelectionSendsTheDoubleClickCommand) {
  NumberChooser* chooser = MakeChooser(100, 50, 7);
  ClickAt(40, 30, 100);
  // The first click has already selected item 5. The second, a double click, sends only the open
  // command and never reaches the picking code, so each command appears once.
  ClickAt(40, 30, 110);
  EXPECT_EQ(Sent(kChooserPick), std::vector<SInt64>{5});
  EXPECT_EQ(Sent(kChooserOpen), std::vector<SInt64>{5});
  EXPECT_EQ(chooser->GetSelected(), 5);
}

TEST_F(ChooserTest, KeysMoveTheSelectionAndAreTakenEvenAtTheEnds) {
  struct Case {
    const char* name;
    SInt32 count, before;
    VKeySwitch key;
    SInt32 result, after;
    std::vector<SInt64> picks;
  };
  // 3 columns, 7 items (rows 1-3, 4-6, 7).
  const Case cases[] = {
      {"Tab", 7, 2, Key(9), 0, 3, {3}},
      {"Tab on the last item keeps it", 7, 7, Key(9), 0, 7, {}},
      {"Shift-Tab", 7, 2, Key(9, true), 0, 1, {1}},
      {"Shift-Tab on the first item", 7, 1, Key(9, true), 0, 1, {}},
      {"Page Up", 7, 5, Key(kKeyCharPageUp), 0, 1, {1}},
      {"Page Down", 7, 5, Key(kKeyCharPageDown), 0, 7, {7}},
      {"Page Down on the last", 7, 7, Key(kKeyCharPageDown), 0, 7, {}},
      {"Left", 7, 5, Key(kKeyCharLeftArrow), 0, 4, {4}},
      {"Left on the first", 7, 1, Key(kKeyCharLeftArrow), 0, 1, {}},
      {"Right", 7, 5, Key(kKeyCharRightArrow), 0, 6, {6}},
      {"Up", 7, 5, Key(kKeyCharUpArrow), 0, 2, {2}},
      {"Up on the first row", 7, 3, Key(kKeyCharUpArrow), 0, 3, {}},
      {"Down", 7, 2, Key(kKeyCharDownArrow), 0, 5, {5}},
      {"Down with no item below", 7, 5, Key(kKeyCharDownArrow), 0, 5, {}},
      {"Down on the last row", 7, 7, Key(kKeyCharDownArrow), 0, 7, {}},
      {"another key is passed on", 7, 5, Key('a'), 1, 5, {}},
  };
  // Edge cases by number: Up from 3 fails because 3 is not greater than the 3 columns, and Down
  // from 5 would need item 8. Both return 0, so the key is used up although nothing moves.
  for (const Case& c : cases) {
    NumberChooser* chooser = MakeChooser(100, 50, c.count);
    chooser->Select(c.before, false);
    EXPECT_EQ(chooser->HandleKey(c.key), c.result) << c.name;
    EXPECT_EQ(chooser->GetSelected(), c.after) << c.name;
    // A key that leaves the selection where it was must send no command, since MoveSelectionTo
    // compares the index before and after.
    EXPECT_EQ(Sent(kChooserPick), c.picks) << c.name;
    window_.reset();
    for (SInt32 i = 1; i <= items_.GetCount(); ++i) delete items_.GetAt(i);
    items_.RemoveAll(true);
  }
}

TEST_F(ChooserTest, ReturnAndEnterOpenOnlyWithADoubleClickCommand) {
  struct Case {
    const char* name;
    SInt32 doubleClick, selected;
    SInt16 key;
    SInt32 result;
    std::vector<SInt64> opens;
  };
  const Case cases[] = {
      {"Return without a command is passed on", 0, 2, 13, 1, {}},
      {"Enter without a command is passed on", 0, 2, kKeyCharEnter, 1, {}},
      {"Return opens the selection", kChooserOpen, 2, 13, 0, {2}},
      {"Enter opens the selection", kChooserOpen, 2, kKeyCharEnter, 0, {2}},
      {"Return without a selection is taken, nothing sent", kChooserOpen, 0, 13, 0, {}},
  };
  for (const Case& c : cases) {
    NumberChooser* chooser = MakeChooser(100, 50, 7, 32, 20, c.doubleClick);
    chooser->Select(c.selected, false);
    // With a double-click command of 0 the key is refused before the selection is looked at; with
    // a command set the key is taken even when nothing is selected.
    EXPECT_EQ(chooser->HandleKey(Key(c.key)), c.result) << c.name;
    EXPECT_EQ(Sent(kChooserOpen), c.opens) << c.name;
    window_.reset();
    for (SInt32 i = 1; i <= items_.GetCount(); ++i) delete items_.GetAt(i);
    items_.RemoveAll(true);
  }
}

TEST_F(ChooserTest, ASelectionOutsideTheViewScrollsJustEnoughToShowItsRow) {
  // 100 x 50: rows of 20, 30 items in 10 rows (content 200).
  NumberChooser* chooser = MakeChooser(100, 50, 30);
  VScrollBar* bar = scroller_->GetVerticalBar();
  ASSERT_EQ(chooser->GetContentHeight(), 200);
  struct Step {
    const char* name;
    SInt32 select, scrollV;
  };
  const Step steps[] = {
      {"row 3 (40..60) ends 10 below the view", 7, 10},
      {"row 1 is above: its top meets the view's top", 2, 0},
      {"row 2 shows whole: no scroll", 5, 0},
      {"row 10 (180..200)", 30, 150},
      {"row 7 (120..140) is above", 19, 120},
  };
  // The steps build on one another, since each starts from the scroll position the last one left.
  // Item 30 ends at 200, so the scroll is 200 - 50 = 150; from there item 19, whose row starts at
  // 120, lies above and pulls the view back to 120.
  for (const Step& s : steps) {
    chooser->Select(s.select, true);
    EXPECT_EQ(chooser->GetScrollV(), s.scrollV) << s.name;
    // The bar has to agree with the view: Select asks for the scroll by message and does not move
    // the view itself.
    EXPECT_EQ(bar->GetValue(), s.scrollV) << s.name;
  }
  // Select sends no command; the scroller took the -988 messages.
  EXPECT_TRUE(owner_->messages.empty());
  // A click is taken in content coordinates: 10 down in the view scrolled
  // to 120 is row 7 (items 19 to 21).
  ClickAt(40, 10);
  EXPECT_EQ(chooser->GetSelected(), 20);
  EXPECT_EQ(Sent(kChooserPick), std::vector<SInt64>{20});
}

TEST_F(ChooserTest, SettingItemsScrollsHomeAndSelectingFirstSendsNothing) {
  NumberChooser* chooser = MakeChooser(100, 50, 30);
  chooser->Select(30, true);
  ASSERT_EQ(chooser->GetScrollV(), 150);
  // The same list is set again, which still scrolls home and drops the old selection before item 1
  // is chosen.
  chooser->SetItemsAndSelectFirst(&items_);
  EXPECT_EQ(chooser->GetSelected(), 1);
  EXPECT_EQ(chooser->GetScrollV(), 0);
  EXPECT_EQ(static_cast<NumberItem*>(chooser->GetSelectedItem())->number, 1);
  EXPECT_TRUE(owner_->messages.empty());
  // selectFirst off: nothing is selected.
  chooser->SetSelectFirst(false);
  chooser->SetItemsAndSelectFirst(&items_);
  EXPECT_EQ(chooser->GetSelected(), 0);
}

TEST_F(ChooserTest, ItemSizeAndWidthChangeTheGridAndTheSteps) {
  NumberChooser* chooser = MakeChooser(100, 50, 30);
  EXPECT_EQ(chooser->GetVerticalLineStep(false), 20);
  EXPECT_EQ(chooser->GetVerticalPageStep(false), 60) << "50 rounded up to whole rows of 20";
  chooser->SetItemSize(50, 25);
  // Items 50 wide leave 2 columns in 100, so 30 items take 15 rows of 25.
  EXPECT_EQ(chooser->GetContentHeight(), 15 * 25);
  // A height of 50 is already two whole rows of 25, so rounding up adds nothing.
  EXPECT_EQ(chooser->GetVerticalPageStep(false), 50);
  // Of the 215, the chooser gets 200, as the next check shows; 200 / 50 makes 4 columns and 30
  // items then need 8 rows.
  scroller_->ResizeTo(215, 50, false);
  EXPECT_EQ(chooser->GetWidth(), 200);
  EXPECT_EQ(chooser->GetContentHeight(), 8 * 25) << "4 columns";
  // A zero size counts as 1 instead of dividing by zero.
  chooser->SetItemSize(0, 0);
  SInt32 rows = 0, columns = 0;
  chooser->GetGridSize(&rows, &columns);
  // With cells 1 wide, the 200 wide view holds 200 columns, so all 30 items fit in one row.
  EXPECT_EQ(columns, 200);
  EXPECT_EQ(rows, 1);
}

TEST_F(ChooserTest, SelectingRedrawsTheOldAndNewCellsAtOnce) {
  NumberChooser* chooser = MakeChooser(100, 50, 7);
  chooser->Select(2, false);
  // The first Select drew item 2 at once, so the record is emptied to leave just the calls of the
  // second. Those come in a fixed order: the old cell unselected, then the new one selected, both
  // with erase.
  chooser->cells.clear();
  chooser->Select(5, false);
  // The painter's origin is the cell's place in the window (the chooser
  // sits at the window's top-left, unscrolled).
  EXPECT_EQ(chooser->cells,
            (std::vector<DrawnCell>{{2, 32, 0, false, true}, {5, 32, 20, true, true}}));
  // Hidden, it only remembers.
  chooser->SetVisible(false);
  chooser->cells.clear();
  chooser->Select(6, false);
  EXPECT_TRUE(chooser->cells.empty());
  EXPECT_EQ(chooser->GetSelected(), 6);
}

// 100 x 50 chooser in a 115 x 50 window, 11 items: item 5 picked by a
// click, then the view scrolled by the Down key to item 11 in row 4.
TEST_F(ChooserTest, TheGridMatchesTheGolden) {
  NumberChooser* chooser = MakeChooser(100, 50, 11);
  ClickAt(40, 30);
  ASSERT_EQ(chooser->GetSelected(), 5);
  // The two keys go from 5 to 8 and then to 11. Item 11 is in the row from 60 to 80, so the 50
  // high view ends up scrolled to 80 - 50 = 30.
  EXPECT_EQ(chooser->HandleKey(Key(kKeyCharDownArrow)), 0);
  EXPECT_EQ(chooser->HandleKey(Key(kKeyCharDownArrow)), 0);
  ASSERT_EQ(chooser->GetSelected(), 11);
  EXPECT_EQ(chooser->GetScrollV(), 30);
  // Invalidated after the last scroll and selection change, so that the image compared shows the
  // final state.
  window_->Invalidate(kInvalNow);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()),
                                                "chooser-grid", kChooserGoldenFolder);
}

}  // namespace chooser_test
