/*
 * Exercises record and selection deletion, select-all and lookup by indexed value on small
 * in-memory tables, and checks which records remain, which error is left and which triggers ran.
 * The trigger is a stored two-line method: its first command reaches LookInsideTrigger, which
 * records a TriggerVisit in gVisits and then runs gInsideTrigger; its second answers a scripted
 * value, where 0 lets the deletion go on. The fixture's helpers act on table_, so a test that
 * wants a fresh table assigns table_ first and then saves, selects and sets triggers. The language
 * error code is shared state that a deletion both reads and writes, so tests clear it between
 * steps.
 */
#include "language/core/RecordDeletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgressTestSupport.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/CommandParams.h"
#include "language/core/CommandStandIns.h"
#include "language/core/InlineCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodResources.h"
#include "language/core/ResetForTests.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessControl.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

using namespace recordtest;

namespace language {
namespace {

// A length-prefixed name: the first byte is 9, for the nine letters that follow. The hex escape
// ends before the L because L is no hex digit; a name starting with A to F would be swallowed into
// the escape.
const UInt8 kLockedSetName[] = "\x09LockedSet";
constexpr SInt16 kErrAlreadyDeletingFrom = -9985;

// The commands a trigger method of these tests calls: one that lets the
// test look around (and act) inside the trigger, one whose scripted value
// the trigger answers.
enum : SInt16 {
  kTriggerLooksCommand = 9301,
  kTriggerAnswerCommand = 9302,
};
// The debug log test expects this id spelled out as "meth 700", so the two change together.
constexpr SInt16 kTriggerMethodId = 700;

// What a trigger saw while it ran.
struct TriggerVisit {
  SInt16 event = 0;
  SInt16 depth = 0;
  SInt16 nesting = 0;
  // Read from the table on top of the trigger stack; it stays 0 when that stack is empty.
  SInt32 workWord = 0;
  SInt32 markers[2] = {};
  SInt32 exclusiveDepth = 0;
  SInt16 guardDepth = 0;
  SInt16 commandEvent = 0;  // the inline commands' view: 369 and 398
  SInt16 commandDepth = 0;
};
// In order of entry: a visit is stored before gInsideTrigger runs, so an outer trigger comes
// before the one nested in it.
std::vector<TriggerVisit> gVisits;
// May capture a test's locals by reference, so it has to be emptied before those go out of scope
// or are no longer wanted; SetUp and TearDown both clear it.
std::function<void()> gInsideTrigger;
// Counted up and down by the guarded section hooks that SetUp installs; back at 0 means that begin
// and end were paired.
SInt16 gGuardDepth = 0;

// What inline command `number` answers as a function.
SInt16 InlineCommandAnswer(SInt16 number) {
  // Starts at -1 so that a command which leaves its result alone is told apart from one that
  // answers 0.
  LangValue result = MakeLongint(-1);
  CommandArgs args;
  args.command = number;
  args.result = &result;
  RunInlineCommand(&args);
  return SInt16(result.longint);
}

// Copies the whole state first and acts last. If gInsideTrigger ran earlier, a nested deletion
// could change the values this visit is meant to show.
void LookInsideTrigger(const CommandCallRecord&) {
  TriggerVisit v;
  v.event = CurrentTriggerEvent();
  v.depth = CurrentTriggerDepth();
  v.nesting = TriggerNesting();
  const EngineProcessGlobals& g = GetEngineProcessGlobals();
  v.markers[0] = g.saveMarkers[0];
  v.markers[1] = g.saveMarkers[1];
  // The stack can be empty, and back() on an empty container is undefined.
  if (!g.triggerStack.empty()) v.workWord = GetTableState(g.triggerStack.back().table)->workWord;
  v.exclusiveDepth = shell::ExclusiveExecution().depth;
  v.guardDepth = gGuardDepth;
  v.commandEvent = InlineCommandAnswer(369);
  v.commandDepth = InlineCommandAnswer(398);
  gVisits.push_back(v);
  if (gInsideTrigger) gInsideTrigger();
}

// One table of four stored records (0-3), all selected, deleted through the
// real record layer; process 2 may hold locks. The structure is in memory
// with its table list and a trigger method the tables may run; the running
// code is a process context of its own.
class RecordDeletionTest : public SelectionTest {
 protected:
  // Builds from the bottom up: the structure storage and table list come before the first
  // AddTable, and the trigger method is stored before a test can attach it. The four saves come
  // last and get record numbers 0 to 3 in the order of their ids, so id 30 is record 2.
  void SetUp() override {
    SelectionTest::SetUp();
    // No other process shares the processor here.
    shell::Scheduler().noSliceYield = 1;
    LangHooks().yieldIfSliceExpired = [] {};
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    // Room for 40 table entries, cleared to zero. A zero delete group leaves a table open to
    // everybody, so only the group test has to set one.
    tableList_ = NewHandleClear(kStructurePrefsHeaderSize + kTableListEntrySize * 40);
    AddPseudoResource(tableList_, 'PRQ7', 0);
    process_.mayInteract = 0;
    platform::gProcessGlobals.processContext = &process_;
    // The fixture's own reference; TearDown gives it back through Release() and then clears the
    // pointer.
    SetProcessVariableTable(new VQ7Variables);
    StoreTriggerMethod();
    InstallRecordDeletion();
    RecordDeletionHooks().beginGuardedSection = [] { ++gGuardDepth; };
    RecordDeletionHooks().endGuardedSection = [] { --gGuardDepth; };
    gVisits.clear();
    gInsideTrigger = nullptr;
    gGuardDepth = 0;
    table_ = AddTable(SixFieldTable(0));
    for (SInt32 id : {10, 20, 30, 40}) Save(id);
    UnloadCurrentRecord(table_);
    SelectAll();
    // DeleteRecord refuses while an error is pending, so a leftover from the setup would turn
    // later deletions into refusals.
    shell::LanguageErrorCode() = 0;
  }
  // Cancels an open transaction while its layer is still installed, then frees the other process's
  // locks, and only after that resets the record, index and language layers those steps work
  // through.
  void TearDown() override {
    IgnoreError(CancelTransaction(), "a test may leave its transaction open");
    RemoveTransactionLayer();
    engine_txn::ResetForTests();
    // The release is made as process 2, the one that took the locks; running_ then returns to 1
    // for the rest of the teardown.
    running_ = 2;
    ReleaseProcessRecordLocks(table_, 2);
    running_ = 1;
    CommitEngineStep();
    engine_records::ResetForTests();
    engine_btree::ResetForTests();
    language::ResetForTests();
    gInsideTrigger = nullptr;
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
  // The trigger: looks around, then answers the scripted value.
  //   Command 9301
  //   $0 := Command 9302
  static void StoreTriggerMethod() {
    // The order of the two lines matters: the look-around must come before the answer, so that
    // anything gInsideTrigger does has already happened when $0 is set.
    test::MethodBuilder method;
    method.Add(test::LineBuilder().Command(kTriggerLooksCommand).Take());
    method.Add(test::LineBuilder().Param(0).Assign().Command(kTriggerAnswerCommand).Take());
    Handle data = method.ResourceData();
    ASSERT_NE(data, nullptr);
    AddPseudoResource(data, kMethodCodeType, kTriggerMethodId);
    CommandStandIns().commands[kTriggerLooksCommand].action = LookInsideTrigger;
    // The default answer lets a deletion pass; a test that wants a refusal scripts another value.
    AnswerFromTrigger(test::MakeLongint(0));
  }
  // The stored command keeps the value between runs, so the old one is disposed before it is
  // overwritten. The new answer holds for later triggers until it is replaced.
  static void AnswerFromTrigger(LangValue answer) {
    ScriptedCommand& c = CommandStandIns().commands[kTriggerAnswerCommand];
    DisposeValue(&c.result);
    c.result = answer;
  }
  // The table runs the trigger method on these events.
  void RunTriggerOn(std::initializer_list<SInt16> events) {
    // The settings go to the structure of table_, so a test that adds a new table has to call this
    // again after assigning it.
    TableStructure* s = OpenTableStructures().Structure(table_);
    s->SetTriggerMethodId(kTriggerMethodId);
    // Events 1 to 4 are switched off first, so the list replaces earlier settings instead of
    // adding to them.
    for (SInt16 e = 1; e <= 4; ++e) s->SetTriggerRunsOn(e, false);
    for (SInt16 e : events) s->SetTriggerRunsOn(e, true);
  }
  void SetDeleteGroup(SInt16 group) {
    // The entry stores the group in big-endian order whatever the host's order is. The handle is
    // dereferenced here, at the time of writing, and no pointer into its block is kept.
    platform::WriteBE16(
        reinterpret_cast<UInt8*>(*tableList_) + TableListEntryOffset(table_) + kTleDeleteGroup,
        UInt16(group));
  }
  // Field 2 (Id) gets a unique index.
  void IndexIds() {
    // Tests call this before saving records, so that the saves themselves go through the index
    // upkeep and enter the ids.
    ForgetIndexes();
    SInt32 index = 0;
    ASSERT_EQ(AddIndexHeader(table_, {2}, kFieldLongint, true, &index), noErr);
    FieldDescriptor d = OpenTableStructures().Structure(table_)->Field(2);
    d.SetFlags(UInt8(d.Flags() | kFieldIndexed));
    d.SetIndexNumber(SInt16(index));
    InstallIndexUpkeep();
  }
  std::vector<SInt16> Events() const {
    std::vector<SInt16> events;
    for (const TriggerVisit& v : gVisits) events.push_back(v.event);
    return events;
  }
  // Leaves the saved record as the current one, which is why callers unload it before they delete.
  // A failed ASSERT leaves only this helper; the test goes on after the call.
  void Save(SInt32 id) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    FieldValue v;
    v.longValue = id;
    ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(table_),
                                  *GetTableState(table_)->record, 2, v),
              noErr);
    ASSERT_EQ(SaveNewRecord(table_), noErr);
  }
  void SelectAll() {
    std::vector<SInt32> all{0, 1, 2, 3};
    ASSERT_EQ(SelectionFromList(table_, all.data(), 4), noErr);
  }
  void LockByOtherProcess(SInt32 record) {
    // Locks belong to whichever process running_ names. If the ASSERT fails, the function returns
    // with running_ still 2.
    running_ = 2;
    ASSERT_TRUE(LockRecordForProcess(table_, record));
    running_ = 1;
  }
  // The records that still load.
  std::vector<SInt32> Remaining() {
    // Tries to load each of the records 0 to 3 and keeps the numbers that succeed; higher numbers
    // are not looked at. It leaves no record current, and its loads can run a load trigger, so
    // visits are checked before this is called.
    std::vector<SInt32> out;
    for (SInt32 r = 0; r < 4; r++) {
      IgnoreError(GotoRecord(r, table_), "a deleted record does not load");
      if (GetTableState(table_)->loaded) out.push_back(r);
      UnloadCurrentRecord(table_);
    }
    return out;
  }
  std::vector<SInt32> LockedSet() {
    std::vector<SInt32> out;
    // The expected lists differ from case to case, so this also shows that a deletion replaces the
    // set left by the one before.
    for (SInt32 r = 0; r < 4; r++)
      if (IsRecordInNamedSet(kLockedSetName, r)) out.push_back(r);
    return out;
  }

