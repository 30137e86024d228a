/*
 * Checks the folding of single units against known pairs, then tests the built case tables from
 * two sides: their layout is walked range by range, and a sample unit is mapped through them.
 */
#include "platform/UnicodeUtilities.h"

#include <gtest/gtest.h>

namespace {

TEST(UnicodeUtilitiesTest, UnitFolding) {
  EXPECT_EQ(UnicodeUpperCase(u'a'), u'A');
  EXPECT_EQ(UnicodeUpperCase(0x00E9), 0x00C9);
  EXPECT_EQ(UnicodeLowerCase(0x03A3), 0x03C3);
  EXPECT_EQ(UnicodeUpperCase(u'1'), u'1');
  EXPECT_EQ(UnicodeStripDiacritics(0x00E9), u'e');
  EXPECT_EQ(UnicodeStripDiacritics(0x00C5), u'A');
  EXPECT_EQ(UnicodeStripDiacritics(0x00D8), 0x00D8);  // Ø has no decomposition
  EXPECT_EQ(UnicodeStripDiacritics(0x00E6), 0x00E6);
}

TEST(UnicodeUtilitiesTest, RangeTablesAreAscendingAndMapLikeTheUnitFolding) {
  struct Case {
    CaseTableKind kind;
    UniChar in, out;
  } cases[] = {
      {CaseTableKind::kUpperKeepAccents, u'a', u'A'},
      {CaseTableKind::kUpperKeepAccents, 0x00E9, 0x00C9},
      {CaseTableKind::kUpperStripAccents, 0x00E9, u'E'},
      {CaseTableKind::kLowerKeepAccents, 0x00C9, 0x00E9},
      {CaseTableKind::kLowerStripAccents, 0x00C9, u'e'},
      {CaseTableKind::kLowerKeepAccents, 0x0410, 0x0430},  // Cyrillic А
      {CaseTableKind::kUpperKeepAccents, u'5', u'5'},
      {CaseTableKind::kUpperKeepAccents, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    std::vector<UniChar> table = BuildCaseRangeTable(c.kind);
    // The layout: count, then first, last and last - first + 1 entries per range.
    size_t at = 1;
    UniChar prevLast = 0;
    for (UInt16 r = 0; r < table[0]; ++r) {
      ASSERT_LT(at + 1, table.size());
      UniChar first = table[at], last = table[at + 1];
      // The step below is computed from last - first + 1, so a reversed range must end the test
      // before it throws the position off.
      ASSERT_LE(first, last);
      if (r > 0) {
        // Strictly greater, so two ranges sharing a unit fail as well.
        ASSERT_GT(first, prevLast);
      }
      prevLast = last;
      at += 2 + size_t(last - first + 1);
    }
    // The walk must land exactly on the end, which shows that the count in table[0] accounts for
    // every entry.
    EXPECT_EQ(at, table.size());
    UniChar u = c.in;
    MapThroughCaseRangeTable(table.data(), &u, 1);
    EXPECT_EQ(int(u), int(c.out)) << std::hex << int(c.in);
  }
}

}  // namespace
