// Menu items written with metacharacters, read back from the menu model,
// and the pop-up menu command's question to the Responder.
#include "language/commands/ui/PopUpMenuCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/commands/BlobTestSupport.h"
#include "language/commands/ui/ScreenInputTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"

namespace language::commands::popup_test {

using language::test::MakeLongint;

// One item as a line: its text, then what differs from a plain item.
std::string Describe(MenuRef menu, MenuItemIndex i) {
  Str255 text;
  GetMenuItemText(menu, i, text);
  std::string out(reinterpret_cast<char*>(text + 1), text[0]);
  if (!IsMenuItemEnabled(menu, i)) out += " |disabled";
  if (IsMenuItemSeparator(menu, i)) out += " |separator";
  UInt8 style = 0;
  GetItemStyle(menu, i, &style);
  if (style != 0) out += " |style " + std::to_string(style);
  UInt16 mark = 0;
  GetItemMark(menu, i, &mark);
  if (mark != 0) out += " |mark " + std::string(1, char(mark));
  UInt16 key = 0;
  GetItemCmd(menu, i, &key);
  if (key != 0) out += " |key " + std::string(1, char(key));
  SInt16 icon = 0;
  GetItemIcon(menu, i, &icon);
  if (icon != 0) out += " |icon " + std::to_string(icon);
  UInt32 encoding = 0;
  (void)GetMenuItemTextEncoding(menu, i, &encoding);
  if (encoding != 0) out += " |encoding " + std::to_string(encoding);
  return out;
}

std::vector<std::string> ItemsFromText(const std::string& text) {
  MenuRef menu = NewMenu(500, nullptr);
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(text.data(), &h, Size(text.size())), noErr);
  AppendMenuItemsFromText(menu, h);
  DisposeHandle(h);
  std::vector<std::string> items;
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) items.push_back(Describe(menu, i));
  DisposeMenu(menu);
  return items;
}

using Items = std::vector<std::string>;

TEST(MenuItemText, SeparatorsAndMetacharacters) {
  struct Case {
    std::string text;
    Items items;
  };
  const Case cases[] = {
      {"One;Two;Three", {"One", "Two", "Three"}},
      {"a;;b", {"a", "", "b"}},  // two separators in a row: an empty item
      {"a\rb;c", {"a", "b", "c"}},
      {"a;", {"a"}},  // nothing after the last separator
      {"", {}},
      {"(-", {" |disabled |separator"}},
      {"(Name", {"Name |disabled"}},
      {"Name(", {"Name |disabled"}},  // at the very end it only disables
      {"Bold<B", {"Bold |style 1"}},
      {"x<b", {"x<b"}},  // lower case is no style: both characters stay
      {"A<I<U", {"A |style 6"}},
      {"<O<S", {" |style 24"}},
      {"Mark!x", {"Mark |mark x"}},
      {"Key/K", {"Key |key K"}},
      {"Esc/\x1B", {"Esc"}},  // 27 is no command key
      {"Icon^3", {"Icon |icon 3"}},
      {"Enc^5/\x1C", {"Enc |encoding 5"}},  // 28: the digit is the encoding
      {"End!", {"End!"}},                   // a metacharacter with nothing after it stays
      {"End/", {"End/"}},
      {"End^", {"End^"}},
      {"End<", {"End<"}},
      {"(", {"("}},  // one character is taken as it is
      {"\x01(a<B\x01"
       "b;c",
       {"(a<B", "b;c"}},  // byte 1: literal items
      {"\x01", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ItemsFromText(c.text), c.items);
  }
}

TEST(MenuItemText, LongItemsSplitIntoPiecesOfTheLongestLength) {
  const std::string longer = std::string(255, 'x') + std::string(45, 'y');
  EXPECT_EQ(ItemsFromText(longer + ";z"),
            (Items{std::string(255, 'x'), std::string(45, 'y'), "z"}));
  EXPECT_EQ(ItemsFromText(std::string(510, 'q')),
            (Items{std::string(255, 'q'), std::string(255, 'q')}));
}

class PopUpMenuTest : public test::ScreenInputFixture {
 protected:
  void SetUp() override {
    ScreenInputFixture::SetUp();
    (void)platform::sim::TakeAskedQuestions();
  }
};

TEST_F(PopUpMenuTest, TheMenuAsksAndAnswersTheItemChosen) {
  struct Case {
    std::string line;
    SInt32 answer;  // the Responder's item
    SInt32 result;
    SInt32 defaultItem;
  };
  const Case cases[] = {
      {"n:=POP UP MENU(\"One;Two;Three\")", 2, 2, 1},
      {"n:=POP UP MENU(\"One;Two;Three\";9)", 3, 3, 3},  // the default cut to the count
      {"n:=POP UP MENU(\"One;Two;Three\";2;10;20)", 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const MenuID id = FreeMenuID();
    {
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kMenu, "PopUpMenuSelect",
                    platform::ItemAnswer(c.answer == 0 ? 0 : (id << 16 | c.answer)));
      Put("n", MakeLongint(-1));
      ASSERT_EQ(Run(c.line), 0);
      EXPECT_EQ(test::LongOf("n"), c.result);
    }
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].texts, (Items{"One", "Two", "Three"}));
    EXPECT_EQ(asked[0].defaultItem, c.defaultItem);
    // The menu is gone with the command.
    EXPECT_EQ(GetMenuHandle(id), nullptr);
    EXPECT_EQ(FreeMenuID(), id);
  }
}

TEST_F(PopUpMenuTest, TheDaemonChoosesNothing) {
  Put("n", MakeLongint(-1));
  ASSERT_EQ(Run("n:=POP UP MENU(\"One;Two\")"), 0);
  EXPECT_EQ(test::LongOf("n"), 0);
  EXPECT_EQ(platform::sim::TakeAskedQuestions().size(), 1u);
}

TEST_F(PopUpMenuTest, ANonTextShowsNoMenu) {
  platform::test::ScriptedResponder script;  // any question fails the case
  test::CaseSlots make;
  std::vector<CommandSlot> slots{make(MakeLongint(3))};
  LangValue result = MakeLongint(-1);
  ASSERT_EQ(test::CallRegisteredRoutine(542, slots, &result, &frame_), 0);
  EXPECT_EQ(result.longint, 0);
}

}  // namespace language::commands::popup_test
