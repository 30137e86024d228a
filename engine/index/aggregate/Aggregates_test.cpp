/*
 * Checks aggregates, distinct values and report accumulators against references worked out from
 * the records themselves. The first fixture fills a table and runs the aggregates and distinct
 * values by reading records. The report fixture installs hooks that play the form and its
 * variables, then makes records current one by one and compares the totals. The indexed fixture
 * repeats the aggregate and distinct checks with indexes present, so the index way and the record
 * way must give the same answers. Hooks and report state outlive a single test, so tests that
 * install them also remove them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineProgressTestSupport.h"
#include "engine/index/aggregate/AggregateSelection.h"
#include "engine/index/aggregate/DistinctValues.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "engine/index/sort/IndexWalk.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "framework/system/SortOrder.h"

using namespace keytest;

namespace {

// Fixture for aggregates and distinct values read from records: it sets up no index of its own,
// which the kErrNoUsableIndex check for kCount relies on.
class AggregateTest : public KeyTableTest {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    records_ = Fill(150);
  }
  // The reference from the record layer's values: sum, average, max, min.
  double Expected(SInt16 kind, SInt16 field, const std::vector<SInt32>& selection,
                  SInt32 leaveOut = -1, double start = 0) {
    // An empty selection gives 0 for each kind, even when a start value was passed.
    if (selection.empty()) return 0;
    // Only -1 means that no start value takes part. Any other number, including -2, seeds the sum
    // and both extremes, whether or not it matches a selected record.
    const bool seeded = leaveOut != -1;
    double sum = seeded ? start : 0;
    // Without a seed, the extremes start outside the range of the test data, so the first value
    // replaces both. With a seed, the start value competes with the records: start -3.5 stays the
    // minimum unless some record is lower.
    double hi = seeded ? start : -1e200, lo = seeded ? start : 1e200;
    for (SInt32 r : selection) {
      if (r == leaveOut) continue;
      FieldValue v = ValueOf(r, field);
      // The field decides which member of the value is read; kCount and kAt both end in the last
      // branch, longValue.
      double x = field == kPrice   ? v.real
                 : field == kSmall ? v.word
                 : field == kBig   ? double(v.wide)
                                   : v.longValue;
      sum += x;
      hi = std::max(hi, x);
      lo = std::min(lo, x);
    }
    UnloadCurrentRecord(table_);
    switch (kind) {
      case kAggregateSum: return sum;
      // The divisor is the whole selection, with the left-out record counted, because the start
      // value stands in its place. With one record left out of one and start -42, the average is
      // -42 / 1. When the number matches no selected record, the start still joins the sum but the
      // divisor stays the same.
      case kAggregateAverage: return sum / double(selection.size());
      case kAggregateMaximum: return hi;
      default: return lo;
    }
  }
  std::vector<SInt32> records_;
};

TEST_F(AggregateTest, EachKindOverTheSelectionMatchesTheValues) {
  std::vector<SInt32> some;
  // The fixed seed makes the generator give the same numbers on each run, so a failing subset can
  // be reproduced.
  std::mt19937 rng(9);
  for (SInt32 r : records_)
    if (rng() % 2) some.push_back(r);
  struct Case {
    const char* name;
    std::vector<SInt32> selection;
    SInt32 leaveOut;
    double start;
  };
  // Each row pairs a selection with a number to leave out and its start value. Leaving out some[3]
  // needs at least four records in the subset, which the seeded pick from 150 has to supply.
  const Case cases[] = {
      {"all records", records_, -1, 0},
      {"part of them", some, -1, 0},
      {"one left out with its edited value", some, some[3], 1000.5},
      {"one record", {records_[7]}, -1, 0},
      {"the only record left out", {records_[7]}, records_[7], -42},
      // Any number but -1 brings the start value, also one that leaves no
      // selected record out: a record being created has no number yet.
      {"a negative number other than -1", some, -2, 1e6},
      {"a number outside the selection", {records_[7], records_[9]}, records_[8], -3.5},
  };
  for (const Case& c : cases) {
    SelectAll(c.selection);
    for (SInt16 field : {kPrice, kSmall, kCount, kAt, kBig}) {
      // Counting from sum to minimum relies on the kind constants being consecutive.
      for (SInt16 kind = kAggregateSum; kind <= kAggregateMinimum; ++kind) {
        SCOPED_TRACE(testing::Message() << c.name << " field " << field << " kind " << kind);
        double got = -1;
        ASSERT_EQ(AggregateSelection(kind, table_, field, c.leaveOut, c.start, &got), noErr);
        // The comparison allows a few units in the last place, since adding the same doubles in
        // another order may round differently.
        EXPECT_DOUBLE_EQ(got, Expected(kind, field, c.selection, c.leaveOut, c.start));
        // The chooser takes the records while the field has no index.
        double chosen = -1;
        ASSERT_EQ(AggregateField(kind, table_, field, c.leaveOut, c.start, &chosen), noErr);
        EXPECT_DOUBLE_EQ(chosen, got);
      }
    }
  }
}

// An empty selection is a valid request that yields 0, while bad requests yield an error code and
// still set the result to 0.
TEST_F(AggregateTest, EmptySelectionAndErrors) {
  ASSERT_EQ(ClearSelection(table_, 0), noErr);
  for (SInt16 kind = kAggregateSum; kind <= kAggregateMinimum; ++kind) {
    // Starting from -1 shows that the 0 was really written and not just left in the variable.
    double got = -1;
    ASSERT_EQ(AggregateSelection(kind, table_, kCount, -1, 0, &got), noErr);
    EXPECT_EQ(got, 0) << "kind " << kind;
  }
  SelectAll(records_);
  struct Case {
    const char* name;
    SInt16 kind, table, field;
    OSErr expected;
  } cases[] = {
      {"alpha field", kAggregateSum, table_, kName, kErrNotNumericField},
      {"date field", kAggregateMaximum, table_, kDay, kErrNotNumericField},
      {"text field", kAggregateSum, table_, kNotes, kErrNotNumericField},
      {"kind 0", 0, table_, kCount, paramErr},
      {"kind 5", 5, table_, kCount, paramErr},
      {"field out of range", kAggregateSum, table_, 77, kErrFieldOutOfRange},
      {"table out of range", kAggregateSum, 99, 1, kErrTableOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value other than 0 beforehand proves that the failing call resets the result.
    double got = 5;
    EXPECT_EQ(AggregateSelection(c.kind, c.table, c.field, -1, 0, &got), c.expected);
    EXPECT_EQ(got, 0);
  }
  double got;
  // The index way reports the lack of an index and does not turn to the records by itself; that
  // choice belongs to AggregateField.
  EXPECT_EQ(AggregateFieldViaIndex(kAggregateSum, table_, kCount, -1, 0, &got), kErrNoUsableIndex);
}

// Compares the collected values with a deliberately simple reference that searches all kept keys
// for each record, so it does not depend on the keys being sorted first.
TEST_F(AggregateTest, DistinctValuesAreSortedAndEachCountsOnce) {
  std::vector<SInt32> some(records_.begin() + 20, records_.begin() + 90);
  // Shuffling the 70 selected records shows that the form kept for equal values follows record
  // numbers and not selection order.
  std::shuffle(some.begin(), some.end(), std::mt19937(4));
  for (bool fromSelection : {false, true}) {
    SelectAll(some);
    // The selection stays set in both rounds. With fromSelection false all 150 records must count,
    // so the selection must be ignored.
    const std::vector<SInt32>& pool = fromSelection ? some : records_;
    for (SInt16 field : {kName, kPrice, kDay, kActive, kSmall, kCount, kAt, kBig, kNotes}) {
      SCOPED_TRACE(testing::Message() << "field " << field << " selection " << fromSelection);
      std::vector<FieldKey> got;
      ASSERT_EQ(CollectDistinctValues(table_, field, fromSelection, true, &got), noErr);
      // The reference: every record's key, in record order, kept when no
      // kept key equals it.
      std::vector<SInt32> ordered = pool;
      // Ascending record numbers make the first key of each equal group the one from the lowest
      // record, which is the form the function has to keep.
      std::sort(ordered.begin(), ordered.end());
      std::vector<FieldKey> expected;
      for (SInt32 r : ordered) {
        ASSERT_EQ(GotoRecord(r, table_, false, false), noErr);
        FieldKey k;
        ASSERT_EQ(FieldKeyFromBuffer(S(), *GetTableState(table_)->record, field, &k), noErr);
        bool seen = false;
        for (const FieldKey& e : expected) seen = seen || CompareFieldKeys(e, k) == 0;
        if (!seen) expected.push_back(k);
      }
      // The kept keys are already distinct in this order, so sorting only arranges them and cannot
      // change which form was kept.
      std::stable_sort(expected.begin(), expected.end(), [](const FieldKey& a, const FieldKey& b) {
        return CompareFieldKeys(a, b) < 0;
      });
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(CompareFieldKeys(got[i], expected[i]), 0) << i;
        EXPECT_EQ(got[i].text[0], expected[i].text[0]) << "the lowest record's form";
        // The first byte of the text is its length, so length + 1 bytes cover the length and the
        // characters. This catches two texts that compare equal but are written differently, which
        // CompareFieldKeys alone would let pass.
        EXPECT_EQ(std::memcmp(got[i].text, expected[i].text, got[i].text[0] + 1), 0);
      }
    }
  }
}

// Follows the answers of CollectIndexValues: 0 with the array made, the hook's positive error, -1
// for no values, and negative engine errors.
TEST_F(AggregateTest, DistinctValuesIntoTheLanguageArray) {
  // The hook is a plain function pointer, so its lambda can't capture locals; static variables
  // carry the data in and out.
  static std::vector<FieldKey> received;
  static UInt8 receivedType = 0;
  static SInt16 answer = 0;
  SetDistinctArrayHook([](void*, UInt8 type, const std::vector<FieldKey>& values) -> SInt16 {
    receivedType = type;
    received = values;
    return answer;
  });
  SelectAll(records_);
  bool made = false;
  int array = 0;
  // The negated field number asks for the records to be read, without naming an index.
  EXPECT_EQ(DistinctValuesToArray(&array, table_, -kCount, kFieldLongint, true, &made), 0);
  EXPECT_TRUE(made);
  EXPECT_EQ(receivedType, kFieldLongint);
  EXPECT_EQ(received.size(), 11u);  // Count takes -5..5
  // A wrong array kind comes back as the language's runtime error.
  answer = 61;
  // The hook's answer is passed on unchanged, and made turns false because only an answer of 0
  // counts as a written array.
  EXPECT_EQ(CollectIndexValues(&array, table_, -kCount, kFieldLongint, true, &made), 61);
  EXPECT_FALSE(made);
  answer = 0;
  // No values: -1 and the array left alone.
  ASSERT_EQ(ClearSelection(table_, 0), noErr);
  // Emptied first, so that finding it still empty afterwards proves the hook was not called.
  received.clear();
  EXPECT_EQ(CollectIndexValues(&array, table_, -kCount, kFieldLongint, true, &made), -1);
  EXPECT_FALSE(made);
  EXPECT_TRUE(received.empty());
  // Errors.
  EXPECT_EQ(CollectIndexValues(&array, table_, -kCount, kFieldReal, true, &made),
            kErrFieldTypeMismatch);
  EXPECT_EQ(CollectIndexValues(&array, table_, -kPhoto, kFieldPicture, true, &made),
            kErrFieldTypeMismatch);
  // A positive number names an index and not a field, so 3 fails here because no such index serves
  // the table.
  EXPECT_EQ(CollectIndexValues(&array, table_, 3, kFieldLongint, true, &made), kErrNoUsableIndex);
  SetDistinctArrayHook(nullptr);
  // The selection must hold records again: with no values the answer would be -1 before the
  // absence of a hook is noticed.
  SelectAll(records_);
  EXPECT_EQ(CollectIndexValues(&array, table_, -kCount, kFieldLongint, true, &made), paramErr);
}

// Fixture for the report totals, which live in process-wide state and not in the table.
class ReportAccumulatorTest : public KeyTableTest {
 protected:
  // The accumulators and both hooks are process-wide, so they are dropped here; otherwise the next
  // test would find old entries and call hooks left by this one.
  void TearDown() override {
    GetEngineProcessGlobals().report.reset();
    SetReportVariableHook(nullptr);
    SetReportScanHook(nullptr);
    KeyTableTest::TearDown();
  }
};

// Runs a small report by hand: register entries, make each record current, accumulate, then read
// totals, subtotals and the page snapshot.
TEST_F(ReportAccumulatorTest, AccumulatorsFollowTheRecordsMadeCurrent) {
  std::vector<SInt32> records = Fill(30);
  static double variable = 0;
  // Answering false for other names means the variable has no value, which leaves the entry for
  // vMissing with a count of 0.
  SetReportVariableHook([](const std::string& name, double* v) {
    if (name != "vTotal") return false;
    *v = variable;
    return true;
  });
  // One hook serves both scans; the flag tells whether subtotal slots or accumulated values are
  // wanted.
  SetReportScanHook([](SInt16 table, bool subtotals) {
    if (subtotals) {
      AddSubtotalField(table, kCount);
      AddSubtotalVariable("vTotal");
    } else {
      AddAccumulatedField(table, kPrice);
      AddAccumulatedField(table, kPrice);  // named twice, kept once
      AddAccumulatedField(table, kSmall);
      AddAccumulatedVariable("vTotal");
      AddAccumulatedVariable("vMissing");
    }
  });
  RegisterFormAccumulatedFields(table_);
  // The levels must be set before the slots are registered, as each slot takes its number of
  // levels from them. Two break levels make three entries, 0 to 2.
  ClearSortLevels(2);
  RegisterFormSubtotalSlots(table_);
  // The four entries are kPrice, kSmall, vTotal and vMissing; vMissing is registered although it
  // never gets a value.
  ASSERT_EQ(CurrentReportAccumulators().accumulatedValues.size(), 4u);
  ASSERT_EQ(CurrentReportAccumulators().subtotalSlots.size(), 2u);

  double sum = 0, squares = 0, lo = 1e300, hi = -1e300, smallSum = 0, countSum = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(GotoRecord(records[i], table_, false, false), noErr);
    FieldValue price, small, count;
    EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(table_)->record, kPrice, &price), noErr);
    EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(table_)->record, kSmall, &small), noErr);
    EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(table_)->record, kCount, &count), noErr);
    // The variable takes 0 to 29 over the 30 records, so its sum must be 29 * 30 / 2 = 435.
    variable = double(i);
    AccumulateCurrentRecord();
    AccumulateSubtotals();
    sum += price.real;
    squares += price.real * price.real;
    lo = std::min(lo, price.real);
    hi = std::max(hi, price.real);
    smallSum += small.word;
    countSum += count.longValue;
  }
  EXPECT_DOUBLE_EQ(GetBreakAccumulator(kAccumulateSum, kPrice, table_, ""), sum);
  EXPECT_DOUBLE_EQ(GetBreakAccumulator(kAccumulateSumOfSquares, kPrice, table_, ""), squares);
  EXPECT_DOUBLE_EQ(GetBreakAccumulator(kAccumulateMinimum, kPrice, table_, ""), lo);
  EXPECT_DOUBLE_EQ(GetBreakAccumulator(kAccumulateMaximum, kPrice, table_, ""), hi);
  EXPECT_DOUBLE_EQ(GetBreakAccumulator(kAccumulateSum, kSmall, table_, ""), smallSum);
  EXPECT_DOUBLE_EQ(GetBreakAccumulator(kAccumulateSum, 0, 0, "vTotal"), 29.0 * 30 / 2);
  EXPECT_EQ(GetBreakAccumulator(kAccumulateSum, 0, 0, "vMissing"), 0) << "never read";
  EXPECT_EQ(GetBreakAccumulator(kAccumulateSum, kCount, table_, ""), 0) << "not accumulated";
  // kPrice does have an entry here, so this 0 comes from the unknown kind and not from a failed
  // search.
  EXPECT_EQ(GetBreakAccumulator(2, kPrice, table_, ""), 0) << "no such kind";

  // No level has been reset yet, so each of the three holds the full total.
  for (SInt32 level = 0; level <= 2; ++level) {
    EXPECT_DOUBLE_EQ(ComputeSubtotal(table_, kCount, "", level), countSum);
    EXPECT_DOUBLE_EQ(ComputeSubtotal(0, 0, "vTotal", level), 29.0 * 30 / 2);
  }
  EXPECT_EQ(ComputeSubtotal(table_, kCount, "", 3), 0) << "beyond the levels";
  // Closing level 1 clears levels 1 and 2 and leaves level 0, the total over all groups, running.
  ResetSubtotalsFromLevel(1);
  EXPECT_DOUBLE_EQ(ComputeSubtotal(table_, kCount, "", 0), countSum);
  EXPECT_EQ(ComputeSubtotal(table_, kCount, "", 1), 0);
  EXPECT_EQ(ComputeSubtotal(table_, kCount, "", 2), 0);

  // Page breaks see the snapshot.
  TakeAccumulatedSnapshot();
  // Emptying the live list does not touch the copy taken just before, so the swap can bring the
  // sums back.
  ClearBreakLevels();
  EXPECT_EQ(GetBreakAccumulator(kAccumulateSum, kPrice, table_, ""), 0);
  SwapAccumulatedSnapshot();
  EXPECT_DOUBLE_EQ(GetBreakAccumulator(kAccumulateSum, kPrice, table_, ""), sum);

  // Without a current record nothing is added.
  UnloadCurrentRecord(table_);
  // The kPrice entry is skipped because its value comes from the record buffer. Variable entries
  // need no record and go through the hook as before.
  AccumulateCurrentRecord();
  EXPECT_DOUBLE_EQ(GetBreakAccumulator(kAccumulateSum, kPrice, table_, ""), sum);
}

// Exercises the memory of the last break value for each level; each call stores the value it was
// given, so the order of these calls matters.
TEST_F(ReportAccumulatorTest, BreakValuesDetectGroupChanges) {
  ClearSortLevels(1);
  FieldKey a, b;
  // The types are set because a differing type alone already counts as a change.
  a.type = b.type = kFieldLongint;
  a.number = 1;
  b.number = 2;
  EXPECT_TRUE(BreakValueChanged(0, a)) << "the first record opens every group";
  // This ends the first-record state. Without it, the next call would report a change again
  // although the value is the same.
  ResetSubtotalsFromLevel(0);
  EXPECT_FALSE(BreakValueChanged(0, a));
  EXPECT_TRUE(BreakValueChanged(0, b));
  EXPECT_FALSE(BreakValueChanged(0, b));
  EXPECT_FALSE(BreakValueChanged(5, b)) << "no such level";
  // Starting over restores the first-record state, so even the value seen last opens a new group.
  ClearSortLevels(1);
  EXPECT_TRUE(BreakValueChanged(0, b));
}

}  // namespace

namespace {

// Fixture with indexes on the numeric fields and on kName and kDay, made before the 200 records
// are filled in.
class IndexedAggregateTest : public KeyTableTest {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    for (SInt16 f : fields_) IndexField(f);
    IndexField(kName);
    IndexField(kDay);
    records_ = Fill(200);
  }
  // The fields the aggregates accept. kName and kDay are indexed separately, for the distinct
  // values and for the refusal of a date field.
  const std::vector<SInt16> fields_ = {kPrice, kSmall, kCount, kAt, kBig};
  std::vector<SInt32> records_;
};

// Runs each request by records, through the index, through the chooser and by index number, and
// expects one answer from all four.
TEST_F(IndexedAggregateTest, AggregatesThroughTheIndexEqualThoseThroughTheRecords) {
  std::vector<SInt32> some;
  std::mt19937 rng(2);
  for (SInt32 r : records_)
    if (rng() % 3 == 0) some.push_back(r);
  std::shuffle(some.begin(), some.end(), rng);
  for (const std::vector<SInt32>* selection : {&records_, &some}) {
    SelectAll(*selection);
    // The three numbers cover no start value at all, a start value with no record left out, and a
    // start value in place of a selected record.
    for (SInt32 leaveOut : {SInt32(-1), SInt32(-7), (*selection)[4]}) {
      for (SInt16 field : fields_) {
        for (SInt16 kind = kAggregateSum; kind <= kAggregateMinimum; ++kind) {
          SCOPED_TRACE(testing::Message() << selection->size() << " records, leave out " << leaveOut
                                          << ", field " << field << ", kind " << kind);
          // Different starting values keep results that were never written from agreeing by
          // accident.
          double byRecords = -1, byIndex = -2, chosen = -3;
          ASSERT_EQ(AggregateSelection(kind, table_, field, leaveOut, 77.5, &byRecords), noErr);
          ASSERT_EQ(AggregateFieldViaIndex(kind, table_, field, leaveOut, 77.5, &byIndex), noErr);
          ASSERT_EQ(AggregateField(kind, table_, field, leaveOut, 77.5, &chosen), noErr);
          // Exact equality is meant here: the two ways may not differ even in rounding.
          EXPECT_EQ(byIndex, byRecords);
          EXPECT_EQ(chosen, byRecords);
          // By index number, as the client requests name it.
          SInt16 index = UsableFieldIndex(table_, field);
          double byNumber = -4;
          ASSERT_EQ(AggregateViaIndex(index, kind, S().Field(field).Type(), table_, leaveOut, 77.5,
                                      &byNumber),
                    noErr);
          EXPECT_EQ(byNumber, byRecords);
        }
      }
    }
  }
  double got;
  const SInt16 countIndex = UsableFieldIndex(table_, kCount);
  // A caller that goes by index number also states the key type, which must match the indexed
  // field.
  EXPECT_EQ(AggregateViaIndex(countIndex, kAggregateSum, kFieldReal, table_, -1, 0, &got),
            kErrFieldTypeMismatch);
  EXPECT_EQ(AggregateViaIndex(99, kAggregateSum, kFieldLongint, table_, -1, 0, &got),
            kErrNoUsableIndex);
  // kDay has an index, so this refusal comes from its type and not from a missing index.
  EXPECT_EQ(AggregateFieldViaIndex(kAggregateSum, table_, kDay, -1, 0, &got), kErrNotNumericField);
}

TEST_F(IndexedAggregateTest, DistinctValuesThroughTheIndexEqualThoseOfTheRecords) {
  std::vector<SInt32> some(records_.begin() + 40, records_.begin() + 120);
  std::shuffle(some.begin(), some.end(), std::mt19937(8));
  SelectAll(some);
  for (bool fromSelection : {false, true}) {
    for (SInt16 field : {kName, kPrice, kDay, kSmall, kCount, kAt, kBig}) {
      SCOPED_TRACE(testing::Message() << "field " << field << " selection " << fromSelection);
      // Without this check a missing index would send both calls to the records, and comparing
      // them would prove nothing.
      ASSERT_GE(UsableFieldIndex(table_, field), 0);
      std::vector<FieldKey> byIndex, byRecords;
      ASSERT_EQ(CollectDistinctValues(table_, field, fromSelection, true, &byIndex), noErr);
      ASSERT_EQ(CollectDistinctValues(table_, field, fromSelection, false, &byRecords), noErr);
      // The sizes must agree before the loop, which uses one index for both lists.
      ASSERT_EQ(byIndex.size(), byRecords.size());
      for (size_t i = 0; i < byIndex.size(); ++i) {
        EXPECT_EQ(CompareFieldKeys(byIndex[i], byRecords[i]), 0) << i;
        EXPECT_EQ(std::memcmp(byIndex[i].text, byRecords[i].text, byIndex[i].text[0] + 1), 0)
            << "the same record's form of equal texts";
      }
    }
  }
  // Through the index number, into the language's array.
  static size_t received = 0;
  SetDistinctArrayHook([](void*, UInt8, const std::vector<FieldKey>& v) -> SInt16 {
    received = v.size();
    return 0;
  });
  bool made = false;
  // The hook ignores its array argument, so null will do; the positive index number takes the
  // index way.
  EXPECT_EQ(CollectIndexValues(nullptr, table_, UsableFieldIndex(table_, kCount), kFieldLongint,
                               true, &made),
            0);
  EXPECT_TRUE(made);
  std::vector<FieldKey> expected;
  EXPECT_EQ(CollectDistinctValues(table_, kCount, true, false, &expected), noErr);
  EXPECT_EQ(received, expected.size());
  SetDistinctArrayHook(nullptr);
}

// Both ways report each record they take, against the selection's count,
// and a stop ends the walk with no values.
TEST_F(IndexedAggregateTest, DistinctValuesReportProgressAndStopWhenAsked) {
  // Selects 80 records, shuffled, which is also the maximum both ways must report.
  std::vector<SInt32> some(records_.begin() + 10, records_.begin() + 90);
  std::shuffle(some.begin(), some.end(), std::mt19937(5));
  SelectAll(some);
  struct Row {
    const char* name;
    bool useIndex;
    // 0 means that no stop is asked for; otherwise it is the number of updates after which one is.
    size_t stopAfter;
  };
  const Row rows[] = {
      {"index, to the end", true, 0},
      {"index, stopped", true, 9},
      {"records, to the end", false, 0},
      {"records, stopped", false, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<FieldKey> values;
    // Must be alive during the call, since it records the progress that the collector reports.
    enginetest::RecordedProgress progress(row.stopAfter);
    const OSErr err = CollectDistinctValues(table_, kCount, true, row.useIndex, &values);
    EXPECT_EQ(progress->begins, 1);
    EXPECT_EQ(progress->ends, 1);
    EXPECT_EQ(progress->kind, kDistinctValuesProgressKind);
    EXPECT_EQ(progress->maximum, SInt32(some.size()));
    if (row.stopAfter == 0) {
      EXPECT_EQ(err, noErr);
      EXPECT_EQ(progress->updates.size(), some.size());
      EXPECT_FALSE(values.empty());
    } else {
      EXPECT_EQ(err, kErrOperationStopped);
      // The update comes before the check for a stop, so the ninth record is still reported and a
      // tenth is not.
      EXPECT_EQ(progress->updates.size(), row.stopAfter);
      EXPECT_TRUE(values.empty());
    }
    // The reported positions must run 1, 2, 3 and so on, without gaps or repeats.
    for (size_t i = 0; i < progress->updates.size(); ++i)
      EXPECT_EQ(progress->updates[i], SInt32(i + 1));
  }
}

}  // namespace
