/*
 * Sorts the 256 character codes with a text comparison, then stores each code's position and its
 * folded letter in one shared pair of tables, which a later build overwrites in place.
 */
#include "shell/CharacterOrderTables.h"

#include <algorithm>

#include "framework/system/PStrings.h"
#include "platform/TextUtils.h"

namespace shell {
namespace {

CharacterOrderTables gTables;

SInt16 DefaultComparison(const void* a, SInt16 lengthA, const void* b, SInt16 lengthB) {
  return CompareText(a, b, lengthA, lengthB, nullptr);
}

}  // namespace

void BuildCharacterOrderTables(const TextComparison& compare) {
  // Either branch yields a temporary, which the const reference keeps alive until the function
  // returns.
  const TextComparison& cmp = compare ? compare : TextComparison(DefaultComparison);
  std::array<UInt8, 256> sorted;
  for (int c = 0; c < 256; ++c) sorted[size_t(c)] = UInt8(c);
  std::stable_sort(sorted.begin() + 1, sorted.end(),
                   [&cmp](UInt8 x, UInt8 y) { return cmp(&x, 1, &y, 1) < 0; });
  // Inverts the sorted list: if code 97 stands at position 66, rank[97] becomes 66.
  for (int p = 0; p < 256; ++p) gTables.rank[sorted[size_t(p)]] = UInt8(p);

  static const UInt8 kA = 'A', kLowerZ = 'z';
  for (int c = 0; c < 256; ++c) {
    const UInt8 code = UInt8(c);
    // Only a result that is a plain letter is questioned. The bounds are tested by the comparison,
    // not by code value, so the same accented letter may fold under one order and keep its mark
    // under another.
    UInt8 folded = UpperChar(code);
    if (folded >= 'A' && folded <= 'Z' &&
        (cmp(&code, 1, &kA, 1) < 0 || cmp(&code, 1, &kLowerZ, 1) > 0))
      folded = UpperCharKeepMarks(code);
    gTables.caseMap[size_t(c)] = folded;
  }
}

const CharacterOrderTables& CharacterTables() { return gTables; }

}  // namespace shell
