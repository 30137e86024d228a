// Unit folding over ICU, and the case-mapping range tables.
#include "platform/UnicodeUtilities.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

UniChar UnicodeUpperCase(UniChar u) {
  UChar32 m = u_toupper(UChar32(u));
  return m <= 0xFFFF ? UniChar(m) : u;
}

UniChar UnicodeLowerCase(UniChar u) {
  UChar32 m = u_tolower(UChar32(u));
  return m <= 0xFFFF ? UniChar(m) : u;
}

UniChar UnicodeStripDiacritics(UniChar u) {
  if (u < 0xC0) return u;  // nothing below À decomposes into a letter and marks
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
  if (U_FAILURE(err)) return u;
  UChar buf[16];
  // A negative n means no decomposition and 1 a lone replacement; both keep u, as does a result
  // too long for buf, which sets err. é gives e and U+0301, so n is 2. A Hangul syllable also
  // gives several units, but they are letters, not marks, so it stays whole.
  int32_t n = unorm2_getDecomposition(nfd, UChar32(u), buf, 16, &err);
  if (U_FAILURE(err) || n < 2) return u;
  if (U16_IS_SURROGATE(buf[0])) return u;
  for (int32_t i = 1; i < n; ++i) {
    if (U16_IS_SURROGATE(buf[i]) || u_charType(buf[i]) != U_NON_SPACING_MARK) return u;
  }
  return UniChar(buf[0]);
}

namespace {

UniChar MapOne(CaseTableKind kind, UniChar u) {
  switch (kind) {
    case CaseTableKind::kLowerKeepAccents: return UnicodeLowerCase(u);
    case CaseTableKind::kLowerStripAccents: return UnicodeLowerCase(UnicodeStripDiacritics(u));
    case CaseTableKind::kUpperKeepAccents: return UnicodeUpperCase(u);
    case CaseTableKind::kUpperStripAccents: return UnicodeUpperCase(UnicodeStripDiacritics(u));
  }
  return u;
}

// Identity units between two mapped ones are carried inside one range when the
// gap is this short: fewer ranges for the walk, a few more entries.
constexpr UInt32 kMaxGap = 8;

}  // namespace

std::vector<UniChar> BuildCaseRangeTable(CaseTableKind kind) {
  std::vector<UniChar> table(1, 0);
  UInt32 first = 0, last = 0;
  bool open = false;
  auto flush = [&]() {
    table.push_back(UniChar(first));
    table.push_back(UniChar(last));
    for (UInt32 c = first; c <= last; ++c) table.push_back(MapOne(kind, UniChar(c)));
    table[0] = UniChar(table[0] + 1);
  };
  // The counter is wider than a unit so that the loop can end after 0xFFFF instead of wrapping to
  // 0.
  for (UInt32 c = 0; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (MapOne(kind, UniChar(c)) == UniChar(c)) continue;
    // For upper case, a to z join into one range; the next mapped unit, 0xB5, is 59 past z and
    // opens another.
    if (open && c - last <= kMaxGap) {
      last = c;
    } else {
      if (open) flush();
      first = last = c;
      open = true;
    }
  }
  if (open) flush();
  return table;
}

void MapThroughCaseRangeTable(const UniChar* table, UniChar* units, SInt32 count) {
  const UInt16 ranges = table[0];
  for (SInt32 i = 0; i < count; ++i) {
    UniChar u = units[i];
    const UniChar* r = table + 1;
    for (UInt16 k = 0; k < ranges; ++k) {
      UniChar first = r[0], last = r[1];
      // Relies on ascending ranges: once one starts above u, no later one can hold it, and u stays
      // unchanged.
      if (first > u) break;
      if (u <= last) {
        // In a range from a to z, c is 2 past first, so its replacement is r[4].
        units[i] = r[2 + (u - first)];
        break;
      }
      r += 2 + (last - first + 1);
    }
  }
}
