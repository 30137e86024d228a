/*
 * Feeds the same pseudo-random pairs to the sorter and to a stable_sort in memory, and expects
 * both to give the same sequence. The cases cover a batch that stays in memory, many runs on disk
 * and empty input, and each ends by checking that the run file is gone.
 */
#include "engine/index/jobs/IndexEntrySorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/data/DataFileTestSupport.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/SortOrder.h"

namespace {

using SorterTest = DataFileTest;

TEST_F(SorterTest, RunsMergeIntoTheSameOrderAsAnInMemorySort) {
  BuildDefaultSortTables();
  struct Case {
    const char* what;
    UInt8 type;
    SInt64 budget;
    SInt32 count;
    SInt32 runs;  // expected runs on disk (0: sorted in memory)
  };
  // Run counts follow from the budget. 512 bytes hold 64 longint entries of 8 bytes, and 5000 / 64
  // rounds up to 79; 16512 bytes hold 192 alpha entries of 86 bytes, and 3000 / 192 rounds up to
  // 16.
  const Case cases[] = {
      {"longints in memory", kFieldLongint, 1 << 20, 5000, 0},
      {"longints in runs", kFieldLongint, 64 * 8, 5000, 79},
      {"alpha keys in runs with duplicates", kFieldAlpha, 64 * 86 * 3, 3000, 16},
      {"nothing at all", kFieldLongint, 1 << 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(3);
    std::vector<std::pair<IndexKey, SInt32>> pairs;
    for (SInt32 i = 0; i < c.count; ++i) {
      // With 700 values for thousands of pairs, keys must repeat, which exercises the order by
      // record number. Alpha keys also vary in case: 6 gives "key 3" and 7 gives "Key 3".
      const SInt32 v = SInt32(rng() % 700);
      pairs.push_back({c.type == kFieldAlpha
                           ? IndexKey::Alpha((v & 1 ? "Key " : "key ") + std::to_string(v / 2))
                           : IndexKey::Longint(v - 350),
                       SInt32(rng() % 100000)});
    }
    FSRef folder;
    ASSERT_EQ(FSGetParentRef(Ref("x"), &folder), noErr);
    {
      // The inner scope destroys the sorter before the file check below.
      IndexEntrySorter sorter(c.type, c.budget, folder, ".sort");
      for (const auto& [k, r] : pairs) ASSERT_EQ(sorter.Add(k.bytes, r), noErr);
      ASSERT_EQ(sorter.Finish(), noErr);
      EXPECT_EQ(sorter.RunCount(), c.runs);
      EXPECT_EQ(sorter.Count(), c.count);
      std::stable_sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
        if (int d = CompareIndexKeys(c.type, a.first.bytes, b.first.bytes)) return d < 0;
        return a.second < b.second;
      });
      for (const auto& [k, r] : pairs) {
        UInt8 key[kMaxIndexKeyWidth] = {};
        SInt32 record = 0;
        bool more = false;
        ASSERT_EQ(sorter.Source().Next(key, &record, &more), noErr);
        ASSERT_TRUE(more);
        ASSERT_EQ(CompareIndexKeys(c.type, key, k.bytes), 0);
        ASSERT_EQ(record, r);
      }
      bool more = true;
      UInt8 key[kMaxIndexKeyWidth];
      SInt32 record;
      // more starts out true, so a Next that left it untouched at the end would fail.
      ASSERT_EQ(sorter.Source().Next(key, &record, &more), noErr);
      EXPECT_FALSE(more);
    }
    bool folderFlag = false;
    EXPECT_EQ(FSRefExists(Ref(".sort"), &folderFlag), fnfErr) << "the run file is gone";
  }
}

}  // namespace
