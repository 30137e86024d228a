/*
 * Checks comparison and search through their public functions, mostly with tables of text pairs
 * and expected results. The comparisons depend on shared settings, so each test sets the script,
 * sort order, wildcard rule or custom tables it needs, and the fixture puts them back afterwards.
 * Single-byte rules come first, then compiled names and handles, and last the double-byte paths,
 * with the platform's comparison and with the program's own.
 */
#include "framework/system/SortOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/system/DatabaseTextSettings.h"
#include "framework/system/PStrings.h"
#include "framework/system/TextSettings.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace {

// Passes the lengths explicitly, so the texts need no terminator.
UInt8 Cmp(const std::string& a, const std::string& b, bool ordered = true) {
  return CompareTextOrdered(a.data(), b.data(), SInt16(a.size()), SInt16(b.size()), ordered);
}

// The length goes into one byte, so s can hold at most 255 characters.
std::string P(const std::string& s) { return std::string(1, char(s.size())) + s; }
// The result points into s and is good only while s lives. A temporary passed inside an
// expectation lasts until that whole expression ends, which covers the call.
ConstStr255Param U(const std::string& s) { return reinterpret_cast<ConstStr255Param>(s.data()); }

class SortOrderTest : public ::testing::Test {
 protected:
  // These settings are global and would otherwise leak into the next test. The compiled name table
  // bases are not among them, so a test that changes one has to reset it itself.
  void TearDown() override {
    TextSettings().wildcardOnlyAtEnds = 0;
    TextSettings().database = DatabaseTextSettings{};
    ClearCustomSortTables();
    TextSettings().compiledNamesActive = false;
    TextSettings().doubleByteCompare = DoubleByteCompareSettings{};
    TextSettings().doubleByteScriptActive = 0;
    platform::sim::SetDoubleByteScript(false);
  }
  // Two switches are needed: the program's flag picks the path in the comparison code, and the
  // simulated platform must agree so that its text routines recognise two-byte characters.
  void DoubleByteScript() {
    TextSettings().doubleByteScriptActive = 1;
    platform::sim::SetDoubleByteScript(true);
  }
};

// Each pair is compared both ways, to show that case and marks vanish in the ordered result but
// still count in the exact one.
TEST_F(SortOrderTest, OrderedComparisonFoldsCaseAndMarks) {
  struct Case {
    std::string a, b;
    UInt8 ordered, unordered;
  } cases[] = {
      {"abc", "ABC", kCompareEqual, kCompareAfter},  // unordered follows CompareText: case counts
      {"\x8E", "E", kCompareEqual, kCompareAfter},   // é against E
      {"ab", "abc", kCompareBefore, kCompareBefore}, {"abc", "ab", kCompareAfter, kCompareAfter},
      {"abd", "abc", kCompareAfter, kCompareAfter},  {"", "", kCompareEqual, kCompareEqual},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cmp(c.a, c.b), c.ordered) << c.a << " / " << c.b;
    EXPECT_EQ(Cmp(c.a, c.b, false), c.unordered) << c.a << " / " << c.b;
  }
  EXPECT_EQ(ComparePStrings(U(P("Table")), U(P("TABLE"))), kCompareEqual);
}

// "abcbc" against "a@bc" is the pair that needs a second try: the first "bc" after the wildcard
// leaves text over, and only the later one reaches the end.
TEST_F(SortOrderTest, WildcardRules) {
  struct Case {
    std::string a, pattern;
    UInt8 result;
  } cases[] = {
      {"abc", "ab@", kCompareEqual},   {"ab", "ab@", kCompareEqual},
      {"abxyz", "ab@", kCompareEqual}, {"abc", "@c", kCompareEqual},
      {"abbbc", "a@c", kCompareEqual}, {"abcbc", "a@bc", kCompareEqual},
      {"abbbd", "a@c", kCompareAfter}, {"xbc", "a@", kCompareAfter},
      {"ABC", "a@", kCompareEqual},    {"abc", "@@", kCompareEqual},
      {"", "@", kCompareEqual},        {"ab", "@b@", kCompareEqual},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Cmp(c.a, c.pattern), c.result) << c.a << " against " << c.pattern;

  // From here "a@c" holds a literal at sign, so the b of "abbbc" is weighed against it and sorts
  // after.
  TextSettings().wildcardOnlyAtEnds = 1;
  EXPECT_EQ(Cmp("abbbc", "a@c"), kCompareAfter) << "the inner @ is a literal character";
  EXPECT_EQ(Cmp("a@c", "a@c"), kCompareEqual);
  EXPECT_EQ(Cmp("abxyz", "ab@"), kCompareEqual) << "a final wildcard still matches";
  EXPECT_EQ(Cmp("xyzbc", "@bc"), kCompareEqual) << "a first wildcard still matches";
}

