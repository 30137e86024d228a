/*
 * Exercises a table's user set through GetUserSet and the calls it offers: single records, ranges
 * of the selection, the copy into a named set and the release with the table states. The set
 * belongs to the table context, so calls within a test reach the same object and its bits stay
 * until something clears them. Named sets live apart from it and are disposed of separately.
 */
#include "engine/index/sets/VUserSet.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sets/NamedSet.h"

namespace {

class UserSetTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    t_ = AddSlotsTable(100);
    // The tests use transaction bits up to 9, the last of these ten new records.
    GetTableState(t_)->transactionNewRecords = 10;
  }
  // The user sets go while the current table contexts still list their states, so this runs before
  // the base class tears down.
  void TearDown() override {
    for (TableState* s : CurrentTableContexts().tables)
      if (s) ReleaseTableUserSet(*s);
    DisposeProcessNamedSets(1);
    SelectionTest::TearDown();
  }
  SInt16 t_ = 0;
};

TEST_F(UserSetTest, MembersCountAndChanges) {
  VUserSet* set = GetUserSet(t_);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(GetUserSet(t_), set) << "one set per table context";
  EXPECT_EQ(set->Count(), 0);
  const SInt32 changes = set->ChangeCount();
  ASSERT_EQ(set->Add(5), noErr);
  ASSERT_EQ(set->Add(99), noErr);
  ASSERT_EQ(set->Add(kFirstTransactionRecord + 3), noErr);
  ASSERT_EQ(set->Add(5), noErr);  // already there: no change
  EXPECT_EQ(set->ChangeCount(), changes + 3);
  EXPECT_EQ(set->Count(), 3);
  EXPECT_TRUE(set->Contains(99));
  EXPECT_TRUE(set->Contains(kFirstTransactionRecord + 3));
  EXPECT_FALSE(set->Contains(6));
  // Record numbers start at 0, so 99 is the last of the 100 slots and 100 is refused.
  EXPECT_EQ(set->Add(100), kErrRecordNumberOutOfRange);
  // With 5, 99 and transaction bit 3 set, a start of 100 finds nothing among the ordinary records;
  // only the transaction flag lets the search go on to bit 3. A start at bit 4 is past that one
  // too.
  struct {
    SInt32 start;
    bool transaction;
    SInt32 found;
  } firsts[] = {{0, false, 5},
                {6, false, 99},
                {100, false, -1},
                {100, true, kFirstTransactionRecord + 3},
                {kFirstTransactionRecord + 4, true, -1}};
  for (auto f : firsts) EXPECT_EQ(set->FirstRecordFrom(f.start, f.transaction), f.found) << f.start;
  ASSERT_EQ(set->Remove(99), noErr);
  EXPECT_EQ(set->Count(), 2);
  set->ClearBits();
  EXPECT_EQ(set->Count(), 0);
  EXPECT_FALSE(set->Contains(kFirstTransactionRecord + 3));
}

TEST_F(UserSetTest, SelectionRangesInEitherDirection) {
  std::vector<SInt32> records{50, 40, 30, 20, 10};
  ASSERT_EQ(SelectionFromList(t_, records.data(), 5), noErr);
  // Positions count from 0: 40 is at 1 and 20 at 3, so the first two cases cover the same three
  // records from opposite ends. 77 is not selected and starts from position 0; position 99 is cut
  // to the end of the selection.
  struct {
    SInt32 fromRecord, toPosition;
    std::vector<SInt32> in;
  } cases[] = {{40, 3, {40, 30, 20}}, {20, 1, {40, 30, 20}}, {77, 1, {50, 40}}, {10, 99, {10}}};
  for (const auto& c : cases) {
    VUserSet* set = GetUserSet(t_);
    // Each round gets the same set back, so the previous case's records must go first.
    set->Empty();
    ASSERT_EQ(set->AddSelectionRange(c.fromRecord, c.toPosition), noErr);
    EXPECT_EQ(set->Count(), SInt32(c.in.size())) << c.fromRecord;
    for (SInt32 r : c.in) EXPECT_TRUE(set->Contains(r)) << r;
  }
}

TEST_F(UserSetTest, CopiesIntoANamedSet) {
  VUserSet* set = GetUserSet(t_);
  ASSERT_EQ(set->Add(1), noErr);
  ASSERT_EQ(set->Add(64), noErr);
  ASSERT_EQ(set->Add(kFirstTransactionRecord + 9), noErr);
  const unsigned char name[] = "\x04Kept";
  ASSERT_TRUE(set->CopyToNamedSet(name));
  EXPECT_EQ(NamedSetTable(FindNamedSet(name)), t_);
  // The count takes in the transaction copy: two ordinary records and one created in the
  // transaction.
  EXPECT_EQ(CountRecordsInSet(name), 3);
  EXPECT_TRUE(IsRecordInNamedSet(name, kFirstTransactionRecord + 9));
  EXPECT_TRUE(IsRecordInNamedSet(name, 64));
}

TEST_F(UserSetTest, FreedWithTheTableStates) {
  ConnectUserSetRelease();
  void* block = MakeTableContexts(nullptr, 0);
  void* running = platform::gProcessGlobals.tableContexts;
  platform::gProcessGlobals.tableContexts = block;
  ASSERT_NE(GetUserSet(t_), nullptr);
  ASSERT_EQ(GetUserSet(t_)->Add(3), noErr);
  // The set was made in the block because the block was current then; the running contexts come
  // back before the block is freed.
  platform::gProcessGlobals.tableContexts = running;
  FreeTableContexts(block);  // the sanitizer build catches a leak
  RemoveTableStateReleaseHook(ReleaseTableUserSet);
}

}  // namespace
