/*
 * Tests the formula query and the formula update with a small C++ function standing in for the
 * language. The fixture fills a table with 60 records, installs that function as the hook and
 * removes it afterwards. Expected results come from reading the stored values one by one, apart
 * from the walks being tested. The cases cover a full and a marked search, an unsaved current
 * record, refused calls, and records locked by a second process.
 */
#include "engine/index/query/QueryByFormula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "platform/Memory.h"

using namespace keytest;

namespace {

// The formulas of these tests: "Count > 0" as a condition, and
// "Small := Count" as an assignment.
SInt32 CountOfCurrent(SInt16 table) {
  FieldValue v;
  TableState* s = GetTableState(table);
  EXPECT_EQ(GetRecordFieldValue(*OpenTableStructures().Structure(table), *s->record, kCount, &v),
            noErr);
  return v.longValue;
}
// Only the addresses matter: the walks pass tokens through unread, and Formula compares the
// pointer to tell the condition from the assignment.
const int kCondition = 1, kAssignment = 2;
[[nodiscard]] OSErr Formula(const void* tokens, SInt16 table, bool* result) {
  TableState* s = GetTableState(table);
  // Makes the walk fail if it ever calls the hook without a loaded record.
  if (!s->loaded || !s->record) return kErrNoCurrentRecord;
  if (tokens == &kCondition) {
    *result = CountOfCurrent(table) > 0;
    return noErr;
  }
  FieldValue v;
  // The value is cut to 16 bits, so the later check that Small equals Count holds only while the
  // counts fit in that range.
  v.word = SInt16(CountOfCurrent(table));
  EXPECT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(table), *s->record, kSmall, v),
            noErr);
  // The apply walk saves a record only when this flag is set; without it the new value would not
  // be stored.
  s->modified = 1;
  return noErr;
}

class FormulaTest : public KeyTableTest {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    records_ = Fill(60);
    SetFormulaHook(Formula);
    GetEngineProcessGlobals() = EngineProcessGlobals();
  }
  void TearDown() override {
    SetFormulaHook(nullptr);
    KeyTableTest::TearDown();
  }
  std::set<SInt32> Positive(const std::vector<SInt32>& among) {
    std::set<SInt32> out;
    for (SInt32 r : among)
      if (ValueOf(r, kCount).longValue > 0) out.insert(r);
    // Leaves the table without a current record, so the next query starts from an unloaded state.
    UnloadCurrentRecord(table_);
    return out;
  }
  std::vector<SInt32> records_;
};

TEST_F(FormulaTest, QueryByFormulaAmongAllOrMarkedRecords) {
  ASSERT_EQ(QueryByFormula(&kCondition, nullptr, nullptr, table_), noErr);
  std::vector<SInt32> sel = Selected(table_);
  EXPECT_EQ(std::set<SInt32>(sel.begin(), sel.end()), Positive(records_));
  Handle marked = NewHandle(0);
  ASSERT_EQ(SizeBitmapForTable(marked, table_), noErr);
  // Cleared after sizing, so that only the 25 records marked below are searched.
  ClearAllBitmapBits(marked, table_);
  std::vector<SInt32> some(records_.begin(), records_.begin() + 25);
  for (SInt32 r : some) SetBitmapBit(marked, r);
  ASSERT_EQ(QueryByFormula(&kCondition, marked, nullptr, table_), noErr);
  sel = Selected(table_);
  EXPECT_EQ(std::set<SInt32>(sel.begin(), sel.end()), Positive(some));
  DisposeHandle(marked);
}

TEST_F(FormulaTest, QueryByFormulaKeepsTheChangedCurrentRecord) {
  ASSERT_EQ(GotoRecord(records_[5], table_), noErr);
  TableState* s = GetTableState(table_);
  FieldValue v;
  // The new Count lives only in the record buffer and is never saved, so reading the record again
  // from storage would lose it.
  v.longValue = 4242;
  EXPECT_EQ(SetRecordFieldValue(S(), *s->record, kCount, v), noErr);
  s->modified = 1;
  RecordBuffer* own = s->record;
  ASSERT_EQ(QueryByFormula(&kCondition, nullptr, nullptr, table_), noErr);
  // Comparing pointers shows that the very same buffer came back, not a fresh copy of the record.
  EXPECT_EQ(s->record, own);
  EXPECT_EQ(s->currentRecord, records_[5]);
  EXPECT_EQ(s->modified, 1);
  EXPECT_EQ(s->locked, 1);
  EXPECT_EQ(CountOfCurrent(table_), 4242);
  EXPECT_EQ(GetRecordLockOwner(table_, records_[5]), 1);
}

TEST_F(FormulaTest, QueryByFormulaErrors) {
  SetFormulaHook(nullptr);
  EXPECT_EQ(QueryByFormula(&kCondition, nullptr, nullptr, table_), kErrFieldTypeMismatch);
  SetFormulaHook([](const void*, SInt16, bool*) -> OSErr { return -9999; });
  SelectAll(records_);
  EXPECT_EQ(QueryByFormula(&kCondition, nullptr, nullptr, table_), -9999);
  EXPECT_TRUE(EngineErrorFlag());
  EXPECT_EQ(Selected(table_), records_) << "a failed query leaves the selection";
  // The table is checked before the hook is called, so the hook's -9999 does not appear here.
  EXPECT_EQ(QueryByFormula(&kCondition, nullptr, nullptr, 99), kErrTableOutOfRange);
}

TEST_F(FormulaTest, ApplyFormulaSavesChangesAndSkipsLockedRecords) {
  std::vector<SInt32> some(records_.begin() + 10, records_.begin() + 30);
  std::vector<SInt16> before;
  // Kept in the order of records_, so before[i] belongs to records_[i] in the last loop.
  for (SInt32 r : records_) before.push_back(ValueOf(r, kSmall).word);
  UnloadCurrentRecord(table_);
  SelectAll(some);
  // Process 2 holds two of them.
  running_ = 2;
  // some starts at index 10, so these are records_[13] and records_[17].
  ASSERT_TRUE(LockRecordForProcess(table_, some[3]));
  ASSERT_TRUE(LockRecordForProcess(table_, some[7]));
  // The update runs as process 1 and therefore meets the two locks as another process's.
  running_ = 1;
  std::vector<SInt32> locked;
  ASSERT_EQ(ApplyFormulaToSelection(&kAssignment, table_, false, &locked), noErr);
  EXPECT_EQ(locked, (std::vector<SInt32>{some[3], some[7]}));
  EXPECT_EQ(SetMembers("LockedSet"), locked);
  for (SInt32 r : some) {
    SCOPED_TRACE(r);
    FieldValue small = ValueOf(r, kSmall), count = ValueOf(r, kCount);
    if (r == some[3] || r == some[7]) {
      EXPECT_NE(GetRecordLockOwner(table_, r), 1);
    } else {
      EXPECT_EQ(small.word, count.longValue);
    }
  }
  // Records outside the selection, and the locked ones, are untouched.
  for (size_t i = 0; i < records_.size(); ++i) {
    const SInt32 r = records_[i];
    if (std::find(some.begin(), some.end(), r) == some.end() || r == some[3] || r == some[7]) {
      EXPECT_EQ(ValueOf(r, kSmall).word, before[i]) << r;
    }
  }
  UnloadCurrentRecord(table_);
  // The locks are given back as process 2, which took them.
  running_ = 2;
  UnlockRecordForProcess(some[3], table_);
  UnlockRecordForProcess(some[7], table_);
  running_ = 1;
}

}  // namespace
