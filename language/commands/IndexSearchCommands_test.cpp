/*
 * Runs the index commands against a small table of known rows and compares the runtime error, the
 * selection, the current record and the OK variable with what those rows imply. The fixture builds
 * the tables, gives three fields an index and stores five records through the engine, so the index
 * keys come from ordinary saving. A case then either hands prepared parameter slots straight to a
 * routine or runs a method line through the pack's syntax; both use the same frame, so variables
 * pass between test and command. Selected record numbers are turned back into Ids for comparison.
 * Indexes, hooks and the open transaction are shared engine state, which is why set-up order and
 * the clean-up after each case matter.
 */
#include "language/commands/IndexSearchCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/aggregate/DistinctValues.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/query/ACVCritArray.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sort/SortCriteria.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructureList.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/commands/LanguageCommands.h"
#include "language/core/CriterionKeys.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using language::test::MakeDate;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::OperatorParam;
using language::test::TableParam;
using language::test::VariableParam;

// Operator codes as the parser gives them.
enum : UInt8 { kIxLess = 4, kIxEqual = 6, kIxRange = 13 };

// The six-field table: Name (alpha, indexed), Id (longint, indexed), Price
// (real, no index), Day (date, indexed), Flag (boolean), Memo (text).
enum : SInt16 { kIxName = 1, kIxId, kIxPrice, kIxDay, kIxFlag, kIxMemo };

// In the five rows below the day equals the Id, so a range of days reads directly as a range of
// Ids. The price is ten times the Id except for echo, which shares price 10 with alpha, so that a
// query for price 10 has two answers, Ids 1 and 5. The Ids are out of step with the record
// numbers, which shows whether a result is in record order or in index order.
struct IndexRow {
  std::string name;
  SInt32 id;
  double price;
  SInt16 day;  // of January 2020
};

// Record numbers 0 to 4 hold Ids 4, 1, 3, 2, 5.
const IndexRow kIndexRows[] = {{"delta", 4, 40, 4},
                               {"alpha", 1, 10, 1},
                               {"charlie", 3, 30, 3},
                               {"bravo", 2, 20, 2},
                               {"echo", 5, 10, 5}};

