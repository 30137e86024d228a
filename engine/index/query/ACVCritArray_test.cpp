/*
 * Exercises ACVCritArray on a table filled with 80 records, first with criteria on language
 * variables, then with arrays bound to fields. A test sets a selection, adds entries, calls
 * SelectRange or SelectInSelection, and compares the resulting selection, records or arrays with
 * values read back through ValueOf. Later tests replace record layer hooks to refuse access,
 * refuse a single save or run a trigger, and count progress reports and journal commits. The
 * variable reader is state shared by all arrays, so the fixture installs it before each test and
 * removes it afterwards.
 */
#include "engine/index/query/ACVCritArray.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgressTestSupport.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/index/query/QueryByFormula.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "platform/Endian.h"

using namespace keytest;

namespace {

// Variables of these tests: the reference's first byte picks a value.
[[nodiscard]] OSErr ReadVariable(const UInt8* variable, UInt8 type, FieldKey* value) {
  // The key takes the field type the criterion asks for; the cases below fill only the member that
  // type uses, number or text. A first byte other than 1 to 3 fails with -9999, which
  // CriteriaErrors expects to get back unchanged.
  value->type = type;
  switch (variable[0]) {
    case 1: value->number = 2; return noErr;  // Count = 2
    case 2: value->number = 1; return noErr;  // Active = true
    case 3:
      // Three bytes are copied: the length byte 2, then the two characters, since key text starts
      // with its length.
      std::memcpy(value->text, "\2ab", 3);  // Name = "ab" (wildcards count)
      return noErr;
    default: return -9999;
  }
}

// Leaves the high 16 bits, the table number, at 0, which means the criteria array's own table.
SInt32 FieldRef(SInt16 field) { return field; }

// Adds the framework's value arrays and the variable reader to the key table fixture. The hook
// goes in last and comes out first, so it is installed only while the table and the framework are
// both up.
class CritArrayTest : public KeyTableTest {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    // The language's arrays are the framework's value arrays.
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    records_ = Fill(80);
    SetCriterionVariableHook(ReadVariable);
  }
  void TearDown() override {
    SetCriterionVariableHook(nullptr);
    engine_records::ResetForTests();
    TermFramework();
    KeyTableTest::TearDown();
  }
  std::vector<SInt32> records_;
};

// Applies two criteria to a range of positions and compares the outcome with a plain loop over the
// same positions. The selection is in reverse order, so a result rebuilt in record order would not
// pass.
TEST_F(CritArrayTest, VariableCriteriaKeepTheMatchingPositions) {
  std::vector<SInt32> order = records_;
  std::reverse(order.begin(), order.end());
  const UInt8 count[kVariableReferenceSize] = {1}, active[kVariableReferenceSize] = {2};
  // With 80 records selected, 0 to 2000000000 is clipped to positions 0 to 79, -7 to 3 examines
  // the four positions 0 to 3, and 5 to 3 examines none and leaves an empty selection.
  struct Case {
    const char* name;
    SInt32 first, last;
  } cases[] = {{"whole selection", 0, 2000000000},
               {"positions 10..40", 10, 40},
               {"last before first", 5, 3},
               {"clipped below", -7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs the full selection again, because applying criteria replaces it with the
    // matches.
    SelectAll(order);
    ACVCritArray crit(table_);
    ASSERT_GE(crit.AddVariableCriterion(nullptr, count, FieldRef(kCount)), 0);
    // Names the table explicitly in the high 16 bits, where the criterion before it relies on
    // table 0; both forms must reach the same table.
    ASSERT_GE(crit.AddVariableCriterion(nullptr, active, SInt32(table_) << 16 | kActive), 0);
    ASSERT_EQ(crit.SelectRange(c.first, c.last, true), noErr);
    std::vector<SInt32> expected;
    SInt32 examined = 0, countMatches = 0;
    for (SInt32 p = std::max(c.first, 0); p <= std::min<SInt32>(c.last, SInt32(order.size()) - 1);
         ++p) {
      ++examined;
      const bool countOk = ValueOf(order[p], kCount).longValue == 2;
      // The first criterion's matches are counted whether or not the second one holds, so this can
      // be larger than the number of records kept.
      countMatches += countOk;
      if (countOk && ValueOf(order[p], kActive).word) expected.push_back(order[p]);
    }
    UnloadCurrentRecord(table_);
    EXPECT_EQ(Selected(table_), expected) << "in selection order";
    ASSERT_EQ(crit.Results().size(), 2u);
    EXPECT_EQ(crit.Results()[0].examined, examined);
    EXPECT_EQ(crit.Results()[0].matched, countMatches);
    std::vector<UInt8> block = crit.ResultBlock();
    // Two criteria give 2 + 2 * 10 = 22 bytes. The first one's error is at offset 2, its matched
    // count at 4 and its examined count at 8.
    ASSERT_EQ(block.size(), 22u);
    EXPECT_EQ(platform::ReadBE16(block.data()), 2);
    EXPECT_EQ(SInt32(platform::ReadBE32(block.data() + 4)), countMatches);
    EXPECT_EQ(SInt32(platform::ReadBE32(block.data() + 8)), examined);
  }
  // The whole selection through the other entry point.
  SelectAll(order);
  ACVCritArray crit(table_);
  const UInt8 name[kVariableReferenceSize] = {3};
  ASSERT_GE(crit.AddVariableCriterion(nullptr, name, FieldRef(kName)), 0);
  ASSERT_EQ(crit.SelectInSelection(false, true), noErr);
  for (SInt32 r : Selected(table_)) {
    FieldValue v = ValueOf(r, kName);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(v.alpha + 1), v.alpha[0]), "ab");
  }
}

