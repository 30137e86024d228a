// A checkpoint in bounded rounds, the checkpoint that falls due when dirty
// blocks take their share of the pool, and reads of the file through the
// dirty blocks placed in it in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"

namespace {

using FlushRoundsTest = CacheFileTest;

// Committed placed blocks, each holding "block <i>" at its start.
struct RoundsBlock {
  Handle h;
  SInt32 address;
  std::string text;
};

std::vector<RoundsBlock> RoundsMakeBlocks(int count, UInt32 seed) {
  std::vector<SInt32> addresses;
  for (int i = 0; i < count; ++i) addresses.push_back(AllocateDataFileSpace(256));
  // Marked dirty out of address order, as changes of existing records are.
  std::shuffle(addresses.begin(), addresses.end(), std::mt19937(seed));
  std::vector<RoundsBlock> blocks;
  for (int i = 0; i < count; ++i) {
    Handle h = NewCacheHandle(256, kCacheKindRecord);
    EXPECT_NE(h, nullptr);
    std::memset(*h, 0, 256);
    SetCacheHandleAddress(h, addresses[std::size_t(i)]);
    const std::string text = "block " + std::to_string(i);
    std::memcpy(*h, text.data(), text.size());
    NoteCacheChange(h, 0, 256);
    blocks.push_back({h, addresses[std::size_t(i)], text});
  }
  EXPECT_GT(CommitEngineStep(), 0u);
  return blocks;
}

// Whatever the size of its rounds, a checkpoint writes every block with its
// bytes, leaves none dirty and starts the journal afresh.
TEST_F(FlushRoundsTest, EveryBlockIsWrittenWhateverTheRoundSize) {
  for (SInt32 round : {1, 2, 5, 64}) {
    SCOPED_TRACE("rounds of " + std::to_string(round));
    const std::string file = "Rounds" + std::to_string(round) + ".Q7D";
    OpenFreshFile(file);
    CacheSettings().flushRoundBlocks = round;
    const std::vector<RoundsBlock> blocks = RoundsMakeBlocks(9, UInt32(round));
    const SInt64 syncsBefore = platform::sim::SyncCalls();
    CacheFlushReport report;
    ASSERT_EQ(FlushCache(&report), noErr);
    EXPECT_EQ(report.blocksWritten, 9);
    EXPECT_EQ(report.blocksSkipped, 0);
    EXPECT_TRUE(report.journalTruncated);
    EXPECT_EQ(CountDirtyCacheBlocks(), 0);
    EXPECT_EQ(CachePoolDirtyBytes(), 0u);
    // Each round is synced before the next is taken.
    EXPECT_GE(platform::sim::SyncCalls() - syncsBefore, (9 + round - 1) / round);
    const std::vector<UInt8> disk = FileBytes(file);
    for (const RoundsBlock& b : blocks)
      EXPECT_EQ(Text(disk, SInt32(OffsetOfAddress(b.address)), SInt32(b.text.size())), b.text);
    for (const RoundsBlock& b : blocks) ReleaseCacheHandle(b.h);
    DiscardDataFileCache();
  }
}

// A sync that fails in any round of a checkpoint leaves that round's blocks
// dirty: a later checkpoint writes them again, and a power cut after it
// loses none of them. Had a failed round been counted written, the later
// checkpoint would start the journal afresh over bytes the cut takes away.
TEST_F(FlushRoundsTest, ARoundCountsWrittenOnlyOnceItsSyncSucceeded) {
  constexpr int kBlocks = 7;
  for (SInt32 round : {2, 3}) {
    for (SInt32 failAt = 1; failAt <= 12; ++failAt) {
      SCOPED_TRACE("rounds of " + std::to_string(round) + ", sync " + std::to_string(failAt) +
                   " fails");
      const std::string file =
          "Fail" + std::to_string(round) + "_" + std::to_string(failAt) + ".Q7D";
      OpenFreshFile(file);
      CacheSettings().flushRoundBlocks = round;
      const std::vector<RoundsBlock> blocks = RoundsMakeBlocks(kBlocks, UInt32(failAt));
      ASSERT_EQ(WaitForDurableCommit(LastCommittedSequence()), noErr);
      ASSERT_EQ(CheckpointWithSyncFailing(failAt), noErr);
      EXPECT_EQ(CountDirtyCacheBlocks(), 0);
      for (const RoundsBlock& b : blocks) ReleaseCacheHandle(b.h);
      platform::sim::SimulatePowerLoss(UInt32(failAt));
      Crash();
      ASSERT_EQ(RecoverDataFileJournal(Ref(file)), noErr);
      const std::vector<UInt8> disk = FileBytes(file);
      for (const RoundsBlock& b : blocks)
        EXPECT_EQ(Text(disk, SInt32(OffsetOfAddress(b.address)), SInt32(b.text.size())), b.text)
            << "lost by the power cut";
      platform::sim::ResetFileHooks();
      ASSERT_EQ(CloseDataSegments(), noErr);
    }
  }
}

// What the flush process is told, for the test of the due checkpoint.
int gRoundsWakes = 0;

// A checkpoint falls due once the dirty blocks grew by a quarter of the
// pool since the last one left them: below that nothing happens; at it the
// caller without a flush process runs it, a server wakes its flush process
// instead, and a flush on hold is not started. Blocks a checkpoint cannot
// write (an open step's) do not make every later call a checkpoint.
TEST_F(FlushRoundsTest, ACheckpointFallsDueWhenTheDirtyBlocksTakeTheirShare) {
  enum class Then { kRunHere, kWake, kHeld, kMayNotRun };
  struct Case {
    const char* name;
    double share;  // dirty bytes made, in quarters of the pool
    Then then;
    bool checkpointed;
  };
  const Case cases[] = {
      {"below the share", 0.8, Then::kRunHere, false},
      {"past the share", 1.1, Then::kRunHere, true},
      {"past the share, a flush process", 1.1, Then::kWake, false},
      {"past the share, flushes held", 1.1, Then::kHeld, false},
      {"past the share, at a group commit", 1.1, Then::kMayNotRun, false},
  };
  constexpr SInt32 kBytes = 8192;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "Due" + std::to_string(&c - cases) + ".Q7D";
    OpenFreshFile(file);
    const std::size_t quarter = CachePoolHighLimit() / kCheckpointDirtyShareDivisor;
    std::vector<Handle> made;
    while (double(CachePoolDirtyBytes()) < c.share * double(quarter))
      made.push_back(NewPlacedBlock(kCacheKindRecord, kBytes));
    ASSERT_GT(CommitEngineStep(), 0u);
    ASSERT_EQ(SyncCacheJournal(), noErr);
    gRoundsWakes = 0;
    if (c.then == Then::kWake) FlushHooks().wakeFlushProcess = [] { ++gRoundsWakes; };
    FlushState().held = c.then == Then::kHeld;
    CheckpointWhenDue(c.then != Then::kMayNotRun);
    FlushState().held = 0;
    EXPECT_EQ(CountDirtyCacheBlocks() == 0, c.checkpointed);
    EXPECT_EQ(gRoundsWakes, c.then == Then::kWake ? 1 : 0);
    if (c.then == Then::kWake) {
      EXPECT_EQ(FlushState().pending, 1);
    }
    FlushHooks().wakeFlushProcess = nullptr;
    FlushState().pending = 0;
    for (Handle h : made)
      if (IsCachePoolHandle(h)) ReleaseCacheHandle(h);
    DiscardDataFileCache();
    FlushState().dirtyBytesLeft = 0;
  }
}

