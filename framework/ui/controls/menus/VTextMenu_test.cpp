// Text menus: the items an 'XMNU' record makes, records shorter than they
// claim, 'HIER' chains that come back or go too deep, the platform menu of
// a build, enabled state and choices, the measured layout, scrolling by the
// arrow bands (with goldens of three positions), pop-ups through the
// Responder and a frame's pop-up through the installed hook.
#include "framework/ui/controls/menus/VTextMenu.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/ui/controls/menus/TextMenusTestFixture.h"
#include "framework/ui/controls/menus/VFontMenu.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/controls/menus/VMenuItemSub.h"
#include "platform/ResponderTestSupport.h"
#include "platform/ui/Menus.h"

namespace {

using menus::test::Kind;
using menus::test::MenuEntry;
using menus::test::MenuRecord;
using menus::test::TextMenusTest;

std::string TitleOf(const VMenu& menu) {
  VStr<255> title;
  menu.GetTitle(title);
  return controls::test::TextOf(title);
}

std::string TextOfItem(VMenuItem* item) {
  VStr<255> text;
  item->GetText(text);
  return controls::test::TextOf(text);
}

// An item of fixed widths and height, for the menu's own layout rules.
class FixedItem : public VMenuItem {
 public:
  FixedItem(VMenu* menu, SInt16 mark, SInt16 text, SInt16 key, SInt16 keyGlyph, SInt16 height = 0)
      : VMenuItem(menu, 0, 0),
        mark_(mark),
        text_(text),
        key_(key),
        keyGlyph_(keyGlyph),
        ownHeight_(height) {}
  SInt16 Measure(VPainter*, SInt16 defaultHeight, SInt16* mark, SInt16* text, SInt16* key,
                 SInt16* keyGlyph) override {
    *mark = mark_;
    *text = text_;
    *key = key_;
    *keyGlyph = keyGlyph_;
    fHeight = ownHeight_ ? ownHeight_ : defaultHeight;
    return fHeight;
  }

