// Validations with a log and the journal: the journal carries the log's
// actions ahead of the validation's commit, so the commit's one sync makes
// both durable; a sync that fails is reported, never counted as durable, and
// after a power cut the data file never holds a transaction the log lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/txn/TransactionTestSupport.h"
#include "engine/data/txn/Transactions.h"
#include "platform/Files.h"

using namespace txntest;

namespace {

class ValidationSyncTest : public TransactionTest {
 protected:
  void TearDown() override {
    IgnoreError(ShutLogFile(), "a power cut may have cut the log off");
    IgnoreError(CloseCacheJournal(false), "a power cut may have cut the journal off");
    // Writes to the files a power cut cut off are retried after a wait.
    gOtherProcesses = [] {};
    IgnoreError(CloseDataSegments(), "a power cut may have cut the data file off");
    platform::sim::ResetFileHooks();
    TransactionTest::TearDown();
  }

  void OpenFiles(bool journal) {
    if (journal) {
      ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
    }
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    ASSERT_EQ(WaitForDurableCommit(RunningProcessLastCommit()), noErr);
  }

  // The power goes; the files are opened again as a rebooted machine's
  // opening does (the journal recovered first, which writes the log's
  // carried actions back into the log).
  void PowerCutAndReopen(UInt32 seed) {
    platform::sim::SimulatePowerLoss(seed);
    gOtherProcesses = [] {};
    DiscardDataFileCache();
    IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
    CloseTables();
    IgnoreError(CloseDataSegments(), "the power is gone: nothing reaches the file");
    platform::sim::ResetFileHooks();
    ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    OpenRecordLayer();
  }

