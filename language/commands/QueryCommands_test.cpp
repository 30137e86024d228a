/*
 * Checks the query and sorting commands on a table of five people and on a second table with more
 * field types. Cases either build argument slots by hand and call a routine directly, or run a
 * line of method text through the dispatcher. They then look at the selection, the current record,
 * the stored criteria bytes, the sort levels and the process globals. Much of this state outlives
 * a command, so calls within a case build on one another, while the fixture resets it between
 * cases. Formula cases first install a hook that executes the copied tokens for a record.
 */
#include "language/commands/QueryCommands.h"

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
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/query/CriterionLine.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/query/QueryByFormula.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sort/SortCriteria.h"
#include "engine/index/sort/SortSelection.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/commands/LanguageCommands.h"
#include "language/core/CommandCalls.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandStandIns.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/RecordDeletion.h"
#include "language/core/Statements.h"
#include "language/core/VariableRef.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using language::test::MakeAlpha;
using language::test::MakeBoolean;
using language::test::MakeDate;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::OperatorParam;
using language::test::TableParam;
using language::test::VariableParam;

// Operator codes as the parser gives them.
enum : UInt8 {
  kQStar = 3,
  kQLess = 4,
  kQGreater = 5,
  kQEqual = 6,
  kQHash = 7,
  kQOr = 9,
  kQGreaterOrEqual = 12,
};

// Records of the six-field table: Name (alpha 30), Id (longint), Price
// (real), Day (date), Flag (boolean), Memo (text).
enum : SInt16 { kQName = 1, kQId, kQPrice, kQDay, kQFlag, kQMemo };

// One stored person. Day, Flag and Memo are not filled in by Store.
struct QueryRow {
  const char* name;
  SInt32 id;
  double price;
};

// Holds two tables: table_ with the five known people, and every_, used for field types that
// table_ lacks, such as pictures and subtables.
class QueryCommandsTest : public test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so this one has to stop
    // by itself.
    if (HasFatalFailure()) return;
    table_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
    every_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    // Lines tokenized with the English pack run through the dispatcher.
    test::StartPackCommands();
    // Outside a process the tables' states are the program's: another case
    // may have left sort levels there.
    ClearSortCriteria(table_);
    ClearSortCriteria(every_);
    ForgetIndexes();
    // Name is indexed; every save keeps the index.
    SInt32 index = 0;
    // The index header must exist before its number is written into the field, and the upkeep must
    // be installed before the first Store; otherwise the saved records would not enter the index
    // that Command170 walks.
    ASSERT_EQ(AddIndexHeader(table_, {kQName}, kFieldAlpha, false, &index), noErr);
    FieldDescriptor name = OpenTableStructures().Structure(table_)->Field(kQName);
    name.SetFlags(UInt8(name.Flags() | kFieldIndexed));
    name.SetIndexNumber(SInt16(index));
    InstallIndexUpkeep();
    const QueryRow rows[] = {
        {"delta", 4, 40}, {"alpha", 1, 10}, {"charlie", 3, 30}, {"bravo", 2, 20}, {"echo", 5, 10}};
    // In record order 0 to 4 the Ids are 4, 1, 3, 2, 5. That differs from the order by Name, by Id
    // and by Price, so a sort that did nothing shows up. Alpha and echo share the price 10, which
    // makes a second sort level matter.
    for (const QueryRow& r : rows) Store(r);
    // Starts each case with no record loaded and all five selected, whatever the last Store left
    // behind.
    UnloadCurrentRecord(table_);
    SelectAllRecords(table_);
  }
  // Puts back the process globals, criteria and hooks a case may have changed. The engine is
  // stopped last, because the steps before it still use the tables' states.
  void TearDown() override {
    IgnoreError(CancelTransaction(), "a case may leave its transaction open");
    RemoveTransactionLayer();
    GetEngineProcessGlobals().queryDestination = 0;
    GetEngineProcessGlobals().queryDestinationVariable = nullptr;
    GetEngineProcessGlobals().queryFlags = 0;
    for (SInt16 t : {table_, every_}) {
      ClearSortCriteria(t);
      TableState* state = GetTableState(t);
      if (state == nullptr) continue;
      // Disposes the lines whether they ran or not. Handles and count are reset together, since a
      // negative count left behind would make the next append release them again.
      if (state->criteriaLines) DisposeHandle(state->criteriaLines);
      if (state->criteriaExtras) DisposeHandle(state->criteriaExtras);
      state->criteriaLines = state->criteriaExtras = nullptr;
      state->criteriaCount = 0;
    }
    SetFormulaHook(nullptr);
    SetSortFormulaHook(nullptr);
    StopEngineAndLanguage();
  }

  // Creates a new current record, fills three fields and saves it. An ASSERT that fails here
  // leaves Store but not its caller.
  void Store(const QueryRow& r) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    RecordBuffer& record = *GetTableState(table_)->record;
    FieldValue name;
    // Alpha values are Pascal strings: the length goes into byte 0 and the characters follow
    // without a terminator.
    name.alpha[0] = UInt8(std::strlen(r.name));
    std::memcpy(name.alpha + 1, r.name, name.alpha[0]);
    FieldValue id;
    id.longValue = r.id;
    FieldValue price;
    price.real = r.price;
    ASSERT_EQ(SetRecordFieldValue(s, record, kQName, name), noErr);
    ASSERT_EQ(SetRecordFieldValue(s, record, kQId, id), noErr);
    ASSERT_EQ(SetRecordFieldValue(s, record, kQPrice, price), noErr);
    ASSERT_EQ(SaveNewRecord(table_), noErr);
  }

  // Runs a routine over slots the case builds (references and values).
  SInt16 Call(void (*routine)(CommandArgs*, const CommandConstants&), SInt16 command,
              std::vector<CommandSlot> slots) {
    return test::CallRoutine(routine, command, std::move(slots), &frame_);
  }

  // Runs one line of method text through the language pack and the dispatcher, so the line's
  // syntax, not the case, decides how the arguments are laid out.
  SInt16 Run(const std::string& text) { return test::RunPackLine(text, &frame_); }

  // The Id of each selected record, in the selection's order.
  std::vector<SInt32> SelectedIds() {
    // Reads each record into a buffer of its own, so asking for the Ids does not change the
    // current record that many cases check afterwards.
    std::vector<SInt32> ids;
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (SInt32 record : engine_.Selected(table_)) {
      RecordBuffer* buffer = nullptr;
      EXPECT_EQ(ReadRecordIntoBuffer(s, &buffer, record, table_, false, false), noErr);
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(s, *buffer, kQId, &v), noErr);
      ids.push_back(v.longValue);
      DisposeRecordBuffer(buffer);
    }
    return ids;
  }
  SInt32 CurrentId() { return CurrentLongint(table_, kQId); }
  // Returns a copy, as the handle's block can move when the next line is added. The index must lie
  // within the stored lines; used ones can still be read until they are released.
  std::vector<UInt8> LineBytes(SInt16 table, SInt32 index) {
    const TableState* state = GetTableState(table);
    const UInt8* at =
        reinterpret_cast<const UInt8*>(*state->criteriaLines) + index * kCriterionLineSize;
    return std::vector<UInt8>(at, at + kCriterionLineSize);
  }
  std::vector<UInt8> ExtraBytes(SInt16 table, SInt32 index) {
    const TableState* state = GetTableState(table);
    const UInt8* at =
        reinterpret_cast<const UInt8*>(*state->criteriaExtras) + index * kCriterionExtraSize;
    return std::vector<UInt8>(at, at + kCriterionExtraSize);
  }

  SInt16 table_ = 0;
  SInt16 every_ = 0;
};

