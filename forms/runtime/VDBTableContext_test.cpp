/*
 * Runs table and subtable contexts against live engine state and compares the rows they report
 * with what the engine then holds. The base fixture saves five records, selects them and makes a
 * context on first use; a case arranges the selection, locks, groups or a transaction, calls the
 * context, then reads the process's TableState, the selection and the stored records directly.
 * Alerts collect in a static list, and running_ picks the process that the lock calls act for, so
 * helpers that change it must put it back to 1. Cases that share one test start again on a new
 * table, which ends the old context and user set. The subtable fixture builds on this with three
 * subrecords in record 0, and needs that record to stay loaded.
 */
#include "forms/runtime/VDBTableContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgressTestSupport.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sets/VUserSet.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "language/core/RecordDeletion.h"
#include "language/core/ResetForTests.h"
#include "platform/Endian.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

using namespace recordtest;

namespace {

const std::string kLockedText = "The record is in use by another process.";
const std::string kSomeNotDeletedText = "Some records could not be deleted.";
const std::string kMayNotAddText = "You may not add records to this table.";

// A data file with one table of five stored records (0-4, field Id 10, 20
// ... 50), all selected in a list, and the structure's table list with the
// table's access groups. The running process is number 1, a client of its
// own; process 2 may hold record locks. The alert texts sit in the
// application's string lists.
class TableContextTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    shell::Scheduler().noSliceYield = 1;
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    // The block is zeroed, so a table's groups start as 0, the one group that a process without a
    // user token still belongs to. There is room for 40 entries, and a table number passed through
    // SetGroup must fall within them.
    tableList_ = NewHandleClear(kStructurePrefsHeaderSize + kTableListEntrySize * 40);
    AddPseudoResource(tableList_, 'PRQ7', 0);
    process_.mayInteract = 0;
    platform::gProcessGlobals.processContext = &process_;
    // The list is static and so outlives the fixture object; without this, alerts of an earlier
    // test would be counted here.
    alerts_.clear();
    // The service is a plain function pointer, so the lambda can capture nothing; that is why
    // alerts_ is static. The message is a Pascal string: byte 0 holds the length and the text
    // starts at byte 1.
    TableContextServices().showAlert = [](ConstStr255Param message) {
      alerts_.emplace_back(reinterpret_cast<const char*>(message + 1), message[0]);
    };
    // The texts stand in item order, counted from 1: kSetDeletionFailedItem (1) comes first,
    // kRecordLockedItem (2) second.
    strings_.SetStringList(kTableContextDeleteAlertList, {kSomeNotDeletedText, kLockedText});
    // Four empty items fill places 1 to 4, so that the text lands on kNotInCreationGroupItem,
    // which is 5.
    strings_.SetStringList(kTableContextAddAlertList, {"", "", "", "", kMayNotAddText});
    NewTable();
  }
  void TearDown() override {
    // This comes first because it cancels a transaction, releases locks and looks up the table's
    // state, all of which need the layers and the process context that the next lines take down.
    LeaveTable();
    TableContextServices() = TableContextServicesTable{};
    RemoveTransactionLayer();
    engine_txn::ResetForTests();
    engine_records::ResetForTests();
    language::ResetForTests();
    platform::gProcessGlobals.processContext = nullptr;
    shell::LanguageErrorCode() = 0;
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    SetPseudoResVolume(nullptr);
    engine_structure::ResetForTests();
    SelectionTest::TearDown();
    shell::Scheduler() = shell::SchedulerState{};
  }

  // A fresh table of its own for each case of a table of cases.
  void NewTable() {
    // Records are numbered from 0 in the order they are saved, so Id 10 becomes record 0 and Id 50
    // record 4. As all five are selected in that order, row and record number are the same until a
    // test selects otherwise.
    table_ = AddTable(EveryTypeTable(0));
    for (SInt32 id : {10, 20, 30, 40, 50}) Save(id);
    // Saving works through the current record, so it is unloaded here to let tests start with none
    // loaded.
    UnloadCurrentRecord(table_);
    SelectList({0, 1, 2, 3, 4});
    // Both error states are cleared after the setup calls, so that an error seen later comes from
    // the test's own steps.
    shell::LanguageErrorCode() = 0;
    ClearEngineError();
  }
  void LeaveTable() {
    if (context_) context_->Release();
    // Table() makes a context only when this is null; a kept pointer would be a released context
    // of the previous table.
    context_ = nullptr;
    IgnoreError(CancelTransaction(), "a test may leave its transaction open");
    // Locks belong to a process, so those that LockByOtherProcess took are released while running
    // as process 2. The unload below must run as process 1 again, since it concerns that process's
    // current record.
    running_ = 2;
    ReleaseProcessRecordLocks(table_, 2);
    running_ = 1;
    UnloadCurrentRecord(table_);
    // The process's table states outlive the case; its user set is the case's.
    if (TableState* state = GetTableState(table_)) ReleaseTableUserSet(*state);
    // Undoes BecomeClientOutsideGroups, so a case that ran without group rights does not hand that
    // on to the next.
    process_.clientNumber = 0;
    shell::LanguageErrorCode() = 0;
  }
  // Moves to another table instead of restoring the old one. References obtained earlier from
  // Table() or State(), and the user set, must be fetched again afterwards.
  void SetUpAgain() {
    LeaveTable();
    NewTable();
  }

  // The context is made on first use and kept until LeaveTable, so repeated calls within a case
  // reach the same object. The dynamic_cast reports a context of the wrong kind before the
  // unchecked cast below.
  VDBTableContext_Table& Table() {
    if (!context_) context_ = NewTableContext(OpenTableStructures().Structure(table_));
    EXPECT_NE(dynamic_cast<VDBTableContext_Table*>(context_), nullptr);
    return *static_cast<VDBTableContext_Table*>(context_);
  }
  TableState& State() { return *GetTableState(table_); }

  // Fills only the kLongint field of a new record and saves it. An ASSERT that fails in a helper
  // like this ends the helper, not the test that called it.
  void Save(SInt32 id) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    FieldValue v;
    v.longValue = id;
    ASSERT_EQ(
        SetRecordFieldValue(*OpenTableStructures().Structure(table_), *State().record, kLongint, v),
        noErr);
    ASSERT_EQ(SaveNewRecord(table_), noErr);
  }
  void SelectList(const std::vector<SInt32>& records) {
    ASSERT_EQ(SelectionFromList(table_, records.data(), SInt32(records.size())), noErr);
  }
  // Selects through a bitmap, which keeps no order: the rows come out by ascending record number
  // whatever order the argument has. The handle stays the caller's and is disposed of after the
  // selection is made.
  void SelectBitmap(const std::vector<SInt32>& records) {
    Handle bitmap = NewHandleClear(0);
    ASSERT_EQ(SizeBitmapForTable(bitmap, table_), noErr);
    for (SInt32 r : records) SetBitmapBit(bitmap, r);
    ASSERT_EQ(SelectionFromBitmap(bitmap, table_), noErr);
    DisposeHandle(bitmap);
    // Makes sure that the case really runs on a bitmap and does not pass by testing a list.
    ASSERT_NE(State().selectionIsBitmap, 0);
  }
  // Writes one access group into the table's entry of the 'PRQ7' resource; offset counts from the
  // start of that entry. The stored value is a 16-bit big-endian number, hence the explicit write.
  void SetGroup(SInt32 offset, SInt16 group) {
    platform::WriteBE16(
        reinterpret_cast<UInt8*>(*tableList_) + TableListEntryOffset(table_) + offset,
        UInt16(group));
  }
  // A client's process without a user token belongs to no group but 0.
  void BecomeClientOutsideGroups() { process_.clientNumber = 1; }

  void LockByOtherProcess(SInt32 record) {
    running_ = 2;
    ASSERT_TRUE(LockRecordForProcess(table_, record));
    running_ = 1;
  }
  // Tests for a lock by trying to take it as process 2. A lock that was obtained is given back at
  // once, so the question leaves the record as it was.
  bool OtherProcessCanLock(SInt32 record) {
    running_ = 2;
    const bool locked = LockRecordForProcess(table_, record);
    if (locked) UnlockRecordForProcess(record, table_);
    running_ = 1;
    return locked;
  }
  // The records 0-4 that still load.
  std::vector<SInt32> Stored() {
    std::vector<SInt32> out;
    // The position is kept and put back so that callers can still check it afterwards, as the set
    // deletion test does. The current record is not kept: it is unloaded by the loop.
    const SInt32 position = State().position;
    for (SInt32 r = 0; r < 5; r++) {
      IgnoreError(GotoRecord(r, table_), "a deleted record does not load");
      // What counts is whether a record was loaded, not the code that GotoRecord returned; the
      // errors left by deleted records are cleared after the loop.
      if (State().loaded) out.push_back(r);
      UnloadCurrentRecord(table_);
    }
    ClearEngineError();
    State().position = position;
    return out;
  }

  // The number of the table in use; it changes with each SetUpAgain.
  SInt16 table_ = 0;
  MemoryPseudoResVolume volume_;
  Handle tableList_ = nullptr;
  shell::taskuser process_;
  FakeResourceStore strings_;
  VDBTableContext* context_ = nullptr;
  // The alerts shown, in order (app/ shows them through the shell's alert).
  static inline std::vector<std::string> alerts_;
};

