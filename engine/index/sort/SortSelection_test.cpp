/*
 * Checks the sort of a table's selection against an order computed separately from the record
 * layer's values. A typical case fills the table, selects records in a chosen order, writes the
 * levels straight into the table state, sorts, and reads the selection back. The same levels go
 * through the in-memory sorter, its run files and the index walk, which must agree, ties included.
 * The sort, progress and trigger hooks are shared by the whole program, so a case that installs
 * one puts the default back before it ends.
 */
#include "engine/index/sort/SortSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineProgressTestSupport.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/index/sort/IndexWalk.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "framework/system/SortOrder.h"

using namespace keytest;

namespace {

// The expected order of two values of a field, from the record layer's own
// values: -1, 0 or 1.
int ExpectedOrder(UInt8 type, const FieldValue& a, const FieldValue& b) {
  // Gives 0 when neither value is less than the other, which is what lets the next level decide.
  auto sign = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  switch (type) {
    case kFieldAlpha: {
      // An alpha value keeps its length in byte 0 and its characters from byte 1.
      UInt8 r = CompareTextKeys(a.alpha + 1, b.alpha + 1, a.alpha[0], b.alpha[0]);
      return r == kCompareEqual ? 0 : r == kCompareAfter ? 1 : -1;
    }
    case kFieldText: {
      SInt16 la = a.handle ? SInt16(GetHandleSize(a.handle)) : 0;
      SInt16 lb = b.handle ? SInt16(GetHandleSize(b.handle)) : 0;
      // A missing or empty text compares as length 0 against a literal, so no null handle is
      // dereferenced.
      UInt8 r = CompareTextKeys(la ? *a.handle : "", lb ? *b.handle : "", la, lb);
      return r == kCompareEqual ? 0 : r == kCompareAfter ? 1 : -1;
    }
    case kFieldReal: return sign(a.real, b.real);
    case kFieldDate: {
      // The first part that differs decides: year, then month, then day.
      int r = sign(a.year, b.year);
      if (!r) r = sign(a.month, b.month);
      return r ? r : sign(a.day, b.day);
    }
    case kFieldBoolean:
    case kFieldInteger: return sign(a.word, b.word);
    case kFieldLongint:
    case kFieldTime: return sign(a.longValue, b.longValue);
    default: return sign(a.wide, b.wide);
  }
}

class SortSelectionTest : public KeyTableTest {
 protected:
  // The selection's records ordered by std::stable_sort on the values the
  // record layer gives for the levels.
  std::vector<SInt32> Expected(const std::vector<SInt32>& selection,
                               const std::vector<SortLevel>& levels) {
    struct Row {
      SInt32 record;
      std::vector<FieldValue> values;
    };
    std::vector<Row> rows;
    for (SInt32 r : selection) {
      Row row{r, {}};
      for (const SortLevel& l : levels) {
        FieldValue v = ValueOf(r, l.field);
        if (v.handle) {  // text: keep a copy past the next load
          Handle copy = v.handle;
          HandToHand(&copy);
          v.handle = copy;
        }
        // Copies of a row share the handle stored here, so it has to be disposed exactly once, in
        // the loop that collects the record numbers.
        row.values.push_back(v);
      }
      rows.push_back(row);
    }
    UnloadCurrentRecord(table_);
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
      for (size_t i = 0; i < levels.size(); ++i) {
        int r = ExpectedOrder(S().Field(levels[i].field).Type(), x.values[i], y.values[i]);
        // The first level that differs settles the order. Descending turns the test round instead
        // of swapping the rows: with r = 1, x comes first only when the level is descending. Rows
        // equal on all levels return false both ways, so stable_sort keeps their selection order.
        if (r) return levels[i].descending ? r > 0 : r < 0;
      }
      return false;
    });
    std::vector<SInt32> out;
    for (Row& row : rows) {
      out.push_back(row.record);
      for (FieldValue& v : row.values)
        if (v.handle) DisposeHandle(v.handle);
    }
    return out;
  }
  void SetLevels(const std::vector<SortLevel>& levels) {
    // Bypasses AddSortCriterion, so a case can use levels that function refuses, such as a text
    // field or a field out of range.
    GetTableState(table_)->sortLevels = levels;
  }
};

