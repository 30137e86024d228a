/*
 * Exercises the chart area's menus inside a started module: loading, command codes, routing,
 * command keys, the bar drawn in the area, the line and colour menu definitions, and the current
 * attributes. The fixture installs the menu hook and opens an editing area; the tests then read
 * the module's globals and the area's state back. The user is scripted by a simulated mouse and a
 * queue of menu choices kept outside the fixture, so both are cleared between tests. Menus put in
 * for tracking carry temporary ids, and several tests check that the permanent ones return.
 */
#include "chart/area/ChartMenus.h"

#include <gtest/gtest.h>

#include <string>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/area/ChartColourMenus.h"
#include "chart/base/ChartDevices.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartObject.h"
#include "framework/ui/PopUpMenus.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Palettes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Menus.h"

namespace chart::area_test {
namespace {

constexpr const char* kMenuGoldens = "chart/area/testdata/golden";
// Top, left, bottom, right: 224 wide and 164 high. SetUp clears a preference bit so that an area
// this small still opens for editing.
constexpr Rect kMenuArea{8, 8, 172, 232};

// Reads the Pascal string by its length byte, so the text needs no terminator and may hold up to
// 255 bytes.
std::string ItemText(MenuRef menu, MenuItemIndex item) {
  Str255 text = {0};
  GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The module started with its menus, as the server installs them.
class ChartMenusTest : public ChartAreaTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp runs, so the hook is already in place when the module starts.
    ChartSelectors().createMenus = &ChartCreateMenus;
    ChartAreaTest::SetUp();
    platform::sim::MenuChoices().clear();
    // Areas smaller than the editing minimum edit all the same.
    if (Globals() != nullptr) Globals()->drawPrefs[0] = UInt8(Globals()->drawPrefs[0] & ~0x10);
  }
  void TearDown() override {
    platform::sim::MenuChoices().clear();
    platform::sim::ResetInputState();
    ChartAreaTest::TearDown();
  }
  // Menus are numbered from 1 and stored from 0: menu 25 is entry 24, and an index of 0 would read
  // before the array.
  MenuRef Menu(SInt16 index) { return Globals()->menus[index - 1]; }
  // An open editing area, current, with its menu state made from the masks.
  ChartAreaHandle OpenArea() {
    const SInt32 reference = Open(kMenuArea);
    gChartGlobals = Globals();
    ChartAreaHandle h = ChartAreaFromReference(reference);
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. Each caller therefore checks the handle again before using it.
    EXPECT_NE(h, nullptr);
    if (h != nullptr) (void)ChartSelectArea(h);
    return h;
  }
};

TEST_F(ChartMenusTest, StartUpLoadsTheTwentyFiveMenusWithTheirRoles) {
  ChartGlobals* g = Globals();
  for (SInt16 i = 1; i <= kChartMenuCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(Menu(i), nullptr);
    EXPECT_EQ(GetMenuID(Menu(i)), i) << "a menu's id is its index";
    // The masks are kept before Undo and the arrange menu are disabled.
    if (i != kChartEditMenu && i != kChartDisabledMenu) {
      EXPECT_EQ(g->menuMasks[i - 1], GetMenuEnabledMask(Menu(i)));
    }
    // Only menus 6, 10 and 18 carry the flag 1; the others must have 0.
    EXPECT_EQ(g->menuFlags[i - 1], i == 6 || i == 10 || i == 18 ? 1 : 0);
  }
  EXPECT_FALSE(IsMenuItemEnabled(Menu(kChartEditMenu), 1)) << "nothing to undo yet";
  // Bit 0 of an enable mask stands for the whole menu and bit n for item n, so 2 is item 1. The
  // kept mask still has Undo enabled although the live item is disabled, which is why the loop
  // above leaves this menu out.
  EXPECT_NE(g->menuMasks[kChartEditMenu - 1] & 2u, 0u);
  EXPECT_TRUE(IsMenuItemEnabled(Menu(kChartEditMenu), 9));
  // Item 0 asks about the menu as a whole, not about one of its rows.
  EXPECT_FALSE(IsMenuItemEnabled(Menu(kChartDisabledMenu), 0));
  EXPECT_EQ(GetMenuDefProc(Menu(kChartLineMenu)), &ChartLineMenuDef);
  EXPECT_EQ(CountMenuItems(Menu(kChartLineMenu)), 6);
  EXPECT_EQ(ItemText(Menu(kChartLineMenu), 2), "1 Point") << "the loaded texts are kept";
  EXPECT_GT(GetMenuHeight(Menu(kChartLineMenu)), 0);
  EXPECT_EQ(g->menuFont, g->appFont);
  EXPECT_EQ(g->menuSize, 9);

  // The font menu lists the families by name, none hidden ("." or "%").
  MenuRef fonts = Menu(kChartFontMenu);
  ASSERT_GT(CountMenuItems(fonts), 0);
  std::string previous;
  for (UInt16 i = 1; i <= CountMenuItems(fonts); ++i) {
    const std::string name = ItemText(fonts, i);
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name[0], '.');
    EXPECT_NE(name[0], '%');
    // Strictly less, so the names must be sorted and free of duplicates. The first name passes
    // because it is compared with the empty string.
    EXPECT_LT(previous, name);
    previous = name;
  }
}

