// Saves and validations while the log cannot be synced: a validation fails
// and leaves nothing, a save is durable through the journal that carries the
// log's action, and what was answered durable survives a power loss.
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
  const Dump before = Stored();
  platform::sim::TrackUnsyncedChanges(true);

  platform::sim::FailSyncsOf(Ref("Base.Q7L"));
  // A validation syncs the log before it commits: it fails, leaving nothing.
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(200, "in a transaction");
  EXPECT_NE(ValidateTransaction(), noErr);
  EXPECT_EQ(Stored(), before);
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
  IgnoreError(CloseDataSegments(), "the power is gone: nothing reaches the file");
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
  // Every change answered as durable is in the log after the reboot; the
  // failed validation is not, its transaction ends cancelled.
  const std::vector<SInt8> kinds = LogKinds();
  const std::vector<SInt8> expected = {kLogNewRecord, kLogTransactionStart, kLogNewRecord,
                                       kLogTransactionCancel, kLogNewRecord};
  EXPECT_EQ(kinds, expected) << ::testing::PrintToString(
      std::vector<int>(kinds.begin(), kinds.end()));
}

}  // namespace
