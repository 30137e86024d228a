// Key codes of the framework: the platform's virtual key codes, the
// framework's one-byte key characters, and the key numbers that name a
// special key for display (item n of string list 9000).
//
// Key characters below 128 are ASCII; keys without an ASCII code get their
// own: 128-137 keypad 0-9, 138 home, 139 end, 140 page up, 141 page down,
// 142-145 left, right, up, down arrow, 149 backspace, 150 forward delete,
// 152 enter, 153 escape, 154 help, 155-157 F13-F15, 158-169 F1-F12.
#pragma once

#include "platform/MacTypes.h"

enum : UInt8 {
  kKeyCharKeypad0 = 128,
  kKeyCharHome = 138,
  kKeyCharEnd = 139,
  kKeyCharPageUp = 140,
  kKeyCharPageDown = 141,
  kKeyCharLeftArrow = 142,
  kKeyCharRightArrow = 143,
  kKeyCharUpArrow = 144,
  kKeyCharDownArrow = 145,
  kKeyCharBackspace = 149,
  kKeyCharForwardDelete = 150,
  kKeyCharEnter = 152,
  kKeyCharEscape = 153,
  kKeyCharHelp = 154,
  kKeyCharF13 = 155,
  kKeyCharF1 = 158,
};

// Key number of a shortcut's character that has no virtual key code (only
// the low byte counts, read as signed): enter 34, backspace and return 37,
// tab 30, escape 35, arrows 26-29, space 31; 0 otherwise.
SInt16 AsciiCharToVKey(SInt32 character);
// Key number of a framework key character; 0 when the key is shown by its
// character (printing characters and the keypad).
SInt16 CharCodeToVKey(SInt32 keyChar);
// Framework key character of a virtual key code (low 7 bits); keys outside
// the fixed table go through the keyboard layout with shift, and count only
// when that gives a digit or an upper-case letter. 0 when none.
UInt8 VirtualKeyToChar(SInt32 virtualKey);