  // The table under test. Tests reassign it, and TearDown releases the other process's locks only
  // for the table it names last.
  SInt16 table_ = 0;
  MemoryPseudoResVolume volume_;
  Handle tableList_ = nullptr;
  // The process globals point at this member while the test runs; TearDown clears that pointer
  // before the fixture is destroyed.
  shell::taskuser process_;
};

// A lock held elsewhere keeps the record in both modes; reportLocked decides whether it also
// raises an error and ends the walk. Quietly, with 2 locked, the walk deletes 3, passes over 2,
// then deletes 1 and 0, leaving {2} and answering 1.
TEST_F(RecordDeletionTest, DeletingASelectionSkipsAndListsWhatAnotherProcessHolds) {
  struct Case {
    const char* what;
    std::vector<SInt32> selection;
    std::vector<SInt32> lockedByOther;
    bool reportLocked;
    SInt32 answer;
    std::vector<SInt32> remaining;
    SInt16 errorAfter;
  };
  const Case cases[] = {
      {"empty selection", {}, {}, true, 0, {0, 1, 2, 3}, 0},
      {"nothing locked", {0, 1, 2, 3}, {}, true, 0, {}, 0},
      {"one locked, quietly", {0, 1, 2, 3}, {2}, false, 1, {2}, 0},
      // The last is deleted first; the error then stops the rest.
      {"one locked, reported", {1, 3}, {1}, true, 1, {0, 1, 2}, kErrDeleteLocked},
      {"locked first, reported", {0, 3}, {3}, true, 1, {0, 1, 2, 3}, kErrDeleteLocked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh table for each case, since the case before may have deleted records from its own.
    table_ = AddTable(SixFieldTable(0));
    for (SInt32 id : {10, 20, 30, 40}) Save(id);
    UnloadCurrentRecord(table_);
    ASSERT_EQ(SelectionFromList(table_, c.selection.data(), SInt32(c.selection.size())), noErr);
    for (SInt32 r : c.lockedByOther) LockByOtherProcess(r);
    shell::LanguageErrorCode() = 0;
    EXPECT_EQ(DeleteSelection(table_, c.reportLocked), c.answer);
    EXPECT_EQ(shell::LanguageErrorCode(), c.errorAfter);
    // The selection ends up empty even when the error stopped the walk and records that were
    // selected are still stored.
    EXPECT_EQ(SelectionCount(table_), 0);
    EXPECT_EQ(LockedSet(), c.lockedByOther);
    shell::LanguageErrorCode() = 0;
    running_ = 2;
    ReleaseProcessRecordLocks(table_, 2);
    running_ = 1;
    EXPECT_EQ(Remaining(), c.remaining);
  }
}

// A stop asked for through the progress display is not a lock error: it sets the engine's error,
// and the part of the selection not reached stays selected.
TEST_F(RecordDeletionTest, DeletingASelectionReportsProgressAndAStopKeepsWhatItDidNotReach) {
  struct Case {
    const char* what;
    std::vector<SInt32> selection;
    size_t stopAfter;  // updates before the stop; 0 never
    size_t updates;
    std::vector<SInt32> remaining;  // records of the table afterwards
    std::vector<SInt32> selected;   // the selection afterwards
    bool stopped;
  };
  const Case cases[] = {
      {"to the end", {0, 1, 2, 3}, 0, 4, {}, {}, false},
      // The walk goes from the last position down: the stop comes before
      // the third deletion, so the first two positions stay.
      {"stopped at the third", {0, 1, 2, 3}, 3, 3, {0, 1}, {0, 1}, true},
      {"stopped at once", {1, 3}, 1, 1, {0, 1, 2, 3}, {1, 3}, true},
      {"an empty selection reports nothing", {}, 1, 0, {0, 1, 2, 3}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_ = AddTable(SixFieldTable(0));
    for (SInt32 id : {10, 20, 30, 40}) Save(id);
    UnloadCurrentRecord(table_);
    ASSERT_EQ(SelectionFromList(table_, c.selection.data(), SInt32(c.selection.size())), noErr);
    ClearEngineError();
    enginetest::RecordedProgress progress(c.stopAfter);
    // The answer tells of locked records only, so a stopped deletion answers 0 as well.
    EXPECT_EQ(DeleteSelection(table_, true), 0);
    // Begin and end are paired once even for an empty selection, which makes no update, and also
    // when the user stops.
    EXPECT_EQ(progress->begins, 1);
    EXPECT_EQ(progress->ends, 1);
    EXPECT_EQ(progress->updates.size(), c.updates);
    // Without an update there is no maximum worth comparing, so the empty selection is left out.
    if (c.updates > 0) {
      EXPECT_EQ(progress->maximum, SInt32(c.selection.size()));
    }
    EXPECT_EQ(EngineErrorFlag() && EngineErrorCode() == kErrOperationStopped, c.stopped);
    EXPECT_EQ(Remaining(), c.remaining);
    EXPECT_EQ(Selected(table_), c.selected);
    ClearEngineError();
  }
}

// Refuses deleting alone; other events pass, so that saving and loading still work while the hook
// is in place.
OSErr RefuseWithSeven(SInt16, SInt16 event, SInt32) { return event == 3 ? 7 : noErr; }

TEST_F(RecordDeletionTest, ARefusingTriggerOrAPendingErrorKeepsTheRecord) {
  RecordLayerHooks().tableTrigger = RefuseWithSeven;
  // The hook is asked only for events the table has switched on, so replacing the hook is not
  // enough.
  OpenTableStructures().Structure(table_)->SetTriggerRunsOn(3, true);
  EXPECT_FALSE(DeleteRecord(table_, 1, false, false));
  RecordLayerHooks().tableTrigger = nullptr;

  // No trigger refuses here: the error that was already pending is enough to keep record 2. Once
  // it is cleared, record 3 goes.
  shell::LanguageErrorCode() = 21;
  EXPECT_FALSE(DeleteRecord(table_, 2, false, false));
  shell::LanguageErrorCode() = 0;
  EXPECT_TRUE(DeleteRecord(table_, 3, false, false));
  EXPECT_EQ(Remaining(), (std::vector<SInt32>{0, 1, 2}));
}

// The log's lambdas capture nothing and reach the test's local vector through this pointer, which
// is cleared before the vector goes out of scope.
std::vector<std::string>* gDeletionDebugLines = nullptr;

TEST_F(RecordDeletionTest, TheDebugLogBracketsTheTriggerAroundItsMethod) {
  std::vector<std::string> lines;
  gDeletionDebugLines = &lines;
  DebugLogHooks& log = DebugLog();
  log.beginTrigger = [](SInt16 table, SInt16 event) {
    gDeletionDebugLines->push_back("trigger " + std::to_string(table) + ";" +
                                   std::to_string(event));
  };
  log.endTrigger = [] { gDeletionDebugLines->push_back("end_trigger"); };
  log.beginMethod = [](SInt16 id) { gDeletionDebugLines->push_back("meth " + std::to_string(id)); };
  log.endMethod = [](SInt16 id) {
    gDeletionDebugLines->push_back("end_meth " + std::to_string(id));
  };
  RunTriggerOn({3});
  EXPECT_TRUE(DeleteRecord(table_, 1, false, false));
  const std::string trigger = "trigger " + std::to_string(table_) + ";3";
  EXPECT_EQ(lines, (std::vector<std::string>{trigger, "meth 700", "end_meth 700", "end_trigger"}));
  gDeletionDebugLines = nullptr;
}

TEST_F(RecordDeletionTest, ARecursiveDeletionIsReportedAndStillGoesOn) {
  // Puts the table in the set by hand, as if a deletion from it were already under way. The last
  // argument of DeleteRecord is true in the tests that depend on this set.
  GetEngineProcessGlobals().deletingFrom.Add(table_);
  EXPECT_TRUE(DeleteRecord(table_, 0, false, true));
  EXPECT_EQ(shell::LanguageErrorCode(), kErrAlreadyDeletingFrom);
  shell::LanguageErrorCode() = 0;
  // The caller's set of tables is as it was.
  EXPECT_TRUE(GetEngineProcessGlobals().deletingFrom.Has(table_));
  GetEngineProcessGlobals().deletingFrom.Remove(table_);
  EXPECT_EQ(Remaining(), (std::vector<SInt32>{1, 2, 3}));
}

TEST_F(RecordDeletionTest, SelectingAllLeavesOutDeletedRecords) {
  struct Case {
    const char* what;
    std::vector<SInt32> deleted;
    std::vector<SInt32> selected;
    SInt32 current;
  };
  const Case cases[] = {
      {"none deleted", {}, {0, 1, 2, 3}, 0},
      {"first and third deleted", {0, 2}, {1, 3}, 1},
      {"every record deleted", {0, 1, 2, 3}, {}, kNoCurrentRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_ = AddTable(SixFieldTable(0));
    for (SInt32 id : {10, 20, 30, 40}) Save(id);
    for (SInt32 r : c.deleted) ASSERT_TRUE(DeleteRecord(table_, r, false, false));
    // Empties the selection before the counter is read, so that the one step checked below belongs
    // to SelectAllRecords alone.
    ASSERT_EQ(ClearSelection(table_, 0), noErr);
    const SInt32 counter = GetTableState(table_)->selectionCounter;
    SelectAllRecords(table_);
    EXPECT_EQ(Selected(table_), c.selected);
    EXPECT_EQ(GetTableState(table_)->currentRecord, c.current);
    // The counter moves once even when there is nothing left to select.
    EXPECT_EQ(GetTableState(table_)->selectionCounter, counter + 1);
  }
}

TEST_F(RecordDeletionTest, AFailedSaveOfANewRecordEmptiesTheSelection) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  RecordLayerHooks().tableTrigger = [](SInt16, SInt16 event, SInt32) -> OSErr {
    return event == 1 ? 5 : noErr;
  };
  // Event 1 is the save of a new record; refusing it makes the save fail, and the four records
  // selected by SetUp are dropped from the selection.
  OpenTableStructures().Structure(table_)->SetTriggerRunsOn(1, true);
  SaveCurrentRecordIfLoaded(table_);
  EXPECT_EQ(SelectionCount(table_), 0);

  RecordLayerHooks().tableTrigger = nullptr;
  shell::LanguageErrorCode() = 0;
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  SaveCurrentRecordIfLoaded(table_);
  // The refused save used up no number: records 0 to 3 exist, so the next one saved is 4, and it
  // becomes the whole selection.
  EXPECT_EQ(Selected(table_), (std::vector<SInt32>{4}));
}

// The whole answer decides, but only its low half is kept as the error: 65,543 is 65,536 + 7,
// which is not zero and so refuses, and leaves 7. When the trigger moved to another record, that
// is reported only if the trigger did not refuse; an answer of 9 stays 9.
TEST_F(RecordDeletionTest, TheDeleteTriggerMethodDecidesAndItsAnswerIsLeftAsTheError) {
  struct Case {
    const char* what;
    SInt32 answer;
    bool loadAnotherRecord;  // the trigger changes the table's records
    bool deleted;
    SInt16 errorAfter;
  };
  const Case cases[] = {
      {"answers 0", 0, false, true, 0},
      {"answers 7", 7, false, false, 7},
      {"answers a negative code", -12, false, false, -12},
      // The error keeps the answer's low 16 bits; the answer still refuses.
      {"answers 65,543", 65543, false, false, 7},
      {"answers 0 after the records changed", 0, true, true, kErrTriggerChangedRecords},
      {"refuses after the records changed", 9, true, false, 9},
  };
  RunTriggerOn({3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gVisits.clear();
    shell::LanguageErrorCode() = 0;
    AnswerFromTrigger(test::MakeLongint(c.answer));
    gInsideTrigger = nullptr;
    if (c.loadAnotherRecord) gInsideTrigger = [this] { ASSERT_EQ(GotoRecord(3, table_), noErr); };
    // A recognizable value in the caller's state: the trigger must see 0 in its place, and 55 must
    // be back afterwards.
    GetTableState(table_)->workWord = 55;
    EXPECT_EQ(DeleteRecord(table_, 1, false, false), c.deleted);
    EXPECT_EQ(shell::LanguageErrorCode(), c.errorAfter);
    ASSERT_EQ(gVisits.size(), 1u);
    const TriggerVisit& v = gVisits[0];
    EXPECT_EQ(v.event, kTriggerDeleting);
    EXPECT_EQ(v.depth, 1);
    EXPECT_EQ(v.nesting, 1);
    EXPECT_EQ(v.commandEvent, kTriggerDeleting);
    EXPECT_EQ(v.commandDepth, 1);
    // The caller's words are out of the trigger's reach.
    EXPECT_EQ(v.workWord, 0);
    EXPECT_EQ(v.markers[0], -1);
    EXPECT_EQ(v.markers[1], 0);
    // The deletion holds exclusive execution and the guarded section.
    EXPECT_EQ(v.exclusiveDepth, 1);
    EXPECT_EQ(v.guardDepth, 1);
    // Everything is given back.
    EXPECT_EQ(GetTableState(table_)->workWord, 55);
    EXPECT_EQ(CurrentTriggerEvent(), 0);
    EXPECT_EQ(CurrentTriggerDepth(), 0);
    EXPECT_EQ(TriggerNesting(), 0);
    EXPECT_EQ(shell::ExclusiveExecution().depth, 0);
    EXPECT_EQ(gGuardDepth, 0);
    // The mark is not reset between cases, so 1 also shows that no earlier case nested deeper.
    EXPECT_EQ(GetEngineProcessGlobals().triggerStackHighWater, 1);
    shell::LanguageErrorCode() = 0;
    const std::vector<SInt32> remaining = Remaining();
    EXPECT_EQ(std::count(remaining.begin(), remaining.end(), 1), c.deleted ? 0 : 1);
    EXPECT_EQ(remaining.size(), c.deleted ? 3u : 4u);
    // A refusal leaves the table intact, and it is used again; after a deletion the new table
    // needs its own trigger settings.
    if (c.deleted) {
      // The next case deletes record 1 again.
      table_ = AddTable(SixFieldTable(0));
      for (SInt32 id : {10, 20, 30, 40}) Save(id);
      UnloadCurrentRecord(table_);
      RunTriggerOn({3});
    }
  }
}

TEST_F(RecordDeletionTest, ATriggerDeletingFromAnotherTableNestsAndTheCodeIsLoadedOnce) {
  const SInt16 first = table_;
  const SInt16 second = AddTable(SixFieldTable(0));
  // Save and RunTriggerOn work on table_, so it is pointed at the second table for its setup and
  // then back at the first.
  table_ = second;
  for (SInt32 id : {1, 2}) Save(id);
  UnloadCurrentRecord(second);
  RunTriggerOn({3});
  table_ = first;
  RunTriggerOn({3});
  // The first table's trigger deletes record 0 of the second table once.
  bool nested = false;
  gInsideTrigger = [&] {
    // The second table's trigger runs this same function. Without the flag it would delete again
    // from inside its own trigger and keep nesting.
    if (nested) return;
    nested = true;
    EXPECT_TRUE(DeleteRecord(second, 0, false, true));
    // The inner deletion has finished by now and must have taken only its own table out of the
    // set.
    EXPECT_TRUE(GetEngineProcessGlobals().deletingFrom.Has(first));
  };
  EXPECT_TRUE(DeleteRecord(first, 2, false, true));
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  ASSERT_EQ(gVisits.size(), 2u);
  EXPECT_EQ(gVisits[1].depth, 2);
  EXPECT_EQ(gVisits[1].nesting, 2);
  // Each level takes exclusive execution for itself, so the depth grows with the nesting.
  EXPECT_EQ(gVisits[1].exclusiveDepth, 2);
  EXPECT_EQ(GetEngineProcessGlobals().triggerStackHighWater, 2);
  EXPECT_FALSE(GetEngineProcessGlobals().deletingFrom.Has(first));

  // The code stays loaded: a method store change drops it, and the next
  // trigger runs the new code.
  gInsideTrigger = nullptr;
  EXPECT_TRUE(DeleteRecord(first, 3, false, false));
  test::MethodBuilder refuse;
  // The new code is a single line that answers 4 and does not look around.
  refuse.Add(test::LineBuilder().Param(0).Assign().Long(4).Take());
  Handle lines = refuse.Take();
  SInt16 id = kTriggerMethodId;
  ASSERT_EQ(SaveMethodResource(&id, lines, SInt16(-1), nullptr), noErr);
  DisposeMethodLines(lines);
  // The stored command still answers 0, so only the replaced method can account for this refusal
  // and its error 4.
  EXPECT_FALSE(DeleteRecord(first, 1, false, false));
  EXPECT_EQ(shell::LanguageErrorCode(), 4);
}

TEST_F(RecordDeletionTest, NoTriggerRunsWhileSuspendedOrWhileATransactionIsValidated) {
  RunTriggerOn({3, 4});
  AnswerFromTrigger(test::MakeLongint(8));  // a trigger that ran would refuse

  // Suspended in this process: the deletion goes on without it.
  SuppressTableTriggers(true);
  EXPECT_TRUE(DeleteRecord(table_, 0, false, false));
  EXPECT_TRUE(gVisits.empty());
  // Another process's triggers are its own.
  void* other = MakeTableContexts(nullptr, 0);
  void* mine = platform::gProcessGlobals.tableContexts;
  // Swaps in the table contexts of a process that suspended nothing. The trigger then runs, and
  // its answer of 8 makes the call return false.
  platform::gProcessGlobals.tableContexts = other;
  EXPECT_FALSE(TableTriggersSuspended());
  EXPECT_FALSE(RunLanguageTableTrigger(kTriggerLoading, table_));
  EXPECT_EQ(Events(), (std::vector<SInt16>{kTriggerLoading}));
  shell::LanguageErrorCode() = 0;
  // The own contexts go back before the others are freed, so the globals do not point at freed
  // memory.
  platform::gProcessGlobals.tableContexts = mine;
  FreeTableContexts(other);
  SuppressTableTriggers(false);
  gVisits.clear();

  // Inside the validation's step the process writes its records itself.
  InstallTransactionLayer();
  ASSERT_EQ(StartTransaction(), noErr);
  // Static because the hook's lambda captures nothing. Both are set again on each run, since
  // statics keep their values when a test is repeated.
  static bool ranInValidation = false;
  static SInt16 validatedTable = 0;
  validatedTable = table_;
  ranInValidation = false;
  TransactionLayerHooks().applyIndexes = [](SInt16, const std::vector<TransactionRenumbering>&) {
    ranInValidation = RunLanguageTableTrigger(kTriggerDeleting, validatedTable);
    return OSErr(noErr);
  };
  ASSERT_EQ(ValidateTransaction(), noErr);
  // True carries two facts: the hook was reached, and the trigger call let the step go on although
  // the method would have answered 8.
  EXPECT_TRUE(ranInValidation);
  EXPECT_TRUE(gVisits.empty());
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
}

// Whether the deletion loads the record: only what needs its contents does
// (a delete trigger, the relations' rules, an index); otherwise its lock is
// enough, and the load trigger does not run for it.
TEST_F(RecordDeletionTest, OnlyWhatNeedsTheRecordsContentsLoadsIt) {
  struct Case {
    const char* what;
    // The lists stay valid as long as the array because Case is an aggregate filled with braces.
    // With a constructor their backing arrays would end with the initialization.
    std::initializer_list<SInt16> triggerEvents;
    bool indexed;
    UInt8 relationChecking;
    // With both triggers on, 4 comes before 3: the record is loaded before its delete trigger is
    // asked.
    std::vector<SInt16> eventsSeen;
  };
  const Case cases[] = {
      {"load trigger only", {4}, false, 0, {}},
      {"delete and load triggers", {3, 4}, false, 0, {4, 3}},
      {"indexed field", {4}, true, 0, {4}},
      {"relation checking", {4}, false, kRelationCheckingOption, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_ = AddTable(SixFieldTable(0));
    if (c.indexed) IndexIds();
    for (SInt32 id : {10, 20, 30, 40}) Save(id);
    UnloadCurrentRecord(table_);
    RunTriggerOn(c.triggerEvents);
    (*tableList_)[kPrOptions3] = char(c.relationChecking);
    // Drops the visits that the previous case's call of Remaining() may have added.
    gVisits.clear();
    EXPECT_TRUE(DeleteRecord(table_, 2, false, false));
    EXPECT_EQ(Events(), c.eventsSeen);
    EXPECT_EQ(GetTableState(table_)->currentRecord, kNoCurrentRecord);
    EXPECT_EQ(Remaining(), (std::vector<SInt32>{0, 1, 3}));
    EXPECT_EQ(GetRecordLockOwner(table_, 2), 0) << "no lock outlives the deletion";
    if (c.indexed) {
      // Record 2 held id 30, so -1 shows that its index entry went with it.
      LangValue twenty = test::MakeLongint(30);
      EXPECT_EQ(FindRecordByIndexedValue(&twenty, 2, table_), -1);
    }
  }
  (*tableList_)[kPrOptions3] = 0;
}

TEST_F(RecordDeletionTest, OnlyTheTablesDeleteGroupMayDelete) {
  struct Case {
    const char* what;
    SInt16 group;
    SInt16 clientNumber;  // a client's process without a user token is nobody
    bool deleted;
    SInt16 errorAfter;
  };
  const Case cases[] = {
      {"everybody's table", 0, 1, true, 0},
      {"the server's own process", 5, 0, true, 0},
      {"a client outside the group", 5, 1, false, kErrNotInDeleteGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDeleteGroup(c.group);
    process_.clientNumber = c.clientNumber;
    shell::LanguageErrorCode() = 0;
    ClearEngineError();
    // All cases share one table, so the count is taken afresh: it goes from 4 to 3 to 2 and stays
    // at 2 when the client is refused.
    const size_t before = Remaining().size();
    EXPECT_EQ(DeleteRecord(table_, Remaining().front(), false, false), c.deleted);
    EXPECT_EQ(shell::LanguageErrorCode(), c.errorAfter);
    // The client requests answer with the engine's error.
    EXPECT_EQ(EngineErrorFlag(), c.errorAfter != 0);
    if (c.errorAfter != 0) {
      EXPECT_EQ(EngineErrorCode(), c.errorAfter);
    }
    ClearEngineError();
    shell::LanguageErrorCode() = 0;
    EXPECT_EQ(Remaining().size(), c.deleted ? before - 1 : before);
    EXPECT_EQ(shell::ExclusiveExecution().depth, 0);
    EXPECT_EQ(gGuardDepth, 0);
  }
  process_.clientNumber = 0;
}

// The counterpart of the recursive deletion that goes on: with an error already pending, the
// recursion refuses, and its own code takes the place of the pending 3.
TEST_F(RecordDeletionTest, ARecursiveDeletionStopsWhenAnErrorWasPending) {
  GetEngineProcessGlobals().deletingFrom.Add(table_);
  shell::LanguageErrorCode() = 3;
  EXPECT_FALSE(DeleteRecord(table_, 0, false, true));
  EXPECT_EQ(shell::LanguageErrorCode(), kErrDeleteRecursion);
  shell::LanguageErrorCode() = 0;
  GetEngineProcessGlobals().deletingFrom.Remove(table_);
  EXPECT_EQ(Remaining(), (std::vector<SInt32>{0, 1, 2, 3}));
}

TEST_F(RecordDeletionTest, AWriteSuspensionOfAnotherProcessHoldsDeletionsOutsideTransactionsOnly) {
  InstallTransactionLayer();
  static int delays = 0;
  delays = 0;
  YieldHooks().delayTicks = [](UInt32) {
    // The other process ends its suspension after a few ticks.
    if (++delays == 3) TransactionGates().writesSuspended = 0;
  };
  TransactionGates().writesSuspended = 1;
  TransactionGates().writesSuspendedProcess = 2;
  ASSERT_EQ(StartTransaction(), noErr);
  EXPECT_TRUE(DeleteRecord(table_, 0, false, false));
  EXPECT_EQ(delays, 0) << "the transaction's deletion stays private: no wait";
  // Cancelling brings record 0 back, so the same record can be deleted again outside a
  // transaction.
  ASSERT_EQ(CancelTransaction(), noErr);

  EXPECT_TRUE(DeleteRecord(table_, 0, false, false));
  EXPECT_EQ(delays, 3);
  EXPECT_EQ(Remaining(), (std::vector<SInt32>{1, 2, 3}));
  YieldHooks().delayTicks = nullptr;
}

TEST_F(RecordDeletionTest, InsideATransactionSelectingAllSeesWhatTheTransactionSees) {
  InstallTransactionLayer();
  ASSERT_EQ(StartTransaction(), noErr);
  // Deleting inside the transaction lowers the record count only for this process; the table
  // state's copy has to agree with the transaction's own figure.
  ASSERT_TRUE(DeleteRecord(table_, 1, false, false));
  EXPECT_EQ(TransactionRecordDelta(table_), -1);
  EXPECT_EQ(GetTableState(table_)->transactionRecordDelta, -1);
  Save(50);
  Save(60);
  // Records made inside a transaction are numbered from kFirstTransactionRecord, so the second of
  // the two saves is one above it.
  EXPECT_EQ(GetTableState(table_)->currentRecord, kFirstTransactionRecord + 1);
  ASSERT_EQ(ClearSelection(table_, 0), noErr);

  SelectAllRecords(table_);
  EXPECT_EQ(Selected(table_),
            (std::vector<SInt32>{0, 2, 3, kFirstTransactionRecord, kFirstTransactionRecord + 1}));
  EXPECT_EQ(GetTableState(table_)->currentRecord, 0);

  // A record the transaction made and deleted again is left out too.
  ASSERT_TRUE(DeleteRecord(table_, kFirstTransactionRecord, false, false));
  // Compared after a mix of deletions and saves, where a copy updated for only one of them would
  // drift.
  EXPECT_EQ(GetTableState(table_)->transactionRecordDelta, TransactionRecordDelta(table_));
  SelectAllRecords(table_);
  EXPECT_EQ(Selected(table_), (std::vector<SInt32>{0, 2, 3, kFirstTransactionRecord + 1}));

  // Every record gone inside the transaction: nothing is selected.
  for (SInt32 r : {0, 2, 3, kFirstTransactionRecord + 1})
    ASSERT_TRUE(DeleteRecord(table_, r, false, false));
  SelectAllRecords(table_);
  EXPECT_EQ(SelectionCount(table_), 0);
  EXPECT_EQ(GetTableState(table_)->currentRecord, kNoCurrentRecord);

  // Other processes never saw any of it.
  ASSERT_EQ(CancelTransaction(), noErr);
  // After the cancel, record 1 is back and the two saved records are gone, without any repair of
  // the selection by hand.
  SelectAllRecords(table_);
  EXPECT_EQ(Selected(table_), (std::vector<SInt32>{0, 1, 2, 3}));
}

// A lookup that cannot be made answers -1, the same as one that finds nothing. The value is not
// converted: a real 30 does not match the longint 30 stored in record 2.
TEST_F(RecordDeletionTest, FindingByAnIndexedValueNeedsTheFieldsTypeAndIndex) {
  table_ = AddTable(SixFieldTable(0));
  IndexIds();
  for (SInt32 id : {10, 20, 30, 40}) Save(id);
  UnloadCurrentRecord(table_);
  struct Case {
    const char* what;
    LangValue value;
    SInt16 field;
    SInt32 found;
  };
  const Case cases[] = {
      {"a stored id", test::MakeLongint(30), 2, 2},
      {"no record holds it", test::MakeLongint(35), 2, -1},
      {"a real for a longint field", test::MakeReal(30), 2, -1},
      {"a field without an index", test::MakeReal(0), 3, -1},
      {"no such field", test::MakeLongint(30), 9, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindRecordByIndexedValue(&c.value, c.field, table_), c.found);
  }
  // Checked after the failed lookups too, so a way out that kept the index in use would show here.
  EXPECT_EQ(CurrentIndexNumber(), 0) << "the index is given back";
}

}  // namespace
}  // namespace language
