// The framework menu's base: pop-ups through the Responder (the daemon
// chooses nothing; a script chooses an item the definition procedure finds),
// the chosen item carried out by the menu that owns it, the platform menus
// gone after every pop-up, commands joined only by menu-bar menus, custom
// menus' building, and the background in the classic and theme drawings.
#include "framework/ui/controls/VMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/ui/controls/FrameworkMenuDef.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/controls/menus/VCustomMenu.h"
#include "framework/ui/views/PainterKinds.h"
#include "platform/Gestalt.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Menus.h"

namespace menu_test {
namespace {

using controls::test::ControlsTest;
using controls::test::Str;

constexpr const char* kMenuGoldenFolder = "framework/ui/controls/menus/testdata/golden";
constexpr SInt16 kRowHeight = 20;

// A menu of rows 20 high; each row is found as the item number the test
// gives it (its position when none), and may hold a submenu of the same
// kind that is built and disposed with it.
class RowMenu : public VMenu {
 public:
  RowMenu(VFrame* owner, SInt32 command, std::vector<SInt16> rows)
      : VMenu(owner, command), rows_(std::move(rows)) {}
  RowMenu(VMenu* parent, SInt32 command, std::vector<SInt16> rows)
      : VMenu(parent, command), rows_(std::move(rows)) {}
  ~RowMenu() override {
    RowMenu::DisposeMenu(false);
    delete sub;
  }

  void Build(VPainter* painter, bool popUp, bool hierarchical) override {
    ++builds;
    if (fMenuRef) return;
    MenuRef menu = CreatePlatformMenu(popUp, hierarchical);
    if (!menu) return;
    if (!popUp && !hierarchical) JoinCommandMenus();
    for (size_t i = 0; i < rows_.size(); ++i)
      AppendMenu(menu, reinterpret_cast<ConstStr255Param>("\x01V"));
    if (sub) sub->Build(painter, popUp, true);
    if (recordOnBuild)
      (void)SetMenuItemProperty(menu, 0, kFrameworkMenuCreator, kChosenItemTag,
                                sizeof recordOnBuild, &recordOnBuild);
    AttachToPlatformMenu(menu);
    CalcMenuSize(menu);
  }
  void DisposeMenu(bool removeFromMenuList) override {
    if (sub) sub->DisposeMenu(removeFromMenuList);
    VMenu::DisposeMenu(removeFromMenuList);
  }
  VMenu* FindMenuByID(MenuID id) override {
    if (VMenu* found = VMenu::FindMenuByID(id)) return found;
    return sub ? sub->FindMenuByID(id) : nullptr;
  }
  void ItemChosen(SInt16 item) override {
    chosen.push_back(item);
    VMenu::ItemChosen(item);
  }
  void CommandChanged(VCommand*) override { ++changes; }
  void Measure(VPainter*, SInt16* width, SInt16* height) override {
    *width = 100;
    *height = SInt16(rows_.size() * kRowHeight);
  }
  SInt16 FindItem(VPainter*, SInt16, SInt16, SInt16, SInt16 v, SInt16, SInt16* item) override {
    const SInt32 row = v / kRowHeight;
    if (v < 0 || row >= SInt32(rows_.size())) return *item = 0;
    *item = SInt16(row + 1);
    return rows_[size_t(row)] ? rows_[size_t(row)] : *item;
  }
  void GetItemRect(SInt16 item, SInt16* left, SInt16* top, SInt16* width, SInt16* height) override {
    *left = 0;
    *top = SInt16((item - 1) * kRowHeight);
    *width = 100;
    *height = kRowHeight;
  }
  SInt16 GetItemCount() override { return SInt16(rows_.size()); }
  SInt16 GetPopUpOffset() override { return 30; }