// A bad reference is refused when the criterion is added, but the variable itself is read only
// when the criteria are applied. That is why the unknown variable can be added to a valid field
// and fails later, in SelectRange.
TEST_F(CritArrayTest, CriteriaErrors) {
  const UInt8 unknown[kVariableReferenceSize] = {9};
  ACVCritArray crit(table_);
  EXPECT_EQ(crit.AddVariableCriterion(nullptr, unknown, FieldRef(60)), kErrFieldOutOfRange);
  EXPECT_EQ(crit.AddVariableCriterion(nullptr, unknown, FieldRef(kPhoto)), kErrFieldTypeMismatch);
  EXPECT_EQ(crit.AddVariableCriterion(nullptr, unknown, SInt32(77) << 16 | 1), kErrTableOutOfRange);
  ASSERT_GE(crit.AddVariableCriterion(nullptr, unknown, FieldRef(kCount)), 0);
  SelectAll(records_);
  EXPECT_EQ(crit.SelectRange(0, 10, true), -9999) << "the variable's own error";
  EXPECT_TRUE(EngineErrorFlag());
  // A failed application must leave the selection as it was, not cut down or empty.
  EXPECT_EQ(Selected(table_), records_);
  // Refuses reading as well as writing, so SelectRange has to stop with the access error and not
  // the variable's.
  RecordLayerHooks().access = [](SInt16, bool) { return false; };
  EXPECT_EQ(crit.SelectRange(0, 10, true), kErrAccessRefused);
}

