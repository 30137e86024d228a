// The character codes of the keys the view kit acts on, as the low byte of a
// key event's message carries them. One list for every view of the kit, so
// that files compiled together never define them twice.
#pragma once

#include "platform/MacTypes.h"

namespace debugger {

inline constexpr SInt16 kHomeKey = 1;
inline constexpr SInt16 kEnterKey = 3;
inline constexpr SInt16 kEndKey = 4;
inline constexpr SInt16 kBackspaceKey = 8;
inline constexpr SInt16 kTabKey = 9;
inline constexpr SInt16 kPageUpKey = 11;
inline constexpr SInt16 kPageDownKey = 12;
inline constexpr SInt16 kReturnKey = 13;
inline constexpr SInt16 kEscapeKey = 27;
inline constexpr SInt16 kLeftArrowKey = 28;
inline constexpr SInt16 kRightArrowKey = 29;
inline constexpr SInt16 kUpArrowKey = 30;
inline constexpr SInt16 kDownArrowKey = 31;
inline constexpr SInt16 kDeleteKey = 127;

// Function keys: the character their key events carry, and the virtual key
// codes (the second byte of the message) that tell them apart.
inline constexpr SInt16 kFunctionKeyCharacter = 16;
inline constexpr UInt8 kKeyF2 = 120;
inline constexpr UInt8 kKeyF3 = 99;
inline constexpr UInt8 kKeyF4 = 118;
inline constexpr UInt8 kKeyF5 = 96;
inline constexpr UInt8 kKeyF6 = 97;
inline constexpr UInt8 kKeyF7 = 98;
inline constexpr UInt8 kKeyF8 = 100;
inline constexpr UInt8 kKeyF9 = 101;
inline constexpr UInt8 kKeyF10 = 109;

}  // namespace debugger