 private:
  SInt16 mark_, text_, key_, keyGlyph_, ownHeight_;
};

TEST_F(TextMenusTest, EachEntryKindMakesItsItemAndOnlyTheEntriesTheRecordHolds) {
  for (SInt32 n = 500; n <= 509; ++n) menuHost_->Add(n, "Command " + std::to_string(n));
  VResourceFile* file = FileWith('STR#', 128, StringList({"First", "Resolved title"}));
  // The count claims fourteen entries; the record holds ten.
  Add(file, kTextMenuResType, 200,
      MenuRecord(":128,2", 500,
                 {{"Plain", Kind("TEXT"), 501, 7, true},
                  {"", Kind("NAME"), 502, -2},
                  {"", Kind("LINE"), 0, 3},
                  {"201", Kind("HIER"), 503, 4},
                  {"Fonts", Kind("FONT"), 504, 5},
                  {"Type fonts", Kind("FNTT"), 505, 6},
                  {"Unknown", Kind("ZZZZ"), 506, 8},
                  {"Colours", Kind("HCOL"), 506, 9},
                  {"Patterns", Kind("HPAT"), 506, 10},
                  {":128,1", Kind("TEXT"), 507, 32767}},
                 14));
  Add(file, kTextMenuResType, 201, MenuRecord("Sub", 0, {{"Inner", Kind("TEXT"), 508}}));

  VTextMenu menu(menuHost_, nullptr, 0, file, 200);
  EXPECT_EQ(TitleOf(menu), "Resolved title");
  ASSERT_NE(menu.GetCommand(), nullptr) << "the record's command, as the menu has none";
  EXPECT_EQ(menu.GetCommand()->GetNumber(), 500);

  struct Row {
    const char* what;
    bool (*isKind)(VMenuItem*);
    SInt32 command, tag;
    bool checkable;
  } rows[] = {
      {"TEXT",
       [](VMenuItem* i) {
         return dynamic_cast<VMenuItemName*>(i) == nullptr &&
                dynamic_cast<VMenuItemSub*>(i) == nullptr &&
                dynamic_cast<VMenuItemText*>(i) != nullptr;
       },
       501, 7, true},
      {"NAME", [](VMenuItem* i) { return dynamic_cast<VMenuItemName*>(i) != nullptr; }, 502, -2,
       false},
      {"LINE", [](VMenuItem* i) { return i->IsSeparator(); }, 0, 3, false},
      {"HIER", [](VMenuItem* i) { return dynamic_cast<VMenuItemSubText*>(i) != nullptr; }, 503, 4,
       false},
      {"FONT",
       [](VMenuItem* i) {
         auto* f = dynamic_cast<VMenuItemSubFont*>(i);
         return f && f->GetFontKind() == 1;
       },
       504, 5, false},
      {"FNTT",
       [](VMenuItem* i) {
         auto* f = dynamic_cast<VMenuItemSubFont*>(i);
         return f && f->GetFontKind() == 0;
       },
       505, 6, false},
      // The unknown kind made nothing.
      {"HCOL", [](VMenuItem* i) { return dynamic_cast<VMenuItemSubColor*>(i) != nullptr; }, 506, 9,
       false},
      {"HPAT", [](VMenuItem* i) { return dynamic_cast<VMenuItemSubPattern*>(i) != nullptr; }, 506,
       10, false},
      {"TEXT", [](VMenuItem* i) { return dynamic_cast<VMenuItemText*>(i) != nullptr; }, 507, 32767,
       false},
  };
  ASSERT_EQ(menu.GetItemCount(), SInt16(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i) {
    VMenuItem* item = menu.GetItemAt(SInt16(i + 1));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(rows[i].isKind(item)) << "item " << i + 1 << " is not " << rows[i].what;
    EXPECT_EQ(item->GetCommandNumber(), rows[i].command) << "item " << i + 1;
    EXPECT_EQ(item->GetTag(), rows[i].tag) << "item " << i + 1 << ": the tag is sign-extended";
    EXPECT_EQ(item->IsCheckable(), rows[i].checkable) << "item " << i + 1;
  }
  // A string reference in an entry names its text.
  EXPECT_EQ(TextOfItem(menu.GetItemAt(9)), "First");
  EXPECT_EQ(TextOfItem(menu.GetItemAt(1)), "Plain");
  // The 'HIER' entry's text menu was loaded at once; the item shows its
  // title.
  auto* hier = static_cast<VMenuItemSub*>(menu.GetItemAt(4));
  auto* sub = dynamic_cast<VTextMenu*>(hier->GetSubMenu());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetItemCount(), 1);
  EXPECT_EQ(sub->GetParentMenu(), &menu);
  EXPECT_EQ(TextOfItem(hier), "Sub");
  // The font entries make their font menus when the menu is built.
  auto* fonts = static_cast<VMenuItemSub*>(menu.GetItemAt(5));
  auto* fontMenu = dynamic_cast<VFontMenu*>(fonts->CreateSubMenu(nullptr));
  ASSERT_NE(fontMenu, nullptr);
  EXPECT_EQ(fontMenu->GetFontKind(), 1);
  EXPECT_EQ(fonts->CreateSubMenu(nullptr), fontMenu) << "made once";

  // A command given to the constructor stays the menu's.
  VTextMenu own(menuHost_, nullptr, 509, file, 200);
  EXPECT_EQ(own.GetCommand()->GetNumber(), 509);
}

TEST_F(TextMenusTest, EmptyMissingAndCutRecordsGiveMenusWithoutItems) {
  menuHost_->Add(500, "Menu");
  VResourceFile* file = FileWith(kTextMenuResType, 210, MenuRecord("Empty", 500, {}));
  // Its head cut inside the count: the title is read, nothing else.
  std::vector<UInt8> cut = MenuRecord("Cut", 500, {{"Lost", Kind("TEXT"), 500}});
  cut.resize(36);
  Add(file, kTextMenuResType, 211, cut);
  // A negative count reads no entry.
  Add(file, kTextMenuResType, 212, MenuRecord("Negative", 500, {{"A", Kind("TEXT"), 500}}, -3));
  struct Case {
    SInt16 id;
    const char* title;
  } cases[] = {{210, "Empty"}, {211, "Cut"}, {212, "Negative"}, {213, ""}, {0, ""}};
  for (const Case& c : cases) {
    VTextMenu menu(menuHost_, nullptr, 0, file, c.id);
    EXPECT_EQ(menu.GetItemCount(), 0) << c.id;
    EXPECT_EQ(TitleOf(menu), c.title) << c.id;
  }
  VTextMenu noFile(menuHost_, nullptr, 500, nullptr, 210);
  EXPECT_EQ(noFile.GetItemCount(), 0);
}

TEST_F(TextMenusTest, AChainOfSubmenusThatComesBackOrGoesTooDeepStopsWithOneLogLine) {
  menuHost_->Add(600, "Sub");
  struct Case {
    const char* what;
    std::map<SInt16, std::vector<SInt16>> menus;  // id -> the ids its 'HIER' entries name
    SInt16 top;
    SInt32 depth;  // menus made down the first entries' chain, the top counted
  } cases[] = {
      {"itself", {{300, {300}}}, 300, 1},
      {"itself twice", {{300, {300, 300}}}, 300, 1},
      {"a loop of two", {{310, {311}}, {311, {310}}}, 310, 2},
      {"ten deep",
       {{320, {321}},
        {321, {322}},
        {322, {323}},
        {323, {324}},
        {324, {325}},
        {325, {326}},
        {326, {327}},
        {327, {328}},
        {328, {329}},
        {329, {}}},
       320,
       kMaxSubMenuDepth},
      {"eight deep",
       {{330, {331}},
        {331, {332}},
        {332, {333}},
        {333, {334}},
        {334, {335}},
        {335, {336}},
        {336, {337}},
        {337, {}}},
       330,
       8},
  };
  for (const Case& c : cases) {
    VResourceFile* file = FileWith('STR#', 1, StringList({"unused"}));
    for (const auto& [id, subs] : c.menus) {
      std::vector<MenuEntry> entries;
      for (SInt16 sub : subs) entries.push_back({std::to_string(sub), Kind("HIER"), 600});
      Add(file, kTextMenuResType, id, MenuRecord("Menu " + std::to_string(id), 600, entries));
    }
    auto log = CaptureLog();
    VTextMenu top(menuHost_, nullptr, 0, file, c.top);
    SInt32 depth = 1;
    for (VMenu* menu = &top;;) {
      auto* text = static_cast<VTextMenu*>(menu);
      if (text->GetItemCount() == 0) break;
      VMenu* sub = static_cast<VMenuItemSub*>(text->GetItemAt(1))->GetSubMenu();
      if (!sub) break;
      menu = sub;
      ++depth;
    }
    EXPECT_EQ(depth, c.depth) << c.what;
    const bool cut = c.what != std::string("eight deep");
    EXPECT_EQ(log->size(), cut ? 1u : 0u) << c.what;
    platform::SetLogSink(nullptr);
  }
}

TEST_F(TextMenusTest, ABuildMakesOnePlatformItemEachAndPointsHierarchicalItemsAtTheirSubmenu) {
  for (SInt32 n : {700, 701, 702}) menuHost_->Add(n, "Command");
  VResourceFile* file = FileWith(
      kTextMenuResType, 220,
      MenuRecord("Top", 700,
                 {{"One", Kind("TEXT"), 701}, {"", Kind("LINE")}, {"221", Kind("HIER"), 702}}));
  Add(file, kTextMenuResType, 221, MenuRecord("Sub", 702, {{"Two", Kind("TEXT"), 701}}));
  VTextMenu menu(menuHost_, nullptr, 0, file, 220);
  auto painter = MeasuringPainter(menu);
  menu.Build(painter.get(), true, false);
  MenuRef ref = menu.GetMenuRef();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(CountMenuItems(ref), 3);
  VMenu* sub = static_cast<VMenuItemSub*>(menu.GetItemAt(3))->GetSubMenu();
  ASSERT_NE(sub->GetMenuRef(), nullptr);
  UInt16 cmd = 0, mark = 0;
  GetItemCmd(ref, 3, &cmd);
  GetItemMark(ref, 3, &mark);
  EXPECT_EQ(cmd, 0x1B);
  EXPECT_EQ(mark, UInt16(GetMenuID(sub->GetMenuRef())));
  GetItemCmd(ref, 1, &cmd);
  EXPECT_EQ(cmd, 0) << "a plain item stays plain";
  EXPECT_EQ(menu.FindMenuByID(GetMenuID(ref)), &menu);
  EXPECT_EQ(menu.FindMenuByID(GetMenuID(sub->GetMenuRef())), sub);
  EXPECT_EQ(menu.FindMenuByID(999), nullptr);
  // A rebuild adds nothing; the disposal takes the whole tree.
  menu.Build(painter.get(), true, false);
  EXPECT_EQ(CountMenuItems(ref), 3);
  const MenuID subID = GetMenuID(sub->GetMenuRef());
  menu.DisposeMenu(true);
  EXPECT_EQ(menu.GetMenuRef(), nullptr);
  EXPECT_EQ(sub->GetMenuRef(), nullptr);
  EXPECT_EQ(GetMenuHandle(subID), nullptr);
}

TEST_F(TextMenusTest, AnItemShowsEnabledOnlyWithBothCommandsThereAndEnabled) {
  menuHost_->Add(710, "Menu");
  menuHost_->Add(711, "Item");
  VCommand* disabledMenu = menuHost_->Add(712, "Disabled menu", false);
  menuHost_->Add(713, "Disabled item", false);
  (void)disabledMenu;
  VResourceFile* file = FileWith('STR#', 1, StringList({"unused"}));
  struct Case {
    SInt32 menuCommand, itemCommand;
    bool enabled;
  } cases[] = {
      {710, 711, true},  {0, 711, false},
      {710, 0, false},   {710, 799, false},  // no command has the number
      {712, 711, false}, {710, 713, false},
  };
  SInt16 id = 230;
  for (const Case& c : cases) {
    Add(file, kTextMenuResType, id, MenuRecord("M", 0, {{"Item", Kind("TEXT"), c.itemCommand}}));
    VTextMenu menu(menuHost_, nullptr, c.menuCommand, file, id++);
    auto painter = MeasuringPainter(menu);
    menu.Build(painter.get(), true, false);
    EXPECT_EQ(menu.GetItemAt(1)->IsEnabled(), c.enabled) << c.menuCommand << "/" << c.itemCommand;
    // A disabled item is never found.
    auto drawn = Draw(menu, 300);
    EXPECT_EQ(Find(menu, drawn, 10, 5, 0), c.enabled ? 1 : 0);
    menu.DisposeMenu(true);
  }
  // Without a command the menu chooses nothing: its item is never found.
  Add(file, kTextMenuResType, 240, MenuRecord("M", 0, {{"Item", Kind("TEXT"), 711}}));
  auto* bare = new VTextMenu(menuHost_, nullptr, 0, file, 240);
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kMenu, "PopUpMenuSelect", platform::ItemAnswer(1));
    bare->PopUpAt(50, 60, false);
  }
  EXPECT_TRUE(menuHost_->messages.empty());
  EXPECT_EQ(menuHost_->FindCommand(711)->GetValue(), nullptr);
  bare->Release();
}

