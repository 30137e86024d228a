#include "engine/data/DataAllocation.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <random>
#include <set>

#include "engine/data/DataFile.h"
#include "engine/data/DataFileTestSupport.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/data/base/BlockBitmap.h"
#include "framework/system/ByteOperations.h"
#include "framework/system/HandleUtilities.h"

namespace {

constexpr SInt32 kFirstFree = 18048;  // P4 of a new one-segment file

using Page = std::vector<UInt8>;

Page MakePage(std::initializer_list<std::pair<SInt32, SInt32>> setRuns) {
  Page p(kBitmapPageBytes, 0);
  for (auto [first, count] : setRuns) SetBitRun(p.data(), first, count);
  return p;
}

// The allocator's carry protocol: pages in order, the carry passed on; the
// first block of the first run of count clear bits, or -1.
SInt64 SearchPages(const std::vector<Page>& pages, SInt32 count) {
  SInt32 carry = 0;
  SInt64 runStart = -1;
  for (size_t i = 0; i < pages.size(); ++i) {
    SInt32 start = FindClearRun(pages[i].data(), &carry, count);
    if (start >= 0) runStart = SInt64(i) * kBitmapPageBits + start;
    if (carry >= count) return runStart;
  }
  return -1;
}

TEST(FreeSpaceSearch, FindClearRunCarriesRunsAcrossPageEnds) {
  struct Case {
    const char* what;
    std::vector<Page> pages;
    SInt32 count;
    SInt64 expected;
  } cases[] = {
      {"trailing run joins the next page's head",
       {MakePage({{0, 4090}}), MakePage({{10, 4086}})},
       16,
       4090},
      {"too short across the end, found later",
       {MakePage({{0, 4090}}), MakePage({{5, 100}})},
       16,
       4096 + 105},
      {"run over a whole clear page into a third",
       {MakePage({{0, 4095}}), MakePage({}), MakePage({{3, 10}})},
       4100,
       4095},
      {"a run that starts exactly on a page",
       {MakePage({{0, 4096}}), MakePage({{40, 1}})},
       40,
       4096},
      {"nothing anywhere", {MakePage({{0, 4096}}), MakePage({{0, 4096}})}, 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchPages(c.pages, c.count), c.expected) << c.what;
}

TEST_F(DataFileTest, AllocateFreeAndReuse) {
  ASSERT_EQ(FormatOne(), noErr);
  struct Step {
    const char* what;
    SInt32 length;  // > 0 allocate, 0 free the address of step `free`
    int free;
    SInt32 expected;  // expected address of an allocation
  } steps[] = {
      {"first block after the layout", 100, 0, kFirstFree},
      {"two blocks", 129, 0, kFirstFree + 128},
      {"one more", 1, 0, kFirstFree + 384},
      {"free the two blocks", 0, 1, 0},
      {"a one-block request takes the hole", 128, 0, kFirstFree + 128},
      {"a two-block request no longer fits there", 256, 0, kFirstFree + 512},
      {"the rest of the hole", 64, 0, kFirstFree + 256},
  };
  std::vector<SInt32> got;
  for (const Step& s : steps) {
    if (s.length > 0) {
      got.push_back(AllocateDataFileSpace(s.length));
      EXPECT_EQ(got.back(), s.expected) << s.what;
    } else {
      EXPECT_EQ(FreeDataFileSpace(got[s.free], 129), noErr) << s.what;
      got.push_back(0);
    }
  }
  EXPECT_EQ(FreeDataFileSpace(got[4], 128), noErr);
  EXPECT_EQ(FreeDataFileSpace(got[4], 128), paramErr);  // not twice
  EXPECT_EQ(AllocateDataFileSpace(128), got[4]);
  EXPECT_EQ(FreeDataFileSpace(kFirstFree + 4096 * 128 * 3, 10), paramErr);  // no such page
  EXPECT_EQ(FreeDataFileSpace(MakeDataAddress(5, 1024), 10), kErrBadSegment);
  EXPECT_EQ(FreeDataFileSpace(got[0], 0), paramErr);
  EXPECT_EQ(AllocateDataFileSpace(0), kNoDataAddress);
  EXPECT_EQ(LastFileError(), paramErr);

  // Everything survives closing and reopening.
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_EQ(FreeDataFileSpace(kFirstFree + 256, 64), noErr);
  EXPECT_EQ(FreeDataFileSpace(kFirstFree + 256, 64), paramErr);
  EXPECT_EQ(AllocateDataFileSpace(64), kFirstFree + 256);
  EXPECT_EQ(AllocateDataFileSpace(64), kFirstFree + 768);
}

// Runs longer than a bitmap page, and runs that begin near a page end, cross
// into the next page; a new page is made when the segment grows.
TEST_F(DataFileTest, RunsCrossPageEndsAndTheSegmentGrows) {
  ASSERT_EQ(FormatOne(), noErr);
  const SInt32 pageBytes = 4096 * 128;
  SInt32 a =
      AllocateDataFileSpace(pageBytes - kFirstFree - 128 * 10);  // up to 10 blocks before the end
  EXPECT_EQ(a, kFirstFree);
  // Page 1's bitmap takes 4 of the last 10 blocks of page 0 (first fit); a
  // run of 100 blocks (searched from the start) then begins on the other 6.
  SInt32 b = AllocateDataFileSpace(128 * 100);
  EXPECT_EQ(b, pageBytes - 128 * 6);
  SInt32 big = AllocateDataFileSpace(3 * pageBytes);  // longer than a page
  ASSERT_NE(big, kNoDataAddress);
  EXPECT_GT(big, b);
  EXPECT_GE(DataFile().segments[0].logicalEnd, big + 3 * pageBytes);
  SInt64 size = 0;
  ASSERT_EQ(FSGetForkSize(DataFile().segments[0].openFile, &size), noErr);
  EXPECT_GE(size, DataFile().segments[0].logicalEnd);  // the file holds what was allocated
  EXPECT_EQ(FreeDataFileSpace(b, 128 * 100), noErr);
  EXPECT_EQ(AllocateDataFileSpace(128 * 100), b);  // the same place again, across the page end
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_EQ(FreeDataFileSpace(big, 3 * pageBytes), noErr);
  EXPECT_EQ(FreeDataFileSpace(big, 3 * pageBytes), paramErr);  // not twice
}

// Appending records must not change the file's size each time: the file
// grows in steps ahead of the logical end, always holds what was allocated,
// and ends at the logical end again once closed, also when it was opened
// with room left by a run that never closed it.
TEST_F(DataFileTest, TheFileGrowsInStepsAndEndsAtItsDataWhenClosed) {
  ASSERT_EQ(FormatOne(), noErr);
  auto fileSize = [] {
    SInt64 size = 0;
    EXPECT_EQ(FSGetForkSize(DataFile().segments[0].openFile, &size), noErr);
    return size;
  };
  std::set<SInt64> sizes;
  for (int i = 0; i < 3000; ++i) {
    ASSERT_NE(AllocateDataFileSpace(200), kNoDataAddress) << i;
    const SInt64 size = fileSize();
    EXPECT_GE(size, DataFile().segments[0].logicalEnd) << i;
    sizes.insert(size);
  }
  EXPECT_LE(sizes.size(), 2u) << "the file grew with nearly every allocation";
  ASSERT_EQ(FlushDataFileAllocation(), noErr);
  const SInt32 end = DataFile().segments[0].logicalEnd;
  ASSERT_EQ(CloseDataSegments(), noErr);
  std::vector<UInt8> closed = FileBytes("Base.Q7D");
  EXPECT_EQ(SInt64(closed.size()), end);

  // Room left behind (as after a crash): kept while open, used, cut at closing.
  std::vector<UInt8> roomy = closed;
  roomy.resize(closed.size() + 300000, 0);
  PutFileBytes("Base.Q7D", roomy);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_EQ(DataFile().segments[0].logicalEnd, end);
  const SInt32 more = AllocateDataFileSpace(1000);
  ASSERT_NE(more, kNoDataAddress);
  EXPECT_EQ(fileSize(), SInt64(roomy.size())) << "the room already there is used first";
  ASSERT_EQ(FlushDataFileAllocation(), noErr);
  const SInt32 end2 = DataFile().segments[0].logicalEnd;
  ASSERT_EQ(CloseDataSegments(), noErr);
  std::vector<UInt8> again = FileBytes("Base.Q7D");
  EXPECT_EQ(SInt64(again.size()), end2);
  EXPECT_GE(end2, more + 1000);
}

// A segment with no limit of its own is full when its last block ends at
// 2 GB. Its used end is then 2 GB itself: it must stay so (a read refuses a
// record that reaches past it), through space taken again in a hole and a
// reopening. The file takes 2 GB of room on the volume while the test runs.
TEST_F(DataFileTest, ASegmentFullTo2GBKeepsItsUsedEnd) {
  ASSERT_EQ(FormatOne(), noErr);
  constexpr SInt64 k2GB = SInt64(1) << 31;
  SInt32 hole = kNoDataAddress;
  // A bitmap page's worth of blocks less the page's own four, then halves,
  // down to single blocks: every block ends up taken (the last ones, which
  // segment 1 keeps for its segment table, through the table's allocation).
  auto take = [](SInt32 bytes) {
    const SInt32 a = AllocateDataFileSpace(bytes);
    return a != kNoDataAddress ? a : AllocateSegmentTableSpace(bytes);
  };
  for (SInt32 blocks = kBitmapPageBits - 4; blocks >= 1; blocks /= 2) {
    for (SInt32 a; (a = take(blocks * 128)) != kNoDataAddress;)
      if (hole == kNoDataAddress && OffsetOfAddress(a) > k2GB / 2) hole = a;
    ASSERT_EQ(LastFileError(), dskFulErr) << blocks;
  }
  EXPECT_EQ(DataFile().segments[0].logicalEnd, k2GB);
  ASSERT_NE(hole, kNoDataAddress);
  ASSERT_EQ(FreeDataFileSpace(hole, 128), noErr);
  EXPECT_EQ(AllocateDataFileSpace(128), hole);
  EXPECT_EQ(DataFile().segments[0].logicalEnd, k2GB) << "space taken in a hole moved the end";
  ASSERT_EQ(FlushDataFileAllocation(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_EQ(DataFile().segments[0].logicalEnd, k2GB);
  EXPECT_EQ(AllocateDataFileSpace(128), kNoDataAddress);
}

// A volume without room for a whole growth step still gives what fits; past
// that the request fails with dskFulErr and takes nothing.
TEST_F(DataFileTest, NoRoomForAStepStillGivesWhatFits) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_NE(AllocateDataFileSpace(200), kNoDataAddress);  // the first step is taken
  const SInt64 limit = 1600 * 1024;
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = rlim_t(limit);
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SInt32 last = kNoDataAddress, count = 0;
  OSErr failure = noErr;
  SInt32 endAtFailure = 0;
  while (count < 20000) {
    const SInt32 a = AllocateDataFileSpace(4096);
    if (a == kNoDataAddress) {
      failure = LastFileError();
      endAtFailure = DataFile().segments[0].logicalEnd;
      break;
    }
    last = a;
    ++count;
  }
  const SInt32 small4k = AllocateDataFileSpace(128);  // may still fit below the limit
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(failure, dskFulErr);
  ASSERT_NE(last, kNoDataAddress);
  EXPECT_GT(SInt64(last) + 4096, limit - 8192) << "the room below the limit was used";
  EXPECT_LE(endAtFailure, limit);
  if (small4k != kNoDataAddress) {
    EXPECT_LE(SInt64(small4k) + 128, limit);
  }
  // The failed request left no blocks taken: freeing the last one and asking
  // again gives the same place.
  ASSERT_EQ(FreeDataFileSpace(last, 4096), noErr);
  EXPECT_EQ(AllocateDataFileSpace(4096), last);
}

// A growth whose sync failed is not on the disk, and a later sync answers
// noErr without it. The room it took must not be handed out as durable: the
// next request takes it anew and syncs it, so a power cut leaves the file
// holding every block given out since.
TEST_F(DataFileTest, RoomOfAGrowthWhoseSyncFailedIsSyncedBeforeItIsUsed) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_NE(AllocateDataFileSpace(200), kNoDataAddress);  // the first step, synced
  platform::sim::TrackUnsyncedChanges(true);
  platform::sim::FailSyncAfter(1);
  OSErr failure = noErr;
  for (int n = 0; n < 2000 && failure == noErr; ++n)
    if (AllocateDataFileSpace(4096) == kNoDataAddress) failure = LastFileError();
  ASSERT_EQ(failure, ioErr) << "no growth met the failing sync";
  platform::sim::FailSyncAfter(0);
  const SInt32 given = AllocateDataFileSpace(4096);
  ASSERT_NE(given, kNoDataAddress);
  const SInt64 needed = SInt64(OffsetOfAddress(given)) + 4096;
  platform::sim::SimulatePowerLoss(7);
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/Base.Q7D").c_str(), &st), 0);
  EXPECT_GE(SInt64(st.st_size), needed) << "the block given out after the failed sync is gone";
  platform::sim::TrackUnsyncedChanges(false);
}

TEST_F(DataFileTest, MaximumSizeNextSegmentAndFullFile) {
  const SInt32 limit = 64 * 1024;
  ASSERT_EQ(FormatNewDataFile({{Ref("Base.Q7D"), limit}, {Ref("Base.Q7S"), limit}}, 0, 1), noErr);
  std::set<SInt32> segmentsUsed;
  SInt32 total = 0;
  while (true) {
    SInt32 a = AllocateDataFileSpace(1000);
    if (a == kNoDataAddress) break;
    segmentsUsed.insert(SegmentOfAddress(a));
    EXPECT_LE(OffsetOfAddress(a) + 1000, limit);
    total += 1024;
    ASSERT_LT(total, 2 * limit);
  }
  EXPECT_EQ(LastFileError(), dskFulErr);
  EXPECT_EQ(segmentsUsed, (std::set<SInt32>{1, 2}));
  EXPECT_LE(DataFile().segments[0].logicalEnd, limit);
  EXPECT_LE(DataFile().segments[1].logicalEnd, limit);
  EXPECT_EQ(AllocateDataFileSpaceGrow(1000), kNoDataAddress);  // no growth hook installed
}

SInt32 gGrowthCalls = 0;
std::string gGrowthPath;

TEST_F(DataFileTest, FullFileGrowsByANewSegmentWhenAllowed) {
  ASSERT_EQ(FormatOne("Base.Q7D", 32 * 1024), noErr);
  gGrowthCalls = 0;
  gGrowthPath = dir_ + "/Base2.Q7S";
  AllocationHooks().segmentGrowth = []() -> bool {
    ++gGrowthCalls;
    FSRef ref;
    EXPECT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(gGrowthPath), &ref), noErr);
    return AddDataSegmentFile(ref, 0) == noErr;
  };
  SInt32 a = kNoDataAddress;
  for (int i = 0; i < 200; ++i) {
    a = AllocateDataFileSpaceGrow(4096);
    ASSERT_NE(a, kNoDataAddress) << i;
    if (SegmentOfAddress(a) == 2) break;
  }
  AllocationHooks().segmentGrowth = nullptr;
  EXPECT_EQ(SegmentOfAddress(a), 2);
  EXPECT_EQ(gGrowthCalls, 1);
  EXPECT_EQ(DataFile().segments.size(), 2u);
}

