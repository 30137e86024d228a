// Text settings of the open database that the text utilities read: how
// dates are computed, which characters count as digits, the two-digit-year
// window and the sort order. The structure layer fills them when a database
// opens (its 'SHDT', 'ZRNT' and 'DICS' preferences) and the language sets the
// default century; until then they hold the defaults below. They are kept in
// TextSettings().database (TextSettings.h).
#pragma once

#include "platform/MacTypes.h"

struct DatabaseTextSettings {
  // Set: dates go through the 32-bit date calls (1904-2040); clear: through
  // the 64-bit long-date calls.
  bool shortDateRange = false;
  // Codes of the character "0" of up to three scripts; digits are the ten
  // characters from each. 0 means no such script.
  UInt16 zeroDigits[3] = {48, 0, 0};
  // Default century for two-digit years (0 = automatic) and its pivot year.
  SInt16 defaultCentury = 0;
  SInt16 centuryPivot = 0;
  // The database's sort-order code: 128 double-byte comparison, 130 German
  // sharp s expanded, 10-12 kana folding; others nothing special.
  SInt16 sortOrderCode = 0;
};
