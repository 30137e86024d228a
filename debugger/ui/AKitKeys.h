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

}  // namespace debugger