TEST_F(ChartMenusTest, ColourMenusAreTextMenusUpToEightColoursAndGridsAbove) {
  ChartGlobals* g = Globals();
  EXPECT_EQ(g->colorMenuColors, 2);
  EXPECT_EQ(GetMenuDefProc(Menu(kChartFillColourMenu)), nullptr);
  EXPECT_EQ(ItemText(Menu(kChartFillColourMenu), 2), "Red");

  ChartUpdateColorMenus(1000);  // at most 256
  EXPECT_EQ(g->colorMenuColors, 256);
  for (SInt16 index : {kChartTextColourMenu, kChartFillColourMenu, kChartPenColourMenu}) {
    SCOPED_TRACE(index);
    // Above eight colours the menu is drawn by a definition of its own; at eight or fewer the
    // definition is nil and the standard text menu serves. The id must survive the switch between
    // the two.
    EXPECT_EQ(GetMenuDefProc(Menu(index)), &ColourMenuDefinition);
    EXPECT_EQ(GetMenuID(Menu(index)), index);
    EXPECT_EQ(CountMenuItems(Menu(index)), 256);
    EXPECT_EQ(GetMenuWidth(Menu(index)), 166);
    EXPECT_EQ(GetMenuHeight(Menu(index)), 166);
  }
  ChartUpdateColorMenus(16);
  EXPECT_EQ(GetMenuWidth(Menu(kChartPenColourMenu)), 76);
  EXPECT_EQ(GetMenuHeight(Menu(kChartPenColourMenu)), 160);
  ChartUpdateColorMenus(8);
  EXPECT_EQ(GetMenuDefProc(Menu(kChartTextColourMenu)), nullptr);
  EXPECT_EQ(CountMenuItems(Menu(kChartTextColourMenu)), 8);

  // An area's update notices the screen's colours and the menus follow.
  SInt32 ref = Open(kMenuArea);
  // Zero differs from the count of a real screen, so the update has a change to notice.
  g->displayColors = 0;
  (void)Send(kChartAreaUpdate, &ref, kMenuArea);
  EXPECT_NE(g->displayColors, 0);
  EXPECT_EQ(g->colorMenuColors, g->displayColors);
  // Compares two truth values, so the check holds whatever number of colours the test screen has.
  EXPECT_EQ(GetMenuDefProc(Menu(kChartPenColourMenu)) == &ColourMenuDefinition,
            g->displayColors > 8);
}

TEST_F(ChartMenusTest, CommandCodesFollowTheirTables) {
  ChartAreaHandle h = OpenArea();
  ASSERT_NE(h, nullptr);
  struct Case {
    SInt16 menu, item;
    SInt32 code;
  };
  // Apart from menus 1 and 2, a code is (menu - 1) * 1000 + item: menu 13, item 2 gives 12002. The
  // last argument, -7, is a fallback that comes back for 2/9 and 5/2; 5/6 gives 0 instead, so 0
  // and "no code" stay distinct.
  for (const Case& c : {Case{1, 3, 50003}, Case{2, 1, 1001}, Case{2, 3, 1013}, Case{2, 6, 1015},
                        Case{2, 9, -7}, Case{2, 14, 1012}, Case{3, 9, 2009}, Case{5, 1, 4001},
                        Case{5, 6, 0}, Case{5, 2, -7}, Case{13, 2, 12002}, Case{25, 8, 24008}}) {
    SCOPED_TRACE(std::to_string(c.menu) + "/" + std::to_string(c.item));
    EXPECT_EQ(ChartMenuCommandCode(*h, c.menu, c.item, -7), c.code);
  }
}