TEST_F(FlushRoundsTest, BlocksLeftDirtyRaiseTheMarkOfTheNextDueCheckpoint) {
  constexpr SInt32 kBytes = 8192;
  OpenFreshFile();
  const std::size_t quarter = CachePoolHighLimit() / kCheckpointDirtyShareDivisor;
  // Another process's open step keeps more than a share dirty.
  static int other;
  platform::gProcessGlobals.processContext = &other;
  std::vector<Handle> open;
  while (CachePoolDirtyBytes() < quarter + quarter / 4)
    open.push_back(NewPlacedBlock(kCacheKindRecord, kBytes));
  platform::gProcessGlobals.processContext = nullptr;
  ASSERT_TRUE(CheckpointDue());
  CheckpointWhenDue(true);
  const std::size_t left = CachePoolDirtyBytes();
  EXPECT_GE(left, quarter) << "an open step's blocks were written";
  EXPECT_EQ(FlushState().dirtyBytesLeft, left);
  EXPECT_FALSE(CheckpointDue()) << "the blocks left would make every call a checkpoint";
  // Committed changes of a further share make it due again.
  std::vector<Handle> more;
  while (CachePoolDirtyBytes() < left + quarter)
    more.push_back(NewPlacedBlock(kCacheKindRecord, kBytes));
  ASSERT_GT(CommitEngineStep(), 0u);
  EXPECT_TRUE(CheckpointDue());
  CheckpointWhenDue(true);
  for (Handle h : more) EXPECT_FALSE(GetCacheHandleFlags(h) & kCacheFlagDirty);
  platform::gProcessGlobals.processContext = &other;
  AbandonEngineStep();
  platform::gProcessGlobals.processContext = nullptr;
}

