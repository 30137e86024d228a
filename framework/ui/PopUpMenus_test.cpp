// Pop-up menus: fonts down the menu tree, the enabled mask, and a form
// object's pop-up either as a plain menu or through the native pop-up
// button that stays invisible, both answered by the Responder (the daemon
// chooses nothing).
#include "framework/ui/PopUpMenus.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "platform/ResponderTestSupport.h"
#include "platform/ui/Controls.h"

namespace {

// The result points into one static buffer, so it holds only until the next call; use it at once
// and never pass two in one call. The length goes into a single byte, so the text must be at most
// 255 bytes long. "x" becomes the bytes 1, 'x'.
const unsigned char* Pas(const char* s) {
  static unsigned char buf[256];
  buf[0] = static_cast<unsigned char>(std::strlen(s));
  std::memcpy(buf + 1, s, buf[0]);
  return buf;
}

class PopUpMenusTest : public ::testing::Test {
 protected:
  // Hooks, menus, windows and ports are global, so what one test installs would otherwise reach
  // the next.
  void TearDown() override {
    PopUpMenuHooks() = PopUpMenuHookSet{};
    platform::sim::ResetMenus();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    framework::ResetForTests();
  }
  // The result of GetMenuFont is dropped; the preset -1 matches no font expected here, so a font
  // that was not filled in fails the comparison.
  static SInt16 FontOf(MenuRef menu) {
    SInt16 font = -1;
    UInt16 size = 0;
    (void)GetMenuFont(menu, &font, &size);
    return font;
  }
};

TEST_F(PopUpMenusTest, FontsGoDownTheTreeThroughItemsOneToThirtyOne) {
  MenuRef top = NewMenu(500, nullptr);
  MenuRef child = NewMenu(501, nullptr);
  MenuRef grandchild = NewMenu(502, nullptr);
  MenuRef late = NewMenu(503, nullptr);
  // Forty items put one with a submenu (35) past item 31 and give the mask more items than its 32
  // bits can show.
  for (int i = 0; i < 40; ++i) AppendMenuItemText(top, Pas("x"));
  AppendMenuItemText(child, Pas("y"));
  ASSERT_EQ(SetMenuItemHierarchicalMenu(top, 2, child), noErr);
  ASSERT_EQ(SetMenuItemHierarchicalMenu(child, 1, grandchild), noErr);
  ASSERT_EQ(SetMenuItemHierarchicalMenu(top, 35, late), noErr);
  SetMenuTreeFont(top, 4, 10);
  EXPECT_EQ(FontOf(top), 4);
  EXPECT_EQ(FontOf(child), 4);
  EXPECT_EQ(FontOf(grandchild), 4);
  EXPECT_EQ(FontOf(late), 0);  // item 35 is not looked at

  // 40 enabled items: all 32 bits; disabled ones clear theirs.
  EXPECT_EQ(GetMenuEnabledMask(top), 0xFFFFFFFFu);
  DisableMenuItem(top, 3);
  // Bit n stands for item n, so disabling item 3 leaves 0xFFFFFFF7.
  EXPECT_EQ(GetMenuEnabledMask(top), 0xFFFFFFFFu & ~(1u << 3));
  // Item 0 is the menu as a whole: disabling it empties the mask, not just bit 0.
  DisableMenuItem(top, 0);
  EXPECT_EQ(GetMenuEnabledMask(top), 0u);
  EXPECT_EQ(GetMenuEnabledMask(nullptr), 0u);

  // 0x8E lies outside ASCII; the byte must come back unconverted, with a length of 4.
  SetMenuItemTextPascal(top, 1, Pas("Caf\x8E"), 0);
  Str255 text;
  GetMenuItemText(top, 1, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Caf\x8E");
  for (MenuRef m : {top, child, grandchild, late}) ReleaseMenu(m);
}

// A classic hierarchical item names its submenu by the id in its mark: the
// font follows it only while that menu is in the menu list.
TEST_F(PopUpMenusTest, FontsFollowClassicHierarchicalItemsToInsertedMenus) {
  MenuRef top = NewMenu(510, nullptr);
  MenuRef sub = NewMenu(511, nullptr);
  AppendMenuItemText(top, Pas("a"));
  AppendMenuItemText(top, Pas("b"));
  SetItemCmd(top, 2, kHierarchicalMenuCmd);
  SetItemMark(top, 2, 511);
  SetMenuTreeFont(top, 5, 12);
  EXPECT_EQ(FontOf(sub), 0) << "not inserted: no menu has that id";
  // -1 puts the menu in the list as a submenu, without a title in the menu bar.
  InsertMenu(sub, -1);
  // A font other than the 5 used above shows that this second pass reached both menus.
  SetMenuTreeFont(top, 6, 12);
  EXPECT_EQ(FontOf(top), 6);
  EXPECT_EQ(FontOf(sub), 6);
  DeleteMenu(511);
  for (MenuRef m : {top, sub}) ReleaseMenu(m);
}

TEST_F(PopUpMenusTest, ObjectPopUpsUseThePlainMenuOrTheInvisibleNativeButton) {
  MenuRef menu = NewMenu(600, nullptr);
  // Semicolons separate items: Red is 1, Green 2 and Blue 3.
  AppendMenu(menu, Pas("Red;Green;Blue"));
  InsertMenu(menu, -1);
  const Rect content{100, 100, 300, 400};
  // Static because the hook lambdas below capture nothing and could not use an automatic local;
  // the same goes for styleAsked.
  static WindowRef window = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &content, &window), noErr);
  static int styleAsked = 0;
  styleAsked = 0;
  PopUpMenuHooks().objectWindow = [](void*) { return window; };
  PopUpMenuHooks().objectTextStyle = [](void*, SInt16* font, SInt16* size, Style* style) {
    ++styleAsked;
    *font = 0;
    *size = 10;
    *style = 0;
    return true;
  };
  const Rect r{10, 10, 30, 100};
  // Looks 1 and 6 give the plain menu, 4 and 5 the native button, but display 25 sends look 4 back
  // to the plain menu: both values decide.
  struct Case {
    SInt16 look;
    UInt8 display;
    bool native;
  } cases[] = {{1, 0, false}, {6, 0, false}, {4, 0, true}, {5, 3, true}, {4, 25, false}};
  for (const Case& c : cases) {
    styleAsked = 0;
    GrafPtr before = nullptr;
    GetPort(&before);
    {
      // The inner block ends the script before the second run of the same pop-up, which must find
      // no answer waiting.
      platform::test::ScriptedResponder script;
      // The answer packs the menu id into the high half and the item into the low half: (600 <<
      // 16) | 3 is 39321603, and masking with 0xFFFF gives 3.
      script.Expect(platform::QuestionKind::kMenu, "Blue", platform::ItemAnswer((600 << 16) | 3));
      const SInt32 chosen = RunObjectPopUpMenu(nullptr, r, 600, 2, 12, 0, c.display, c.look);
      EXPECT_EQ(chosen & 0xFFFF, 3) << c.look << "/" << int(c.display);
    }
    GrafPtr after = nullptr;
    GetPort(&after);
    EXPECT_EQ(after, before);
    // Must stay ahead of the unanswered run below, which may ask for the style again.
    EXPECT_EQ(styleAsked, c.native ? 1 : 0) << c.look;
    // The daemon chooses nothing either way.
    EXPECT_EQ(RunObjectPopUpMenu(nullptr, r, 600, 2, 12, 0, c.display, c.look) & 0xFFFF, 0);
  }
  // The native button is shown while tracked, yet nothing of it is drawn,
  // and it is gone afterwards.
  ControlRef root = nullptr;
  ASSERT_EQ(CreateRootControl(window, &root), noErr);
  bool invisibleWhileTracked = false;
  {
    platform::test::ScriptedResponder script;
    // The callback runs while the menu question is open, the one moment at which the button can be
    // inspected.
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kMenu, "Green", [&](const platform::Question&) {
          UInt16 count = 0;
          ControlRef button = nullptr;
          if (CountSubControls(root, &count) == noErr && count == 1 &&
              GetIndexedSubControl(root, 1, &button) == noErr) {
            // Drawing is forced here, so that an empty draw log means the button draws nothing
            // rather than that nobody asked it to.
            Draw1Control(button);
            invisibleWhileTracked = IsControlVisible(button) && GetControlValue(button) == 2 &&
                                    platform::sim::ControlDrawLog(button).empty();
          }
          return platform::ItemAnswer((600 << 16) | 1);
        });
    EXPECT_EQ(RunObjectPopUpMenu(nullptr, r, 600, 2, 12, 0, 0, 4) & 0xFFFF, 1);
  }
  EXPECT_TRUE(invisibleWhileTracked);
  // Starts at 9 so that the 0 must come from the call.
  UInt16 left = 9;
  ASSERT_EQ(CountSubControls(root, &left), noErr);
  EXPECT_EQ(left, 0);
  // With no hook to name the object's window, the run answers 0 even for a look that takes the
  // native button.
  PopUpMenuHooks().objectWindow = nullptr;
  EXPECT_EQ(RunObjectPopUpMenu(nullptr, r, 600, 2, 12, 0, 0, 4), 0);
  ReleaseMenu(menu);
}

}  // namespace
