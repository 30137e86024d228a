/*
 * Finds the sort order chosen for the application or the database, loads its tables and puts them
 * in force for text comparison. A code leads to a 'Q7TR' resource, whose words give the ids of its
 * 'TRIC' tables; the result is kept per side in one shared state. The list comparisons near the
 * end follow the order last selected, except the two for list 104. The dialog page turns codes
 * into popup items and back; saving it writes preferences, and a new order takes effect at the
 * next selection.
 */
#include "engine/structure/SortOrderSettings.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/PrefResources.h"
#include "framework/system/TextSettings.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"
#include "shell/CharacterOrderTables.h"

namespace {

constexpr ResType kSortOrderType = 'Q7TR';
constexpr ResType kSortTableType = 'TRIC';
constexpr ResType kSortCodeType = 'TRI2';
constexpr SInt16 kNoneTextList = 1020;
constexpr SInt16 kNoneTextItem = 18;
constexpr SInt16 kLastNamedChoice = 32000;

// The five words of a 'Q7TR'; false when the resource is shorter.
bool ReadSortOrderWords(Handle h, SInt16 words[5]) {
  // As used below, word 0 is the code, words 1 to 3 are the ids of the ordering, map and weight
  // tables, and word 4 is the id of a 'TRI2'.
  if (!h || !*h || GetHandleSize(h) < 10) return false;
  for (int i = 0; i < 5; ++i) words[i] = SInt16(platform::ReadBE16(*h + 2 * i));
  return true;
}

// A 256-byte table of the application; false when missing or short.
bool ReadSortTable(SInt16 id, UInt8 out[256]) {
  Handle h = GetResource(kSortTableType, id);
  if (!h || !*h || GetHandleSize(h) < 256) return false;
  std::memcpy(out, *h, 256);
  return true;
}

// Whatever is neither equal nor after counts as before.
SInt16 AsResult(UInt8 compared) {
  return compared == kCompareEqual ? 0 : compared == kCompareAfter ? 1 : -1;
}

// Compares instead of subtracting, since the difference of two large numbers of opposite sign
// would overflow.
SInt16 ThreeWay(SInt32 a, SInt32 b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

SortOrderSettingsState& SortOrderSettings() {
  static SortOrderSettingsState state;
  return state;
}

SortOrderHooks& SortOrderSettingsHooks() {
  static SortOrderHooks hooks;
  return hooks;
}

SInt16 FindSortOrderResource(SInt16 code) {
  const SInt16 count = CountResources(kSortOrderType);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle h = GetIndResource(kSortOrderType, i);
    SInt16 words[5];
    // Resource indexes start at 1. Short resources are passed over before their words are looked
    // at, and the first match wins.
    if (!ReadSortOrderWords(h, words) || words[0] != code) continue;
    SInt16 id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(h, &id, &type, name);
    return id;
  }
  // With no match, resource 1 stands in, so an unknown code may still load tables, kept under the
  // code that was asked for.
  return 1;
}

SInt16 CurrentSortOrderCode(bool database) {
  if (database) return ReadPrefWord(kSortCodeType, -3, kDefaultSortOrderCode);
  SInt16 fallback = kDefaultSortOrderCode;
  // For the application, its own resource supplies the default that the stored preference then
  // overrides; the database goes straight to the built-in default.
  Handle h = GetResource(kSortCodeType, 3);
  if (h && *h && GetHandleSize(h) >= 2) fallback = SInt16(platform::ReadBE16(*h));
  return ReadPrefWord(kSortCodeType, 3, fallback);
}

OSErr LoadSortOrderTables(SInt16 code, bool database) {
  SortOrderSet& side = SortOrderSettings().sides[database ? 1 : 0];
  // Emptied first, so after a failure the side holds the code without tables.
  // SelectSortOrderTables recognises that state and tries again.
  side = SortOrderSet{};
  side.code = code;
  // Code 0 means no tables, which is a success and not a missing resource.
  if (code == 0) return noErr;
  SInt16 words[5];
  if (!ReadSortOrderWords(GetResource(kSortOrderType, FindSortOrderResource(code)), words))
    return resNotFound;
  UInt8 ordering[256];
  if (!ReadSortTable(words[1], ordering) || !ReadSortTable(words[2], side.tables.map) ||
      !ReadSortTable(words[3], side.tables.weight)) {
    // The map may already be filled when the weights fail; clearing both avoids a half-loaded
    // order.
    side.tables = SortTables{};
    return resNotFound;
  }
  // The ordering lists the characters from first to last; a character
  // listed twice keeps its first position.
  bool seen[256] = {};
  // Turns the list around, from position to character into character to position. If 65 stands at
  // positions 0 and 5, inverse[65] is 0. A character not listed keeps the value of the fresh
  // SortOrderSet.
  for (int position = 0; position < 256; ++position) {
    const UInt8 c = ordering[position];
    if (seen[c]) continue;
    seen[c] = true;
    side.inverse[c] = UInt8(position);
  }
  side.hasTables = true;
  return noErr;
}

SInt16 SelectSortOrderTables(bool database) {
  const SInt16 code = CurrentSortOrderCode(database);
  SortOrderSettingsState& state = SortOrderSettings();
  // A reference into the shared state, so hasTables below already reflects a load made in between.
  SortOrderSet& side = state.sides[database ? 1 : 0];
  // A code whose tables were missing is tried again: they may be there now
  // (another resource file opened since).
  if (side.code != code || (code != 0 && !side.hasTables))
    IgnoreError(LoadSortOrderTables(code, database),
                "an order whose tables are missing compares with the defaults");
  state.currentSide = database ? 1 : 0;
  // Must come before the character order is rebuilt, because the comparison passed there works
  // with the tables in force.
  if (side.hasTables)
    SetCustomSortTables(side.tables.map, side.tables.weight);
  else
    ClearCustomSortTables();
  // The language ranks characters by the order now in force: the side's own
  // tables, or the platform's comparison without them.
  if (side.hasTables)
    shell::BuildCharacterOrderTables([](const void* a, SInt16 la, const void* b, SInt16 lb) {
      // The argument order changes here: the callback gets each text followed by its length, while
      // CompareTextSorted takes both texts and then both lengths.
      return AsResult(CompareTextSorted(a, b, la, lb));
    });
  else
    shell::BuildCharacterOrderTables();
  return code;
}

void SelectSortOrder(bool structure) {
  SelectSortOrderTables(structure);
  // Comes after the selection, so that the lists are sorted by the new order.
  if (SortOrderSettingsHooks().resortLists) SortOrderSettingsHooks().resortLists();
}

SInt16 ReadComparisonMode() { return ReadPrefWord('DICS', -1, 0); }

void ReadNumberFormSettings(SInt16* zero, SInt16* step, bool* fourBytes) {
  SInt16 z = 48, s = 0, shortDates = 0;
  if (Handle h = GetResource('ZRNT', 1); h && *h && GetHandleSize(h) >= 4) {
    z = SInt16(platform::ReadBE16(*h));
    s = SInt16(platform::ReadBE16(*h + 2));
  }
  if (Handle h = GetResource('SHDT', 1); h && *h && GetHandleSize(h) >= 2)
    shortDates = SInt16(platform::ReadBE16(*h));
  // Stored values go through a separate buffer, so a failed read leaves the application's values
  // or the defaults 48 and 0 in place.
  UInt8 stored[4];
  if (ReadPrefResource('ZRNT', 1, stored, 4, false) == noErr) {
    z = SInt16(platform::ReadBE16(stored));
    s = SInt16(platform::ReadBE16(stored + 2));
  }
  shortDates = ReadPrefWord('SHDT', 1, shortDates);
  if (zero) *zero = z;
  if (step) *step = s;
  if (fourBytes) *fourBytes = shortDates != 0;
}

void LoadSortOrderPage(SortOrderPage* page) {
  if (!page) return;
  *page = SortOrderPage{};
  Str255 text;
  GetIndString(text, kNoneTextList, kNoneTextItem);
  page->popupItems.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  // Runs parallel to popupItems: index i belongs to item i + 1. A resource that cannot be read
  // adds to neither, which keeps the two in step.
  std::vector<SInt16> codes{0};
  const SInt16 count = CountResources(kSortOrderType);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle h = GetIndResource(kSortOrderType, i);
    SInt16 words[5];
    if (!ReadSortOrderWords(h, words)) continue;
    SInt16 id = 0;
    ResType type = 0;
    GetResInfo(h, &id, &type, text);
    page->popupItems.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    codes.push_back(words[0]);
  }
  // An item for each side whose code some resource has; else item 1.
  const auto choiceOf = [&](SInt16 code) -> SInt16 {
    // With the codes 0, 5 and 7, code 7 is found at index 2 and gives item 3. Index 0 is skipped
    // because item 1 is the answer without a match anyway.
    for (size_t i = 1; i < codes.size(); ++i)
      if (codes[i] == code) return SInt16(i + 1);
    return 1;
  };
  page->applicationChoice = choiceOf(CurrentSortOrderCode(false));
  page->databaseChoice = choiceOf(CurrentSortOrderCode(true));
  // An unlisted mode is shown as item 1, and saving the page then replaces it with 0.
  switch (ReadComparisonMode()) {
    case 128: page->comparisonChoice = 2; break;
    case 130: page->comparisonChoice = 3; break;
    case 126: page->comparisonChoice = 4; break;
    default: page->comparisonChoice = 1; break;
  }
  ReadNumberFormSettings(&page->zeroCode, &page->digitStep, &page->fourBytes);
}

