#include "language/core/RecordDeletion.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sets/NamedSet.h"
#include "language/core/ResetForTests.h"
#include "shell/ErrorReporting.h"

using namespace recordtest;

namespace language {
namespace {

const UInt8 kLockedSetName[] = "\x09LockedSet";
constexpr SInt16 kErrAlreadyDeletingFrom = -9985;

// One table of four stored records (0-3), all selected, deleted through the
// real record layer; process 2 may hold locks.
class RecordDeletionTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    table_ = AddTable(SixFieldTable(0));
    for (SInt32 id : {10, 20, 30, 40}) Save(id);
    UnloadCurrentRecord(table_);
    SelectAll();
    shell::LanguageErrorCode() = 0;
  }
  void TearDown() override {
    running_ = 2;
    ReleaseProcessRecordLocks(table_, 2);
    running_ = 1;
    engine_records::ResetForTests();
    language::ResetForTests();
    shell::LanguageErrorCode() = 0;
    SelectionTest::TearDown();
  }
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
    running_ = 2;
    ASSERT_TRUE(LockRecordForProcess(table_, record));
    running_ = 1;
  }
  // The records that still load.
  std::vector<SInt32> Remaining() {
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
    for (SInt32 r = 0; r < 4; r++)
      if (IsRecordInNamedSet(kLockedSetName, r)) out.push_back(r);
    return out;
  }

  SInt16 table_ = 0;
};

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
    table_ = AddTable(SixFieldTable(0));
    for (SInt32 id : {10, 20, 30, 40}) Save(id);
    UnloadCurrentRecord(table_);
    ASSERT_EQ(SelectionFromList(table_, c.selection.data(), SInt32(c.selection.size())), noErr);
    for (SInt32 r : c.lockedByOther) LockByOtherProcess(r);
    shell::LanguageErrorCode() = 0;
    EXPECT_EQ(DeleteSelection(table_, c.reportLocked), c.answer);
    EXPECT_EQ(shell::LanguageErrorCode(), c.errorAfter);
    EXPECT_EQ(SelectionCount(table_), 0);
    EXPECT_EQ(LockedSet(), c.lockedByOther);
    shell::LanguageErrorCode() = 0;
    running_ = 2;
    ReleaseProcessRecordLocks(table_, 2);
    running_ = 1;
    EXPECT_EQ(Remaining(), c.remaining);
  }
}

OSErr RefuseWithSeven(SInt16, SInt16 event, SInt32) { return event == 3 ? 7 : noErr; }

TEST_F(RecordDeletionTest, ARefusingTriggerOrAPendingErrorKeepsTheRecord) {
  RecordLayerHooks().tableTrigger = RefuseWithSeven;
  OpenTableStructures().Structure(table_)->SetTriggerRunsOn(3, true);
  EXPECT_FALSE(DeleteRecord(table_, 1, false, false));
  RecordLayerHooks().tableTrigger = nullptr;

  shell::LanguageErrorCode() = 21;
  EXPECT_FALSE(DeleteRecord(table_, 2, false, false));
  shell::LanguageErrorCode() = 0;
  EXPECT_TRUE(DeleteRecord(table_, 3, false, false));
  EXPECT_EQ(Remaining(), (std::vector<SInt32>{0, 1, 2}));
}

TEST_F(RecordDeletionTest, ARecursiveDeletionIsReportedAndStillGoesOn) {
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
    ASSERT_EQ(ClearSelection(table_, 0), noErr);
    const SInt32 counter = GetTableState(table_)->selectionCounter;
    SelectAllRecords(table_);
    EXPECT_EQ(Selected(table_), c.selected);
    EXPECT_EQ(GetTableState(table_)->currentRecord, c.current);
    EXPECT_EQ(GetTableState(table_)->selectionCounter, counter + 1);
  }
}

TEST_F(RecordDeletionTest, AFailedSaveOfANewRecordEmptiesTheSelection) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  RecordLayerHooks().tableTrigger = [](SInt16, SInt16 event, SInt32) -> OSErr {
    return event == 1 ? 5 : noErr;
  };
  OpenTableStructures().Structure(table_)->SetTriggerRunsOn(1, true);
  SaveCurrentRecordIfLoaded(table_);
  EXPECT_EQ(SelectionCount(table_), 0);

  RecordLayerHooks().tableTrigger = nullptr;
  shell::LanguageErrorCode() = 0;
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  SaveCurrentRecordIfLoaded(table_);
  EXPECT_EQ(Selected(table_), (std::vector<SInt32>{4}));
}

}  // namespace
}  // namespace language
