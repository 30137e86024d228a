#include "engine/index/jobs/IndexJobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/Reindexing.h"

using namespace recordtest;

namespace {

SInt16 Running() { return 1; }

class IndexJobsTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = Running;
    ForgetIndexes();
    ClearIndexJobs();
    IndexJobHooks() = IndexJobServices{};
    people_ = AddTable(SixFieldTable(0));
    InstallIndexUpkeep();
    for (SInt32 i = 0; i < kRecords; ++i)
      SaveNew("name " + std::to_string(i % 50), (i * 37) % 1000);
    MarkIndexed(2);
  }
  void TearDown() override {
    CommitEngineStep();  // no step may outlive the pool its blocks live in
    engine_records::ResetForTests();
    ClearIndexJobs();
    InterruptIndexBuildsAfter(0);
    IndexJobHooks() = IndexJobServices{};
    StructureIndexServices() = IndexServices{};
    ForgetIndexes();
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }
  TableStructure& S() { return *OpenTableStructures().Structure(people_); }
  void MarkIndexed(SInt16 field) {
    FieldDescriptor d = S().Field(field);
    d.SetFlags(UInt8(d.Flags() | kFieldIndexed | kFieldIndexMissing));
  }
  void SaveNew(const std::string& name, SInt32 id) {
    ASSERT_EQ(TrySaveNew(people_, name, id), noErr);
  }
  [[nodiscard]] OSErr TrySaveNew(SInt16 table, const std::string& name, SInt32 id) {
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, table), noErr);
    TableState* s = GetTableState(table);
    TableStructure& structure = *OpenTableStructures().Structure(table);
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(structure, *s->record, 2, v), noErr);
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    EXPECT_EQ(SetRecordFieldValue(structure, *s->record, 1, v), noErr);
    return SaveNewRecord(table);
  }
  // Writes everything, forgets it and opens the data file again, then
  // matches the index headers to the fields as an opening does.
  void ReopenAndRematch() {
    CommitEngineStep();
    ASSERT_EQ(FlushCache(), noErr);
    ForgetIndexes();
    ClearIndexJobs();
    Reopen();
    InstallIndexJobServices();
    RematchIndexes(true, false);
  }
  // The index of field 2 holds exactly (id, record) of every record.
  void ExpectIdIndexComplete() {
    FieldDescriptor d = S().Field(2);
    ASSERT_GT(d.IndexNumber(), 0);
    EXPECT_FALSE(d.IsIndexMissing());
    const SInt32 index = d.IndexNumber();
    EXPECT_FALSE(IndexUnderConstruction(index));
    EXPECT_EQ(CheckFieldIndex(people_, 2), 1);
    std::vector<std::pair<SInt32, SInt32>> want, got;
    for (SInt32 i = 0; i < kRecords; ++i) want.push_back({(i * 37) % 1000, i});
    std::sort(want.begin(), want.end());
    EXPECT_EQ(IndexTree(index)->WalkAscending(nullptr, 0,
                                              [&](const UInt8* k, SInt32 r) {
                                                got.push_back({SInt32(platform::ReadBE32(k)), r});
                                                return true;
                                              }),
              noErr);
    EXPECT_EQ(got, want);
    EXPECT_EQ(DataFile().header[kHdrState], 0) << "the state word is cleared";
  }
  void InterruptedBuildIsBuiltAgain(bool unique);
  static constexpr SInt32 kRecords = 700;
  SInt16 people_ = 0;
};

TEST_F(IndexJobsTest, AQueuedBuildRunsOnceAndAttachesTheIndex) {
  static SInt32 notices;
  notices = 0;
  IndexJobHooks().structureChanged = [](SInt16) { ++notices; };
  QueueIndexBuild(people_, {2}, 0, 50, false);
  QueueIndexBuild(people_, {2}, 0, 80, false);  // an equal job
  QueueIndexBuild(people_, {6}, 0, 50, false);
  EXPECT_EQ(QueuedIndexJobCount(), 2);
  const auto jobs = QueuedIndexJobs();
  EXPECT_EQ(IndexJob::FromPathBytes(jobs[0].PathBytes().data()).path, std::vector<SInt16>{2});
  ASSERT_EQ(RunIndexJobs(), kErrFieldWithoutIndex) << "a text field carries no index";
  EXPECT_EQ(QueuedIndexJobCount(), 0);
  ExpectIdIndexComplete();
  EXPECT_EQ(notices, 1);
  // A later save goes into the new index at once.
  SaveNew("late", 5000);
  SInt32 record = -1;
  ASSERT_EQ(
      IndexTree(S().Field(2).IndexNumber())->FindFirst(IndexKey::Longint(5000).bytes, &record),
      noErr);
  EXPECT_EQ(record, kRecords);
}