TEST_F(TableContextTest, TheCurrentRowAndItsNeighboursFollowTheStoredPosition) {
  struct Case {
    SInt32 position;
    SInt32 row;
    bool previous;
    bool next;
  };
  // A position outside the rows has no neighbours at all. For 5 of 5 rows, a test of "position
  // above 0" alone would wrongly find a previous row, so the current row has to be valid first.
  const Case cases[] = {
      {0, 0, false, true},    // row 0 has no previous row
      {1, 1, true, true},     //
      {4, 4, true, false},    // the last row has no next one
      {5, -1, false, false},  // at the count: outside the selection
      {7, -1, false, false},  // past it
      {kNoMoreRecords, -1, false, false},
      {-3, -1, false, false},
  };
  VDBTableContext_Table& t = Table();
  EXPECT_EQ(t.GetRowCount(), 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // Set directly, because SetCurrentRow would not leave positions such as 7 or -3 behind.
    State().position = c.position;
    EXPECT_EQ(t.GetCurrentRow(), c.row);
    EXPECT_EQ(t.HasPreviousRow(), c.previous);
    EXPECT_EQ(t.HasNextRow(), c.next);
  }
}

TEST_F(TableContextTest, LoadingAndMovingRowsGoThroughTheCurrentRecord) {
  VDBTableContext_Table& t = Table();
  EXPECT_FALSE(t.LoadRow(5, true, false));
  EXPECT_FALSE(t.LoadRow(-1, true, false));
  EXPECT_EQ(t.GetCurrentRecord(), nullptr);

  ASSERT_TRUE(t.LoadRow(1, true, false));
  EXPECT_EQ(t.GetCurrentRow(), 1);
  ASSERT_NE(t.GetCurrentRecord(), nullptr);
  EXPECT_EQ(t.GetCurrentRecord()->recordNumber, 1);
  EXPECT_FALSE(OtherProcessCanLock(1)) << "a loaded row's record is locked for the process";
  // Read between two loads of row 1, so an equal value after the second load shows that the record
  // was not loaded afresh.
  const UInt16 stamp = GetContextRecordStamp(State());
  EXPECT_TRUE(t.LoadRow(1, true, false));
  EXPECT_EQ(GetContextRecordStamp(State()), stamp)
      << "the row was current and loaded: its buffer stays";

  // The same row again changes nothing; another releases the record first
  // and takes the row without loading it.
  EXPECT_EQ(t.SetCurrentRow(1), 1);
  EXPECT_NE(t.GetCurrentRecord(), nullptr);
  EXPECT_EQ(t.SetCurrentRow(3), 3);
  EXPECT_EQ(t.GetCurrentRecord(), nullptr);
  EXPECT_EQ(State().currentRecord, kNoCurrentRecord);
  EXPECT_TRUE(OtherProcessCanLock(1)) << "the released record's lock went with it";
  EXPECT_EQ(t.SetCurrentRow(9), -1) << "a row outside the selection leaves no position";

  ASSERT_TRUE(t.LoadRow(2, true, false));
  EXPECT_TRUE(t.ReleaseRow(true));
  EXPECT_EQ(t.GetCurrentRecord(), nullptr);
  EXPECT_EQ(t.GetCurrentRow(), 2);
  // No record is loaded any more at this point, yet the call still has to forget the row that the
  // previous release kept.
  EXPECT_TRUE(t.ReleaseRow(false));
  EXPECT_EQ(t.GetCurrentRow(), -1);

  struct Find {
    SInt32 record;
    SInt32 row;
  };
  // In a list the row is the place in the list: record 4 is row 0 and record 0 is row 2, while
  // record 3 is not selected.
  SelectList({4, 2, 0});
  for (const Find& f : {Find{4, 0}, Find{0, 2}, Find{3, -1}})
    EXPECT_EQ(t.FindRowOfRecord(f.record), f.row);
  // In a bitmap the row is the number of selected records below: record 4 follows 1 and 3, so it
  // is row 2. A transaction's record number lies beyond the bitmap and must answer -1.
  SelectBitmap({1, 3, 4});
  for (const Find& f : {Find{1, 0}, Find{4, 2}, Find{2, -1}, Find{kFirstTransactionRecord, -1}})
    EXPECT_EQ(t.FindRowOfRecord(f.record), f.row);
}

