#include "engine/index/btree/IndexCacheStatistics.h"

#include <gtest/gtest.h>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/FieldDescriptor.h"

namespace {

class IndexCacheStatisticsTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    ForgetIndexes();
    ResetCacheLookupCounters();
  }
  void TearDown() override {
    CommitEngineStep();
    engine_btree::ResetForTests();
    RecordStoreTest::TearDown();
  }
  // An index of `keys` longint keys (0, 1, 2, ...), its header in step.
  SInt32 FilledIndex(SInt32 keys) {
    SInt32 index = 0;
    EXPECT_EQ(AddIndexHeader(1, {2}, kFieldLongint, false, &index), noErr);
    BTree* tree = IndexTree(index);
    for (SInt32 r = 0; r < keys; ++r) EXPECT_EQ(tree->Insert(IndexKey::Longint(r).bytes, r), noErr);
    SyncIndexHeader(index);
    return index;
  }
  static CacheFigures SnapshotOf(std::initializer_list<SInt16> kinds) {
    CacheKindStatistics all;
    GetCacheStatistics(&all, 0, 0x7FFFFFFF);
    CacheFigures f;
    for (SInt16 k : kinds) {
      f.blocks += all.kinds[k].blocks;
      f.bytes += all.kinds[k].totalBytes;
    }
    return f;
  }
};

// The per-index figures count exactly the pool blocks the snapshot shows
// under index pages (7, 23) and index address tables (6, 22), one index's
// apart from another's.
TEST_F(IndexCacheStatisticsTest, PerIndexFiguresAddUpToTheSnapshotByKind) {
  const SInt32 a = FilledIndex(3000), b = FilledIndex(10);
  const SInt32 pagesA = IndexDescriptor(a).PagesInUse();
  ASSERT_GT(pagesA, 8);
  struct Expect {
    SInt32 index;
    SInt32 pageBlocks;     // directory and its one block, then the pages
    SInt32 addressBlocks;  // page-address directory and one block
  } expected[] = {{a, 2 + pagesA, 2}, {b, 2 + 1, 2}, {0, 0, 0}, {99, 0, 0}};
  CacheFigures pages, addresses;
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.index);
    const CacheFigures p = IndexPageCacheFigures(e.index);
    const CacheFigures t = IndexAddressTableCacheFigures(e.index);
    EXPECT_EQ(p.blocks, e.pageBlocks);
    EXPECT_EQ(t.blocks, e.addressBlocks);
    EXPECT_EQ(p.bytes >= p.blocks * 4096, true);
    pages.blocks += p.blocks, pages.bytes += p.bytes;
    addresses.blocks += t.blocks, addresses.bytes += t.bytes;
  }
  const CacheFigures pageKinds = SnapshotOf({kCacheKindIndexPage, kCacheKindIndexPageDirectory});
  EXPECT_EQ(pages.blocks, pageKinds.blocks);
  EXPECT_EQ(pages.bytes, pageKinds.bytes);
  EXPECT_EQ(AllIndexPageCacheFigures().bytes, pageKinds.bytes);
  const CacheFigures tableKinds =
      SnapshotOf({kCacheKindIndexAddressTable, kCacheKindIndexAddressDirectory});
  EXPECT_EQ(addresses.blocks, tableKinds.blocks);
  EXPECT_EQ(addresses.bytes, tableKinds.bytes);
  EXPECT_EQ(IndexAddressTableCount(), 2);

  // Written and purged, the pages leave the cache and the figures; the
  // directories of the page cache stay.
  CommitEngineStep();
  ASSERT_EQ(FlushCache(), noErr);
  PurgeCache(kPurgeWholeCache);
  EXPECT_EQ(IndexPageCacheFigures(a).blocks, 2);
  EXPECT_EQ(SnapshotOf({kCacheKindIndexPage}).blocks, 0);
  // An index of kind 5 has no address table to count.
  IndexHeaderBytes(b)[12] = kIndexKindWithoutField;
  EXPECT_EQ(IndexAddressTableCacheFigures(b).blocks, 0);
  IndexHeaderBytes(b)[12] = kFieldLongint;
  // A tree never opened holds nothing.
  ForgetIndexes();
  EXPECT_EQ(IndexPageCacheFigures(a).blocks, 0);
  EXPECT_EQ(IndexAddressTableCacheFigures(a).blocks, 0);
}

// Page lookups count per index and in the program-wide index page counters;
// a page not in the cache is a lookup read from the file; a reset starts
// both again from 0.
TEST_F(IndexCacheStatisticsTest, PageLookupsCountPerIndexAndReset) {
  const SInt32 a = FilledIndex(3000), b = FilledIndex(10);
  ResetCacheLookupCounters();
  SInt32 record = -1;
  ASSERT_EQ(IndexTree(a)->FindFirst(IndexKey::Longint(1234).bytes, &record), noErr);
  EXPECT_EQ(record, 1234);
  const IndexCacheCounters warm = GetIndexCacheCounters(a);
  EXPECT_GE(warm.pageLookups, 2) << "root to leaf";
  EXPECT_EQ(warm.pageHits, warm.pageLookups) << "every page was still cached";
  EXPECT_EQ(warm.pagesRead, 0);
  EXPECT_EQ(GetIndexCacheCounters(b).pageLookups, 0) << "another index's lookups are its own";
  CacheStatisticsCounters words = CacheStatistics();
  EXPECT_EQ(words.words[4], warm.pageHits);
  EXPECT_EQ(words.words[5], warm.pageLookups);

  CommitEngineStep();
  ASSERT_EQ(FlushCache(), noErr);
  PurgeCache(kPurgeWholeCache);
  ResetCacheLookupCounters();
  EXPECT_EQ(GetIndexCacheCounters(a).pageLookups, 0) << "the reset reaches every index";
  ASSERT_EQ(IndexTree(a)->FindFirst(IndexKey::Longint(1234).bytes, &record), noErr);
  const IndexCacheCounters cold = GetIndexCacheCounters(a);
  EXPECT_EQ(cold.pageLookups, warm.pageLookups);
  EXPECT_EQ(cold.pageHits, 0);
  EXPECT_EQ(cold.pagesRead, cold.pageLookups);
  EXPECT_EQ(CacheStatistics().words[4], 0);
}

}  // namespace
