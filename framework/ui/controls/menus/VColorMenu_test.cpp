// Colour menus: the shipped palette, the cells and text rows found by point
// (the band and the margins never an item), the sizes with text rows,
// choosing (a colour already held sends nothing), the hover frame drawn
// and undrawn by exclusive or, short and missing palettes, the submenu
// item, and the drawn grid as goldens.
#include "framework/ui/controls/menus/VColorMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/ui/controls/menus/GridMenusTestFixture.h"
#include "framework/ui/controls/menus/VMenuItemSub.h"
#include "platform/draw/StandardColors.h"

namespace color_menu_test {

using controls::test::Str;
using grid_menus::test::GridMenuTest;

constexpr SInt32 kColorCommand = 500;

PainterColor PackedOf(const RGBColor& c) {
  return PainterColor(UInt32(c.red >> 8) | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8) << 16);
}

// The 0xRRGGBB of a packed colour, as pixels are read.
UInt32 RGBOf(PainterColor packed) {
  const UInt32 p = UInt32(packed);
  return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
}

// A 'pltt' of the colours (16-bit red, green, blue per entry), and `tail`
// bytes of a further entry cut short.
std::vector<UInt8> Palette(const std::vector<RGBColor>& colors, size_t tail = 0) {
  std::vector<UInt8> bytes(16, 0);
  bytes[1] = UInt8(colors.size());
  for (const RGBColor& c : colors) {
    for (UInt16 channel : {c.red, c.green, c.blue}) {
      bytes.push_back(UInt8(channel >> 8));
      bytes.push_back(UInt8(channel));
    }
    bytes.resize(bytes.size() + 10, 0);
  }
  bytes.resize(bytes.size() + tail, 0xFF);
  return bytes;
}

class ColorMenuTest : public GridMenuTest {
 protected:
  void SetUp() override {
    GridMenuTest::SetUp();
    command_ = host_->Add(kColorCommand, "Colour");
  }
  VCommand* command_ = nullptr;
};

// The application's palette is the standard 8-bit table, cell n showing
// entry n - 1; the menu holds it only while built.
TEST_F(ColorMenuTest, TheShippedPaletteIsTheStandardTableWhileTheMenuIsBuilt) {
  VColorMenu menu(host_, kColorCommand);
  EXPECT_FALSE(menu.HasPalette());
  Built(menu);
  ASSERT_TRUE(menu.HasPalette());
  for (SInt16 cell = 1; cell <= kColorMenuCellCount; ++cell) {
    EXPECT_EQ(menu.GetCellColor(cell), PackedOf(platform::draw::StandardColor(8, UInt32(cell - 1))))
        << cell;
  }
  EXPECT_EQ(menu.GetCellColor(257), kNoPainterColor);
  menu.DisposeMenu(true);
  EXPECT_FALSE(menu.HasPalette());
  EXPECT_EQ(menu.GetMenuRef(), nullptr);
}

// Points from the items' top-left corner, normal and small: the cells, the
// margins and the bottom band, which is never an item.
TEST_F(ColorMenuTest, CellsAreFoundByPointAndTheBandIsNoItem) {
  struct Case {
    bool small;
    SInt16 x, y, item;
  };
  const Case cases[] = {
      {false, 11, 1, 2},   {false, 1, 11, 17},  {false, 5, 5, 1},      {false, 155, 155, 256},
      {false, 50, 170, 0}, {false, 50, 185, 0}, {false, 163, 5, 0},    {false, 5, -1, 0},
      {true, 8, 1, 2},     {true, 1, 8, 17},    {true, 108, 108, 256}, {true, 40, 120, 0},
  };
  for (const Case& c : cases) {
    VColorMenu menu(host_, kColorCommand);
    menu.SetSmall(c.small);
    const Rect bounds = Built(menu);
    // The table's sizes and the frame the platform menu adds.
    EXPECT_EQ(bounds.right, c.small ? 115 : 164);
    EXPECT_EQ(bounds.bottom, c.small ? 133 : 196);
    Drawn(menu, bounds);
    EXPECT_EQ(Find(menu, bounds, c.x, c.y), c.item)
        << (c.small ? "small " : "") << c.x << "," << c.y;
  }
}

