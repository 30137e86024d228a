#include "shell/CharacterOrderTables.h"

#include <gtest/gtest.h>

#include <set>

#include "framework/system/PStrings.h"

namespace shell {
namespace {

// Byte order, except that the lower-case letters sort right after their
// upper-case ones: a comparison whose ranks are easy to state.
SInt16 InterleavedLetters(const void* a, SInt16, const void* b, SInt16) {
  auto key = [](UInt8 c) -> int {
    if (c >= 'a' && c <= 'z') return (c - 'a' + 'A') * 2 + 1;
    return c * 2;
  };
  const int x = key(*static_cast<const UInt8*>(a)), y = key(*static_cast<const UInt8*>(b));
  return x < y ? -1 : x > y ? 1 : 0;
}

TEST(CharacterOrderTables, RanksFollowTheComparisonAndFormAPermutation) {
  BuildCharacterOrderTables(InterleavedLetters);
  const auto& t = CharacterTables();
  std::set<int> ranks(t.rank.begin(), t.rank.end());
  EXPECT_EQ(ranks.size(), 256u) << "every code has its own rank";
  EXPECT_EQ(t.rank[0], 0);
  struct Case {
    UInt8 before, after;
  };
  for (const Case& c : {Case{'A', 'a'}, Case{'a', 'B'}, Case{'Z', 'z'}, Case{'z', '['},
                        Case{'@', 'A'}, Case{1, 2}}) {
    EXPECT_LT(t.rank[c.before], t.rank[c.after]) << int(c.before) << " before " << int(c.after);
  }
  EXPECT_EQ(t.rank['a'], t.rank['A'] + 1);
}

TEST(CharacterOrderTables, TheCaseMapFoldsLettersAndKeepsMarksOutsideTheAlphabet) {
  // A comparison that puts every code above 127 after "z".
  BuildCharacterOrderTables(InterleavedLetters);
  const auto& t = CharacterTables();
  struct Case {
    UInt8 code;
    UInt8 expected;
  };
  const Case cases[] = {
      {'a', 'A'},
      {'Q', 'Q'},
      {'1', '1'},
      {0x8E, UpperCharKeepMarks(0x8E)},  // e acute sorts after "z" here: its mark stays
  };
  for (const Case& c : cases) EXPECT_EQ(t.caseMap[c.code], c.expected) << int(c.code);

  // With the platform's own comparison, accented letters sort among the
  // plain ones and fold to them.
  BuildCharacterOrderTables();
  EXPECT_EQ(CharacterTables().caseMap[0x8E], UpperChar(0x8E));
  EXPECT_LT(CharacterTables().rank['e'], CharacterTables().rank[0x8E]);
  EXPECT_LT(CharacterTables().rank[0x8E], CharacterTables().rank['f']);
}

}  // namespace
}  // namespace shell