// Takes three arrays through a read and then a write with the same entries. The two bound arrays
// stay with the test and are declared before crit, so they outlive it; prices belongs to crit and
// must not be deleted here.
TEST_F(CritArrayTest, BoundArraysReadAndWriteTheSelection) {
  std::vector<SInt32> some(records_.begin() + 5, records_.begin() + 15);
  SelectAll(some);
  VArrayLong counts;
  VArrayString names;
  VArrayReal* prices = new VArrayReal;  // handed over
  ACVCritArray crit(table_);
  ASSERT_EQ(crit.AddArrayBinding(&counts, FieldRef(kCount)), 0);
  ASSERT_EQ(crit.AddArrayBinding(&names, FieldRef(kName)), 1);
  ASSERT_EQ(crit.AddFieldArray(prices, S(), kPrice), 2);
  VArrayValue* got = nullptr;
  ASSERT_TRUE(crit.GetEntryArray(2, &got));
  EXPECT_EQ(got, prices);
  EXPECT_FALSE(crit.GetEntryArray(3, &got));

  // Positions 2..20 clipped to 2..9.
  ASSERT_EQ(crit.SelectRange(2, 20, true), noErr);
  // Ten records are selected, so the last position is 9 and positions 2 to 9 make 8 elements.
  ASSERT_EQ(counts.GetCount(), 8);
  for (SInt32 k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    // Elements count from 1 and positions from 0: element 1 holds the record at position 2,
    // element 8 the one at position 9.
    const SInt32 r = some[size_t(2 + k)];
    EXPECT_EQ(counts.GetLong(k + 1), ValueOf(r, kCount).longValue);
    EXPECT_EQ(prices->GetReal(k + 1), ValueOf(r, kPrice).real);
    VText text;
    names.GetString(text, k + 1);
    Str255 p;
    text.ToPString(p, 80, kCharSetMacRoman);
    FieldValue v = ValueOf(r, kName);
    // Compares the length byte together with the characters, hence the one extra byte.
    EXPECT_EQ(std::memcmp(p, v.alpha, size_t(v.alpha[0]) + 1), 0);
  }
  UnloadCurrentRecord(table_);

  // Writing 12 elements: the 10 selected records, then 2 new ones that
  // join the selection; one record held by process 2 is left alone.
  counts.SetCount(12, true);
  names.SetCount(12, true);
  prices->SetCount(12, true);
  for (SInt32 k = 1; k <= 12; ++k) {
    counts.FromLong(1000 + k, k);
    VStr<20> text("row");
    names.FromString(text, k);
    prices->FromReal(k * 0.5, k);
  }
  SelectAll(some);
  // The lock is taken as process 2 and the write then runs as process 1, so the record at position
  // 4 is held by someone else.
  running_ = 2;
  ASSERT_TRUE(LockRecordForProcess(table_, some[4]));
  running_ = 1;
  // Remembered so that the loop below can tell that element 5 was not written to the locked
  // record.
  const SInt32 before = ValueOf(some[4], kCount).longValue;
  UnloadCurrentRecord(table_);
  ASSERT_EQ(crit.SelectInSelection(false, true), noErr);
  EXPECT_EQ(crit.Locked(), std::vector<SInt32>{some[4]});
  EXPECT_EQ(SetMembers("LockedSet"), std::vector<SInt32>{some[4]});
  std::vector<SInt32> sel = Selected(table_);
  ASSERT_EQ(sel.size(), 12u);
  // The ten selected records keep their places, the locked one included; the new records come
  // after them.
  EXPECT_TRUE(std::equal(some.begin(), some.end(), sel.begin()));
  for (SInt32 k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    if (k == 4) {
      EXPECT_EQ(ValueOf(sel[k], kCount).longValue, before);
      continue;
    }
    // Position k takes element k + 1, so position 0 holds 1001 and 0.5, and the new record at
    // position 11 holds 1012 and 6.0.
    EXPECT_EQ(ValueOf(sel[k], kCount).longValue, 1001 + k);
    EXPECT_EQ(ValueOf(sel[k], kPrice).real, (k + 1) * 0.5);
  }
  UnloadCurrentRecord(table_);
  running_ = 2;
  // The lock is released as process 2, the process that took it.
  UnlockRecordForProcess(some[4], table_);
  running_ = 1;
}