TEST_F(ChartMenusTest, ItemsRouteToTheirHandlerOrToTheAreasMenuMethod) {
  ChartAreaHandle h = OpenArea();
  ASSERT_NE(h, nullptr);
  ChartArea* area = *h;
  // The valid indexes are 1 to 25, so these are the two nearest misses and a negative one; each
  // must be refused with 3 before any table is read.
  for (SInt16 outside : {SInt16(0), SInt16(26), SInt16(-1)})
    EXPECT_EQ(ChartAreaMenuCommand(h, outside, 1), 3) << outside;
  // The preferences item answers as its cancelled dialog does.
  Globals()->commandSource = 3;
  EXPECT_EQ(ChartAreaMenuCommand(h, kChartEditMenu, 11), 20);

  // With a menu method the user's choice goes to the method (looked up
  // through the host, which has none here), never to the handler.
  area->menuMethod[0] = 6;
  // The method name is a Pascal string: the length 6 goes into byte 0 and the six letters follow
  // without a terminator.
  std::memcpy(area->menuMethod + 1, "OnMenu", 6);
  // Emptied so that a call found afterwards can only come from the command being tested.
  HostCalls().clear();
  EXPECT_EQ(ChartAreaMenuCommand(h, kChartEditMenu, 11), 0);
  EXPECT_FALSE(HostCalls().empty()) << "the method was looked for";
  // A language command running the same item runs the handler.
  Globals()->commandSource = 2;
  EXPECT_EQ(ChartAreaMenuCommand(h, kChartEditMenu, 11), 20);
}

TEST_F(ChartMenusTest, CommandKeysAreFoundOnlyOnEnabledItems) {
  ChartAreaHandle h = OpenArea();
  ASSERT_NE(h, nullptr);
  struct Case {
    UInt16 ch;
    bool found;
    SInt16 menu, item;
  };
  // 'z' is Undo, disabled with nothing to undo: found, but nothing to run.
  for (const Case& c : {Case{'a', true, 3, 9}, Case{'A', true, 3, 9}, Case{'z', true, 0, 0},
                        Case{'g', true, 0, 0}, Case{'q', false, 0, 0}}) {
    SCOPED_TRACE(char(c.ch));
    // Starts at -1 so that an output left unwritten would show. Even a key that isn't found, such
    // as 'q', must set both to 0.
    SInt16 menu = -1, item = -1;
    EXPECT_EQ(ChartFindMenuKey(*h, c.ch, &menu, &item), c.found);
    EXPECT_EQ(menu, c.menu);
    EXPECT_EQ(item, c.item);
  }
}

TEST_F(ChartMenusTest, CommandKeysInAnAreaNeedShift) {
  SInt32 ref = Open(kMenuArea);
  ASSERT_EQ(Area(ref)->mode, kChartAreaEditing);
  (void)Send(kChartAreaSelect, &ref, kMenuArea);
  // Command-A without shift is the host's; with shift the Edit menu's.
  const Sent plain = Send(kChartAreaKeyDown, &ref, kMenuArea, "Chart1", 'a', 0, cmdKey);
  // The answer to an event comes back in its message field; this value hands the key back to the
  // host.
  EXPECT_EQ(plain.event.message, UInt32(kChartAnswerKeyNotUsed));
  const Sent shifted =
      Send(kChartAreaKeyDown, &ref, kMenuArea, "Chart1", 'a', 0, cmdKey | shiftKey);
  EXPECT_NE(shifted.event.message, UInt32(kChartAnswerKeyNotUsed));
}