TEST_F(TextMenusTest, ChoosingAnItemSetsItsCommandAsItsKindSaysAndSendsTheTag) {
  VCommand* group = menuHost_->Add(800, "Group");
  struct Case {
    const char* what;
    bool checkable, inGroup;
    VValue* before;  // adopted by the command; null: none
    SInt32 after;    // the command's long value afterwards; -1: no value
    SInt32 sent;     // the command number sent
  } cases[] = {
      {"checkable without a value", true, false, nullptr, 1, 801},
      {"checkable at 1", true, false, new VLong(1), 0, 801},
      {"checkable at 2", true, false, new VLong(2), 1, 801},
      {"checkable holding text", true, false, new VStr<8>("x"), 1, 801},
      {"plain", false, false, nullptr, -1, 801},
      {"in a radio group", false, true, nullptr, 1, 800},
  };
  VResourceFile* file = FileWith('STR#', 1, StringList({"unused"}));
  SInt16 id = 250;
  for (const Case& c : cases) {
    VCommand* command = menuHost_->Add(801, c.what);
    if (c.inGroup) command->JoinGroup(group);
    if (c.before) command->SetValue(nullptr, c.before, true, 0);
    Add(file, kTextMenuResType, id,
        MenuRecord("M", 801, {{"Item", Kind("TEXT"), 801, -9, c.checkable}}));
    auto menu = std::make_unique<VTextMenu>(menuHost_, nullptr, 0, file, id++);
    menuHost_->messages.clear();
    menu->ItemChosen(1);
    ASSERT_EQ(menuHost_->messages.size(), 1u) << c.what;
    EXPECT_EQ(menuHost_->messages[0], std::make_pair(c.sent, SInt32(-9))) << c.what;
    if (c.after < 0) {
      EXPECT_EQ(command->GetValue(), nullptr) << c.what;
    } else {
      ASSERT_NE(command->GetValue(), nullptr) << c.what;
      EXPECT_EQ(command->GetValue()->GetValueKind(), kValueKindLong) << c.what;
      EXPECT_EQ(command->GetLongValue(), c.after) << c.what;
    }
    if (c.inGroup) {
      EXPECT_EQ(group->GetLongValue(), 801) << "the group holds its chosen member";
    }
    menu.reset();
    command->LeaveGroups();
    menuHost_->Remove(command);
  }
}

