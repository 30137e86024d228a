// How the layout tools show a keyboard shortcut: the key's text (special
// keys by their names in 'STR#' 9000, other characters by themselves, the
// control characters as a backslash and their code) and the shortcut
// dialog's variables.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace forms {

// The key names' list.
inline constexpr SInt16 kShortcutKeyNames = 9000;
// The modifier bits of a shortcut, in the dialog's order mod1 to mod4.
inline constexpr UInt16 kShortcutCommand = 0x0100;
inline constexpr UInt16 kShortcutShift = 0x0200;
inline constexpr UInt16 kShortcutOption = 0x0800;
inline constexpr UInt16 kShortcutControl = 0x1000;

// The text of the shortcut of `charCode` (0: empty). With a virtual key
// code, a special key is named by its key number's item; otherwise the key
// is translated through the keyboard layout (with shift when asked), whose
// character replaces a character code of 16 (a function key). Without one,
// special characters are named the same way. Other characters of 32 or more
// are one character (a to z upper-cased); smaller ones a backslash and the
// decimal code.
void GetShortcutText(Str255 out, UInt8 charCode, SInt16 virtualKey, bool shift);

// Sets the form dialog's text variable "key" to the shortcut's text and its
// variables "mod1" to "mod4" to 1 or 0 for command, shift, option and
// control (framework/system/FormDialogHelpers.h: without a dialog nothing
// happens).
void FillShortcutDialog(void* dialog, UInt8 charCode, SInt16 virtualKey, UInt16 modifiers);

}  // namespace forms