SortLevel Level(SInt16 field, bool descending = false) {
  SortLevel l;
  l.field = field;
  l.descending = descending;
  return l;
}

TEST_F(SortSelectionTest, MultiLevelSortEqualsStableSortOfTheValues) {
  std::vector<SInt32> records = Fill(300);
  // A shuffled selection: ties must keep this order, not the record numbers'.
  std::shuffle(records.begin(), records.end(), std::mt19937(3));
  struct Case {
    const char* name;
    std::vector<SortLevel> levels;
    // The low limit of 2000 is there to push the sorter into its run files, where merging must
    // keep ties in the same order as the sort in memory does.
    SInt64 memoryLimit;
  };
  const Case cases[] = {
      {"alpha", {Level(kName)}, 1 << 30},
      {"alpha descending then longint", {Level(kName, true), Level(kCount)}, 1 << 30},
      {"date, boolean descending, integer",
       {Level(kDay), Level(kActive, true), Level(kSmall)},
       1 << 30},
      {"real descending", {Level(kPrice, true)}, 1 << 30},
      {"time then 8-byte integer descending", {Level(kAt), Level(kBig, true)}, 1 << 30},
      {"text then longint descending", {Level(kNotes), Level(kCount, true)}, 1 << 30},
      {"three levels through run files", {Level(kName), Level(kDay, true), Level(kCount)}, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the selection sorted, so the shuffled order is put back; otherwise
    // ties would be judged against the wrong starting order.
    SelectAll(records);
    EXPECT_EQ(GetTableState(table_)->selectionSorted, 0) << "a new selection is not sorted";
    SetLevels(c.levels);
    SetSortMemoryLimit(c.memoryLimit);
    ASSERT_EQ(SortSelection(table_), noErr);
    EXPECT_EQ(GetTableState(table_)->selectionSorted, 1);
    std::vector<SInt32> got = Selected(table_);
    EXPECT_EQ(got, Expected(records, c.levels));
  }
}

TEST_F(SortSelectionTest, RecordsThatCannotBeReadStayInTheSelection) {
  std::vector<SInt32> records = Fill(20);
  SelectAll(records);
  // Deleting after the selection is made leaves two selected numbers with no record behind them.
  // SortRecordsByLevels sets such numbers aside and appends them after the sorted ones.
  ASSERT_EQ(DeleteStoredRecord(table_, records[4]), noErr);
  ASSERT_EQ(DeleteStoredRecord(table_, records[9]), noErr);
  SetLevels({Level(kCount, true)});
  ASSERT_EQ(SortSelection(table_), noErr);
  std::vector<SInt32> got = Selected(table_);
  ASSERT_EQ(got.size(), records.size());
  std::vector<SInt32> sorted = got;
  std::sort(sorted.begin(), sorted.end());
  // Comparing the two as ordered lists relies on Fill returning its records in ascending number
  // order.
  EXPECT_EQ(sorted, records);
  // They follow the others in their selection order, as the index path leaves them.
  EXPECT_EQ(got[got.size() - 2], records[4]);
  EXPECT_EQ(got.back(), records[9]);
}

TEST_F(SortSelectionTest, ReportsProgressAndStopsWhenAsked) {
  struct Seen {
    int begins = 0;
    int ends = 0;
    std::vector<SInt32> updates;
    SInt32 maximum = 0;
    size_t stopAfter = 0;  // updates before the stop; 0 never
  };
  // Static because the hook lambdas capture nothing and can reach only variables of static
  // storage.
  static Seen seen;
  EngineProgressHooks& hooks = ProgressHooks();
  hooks.begin = [](UInt8) { ++seen.begins; };
  hooks.end = [] { ++seen.ends; };
  hooks.update = [](SInt32 current, SInt32 maximum) {
    seen.updates.push_back(current);
    seen.maximum = maximum;
  };
  // The sort reports a record before it asks about stopping, so with stopAfter = 10 the tenth
  // update is recorded, the answer turns true and no eleventh follows.
  hooks.stopRequested = [] { return seen.stopAfter != 0 && seen.updates.size() >= seen.stopAfter; };
  std::vector<SInt32> records = Fill(30);
  // A reversed selection differs from record order, so a selection rebuilt by record number would
  // show up in the stopped case.
  std::reverse(records.begin(), records.end());
  SetLevels({Level(kCount)});
  for (size_t stopAfter : {size_t(0), size_t(10)}) {
    SCOPED_TRACE(stopAfter);
    seen = Seen{};
    seen.stopAfter = stopAfter;
    SelectAll(records);
    const OSErr err = SortSelection(table_);
    EXPECT_EQ(seen.begins, 1);
    EXPECT_EQ(seen.ends, 1) << "the end is reported also when stopped";
    // The maximum is the number of records to read, not the number reached, so it is 30 even when
    // the sort stops at 10.
    EXPECT_EQ(seen.maximum, 30);
    if (stopAfter == 0) {
      EXPECT_EQ(err, noErr);
      EXPECT_EQ(seen.updates.size(), records.size());
      EXPECT_EQ(seen.updates.back(), 30);
    } else {
      EXPECT_EQ(err, kErrOperationStopped);
      EXPECT_EQ(seen.updates.size(), stopAfter);
      // The ordered numbers replace the selection after the whole sort has succeeded, so a stop
      // halfway has nothing to undo.
      EXPECT_EQ(Selected(table_), records) << "a stopped sort leaves the selection";
      EXPECT_EQ(GetTableState(table_)->selectionSorted, 0);
    }
  }
  // Default hooks go back in, so later cases do not report into the static record above.
  hooks = EngineProgressHooks{};
}

TEST_F(SortSelectionTest, InteractiveSortOnlyShowsTheAlert) {
  static SInt16 shown = 0;
  static bool inTransaction = false;
  SetSortAlertHook([](SInt16 item) { shown = item; });
  SetSortTransactionHook([] { return inTransaction; });
  std::vector<SInt32> records = Fill(10);
  std::reverse(records.begin(), records.end());
  SelectAll(records);
  // A valid level is set so that an unchanged selection proves the interactive flag prevented the
  // sort, not an empty list.
  SetLevels({Level(kCount)});
  for (bool tx : {false, true}) {
    inTransaction = tx;
    shown = 0;
    // Showing the alert counts as success: the call returns noErr before it looks at the levels.
    ASSERT_EQ(SortSelection(table_, 0, true, 0), noErr);
    EXPECT_EQ(shown, tx ? 4 : 3);
    EXPECT_EQ(Selected(table_), records) << "the selection is not sorted";
  }
  // With null hooks the alert goes to the log again and the item falls back to 3.
  SetSortAlertHook(nullptr);
  SetSortTransactionHook(nullptr);
}

TEST_F(SortSelectionTest, BadLevelsAreRefusedAndLeaveTheSelection) {
  // At least two records are needed here: SortSelection returns noErr for a smaller selection
  // before it checks a level.
  std::vector<SInt32> records = Fill(5);
  std::reverse(records.begin(), records.end());
  struct Case {
    const char* name;
    SortLevel level;
    OSErr expected;
  } cases[] = {
      {"field out of range", Level(40), kErrFieldOutOfRange},
      {"picture field", Level(kPhoto), kErrFieldTypeMismatch},
      {"field 0", Level(0), kErrFieldOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectAll(records);
    SetLevels({c.level});
    EXPECT_EQ(SortSelection(table_), c.expected);
    // SortSelection clears the engine error on entry, so the flag seen here was raised by this
    // case and not by the one before.
    EXPECT_TRUE(EngineErrorFlag());
    EXPECT_EQ(Selected(table_), records);
  }
  // The table is checked before its levels, so none need to be set.
  EXPECT_EQ(SortSelection(99), kErrTableOutOfRange);
}

TEST_F(SortSelectionTest, LevelOnARelatedTable) {
  // Orders (table) hold a customer number related to Customers' number;
  // sorting orders by the customer's name.
  auto customers = std::make_unique<TableStructure>();
  customers->AddField("Number", kFieldLongint);
  customers->AddField("Name", kFieldAlpha);
  customers->Field(2).SetAlphaLength(10);
  const SInt16 c = AddTable(std::move(customers));
  auto orders = std::make_unique<TableStructure>();
  orders->AddField("Customer", kFieldLongint);
  // The relation is declared on the sorted table. The sort finds it by looking for the first field
  // of Orders that points at the level's table, then matches its value with the related field,
  // here Customers' field 1.
  orders->Field(1).SetRelatedTable(c);
  orders->Field(1).SetRelatedField(1);
  const SInt16 o = AddTable(std::move(orders));
  const char* names[] = {"delta", "alpha", "charlie", "bravo"};
  for (SInt32 i = 0; i < 4; ++i) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, c), noErr);
    FieldValue v;
    // The numbers follow the names array: 100 is delta, 101 alpha, 102 charlie and 103 bravo.
    v.longValue = 100 + i;
    EXPECT_EQ(
        SetRecordFieldValue(*OpenTableStructures().Structure(c), *GetTableState(c)->record, 1, v),
        noErr);
    SetAlpha(&v, names[i]);
    EXPECT_EQ(
        SetRecordFieldValue(*OpenTableStructures().Structure(c), *GetTableState(c)->record, 2, v),
        noErr);
    ASSERT_EQ(SaveNewRecord(c), noErr);
  }
  // Customers 100..103 and one order with no customer (999).
  const SInt32 customerOf[] = {103, 100, 999, 101, 102, 100};
  std::vector<SInt32> recs;
  for (SInt32 k : customerOf) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, o), noErr);
    FieldValue v;
    v.longValue = k;
    EXPECT_EQ(
        SetRecordFieldValue(*OpenTableStructures().Structure(o), *GetTableState(o)->record, 1, v),
        noErr);
    ASSERT_EQ(SaveNewRecord(o), noErr);
    // recs runs parallel to customerOf, so recs[2] is the order holding 999.
    recs.push_back(GetTableState(o)->currentRecord);
  }
  ASSERT_EQ(SelectionFromList(o, recs.data(), SInt32(recs.size())), noErr);
  SortLevel l = Level(2);
  // With a table set, field 2 means Customers' name; Orders itself has just one field. The order
  // holding 103 gets the key bravo, while 999 finds no customer and keeps an empty key, which
  // sorts first. The two orders for 100 tie on delta and stay in selection order, recs[1] before
  // recs[5].
  l.table = c;
  GetTableState(o)->sortLevels = {l};
  ASSERT_EQ(SortSelection(o), noErr);
  // No customer (empty name) first, then alpha(101), bravo(103), charlie(102), delta(100) x2.
  EXPECT_EQ(Selected(o),
            (std::vector<SInt32>{recs[2], recs[3], recs[0], recs[4], recs[1], recs[5]}));
  // A table with no relation to the sorted one.
  l.table = table_;
  // No field of Orders points at this table, so the level fails while the keys are being planned,
  // before an order is read.
  GetTableState(o)->sortLevels = {l};
  EXPECT_EQ(SortSelection(o), kErrFieldWithoutIndex);
}

