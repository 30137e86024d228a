// The journal against a power loss: a failed sync is never taken back by a
// later one that succeeds, a power loss keeps every commit that was
// acknowledged, and the files commits go to keep their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"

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

// A small workload of commits, waits and checkpoints, with the n-th sync
// failing for every n it makes, then a power loss: every block holds the
// value of its last acknowledged commit or of a later commit, never an older
// one.
TEST_F(JournalSyncTest, ASyncFailingAtEveryPointLosesNoAcknowledgedCommit) {
  // Values of several sectors, so that a record a failed sync lost is not
  // written again by chance with the next record in its sector.
  constexpr int kBlocks = 4, kChanges = 12;
  constexpr SInt32 kValueBytes = 1500;
  auto value = [](int i) { return std::string(kValueBytes, char('a' + i)); };
  // Runs the workload; answers the syncs it asked for.
  auto run = [&](SInt32 failAt, UInt32 seed) -> SInt64 {
    OpenFreshFile();
    std::vector<Handle> blocks;
    for (int b = 0; b < kBlocks; ++b) blocks.push_back(NewPlacedBlock(kCacheKindRecord, 2048));
    CommitEngineStep();
    EXPECT_EQ(FlushCache(), noErr);
    std::vector<SInt32> addresses;
    for (Handle h : blocks) addresses.push_back(GetCacheHandleAddress(h));
    platform::sim::TrackUnsyncedChanges(true);
    const SInt64 syncsBefore = platform::sim::SyncCalls();
    platform::sim::FailSyncAfter(failAt);
    // Per block, the changes that may be what survives: from the last one
    // acknowledged on.
    std::vector<std::vector<std::string>> allowed(kBlocks, std::vector<std::string>{""});
    for (int i = 0; i < kChanges; ++i) {
      const int b = i % kBlocks;
      const UInt64 sequence = Change(blocks[size_t(b)], 0, value(i));
      const std::string changed = value(i);
      allowed[size_t(b)].push_back(changed);
      if (WaitForDurableCommit(sequence) == noErr) allowed[size_t(b)] = {value(i)};
      if (i % 5 == 4) IgnoreError(FlushCache(), "a failed checkpoint is tried again later");
    }
    const SInt64 syncs = platform::sim::SyncCalls() - syncsBefore;
    platform::sim::FailSyncAfter(0);
    platform::sim::SimulatePowerLoss(seed);
    Crash();
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    for (int b = 0; b < kBlocks; ++b) {
      std::string got = Text(DiskBytes(addresses[size_t(b)], kValueBytes), 0, kValueBytes);
      if (got == std::string(kValueBytes, '\0')) got = "";
      const auto& ok = allowed[size_t(b)];
      EXPECT_NE(std::find(ok.begin(), ok.end(), got), ok.end())
          << "block " << b << " holds '" << got.substr(0, 8) << "...', last acknowledged '"
          << ok.front().substr(0, 8) << "...'";
    }
    platform::sim::ResetFileHooks();
    EXPECT_EQ(CloseDataSegments(), noErr);
    return syncs;
  };
  const SInt64 syncs = run(0, 1);
  ASSERT_GT(syncs, 0);
  std::printf("[ journal sync failures ] %lld sync points\n", static_cast<long long>(syncs));
  for (SInt32 n = 1; n <= SInt32(syncs); ++n) {
    SCOPED_TRACE("sync " + std::to_string(n) + " fails");
    run(n, UInt32(n));
  }
}

}  // namespace
