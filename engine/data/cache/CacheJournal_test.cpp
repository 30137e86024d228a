#include "engine/data/cache/CacheJournal.h"

#include <gtest/gtest.h>

#include "engine/data/SegmentAllocation.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"

namespace {

using JournalTest = CacheFileTest;

TEST_F(JournalTest, JournalLiesBesideTheDataFile) {
  struct Case {
    const char* data;
    const char* journal;
  } cases[] = {{"Base.Q7D", "Base.Q7W"},
               {"Base", "Base.Q7W"},
               {"My.Data.file", "My.Data.Q7W"},
               {".hidden", ".hidden.Q7W"}};
  for (const Case& c : cases) {
    FSRef journal;
    ASSERT_EQ(JournalFileFor(Ref(c.data), &journal), noErr);
    EXPECT_EQ(FSRefGetName(journal), c.journal) << c.data;
    EXPECT_EQ(journal.posixPath, Ref(c.journal).posixPath);
  }
}

// The data modification stamp tells the backup whether anything changed
// since it last ran: every commit that changed something moves it, however
// many fall in one tick of the clock (a backup that noted the stamp just
// before a change in the same tick must still see the change); a commit of
// nothing leaves it.
TEST_F(JournalTest, EveryCommitThatChangesMovesTheModificationStamp) {
  OpenFreshFile();
  Handle h = NewPlacedBlock();
  ASSERT_GT(CommitEngineStep(), 0u);
  std::vector<UInt32> stamps{FlushState().dataModificationStamp};
  for (int i = 0; i < 3; ++i) {
    Change(h, 0, "change " + std::to_string(i));  // the clock stands still
    stamps.push_back(FlushState().dataModificationStamp);
    EXPECT_NE(stamps[stamps.size() - 1], stamps[stamps.size() - 2]) << "change " << i;
  }
  CommitEngineStep();  // nothing in it
  EXPECT_EQ(FlushState().dataModificationStamp, stamps.back());
}

// Commits are buffered; one sync makes a whole group durable with one fsync.
TEST_F(JournalTest, GroupCommitSyncsOncePerPass) {
  OpenFreshFile();
  Handle h = NewPlacedBlock();
  const SInt64 syncsBefore = JournalSyncCount();
  UInt64 last = 0;
  for (int i = 0; i < 50; ++i) last = Change(h, 0, "step " + std::to_string(i));
  EXPECT_EQ(JournalSyncCount(), syncsBefore);
  EXPECT_LT(DurableSequence(), last);
  const SInt64 sizeBefore = JournalFileSize();
  ASSERT_EQ(SyncCacheJournal(), noErr);
  EXPECT_EQ(JournalSyncCount(), syncsBefore + 1);
  EXPECT_EQ(DurableSequence(), last);
  EXPECT_GT(JournalFileSize(), sizeBefore);
  EXPECT_EQ(SyncCacheJournal(), noErr);  // nothing new: no fsync
  EXPECT_EQ(JournalSyncCount(), syncsBefore + 1);
  EXPECT_EQ(WaitForDurableCommit(last), noErr);
  EXPECT_EQ(JournalSyncCount(), syncsBefore + 1);
  const UInt64 next = Change(h, 0, "one more");
  EXPECT_EQ(WaitForDurableCommit(next), noErr);
  EXPECT_EQ(JournalSyncCount(), syncsBefore + 2);
}

// Each process's step is its own: committing one leaves the other's ranges.
TEST_F(JournalTest, StepsArePerProcess) {
  OpenFreshFile();
  Handle a = NewPlacedBlock();
  Handle b = NewPlacedBlock();
  CommitEngineStep();
  int processA = 0, processB = 0;
  platform::gProcessGlobals.processContext = &processA;
  std::memcpy(*a, "AAAA", 4);
  NoteCacheChange(a, 0, 4);
  platform::gProcessGlobals.processContext = &processB;
  std::memcpy(*b, "BBBB", 4);
  NoteCacheChange(b, 0, 4);
  EXPECT_TRUE(CacheBlockInOpenStep(a));
  EXPECT_TRUE(CacheBlockInOpenStep(b));
  CommitEngineStep();  // B's step
  EXPECT_TRUE(CacheBlockInOpenStep(a));
  EXPECT_FALSE(CacheBlockInOpenStep(b));
  platform::gProcessGlobals.processContext = &processA;
  AbandonEngineStep();
  EXPECT_FALSE(CacheBlockInOpenStep(a));
  platform::gProcessGlobals.processContext = nullptr;
}

// The checkpoint writes the blocks, marks them clean and empties the journal;
// the file then holds the bytes without any replay.
TEST_F(JournalTest, CheckpointWritesBlocksAndTruncatesTheJournal) {
  OpenFreshFile();
  Handle a = NewPlacedBlock();
  Handle b = NewPlacedBlock(kCacheKindIndexPage);
  Change(a, 10, "alpha");
  Change(b, 20, "beta");
  EXPECT_EQ(CountDirtyCacheBlocks(), 2);
  EXPECT_EQ(FlushState().dirty, 1);
  // A dirty block with no place in the file has nothing in the journal: it
  // is left alone and keeps nothing from being truncated.
  Handle loose = NewCacheHandle(16, kCacheKindSelection);
  NoteCacheChange(loose, 0, 16);
  CommitEngineStep();
  CacheFlushReport report;
  ASSERT_EQ(FlushCache(&report), noErr);
  EXPECT_EQ(report.blocksWritten, 2);
  EXPECT_EQ(report.blocksSkipped, 1);
  EXPECT_TRUE(report.journalTruncated);
  ReleaseCacheHandle(loose);
  EXPECT_EQ(CountDirtyCacheBlocks(), 0);
  EXPECT_EQ(Text(DiskBytes(GetCacheHandleAddress(a), kBlockBytes), 10, 5), "alpha");
  EXPECT_EQ(Text(DiskBytes(GetCacheHandleAddress(b), kBlockBytes), 20, 4), "beta");
  EXPECT_EQ(FileBytes("Base.Q7D")[4], 0);  // state word back to 0
  // Only the head, the segment list and the checkpoint record are left.
  EXPECT_LT(JournalFileSize(), 200);
}

// Both flush options write the same bytes; sorted batches need fewer writes
// when blocks are neighbours.
TEST_F(JournalTest, FlushOptionsWriteTheSameBytes) {
  SInt32 writes[2] = {};
  for (UInt8 option : {UInt8(0), UInt8(1)}) {
    SCOPED_TRACE(int(option));
    CacheSettings().flushOption = option;
    const std::string name = option ? "One.Q7D" : "Zero.Q7D";
    OpenFreshFile(name);
    std::vector<Handle> blocks;
    for (int i = 0; i < 8; ++i) blocks.push_back(NewPlacedBlock());
    for (int i = 7; i >= 0; --i) Change(blocks[std::size_t(i)], 0, "block" + std::to_string(i));
    CacheFlushReport report;
    ASSERT_EQ(FlushCache(&report), noErr);
    EXPECT_EQ(report.blocksWritten, 8);
    writes[option] = report.writes;
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(
          Text(DiskBytes(GetCacheHandleAddress(blocks[std::size_t(i)]), kBlockBytes, name), 0, 6),
          "block" + std::to_string(i));
    for (Handle h : blocks) ReleaseCacheHandle(h);
    EXPECT_EQ(CloseCacheJournal(false), noErr);
    EXPECT_EQ(CloseDataSegments(), noErr);
  }
  EXPECT_GE(writes[0], 8);              // one write per block
  EXPECT_LE(writes[1], writes[0] - 7);  // the neighbours went out as one batch
}

// Blocks a little apart go out in one write; the bytes between them are
// written back as the file held them.
TEST_F(JournalTest, BatchesKeepTheBytesBetweenBlocks) {
  OpenFreshFile();
  std::vector<Handle> blocks;
  for (int i = 0; i < 3; ++i) blocks.push_back(NewPlacedBlock(kCacheKindRecord, 200));
  ASSERT_EQ(FlushCache(), noErr);
  // Bytes 200..255 of each allocation belong to no block.
  const SInt32 first = GetCacheHandleAddress(blocks[0]);
  ASSERT_EQ(GetCacheHandleAddress(blocks[1]), first + 256);
  ASSERT_EQ(WriteFileAtRetry(DataFile().segments[0].openFile, OffsetOfAddress(first) + 200,
                             "between!", 8),
            noErr);
  for (Handle h : blocks) Change(h, 0, "changed");
  CacheFlushReport report;
  ASSERT_EQ(FlushCache(&report), noErr);
  EXPECT_EQ(report.blocksWritten, 3);
  const std::vector<UInt8> after = DiskBytes(first, 3 * 256);
  EXPECT_EQ(Text(after, 200, 8), "between!");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(after, 256 * i, 7), "changed");
  EXPECT_LT(report.writes, 3 + 3);  // the three blocks took one write, not three
}