// Holds the engine and language state one case needs. The rows are stored again for each case, so
// a case may delete records, damage an index or add rows without affecting the next one.
class IndexSearchCommandsTest : public test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // ASSERT failures inside the base SetUp only leave that function, so this check keeps the rest
    // from running on an engine that did not start.
    if (HasFatalFailure()) return;
    auto people = recordtest::SixFieldTable(0);
    // Long enough for a key of 80 characters.
    people->Field(kIxName).SetAlphaLength(80);
    table_ = AppendTestTable(std::move(people), "People");
    every_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    test::StartPackCommands();
    ClearSortCriteria(table_);
    // The index list has to be emptied before Index adds the headers of this case, since the
    // numbers it hands out are written into the field descriptors.
    ForgetIndexes();
    // The order of the next steps matters: the headers exist and upkeep is installed before the
    // first row is saved. Nothing here adds keys to the indexes by hand, so rows saved earlier
    // would be missing from them.
    for (SInt16 field : {kIxName, kIxId, kIxDay}) Index(field);
    InstallIndexUpkeep();
    SetCriterionVariableHook(CriterionFromVariable);
    for (const IndexRow& r : kIndexRows) Store(r);
    // Drops the record the last Store worked on, so that a case does not start with echo as its
    // current record.
    UnloadCurrentRecord(table_);
    SelectAllRecords(table_);
  }
  void TearDown() override {
    // The cancel comes first because it still needs the transaction layer and the hook that drops
    // the index overlays. Both are taken away just below.
    IgnoreError(CancelTransaction(), "a case may leave its transaction open");
    TransactionLayerHooks() = TransactionHooks{};
    RemoveTransactionLayer();
    IndexTransactionHooks() = IndexAccessHooks{};
    SetCriterionVariableHook(nullptr);
    SetDistinctArrayHook(nullptr);
    // The destination of queries is a process-wide setting and would outlive the fixture, so it
    // goes back to 0 here with the hooks.
    GetEngineProcessGlobals().queryDestination = 0;
    StopEngineAndLanguage();
  }

  // Gives a field an empty index in two halves: a header in the index list, and the flag and
  // number in the field's descriptor that lead commands to that header. The descriptor f is a
  // local object, yet its setters reach the table's structure. The checks are EXPECT because a
  // function that returns a value cannot use ASSERT.
  SInt32 Index(SInt16 field) {
    SInt32 index = 0;
    FieldDescriptor f = OpenTableStructures().Structure(table_)->Field(field);
    EXPECT_EQ(AddIndexHeader(table_, {field}, f.Type(), false, &index), noErr);
    // The flag is added to those the field already has, so its other attributes survive.
    f.SetFlags(UInt8(f.Flags() | kFieldIndexed));
    f.SetIndexNumber(SInt16(index));
    return index;
  }

  // Adds one row the way a program would: start a new current record, fill its buffer, save it.
  // The row becomes the table's highest record number, or a transaction record when a transaction
  // is open. Flag and Memo keep what a new record holds. A failed ASSERT leaves only this
  // function, not the test that called it.
  void Store(const IndexRow& r) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    RecordBuffer& record = *GetTableState(table_)->record;
    FieldValue name, id, price, day;
    // An alpha value is a Pascal string, with its length in byte 0 and its characters from byte 1.
    // The name must therefore fit the length byte as well as the 80 characters set for the field.
    name.alpha[0] = UInt8(r.name.size());
    std::memcpy(name.alpha + 1, r.name.data(), r.name.size());
    id.longValue = r.id;
    price.real = r.price;
    day.day = r.day;
    day.month = 1;
    day.year = 2020;
    ASSERT_EQ(SetRecordFieldValue(s, record, kIxName, name), noErr);
    ASSERT_EQ(SetRecordFieldValue(s, record, kIxId, id), noErr);
    ASSERT_EQ(SetRecordFieldValue(s, record, kIxPrice, price), noErr);
    ASSERT_EQ(SetRecordFieldValue(s, record, kIxDay, day), noErr);
    // Saving is also the moment at which the installed upkeep puts the Name, Id and Day keys into
    // their indexes.
    ASSERT_EQ(SaveNewRecord(table_), noErr);
  }

  // Hands the slots to the routine without any parsing and returns the runtime error, 0 for none.
  // The command number is passed separately because one routine can serve several: Command260 is
  // called here as 260, 261 and 368. The result pointer is needed only for a command that returns
  // a value, such as 653.
  SInt16 Call(void (*routine)(CommandArgs*, const CommandConstants&), SInt16 command,
              std::vector<CommandSlot> slots, LangValue* result = nullptr) {
    return test::CallRoutine(routine, command, std::move(slots), &frame_, result);
  }

  // The line runs in frame_, so it sees variables a test has put there and leaves its own for the
  // test to read.
  SInt16 Run(const std::string& text) { return test::RunPackLine(text, &frame_); }

  // Reads the record into a buffer of its own, which it disposes of again. The table's current
  // record stays untouched, so a test can call this and still check which record the command left
  // current.
  SInt32 IdOf(SInt32 record) {
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    RecordBuffer* buffer = nullptr;
    EXPECT_EQ(ReadRecordIntoBuffer(s, &buffer, record, table_, false, false), noErr);
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(s, *buffer, kIxId, &v), noErr);
    DisposeRecordBuffer(buffer);
    return v.longValue;
  }
  // The Id of each selected record, in the selection's order.
  std::vector<SInt32> SelectedIds() {
    // With all five records selected in record order this gives 4, 1, 3, 2, 5, while a selection
    // in order of Id gives 1 to 5.
    std::vector<SInt32> ids;
    for (SInt32 record : engine_.Selected(table_)) ids.push_back(IdOf(record));
    return ids;
  }
  // For results where only the set of records counts. Records 2 and 3, for instance, come in
  // record order as Ids 3 and 2 and are compared here as 2, 3.
  std::vector<SInt32> SortedIds() {
    std::vector<SInt32> ids = SelectedIds();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The current record's Id, -1 when none is loaded.
  SInt32 CurrentId() { return CurrentLongint(table_, kIxId); }
  // The variable may hold its number as a longint or as a real, so both forms are read.
  SInt32 OK() {
    const LangValue ok = Get("OK");
    return ok.type == kLongintType ? ok.longint : SInt32(ok.real);
  }

  // The numbers the engine gave the two tables when they were appended. table_ holds the rows
  // above; every_ stays without records and serves for field kinds the first table lacks and as a
  // second, unrelated table.
  SInt16 table_ = 0;
  SInt16 every_ = 0;
};

using IndexSlots = test::CaseSlots;