// The formula hooks the server installs, reduced to what the cases use: a
// condition evaluated for the current record; a real sort key.
OSErr QueryConditionHook(const void* tokens, SInt16 table, bool* result) {
  // Executes the tokens for the table's current record. A result that is not a boolean counts as
  // false, and a runtime error is passed on as the hook's error.
  LangValue value;
  ExecuteCode(OpenTableStructures().Structure(table), nullptr,
              static_cast<Handle>(const_cast<void*>(tokens)), false, &value, table, 0, nullptr, 0,
              nullptr, nullptr);
  *result = value.type == kBooleanType && value.boolean != 0;
  DisposeValue(&value);
  return shell::LanguageErrorCode();
}
OSErr QueryRealKeyHook(const void* formula, SInt16 table, FieldKey* key) {
  LangValue value;
  ExecuteCode(OpenTableStructures().Structure(table), nullptr,
              static_cast<Handle>(const_cast<void*>(formula)), false, &value, table, 0, nullptr, 0,
              nullptr, nullptr);
  *key = FieldKey{};
  // The key is a real for each formula, so Price + Id can be compared; a value of another type
  // becomes 0.
  key->type = kFieldReal;
  key->real = value.type == kRealType ? value.real : 0;
  DisposeValue(&value);
  return noErr;
}

using QuerySlots = test::CaseSlots;