// Random allocations and frees never hand out a block twice and leave the
// bitmap exactly as the live set says, also after reopening.
TEST_F(DataFileTest, RandomAllocationsNeverOverlap) {
  ASSERT_EQ(FormatOne(), noErr);
  std::mt19937 rng(5);
  std::map<SInt32, SInt32> live;  // address -> length
  for (int i = 0; i < 3000; ++i) {
    if (!live.empty() && rng() % 3 == 0) {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      ASSERT_EQ(FreeDataFileSpace(it->first, it->second), noErr);
      live.erase(it);
    } else {
      SInt32 len = rng() % 8 == 0 ? SInt32(1 + rng() % 100000) : SInt32(1 + rng() % 2000);
      SInt32 a = AllocateDataFileSpace(len);
      ASSERT_NE(a, kNoDataAddress);
      auto next = live.lower_bound(a);
      if (next != live.end()) {
        ASSERT_LE(a + len, next->first);
      }
      if (next != live.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(prev->first + prev->second, a);
      }
      live[a] = len;
    }
  }
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  for (auto [a, len] : live) ASSERT_EQ(FreeDataFileSpace(a, len), noErr);
  // All that is left allocated is the file's own layout and the bitmap pages.
  const SegmentAllocation& a = *DataFile().segments[0].allocation;
  std::set<SInt64> pageBlocks;
  for (SInt32 k = 0; k < a.pageCount; ++k)
    for (SInt32 i = 0; i < 4; ++i) pageBlocks.insert(OffsetOfAddress(a.pageTable[k]) / 128 + i);
  for (SInt64 blk = 0; blk < SInt64(a.pageCount) * 4096; ++blk) {
    bool set = a.pages[blk / 4096][(blk % 4096) >> 3] & (1 << (blk & 7));
    ASSERT_EQ(set, blk <= 140 || pageBlocks.count(blk) > 0) << blk;
  }
}

