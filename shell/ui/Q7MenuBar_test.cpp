/*
 * Checks menu bars from the numbering of standard items up to the bar each process owns. The
 * fixture builds an 11-item edit menu and a 9-item menu 400 and publishes them through the globals
 * ApplicationMenuBar and StandardMenus, which the lookups by position or code depend on. Tests
 * that need a free hand make a second bar on the stack and insert their own menus. The last test
 * adds processes and a window, so that the bar on screen and the caller's own bar differ.
 */
#include "shell/ui/Q7MenuBar.h"

#include <cstring>
#include <string>

#include "shell/ui/WindowTestSupport.h"

namespace shell::test {
namespace {

// Builds a length-prefixed string: the count goes in byte 0 and the characters follow without a
// terminator. Eight buffers are used in turn, so a result stays valid only until the eighth later
// call, and the text must fit in 255 characters.
const unsigned char* P(const char* s) {
  static unsigned char buf[8][256];
  static int next = 0;
  unsigned char* out = buf[next++ % 8];
  out[0] = static_cast<unsigned char>(std::strlen(s));
  std::memcpy(out + 1, s, out[0]);
  return out;
}

MenuRef MenuWithItems(MenuID id, int items) {
  MenuRef m = NewMenu(id, P("M"));
  for (int i = 0; i < items; ++i) AppendMenuItemText(m, P("item"));
  return m;
}

class Q7MenuBarTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    appBar_ = new VQ7MenuBar(0);
    edit_ = MenuWithItems(kEditMenuID, 11);
    // Position 0 appends the menu at the end of the bar.
    appBar_->InsertSubmenu(edit_, 0);
    ApplicationMenuBar = appBar_;
    file_ = MenuWithItems(400, 9);
    StandardMenus[0] = file_;
  }
  void TearDown() override {
    // The globals are cleared first, so that they never point at menus already released.
    ApplicationMenuBar = nullptr;
    StandardMenus[0] = nullptr;
    ReleaseMenu(edit_);
    ReleaseMenu(file_);
    ReleaseMenuBar(appBar_);
    WindowFixture::TearDown();
  }
  VQ7MenuBar* appBar_ = nullptr;
  MenuRef edit_ = nullptr;
  MenuRef file_ = nullptr;
};

TEST_F(Q7MenuBarTest, StandardItemCodes) {
  struct {
    // A code holds the menu number in its high half and the item in its low half: 0x01900008 is
    // item 8 of menu 400, and 0x0106000B is item 11 of menu 262. Positions without an item give 0.
    // The case 32 + 256 still expects an item although 33 gives 0, so a position above 255 is not
    // simply refused.
    SInt32 position;
    UInt32 code;
  } cases[] = {{27, 0x01900008}, {24, 0},          {32 + 256, 0x0106000B},
               {17, 0x01060001}, {23, 0x01060009}, {1, 0},
               {33, 0}};
  for (const auto& c : cases) EXPECT_EQ(StandardItemCode(c.position), c.code) << c.position;
}

TEST_F(Q7MenuBarTest, StandardItemsFindTheirMenus) {
  // The 99 makes it visible that a failed lookup writes 0 to the item.
  MenuItemIndex item = 99;
  EXPECT_EQ(GetStandardMenuItem(0x0106000C, &item), nullptr);  // menu 262 has 11 items
  EXPECT_EQ(item, 0);
  EXPECT_EQ(GetStandardMenuItem(0x01060000, &item), nullptr);
  EXPECT_EQ(GetStandardMenuItem(0x01060003, &item), edit_);
  EXPECT_EQ(item, 3);
  EXPECT_EQ(GetStandardMenuItem(0x01900008, &item), file_);
  EXPECT_EQ(GetStandardMenuItem(0x01920001, &item), nullptr);  // 402 not loaded
  EXPECT_EQ(GetStandardMenuItem(0x00070001, &item), nullptr);  // not a standard menu
}