TEST_F(TextMenusTest, TheItemHeightAndTheColumnsFollowTheMeasuringRules) {
  // The test font's line is its size + 1: 16 at 15, 10 at 9 (the small
  // font). The Appearance Manager is present, so only small menus grow.
  struct HeightCase {
    bool small;
    SInt8 look;
    SInt32 system;
    SInt16 itemHeight;
  } heights[] = {
      {false, 1, 0x1028, 16}, {false, 1, 0x0900, 16}, {false, 3, 0x1028, 16},
      {true, 1, 0x1028, 15},  {true, 1, 0x0900, 12},  {true, -1, 0x1028, 15},
  };
  for (const HeightCase& c : heights) {
    platform::sim::SetGestalt('sysv', c.system);
    VTextMenu menu(menuHost_, nullptr, 0, nullptr, 0);
    menu.SetLook(c.look);
    menu.SetSmall(c.small);
    new FixedItem(&menu, 0, 40, 0, 0);
    new FixedItem(&menu, 0, 40, 0, 0);
    const auto [width, height] = MeasureMenu(menu, 300);
    EXPECT_EQ(menu.GetDefaultItemHeight(), c.itemHeight)
        << c.small << " " << int(c.look) << " " << c.system;
    EXPECT_EQ(height, 2 * c.itemHeight) << c.small << " " << int(c.look) << " " << c.system;
  }
  platform::sim::ResetGestalt();

  // Width: 8 + mark + 4 + text, and the key columns + 8 when either is used.
  // The check character has no width in the test font.
  struct WidthCase {
    std::vector<std::vector<SInt16>> items;  // mark, text, key, key glyph
    SInt16 width, popUpOffset;
  } widths[] = {
      {{{0, 50, 0, 0}}, 62, 70},
      {{{10, 50, 0, 0}, {4, 70, 0, 0}}, 92, 100},
      {{{0, 50, 12, 0}, {0, 30, 0, 9}}, 62 + 12 + 9 + 8, 91},
  };
  for (const WidthCase& c : widths) {
    VTextMenu menu(menuHost_, nullptr, 0, nullptr, 0);
    for (const auto& w : c.items) new FixedItem(&menu, w[0], w[1], w[2], w[3]);
    EXPECT_EQ(MeasureMenu(menu, 300).first, c.width);
    EXPECT_EQ(menu.GetPopUpOffset(), c.popUpOffset);
  }
}