// Criteria searched through the indexes: one value or a range, several
// criteria intersected; the records found become the selection with the
// first one current.
TEST_F(IndexSearchCommandsTest, CriteriaSelectThroughTheIndexes) {
  // v turns each parameter into the slot a routine receives. It is declared ahead of the cases and
  // stays in scope until the last call has returned.
  IndexSlots v;
  auto field = [&](SInt16 f) { return v(TableParam(table_, f)); };
  auto eq = [&] { return v(OperatorParam(kIxEqual)); };
  auto range = [&] { return v(OperatorParam(kIxRange)); };
  // A criterion takes three slots with the equal operator and four with the range operator, so the
  // routine must read the operator to know where the next criterion starts. In the case with two
  // criteria, days 2 to 5 give Ids 2, 3, 4 and 5, Ids 1 to 3 then cut that to 2 and 3.
  struct Case {
    const char* what;
    std::vector<CommandSlot> slots;
    std::vector<SInt32> ids;
  } cases[] = {
      {"a name", {field(kIxName), eq(), v(MakeText("charlie"))}, {3}},
      {"a name differing by case", {field(kIxName), eq(), v(MakeText("ALPHA"))}, {1}},
      {"a longint", {field(kIxId), eq(), v(MakeLongint(2))}, {2}},
      {"a real on a longint field", {field(kIxId), eq(), v(MakeReal(5))}, {5}},
      {"a range of dates",
       {field(kIxDay), range(), v(MakeDate(2, 1, 2020)), v(MakeDate(4, 1, 2020))},
       {2, 3, 4}},
      {"two criteria intersect",
       {field(kIxDay), range(), v(MakeDate(2, 1, 2020)), v(MakeDate(5, 1, 2020)), field(kIxId),
        range(), v(MakeLongint(1)), v(MakeLongint(3))},
       {2, 3}},
      {"nothing matches", {field(kIxName), eq(), v(MakeText("zulu"))}, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from the full selection makes the case without a match meaningful: the command has
    // to empty the selection, not just leave it alone.
    SelectAllRecords(table_);
    ASSERT_EQ(Call(Command64, 64, c.slots), 0);
    EXPECT_EQ(SortedIds(), c.ids);
    EXPECT_EQ(GetTableState(table_)->position, 0);
    // The order of the records found is not fixed by the test, so the current record is compared
    // with whichever comes first. An empty selection has no first element, and there the expected
    // value is -1.
    EXPECT_EQ(CurrentId(), c.ids.empty() ? -1 : IdOf(engine_.Selected(table_).front()));
  }
}

// A text longer than the index's keys is searched by its first 80
// characters.
TEST_F(IndexSearchCommandsTest, ALongTextIsCutToTheKeyLength) {
  // 80 is the length SetUp gives the Name field, so the stored name fills the key completely. The
  // search text has 100 characters, and only by dropping its last 20 can it equal that key.
  const std::string key(80, 'k');
  Store({key, 6, 60, 6});
  IndexSlots v;
  ASSERT_EQ(Call(Command64, 64,
                 {v(TableParam(table_, kIxName)), v(OperatorParam(kIxEqual)),
                  v(MakeText(key + std::string(20, 'z')))}),
            0);
  EXPECT_EQ(SortedIds(), (std::vector<SInt32>{6}));
}

// A criterion that cannot run raises its error and leaves the selection
// and the current record as they were, also after criteria that ran.
TEST_F(IndexSearchCommandsTest, AFailingCriterionChangesNothing) {
  IndexSlots v;
  auto eq = [&] { return v(OperatorParam(kIxEqual)); };
  const CommandSlot name = v(TableParam(table_, kIxName));
  // The last two cases put a criterion that matches alpha in front of the failing one. If the
  // routine changed the selection criterion by criterion, Id 1 alone would remain; the result may
  // be installed only once the whole list has run.
  struct Case {
    const char* what;
    std::vector<CommandSlot> slots;
    SInt16 error;
  } cases[] = {
      {"a text on a date field", {v(TableParam(table_, kIxDay)), eq(), v(MakeText("x"))}, 18},
      {"a number on an alpha field", {name, eq(), v(MakeLongint(1))}, 18},
      {"a field without index", {v(TableParam(table_, kIxPrice)), eq(), v(MakeReal(10))}, 19},
      {"a good criterion then a bad one",
       {name, eq(), v(MakeText("alpha")), v(TableParam(table_, kIxPrice)), eq(), v(MakeReal(1))},
       19},
      // Its operator and value would otherwise be read as further fields.
      {"a criterion of another table",
       {name, eq(), v(MakeText("alpha")), v(TableParam(every_, 8)), eq(), v(MakeLongint(1))},
       kErrCriterionOfOtherTable},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectAllRecords(table_);
    // Record 2 is charlie, Id 3. It is not the first of the selection, so a command that wrongly
    // moved to the first record would be noticed.
    ASSERT_EQ(GotoRecord(2, table_), noErr);
    const std::vector<SInt32> before = SelectedIds();
    EXPECT_EQ(Call(Command64, 64, c.slots), c.error);
    EXPECT_EQ(SelectedIds(), before);
    EXPECT_EQ(CurrentId(), 3);
  }
}

// Inside a transaction the records it created are found too.
TEST_F(IndexSearchCommandsTest, CriteriaFindTheTransactionsRecords) {
  // The layer and its hooks must be in place before the transaction starts, because the row stored
  // below has to reach the indexes as a private change of that transaction.
  InstallTransactionLayer();
  // As the server connects them: the indexes see the transaction's changes.
  IndexTransactionHooks().transactionActive = TransactionRecordsArePrivate;
  TransactionLayerHooks().applyIndexes = ApplyTransactionIndexOverlaysOfMap;
  TransactionLayerHooks().discarded = [](SInt16 process) { DropTransactionIndexOverlays(process); };
  ASSERT_EQ(StartTransaction(), noErr);
  Store({"foxtrot", 6, 60, 6});
  IndexSlots v;
  ASSERT_EQ(Call(Command64, 64,
                 {v(TableParam(table_, kIxId)), v(OperatorParam(kIxRange)), v(MakeLongint(4)),
                  v(MakeLongint(9))}),
            0);
  // Record numbers are compared here, not Ids, to show where the new row lives. The range 4 to 9
  // covers Id 4 in record 0, Id 5 in record 4 and Id 6 in the first transaction record, whose
  // number lies above those of the stored records.
  std::vector<SInt32> records = engine_.Selected(table_);
  std::sort(records.begin(), records.end());
  EXPECT_EQ(records, (std::vector<SInt32>{0, 4, kFirstTransactionRecord}));
  ASSERT_EQ(
      Call(Command64, 64,
           {v(TableParam(table_, kIxName)), v(OperatorParam(kIxEqual)), v(MakeText("foxtrot"))}),
      0);
  EXPECT_EQ(engine_.Selected(table_), (std::vector<SInt32>{kFirstTransactionRecord}));
  EXPECT_EQ(CurrentId(), 6);
  // Ends the transaction while its hooks are still connected. TearDown cancels and removes the
  // layer again for the case in which an ASSERT above left the test early.
  ASSERT_EQ(CancelTransaction(), noErr);
  RemoveTransactionLayer();
}

// One key looked up: its record number, -1 when none holds it or the look-up
// cannot run; an alpha key found takes the stored key's case.
TEST_F(IndexSearchCommandsTest, OneKeyLookedUp) {
  // The error cases draw a line: a text for a longint field raises 18 and a field without index
  // raises 19, but a field number the table does not have gives -1 with no error. Texts that are
  // not found, or not accepted, must stay as they were written.
  struct Case {
    const char* what;
    SInt16 field;
    LangValue value;
    SInt32 record;
    SInt16 error;
    std::string written;  // the variable afterwards, for texts
  } cases[] = {
      {"a name differing by case", kIxName, MakeText("CHARLIE"), 2, 0, "charlie"},
      {"a name nobody has", kIxName, MakeText("zulu"), -1, 0, "zulu"},
      {"a longint", kIxId, MakeLongint(5), 4, 0, ""},
      {"a date", kIxDay, MakeDate(2, 1, 2020), 3, 0, ""},
      {"a text on a longint field", kIxId, MakeText("x"), -1, 18, "x"},
      {"a field without index", kIxPrice, MakeReal(10), -1, 19, ""},
      {"no such field", 40, MakeLongint(1), -1, 0, ""},
  };
  SInt32 n = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A variable of its own per case: a second store would not release the
    // first value.
    const std::string key = "key" + std::to_string(++n);
    Put(key, c.value);
    IndexSlots v;
    // 7 is neither -1 nor a record number of these rows, so a routine that left the result unset
    // could not pass.
    LangValue result = MakeLongint(7);
    EXPECT_EQ(
        Call(Command653, 653, {v(TableParam(table_, c.field)), v(VariableParam(key))}, &result),
        c.error);
    EXPECT_EQ(result.longint, c.record);
    // Numbers and dates leave written empty, since case folding can change only a text.
    if (!c.written.empty()) {
      EXPECT_EQ(language::test::TextOf(Get(key)), c.written);
    }
  }
}

