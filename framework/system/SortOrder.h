// Comparison and search of user text by the database's sort order. Every
// comparison of user text in the program (sorting, index keys, query
// criteria, the language's operators, names) goes through here: case and
// diacritical marks are folded through an order map, characters are ranked
// by a weight table, the at sign in the second text is a wildcard, sort-order
// code 130 expands the German sharp s, and double-byte scripts have their own
// comparison.
//
// Results are 0 (equal, or the second text as a pattern matches the first),
// 1 (the first sorts after the second) and 2 (the first sorts before) —
// never -1/0/1.
#pragma once

#include "platform/MacTypes.h"

enum : UInt8 {
  kCompareEqual = 0,
  kCompareAfter = 1,
  kCompareBefore = 2,
};

// The wildcard of the second text.
constexpr UInt8 kWildcardChar = '@';

struct SortTables {
  UInt8 map[256] = {};
  UInt8 weight[256] = {};
};
struct SortOrderState {
  SortTables defaults;
  bool defaultsBuilt = false;
  SortTables custom;
  bool customLoaded = false;
};
SortOrderState& SortOrder();

// The default order map (each byte uppercased without its mark) and weight
// table (each byte's rank in the system's collation). Built at start-up;
// the first comparison builds them if nobody did.
void BuildDefaultSortTables();
// A database's own pair of tables replaces the defaults while loaded (never
// used in a double-byte script).
void SetCustomSortTables(const UInt8 map[256], const UInt8 weight[256]);
void ClearCustomSortTables();
bool CustomSortTablesLoaded();
// The map in force (custom when loaded).
const UInt8* SortOrderMap();

// Double-byte comparison settings, set up at start-up: the wildcard code,
// whether the program's own comparison replaces the platform's, and within it
// whether characters compare by plain code (the weight tables of the other
// mode come from resources; without them plain codes are used).
struct DoubleByteCompareSettings {
  UInt32 wildcardCode = kWildcardChar;
  bool ownComparison = false;
  bool plainCodes = true;
};

// The comparison result of A against B (see the header comment); ordered
// selects the database's order with wildcards, unordered the exact order.
UInt8 CompareTextOrdered(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB,
                         bool ordered);
// The database's order with no wildcard: the at sign is an ordinary
// character in both texts. Index keys are ordered by this, so two stored keys
// always compare the same way whichever side they are on.
UInt8 CompareTextKeys(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB);
// Whether CompareTextKeys orders two texts as their key bytes (TextKeyBytes)
// compare byte by byte, the shorter first when one begins the other: true
// in single-byte scripts under an order that expands no character. Sorts
// then compare keys with memcmp.
bool TextKeysHaveByteForm();
// The key bytes of a text: each character's rank in the order in force
// (never 0 for a character other than 0).
void TextKeyBytes(const void* text, SInt32 length, UInt8* out);
UInt8 CompareTextSorted(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB);
UInt8 ComparePStringsOrdered(ConstStr255Param a, ConstStr255Param b, bool ordered);
UInt8 ComparePStrings(ConstStr255Param a, ConstStr255Param b);
// Two texts held in handles with their lengths (a nil handle is the empty
// text); the handles are locked for the comparison and their state restored.
UInt8 CompareTextValues(Handle a, SInt16 lengthA, Handle b, SInt16 lengthB);

// Compiled variable names: length 5, a kind byte 0-7, then a big-endian
// 32-bit reference. While TextSettings().compiledNamesActive is set and both
// names are compiled, references compare as numbers (kinds 1 and 7 offset by
// TextSettings().compiledNameTableBase); otherwise names compare as text.
UInt8 CompareVariableNames(ConstStr255Param a, ConstStr255Param b);
// CompareVariableNames with TextSettings().compiledNamesActive set for the call.
UInt8 CompareNamesCompiled(ConstStr255Param a, ConstStr255Param b);

// 1-based position of the first occurrence of the pattern in the text by the
// sort order; 0 when absent.
SInt16 FindTextOrdered(const void* pattern, const void* text, SInt16 patternLength,
                       SInt16 textLength);
// The same in a double-byte script by the program's own comparison; mode is
// kept for callers and does not change the search.
SInt16 TextPositionDoubleByte(const void* text, const void* pattern, SInt16 textLength,
                              SInt16 patternLength, SInt16 mode);
