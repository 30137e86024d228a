/*
 * Exercises key switches and shortcuts: strokes are built from made-up key events, compared with
 * each other, spelled out for display and loaded from resource bytes. Three of the tests walk a
 * table of cases, and the label of a case is printed when it fails. The fixture owns the files and
 * the temporary folder a test makes and, when the test ends, undoes the script setting, the open
 * resource files and the string-list cache, so that the next test starts from the same state.
 */
#include "framework/ui/views/VKeySwitch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VUniString.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/StringLists.h"
#include "framework/system/VMacResFile.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/TestTempFolder.h"

namespace {

class KeySwitchTest : public FrameworkTest {
 protected:
  // The files go before the folder that holds them is removed, and the base class, set up first,
  // is torn down last.
  void TearDown() override {
    platform::sim::SetDoubleByteScript(false);
    files_.clear();
    platform::CloseAllResFiles();
    ResetStringListCache();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
    FrameworkTest::TearDown();
  }
  // The application's compiled resources, where the key names are.
  void OpenApplicationResources() {
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr) << "CTest names the compiled application resources";
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    ResetStringListCache();
  }
  // Each id gets a file of its own in one folder made at the first call. With no bytes the file is
  // made without the resource. The pointer is borrowed: files_ keeps the file until TearDown.
  VResourceFile* FileWithXkey(SInt16 id, const std::vector<UInt8>& bytes) {
    if (dir_.empty()) dir_ = platform::test::MakeTempFolder("q7xkey-");
    auto file =
        std::make_unique<VMacResFile>(FSRef{dir_ + "/keys" + std::to_string(id) + ".rsrc"}, 1);
    EXPECT_TRUE(file->IsOpen());
    if (!bytes.empty()) {
      EXPECT_EQ(file->AddResource('XKEY', id, nullptr, bytes.data(), SInt32(bytes.size())), id);
    }
    files_.push_back(std::move(file));
    return files_.back().get();
  }
  static EventRecord KeyEvent(UInt8 character, UInt8 keyCode, UInt16 modifiers) {
    EventRecord e;
    e.what = keyDown;
    // The character is in the low byte and the key code in the byte above: 's' (0x73) on key code
    // 1 gives 0x0173.
    e.message = UInt32(keyCode) << 8 | character;
    e.modifiers = modifiers;
    return e;
  }

  std::string dir_;
  std::vector<std::unique_ptr<VResourceFile>> files_;
};

TEST_F(KeySwitchTest, EventsGiveTheCharacterTheKeyNumberAndTheModifiers) {
  struct Case {
    const char* what;
    EventRecord event;
    UniChar character;
    SInt16 key;
    bool command, option, shift;
  };
  // Both 's' and 'S' come from key code 1 and give key 'S', so the key number follows the physical
  // key and not the character typed. Tab, F5 and Control-S give character 0 but still a key
  // number.
  const Case cases[] = {
      {"s with Command", KeyEvent('s', 1, cmdKey), 's', 'S', true, false, false},
      {"S with Shift", KeyEvent('S', 1, shiftKey), 'S', 'S', false, false, true},
      {"Tab: no character", KeyEvent(9, 48, 0), 0, 9, false, false, false},
      {"F5 with Option", KeyEvent(0x10, 96, optionKey), 0, kKeyCharF1 + 4, false, true, false},
      {"keypad 3", KeyEvent('3', 85, 0), '3', 131, false, false, false},
      {"Control is not recorded", KeyEvent(0x13, 1, controlKey), 0, 'S', false, false, false},
      {"Mac Roman e acute", KeyEvent(0x8E, 14, 0), 0x00E9, 'E', false, false, false},
  };
  for (const Case& c : cases) {
    VKeySwitch key(c.event, false);
    EXPECT_TRUE(key.HasEvent()) << c.what;
    EXPECT_EQ(key.character, c.character) << c.what;
    EXPECT_EQ(key.key, c.key) << c.what;
    EXPECT_EQ(key.commandKey, c.command) << c.what;
    EXPECT_EQ(key.optionKey, c.option) << c.what;
    EXPECT_EQ(key.shiftKey, c.shift) << c.what;
    EXPECT_EQ(key.GetMacChar(), UInt8(c.event.message)) << c.what;
  }
  // Without an event the character is given back in Mac Roman.
  EXPECT_EQ(VKeySwitch(0x00E9, 'E', false, false, false).GetMacChar(), 0x8E);
}

TEST_F(KeySwitchTest, ATwoByteCharacterNeedsBothEvents) {
  platform::sim::SetDoubleByteScript(true);
  VKeySwitch key;
  // The lead byte alone leaves the switch unset: Command is down in this event, yet commandKey
  // must stay false.
  EXPECT_FALSE(key.SetFromEvent(KeyEvent(0x82, 0, cmdKey), false));
  EXPECT_FALSE(key.HasEvent());
  EXPECT_EQ(key.key, 0);
  EXPECT_FALSE(key.commandKey);
  EXPECT_EQ(key.pendingCount, 1);
  EXPECT_TRUE(key.SetFromEvent(KeyEvent(0xA0, 0, 0), false));
  EXPECT_TRUE(key.HasEvent());
  EXPECT_EQ(key.pendingCount, 0);
  EXPECT_NE(key.character, 0);
  // A long run of lead bytes never writes past the three collected bytes.
  VKeySwitch leads;
  for (int i = 0; i < 7; ++i) leads.SetFromEvent(KeyEvent(0x82, 0, 0), false);
  EXPECT_LE(leads.pendingCount, 3);
}