// Reads of the file see every dirty block placed in it, whether it was
// placed past the others (a new record) or among them, and no longer see a
// block whose space was freed; enough blocks go that the list of placed
// blocks is compacted on the way.
TEST_F(FlushRoundsTest, ReadsSeeTheBlocksPlacedInAnyOrderAndNotThoseFreed) {
  ASSERT_EQ(SetCachePoolLimits(8 << 20), noErr);
  OpenFreshFile();
  constexpr int kCount = 9000;
  constexpr SInt32 kBytes = 64;
  std::vector<SInt32> addresses;
  for (int i = 0; i < kCount; ++i) addresses.push_back(AllocateDataFileSpace(kBytes));
  ASSERT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
  ASSERT_EQ(SegmentOfAddress(addresses.front()), SegmentOfAddress(addresses.back()));
  // The even ones at rising addresses, then the odd ones among them.
  std::vector<Handle> blocks(kCount, nullptr);
  for (int pass : {0, 1})
    for (int i = pass; i < kCount; i += 2) {
      Handle h = NewCacheHandle(kBytes, kCacheKindRecordImage);
      ASSERT_NE(h, nullptr);
      std::memset(*h, 'a' + i % 26, kBytes);
      SetCacheHandleAddress(h, addresses[std::size_t(i)]);
      SetCacheHandleWriteBehind(h);
      NoteCacheChange(h, 0, kBytes);
      blocks[std::size_t(i)] = h;
    }
  ASSERT_GT(CommitEngineStep(), 0u);
  // Three of every four even ones and one of every four odd ones are freed.
  std::vector<bool> freed(kCount, false);
  for (int i = 0; i < kCount; ++i) {
    freed[std::size_t(i)] = i % 2 == 0 ? i % 8 != 0 : i % 8 == 1;
    if (freed[std::size_t(i)]) FreeDataFileSpaceAtCommit(addresses[std::size_t(i)], kBytes);
  }
  CommitEngineStep();
  const SInt32 first = addresses.front();
  const SInt64 span = OffsetOfAddress(addresses.back()) + kBytes - OffsetOfAddress(first);
  std::vector<UInt8> bytes(static_cast<std::size_t>(span));
  ASSERT_EQ(ReadDataAt(first, bytes.data(), SInt32(span)), noErr);
  for (int i = 0; i < kCount; ++i) {
    const UInt8 at =
        bytes[std::size_t(OffsetOfAddress(addresses[std::size_t(i)]) - OffsetOfAddress(first))];
    if (freed[std::size_t(i)]) {
      ASSERT_EQ(at, 0) << "block " << i << " was freed";
    } else {
      ASSERT_EQ(at, UInt8('a' + i % 26)) << "block " << i;
    }
  }
  ASSERT_EQ(FlushCache(), noErr);
  EXPECT_EQ(CountDirtyCacheBlocks(), 0);
}

}  // namespace