SInt16 SortOrderChoiceToCode(const SortOrderPage& page, SInt16 item) {
  if (item == 1) return 0;
  // Checked before the name is fetched, since item - 1 is used as an index. An item out of range
  // gives the default order, not the "none" of item 1.
  if (item < 2 || item > kLastNamedChoice || size_t(item) > page.popupItems.size())
    return kDefaultSortOrderCode;
  // The named 'Q7TR' gives the id of its 'TRI2', whose first word is the code.
  const std::string& name = page.popupItems[size_t(item) - 1];
  Str255 pname;
  // The length has to fit one byte: without the limit, 300 characters would be recorded as 44.
  pname[0] = UInt8(std::min<size_t>(name.size(), 255));
  std::memcpy(pname + 1, name.data(), pname[0]);
  SInt16 words[5];
  if (!ReadSortOrderWords(GetNamedResource(kSortOrderType, pname), words))
    return kDefaultSortOrderCode;
  // LoadSortOrderPage finds the item by word 0 of the 'Q7TR', so this code must equal that word
  // for the choice to show again.
  Handle code = GetResource(kSortCodeType, words[4]);
  if (!code || !*code || GetHandleSize(code) < 2) return kDefaultSortOrderCode;
  return SInt16(platform::ReadBE16(*code));
}

