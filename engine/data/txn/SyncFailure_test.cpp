// Saves and validations while the log cannot be synced: each is durable
// through the journal that carries the log's actions, and what was answered
// durable survives a power loss, in the data file and in the log.
#include <gtest/gtest.h>

#include <algorithm>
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

class SyncFailureTest : public TransactionTest {
 protected:
  void TearDown() override {
    IgnoreError(ShutLogFile(), "a power loss may have cut the log off");
    // Writes to the files a power loss cut off are retried after a wait.
    gOtherProcesses = [] {};
    IgnoreError(CloseDataSegments(), "a power loss may have cut the data file off");
    platform::sim::ResetFileHooks();
    TransactionTest::TearDown();
  }
  // The kinds of the log's actions, as a reader after a reboot finds them.
  std::vector<SInt8> LogKinds() {
    std::vector<SInt8> kinds;
    LogFileReader reader(Ref("Base.Q7L"));
    if (reader.Open() != 0) return kinds;
    EXPECT_EQ(reader.Parse(true), 0) << "transaction actions out of pairs";
    const LogFileHeader& h = reader.GetFileHeader();
    for (UInt64 n = h.FirstAction() + 1; n <= h.EndAction(); ++n)
      if (reader.GoToAction(n)) kinds.push_back(reader.GetCurrentActionHeader().kind);
    return kinds;
  }
};

TEST_F(SyncFailureTest, WhatIsAnsweredDurableWhileTheLogCannotSyncSurvivesAPowerLoss) {
  ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  SaveNew(100, "before");
  ASSERT_EQ(WaitForDurableCommit(LastCommittedSequence()), noErr);
  platform::sim::TrackUnsyncedChanges(true);

  platform::sim::FailSyncsOf(Ref("Base.Q7L"));
  // A validation's log actions ride in the journal ahead of its commit: the
  // journal's sync makes both durable while the log itself cannot sync.
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(200, "in a transaction");
  UnloadCurrentRecord(people_);
  ASSERT_EQ(ValidateTransaction(), noErr);
  const UInt64 validation = RunningProcessLastCommit();
  ASSERT_EQ(WaitForDurableCommit(validation), noErr);
  EXPECT_GE(DurableSequence(), validation);
  // A save outside a transaction waits for the group commit: the journal
  // carries the log's action, so its one sync makes both durable while the
  // log itself cannot sync.
  SaveNew(300, "while failing");
  const UInt64 save = LastCommittedSequence();
  ASSERT_EQ(WaitForDurableCommit(save), noErr);
  EXPECT_GE(DurableSequence(), save);

  platform::sim::FailSyncsOf(FSRef{});
  platform::sim::SimulatePowerLoss(4);
  // The reboot's opening recovers the journal, which writes the log's
  // actions it carried back into the log.
  gOtherProcesses = [] {};
  DiscardDataFileCache();
  IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
  CloseTables();
  IgnoreError(CloseDataSegments(), "the power is gone: nothing reaches the file");
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  OpenRecordLayer();
  std::vector<SInt32> ids;
  for (const auto& [n, person] : Stored()) ids.push_back(person.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<SInt32>{100, 200, 300}));
  // Every change answered as durable is in the log after the reboot, and in
  // the data file.
  const std::vector<SInt8> kinds = LogKinds();
  const std::vector<SInt8> expected = {kLogNewRecord, kLogTransactionStart, kLogNewRecord,
                                       kLogTransactionValidation, kLogNewRecord};
  EXPECT_EQ(kinds, expected) << ::testing::PrintToString(
      std::vector<int>(kinds.begin(), kinds.end()));
}

}  // namespace