TEST_F(ChartMenusTest, MenuTreesTakeFreeIdsAndGiveThemBack) {
  ChartAreaHandle h = OpenArea();
  ASSERT_NE(h, nullptr);
  ChartArea* area = *h;
  // Asked before the insertion, so this is the id the root of the tree is about to take.
  const SInt16 first = ChartFreeMenuID(area);
  ChartInsertMenuTree(area, 4);  // the text menu opens menus 8 to 12
  EXPECT_EQ(GetMenuID(Menu(4)), first);
  // Indexed by the menu's own number; it holds the temporary id while the menu is inserted and 0
  // otherwise.
  EXPECT_EQ(area->menuTracking[4], first);
  for (SInt16 sub = 8; sub <= 12; ++sub) {
    SCOPED_TRACE(sub);
    EXPECT_NE(area->menuTracking[sub], 0);
    EXPECT_EQ(GetMenuHandle(area->menuTracking[sub]), Menu(sub));
    UInt16 mark = 0;
    // Items 1 to 5 open menus 8 to 12, hence sub - 7. A hierarchical item names its submenu by id
    // in its mark, so the marks must change along with the ids or the submenus would not be found.
    GetItemMark(Menu(4), MenuItemIndex(sub - 7), &mark);
    EXPECT_EQ(mark, UInt16(area->menuTracking[sub]));
    EXPECT_EQ(ChartMenuIndexFromId(area, area->menuTracking[sub]), sub);
  }
  ChartRemoveMenuTree(area, 4);
  for (SInt16 index : {4, 8, 9, 10, 11, 12}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(area->menuTracking[index], 0);
    EXPECT_EQ(GetMenuID(Menu(index)), index);
  }
  UInt16 mark = 0;
  // Item 3 opens menu 10, so its mark must be back to the permanent id 10 once the temporary one
  // is released.
  GetItemMark(Menu(4), 3, &mark);
  EXPECT_EQ(mark, 10);
  EXPECT_EQ(GetMenuHandle(first), nullptr);
}

TEST_F(ChartMenusTest, TheBarDrawsItsTitlesAndFindsThemByPosition) {
  ChartAreaHandle h = OpenArea();
  ASSERT_NE(h, nullptr);
  ChartArea* area = *h;
  const Rect whole{0, 0, kWindowHeight, kWindowWidth};
  SetPortWindowPort(window_);
  EraseRect(&whole);
  // The text menu disabled for this area: its title is dimmed.
  area->menuStates[4].enabled = 0;
  ChartDrawAreaMenuBar(area);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_), "area-menu-bar",
                                                kMenuGoldens);
  Rect bar;
  ChartAreaMenuBarRect(area, &bar);
  EXPECT_EQ(bar.top, kMenuArea.top + 1);
  const auto& t = area->menuTitleRects;
  // Title rectangles are measured from the bar's left edge, which is why bar.left is added to them
  // below. The first begins one pixel in, and each next one starts where the last ends, leaving no
  // gap between titles.
  EXPECT_EQ(t[0].left, 1);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(t[i].left, t[i - 1].right);
  const SInt16 v = SInt16(bar.top + 3);
  struct Case {
    SInt16 h;
    SInt16 title;
  };
  // Between the left edges of titles 1 and 2: title 1; before title 1's
  // left edge and beyond title 6's right edge: none.
  for (const Case& c :
       {Case{SInt16(bar.left + t[0].left), 1}, Case{SInt16(bar.left + t[1].left - 1), 1},
        Case{SInt16(bar.left), 0}, Case{SInt16(bar.left + t[1].left), 2},
        Case{SInt16(bar.left + t[5].right), 6}, Case{SInt16(bar.left + t[5].right + 1), 0}}) {
    SCOPED_TRACE(c.h);
    EXPECT_EQ(ChartAreaMenuTitleAt(area, Point{v, c.h}), c.title);
  }
}

TEST_F(ChartMenusTest, TrackingTheBarAnswersTheScriptedChoice) {
  ChartAreaHandle h = OpenArea();
  ASSERT_NE(h, nullptr);
  ChartArea* area = *h;
  // The port must be current before LocalToGlobal, which converts through it; the simulated mouse
  // takes global coordinates.
  SetPortWindowPort(window_);
  ChartDrawAreaMenuBar(area);
  Rect bar;
  ChartAreaMenuBarRect(area, &bar);
  // The mouse on title 2 (the Edit menu), the button held.
  Point where{SInt16(bar.top + 3), SInt16(bar.left + area->menuTitleRects[1].left + 2)};
  LocalToGlobal(&where);
  platform::sim::SetMouse(where, true);
  platform::sim::QueueMousePath({{where, true, 0}});
  // Predicts the id the Edit menu will take while it is tracked, since the scripted choice has to
  // name the menu by that id.
  const SInt16 editId = ChartFreeMenuID(area);
  platform::sim::MenuChoices().push_back(SInt32(editId) << 16 | 9);
  // A choice packs the menu into the high 16 bits and the item into the low 16. The answer must
  // carry the permanent menu index in place of the temporary id that was chosen.
  EXPECT_EQ(ChartTrackAreaMenuBar(area), SInt32(kChartEditMenu) << 16 | 9);
  EXPECT_EQ(GetMenuID(Menu(kChartEditMenu)), kChartEditMenu) << "the tree was removed";
  EXPECT_EQ(GetMenuHandle(editId), nullptr);

  // The daemon chooses nothing: nothing runs.
  platform::sim::SetMouse(where, true);
  platform::sim::QueueMousePath({{where, true, 0}});
  EXPECT_EQ(ChartTrackAreaMenuBar(area), 0);
}