// Reads see pending writes outside the cache wherever they reach into the
// range read, also a long one that begins well before it, after a short one
// was added later and after a checkpoint emptied the overlay once.
TEST_F(JournalTest, ReadsSeeEveryPendingWriteThatReachesThem) {
  struct Case {
    const char* name;
    SInt32 from;  // read window, relative to the long write's start
    SInt32 count;
  };
  const Case cases[] = {
      {"inside, far from its start", 3000, 64},
      {"across its end", 3990, 40},
      {"across its start", -20, 40},
      {"the short write only", 5000, 16},
  };
  OpenFreshFile();
  // A first checkpoint cycle with a longer write, so that any length kept
  // from it is gone afterwards.
  const SInt32 old = AllocateDataFileSpace(8192);
  NoteDataFileChange(old, 0, std::string(8000, 'o').data(), 8000);
  ASSERT_GT(CommitEngineStep(), 0u);
  ASSERT_EQ(FlushCache(), noErr);
  const SInt32 address = AllocateDataFileSpace(8192);
  NoteDataFileChange(address, 0, std::string(4000, 'L').data(), 4000);
  ASSERT_GT(CommitEngineStep(), 0u);
  NoteDataFileChange(address, 5000, "short write here", 16);
  ASSERT_GT(CommitEngineStep(), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reads begin at a data address: from the unit holding the window's start.
    const SInt32 unit = c.from >= 0 ? c.from / 64 * 64 : -64;
    std::vector<UInt8> bytes(std::size_t(c.from - unit + c.count));
    ASSERT_EQ(ReadDataAt(address + unit, bytes.data(), SInt32(bytes.size())), noErr);
    for (SInt32 offset = std::max(c.from, 0); offset < c.from + c.count; ++offset) {
      char want = 0;
      if (offset < 4000)
        want = 'L';
      else if (offset >= 5000 && offset < 5016)
        want = "short write here"[offset - 5000];
      else
        continue;  // bytes nobody wrote
      EXPECT_EQ(char(bytes[std::size_t(offset - unit)]), want) << "offset " << offset;
    }
  }
}