// Method lines as the interpreter runs them: the pack's syntax gives each
// routine its parameters (formulas as a code position).
TEST_F(QueryCommandsTest, MethodLinesRunTheCommands) {
  // Both hooks are needed: the condition hook for QUERY BY FORMULA, the key hook for the formula
  // level in ORDER BY FORMULA.
  SetFormulaHook(QueryConditionHook);
  SetSortFormulaHook(QueryRealKeyHook);
  struct Case {
    std::string line;
    SInt16 error;
    std::vector<SInt32> ids;  // in the selection's order
  } cases[] = {
      {"QUERY([People];[People]Id;>=;3)", 0, {3, 4, 5}},
      {"QUERY([People];[People]Id;\"<\";3;*)", 0, {3, 4, 5}},
      {"QUERY([People]; & ;[People]Price;=;10)", 0, {1}},
      {"QUERY SELECTION([People];[People]Name;=;\"a@\")", 0, {1}},
      {"QUERY([People];[People]Day;=;True)", kErrValueNotForCriterion, {1}},
      {"QUERY BY FORMULA([People];[People]Price>15)", 0, {2, 3, 4}},
      {"QUERY BY FORMULA([People];([People]Price>15) & ([People]Id#3))", 0, {2, 4}},
      {"QUERY SELECTION BY FORMULA([People];[People]Id<4)", 0, {2}},
      {"QUERY([People])", 0, {2}},
      {"ALL RECORDS([People])", 0, {}},
      {"ORDER BY([People]Price;[People]Name;<)", 0, {5, 1, 2, 3, 4}},
      {"ORDER BY([People]Memo)", kErrUnsortableField, {5, 1, 2, 3, 4}},
      {"ORDER BY FORMULA([People];[People]Price+[People]Id;<)", 0, {4, 3, 2, 5, 1}},
      {"ORDER BY FORMULA([People];[People]Price;>;[People]Name;<)", 0, {5, 1, 2, 3, 4}},
      {"ORDER BY INDEX([People]Name;<)", 0, {5, 4, 3, 2, 1}},
  };
  // The cases run in order and each starts from what the one before left. The second line ends in
  // * and only stores Id < 3, so the selection stays 3, 4, 5. The third joins Price = 10 to it and
  // runs both, which leaves alpha (1) and drops echo (5).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Done directly instead of through a line. Its empty list of Ids is not compared, because the
    // loop goes on before the checks.
    if (c.line.rfind("ALL RECORDS", 0) == 0) {
      SelectAllRecords(table_);
      continue;
    }
    EXPECT_EQ(Run(c.line), c.error);
    std::vector<SInt32> ids = SelectedIds();
    // Queries are compared as sets, so their Ids are sorted first. Sort commands are compared in
    // the order they leave.
    if (c.line.rfind("QUERY", 0) == 0) std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids);
  }
}

// Three calls build three lines joined by and, or, except; only the third,
// without a parameter after its value, runs them.
TEST_F(QueryCommandsTest, LinesAddUpAndTheLastCallRunsThemOnce) {
  QuerySlots v;
  // The second and third calls name no table and so work on the default one.
  process_.defaultTable = table_;
  const std::vector<SInt32> before = engine_.Selected(table_);
  ASSERT_EQ(Call(Command277, 277,
                 {v(TableParam(table_)), v(TableParam(table_, kQPrice)), v(OperatorParam(kQEqual)),
                  v(MakeReal(10)), v(OperatorParam(kQStar))}),
            0);
  ASSERT_EQ(Call(Command277, 277,
                 {v(OperatorParam(kQOr)), v(TableParam(table_, kQId)),
                  v(OperatorParam(kQGreaterOrEqual)), v(MakeLongint(4)), v(OperatorParam(kQStar))}),
            0);
  // Still positive: both calls had a parameter after the value, so their lines are waiting.
  EXPECT_EQ(GetTableState(table_)->criteriaCount, 2);
  EXPECT_EQ(engine_.Selected(table_), before) << "nothing ran yet";
  ASSERT_EQ(Call(Command277, 277,
                 {v(OperatorParam(kQHash)), v(TableParam(table_, kQName)), v(MakeText("=")),
                  v(MakeText("echo"))}),
            0);
  const TableState* state = GetTableState(table_);
  // The third call ran the lines, which negates the count but leaves the bytes in place, so the
  // conjunctions can still be read below.
  EXPECT_EQ(state->criteriaCount, -3) << "used";
  EXPECT_EQ(LineBytes(table_, 0)[kCritConjunction], kConjunctionAnd);
  EXPECT_EQ(LineBytes(table_, 1)[kCritConjunction], kConjunctionOr);
  EXPECT_EQ(LineBytes(table_, 2)[kCritConjunction], kConjunctionExcept);
  // Price 10 (alpha, echo) or Id >= 4 (delta, echo), except echo.
  std::vector<SInt32> ids = SelectedIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<SInt32>{1, 4}));
  // With the selection as destination, the keeper makes the first found record current and loads
  // it.
  EXPECT_EQ(state->position, 0);
  EXPECT_TRUE(state->loaded);

  // The next line starts a new list.
  ASSERT_EQ(Call(Command277, 277,
                 {v(TableParam(table_)), v(TableParam(table_, kQId)), v(OperatorParam(kQLess)),
                  v(MakeLongint(3))}),
            0);
  // The three used lines were released before this one was appended. Had they stayed, the count
  // would be -4.
  EXPECT_EQ(GetTableState(table_)->criteriaCount, -1);
  ids = SelectedIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<SInt32>{1, 2}));
}

