// The shortcut texts against the key names of the application resources,
// and the shortcut dialog's variables.
#include "forms/layout/ShortcutText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "forms/layout/LayoutTestSupport.h"
#include "framework/system/FormDialogHelpers.h"

namespace forms::shortcut_test {
namespace {

std::string Text(UInt8 c, SInt16 virtualKey = 0, bool shift = false) {
  Str255 out;
  GetShortcutText(out, c, virtualKey, shift);
  return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}

class ShortcutTextTest : public layout_test::AppResourcesTest {};

TEST_F(ShortcutTextTest, CharactersAndSpecialKeysReadAsTheLayoutToolsShowThem) {
  struct Case {
    UInt8 c;
    std::string expected;
  };
  const Case cases[] = {
      {0, ""},          {1, "\\1"},       {31, "\\31"},  {'a', "A"}, {'z', "Z"},
      {'Q', "Q"},       {'5', "5"},       {'{', "{"},    {32, "Space"},
      {13, "Return"},   {9, "Tab"},
  };
  for (const Case& t : cases) EXPECT_EQ(Text(t.c), t.expected) << int(t.c);
}

TEST_F(ShortcutTextTest, AFunctionKeyCharacterTakesTheKeyboardLayoutsCharacter) {
  // Virtual key 18 is the digit 1 in the fixed table.
  EXPECT_EQ(Text(16, 18), "1");
  // Another character keeps itself even with a virtual key.
  EXPECT_EQ(Text('k', 18), "K");
  // A special key is named whatever its virtual key.
  EXPECT_EQ(Text(32, 49), "Space");
}

struct DialogLog {
  std::map<std::string, std::string> texts;
  std::map<std::string, SInt32> longs;
};
DialogLog* gLog = nullptr;

TEST_F(ShortcutTextTest, TheShortcutDialogGetsTheKeyAndItsFourModifiers) {
  DialogLog log;
  gLog = &log;
  FormVariableAccess saved = CurrentFormVariableAccess();
  CurrentFormVariableAccess().setText = [](void*, const std::string& n, const std::string& t) {
    gLog->texts[n] = t;
  };
  CurrentFormVariableAccess().setLong = [](void*, const std::string& n, SInt32 v) {
    gLog->longs[n] = v;
  };
  int dialog = 0;
  FillShortcutDialog(&dialog, 'p', 0, kShortcutCommand | kShortcutOption);
  CurrentFormVariableAccess() = saved;
  gLog = nullptr;
  EXPECT_EQ(log.texts["key"], "P");
  EXPECT_EQ(log.longs["mod1"], 1);
  EXPECT_EQ(log.longs["mod2"], 0);
  EXPECT_EQ(log.longs["mod3"], 1);
  EXPECT_EQ(log.longs["mod4"], 0);
}

}  // namespace
}  // namespace forms::shortcut_test
