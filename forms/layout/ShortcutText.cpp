/*
 * Turns a shortcut's character code, virtual key and shift state into a Pascal string, and hands
 * that string with four modifier flags to a form dialog. GetShortcutText tries a named key first,
 * then the keyboard layout's character, and leaves the spelling to CharacterText.
 */
#include "forms/layout/ShortcutText.h"

#include <cstdio>
#include <cstring>

#include "framework/system/FormDialogHelpers.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/StringLists.h"

namespace forms {

namespace {

constexpr UInt8 kFunctionKeyCharacter = 16;

void NameOfKey(Str255 out, SInt16 keyNumber) { GetIndStringText(out, kShortcutKeyNames, keyNumber); }

void CharacterText(Str255 out, UInt8 c) {
  if (c >= 32) {
    out[0] = 1;
    out[1] = c >= 'a' && c <= 'z' ? UInt8(c - 'a' + 'A') : c;
    return;
  }
  char text[8];
  const int n = std::snprintf(text, sizeof text, "\\%u", unsigned(c));
  // The longest result is a backslash and two digits, as for 31, so the buffer does not truncate
  // and n is the string's length.
  out[0] = UInt8(n);
  std::memcpy(out + 1, text, size_t(n));
}

}  // namespace

void GetShortcutText(Str255 out, UInt8 charCode, SInt16 virtualKey, bool shift) {
  out[0] = 0;
  if (charCode == 0) return;
  if (const SInt16 key = CharCodeToVKey(charCode)) {
    NameOfKey(out, key);
    return;
  }
  if (virtualKey != 0) {
    // The keyboard layout's character; the table's keys come upper-cased,
    // so only an unshifted letter is lowered back.
    UInt8 translated = VirtualKeyToChar(virtualKey);
    if (!shift && translated >= 'A' && translated <= 'Z') translated = UInt8(translated + 32);
    // Only code 16 gives way to the layout's character. If the layout has none (0), the 16 stays
    // and is spelled as a backslash and 16.
    if (charCode == kFunctionKeyCharacter && translated != 0) charCode = translated;
  }
  CharacterText(out, charCode);
}

void FillShortcutDialog(void* dialog, UInt8 charCode, SInt16 virtualKey, UInt16 modifiers) {
  Str255 text;
  GetShortcutText(text, charCode, virtualKey, (modifiers & kShortcutShift) != 0);
  // A Pascal string has no terminator, so the length byte bounds the copy.
  SetFormDialogText(dialog, "key", std::string(reinterpret_cast<const char*>(text + 1), text[0]));
  const UInt16 bits[] = {kShortcutCommand, kShortcutShift, kShortcutOption, kShortcutControl};
  for (int i = 0; i < 4; ++i)
    SetFormDialogLong(dialog, "mod" + std::to_string(i + 1), (modifiers & bits[i]) != 0 ? 1 : 0);
}

}  // namespace forms
