// Sort orders, shortcut keys and font settings: what is read with which
// default, what the properties pages store, and the tables handed to the
// text comparison.
#include "engine/structure/SortOrderSettings.h"

#include <gtest/gtest.h>

#include "engine/structure/PreferenceSettingsTestSupport.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "framework/system/PreferenceRecords.h"
#include "shell/CharacterOrderTables.h"

using namespace prefsettingstest;

namespace {

// Builds the 256 bytes of a 'TRIC' table by calling f for entries 0 to 255. The parameter is a
// plain function pointer, so the lambdas passed in cannot capture anything.
std::vector<UInt8> Table(UInt8 (*f)(int)) {
  std::vector<UInt8> t(256);
  for (int i = 0; i < 256; ++i) t[size_t(i)] = f(i);
  return t;
}

using SortOrderSettingsTest = PreferenceSettingsTest;

TEST_F(SortOrderSettingsTest, ShippedOrdersLoadWithTheirInverseAndUnknownCodesFallBackToId1) {
  OpenShippedResources();
  EXPECT_EQ(FindSortOrderResource(17476), 1);
  EXPECT_EQ(FindSortOrderResource(2), 2);
  // No shipped order carries 31000, so the search answers id 1, the same id as the standard order.
  EXPECT_EQ(FindSortOrderResource(31000), 1);

  ASSERT_EQ(LoadSortOrderTables(17476, true), noErr);
  const SortOrderSet& side = SortOrderSettings().sides[1];
  ASSERT_TRUE(side.hasTables);
  // 'TRIC' 1001 is the raw ordering table, read here directly so that the inverse is checked
  // against its source.
  Handle ordering = GetResource('TRIC', 1001);
  ASSERT_NE(ordering, nullptr);
  const UInt8* order = reinterpret_cast<const UInt8*>(*ordering);
  // Passing for all 256 characters also proves that the ordering is a permutation: a repeated
  // entry would leave some character without a position.
  for (int c = 0; c < 256; ++c)
    ASSERT_EQ(order[side.inverse[c]], c) << "character " << c << " is not at its position";
  // The standard order is the comparison's own default written out.
  BuildDefaultSortTables();
  // Both tables are compared in full, since the map and the weights each take part in a
  // comparison.
  EXPECT_EQ(0, std::memcmp(side.tables.map, SortOrder().defaults.map, 256));
  EXPECT_EQ(0, std::memcmp(side.tables.weight, SortOrder().defaults.weight, 256));
}

// A code selected while its tables were missing loads them once they are
// there: the failed load is not kept as that code's answer.
TEST_F(SortOrderSettingsTest, ACodeWhoseTablesWereMissingLoadsThemOnceThereAreSome) {
  OpenEmptyApplication();
  ASSERT_EQ(WritePrefWord('TRI2', -3, 5), noErr);
  // The answer is the stored code even when loading fails, so a caller learns about the tables
  // only from hasTables or CustomSortTablesLoaded.
  EXPECT_EQ(SelectSortOrderTables(true), 5);
  EXPECT_FALSE(SortOrderSettings().sides[1].hasTables);
  EXPECT_FALSE(CustomSortTablesLoaded());

  // The five words are code 5, ordering 501, map 502, weights 503 and 'TRI2' 9. No 'TRI2' 9 is
  // added in this test, and the load is still expected to succeed.
  Add('Q7TR', 7, Words({5, 501, 502, 503, 9}), "Reversed");
  Add('TRIC', 501, Table([](int i) { return UInt8(255 - i); }));
  Add('TRIC', 502, Table([](int i) { return UInt8(i); }));
  Add('TRIC', 503, Table([](int i) { return UInt8(255 - i); }));
  // The stored code is 5 both before and after the tables appear. The second call therefore
  // reloads only if the failed attempt did not leave the side marked as holding 5.
  EXPECT_EQ(SelectSortOrderTables(true), 5);
  EXPECT_TRUE(SortOrderSettings().sides[1].hasTables);
  EXPECT_TRUE(CustomSortTablesLoaded());
  EXPECT_EQ(SortOrderSettings().sides[1].inverse[0], 255);
}

// Follows one side through four states: the defaults, a loaded custom order, code 0, and a code
// whose tables cannot be found. The comparison and the language's ranks must change with it.
TEST_F(SortOrderSettingsTest, SelectingASideFeedsTheComparisonAndCodeZeroOnlyReleases) {
  OpenEmptyApplication();
  // Order 5: codes in reverse, case kept (the map is the identity).
  Add('Q7TR', 7, Words({5, 501, 502, 503, 9}), "Reversed");
  Add('TRIC', 501, Table([](int i) { return UInt8(255 - i); }));
  Add('TRIC', 502, Table([](int i) { return UInt8(i); }));
  Add('TRIC', 503, Table([](int i) { return UInt8(255 - i); }));
  Add('TRI2', 9, Words({5}));
  // Pascal strings: the leading 1 is the length byte.
  const UInt8 upper[] = {1, 'A'}, lower[] = {1, 'a'};
  EXPECT_EQ(ComparePStrings(upper, lower), kCompareEqual);  // defaults fold case

  ASSERT_EQ(WritePrefWord('TRI2', -3, 5), noErr);
  EXPECT_EQ(SelectSortOrderTables(true), 5);
  EXPECT_TRUE(CustomSortTablesLoaded());
  // The order's code is no comparison mode: that one is 'DICS'.
  EXPECT_EQ(TextSettings().database.sortOrderCode, 0);
  // Entry i of the ordering is 255 - i, so character 0 stands at position 255 and character 255 at
  // position 0.
  EXPECT_EQ(SortOrderSettings().sides[1].inverse[0], 255);
  EXPECT_EQ(SortOrderSettings().sides[1].inverse[255], 0);
  // The identity map leaves 65 and 97 as different values, so the two letters no longer fold
  // together as they did under the defaults.
  EXPECT_NE(ComparePStrings(upper, lower), kCompareEqual);
  // The language's ranks follow the reversed order.
  EXPECT_GT(shell::CharacterTables().rank['A'], shell::CharacterTables().rank['B']);

  ASSERT_EQ(WritePrefWord('TRI2', -3, 0), noErr);
  EXPECT_EQ(SelectSortOrderTables(true), 0);
  EXPECT_FALSE(CustomSortTablesLoaded());
  EXPECT_FALSE(SortOrderSettings().sides[1].hasTables);
  // Code 0 is recorded as the side's code although nothing is loaded, which differs from the
  // initial -1.
  EXPECT_EQ(SortOrderSettings().sides[1].code, 0);
  EXPECT_EQ(ComparePStrings(upper, lower), kCompareEqual);
  // Releasing the order must rebuild the character tables too, or the reversed ranks would outlive
  // it.
  EXPECT_LT(shell::CharacterTables().rank['A'], shell::CharacterTables().rank['B']);

  // A code whose tables are missing selects the defaults, not stale tables.
  ASSERT_EQ(WritePrefWord('TRI2', -3, 5), noErr);
  // Order 5 is loaded again first, so that there are tables that could wrongly survive the failed
  // load of 77.
  EXPECT_EQ(SelectSortOrderTables(true), 5);
  ASSERT_EQ(WritePrefWord('TRI2', -3, 77), noErr);
  // A resource with code 77 does exist, but the tables 901 to 903 it names do not, so the failure
  // comes from the tables and not from the search for the code.
  Add('Q7TR', 8, Words({77, 901, 902, 903, 9}), "Broken");
  EXPECT_EQ(SelectSortOrderTables(true), 77);
  EXPECT_FALSE(CustomSortTablesLoaded());
}

// Adds one source at a time: built-in default, then the application's resource, then the
// preference, each overriding the one before.
TEST_F(SortOrderSettingsTest, StoredCodesTakeTheirDefaults) {
  OpenEmptyApplication();
  EXPECT_EQ(CurrentSortOrderCode(true), 17476);
  EXPECT_EQ(CurrentSortOrderCode(false), 17476);  // no 'TRI2' 3 anywhere
  Add('TRI2', 3, Words({2}));
  EXPECT_EQ(CurrentSortOrderCode(false), 2);  // the application's resource
  ASSERT_EQ(WritePrefWord('TRI2', 3, 9), noErr);
  EXPECT_EQ(CurrentSortOrderCode(false), 9);  // the preference
  // The application's choice of 9 must not leak into the database's side, which still has nothing
  // stored.
  EXPECT_EQ(CurrentSortOrderCode(true), 17476);
}

TEST_F(SortOrderSettingsTest, TheSortOrderPageStoresAndReadsItsChoices) {
  OpenShippedResources();
  SortOrderPage page;
  LoadSortOrderPage(&page);
  ASSERT_EQ(page.popupItems.size(), 3u);
  EXPECT_EQ(page.popupItems[0], "None");
  EXPECT_EQ(page.popupItems[1], "Standard");
  EXPECT_EQ(page.popupItems[2], "Character codes");
  // Code 17476 belongs to the first 'Q7TR', and item 1 is taken by "None", so the choice is 2.
  EXPECT_EQ(page.databaseChoice, 2);  // 17476 by default

  struct Case {
    // Items 0 and 32001 lie outside the accepted range. Item 4 lies inside it but names no order,
    // because the popup has only three items; all three store 17476.
    SInt16 item, code;
  } choices[] = {{1, 0}, {2, 17476}, {3, 2}, {0, 17476}, {4, 17476}, {32001, 17476}};
  for (const Case& c : choices) EXPECT_EQ(SortOrderChoiceToCode(page, c.item), c.code) << c.item;

  struct ModeCase {
    // Item 5 is past the last mode: it stores 0 and so reads back as item 1, not as 5.
    SInt16 item, stored, readBack;
  } modes[] = {{1, 0, 1}, {2, 128, 2}, {3, 130, 3}, {4, 126, 4}, {5, 0, 1}};
  for (const ModeCase& m : modes) {
    // Only the mode varies between rounds. The other values stay fixed and differ from their
    // defaults, apart from "None", so each round shows that saving the mode does not disturb them.
    page.comparisonChoice = m.item;
    page.applicationChoice = 3;
    page.databaseChoice = 1;
    page.fourBytes = true;
    page.zeroCode = 1632;
    page.digitStep = 1;
    ASSERT_EQ(SaveSortOrderPage(page), noErr);
    EXPECT_EQ(ReadComparisonMode(), m.stored) << m.item;
    SortOrderPage again;
    LoadSortOrderPage(&again);
    EXPECT_EQ(again.comparisonChoice, m.readBack) << m.item;
    EXPECT_EQ(again.applicationChoice, 3);
    EXPECT_EQ(again.databaseChoice, 1);  // code 0: the first item
    EXPECT_TRUE(again.fourBytes);
    EXPECT_EQ(again.zeroCode, 1632);
    EXPECT_EQ(again.digitStep, 1);
  }
  // A code that no resource has any more selects the first item.
  ASSERT_EQ(WritePrefWord('TRI2', -3, 4242), noErr);
  LoadSortOrderPage(&page);
  EXPECT_EQ(page.databaseChoice, 1);
}

TEST_F(SortOrderSettingsTest, ComparatorsAnswerMinusOneZeroOrOne) {
  OpenEmptyApplication();
  // Items are numbered from 1, so items 1 and 3 are the equal pair.
  Add('STR#', 104, StringList({"10", "9", "10", "abc"}));
  Add('STR#', 8, StringList({"apple", "Apple", "banana"}));
  EXPECT_EQ(CompareStringList104Texts(1, 2), -1);   // "1" before "9"
  EXPECT_EQ(CompareStringList104Numbers(1, 2), 1);  // 10 after 9
  EXPECT_EQ(CompareStringList104Texts(1, 3), 0);
  EXPECT_EQ(CompareStringList104Numbers(2, 1), -1);
  // Byte for byte, 'a' (0x61) comes after '1' (0x31).
  EXPECT_EQ(CompareStringList104Texts(4, 1), 1);
  EXPECT_EQ(CompareStringList8Items(1, 3), -1);
  EXPECT_EQ(CompareStringList8Items(3, 1), 1);
  EXPECT_EQ(CompareStringList8Items(1, 2), 0);  // case folds in the default order
  EXPECT_EQ(CompareCharacters('b', 'a'), 1);
}

using ShortcutKeysTest = PreferenceSettingsTest;

// The six words form three pairs of a key word and a modifier word. With no resource at all the
// built-in keys are filled in but the answer is -1, so the keys are usable even on an error.
TEST_F(ShortcutKeysTest, DefaultsThenTheApplicationThenTheDatabaseWithModifiersMasked) {
  OpenEmptyApplication();
  ShortcutKeys keys;
  EXPECT_EQ(ReadDefaultKeys(&keys), -1);
  EXPECT_EQ(ReadShortcutKeys(&keys), -1);
  const SInt16 builtIn[6] = {0x2C2F, 0x0300, 0x4C03, 0, 0x351B, 0};
  EXPECT_EQ(0, std::memcmp(keys.words, builtIn, sizeof builtIn));

  Add('KEYS', 1, Words({0x0D0D, 0x0100, 0x2424, 0x0A00, 0x3030, 0}));
  EXPECT_EQ(ReadShortcutKeys(&keys), noErr);
  const SInt16 application[6] = {0x0D0D, 0x0100, 0x2424, 0x0A00, 0x3030, 0};
  EXPECT_EQ(0, std::memcmp(keys.words, application, sizeof application));

  // Only the bits of 0x1B00 (command, shift, option, control) survive reading: -1 becomes 0x1B00,
  // while 0x00FF and 0x0402 become 0. The key words pass unchanged.
  const std::vector<UInt8> stored = Words({0x1111, -1, 0x2222, 0x00FF, 0x3333, 0x0402});
  ASSERT_EQ(WritePrefResource('KEYS', -1, stored.data(), 12, true), noErr);
  EXPECT_EQ(ReadShortcutKeys(&keys), noErr);
  const SInt16 database[6] = {0x1111, 0x1B00, 0x2222, 0, 0x3333, 0};
  EXPECT_EQ(0, std::memcmp(keys.words, database, sizeof database));
}

// The page's order is not the stored one: page entry 2 is the first stored pair, entry 0 the
// second and entry 1 the third.
TEST_F(ShortcutKeysTest, TheKeysPageEditsAndWritesTheWholeResource) {
  OpenShippedResources();
  // The records must exist before the test reads DatabasePreferences() further down.
  ASSERT_TRUE(InitPreferenceRecords());
  KeysPage page;
  LoadKeysPage(&page);
  // add-subrecord is command-shift: its boxes 1 and 2 of 4.
  EXPECT_TRUE(page.modifiers[2][0]);
  EXPECT_TRUE(page.modifiers[2][1]);
  EXPECT_FALSE(page.modifiers[2][2]);
  EXPECT_FALSE(page.modifiers[0][0]);

  // The 0x0080 bit is not one of the four modifier boxes, so it is gone from the 0x1800 that is
  // stored below.
  EditShortcutKey(&page, 1, 0x0C71, SInt16(0x1800 | 0x0080));  // cancel: option-control-q
  EXPECT_TRUE(page.modifiers[1][2]);
  EXPECT_TRUE(page.modifiers[1][3]);
  ASSERT_EQ(SaveKeysPage(page), noErr);
  // Only one pair was edited, but all three are written.
  EXPECT_EQ(StructureBytes('KEYS', -1), Words({0x2C2F, 0x0300, 0x4C03, 0, 0x0C71, 0x1800}));
  // Saving also updates the preferences in memory; word 4 is the key of the third stored pair.
  EXPECT_EQ(DatabasePreferences()->shortcutKeys[4], 0x0C71);
  DisposePreferenceRecords();
}

using FontSettingsTest = PreferenceSettingsTest;

TEST_F(FontSettingsTest, ReadingWithoutTheResourceFailsAndWritingAddsIt) {
  EXPECT_NE(ReadFontSettings(), noErr);
  // A stub whose result shows both arguments: list font 4 at size 10 gives 410.
  FontHooks().lineHeight = [](SInt16 font, SInt16 size) { return SInt16(font * 100 + size); };
  FontSettings().defaultFont = 3;
  FontSettings().regularSize = 12;
  FontSettings().largeSize = 18;
  FontSettings().listFont = 4;
  FontSettings().listSize = 10;
  ASSERT_EQ(WriteFontSettings(), noErr);
  // Six words take 12 bytes, and the rest of the 30-byte resource is zero.
  std::vector<UInt8> expected = Words({3, 12, 18, 4, 10, 0});
  expected.resize(30, 0);
  EXPECT_EQ(StructureBytes('xfon', 0), expected);

  // Clearing the state ensures that the values checked next come from the resource and not from
  // memory.
  FontSettings() = FontSettingsState{};
  ASSERT_EQ(ReadFontSettings(), noErr);
  EXPECT_EQ(FontSettings().largeSize, 18);
  EXPECT_EQ(FontSettings().listLineHeight, 410);
  EXPECT_EQ(FontSettings().regularLineHeight, 312);
  EXPECT_EQ(FontSettings().largeLineHeight, 318);

  // Sizes in the older unit are read back in points, and written plain.
  Handle h = Get1PseudoResource('xfon', 0);
  ASSERT_NE(h, nullptr);
  // Offsets 2 and 8 hold the regular and list sizes; a 1 in the word at 10 marks the sizes as
  // being in the older unit.
  platform::WriteBE16(*h + 2, 95);
  platform::WriteBE16(*h + 8, 124);
  platform::WriteBE16(*h + 10, 1);
  ASSERT_EQ(ReadFontSettings(), noErr);
  EXPECT_EQ(FontSettings().regularSize, 10);
  EXPECT_EQ(FontSettings().listSize, 12);
  ASSERT_EQ(WriteFontSettings(), noErr);
  // The large size was left at 18 and is converted with the others, to 2. The last word is 0
  // again, so the next read does not convert a second time.
  expected = Words({3, 10, 2, 4, 12, 0});
  expected.resize(30, 0);
  EXPECT_EQ(StructureBytes('xfon', 0), expected);
}

TEST_F(FontSettingsTest, FontNumbersMapToPopupPositions) {
  FontHooks().fontName = [](SInt16 font) {
    return font == 20 ? std::string("DejaVu Serif") : std::string();
  };
  FontHooks().fontNumber = [](const std::string& name) { return SInt16(name == "Mono" ? 4 : 0); };
  const std::vector<std::string> names = {"System", "Application", "Mono", "DejaVu Serif"};
  struct Case {
    // Font 20 is found by its name. Font 4 has no name from the hook, but "Mono" answers number 4,
    // so it is matched the other way round. Font 99 matches neither way and falls back to item 1.
    SInt16 font, choice;
  } cases[] = {{0, 1}, {1, 2}, {20, 4}, {4, 3}, {99, 1}};
  for (const Case& c : cases) EXPECT_EQ(FontNumberToChoice(c.font, names), c.choice) << c.font;
}

TEST_F(FontSettingsTest, TextDirectionStaysAsStored) {
  EXPECT_EQ(GetTextDirectionSetting(), 0);
  ASSERT_EQ(WritePrefWord('RTOL', -1, 1), noErr);
  EXPECT_EQ(GetTextDirectionSetting(), 1);
}

}  // namespace