// The stored form of lines on an alpha, a real, a date and a subtable's
// field, and of their extras.
TEST_F(QueryCommandsTest, LinesHoldTheirBytes) {
  QuerySlots v;
  // A subfield reference: the table's field kLines and one step down to kLineName. Command277 has
  // to turn it into a negated field number plus a path in the extra.
  CommandParam item = TableParam(every_, recordtest::kLines);
  item.field.pathCount = 1;
  item.field.path[0] = recordtest::kLineName;
  struct Case {
    const char* what;
    CommandParam field;
    LangValue value;
    std::vector<UInt8> line;  // the bytes from 0 up to the value's end
    std::vector<UInt8> extra;
  } cases[] = {
      {"alpha",
       TableParam(every_, recordtest::kAlpha),
       MakeText("Bob"),
       {0, 1, 0, UInt8(every_), 1, 0, 0, 0, 3, 'B', 'o', 'b'},
       std::vector<UInt8>(12, 0)},
      {"real",
       TableParam(every_, recordtest::kReal),
       MakeReal(2.5),
       {0, 2, 0, UInt8(every_), 1, 0, 1, 0, 0x40, 0x04, 0, 0, 0, 0, 0, 0},
       std::vector<UInt8>(12, 0)},
      {"date",
       TableParam(every_, recordtest::kDate),
       MakeDate(17, 12, 2026),
       {0, 5, 0, UInt8(every_), 1, 0, 4, 0, 0, 17, 0, 12, 0x07, 0xEA},
       std::vector<UInt8>(12, 0)},
      {"subfield",
       item,
       MakeText("x"),
       {0xFF, 0xFF, 0, UInt8(every_), 1, 0, 0, 0, 1, 'x'},
       {0, 1, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // The lines are never run, so they pile up in every_ and index follows the one the current case
  // added.
  SInt32 index = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Call(Command277, 277,
                   {v(TableParam(every_)), v(c.field), v(OperatorParam(kQEqual)), v(c.value),
                    v(OperatorParam(kQStar))}),
              0);
    // The case lists the bytes up to the end of its value. The rest of the line must be zero,
    // apart from the conjunction, which is filled in by name.
    std::vector<UInt8> expected = c.line;
    expected.resize(kCriterionLineSize, 0);
    expected[kCritConjunction] = kConjunctionAnd;
    EXPECT_EQ(LineBytes(every_, index), expected);
    EXPECT_EQ(ExtraBytes(every_, index), c.extra);
    ++index;
  }
}

// The comparison given as a text, and values given as texts parsed in the
// field's type.
TEST_F(QueryCommandsTest, ComparisonsAndValuesGivenAsTexts) {
  QuerySlots v;
  struct Case {
    const char* comparison;
    SInt16 field;
    const char* value;
    UInt8 expectedComparison;
    std::vector<UInt8> valueBytes;
  } cases[] = {
      {"#", kQId, "12", kCompareIsNotEqual, {0, 0, 0, 12}},
      {">=", kQId, "12", kCompareIsGreaterOrEqual, {0, 0, 0, 12}},
      {"<=", kQId, "12", kCompareIsLessOrEqual, {0, 0, 0, 12}},
      {">", kQId, "12", kCompareIsGreater, {0, 0, 0, 12}},
      {"<", kQId, "12", kCompareIsLess, {0, 0, 0, 12}},
      {"=<", kQId, "12", kCompareIsEqual, {0, 0, 0, 12}},
      {"anything", kQId, "12", kCompareIsEqual, {0, 0, 0, 12}},
      {"=", kQDay, "0/0/0000", kCompareIsEqual, {0, 0, 0, 0, 0, 0}},
      {"=", kQFlag, "True", kCompareIsEqual, {1}},
  };
  // Each call ends in * and so adds one waiting line; index moves on with them.
  SInt32 index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.comparison) + " " + c.value);
    ASSERT_EQ(Call(Command277, 277,
                   {v(TableParam(table_)), v(TableParam(table_, c.field)),
                    v(MakeText(c.comparison)), v(MakeText(c.value)), v(OperatorParam(kQStar))}),
              0);
    // Just the comparison byte and the first bytes of the value are compared. "=<" and "anything"
    // must come out as equal, because a text has to match an operator completely.
    const std::vector<UInt8> line = LineBytes(table_, index++);
    EXPECT_EQ(line[kCritComparison], c.expectedComparison);
    EXPECT_EQ(std::vector<UInt8>(line.begin() + kCritValue,
                                 line.begin() + kCritValue + SInt32(c.valueBytes.size())),
              c.valueBytes);
  }
}

// Errors: nothing is added and the selection stays.
TEST_F(QueryCommandsTest, CriteriaErrorsAddNothing) {
  QuerySlots v;
  struct Case {
    const char* what;
    std::vector<CommandSlot> slots;
    SInt16 error;
  } cases[] = {
      {"a date field with a boolean",
       {v(TableParam(table_)), v(TableParam(table_, kQDay)), v(OperatorParam(kQEqual)),
        v(MakeBoolean(true))},
       kErrValueNotForCriterion},
      {"a longint field with a date",
       {v(TableParam(table_)), v(TableParam(table_, kQId)), v(OperatorParam(kQEqual)),
        v(MakeDate(1, 1, 2000))},
       kErrValueNotForCriterion},
      {"a text on a picture field",
       {v(TableParam(every_)), v(TableParam(every_, recordtest::kPicture)),
        v(OperatorParam(kQEqual)), v(MakeText("x"))},
       kErrValueNotForCriterion},
      {"a variable in place of the field",
       {v(TableParam(table_)), v(VariableParam("x")), v(OperatorParam(kQEqual)), v(MakeLongint(1))},
       kErrCriterionNotAField},
      {"no table at all", {}, kErrNoDefaultTable},
  };
  // No default table is set in this case, which is what makes the call without arguments fail with
  // kErrNoDefaultTable.
  const std::vector<SInt32> before = engine_.Selected(table_);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Call(Command277, 277, c.slots), c.error);
    // Both tables are checked, since some of the cases aim at every_.
    EXPECT_EQ(GetTableState(table_)->criteriaCount, 0);
    EXPECT_EQ(GetTableState(every_)->criteriaCount, 0);
    EXPECT_EQ(engine_.Selected(table_), before);
  }
}