TEST_F(Q7MenuBarTest, ItemListsEnableAndReadPositions) {
  // Byte i stands for position i + 1, so list[16] is position 17. When setting, 255 means leave
  // alone, 0 enables nothing by itself here because position 1 has no item, and other values
  // choose the state.
  UInt8 list[33];
  std::memset(list, 255, sizeof list);
  // Disabled beforehand, so that the later check shows that 255 did not enable it.
  DisableMenuItem(edit_, 1);
  list[16] = 255;  // position 17 left alone
  list[17] = 2;    // position 18 (262, 3) disabled
  list[18] = 1;    // position 19 (262, 4) enabled
  list[0] = 0;     // position 1 has no item: nothing
  SetMenuItemsEnabled(list);
  EXPECT_FALSE(IsMenuItemEnabled(edit_, 1));
  EXPECT_FALSE(IsMenuItemEnabled(edit_, 3));
  EXPECT_TRUE(IsMenuItemEnabled(edit_, 4));

  // A nonzero byte in wanted asks for that position, and 255 in out marks an answer still open.
  // Items 1 and 3 are disabled and answer 0, while out[19] stays 255 because nobody asked for it.
  UInt8 wanted[33] = {0}, out[33];
  std::memset(out, 255, sizeof out);
  wanted[16] = wanted[17] = wanted[18] = 1;
  out[18] = 7;  // already answered: left alone
  GetMenuItemsEnabled(wanted, out);
  EXPECT_EQ(out[16], 0);
  EXPECT_EQ(out[17], 0);
  EXPECT_EQ(out[18], 7);
  EXPECT_EQ(out[19], 255);
}

TEST_F(Q7MenuBarTest, DisablingAllMenusSparesTheAppleMenuTitle) {
  VQ7MenuBar bar(0);
  MenuRef apple = MenuWithItems(kAppleMenuID, 3);
  MenuRef other = MenuWithItems(7, 2);
  bar.InsertSubmenu(apple, 0);
  bar.InsertSubmenu(other, 0);
  bar.InsertSubmenu(edit_, 0);
  // Item 0 stands for the menu's title. The Apple menu keeps its title and its later items and
  // loses only item 1, whereas an ordinary menu is disabled by its title.
  DisableMenusExcept(&bar, 0);
  EXPECT_TRUE(IsMenuItemEnabled(apple, 0));
  EXPECT_FALSE(IsMenuItemEnabled(apple, 1));
  EXPECT_TRUE(IsMenuItemEnabled(apple, 2));
  EXPECT_TRUE(IsMenuItemEnabled(apple, 3));
  EXPECT_FALSE(IsMenuItemEnabled(other, 0));
  EnableAllMenus(&bar);
  EXPECT_TRUE(IsMenuItemEnabled(apple, 1));
  EXPECT_TRUE(IsMenuItemEnabled(other, 1));

  // Keeping 262 and saving what was disabled, then restoring it.
  Handle saved = NewHandle(0);
  MenuRef dialogEdit = MenuWithItems(kDialogEditMenuID, 1);
  bar.InsertSubmenu(dialogEdit, 0);
  // The dialog's edit menu stays usable while the application's own is disabled. The handle starts
  // empty and grows by what was disabled, which is all that RestoreSavedMenus is given to work
  // from.
  DisableMenusSaving(&bar, saved);
  EXPECT_TRUE(IsMenuItemEnabled(dialogEdit, 1));
  EXPECT_FALSE(IsMenuItemEnabled(edit_, 1));
  EXPECT_FALSE(IsMenuItemEnabled(apple, 1));
  EXPECT_GT(GetHandleSize(saved), 0);  // apple, other and edit recorded
  RestoreSavedMenus(saved);
  EXPECT_TRUE(IsMenuItemEnabled(edit_, 1));
  EXPECT_TRUE(IsMenuItemEnabled(apple, 1));
  DisposeHandle(saved);
  ReleaseMenu(apple);
  ReleaseMenu(other);
  ReleaseMenu(dialogEdit);
}

TEST_F(Q7MenuBarTest, ReferenceCounting) {
  auto* bar = new VQ7MenuBar(0);
  // A new bar starts with one reference, and both calls answer the count after the change. Once 0
  // is answered, the pointer must not be used again.
  EXPECT_EQ(RetainMenuBar(bar), 2);
  EXPECT_EQ(ReleaseMenuBar(bar), 1);
  EXPECT_EQ(ReleaseMenuBar(bar), 0);  // deleted
  EXPECT_EQ(RetainMenuBar(nullptr), 0);
  EXPECT_EQ(ReleaseMenuBar(nullptr), 0);
}

