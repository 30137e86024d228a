// The three shortcut keys of forms ('KEYS') and the fonts of lists and
// method text ('xfon' 0), with the settings that sit beside them.
//
// 'KEYS', 12 bytes, three pairs of int16 (key word: key code in the high
// byte, character in the low byte; then its modifiers):
//   +0 add-subrecord 0x2C2F / 0x0300 (command-shift-slash)
//   +4 accept        0x4C03 / 0     (Enter)
//   +8 cancel        0x351B / 0     (Escape)
// The application's 'KEYS' 1 replaces these defaults and the database's
// 'KEYS' -1 overrides both. Modifier words keep only the command, shift,
// option and control bits (0x1B00).
//
// 'xfon' 0, a 30-byte pseudo-resource of the structure: default font,
// regular size, large size, list font, list size, then word 10, which marks
// sizes stored in the older unit (tenths of a point: a stored 120 reads as
// 12, rounded to the nearest point); it is always written 0, and the rest
// is zero.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

inline constexpr UInt16 kShortcutModifierMask = 0x1B00;

struct ShortcutKeys {
  SInt16 words[6] = {0x2C2F, 0x0300, 0x4C03, 0, 0x351B, 0};
};

// The application's 'KEYS' 1 into *keys: 0, or -1 (and *keys untouched)
// when it is missing or short.
[[nodiscard]] OSErr ReadDefaultKeys(ShortcutKeys* keys);
// The keys in force: the built-in defaults, the application's, then the
// database's 'KEYS' -1; modifiers masked. Answers ReadDefaultKeys's result.
[[nodiscard]] OSErr ReadShortcutKeys(ShortcutKeys* keys);

// The keys page of the Database Properties dialog as values. Keys are
// indexed 0 accept, 1 cancel, 2 add-subrecord (the page's order); the
// check boxes follow the modifier table command, shift, option, control
// ("accmod1".."accmod4", "cmod1".., "addsubmod1"..).
struct KeysPage {
  ShortcutKeys keys;
  bool modifiers[3][4] = {};
};
void LoadKeysPage(KeysPage* page);
// A key given by the key capture: stored with its modifiers masked, and the
// check boxes refreshed. `which` as above.
void EditShortcutKey(KeysPage* page, int which, SInt16 keyWord, SInt16 modifiers);
// Writes 'KEYS' -1 and copies the keys into the database's interface
// settings record when it exists.
[[nodiscard]] OSErr SaveKeysPage(const KeysPage& page);

struct FontSettingsState {
  SInt16 defaultFont = 0;
  SInt16 regularSize = 12;
  SInt16 largeSize = 14;
  SInt16 listFont = 0;
  SInt16 listSize = 12;
  // ascent + descent + leading of each
  SInt16 listLineHeight = 0;
  SInt16 regularLineHeight = 0;
  SInt16 largeLineHeight = 0;
};
FontSettingsState& FontSettings();

// What the font manager and the text metrics answer (the screen models sit above this layer).
// app/PreferenceServices.cpp installs them. Empty: a line height of 0, no names and no numbers.
struct FontSettingsHooks {
  SInt16 (*lineHeight)(SInt16 font, SInt16 size) = nullptr;
  std::string (*fontName)(SInt16 font) = nullptr;
  SInt16 (*fontNumber)(const std::string& name) = nullptr;  // 0: none
};
FontSettingsHooks& FontHooks();

// Reads 'xfon' 0 of the current structure into FontSettings() and computes
// the line heights; the resource error when it is missing.
[[nodiscard]] OSErr ReadFontSettings();
// Writes FontSettings() as 'xfon' 0 (added when missing) and saves it with
// a flush.
[[nodiscard]] OSErr WriteFontSettings();
void ComputeFontLineHeights();
// Popup position of a font among `names` (item 1 is the system font, 2 the
// application font): 1 for font 0, 2 for font 1, else the position (from
// 2) of the name equal to the font's, else of the name whose number is the
// font; 1 when none.
SInt16 FontNumberToChoice(SInt16 font, const std::vector<std::string>& names);

// 'RTOL' -1 (0 by default). The right-to-left form 2 needs a right-to-left
// system, which a server never runs on, so 1 stays 1.
SInt16 GetTextDirectionSetting();