TEST_F(DataFileTest, FreedAddressListsPerTable) {
  RememberFreedAddress(640, 3);
  RememberFreedAddress(1280, 3);
  SetTableKeepsFreedAddresses(4, false);
  RememberFreedAddress(1920, 4);
  EXPECT_EQ(TakeFreedAddresses(3), (std::vector<SInt32>{640, 1280}));
  EXPECT_TRUE(TakeFreedAddresses(3).empty());
  EXPECT_TRUE(TakeFreedAddresses(4).empty());
}

}  // namespace

namespace {

// A flush that fails keeps every change it could not write; the next flush
// writes them.
TEST_F(DataFileTest, FailedFlushKeepsTheChangesForTheNextOne) {
  ASSERT_EQ(FormatOne(), noErr);
  SInt32 a = AllocateDataFileSpace(600 * 1024);  // a second page and a longer segment
  ASSERT_NE(a, kNoDataAddress);
  platform::sim::FailFileIOAfter(1, 2);  // the first write fails, and its retry
  EXPECT_EQ(FlushDataFileAllocation(), ioErr);
  EXPECT_TRUE(DataFile().segments[0].errorMark);
  EXPECT_TRUE(DataFile().segmentTableChanged);
  ASSERT_EQ(FlushDataFileAllocation(), noErr);
  EXPECT_FALSE(DataFile().segmentTableChanged);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_EQ(FreeDataFileSpace(a, 600 * 1024), noErr);  // the space was recorded as taken
}

}  // namespace