// Reading and writing bound arrays: one operation each, a report per
// record; a stop ends the read with kErrOperationStopped, and the write
// keeps the records it wrote before the stop and makes no more.
TEST_F(CritArrayTest, BoundArraysReportProgressAndStopWhenAsked) {
  std::vector<SInt32> some(records_.begin(), records_.begin() + 10);
  struct Case {
    const char* what;
    bool write;
    size_t stopAfter;
    size_t updates;
    OSErr result;
  };
  // Positions 2 to 7 are six records, so a full read reports six times; twelve elements report
  // twelve times. A stopAfter of 0 lets the operation run to its end.
  const Case cases[] = {
      {"read to the end", false, 0, 6, noErr},
      {"read stopped", false, 4, 4, kErrOperationStopped},
      {"write to the end", true, 0, 12, noErr},
      {"write stopped at the eleventh element", true, 11, 11, kErrOperationStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectAll(some);
    // Counted again for each case, since a completed write leaves two more records in the table.
    const SInt32 recordsBefore = CountTableRecords(table_);
    VArrayLong counts;
    ACVCritArray crit(table_);
    ASSERT_EQ(crit.AddArrayBinding(&counts, FieldRef(kCount)), 0);
    if (c.write) {
      // Twelve elements over a selection of ten: two new records.
      counts.SetCount(12, true);
      for (SInt32 k = 1; k <= 12; ++k) counts.FromLong(5000 + k, k);
    }
    enginetest::RecordedProgress progress(c.stopAfter);
    const OSErr err =
        c.write ? crit.SelectInSelection(false, false) : crit.SelectRange(2, 7, false);
    EXPECT_EQ(err, c.result);
    EXPECT_EQ(progress->begins, 1);
    // The operation must be closed once even when it was stopped.
    EXPECT_EQ(progress->ends, 1);
    EXPECT_EQ(progress->updates.size(), c.updates);
    EXPECT_EQ(progress->maximum, c.write ? 12 : 6);
    if (c.write) {
      // Stopped before the eleventh element: the ten selected records took
      // their values, no record was made.
      const SInt32 made = c.stopAfter ? 0 : 2;
      EXPECT_EQ(CountTableRecords(table_), recordsBefore + made);
      EXPECT_EQ(SelectionCount(table_), 10 + made);
      // Element 10, worth 5010, goes to position 9, the last record written before a stop at the
      // eleventh report.
      EXPECT_EQ(ValueOf(some[9], kCount).longValue, 5010);
      UnloadCurrentRecord(table_);
    }
  }
}

// The bulk path needs the right to write even though it changes no selected record. The refused
// call must keep the arrays, because the second call makes its records from the same entry.
TEST_F(CritArrayTest, BulkCreationChecksTheRightToCreate) {
  ACVCritArray crit(table_);
  VArrayLong* counts = new VArrayLong(3);
  for (SInt32 k = 1; k <= 3; ++k) counts->FromLong(-k, k);
  ASSERT_EQ(crit.AddFieldArray(counts, S(), kCount), 0);
  // Reading stays allowed and only writing is refused.
  RecordLayerHooks().access = [](SInt16, bool write) { return !write; };
  EXPECT_EQ(crit.SelectInSelection(true, true), kErrAccessRefused);
  EXPECT_TRUE(EngineErrorFlag());
  EXPECT_EQ(CountTableRecords(table_), SInt32(records_.size()));
  RecordLayerHooks().access = nullptr;
  SelectAll(records_);
  ASSERT_EQ(crit.SelectInSelection(true, true), noErr);
  EXPECT_EQ(CountTableRecords(table_), SInt32(records_.size()) + 3);
  // The new records, not the selected ones, took the values.
  std::vector<SInt32> sel = Selected(table_);
  // The three new records follow the selected ones, so element k + 1 is found at position 80 + k.
  ASSERT_EQ(sel.size(), records_.size() + 3);
  for (SInt32 k = 0; k < 3; ++k)
    EXPECT_EQ(ValueOf(sel[records_.size() + k], kCount).longValue, -(k + 1));
  UnloadCurrentRecord(table_);
  VArrayValue* array = nullptr;
  EXPECT_FALSE(crit.GetEntryArray(0, &array)) << "the bulk path disposes its arrays";
  // Bindings that are not this table's.
  VArrayLong other;
  EXPECT_EQ(crit.AddArrayBinding(&other, SInt32(99) << 16 | 1), kErrTableOutOfRange);
  EXPECT_EQ(crit.AddArrayBinding(&other, FieldRef(kPhoto)), kErrFieldTypeMismatch);
  EXPECT_EQ(crit.AddFieldArray(new VArrayLong, S(), 0), kErrFieldOutOfRange);
}

// The element whose save the index upkeep below refuses (its Count value).
SInt32 gRefusedCount = 0;
// Stands in for the index upkeep during a save and fails the one record whose Count equals
// gRefusedCount. A call without a buffer has no value to look at and is accepted.
[[nodiscard]] OSErr RefuseOneCount(SInt16 table, SInt32, const RecordBuffer*,
                                   const RecordBuffer* buffer) {
  if (buffer == nullptr) return noErr;
  FieldValue v;
  const TableStructure& s = *OpenTableStructures().Structure(table);
  if (GetRecordFieldValue(s, *buffer, keytest::kCount, &v) == noErr && v.longValue == gRefusedCount)
    return kErrDuplicateKey;
  return noErr;
}

// New records made from arrays commit a group at a time (one journal record
// per group, not per record), a refused save in a group takes back only its
// own record, and a table with a trigger keeps one commit per record, since
// the trigger's method may let another process run inside the save.
TEST_F(CritArrayTest, BulkCreationCommitsGroupsOfRecords) {
  struct Case {
    const char* what;
    bool trigger;
    SInt32 refused;  // the element whose save fails, 0 none
    SInt32 made;
    UInt64 mostCommits;
    UInt64 fewestCommits;
  };
  constexpr SInt32 kNew = 100;
  // A hundred records in four commits fit groups of 25 to 33, and with such sizes element 40 falls
  // in the second group. Its refusal leaves 39 records in two commits, so the records before it in
  // that group are kept. With a trigger, one commit beyond the hundred is tolerated.
  const Case cases[] = {
      {"grouped", false, 0, kNew, 4, 4},
      {"a save refused in the second group", false, 40, 39, 2, 2},
      {"with a trigger", true, 0, kNew, kNew + 1, kNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const_cast<TableStructure&>(S()).SetTriggerRunsOn(1, c.trigger);
    RecordLayerHooks().tableTrigger = [](SInt16, SInt16, SInt32) -> OSErr { return noErr; };
    // The elements are 7001 to 7100, so -1 matches none of them, while 7040 refuses element 40.
    gRefusedCount = c.refused == 0 ? -1 : 7000 + c.refused;
    RecordLayerHooks().indexUpkeep = RefuseOneCount;
    // Starting from an empty selection makes the new records the whole selection, so their number
    // and order can be checked directly.
    ASSERT_EQ(ClearSelection(table_, 0), noErr);
    const SInt32 before = CountTableRecords(table_);
    ACVCritArray crit(table_);
    VArrayLong* counts = new VArrayLong(kNew);
    for (SInt32 k = 1; k <= kNew; ++k) counts->FromLong(7000 + k, k);
    ASSERT_EQ(crit.AddFieldArray(counts, S(), kCount), 0);
    // Read after the setup, so that only commits made by the call itself are counted.
    const UInt64 first = LastCommittedSequence();
    const OSErr err = crit.SelectInSelection(true, true);
    const UInt64 commits = LastCommittedSequence() - first;
    EXPECT_EQ(err, c.refused == 0 ? OSErr(noErr) : OSErr(kErrDuplicateKey));
    EXPECT_LE(commits, c.mostCommits);
    EXPECT_GE(commits, c.fewestCommits);
    EXPECT_EQ(CountTableRecords(table_), before + c.made);
    const std::vector<SInt32> sel = Selected(table_);
    ASSERT_EQ(SInt32(sel.size()), c.made);
    for (SInt32 k = 0; k < c.made; ++k)
      EXPECT_EQ(ValueOf(sel[size_t(k)], kCount).longValue, 7001 + k);
    UnloadCurrentRecord(table_);
    // Clears the error the refused save raised before the next case runs.
    ClearEngineError();
  }
  // The structure and the hooks outlive the loop's cases, so the trigger flag and both hooks are
  // put back by hand.
  const_cast<TableStructure&>(S()).SetTriggerRunsOn(1, false);
  RecordLayerHooks().tableTrigger = nullptr;
  RecordLayerHooks().indexUpkeep = nullptr;
}

}  // namespace