TEST_F(Q7MenuBarTest, QuitFlagActsOnTheCommandOnlyWhenInstalled) {
  VQ7MenuBar bar(0);
  // The flag starts out true. Before installation only the flag changes, so the quit command
  // itself stays enabled.
  EXPECT_TRUE(bar.SetQuitEnabled(false));  // previous flag
  EXPECT_TRUE(IsMenuCommandEnabled(nullptr, MakeOSType("quit")));
  EXPECT_FALSE(bar.SetQuitEnabled(true));
  EXPECT_TRUE(IsMenuCommandEnabled(nullptr, MakeOSType("quit")));
  bar.SetQuitEnabled(false);
  // Installing carries the stored flag over to the command, which is why quit is disabled only
  // from here on.
  bar.Install();
  EXPECT_TRUE(bar.IsInstalled());
  EXPECT_FALSE(IsMenuCommandEnabled(nullptr, MakeOSType("quit")));
  EXPECT_FALSE(bar.IsQuitEnabled());
  // Installed: the previous state of the command itself is answered.
  EXPECT_FALSE(bar.SetQuitEnabled(true));
  EXPECT_TRUE(IsMenuCommandEnabled(nullptr, MakeOSType("quit")));
  UInt16 key = 0;
  GetItemCmd(GetApplicationMenu(), 2, &key);
  EXPECT_EQ(key, 'Q');
  EXPECT_TRUE(bar.SetPreferencesEnabled(false));
  EXPECT_FALSE(IsStandardItemEnabled(kPreferencesItemCode));
  // With true the answer is 0 while the item is disabled; with false the code comes back whatever
  // the state.
  EXPECT_EQ(PreferencesItemIfEnabled(true), 0u);
  EXPECT_EQ(PreferencesItemIfEnabled(false), kPreferencesItemCode);
  EXPECT_EQ(QuitItemIfEnabled(true), kQuitItemCode);
}

TEST_F(Q7MenuBarTest, SubmenusByPositionAndSearch) {
  VQ7MenuBar bar(0);
  MenuRef a = MenuWithItems(10, 1), b = MenuWithItems(20, 1), c = MenuWithItems(30, 1);
  MenuRef deep = MenuWithItems(40, 0);
  bar.InsertSubmenu(a, 0);
  bar.InsertSubmenu(c, 0);
  bar.InsertSubmenu(b, 30);     // before the item holding menu 30
  bar.InsertSubmenu(deep, 99);  // no such item: nothing
  // The order is a, b, c although c went in before b, because b was inserted ahead of menu 30.
  EXPECT_EQ(bar.GetSubmenu(1), a);
  EXPECT_EQ(bar.GetSubmenu(2), b);
  EXPECT_EQ(bar.GetSubmenu(3), c);
  // Hangs menu 40 one level below the root, so that finding it needs a search through the
  // submenus.
  SetMenuItemHierarchicalMenu(a, 1, deep);
  EXPECT_EQ(bar.FindMenu(40), deep);
  EXPECT_EQ(bar.FindMenu(0), bar.RootMenu());
  bar.RemoveSubmenu(40);  // deeper: only detached
  EXPECT_EQ(bar.FindMenu(40), nullptr);
  EXPECT_EQ(CountMenuItems(a), 1);
  bar.RemoveSubmenu(20);  // among the root's items: deleted
  EXPECT_EQ(CountMenuItems(bar.RootMenu()), 2);
  bar.InsertSubmenu(deep, -1);  // hierarchical, of this bar's root
  for (MenuRef m : {a, b, c, deep}) ReleaseMenu(m);
}

TEST_F(Q7MenuBarTest, AppWrappersUseTheProcessesOwnBarWhenItDoesNotShowIt) {
  Window(4);
  // Process 4 has the window and so becomes the menu owner. Process 3 then runs without its bar
  // being shown.
  RecomputeMenuOwner();
  MenuRef mine = MenuWithItems(77, 1);
  GetProcessMenuBar(3)->InsertSubmenu(mine, 0);
  SetCurrentProcessNumber(3);
  EXPECT_EQ(GetAppMenuHandle(77), mine);
  const int redraws = platform::sim::MenuBarRedraws();
  InvalAppMenuBar();
  EXPECT_EQ(platform::sim::MenuBarRedraws(), redraws);  // not the shown bar
  DeleteAppMenu(77);
  EXPECT_EQ(GetAppMenuHandle(77), nullptr);
  // This reaches the flag of the running process's own bar, here that of process 3.
  EnableQuitCommand(false);
  EXPECT_FALSE(GetProcessMenuBar(3)->IsQuitEnabled());
  // Now the running process owns the shown bar, so the same call causes exactly one redraw.
  SetCurrentProcessNumber(4);
  InvalAppMenuBar();
  EXPECT_EQ(platform::sim::MenuBarRedraws(), redraws + 1);
  SetCurrentProcessNumber(0);
  ReleaseMenu(mine);
}

}  // namespace
}  // namespace shell::test