TEST_F(SortSelectionTest, FormulaLevelThroughTheLanguageHook) {
  std::vector<SInt32> records = Fill(40);
  SelectAll(records);
  // The "formula" is: Count times -1 as a longint.
  SetSortFormulaHook([](const void*, SInt16 table, FieldKey* key) -> OSErr {
    // The sort has made the record current before calling the hook, so the value can be read from
    // the table state.
    FieldValue v;
    TableState* s = GetTableState(table);
    EXPECT_EQ(GetRecordFieldValue(*OpenTableStructures().Structure(table), *s->record, kCount, &v),
              noErr);
    // The type given for the first record becomes the type of the whole level; a later key of
    // another type would be replaced by an empty one.
    key->type = kFieldLongint;
    key->number = -SInt64(v.longValue);
    return noErr;
  });
  // A non-null pointer is what makes a level a formula level. The hook ignores what it points to,
  // so the address of a plain int will do.
  static const int formula = 0;
  SortLevel l;
  l.formula = &formula;
  SetLevels({l});
  ASSERT_EQ(SortSelection(table_), noErr);
  SetSortFormulaHook(nullptr);
  // Ascending order of the negated count is descending order of the count: 5 and 9 become -5 and
  // -9, so 9 comes first. Equal counts keep the selection order on both sides.
  EXPECT_EQ(Selected(table_), Expected(records, {Level(kCount, true)}));
}