TEST_F(SortOrderTest, SharpSExpandsUnderCode130) {
  const std::string strasse =
                        "Stra\xA7"
                        "e",
                    strasse2 = "Strasse";
  // The sort order is still the default one, so the sharp s remains a single character and the
  // texts differ.
  EXPECT_NE(Cmp(strasse, strasse2), kCompareEqual);
  TextSettings().database.sortOrderCode = 130;
  EXPECT_EQ(Cmp(strasse, strasse2), kCompareEqual);
  EXPECT_EQ(Cmp(strasse2, strasse), kCompareEqual);
  // The expansion happens before the wildcard is applied: the text becomes "Strasse", and "Stras@"
  // matches its beginning.
  EXPECT_EQ(Cmp(strasse, "Stras@"), kCompareEqual);
}

TEST_F(SortOrderTest, CustomTablesReplaceTheDefaults) {
  // A map that keeps every byte and weights that put 'b' before 'a'.
  UInt8 map[256], weight[256];
  for (int i = 0; i < 256; ++i) {
    map[i] = UInt8(i);
    weight[i] = UInt8(i);
  }
  // The two weights are swapped: 'a' now has 98 and 'b' has 97, while the other bytes weigh their
  // own value.
  weight[UInt8('a')] = 'b';
  weight[UInt8('b')] = 'a';
  SetCustomSortTables(map, weight);
  EXPECT_EQ(Cmp("a", "b"), kCompareAfter);
  EXPECT_EQ(Cmp("a", "b", false), kCompareAfter);
  // The map keeps 97 and 65 apart for 'a' and 'A', and their weights, 98 against 65, put the lower
  // case text after.
  EXPECT_EQ(Cmp("abc", "ABC", false), kCompareAfter) << "the custom map does not fold case";
  EXPECT_EQ(Cmp("ab", "abc", false), kCompareBefore);
  ClearCustomSortTables();
  EXPECT_EQ(Cmp("a", "b"), kCompareBefore);
}

// Covers a hit inside the text, a pattern longer than the text, equal lengths and empty patterns.
// Positions count from 1, so the accented letter ending a text of four bytes is found at 4.
TEST_F(SortOrderTest, FindTextByTheSortOrder) {
  EXPECT_EQ(FindTextOrdered("b", "ABC", 1, 3), 2);
  EXPECT_EQ(FindTextOrdered("abcd", "abc", 4, 3), 0);
  EXPECT_EQ(FindTextOrdered("abc", "ABC", 3, 3), 1);
  EXPECT_EQ(FindTextOrdered("", "", 0, 0), 0);
  EXPECT_EQ(FindTextOrdered("", "abc", 0, 3), 0);
  EXPECT_EQ(FindTextOrdered("\x8E", "caf\x8E", 1, 4), 4);
}

TEST_F(SortOrderTest, CompiledNamesCompareByReference) {
  auto compiled = [](UInt8 kind, UInt32 ref) {
    // Six bytes in all: the length byte, the kind, and four bytes of reference.
    std::string s(6, '\0');
    s[0] = 5;
    s[1] = char(kind);
    platform::WriteBE32(s.data() + 2, ref);
    return s;
  };
  const std::string a = compiled(2, 100), b = compiled(2, 50);
  EXPECT_EQ(CompareNamesCompiled(U(a), U(b)), kCompareAfter);
  EXPECT_EQ(CompareNamesCompiled(U(b), U(a)), kCompareBefore);
  EXPECT_EQ(CompareNamesCompiled(U(a), U(a)), kCompareEqual);
  // Without the flag the same bytes are compared as text, so the expectation is agreement with
  // ComparePStrings and not a fixed result.
  EXPECT_EQ(CompareVariableNames(U(a), U(b)), ComparePStrings(U(a), U(b)))
      << "as text without the flag";
  TextSettings().compiledNameTableBase[1] = 1000;
  // Reference 0 plus the base of 1000 beats the plain 999 of kind 2; without the base it would
  // sort before.
  EXPECT_EQ(CompareNamesCompiled(U(compiled(1, 0)), U(compiled(2, 999))), kCompareAfter)
      << "kind 1 is offset by its table's base";
  TextSettings().compiledNameTableBase[1] = 0;
}