// A build queued while the flushes are held (a backup copies the data
// file) starts only once the hold ends.
TEST_F(IndexJobsTest, NoBuildStartsWhileTheFlushesAreHeld) {
  static SInt32 delayed;
  delayed = 0;
  YieldHooks().delayTicks = [](UInt32) {
    if (++delayed == 3) FlushState().held = 0;
  };
  static SInt32 progressAtHold;
  progressAtHold = -1;
  IndexJobHooks().progress = [](SInt32, SInt32) {
    if (progressAtHold < 0) progressAtHold = delayed;
  };
  FlushState().held = 1;
  QueueIndexBuild(people_, {2}, 0, 50, false);
  ASSERT_EQ(RunIndexJobs(), noErr);
  EXPECT_EQ(progressAtHold, 3) << "the build began once the hold ended";
  EXPECT_EQ(FlushState().held, 0);
  ExpectIdIndexComplete();
  YieldHooks().delayTicks = nullptr;
}

// The build reads every record as stored: no trigger of the process runs
// meanwhile, and they run again afterwards.
TEST_F(IndexJobsTest, TriggersAreSuspendedWhileABuildRuns) {
  static std::vector<bool> suspended;
  suspended.clear();
  IndexJobHooks().progress = [](SInt32, SInt32) { suspended.push_back(TableTriggersSuspended()); };
  QueueIndexBuild(people_, {2}, 0, 50, false);
  ASSERT_EQ(RunIndexJobs(), noErr);
  ASSERT_FALSE(suspended.empty());
  EXPECT_EQ(std::count(suspended.begin(), suspended.end(), false), 0);
  EXPECT_FALSE(TableTriggersSuspended());
  ExpectIdIndexComplete();
}

TEST_F(IndexJobsTest, ABuildBeyondItsSortBudgetMergesRunsFromAFile) {
  IndexJobHooks().sortBudget = 1024;
  QueueIndexBuild(people_, {2}, 0, 100, false);
  ASSERT_EQ(RunIndexJobs(), noErr);
  ExpectIdIndexComplete();
}

