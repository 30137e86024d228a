/*
 * Loads, edits and saves the shortcut keys and the font settings, both stored as big-endian 16-bit
 * words. Key edits change a page of values until SaveKeysPage writes them. The fonts live in one
 * shared state that ReadFontSettings fills and WriteFontSettings stores. Its line heights are
 * derived through a hook, so the hook must be installed before the read, and
 * ComputeFontLineHeights must be called again after a font or size is changed directly.
 */
#include "engine/structure/ShortcutKeysAndFonts.h"

#include <cstring>

#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureObjects.h"
#include "framework/system/PreferenceRecords.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

constexpr ResType kKeysType = 'KEYS';
constexpr ResType kFontType = 'xfon';
constexpr SInt32 kKeysBytes = 12;
constexpr SInt32 kFontBytes = 30;
constexpr UInt16 kModifierTable[4] = {cmdKey, shiftKey, optionKey, controlKey};
// Page index (accept, cancel, add-subrecord) to the pair in 'KEYS'.
constexpr int kPairOfPageKey[3] = {1, 2, 0};

// Reads 12 bytes without a check of its own; callers make sure they are there.
void KeysFromBytes(const UInt8* bytes, ShortcutKeys* keys) {
  for (int i = 0; i < 6; ++i) keys->words[i] = SInt16(platform::ReadBE16(bytes + 2 * i));
}

// Modifiers are the odd words 1, 3 and 5; the key words between them stay whole. For example
// 0x0380 becomes 0x0300.
void MaskModifiers(ShortcutKeys* keys) {
  for (int pair = 0; pair < 3; ++pair)
    keys->words[2 * pair + 1] = SInt16(UInt16(keys->words[2 * pair + 1]) & kShortcutModifierMask);
}

// Derives the boxes from the key words. Accept is page key 0 but pair 1, so its modifiers come
// from word 3.
void RefreshModifierBoxes(KeysPage* page) {
  for (int key = 0; key < 3; ++key) {
    const UInt16 mods = UInt16(page->keys.words[2 * kPairOfPageKey[key] + 1]);
    for (int bit = 0; bit < 4; ++bit) page->modifiers[key][bit] = (mods & kModifierTable[bit]) != 0;
  }
}

// Sizes kept in tenths of a point, to the nearest point.
SInt16 FromOlderUnit(SInt16 size) { return SInt16((SInt32(size) + 5) / 10); }

}  // namespace

OSErr ReadDefaultKeys(ShortcutKeys* keys) {
  Handle h = GetResource(kKeysType, 1);
  // The length is checked before anything is converted, which keeps *keys whole on failure. A
  // longer resource passes and its first 12 bytes count.
  if (!keys || !h || !*h || GetHandleSize(h) < kKeysBytes) return -1;
  KeysFromBytes(reinterpret_cast<const UInt8*>(*h), keys);
  return noErr;
}

OSErr ReadShortcutKeys(ShortcutKeys* keys) {
  if (!keys) return paramErr;
  *keys = ShortcutKeys{};
  // The result is kept rather than returned at once: without the application's keys the built-in
  // ones stand, and the database's must still be applied. The keys are therefore usable even when
  // this function answers -1.
  const OSErr result = ReadDefaultKeys(keys);
  // A buffer of its own, so a failed read cannot spoil the keys gathered so far.
  UInt8 stored[kKeysBytes];
  if (ReadPrefResource(kKeysType, -1, stored, kKeysBytes, true) == noErr)
    KeysFromBytes(stored, keys);
  MaskModifiers(keys);
  return result;
}

void LoadKeysPage(KeysPage* page) {
  if (!page) return;
  IgnoreError(ReadShortcutKeys(&page->keys), "the built-in keys stand without 'KEYS' 1");
  RefreshModifierBoxes(page);
}

void EditShortcutKey(KeysPage* page, int which, SInt16 keyWord, SInt16 modifiers) {
  if (!page || which < 0 || which > 2) return;
  const int pair = kPairOfPageKey[which];
  page->keys.words[2 * pair] = keyWord;
  page->keys.words[2 * pair + 1] = SInt16(UInt16(modifiers) & kShortcutModifierMask);
  RefreshModifierBoxes(page);
}