// 1,025 lines are kept; the next raises 80. A line that cannot grow the
// lists reports the memory error and adds nothing.
TEST_F(QueryCommandsTest, TheListOfLinesHasALimitAndNeverGrowsHalfway) {
  QuerySlots v;
  const std::vector<CommandSlot> line = {v(TableParam(table_)), v(TableParam(table_, kQId)),
                                         v(OperatorParam(kQEqual)), v(MakeLongint(1)),
                                         v(OperatorParam(kQStar))};
  // The * in each call matters: without it the first line would run, be marked used and be
  // released by the next, and the list would never fill up.
  for (SInt32 i = 0; i < kMaxCriterionLines; ++i) ASSERT_EQ(Call(Command277, 277, line), 0) << i;
  EXPECT_EQ(Call(Command277, 277, line), kErrTooManyCriteria);
  // The refused call leaves the full list waiting and unchanged.
  EXPECT_EQ(GetTableState(table_)->criteriaCount, kMaxCriterionLines);

  // Empties the list by hand, then stores one line, so the failure below happens while one entry
  // is already there.
  TableState* state = GetTableState(table_);
  DisposeHandle(state->criteriaLines);
  DisposeHandle(state->criteriaExtras);
  state->criteriaLines = state->criteriaExtras = nullptr;
  state->criteriaCount = 0;
  ASSERT_EQ(Call(Command277, 277, line), 0);
  // The extras cannot grow after the lines did.
  platform::sim::FailAllocationAfter(1);
  LastFileError() = 0;
  Call(Command277, 277, line);
  // Allocation has to work again before the checks, which may need memory themselves.
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(LastFileError(), memFullErr);
  EXPECT_EQ(shell::LanguageErrorCode(), memFullErr);
  EXPECT_EQ(state->criteriaCount, 1);
  // Both lists are back at exactly one entry, matching the count.
  EXPECT_EQ(GetHandleSize(state->criteriaLines), kCriterionLineSize);
  EXPECT_EQ(GetHandleSize(state->criteriaExtras), kCriterionExtraSize);
}

// 341 searches the selection, 277 the table; with a destination other than
// the selection the loaded record stays, modified flag and all.
TEST_F(QueryCommandsTest, WithinTheSelectionAndIntoACount) {
  QuerySlots v;
  ASSERT_EQ(Call(Command277, 341,
                 {v(TableParam(table_)), v(TableParam(table_, kQId)), v(OperatorParam(kQLess)),
                  v(MakeLongint(4))}),
            0);
  EXPECT_EQ(SelectedIds().size(), 3u);
  // Id > 1 would match 2, 3, 4 and 5 in the whole table. Within the selection of 1, 2 and 3 left
  // by the first call it gives 2 and 3.
  ASSERT_EQ(Call(Command277, 341,
                 {v(TableParam(table_)), v(TableParam(table_, kQId)), v(OperatorParam(kQGreater)),
                  v(MakeLongint(1))}),
            0);
  std::vector<SInt32> ids = SelectedIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<SInt32>{2, 3}));

  // Into a count: the selection and the loaded record stay.
  SetQueryCountHook([](void* variable, SInt32 count) {
    SetVariableRefNumber(static_cast<VariableRef*>(variable), count);
  });
  ASSERT_EQ(Call(Command396, 396, {v(MakeLongint(3)), v(VariableParam("found"))}), 0);
  TableState* state = GetTableState(table_);
  const SInt32 current = CurrentId();
  // Set by hand, so that the last checks can tell a restored record from one that was merely
  // loaded again.
  state->modified = 1;
  ASSERT_EQ(Call(Command277, 277,
                 {v(TableParam(table_)), v(TableParam(table_, kQPrice)), v(OperatorParam(kQEqual)),
                  v(MakeReal(10))}),
            0);
  SetQueryCountHook(nullptr);
  const LangValue found = Get("found");
  // The variable may hold the number as a longint or a real, so both are accepted. Alpha and echo
  // have the price 10, hence 2.
  EXPECT_EQ(found.type == kLongintType ? double(found.longint) : found.real, 2);
  EXPECT_EQ(CurrentId(), current);
  EXPECT_EQ(state->modified, 1);
  EXPECT_EQ(SelectedIds().size(), 2u);
  // The two 341 calls set this flag; the 277 after them must have cleared it.
  EXPECT_EQ(GetEngineProcessGlobals().queryFlags & kQueryInSelection, 0);
}

