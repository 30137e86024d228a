/*
 * Copies the string lists and theme bytes out of the resources, builds indexes over them and
 * searches those by halving. The indexes hold item numbers counted from 1, so a text is fetched
 * with the number less one. BuildFunctionThemeTables fills the name indexes in number order, and
 * ResortLanguageNameIndexes must sort them before a name can be looked up. Each search has to
 * compare exactly as its index was sorted. The tables are one shared object that the builders
 * refill in place.
 */
#include "shell/LanguageNameIndexes.h"

#include <algorithm>
#include <cstring>

#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageSymbols.h"

namespace shell {
namespace {

using Text = std::vector<UInt8>;  // length byte, then the characters

// Every item of a string list of the resource chain, empty when it is missing.
std::vector<Text> ReadStringListItems(SInt16 id) {
  std::vector<Text> items;
  Handle list = GetResource('STR#', id);
  // The first two bytes hold the item count, so a shorter resource has nothing to read.
  if (!list || !*list || GetHandleSize(list) < 2) return items;
  const Size size = GetHandleSize(list);
  const auto* bytes = reinterpret_cast<const UInt8*>(*list);
  const SInt16 count = SInt16(platform::ReadBE16(bytes));
  Size at = 2;
  for (SInt16 i = 1; i <= count; ++i) {
    // A list cut short gives empty items for what it lacks.
    if (at >= size || at + 1 + bytes[at] > size) {
      // `at` stays where it is, so the items after a cut are empty too and the list keeps its full
      // count. With the bytes 0 2 1 65 5 66, item 1 is "A"; item 2 would end at 10, past the size
      // of 6, and becomes empty.
      items.push_back(Text{0});
      continue;
    }
    items.emplace_back(bytes + at, bytes + at + 1 + bytes[at]);
    at += 1 + bytes[at];
  }
  return items;
}

// Serves theme names as well as command names. The size test comes first because an empty item has
// no byte 1.
bool NamesACommand(const Text& name) { return name.size() > 1 && name[0] > 0 && name[1] != '@'; }

void CopyText(const Text& text, Str255 out) {
  out[0] = text.empty() ? 0 : text[0];
  if (out[0] > 0) std::memcpy(out + 1, text.data() + 1, out[0]);
}

// Sorts item numbers (from 1) by their texts in the database order; equal
// names keep number order.
void SortByName(std::vector<SInt16>& index, const std::vector<Text>& texts) {
  std::stable_sort(index.begin(), index.end(), [&texts](SInt16 a, SInt16 b) {
    Str255 nameA, nameB;
    CopyText(texts[size_t(a - 1)], nameA);
    CopyText(texts[size_t(b - 1)], nameB);
    return CompareVariableNames(nameA, nameB) == kCompareBefore;
  });
}

// Skips the length byte, which would otherwise put "[" before "<=". Both texts must have that
// byte. A text sorts before its own extensions, so "<" precedes "<=".
bool SymbolBefore(const Text& a, const Text& b) {
  return std::lexicographical_compare(a.begin() + 1, a.end(), b.begin() + 1, b.end());
}

}  // namespace

LanguageNameTables& LanguageNames() {
  static LanguageNameTables tables;
  return tables;
}

void BuildFunctionThemeTables() {
  LanguageNameTables& t = LanguageNames();
  t.commandNames = ReadStringListItems(kCommandNameListId);
  t.themeNames = ReadStringListItems(kThemeNameListId);
  t.themeBytes.clear();
  if (Handle themes = GetResource(kCommandThemeResType, kCommandThemeResId); themes && *themes) {
    const auto* bytes = reinterpret_cast<const UInt8*>(*themes);
    // A copy, because bytes of items that name no command are cleared below.
    t.themeBytes.assign(bytes, bytes + GetHandleSize(themes));
  }
  t.nameIndex.clear();
  for (size_t i = 0; i < t.commandNames.size(); ++i) {
    if (NamesACommand(t.commandNames[i]))
      t.nameIndex.push_back(SInt16(i + 1));
    else if (i < t.themeBytes.size())
      t.themeBytes[i] = 0;
  }
  t.themes.assign(t.themeNames.size(), {});
  for (size_t i = 0; i < t.themeBytes.size(); ++i) {
    const UInt8 theme = t.themeBytes[i];
    // 0 means no theme, and a number above the count of theme names has no list to go into.
    if (theme == 0 || theme > t.themes.size()) continue;
    std::vector<SInt16>& members = t.themes[theme - 1];
    if (members.size() < kThemeCommandLimit) members.push_back(SInt16(i + 1));
  }
  t.themeIndex.clear();
  for (size_t i = 0; i < t.themeNames.size(); ++i)
    if (NamesACommand(t.themeNames[i]) && !t.themes[i].empty())
      t.themeIndex.push_back(SInt16(i + 1));
}

void ResortLanguageNameIndexes() {
  LanguageNameTables& t = LanguageNames();
  SortByName(t.nameIndex, t.commandNames);
  SortByName(t.themeIndex, t.themeNames);
  // The constants are found in the same order as the names.
  ResortConstantNames();
}

void BuildCommandNameIndexes() {
  LanguageNameTables& t = LanguageNames();
  // Cleared before the script test, so a single-byte script also drops symbols from an earlier
  // build.
  t.symbolTexts.clear();
  t.symbolsByText.clear();
  t.symbolsByLength.clear();
  if (!AppGlobals().doubleByteScript && !TextSettings().doubleByteScriptActive) return;
  t.symbolTexts = ReadStringListItems(kLanguageSymbolListId);
  for (size_t i = 0; i < t.symbolTexts.size(); ++i)
    if (t.symbolTexts[i].size() > 1) t.symbolsByText.push_back(SInt16(i + 1));
  // Copied before the sort by text, so that symbols of equal length stay in item order.
  t.symbolsByLength = t.symbolsByText;
  // Symbols are matched byte for byte: a localised symbol must not meet
  // another through case or diacritic folding.
  std::stable_sort(t.symbolsByText.begin(), t.symbolsByText.end(), [&t](SInt16 a, SInt16 b) {
    return SymbolBefore(t.symbolTexts[size_t(a - 1)], t.symbolTexts[size_t(b - 1)]);
  });
  std::stable_sort(t.symbolsByLength.begin(), t.symbolsByLength.end(), [&t](SInt16 a, SInt16 b) {
    return t.symbolTexts[size_t(a - 1)].size() > t.symbolTexts[size_t(b - 1)].size();
  });
}

void BuildLanguageTables() {
  const SInt16 saved = CurResFile();
  // Resources are looked up from the current file onwards. Without an application file the
  // caller's current file is used.
  if (AppGlobals().applicationResFile > 0) UseResFile(AppGlobals().applicationResFile);
  BuildFunctionThemeTables();
  ResortLanguageNameIndexes();
  BuildCommandNameIndexes();
  UseResFile(saved);
}

SInt16 SearchCommandNameIndex(ConstStr255Param name) {
  const LanguageNameTables& t = LanguageNames();
  size_t low = 0, high = t.nameIndex.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    Str255 entry;
    CopyText(t.commandNames[size_t(t.nameIndex[middle] - 1)], entry);
    // The order is that of `name` relative to `entry`. With "Alpha", "mid", "zeta" as items 4, 5,
    // 1, a search for "zeta" meets "mid" first, moves low to 2, finds its match there and returns
    // 1.
    const UInt8 order = CompareVariableNames(name, entry);
    if (order == kCompareEqual) return t.nameIndex[middle];
    if (order == kCompareBefore)
      high = middle;
    else
      low = middle + 1;
  }
  return 0;
}

void CommandNameText(SInt16 n, Str255 out) {
  const LanguageNameTables& t = LanguageNames();
  out[0] = 0;
  // The test against 1 comes before the cast, which would turn a negative number into a huge
  // index.
  if (n >= 1 && size_t(n) <= t.commandNames.size()) CopyText(t.commandNames[size_t(n - 1)], out);
}

SInt16 SearchSymbolIndex(ConstStr255Param text) {
  const LanguageNameTables& t = LanguageNames();
  const Text wanted(text, text + 1 + text[0]);
  size_t low = 0, high = t.symbolsByText.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const Text& entry = t.symbolTexts[size_t(t.symbolsByText[middle] - 1)];
    // Two symbols are equal when neither sorts before the other.
    if (SymbolBefore(wanted, entry))
      high = middle;
    else if (SymbolBefore(entry, wanted))
      low = middle + 1;
    else
      return t.symbolsByText[middle];
  }
  return 0;
}

void ResetLanguageNameTables() { LanguageNames() = LanguageNameTables{}; }

}  // namespace shell