// The command's target adds a row per text under the band: item 256 + i,
// which holds i | 0xFF000000 when chosen.
TEST_F(ColorMenuTest, TextRowsOfTheTargetGrowTheMenuAndChooseTheirIndex) {
  auto* texts = new VArrayString(0);
  for (const char* text : {"Automatic", "Transparent"}) {
    auto* string = new VStr<255>(Str(text));
    texts->AppendStringObject(string, false);
  }
  command_->SetTarget(texts, false);
  VColorMenu menu(host_, kColorCommand);
  const Rect bounds = Built(menu);
  const SInt32 row = menu.GetExtraRowHeight();
  EXPECT_GT(row, 2);
  EXPECT_EQ(menu.GetExtraCount(), 2);
  EXPECT_EQ(bounds.bottom - 2, 194 + 2 * row + 1 + 1);
  Drawn(menu, bounds);
  // The rows begin under the band (16 cells, 18 gaps, the 32-pixel band).
  const SInt16 firstRow = 16 * 8 + 18 * 2 + 32;
  EXPECT_EQ(Find(menu, bounds, 40, SInt16(firstRow + 5)), 257);
  EXPECT_EQ(Find(menu, bounds, 40, SInt16(firstRow + row + 5)), 258);
  // The band above the rows is still no item.
  EXPECT_EQ(Find(menu, bounds, 40, SInt16(firstRow - 20)), 0);
  menu.ItemChosen(257);
  EXPECT_EQ(UInt32(command_->GetLongValue()), 0xFF000001u);
  EXPECT_EQ(host_->sent, std::vector<SInt32>{kColorCommand});
}

// Choosing through a pop-up: the answer names the cell, the menu sets the
// colour and sends its command; choosing the colour held sends nothing.
TEST_F(ColorMenuTest, ChoosingSetsTheCellsColourUnlessItIsHeldAlready) {
  VColorMenu menu(host_, kColorCommand);
  platform::sim::MenuChoices().push_back(SInt32(NextMenuId()) << 16 | 20);
  menu.PopUpAt(100, 100, false);
  EXPECT_EQ(command_->GetLongValue(), PackedOf(platform::draw::StandardColor(8, 19)));
  EXPECT_EQ(host_->sent, std::vector<SInt32>{kColorCommand});
  EXPECT_EQ(menu.GetMenuRef(), nullptr);

  platform::sim::MenuChoices().push_back(SInt32(NextMenuId()) << 16 | 20);
  menu.PopUpAt(100, 100, false);
  EXPECT_EQ(host_->sent, std::vector<SInt32>{kColorCommand}) << "the same colour again";

  // A value that is no long is replaced by white when the menu is built.
  command_->SetStringValue(nullptr, Str("red"), 0);
  Built(menu);
  EXPECT_EQ(command_->GetLongValue(), kCustomMenuNoValue);
}

// A menu without a command is never built, and nothing is chosen in it.
TEST_F(ColorMenuTest, AMenuWithoutACommandIsInert) {
  VColorMenu menu(host_, 9999);
  menu.Build(nullptr, true, false);
  EXPECT_EQ(menu.GetMenuRef(), nullptr);
  menu.ItemChosen(3);
  EXPECT_TRUE(host_->sent.empty());
}

// A palette of fewer entries than cells: the cells past it are not drawn,
// not found and not chosen; a resource cut inside an entry reads only the
// whole ones; a missing palette leaves the menu inert.
TEST_F(ColorMenuTest, AShortPaletteLeavesTheCellsPastItEmpty) {
  const std::vector<RGBColor> three = {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}};
  UseResources(FileWith(kColorMenuPaletteType, kColorMenuPaletteId, Palette(three, 9)));
  VColorMenu menu(host_, kColorCommand);
  const Rect bounds = Built(menu);
  EXPECT_EQ(menu.GetCellColor(3), PainterColor(0xFF0000));
  EXPECT_EQ(menu.GetCellColor(4), kNoPainterColor);
  GWorldPtr world = Drawn(menu, bounds);
  EXPECT_EQ(PixelRGB(world, 1 + 2 + 2 * 10 + 3, 1 + 2 + 3), 0x0000FFu) << "cell 3, blue";
  EXPECT_EQ(PixelRGB(world, 1 + 2 + 3 * 10 + 3, 1 + 2 + 3), PixelRGB(world, 1 + 2 + 8, 1 + 2 + 3))
      << "cell 4 shows the background, as the gap beside cell 1";
  EXPECT_EQ(Find(menu, bounds, 25, 5), 3);
  EXPECT_EQ(Find(menu, bounds, 35, 5), 0);
  menu.ItemChosen(4);
  EXPECT_TRUE(host_->sent.empty());
  menu.ItemChosen(2);
  EXPECT_EQ(command_->GetLongValue(), PainterColor(0x00FF00));
  menu.DisposeMenu(true);

  UseResources(FileWith('STR ', 1, {0}));
  VColorMenu bare(host_, kColorCommand);
  const Rect none = Built(bare);
  EXPECT_FALSE(bare.HasPalette());
  Drawn(bare, none);
  EXPECT_EQ(Find(bare, none, 11, 1), 0);
  bare.ItemChosen(2);
  EXPECT_EQ(host_->sent, std::vector<SInt32>{kColorCommand});
}