// An index that cannot be taken gives -1, never a record number.
TEST_F(IndexSearchCommandsTest, ALookUpThatCannotRunFindsNothing) {
  // The index stays registered with the field but is marked as damaged. This is a different
  // situation from a field without index: no error is raised, and the answer is -1 although record
  // 1 does hold Id 1.
  SetIndexDamaged(GetFieldIndexNumber(*OpenTableStructures().Structure(table_), kIxId), true);
  Put("key", MakeLongint(1));
  IndexSlots v;
  LangValue result = MakeLongint(7);
  EXPECT_EQ(Call(Command653, 653, {v(TableParam(table_, kIxId)), v(VariableParam("key"))}, &result),
            0);
  EXPECT_EQ(result.longint, -1);
}

// A criterion whose index cannot be taken is dropped: the other criteria
// decide, and only stored records are selected.
TEST_F(IndexSearchCommandsTest, ACriterionWhoseIndexCannotBeTakenIsDropped) {
  // Leaves a gap at record number 0. If a dropped criterion let through every number in the range
  // instead of the stored records, the deleted row would turn up in the first case.
  ASSERT_TRUE(DeleteRecord(table_, 0, false, false));  // delta, Id 4
  SetIndexDamaged(GetFieldIndexNumber(*OpenTableStructures().Structure(table_), kIxName), true);
  IndexSlots v;
  // No row is named x, so applying the Name criterion would give an empty selection in both cases.
  // Getting four records in the first and Id 2 in the second shows that it was left out, not
  // treated as matching nothing.
  struct Case {
    const char* what;
    std::vector<CommandSlot> slots;
    std::vector<SInt32> ids;
  } cases[] = {
      {"alone",
       {v(TableParam(table_, kIxName)), v(OperatorParam(kIxEqual)), v(MakeText("x"))},
       {1, 2, 3, 5}},
      {"beside another",
       {v(TableParam(table_, kIxName)), v(OperatorParam(kIxEqual)), v(MakeText("x")),
        v(TableParam(table_, kIxId)), v(OperatorParam(kIxEqual)), v(MakeLongint(2))},
       {2}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Call(Command64, 64, c.slots), 0);
    EXPECT_EQ(SortedIds(), c.ids);
  }
}

