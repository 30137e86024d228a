#include "platform/ui/Menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Events.h"

namespace {

const unsigned char* P(const char* s) {
  static unsigned char buf[8][256];
  static int next = 0;
  unsigned char* out = buf[next++ % 8];
  out[0] = static_cast<unsigned char>(std::strlen(s));
  std::memcpy(out + 1, s, out[0]);
  return out;
}

std::string Text(MenuRef m, MenuItemIndex i) {
  Str255 t;
  GetMenuItemText(m, i, t);
  return std::string(reinterpret_cast<char*>(t + 1), t[0]);
}

class MenusTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::sim::ResetMenus(); }
};

TEST_F(MenusTest, ItemsCarryTheirStateAndTheMenuGatesEnabling) {
  MenuRef edit = NewMenu(262, P("Edit"));
  AppendMenuItemText(edit, P("Undo"));
  AppendMenuItemText(edit, P("-"));
  AppendMenuItemText(edit, P("Cut;(not split)"));
  EXPECT_EQ(CountMenuItems(edit), 3);
  EXPECT_EQ(Text(edit, 3), "Cut;(not split)");
  EXPECT_TRUE(IsMenuItemSeparator(edit, 2));
  EXPECT_FALSE(IsMenuItemEnabled(edit, 2));
  EXPECT_TRUE(IsMenuItemEnabled(edit, 1));
  DisableMenuItem(edit, 0);
  EXPECT_FALSE(IsMenuItemEnabled(edit, 1));
  EnableMenuItem(edit, 0);
  CheckMenuItem(edit, 1, true);
  UInt16 mark = 0;
  GetItemMark(edit, 1, &mark);
  EXPECT_EQ(mark, kCheckCharCode);
  // Out-of-range items answer nothing and change nothing.
  EXPECT_FALSE(IsMenuItemEnabled(edit, 9));
  EXPECT_EQ(Text(edit, 9), "");
  DeleteMenuItem(edit, 9);
  EXPECT_EQ(CountMenuItems(edit), 3);
  DisposeMenu(edit);
}

TEST_F(MenusTest, AppendMenuReadsMetacharacters) {
  MenuRef m = NewMenu(5, P("M"));
  AppendMenu(m, P("Open/O;(Closed;-;Bold<B!x"));
  ASSERT_EQ(CountMenuItems(m), 4);
  UInt16 cmd = 0, mark = 0;
  UInt8 style = 0;
  GetItemCmd(m, 1, &cmd);
  EXPECT_EQ(cmd, 'O');
  EXPECT_FALSE(IsMenuItemEnabled(m, 2));
  EXPECT_TRUE(IsMenuItemSeparator(m, 3));
  GetItemStyle(m, 4, &style);
  GetItemMark(m, 4, &mark);
  EXPECT_EQ(style, kStyleBold);
  EXPECT_EQ(mark, 'x');
  EXPECT_EQ(Text(m, 4), "Bold");
  DisposeMenu(m);
}

TEST_F(MenusTest, MenuBarFindsMenusAndCommandKeys) {
  MenuRef file = NewMenu(400, P("File"));
  AppendMenuItemText(file, P("Print"));
  SetItemCmd(file, 1, 'P');
  AppendMenuItemText(file, P("Quit"));
  SetItemCmd(file, 2, 'Q');
  SetMenuItemCommandID(file, 2, MakeOSType("quit"));
  MenuRef sub = NewMenu(500, P("Recent"));
  AppendMenuItemText(sub, P("Shifted"));
  SetItemCmd(sub, 1, 'S');
  SetMenuItemModifiers(sub, 1, kMenuShiftModifier);
  InsertMenu(file, 0);
  InsertMenu(sub, -1);
  EXPECT_EQ(GetMenuHandle(400), file);
  EXPECT_EQ(GetMenuHandle(500), sub);
  EXPECT_EQ(GetMenuHandle(1), nullptr);

  struct {
    UInt32 message;
    UInt16 modifiers;
    UInt32 hit;
  } keys[] = {
      {'p', cmdKey, (400u << 16) | 1},
      {'p', 0, 0},  // no Command
      {'s', cmdKey | shiftKey, (500u << 16) | 1},
      {'s', cmdKey, 0},  // the item wants Shift
      {'z', cmdKey, 0},
  };
  for (const auto& k : keys)
    EXPECT_EQ(MenuEvent(keyDown, k.message, k.modifiers), k.hit) << char(k.message);

  EXPECT_TRUE(IsMenuCommandEnabled(nullptr, MakeOSType("quit")));
  DisableMenuCommand(nullptr, MakeOSType("quit"));
  EXPECT_FALSE(IsMenuCommandEnabled(nullptr, MakeOSType("quit")));
  EXPECT_EQ(MenuEvent(keyDown, 'q', cmdKey), 0u);  // disabled items take no keys

  DeleteMenu(400);
  DeleteMenu(500);
  EXPECT_EQ(GetMenuHandle(400), nullptr);
  EXPECT_EQ(GetMenuRetainCount(file), 1);
  DisposeMenu(file);
  DisposeMenu(sub);
}

TEST_F(MenusTest, DuplicatesShareSubmenusByReference) {
  MenuRef root = NewMenu(0, nullptr);
  MenuRef edit = NewMenu(262, P("Edit"));
  AppendMenuItemText(root, P("Edit"));
  SetMenuItemHierarchicalMenu(root, 1, edit);
  EXPECT_EQ(GetMenuRetainCount(edit), 2);
  MenuRef copy = nullptr;
  ASSERT_EQ(DuplicateMenu(root, &copy), noErr);
  EXPECT_EQ(GetMenuRetainCount(edit), 3);
  ReleaseMenu(copy);
  ReleaseMenu(root);
  EXPECT_EQ(GetMenuRetainCount(edit), 1);
  ReleaseMenu(edit);
  platform::sim::MenuChoices() = {(262 << 16) | 3};
  EXPECT_EQ(MenuSelect(Point{0, 0}), (262 << 16) | 3);
  EXPECT_EQ(MenuSelect(Point{0, 0}), 0);
}

}  // namespace
