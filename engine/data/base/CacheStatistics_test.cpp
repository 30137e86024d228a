/*
 * Checks the snapshot of the pool by kind and size, then the lookup counters in both layouts. Each
 * test starts with a pool limit of 64 KB and counters at zero. The snapshot test releases its
 * handles itself, before TearDown sets the limit back to 0 and expects that to succeed.
 */
#include "engine/data/base/CacheStatistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CacheStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SetCachePoolLimits(64 * 1024), noErr);
    // The counters are global, so counts from an earlier test would otherwise add to this one's.
    ResetCacheLookupCounters();
  }
  void TearDown() override { EXPECT_EQ(SetCachePoolLimits(0), noErr); }
};

TEST_F(CacheStatisticsTest, SnapshotCountsEachKindWithinTheSizeRange) {
  struct Block {
    SInt16 kind;
    Size size;
  } blocks[] = {{kCacheKindRecord, 100},          {kCacheKindRecord, 20},
                {kCacheKindSelection, 400},       {kCacheKindBitTable, 64},
                {kCacheKindBitTablePage, 512},    {kCacheKindBitTableDirectory, 8},
                {kCacheKindIndexPageDirectory, 0}};
  std::vector<Handle> made;
  for (const Block& b : blocks) made.push_back(NewCacheHandle(b.size, b.kind));
  Handle purged = NewCacheHandle(50, kCacheKindTags);
  MakeCacheHandlePurgeable(purged);
  // Only the handle marked purgeable is expected to lose its data; those in made must still be
  // counted.
  PurgeCache(kPurgeWholeCache);  // dropped blocks are not counted

  CacheKindStatistics all;
  GetCacheStatistics(&all, 0, 0x7FFFFFFF);
  // Each total is the data plus 16 bytes a block: two records of 100 and 20 give 120 and 152. A
  // block without data still counts, with a total of 16.
  struct Expect {
    SInt16 kind;
    SInt32 blocks, data, total;
  } expected[] = {{kCacheKindRecord, 2, 120, 152},
                  {kCacheKindSelection, 1, 400, 416},
                  {kCacheKindBitTable, 1, 64, 80},
                  {kCacheKindBitTablePage, 1, 512, 528},
                  {kCacheKindBitTableDirectory, 1, 8, 24},
                  {kCacheKindIndexPageDirectory, 1, 0, 16},
                  {kCacheKindTags, 0, 0, 0},
                  {kCacheKindIndexPage, 0, 0, 0}};
  for (const Expect& e : expected) {
    EXPECT_EQ(all.kinds[e.kind].blocks, e.blocks) << e.kind;
    EXPECT_EQ(all.kinds[e.kind].dataBytes, e.data) << e.kind;
    EXPECT_EQ(all.kinds[e.kind].totalBytes, e.total) << e.kind;
  }

  CacheKindStatistics small;
  // Both bounds are inclusive: the 100-byte record totals exactly 116 and is counted, as is the
  // bit table at 80, while the selection at 416 is not.
  GetCacheStatistics(&small, 16, 116);  // total sizes 16 .. 116 only
  EXPECT_EQ(small.kinds[kCacheKindRecord].blocks, 2);
  EXPECT_EQ(small.kinds[kCacheKindSelection].blocks, 0);
  EXPECT_EQ(small.kinds[kCacheKindBitTablePage].blocks, 0);
  EXPECT_EQ(small.kinds[kCacheKindBitTable].blocks, 1);
  for (Handle h : made) ReleaseCacheHandle(h);
  ReleaseCacheHandle(purged);
}

// One set of counters, shown in both layouts.
TEST_F(CacheStatisticsTest, CountersShowInBothLayouts) {
  struct Lookup {
    CacheLookupCategory category;
    int hits, misses;
  } lookups[] = {{kLookupRecordAddress, 5, 2},     {kLookupRecordAddressSecond, 1, 1},
                 {kLookupIndexPage, 7, 3},         {kLookupAddressTablePage, 2, 0},
                 {kLookupIndexAddressTable, 0, 4}, {kLookupAllocationTable, 3, 3}};
  for (const Lookup& l : lookups) {
    for (int i = 0; i < l.hits; ++i) CountCacheLookup(l.category, true);
    for (int i = 0; i < l.misses; ++i) CountCacheLookup(l.category, false);
  }
  const CacheStatisticsCounters twelve = CacheStatistics();
  // The record words join both paths: 5 + 1 hits of 7 + 2 lookups give 6 and 9.
  const SInt32 expectTwelve[12] = {18, 31, 6, 9, 7, 10, 2, 2, 0, 4, 3, 6};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(twelve.words[i], expectTwelve[i]) << i;

  const AddressTableHitCounterPairs six = AddressTableHitCounters();
  // The totals lack the index pages: 18 - 7 = 11 hits and 31 - 10 = 21 lookups.
  const SInt32 expectSix[6][2] = {{11, 21}, {5, 7}, {1, 2}, {2, 2}, {0, 4}, {3, 6}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(six.pairs[i][0], expectSix[i][0]) << i;
    EXPECT_EQ(six.pairs[i][1], expectSix[i][1]) << i;
  }
}

}  // namespace