TEST_F(KeySwitchTest, MatchingComparesKeysAndTheModifiersThatMatter) {
  VShortcut save(20, 'S', true, false, false, false);
  save.commandMatters = true;
  VShortcut saveExact(21, 'S', true, false, false, false);
  saveExact.commandMatters = true;
  saveExact.shiftMatters = true;
  VShortcut anyS(22, 'S', false, false, false, false);
  VShortcut punctuation(23, 0, false, false, false, false);

  struct Case {
    const char* what;
    // Held by reference, so a case reads the shortcut with the flags set above, and the shortcuts
    // must outlive the table.
    const VKeySwitch& shortcut;
    VKeySwitch typed;
    bool matches;
  };
  // The typed switches mark no modifier as mattering, so the shortcut's flags decide alone: Shift
  // passes with save but fails with saveExact. Two keys numbered 0 count as the same key.
  const Case cases[] = {
      {"Command-s", save, VKeySwitch('s', 'S', true, false, false), true},
      {"Command-Shift-s", save, VKeySwitch('S', 'S', true, false, true), true},
      {"plain s", save, VKeySwitch('s', 'S', false, false, false), false},
      {"Command-s, shift matters", saveExact, VKeySwitch('s', 'S', true, false, false), true},
      {"Command-Shift-s, shift matters", saveExact, VKeySwitch('S', 'S', true, false, true), false},
      {"no flag matters: any modifiers", anyS, VKeySwitch('s', 'S', true, true, true), true},
      {"another key", anyS, VKeySwitch('d', 'D', false, false, false), false},
      {"two keys without a number", punctuation, VKeySwitch(';', 0, false, false, false), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shortcut.Matches(c.typed), c.matches) << c.what;
    EXPECT_EQ(c.typed.Matches(c.shortcut), c.matches) << c.what << " (the other way)";
  }
  // Control-Command-s matches as Command-s: Control is not recorded.
  VKeySwitch controlS(KeyEvent(0x13, 1, cmdKey | controlKey), false);
  EXPECT_TRUE(save.Matches(controlS));
}

TEST_F(KeySwitchTest, DisplayTextsFromTheKeyNames) {
  OpenApplicationResources();
  struct Case {
    const char* what;
    SInt16 key;
    bool command, option, shift;
    const char* text;
  };
  const Case cases[] = {
      {"Command-Option-F5", kKeyCharF1 + 4, true, true, false, "Cmd+Opt+F5"},
      {"letter", 'N', false, false, false, "N"},
      {"keypad digit, which has no name", 131, false, false, false, "3"},
      {"Shift-Tab", 9, false, false, true, "Shift+Tab"},
      {"Command-Option-Shift-Escape", kKeyCharEscape, true, true, true, "Cmd+Opt+Shift+Esc"},
  };
  // One string serves for all cases, so a text added to the old one instead of replacing it would
  // fail from the second call on.
  VStr<255> text;
  for (const Case& c : cases) {
    VShortcut shortcut(1, c.key, c.command, c.option, c.shift, false);
    shortcut.GetDisplayText(text);
    EXPECT_EQ(Raw(text), c.text) << c.what;
    // The mattering flags play no part.
    shortcut.commandMatters = shortcut.shiftMatters = true;
    shortcut.GetDisplayText(text);
    EXPECT_EQ(Raw(text), c.text) << c.what;
  }
}

TEST_F(KeySwitchTest, ShortcutTablesFromXkeyResources) {
  // Two entries: command 300, 'S', Command + Command matters; command
  // 0x01020304, F1, Shift + toggles + Shift matters.
  const std::vector<UInt8> table = {0, 2, 0, 0, 1, 44, 'S', 0x88, 1, 2, 3, 4, 158, 0x32};
  // Traced: 0, 0, 1, 44 is 256 + 44 = 300. Flags 0x88 are 0x80 (Command) and 0x08 (Command
  // matters); 0x32 is 0x20 (Shift), 0x10 (toggles) and 0x02 (Shift matters). Key 158 is F1.
  VResourceFile* file = FileWithXkey(128, table);
  VChainListPtrOf<VObject*> list;
  // Already in the list, to show that loading replaces: after the two-entry table the count is 2
  // and not 3.
  list.AddTail(new VShortcut(1, 'A', false, false, false, false));

  LoadShortcutsFromResource(&list, file, 129);  // missing: unchanged
  ASSERT_EQ(list.GetCount(), 1);

  LoadShortcutsFromResource(&list, file, 128);
  ASSERT_EQ(list.GetCount(), 2);
  const auto* first = dynamic_cast<VShortcut*>(list.GetAt(1));
  const auto* second = dynamic_cast<VShortcut*>(list.GetAt(2));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->commandNumber, 300);
  EXPECT_EQ(first->key, 'S');
  EXPECT_TRUE(first->commandKey && first->commandMatters);
  EXPECT_FALSE(first->shiftKey || first->toggles || first->shiftMatters);
  EXPECT_EQ(second->commandNumber, 0x01020304);
  EXPECT_EQ(second->key, kKeyCharF1);
  EXPECT_TRUE(second->shiftKey && second->toggles && second->shiftMatters);
  EXPECT_FALSE(second->commandKey || second->optionKey);

  // A count of 0 empties the list.
  VResourceFile* empty = FileWithXkey(130, {0, 0});
  LoadShortcutsFromResource(&list, empty, 130);
  EXPECT_EQ(list.GetCount(), 0);
  list.RemoveAll(false);
}

}  // namespace
