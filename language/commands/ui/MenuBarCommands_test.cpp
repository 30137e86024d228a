// The menu bar a process asks for, by number or by the name of one of the
// database's 'BAQ7' bars, and the About item's text and method.
#include "language/commands/ui/MenuBarCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "platform/ui/Menus.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ui/DatabaseMenuBars.h"
#include "shell/ui/Q7MenuBar.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;

class MenuBarCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    test::PackCommandFixture::SetUp();
    RegisterLanguageUiCommands();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    shell::MenuBarTable = {{128, nullptr}, {140, nullptr}, {131, nullptr}};
  }
  void TearDown() override {
    shell::MenuBarTable.clear();
    platform::sim::ResetMenus();
    shell::ResetApplicationGlobals();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    SetPseudoResVolume(nullptr);
    test::PackCommandFixture::TearDown();
  }
  static void AddMenuBar(SInt16 id, const char* name) {
    AddPseudoResource(pseudorestest::NewHandleWith({0, 0}), shell::kMenuBarResType, id);
    ASSERT_EQ(PseudoResError(), noErr);
    const std::string pascal = std::string(1, char(std::strlen(name))) + name;
    SetPseudoResourceName(shell::kMenuBarResType, id,
                          reinterpret_cast<ConstStringPtr>(pascal.data()));
    ASSERT_EQ(PseudoResError(), noErr);
  }

  MemoryPseudoResVolume volume_;
};

TEST_F(MenuBarCommandsTest, TheBarAskedForByNumberOrName) {
  AddMenuBar(131, "Accounts");
  AddMenuBar(200, "Reports 7");
  struct Case {
    std::string line;
    SInt16 expected;
  } cases[] = {
      // The named bar's id is third in the application's list.
      {"SET MENU BAR(\"Accounts\")", 3},
      // Named, but not in the list: one past its end; its trailing digit
      // does not count.
      {"SET MENU BAR(\"Reports 7\")", 4},
      // No bar of that name: the number that ends it.
      {"SET MENU BAR(\"Entry12\")", 12},
      {"SET MENU BAR(\"Entry\")", 0},
      {"SET MENU BAR(\"\")", 0},
      {"SET MENU BAR(2)", 2},
      {"SET MENU BAR(2.6;*)", 3},
      {"SET MENU BAR(vBar;5)", 3},
  };
  Put("vBar", MakeText("Accounts"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    process_.showsMenuBar = 1;
    process_.requestedMenuBar = -5;
    HiliteMenu(7);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(process_.requestedMenuBar, c.expected);
    EXPECT_EQ(platform::sim::HilitedMenu(), 0);
  }
}

// A process that shows no menu bar records nothing, but highlighting ends.
TEST_F(MenuBarCommandsTest, AProcessWithoutAMenuBarRecordsNothing) {
  process_.showsMenuBar = 0;
  process_.requestedMenuBar = -5;
  HiliteMenu(7);
  ASSERT_EQ(Run("SET MENU BAR(2)"), 0);
  EXPECT_EQ(process_.requestedMenuBar, -5);
  EXPECT_EQ(platform::sim::HilitedMenu(), 0);
}

TEST_F(MenuBarCommandsTest, TheAboutItemAndItsMethod) {
  MenuRef apple = NewMenu(shell::kAppleMenuID, reinterpret_cast<ConstStr255Param>("\001A"));
  ASSERT_EQ(AppendMenuItemText(apple, reinterpret_cast<ConstStr255Param>("\005About")), noErr);
  InsertMenu(apple, 0);
  ReleaseMenu(apple);
  const std::string longMethod(40, 'm');
  const std::string longText(100, 't');
  struct Case {
    std::string text;
    std::string method;
    std::string item;
    std::string kept;
  } cases[] = {
      {"About Sales...", "M_About", "About Sales...", "M_About"},
      {"", "", "  ", ""},
      {"About Sales;(-", "M_About", "About Sales", "M_About"},
      {";(-", "M_About", "  ", "M_About"},
      // Only a trailing ";(-" goes.
      {"A;(-B", "M", "A;(-B", "M"},
      {longText, longMethod, std::string(80, 't'), std::string(30, 'm')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Put("vText", MakeText(c.text));
    Put("vMethod", MakeText(c.method));
    const int redraws = platform::sim::MenuBarRedraws();
    ASSERT_EQ(Run("SET ABOUT(vText;vMethod)"), 0);
    Str255 item;
    GetMenuItemText(GetMenuHandle(shell::kAppleMenuID), 1, item);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(item + 1), item[0]), c.item);
    const unsigned char* kept = shell::AppGlobals().aboutMethodName;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept + 1), kept[0]), c.kept);
    EXPECT_EQ(platform::sim::MenuBarRedraws(), redraws + 1);
  }
}

// Without an application menu the method is still kept and the bar redrawn.
TEST_F(MenuBarCommandsTest, TheAboutMethodWithoutAnApplicationMenu) {
  const int redraws = platform::sim::MenuBarRedraws();
  ASSERT_EQ(Run("SET ABOUT(\"About\";\"M_About\")"), 0);
  const unsigned char* kept = shell::AppGlobals().aboutMethodName;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept + 1), kept[0]), "M_About");
  EXPECT_EQ(platform::sim::MenuBarRedraws(), redraws + 1);
}

}  // namespace
}  // namespace language::commands