TEST_F(TableContextTest, DeletingARowTakesItOutOfTheSelection) {
  struct Case {
    const char* what;
    bool bitmap;
    SInt32 row;
    bool clearSelection;
    SInt32 lockedByOther;  // -1: none
    bool deleted;
    std::vector<SInt32> selected;
    std::vector<SInt32> stored;
  };
  // With clearSelection only record 0 is deleted, but the selection ends empty, so records 1 to 4
  // are still stored though not selected. Refused rows must leave both selection and storage as
  // they were.
  const Case cases[] = {
      {"a list's row", false, 1, false, -1, true, {0, 2, 3, 4}, {0, 2, 3, 4}},
      {"a bitmap's row", true, 3, false, -1, true, {0, 1, 2, 4}, {0, 1, 2, 4}},
      {"clearing the selection", false, 0, true, -1, true, {}, {1, 2, 3, 4}},
      {"a row past the count", false, 5, false, -1, false, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
      {"a negative row", false, -1, false, -1, false, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
      {"a record another process holds",
       false,
       2,
       false,
       2,
       false,
       {0, 1, 2, 3, 4},
       {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUpAgain();
    if (c.bitmap) SelectBitmap({0, 1, 2, 3, 4});
    if (c.lockedByOther >= 0) LockByOtherProcess(c.lockedByOther);
    // Cleared for each case, since the alerts would otherwise add up over the loop.
    alerts_.clear();
    EXPECT_EQ(Table().DeleteRow(c.row, c.clearSelection), c.deleted);
    EXPECT_EQ(alerts_, c.lockedByOther >= 0 ? std::vector<std::string>{kLockedText}
                                            : std::vector<std::string>{});
    // Holds for the locked record too: the failure is told by the alert and the return value, not
    // by a language error left behind.
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    EXPECT_EQ(Selected(table_), c.selected);
    EXPECT_EQ(Stored(), c.stored);
  }
}

TEST_F(TableContextTest, AddingARecordAppendsItAsTheCurrentLastRow) {
  struct Case {
    const char* what;
    bool bitmap;
    bool inTransaction;
    bool stillBitmap;
  };
  const Case cases[] = {
      {"to a list", false, false, false},
      {"to a bitmap", true, false, true},
      {"to a list inside a transaction", false, true, false},
      // The bitmap cannot hold a transaction's number: it becomes a list in
      // its own order, the new record last.
      {"to a bitmap inside a transaction", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUpAgain();
    if (c.bitmap)
      SelectBitmap({0, 2, 3});
    else
      SelectList({3, 0, 2});
    // Read back instead of written out, because the two selections differ in order: {0, 2, 3} from
    // the bitmap, {3, 0, 2} from the list. Both have three rows, so the added one is row 3.
    const std::vector<SInt32> before = Selected(table_);
    // The transaction starts after the selection exists, so the bitmap case meets its first
    // transaction number only in AddRow.
    if (c.inTransaction) {
      InstallTransactionLayer();
      ASSERT_EQ(StartTransaction(), noErr);
    }
    const SInt32 counter = State().changeCounter;
    const SInt32 stamp = Table().GetChangeStamp();
    ASSERT_TRUE(Table().AddRow());
    const SInt32 added = State().currentRecord;
    // Records 0 to 4 are stored, so the next one is 5; inside a transaction numbering starts at
    // kFirstTransactionRecord. The bitmap {0, 2, 3} then becomes the list 0, 2, 3,
    // kFirstTransactionRecord.
    EXPECT_EQ(added, c.inTransaction ? kFirstTransactionRecord : 5);
    std::vector<SInt32> expected = before;
    expected.push_back(added);
    EXPECT_EQ(Selected(table_), expected);
    EXPECT_EQ(State().selectionIsBitmap != 0, c.stillBitmap);
    EXPECT_EQ(Table().GetCurrentRow(), 3);
    EXPECT_FALSE(Table().HasNextRow());
    EXPECT_NE(Table().GetCurrentRecord(), nullptr);
    EXPECT_GT(State().changeCounter, counter);
    EXPECT_NE(Table().GetChangeStamp(), stamp) << "the rows changed";
  }
}

TEST_F(TableContextTest, AddingWithoutTheCreationGroupShowsTheAlertAndSavesNothing) {
  // Gives the table a creation group of 5, which a client process without a user token does not
  // belong to.
  SetGroup(kTleLoadGroup + 4, 5);
  BecomeClientOutsideGroups();
  EXPECT_FALSE(Table().AddRow());
  EXPECT_EQ(alerts_, std::vector<std::string>{kMayNotAddText});
  EXPECT_EQ(Selected(table_), (std::vector<SInt32>{0, 1, 2, 3, 4}));
  EXPECT_EQ(State().currentRecord, kNoCurrentRecord);
  // Record 5 is the number a save would have used, so failing to load it shows that nothing was
  // stored.
  IgnoreError(GotoRecord(5, table_), "no record 5 was saved");
  EXPECT_FALSE(State().loaded);
}

TEST_F(TableContextTest, DeletingASetDeletesItsStoredRecordsOfTheSelection) {
  struct Case {
    const char* what;
    std::vector<SInt32> set;
    std::vector<SInt32> selected;  // before
    SInt32 lockedByOther;          // -1: none
    bool outsideDeleteGroup;
    std::vector<SInt32> selectedAfter;
    std::vector<SInt32> storedAfter;
    SInt16 errorAfter;
    bool failureAlert;
  };
  // Only records in both the set and the selection go: with set {1, 3} and selection {0, 3},
  // record 3 is deleted and record 1 stays stored. A locked record stays in place while the others
  // are still deleted, and one alert covers the whole set. A missing group is reported as a
  // language error without an alert.
  const Case cases[] = {
      {"two of five", {1, 3}, {0, 1, 2, 3, 4}, -1, false, {0, 2, 4}, {0, 2, 4}, 0, false},
      {"only the selection's", {1, 3}, {0, 3}, -1, false, {0}, {0, 1, 2, 4}, 0, false},
      {"one held by another process",
       {1, 2, 3},
       {0, 1, 2, 3, 4},
       2,
       false,
       {0, 2, 4},
       {0, 2, 4},
       0,
       true},
      {"without the delete group",
       {1, 3},
       {0, 1, 2, 3, 4},
       -1,
       true,
       {0, 1, 2, 3, 4},
       {0, 1, 2, 3, 4},
       language::kErrNotInDeleteGroup,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUpAgain();
    SelectList(c.selected);
    if (c.outsideDeleteGroup) {
      SetGroup(kTleDeleteGroup, 5);
      BecomeClientOutsideGroups();
    }
    if (c.lockedByOther >= 0) LockByOtherProcess(c.lockedByOther);
    // The set belongs to the table's state, and SetUpAgain released the previous one, so it is
    // fetched anew for each case.
    VUserSet* set = GetUserSet(table_);
    ASSERT_NE(set, nullptr);
    for (SInt32 r : c.set) ASSERT_EQ(set->Add(r), noErr);
    // Starts away from 0, so that the 0 expected below shows that the deletion reset it.
    State().position = 1;
    const SInt32 counter = State().changeCounter;
    alerts_.clear();
    EXPECT_TRUE(Table().DeleteRecordsOfSet(set));
    EXPECT_EQ(alerts_, c.failureAlert ? std::vector<std::string>{kSomeNotDeletedText}
                                      : std::vector<std::string>{});
    EXPECT_EQ(shell::LanguageErrorCode(), c.errorAfter);
    shell::LanguageErrorCode() = 0;
    EXPECT_EQ(Selected(table_), c.selectedAfter);
    EXPECT_EQ(Stored(), c.storedAfter);
    // Expected in the refused case as well, although its rows stay the same.
    EXPECT_GT(State().changeCounter, counter);
    if (!c.outsideDeleteGroup) {
      EXPECT_EQ(set->Count(), 0);
      EXPECT_EQ(State().position, 0);
    }
    process_.clientNumber = 0;
  }
}

TEST_F(TableContextTest, DeletingASetShowsOneErrorDialogAndStopsWhenAsked) {
  // Static so that the lambda, which must convert to a plain function pointer, can use it without
  // capturing. It keeps its value between runs, hence the reset.
  static int dialogs = 0;
  dialogs = 0;
  shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest&) {
    ++dialogs;
    return shell::ErrorDialogAnswer{};
  };
  shell::ErrorReports().errorDialogsOn = 1;
  VUserSet* set = GetUserSet(table_);
  for (SInt32 r : {0, 1, 2, 3, 4}) ASSERT_EQ(set->Add(r), noErr);
  // Two locked records give two failures. Going up from row 4, the walk deletes 4, fails on 3 and
  // reports it, deletes 2, fails on 1 quietly and deletes 0, which leaves {1, 3}.
  LockByOtherProcess(3);
  LockByOtherProcess(1);
  EXPECT_TRUE(Table().DeleteRecordsOfSet(set));
  EXPECT_EQ(alerts_, std::vector<std::string>{kSomeNotDeletedText});
  EXPECT_EQ(dialogs, 1) << "the first failure is reported, the walk goes on quietly";
  // The walk may silence the dialogs only for its own duration; the setting must be back when it
  // returns.
  EXPECT_EQ(shell::ErrorReports().errorDialogsOn, 1);
  EXPECT_EQ(Selected(table_), (std::vector<SInt32>{1, 3}));
  shell::ErrorReports().errorDialogsOn = 0;
  shell::CurrentErrorReportingServices() = shell::ErrorReportingServices{};

  // A stop asked during the walk (from the last row up) leaves the rows not
  // reached.
  SetUpAgain();
  set = GetUserSet(table_);
  for (SInt32 r : {0, 1, 2, 3, 4}) ASSERT_EQ(set->Add(r), noErr);
  // Stops the walk after two rows: 4 and 3 are deleted, 0 to 2 remain. The object has to live
  // across the call.
  enginetest::RecordedProgress progress(2);
  EXPECT_TRUE(Table().DeleteRecordsOfSet(set));
  EXPECT_EQ(Selected(table_), (std::vector<SInt32>{0, 1, 2}));
  EXPECT_EQ(Stored(), (std::vector<SInt32>{0, 1, 2}));
  EXPECT_EQ(enginetest::RecordedProgressState().begins, 1);
  // The progress is closed once even when the walk was stopped early.
  EXPECT_EQ(enginetest::RecordedProgressState().ends, 1);
  // The set is emptied although three of its records were not deleted.
  EXPECT_EQ(set->Count(), 0);
}

TEST_F(TableContextTest, DeletingASetOfTheTransactionsOwnRecordsDeletesNothing) {
  InstallTransactionLayer();
  ASSERT_EQ(StartTransaction(), noErr);
  ASSERT_TRUE(Table().AddRow());
  ASSERT_TRUE(Table().AddRow());
  UnloadCurrentRecord(table_);
  const std::vector<SInt32> selected = Selected(table_);
  ASSERT_EQ(selected, (std::vector<SInt32>{0, 1, 2, 3, 4, kFirstTransactionRecord,
                                           kFirstTransactionRecord + 1}));
  VUserSet* set = GetUserSet(table_);
  ASSERT_NE(set, nullptr);
  for (SInt32 r : {kFirstTransactionRecord, kFirstTransactionRecord + 1})
    ASSERT_EQ(set->Add(r), noErr);
  // Without this check the test could pass merely because the set had not taken such high numbers.
  ASSERT_TRUE(set->Contains(kFirstTransactionRecord));
  EXPECT_TRUE(Table().DeleteRecordsOfSet(set));
  EXPECT_EQ(Selected(table_), selected);
  // The records must still load, not just be listed in the selection.
  for (SInt32 r : {kFirstTransactionRecord, kFirstTransactionRecord + 1}) {
    EXPECT_EQ(GotoRecord(r, table_), noErr) << r;
    EXPECT_TRUE(State().loaded);
  }
}

TEST_F(TableContextTest, OnlyASubtableHasAParent) {
  TableState* state = &State();
  // Start values other than null and 0 show that GetParent writes its results even when it answers
  // false.
  SInt16 field = 9;
  EXPECT_FALSE(Table().GetParent(&state, &field));
  EXPECT_EQ(state, nullptr);
  EXPECT_EQ(field, 0);

  TableStructure* lines = OpenTableStructures().Structure(table_)->Subtable(kLines);
  VDBTableContext* sub = NewTableContext(lines);
  ASSERT_NE(dynamic_cast<VDBTableContext_SubTable*>(sub), nullptr);
  EXPECT_EQ(sub->GetTableNumber(), table_);
  EXPECT_TRUE(sub->GetParent(&state, &field));
  EXPECT_EQ(state, &State());
  EXPECT_EQ(field, kLines);
  // The context was made holding one reference, and with no form context to release it the test
  // does so itself.
  sub->Release();
  // A subtable inside a subrecord has no current subrecord of the process.
  EXPECT_EQ(NewTableContext(lines->Subtable(kLineNotes)), nullptr);
}

// The subrecords of field Lines of record 0: three, named a, b and c.
class SubTableContextTest : public TableContextTest {
 protected:
  void SetUp() override {
    TableContextTest::SetUp();
    ASSERT_EQ(GotoRecord(0, table_), noErr);
    const TableStructure* lines = OpenTableStructures().Structure(table_)->Subtable(kLines);
    for (const char* name : {"a", "b", "c"}) {
      RecordBuffer* sub = AddSubrecord(*State().record, kLines);
      ASSERT_NE(sub, nullptr);
      FieldValue v;
      // A one-letter Pascal string: the length 1, then the letter.
      v.alpha[0] = 1;
      v.alpha[1] = UInt8(name[0]);
      ASSERT_EQ(SetRecordFieldValue(*lines, *sub, kLineName, v), noErr);
    }
    // Drops what adding the subrecords left in the process's state, so no subrecord is current and
    // the change count starts at 0. It has to follow the loop, as does clearing modified, so that
    // tests see only their own changes.
    State().subtables.clear();
    State().modified = 0;
    sub_ = NewTableContext(OpenTableStructures().Structure(table_)->Subtable(kLines));
    ASSERT_NE(sub_, nullptr);
  }
  void TearDown() override {
    // Released before the base fixture unloads the parent record and takes the table state down.
    if (sub_) sub_->Release();
    TableContextTest::TearDown();
  }
  // Reads the names in chain order, one letter for each subrecord and "_" for an empty name. The
  // parent's record must be loaded, since it is used unchecked.
  std::string Names() {
    std::string out;
    const TableStructure* lines = OpenTableStructures().Structure(table_)->Subtable(kLines);
    RecordBuffer* r = nullptr;
    EXPECT_EQ(GetSubrecordList(*State().record, kLines, &r), noErr);
    for (; r; r = r->NextSubrecord()) {
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(*lines, *r, kLineName, &v), noErr);
      out += v.alpha[0] ? std::string(1, char(v.alpha[1])) : std::string("_");
    }
    return out;
  }
  // Field numbers count from 1, the entries from 0. The entry must exist already, and SetUp clears
  // them, so a row has to be loaded first.
  SInt32 Changes() { return State().subtables.at(kLines - 1).changes; }

  VDBTableContext* sub_ = nullptr;
};

TEST_F(SubTableContextTest, RowsAreTheParentRecordsSubrecords) {
  EXPECT_EQ(sub_->GetRowCount(), 3);
  EXPECT_EQ(sub_->GetCurrentRow(), -1) << "no subrecord is current yet";
  EXPECT_EQ(sub_->GetCurrentRecord(), nullptr);
  // Three rows exist, but with no current one there is nothing to be next to.
  EXPECT_FALSE(sub_->HasNextRow());
  EXPECT_FALSE(sub_->HasPreviousRow());
  EXPECT_FALSE(sub_->LoadRow(3, false, false));

  struct Step {
    SInt32 row;
    bool previous;
    bool next;
  };
  SInt32 changes = 0;
  for (const Step& s : {Step{0, false, true}, Step{1, true, true}, Step{2, true, false}}) {
    SCOPED_TRACE(s.row);
    ASSERT_TRUE(sub_->LoadRow(s.row, false, false));
    EXPECT_EQ(Changes(), ++changes) << "a new current subrecord is counted";
    EXPECT_EQ(sub_->GetCurrentRow(), s.row);
    EXPECT_EQ(sub_->HasPreviousRow(), s.previous);
    EXPECT_EQ(sub_->HasNextRow(), s.next);
  }
  EXPECT_TRUE(sub_->LoadRow(2, false, false));
  EXPECT_EQ(Changes(), changes) << "the current one again is not";
  EXPECT_EQ(sub_->SetCurrentRow(0), 0);
  EXPECT_TRUE(sub_->ReleaseRow(true));
  EXPECT_EQ(sub_->GetCurrentRow(), 0);
  EXPECT_TRUE(sub_->ReleaseRow(false));
  EXPECT_EQ(sub_->GetCurrentRow(), -1);
  // Releasing gives up the current subrecord only; it stays in the parent's chain.
  EXPECT_EQ(sub_->GetRowCount(), 3);
}

TEST_F(SubTableContextTest, AddingAndDeletingChangeTheParentRecord) {
  const SInt32 stamp = sub_->GetChangeStamp();
  ASSERT_TRUE(sub_->AddRow());
  EXPECT_EQ(Names(), "abc_");
  EXPECT_EQ(sub_->GetCurrentRow(), 3);
  ASSERT_NE(sub_->GetCurrentRecord(), nullptr);
  EXPECT_TRUE(sub_->GetCurrentRecord()->IsNew());
  EXPECT_FALSE(HasModifiedFields(*sub_->GetCurrentRecord())) << "nothing was entered yet";
  EXPECT_GT(sub_->GetChangeStamp(), stamp);
  EXPECT_EQ(State().modified, 1);

  // Reset so that the next checks show the effect of DeleteRow alone: a refused row leaves it 0, a
  // deleted one sets it to 1.
  State().modified = 0;
  // After the addition the rows are 0 to 3, so 4 is the first one outside.
  EXPECT_FALSE(sub_->DeleteRow(4, false));
  EXPECT_EQ(State().modified, 0);
  // Row 1 is "b"; the later subrecords move up by one, giving "ac_" and three rows.
  ASSERT_TRUE(sub_->DeleteRow(1, false));
  EXPECT_EQ(Names(), "ac_");
  EXPECT_EQ(State().modified, 1);
  EXPECT_EQ(sub_->GetRowCount(), 3);

  // Without a parent record there is nothing to add to.
  UnloadCurrentRecord(table_);
  // The rows live in the parent's current record, so unloading it leaves a count of 0, not an
  // error.
  EXPECT_EQ(sub_->GetRowCount(), 0);
  EXPECT_FALSE(sub_->AddRow());
}

}  // namespace
