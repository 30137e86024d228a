// The text sort orders: which comparison tables order and compare text, one
// choice for the application ('TRI2' 3 in its preferences) and one for the
// database ('TRI2' -3 in the structure), with the comparison mode ('DICS'
// -1) and the number-form settings ('ZRNT' 1, 'SHDT' 1) that the Database
// Properties dialog edits beside them.
//
// The application's resources hold one 'Q7TR' per available order, named
// for the user: five int16, the code, the ids of three 'TRIC' tables of 256
// bytes (the ordering, then the order map and the weight table that the
// comparison uses), and the id of a 'TRI2' whose first int16 is the code
// again. Each side keeps its loaded set: the code, the map and weight
// tables, and the inverse of the ordering (entry c: the position of
// character c). Selecting a side hands its tables to the comparison
// (SetCustomSortTables), records its code in the database text settings and
// rebuilds the language's character tables; code 0 means no order of its
// own, the comparison's defaults.
#pragma once

#include <string>
#include <vector>

#include "framework/system/SortOrder.h"
#include "platform/MacTypes.h"

inline constexpr SInt16 kDefaultSortOrderCode = 17476;  // 'DD'

struct SortOrderSet {
  SInt16 code = -1;  // -1: nothing loaded on this side yet
  bool hasTables = false;
  SortTables tables;
  UInt8 inverse[256] = {};
};
struct SortOrderSettingsState {
  SortOrderSet sides[2];  // 0 the application, 1 the database
  SInt16 currentSide = -1;
};
SortOrderSettingsState& SortOrderSettings();

// Id of the application's 'Q7TR' whose code is `code`; 1 when none has it.
SInt16 FindSortOrderResource(SInt16 code);
// The stored code of a side: 'TRI2' -3 (default 17476) for the database,
// 'TRI2' 3 (default the application resource 'TRI2' 3, else 17476) for the
// application.
SInt16 CurrentSortOrderCode(bool database);
// Replaces a side's set with the tables of `code` (its 'Q7TR' found by
// FindSortOrderResource). Code 0 only releases the side's tables.
// Answers the resource error when a table is missing or short (the side is
// then left without tables).
[[nodiscard]] OSErr LoadSortOrderTables(SInt16 code, bool database);
// Loads the side's set when its stored code differs from the one loaded,
// and makes it the current one; answers the code.
SInt16 SelectSortOrderTables(bool database);
// What start-up and the opening call: SelectSortOrderTables, then the
// program's sorted lists are sorted again (SortOrderHooks().resortLists).
void SelectSortOrder(bool structure);

// A change of sort order resorts the language's lists (the language lies above the structure).
// app/LanguageTableServices.cpp installs it. Empty: nothing is resorted.
struct SortOrderHooks {
  void (*resortLists)() = nullptr;
};
SortOrderHooks& SortOrderSettingsHooks();

// 'DICS' -1: 0, 126, 128 or 130 (0 by default).
SInt16 ReadComparisonMode();
// 'ZRNT' 1 (48 and 0 by default) and 'SHDT' 1 (0), each from the
// preferences file, else the application's resource of the same id.
void ReadNumberFormSettings(SInt16* zero, SInt16* step, bool* fourBytes);

// The sort-order page of the Database Properties dialog as values.
struct SortOrderPage {
  // Both popups: item 1 is the "none" text (STR# 1020 item 18), then the
  // names of the application's 'Q7TR' resources in resource order.
  std::vector<std::string> popupItems;
  SInt16 applicationChoice = 1;  // "xtricres"
  SInt16 databaseChoice = 1;     // "xtricresbase"
  SInt16 comparisonChoice = 1;   // "xcompmode": 128 -> 2, 130 -> 3, 126 -> 4, else 1
  SInt16 zeroCode = 48;          // "vasciizero"
  SInt16 digitStep = 0;          // "vasciinext"
  bool fourBytes = false;        // "v4bytes" (and "v8bytes" its opposite)
};
void LoadSortOrderPage(SortOrderPage* page);
// Writes 'TRI2' 3 and -3 (item 1: 0; items 2-32000: the code of the named
// 'Q7TR'; others 17476), 'DICS' -1, 'SHDT' 1 and 'ZRNT' 1. The first error
// of a write.
[[nodiscard]] OSErr SaveSortOrderPage(const SortOrderPage& page);
// The code that a popup item stores.
SInt16 SortOrderChoiceToCode(const SortOrderPage& page, SInt16 item);

// Sort comparators of string-list item numbers: -1, 0 or 1.
SInt16 CompareStringList8Items(SInt16 a, SInt16 b);      // STR# 8, by the sort order
SInt16 CompareStringList4Items(SInt16 a, SInt16 b);      // STR# 4, by the sort order
SInt16 CompareStringList104Texts(SInt16 a, SInt16 b);    // STR# 104, byte for byte
SInt16 CompareStringList104Numbers(SInt16 a, SInt16 b);  // STR# 104, as numbers
SInt16 CompareCharacters(UInt8 a, UInt8 b);              // by the sort order

// The printing code's two hooks.
void EmptyPrintHook();
void* PassThroughPrintHook(void* value);
