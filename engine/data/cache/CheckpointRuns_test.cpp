// The checkpoint's runs: close blocks go out in one write with the file's
// own bytes between them, and those bytes stay what the file holds even when
// a write fails, is retried while others write, or its sync fails before a
// power cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "platform/Files.h"

namespace {

// Blocks of 200 bytes, each in an allocation of 256: 56 bytes of the file
// lie between two neighbours.
constexpr SInt32 kRunBlock = 200;
constexpr SInt32 kRunSlot = 256;
constexpr int kRunSlots = 96;
// Room around the slots that no block takes, so that the pages a run rounds
// to hold only bytes the test knows.
constexpr SInt32 kRunMargin = 8192;

// The bytes the file holds before the checkpoint, where no block is written.
UInt8 FileOwnByte(SInt64 position) { return UInt8(position * 7 + 3); }
UInt8 BlockByte(int slot, SInt32 i) { return UInt8(0x80 ^ (slot * 13 + i)); }

// A file whose slots hold the file's own bytes and a committed block in
// each slot of the layout.
struct RunLayout {
  const char* name;
  std::vector<int> slots;
  int openStepSlot = -1;  // a block also changed by a step still open
  int bigSlot = -1;       // a block of kBigBlock bytes, over the slots after it
};
// A block reaching from its slot to 56 bytes short of the 20th slot after it.
constexpr SInt32 kBigBlock = 20 * kRunSlot - (kRunSlot - kRunBlock);

class CheckpointRunsTest : public CacheFileTest {
 protected:
  using Layout = RunLayout;

  void Build(const std::string& file, const Layout& layout) {
    OpenFreshFile(file);
    const SInt32 lead = AllocateDataFileSpace(kRunMargin);
    ASSERT_GE(lead, 0);
    for (int s = 0; s < kRunSlots; ++s) {
      const SInt32 address = AllocateDataFileSpace(kRunBlock);
      ASSERT_EQ(OffsetOfAddress(address), OffsetOfAddress(lead) + kRunMargin + s * kRunSlot)
          << "the slots are not side by side";
    }
    ASSERT_GE(AllocateDataFileSpace(kRunMargin), 0);
    from_ = OffsetOfAddress(lead);
    const SInt32 count = kRunMargin * 2 + kRunSlots * kRunSlot;
    expected_.resize(std::size_t(count));
    for (SInt32 i = 0; i < count; ++i) expected_[std::size_t(i)] = FileOwnByte(from_ + i);
    ASSERT_EQ(WriteFileAtRetry(DataFile().segments[0].openFile, from_, expected_.data(), count),
              noErr);
    blocks_.clear();
    for (int slot : layout.slots) {
      const SInt32 size = slot == layout.bigSlot ? kBigBlock : kRunBlock;
      Handle h = NewCacheHandle(size, kCacheKindRecord);
      ASSERT_NE(h, nullptr);
      const SInt64 at = SlotPosition(slot);
      for (SInt32 i = 0; i < size; ++i) {
        (*h)[i] = char(BlockByte(slot, i));
        if (slot != layout.openStepSlot)
          expected_[std::size_t(at - from_ + i)] = BlockByte(slot, i);
      }
      SetCacheHandleAddress(h, MakeDataAddress(1, SInt32(at)));
      NoteCacheChange(h, 0, size);
      blocks_.push_back(h);
    }
    ASSERT_GT(CommitEngineStep(), 0u);
    ASSERT_EQ(WaitForDurableCommit(LastCommittedSequence()), noErr);
    for (std::size_t k = 0; k < layout.slots.size(); ++k)
      if (layout.slots[k] == layout.openStepSlot) {
        (*blocks_[k])[0] = 'x';
        NoteCacheChange(blocks_[k], 0, 1);
      }
  }

  SInt64 SlotPosition(int slot) const { return from_ + kRunMargin + SInt64(slot) * kRunSlot; }

  // The slots and margins as the file holds them now.
  std::vector<UInt8> Region(const std::string& file) {
    const std::vector<UInt8> all = FileBytes(file);
    if (SInt64(all.size()) < from_ + SInt64(expected_.size())) return {};
    return std::vector<UInt8>(all.begin() + from_, all.begin() + from_ + SInt64(expected_.size()));
  }

  void TearDownFile() {
    AbandonEngineStep();
    for (Handle h : blocks_) ReleaseCacheHandle(h);
    blocks_.clear();
    DiscardDataFileCache();
    platform::sim::ResetFileHooks();
    ASSERT_EQ(CloseDataSegments(), noErr);
  }