// New records are written behind in space allocated for them alone, and
// rarely fill their last allocation unit: the flush writes neighbours
// across that slack in one write. Whatever lies past a block that is not
// the sole owner of its unit is left as the file holds it (above).
TEST_F(JournalTest, WriteBehindBlocksGoOutTogetherAcrossTheirSlack) {
  struct Case {
    const char* name;
    std::vector<SInt32> sizes;  // allocated one after the other
  };
  const Case cases[] = {
      {"each short of its unit", {200, 130, 129, 250, 1}},
      {"exact units and slack mixed", {256, 100, 128, 384, 300}},
      {"pages of new records", std::vector<SInt32>(100, 170)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SInt32 writes[2] = {};
    for (UInt8 option : {UInt8(0), UInt8(1)}) {
      CacheSettings().flushOption = option;
      const std::string name = std::string(option ? "One" : "Zero") + c.name[0] + ".Q7D";
      OpenFreshFile(name);
      std::vector<std::pair<SInt32, std::string>> records;
      for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        const SInt32 address = AllocateDataFileSpace(c.sizes[i]);
        ASSERT_GT(address, 0);
        if (!records.empty()) {
          const SInt64 end =
              OffsetOfAddress(records.back().first) + SInt64(records.back().second.size());
          ASSERT_EQ(OffsetOfAddress(address), (end + 127) / 128 * 128) << "not neighbours";
        }
        std::string bytes(std::size_t(c.sizes[i]), char('a' + i));
        WriteDataBehind(address, bytes.data(), c.sizes[i], kCacheKindRecordImage);
        records.emplace_back(address, std::move(bytes));
      }
      ASSERT_GT(CommitEngineStep(), 0u);
      CacheFlushReport report;
      ASSERT_EQ(FlushCache(&report), noErr);
      EXPECT_EQ(report.blocksWritten, SInt32(records.size()));
      // The file's own bytes are read only where the run's whole pages
      // reach past its blocks: at its first and its last page, never the
      // pages its blocks fill.
      if (option == 1) {
        EXPECT_LE(report.bytesRead, 2 * 4096);
      }
      writes[option] = report.writes;
      for (const auto& [address, bytes] : records)
        EXPECT_EQ(Text(DiskBytes(address, SInt32(bytes.size()), name), 0, SInt32(bytes.size())),
                  bytes);
      EXPECT_EQ(CountDirtyCacheBlocks(), 0);
      EXPECT_EQ(CloseCacheJournal(false), noErr);
      EXPECT_EQ(CloseDataSegments(), noErr);
    }
    const SInt32 records = SInt32(c.sizes.size());
    EXPECT_GE(writes[0], records);                  // one write per block
    EXPECT_LE(writes[1], writes[0] - records + 1);  // one write for them all
  }
}

// A block inside another process's open step is not written (its bytes are
// not committed), and the journal keeps its records.
TEST_F(JournalTest, BlocksOfOpenStepsWaitForTheNextFlush) {
  OpenFreshFile();
  Handle a = NewPlacedBlock();
  Handle b = NewPlacedBlock();
  CommitEngineStep();
  int other = 0;
  platform::gProcessGlobals.processContext = &other;
  std::memcpy(*b, "half", 4);
  NoteCacheChange(b, 0, 4);
  platform::gProcessGlobals.processContext = nullptr;
  Change(a, 0, "done");
  CacheFlushReport report;
  ASSERT_EQ(FlushCache(&report), noErr);
  EXPECT_EQ(report.blocksSkipped, 1);
  EXPECT_FALSE(report.journalTruncated);
  EXPECT_EQ(Text(DiskBytes(GetCacheHandleAddress(a), 4), 0, 4), "done");
  EXPECT_NE(Text(DiskBytes(GetCacheHandleAddress(b), 4), 0, 4), "half");
  EXPECT_TRUE(GetCacheHandleFlags(b) & kCacheFlagDirty);
  platform::gProcessGlobals.processContext = &other;
  CommitEngineStep();
  platform::gProcessGlobals.processContext = nullptr;
  ASSERT_EQ(FlushCache(&report), noErr);
  EXPECT_TRUE(report.journalTruncated);
  EXPECT_EQ(Text(DiskBytes(GetCacheHandleAddress(b), 4), 0, 4), "half");
}

