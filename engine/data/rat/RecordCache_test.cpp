#include "engine/data/rat/RecordCache.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/base/CachePool.h"
#include "engine/data/rat/ResetForTests.h"

namespace {

class RecordCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr); }
  void TearDown() override {
    engine_rat::ResetForTests();
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
  }
  static void Store(SInt16 table, SInt32 record, SInt32 bytes = 100) {
    const std::vector<UInt8> image(static_cast<std::size_t>(bytes), static_cast<UInt8>(record));
    StoreRecordInCache(record, table, image.data(), bytes);
  }
};

// A purge takes records in ascending order up to its limit, leaves blocks
// that may not be released and those above its level, and never touches the
// busy table.
TEST_F(RecordCacheTest, PurgeHonoursLevelLimitPinsAndTheBusyTable) {
  const SInt32 block = 16 + 100 + 6;  // one leaf: header, prefix, image
  struct Case {
    const char* name;
    SInt16 table;
    UInt8 level;
    SInt32 limit;
    SInt16 busy;
    SInt32 released;          // bytes
    SInt32 leftIn1, leftIn2;  // cached records afterwards
  } cases[] = {
      {"everything releasable", 0, 255, 1 << 30, 0, 7 * block, 1, 0},
      {"one table", 2, 255, 1 << 30, 0, 3 * block, 5, 0},
      {"level below the leaves'", 0, 0, 1 << 30, 0, 0, 5, 3},
      {"limit of two blocks", 1, 255, 2 * block, 0, 2 * block, 3, 3},
      {"busy table skipped", 0, 255, 1 << 30, 1, 3 * block, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PurgeTableRecordCache(0);
    for (SInt32 r : {0, 1, 300, 70000, 70001}) Store(1, r);
    for (SInt32 r : {5, 6, 7}) Store(2, r);
    ASSERT_TRUE(SetCachedRecordReleasable(70001, 1, false));
    RecordCacheBusyTable = c.busy;
    EXPECT_EQ(PurgeTableRecordCache(c.table, c.level, c.limit), c.released);
    RecordCacheBusyTable = 0;
    EXPECT_EQ(CountCachedRecords(1), c.leftIn1);
    EXPECT_EQ(CountCachedRecords(2), c.leftIn2);
    EXPECT_NE(LookupRecordAddressCache(70001, 1), nullptr) << "a block that may not go went";
  }
  // Ascending order: the limited purge took records 0 and 1 first.
  PurgeTableRecordCache(0);
  for (SInt32 r : {0, 1, 300}) Store(1, r);
  PurgeTableRecordCache(1, 255, 2 * block);
  EXPECT_EQ(LookupRecordAddressCache(0, 1), nullptr);
  EXPECT_EQ(LookupRecordAddressCache(1, 1), nullptr);
  EXPECT_NE(LookupRecordAddressCache(300, 1), nullptr);
}

// Empty pages go with their last record unless every mark on their path is
// set.
TEST_F(RecordCacheTest, PinnedPagesOutliveTheirRecords) {
  struct Case {
    bool table, first, second;
    SInt32 pagesLeft;  // middle and leaf pages of record 70000's path
  } cases[] = {
      {false, false, false, 0}, {true, false, false, 0}, {true, true, false, 1},
      {true, true, true, 2},    {false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.table << c.first << c.second);
    PurgeTableRecordCache(0);
    Store(3, 70000);  // first-level position 1, second-level position 17
    EXPECT_EQ(CountRecordCachePages(3), 2);
    PinRecordCacheTable(3, c.table);
    PinRecordCachePosition(1, 1, c.first);
    PinRecordCachePosition(2, 17, c.second);
    PurgeTableRecordCache(3, 255, 1 << 30);
    EXPECT_EQ(CountCachedRecords(3), 0);
    EXPECT_EQ(CountRecordCachePages(3), c.pagesLeft);
  }
}

// When the pool runs short, record caches give way; the table whose tree is
// being changed is left alone.
TEST_F(RecordCacheTest, APoolShortOfMemoryPurgesRecordCaches) {
  ASSERT_EQ(SetCachePoolLimits(64 << 10), noErr);
  for (SInt32 r = 0; r < 40; ++r) Store(1, r, 1000);
  ASSERT_TRUE(SetCachedRecordReleasable(0, 1, false));
  const SInt32 before = CountCachedRecords(1);
  EXPECT_GT(before, 20);
  Handle big = NewCacheHandle(40 << 10, kCacheKindSelection);
  ASSERT_NE(big, nullptr);
  EXPECT_LT(CountCachedRecords(1), before);
  EXPECT_NE(LookupRecordAddressCache(0, 1), nullptr);
  ReleaseCacheHandle(big);
}

}  // namespace
