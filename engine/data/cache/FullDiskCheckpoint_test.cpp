// A checkpoint on a disk that fills while it runs: it answers dskFulErr, a
// block it marks clean has its bytes in the data file, every block it did
// not write stays owed, and nothing acknowledged is lost, whether room is
// made and the next checkpoint finishes the work or the process is killed
// and the next opening recovers the journal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"

namespace {

using FullDiskCheckpointTest = CacheFileTest;

constexpr int kCheckpointBlocks = 16;
constexpr SInt32 kCheckpointBlockBytes = 48 << 10;

std::string CheckpointValue(int block, int round) {
  return std::string(std::size_t(kCheckpointBlockBytes), char('a' + (block + round) % 26));
}

TEST_F(FullDiskCheckpointTest, AFullDiskLeavesWhatTheCheckpointDidNotWriteOwed) {
  struct State {
    std::vector<Handle> blocks;
    std::vector<SInt32> addresses;
    UInt64 second = 0;       // the last rewrite's commit, not yet durable
    Handle other = nullptr;  // a block another process changes meanwhile
  };
  // Another process commits while the checkpoint writes, so it cannot start
  // the journal afresh: it appends its checkpoint record after the blocks.
  bool withCommitMeanwhile = false;
  // Blocks written by a first round of commits, acknowledged and
  // checkpointed, then all rewritten twice by commits that only the
  // journal's buffer holds.
  auto prepare = [&](State* s) {
    OpenFreshFile();
    for (int b = 0; b < kCheckpointBlocks; ++b) {
      s->blocks.push_back(NewPlacedBlock(kCacheKindRecord, kCheckpointBlockBytes));
      s->addresses.push_back(GetCacheHandleAddress(s->blocks.back()));
      Change(s->blocks.back(), 0, CheckpointValue(b, 0));
    }
    if (withCommitMeanwhile) {
      s->other = NewPlacedBlock();
      CommitEngineStep();
    }
    ASSERT_EQ(WaitForDurableCommit(LastCommittedSequence()), noErr);
    ASSERT_EQ(FlushCache(), noErr);
    // Two rewrites of every block: more than the room the journal kept.
    for (int round : {1, 2})
      for (int b = 0; b < kCheckpointBlocks; ++b)
        s->second = Change(s->blocks[b], 0, CheckpointValue(b, round));
    // The first yield of the checkpoint lets the other process in once.
    static Handle sOther;
    sOther = s->other;
    YieldHooks().yieldIfSliceExpired = [] {
      if (!sOther) return;
      std::memcpy(*sOther, "meanwhile", 9);
      NoteCacheChange(sOther, 0, 9);
      CommitEngineStep();
      sOther = nullptr;
    };
  };
  auto release = [&](State& s) {
    YieldHooks().yieldIfSliceExpired = nullptr;
    for (Handle h : s.blocks) ReleaseCacheHandle(h);
    if (s.other) ReleaseCacheHandle(s.other);
    s = State{};
  };
  auto onDisk = [&](const State& s, int b) {
    return Text(DiskBytes(s.addresses[b], kCheckpointBlockBytes), 0, kCheckpointBlockBytes);
  };

  for (bool meanwhile : {false, true}) {
    SCOPED_TRACE(meanwhile ? "a commit while it writes" : "nothing committed meanwhile");
    withCommitMeanwhile = meanwhile;
    // The least room a whole checkpoint needs (the journal grows by whole
    // steps when it can, by what it needs when it cannot).
    auto checkpointWith = [&](SInt64 room) {
      for (const char* name : {"Base.Q7D", "Base.Q7W"})
        IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
      State s;
      prepare(&s);
      platform::sim::DiskFullAfterBytes(room);
      const OSErr err = FlushCache();
      platform::sim::ResetFileHooks();
      DiscardDataFileCache();
      EXPECT_EQ(CloseDataSegments(), noErr);
      release(s);
      return err;
    };
    SInt64 enough = SInt64(64) << 20, least = 0;
    ASSERT_EQ(checkpointWith(enough), noErr);
    ASSERT_NE(checkpointWith(0), noErr)
        << "the checkpoint needed no room: nothing here fills the disk";
    while (least + 1 < enough) {
      const SInt64 mid = (least + enough) / 2;
      (checkpointWith(mid) == noErr ? enough : least) = mid;
    }

    // Rooms short of it by a byte, by a little more, by half, and all of it.
    for (SInt64 room : {enough - 1, enough - 100, enough / 2, SInt64(0)}) {
      for (bool killed : {false, true}) {
        SCOPED_TRACE("room " + std::to_string(room) + (killed ? ", killed" : ", room made"));
        for (const char* name : {"Base.Q7D", "Base.Q7W"})
          IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
        State s;
        prepare(&s);
        platform::sim::DiskFullAfterBytes(room);
        EXPECT_EQ(FlushCache(), dskFulErr);
        const bool durable = DurableSequence() >= s.second;
        int owed = 0;
        for (int b = 0; b < kCheckpointBlocks; ++b) {
          if (GetCacheHandleFlags(s.blocks[b]) & kCacheFlagDirty) {
            ++owed;
            continue;
          }
          // Marked clean only with its bytes in the file.
          EXPECT_TRUE(onDisk(s, b) == CheckpointValue(b, 2)) << "block " << b;
        }
        // The second round reaches the segments only after the journal holds it.
        if (!durable) {
          EXPECT_EQ(owed, kCheckpointBlocks);
        }
        if (killed) {
          Crash();
          platform::sim::ResetFileHooks();
          ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
        } else {
          platform::sim::DiskFullAfterBytes(-1);
          ASSERT_EQ(FlushCache(), noErr);
          // A commit made while that one wrote is the next one's.
          ASSERT_EQ(FlushCache(), noErr);
          EXPECT_EQ(CountDirtyCacheBlocks(), 0);
          DiscardDataFileCache();
          ASSERT_EQ(CloseDataSegments(), noErr);
        }
        // The first round, acknowledged, is never lost; the rewrites are whole
        // where the journal made them durable or room was made.
        for (int b = 0; b < kCheckpointBlocks; ++b) {
          const std::string got = onDisk(s, b);
          if (durable || !killed) {
            EXPECT_TRUE(got == CheckpointValue(b, 2)) << "block " << b;
          } else {
            EXPECT_TRUE(got == CheckpointValue(b, 0) || got == CheckpointValue(b, 2))
                << "block " << b;
          }
        }
        release(s);
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
