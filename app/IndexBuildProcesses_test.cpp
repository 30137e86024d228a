// An index build and a save running as two processes on the scheduler: the
// build holds its index's mark for its whole run and yields as it reads the
// table; a save into that table meanwhile waits, giving up its turns, until
// the build has ended, and then adds its change to what the build made.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/ServerStartup.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/jobs/IndexJobs.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ProcessGlobals.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"

namespace {

// Record i is saved with key i * 7, so the keys run from 0 to 10493. The case keys from 1000000 up
// are therefore free, while key 7 is already held by record 1.
constexpr SInt32 kRecords = 1500;
constexpr SInt32 kSliceTicks = 2;

// The progress hook captures nothing, so it reaches the fixture's clock through this pointer, set
// in SetUp and cleared before the fixture goes.
platform::ManualClock* gClock = nullptr;

// What the processes report back to the test.
struct ProcessReport {
  bool buildRunning = false;  // the build has read its first records
  bool buildEnded = false;
  // Starts at a value other than noErr, so a result that was never written cannot pass for
  // success.
  OSErr buildResult = 1;
  bool saveEnded = false;
  OSErr saveResult = 1;
  // -1 matches no holder the test expects, since the builder's process number is checked to be
  // above 0.
  SInt16 markHolderAtSave = -1;  // who held the index's mark as the save began
  bool buildEndedBeforeSaveReturned = false;
  SInt32 savedRecord = -1;
};
// Assigned afresh for each case, or the flags of the previous case would release the saver and end
// the pass loop at once.
ProcessReport gRun;

// The delay is put on the running process's own entry, and the yield then hands the turn on, so
// other processes can run during an engine wait.
void DelayForEngine(UInt32 ticks) {
  shell::DelayProcess(shell::GetCurrentProcessNumber(), SInt32(ticks));
  shell::YieldProcess();
}
SInt16 ProcessForEngine() { return shell::GetCurrentProcessNumber(); }

class IndexBuildProcessesTest : public RecordStoreTest {
 protected:
  IndexBuildProcessesTest() : source_(clock_) {}
  // The clock and the event source are in place before the scheduler starts. The yield hooks then
  // tie the engine to that scheduler, and the index jobs and their hooks begin empty, whatever an
  // earlier test left.
  void SetUp() override {
    RecordStoreTest::SetUp();
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    platform::sim::ResetEvents();
    shell::InitScheduler();
    gClock = &clock_;
    YieldHooks().yieldIfSliceExpired = shell::YieldIfSliceExpired;
    YieldHooks().delayTicks = DelayForEngine;
    YieldHooks().processNumber = ProcessForEngine;
    ForgetIndexes();
    ClearIndexJobs();
    IndexJobHooks() = IndexJobServices{};
    InstallIndexUpkeep();
  }
  // The pending engine step is committed while the tables still exist, and only then is state
  // taken down. The global clock and event source point at members of this fixture, so they are
  // unset before it is destroyed.
  void TearDown() override {
    CommitEngineStep();
    engine_records::ResetForTests();
    ClearIndexJobs();
    IndexJobHooks() = IndexJobServices{};
    ForgetIndexes();
    engine_base::ResetForTests();
    shell::DisposeProcessTable();
    platform::sim::ResetEvents();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
    platform::gProcessGlobals = platform::ProcessGlobals{};
    gClock = nullptr;
    RecordStoreTest::TearDown();
  }

  // Gives field 2 of the record the key `id` and saves it, as a new record when `record` is
  // kNewCurrentRecord. An error from going to the record is returned before anything is changed.
  // Being static, it can be called from the process bodies, which have no fixture object.
  static OSErr SaveId(SInt16 table, SInt32 record, SInt32 id) {
    if (OSErr err = GotoRecord(record, table)) return err;
    TableState* s = GetTableState(table);
    TableStructure& structure = *OpenTableStructures().Structure(table);
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(structure, *s->record, 2, v), noErr);
    return record == kNewCurrentRecord ? SaveNewRecord(table) : SaveExistingRecord(table);
  }

  // The (key, record) entries of the field's index.
  std::multimap<SInt32, SInt32> Entries(SInt32 index) {
    // A multimap keeps equal keys apart, so a key indexed twice shows as two entries instead of
    // being folded into one.
    std::multimap<SInt32, SInt32> out;
    EXPECT_EQ(IndexTree(index)->WalkAscending(nullptr, kLowestRecord,
                                              [&](const UInt8* k, SInt32 r) {
                                                // The tree holds the key as four big-endian bytes;
                                                // returning true keeps the walk going to the end.
                                                out.insert({SInt32(platform::ReadBE32(k)), r});
                                                return true;
                                              }),
              noErr);
    return out;
  }

  // Declared before source_, which is constructed from it.
  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
};