// Hovering frames the cell by exclusive or and shows its colour in the
// band's right half; hovering away undraws the frame, leaving the grid's
// pixels as they were drawn.
TEST_F(ColorMenuTest, TheHoverFrameIsUndrawnByExclusiveOr) {
  VColorMenu menu(host_, kColorCommand);
  const Rect bounds = Built(menu);
  GWorldPtr world = Drawn(menu, bounds);
  const auto grid = [&] {
    std::vector<UInt32> pixels;
    for (SInt16 v = 0; v < 163; ++v)
      for (SInt16 h = 0; h < bounds.right; ++h) pixels.push_back(PixelRGB(world, h, v));
    return pixels;
  };
  const std::vector<UInt32> plain = grid();
  ASSERT_EQ(Find(menu, bounds, 11 + 10 * 5, 1 + 10 * 3), 2 + 5 + 16 * 3);
  EXPECT_NE(grid(), plain);
  // The band's right half shows the hovered colour.
  EXPECT_EQ(PixelRGB(world, 1 + 8 * 8 + 9 * 2 + 10, 1 + 162 + 10),
            RGBOf(PackedOf(platform::draw::StandardColor(8, 54))));
  EXPECT_EQ(Find(menu, bounds, 50, 175, 55), 0);
  EXPECT_EQ(grid(), plain);
}

// The submenu item makes a colour menu on its command once; without a
// command, none.
TEST_F(ColorMenuTest, TheSubmenuItemMakesAColourMenuOnItsCommand) {
  VColorMenu parent(host_, kColorCommand);
  host_->Add(501, "Line colour");
  const UInt8 text[] = {4, 'L', 'i', 'n', 'e'};
  VMenuItemSubColor item(&parent, 501, nullptr, text, 0);
  VMenu* sub = item.CreateSubMenu(nullptr);
  ASSERT_NE(dynamic_cast<VColorMenu*>(sub), nullptr);
  EXPECT_EQ(sub->GetParentMenu(), &parent);
  EXPECT_EQ(sub->GetCommand(), host_->FindCommand(501));
  EXPECT_EQ(item.CreateSubMenu(nullptr), sub);
  VMenuItemSubColor orphan(&parent, 777, nullptr, text, 0);
  EXPECT_EQ(orphan.CreateSubMenu(nullptr), nullptr);
}

// The grid with the held colour framed and a hovered cell, normal and
// small, in the classic and the theme drawing.
TEST_F(ColorMenuTest, Goldens) {
  struct Case {
    bool small;
    SInt32 system;
    const char* name;
  };
  for (const Case& c :
       {Case{false, 0x1028, "color-menu-theme"}, Case{true, 0x1028, "color-menu-small-theme"},
        Case{false, 0x0900, "color-menu-classic"}}) {
    platform::sim::SetGestalt('sysv', c.system);
    command_->SetLongValue(nullptr, PackedOf(platform::draw::StandardColor(8, 35)), 0);
    VColorMenu menu(host_, kColorCommand);
    menu.SetSmall(c.small);
    const Rect bounds = Built(menu);
    GWorldPtr world = Drawn(menu, bounds);
    const SInt16 pitch = c.small ? 7 : 10;
    Find(menu, bounds, SInt16(3 + pitch * 9), SInt16(3 + pitch * 6));
    platform::draw::test::ExpectPortMatchesGolden(world, c.name, grid_menus::test::kGoldenFolder);
    menu.DisposeMenu(true);
  }
}

}  // namespace color_menu_test