// The value may be a field of the current record, which then takes the
// stored key.
TEST_F(IndexSearchCommandsTest, ALookUpByAFieldWritesTheStoredKeyBack) {
  // The new record is filled in its buffer and never saved, so ECHO is in no index and the look-up
  // can find only the stored echo in record 4.
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  const TableStructure& s = *OpenTableStructures().Structure(table_);
  FieldValue name;
  name.alpha[0] = 4;
  std::memcpy(name.alpha + 1, "ECHO", 4);
  ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(table_)->record, kIxName, name), noErr);
  IndexSlots v;
  LangValue result = MakeLongint(7);
  // The same field appears twice: first as the one whose index is searched, then as the place the
  // value is read from and the stored key is written to.
  EXPECT_EQ(Call(Command653, 653, {v(TableParam(table_, kIxName)), v(TableParam(table_, kIxName))},
                 &result),
            0);
  EXPECT_EQ(result.longint, 4);
  FieldValue now;
  // The value is read from the current record's buffer, which shows that the look-up changed that
  // buffer and did not load record 4 in its place.
  ASSERT_EQ(GetRecordFieldValue(s, *GetTableState(table_)->record, kIxName, &now), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(now.alpha + 1), now.alpha[0]), "echo");
}

// The array starts with no elements and grows with each append, so its count always equals the
// number of values given.
LangValue IxLongintArray(std::vector<SInt32> elements) {
  LangValue a;
  MakeArrayValue(&a, kLongintArrayType, 0);
  for (SInt32 e : elements) EXPECT_TRUE(AppendArrayNumber(&a, e));
  return a;
}
// Each element passes through a Str255, a length byte followed by the characters, so an element
// can have at most 255 characters.
LangValue IxTextArray(std::vector<std::string> elements) {
  LangValue a;
  MakeArrayValue(&a, kTextArrayType, 0);
  for (const std::string& e : elements) {
    Str255 s;
    s[0] = UInt8(e.size());
    std::memcpy(s + 1, e.data(), e.size());
    EXPECT_TRUE(AppendArrayElement(&a, s));
  }
  return a;
}
LangValue IxRealArray(std::vector<double> elements) {
  LangValue a;
  MakeArrayValue(&a, kRealArrayType, 0);
  for (double e : elements) EXPECT_TRUE(AppendRealArrayElement(&a, e));
  return a;
}

// The records whose key is an element of the array; an array of another
// kind than the field's selects nothing.
TEST_F(IndexSearchCommandsTest, AnArrayOfKeysSelects) {
  // Elements without a record, 9 and zulu here, are simply passed over. The array's kind is
  // checked more strictly than a single value in command 64: there a real 5 finds Id 5 in the
  // longint field, while here an array of reals holding 2 raises 54.
  struct Case {
    const char* what;
    SInt16 field;
    LangValue array;
    SInt16 error;
    std::vector<SInt32> ids;  // empty: the selection as it was
  } cases[] = {
      {"longints", kIxId, IxLongintArray({2, 4, 9}), 0, {2, 4}},
      {"texts", kIxName, IxTextArray({"ALPHA", "echo", "zulu"}), 0, {1, 5}},
      {"reals on a longint field", kIxId, IxRealArray({2}), 54, {}},
      {"texts on a longint field", kIxId, IxTextArray({"2"}), 54, {}},
      {"a field without index", kIxPrice, IxRealArray({10}), 19, {}},
  };
  SInt32 n = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectAllRecords(table_);
    const std::vector<SInt32> before = SortedIds();
    // A fresh variable name for each case, so that no array is stored over the one before it.
    const std::string keys = "keys" + std::to_string(++n);
    Put(keys, c.array);
    IndexSlots v;
    EXPECT_EQ(Call(Command644, 644, {v(TableParam(table_, c.field)), v(VariableParam(keys))}),
              c.error);
    // An empty list in the table means that the command failed and the selection must still be
    // what it was before, not that nothing was found.
    EXPECT_EQ(SortedIds(), c.ids.empty() ? before : c.ids);
  }
}

// Method lines reach the routines through the pack's syntax.
TEST_F(IndexSearchCommandsTest, MethodLinesRunTheCommands) {
  struct Case {
    std::string line;
    SInt16 error;
    std::vector<SInt32> ids;  // in the selection's order
  } cases[] = {
      {"QUERY BY INDEX([People]Name;=;\"bravo\")", 0, {2}},
      {"QUERY BY INDEX([People]Id;=;3;[People]Name;=;\"charlie\")", 0, {3}},
      {"QUERY BY INDEX([People]Price;=;3)", 19, {3}},
      {"SELECT ALL IN INDEX ORDER([People]Id;0;<)", 0, {5, 4, 3, 2, 1}},
  };
  // The lines build on each other, with no reset between them. The second finds charlie although
  // the first left only bravo selected, so the search covers the table and not the selection. The
  // third fails and keeps Id 3, and the fourth brings the five records back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(SelectedIds(), c.ids);
  }
}