TEST_F(IndexBuildProcessesTest, ASaveWaitsForTheBuildsMarkAndItsKeyIsIndexedOnce) {
  enum Change { kNewRecord, kRecordTheBuildHasRead, kRecordTheBuildWillRead };
  struct Case {
    const char* what;
    bool unique;
    bool equalKeysBefore;  // two records share a key before the build
    Change change;
    SInt32 key;
    OSErr saveResult, buildResult;
  } cases[] = {
      {"a new record", false, false, kNewRecord, 1000000, noErr, noErr},
      {"a record already read", false, false, kRecordTheBuildHasRead, 1000001, noErr, noErr},
      {"a record not yet read", false, false, kRecordTheBuildWillRead, 1000002, noErr, noErr},
      {"a new record with a free key", true, false, kNewRecord, 1000003, noErr, noErr},
      {"a new record with a taken key", true, false, kNewRecord, 7, kErrDuplicateKey, noErr},
      {"a record into a refused build", true, true, kRecordTheBuildWillRead, 1000004, noErr,
       kErrDuplicateKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SInt16 table = AddTable(recordtest::SixFieldTable(0));
    for (SInt32 i = 0; i < kRecords; ++i) ASSERT_EQ(SaveId(table, kNewCurrentRecord, i * 7), noErr);
    if (c.equalKeysBefore) {
      // Record 5 had key 35 and now shares 7 with record 1, which makes the unique build fail.
      ASSERT_EQ(SaveId(table, 5, 7), noErr);
    }
    // Record 3 lies near the start of the table and record 1498 near its end, on either side of
    // where the build stands when the save begins. A new record's number is negative and has no
    // old key, hence -1 below.
    const SInt32 changed = c.change == kNewRecord               ? kNewCurrentRecord
                           : c.change == kRecordTheBuildHasRead ? 3
                                                                : kRecords - 2;
    const SInt32 oldKey = changed >= 0 ? changed * 7 : -1;

    gRun = ProcessReport{};
    // Each progress report ends the build's slice, so it yields there.
    IndexJobHooks().progress = [](SInt32 done, SInt32 total) {
      // The final report, with done equal to total, is passed over. Each earlier one lets the
      // saver go and moves the clock 3 ticks, past the slice of 2, so the build's next slice check
      // yields.
      if (done < total) {
        gRun.buildRunning = true;
        gClock->AdvanceTicks(kSliceTicks + 1);
      }
    };
    // The process bodies capture nothing and read their case from these statics. They are assigned
    // on a separate line because a static's initializer would run for the first case alone.
    static SInt16 sTable;
    static SInt32 sChanged, sKey;
    static bool sUnique;
    sTable = table, sChanged = changed, sKey = c.key, sUnique = c.unique;
    const SInt16 builder = shell::NewProcessEntry(
        [] {
          // The builder queues the job and runs the queue itself, so the mark's holder can be
          // compared with its process number.
          QueueIndexBuild(sTable, {2}, 0, 50, sUnique);
          gRun.buildResult = RunIndexJobs();
          gRun.buildEnded = true;
        },
        kSliceTicks, 0, 0);
    ASSERT_GT(builder, 0);
    const SInt16 saver = shell::NewProcessEntry(
        [] {
          while (!gRun.buildRunning) shell::YieldProcess();
          // Looked up once the build is under way, and the holder is read before the save, which
          // returns only after the mark has been given up.
          const SInt32 index = OpenTableStructures().Structure(sTable)->Field(2).IndexNumber();
          gRun.markHolderAtSave = IndexMarkHolder(index);
          gRun.saveResult = SaveId(sTable, sChanged, sKey);
          // Copied as soon as the save returns; after the loop both ended flags are true and no
          // longer tell the order.
          gRun.buildEndedBeforeSaveReturned = gRun.buildEnded;
          // The number a new record received is known only from the table's current record after
          // the save.
          gRun.savedRecord = GetTableState(sTable)->currentRecord;
          gRun.saveEnded = true;
        },
        kSliceTicks, 0, 0);
    ASSERT_GT(saver, 0);
    // The limit turns two processes waiting on each other into a failed assertion instead of a
    // hang. A tick each pass lets delayed processes come due.
    for (int pass = 0; pass < 100000 && !(gRun.buildEnded && gRun.saveEnded); ++pass) {
      shell::RunMainLoopPass(0);
      clock_.AdvanceTicks(1);
    }
    ASSERT_TRUE(gRun.buildEnded);
    ASSERT_TRUE(gRun.saveEnded);
    EXPECT_EQ(gRun.buildResult, c.buildResult);
    EXPECT_EQ(gRun.saveResult, c.saveResult);
    EXPECT_EQ(gRun.markHolderAtSave, builder) << "the save began while the build held the mark";
    EXPECT_TRUE(gRun.buildEndedBeforeSaveReturned) << "the save waited for the build";

    const TableStructure& s = *OpenTableStructures().Structure(table);
    const SInt32 index = s.Field(2).IndexNumber();
    ASSERT_GT(index, 0);
    EXPECT_EQ(IndexMarkHolder(index), 0);
    EXPECT_FALSE(IndexUnderConstruction(index));
    if (c.buildResult != noErr) {
      // A refused build leaves the field its index number, but the index is marked refused and
      // holds no keys, so the entry checks below do not apply. The save itself still succeeded.
      EXPECT_TRUE(IndexDescriptor(index).IsRefused());
      EXPECT_EQ(IndexDescriptor(index).KeyCount(), 0);
      continue;
    }
    EXPECT_EQ(CheckFieldIndex(table, 2), 1);
    const std::multimap<SInt32, SInt32> entries = Entries(index);
    // 1501 entries after a new record, 1500 after a changed one or a refused save.
    EXPECT_EQ(SInt32(entries.size()), CountTableRecords(table)) << "one entry per record";
    if (c.saveResult == noErr) {
      const SInt32 record = changed >= 0 ? changed : gRun.savedRecord;
      auto [first, last] = entries.equal_range(c.key);
      ASSERT_EQ(std::distance(first, last), 1) << "the saved key is in the index exactly once";
      EXPECT_EQ(first->second, record);
      // Record 3, for example, moves from key 21 to 1000001, and 21 must be gone.
      if (oldKey >= 0) {
        EXPECT_EQ(entries.count(oldKey), 0u) << "the record's old key went";
      }
    } else {
      // The refused save of key 7 leaves record 1 as its one holder and adds no entry.
      EXPECT_EQ(entries.count(c.key), 1u) << "only the record that held the key first";
      EXPECT_EQ(SInt32(entries.size()), kRecords);
    }
  }
}

// Jobs queued back to back by a process, the first ending without a yield:
// the indexer the first job starts runs it to its end within its first
// run, so the second job, queued after that indexer has gone, must start
// another. Both run, and no indexer is left registered.
TEST_F(IndexBuildProcessesTest, AJobQueuedAfterTheIndexerEndedStartsAnotherOne) {
  struct Case {
    const char* what;
    bool firstIsDeletion;  // else a deletion of an index that does not exist
  };
  const Case cases[] = {
      {"a deletion of an index, then a build", true},
      {"a deletion of nothing, then a build", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SInt16 table = AddTable(recordtest::SixFieldTable(0));
    for (SInt32 i = 0; i < 40; ++i) ASSERT_EQ(SaveId(table, kNewCurrentRecord, i * 7), noErr);
    static SInt32 sDeleted;
    static SInt16 sTable;
    sTable = table;
    // Stands for an index that does not exist, unless the build below replaces it with the number
    // of a real one.
    sDeleted = 4242;
    if (c.firstIsDeletion) {
      ASSERT_EQ(BuildFieldIndex(table, {2}, 50, false, &sDeleted), noErr);
    }
    ASSERT_EQ(CheckFieldIndex(table, 4), 0);
    // Set only after the preparing build, so the jobs queued by the client are the first to start
    // an indexer.
    IndexJobHooks().startBackgroundProcess = app::StartBackgroundIndexer;
    static bool sQueued;
    sQueued = false;
    const SInt16 client = shell::NewProcessEntry(
        [] {
          QueueIndexDeletion(sDeleted);
          QueueIndexBuild(sTable, {4}, 0, 50, false);
          sQueued = true;
        },
        kSliceTicks, 0, 0);
    ASSERT_GT(client, 0);
    // sQueued is part of the condition because the other three already hold before the client has
    // had its first turn.
    for (int pass = 0;
         pass < 2000 && !(sQueued && QueuedIndexJobCount() == 0 && RunningIndexJob() == nullptr &&
                          BackgroundIndexProcessNumber() == 0);
         ++pass) {
      shell::RunMainLoopPass(0);
      clock_.AdvanceTicks(1);
    }
    ASSERT_TRUE(sQueued);
    EXPECT_EQ(QueuedIndexJobCount(), 0) << "a job was left waiting with no indexer to run it";
    EXPECT_EQ(RunningIndexJob(), nullptr);
    EXPECT_EQ(BackgroundIndexProcessNumber(), 0) << "an ended indexer is still registered";
    EXPECT_EQ(CheckFieldIndex(table, 4), 1) << "the build ran";
    if (c.firstIsDeletion) {
      EXPECT_EQ(CheckFieldIndex(table, 2), 0) << "the deletion ran";
      EXPECT_NE(OpenTableStructures().Structure(table)->Field(2).IndexNumber(), sDeleted);
    }
    // The next case prepares its table without a background indexer again.
    IndexJobHooks().startBackgroundProcess = nullptr;
  }
}

}  // namespace
