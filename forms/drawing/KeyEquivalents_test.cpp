// The accept and cancel shortcuts' matching: event kinds, letter case
// through the case map in force, the modifiers that count, caps lock, and
// function keys told apart by their key codes.
#include "forms/drawing/KeyEquivalents.h"

#include <gtest/gtest.h>

#include "shell/CharacterOrderTables.h"

namespace forms::key_equivalents_test {
namespace {

class KeyEquivalentsTest : public ::testing::Test {
 protected:
  void SetUp() override { shell::BuildCharacterOrderTables(); }
  void TearDown() override { shell::BuildCharacterOrderTables(); }
};

EventRecord Key(UInt16 what, UInt8 c, UInt16 modifiers, UInt8 keyCode = 0) {
  EventRecord e;
  e.what = what;
  e.message = (UInt32(keyCode) << 8) | c;
  e.modifiers = modifiers;
  return e;
}

constexpr UInt16 kCommand = cmdKey, kShift = 0x0200, kCaps = alphaLock, kOption = optionKey;
constexpr UInt16 kControl = 0x1000;
constexpr UInt8 kF1 = 0x7A, kF2 = 0x78;
constexpr SInt16 kCommandS = 'S';
constexpr SInt16 kF1Shortcut = SInt16((kF1 << 8) | kFunctionKeyCharacter);

TEST_F(KeyEquivalentsTest, AShortcutMatchesItsKeyInEitherCaseWithItsModifiersOnly) {
  struct Case {
    const char* what;
    EventRecord event;
    SInt16 shortcut;
    UInt16 modifiers;
    bool matches;
  };
  const Case cases[] = {
      {"command-s", Key(keyDown, 's', kCommand), kCommandS, kCommand, true},
      {"command-S", Key(keyDown, 'S', kCommand), kCommandS, kCommand, true},
      {"repeated", Key(autoKey, 's', kCommand), kCommandS, kCommand, true},
      {"caps lock does not count", Key(keyDown, 'S', kCommand | kCaps), kCommandS, kCommand, true},
      {"a caps lock in the shortcut neither", Key(keyDown, 's', kCommand), kCommandS,
       kCommand | kCaps, true},
      {"command-option-S", Key(keyDown, 's', kCommand | kOption), kCommandS, kCommand, false},
      {"command-shift-S", Key(keyDown, 'S', kCommand | kShift), kCommandS, kCommand, false},
      {"control-S", Key(keyDown, 's', kControl), kCommandS, kCommand, false},
      {"s alone", Key(keyDown, 's', 0), kCommandS, kCommand, false},
      {"command-d", Key(keyDown, 'd', kCommand), kCommandS, kCommand, false},
      {"a key code on a plain key does not count", Key(keyDown, 's', kCommand, 1), kCommandS,
       kCommand, true},
      {"key up", Key(keyUp, 's', kCommand), kCommandS, kCommand, false},
      {"raw key event 44", Key(44, 's', kCommand), kCommandS, kCommand, false},
      {"mouse down", Key(mouseDown, 's', kCommand), kCommandS, kCommand, false},
      {"shortcut of character 0", Key(keyDown, 0, 0), 0, 0, false},
      {"Enter, the default accept key", Key(keyDown, 3, 0, 0x4C), 0x4C03, 0, true},
      {"Escape, the default cancel key", Key(keyDown, 0x1B, 0, 0x35), 0x351B, 0, true},
      {"F1", Key(keyDown, kFunctionKeyCharacter, 0, kF1), kF1Shortcut, 0, true},
      {"F2 shares F1's character", Key(keyDown, kFunctionKeyCharacter, 0, kF2), kF1Shortcut, 0,
       false},
      {"command-F1", Key(keyDown, kFunctionKeyCharacter, kCommand, kF1), kF1Shortcut, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MatchesKeyEquivalent(c.event, c.shortcut, SInt16(c.modifiers)), c.matches);
  }
}

// The case map in force decides: the program's folds an accented letter to
// its plain upper case, a database sort order that puts it after "z" keeps
// its mark, so it no longer meets the plain letter's shortcut.
TEST_F(KeyEquivalentsTest, TheDatabasesCaseMapDecidesWhatFoldsTogether) {
  constexpr UInt8 kSmallEAcute = 0x8E;  // Mac Roman
  const EventRecord typed = Key(keyDown, kSmallEAcute, kCommand);
  ASSERT_EQ(shell::CharacterTables().caseMap[kSmallEAcute], 'E');
  EXPECT_TRUE(MatchesKeyEquivalent(typed, 'E', kCommand));
  shell::BuildCharacterOrderTables([](const void* a, SInt16, const void* b, SInt16) -> SInt16 {
    // Accented letters (above 0x7F) after every plain one.
    const UInt8 x = *static_cast<const UInt8*>(a), y = *static_cast<const UInt8*>(b);
    return x == y ? 0 : (x < y ? -1 : 1);
  });
  ASSERT_NE(shell::CharacterTables().caseMap[kSmallEAcute], 'E');
  EXPECT_FALSE(MatchesKeyEquivalent(typed, 'E', kCommand));
  EXPECT_TRUE(MatchesKeyEquivalent(Key(keyDown, 'e', kCommand), 'E', kCommand));
}

}  // namespace
}  // namespace forms::key_equivalents_test
