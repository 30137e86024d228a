// Case and accent folding of single UTF-16 units, and the case-mapping range
// tables built from them. Backed by ICU's character properties, so every
// caller folds the same way.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

// Simple (one unit to one unit) upper and lower case; the unit itself when it
// has no mapping or the mapping leaves the BMP.
UniChar UnicodeUpperCase(UniChar u);
UniChar UnicodeLowerCase(UniChar u);
// The base letter of a precomposed letter with diacritics (é gives e, Å gives
// A); the unit itself when its canonical decomposition is not a BMP base
// followed by combining marks only.
UniChar UnicodeStripDiacritics(UniChar u);

// Which case-mapping table to build, named after the international resources
// that hold them: lower or upper case, with accents kept ('lowa', 'uppa') or
// removed as well ('lown', 'uppn').
enum class CaseTableKind {
  kLowerKeepAccents,
  kLowerStripAccents,
  kUpperKeepAccents,
  kUpperStripAccents
};

// Builds a case-mapping table in the resource layout (host order): a range
// count, then per range its first unit, its last unit and one replacement for
// every unit from first to last. Ranges ascend and do not overlap; units
// outside every range map to themselves.
std::vector<UniChar> BuildCaseRangeTable(CaseTableKind kind);

// Rewrites count units through a table of that layout: a unit is replaced by
// the entry of the range that holds it; the walk stops at the first range that
// starts above the unit.
void MapThroughCaseRangeTable(const UniChar* table, UniChar* units, SInt32 count);
