/*
 * Checks the pool's rounding, splitting, merging, reuse order, growth and failure handling through
 * its public interface. A test shapes the free blocks by the order of its Alloc and Free calls,
 * often with small blocks kept in use as separators, then reads the result from GetPayloadSize,
 * GetStats and returned addresses, while CheckIntegrity verifies links and tree. Allocation
 * failures come from a simulated hook that lives outside the pool, so the fixture resets it before
 * and after a test.
 */
#include "framework/core/SmallBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"

namespace {

constexpr SInt32 kHeader = SmallBlockPool::kBlockHeaderSize;
constexpr SInt32 kMin = SmallBlockPool::kMinPayload;

class SmallBlockPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::sim::ResetMemoryHooks(); }
  void TearDown() override { platform::sim::ResetMemoryHooks(); }
};

TEST_F(SmallBlockPoolTest, NewPoolHoldsOneChunkOfOneFreeBlock) {
  SmallBlockPool pool;
  EXPECT_TRUE(pool.HasChunks());
  EXPECT_EQ(pool.GetChunkCount(), 1);
  EXPECT_EQ(pool.GetTotalBytes(), SmallBlockPool::kChunkPayload);
  const auto stats = pool.GetStats();
  EXPECT_EQ(stats.freeBlocks, 1);
  EXPECT_EQ(stats.largestFree, SmallBlockPool::kChunkPayload);
  EXPECT_TRUE(pool.CheckIntegrity());
}

TEST_F(SmallBlockPoolTest, RequestsRoundToTheGranuleWithAMinimum) {
  struct Case {
    SInt32 request;
    SInt32 payload;
  };
  // A request rounds up to a multiple of 16 and is then raised to 32 if smaller: 13 becomes 16 and
  // ends at 32, 33 becomes 48, 1000 becomes 63 * 16 = 1008. A request of 0 still yields a real
  // block.
  const Case cases[] = {{0, kMin}, {1, kMin}, {13, kMin}, {17, kMin},  {32, 32},
                        {33, 48},  {47, 48},  {48, 48},   {1000, 1008}};
  SmallBlockPool pool;
  for (const Case& c : cases) {
    void* p = pool.Alloc(c.request);
    ASSERT_NE(p, nullptr) << c.request;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << c.request;
    EXPECT_EQ(SmallBlockPool::GetPayloadSize(p), c.payload) << c.request;
    EXPECT_EQ(SmallBlockPool::GetRequestedSize(p), c.request);
  }
  EXPECT_TRUE(pool.CheckIntegrity());
}

TEST_F(SmallBlockPoolTest, SplitsOnlyWhenAHeaderAndAMinimalPayloadAreLeft) {
  SmallBlockPool pool;
  const SInt32 total = SmallBlockPool::kChunkPayload;
  // Leave exactly header + minimum - 16 behind a request: no split, the caller
  // gets the whole block.
  const SInt32 tooTight = total - (kHeader + kMin - 16);
  // The request is 65,536 - 32 = 65,504. The 32 bytes left over could hold a header but only 16
  // bytes of payload, so the block stays whole.
  void* whole = pool.Alloc(tooTight);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(SmallBlockPool::GetPayloadSize(whole), total);
  EXPECT_EQ(pool.GetStats().freeBlocks, 0);
  pool.Free(whole);

  // With exactly header + minimum left over the block is split.
  const SInt32 justEnough = total - (kHeader + kMin);
  void* part = pool.Alloc(justEnough);
  EXPECT_EQ(SmallBlockPool::GetPayloadSize(part), justEnough);
  EXPECT_EQ(pool.GetStats().freeBlocks, 1);
  EXPECT_EQ(pool.GetStats().largestFree, kMin);
  EXPECT_TRUE(pool.CheckIntegrity());
}