// The destination: a name or a variable's value, mode 3 only with a
// variable, an empty name back to the selection.
TEST_F(QueryCommandsTest, DestinationModes) {
  QuerySlots v;
  // The second case passes this variable, and its value, not its own name, must become the
  // destination's name.
  Put("setName", MakeText("Chosen"));
  struct Case {
    const char* what;
    std::vector<CommandSlot> slots;
    SInt32 mode;
    std::string name;
  } cases[] = {
      {"a set by name", {v(MakeLongint(1)), v(MakeText("Mine"))}, 1, "Mine"},
      {"a named selection by a variable",
       {v(MakeLongint(2)), v(VariableParam("setName"))},
       2,
       "Chosen"},
      {"a count with a text falls back", {v(MakeLongint(3)), v(MakeText("n"))}, 0, "n"},
      {"an empty name", {v(MakeLongint(1)), v(MakeText(""))}, 0, ""},
      {"only a mode", {v(MakeLongint(2))}, 0, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the name left by the case before. With only a mode the command does not touch it, so
    // an old name would otherwise be compared.
    std::memset(GetEngineProcessGlobals().queryDestinationName, 0, 81);
    ASSERT_EQ(Call(Command396, 396, c.slots), 0);
    // The count with a text shows that mode and name are separate: the mode falls back to 0 while
    // "n" has been stored.
    EXPECT_EQ(GetEngineProcessGlobals().queryDestination, c.mode);
    const UInt8* name = GetEngineProcessGlobals().queryDestinationName;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name) + 1, name[0]), c.name);
  }
}

TEST_F(QueryCommandsTest, LockAwareModeAndTheQueryEditor) {
  QuerySlots v;
  // 29.6 arrives as 30, as the wait is read as a rounded longint.
  ASSERT_EQ(Call(Command661, 661, {v(MakeReal(29.6))}), 0);
  EXPECT_EQ(GetEngineProcessGlobals().queryLockAware, 1);
  EXPECT_EQ(GetEngineProcessGlobals().queryLockWait, 30);
  // Without an argument the lock-aware mode stays on and the wait becomes 0.
  ASSERT_EQ(Call(Command661, 661, {}), 0);
  EXPECT_EQ(GetEngineProcessGlobals().queryLockWait, 0);
  // Reset here because TearDown does not cover this global.
  GetEngineProcessGlobals().queryLockAware = 0;

  process_.defaultTable = table_;
  const std::vector<SInt32> before = engine_.Selected(table_);
  // The error comes with a default table and with a named one alike, so a missing table is not its
  // cause.
  EXPECT_EQ(Call(Command292, 292, {}), kErrNoQueryEditor);
  EXPECT_EQ(Call(Command292, 292, {v(TableParam(table_))}), kErrNoQueryEditor);
  EXPECT_EQ(engine_.Selected(table_), before);
}

// 48 selects in the table, 207 in the selection, by a formula copied from
// the line up to its closing parenthesis; 48 without a formula runs no
// lines and leaves the selection.
TEST_F(QueryCommandsTest, QueryByFormulaInTheTableOrTheSelection) {
  SetFormulaHook(QueryConditionHook);
  language::test::LineBuilder code;
  // Price > 15) and something the formula must not take.
  code.Field(table_, kQPrice).Op(kQGreater).Real(15).Close().Sep().Long(1);
  Handle h = code.Take();
  auto sorted = [this] {
    std::vector<SInt32> ids = SelectedIds();
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  QuerySlots v;
  // The line takes three slots after the table, which gives the four arguments by which Command48
  // recognizes a table with a formula.
  ASSERT_EQ(Call(Command48, 48, {v(TableParam(table_)), h, nullptr, nullptr}), 0);
  EXPECT_EQ(sorted(), (std::vector<SInt32>{2, 3, 4}));
  EXPECT_EQ(GetTableState(table_)->position, 0);
  EXPECT_TRUE(GetTableState(table_)->loaded);

  // Narrows the selection to 1, 2 and 3, so that 207 can give 2 and 3 where a search of the table
  // would add 4.
  ASSERT_EQ(Call(Command277, 277,
                 {v(TableParam(table_)), v(TableParam(table_, kQId)), v(OperatorParam(kQLess)),
                  v(MakeLongint(4))}),
            0);
  ASSERT_EQ(Call(Command48, 207, {v(TableParam(table_)), h, nullptr, nullptr}), 0);
  EXPECT_EQ(sorted(), (std::vector<SInt32>{2, 3}));

  ASSERT_EQ(Call(Command48, 48, {v(TableParam(table_))}), 0);
  EXPECT_EQ(sorted(), (std::vector<SInt32>{2, 3}));
  // The command works on its own copy of the tokens, so the same line serves both calls and is
  // disposed here.
  DisposeHandle(h);
}

// Inside a transaction 207 finds among the selection the records the
// transaction created too (numbered from 18,000,000), as 48 does in the
// table; nobody else saw them.
TEST_F(QueryCommandsTest, AQueryInATransactionFindsItsNewRecords) {
  SetFormulaHook(QueryConditionHook);
  // The layer has to be in place before the transaction starts.
  InstallTransactionLayer();
  ASSERT_EQ(StartTransaction(), noErr);
  // Both are created inside the transaction: foxtrot costs enough for every formula below, golf
  // for none of them. Five old records and these two make the count of 7.
  Store({"foxtrot", 6, 60});
  Store({"golf", 7, 5});
  SelectAllRecords(table_);
  ASSERT_EQ(SelectionCount(table_), 7);
  struct Case {
    SInt16 command;
    double above;  // the formula: Price > above
    std::vector<SInt32> records;
  } cases[] = {
      {207, 35, {0, kFirstTransactionRecord}},
      {48, 5.5, {0, 1, 2, 3, 4, kFirstTransactionRecord}},
      {207, 35, {0, kFirstTransactionRecord}},
  };
  // The cases build on one another. The first 207 finds delta (record 0) and foxtrot, 48 goes back
  // to the whole table and drops just golf, and the last 207 narrows that result, created record
  // included.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " above " + std::to_string(c.above));
    language::test::LineBuilder code;
    code.Field(table_, kQPrice).Op(kQGreater).Real(c.above).Close();
    Handle h = code.Take();
    QuerySlots v;
    ASSERT_EQ(Call(Command48, c.command, {v(TableParam(table_)), h, nullptr, nullptr}), 0);
    std::vector<SInt32> records = engine_.Selected(table_);
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, c.records);
    DisposeHandle(h);
  }
  ASSERT_EQ(CancelTransaction(), noErr);
  RemoveTransactionLayer();
}