  // The ids of the stored records, sorted.
  std::vector<SInt32> StoredIds() {
    std::vector<SInt32> ids;
    for (const auto& [n, person] : Stored()) ids.push_back(person.id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The validations the log holds, as a reader after a reboot finds them.
  SInt64 ValidationsInLog() {
    LogFileReader reader(Ref("Base.Q7L"));
    if (reader.Open() != 0) return -1;
    EXPECT_EQ(reader.Parse(true), 0) << "transaction actions out of pairs";
    const LogFileHeader& h = reader.GetFileHeader();
    SInt64 validations = 0;
    for (UInt64 n = h.FirstAction() + 1; n <= h.EndAction(); ++n)
      if (reader.GoToAction(n) && reader.GetCurrentActionHeader().kind == kLogTransactionValidation)
        ++validations;
    return validations;
  }
};

struct ValidationShape {
  const char* name;
  int newRecords;
  bool changeOne;  // changes a record stored before the transaction
  bool deleteOne;  // deletes another one
  std::size_t memoBytes;
  bool journal;  // false: the log's writes are carried by no journal
};

void PrintTo(const ValidationShape& shape, std::ostream* os) { *os << shape.name; }

class ValidationSyncCountTest : public ValidationSyncTest,
                                public ::testing::WithParamInterface<ValidationShape> {};

// A validated transaction is answered after one sync: the journal's, which
// carries the log's actions. The records and the log's validations then
// survive a power cut. Without a journal the one sync is the log's own, made
// before the commit.
TEST_P(ValidationSyncCountTest, AValidatedTransactionWithALogTakesOneSync) {
  const ValidationShape& shape = GetParam();
  constexpr int kRounds = 3;
  OpenFiles(shape.journal);
  std::vector<SInt32> ids;
  std::vector<SInt32> stored;  // numbers of records stored before
  for (SInt32 id : {1, 2, 3, 4, 5, 6, 7}) {
    stored.push_back(SaveNew(id));
    ids.push_back(id);
  }
  UnloadCurrentRecord(people_);
  ASSERT_EQ(WaitForDurableCommit(RunningProcessLastCommit()), noErr);
  platform::sim::TrackUnsyncedChanges(true);

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const SInt64 before = platform::sim::SyncCalls();
    platform::sim::RecordFileChanges(true);
    ASSERT_EQ(StartTransaction(), noErr);
    for (int k = 0; k < shape.newRecords; ++k) {
      const SInt32 id = round * 100 + k;
      SaveNew(id, std::string(shape.memoBytes, char('a' + k % 26)));
      ids.push_back(id);
    }
    if (shape.changeOne) {
      const SInt32 record = stored[size_t(round)];
      const SInt32 id = round * 100 + 50;
      ids.erase(std::find(ids.begin(), ids.end(), Read(record).id));
      ASSERT_EQ(Change(record, id, "changed"), noErr);
      ids.push_back(id);
    }
    UnloadCurrentRecord(people_);
    if (shape.deleteOne) {
      const SInt32 record = stored[size_t(kRounds + round)];
      ids.erase(std::find(ids.begin(), ids.end(), Read(record).id));
      ASSERT_EQ(DeleteStoredRecord(people_, record), noErr);
    }
    ASSERT_EQ(ValidateTransaction(), noErr);
    // What a reply to the client waits for.
    const UInt64 commit = RunningProcessLastCommit();
    ASSERT_EQ(WaitForDurableCommit(commit), noErr);
    // A data file that had to grow makes its new room durable first, once
    // per growth (a step of a megabyte or more), before a commit names it.
    SInt64 growths = 0;
    for (const platform::sim::FileChange& change : platform::sim::RecordedFileChanges())
      growths += change.call == "size" && change.path == Ref("Base.Q7D").posixPath;
    platform::sim::RecordFileChanges(false);
    EXPECT_EQ(platform::sim::SyncCalls() - before, 1 + growths);
    if (shape.journal) {
      EXPECT_GE(DurableSequence(), commit);
    }
  }

  PowerCutAndReopen(UInt32(ids.size()));
  EXPECT_EQ(ValidationsInLog(), kRounds) << "an acknowledged validation is not in the log";
  // Without a journal the data file's own bytes are durable only after a
  // checkpoint; the log, which integration replays, holds them.
  std::sort(ids.begin(), ids.end());
  if (shape.journal) {
    EXPECT_EQ(StoredIds(), ids);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ValidationSyncCountTest,
    ::testing::Values(ValidationShape{"NewRecords", 3, false, false, 20, true},
                      ValidationShape{"NewRecordsAChangeAndADeletion", 2, true, true, 20, true},
                      // 40 actions of 30,000 bytes: the log grows past its room each round.
                      ValidationShape{"ActionsThatGrowTheLog", 40, false, false, 30000, true},
                      ValidationShape{"NothingChanged", 0, false, false, 0, true},
                      ValidationShape{"NoJournal", 2, true, true, 20, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailedSyncCase {
  const char* name;
  bool waitAgain;  // a later wait, whose sync succeeds, before the power goes
  UInt32 seed;     // how the power cut tears what was not synced
};

void PrintTo(const FailedSyncCase& c, std::ostream* os) { *os << c.name; }

class ValidationFailedSyncTest : public ValidationSyncTest,
                                 public ::testing::WithParamInterface<FailedSyncCase> {};

// The sync that would make a validation durable fails: the wait reports it
// and the commit is not counted as durable, and a later wait does not take
// the failed sync for a good one (the kernel may have dropped the bytes):
// it writes them again before its own sync. After the power goes the
// transaction is whole or absent, never in the data file without the log's
// validation, and whole once a later wait succeeded.
TEST_P(ValidationFailedSyncTest, AFailedSyncIsReportedAndNeverCountedDurable) {
  const FailedSyncCase& c = GetParam();
  OpenFiles(true);
  platform::sim::TrackUnsyncedChanges(true);
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(100, "acknowledged");
  UnloadCurrentRecord(people_);
  ASSERT_EQ(ValidateTransaction(), noErr);
  ASSERT_EQ(WaitForDurableCommit(RunningProcessLastCommit()), noErr);

  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(200, std::string(700, 'b'));
  SaveNew(201, "second");
  UnloadCurrentRecord(people_);
  ASSERT_EQ(ValidateTransaction(), noErr);
  const UInt64 commit = RunningProcessLastCommit();
  ASSERT_GT(commit, DurableSequence());
  platform::sim::FailSyncAfter(1);
  EXPECT_EQ(WaitForDurableCommit(commit), ioErr);
  EXPECT_LT(DurableSequence(), commit) << "a failed sync counted as durable";
  if (c.waitAgain) {
    const SInt64 before = platform::sim::SyncCalls();
    ASSERT_EQ(WaitForDurableCommit(commit), noErr);
    EXPECT_EQ(platform::sim::SyncCalls() - before, 1);
    EXPECT_GE(DurableSequence(), commit);
  }

  PowerCutAndReopen(c.seed);
  const std::vector<SInt32> ids = StoredIds();
  const SInt64 validations = ValidationsInLog();
  const std::vector<SInt32> first = {100};
  const std::vector<SInt32> both = {100, 200, 201};
  if (c.waitAgain) {
    EXPECT_EQ(ids, both);
    EXPECT_EQ(validations, 2);
  } else {
    EXPECT_TRUE(ids == first || ids == both) << ::testing::PrintToString(ids);
    EXPECT_GE(validations, 1) << "the acknowledged validation is not in the log";
    if (ids == both) {
      EXPECT_EQ(validations, 2) << "the data file is ahead of the log";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidationFailedSyncTest,
                         ::testing::Values(FailedSyncCase{"PowerGoesAfterTheFailure1", false, 1},
                                           FailedSyncCase{"PowerGoesAfterTheFailure2", false, 2},
                                           FailedSyncCase{"PowerGoesAfterTheFailure3", false, 3},
                                           FailedSyncCase{"ALaterWaitSucceeds1", true, 1},
                                           FailedSyncCase{"ALaterWaitSucceeds2", true, 2},
                                           FailedSyncCase{"ALaterWaitSucceeds3", true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