// A click at the area's top opens a menu only when the layout left the bar
// its rows; otherwise the strip and the content below keep their clicks.
TEST_F(ChartMenusTest, AClickOnTheBarThroughTheGateOpensItsMenu) {
  for (const bool roomForTheBar : {false, true}) {
    SCOPED_TRACE(roomForTheBar);
    SInt32 ref = Open(kMenuArea);
    ASSERT_EQ(Area(ref)->mode, kChartAreaEditing);
    (void)Send(kChartAreaSelect, &ref, kMenuArea);
    ChartArea* area = Area(ref);
    Rect bar;
    ChartAreaMenuBarRect(area, &bar);
    // Room is made by hand: strip, rulers and corner are emptied and the content starts at the
    // bar's bottom edge. The other round keeps the layout as opened, where the bar has no rows of
    // its own.
    if (roomForTheBar) {
      for (Rect* r : {&area->stripRect, &area->hRulerRect, &area->vRulerRect, &area->cornerRect})
        *r = Rect{0, 0, 0, 0};
      area->contentRect.top = bar.bottom;
    }
    EXPECT_EQ(ChartAreaMenuBarShown(area), roomForTheBar);
    SetPortWindowPort(window_);
    ChartDrawAreaMenuBar(area);  // the titles' edges
    Point where{SInt16(bar.top + 3), SInt16(bar.left + area->menuTitleRects[1].left + 2)};
    Point global = where;
    LocalToGlobal(&global);
    platform::sim::SetMouse(global, true);
    platform::sim::QueueMousePath({{global, true, 0}});
    // A single choice of 0, meaning nothing picked. It serves as a probe: it leaves the queue only
    // if a menu was really tracked.
    platform::sim::MenuChoices().assign({0});
    (void)Send(kChartAreaMouseDown, &ref, kMenuArea, "Chart1", 0, 0, 0x0080, where);
    EXPECT_EQ(platform::sim::MenuChoices().empty(), roomForTheBar) << "the Responder was asked";
    EXPECT_EQ(GetMenuID(Menu(kChartEditMenu)), kChartEditMenu);
    platform::sim::ResetInputState();
  }
}

TEST_F(ChartMenusTest, TheLineMenuFindsEnabledRowsOnly) {
  MenuRef line = Menu(kChartLineMenu);
  const SInt16 row = Globals()->lineMenuRowHeight;
  ASSERT_GT(row, 0);
  const Rect bounds{100, 50, SInt16(100 + 6 * row), SInt16(50 + GetMenuWidth(line))};
  // Disabled so that the point at 100 + 3 * row, the top of the fourth row, must find 0 instead of
  // 4.
  DisableMenuItem(line, 4);
  struct Case {
    SInt16 v;
    MenuItemIndex item;
  };
  // A row includes its top edge but not its bottom one: 100 + row already belongs to item 2, and
  // 100 + 6 * row lies just below the menu.
  for (const Case& c : {Case{100, 1}, Case{SInt16(100 + row), 2}, Case{SInt16(100 + 3 * row), 0},
                        Case{SInt16(100 + 6 * row - 1), 6}, Case{SInt16(100 + 6 * row), 0}}) {
    SCOPED_TRACE(c.v);
    // A menu definition has one SInt16 pointer whose meaning depends on the message. For finding
    // an item it points to this structure, hence the cast.
    MenuTrackingData tracking{};
    Rect r = bounds;
    ChartLineMenuDef(kMenuFindItemMsg, line, &r, Point{c.v, 60},
                     reinterpret_cast<SInt16*>(&tracking));
    EXPECT_EQ(tracking.itemSelected, c.item);
    EXPECT_EQ(tracking.itemUnderMouse, c.item);
  }
}