// 70 runs its formula on each selected record and saves what it changed.
TEST_F(QueryCommandsTest, ApplyToSelectionSavesTheChangedRecords) {
  // Executes the tokens as a statement for their effect on the record, so the value is thrown away
  // and the result pointer is not used.
  SetFormulaHook([](const void* tokens, SInt16 table, bool*) -> OSErr {
    LangValue ignored;
    ExecuteCode(OpenTableStructures().Structure(table), nullptr,
                static_cast<Handle>(const_cast<void*>(tokens)), true, &ignored, table, 0, nullptr,
                0, nullptr, nullptr);
    DisposeValue(&ignored);
    return shell::LanguageErrorCode();
  });
  QuerySlots v;
  ASSERT_EQ(Call(Command277, 277,
                 {v(TableParam(table_)), v(TableParam(table_, kQId)), v(OperatorParam(kQLess)),
                  v(MakeLongint(3))}),
            0);
  language::test::LineBuilder code;
  // The statement is Price := Price + 1000. The two selected records go from 10 and 20 to 1010 and
  // 1020, which is why a search above 999 finds exactly the changed ones.
  code.Field(table_, kQPrice).Assign().Field(table_, kQPrice).Op(0).Real(1000).Close();
  Handle h = code.Take();
  ASSERT_EQ(Call(Command48, 70, {v(TableParam(table_)), h, nullptr, nullptr}), 0);
  DisposeHandle(h);
  // Read back from the file: Id 1 and 2 changed, the others not.
  UnloadCurrentRecord(table_);
  ASSERT_EQ(Call(Command277, 277,
                 {v(TableParam(table_)), v(TableParam(table_, kQPrice)),
                  v(OperatorParam(kQGreater)), v(MakeReal(999))}),
            0);
  std::vector<SInt32> ids = SelectedIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<SInt32>{1, 2}));
}

// 49: fields with their directions; "*" keeps the levels for the next call.
TEST_F(QueryCommandsTest, OrderByFieldsAndKeptLevels) {
  QuerySlots v;
  // Price ascending, then Name descending: 10 (echo, alpha), 20, 30, 40.
  ASSERT_EQ(Call(Command49, 49,
                 {v(TableParam(table_, kQPrice)), v(TableParam(table_, kQName)),
                  v(OperatorParam(kQLess)), v(TableParam(table_, kQId))}),
            0);
  EXPECT_EQ(SelectedIds(), (std::vector<SInt32>{5, 1, 2, 3, 4}));
  const TableState* state = GetTableState(table_);
  ASSERT_EQ(state->sortLevels.size(), 3u);
  EXPECT_EQ(state->sortLevels[0].descending, 0);
  EXPECT_EQ(state->sortLevels[1].descending, 1);
  EXPECT_EQ(state->sortLevels[2].descending, 0);
  EXPECT_EQ(state->position, 0);
  EXPECT_EQ(CurrentId(), 5);

  // Kept: nothing sorted until the next call adds its field.
  ASSERT_EQ(
      Call(Command49, 49,
           {v(TableParam(table_, kQPrice)), v(OperatorParam(kQGreater)), v(OperatorParam(kQStar))}),
      0);
  EXPECT_EQ(SelectedIds(), (std::vector<SInt32>{5, 1, 2, 3, 4}));
  EXPECT_EQ(state->sortLevelsKept, 1);
  // Name is added to the kept Price, giving two ascending levels. At price 10 alpha now comes
  // before echo, so the Ids start with 1, 5 instead of 5, 1.
  ASSERT_EQ(Call(Command49, 49, {v(TableParam(table_, kQName))}), 0);
  EXPECT_EQ(state->sortLevels.size(), 2u);
  // Levels are kept for one call; the one after this would start afresh.
  EXPECT_EQ(state->sortLevelsKept, 0);
  EXPECT_EQ(SelectedIds(), (std::vector<SInt32>{1, 5, 2, 3, 4}));
}

