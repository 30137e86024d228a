#include <gtest/gtest.h>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFileTestSupport.h"
#include "engine/data/base/CacheStatistics.h"

namespace {

using BitTableStatisticsTest = DataFileTest;

// The allocation bitmaps of each segment appear in the cache snapshot as bit
// tables (kinds 4, 17, 18) beside the pool's own blocks.
TEST_F(BitTableStatisticsTest, AllocationBitmapsShowAsBitTables) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_GE(AllocateDataFileSpace(128), 0);  // loads segment 1's allocation
  const std::vector<BitTableFigures> figures = GetBitTableFigures();
  ASSERT_EQ(figures.size(), 1u);
  const BitTableFigures& f = figures[0];
  EXPECT_EQ(f.segment, 1);
  EXPECT_EQ(f.unitsPerPage, 4096);
  EXPECT_EQ(f.unitCount, f.pageCount * 4096);
  EXPECT_GE(f.pageCount, 1);
  EXPECT_EQ(f.pageBlocks, 1);
  EXPECT_EQ(f.directoryBytes, 16384);

  CacheKindStatistics all;
  GetCacheStatistics(&all, 0, 0x7FFFFFFF);
  struct Expect {
    SInt16 kind;
    SInt32 blocks, data;
  } expected[] = {{kCacheKindBitTableDirectory, 1, 16384},
                  {kCacheKindBitTablePage, 1, f.pageCount * 512},
                  {kCacheKindBitTable, 2, f.furtherBlockBytes[0] + f.furtherBlockBytes[1]}};
  for (const Expect& e : expected) {
    EXPECT_EQ(all.kinds[e.kind].blocks, e.blocks) << e.kind;
    EXPECT_EQ(all.kinds[e.kind].dataBytes, e.data) << e.kind;
    EXPECT_EQ(all.kinds[e.kind].totalBytes, e.data + 16 * e.blocks) << e.kind;
  }
  // The size range applies to them as to pool blocks.
  CacheKindStatistics small;
  GetCacheStatistics(&small, 0, 1000);
  EXPECT_EQ(small.kinds[kCacheKindBitTableDirectory].blocks, 0);
}

// Each page a search looks at is a lookup of the allocation tables; a page
// whose summary is still valid is a hit.
TEST_F(BitTableStatisticsTest, SearchesCountAllocationTableLookups) {
  ASSERT_EQ(FormatOne(), noErr);
  ResetCacheLookupCounters();
  ASSERT_GE(AllocateDataFileSpace(128), 0);
  ASSERT_GE(AllocateDataFileSpace(128), 0);
  const AddressTableHitCounterPairs pairs = AddressTableHitCounters();
  EXPECT_GE(pairs.pairs[5][1], 2);  // lookups
  // The first search summarized the page; the first allocation kept that
  // summary up to date, so the second search used it.
  EXPECT_EQ(pairs.pairs[5][0], 1);
  EXPECT_EQ(CacheStatistics().words[11], pairs.pairs[5][1]);
}

}  // namespace
