// The language's character tables: the rank of every Mac Roman character in
// the program's ordered text comparison (so two characters compare by one
// table look-up), and the case map the comparisons of names fold through.
// Built once at start-up, and again when the database brings a sort order
// of its own.
#pragma once

#include <array>
#include <functional>

#include "platform/MacTypes.h"

namespace shell {

struct CharacterOrderTables {
  // rank[c]: the position of c among all codes sorted by the comparison;
  // code 0 keeps position 0.
  std::array<UInt8, 256> rank{};
  // The upper-case letter a character folds to: UpperChar of it, except that
  // a character sorting outside "A".."z" that UpperChar would turn into a
  // plain letter keeps its mark (UpperCharKeepMarks), so it does not meet
  // that letter.
  std::array<UInt8, 256> caseMap{};
};

// Compares two runs of text with diacritics and case: -1, 0 or 1.
using TextComparison =
    std::function<SInt16(const void* a, SInt16 lengthA, const void* b, SInt16 lengthB)>;

// Rebuilds the tables with `compare` (the platform's script-aware comparison
// when empty). Equal characters keep their code order.
void BuildCharacterOrderTables(const TextComparison& compare = {});
const CharacterOrderTables& CharacterTables();

}  // namespace shell
