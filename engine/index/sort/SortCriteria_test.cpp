#include "engine/index/sort/SortCriteria.h"

#include <gtest/gtest.h>

#include "engine/data/records/RecordTestSupport.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sort/SortSelection.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

using namespace recordtest;

namespace {

class SortCriteriaTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    table_ = AddTable(EveryTypeTable(0));
    other_ = AddTable(SixFieldTable(0));
    // Outside a process the tables' states are the program's: another case
    // may have left levels there.
    ClearSortCriteria(table_);
  }
  void TearDown() override {
    ClearSortCriteria(table_);
    SelectionTest::TearDown();
  }
  std::vector<SortLevel>& Levels() { return GetTableState(table_)->sortLevels; }

  SInt16 table_ = 0;
  SInt16 other_ = 0;
};

// Text, picture, subtable and BLOB fields are never a level; every other
// type is, in the direction asked.
TEST_F(SortCriteriaTest, FieldLevelsRefuseTheTypesNoSortCompares) {
  struct Case {
    SInt16 field;
    bool grows;
  } cases[] = {
      {kAlpha, true},   {kReal, true},    {kText, false},   {kPicture, false},   {kDate, true},
      {kBoolean, true}, {kInteger, true}, {kLongint, true}, {kTime, true},       {kWide, true},
      {kBlob, false},   {kLines, false},  {0, false},       {kLines + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ClearSortCriteria(table_);
    EXPECT_EQ(AddSortCriterion(table_, true, false, c.field, 0, nullptr), c.grows);
    ASSERT_EQ(Levels().size(), c.grows ? 1u : 0u);
    if (c.grows) {
      EXPECT_EQ(Levels()[0].field, c.field);
      EXPECT_EQ(Levels()[0].descending, 1);
      EXPECT_EQ(Levels()[0].table, 0);
      EXPECT_EQ(Levels()[0].formula, nullptr);
    }
  }
}

// A field of another table is checked against that table and keeps its
// table; naming the sorted table itself is the same as 0.
TEST_F(SortCriteriaTest, RelatedLevelsAreCheckedAgainstTheirOwnTable) {
  EXPECT_TRUE(AddSortCriterion(table_, true, true, 2, other_, nullptr));   // Id: longint
  EXPECT_FALSE(AddSortCriterion(table_, true, true, 6, other_, nullptr));  // Memo: text
  EXPECT_FALSE(AddSortCriterion(table_, true, true, 7, other_, nullptr));  // past its fields
  EXPECT_TRUE(AddSortCriterion(table_, true, true, kAlpha, table_, nullptr));
  ASSERT_EQ(Levels().size(), 2u);
  EXPECT_EQ(Levels()[0].table, other_);
  EXPECT_EQ(Levels()[0].field, 2);
  EXPECT_EQ(Levels()[1].table, 0);
}

// The list stops at the sort's limit; a formula refused there or missing is
// released, one taken is released by the next clear.
TEST_F(SortCriteriaTest, TheListHoldsThirtyLevelsAndOwnsItsFormulas) {
  const SInt32 before = platform::sim::LiveHandleCount();
  EXPECT_TRUE(AddSortCriterion(table_, false, true, 0, 0, NewHandle(8)));
  EXPECT_FALSE(AddSortCriterion(table_, false, true, 0, 0, nullptr));
  for (SInt32 i = 1; i < kMaxSortLevels; ++i)
    ASSERT_TRUE(AddSortCriterion(table_, true, true, kLongint, 0, nullptr));
  EXPECT_EQ(platform::sim::LiveHandleCount(), before + 1);
  EXPECT_FALSE(AddSortCriterion(table_, true, true, kLongint, 0, nullptr));
  EXPECT_FALSE(AddSortCriterion(table_, false, false, 0, 0, NewHandle(8)));
  EXPECT_EQ(Levels().size(), size_t(kMaxSortLevels));
  EXPECT_EQ(platform::sim::LiveHandleCount(), before + 1);
  EXPECT_EQ(Levels()[0].ownsFormula, 1);

  GetTableState(table_)->sortLevelsKept = 1;
  ClearSortCriteria(table_);
  EXPECT_TRUE(Levels().empty());
  EXPECT_EQ(GetTableState(table_)->sortLevelsKept, 0);
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
}

// A process that ends with levels and criteria lines of its own leaves no
// handle behind.
TEST_F(SortCriteriaTest, TheEndOfAProcessReleasesItsLevelsAndLines) {
  const SInt32 before = platform::sim::LiveHandleCount();
  void* mine = platform::gProcessGlobals.tableContexts;
  void* other = MakeTableContexts(nullptr, 0);
  platform::gProcessGlobals.tableContexts = other;
  ASSERT_TRUE(AddSortCriterion(table_, false, true, 0, 0, NewHandle(8)));
  GetTableState(table_)->criteriaLines = NewHandle(96);
  GetTableState(table_)->criteriaExtras = NewHandle(12);
  platform::gProcessGlobals.tableContexts = mine;
  FreeTableContexts(other);
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
}

}  // namespace