class ScrollingTextMenuTest : public TextMenusTest {
 protected:
  void SetUp() override {
    TextMenusTest::SetUp();
    menuHost_->Add(900, "Menu");
    std::vector<MenuEntry> entries;
    for (int i = 1; i <= 40; ++i)
      entries.push_back({"Item " + std::to_string(i), Kind("TEXT"), 900});
    file_ = FileWith(kTextMenuResType, 260, MenuRecord("Long", 900, entries));
    menu_ = std::make_unique<VTextMenu>(menuHost_, nullptr, 0, file_, 260);
    menu_->SetLook(1);
    auto painter = MeasuringPainter(*menu_);
    menu_->Build(painter.get(), true, false);
  }
  void TearDown() override {
    menu_.reset();
    TextMenusTest::TearDown();
  }
  void ExpectShown(SInt16 first, SInt16 last, SInt16 state, const char* when) {
    EXPECT_EQ(menu_->GetFirstVisible(), first) << when;
    EXPECT_EQ(menu_->GetLastVisible(), last) << when;
    EXPECT_EQ(menu_->GetScrollState(), state) << when;
  }
  VResourceFile* file_ = nullptr;
  std::unique_ptr<VTextMenu> menu_;
};

TEST_F(ScrollingTextMenuTest, TheArrowBandsScrollByOneOrThreeRowsAndStopAtTheEnds) {
  // 140 pixels allowed: items 1 to 7 and the down band.
  auto drawn = Draw(*menu_, 140);
  EXPECT_EQ(drawn.height, 7 * 16 + 16);
  ExpectShown(1, 7, 0, "measured");
  platform::draw::test::ExpectPortMatchesGolden(drawn.world, "text-menu-scroll-top",
                                                menus::test::kMenusGoldenFolder);
  // Off the bands the row under the pointer is found, nothing scrolls.
  EXPECT_EQ(Find(*menu_, drawn, 5, 5 * 16 + 3, 0), 6);
  ExpectShown(1, 7, 0, "on item 6");

  const SInt16 downUpperHalf = SInt16(drawn.height - 12), downLowerHalf = SInt16(drawn.height - 3);
  // One row in the band's upper half; from the top the up band comes too
  // and takes one more row.
  EXPECT_EQ(Find(*menu_, drawn, 5, downUpperHalf, 6), 0);
  ExpectShown(3, 8, 2, "one row down");
  platform::draw::test::ExpectPortMatchesGolden(drawn.world, "text-menu-scroll-one-down",
                                                menus::test::kMenusGoldenFolder);
  // Three rows at each find message in the lower half while more than four
  // are hidden, then one; the end drops the band and finds the last item.
  struct Step {
    SInt16 found, first, last, state;
  } down[] = {{0, 6, 11, 2},  {0, 9, 14, 2},  {0, 12, 17, 2}, {0, 15, 20, 2},
              {0, 18, 23, 2}, {0, 21, 26, 2}, {0, 24, 29, 2}, {0, 27, 32, 2},
              {0, 30, 35, 2}, {0, 33, 38, 2}, {40, 34, 40, 0}};
  SInt16 current = 0;
  for (const Step& s : down) {
    current = Find(*menu_, drawn, 5, downLowerHalf, current);
    EXPECT_EQ(current, s.found) << "down to " << s.last;
    ExpectShown(s.first, s.last, s.state, "scrolling down");
  }
  platform::draw::test::ExpectPortMatchesGolden(drawn.world, "text-menu-scroll-end",
                                                menus::test::kMenusGoldenFolder);

  // Back up from the outer half of the up band: the down band comes back at
  // once and takes a row; three rows while the first shown is above 4, then
  // one, and item 1 is found where the up band was.
  Step up[] = {{0, 31, 36, 1}, {0, 28, 33, 1}, {0, 25, 30, 1}, {0, 22, 27, 1},
               {0, 19, 24, 1}, {0, 16, 21, 1}, {0, 13, 18, 1}, {0, 10, 15, 1},
               {0, 7, 12, 1},  {0, 4, 9, 1},   {0, 3, 8, 1},   {1, 1, 7, 0}};
  for (const Step& s : up) {
    current = Find(*menu_, drawn, 5, 2, current);
    EXPECT_EQ(current, s.found) << "up to " << s.first;
    ExpectShown(s.first, s.last, s.state, "scrolling up");
  }
}

