// User-visible words of the application live in 'STR#' string lists among
// its resources; every caller fetches them by list id and item number here.
// One cache entry (the last list, the resource file that was current when
// it was fetched, and where the last item was found) makes fetching the
// items of one list in increasing order linear, and spares a resource
// lookup per call.
#pragma once

#include "platform/MacTypes.h"

// 'STR#' list of the language's symbols (operators, brackets, marks); the
// command names are 'STR#' 8.
constexpr SInt16 kSymbolListID = 104;

// The last list read and where its last item read ends, so that reading the
// items in order steps over each string once.
struct StringListCache {
  SInt16 id = 0;
  Handle list = nullptr;
  SInt16 resFile = -1;
  SInt16 item = 0;    // k: the item before the one at offset
  SInt32 offset = 2;  // byte offset of item k + 1
};
struct StringListState {
  StringListCache cache;
  SInt32 skipped = 0;  // see StringListStringsSkipped
};
StringListState& StringLists();

// Copies item index (from 1) of 'STR#' listID, searched from the current
// resource file, into dest (a Str255); the empty string when the list or the
// item is missing. The list stays owned by the resource chain.
void GetIndStringText(StringPtr dest, SInt16 listID, SInt16 index);

// Forgets the cached list (when its file is closed, or for tests).
void ResetStringListCache();
// Strings stepped over to reach items since the last reset (tests, benchmarks).
SInt32 StringListStringsSkipped();

// The item of 'STR#' 104 whose first character has this code (binary search
// of the table); 0 when none or when the table is empty.
SInt16 FindSpecialCharItem(UInt32 charCode);