// A write that fails after its retry is reported; blocks stay dirty, the
// journal stays, state 5 stays on disk, and the opening's recovery completes
// the write.
TEST_F(JournalTest, FailedCheckpointWriteKeepsEverythingForRecovery) {
  OpenFreshFile();
  Handle a = NewPlacedBlock();
  Change(a, 0, "precious");
  ASSERT_EQ(SyncCacheJournal(), noErr);
  const SInt32 address = GetCacheHandleAddress(a);
  // The state word write succeeds; the block write and its retry fail.
  platform::sim::FailFileIOAfter(2, 2);
  EXPECT_EQ(FlushCache(), ioErr);
  platform::sim::ResetFileHooks();
  EXPECT_TRUE(GetCacheHandleFlags(a) & kCacheFlagDirty);
  EXPECT_EQ(FileBytes("Base.Q7D")[4], 5);
  EXPECT_NE(Text(DiskBytes(address, 8), 0, 8), "precious");

  Crash();  // before anything else is written
  JournalRecoveryReport r;
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &r), noErr);
  EXPECT_TRUE(r.usable);
  EXPECT_TRUE(r.stateReset);
  EXPECT_GE(r.commitsReplayed, 1);
  EXPECT_EQ(FileBytes("Base.Q7D")[4], 0);
  EXPECT_EQ(Text(DiskBytes(address, 8), 0, 8), "precious");
  EXPECT_TRUE(FileBytes("Base.Q7W").empty());
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
}

// Recovery replays committed records in order and drops what follows a
// damaged one; records a checkpoint covers are not replayed.
TEST_F(JournalTest, RecoveryReplaysInOrderAndStopsAtADamagedRecord) {
  OpenFreshFile();
  Handle a = NewPlacedBlock();
  Change(a, 0, "first");
  ASSERT_EQ(FlushCache(), noErr);  // on disk; journal truncated
  Change(a, 0, "second");
  Change(a, 0, "third!");
  ASSERT_EQ(SyncCacheJournal(), noErr);
  const SInt64 twoRecords = JournalFileSize();
  Change(a, 0, "fourth");
  ASSERT_EQ(SyncCacheJournal(), noErr);
  const SInt32 address = GetCacheHandleAddress(a);
  const SInt64 end = JournalFileSize();
  EXPECT_EQ(CloseCacheJournal(false), noErr);
  EXPECT_EQ(CloseDataSegments(), noErr);
  std::vector<UInt8> journal = FileBytes("Base.Q7W");
  ASSERT_GE(SInt64(journal.size()), end + 4);
  journal.resize(std::size_t(end) + 4);  // the records and their end mark

  struct Case {
    const char* name;
    SInt64 keep;    // bytes of the journal kept (-1 all)
    SInt64 flipAt;  // a byte flipped (-1 none)
    const char* expect;
    bool torn;
  } cases[] = {
      {"whole journal", -1, -1, "fourth", false},
      {"last record cut short", end - 3, -1, "third!", true},
      {"last record damaged", -1, end - 10, "third!", true},
      {"head only", kJournalHeadSize, -1, "first", false},
      {"middle record damaged", -1, twoRecords - 5, "second", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The segment goes back to its checkpointed bytes, the journal to the case.
    std::vector<UInt8> data = FileBytes("Base.Q7D");
    std::memcpy(data.data() + OffsetOfAddress(address), "first\0", 6);
    PutFileBytes("Base.Q7D", data);
    std::vector<UInt8> j = journal;
    if (c.keep >= 0) j.resize(std::size_t(c.keep));
    if (c.flipAt >= 0) j[std::size_t(c.flipAt)] ^= 0x40;
    SInt16 ref = 0;
    ASSERT_EQ(FSOpenFork(Ref("Base.Q7W"), fsRdWrPerm, &ref), noErr);
    ASSERT_EQ(FSSetForkSize(ref, fsFromStart, 0), noErr);
    SInt32 got = 0;
    ASSERT_EQ(FSWriteFork(ref, fsFromStart, 0, SInt32(j.size()), j.data(), &got), noErr);
    EXPECT_EQ(FSCloseFork(ref), noErr);
    JournalRecoveryReport r;
    ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &r), noErr);
    EXPECT_EQ(r.tornTail, c.torn);
    const std::string text = Text(DiskBytes(address, 6), 0, 6);
    EXPECT_EQ(text.substr(0, std::strlen(c.expect)), c.expect);
  }
}

// Without a usable journal a state word of 5 is left for the opening to refuse.
TEST_F(JournalTest, NoUsableJournalLeavesTheStateWord) {
  OpenFreshFile();
  ASSERT_EQ(SetDataFileState(5, 0), noErr);
  EXPECT_EQ(CloseCacheJournal(false), noErr);
  EXPECT_EQ(CloseDataSegments(), noErr);
  struct Case {
    const char* name;
    std::vector<UInt8> journal;  // empty: no journal file
    bool found, usable;
  } cases[] = {
      {"no journal", {}, false, false},
      {"damaged head", std::vector<UInt8>(64, 0x55), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IgnoreError(FSDeleteObject(Ref("Base.Q7W")), "the file may well not be there");
    if (!c.journal.empty()) {
      ASSERT_EQ(FSCreateFile(Ref("Base.Q7W"), 'Q706', kJournalFileType), noErr);
      PutFileBytes("Base.Q7W", c.journal);
    }
    JournalRecoveryReport r;
    ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &r), noErr);
    EXPECT_EQ(r.journalFound, c.found);
    EXPECT_EQ(r.usable, c.usable);
    EXPECT_FALSE(r.stateReset);
    EXPECT_EQ(FileBytes("Base.Q7D")[4], 5);
  }
}