// Formula levels make each record current; the table's load trigger sees
// none of that, and runs again for the loads after the sort.
TEST_F(SortSelectionTest, AFormulaSortRunsNoLoadTrigger) {
  std::vector<SInt32> records = Fill(5);
  SelectAll(records);
  static int loads = 0;
  // The static is initialised once per program run, so a repeated test needs it set back to zero.
  loads = 0;
  RecordLayerHooks().tableTrigger = [](SInt16, SInt16 event, SInt32) {
    if (event == 4) ++loads;
    return OSErr(noErr);
  };
  // The trigger has to be switched on for event 4, or a count of zero after the sort would prove
  // nothing.
  OpenTableStructures().Structure(table_)->SetTriggerRunsOn(4, true);
  SetSortFormulaHook([](const void*, SInt16, FieldKey* key) -> OSErr {
    // Checked from inside the hook, because the suspension lasts only while SortRecordsByLevels
    // runs.
    EXPECT_TRUE(TableTriggersSuspended());
    key->type = kFieldLongint;
    key->number = 0;
    return noErr;
  });
  static const int formula = 0;
  SortLevel l;
  l.formula = &formula;
  SetLevels({l});
  ASSERT_EQ(SortSelection(table_), noErr);
  SetSortFormulaHook(nullptr);
  EXPECT_EQ(loads, 0);
  EXPECT_FALSE(TableTriggersSuspended());
  // An ordinary load afterwards must raise the count to 1, which shows that the trigger was
  // connected all along and that the suspension has ended.
  ASSERT_EQ(GotoRecord(records[0], table_), noErr);
  EXPECT_EQ(loads, 1);
  RecordLayerHooks().tableTrigger = nullptr;
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the index cases a suite name of their own.
class IndexSortTest : public SortSelectionTest {};

TEST_F(IndexSortTest, TheIndexPathEqualsTheSortPath) {
  // The text field kNotes is left out, so it can serve at the end as the field without an index.
  const SInt16 fields[] = {kName, kPrice, kDay, kActive, kSmall, kCount, kAt, kBig};
  for (SInt16 f : fields) IndexField(f);
  std::vector<SInt32> records = Fill(300);
  // Without this check a missing index would go unnoticed in SortSelection, which falls back to
  // the sort path and still gives the right order.
  for (SInt16 f : fields) ASSERT_GE(UsableFieldIndex(table_, f), 0) << f;
  // Every other record, ascending (the order of a selection made from a bitmap).
  std::vector<SInt32> some;
  // Half the records are left out, so the walk meets index entries that are not selected and has
  // to skip them.
  for (size_t i = 0; i < records.size(); i += 2) some.push_back(records[i]);
  for (const std::vector<SInt32>* selection : {&records, &some}) {
    for (SInt16 f : fields) {
      for (bool descending : {false, true}) {
        SCOPED_TRACE(testing::Message() << "field " << f << (descending ? " descending" : "")
                                        << " of " << selection->size());
        SetLevels({Level(f, descending)});
        TableState* s = GetTableState(table_);
        // The ratio is selected * 100000 / table records: 150 of 300 gives 50000 and the full
        // table 100000, both below this threshold.
        s->sortThreshold = 200000;  // never reached: the sort path
        SelectAll(*selection);
        ASSERT_EQ(SortSelection(table_), noErr);
        const std::vector<SInt32> sorted = Selected(table_);
        s->sortThreshold = 0;  // always: the index path
        SelectAll(*selection);
        // The direct call returns an error if the index cannot be used, so a match here cannot
        // come from the fallback.
        ASSERT_EQ(SortSelectionByIndex(table_, f, !descending), noErr);
        // The descending pass tests how ties are handled. Walking down, a run of equal keys
        // arrives with its record numbers falling, say 9, 5, 2, and is reversed to 2, 5, 9 to
        // match the stable sort. The boolean field gives the longest such runs.
        EXPECT_EQ(Selected(table_), sorted);
        SelectAll(*selection);
        ASSERT_EQ(SortSelection(table_), noErr);
        EXPECT_EQ(Selected(table_), sorted);
        EXPECT_EQ(s->selectionSorted, 1) << "the index path marks it sorted too";
        if (!descending) {
          // Expected is called with an ascending level, so it applies to this direction; the
          // descending order is checked by the agreement of the two paths.
          EXPECT_EQ(sorted, Expected(*selection, {Level(f)}));
        }
      }
    }
  }
  // A field without index.
  SelectAll(records);
  // The direct call hands this error to its caller, whereas SortSelection takes it as the signal
  // to read the records and sort them.
  EXPECT_EQ(SortSelectionByIndex(table_, kNotes, true), kErrNoUsableIndex);
}

// The index path reports each record it takes from the index, as the sort
// path reports each record it reads, and a stop leaves the selection.
TEST_F(IndexSortTest, TheIndexPathReportsProgressAndStopsWhenAsked) {
  IndexField(kCount);
  // In record order: equal keys keep it on both paths.
  const std::vector<SInt32> records = Fill(40);
  // If the records already stood in count order, a stopped sort and a finished one would look the
  // same.
  ASSERT_NE(Expected(records, {Level(kCount)}), records) << "the sort has work to do";
  SetLevels({Level(kCount)});
  GetTableState(table_)->sortThreshold = 0;  // always the index path
  for (size_t stopAfter : {size_t(0), size_t(7)}) {
    SCOPED_TRACE(stopAfter);
    SelectAll(records);
    // The first pass ends with the flag at 1, so it is cleared to make the check after the stop
    // speak for this pass alone.
    GetTableState(table_)->selectionSorted = 0;
    enginetest::RecordedProgress progress(stopAfter);
    const OSErr err = SortSelection(table_);
    EXPECT_EQ(progress->begins, 1);
    EXPECT_EQ(progress->ends, 1);
    EXPECT_EQ(progress->kind, kSortProgressKind);
    EXPECT_EQ(progress->maximum, 40);
    if (stopAfter == 0) {
      EXPECT_EQ(err, noErr);
      // The walk reports once for each record it takes, so a full sort of 40 gives 40 updates.
      EXPECT_EQ(progress->updates.size(), 40u);
      EXPECT_EQ(Selected(table_), Expected(records, {Level(kCount)}));
    } else {
      EXPECT_EQ(err, kErrOperationStopped);
      // The seventh update is reported before the stop is noticed, and that record is not added:
      // the walk ends with six collected, and they are dropped without touching the selection.
      EXPECT_EQ(progress->updates.size(), stopAfter);
      EXPECT_EQ(Selected(table_), records) << "a stopped sort leaves the selection";
      EXPECT_EQ(GetTableState(table_)->selectionSorted, 0);
    }
  }
}

}  // namespace