namespace {

// Opening or creating another data file writes the open one's changes first.
TEST_F(DataFileTest, SwitchingDataFilesKeepsTheOpenFilesAllocations) {
  ASSERT_EQ(FormatOne("A.Q7D"), noErr);
  SInt32 a = AllocateDataFileSpace(5000);
  ASSERT_NE(a, kNoDataAddress);
  ASSERT_EQ(FormatOne("B.Q7D"), noErr);
  ASSERT_EQ(AttachDataFile(Ref("A.Q7D"), false), noErr);
  SInt32 b = AllocateDataFileSpace(100);
  EXPECT_EQ(FreeDataFileSpace(a, 5000), noErr);
  ASSERT_EQ(AttachDataFile(Ref("B.Q7D"), false), noErr);
  ASSERT_EQ(AttachDataFile(Ref("A.Q7D"), false), noErr);
  EXPECT_EQ(FreeDataFileSpace(b, 100), noErr);
  EXPECT_EQ(FreeDataFileSpace(a, 5000), paramErr);  // its free was written too
}

}  // namespace

namespace {

std::vector<SInt32> gAllocationFlushWrites;

OSErr AllocationRecordWrite(SInt32 address, const void*, SInt32) {
  gAllocationFlushWrites.push_back(address);
  return noErr;
}

// The bitmap pages written by a flush, in order.
std::vector<SInt32> AllocationFlushedPages() {
  gAllocationFlushWrites.clear();
  DataFileIOHooks().interceptWrite = AllocationRecordWrite;
  const OSErr err = FlushDataFileAllocation();
  DataFileIOHooks().interceptWrite = nullptr;
  EXPECT_EQ(err, noErr);
  const SegmentAllocation& a = *DataFile().segments[0].allocation;
  std::vector<SInt32> pages;
  for (SInt32 address : gAllocationFlushWrites)
    for (SInt32 k = 0; k < a.pageCount; ++k)
      if (a.pageTable[k] == address) pages.push_back(k);
  return pages;
}

// A flush writes the bitmap pages changed since the last one, each once and
// in page order whatever order they changed in, and nothing when none did.
TEST_F(DataFileTest, FlushWritesOnlyTheChangedPagesOnce) {
  ASSERT_EQ(FormatOne(), noErr);
  const SInt32 pageBytes = 4096 * 128;
  const SInt32 big = AllocateDataFileSpace(3 * pageBytes);  // pages 0 to 3
  ASSERT_NE(big, kNoDataAddress);
  ASSERT_EQ(DataFile().segments[0].allocation->pageCount, 4);
  EXPECT_EQ(AllocationFlushedPages(), (std::vector<SInt32>{0, 1, 2, 3}));
  EXPECT_TRUE(AllocationFlushedPages().empty());

  ASSERT_EQ(FreeDataFileSpace(big + 2 * pageBytes, 128), noErr);  // a block on page 2
  ASSERT_EQ(FreeDataFileSpace(big, 256), noErr);                  // blocks on page 0
  ASSERT_EQ(FreeDataFileSpace(big + 2 * pageBytes + 128, 128), noErr);
  EXPECT_EQ(AllocationFlushedPages(), (std::vector<SInt32>{0, 2}));
  EXPECT_TRUE(AllocationFlushedPages().empty());
}

}  // namespace

