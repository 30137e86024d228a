#include "forms/drawing/KeyEquivalents.h"

#include "framework/system/PStrings.h"
#include "shell/CharacterOrderTables.h"

namespace forms {

namespace {

// The character as the case map in force folds it. Before the tables are
// first built (they are at start-up) the map is all zeros, which would make
// every character one: the platform's upper case stands in for the
// program's table then, as it is the table's base.
UInt8 Folded(UInt8 c) {
  const auto& map = shell::CharacterTables().caseMap;
  if (map['a'] == 0) return UpperChar(c);
  return map[c];
}

}  // namespace

bool MatchesKeyEquivalent(const EventRecord& event, SInt16 shortcut, SInt16 modifiers) {
  if (event.what != keyDown && event.what != autoKey) return false;
  const UInt8 wanted = UInt8(UInt16(shortcut) & 0xFF);
  if (wanted == 0) return false;
  const UInt8 typed = UInt8(event.message & 0xFF);
  if (Folded(typed) != Folded(wanted)) return false;
  if ((event.modifiers & kKeyEquivalentModifierMask) !=
      (UInt16(modifiers) & kKeyEquivalentModifierMask))
    return false;
  if (typed == kFunctionKeyCharacter)
    return UInt8((event.message >> 8) & 0xFF) == UInt8(UInt16(shortcut) >> 8);
  return true;
}

}  // namespace forms