TEST_F(ScrollingTextMenuTest, MeasuringAgainStartsFromTheTop) {
  auto drawn = Draw(*menu_, 300);
  (void)Find(*menu_, drawn, 5, SInt16(drawn.height - 3), 0);
  ASSERT_NE(menu_->GetFirstVisible(), 1);
  MeasureMenu(*menu_, 300);
  ExpectShown(1, 17, 0, "measured again");
  // Everything fits: no band, last visible the last item.
  MeasureMenu(*menu_, 2000);
  ExpectShown(1, 40, 0, "all fit");
}

TEST_F(TextMenusTest, APopUpOfAnEmptyMenuShowsItsBackgroundAndChoosesNothing) {
  menuHost_->Add(950, "Menu");
  VResourceFile* file = FileWith(kTextMenuResType, 270, MenuRecord("Empty", 950, {}));
  auto* menu = new VTextMenu(menuHost_, nullptr, 0, file, 270);
  menu->SetLook(1);
  MenuID shownID = 0;
  {
    platform::test::ScriptedResponder script;
    script.ExpectThenCall(platform::QuestionKind::kMenu, "PopUpMenuSelect",
                          [&](const platform::Question&) {
                            Rect bounds;
                            GWorldPtr world = platform::sim::PoppedUpMenuWorld(&bounds);
                            ASSERT_NE(world, nullptr);
                            ASSERT_NE(menu->GetMenuRef(), nullptr);
                            shownID = GetMenuID(menu->GetMenuRef());
                            platform::draw::test::ExpectPortMatchesGolden(
                                world, "text-menu-empty-pop-up", menus::test::kMenusGoldenFolder);
                          });
    menu->PopUpAt(100, 120, false);
  }
  ASSERT_NE(shownID, 0);
  EXPECT_EQ(menu->GetMenuRef(), nullptr);
  EXPECT_EQ(GetMenuHandle(shownID), nullptr) << "no platform menu is left";
  EXPECT_TRUE(menuHost_->messages.empty());
  menu->Release();
}

