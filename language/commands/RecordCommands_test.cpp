#include "language/commands/RecordCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/DateTimeText.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/LanguageCommands.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodFrame.h"
#include "language/core/RecordDeletion.h"
#include "language/core/ResetForTests.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

using namespace recordtest;

namespace language::commands {
namespace {

using language::test::OperatorParam;
using language::test::TableParam;
using language::test::VariableParam;

const UInt8 kLockedSetName[] = "\x09LockedSet";
constexpr SInt32 kBefore = kBeforeFirstRecord;
constexpr SInt32 kNone = kNoCurrentRecord;

// Two tables of the six-field kind in a real data file: table 1 with five
// stored records (ids 10 to 50, records 0 to 4), all selected, none
// current; table 2 with two (records 0 and 1), none selected. The running
// code is process 1 with a context, a method frame and variables of its
// own; process 2 may take locks. Routines are run by number, with the
// dispatcher's constants.
class RecordCommandsTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    shell::Scheduler().noSliceYield = 1;
    LangHooks().yieldIfSliceExpired = [] {};
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    Handle tableList = NewHandleClear(kStructurePrefsHeaderSize + kTableListEntrySize * 40);
    AddPseudoResource(tableList, 'PRQ7', 0);
    process_.mayInteract = 0;
    platform::gProcessGlobals.processContext = &process_;
    SetProcessVariableTable(new VQ7Variables);
    CurrentMethodFrame() = &frame_;
    InstallRecordDeletion();
    RegisterLanguageCommands();
    table_ = AddTable(SixFieldTable(0));
    for (SInt32 id : {10, 20, 30, 40, 50}) Save(table_, id);
    other_ = AddTable(SixFieldTable(0));
    for (SInt32 id : {60, 70}) Save(other_, id);
    UnloadCurrentRecord(table_);
    UnloadCurrentRecord(other_);
    Select(table_, {0, 1, 2, 3, 4});
    State().position = kBefore;
    shell::LanguageErrorCode() = 0;
  }
  void TearDown() override {
    IgnoreError(CancelTransaction(), "a test may leave its transaction open");
    RemoveTransactionLayer();
    engine_txn::ResetForTests();
    running_ = 2;
    ReleaseProcessRecordLocks(0, 2);
    running_ = 1;
    CommitEngineStep();
    engine_records::ResetForTests();
    engine_btree::ResetForTests();
    commands::ResetForTests();
    language::ResetForTests();
    if (VQ7Variables* t = ProcessVariableTable()) t->Release();
    SetProcessVariableTable(nullptr);
    platform::gProcessGlobals.processContext = nullptr;
    CurrentMethodFrame() = nullptr;
    shell::LanguageErrorCode() = 0;
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    SetPseudoResVolume(nullptr);
    engine_structure::ResetForTests();
    SelectionTest::TearDown();
    shell::Scheduler() = shell::SchedulerState{};
  }

  void Save(SInt16 table, SInt32 id) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table), noErr);
    FieldValue v;
    v.longValue = id;
    ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(table),
                                  *GetTableState(table)->record, 2, v),
              noErr);
    ASSERT_EQ(SaveNewRecord(table), noErr);
  }
  void Select(SInt16 table, std::vector<SInt32> records) {
    ASSERT_EQ(SelectionFromList(table, records.data(), SInt32(records.size())), noErr);
  }
  TableState& State(SInt16 table = 0) { return *GetTableState(table == 0 ? table_ : table); }
  SInt32 Id() {
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(*OpenTableStructures().Structure(table_), *State().record, 2, &v),
              noErr);
    return v.longValue;
  }

  // Runs command `number` with the parameters given (slots the case owns)
  // and answers the language error it left; the result lands in result_.
  SInt16 Call(SInt16 number, std::vector<CommandSlot> slots = {}) {
    shell::LanguageErrorCode() = 0;
    DisposeValue(&result_);
    result_ = LangValue{};
    slots_ = std::move(slots);
    return test::CallRegisteredRoutine(number, slots_, &result_, &frame_);
  }
  SInt16 CallOn(SInt16 number, SInt16 table) {
    tableParam_ = TableParam(table);
    return Call(number, {&tableParam_});
  }
  SInt16 CallWithNumber(SInt16 number, SInt32 n) {
    number_ = language::test::MakeLongint(n);
    return Call(number, {&number_});
  }
  bool Boolean() {
    EXPECT_EQ(result_.type, kBooleanType);
    return result_.boolean != 0;
  }
  double Number() {
    EXPECT_TRUE(result_.type == kRealType || result_.type == kLongintType) << int(result_.type);
    return result_.type == kRealType ? result_.real : result_.longint;
  }
  bool LockedBy2(SInt16 table, SInt32 record) {
    running_ = 2;
    const bool locked = LockRecordForProcess(table, record);
    running_ = 1;
    return locked;
  }

  SInt16 table_ = 0;
  SInt16 other_ = 0;
  MemoryPseudoResVolume volume_;
  shell::taskuser process_;
  MethodFrame frame_;
  LangValue result_;
  LangValue number_;
  CommandParam tableParam_;
  std::vector<CommandSlot> slots_;
};