// The other commands' parameters as the pack's syntax gives them: a
// variable to look up and write back, an array, pairs, a field to rebuild.
TEST_F(IndexSearchCommandsTest, MethodLinesGiveTheParametersTheRoutinesRead) {
  Put("vKey", MakeText("ECHO"));
  ASSERT_EQ(Run("vFound:=INDEXED RECORD NUMBER([People]Name;vKey)"), 0);
  const LangValue found = Get("vFound");
  // The assignment in the method line may leave a longint or a real in the variable, so either is
  // accepted.
  EXPECT_EQ(found.type == kLongintType ? found.longint : SInt32(found.real), 4);
  EXPECT_EQ(language::test::TextOf(Get("vKey")), "echo");

  Put("aIds", IxLongintArray({1, 3}));
  ASSERT_EQ(Run("QUERY WITH ARRAY([People]Id;aIds)"), 0);
  EXPECT_EQ(SortedIds(), (std::vector<SInt32>{1, 3}));

  // The query by pairs narrows the existing selection. Without this line it would start from Ids 1
  // and 3 and find only Id 1, not the 1 and 5 expected.
  SelectAllRecords(table_);
  Put("vPrice", MakeReal(10));
  // Price has no index, yet the query works: pairs compare the fields of the selected records and
  // do not depend on an index.
  ASSERT_EQ(Run("QUERY BY PAIRS([People]Price;vPrice)"), 0);
  EXPECT_EQ(SortedIds(), (std::vector<SInt32>{1, 5}));

  // 7 is a value the command does not set, so reading 1 afterwards proves that it wrote the
  // variable.
  Put("OK", MakeLongint(7));
  ASSERT_EQ(Run("REBUILD INDEX([People]Id)"), 0);
  EXPECT_EQ(OK(), 1);
  Put("OK", MakeLongint(7));
  ASSERT_EQ(Run("CHECK INDEX([People]Id)"), 0);
  EXPECT_EQ(OK(), 1);
}