// Space taken by a step is journalled with it: after a crash and recovery the
// allocation bitmap knows the block, so it is never handed out twice.
TEST_F(JournalTest, AllocationTravelsWithTheStep) {
  OpenFreshFile();
  Handle a = NewPlacedBlock();
  Change(a, 0, "owned");
  ASSERT_EQ(SyncCacheJournal(), noErr);
  const SInt32 address = GetCacheHandleAddress(a);
  Crash();  // nothing but the journal reached the disk since formatting
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  std::vector<UInt8> bytes(5);
  ASSERT_EQ(ReadDataAt(address, bytes.data(), 5), noErr);
  EXPECT_EQ(Text(bytes, 0, 5), "owned");
  for (int i = 0; i < 20; ++i) {
    const SInt32 other = AllocateDataFileSpace(kBlockBytes);
    EXPECT_TRUE(other + kBlockBytes <= address || other >= address + kBlockBytes) << other;
  }
}

// The segments record follows the list whenever it changed, also when a
// segment was replaced by one of another file and the count stayed: every
// commit checks the list, and recovery then finds the new file.
TEST_F(JournalTest, RecoveryFindsASegmentThatReplacedAnother) {
  OpenFreshFile();
  // A segment still being made is the one a list may lose again.
  ASSERT_EQ(AddPendingDataSegmentFile(Ref("Base2.Q7S"), 0), noErr);
  Handle h = NewCacheHandle(64, kCacheKindRecord);
  std::memset(*h, 0, 64);
  SetCacheHandleAddress(h, MakeDataAddress(1, 8192));
  ASSERT_EQ(WaitForDurableCommit(Change(h, 0, "first segment")), noErr);
  const UInt64 stamp = DataFile().segmentListStamp;
  ASSERT_EQ(RemoveDataSegment(true, 2), noErr);
  EXPECT_NE(DataFile().segmentListStamp, stamp);
  ASSERT_EQ(AddDataSegmentFile(Ref("Base3.Q7S"), 0), noErr);
  ASSERT_EQ(DataFile().segments.size(), 2u);
  Handle g = NewCacheHandle(64, kCacheKindRecord);
  std::memset(*g, 0, 64);
  SetCacheHandleAddress(g, MakeDataAddress(2, 8192));
  ASSERT_EQ(WaitForDurableCommit(Change(g, 0, "the new second")), noErr);
  Crash();
  JournalRecoveryReport r;
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &r), noErr);
  EXPECT_GE(r.commitsReplayed, 2);
  const std::vector<UInt8> second = FileBytes("Base3.Q7S");
  ASSERT_GE(second.size(), 8192u + 14);
  EXPECT_EQ(Text(second, 8192, 14), "the new second");
}

// A segment added after the journal started is named in the journal before
// the first commit that writes to it, so recovery finds its file.
TEST_F(JournalTest, RecoveryFindsSegmentsAddedMeanwhile) {
  OpenFreshFile();
  ASSERT_EQ(AddDataSegmentFile(Ref("Base2.Q7S"), 0), noErr);
  Handle h = NewCacheHandle(64, kCacheKindRecord);
  std::memset(*h, 0, 64);
  SetCacheHandleAddress(h, MakeDataAddress(2, 8192));
  ASSERT_EQ(WaitForDurableCommit(Change(h, 0, "second segment")), noErr);
  Crash();
  JournalRecoveryReport r;
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &r), noErr);
  EXPECT_GE(r.commitsReplayed, 1);
  const std::vector<UInt8> second = FileBytes("Base2.Q7S");
  ASSERT_GE(second.size(), 8192u + 14);
  EXPECT_EQ(Text(second, 8192, 14), "second segment");
}

// When only dirty memory is left, the allocating process checkpoints and the
// allocation succeeds; blocks dropped after that are on disk. The quit
// sequence's checkpoint leaves nothing to replay.
TEST_F(JournalTest, FullPoolCheckpointsAndQuitLeavesNothingToReplay) {
  ASSERT_EQ(SetCachePoolLimits(64 * 1024), noErr);
  OpenFreshFile();
  struct Kept {
    Handle h;
    SInt32 address;
    std::string text;
  };
  std::vector<Kept> live, dropped;
  for (int i = 0; i < 600; ++i) {
    const SInt32 address = AllocateDataFileSpace(kBlockBytes);
    Handle h = NewCacheHandle(kBlockBytes, kCacheKindRecord);
    ASSERT_NE(h, nullptr) << "allocation " << i << " failed with dirty blocks left";
    std::memset(*h, 0, kBlockBytes);
    SetCacheHandleAddress(h, address);
    MakeCacheHandlePurgeable(h);
    const std::string text = "block " + std::to_string(i);
    Change(h, 0, text);
    live.push_back({h, address, text});
    // The owner lets go of what the pool dropped.
    for (std::size_t k = 0; k < live.size();) {
      if (IsCacheHandlePurged(live[k].h)) {
        ReleaseCacheHandle(live[k].h);
        dropped.push_back(live[k]);
        live.erase(live.begin() + SInt64(k));
      } else {
        ++k;
      }
    }
  }
  EXPECT_GT(dropped.size(), 300u);
  ASSERT_EQ(CheckpointAndCloseDataFile(), noErr);
  EXPECT_FALSE(CacheJournalIsOpen());
  JournalRecoveryReport r;
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &r), noErr);
  EXPECT_EQ(r.commitsReplayed, 0);
  EXPECT_FALSE(r.stateReset);
  const std::vector<UInt8> disk = FileBytes("Base.Q7D");
  for (const std::vector<Kept>* set : {&dropped, &live})
    for (const Kept& k : *set)
      EXPECT_EQ(Text(disk, SInt32(OffsetOfAddress(k.address)), SInt32(k.text.size())), k.text);
}