OSErr SaveSortOrderPage(const SortOrderPage& page) {
  OSErr first = noErr;
  // Keeps the first error while the later writes still go ahead, so one failure does not hold back
  // the other settings.
  const auto keep = [&first](OSErr err) {
    if (first == noErr) first = err;
  };
  keep(WritePrefWord(kSortCodeType, 3, SortOrderChoiceToCode(page, page.applicationChoice)));
  keep(WritePrefWord(kSortCodeType, -3, SortOrderChoiceToCode(page, page.databaseChoice)));
  SInt16 mode = 0;
  switch (page.comparisonChoice) {
    case 2: mode = 128; break;
    case 3: mode = 130; break;
    case 4: mode = 126; break;
    default: break;
  }
  keep(WritePrefWord('DICS', -1, mode));
  keep(WritePrefWord('SHDT', 1, page.fourBytes ? 1 : 0));
  // Same layout as ReadNumberFormSettings expects: the zero code first, the digit step at byte 2.
  UInt8 zero[4];
  platform::WriteBE16(zero, UInt16(page.zeroCode));
  platform::WriteBE16(zero + 2, UInt16(page.digitStep));
  keep(WritePrefResource('ZRNT', 1, zero, 4, false));
  return first;
}

namespace {
// Takes item numbers and compares their texts by the order in force, so lists sorted with it must
// be sorted again after a change of order.
SInt16 CompareListItems(SInt16 list, SInt16 a, SInt16 b) {
  Str255 ta, tb;
  GetIndString(ta, list, a);
  GetIndString(tb, list, b);
  return AsResult(CompareTextSorted(ta + 1, tb + 1, ta[0], tb[0]));
}
}  // namespace

SInt16 CompareStringList8Items(SInt16 a, SInt16 b) { return CompareListItems(8, a, b); }
SInt16 CompareStringList4Items(SInt16 a, SInt16 b) { return CompareListItems(4, a, b); }

// Compares plain bytes, independent of the selected sort order. When the common part is equal the
// shorter text comes first: "AB" before "ABC".
SInt16 CompareStringList104Texts(SInt16 a, SInt16 b) {
  Str255 ta, tb;
  GetIndString(ta, 104, a);
  GetIndString(tb, 104, b);
  const int n = std::min(ta[0], tb[0]);
  const int c = std::memcmp(ta + 1, tb + 1, size_t(n));
  if (c != 0) return c < 0 ? -1 : 1;
  return ThreeWay(ta[0], tb[0]);
}

// Compares by value, so "9" comes before "10", which the text comparison puts the other way round.
SInt16 CompareStringList104Numbers(SInt16 a, SInt16 b) {
  Str255 ta, tb;
  GetIndString(ta, 104, a);
  GetIndString(tb, 104, b);
  SInt32 na = 0, nb = 0;
  StringToNum(ta, &na);
  StringToNum(tb, &nb);
  return ThreeWay(na, nb);
}

SInt16 CompareCharacters(UInt8 a, UInt8 b) { return AsResult(CompareTextSorted(&a, &b, 1, 1)); }

void EmptyPrintHook() {}
void* PassThroughPrintHook(void* value) { return value; }
