// The commands that read the mouse, the modifier keys and a millisecond
// clock, set the cursor, read the interface look, and post mouse, key and
// other events into a process's queue, as if a person had made them in that
// process's windows.
//
// Key messages carry the character in the low byte and the virtual key code
// in the next. The key code of a character comes from a table built once
// from the keyboard layout: for each modifier state (none, Shift, Option,
// both) and each key code 1 to 127, the first key that types the character
// wins; a character no key types has key code 0. A negative character -k
// stands for the function key k, with the character 16.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The modifier keys in the key map.
enum : UInt8 {
  kCommandKeyCode = 55,
  kShiftKeyCode = 56,
  kCapsLockKeyCode = 57,
  kOptionKeyCode = 58,
  kControlKeyCode = 59,
};
// The character of a function key's message.
inline constexpr UInt8 kFunctionKeyCharacter = 16;

// The virtual key code that types the character, 0 when none does.
UInt8 KeyCodeForCharacter(UInt8 character);
// The message of a key-down event for a character code (negative: a
// function key).
UInt32 KeyMessageForCharacter(SInt32 character);

void Command459(CommandArgs* args, const CommandConstants&);
void Command465(CommandArgs* args, const CommandConstants&);
void Command466(CommandArgs* args, const CommandConstants&);
void Command467(CommandArgs* args, const CommandConstants&);
void Command468(CommandArgs* args, const CommandConstants&);
void Command469(CommandArgs* args, const CommandConstants&);
void Command470(CommandArgs* args, const CommandConstants&);
void Command543(CommandArgs* args, const CommandConstants&);
void Command544(CommandArgs* args, const CommandConstants&);
void Command545(CommandArgs* args, const CommandConstants&);
void Command546(CommandArgs* args, const CommandConstants&);
void Command547(CommandArgs* args, const CommandConstants&);

}  // namespace language::commands