// --- Navigation.

// Walks through the selection: the ends leave no record current instead of
// wrapping, and the position marks where the walk stands.
TEST_F(RecordCommandsTest, WalkingTheSelectionStopsAtBothEnds) {
  struct Step {
    SInt16 command;
    SInt32 position;
    SInt32 record;
  };
  struct Case {
    const char* what;
    std::vector<SInt32> selection;
    std::vector<Step> steps;
  } cases[] = {
      {"next on an empty selection", {}, {{51, 0, kNone}, {51, 0, kNone}}},
      {"last on an empty selection", {}, {{200, 0, kNone}, {50, 0, kNone}}},
      {"previous at the first, then next",
       {3, 1, 4},
       {{50, 0, 3}, {110, kBefore, kNone}, {51, 0, 3}, {51, 1, 1}}},
      {"next past the last stays there",
       {3, 1, 4},
       {{200, 2, 4}, {51, 3, kNone}, {51, 3, kNone}, {110, 2, 4}}},
      {"from before the first", {2, 0}, {{51, 0, 2}, {110, kBefore, kNone}, {110, kBefore, kNone}}},
      // The mark itself is below the first: a step back from it stays there,
      // so that the next step forward finds the first record again.
      {"back from before the first", {2, 0}, {{110, kBefore, kNone}, {51, 0, 2}}},
      {"load again at the position", {2, 0}, {{200, 1, 0}, {212, 1, kNone}, {52, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(table_, c.selection);
    UnloadCurrentRecord(table_);
    State().position = kBefore;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.command);
      ASSERT_EQ(CallOn(s.command, table_), 0);
      EXPECT_EQ(State().position, s.position);
      EXPECT_EQ(State().currentRecord, s.record);
      EXPECT_EQ(State().loaded != 0, s.record != kNone);
    }
    EXPECT_EQ(State().selectionCount, SInt32(c.selection.size())) << "the selection stays";
  }
}

// The table of Command47: a table reference, then the asterisk; the
// asterisk alone names none; the default table, or table 1 with the
// asterisk; else error 5 and nothing done.
TEST_F(RecordCommandsTest, TheCommandsTableComesFromTheReferenceTheDefaultOrTheAsterisk) {
  CommandParam first = TableParam(other_);
  CommandParam star = OperatorParam(3);
  struct Case {
    const char* what;
    std::vector<CommandSlot> slots;
    SInt16 defaultTable;
    SInt16 error;
    bool firstReadOnly;
    bool otherReadOnly;
  } cases[] = {
      {"a table", {&first}, 0, 0, false, true},
      {"the default table", {}, 1, 0, true, false},
      {"no table at all", {}, 0, kErrNoDefaultTable, false, false},
      // The asterisk reaches every table, whichever the command's own is.
      {"the asterisk alone, no default table", {&star}, 0, 0, true, true},
      {"a table and the asterisk", {&first, &star}, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    process_.defaultTable = c.defaultTable;
    State(table_).readOnlyTable = State(other_).readOnlyTable = 0;
    EXPECT_EQ(Call(145, c.slots), c.error);
    EXPECT_EQ(State(table_).readOnlyTable != 0, c.firstReadOnly);
    EXPECT_EQ(State(other_).readOnlyTable != 0, c.otherReadOnly);
    EXPECT_EQ(Call(362, {&first}), 0);
    EXPECT_EQ(Boolean(), c.otherReadOnly) << "362 reads the flag";
    State(table_).readOnlyTable = State(other_).readOnlyTable = 1;
    EXPECT_EQ(Call(146, c.slots), c.error);
    EXPECT_EQ(State(table_).readOnlyTable != 0, !c.firstReadOnly);
    EXPECT_EQ(State(other_).readOnlyTable != 0, !c.otherReadOnly);
  }
  process_.defaultTable = 0;
  ASSERT_EQ(Call(50), kErrNoDefaultTable);
  EXPECT_FALSE(State().loaded) << "without a table nothing moves";
  EXPECT_EQ(Call(50, {&star}), 0);
  EXPECT_EQ(State().currentRecord, 0) << "the asterisk alone serves table 1";
}

// Deleting one record: the loaded one, else the one at the position (the
// selection then empty); deleting the selection leaves the records another
// process holds in "LockedSet".
TEST_F(RecordCommandsTest, DeletingTakesTheLoadedRecordOrTheOneAtThePosition) {
  ASSERT_EQ(CallOn(50, table_), 0);
  ASSERT_EQ(CallOn(51, table_), 0);  // record 1 loaded
  ASSERT_EQ(CallOn(58, table_), 0);
  EXPECT_FALSE(State().loaded);
  EXPECT_EQ(CountTableRecords(table_), 4);
  EXPECT_EQ(GetRecordAddress(1, table_), -1);
  EXPECT_EQ(State().selectionCount, 5) << "the selection is the caller's to mend";

  Select(table_, {0, 2, 3});
  State().position = 1;
  ASSERT_EQ(CallOn(58, table_), 0);
  EXPECT_EQ(GetRecordAddress(2, table_), -1);
  EXPECT_EQ(State().selectionCount, 0);
  EXPECT_EQ(State().position, 0);

  Select(table_, {0, 3, 4});
  ASSERT_TRUE(LockedBy2(table_, 3));
  ASSERT_EQ(CallOn(66, table_), 0);
  EXPECT_EQ(CountTableRecords(table_), 1);
  EXPECT_NE(GetRecordAddress(3, table_), -1);
  EXPECT_TRUE(IsRecordInNamedSet(kLockedSetName, 3));
  EXPECT_FALSE(IsRecordInNamedSet(kLockedSetName, 0));
}

// Duplicate: the loaded record becomes a new one holding the same values,
// its lock released and its change marks cleared; saving stores a new
// record beside the old one. Without a loaded record nothing happens.
TEST_F(RecordCommandsTest, DuplicatingMakesTheLoadedRecordANewOneWithItsValues) {
  ASSERT_EQ(CallOn(225, table_), 0);
  EXPECT_EQ(State().currentRecord, kNone);
  EXPECT_FALSE(State().modified);

  Select(table_, {2});
  ASSERT_EQ(CallOn(50, table_), 0);
  ASSERT_EQ(State().currentRecord, 2);
  ASSERT_FALSE(LockedBy2(table_, 2)) << "the record is this process's";
  MarkFieldChanged(*State().record, 3);
  ASSERT_EQ(CallOn(225, table_), 0);
  EXPECT_EQ(State().currentRecord, kNewCurrentRecord);
  EXPECT_TRUE(State().modified);
  EXPECT_FALSE(State().locked);
  EXPECT_FALSE(IsFieldChanged(*State().record, 3));
  EXPECT_TRUE(LockedBy2(table_, 2)) << "the original's lock is gone";
  ASSERT_EQ(CallOn(668, table_), 0);
  EXPECT_TRUE(Boolean()) << "a new record";

  ASSERT_EQ(CallOn(53, table_), 0);
  EXPECT_EQ(CountTableRecords(table_), 6);
  EXPECT_EQ(State().currentRecord, 5);
  EXPECT_EQ(Id(), 30);
  EXPECT_EQ(State().selectionCount, 1);
  EXPECT_EQ(GetSelectedRecordNumber(0, table_), 5);
}

TEST_F(RecordCommandsTest, PushingNeedsALoadedRecordAndPoppingBringsItBack) {
  EXPECT_EQ(CallOn(176, table_), kErrPushWithoutRecord);
  ASSERT_EQ(CallOn(50, table_), 0);
  ASSERT_EQ(CallOn(176, table_), 0);
  ASSERT_EQ(CallOn(200, table_), 0);
  ASSERT_EQ(State().currentRecord, 4);
  ASSERT_EQ(CallOn(177, table_), 0);
  EXPECT_EQ(State().currentRecord, 0);
  EXPECT_EQ(Id(), 10);
}

// The selection of the current record alone, or none.
TEST_F(RecordCommandsTest, OnlyTheCurrentRecordStaysSelected) {
  ASSERT_EQ(CallOn(200, table_), 0);
  ASSERT_EQ(CallOn(189, table_), 0);
  EXPECT_EQ(Selected(table_), std::vector<SInt32>{4});
  EXPECT_EQ(State().position, 0);
  ASSERT_EQ(CallOn(68, table_), 0);
  ASSERT_EQ(CallOn(189, table_), 0);
  EXPECT_EQ(State().selectionCount, 0) << "a new record is not selectable";
}

// 351 keeps the first n records, the first current; n of 0 or less
// empties and unloads; without a table it raises 1.
TEST_F(RecordCommandsTest, CuttingTheSelectionKeepsTheFirstRecords) {
  CommandParam table = TableParam(table_);
  struct Case {
    SInt32 n;
    std::vector<SInt32> kept;
    SInt32 current;
  } cases[] = {{2, {0, 1}, 0}, {9, {0, 1, 2, 3, 4}, 0}, {0, {}, kNone}, {-3, {}, kNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Select(table_, {0, 1, 2, 3, 4});
    ASSERT_EQ(CallOn(200, table_), 0);
    number_ = language::test::MakeLongint(c.n);
    ASSERT_EQ(Call(351, {&table, &number_}), 0);
    EXPECT_EQ(Selected(table_), c.kept);
    EXPECT_EQ(State().position, 0);
    EXPECT_EQ(State().currentRecord, c.current);
  }
  EXPECT_EQ(CallWithNumber(351, 1), kErrNoTable);
  EXPECT_EQ(State().selectionCount, 0) << "nothing changed";
}

// 242 goes to a record by number: any number of the table's, or in a
// transaction one of its own up to 18,000,000 + its count; anything else
// raises 22 with -10503, the record left unloaded. A deleted record
// empties the selection.
TEST_F(RecordCommandsTest, GoingToARecordNumberChecksTheRange) {
  ASSERT_TRUE(DeleteRecord(table_, 1, true, true));
  CommandParam table = TableParam(table_);
  struct Case {
    SInt32 d;
    SInt16 error;
    SInt32 current;
    std::vector<SInt32> selection;
  } cases[] = {
      {4, 0, 4, {4}},
      {0, 0, 0, {0}},
      {1, 0, kNone, {}},  // deleted
      {5, kErrRecordNumberRange, kNone, {0, 2}},
      {-1, kErrRecordNumberRange, kNone, {0, 2}},
      {kFirstTransactionRecord, kErrRecordNumberRange, kNone, {0, 2}},
  };
  // The report's first line is STR# 91 item 22, naming the table and d.
  struct FirstLines : language::test::ErrorFirstLines {
    FirstLines() { Start(30); }
    ~FirstLines() { Stop(); }
  } firstLines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    Select(table_, {0, 2});
    ASSERT_EQ(CallOn(50, table_), 0);
    number_ = language::test::MakeLongint(c.d);
    firstLines.shown.clear();
    EXPECT_EQ(Call(242, {&table, &number_}), c.error);
    EXPECT_EQ(firstLines.shown,
              c.error != 0 ? std::vector<std::string>{"91.22"} : std::vector<std::string>{});
    EXPECT_EQ(State().currentRecord, c.current);
    EXPECT_EQ(Selected(table_), c.selection);
  }

  InstallTransactionLayer();
  ASSERT_EQ(StartTransaction(), noErr);
  Save(table_, 99);
  ASSERT_EQ(CountTransactionNewRecords(table_), 1);
  number_ = language::test::MakeLongint(kFirstTransactionRecord);
  ASSERT_EQ(Call(242, {&table, &number_}), 0);
  EXPECT_EQ(Id(), 99);
  EXPECT_EQ(Selected(table_), std::vector<SInt32>{kFirstTransactionRecord});
  number_ = language::test::MakeLongint(kFirstTransactionRecord + 1);
  EXPECT_EQ(Call(242, {&table, &number_}), 0) << "the count itself is still taken";
  number_ = language::test::MakeLongint(kFirstTransactionRecord + 2);
  EXPECT_EQ(Call(242, {&table, &number_}), kErrRecordNumberRange);
}

// 245 goes to the d-th record of the selection: 0 before everything, a
// number outside it loads the record at the unchanged position again.
TEST_F(RecordCommandsTest, GoingToASelectedRecordKeepsThePositionForANumberOutside) {
  Select(table_, {4, 3, 2});
  process_.defaultTable = table_;
  struct Case {
    SInt32 d;
    SInt32 position;
    SInt32 current;
  } cases[] = {{2, 1, 3}, {9, 1, 3}, {3, 2, 2}, {0, -1, kNone}, {-2, -1, kNone}, {1, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    ASSERT_EQ(CallWithNumber(245, c.d), 0);
    EXPECT_EQ(State().position, c.position);
    EXPECT_EQ(State().currentRecord, c.current);
    ASSERT_EQ(Call(246), 0);
    EXPECT_EQ(Number(), c.position + 1);
  }
  process_.defaultTable = 0;
  EXPECT_EQ(CallWithNumber(245, 1), kErrNoDefaultTable);
}

// --- Record and selection state.

TEST_F(RecordCommandsTest, TheEndsOfTheSelectionAndThePositionAsTheMethodSeesThem) {
  struct Case {
    const char* what;
    std::vector<SInt32> selection;
    SInt32 position;
    bool after;    // 36
    bool before;   // 198
    SInt32 shown;  // 246
  } cases[] = {
      {"the fifth of five", {0, 1, 2, 3, 4}, 4, false, false, 5},
      {"one past the fifth", {0, 1, 2, 3, 4}, 5, true, false, 6},
      {"before the first", {0, 1, 2, 3, 4}, kBefore, false, true, 0},
      {"the first", {0, 1, 2, 3, 4}, 0, false, false, 1},
      {"empty", {}, 0, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(table_, c.selection);
    State().position = c.position;
    ASSERT_EQ(CallOn(36, table_), 0);
    EXPECT_EQ(Boolean(), c.after);
    ASSERT_EQ(CallOn(198, table_), 0);
    EXPECT_EQ(Boolean(), c.before);
    ASSERT_EQ(CallOn(246, table_), 0);
    EXPECT_EQ(Number(), c.shown);
    ASSERT_EQ(CallOn(76, table_), 0);
    EXPECT_EQ(Number(), double(c.selection.size()));
  }
}

// Without a table and without a default table the commands raise 5 and
// answer 0 or false, or leave their result; 668 and 669 answer false
// quietly.
TEST_F(RecordCommandsTest, WithoutATableTheStateCommandsAnswerNothing) {
  process_.defaultTable = 0;
  struct Case {
    SInt16 command;
    SInt16 error;
    UInt8 type;  // the result's type afterwards (5: left as it was)
  } cases[] = {
      {36, kErrNoDefaultTable, kBooleanType},
      {198, kErrNoDefaultTable, kBooleanType},
      {147, kErrNoDefaultTable, kBooleanType},
      {314, kErrNoDefaultTable, kBooleanType},
      {362, kErrNoDefaultTable, kBooleanType},
      {76, kErrNoDefaultTable, kLongintType},
      {83, kErrNoDefaultTable, kLongintType},
      {243, kErrNoDefaultTable, kUndefinedType},
      {244, kErrNoDefaultTable, kUndefinedType},
      {246, kErrNoDefaultTable, kUndefinedType},
      {668, 0, kBooleanType},
      {669, 0, kBooleanType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    result_ = language::test::MakeLongint(7);
    shell::LanguageErrorCode() = 0;
    slots_.clear();
    CommandArgs args;
    args.command = c.command;
    args.result = &result_;
    args.frame = &frame_;
    RegisteredCommandRoutine(c.command)(&args, CommandConstantsOf(c.command));
    EXPECT_EQ(shell::LanguageErrorCode(), c.error);
    if (c.type == kUndefinedType) {
      EXPECT_EQ(result_.longint, 7) << "left as it was";
    } else if (c.type == kBooleanType) {
      EXPECT_TRUE(result_.type == kBooleanType && result_.boolean == 0);
    } else {
      EXPECT_EQ(result_.longint, 0);
    }
  }
}

// 83 counts the table's records with the running transaction's changes.
TEST_F(RecordCommandsTest, RecordsInTableCountWhatTheTransactionDid) {
  ASSERT_EQ(CallOn(83, table_), 0);
  EXPECT_EQ(Number(), 5);
  InstallTransactionLayer();
  ASSERT_EQ(StartTransaction(), noErr);
  Save(table_, 60);
  Save(table_, 70);
  ASSERT_EQ(CallOn(83, table_), 0);
  EXPECT_EQ(Number(), 7);
  ASSERT_TRUE(DeleteRecord(table_, 0, true, true));
  ASSERT_EQ(CallOn(83, table_), 0);
  EXPECT_EQ(Number(), 6) << "a record the transaction deleted is not counted";
  ASSERT_EQ(CancelTransaction(), noErr);
  ASSERT_EQ(CallOn(83, table_), 0);
  EXPECT_EQ(Number(), 5);
}

// 243, 668, 669 and 147 on the current record; 244 takes the sequence
// number once per record, and with the peek flag only reads the counter.
TEST_F(RecordCommandsTest, TheCurrentRecordsNumbersAndStates) {
  ASSERT_EQ(CallOn(669, table_), 0);
  EXPECT_FALSE(Boolean());
  ASSERT_EQ(CallOn(68, table_), 0);
  ASSERT_EQ(CallOn(243, table_), 0);
  EXPECT_EQ(Number(), kNewCurrentRecord);
  ASSERT_EQ(CallOn(669, table_), 0);
  EXPECT_TRUE(Boolean());

  const SInt32 counter = GetNextSequenceNumber(table_);
  ASSERT_EQ(CallOn(244, table_), 0);
  EXPECT_EQ(Number(), counter + 1);
  ASSERT_EQ(CallOn(244, table_), 0);
  EXPECT_EQ(Number(), counter + 1) << "the same record, the same number";
  EXPECT_EQ(GetNextSequenceNumber(table_), counter + 1) << "the counter advanced once";

  ASSERT_EQ(CallOn(68, table_), 0);
  State().sequenceTaken = State().sequenceReserved = 0;
  State().sequencePeek = 1;
  ASSERT_EQ(CallOn(244, table_), 0);
  EXPECT_EQ(Number(), counter + 2);
  EXPECT_EQ(GetNextSequenceNumber(table_), counter + 1) << "a peek does not advance";
  State().sequencePeek = 0;

  Select(table_, {3});
  ASSERT_TRUE(LockedBy2(table_, 3));
  ASSERT_EQ(CallOn(50, table_), 0);
  ASSERT_EQ(CallOn(243, table_), 0);
  EXPECT_EQ(Number(), 3);
  ASSERT_EQ(CallOn(147, table_), 0);
  EXPECT_TRUE(Boolean()) << "another process holds it";
  ASSERT_EQ(CallOn(668, table_), 0);
  EXPECT_FALSE(Boolean());
}

// 662 with the marker releases this process's locks in every table: a
// second process can then lock the records, and the loaded records turn
// read-only so that saving them cannot overwrite that process's changes.
TEST_F(RecordCommandsTest, ReleasingLocksFreesEveryTableForAnotherProcess) {
  ASSERT_EQ(CallOn(50, table_), 0);
  Select(other_, {1});
  ASSERT_EQ(CallOn(50, other_), 0);
  ASSERT_FALSE(LockedBy2(table_, 0));
  ASSERT_FALSE(LockedBy2(other_, 1));

  ASSERT_EQ(CallOn(662, other_), 0);
  EXPECT_FALSE(LockedBy2(table_, 0)) << "only the table named";
  EXPECT_TRUE(LockedBy2(other_, 1));
  EXPECT_TRUE(State(other_).lockedElsewhere);

  CommandParam star = OperatorParam(3);
  ASSERT_EQ(Call(662, {&star}), 0);
  EXPECT_TRUE(LockedBy2(table_, 0));
  EXPECT_TRUE(State(table_).lockedElsewhere);
  MarkFieldChanged(*State().record, 2);
  State().modified = 1;
  EXPECT_NE(SaveExistingRecord(table_), noErr) << "no save without the lock";

  process_.defaultTable = 0;
  EXPECT_EQ(Call(662), 0) << "no table: nothing released, no error";
}

// 399 reads the trigger stack; a level outside it writes nothing.
TEST_F(RecordCommandsTest, TriggerLevelsAreReadFromTheStack) {
  auto& stack = GetEngineProcessGlobals().triggerStack;
  stack.push_back({3, table_, kTriggerSaving});
  stack.push_back({kNewCurrentRecord, other_, kTriggerSavingNew});
  CommandParam event = VariableParam("event");
  CommandParam table = VariableParam("table");
  CommandParam record = VariableParam("record");
  struct Case {
    SInt32 level;
    SInt32 event, table, record;
  } cases[] = {
      {1, kTriggerSaving, table_, 3},
      {2, kTriggerSavingNew, other_, kNewCurrentRecord},
      {0, -7, -7, -7},
      {3, -7, -7, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    for (const char* name : {"event", "table", "record"})
      language::test::PutVariable(name, language::test::MakeLongint(-7));
    number_ = language::test::MakeLongint(c.level);
    ASSERT_EQ(Call(399, {&number_, &event, &table, &record}), 0);
    EXPECT_EQ(language::test::GetVariable("event").longint, c.event);
    EXPECT_EQ(language::test::GetVariable("table").longint, c.table);
    EXPECT_EQ(language::test::GetVariable("record").longint, c.record);
  }
  stack.clear();
}

// 716: a write that failed on any segment at opening.
TEST_F(RecordCommandsTest, TheDataFilesWriteFailureIsAnyOfItsSegments) {
  ASSERT_EQ(Call(716), 0);
  EXPECT_FALSE(Boolean());
  DataSegmentForUpdate(1)->errorMark = true;
  ASSERT_EQ(Call(716), 0);
  EXPECT_TRUE(Boolean());
  DataSegmentForUpdate(1)->errorMark = false;
}

// The event commands compare the running method's event.
TEST_F(RecordCommandsTest, EventCommandsCompareTheMethodsEvent) {
  struct Case {
    SInt16 command;
    std::vector<UInt8> events;  // the events answering true, of 0 to 30
  } cases[] = {
      {29, {1, 8, 9}}, {30, {2, 4, 8, 9, 13, 14, 15, 18, 19, 20, 22, 23, 25, 26}},
      {31, {3}},       {112, {5}},
      {113, {6}},      {191, {7}},
      {328, {10}},     {346, {11}},
      {347, {12}},
  };
  for (const Case& c : cases) {
    for (UInt8 event = 0; event <= 30; ++event) {
      SCOPED_TRACE(std::to_string(c.command) + " event " + std::to_string(event));
      const bool expected = std::find(c.events.begin(), c.events.end(), event) != c.events.end();
      EXPECT_EQ(EventCommandAnswer(c.command, event, false), expected);
    }
  }
  EXPECT_TRUE(EventCommandAnswer(29, 23, true)) << "a form run for a browser";
  frame_.formEvent = 9;
  ASSERT_EQ(Call(29), 0);
  EXPECT_TRUE(Boolean());
  ASSERT_EQ(Call(31), 0);
  EXPECT_FALSE(Boolean());
}

// A field's value before the change: the stored one for a changed record,
// the empty one while the record is being created; by the field's type.
TEST_F(RecordCommandsTest, TheOldValueIsTheStoredOneByTheFieldsType) {
  const SInt16 every = AddTable(EveryTypeTable(0));
  const TableStructure& s = *OpenTableStructures().Structure(every);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, every), noErr);
  RecordBuffer* r = GetTableState(every)->record;
  FieldValue v;
  std::copy_n("\6Bertha", 7, v.alpha);
  v.word = 1;
  ASSERT_EQ(SetRecordFieldValue(s, *r, kAlpha, v), noErr);
  ASSERT_EQ(SetRecordFieldValue(s, *r, kBoolean, v), noErr);
  v.real = 2.5;
  ASSERT_EQ(SetRecordFieldValue(s, *r, kReal, v), noErr);
  ASSERT_EQ(SaveNewRecord(every), noErr);
  r = GetTableState(every)->record;
  std::copy_n("\4Carl", 5, v.alpha);
  v.word = 0;
  ASSERT_EQ(SetRecordFieldValue(s, *r, kAlpha, v), noErr);
  ASSERT_EQ(SetRecordFieldValue(s, *r, kBoolean, v), noErr);

  DateRecord nullDate;
  TextToDate(reinterpret_cast<ConstStr255Param>("\x08"
                                                "0/0/0000"),
             &nullDate);
  CommandParam field;
  auto old = [&](SInt16 n) {
    field = TableParam(every, n);
    EXPECT_EQ(Call(35, {&field}), 0);
    return result_;
  };
  LangValue name = old(kAlpha);
  EXPECT_EQ(name.type, kFixedStringType);
  EXPECT_EQ(name.declaredLength, 20);
  EXPECT_EQ(language::test::Str(name.string), "Bertha");
  EXPECT_EQ(old(kBoolean).type, kBooleanType);
  EXPECT_EQ(old(kBoolean).boolean, 1) << "the stored true, not the new false";
  EXPECT_EQ(old(kReal).real, 2.5);
  EXPECT_EQ(old(kDate).type, kDateType);
  EXPECT_EQ(old(kDate).date, nullDate);
  for (SInt16 n : {kText, kPicture, kBlob, kLines}) EXPECT_EQ(old(n).type, kUndefinedType) << n;
  EXPECT_EQ(old(kInteger).type, kLongintType);
  EXPECT_EQ(old(kTime).type, kTimeType);
  field = TableParam(every, kAlpha);
  ASSERT_EQ(Call(32, {&field}), 0);
  EXPECT_TRUE(Boolean()) << "32 reads the change mark";
  field = TableParam(every, kReal);
  ASSERT_EQ(Call(32, {&field}), 0);
  EXPECT_FALSE(Boolean());

  // While the record is being saved new, every old value is empty.
  GetEngineProcessGlobals().triggerStack.push_back({kNewCurrentRecord, every, kTriggerSavingNew});
  name = old(kAlpha);
  EXPECT_EQ(name.type, kFixedStringType);
  EXPECT_EQ(name.declaredLength, 20);
  EXPECT_EQ(name.string[0], 0);
  EXPECT_EQ(old(kBoolean).boolean, 0);
  GetEngineProcessGlobals().triggerStack.clear();
  UnloadCurrentRecord(every);
}

// 7 counts the current record's subrecords of a subtable field.
TEST_F(RecordCommandsTest, SubrecordsAreCountedOnlyForASubtableField) {
  const SInt16 every = AddTable(EveryTypeTable(0));
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, every), noErr);
  CommandParam field = TableParam(every, kLines);
  ASSERT_EQ(Call(7, {&field}), 0);
  EXPECT_EQ(Number(), 0);
  ASSERT_NE(AddSubrecord(*GetTableState(every)->record, kLines), nullptr);
  ASSERT_NE(AddSubrecord(*GetTableState(every)->record, kLines), nullptr);
  ASSERT_EQ(Call(7, {&field}), 0);
  EXPECT_EQ(Number(), 2);
  field = TableParam(every, kAlpha);
  EXPECT_EQ(Call(7, {&field}), kErrNotSubtableField);
  EXPECT_EQ(CallWithNumber(7, 3), 0);
  EXPECT_EQ(Number(), 0) << "not a field";
  UnloadCurrentRecord(every);
}

}  // namespace
}  // namespace language::commands