TEST_F(SmallBlockPoolTest, SameSizeBlocksAreReusedLastFreedFirst) {
  SmallBlockPool pool;
  void* a = pool.Alloc(40);
  // The guards stay in use between and after the freed blocks. Without them a and b would merge
  // into one block, or b with the chunk's free rest, and there would be no two free blocks of 48
  // bytes to choose from.
  void* guard1 = pool.Alloc(40);
  void* b = pool.Alloc(40);
  void* guard2 = pool.Alloc(40);
  pool.Free(a);
  pool.Free(b);
  EXPECT_TRUE(pool.CheckIntegrity());
  EXPECT_EQ(pool.Alloc(40), b);
  EXPECT_EQ(pool.Alloc(40), a);
  pool.Free(guard1);
  pool.Free(guard2);
  EXPECT_TRUE(pool.CheckIntegrity());
}

TEST_F(SmallBlockPoolTest, FreeingNeighboursMergesThem) {
  SmallBlockPool pool;
  void* a = pool.Alloc(32);
  void* b = pool.Alloc(64);
  void* c = pool.Alloc(96);
  void* guard = pool.Alloc(32);
  // Free in the order middle, first, last: each free meets a free neighbour.
  pool.Free(b);
  // The middle block b stood alone when freed. Freeing a joins it forwards: 32 + 16 + 64 = 112.
  // Freeing c joins backwards: 112 + 16 + 96 = 224, the size asked for below.
  pool.Free(a);
  pool.Free(c);
  ASSERT_TRUE(pool.CheckIntegrity());
  // One free block of the three payloads plus two headers, served whole.
  const SInt32 merged = 32 + 64 + 96 + 2 * kHeader;
  void* again = pool.Alloc(merged);
  EXPECT_EQ(again, a);
  EXPECT_EQ(SmallBlockPool::GetPayloadSize(again), merged);
  pool.Free(again);
  // The guard now has free space on both sides, so this one call must merge three blocks into the
  // chunk's original payload.
  pool.Free(guard);
  EXPECT_EQ(pool.GetStats().freeBlocks, 1);
  EXPECT_EQ(pool.GetStats().largestFree, SmallBlockPool::kChunkPayload);
}

TEST_F(SmallBlockPoolTest, BestFitTakesTheSmallestLargerBlock) {
  SmallBlockPool pool;
  std::vector<void*> keep;
  void* big = pool.Alloc(512);
  // A block of 32 kept in use after each candidate stops the freed ones from merging, so 512, 128
  // and 64 stay separate sizes in the tree.
  keep.push_back(pool.Alloc(32));
  void* mid = pool.Alloc(128);
  keep.push_back(pool.Alloc(32));
  void* small = pool.Alloc(64);
  keep.push_back(pool.Alloc(32));
  pool.Free(big);
  pool.Free(mid);
  pool.Free(small);
  // 100 fits 128 and 512; 128 is the best fit and is split no further (128 - 112 < 48).
  void* p = pool.Alloc(100);
  EXPECT_EQ(p, mid);
  EXPECT_TRUE(pool.CheckIntegrity());
}

TEST_F(SmallBlockPoolTest, LargeRequestAddsAChunkOfExactlyItsSize) {
  SmallBlockPool pool;
  const SInt32 request = 70000;  // a multiple of 16
  void* p = pool.Alloc(request);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(pool.GetChunkCount(), 2);
  EXPECT_EQ(pool.GetTotalBytes(), SmallBlockPool::kChunkPayload + request);
  EXPECT_EQ(SmallBlockPool::GetPayloadSize(p), request);
  EXPECT_EQ(pool.GetStats().freeBlocks, 1);  // the first chunk, untouched
  EXPECT_TRUE(pool.CheckIntegrity());
  pool.Free(p);
}

TEST_F(SmallBlockPoolTest, FreeOfNullDoesNothing) {
  SmallBlockPool pool;
  pool.Free(nullptr);
  EXPECT_TRUE(pool.CheckIntegrity());
  EXPECT_EQ(pool.GetStats().freeBlocks, 1);
}

