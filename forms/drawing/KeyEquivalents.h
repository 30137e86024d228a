// Key equivalents of the data-entry windows: whether a key event is one of
// the database's shortcuts for accepting or cancelling a record (the
// preferences' 'KEYS', engine/structure/ShortcutKeysAndFonts.h), letter
// case aside as the character tables in force fold it.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace forms {

// The modifier bits a shortcut is told by: command, shift, option and
// control. Caps lock (0x0400) and the others never prevent a match.
inline constexpr UInt16 kKeyEquivalentModifierMask = 0x1B00;

// The character of function keys: they are told apart by their key codes.
inline constexpr UInt8 kFunctionKeyCharacter = 16;

// True when the event is a key-down (3) or auto-key (5) whose character
// (the message's low byte) folds, through the active case map
// (shell/CharacterOrderTables.h: the database's when it brings a sort order,
// else the program's), to the same as the shortcut's (its low byte; 0
// matches nothing), whose command, shift, option and control bits are the
// shortcut modifiers', and, for the function-key character, whose key code
// (the message's second byte) is the shortcut's high byte. Every other
// event, the program's raw-key event 44 among them, gives false.
bool MatchesKeyEquivalent(const EventRecord& event, SInt16 shortcut, SInt16 modifiers);

}  // namespace forms