TEST_F(IndexJobsTest, DeletionOrCancellationStopsARunningBuild) {
  struct Case {
    const char* what;
    void (*during)();  // called from the build's progress report
  };
  const Case cases[] = {
      {"deletion of the index being built", [] { QueueIndexDeletion(RunningIndexJob()->index); }},
      {"cancellation of its path", [] { CancelIndexBuild(RunningIndexJob()->PathBytes().data()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static void (*during)();
    during = c.during;
    IndexJobHooks().progress = [](SInt32 done, SInt32 total) {
      if (done < total) during();
    };
    QueueIndexBuild(people_, {2}, 0, 50, false);
    ASSERT_EQ(RunIndexJobs(), noErr);
    FieldDescriptor d = S().Field(2);
    EXPECT_EQ(d.IndexNumber(), -1);
    EXPECT_TRUE(d.IsIndexMissing());
    for (SInt32 i = 1; i <= IndexCount(); ++i) EXPECT_TRUE(IndexDescriptor(i).IsFree()) << i;
    EXPECT_EQ(DataFile().header[kHdrState], 0);
    EXPECT_EQ(QueuedIndexJobCount(), 0);
  }
  // Queued builds of a cancelled path are dropped too.
  IndexJobHooks().progress = nullptr;
  QueueIndexBuild(people_, {2}, 0, 50, false);
  CancelFieldIndexBuild(S(), 2);
  EXPECT_EQ(QueuedIndexJobCount(), 0);
  QueueIndexDeletion(-1);
  EXPECT_EQ(QueuedIndexJobCount(), 0);
}

// A process asked to end (the quit) stops its running build, which is
// undone, and leaves the queued jobs waiting; asked no more, it runs them.
TEST_F(IndexJobsTest, ABuildStopsWhenItsProcessIsAskedToEnd) {
  static bool asked;
  asked = false;
  IndexJobHooks().endRequested = [] { return asked; };
  IndexJobHooks().progress = [](SInt32 done, SInt32 total) {
    if (done < total) asked = true;
  };
  QueueIndexBuild(people_, {2}, 0, 50, false);
  QueueIndexBuild(people_, {3}, 0, 50, false);
  ASSERT_EQ(RunIndexJobs(), noErr);
  FieldDescriptor d = S().Field(2);
  EXPECT_EQ(d.IndexNumber(), -1);
  EXPECT_TRUE(d.IsIndexMissing());
  for (SInt32 i = 1; i <= IndexCount(); ++i) EXPECT_TRUE(IndexDescriptor(i).IsFree()) << i;
  EXPECT_EQ(DataFile().header[kHdrState], 0);
  EXPECT_EQ(QueuedIndexJobCount(), 1) << "the next job was started";

  asked = false;
  IndexJobHooks().progress = nullptr;
  QueueIndexBuild(people_, {2}, 0, 50, false);
  ASSERT_EQ(RunIndexJobs(), noErr);
  EXPECT_EQ(QueuedIndexJobCount(), 0);
  ExpectIdIndexComplete();
}

TEST_F(IndexJobsTest, AnInterruptedBuildLeavesStateThreeAndIsBuiltAgainAtOpening) {
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    if (unique) {
      // Back to a field without index, as the fixture starts.
      QueueIndexDeletion(S().Field(2).IndexNumber());
      ASSERT_EQ(RunIndexJobs(), noErr);
      ASSERT_EQ(S().Field(2).IndexNumber(), -1);
    }
    InterruptedBuildIsBuiltAgain(unique);
  }
}

void IndexJobsTest::InterruptedBuildIsBuiltAgain(bool unique) {
  InterruptIndexBuildsAfter(100);
  QueueIndexBuild(people_, {2}, 0, 50, unique);
  ASSERT_NE(RunIndexJobs(), noErr);
  const SInt32 index = S().Field(2).IndexNumber();
  ASSERT_GT(index, 0);
  // The program ends here: what reached the file is what the opening sees.
  CommitEngineStep();
  ASSERT_EQ(FlushCache(), noErr);
  ForgetIndexes();
  ClearIndexJobs();
  Reopen();
  EXPECT_EQ(DataFile().header[kHdrState], 3);
  EXPECT_EQ(platform::ReadBE16(DataFile().header + kHdrStateValue), index);
  EXPECT_TRUE(IndexUnderConstruction(index));
  // The opening matches headers to fields: the unfinished header belongs to
  // no field, so it is deleted, and the field's index is queued again.
  InstallIndexJobServices();
  RematchIndexes(true, false);
  const auto jobs = QueuedIndexJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].kind, kIndexJobDelete);
  EXPECT_EQ(jobs[0].index, index);
  EXPECT_EQ(jobs[1].kind, kIndexJobBuild);
  EXPECT_EQ(jobs[1].unique, unique) << "a unique index is built unique again";
  ASSERT_EQ(RunIndexJobs(), noErr);
  ExpectIdIndexComplete();
  EXPECT_EQ(IndexDescriptor(S().Field(2).IndexNumber()).IsUnique(), unique);
}

