#include "engine/data/base/CachePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace {

[[nodiscard]] OSErr LastError() { return platform::gProcessGlobals.lastFileError; }

class CachePoolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SetCachePoolLimits(64 * 1024), noErr); }
  void TearDown() override {
    SetCacheCheckpointCall(nullptr);
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    SetCacheMemory(nullptr, 0);
  }
  static void Fill(Handle h, UInt8 seed) {
    std::memset(*h, seed, std::size_t(GetCacheHandleSize(h)));
  }
  // Six 100-byte record blocks, each marked dirty, in the order made.
  static std::vector<Handle> SixDirtyRecordBlocks() {
    std::vector<Handle> blocks;
    for (int i = 0; i < 6; ++i) {
      blocks.push_back(NewCacheHandle(100, kCacheKindRecord));
      MarkCacheHandleDirty(blocks.back());
    }
    return blocks;
  }
  static bool Holds(Handle h, UInt8 seed, Size size) {
    if (!*h || GetCacheHandleSize(h) != size) return false;
    for (Size i = 0; i < size; ++i)
      if (UInt8((*h)[i]) != seed) return false;
    return true;
  }
};

TEST_F(CachePoolTest, HandlesAreMasterPointersInsideThePool) {
  Handle h = NewCacheHandle(100, kCacheKindRecord);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LastError(), noErr);
  EXPECT_TRUE(IsCachePoolHandle(h));
  EXPECT_EQ(GetCacheHandleKind(h), kCacheKindRecord);
  EXPECT_EQ(GetCacheHandleSize(h), 100);
  EXPECT_EQ(GetCacheBlockSize(h), 116);
  Fill(h, 0xA5);
  EXPECT_TRUE(Holds(h, 0xA5, 100));
  ReleaseCacheHandle(h);
  EXPECT_TRUE(CachePoolIsConsistent());
  EXPECT_EQ(CachePoolUsedBytes(), 0u);
}

// A block of no bytes, made so or shrunk to it, still takes the room of a
// free block: released between two blocks in use, its free-list links must
// not land on the next block's header.
TEST_F(CachePoolTest, AnEmptyBlockReleasedBetweenTwoLeavesThemWhole) {
  for (bool shrunk : {false, true}) {
    SCOPED_TRACE(shrunk ? "shrunk to nothing" : "made empty");
    Handle before = NewCacheHandle(48, kCacheKindRecord);
    Handle empty = NewCacheHandle(shrunk ? 16 : 0, kCacheKindRecord);
    Handle after = NewCacheHandle(48, kCacheKindRecord);
    ASSERT_TRUE(before && empty && after);
    if (shrunk) {
      ASSERT_EQ(SetCacheHandleSize(empty, 0), noErr);
    }
    EXPECT_EQ(GetCacheHandleSize(empty), 0);
    Fill(before, 0x11);
    Fill(after, 0x22);
    EXPECT_TRUE(CachePoolIsConsistent());
    ReleaseCacheHandle(empty);
    EXPECT_TRUE(CachePoolIsConsistent());
    EXPECT_TRUE(Holds(before, 0x11, 48));
    EXPECT_TRUE(Holds(after, 0x22, 48));
    EXPECT_EQ(GetCacheHandleKind(after), kCacheKindRecord);
    ReleaseCacheHandle(after);
    ReleaseCacheHandle(before);
    EXPECT_TRUE(CachePoolIsConsistent());
    EXPECT_EQ(CachePoolUsedBytes(), 0u);
  }
}

TEST_F(CachePoolTest, PlatformHandlesGoThroughTheMemoryManager) {
  Handle p = NewHandle(40);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(IsCachePoolHandle(p));
  EXPECT_EQ(GetCacheHandleSize(p), 40);
  EXPECT_EQ(GetCacheBlockSize(p), 0);
  EXPECT_EQ(SetCacheHandleSize(p, 80), noErr);
  EXPECT_EQ(GetHandleSize(p), 80);
  LockCacheHandle(p);
  EXPECT_TRUE(IsHandleLocked(p));
  const UInt8 state = GetCacheHandleState(p);
  UnlockCacheHandle(p);
  EXPECT_FALSE(IsHandleLocked(p));
  SetCacheHandleState(p, state);
  EXPECT_TRUE(IsHandleLocked(p));
  HUnlock(p);
  ReleaseCacheHandle(p);  // disposed, not given to the pool
  EXPECT_EQ(CachePoolUsedBytes(), 0u);
}

// A read-ahead hint takes any handle, a purged one too, and changes
// nothing of the pool.
TEST_F(CachePoolTest, AReadAheadHintTakesAnyHandleAndChangesNothing) {
  Handle live = NewCacheHandle(64, kCacheKindRecord);
  Handle purged = NewCacheHandle(64, kCacheKindRecord);
  ASSERT_NE(live, nullptr);
  ASSERT_NE(purged, nullptr);
  MakeCacheHandlePurgeable(purged);
  PurgeCache(kPurgeWholeCache);
  ASSERT_TRUE(IsCacheHandlePurged(purged));
  Handle platform = NewHandle(16);
  const std::size_t used = CachePoolUsedBytes();
  const UInt8 state = GetCacheHandleState(live);
  for (Handle h : {Handle(nullptr), live, purged, platform}) {
    PrefetchCacheHandle(h, false);
    PrefetchCacheHandle(h, true);
  }
  EXPECT_EQ(CachePoolUsedBytes(), used);
  EXPECT_EQ(GetCacheHandleState(live), state);
  EXPECT_TRUE(CachePoolIsConsistent());
  DisposeHandle(platform);
  ReleaseCacheHandle(purged);
  ReleaseCacheHandle(live);
}