TEST_F(ChartMenusTest, TheFontGoesDownClassicHierarchicalItems) {
  ChartAreaHandle h = OpenArea();
  ASSERT_NE(h, nullptr);
  // Inserted first, so that the submenus have ids which the item marks can lead to. Menu 10, read
  // below, hangs from item 3.
  ChartInsertMenuTree(*h, 4);
  SetMenuTreeFont(Menu(4), 3, 9);
  SInt16 font = 0;
  UInt16 size = 0;
  (void)GetMenuFont(Menu(10), &font, &size);
  EXPECT_EQ(font, 3);
  EXPECT_EQ(size, 9);
  ChartRemoveMenuTree(*h, 4);
}

// -- The colour menus

TEST(ChartColourGrid, GeometryFollowsTheColourCount) {
  struct Case {
    SInt16 colours, width, height;
  };
  // For 16 colours there are 2 columns of 30 and 8 rows of 15, with gaps of 4 and a margin of 6: 6
  // + 30 + 4 + 30 + 6 = 76 wide and 6 + 8 * 15 + 7 * 4 + 6 = 160 high. Counts served by text menus
  // have no grid and measure 0.
  for (const Case& c : {Case{16, 76, 160}, Case{256, 166, 166}, Case{2, 0, 0}, Case{8, 0, 0}}) {
    SCOPED_TRACE(c.colours);
    const ChartColourGrid g = ChartColourGridFor(c.colours);
    EXPECT_EQ(ChartColourGridWidth(g), c.width);
    EXPECT_EQ(ChartColourGridHeight(g), c.height);
  }
  const ChartColourGrid g16 = ChartColourGridFor(16);
  const Rect menu{10, 20, 170, 96};
  const Rect third = ChartColourCellRect(g16, menu, 3);  // row 1, column 0
  // The menu's top, the margin of 6 and one row step of 19, which is a cell of 15 and a gap of 4.
  EXPECT_EQ(third.top, 10 + 6 + 19);
  EXPECT_EQ(third.left, 20 + 6);
  EXPECT_EQ(third.right - third.left, 30);
  EXPECT_EQ(third.bottom - third.top, 15);
}

TEST_F(ChartMenusTest, ColourItemsAreFoundUnderThePointAndPinnedToTheGrid) {
  ChartUpdateColorMenus(16);
  const Rect menu{10, 20, 170, 96};
  struct Case {
    Point where;
    SInt16 item;
  };
  // Points are vertical first. {16, 60} is 20 + 6 + 34 across, the left edge of column 1, so item
  // 2; {35, 26} is one row step down, so item 3. Points beyond the grid or in its margin are
  // pinned to the nearest end, 1 or 16.
  for (const Case& c : {Case{{0, 0}, 1}, Case{{16, 26}, 1}, Case{{16, 60}, 2}, Case{{35, 26}, 3},
                        Case{{500, 500}, 16}, Case{{169, 95}, 16}}) {
    SCOPED_TRACE(std::to_string(c.where.v) + "," + std::to_string(c.where.h));
    EXPECT_EQ(ColourItemAt(c.where, menu), c.item);
  }
  ChartUpdateColorMenus(256);
  EXPECT_EQ(ColourItemAt(Point{500, 500}, menu), 256);
  // Outside the menu the definition finds nothing.
  MenuTrackingData tracking{};
  Rect r = menu;
  // ColourItemAt would pin this point to item 1, so the definition has to test the menu's
  // rectangle before asking for an item.
  ColourMenuDefinition(kMenuFindItemMsg, Menu(kChartFillColourMenu), &r, Point{5, 5},
                       reinterpret_cast<SInt16*>(&tracking));
  EXPECT_EQ(tracking.itemSelected, 0);
}