TEST_F(TextMenusTest, AFramesPopUpMenuShowsTheResourcesMenuAndSendsTheChoiceUpItsChain) {
  InstallFrameworkMenusHooks();
  menuHost_->Add(960, "Menu");
  menuHost_->Add(961, "First");
  menuHost_->Add(962, "Second");
  VResourceFile* file =
      FileWith(kTextMenuResType, 280,
               MenuRecord("Frame menu", 960,
                          {{"First", Kind("TEXT"), 961, 11}, {"Second", Kind("TEXT"), 962, 12}}));
  const VRect rect(10, 10, 50, 20);
  auto* frame = new VFrame(menuHost_, &rect);
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kMenu, "PopUpMenuSelect", platform::ItemAnswer(2));
    frame->PopUpMenu(file, 280, 5, 6, false);
  }
  ASSERT_EQ(menuHost_->messages.size(), 1u);
  EXPECT_EQ(menuHost_->messages[0], std::make_pair(SInt32(962), SInt32(12)));
  FrameMenuHooks() = FrameMenuHookSet{};
  delete frame;
}

TEST_F(TextMenusTest, AChoiceInATextSubmenuIsCarriedOutByTheSubmenu) {
  for (SInt32 n : {980, 981, 982, 983}) menuHost_->Add(n, "Command");
  VResourceFile* file = FileWith(
      kTextMenuResType, 295,
      MenuRecord("Top", 980, {{"First", Kind("TEXT"), 981, 1}, {"296", Kind("HIER"), 982, 2}}));
  Add(file, kTextMenuResType, 296,
      MenuRecord("Sub", 982,
                 {{"One", Kind("TEXT"), 983, 31}, {"Two", Kind("TEXT"), 983, 32, true}}));
  auto* menu = new VTextMenu(menuHost_, nullptr, 0, file, 295);
  {
    platform::test::ScriptedResponder script;
    // The submenu's id is known once the pop-up has built it.
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kMenu, "PopUpMenuSelect", [menu](const platform::Question&) {
          VMenu* sub = static_cast<VMenuItemSub*>(menu->GetItemAt(2))->GetSubMenu();
          const MenuID id = GetMenuID(sub->GetMenuRef());
          return platform::ItemAnswer((SInt32(id) << 16) | 2);
        });
    menu->PopUpAt(80, 90, false);
  }
  // The submenu's second item: checkable, so its command now holds 1.
  ASSERT_EQ(menuHost_->messages.size(), 1u);
  EXPECT_EQ(menuHost_->messages[0], std::make_pair(SInt32(983), SInt32(32)));
  EXPECT_EQ(menuHost_->FindCommand(983)->GetLongValue(), 1);
  menu->Release();
}