TEST_F(CachePoolTest, BadArgumentsFailWithParamErr) {
  struct Case {
    Size size;
    SInt16 kind;
  } cases[] = {{-1, kCacheKindRecord}, {10, -1}, {10, kCacheKindCount}};
  for (const Case& c : cases) {
    EXPECT_EQ(NewCacheHandle(c.size, c.kind), nullptr) << c.size << " " << c.kind;
    EXPECT_EQ(LastError(), paramErr);
  }
  Handle h = NewCacheHandle(8, 0);
  EXPECT_EQ(SetCacheHandleSize(h, -5), paramErr);
  EXPECT_EQ(GetCacheHandleSize(h), 8);
  EXPECT_EQ(GetCacheHandleSize(nullptr), 0);
  EXPECT_EQ(LastError(), nilHandleErr);
  ReleaseCacheHandle(h);
}

TEST_F(CachePoolTest, StateByteRoundTrips) {
  Handle h = NewCacheHandle(16, kCacheKindIndexPage);
  EXPECT_EQ(GetCacheHandleState(h), 0);
  LockCacheHandle(h);
  MakeCacheHandlePurgeable(h);
  const UInt8 saved = GetCacheHandleState(h);
  EXPECT_EQ(saved, kCacheStateLocked | kCacheStatePurgeable);
  UnlockCacheHandle(h);
  MakeCacheHandleUnpurgeable(h);
  EXPECT_EQ(GetCacheHandleState(h), 0);
  SetCacheHandleState(h, saved);
  EXPECT_EQ(GetCacheHandleState(h), saved);
  ReleaseCacheHandle(h);
}

// Resizes keep the bytes; a locked block that cannot grow in place fails and
// stays as it was, an unlocked one moves behind its unchanged handle.
TEST_F(CachePoolTest, ResizeInPlaceMoveOrRefuse) {
  Handle a = NewCacheHandle(64, 0);
  Handle wall = NewCacheHandle(64, 0);  // keeps a from growing in place
  Fill(a, 0x11);
  Ptr before = *a;

  EXPECT_EQ(SetCacheHandleSize(a, 20), noErr);  // shrink in place
  EXPECT_EQ(*a, before);
  EXPECT_TRUE(Holds(a, 0x11, 20));
  EXPECT_EQ(SetCacheHandleSize(a, 64), noErr);  // back into its own room
  EXPECT_EQ(*a, before);

  LockCacheHandle(a);
  EXPECT_EQ(SetCacheHandleSize(a, 4000), memFullErr);
  EXPECT_EQ(*a, before);
  EXPECT_EQ(GetCacheHandleSize(a), 64);

  UnlockCacheHandle(a);
  Fill(a, 0x22);
  EXPECT_EQ(SetCacheHandleSize(a, 4000), noErr);
  EXPECT_NE(*a, before);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(UInt8((*a)[i]), 0x22);
  EXPECT_TRUE(CachePoolIsConsistent());

  // The next block free: growth takes it without moving.
  ReleaseCacheHandle(wall);
  Handle b = NewCacheHandle(32, 0);
  Handle c = NewCacheHandle(32, 0);
  Ptr bAt = *b;
  ReleaseCacheHandle(c);
  EXPECT_EQ(SetCacheHandleSize(b, 100), noErr);
  EXPECT_EQ(*b, bAt);
  EXPECT_TRUE(CachePoolIsConsistent());
  ReleaseCacheHandle(a);
  ReleaseCacheHandle(b);
  EXPECT_EQ(CachePoolUsedBytes(), 0u);
  EXPECT_TRUE(CachePoolIsConsistent());
}

TEST_F(CachePoolTest, ReplaceKeepsTheOldBlockWhenTheNewBytesFit) {
  struct Case {
    Size oldSize, newSize;
    bool keepsOld;
  } cases[] = {{100, 40, true}, {100, 100, true}, {40, 400, false}};
  for (const Case& c : cases) {
    Handle old = NewCacheHandle(c.oldSize, kCacheKindRecord);
    Handle fresh = NewCacheHandle(c.newSize, kCacheKindRecord);
    Fill(fresh, 0x5C);
    Handle result = ReplaceCacheHandle(old, fresh);
    EXPECT_EQ(result, c.keepsOld ? old : fresh) << c.oldSize << "->" << c.newSize;
    EXPECT_TRUE(Holds(result, 0x5C, c.newSize));
    ReleaseCacheHandle(result);
    EXPECT_EQ(CachePoolUsedBytes(), 0u);
  }
  // A platform replacement that fits is copied and disposed.
  Handle old = NewCacheHandle(64, 0);
  Handle plain = NewHandle(10);
  std::memset(*plain, 7, 10);
  Handle result = ReplaceCacheHandle(old, plain);
  EXPECT_EQ(result, old);
  EXPECT_TRUE(Holds(old, 7, 10));
  ReleaseCacheHandle(old);
}