// The table's records in the order of an index, descending with "<", at
// most the limit.
TEST_F(IndexSearchCommandsTest, AllRecordsInIndexOrder) {
  // A limit of 0 means no limit. A limit of 2 on the dates keeps January 1 and 2, which are Ids 1
  // and 2, and the limit may be given as a real.
  struct Case {
    const char* what;
    SInt16 field;
    LangValue limit;
    bool descending;
    std::vector<SInt32> ids;
  } cases[] = {
      {"ascending names", kIxName, MakeLongint(0), false, {1, 2, 3, 4, 5}},
      {"descending ids", kIxId, MakeLongint(0), true, {5, 4, 3, 2, 1}},
      {"the first two dates", kIxDay, MakeReal(2), false, {1, 2}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndexSlots v;
    std::vector<CommandSlot> slots = {v(TableParam(table_, c.field)), v(c.limit)};
    // The direction is an optional third parameter; leaving it out gives ascending order.
    if (c.descending) slots.push_back(v(OperatorParam(kIxLess)));
    ASSERT_EQ(Call(Command350, 350, slots), 0);
    EXPECT_EQ(SelectedIds(), c.ids);
    EXPECT_EQ(CurrentId(), c.ids.front());
    EXPECT_EQ(OK(), 1);
  }
}

// Rebuilding and checking a field's index; a field without one is refused.
TEST_F(IndexSearchCommandsTest, RebuildAndCheckAnIndex) {
  IndexSlots v;
  Put("OK", MakeLongint(7));
  // The same field is refused by both commands but with different codes: 63 when rebuilding, 19
  // when checking. A refusal leaves OK as it was, so a caller cannot tell it from the variable.
  EXPECT_EQ(Call(Command340, 340, {v(TableParam(table_, kIxPrice))}), kErrNoIndexToRebuild);
  EXPECT_EQ(OK(), 7);
  EXPECT_EQ(Call(Command701, 701, {v(TableParam(table_, kIxPrice))}), kErrFieldNotIndexed);

  ASSERT_EQ(Call(Command340, 340, {v(TableParam(table_, kIxName))}), 0);
  EXPECT_EQ(OK(), 1);
  // OK is still 1 from the rebuild, so it has to be changed before the check can show that it sets
  // the variable itself.
  Put("OK", MakeLongint(7));
  ASSERT_EQ(Call(Command701, 701, {v(TableParam(table_, kIxName))}), 0);
  EXPECT_EQ(OK(), 1);
  // The rebuilt index still answers.
  ASSERT_EQ(
      Call(Command64, 64,
           {v(TableParam(table_, kIxName)), v(OperatorParam(kIxEqual)), v(MakeText("delta"))}),
      0);
  EXPECT_EQ(SelectedIds(), (std::vector<SInt32>{4}));
}

// Pairs of a field and a variable keep the selected records whose fields
// equal the variables; 368 only over the positions given.
TEST_F(IndexSearchCommandsTest, QueryByPairs) {
  Put("vPrice", MakeReal(10));
  Put("vId", MakeLongint(2));
  IndexSlots v;
  const CommandSlot price = v(TableParam(table_, kIxPrice));
  const CommandSlot id = v(TableParam(table_, kIxId));
  // Price 10 gives Ids 1 and 5. Adding Id 2, whose price is 20, leaves nothing, because a record
  // must satisfy both pairs. Over positions 1 to 2 Id 5 drops out, since its record comes last in
  // the selection. A first position after the last one is an empty range, which empties the
  // selection without an error.
  struct Case {
    const char* what;
    SInt16 command;
    std::vector<CommandSlot> slots;
    std::vector<SInt32> ids;
  } cases[] = {
      {"the whole selection", 260, {price, v(VariableParam("vPrice"))}, {1, 5}},
      {"two pairs", 260, {price, v(VariableParam("vPrice")), id, v(VariableParam("vId"))}, {}},
      {"positions 1 to 2",
       368,
       {v(MakeLongint(1)), v(MakeLongint(2)), price, v(VariableParam("vPrice"))},
       {1}},
      {"first after last",
       368,
       {v(MakeLongint(5)), v(MakeLongint(3)), price, v(VariableParam("vPrice"))},
       {}},
      {"variable first", 261, {v(VariableParam("vId")), id}, {2}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each query narrows the selection it finds, so every case needs the full one to start from.
    SelectAllRecords(table_);
    ASSERT_EQ(Call(Command260, c.command, c.slots), 0);
    EXPECT_EQ(SortedIds(), c.ids);
    EXPECT_EQ(CurrentId(), c.ids.empty() ? -1 : IdOf(engine_.Selected(table_).front()));
  }
  // A field through a subtable ends the command before any query.
  CommandParam item = TableParam(every_, 12);
  // With a path of one step through field 12, the field number counts inside the subtable: this is
  // field 1 of the subtable, not of the table.
  item.field.pathCount = 1;
  item.field.path[0] = 12;
  item.field.field = 1;
  SelectAllRecords(table_);
  EXPECT_EQ(Call(Command260, 260, {v(item), v(VariableParam("vId"))}), kErrPairNotAField);
  EXPECT_EQ(SortedIds(), (std::vector<SInt32>{1, 2, 3, 4, 5}));
}

// The hook the server installs writes the language's arrays; here a date
// array of the values, enough to see what the command hands over.
SInt16 IxDatesIntoArray(void* array, UInt8 fieldType, const std::vector<FieldKey>& values) {
  // Another type is turned down before the old value is disposed of, so the variable keeps its
  // content in that case.
  if (fieldType != kFieldDate) return 61;
  auto* value = static_cast<LangValue*>(array);
  // The old value is released before the variable is made into an array, which would otherwise
  // lose the old value's storage.
  DisposeValue(value);
  MakeArrayValue(value, kDateArrayType, 0);
  for (const FieldKey& key : values) {
    DateRecord date{};
    // A date key packs the year above bit 32, the month into bits 16 to 31 and the day into the
    // low 16 bits. January 2, 2020 is thus 2020 shifted by 32, plus 1 shifted by 16, plus 2, and
    // the shifts and masks take these parts out again.
    date.year = SInt16(key.number >> 32);
    date.month = SInt16((key.number >> 16) & 0xFFFF);
    date.day = SInt16(key.number & 0xFFFF);
    if (!AppendDateArrayElement(value, date)) return 62;
  }
  return 0;
}

// The distinct values of a field over the selection become the variable's
// array; pictures and BLOBs have none.
TEST_F(IndexSearchCommandsTest, DistinctValuesOfTheSelection) {
  // The command reaches the language's arrays only through this hook, so it has to be set before
  // 339 runs. TearDown clears it.
  SetDistinctArrayHook(IxDatesIntoArray);
  Store({"foxtrot", 6, 60, 2});  // a second record of day 2
  SelectAllRecords(table_);
  IndexSlots v;
  // Days 2 to 3 select three records, Ids 2, 3 and 6. Two of them share day 2, so two distinct
  // values are expected.
  ASSERT_EQ(Call(Command64, 64,
                 {v(TableParam(table_, kIxDay)), v(OperatorParam(kIxRange)),
                  v(MakeDate(2, 1, 2020)), v(MakeDate(3, 1, 2020))}),
            0);
  Put("OK", MakeLongint(7));
  ASSERT_EQ(Call(Command339, 339, {v(TableParam(table_, kIxDay)), v(VariableParam("days"))}), 0);
  EXPECT_EQ(OK(), 1);
  const LangValue days = Get("days");
  ASSERT_EQ(days.type, kDateArrayType);
  ASSERT_EQ(days.array.count, 2);
  // Array elements count from 1 and come in ascending order: element 1 is day 2 and element 2 is
  // day 3.
  for (SInt32 e : {1, 2}) {
    DateRecord date{};
    GetDateArrayElement(&days, e, &date);
    EXPECT_EQ(date.day, e + 1);
  }
  // The variable gets a known value first, to show that a refused field leaves it alone instead of
  // turning it into an empty array.
  Put("pictures", MakeLongint(3));
  EXPECT_EQ(Call(Command339, 339, {v(TableParam(every_, 4)), v(VariableParam("pictures"))}),
            kErrDistinctOfPicture);
  EXPECT_EQ(Get("pictures").longint, 3);
}

// Fields an index command cannot work with are refused before anything
// changes: through a subtable, a subtable field itself, a field without
// index.
TEST_F(IndexSearchCommandsTest, FieldsTheCommandsRefuse) {
  IndexSlots v;
  // Field 1 reached through the subtable in field 12. The slot below names field 12 itself with no
  // path, and the commands tell the two apart: 340 gives 62 for the first and 63 for the second.
  CommandParam item = TableParam(every_, 1);
  item.field.pathCount = 1;
  item.field.path[0] = 12;
  const CommandSlot throughSubtable = v(item);
  const CommandSlot subtableField = v(TableParam(every_, 12));
  const CommandSlot withoutIndex = v(TableParam(table_, kIxPrice));
  Put("vAny", MakeLongint(1));
  const CommandSlot variable = v(VariableParam("vAny"));
  using Routine = void (*)(CommandArgs*, const CommandConstants&);
  // The routine and the command number are separate members because Command260 appears under three
  // numbers, each with its own order of parameters.
  struct Case {
    const char* what;
    Routine routine;
    SInt16 command;
    std::vector<CommandSlot> slots;
    SInt16 error;
  } cases[] = {
      {"260 through a subtable", Command260, 260, {throughSubtable, variable}, kErrPairNotAField},
      {"260 a subtable field", Command260, 260, {subtableField, variable}, kErrPairNotAField},
      {"261 through a subtable", Command260, 261, {variable, throughSubtable}, kErrPairNotAField},
      {"368 through a subtable",
       Command260,
       368,
       {v(MakeLongint(1)), v(MakeLongint(5)), throughSubtable, variable},
       kErrPairNotAField},
      {"350 through a subtable",
       Command350,
       350,
       {throughSubtable, v(MakeLongint(0))},
       kErrIndexOnSubtablePath},
      {"340 through a subtable", Command340, 340, {throughSubtable}, kErrIndexOnSubtablePath},
      {"340 a subtable field", Command340, 340, {subtableField}, kErrNoIndexToRebuild},
      {"340 without index", Command340, 340, {withoutIndex}, kErrNoIndexToRebuild},
      {"701 without index", Command701, 701, {withoutIndex}, kErrFieldNotIndexed},
      {"653 without index", Command653, 653, {withoutIndex, variable}, kErrFieldNotIndexed},
      {"644 without index", Command644, 644, {withoutIndex, variable}, kErrFieldNotIndexed},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectAllRecords(table_);
    // Sets a current record other than the first, so that a refusal that had already reloaded a
    // record would show.
    ASSERT_EQ(GotoRecord(2, table_), noErr);
    EXPECT_EQ(Call(c.routine, c.command, c.slots), c.error);
    EXPECT_EQ(SortedIds(), (std::vector<SInt32>{1, 2, 3, 4, 5}));
    EXPECT_EQ(CurrentId(), 3);
  }
}

// A selection carried over a relation, either way; tables no relation joins
// leave the target's selection and OK 0.
TEST_F(IndexSearchCommandsTest, ASelectionCarriedOverTheRelations) {
  const SInt16 orders = AppendTestTable(recordtest::SixFieldTable(0), "Orders");
  // Makes Orders the many side: its Name field points to the Name field of People. As in Index,
  // setting the relation on this local descriptor changes the table's structure.
  FieldDescriptor link = OpenTableStructures().Structure(orders)->Field(kIxName);
  link.SetRelatedTable(table_);
  link.SetRelatedField(kIxName);
  const TableStructure& s = *OpenTableStructures().Structure(orders);
  // Orders 0 and 2 both name bravo, to test that a person is selected once however many orders
  // lead there. Kilo matches nobody and must add nothing.
  for (const char* name : {"bravo", "delta", "bravo", "kilo"}) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, orders), noErr);
    FieldValue value;
    value.alpha[0] = UInt8(std::strlen(name));
    std::memcpy(value.alpha + 1, name, value.alpha[0]);
    ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(orders)->record, kIxName, value), noErr);
    ASSERT_EQ(SaveNewRecord(orders), noErr);
  }
  UnloadCurrentRecord(orders);
  SelectAllRecords(orders);
  IndexSlots v;
  Put("OK", MakeLongint(7));
  ASSERT_EQ(Call(Command349, 349, {v(TableParam(orders)), v(TableParam(table_))}), 0);
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(SortedIds(), (std::vector<SInt32>{2, 4}));
  EXPECT_EQ(GetTableState(table_)->position, 0);
  EXPECT_EQ(CurrentId(), IdOf(engine_.Selected(table_).front()));

  // People 2 (bravo) back to its two orders.
  ASSERT_EQ(SelectOnlyRecord(table_, 3), noErr);
  ASSERT_EQ(Call(Command349, 349, {v(TableParam(table_)), v(TableParam(orders))}), 0);
  EXPECT_EQ(OK(), 1);
  std::vector<SInt32> found = engine_.Selected(orders);
  std::sort(found.begin(), found.end());
  // The way back runs from the one side to the many, so the single person bravo, record 3 of
  // People, yields both orders that name it.
  EXPECT_EQ(found, (std::vector<SInt32>{0, 2}));

  // The full selection gives the unrelated pair something to preserve. The command raises no error
  // there, so OK being 0 is the caller's only sign that nothing was carried over.
  SelectAllRecords(table_);
  ASSERT_EQ(Call(Command349, 349, {v(TableParam(every_)), v(TableParam(table_))}), 0);
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(SortedIds(), (std::vector<SInt32>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace language::commands