// A checkpoint that leaves a block unwritten (another process's step is
// open on it) must not claim the block's earlier commits: recovery replays
// them.
TEST_F(JournalTest, CheckpointNeverClaimsCommitsStillInMemory) {
  OpenFreshFile();
  Handle a = NewPlacedBlock();
  Handle b = NewPlacedBlock();
  CommitEngineStep();
  Change(b, 0, "committed");
  int other = 0;
  platform::gProcessGlobals.processContext = &other;
  std::memcpy(*b + 100, "open", 4);
  NoteCacheChange(b, 100, 4);
  platform::gProcessGlobals.processContext = nullptr;
  Change(a, 0, "later");
  CacheFlushReport report;
  ASSERT_EQ(FlushCache(&report), noErr);
  EXPECT_EQ(report.blocksInOpenSteps, 1);
  EXPECT_NE(Text(DiskBytes(GetCacheHandleAddress(b), 9), 0, 9), "committed");
  const SInt32 address = GetCacheHandleAddress(b);
  Crash();
  JournalRecoveryReport r;
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &r), noErr);
  EXPECT_EQ(Text(DiskBytes(address, 9), 0, 9), "committed");
  EXPECT_NE(Text(DiskBytes(address, 104), 100, 4), "open");
}

// Write-behind bytes: readers of the file see them before the checkpoint;
// the checkpoint writes them and lets their block go.
TEST_F(JournalTest, WriteBehindBytesAreReadBeforeTheyAreWritten) {
  OpenFreshFile();
  const SInt32 address = AllocateDataFileSpace(300);
  const std::string text(300, 'w');
  WriteDataBehind(address, text.data(), 300, kCacheKindRecordImage);
  CommitEngineStep();
  std::vector<UInt8> bytes(310);
  ASSERT_EQ(ReadDataAt(address, bytes.data(), 310), noErr);
  EXPECT_EQ(Text(bytes, 0, 300), text);
  EXPECT_NE(Text(DiskBytes(address, 300), 0, 300), text);
  ASSERT_EQ(FlushCache(), noErr);
  EXPECT_EQ(Text(DiskBytes(address, 300), 0, 300), text);
  EXPECT_EQ(CountDirtyCacheBlocks(), 0);
  EXPECT_EQ(CachePoolFirstBlock(), nullptr) << "the written block was not released";
}

// Bytes given in two pieces land as one run: in a write-behind block, and
// without a pool as one pending write. Reads see the joined bytes before the
// checkpoint, and a crash after the commit replays them whole.
TEST_F(JournalTest, WriteBehindBytesInTwoPiecesLandAsOne) {
  struct Case {
    const char* name;
    bool pool;
    SInt32 headBytes, restBytes;
  };
  const Case cases[] = {
      {"a block, both pieces", true, 14, 186},
      {"a block, the head alone", true, 40, 0},
      {"no pool, both pieces", false, 14, 186},
      {"no pool, the head alone", false, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetCachePoolLimits(c.pool ? 1 << 20 : 0), noErr);
    const std::string file = "Pieces" + std::to_string(&c - cases) + ".Q7D";
    OpenFreshFile(file);
    const SInt32 total = c.headBytes + c.restBytes;
    const SInt32 address = AllocateDataFileSpace(total);
    ASSERT_GE(address, 0);
    const std::string head(std::size_t(c.headBytes), 'h'), rest(std::size_t(c.restBytes), 'r');
    WriteDataBehind(address, head.data(), c.headBytes, rest.data(), c.restBytes,
                    kCacheKindRecordImage);
    ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
    EXPECT_EQ(CountDirtyCacheBlocks(), c.pool ? 1 : 0);
    std::vector<UInt8> read(static_cast<std::size_t>(total));
    ASSERT_EQ(ReadDataAt(address, read.data(), total), noErr);
    EXPECT_EQ(Text(read, 0, total), head + rest);
    Crash();
    ASSERT_EQ(RecoverDataFileJournal(Ref(file)), noErr);
    EXPECT_EQ(Text(DiskBytes(address, total, file), 0, total), head + rest);
  }
}