TEST_F(QueryCommandsTest, OrderByErrors) {
  QuerySlots v;
  std::vector<CommandSlot> many;
  // The <= makes one field more than the limit. Repeating the same field is accepted, so the
  // number of levels is what fails.
  for (SInt32 i = 0; i <= kMaxSortLevels; ++i) many.push_back(v(TableParam(table_, kQId)));
  const std::vector<SInt32> before = engine_.Selected(table_);
  struct Case {
    const char* what;
    std::vector<CommandSlot> slots;
    SInt16 error;
  } cases[] = {
      {"31 fields", many, kErrTooManySortLevels},
      {"a text field", {v(TableParam(table_, kQMemo))}, kErrUnsortableField},
      {"no field and no default table", {}, kErrNoDefaultTable},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Call(Command49, 49, c.slots), c.error);
    // The errors come before any sort is run, so the order must not have changed.
    EXPECT_EQ(engine_.Selected(table_), before);
  }
}

// 300 with a formula level (Price + Id) in both directions; 296 only shows
// the sort alert.
TEST_F(QueryCommandsTest, OrderByFormulaAndTheSortDialog) {
  SetSortFormulaHook(QueryRealKeyHook);
  // Price + Id: 44, 11, 33, 22, 15.
  struct Case {
    UInt8 direction;
    std::vector<SInt32> ids;
  } cases[] = {
      {kQGreater, {1, 5, 2, 3, 4}},
      {kQLess, {4, 3, 2, 5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.direction));
    language::test::LineBuilder code;
    // Formula, separator and direction lie in one tokenized line, which Command296 has to split
    // itself.
    code.Field(table_, kQPrice).Op(0).Field(table_, kQId).Sep().Op(c.direction).Close();
    Handle h = code.Take();
    QuerySlots v;
    ASSERT_EQ(Call(Command296, 300, {v(TableParam(table_)), h, nullptr, nullptr}), 0);
    EXPECT_EQ(SelectedIds(), c.ids);
    // The direction must change the formula's level and not add a second one.
    ASSERT_EQ(GetTableState(table_)->sortLevels.size(), 1u);
    EXPECT_NE(GetTableState(table_)->sortLevels[0].formula, nullptr);
    DisposeHandle(h);
  }

  // Static, so that the hook's lambda can reach it without a capture. It is cleared because a
  // static keeps its content if the case runs again in the same process.
  static std::vector<SInt16> shown;
  shown.clear();
  SetSortAlertHook([](SInt16 item) { shown.push_back(item); });
  const std::vector<SInt32> before = SelectedIds();
  QuerySlots v;
  ASSERT_EQ(Call(Command296, 296, {v(TableParam(table_, kQName))}), 0);
  SetSortAlertHook(nullptr);
  EXPECT_EQ(shown, (std::vector<SInt16>{3}));
  // The interactive sort ends at the alert, so the order from the last formula sort is still
  // there.
  EXPECT_EQ(SelectedIds(), before);
}

// 170 sorts through the field's index, in either direction; a field
// without one leaves the selection and OK 0.
TEST_F(QueryCommandsTest, OrderByIndex) {
  QuerySlots v;
  struct Case {
    const char* what;
    std::vector<CommandSlot> slots;
    SInt32 ok;
    std::vector<SInt32> ids;  // empty: the selection as it was
  } cases[] = {
      {"ascending", {v(TableParam(table_, kQName))}, 1, {1, 2, 3, 4, 5}},
      {"descending", {v(TableParam(table_, kQName)), v(OperatorParam(kQLess))}, 1, {5, 4, 3, 2, 1}},
      {"no index", {v(TableParam(table_, kQId))}, 0, {}},
      {"a text field", {v(TableParam(table_, kQMemo))}, 0, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from record order, so a sorted result cannot be left over from the case
    // before.
    SelectAllRecords(table_);
    const std::vector<SInt32> before = SelectedIds();
    // A value the command never sets, so both 0 and 1 must really have been written by it.
    Put("OK", MakeLongint(7));
    ASSERT_EQ(Call(Command170, 170, c.slots), 0);
    // An empty list stands for "unchanged", as the command must leave the selection alone when the
    // field has no usable index.
    EXPECT_EQ(SelectedIds(), c.ids.empty() ? before : c.ids);
    const LangValue ok = Get("OK");
    EXPECT_EQ(ok.type == kLongintType ? ok.longint : SInt32(ok.real), c.ok);
    // The current record is checked after a sort only; a refused field returns before any record
    // is shown.
    if (c.ok == 1) {
      EXPECT_EQ(GetTableState(table_)->position, 0);
      EXPECT_EQ(CurrentId(), c.ids[0]);
    }
  }
}

}  // namespace
}  // namespace language::commands