  std::vector<SInt16> rows_;
  RowMenu* sub = nullptr;
  SInt16 recordOnBuild = 0;
  std::vector<SInt16> chosen;
  int builds = 0;
  int changes = 0;
};

class MenuTest : public ControlsTest {
 protected:
  void TearDown() override {
    framework::ResetFrameworkMenusForTests();
    platform::sim::ResetMenus();
    ControlsTest::TearDown();
  }
  // Answers with the item of the menu the answer names, once the menu's
  // platform menu exists (the question is asked during the pop-up).
  static void ExpectChoice(platform::test::ScriptedResponder& script, const VMenu* menu,
                           SInt16 item) {
    (void)script;
    platform::sim::ExpectQuestionCall(platform::QuestionKind::kMenu, "", [menu, item](const auto&) {
      return platform::ItemAnswer(
          SInt32(UInt32(UInt16(GetMenuID(menu->GetMenuRef()))) << 16 | UInt16(item)));
    });
  }
};

// What a pop-up carries out: nothing without an answer; the item the
// definition procedure found (its recorded 'VItm' whatever its row); a
// recorded 'VItm' over the chosen item of a queued choice; and, for a menu
// whose owner knows no command of its number, nothing at all. The menu is
// shown each time, and leaves no platform menu behind.
TEST_F(MenuTest, APopUpCarriesOutTheFoundItemAndLeavesNoPlatformMenu) {
  struct Case {
    const char* name;
    SInt32 command;  // 0: a number the owner does not know
    std::vector<SInt16> rows;
    enum { kDaemon, kScript, kQueued } answer;
    SInt16 answeredItem;
    SInt16 recorded;  // 'VItm' put on the platform menu when it is built
    std::vector<SInt16> chosen;
    SInt32 value;  // the command's value after, -1 for none
  } cases[] = {
      {"daemon", 500, {0, 0, 0}, Case::kDaemon, 0, 0, {}, -1},
      {"scripted row 2", 500, {0, 0, 0}, Case::kScript, 2, 0, {2}, 2},
      {"row 2 found as item 7", 500, {3, 7, 9}, Case::kScript, 2, 0, {7}, 7},
      {"queued item 2, 'VItm' 7", 500, {0, 0, 0}, Case::kQueued, 2, 7, {7}, 7},
      {"queued item 2", 500, {0, 0, 0}, Case::kQueued, 2, 0, {2}, 2},
      {"no such command", 0, {0, 0, 0}, Case::kScript, 2, 0, {2}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_->commands.clear();
    host_->sent.clear();
    VCommand* command = host_->Add(500, "Pick");
    RowMenu menu(host_, c.command ? c.command : 999, c.rows);
    menu.recordOnBuild = c.recorded;
    (void)GetMenuHandle(1);  // the menu list, made on first use, is a menu too
    const SInt32 liveBefore = platform::sim::LiveMenuCount();
    bool shown = false;
    Rect bounds{};
    {
      platform::test::ScriptedResponder script;
      if (c.answer == Case::kScript) {
        platform::sim::ExpectQuestionCall(
            platform::QuestionKind::kMenu, "", [&](const platform::Question&) {
              shown = platform::sim::PoppedUpMenuWorld(&bounds) != nullptr;
              const UInt16 id = UInt16(GetMenuID(menu.GetMenuRef()));
              return platform::ItemAnswer(SInt32(UInt32(id) << 16 | UInt16(c.answeredItem)));
            });
      } else if (c.answer == Case::kQueued) {
        // The id the menu will take: the first free one.
        MenuID id = 1;
        while (GetMenuHandle(id)) ++id;
        platform::sim::MenuChoices().push_back(SInt32(id) << 16 | c.answeredItem);
        shown = true;
      } else {
        platform::sim::ExpectQuestionCall(platform::QuestionKind::kMenu, "",
                                          [&](const platform::Question& q) {
                                            shown = true;
                                            return platform::PolicyAnswer(q);
                                          });
      }
      // Shifted left by the menu's offset: the menu's left edge at 170.
      menu.PopUpAt(200, 150, c.answer == Case::kScript);
    }
    EXPECT_TRUE(shown);
    if (c.answer == Case::kScript) {
      EXPECT_EQ(bounds.left, 170);
      EXPECT_EQ(bounds.top, 150);
    }
    EXPECT_EQ(menu.chosen, c.chosen);
    EXPECT_EQ(menu.GetMenuRef(), nullptr);
    EXPECT_EQ(platform::sim::LiveMenuCount(), liveBefore);
    EXPECT_EQ(command->IsValueNull() ? -1 : command->GetLongValue(), c.value);
    EXPECT_EQ(host_->sent, c.value >= 0 ? std::vector<SInt32>{500} : std::vector<SInt32>{});
    EXPECT_EQ(LastTrackedMenu(), nullptr);
  }
}

// A choice in a submenu is found through the top menu and carried out by
// the submenu under its own command; a second pop-up builds both again.
TEST_F(MenuTest, AChoiceInASubmenuIsTheSubmenusOwn) {
  VCommand* top = host_->Add(500, "Top");
  VCommand* inner = host_->Add(501, "Inner");
  RowMenu menu(host_, 500, {0, 0});
  menu.sub = new RowMenu(&menu, 501, {0, 0, 0});
  EXPECT_EQ(menu.sub->GetCommand(), inner);
  (void)GetMenuHandle(1);  // the menu list, made on first use, is a menu too
  const SInt32 liveBefore = platform::sim::LiveMenuCount();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    {
      platform::test::ScriptedResponder script;
      ExpectChoice(script, menu.sub, 3);
      menu.PopUpAt(200, 150, false);
    }
    EXPECT_EQ(menu.builds, round);
    EXPECT_EQ(menu.sub->builds, round);
    EXPECT_TRUE(menu.chosen.empty());
    EXPECT_EQ(menu.sub->chosen, std::vector<SInt16>(size_t(round), 3));
    EXPECT_EQ(menu.GetMenuRef(), nullptr);
    EXPECT_EQ(menu.sub->GetMenuRef(), nullptr);
    EXPECT_EQ(platform::sim::LiveMenuCount(), liveBefore);
  }
  EXPECT_TRUE(top->IsValueNull());
  EXPECT_EQ(inner->GetLongValue(), 3);
  EXPECT_EQ(host_->sent, (std::vector<SInt32>{501, 501}));
}

// A shared menu outlives the frame that made it: the frame clears itself as
// owner, and a choice then changes the command it holds but sends nothing.
TEST_F(MenuTest, ASharedMenuWithoutItsOwnerFrameSendsNothing) {
  VCommand* command = host_->Add(500, "Pick");
  auto* menu = new RowMenu(host_, 500, {0, 0});
  menu->Retain();  // a copy's reference
  EXPECT_EQ(menu->GetRefCount(), 2);
  menu->Release();  // the source goes
  menu->SetOwnerFrame(nullptr);
  {
    platform::test::ScriptedResponder script;
    ExpectChoice(script, menu, 1);
    menu->PopUpAt(10, 10, false);
  }
  EXPECT_EQ(command->GetLongValue(), 1);
  EXPECT_TRUE(host_->sent.empty());
  EXPECT_EQ(menu->FindShortcut(500), nullptr);
  EXPECT_EQ(menu->GetPainter(), nullptr);
  menu->Release();
}

// Only a menu built for the menu bar joins its command's menus, and it
// leaves them when disposed or destroyed: a command changed afterwards
// calls no menu.
TEST_F(MenuTest, OnlyMenuBarMenusHearTheirCommandAndNotAfterTheyGo) {
  VCommand* command = host_->Add(500, "Pick");
  GWorldPtr world = MakeWorld(20, 20);
  VOffscreenPainter painter(20, 20, 32);
  {
    RowMenu popUp(host_, 500, {0});
    popUp.Build(&painter, true, false);
    command->SetName(Str("Renamed"));
    EXPECT_EQ(popUp.changes, 0);
    popUp.DisposeMenu(true);

    RowMenu bar(host_, 500, {0});
    bar.Build(&painter, false, false);
    ASSERT_NE(bar.GetMenuRef(), nullptr);
    EXPECT_EQ(GetMenuHandle(GetMenuID(bar.GetMenuRef())), bar.GetMenuRef());
    command->SetName(Str("Again"));
    EXPECT_EQ(bar.changes, 1);
    bar.DisposeMenu(true);
    command->SetName(Str("Once more"));
    EXPECT_EQ(bar.changes, 1);
    bar.Build(&painter, false, false);
    command->SetName(Str("Bound again"));
    EXPECT_EQ(bar.changes, 2);
    // Destroyed while bound.
  }
  command->SetName(Str("After"));
  command->SetLongValue(nullptr, 4, 1);
  {
    // A pop-up never joined its command, so the command can go without
    // telling it; the menu going afterwards must not reach the command.
    RowMenu popUp(host_, 500, {0});
    popUp.Build(&painter, true, false);
    popUp.DisposeMenu(true);
    host_->Remove(command);
  }
  DisposeGWorld(world);
}

class CountingCustomMenu : public VCustomMenu {
 public:
  using VCustomMenu::VCustomMenu;
  ~CountingCustomMenu() override { CountingCustomMenu::DisposeMenu(false); }
  void LoadContent() override { ++loads; }
  void ReleaseContent() override { ++releases; }
  int loads = 0, releases = 0;
};

// A custom menu builds nothing without a command; a value that is not a
// long becomes packed white; its id is the first the Menu Manager does not
// know, past the shell's menu bars and hierarchical menus.
TEST_F(MenuTest, ACustomMenuBuildsOnlyWithACommandAndTakesTheFirstFreeId) {
  for (MenuID taken : {1, 2, 3}) {
    MenuRef shell = NewMenu(taken, reinterpret_cast<ConstStr255Param>("\x05Shell"));
    InsertMenu(shell, taken == 3 ? -1 : 0);
    DisposeMenu(shell);
  }
  VOffscreenPainter painter(20, 20, 32);
  {
    CountingCustomMenu none(host_, 999);
    none.Build(&painter, true, false);
    EXPECT_EQ(none.GetMenuRef(), nullptr);
    EXPECT_EQ(none.loads, 0);
    EXPECT_TRUE(none.IsCustomMenu());
  }
  enum Held { kNone, kText, kLong };
  struct Case {
    Held held;
    SInt32 after;
  } cases[] = {
      {kNone, 0x00FFFFFF},
      {kText, 0x00FFFFFF},
      {kLong, 0x00123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.held));
    host_->commands.clear();
    VCommand* command = host_->Add(500, "Colour");
    if (c.held == kText) command->SetStringValue(nullptr, Str("red"), 0);
    if (c.held == kLong) command->SetLongValue(nullptr, 0x00123456, 0);
    CountingCustomMenu menu(host_, 500);
    menu.Build(&painter, true, false);
    ASSERT_NE(menu.GetMenuRef(), nullptr);
    EXPECT_EQ(GetMenuID(menu.GetMenuRef()), 4);
    EXPECT_EQ(GetMenuObject(menu.GetMenuRef()), &menu);
    EXPECT_EQ(command->GetLongValue(), c.after);
    EXPECT_EQ(menu.loads, 1);
    menu.Build(&painter, true, false);
    EXPECT_EQ(menu.loads, 1) << "built once";
    menu.DisposeMenu(true);
    EXPECT_EQ(menu.releases, 1);
    EXPECT_EQ(menu.GetMenuRef(), nullptr);
    EXPECT_EQ(GetMenuHandle(4), nullptr);
  }
}

// The background: the theme's menu background (pop-up kind when small) for
// looks -1, 4 and 5 on a system of 0x1000 or later, else colour 33 with
// edges of colours 0 (left, top) and 42 (right, bottom). Rows: the looks on
// a theme system, the same on an older one, then the small forms of the
// theme looks on both.
class MenuBackgroundTest : public MenuTest {
 protected:
  void BeforeWindow() override { StartWithLooks(); }
};

TEST_F(MenuBackgroundTest, ClassicAndThemeBackgroundsPerLookAndSystem) {
  constexpr SInt16 kCellWidth = 30, kCellHeight = 24;
  const std::vector<SInt8> looks = {-1, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<SInt8> themeLooks = {-1, 4, 5};
  struct Row {
    SInt32 system;
    const std::vector<SInt8>* looks;
    bool small;
  } rows[] = {
      {0x1028, &looks, false},
      {0x0FFF, &looks, false},
      {0x1028, &themeLooks, true},
      {0x0FFF, &themeLooks, true},
  };
  GWorldPtr world = MakeWorld(kCellWidth * 8 + 4, kCellHeight * 4 + 4);
  VScreenPainter painter(world);
  SInt32 top = 2;
  for (const Row& row : rows) {
    platform::sim::SetGestalt('sysv', row.system);
    SInt32 left = 2;
    for (SInt8 look : *row.looks) {
      RowMenu menu(host_, 0, {});
      menu.SetLook(look);
      menu.SetSmall(row.small);
      painter.SetLookHandler(look);
      painter.PushOrigin(left, top);
      menu.DrawBackground(&painter, kCellWidth - 4, kCellHeight - 4);
      painter.PopOrigin();
      left += kCellWidth;
    }
    top += kCellHeight;
  }
  platform::draw::test::ExpectPortMatchesGolden(world, "menu-backgrounds", kMenuGoldenFolder);
  DisposeGWorld(world);
}

}  // namespace
}  // namespace menu_test