// What a dirty block owes the file survives its release, committed or still
// in an open step.
TEST_F(JournalTest, ReleasedDirtyBlocksStillReachTheFile) {
  struct Case {
    const char* name;
    bool commitBeforeRelease;
  } cases[] = {{"committed", true}, {"open step", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFreshFile(std::string(c.name) == "committed" ? "One.Q7D" : "Two.Q7D");
    Handle h = NewPlacedBlock();
    const SInt32 address = GetCacheHandleAddress(h);
    std::memcpy(*h + 8, "kept", 4);
    NoteCacheChange(h, 8, 4);
    if (c.commitBeforeRelease) CommitEngineStep();
    ReleaseCacheHandle(h);
    if (!c.commitBeforeRelease) CommitEngineStep();
    std::vector<UInt8> bytes(12);
    ASSERT_EQ(ReadDataAt(address, bytes.data(), 12), noErr);
    EXPECT_EQ(Text(bytes, 8, 4), "kept");
    ASSERT_EQ(FlushCache(), noErr);
    EXPECT_EQ(Text(DiskBytes(address, 12, c.commitBeforeRelease ? "One.Q7D" : "Two.Q7D"), 8, 4),
              "kept");
    EXPECT_EQ(CloseDataSegments(), noErr);
  }
}

// Space freed by a step stays taken until the step commits, even when a
// checkpoint runs in between; once freed, nothing still owed there is
// written over the space's next owner, neither by the checkpoint nor by a
// replay.
TEST_F(JournalTest, FreedSpaceIsFreeOnlyAtCommitAndKeepsNothingOld) {
  OpenFreshFile();
  const SInt32 address = AllocateDataFileSpace(256);
  WriteDataBehind(address, std::string(256, 'o').data(), 256, kCacheKindRecordImage);
  ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
  FreeDataFileSpaceAtCommit(address, 256);
  ASSERT_EQ(FlushCache(), noErr);  // the step is still open
  const std::vector<UInt8> file = FileBytes("Base.Q7D");
  const SInt32 page = SInt32(platform::ReadBE32(file.data() + AllocationPageTableOffset(1, 128)));
  const SInt64 block = OffsetOfAddress(address) / 128;
  EXPECT_TRUE(Bit(file.data() + OffsetOfAddress(page), SInt32(block))) << "freed before commit";
  EXPECT_EQ(Text(DiskBytes(address, 256), 0, 3), "ooo");
  ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
  // The space goes to a new owner, written directly and then as a block.
  const SInt32 again = AllocateDataFileSpace(256);
  ASSERT_EQ(again, address);
  ASSERT_EQ(WriteDataAt(again, std::string(64, 'n').data(), 64), noErr);
  WriteDataBehind(again + 64, std::string(64, 'b').data(), 64, kCacheKindRecordImage);
  ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
  Crash();
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
  const std::vector<UInt8> after = DiskBytes(address, 128);
  EXPECT_EQ(Text(after, 0, 64), std::string(64, 'n')) << "older bytes replayed over newer";
  EXPECT_EQ(Text(after, 64, 64), std::string(64, 'b'));
}

// A structure written through a step is remembered so that its next write
// journals only what changed. Freeing its space forgets it: a structure
// written there next is journalled whole, and a replay rebuilds every byte
// of it even though nothing of the earlier one ever reached the segment.
TEST_F(JournalTest, FreedSpaceForgetsTheStructuresCapturedThere) {
  struct Case {
    const char* name;
    SInt32 structureAt;  // offset of the structure inside the freed space
    SInt32 freed;        // bytes freed
  };
  const Case cases[] = {
      {"the structure's own space", 0, 256},
      {"a structure at the end of a larger space", 256, 512},
      {"a structure in the middle", 128, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "Freed" + std::to_string(&c - cases) + ".Q7D";
    OpenFreshFile(file);
    const SInt32 space = AllocateDataFileSpace(c.freed);
    ASSERT_GE(space, 0);
    const SInt32 at = space + c.structureAt;
    auto writeStructure = [&](const std::string& bytes) {
      DataFileWritesJoinStep joined;
      ASSERT_EQ(WriteDataAt(at, bytes.data(), SInt32(bytes.size())), noErr);
    };
    writeStructure(std::string(256, 'x'));
    ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
    ASSERT_EQ(FreeDataFileSpace(space, c.freed), noErr);
    ASSERT_EQ(AllocateDataFileSpace(c.freed), space);
    // Half the bytes equal what was captured before the free.
    writeStructure(std::string(128, 'x') + std::string(128, 'y'));
    ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
    Crash();
    ASSERT_EQ(RecoverDataFileJournal(Ref(file)), noErr);
    const std::vector<UInt8> after = DiskBytes(at, 256, file);
    EXPECT_EQ(Text(after, 0, 128), std::string(128, 'x')) << "journalled against stale bytes";
    EXPECT_EQ(Text(after, 128, 128), std::string(128, 'y'));
  }
}

// Each step that takes or gives back space journals the few bytes of the
// allocation page it changed, never the page; a checkpoint between steps
// (the page's pending write gone) changes nothing of that, and a replay
// rebuilds the page as the steps left it.
TEST_F(JournalTest, AllocationPagesJournalTheBytesTheyChanged) {
  enum Kind { kAllocate, kFree, kCheckpoint };
  struct Op {
    Kind kind;
    SInt32 value;  // bytes to allocate, or which allocation to free
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
  };
  const Case cases[] = {
      {"allocations one after another", {{kAllocate, 128}, {kAllocate, 128}, {kAllocate, 640}}},
      {"a free and the allocation that takes it again",
       {{kAllocate, 256}, {kAllocate, 128}, {kFree, 0}, {kAllocate, 256}}},
      {"a checkpoint between the steps",
       {{kAllocate, 128},
        {kCheckpoint, 0},
        {kAllocate, 384},
        {kFree, 0},
        {kCheckpoint, 0},
        {kAllocate, 128}}},
      {"a large run across many bytes of the page", {{kAllocate, 128}, {kAllocate, 128 * 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "Pages" + std::to_string(&c - cases) + ".Q7D";
    OpenFreshFile(file);
    // The first capture takes the page whole.
    ASSERT_GE(AllocateDataFileSpace(128), 0);
    ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
    std::vector<SInt32> spaces, sizes;
    for (const Op& op : c.ops) {
      if (op.kind == kCheckpoint) {
        ASSERT_EQ(FlushCache(), noErr);
        continue;
      }
      const SInt64 before = JournalFileSize();
      if (op.kind == kAllocate) {
        spaces.push_back(AllocateDataFileSpace(op.value));
        sizes.push_back(op.value);
        ASSERT_GE(spaces.back(), 0);
      } else {
        FreeDataFileSpaceAtCommit(spaces[std::size_t(op.value)], sizes[std::size_t(op.value)]);
      }
      ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
      // A commit record (24 bytes), a range head (12) and the bits' bytes
      // (a run of n blocks spans n / 8 + 2 bytes at most).
      const SInt64 grown = JournalFileSize() - before;
      EXPECT_GT(grown, 0);
      EXPECT_LE(grown, 24 + 12 + (op.kind == kAllocate ? op.value / 128 / 8 + 2 : 8) + 64)
          << "the page travelled whole";
    }
    const SegmentAllocation& a = *engine_data::DataFileForTests().segments[0].allocation;
    const SInt32 page = a.pageTable[0];
    const std::vector<UInt8> expected(a.pages[0].begin(), a.pages[0].end());
    Crash();
    ASSERT_EQ(RecoverDataFileJournal(Ref(file)), noErr);
    EXPECT_EQ(DiskBytes(page, kBitmapPageBytes, file), expected);
  }
}

// What another process does to a block while the flush yields after its
// first write.
enum class FlushYieldChange { kOpenStep, kCommitted, kCommittedAndDurable };
FlushYieldChange gFlushYieldChange;
Handle gFlushYieldBlock = nullptr;
int gFlushYields = 0;

// The flush yields between its writes and other processes change blocks it
// has not written yet. Bytes of an open step never reach the segment; a
// block the flush leaves clean holds on disk what it holds in memory; and a
// recovery after the flush brings back every commit.
TEST_F(JournalTest, BlocksChangedWhileTheFlushYieldsNeverWriteUncommittedBytes) {
  struct Case {
    const char* name;
    FlushYieldChange change;
    const char* recovered;   // what block b holds after a crash and recovery
    SInt32 round = 1 << 16;  // blocks a round of the flush takes
  };
  const Case cases[] = {
      {"a change in an open step", FlushYieldChange::kOpenStep, "b-one"},
      {"a commit not yet durable", FlushYieldChange::kCommitted, "b-two"},
      {"a durable commit", FlushYieldChange::kCommittedAndDurable, "b-two"},
      // Rounds of one block: b is taken after a's round, as the yield left it.
      {"a change in an open step, rounds of one", FlushYieldChange::kOpenStep, "b-one", 1},
      {"a commit not yet durable, rounds of one", FlushYieldChange::kCommitted, "b-two", 1},
      {"a durable commit, rounds of one", FlushYieldChange::kCommittedAndDurable, "b-two", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "Yield" + std::to_string(&c - cases) + ".Q7D";
    OpenFreshFile(file);
    CacheSettings().flushOption = 0;  // one write per block, a yield after each
    CacheSettings().flushRoundBlocks = c.round;
    Handle a = NewPlacedBlock();
    Handle b = NewPlacedBlock();
    ASSERT_LT(GetCacheHandleAddress(a), GetCacheHandleAddress(b));
    Change(a, 0, "a-one");
    Change(b, 0, "b-one");
    ASSERT_EQ(SyncCacheJournal(), noErr);
    gFlushYieldChange = c.change;
    gFlushYieldBlock = b;
    gFlushYields = 0;
    YieldHooks().yieldIfSliceExpired = [] {
      if (gFlushYields++ != 0) return;
      static int other;
      Handle h = gFlushYieldBlock;
      switch (gFlushYieldChange) {
        case FlushYieldChange::kOpenStep:
          platform::gProcessGlobals.processContext = &other;
          std::memcpy(*h, "b-open", 6);
          NoteCacheChange(h, 0, 6);
          platform::gProcessGlobals.processContext = nullptr;
          break;
        case FlushYieldChange::kCommitted:
        case FlushYieldChange::kCommittedAndDurable:
          std::memcpy(*h, "b-two", 5);
          NoteCacheChange(h, 0, 5);
          CommitEngineStep();
          if (gFlushYieldChange == FlushYieldChange::kCommittedAndDurable) {
            EXPECT_EQ(SyncCacheJournal(), noErr);
          }
          break;
      }
    };
    CacheFlushReport report;
    ASSERT_EQ(FlushCache(&report), noErr);
    YieldHooks().yieldIfSliceExpired = nullptr;
    EXPECT_GE(gFlushYields, 1);
    const std::string onDisk = Text(DiskBytes(GetCacheHandleAddress(b), 6, file), 0, 6);
    EXPECT_NE(onDisk, "b-open") << "an open step's bytes reached the segment";
    if (!(GetCacheHandleFlags(b) & kCacheFlagDirty)) {
      EXPECT_EQ(onDisk, std::string(*b, 6)) << "left clean without its bytes on disk";
    }
    EXPECT_EQ(Text(DiskBytes(GetCacheHandleAddress(a), 5, file), 0, 5), "a-one");
    const SInt32 addressB = GetCacheHandleAddress(b);
    Crash();
    ASSERT_EQ(RecoverDataFileJournal(Ref(file)), noErr);
    EXPECT_EQ(Text(DiskBytes(addressB, 5, file), 0, 5), c.recovered);
    CacheSettings().flushOption = 1;
  }
}

}  // namespace