TEST_F(SortOrderTest, TextValuesKeepTheirHandleState) {
  Handle a = NewHandle(3), b = NewHandle(3);
  std::memcpy(*a, "abc", 3);
  std::memcpy(*b, "ABD", 3);
  // One handle is locked beforehand and the other is not, so the checks below would catch a
  // comparison that simply unlocked both.
  HLock(b);
  EXPECT_EQ(CompareTextValues(a, 3, b, 3), kCompareBefore);
  EXPECT_FALSE(IsHandleLocked(a));
  EXPECT_TRUE(IsHandleLocked(b));
  EXPECT_EQ(CompareTextValues(nullptr, 0, a, 0), kCompareEqual) << "a nil handle is the empty text";
  EXPECT_EQ(CompareTextValues(a, 3, nullptr, 0), kCompareAfter);
  DisposeHandle(a);
  DisposeHandle(b);
}

TEST_F(SortOrderTest, DoubleByteComparison) {
  DoubleByteScript();
  struct Case {
    std::string a, b;
    UInt8 result;
  } cases[] = {
      {"abc", "ab@", kCompareEqual},    // begins with
      {"xabc", "@abc", kCompareEqual},  // ends with
      {"xaby", "@ab@", kCompareEqual},  // contains
      {"xaby", "@zz@", kCompareAfter}, {"abc", "abd", kCompareBefore},
      {"abd", "abc", kCompareAfter},   {"abc", "abc", kCompareEqual},
  };
  for (const Case& c : cases) EXPECT_EQ(Cmp(c.a, c.b), c.result) << c.a << " / " << c.b;
  // A match never starts on the second byte of a double-byte character.
  EXPECT_EQ(Cmp(std::string("\x82"
                            "ab",
                            3),
                "@ab"),
            kCompareAfter);
  // The first 0x41 is the second half of the character 0x82 0x41, so the search must pass over it
  // and report the real "A" at byte 3.
  EXPECT_EQ(FindTextOrdered("A",
                            "\x82\x41"
                            "A",
                            1, 3),
            3);

  // Under a kana sort order the forms of a kana are one: hiragana ぱ finds
  // half-width ﾊﾟ (whose folded form is two bytes longer) and ａ finds "A".
  TextSettings().database.sortOrderCode = 11;
  // The pattern has 2 bytes and matches a half-width kana with its separate mark, also 2 bytes,
  // right after the "x"; hence position 2.
  EXPECT_EQ(FindTextOrdered("\x82\xCF", "x\xCA\xDF", 2, 3), 2);
  EXPECT_EQ(Cmp("\xB6\xDE", "\x83\x4B"), kCompareEqual);  // ｶﾞ and ガ
  EXPECT_EQ(FindTextOrdered("\x82\x81",
                            "\x83\x4B"
                            "A",
                            2, 3),
            3);
  // The kana folding depends on the sort order code alone: the search that succeeded under code 11
  // now finds nothing.
  TextSettings().database.sortOrderCode = 0;
  EXPECT_EQ(FindTextOrdered("\x82\xCF", "x\xCA\xDF", 2, 3), 0);

  // The program's own comparison by codes: case decides only when nothing else does.
  TextSettings().doubleByteCompare.ownComparison = true;
  EXPECT_EQ(Cmp("abc", "ABC"), kCompareAfter);
  // The a against A would give kCompareAfter, but the folded C against D decides first.
  EXPECT_EQ(Cmp("abc", "ABD"), kCompareBefore);
  EXPECT_EQ(Cmp("\x82\xA0", "\x82\xA1"), kCompareBefore);
  EXPECT_EQ(Cmp("ab", "abc"), kCompareBefore);
  EXPECT_EQ(Cmp("abc", "ab@"), kCompareEqual);
  EXPECT_EQ(FindTextOrdered("\x82\xA1", "x\x82\xA0\x82\xA1", 2, 5), 4);
}

TEST_F(SortOrderTest, Code128SelectsTheDoubleByteComparisonInARomanScript) {
  // The double-byte script stays off here, so the code alone must select the path.
  TextSettings().database.sortOrderCode = 128;
  EXPECT_EQ(Cmp("abc", "ab@"), kCompareEqual);
  EXPECT_EQ(Cmp("abbbc", "a@c"), kCompareAfter) << "wildcards count only at the ends there";
}

}  // namespace
