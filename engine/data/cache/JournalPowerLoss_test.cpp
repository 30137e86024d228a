// The journal against a power loss: a failed sync is never taken back by a
// later one that succeeds, a power loss keeps every commit that was
// acknowledged, and the files commits go to keep their names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/DataAddress.h"

namespace {

using JournalSyncTest = CacheFileTest;

TEST_F(JournalSyncTest, NoCommitIsAcknowledgedThatAPowerLossCanTake) {
  struct Case {
    const char* name;
    bool everySyncOfTheJournal;  // else only the next sync fails
    int failedWaits;             // waits that answer an error
    bool healed;                 // a sync succeeds before the power goes
  } cases[] = {
      {"the next sync fails, the one after succeeds", false, 1, true},
      {"the journal cannot sync for a while", true, 3, true},
      {"the power goes while the journal cannot sync", true, 2, false},
  };
  for (const Case& c : cases) {
    for (UInt32 seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      OpenFreshFile();
      Handle a = NewPlacedBlock();
      Handle b = NewPlacedBlock();
      CommitEngineStep();
      ASSERT_EQ(FlushCache(), noErr);  // the blocks are in the file: all is synced
      const SInt32 addressA = GetCacheHandleAddress(a), addressB = GetCacheHandleAddress(b);
      platform::sim::TrackUnsyncedChanges(true);
      const UInt64 acknowledged = Change(a, 0, "acknowledged");
      ASSERT_EQ(WaitForDurableCommit(acknowledged), noErr);

      const UInt64 pending = Change(b, 0, "pending");
      FSRef journal;
      ASSERT_EQ(JournalFileFor(Ref("Base.Q7D"), &journal), noErr);
      if (c.everySyncOfTheJournal) {
        platform::sim::FailSyncsOf(journal);
      } else {
        platform::sim::FailSyncAfter(1);
      }
      for (int i = 0; i < c.failedWaits; ++i) {
        EXPECT_EQ(WaitForDurableCommit(pending), ioErr) << "wait " << i;
        EXPECT_LT(DurableSequence(), pending);
      }
      platform::sim::FailSyncsOf(FSRef{});
      if (c.healed) {
        ASSERT_EQ(WaitForDurableCommit(pending), noErr);
        EXPECT_GE(DurableSequence(), pending);
      }

      platform::sim::SimulatePowerLoss(seed);
      Crash();
      ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
      EXPECT_EQ(Text(DiskBytes(addressA, 12), 0, 12), "acknowledged");
      if (c.healed) {
        EXPECT_EQ(Text(DiskBytes(addressB, 7), 0, 7), "pending");
      }
      platform::sim::ResetFileHooks();
      ASSERT_EQ(CloseDataSegments(), noErr);
    }
  }
}

// A new journal's name is durable before any commit goes into it.
TEST_F(JournalSyncTest, ANewJournalSurvivesAPowerLoss) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(FSSyncFolder(FSRef{dir_}), noErr);
  platform::sim::TrackUnsyncedChanges(true);
  ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
  Handle a = NewPlacedBlock();
  const SInt32 address = GetCacheHandleAddress(a);
  ASSERT_EQ(WaitForDurableCommit(Change(a, 0, "journalled")), noErr);
  platform::sim::SimulatePowerLoss(5);
  Crash();
  JournalRecoveryReport report;
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &report), noErr);
  EXPECT_TRUE(report.journalFound);
  EXPECT_EQ(Text(DiskBytes(address, 10), 0, 10), "journalled");
}

// A segment added meanwhile keeps its name: the commits the journal holds
// for it find their file after a power loss.
TEST_F(JournalSyncTest, ASegmentAddedSurvivesAPowerLoss) {
  OpenFreshFile();
  ASSERT_EQ(FlushCache(), noErr);
  platform::sim::TrackUnsyncedChanges(true);
  ASSERT_EQ(AddDataSegmentFile(Ref("Base2.Q7S"), 0), noErr);
  Handle h = NewCacheHandle(64, kCacheKindRecord);
  std::memset(*h, 0, 64);
  SetCacheHandleAddress(h, MakeDataAddress(2, 8192));
  ASSERT_EQ(WaitForDurableCommit(Change(h, 0, "second segment")), noErr);
  platform::sim::SimulatePowerLoss(11);
  Crash();
  JournalRecoveryReport r;
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &r), noErr);
  EXPECT_GE(r.commitsReplayed, 1);
  const std::vector<UInt8> second = FileBytes("Base2.Q7S");
  ASSERT_GE(second.size(), 8192u + 14);
  EXPECT_EQ(Text(second, 8192, 14), "second segment");
}

}  // namespace