TEST_F(SmallBlockPoolTest, GrowthLimits) {
  {
    SmallBlockPool pool;
    pool.SetGrowthEnabled(false);
    EXPECT_EQ(pool.Alloc(SmallBlockPool::kChunkPayload + 16), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 1);
  }
  {
    // Less than 4,096 bytes left below the limit: refused.
    SmallBlockPool pool;
    pool.SetByteLimit(SmallBlockPool::kChunkPayload + 4000);
    EXPECT_EQ(pool.Alloc(SmallBlockPool::kChunkPayload + 16), nullptr);
    // With 4,096 or more left the chunk is made even though it passes the limit.
    pool.SetByteLimit(SmallBlockPool::kChunkPayload + 4096);
    // The total goes from 65,536 to 131,088, far beyond the limit of 69,632: the check looks at
    // the room left before growing, not at the size of the new chunk.
    EXPECT_NE(pool.Alloc(SmallBlockPool::kChunkPayload + 16), nullptr);
  }
  {
    SmallBlockPool pool;
    // Armed after the constructor has taken its chunk, so the failure hits the second one.
    platform::sim::FailAllocationAfter(1);
    EXPECT_EQ(pool.Alloc(SmallBlockPool::kChunkPayload + 16), nullptr);
    EXPECT_TRUE(pool.CheckIntegrity());
  }
}

SInt32 gPurgeCalls = 0;
// Answers 1, 1, 0 on successive calls: two retries, then the third answer ends the loop and Alloc
// returns null.
SInt32 PurgeTwice(SInt32) { return ++gPurgeCalls < 3 ? 1 : 0; }

TEST_F(SmallBlockPoolTest, PurgeCallbackIsAskedUntilItFreesNothing) {
  SmallBlockPool pool;
  pool.SetGrowthEnabled(false);
  pool.SetPurgeCallback(&PurgeTwice);
  gPurgeCalls = 0;
  EXPECT_EQ(pool.Alloc(SmallBlockPool::kChunkPayload * 2), nullptr);
  EXPECT_EQ(gPurgeCalls, 3);
}

TEST_F(SmallBlockPoolTest, MissingFirstChunkLeavesAnEmptyPoolAndFrameworkRefusesToStart) {
  platform::sim::FailAllocationAfter(1);
  {
    SmallBlockPool pool;
    EXPECT_FALSE(pool.HasChunks());
    EXPECT_TRUE(pool.CheckIntegrity());
    // It can still grow later.
    void* p = pool.Alloc(10);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 1);
  }
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(InitFramework(nullptr, 0), memFullErr);
  EXPECT_EQ(Framework().pool, nullptr);
  EXPECT_EQ(Framework().memoryMgr, nullptr);
  TermFramework();  // harmless when not started
}

TEST_F(SmallBlockPoolTest, RandomWorkloadKeepsTheLayoutSound) {
  SmallBlockPool pool;
  std::mt19937 rng(1234);
  std::vector<std::pair<void*, UInt8>> live;
  for (int step = 0; step < 4000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      const SInt32 size = SInt32(rng() % 3 == 0 ? rng() % 20000 : rng() % 200);
      UInt8 fill = UInt8(rng());
      void* p = pool.Alloc(size);
      ASSERT_NE(p, nullptr);
      // Each live block carries its own fill byte; a header, tree link or neighbour's data written
      // into it shows up in the comparison before Free.
      std::memset(p, fill, size_t(size));
      live.push_back({p, fill});
    } else {
      const size_t i = rng() % live.size();
      auto [p, fill] = live[i];
      // Only the requested bytes were filled; the rounded payload may end in bytes with no known
      // value.
      const SInt32 size = SmallBlockPool::GetRequestedSize(p);
      for (SInt32 k = 0; k < size; ++k) ASSERT_EQ(static_cast<UInt8*>(p)[k], fill);
      pool.Free(p);
      live.erase(live.begin() + long(i));
    }
    if (step % 97 == 0) {
      ASSERT_TRUE(pool.CheckIntegrity()) << "step " << step;
    }
  }
  for (auto& [p, fill] : live) pool.Free(p);
  ASSERT_TRUE(pool.CheckIntegrity());
  // Everything merged back: one free block per chunk.
  EXPECT_EQ(pool.GetStats().freeBlocks, pool.GetChunkCount());
}

}  // namespace