namespace {

// Searches from the start of the segment pass its full pages once; a page
// with space freed on it, alone or across a page end, is searched again.
TEST_F(DataFileTest, SearchesPassFullPagesOnceAndSeeFreedSpaceOnThem) {
  ASSERT_EQ(FormatOne(), noErr);
  const SInt32 pageBytes = 4096 * 128;
  const SInt32 run = 100 * 128;  // longer than a small request: searched from the start
  const SInt32 big = AllocateDataFileSpace(4 * pageBytes);
  ASSERT_NE(big, kNoDataAddress);
  // The searches that grew the segment passed pages 0 to 3 already.
  const SInt64 skipped = AllocationStatistics.pagesSkipped;
  const SInt32 first = AllocateDataFileSpace(run);
  EXPECT_EQ(first, big + 4 * pageBytes);
  EXPECT_EQ(AllocateDataFileSpace(run), first + run);
  EXPECT_EQ(AllocationStatistics.pagesSkipped - skipped, 0) << "full pages looked at again";

  struct Case {
    const char* what;
    SInt32 freed;  // offset into big
  } cases[] = {
      {"on the first page", 0},
      {"across the end of pages 1 and 2", SInt32(2 * pageBytes - OffsetOfAddress(big) - 50 * 128)},
      {"at the end of page 3", SInt32(4 * pageBytes - OffsetOfAddress(big) - run)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(FreeDataFileSpace(big + c.freed, run), noErr) << c.what;
    EXPECT_EQ(AllocateDataFileSpace(run), big + c.freed) << c.what;
  }
}

}  // namespace

namespace {

// A request given an address is served beside it (its bitmap page or the
// pages either side) when there is room there, and anywhere otherwise.
TEST_F(DataFileTest, AllocationNearAnAddressStaysBesideItOrFindsRoomAnywhere) {
  ASSERT_EQ(FormatOne(), noErr);
  const SInt32 pageBytes = 4096 * 128;
  const SInt32 big = AllocateDataFileSpace(8 * pageBytes);  // pages 0 to 8, all taken
  ASSERT_NE(big, kNoDataAddress);
  const SInt32 run = 2 * 128;
  const SInt32 early = big + 1024;                                    // page 0
  const SInt32 page4 = MakeDataAddress(1, 4 * pageBytes + 64 * 128);  // page 4
  const SInt32 end = big + 8 * pageBytes;                             // after all
  struct Case {
    const char* what;
    std::vector<SInt32> freed;  // holes of `run` bytes
    SInt32 near;
    SInt32 length;
    SInt32 expected;
  } cases[] = {
      {"a hole on the same page", {early, page4}, page4 + 10 * 128, run, page4},
      {"a hole on the page before", {early, page4}, page4 + pageBytes, run, page4},
      {"a hole on the page after", {early, page4}, page4 - pageBytes, run, page4},
      {"none near: the first hole", {early, page4}, page4 + 2 * pageBytes, run, early},
      {"no address given", {early, page4}, kNoDataAddress, run, early},
      {"an address in a segment the file lacks",
       {early, page4},
       MakeDataAddress(3, 64),
       run,
       early},
      {"an address past the segment's pages",
       {early, page4},
       MakeDataAddress(1, 2000 * SInt64(pageBytes)),
       run,
       early},
      // (These two move the searches' starting page to the end.)
      {"none near and no hole: the end", {}, page4, run, end},
      {"a hole too small for a grown record", {early, page4}, page4, run + 128, end},
  };
  for (const Case& c : cases) {
    for (SInt32 hole : c.freed) ASSERT_EQ(FreeDataFileSpace(hole, run), noErr) << c.what;
    const SInt32 got = AllocateDataFileSpace(c.length, c.near);
    EXPECT_EQ(got, c.expected) << c.what;
    ASSERT_NE(got, kNoDataAddress) << c.what;
    // Give back what lies past the pages, and take the holes left again.
    if (got >= end) {
      ASSERT_EQ(FreeDataFileSpace(got, c.length), noErr) << c.what;
    }
    for (SInt32 hole : c.freed)
      if (hole != got) {
        ASSERT_EQ(AllocateDataFileSpace(run, hole), hole) << c.what;
      }
  }
}

// Pages known full are passed by their marks wherever they lie, also
// behind an open page the searches start from, and space freed on one of
// them is found again.
TEST_F(DataFileTest, SearchesPassPagesMarkedFullAndSeeSpaceFreedOnThem) {
  ASSERT_EQ(FormatOne(), noErr);
  const SInt32 pageBytes = 4096 * 128;
  const SInt32 big = AllocateDataFileSpace(6 * pageBytes);
  ASSERT_NE(big, kNoDataAddress);
  // One block open on page 0: too short for the runs below, it keeps the
  // searches starting there.
  ASSERT_EQ(FreeDataFileSpace(big, 128), noErr);
  const SInt32 run = 100 * 128;  // longer than a small request: searched from the start
  const SInt32 after = AllocateDataFileSpace(run);
  EXPECT_GE(after, big + 6 * pageBytes);
  for (SInt32 page : {3, 1, 5, 2}) {
    const SInt32 hole = MakeDataAddress(1, SInt64(page) * pageBytes + 256 * 128);
    ASSERT_EQ(FreeDataFileSpace(hole, run), noErr) << page;
    EXPECT_EQ(AllocateDataFileSpace(run), hole) << "space freed on page " << page;
  }
  EXPECT_EQ(AllocateDataFileSpace(run), after + run);
  EXPECT_EQ(FreeDataFileSpace(big, 128), paramErr) << "the open block on page 0 stays open";
}

}  // namespace
