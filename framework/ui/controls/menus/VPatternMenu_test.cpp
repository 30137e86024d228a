// Pattern menus: the cells found by point, cell 1's icon of either size,
// choosing (cell 1 sets 1, the pattern held sends nothing), the held cell
// framed (none for the white a new custom menu gets), short and missing
// pattern lists, the submenu item, and the drawn grid as goldens.
#include "framework/ui/controls/menus/VPatternMenu.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/system/VIcon.h"
#include "framework/ui/controls/menus/GridMenusTestFixture.h"
#include "framework/ui/controls/menus/VCustomMenu.h"
#include "framework/ui/controls/menus/VMenuItemSub.h"

namespace pattern_menu_test {

using grid_menus::test::GridMenuTest;

constexpr SInt32 kPatternCommand = 510;
// Look colour 11 frames the held cell.
constexpr SInt32 kHeldFrameColor = 11;

// A 'PAT#' naming `count` patterns and holding `held` of them (each row
// 0x55), plus `tail` bytes of one more.
std::vector<UInt8> Patterns(UInt16 count, size_t held, size_t tail = 0) {
  std::vector<UInt8> bytes = {UInt8(count >> 8), UInt8(count)};
  bytes.resize(2 + held * 8 + tail, 0x55);
  return bytes;
}

class PatternMenuTest : public GridMenuTest {
 protected:
  void SetUp() override {
    GridMenuTest::SetUp();
    command_ = host_->Add(kPatternCommand, "Pattern");
  }
  // Whether the held cell's frame (look colour 11, one pixel outside a
  // normal cell) shows around cell n of the drawn world.
  bool HeldFrameAround(GWorldPtr world, SInt16 cell) {
    VPainter painter(world, true);
    const UInt32 packed = UInt32(painter.GetLookColor(kHeldFrameColor));
    const UInt32 rgb = (packed & 0xFF) << 16 | (packed & 0xFF00) | (packed >> 16 & 0xFF);
    const SInt16 left = SInt16(1 + 2 + (cell - 1) % 6 * 26 - 1);
    const SInt16 top = SInt16(1 + 2 + (cell - 1) / 6 * 18 - 1);
    return PixelRGB(world, SInt16(left + 10), top) == rgb;
  }
  VCommand* command_ = nullptr;
};

// Points from the items' top-left corner, normal and small.
TEST_F(PatternMenuTest, CellsAreFoundByPoint) {
  struct Case {
    bool small;
    SInt16 x, y, item;
  };
  const Case cases[] = {
      {false, 27, 1, 2},     {false, 1, 1, 1},  {false, 1, 19, 7},
      {false, 150, 100, 36}, {false, -2, 5, 0}, {false, 5, 150, 0},
      {true, 18, 1, 2},      {true, 1, 14, 7},  {true, 100, 75, 36},
  };
  for (const Case& c : cases) {
    VPatternMenu menu(host_, kPatternCommand);
    menu.SetSmall(c.small);
    const Rect bounds = Built(menu);
    EXPECT_EQ(bounds.right, c.small ? 105 : 160);
    EXPECT_EQ(bounds.bottom, c.small ? 81 : 112);
    Drawn(menu, bounds);
    EXPECT_EQ(Find(menu, bounds, c.x, c.y), c.item)
        << (c.small ? "small " : "") << c.x << "," << c.y;
  }
}

// Cell 1 shows the application's no-pattern icon, the small one in a small
// menu.
TEST_F(PatternMenuTest, CellOneShowsTheNoPatternIconOfTheMenusSize) {
  for (const bool small : {false, true}) {
    VPatternMenu menu(host_, kPatternCommand);
    menu.SetSmall(small);
    Drawn(menu, Built(menu));
    ASSERT_NE(menu.GetFirstCellIcon(), nullptr);
    EXPECT_EQ(menu.GetFirstCellIcon()->GetResourceId(),
              small ? kPatternMenuSmallNoneIconId : kPatternMenuNoneIconId);
    EXPECT_GT(menu.GetFirstCellIcon()->GetWidth(), 0);
  }
}

// Choosing through a pop-up sets the cell number and sends the command;
// the pattern held again sends nothing. The held cell is framed; the white
// a new custom menu gives its command frames none.
TEST_F(PatternMenuTest, ChoosingSetsTheCellAndTheHeldCellIsFramed) {
  VPatternMenu menu(host_, kPatternCommand);
  platform::sim::MenuChoices().push_back(SInt32(NextMenuId()) << 16 | 1);
  menu.PopUpAt(100, 100, false);
  EXPECT_EQ(command_->GetLongValue(), 1);
  EXPECT_EQ(host_->sent, std::vector<SInt32>{kPatternCommand});
  platform::sim::MenuChoices().push_back(SInt32(NextMenuId()) << 16 | 1);
  menu.PopUpAt(100, 100, false);
  EXPECT_EQ(host_->sent, std::vector<SInt32>{kPatternCommand});

  command_->SetLongValue(nullptr, 8, 0);
  GWorldPtr held = Drawn(menu, Built(menu));
  EXPECT_TRUE(HeldFrameAround(held, 8));
  EXPECT_FALSE(HeldFrameAround(held, 9));
  menu.DisposeMenu(true);

  command_->SetValue(nullptr, nullptr, false, 0);
  GWorldPtr white = Drawn(menu, Built(menu));
  EXPECT_EQ(command_->GetLongValue(), kCustomMenuNoValue);
  for (SInt16 cell = 1; cell <= kPatternMenuCellCount; ++cell) {
    EXPECT_FALSE(HeldFrameAround(white, cell)) << cell;
  }
}

// A list shorter than the grid: the cells past it are neither found nor
// chosen, cut bytes are not read; without the list the menu is inert.
TEST_F(PatternMenuTest, AShortPatternListLeavesTheCellsPastItEmpty) {
  struct Case {
    std::vector<UInt8> bytes;
    SInt16 lastCell;  // 0: no list at all
  };
  const Case cases[] = {
      {Patterns(3, 3), 4},
      {Patterns(36, 3, 5), 4},  // the count says more than the resource holds
      {Patterns(2, 5), 3},      // the count says fewer
  };
  // The menu's background alone: a menu without a list draws no cell.
  UseResources(FileWith('STR ', 1, {0}));
  VPatternMenu empty(host_, kPatternCommand);
  GWorldPtr background = Drawn(empty, Built(empty));
  for (const Case& c : cases) {
    UseResources(FileWith(kPatternMenuPatternsType, kPatternMenuPatternsId, c.bytes));
    VPatternMenu menu(host_, kPatternCommand);
    const Rect bounds = Built(menu);
    ASSERT_TRUE(menu.HasPatterns());
    GWorldPtr world = Drawn(menu, bounds);
    const SInt16 pitch = 26;
    // The first empty cell is not drawn: its frame's pixels are the
    // background's.
    const SInt16 emptyLeft = SInt16(1 + 2 + c.lastCell * pitch);
    for (SInt16 h = emptyLeft; h < emptyLeft + 24; ++h) {
      EXPECT_EQ(PixelRGB(world, h, 3), PixelRGB(background, h, 3)) << c.lastCell + 1 << " at " << h;
    }
    EXPECT_EQ(Find(menu, bounds, SInt16(5 + (c.lastCell - 1) * pitch), 5), c.lastCell);
    EXPECT_EQ(Find(menu, bounds, SInt16(5 + c.lastCell * pitch), 5), 0);
    host_->sent.clear();
    menu.ItemChosen(SInt16(c.lastCell + 1));
    EXPECT_TRUE(host_->sent.empty());
    menu.ItemChosen(c.lastCell);
    EXPECT_EQ(command_->GetLongValue(), c.lastCell);
  }
  UseResources(FileWith('STR ', 1, {0}));
  VPatternMenu bare(host_, kPatternCommand);
  const Rect bounds = Built(bare);
  EXPECT_FALSE(bare.HasPatterns());
  Drawn(bare, bounds);
  EXPECT_EQ(Find(bare, bounds, 5, 5), 0);
  host_->sent.clear();
  bare.ItemChosen(1);
  EXPECT_TRUE(host_->sent.empty());
}

TEST_F(PatternMenuTest, TheSubmenuItemMakesAPatternMenuOnItsCommand) {
  VPatternMenu parent(host_, kPatternCommand);
  host_->Add(511, "Fill");
  const UInt8 text[] = {4, 'F', 'i', 'l', 'l'};
  VMenuItemSubPattern item(&parent, 511, nullptr, text, 0);
  VMenu* sub = item.CreateSubMenu(nullptr);
  ASSERT_NE(dynamic_cast<VPatternMenu*>(sub), nullptr);
  EXPECT_EQ(sub->GetParentMenu(), &parent);
  EXPECT_EQ(item.CreateSubMenu(nullptr), sub);
  VMenuItemSubPattern orphan(&parent, 777, nullptr, text, 0);
  EXPECT_EQ(orphan.CreateSubMenu(nullptr), nullptr);
}

// The grid with cell 3 held and cell 10 hovered, normal and small, in the
// theme drawing.
TEST_F(PatternMenuTest, Goldens) {
  for (const bool small : {false, true}) {
    command_->SetLongValue(nullptr, 3, 0);
    VPatternMenu menu(host_, kPatternCommand);
    menu.SetSmall(small);
    const Rect bounds = Built(menu);
    GWorldPtr world = Drawn(menu, bounds);
    EXPECT_EQ(Find(menu, bounds, small ? 60 : 92, small ? 16 : 22), 10);
    platform::draw::test::ExpectPortMatchesGolden(
        world, small ? "pattern-menu-small" : "pattern-menu", grid_menus::test::kGoldenFolder);
    menu.DisposeMenu(true);
  }
}

}  // namespace pattern_menu_test
