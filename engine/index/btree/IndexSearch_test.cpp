/*
 * Exercises range, value, prefix and whole-tree searches over small in-memory trees, then the
 * chunked walks over a tree long enough to yield. Most tests insert known keys, collect the
 * records the sink receives and compare them with a literal list, so order counts as well as
 * content. The long-walk test changes the tree from inside the yield hook, which is shared state
 * and has to be cleared at the end.
 */
#include "engine/index/btree/IndexSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/DatabaseTextSettings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"

namespace {

class IndexSearchTest : public ::testing::Test {
 protected:
  // Alpha keys are ordered by shared text settings and sort tables; resetting them keeps each test
  // independent of what ran before it.
  void SetUp() override {
    TextSettings().database = DatabaseTextSettings{};
    ClearCustomSortTables();
    BuildDefaultSortTables();
  }
  std::vector<SInt32> Range(const BTree& tree, const IndexKey* low, const IndexKey* high,
                            SInt32 limit = 0) {
    std::vector<SInt32> out;
    EXPECT_EQ(SearchTreeRange(tree, low, high, limit,
                              [&](SInt32 r) {
                                out.push_back(r);
                                return true;
                              }),
              noErr);
    return out;
  }
};

TEST_F(IndexSearchTest, NumericRangesAreInclusiveAtBothEnds) {
  MemoryPageStore store;
  BTree tree(store, kFieldLongint);
  tree.SetCapacity(4);
  // Keys 0, 10, ..., 990, each twice (records k and k + 1000).
  for (SInt32 k = 0; k < 1000; k += 10) {
    // The higher record goes in first, so the expected 20, 1020 shows that ties are ordered by
    // record number and not by insertion.
    ASSERT_EQ(tree.Insert(IndexKey::Longint(k).bytes, k + 1000), noErr);
    ASSERT_EQ(tree.Insert(IndexKey::Longint(k).bytes, k), noErr);
  }
  struct Case {
    const char* what;
    SInt32 low, high;
    bool openLow, openHigh;
    std::vector<SInt32> want;
  };
  // An absent value and a low bound above the high one both give an empty result with noErr, not
  // an error.
  const Case cases[] = {
      {"both bounds are keys", 20, 40, false, false, {20, 1020, 30, 1030, 40, 1040}},
      {"bounds between keys", 21, 39, false, false, {30, 1030}},
      {"a single value", 500, 500, false, false, {500, 1500}},
      {"a value absent", 505, 505, false, false, {}},
      {"low above high", 50, 40, false, false, {}},
      {"open low end", 0, 10, true, false, {0, 1000, 10, 1010}},
      {"open high end", 980, 0, false, true, {980, 1980, 990, 1990}},
      {"below every key", -100, -1, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IndexKey low = IndexKey::Longint(c.low), high = IndexKey::Longint(c.high);
    EXPECT_EQ(Range(tree, c.openLow ? nullptr : &low, c.openHigh ? nullptr : &high), c.want);
  }
  // The whole tree both ways, and a limit that stops the walk.
  IndexSearchResult result;
  std::vector<SInt32> all;
  ASSERT_EQ(WalkTreeInOrder(
                tree, true, 3,
                [&](SInt32 r) {
                  all.push_back(r);
                  return true;
                },
                &result),
            noErr);
  // Descending order reverses the ties too: 990 gives records 1990 and 990, then 980 gives 1980,
  // where the limit of 3 stops the walk.
  EXPECT_EQ(all, (std::vector<SInt32>{1990, 990, 1980}));
  EXPECT_TRUE(result.limited);
  const IndexKey from = IndexKey::Longint(100);
  EXPECT_EQ(Range(tree, &from, nullptr, 3), (std::vector<SInt32>{100, 1100, 110}));
}

TEST_F(IndexSearchTest, AlphaValuesMatchByCaseAndByWildcardPrefix) {
  MemoryPageStore store;
  BTree tree(store, kFieldAlpha);
  tree.SetCapacity(3);
  // The position in this list is the record number: 3, 4, 0, 1, 2 stands for Mart, Marta, Martin,
  // martinez, MARTINI.
  const char* names[] = {"Martin", "martinez", "MARTINI", "Mart", "Marta", "Marx",
                         "Mar",    "mas",      "ma@rt",   "Zed",  "",      "M"};
  for (SInt32 i = 0; i < SInt32(std::size(names)); ++i)
    ASSERT_EQ(tree.Insert(IndexKey::Alpha(names[i]).bytes, i), noErr);
  struct Case {
    const char* low;
    const char* high;  // null: the same as low
    std::vector<SInt32> want;
  };
  const Case cases[] = {
      {"MARTIN", nullptr, {0}},             // case-insensitive equality
      {"martin@", nullptr, {0, 1, 2}},      // prefix
      {"Mart@", nullptr, {3, 4, 0, 1, 2}},  // prefix, keys in order
      {"mar@", nullptr, {6, 3, 4, 0, 1, 2, 5}},
      {"ma@rt", nullptr, {8}},                                 // an inner at sign is a character
      {"@", nullptr, {10, 11, 8, 6, 3, 4, 0, 1, 2, 5, 7, 9}},  // everything
      {"Marta", "Marx", {4, 0, 1, 2, 5}},                      // plain range, inclusive
      {"Marta", "martin@", {4, 0, 1, 2}},                      // up to the last key of a prefix
      {"q@", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.low) + " .. " + (c.high ? c.high : c.low));
    const IndexKey low = IndexKey::Alpha(c.low), high = IndexKey::Alpha(c.high ? c.high : c.low);
    EXPECT_EQ(Range(tree, &low, &high), c.want);
  }
  // A value of another type is refused.
  const IndexKey wrong = IndexKey::Longint(3);
  // The tree has alpha keys and the value is a longint, so the search answers before it walks.
  EXPECT_EQ(SearchTreeValue(tree, wrong, 0, [](SInt32) { return true; }), paramErr);
}

// Long walks yield between chunks; whatever other processes change meanwhile
// is seen or not, but no entry is visited twice or out of order.
TEST_F(IndexSearchTest, LongWalksYieldAndResumeAfterChangesMadeMeanwhile) {
  // Static, so that the hook below can reach them without a capture.
  static BTree* tree;
  static int yields;
  // At each yield: entry y x chunk goes, one entry is added just after it
  // and one below every key.
  YieldHooks().yieldIfSliceExpired = [] {
    ++yields;
    // Record k has key 2k, so odd keys are free for insertions. At the first ascending yield,
    // records 0 to 4095 have been visited and the walk means to resume at key 8192, record 4096.
    // That is the very entry removed here, so it must go on with the next one, the 8193 just
    // added.
    const SInt32 at = yields * kIndexWalkChunk;
    EXPECT_EQ(tree->Remove(IndexKey::Longint(2 * at).bytes, at), noErr);
    EXPECT_EQ(tree->Insert(IndexKey::Longint(2 * at + 1).bytes, 900000 + yields), noErr);
    EXPECT_EQ(tree->Insert(IndexKey::Longint(-1).bytes, 800000 + yields), noErr);
  };
  YieldHooks().delayTicks = nullptr;
  // 12388 entries make three full chunks and a rest, hence the three yields expected below.
  const SInt32 n = 3 * kIndexWalkChunk + 100;
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    MemoryPageStore store;
    BTree t(store, kFieldLongint);
    tree = &t;
    yields = 0;
    for (SInt32 k = 0; k < n; ++k) ASSERT_EQ(t.Insert(IndexKey::Longint(2 * k).bytes, k), noErr);
    std::vector<std::pair<SInt32, SInt32>> seen;
    auto visit = [&](const UInt8* k, SInt32 r) {
      seen.push_back({SInt32(platform::ReadBE32(k)), r});
      return true;
    };
    if (descending) {
      ASSERT_EQ(WalkIndexDescending(t, nullptr, 0, visit), noErr);
      // Turned round, the descending result can go through the same order check and binary
      // searches as the ascending one.
      std::reverse(seen.begin(), seen.end());
    } else {
      ASSERT_EQ(WalkIndexAscending(
                    [&](const UInt8* from, SInt32 fromRecord, const BTree::Visitor& v) {
                      return t.WalkAscending(from, fromRecord, v);
                    },
                    kFieldLongint, nullptr, kLowestRecord, visit),
                noErr);
    }
    EXPECT_EQ(yields, 3);
    // Looks for a neighbouring pair that is not strictly rising, which catches an entry seen twice
    // as well as one out of order.
    EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end(),
                                   [](const auto& x, const auto& y) { return !(x < y); }) ==
                seen.end())
        << "strictly in order, none twice";
    for (SInt32 y = 1; y <= 3; ++y) {
      // Ahead of the walk when it yields for the y-th time, or already behind it.
      const SInt32 at = y * kIndexWalkChunk;
      // An ascending walk always has the changed spot ahead of it. A descending one has only 12388
      // - 4096y of the original records left: 8292 at the first yield, so 4096 is still ahead;
      // 4196 at the second, so 8192 has already been passed.
      const bool ahead = !descending || at < n - y * kIndexWalkChunk;
      const std::pair<SInt32, SInt32> removed{2 * at, at}, added{2 * at + 1, 900000 + y};
      EXPECT_EQ(std::binary_search(seen.begin(), seen.end(), removed), !ahead) << y;
      EXPECT_EQ(std::binary_search(seen.begin(), seen.end(), added), ahead) << y;
    }
    // The entries below every key were behind an ascending walk, ahead of a descending one.
    EXPECT_EQ(seen.front().first == -1, descending);
  }
  // The hook uses a pointer to a tree local to the loop, so it must not stay installed after the
  // test.
  YieldHooks().yieldIfSliceExpired = nullptr;
  YieldHooks().delayTicks = nullptr;
}

TEST_F(IndexSearchTest, BitmapsMarkRecordsByByteAndBit) {
  std::vector<UInt8> bitmap;
  for (SInt32 r : {0, 7, 8, 17, -3}) MarkRecordInBitmap(&bitmap, r);
  // Records 0 and 7 share byte 0 (0x81), 8 is bit 0 of byte 1, 17 is bit 1 of byte 2, and -3 is
  // ignored; hence three bytes.
  ASSERT_EQ(bitmap.size(), 3u);
  EXPECT_EQ(bitmap[0], 0x81);
  EXPECT_EQ(bitmap[1], 0x01);
  EXPECT_EQ(bitmap[2], 0x02);
  EXPECT_TRUE(RecordInBitmap(bitmap, 17));
  EXPECT_FALSE(RecordInBitmap(bitmap, 16));
  // Record 1000 would be in byte 125, past the end, and counts as unmarked.
  EXPECT_FALSE(RecordInBitmap(bitmap, 1000));
}

}  // namespace