// A unique build over records with equal keys is refused: the caller gets
// -9998 and the index stays attached but empty and unusable, so no opening
// deletes it or queues it again, until a rebuild over mended records.
TEST_F(IndexJobsTest, AUniqueBuildOverEqualKeysIsRefusedUntilTheRecordsAreMended) {
  SaveNew("twin", 37);  // record 1 holds id 37 too
  QueueIndexBuild(people_, {2}, 0, 50, true);
  ASSERT_EQ(RunIndexJobs(), kErrDuplicateKey);
  const SInt32 index = S().Field(2).IndexNumber();
  auto expectRefused = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(S().Field(2).IndexNumber(), index);
    EXPECT_FALSE(S().Field(2).IsIndexMissing());
    IndexDescriptor d(index);
    ASSERT_TRUE(d.Exists());
    EXPECT_TRUE(d.IsRefused());
    EXPECT_TRUE(d.IsUnique());
    EXPECT_FALSE(IndexUnderConstruction(index));
    EXPECT_EQ(d.Table(), people_);
    EXPECT_EQ(d.KeyCount(), 0);
    EXPECT_EQ(d.PagesInUse(), 0);
    EXPECT_EQ(d.Root(), kNoIndexPage);
    EXPECT_FALSE(BeginIndexAccess(index));
    EXPECT_EQ(GetFieldIndexNumber(S(), 2), -1) << "searches and sorts take the record path";
    EXPECT_EQ(CheckFieldIndex(people_, 2), 0);
    EXPECT_EQ(IndexMarkHolder(index), 0);
    EXPECT_EQ(DataFile().header[kHdrState], 0);
    EXPECT_EQ(QueuedIndexJobCount(), 0);
  };
  expectRefused("after the build");
  // Saves go on; the refused index takes no keys.
  SaveNew("triplet", 37);
  expectRefused("after a save");
  ReopenAndRematch();
  expectRefused("after an opening");
  // Asked again over the same records: refused again, nothing else changes.
  QueueIndexBuild(people_, {2}, 0, 50, true);
  EXPECT_EQ(RunIndexJobs(), kErrDuplicateKey);
  EXPECT_TRUE(IndexDescriptor(S().Field(2).IndexNumber()).IsRefused());
  // The extra records go; the rebuild keeps the index unique and fills it.
  ASSERT_EQ(DeleteStoredRecord(people_, kRecords), noErr);
  ASSERT_EQ(DeleteStoredRecord(people_, kRecords + 1), noErr);
  ASSERT_EQ(RebuildFieldIndex(people_, 2), noErr);
  ExpectIdIndexComplete();
  const IndexDescriptor rebuilt(S().Field(2).IndexNumber());
  EXPECT_TRUE(rebuilt.IsUnique());
  EXPECT_FALSE(rebuilt.IsRefused());
  EXPECT_EQ(TrySaveNew(people_, "late twin", 37), kErrDuplicateKey);
}

// Keys are equal for a unique build as the tree compares them: in the
// database's collation, so texts that differ only by case clash.
TEST_F(IndexJobsTest, AUniqueAlphaBuildComparesKeysInTheCollation) {
  struct Case {
    std::vector<std::string> names;
    OSErr want;
  } cases[] = {
      {{"Ada", "Bob", "Cy"}, noErr},
      {{"Lee", "Leeds", "Le"}, noErr},
      {{"Ada", "Bob", "ADA"}, kErrDuplicateKey},
      {{"zed", "Zed"}, kErrDuplicateKey},
      {{}, noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size() ? c.names.back() : "no record");
    const SInt16 table = AddTable(SixFieldTable(0));
    for (size_t i = 0; i < c.names.size(); ++i)
      ASSERT_EQ(TrySaveNew(table, c.names[i], SInt32(i)), noErr);
    QueueIndexBuild(table, {1}, 0, 50, true);
    EXPECT_EQ(RunIndexJobs(), c.want);
    const TableStructure& t = *OpenTableStructures().Structure(table);
    const IndexDescriptor d(t.Field(1).IndexNumber());
    ASSERT_TRUE(d.Exists());
    EXPECT_EQ(d.IsRefused(), c.want != noErr);
    EXPECT_EQ(d.KeyCount(), c.want ? 0 : SInt32(c.names.size()));
  }
}

TEST_F(IndexJobsTest, RebuildFieldIndexReplacesADamagedIndex) {
  EXPECT_EQ(RebuildFieldIndex(people_, 3), kErrFieldWithoutIndex);
  EXPECT_EQ(RebuildFieldIndex(people_, 99), kErrFieldOutOfRange);
  EXPECT_EQ(CheckFieldIndex(people_, 2), 0) << "no index yet";
  ASSERT_EQ(RebuildFieldIndex(people_, 2), noErr);
  ExpectIdIndexComplete();
  // A damaged page: the check finds it and marks the index; the rebuild mends it.
  const SInt32 index = S().Field(2).IndexNumber();
  UInt8* root = nullptr;
  ASSERT_EQ(IndexPages(index)->PinPage(IndexTree(index)->Root(), &root), noErr);
  platform::WriteBE16(root, 2);
  IndexPages(index)->UnpinPage(IndexTree(index)->Root());
  EXPECT_EQ(CheckFieldIndex(people_, 2), 0);
  EXPECT_TRUE(IndexDescriptor(index).IsDamaged());
  ASSERT_EQ(RebuildFieldIndex(people_, 2), noErr);
  ExpectIdIndexComplete();
}

}  // namespace