OSErr SaveKeysPage(const KeysPage& page) {
  UInt8 bytes[kKeysBytes];
  for (int i = 0; i < 6; ++i) platform::WriteBE16(bytes + 2 * i, UInt16(page.keys.words[i]));
  const OSErr err = WritePrefResource(kKeysType, -1, bytes, kKeysBytes, true);
  // The record is updated even when the write failed; the caller learns of that from the result.
  if (DatabasePreferenceRecord* record = DatabasePreferences())
    std::memcpy(record->shortcutKeys, page.keys.words, sizeof record->shortcutKeys);
  return err;
}

FontSettingsState& FontSettings() {
  static FontSettingsState state;
  return state;
}

FontSettingsHooks& FontHooks() {
  static FontSettingsHooks hooks;
  return hooks;
}

OSErr ReadFontSettings() {
  Handle h = Get1PseudoResource(kFontType, 0);
  if (!h || !*h) {
    const OSErr err = PseudoResError();
    // A null handle without an error code must not pass for success.
    return err != noErr ? err : OSErr(resNotFound);
  }
  if (GetHandleSize(h) < 12) return resNotFound;
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  FontSettingsState& s = FontSettings();
  s.defaultFont = SInt16(platform::ReadBE16(p));
  s.regularSize = SInt16(platform::ReadBE16(p + 2));
  s.largeSize = SInt16(platform::ReadBE16(p + 4));
  s.listFont = SInt16(platform::ReadBE16(p + 6));
  s.listSize = SInt16(platform::ReadBE16(p + 8));
  // The sizes are converted in memory, the fonts are not: 124 gives 12 and 125 gives 13. The
  // resource keeps its old form until WriteFontSettings runs.
  if (platform::ReadBE16(p + 10) != 0) {
    s.regularSize = FromOlderUnit(s.regularSize);
    s.largeSize = FromOlderUnit(s.largeSize);
    s.listSize = FromOlderUnit(s.listSize);
  }
  ComputeFontLineHeights();
  return noErr;
}

OSErr WriteFontSettings() {
  const FontSettingsState& s = FontSettings();
  Handle h = Get1PseudoResource(kFontType, 0);
  const bool added = !h;
  if (added) {
    h = NewHandle(kFontBytes);
    if (!h) return memFullErr;
  } else {
    SetHandleSize(h, kFontBytes);
    if (MemError() != noErr) return MemError();
  }
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  // Clearing the entry also zeroes word 10, marking the sizes as whole points. If the old mark
  // survived, the next read would convert again and turn 12 into 1.
  std::memset(p, 0, kFontBytes);
  platform::WriteBE16(p, UInt16(s.defaultFont));
  platform::WriteBE16(p + 2, UInt16(s.regularSize));
  platform::WriteBE16(p + 4, UInt16(s.largeSize));
  platform::WriteBE16(p + 6, UInt16(s.listFont));
  platform::WriteBE16(p + 8, UInt16(s.listSize));
  if (added) {
    AddPseudoResource(h, kFontType, 0);
    if (const OSErr err = PseudoResError(); err != noErr) {
      // Until it has been added, the handle belongs to this function, which must dispose of it; an
      // existing one belongs to the structure's resources and is just marked as changed.
      DisposeHandle(h);
      return err;
    }
  } else {
    ChangedPseudoResource(h);
  }
  return SaveStructureObject(h, true);
}

void ComputeFontLineHeights() {
  FontSettingsState& s = FontSettings();
  const auto measure = FontHooks().lineHeight;
  s.listLineHeight = measure ? measure(s.listFont, s.listSize) : 0;
  s.regularLineHeight = measure ? measure(s.defaultFont, s.regularSize) : 0;
  s.largeLineHeight = measure ? measure(s.defaultFont, s.largeSize) : 0;
}

SInt16 FontNumberToChoice(SInt16 font, const std::vector<std::string>& names) {
  if (font == 0) return 1;
  if (font == 1) return 2;
  const FontSettingsHooks& hooks = FontHooks();
  if (hooks.fontName) {
    const std::string name = hooks.fontName(font);
    if (!name.empty())
      for (size_t i = 1; i < names.size(); ++i)
        if (names[i] == name) return SInt16(i + 1);
  }
  // Font 0 was answered at the top, so the 0 this hook gives for an unknown name cannot match.
  if (hooks.fontNumber)
    for (size_t i = 1; i < names.size(); ++i)
      if (hooks.fontNumber(names[i]) == font) return SInt16(i + 1);
  return 1;
}

SInt16 GetTextDirectionSetting() { return ReadPrefWord('RTOL', -1, 0); }