TEST_F(CachePoolTest, WalkVisitsEveryBlockInUseInAddressOrder) {
  std::vector<Handle> made;
  for (int i = 0; i < 10; ++i) made.push_back(NewCacheHandle(10 * i, SInt16(i)));
  ReleaseCacheHandle(made[3]);
  ReleaseCacheHandle(made[7]);
  std::vector<Handle> seen;
  Ptr last = nullptr;
  for (Handle h = CachePoolFirstBlock(); h; h = CachePoolNextBlock(h)) {
    EXPECT_GT(*h, last);
    last = *h;
    seen.push_back(h);
  }
  EXPECT_EQ(seen.size(), 8u);
  for (int i = 0; i < 10; ++i)
    if (i != 3 && i != 7) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), made[i]), seen.end()) << i;
      ReleaseCacheHandle(made[i]);
    }
  EXPECT_EQ(CachePoolFirstBlock(), nullptr);
}

// The dirty walk visits exactly the blocks marked dirty, whatever happened
// to them since: a block cleaned or released leaves it, one moved by a
// resize stays in it, and a block marked twice is visited once.
TEST_F(CachePoolTest, DirtyWalkVisitsExactlyTheDirtyBlocks) {
  struct Case {
    const char* name;
    void (*change)(std::vector<Handle>& blocks);  // blocks 0-5, all dirty
    std::vector<int> dirty;                       // which are dirty after it
  };
  const Case cases[] = {
      {"marked", [](std::vector<Handle>&) {}, {0, 1, 2, 3, 4, 5}},
      {"marked again",
       [](std::vector<Handle>& b) { MarkCacheHandleDirty(b[2]); },
       {0, 1, 2, 3, 4, 5}},
      {"first, middle and last made clean",
       [](std::vector<Handle>& b) {
         for (int i : {0, 3, 5}) MarkCacheHandleClean(b[i], GetCacheHandleChangeCount(b[i]));
       },
       {1, 2, 4}},
      {"clean mark of an older change",
       [](std::vector<Handle>& b) {
         const UInt32 copied = GetCacheHandleChangeCount(b[1]);
         MarkCacheHandleDirty(b[1]);
         MarkCacheHandleClean(b[1], copied);
       },
       {0, 1, 2, 3, 4, 5}},
      {"released",
       [](std::vector<Handle>& b) {
         for (int i : {1, 4}) ReleaseCacheHandle(b[i]), b[i] = nullptr;
       },
       {0, 2, 3, 5}},
      {"moved by a resize",
       [](std::vector<Handle>& b) {
         Handle wall = NewCacheHandle(16, kCacheKindGeneric);  // keeps it from growing in place
         const Ptr before = *b[5];
         ASSERT_EQ(SetCacheHandleSize(b[5], 4000), noErr);
         EXPECT_NE(*b[5], before);
         ReleaseCacheHandle(wall);
       },
       {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Handle> blocks = SixDirtyRecordBlocks();
    c.change(blocks);
    std::vector<Handle> seen;
    for (Handle h = CachePoolFirstDirtyBlock(); h; h = CachePoolNextDirtyBlock(h))
      seen.push_back(h);
    std::vector<Handle> expected;
    for (int i : c.dirty) expected.push_back(blocks[std::size_t(i)]);
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(CountDirtyCacheBlocks(), SInt32(expected.size()));
    EXPECT_TRUE(CachePoolIsConsistent());
    for (Handle h : blocks) ReleaseCacheHandle(h);
    EXPECT_EQ(CachePoolFirstDirtyBlock(), nullptr);
  }
}

// A walk begun over the dirty blocks keeps its place while blocks leave the
// list between its steps: each block still dirty at its turn is visited
// once, in the list's order, and blocks marked dirty after the walk began
// (new ones, or ones made clean and dirty again) are not.
TEST_F(CachePoolTest, DirtyWalkKeepsItsPlaceWhileBlocksLeave) {
  struct Case {
    const char* name;
    int after;                                    // blocks visited before the change
    void (*change)(std::vector<Handle>& blocks);  // blocks 0-5, all dirty
    std::vector<int> visited;                     // the whole walk; 6: a block made during it
  };
  const Case cases[] = {
      {"nothing changes", 2, [](std::vector<Handle>&) {}, {0, 1, 2, 3, 4, 5}},
      {"the next one made clean",
       2,
       [](std::vector<Handle>& b) { MarkCacheHandleClean(b[2], GetCacheHandleChangeCount(b[2])); },
       {0, 1, 3, 4, 5}},
      {"the next one released",
       2,
       [](std::vector<Handle>& b) { ReleaseCacheHandle(b[2]), b[2] = nullptr; },
       {0, 1, 3, 4, 5}},
      {"the last one released",
       2,
       [](std::vector<Handle>& b) { ReleaseCacheHandle(b[5]), b[5] = nullptr; },
       {0, 1, 2, 3, 4}},
      {"the last two released",
       3,
       [](std::vector<Handle>& b) {
         ReleaseCacheHandle(b[5]), b[5] = nullptr;
         ReleaseCacheHandle(b[4]), b[4] = nullptr;
       },
       {0, 1, 2, 3}},
      {"the next one, which is the last, made clean",
       5,
       [](std::vector<Handle>& b) { MarkCacheHandleClean(b[5], GetCacheHandleChangeCount(b[5])); },
       {0, 1, 2, 3, 4}},
      {"every one left made clean",
       3,
       [](std::vector<Handle>& b) {
         for (int i : {3, 4, 5}) MarkCacheHandleClean(b[i], GetCacheHandleChangeCount(b[i]));
       },
       {0, 1, 2}},
      {"visited ones made clean",
       3,
       [](std::vector<Handle>& b) {
         for (int i : {0, 2}) MarkCacheHandleClean(b[i], GetCacheHandleChangeCount(b[i]));
       },
       {0, 1, 2, 3, 4, 5}},
      {"one not visited made clean and dirty again",
       1,
       [](std::vector<Handle>& b) {
         MarkCacheHandleClean(b[3], GetCacheHandleChangeCount(b[3]));
         MarkCacheHandleDirty(b[3]);
       },
       {0, 1, 2, 4, 5}},
      {"a block made dirty during the walk",
       2,
       [](std::vector<Handle>& b) {
         b.push_back(NewCacheHandle(100, kCacheKindRecord));
         MarkCacheHandleDirty(b.back());
       },
       {0, 1, 2, 3, 4, 5}},
      {"the next one moved by a resize",
       2,
       [](std::vector<Handle>& b) {
         Handle wall = NewCacheHandle(16, kCacheKindGeneric);
         ASSERT_EQ(SetCacheHandleSize(b[2], 4000), noErr);
         ReleaseCacheHandle(wall);
       },
       {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Handle> blocks = SixDirtyRecordBlocks();
    const std::vector<Handle> made = blocks;
    std::vector<Handle> seen;
    CachePoolBeginDirtyWalk();
    for (int i = 0; i < c.after; ++i) seen.push_back(CachePoolNextInDirtyWalk());
    c.change(blocks);
    EXPECT_TRUE(CachePoolIsConsistent());
    while (Handle h = CachePoolNextInDirtyWalk()) {
      seen.push_back(h);
      ASSERT_LE(seen.size(), 7u) << "the walk does not end";
    }
    std::vector<Handle> expected;
    for (int i : c.visited) expected.push_back(made[std::size_t(i)]);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(CachePoolNextInDirtyWalk(), nullptr);
    EXPECT_TRUE(CachePoolIsConsistent());
    for (Handle h : blocks) ReleaseCacheHandle(h);
    EXPECT_EQ(CachePoolDirtyBytes(), 0u);
  }
}

// The dirty bytes follow the dirty blocks through marks, resizes in place
// and by moving, clean marks and releases (the consistency check adds them
// up), and come back to 0.
TEST_F(CachePoolTest, DirtyBytesFollowTheDirtyBlocks) {
  Handle a = NewCacheHandle(100, kCacheKindRecord);
  Handle b = NewCacheHandle(100, kCacheKindRecord);
  Handle clean = NewCacheHandle(100, kCacheKindRecord);
  EXPECT_EQ(CachePoolDirtyBytes(), 0u);
  MarkCacheHandleDirty(a);
  MarkCacheHandleDirty(b);
  const std::size_t two = CachePoolDirtyBytes();
  EXPECT_GE(two, std::size_t(2 * GetCacheBlockSize(a)));
  struct Step {
    const char* name;
    void (*apply)(Handle a, Handle b, Handle clean);
  };
  const Step steps[] = {
      {"marked again", [](Handle a, Handle, Handle) { MarkCacheHandleDirty(a); }},
      {"shrunk in place",
       [](Handle a, Handle, Handle) { ASSERT_EQ(SetCacheHandleSize(a, 20), noErr); }},
      {"grown in place",
       [](Handle a, Handle, Handle) { ASSERT_EQ(SetCacheHandleSize(a, 60), noErr); }},
      {"grown by moving",
       [](Handle, Handle b, Handle) { ASSERT_EQ(SetCacheHandleSize(b, 3000), noErr); }},
      {"a clean block resized",
       [](Handle, Handle, Handle c) { ASSERT_EQ(SetCacheHandleSize(c, 2000), noErr); }},
      {"made clean",
       [](Handle a, Handle, Handle) { MarkCacheHandleClean(a, GetCacheHandleChangeCount(a)); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply(a, b, clean);
    EXPECT_TRUE(CachePoolIsConsistent());
  }
  EXPECT_GE(CachePoolDirtyBytes(), std::size_t(GetCacheBlockSize(b)));
  ReleaseCacheHandle(b);
  EXPECT_EQ(CachePoolDirtyBytes(), 0u);
  ReleaseCacheHandle(a);
  ReleaseCacheHandle(clean);
  EXPECT_TRUE(CachePoolIsConsistent());
}

// The oldest unwritten commit kept beside a block starts at 0 for every new
// block, also one that takes the master pointer of a released one.
TEST_F(CachePoolTest, OldestUnwrittenCommitStartsEmptyForEveryBlock) {
  Handle h = NewCacheHandle(64, kCacheKindRecordImage);
  EXPECT_EQ(GetCacheHandleOldestUnwritten(h), 0u);
  SetCacheHandleOldestUnwritten(h, 42);
  EXPECT_EQ(GetCacheHandleOldestUnwritten(h), 42u);
  ReleaseCacheHandle(h);
  Handle again = NewCacheHandle(64, kCacheKindRecordImage);
  EXPECT_EQ(again, h);  // the same master pointer, taken again
  EXPECT_EQ(GetCacheHandleOldestUnwritten(again), 0u);
  ReleaseCacheHandle(again);
}

// The facts read at once answer what each getter answers alone: for a live
// placed block, a purged one, a released handle, a platform handle and nil.
TEST_F(CachePoolTest, HandleFactsAgreeWithEachGetter) {
  Handle live = NewCacheHandle(96, kCacheKindRecordImage);
  SetCacheHandleAddress(live, 0x2000);
  SetCacheHandleOldestUnwritten(live, 7);
  MarkCacheHandleDirty(live);
  Handle purged = NewCacheHandle(64, kCacheKindRecord);
  SetCacheHandleAddress(purged, 0x3000);
  MakeCacheHandlePurgeable(purged);
  ASSERT_GT(PurgeCache(kPurgeWholeCache), 0);
  ASSERT_TRUE(IsCacheHandlePurged(purged));
  Handle released = NewCacheHandle(32, kCacheKindRecord);
  ReleaseCacheHandle(released);
  Handle platformHandle = NewHandle(16);
  struct Case {
    const char* name;
    Handle h;
    bool inPool;
    Size size;
    SInt32 address;
    UInt64 oldest;
  };
  const Case cases[] = {
      {"a live block", live, true, 96, 0x2000, 7},
      {"a purged block", purged, true, 0, 0x3000, 0},
      {"a released handle", released, false, 0, -1, 0},
      {"a platform handle", platformHandle, false, 0, -1, 0},
      {"nil", nullptr, false, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CacheHandleFacts f = GetCacheHandleFacts(c.h);
    EXPECT_EQ(f.inPool, c.inPool);
    EXPECT_EQ(f.inPool, IsCachePoolHandle(c.h));
    EXPECT_EQ(f.size, c.size);
    if (c.inPool) {
      EXPECT_EQ(f.size, GetCacheHandleSize(c.h));
    }
    EXPECT_EQ(f.address, c.address);
    EXPECT_EQ(f.address, GetCacheHandleAddress(c.h));
    EXPECT_EQ(f.oldestUnwritten, c.oldest);
    EXPECT_EQ(f.oldestUnwritten, GetCacheHandleOldestUnwritten(c.h));
    EXPECT_EQ(f.flags, GetCacheHandleFlags(c.h));
  }
  EXPECT_TRUE(GetCacheHandleFacts(live).flags & kCacheFlagDirty);
  DisposeHandle(platformHandle);
  ReleaseCacheHandle(purged);
  ReleaseCacheHandle(live);
}

// When the pool is full, purgeable clean blocks go lowest level first; their
// handles read nil; dirty, locked and pinned ones stay whatever their level.
TEST_F(CachePoolTest, EvictionTakesOnlyCleanUnlockedUnpinnedBlocksLowestLevelFirst) {
  std::vector<Handle> level1, level3, dirty, locked, pinned;
  auto make = [](SInt16 kind) {
    Handle h = NewCacheHandle(1000, kind);
    MakeCacheHandlePurgeable(h);
    return h;
  };
  for (int i = 0; i < 8; ++i) {
    level1.push_back(make(kCacheKindRecord));
    level3.push_back(make(kCacheKindAddressTablePage));
    dirty.push_back(make(kCacheKindRecord));
    MarkCacheHandleDirty(dirty.back());
    locked.push_back(make(kCacheKindRecord));
    LockCacheHandle(locked.back());
    pinned.push_back(make(kCacheKindRecord));
    SetCacheHandleNotReleasable(pinned.back(), true);
  }
  for (Handle h : dirty) std::memset(*h, 0xD1, 1000);
  // Fill what is left, then ask for a little more.
  std::vector<Handle> filler;
  while (CachePoolFreeBytes() >= 1016) filler.push_back(NewCacheHandle(1000, 0));
  Handle more = NewCacheHandle(900, 0);
  ASSERT_NE(more, nullptr);
  int dropped1 = 0, dropped3 = 0;
  for (Handle h : level1) dropped1 += IsCacheHandlePurged(h);
  for (Handle h : level3) dropped3 += IsCacheHandlePurged(h);
  EXPECT_GT(dropped1, 0);
  EXPECT_EQ(dropped3, 0);
  for (Handle h : dirty) EXPECT_TRUE(Holds(h, 0xD1, 1000));
  for (Handle h : locked) EXPECT_FALSE(IsCacheHandlePurged(h));
  for (Handle h : pinned) EXPECT_FALSE(IsCacheHandlePurged(h));
  EXPECT_TRUE(CachePoolIsConsistent());

  // Purging everything leaves only what may not go.
  PurgeCache(kPurgeWholeCache);
  for (Handle h : level3) EXPECT_TRUE(IsCacheHandlePurged(h));
  for (Handle h : dirty) EXPECT_TRUE(Holds(h, 0xD1, 1000));
  for (Handle h : locked) EXPECT_FALSE(IsCacheHandlePurged(h));
  EXPECT_EQ(GetCacheHandleSize(level3[0]), 0);
  EXPECT_EQ(GetCacheBlockSize(level3[0]), 0);
  EXPECT_TRUE(CachePoolIsConsistent());
}

int gCheckpoints = 0;
[[nodiscard]] OSErr CleanEverything() {
  ++gCheckpoints;
  for (Handle h = CachePoolFirstBlock(); h; h = CachePoolNextBlock(h))
    MarkCacheHandleClean(h, GetCacheHandleChangeCount(h));
  return noErr;
}

TEST_F(CachePoolTest, DirtyMemoryIsCheckpointedBeforeAnAllocationFails) {
  std::vector<Handle> dirty;
  for (;;) {
    Handle h = NewCacheHandle(1000, kCacheKindRecord);
    if (!h) break;
    MakeCacheHandlePurgeable(h);
    MarkCacheHandleDirty(h);
    dirty.push_back(h);
  }
  EXPECT_EQ(LastError(), memFullErr);
  EXPECT_EQ(NewCacheHandle(1000, kCacheKindRecord), nullptr);  // no checkpoint call yet
  for (Handle h : dirty) EXPECT_FALSE(IsCacheHandlePurged(h));

  gCheckpoints = 0;
  SetCacheCheckpointCall(CleanEverything);
  Handle h = NewCacheHandle(1000, kCacheKindRecord);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(gCheckpoints, 1);
  EXPECT_EQ(CountDirtyCacheBlocks(), 0);
  EXPECT_TRUE(CachePoolIsConsistent());
}

// A dirty block that must move to grow while the pool is full: the
// checkpoint that makes room writes it and makes it clean, and the moved
// block keeps that clean mark instead of the dirty one it had before.
TEST_F(CachePoolTest, ADirtyBlockMovedAfterTheCheckpointThatCleanedItStaysClean) {
  std::vector<Handle> dirty;
  for (;;) {
    Handle h = NewCacheHandle(1000, kCacheKindRecord);
    if (!h) break;
    MarkCacheHandleDirty(h);
    dirty.push_back(h);
  }
  ASSERT_GE(dirty.size(), 3u);
  // Room to move into appears only once the checkpoint let the others go.
  SetCacheCheckpointCall([] {
    ++gCheckpoints;
    std::vector<Handle> all;
    for (Handle h = CachePoolFirstBlock(); h; h = CachePoolNextBlock(h)) all.push_back(h);
    for (Handle h : all) MarkCacheHandleClean(h, GetCacheHandleChangeCount(h));
    for (Handle h : all)
      if (!(GetCacheHandleFlags(h) & kCacheFlagLocked)) MakeCacheHandlePurgeable(h);
    return OSErr(noErr);
  });
  gCheckpoints = 0;
  Handle grown = dirty.front();
  Fill(grown, 0x5A);
  ASSERT_EQ(SetCacheHandleSize(grown, 8000), noErr);
  EXPECT_EQ(gCheckpoints, 1);
  EXPECT_FALSE(GetCacheHandleFlags(grown) & kCacheFlagDirty);
  EXPECT_EQ(CountDirtyCacheBlocks(), 0);
  EXPECT_EQ(CachePoolDirtyBytes(), 0u);
  EXPECT_TRUE(CachePoolIsConsistent());
  MarkCacheHandleDirty(grown);
  MarkCacheHandleClean(grown, GetCacheHandleChangeCount(grown));
  EXPECT_TRUE(CachePoolIsConsistent());
  for (Size i = 0; i < 1000; ++i) ASSERT_EQ(UInt8((*grown)[i]), 0x5A);
}

// A change after the flush took its copy keeps the block dirty.
TEST_F(CachePoolTest, CleanMarkHoldsOnlyForTheCopiedChange) {
  Handle h = NewCacheHandle(10, kCacheKindRecord);
  MarkCacheHandleDirty(h);
  const UInt32 copied = GetCacheHandleChangeCount(h);
  MarkCacheHandleDirty(h);
  MarkCacheHandleClean(h, copied);
  EXPECT_TRUE(GetCacheHandleFlags(h) & kCacheFlagDirty);
  MarkCacheHandleClean(h, GetCacheHandleChangeCount(h));
  EXPECT_FALSE(GetCacheHandleFlags(h) & kCacheFlagDirty);
  EXPECT_EQ(CountDirtyCacheBlocks(), 0);
  ReleaseCacheHandle(h);
}

TEST_F(CachePoolTest, PoolLiesInTheGivenCacheMemoryWithItsLimits) {
  alignas(16) static char memory[32768];
  SetCacheMemory(memory, sizeof memory);
  ASSERT_EQ(SetCachePoolLimits(sizeof memory), noErr);
  EXPECT_EQ(CachePoolLowLimit(), sizeof memory - 108);
  EXPECT_EQ(CachePoolHighLimit(), sizeof memory - 92);
  Handle h = NewCacheHandle(100, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_GE(reinterpret_cast<char*>(h), memory);
  EXPECT_LT(*h + 100, memory + CachePoolHighLimit());
  ReleaseCacheHandle(h);
}

TEST_F(CachePoolTest, WithoutAPoolHandlesArePlatformHandles) {
  EXPECT_EQ(SetCachePoolLimits(0), noErr);
  Handle h = NewCacheHandle(30, kCacheKindSelection);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(IsCachePoolHandle(h));
  EXPECT_EQ(GetCacheHandleSize(h), 30);
  ReleaseCacheHandle(h);
}

// Owners of the small blocks of the entry tests: a cache of clean copies
// that lets go of its blocks when asked (purged ones included), and
// write-behind blocks that a checkpoint writes and releases unless pinned.
struct EntryOwners {
  std::vector<Handle> cached;
  std::vector<Handle> writeBehind;
  bool pinned = false;  // the write-behind blocks belong to an open step
  int purges = 0;
  int checkpoints = 0;
};
EntryOwners gEntryOwners;

SInt32 EntryCacheClient(SInt32 bytes) {
  ++gEntryOwners.purges;
  SInt32 freed = 0;
  std::vector<Handle>& cached = gEntryOwners.cached;
  while (!cached.empty() && freed < bytes) {
    freed += SInt32(GetCacheBlockSize(cached.back()));
    ReleaseCacheHandle(cached.back());
    cached.pop_back();
  }
  return freed;
}

[[nodiscard]] OSErr EntryCheckpoint() {
  ++gEntryOwners.checkpoints;
  if (gEntryOwners.pinned) return noErr;  // written nothing: the step is open
  for (Handle h : gEntryOwners.writeBehind) {
    MarkCacheHandleClean(h, GetCacheHandleChangeCount(h));
    ReleaseCacheHandle(h);
  }
  gEntryOwners.writeBehind.clear();
  return noErr;
}

// Many small blocks use up the master pointers long before the bytes. An
// allocation that finds none left makes owners let go of clean copies
// (dropped ones too) and checkpoints the write-behind blocks, and fails only
// when every entry is held by a block nothing may release.
TEST_F(CachePoolTest, SmallBlocksNeverRunOutOfMasterPointersWhileCleanableBlocksExist) {
  struct Case {
    const char* name;
    bool cachedCopies;  // every other block is a clean copy the client keeps
    bool dropSome;      // a purge drops some copies first (their entries stay)
    bool pinned;        // the write-behind blocks cannot be written
    bool expectFull;    // the allocations must end in memFullErr
    bool expectCheckpoint;
  };
  const Case cases[] = {
      {"clean copies and write-behind blocks", true, false, false, false, true},
      {"dropped copies still hold entries", true, true, false, false, true},
      {"write-behind blocks only", false, false, false, false, true},
      {"every block pinned by an open step", false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetCachePoolLimits(64 * 1024), noErr);
    gEntryOwners = EntryOwners{};
    gEntryOwners.pinned = c.pinned;
    AddCachePurgeClient(EntryCacheClient);
    SetCacheCheckpointCall(EntryCheckpoint);
    // Ten times the master pointers there are (a 64 KB pool has about 250).
    const int allocations = 2500;
    int made = 0;
    for (int i = 0; i < allocations; ++i) {
      const bool copy = c.cachedCopies && i % 2 == 0;
      Handle h = NewCacheHandle(8, copy ? kCacheKindRecordData : kCacheKindRecordImage);
      if (!h) {
        EXPECT_EQ(LastError(), memFullErr);
        break;
      }
      ++made;
      if (copy) {
        MakeCacheHandlePurgeable(h);
        gEntryOwners.cached.push_back(h);
        if (c.dropSome && i % 50 == 0) PurgeCache(4096);
      } else {
        MarkCacheHandleDirty(h);
        SetCacheHandleWriteBehind(h);
        gEntryOwners.writeBehind.push_back(h);
      }
    }
    EXPECT_EQ(made == allocations, !c.expectFull) << made << " of " << allocations;
    EXPECT_EQ(gEntryOwners.checkpoints > 0, c.expectCheckpoint);
    if (c.cachedCopies) {
      EXPECT_GT(gEntryOwners.purges, 0);
    }
    EXPECT_TRUE(CachePoolIsConsistent());
    // Bytes were never what ran short.
    EXPECT_LT(CachePoolUsedBytes(), std::size_t(64 * 1024) / 2);
    RemoveCachePurgeClient(EntryCacheClient);
    SetCacheCheckpointCall(nullptr);
  }
}

SInt32 gClientFreed = 0;
SInt32 FakeClient(SInt32 bytes) {
  gClientFreed = bytes;
  return 500;
}

TEST_F(CachePoolTest, PurgeAsksTheClientsFirst) {
  AddCachePurgeClient(FakeClient);
  EXPECT_EQ(PurgeCache(400), 500);
  EXPECT_EQ(gClientFreed, 400);
  RemoveCachePurgeClient(FakeClient);
  EXPECT_EQ(PurgeSecondIconCache(), 0);
  SetSecondIconCachePurge(FakeClient);
  EXPECT_EQ(PurgeSecondIconCache(), 500);
  EXPECT_EQ(gClientFreed, 0);
  SetSecondIconCachePurge(nullptr);
}

// Random allocations, resizes, releases, dirty marks, locks and purges: the
// bookkeeping stays consistent and no dirty, locked or pinned block loses its
// bytes.
// A size class full of fragments just too small: the request is served from
// a larger free block when there is one, and otherwise by the one fragment
// of its class that fits, however deep in the list it lies.
TEST_F(CachePoolTest, RequestsPastManyTooSmallFragmentsOfTheirClass) {
  for (const bool largerFree : {true, false}) {
    SCOPED_TRACE(largerFree ? "a larger block is free" : "only the deep fragment fits");
    ASSERT_EQ(SetCachePoolLimits(64 * 1024), noErr);
    // Extents 224 and 176 bytes (14 and 11 units) share one size class.
    Handle fitting = NewCacheHandle(208, 0);
    ASSERT_NE(fitting, nullptr);
    Ptr fittingPlace = *fitting;
    std::vector<Handle> fragments, separators{NewCacheHandle(16, 0)};
    for (int i = 0; i < 20; ++i) {
      fragments.push_back(NewCacheHandle(160, 0));
      separators.push_back(NewCacheHandle(16, 0));
      ASSERT_NE(fragments.back(), nullptr);
      ASSERT_NE(separators.back(), nullptr);
    }
    ReleaseCacheHandle(fitting);  // last in its class's list once the others follow
    for (Handle h : fragments) ReleaseCacheHandle(h);
    Handle rest = nullptr;
    if (!largerFree) {
      const Size tail = Size(CachePoolFreeBytes()) - 20 * 176 - 224;
      rest = NewCacheHandle(tail - kCacheBlockHeaderSize, 0);
      ASSERT_NE(rest, nullptr);
      ASSERT_EQ(CachePoolFreeBytes(), std::size_t(20 * 176 + 224));
    }
    Handle h = NewCacheHandle(200, 0);
    ASSERT_NE(h, nullptr);
    if (!largerFree) {
      EXPECT_EQ(*h, fittingPlace);
    }
    Fill(h, 7);
    EXPECT_TRUE(CachePoolIsConsistent());
    EXPECT_EQ(NewCacheHandle(300, 0) == nullptr, !largerFree);
    EXPECT_TRUE(CachePoolIsConsistent());
    ASSERT_EQ(SetCachePoolLimits(0), noErr);
  }
}

TEST_F(CachePoolTest, InvariantsHoldUnderRandomTraffic) {
  std::mt19937 rng(12345);
  struct Live {
    UInt8 seed;
    Size size;
    bool mustStay;
  };
  std::map<Handle, Live> live;
  for (int step = 0; step < 6000; ++step) {
    const int op = int(rng() % 10);
    if (op < 4 || live.empty()) {
      const Size size = Size(rng() % 3000);
      Handle h = NewCacheHandle(size, SInt16(rng() % kCacheKindCount));
      if (!h) continue;
      const UInt8 seed = UInt8(rng());
      Fill(h, seed);
      bool stay = true;
      switch (rng() % 4) {
        case 0: MakeCacheHandlePurgeable(h), stay = false; break;
        case 1: MakeCacheHandlePurgeable(h), MarkCacheHandleDirty(h); break;
        case 2: MakeCacheHandlePurgeable(h), SetCacheHandleNotReleasable(h, true); break;
        default: break;
      }
      live[h] = {seed, size, stay};
      continue;
    }
    auto it = live.begin();
    std::advance(it, rng() % live.size());
    Handle h = it->first;
    Live& l = it->second;
    if (IsCacheHandlePurged(h)) {
      ASSERT_FALSE(l.mustStay);
      ReleaseCacheHandle(h);
      live.erase(it);
      continue;
    }
    ASSERT_TRUE(Holds(h, l.seed, l.size)) << "step " << step;
    if (op < 6) {
      ReleaseCacheHandle(h);
      live.erase(it);
    } else if (op < 8) {
      const Size size = Size(rng() % 3000);
      if (SetCacheHandleSize(h, size) == noErr) {
        l.size = size;
        Fill(h, l.seed);
      }
    } else if (op < 9) {
      PurgeCache(SInt32(rng() % 8000));
    } else {
      MarkCacheHandleClean(h, GetCacheHandleChangeCount(h));
      const UInt8 flags = GetCacheHandleFlags(h);
      l.mustStay = !(flags & kCacheFlagPurgeable) || (flags & kCacheFlagNotReleasable);
    }
    ASSERT_TRUE(CachePoolIsConsistent()) << "step " << step;
  }
  for (auto& [h, l] : live) {
    if (l.mustStay) {
      EXPECT_TRUE(Holds(h, l.seed, l.size));
    }
    ReleaseCacheHandle(h);
  }
  EXPECT_EQ(CachePoolUsedBytes(), 0u);
  EXPECT_TRUE(CachePoolIsConsistent());
}

}  // namespace