  SInt64 from_ = 0;
  std::vector<UInt8> expected_;
  std::vector<Handle> blocks_;
};

// Slots 0-19 are neighbours; slot 17 starts less than a page after slot 2
// ends, so in the page after it at most; slots 60 and 95 are more than two
// pages away from anything. Blocks become dirty in the order listed, which
// is the order the checkpoint finds them in.
const RunLayout kRunLayouts[] = {
    {"one block", {7}},
    {"neighbours", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    {"every other slot", {0, 2, 4, 6, 8, 10}},
    {"close and far", {0, 1, 2, 17, 60, 95}},
    {"a block of an open step among them", {3, 4, 5, 6, 7}, 5},
    {"neighbours, one dirtied last",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 17}},
};

// Whichever way the blocks lie, a checkpoint leaves in the file exactly the
// blocks' bytes over the file's own, as one write per block does, and with
// the runs far fewer writes where blocks are close.
TEST_F(CheckpointRunsTest, ARunLeavesExactlyTheBlocksBytesOverTheFilesOwn) {
  struct Expect {
    const char* layout;
    SInt32 runWrites;
  };
  const Expect expects[] = {{"one block", 1},
                            {"neighbours", 1},
                            {"every other slot", 1},
                            {"close and far", 3},
                            {"a block of an open step among them", 1},
                            {"neighbours, one dirtied last", 1}};
  for (std::size_t c = 0; c < std::size(kRunLayouts); ++c) {
    const Layout& layout = kRunLayouts[c];
    ASSERT_STREQ(expects[c].layout, layout.name);
    std::vector<UInt8> perBlock;
    SInt64 perBlockWrites = 0;
    SInt32 perBlockReported = 0;
    for (UInt8 option : {UInt8(0), UInt8(1)}) {
      SCOPED_TRACE(std::string(layout.name) + (option ? ", in runs" : ", block by block"));
      const std::string file = "Runs" + std::to_string(c) + "_" + std::to_string(option) + ".Q7D";
      Build(file, layout);
      CacheSettings().flushOption = option;
      const SInt64 writesBefore = platform::sim::FileWriteCalls();
      CacheFlushReport report;
      ASSERT_EQ(FlushCache(&report), noErr);
      const SInt64 fileWrites = platform::sim::FileWriteCalls() - writesBefore;
      const SInt32 skipped = layout.openStepSlot >= 0 ? 1 : 0;
      EXPECT_EQ(report.blocksWritten, SInt32(layout.slots.size()) - skipped);
      EXPECT_EQ(report.blocksSkipped, skipped);
      const std::vector<UInt8> region = Region(file);
      EXPECT_TRUE(region == expected_) << "the file's bytes differ from the blocks over its own";
      // The data file's structures outside blocks go out after the blocks,
      // alike both ways.
      const SInt32 blockWrites = SInt32(layout.slots.size()) - skipped;
      // In runs every write covers whole pages of the file.
      if (option == 1) {
        EXPECT_EQ(report.partialPageWrites, 0);
      } else {
        EXPECT_GT(report.partialPageWrites, 0);
      }
      if (option == 0) {
        perBlock = region;
        perBlockWrites = fileWrites;
        perBlockReported = report.writes;
      } else {
        EXPECT_EQ(region, perBlock);
        EXPECT_EQ(report.writes, perBlockReported - blockWrites + expects[c].runWrites);
        EXPECT_EQ(fileWrites, perBlockWrites - blockWrites + expects[c].runWrites);
      }
      TearDownFile();
    }
  }
}

// A block that stops being writable while the checkpoint yields between
// runs (a step changed it meanwhile) is left out of its run, and the run
// writes the file's own bytes where it lies, not what the buffer held.
TEST_F(CheckpointRunsTest, ABlockLeftOutOfItsRunKeepsTheFilesBytes) {
  // Slot 0 goes first, alone; then one run of slots 60 and 61 and the block
  // after it, with the left-out block small (inside the stretches the run
  // reads anyway) and large (more than a page that nothing else reads).
  const RunLayout layouts[] = {
      {"a small block left out", {0, 60, 61, 62}},
      {"a large block left out", {0, 60, 61, 81}, -1, 61},
  };
  for (const RunLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::string file = std::string("LeftOut") + (layout.bigSlot < 0 ? "S" : "L") + ".Q7D";
    Build(file, layout);
    CacheSettings().flushOption = 1;
    static Handle gLeftOut;
    gLeftOut = blocks_[2];
    YieldHooks().yieldIfSliceExpired = [] {
      if (!gLeftOut) return;
      (*gLeftOut)[0] = 'x';
      NoteCacheChange(gLeftOut, 0, 1);
      gLeftOut = nullptr;
    };
    const SInt32 size = layout.bigSlot == 61 ? kBigBlock : kRunBlock;
    for (SInt32 i = 0; i < size; ++i)
      expected_[std::size_t(SlotPosition(61) - from_ + i)] = FileOwnByte(SlotPosition(61) + i);
    CacheFlushReport report;
    ASSERT_EQ(FlushCache(&report), noErr);
    YieldHooks().yieldIfSliceExpired = nullptr;
    EXPECT_EQ(gLeftOut, nullptr) << "the checkpoint never yielded between its runs";
    EXPECT_EQ(report.blocksWritten, 3);
    EXPECT_EQ(report.blocksSkipped, 1);
    EXPECT_TRUE(Region(file) == expected_) << "the left-out block's place changed";
    TearDownFile();
  }
}

// A run's write that fails is tried again after a wait in which another
// process writes between the run's blocks: the retry keeps what it wrote.
// Whichever read or write of the checkpoint fails, once or twice in a row,
// a checkpoint that succeeds leaves the blocks and the other write, and
// after one that fails the next opening replays from the journal what the
// file may lack.
TEST_F(CheckpointRunsTest, AFailedRunIsRetriedOverWhatOthersWroteAndReplayedWhenItFails) {
  static std::vector<UInt8> other;
  static SInt64 otherAt = 0;
  const Layout& layout = kRunLayouts[1];
  for (SInt32 times : {1, 2}) {
    bool reachedEnd = false;
    for (SInt32 n = 1; n <= 40 && !reachedEnd; ++n) {
      SCOPED_TRACE("call " + std::to_string(n) + " fails " + std::to_string(times) + " times");
      const std::string file = "Retry" + std::to_string(times) + "_" + std::to_string(n) + ".Q7D";
      Build(file, layout);
      // Between slots 9 and 10, where only the file's own bytes lie.
      otherAt = SlotPosition(9) + kRunBlock;
      other.assign(kRunSlot - kRunBlock, 'o');
      static bool otherWrote = false;
      otherWrote = false;
      YieldHooks().delayTicks = [](UInt32 ticks) {
        gClock->AdvanceTicks(ticks);
        // Another process's write, straight to the file.
        otherWrote = true;
        IgnoreError(WriteFileAtRetry(DataFile().segments[0].openFile, otherAt, other.data(),
                                     SInt32(other.size())),
                    "checked through the file's bytes");
      };
      const SInt64 callsBefore = platform::sim::FileReadCalls() + platform::sim::FileWriteCalls();
      platform::sim::FailFileIOAfter(n, times);
      const OSErr err = FlushCache();
      platform::sim::FailFileIOAfter(0);
      // Past the checkpoint's last call nothing failed.
      reachedEnd =
          platform::sim::FileReadCalls() + platform::sim::FileWriteCalls() - callsBefore < n;
      if (reachedEnd) {
        EXPECT_EQ(err, noErr);
      }
      if (otherWrote) std::memcpy(expected_.data() + (otherAt - from_), other.data(), other.size());
      if (err != noErr) {
        for (Handle h : blocks_) ReleaseCacheHandle(h);
        blocks_.clear();
        Crash();
        ASSERT_EQ(RecoverDataFileJournal(Ref(file)), noErr);
      } else {
        EXPECT_EQ(CountDirtyCacheBlocks(), 0);
      }
      EXPECT_TRUE(Region(file) == expected_) << "error " << err;
      YieldHooks().delayTicks = [](UInt32 ticks) { gClock->AdvanceTicks(ticks); };
      if (err != noErr) {
        platform::sim::ResetFileHooks();
        ASSERT_EQ(CloseDataSegments(), noErr);
      } else {
        TearDownFile();
      }
    }
    EXPECT_TRUE(reachedEnd) << "a checkpoint of more calls than the test tries";
  }
}

// A sync that fails after a run was written, and the power cut that follows
// the later checkpoint: every block is in the file after the next opening,
// and the file's own bytes between them are as they were.
TEST_F(CheckpointRunsTest, ARunWhoseSyncFailedIsWrittenAgainBeforeTheJournalForgetsIt) {
  const Layout& layout = kRunLayouts[3];
  for (SInt32 failAt = 1; failAt <= 10; ++failAt) {
    SCOPED_TRACE("sync " + std::to_string(failAt) + " fails");
    const std::string file = "Sync" + std::to_string(failAt) + ".Q7D";
    Build(file, layout);
    ASSERT_EQ(CheckpointWithSyncFailing(failAt), noErr);
    for (Handle h : blocks_) ReleaseCacheHandle(h);
    blocks_.clear();
    platform::sim::SimulatePowerLoss(UInt32(failAt));
    Crash();
    ASSERT_EQ(RecoverDataFileJournal(Ref(file)), noErr);
    EXPECT_TRUE(Region(file) == expected_) << "lost by the power cut";
    platform::sim::ResetFileHooks();
    ASSERT_EQ(CloseDataSegments(), noErr);
  }
}

}  // namespace