TEST_F(ChartMenusTest, AColourMenuDrawsThePaletteAndHilitingTwiceLeavesNoFrame) {
  ChartAreaHandle h = OpenArea();
  ASSERT_NE(h, nullptr);
  ChartUpdateColorMenus(256);
  // A palette of 20 entries: cells past it are black.
  PaletteHandle palette = NewPalette(20);
  ASSERT_NE(palette, nullptr);
  for (SInt16 i = 0; i < 20; ++i) {
    // The factors keep each part within 16 bits: at i = 19 red is 57000 and green 8535, and blue
    // never passes 60000.
    const RGBColor c{UInt16(i * 3000), UInt16(65535 - i * 3000), UInt16((i % 4) * 20000)};
    SetEntryColor(palette, i, &c);
  }
  PaletteHandle saved = Globals()->palette;
  Globals()->palette = palette;
  SetChartColourMenuMark(*h, kChartFillColourMenu, 5);
  EXPECT_EQ(ChartColourMenuMark(*h, kChartFillColourMenu), 5);

  const Rect whole{0, 0, kWindowHeight, kWindowWidth};
  SetPortWindowPort(window_);
  EraseRect(&whole);
  // 166 by 166, the size of the grid for 256 colours.
  Rect menu{4, 4, 170, 170};
  DrawColourMenu(*h, ChartColourMenuMark(*h, kChartFillColourMenu), menu);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_), "colour-menu-256",
                                                kMenuGoldens);
  platform::RGBImage before, after;
  ASSERT_EQ(platform::draw::ReadPortImage(GetWindowPort(window_), &before), noErr);
  // The previous item, 0 for none, and then the item to hilite.
  HiliteMenuItemData hilite{0, 40};
  ColourMenuDefinition(kMenuHiliteItemMsg, Menu(kChartFillColourMenu), &menu, Point{0, 0},
                       reinterpret_cast<SInt16*>(&hilite));
  // The same message again must undo the first, pixel for pixel; a frame simply painted over the
  // cells would remain and make the images differ.
  ColourMenuDefinition(kMenuHiliteItemMsg, Menu(kChartFillColourMenu), &menu, Point{0, 0},
                       reinterpret_cast<SInt16*>(&hilite));
  ASSERT_EQ(platform::draw::ReadPortImage(GetWindowPort(window_), &after), noErr);
  EXPECT_TRUE(before.rgb == after.rgb);

  // Put back before the disposal, so the globals never point to a released palette.
  Globals()->palette = saved;
  DisposePalette(palette);
}

TEST_F(ChartMenusTest, WithNothingSelectedTheCurrentAttributesAreTheDefaults) {
  ChartAreaHandle h = OpenArea();
  ASSERT_NE(h, nullptr);
  ChartArea* area = *h;
  SetAreaSetting32(area, chartset::kCornerRadius, 9 * 1024);
  SetAreaSetting8(area, chartset::kArrowEnds, 3);
  // Stored as the byte 255 and expected back as -1, so the getter must extend the sign.
  SetAreaSetting8(area, chartset::kTextAlignment, UInt8(-1));
  SetAreaSetting16(area, chartset::kTextFont, 4);
  SetAreaSetting16(area, chartset::kTextSize, 14);
  SetAreaSetting16(area, chartset::kTextFace, 2);
  SetAreaSetting32(area, chartset::kTextColor, 0x0000FF);
  // The pen is read, changed and written back whole, so the fields not set here keep their values;
  // the fill below is handled the same way.
  ChartPen pen = AreaDefaultPen(area);
  pen.width = 2048;
  pen.paint.color = 0x00FF00;
  SetAreaDefaultPen(area, pen);
  ChartPaint fill = AreaDefaultFill(area);
  fill.kind = 1;
  fill.color = 0x123456;
  SetAreaDefaultFill(area, fill);

  EXPECT_EQ(CurrentCornerRadius(area), 9 * 1024);
  EXPECT_EQ(CurrentArrowEnds(area), 3);
  EXPECT_EQ(CurrentTextAlignment(area), -1);
  EXPECT_EQ(CurrentLineWidth(area), 2048);
  EXPECT_EQ(CurrentPenColor(area), 0x00FF00);
  // The colour getter and the paint getter must agree, as both answer from the same default pen.
  EXPECT_EQ(CurrentPenPaint(area).color, 0x00FF00);
  EXPECT_EQ(CurrentFillColor(area), 0x123456);
  EXPECT_EQ(CurrentFillPaint(area).kind, 1);
  EXPECT_EQ(CurrentTextFont(area), 4);
  EXPECT_EQ(CurrentTextSize(area), 14);
  EXPECT_EQ(CurrentTextFace(area), 2);
  EXPECT_EQ(CurrentTextColor(area), 0x0000FF);
}

}  // namespace
}  // namespace chart::area_test