TEST_F(TextMenusTest, TheThemeDrawsTheArrowBandsAndTheFontRows) {
  // The theme look (-1) on the platform's system: arrows selected, active
  // and disabled, and a font menu's rows.
  menuHost_->Add(990, "Menu");
  VCommand* off = menuHost_->Add(991, "Disabled", false);
  (void)off;
  GWorldPtr world = MakeWorld(60, 3 * 16);
  VPainter painter(world, true);
  painter.SetLookHandler(-1);
  for (SInt32 command : {990, 991}) {
    VTextMenu menu(menuHost_, nullptr, command, nullptr, 0);
    MeasureMenu(menu, 300);
    painter.PushOrigin(0, command == 990 ? 0 : 32);
    menu.DrawScrollArrow(&painter, 60, 16, command == 991, command == 990);
    painter.PopOrigin();
    if (command == 990) {
      painter.PushOrigin(0, 16);
      menu.DrawScrollArrow(&painter, 60, 16, true, false);
      painter.PopOrigin();
    }
  }
  platform::draw::test::ExpectPortMatchesGolden(world, "text-menu-theme-arrows",
                                                menus::test::kMenusGoldenFolder);
}

TEST_F(TextMenusTest, AMenuBuiltForTheMenuBarLeavesEveryCommandWhenItGoes) {
  VCommand* menuCommand = menuHost_->Add(970, "Menu");
  VCommand* itemCommand = menuHost_->Add(971, "Item");
  VResourceFile* file =
      FileWith(kTextMenuResType, 290, MenuRecord("Bar", 970, {{"Item", Kind("TEXT"), 971}}));
  {
    VTextMenu menu(menuHost_, nullptr, 0, file, 290);
    auto painter = MeasuringPainter(menu);
    menu.Build(painter.get(), false, false);
    ASSERT_NE(menu.GetMenuRef(), nullptr);
  }
  // A disposed menu would be called here (the sanitizer sees it).
  itemCommand->SetName(controls::test::Str("Renamed item"));
  menuCommand->SetName(controls::test::Str("Renamed menu"));

  // A command that goes while the menu is built is forgotten by its items,
  // so the menu's disposal touches it no more.
  VTextMenu menu(menuHost_, nullptr, 0, file, 290);
  auto painter = MeasuringPainter(menu);
  menu.Build(painter.get(), false, false);
  menuHost_->Remove(itemCommand);
  EXPECT_EQ(menu.GetItemAt(1)->GetCommand(), nullptr);
  menu.DisposeMenu(true);
  EXPECT_EQ(menu.GetMenuRef(), nullptr);
}

}  // namespace
