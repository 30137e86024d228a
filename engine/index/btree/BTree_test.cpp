#include "engine/index/btree/BTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/DatabaseTextSettings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"

namespace {

// The oracle: a multimap of (key, record) kept as an ordered set of entries.
struct OracleEntry {
  IndexKey key;
  SInt32 record;
};
struct OracleLess {
  bool operator()(const OracleEntry& a, const OracleEntry& b) const {
    if (int c = CompareIndexKeys(a.key.type, a.key.bytes, b.key.bytes)) return c < 0;
    return a.record < b.record;
  }
};
using Oracle = std::set<OracleEntry, OracleLess>;

// A random key of the type from a small domain, so duplicates are common.
IndexKey RandomKey(UInt8 type, std::mt19937& rng, int domain) {
  std::uniform_int_distribution<int> d(0, domain - 1);
  const int v = d(rng);
  switch (type) {
    case kFieldAlpha: {
      static const char* kWords[] = {"apple", "Apple", "APPLE", "b",      "banana", "a@b",
                                     "ab",    "zeta",  "",      "Éclair", "eclair", "m"};
      std::string s = kWords[v % 12];
      if (v >= 12) s += std::to_string(v);
      return IndexKey::Alpha(s);
    }
    case kFieldReal: return IndexKey::Real((v - domain / 2) * 0.25);
    case kFieldDate:
      return IndexKey::Date(SInt16(1 + v % 28), SInt16(1 + v / 28 % 12), SInt16(1990 + v / 336));
    case kFieldBoolean: return IndexKey::Boolean(v & 1);
    case kFieldInteger: return IndexKey::Integer(SInt16(v - domain / 2));
    case kFieldLongint: return IndexKey::Longint(SInt32((SInt64(v) - domain / 2) * 20011));
    case kFieldTime: return IndexKey::Time(v * 61);
    case kFieldInteger64: return IndexKey::Integer64((SInt64(v) - domain / 2) << 40);
  }
  return IndexKey{};
}

std::vector<OracleEntry> WalkAll(const BTree& tree, bool descending) {
  std::vector<OracleEntry> out;
  auto visit = [&](const UInt8* key, SInt32 record) {
    OracleEntry e;
    e.key.type = tree.KeyType();
    std::memcpy(e.key.bytes, key, size_t(tree.KeyWidth()));
    e.record = record;
    out.push_back(e);
    return true;
  };
  OSErr err =
      descending ? tree.WalkDescending(nullptr, 0, visit) : tree.WalkAscending(nullptr, 0, visit);
  EXPECT_EQ(err, noErr);
  return out;
}

void ExpectSame(const BTree& tree, const Oracle& oracle) {
  ASSERT_EQ(tree.Check(), noErr);
  ASSERT_EQ(tree.KeyCount(), SInt32(oracle.size()));
  std::vector<OracleEntry> up = WalkAll(tree, false), down = WalkAll(tree, true);
  ASSERT_EQ(up.size(), oracle.size());
  ASSERT_EQ(down.size(), oracle.size());
  size_t i = 0;
  for (const OracleEntry& e : oracle) {
    ASSERT_EQ(up[i].record, e.record) << "at " << i;
    ASSERT_EQ(CompareIndexKeys(e.key.type, up[i].key.bytes, e.key.bytes), 0) << "at " << i;
    ASSERT_EQ(down[oracle.size() - 1 - i].record, e.record) << "at " << i;
    ++i;
  }
}

class BTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TextSettings().database = DatabaseTextSettings{};
    ClearCustomSortTables();
    BuildDefaultSortTables();
  }
};

struct OracleCase {
  const char* name;
  UInt8 type;
  SInt32 capacity;  // 0: the page's own
  int domain;
  int operations;
};

TEST_F(BTreeTest, RandomOperationsMatchTheOracle) {
  const OracleCase cases[] = {
      {"alpha small pages", kFieldAlpha, 3, 60, 3000},
      {"alpha full pages", kFieldAlpha, 0, 400, 6000},
      {"real", kFieldReal, 4, 200, 3000},
      {"date", kFieldDate, 5, 500, 3000},
      {"boolean: two keys, all duplicates", kFieldBoolean, 3, 2, 2000},
      {"integer", kFieldInteger, 0, 3000, 8000},
      {"longint small pages", kFieldLongint, 3, 300, 3000},
      {"longint full pages", kFieldLongint, 0, 100000, 12000},
      {"time", kFieldTime, 6, 100, 3000},
      {"8-byte integer", kFieldInteger64, 7, 1000, 4000},
  };
  for (const OracleCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(1234);
    MemoryPageStore store;
    BTree tree(store, c.type);
    if (c.capacity) tree.SetCapacity(c.capacity);
    Oracle oracle;
    std::vector<OracleEntry> present;
    std::uniform_int_distribution<int> op(0, 99), rec(0, 5000);
    for (int i = 0; i < c.operations; ++i) {
      const int o = op(rng);
      if (o < 60 || present.empty()) {
        OracleEntry e{RandomKey(c.type, rng, c.domain), rec(rng)};
        ASSERT_EQ(tree.Insert(e.key.bytes, e.record), noErr);
        if (oracle.insert(e).second) present.push_back(e);
      } else if (o < 95) {
        std::uniform_int_distribution<size_t> pick(0, present.size() - 1);
        const size_t at = pick(rng);
        const OracleEntry e = present[at];
        present[at] = present.back();
        present.pop_back();
        bool found = false;
        ASSERT_EQ(tree.Remove(e.key.bytes, e.record, &found), noErr);
        ASSERT_TRUE(found);
        oracle.erase(e);
      } else {
        // Removing an absent entry changes nothing.
        OracleEntry e{RandomKey(c.type, rng, c.domain), 6000 + rec(rng)};
        bool found = true;
        ASSERT_EQ(tree.Remove(e.key.bytes, e.record, &found), noErr);
        ASSERT_FALSE(found);
      }
      if (i % 500 == 499) ExpectSame(tree, oracle);
    }
    ExpectSame(tree, oracle);
    // First equal entry and range starts for a spread of probe keys.
    for (int probe = 0; probe < 200; ++probe) {
      const IndexKey k = RandomKey(c.type, rng, c.domain);
      SInt32 found = 0;
      UInt8 stored[kMaxIndexKeyWidth] = {};
      ASSERT_EQ(tree.FindFirst(k.bytes, &found, stored), noErr);
      auto it = oracle.lower_bound(OracleEntry{k, kLowestRecord});
      const bool equal =
          it != oracle.end() && CompareIndexKeys(c.type, it->key.bytes, k.bytes) == 0;
      ASSERT_EQ(found, equal ? it->record : -1);
      if (equal) {
        ASSERT_EQ(std::memcmp(stored, it->key.bytes, size_t(tree.KeyWidth())), 0);
      }
      // Ascending from the probe: the oracle's lower bound onward.
      std::vector<SInt32> got;
      ASSERT_EQ(tree.WalkAscending(k.bytes, kLowestRecord,
                                   [&](const UInt8*, SInt32 r) {
                                     got.push_back(r);
                                     return got.size() < 20;
                                   }),
                noErr);
      std::vector<SInt32> want;
      for (auto j = it; j != oracle.end() && want.size() < 20; ++j) want.push_back(j->record);
      ASSERT_EQ(got, want);
      // Descending from the probe: every entry at or below it.
      got.clear();
      ASSERT_EQ(tree.WalkDescending(k.bytes, kHighestRecord,
                                    [&](const UInt8*, SInt32 r) {
                                      got.push_back(r);
                                      return got.size() < 20;
                                    }),
                noErr);
      want.clear();
      for (auto j = oracle.upper_bound(OracleEntry{k, kHighestRecord});
           j != oracle.begin() && want.size() < 20;) {
        --j;
        want.push_back(j->record);
      }
      ASSERT_EQ(got, want);
    }
    // Emptying the tree frees every page.
    for (const OracleEntry& e : present) ASSERT_EQ(tree.Remove(e.key.bytes, e.record), noErr);
    EXPECT_EQ(tree.Root(), kNoIndexPage);
    EXPECT_EQ(tree.KeyCount(), 0);
    EXPECT_EQ(store.PageCount(), 0);
  }
}

// The shape at the edges of a split, a merge, a borrow and a root shrink,
// with pages of three entries (a page below a quarter full holds none).
TEST_F(BTreeTest, SplitMergeAndRootShrinkAtTheirEdges) {
  struct Step {
    const char* what;
    bool insert;
    SInt32 value;
    SInt32 pages;  // pages in use after the step
    SInt32 height;
  };
  const Step steps[] = {
      {"first key makes the root leaf", true, 10, 1, 1},
      {"", true, 20, 1, 1},
      {"a full root leaf", true, 30, 1, 1},
      {"the fourth key splits the root", true, 40, 3, 2},
      {"", true, 50, 3, 2},
      {"right leaf full", true, 60, 3, 2},
      {"second leaf split", true, 70, 4, 2},
      {"leaf emptied borrows from its sibling", false, 10, 4, 2},
      {"", false, 20, 3, 2},
      {"merge leaves the root with one leaf", false, 30, 3, 2},
      {"", false, 40, 3, 2},
      {"root shrinks to its only child", false, 50, 1, 1},
      {"", false, 60, 1, 1},
      {"last key removed: no page", false, 70, 0, 0},
  };
  MemoryPageStore store;
  BTree tree(store, kFieldLongint);
  tree.SetCapacity(3);
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.insert ? "insert " : "remove ") + std::to_string(s.value) + " " +
                 s.what);
    const IndexKey k = IndexKey::Longint(s.value);
    if (s.insert) {
      ASSERT_EQ(tree.Insert(k.bytes, s.value), noErr);
    } else {
      bool found = false;
      ASSERT_EQ(tree.Remove(k.bytes, s.value, &found), noErr);
      ASSERT_TRUE(found);
    }
    ASSERT_EQ(tree.Check(), noErr);
    EXPECT_EQ(store.PageCount(), s.pages);
    SInt32 height = 0;
    for (SInt32 page = tree.Root(); page != kNoIndexPage; ++height) {
      UInt8* bytes = nullptr;
      ASSERT_EQ(store.PinPage(page, &bytes), noErr);
      page = IndexPageView(bytes, 4).Leftmost();
    }
    EXPECT_EQ(height, s.height);
  }
}

// Entries added in ascending order leave full pages behind (a page split at
// its end keeps all but the last entries), while a tree grown in any other
// order stays sound and answers the same.
TEST_F(BTreeTest, AscendingInsertsLeaveFullPages) {
  struct Case {
    const char* name;
    UInt8 type;
    SInt32 count;
    // The key of the i-th entry added (its record number is i).
    IndexKey (*key)(SInt32 i);
    // Most pages the tree may take: full pages plus a few part-filled ones
    // at the edges; a page halved at every split takes about twice as many.
    SInt32 maxPages;
  };
  const Case cases[] = {
      // 340 longint entries a page: 20,000 need 59 full leaves and a root.
      {"ascending numbers", kFieldLongint, 20000, [](SInt32 i) { return IndexKey::Longint(i * 3); },
       63},
      // 45 alpha entries a page: 3,000 need 67 full leaves and two inner pages.
      {"ascending names", kFieldAlpha, 3000,
       [](SInt32 i) {
         char name[16];
         std::snprintf(name, sizeof name, "n%06d", int(i));
         return IndexKey::Alpha(name);
       },
       72},
      // Equal keys in the order of their record numbers: each new entry ends
      // its key's run. 408 boolean entries a page: 20,000 need 50 pages.
      {"one key, ascending records", kFieldBoolean, 20000,
       [](SInt32) { return IndexKey::Boolean(true); }, 53},
      // The first key's run grows inside the tree: a page that also holds
      // the second key's entries is halved before its end is reached.
      {"two keys, alternating", kFieldBoolean, 20000,
       [](SInt32 i) { return IndexKey::Boolean(i % 2 == 1); }, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPageStore store;
    BTree tree(store, c.type);
    Oracle oracle;
    for (SInt32 i = 0; i < c.count; ++i) {
      const IndexKey k = c.key(i);
      ASSERT_EQ(tree.Insert(k.bytes, i), noErr) << i;
      oracle.insert({k, i});
    }
    ExpectSame(tree, oracle);
    EXPECT_LE(store.PageCount(), c.maxPages);
  }

  // Descending and shuffled orders, whose splits are not at a page's end
  // or only now and then, keep the tree sound.
  for (const bool shuffled : {false, true}) {
    SCOPED_TRACE(shuffled ? "shuffled" : "descending");
    std::vector<SInt32> order(5000);
    for (SInt32 i = 0; i < SInt32(order.size()); ++i) order[size_t(i)] = SInt32(order.size()) - i;
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(11));
    MemoryPageStore store;
    BTree tree(store, kFieldLongint);
    tree.SetCapacity(7);
    Oracle oracle;
    for (SInt32 v : order) {
      const IndexKey k = IndexKey::Longint(v);
      ASSERT_EQ(tree.Insert(k.bytes, v), noErr) << v;
      oracle.insert({k, v});
    }
    ExpectSame(tree, oracle);
  }
}

// An entry of an inner page is replaced by its predecessor; removing keys
// in every order from a three-level tree keeps it sound.
TEST_F(BTreeTest, RemovingInnerEntriesInAnyOrder) {
  for (int order = 0; order < 3; ++order) {
    SCOPED_TRACE(order);
    MemoryPageStore store;
    BTree tree(store, kFieldInteger);
    tree.SetCapacity(3);
    std::vector<SInt16> keys;
    for (SInt16 v = 0; v < 60; ++v) keys.push_back(v);
    for (SInt16 v : keys) ASSERT_EQ(tree.Insert(IndexKey::Integer(v).bytes, v), noErr);
    if (order == 1) std::reverse(keys.begin(), keys.end());
    if (order == 2) std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    // Keys of the root page first, so inner removals happen at every level.
    for (SInt16 v : keys) {
      bool found = false;
      ASSERT_EQ(tree.Remove(IndexKey::Integer(v).bytes, v, &found), noErr);
      ASSERT_TRUE(found);
      ASSERT_EQ(tree.Check(), noErr) << "after removing " << v;
    }
    EXPECT_EQ(store.PageCount(), 0);
  }
}

class VectorSource : public IndexEntrySource {
 public:
  explicit VectorSource(const std::vector<OracleEntry>& entries) : entries_(entries) {}
  OSErr Next(UInt8* key, SInt32* record, bool* more) override {
    *more = at_ < entries_.size();
    if (*more) {
      std::memcpy(key, entries_[at_].key.bytes, kMaxIndexKeyWidth);
      *record = entries_[at_].record;
      ++at_;
    }
    return noErr;
  }

 private:
  const std::vector<OracleEntry>& entries_;
  size_t at_ = 0;
};

TEST_F(BTreeTest, BuildAnswersLikeIncrementalInsertion) {
  struct BuildCase {
    SInt32 count;
    SInt16 fill;
    SInt32 capacity;
  };
  const BuildCase cases[] = {{0, 50, 0},     {1, 50, 0},    {2, 50, 3},     {3, 50, 3},
                             {7, 50, 3},     {40, 100, 3},  {41, 50, 4},    {1000, 50, 0},
                             {5000, 100, 0}, {5000, 10, 0}, {20000, 50, 0}, {777, 0, 5}};
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " keys at fill " + std::to_string(c.fill));
    std::mt19937 rng(c.count);
    Oracle oracle;
    while (SInt32(oracle.size()) < c.count)
      oracle.insert(OracleEntry{RandomKey(kFieldLongint, rng, 2000), SInt32(rng() % 100000)});
    std::vector<OracleEntry> sorted(oracle.begin(), oracle.end());
    MemoryPageStore built, grown;
    BTree a(built, kFieldLongint), b(grown, kFieldLongint);
    if (c.capacity) {
      a.SetCapacity(c.capacity);
      b.SetCapacity(c.capacity);
    }
    VectorSource source(sorted);
    ASSERT_EQ(a.Build(c.count, source, c.fill), noErr);
    for (const OracleEntry& e : sorted) ASSERT_EQ(b.Insert(e.key.bytes, e.record), noErr);
    ExpectSame(a, oracle);
    ExpectSame(b, oracle);
    if (c.fill == 100 && c.count > 100) {
      // Sorted insertion fills its pages too, but never beyond a full build.
      EXPECT_LE(built.PageCount(), grown.PageCount()) << "full pages need no more pages";
    }
    for (int probe = 0; probe < 100; ++probe) {
      const IndexKey k = RandomKey(kFieldLongint, rng, 2000);
      SInt32 ra = 0, rb = 0;
      ASSERT_EQ(a.FindFirst(k.bytes, &ra), noErr);
      ASSERT_EQ(b.FindFirst(k.bytes, &rb), noErr);
      ASSERT_EQ(ra, rb);
    }
    // A built tree takes further changes like any other.
    for (int i = 0; i < 300 && !oracle.empty(); ++i) {
      if (i % 3 == 0) {
        OracleEntry e{RandomKey(kFieldLongint, rng, 2000), SInt32(rng() % 100000)};
        ASSERT_EQ(a.Insert(e.key.bytes, e.record), noErr);
        oracle.insert(e);
      } else {
        auto it = oracle.begin();
        std::advance(it, rng() % oracle.size());
        ASSERT_EQ(a.Remove(it->key.bytes, it->record), noErr);
        oracle.erase(it);
      }
    }
    ExpectSame(a, oracle);
  }
}

TEST_F(BTreeTest, BuildRefusesUnsortedOrShortSourcesAndLeavesNoPage) {
  std::vector<OracleEntry> entries;
  for (SInt32 i = 0; i < 500; ++i) entries.push_back({IndexKey::Longint(i), i});
  struct Case {
    const char* what;
    SInt64 count;
    size_t swapAt;  // entries swapped at this position (0: none)
  };
  const Case cases[] = {{"out of order in a leaf", 500, 3},
                        {"out of order at a separator", 500, 170},
                        {"fewer pairs than announced", 501, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<OracleEntry> e = entries;
    if (c.swapAt) std::swap(e[c.swapAt], e[c.swapAt + 1]);
    MemoryPageStore store;
    BTree tree(store, kFieldLongint);
    tree.SetCapacity(4);
    VectorSource source(e);
    EXPECT_EQ(tree.Build(c.count, source, 50), paramErr);
    EXPECT_EQ(tree.Root(), kNoIndexPage);
    EXPECT_EQ(store.PageCount(), 0);
  }
}

TEST_F(BTreeTest, UniqueInsertRefusesAnEqualKeyOfAnotherRecord) {
  MemoryPageStore store;
  BTree tree(store, kFieldAlpha);
  ASSERT_EQ(tree.Insert(IndexKey::Alpha("Smith").bytes, 4, true), noErr);
  EXPECT_EQ(tree.Insert(IndexKey::Alpha("SMITH").bytes, 5, true), kErrDuplicateKey);
  EXPECT_EQ(tree.Insert(IndexKey::Alpha("Smith").bytes, 4, true), noErr) << "the same entry again";
  EXPECT_EQ(tree.Insert(IndexKey::Alpha("Smithson").bytes, 5, true), noErr);
  EXPECT_EQ(tree.KeyCount(), 2);
}

TEST_F(BTreeTest, AlphaKeysFollowTheSortOrder) {
  MemoryPageStore store;
  BTree tree(store, kFieldAlpha);
  tree.SetCapacity(3);
  const char* words[] = {"beta", "Alpha", "ALPHA", "a@", "alpha", "ab", "a", "Beta", "@", "b"};
  SInt32 record = 100;
  for (const char* w : words) ASSERT_EQ(tree.Insert(IndexKey::Alpha(w).bytes, record--), noErr);
  ASSERT_EQ(tree.Check(), noErr);
  // Case-insensitive equality: the first equal entry has the lowest record,
  // and its stored key comes back as stored.
  SInt32 found = 0;
  UInt8 stored[kMaxIndexKeyWidth] = {};
  ASSERT_EQ(tree.FindFirst(IndexKey::Alpha("aLpHa").bytes, &found, stored), noErr);
  EXPECT_EQ(found, 96);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored + 1), stored[0]), "alpha");
  // The at sign of a stored key is a character, never a wildcard: "a@"
  // equals neither "a" nor "ab".
  ASSERT_EQ(tree.FindFirst(IndexKey::Alpha("a@").bytes, &found), noErr);
  EXPECT_EQ(found, 97);
  ASSERT_EQ(tree.FindFirst(IndexKey::Alpha("ac").bytes, &found), noErr);
  EXPECT_EQ(found, -1);
  // Keys longer than 80 characters are cut.
  const std::string longText(100, 'x');
  const IndexKey longKey = IndexKey::Alpha(longText);
  EXPECT_EQ(longKey.bytes[0], 80);
}

TEST_F(BTreeTest, CheckFindsDamagedPages) {
  struct Damage {
    const char* what;
    void (*apply)(UInt8* root, UInt8* leaf);
    OSErr expected;
  };
  const Damage damages[] = {
      {"keys out of order in a leaf",
       [](UInt8*, UInt8* leaf) {
         IndexPageView v(leaf, 4);
         platform::WriteBE32(v.Key(0), 999999);
       },
       kErrDamagedIndex},
      {"used-bytes word that does not match the count",
       [](UInt8*, UInt8* leaf) { platform::WriteBE16(leaf, 3); }, kErrDamagedIndexPage},
      {"count beyond a page", [](UInt8*, UInt8* leaf) { platform::WriteBE16(leaf + 2, 1000); },
       kErrDamagedIndexPage},
      {"child outside the index",
       [](UInt8* root, UInt8*) { IndexPageView(root, 4).SetLeftmost(4000); },
       kErrIndexPageOutOfRange},
      {"a child reached twice",
       [](UInt8* root, UInt8*) {
         IndexPageView v(root, 4);
         platform::WriteBE32(v.Entry(0), UInt32(v.Leftmost()));
       },
       kErrDamagedIndex},
      {"a leaf entry with a child",
       [](UInt8*, UInt8* leaf) { platform::WriteBE32(IndexPageView(leaf, 4).Entry(0), 0); },
       kErrDamagedIndex},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    MemoryPageStore store;
    BTree tree(store, kFieldLongint);
    tree.SetCapacity(4);
    for (SInt32 i = 0; i < 40; ++i) ASSERT_EQ(tree.Insert(IndexKey::Longint(i).bytes, i), noErr);
    ASSERT_EQ(tree.Check(), noErr);
    UInt8 *root = nullptr, *leaf = nullptr;
    ASSERT_EQ(store.PinPage(tree.Root(), &root), noErr);
    SInt32 page = tree.Root();
    while (!IndexPageView(leaf ? leaf : root, 4).IsLeaf() || !leaf) {
      UInt8* bytes = nullptr;
      ASSERT_EQ(store.PinPage(page, &bytes), noErr);
      leaf = bytes;
      if (IndexPageView(bytes, 4).IsLeaf()) break;
      page = IndexPageView(bytes, 4).Leftmost();
    }
    d.apply(root, leaf);
    EXPECT_EQ(tree.Check(), d.expected);
  }
}

// Every call that reads pages meets a damaged head with an error before it
// reads past the page or changes a byte: the damage sits on the path of key
// 0 (the root, the inner page under it, the leftmost leaf), so each call
// must pass through it.
TEST_F(BTreeTest, DamagedPageHeadsAnswerAnErrorOnEveryPath) {
  constexpr SInt32 kWidth = 4;
  constexpr SInt32 kPageCapacity = IndexPageCapacity(kWidth);
  struct Damage {
    const char* what;
    void (*apply)(UInt8* page);
    OSErr expected;
  };
  const Damage damages[] = {
      {"count -1", [](UInt8* b) { platform::WriteBE16(b + 2, 0xFFFF); }, kErrDamagedIndexPage},
      {"count -1 with a word to match",
       [](UInt8* b) {
         platform::WriteBE16(b + 2, 0xFFFF);
         platform::WriteBE16(b, UInt16(-(kWidth + 4)));
       },
       kErrDamagedIndexPage},
      {"count one over capacity",
       [](UInt8* b) { IndexPageView(b, kWidth).SetCount(kPageCapacity + 1); },
       kErrDamagedIndexPage},
      {"count 2000", [](UInt8* b) { IndexPageView(b, kWidth).SetCount(2000); },
       kErrDamagedIndexPage},
      {"count 0x7FFF", [](UInt8* b) { platform::WriteBE16(b + 2, 0x7FFF); }, kErrDamagedIndexPage},
      {"used-bytes word one entry short",
       [](UInt8* b) {
         IndexPageView v(b, kWidth);
         platform::WriteBE16(b, UInt16((v.Count() - 1) * (kWidth + 4)));
       },
       kErrDamagedIndexPage},
      {"used-bytes word of a wider key",
       [](UInt8* b) {
         IndexPageView v(b, kWidth);
         platform::WriteBE16(b, UInt16(v.Count() * (kWidth + 8)));
       },
       kErrDamagedIndexPage},
      {"leftmost child outside the file",
       [](UInt8* b) { IndexPageView(b, kWidth).SetLeftmost(4000); }, kErrIndexPageOutOfRange},
      {"leftmost child negative", [](UInt8* b) { IndexPageView(b, kWidth).SetLeftmost(-7); },
       kErrIndexPageOutOfRange},
      {"last right child outside the file",
       [](UInt8* b) {
         IndexPageView v(b, kWidth);
         if (v.IsLeaf())
           v.SetLeftmost(0);  // a leaf read as an inner page: its -1 children
         else
           v.SetChild(v.Count(), 0x7FFFFFFF);
       },
       kErrIndexPageOutOfRange},
  };
  struct Call {
    const char* what;
    OSErr (*run)(BTree& tree);
  };
  const Call calls[] = {
      {"insert", [](BTree& t) { return t.Insert(IndexKey::Longint(0).bytes, 5000); }},
      {"unique insert", [](BTree& t) { return t.Insert(IndexKey::Longint(0).bytes, 5000, true); }},
      {"remove",
       [](BTree& t) {
         bool found = false;
         return t.Remove(IndexKey::Longint(0).bytes, 0, &found);
       }},
      {"find",
       [](BTree& t) {
         SInt32 record = 0;
         return t.FindFirst(IndexKey::Longint(0).bytes, &record);
       }},
      {"ascending walk",
       [](BTree& t) {
         return t.WalkAscending(nullptr, 0, [](const UInt8*, SInt32) { return true; });
       }},
      {"descending walk",
       [](BTree& t) {
         return t.WalkDescending(nullptr, 0, [](const UInt8*, SInt32) { return true; });
       }},
      {"check", [](BTree& t) { return t.Check(); }},
      {"clear", [](BTree& t) { return t.Clear(); }},
  };
  // One case: a fresh tree, the damage at the level, the call.
  auto runCase = [&](int level, const Damage& d, const Call& c) {
    MemoryPageStore store;
    BTree tree(store, kFieldLongint);
    tree.SetCapacity(4);
    for (SInt32 i = 0; i < 60; ++i) ASSERT_EQ(tree.Insert(IndexKey::Longint(i).bytes, i), noErr);
    ASSERT_EQ(tree.Check(), noErr);
    // The page on the path of key 0: the root, the page under it, the leaf.
    SInt32 page = tree.Root();
    UInt8* bytes = nullptr;
    for (int l = 0;; ++l) {
      ASSERT_EQ(store.PinPage(page, &bytes), noErr);
      const bool leaf = IndexPageView(bytes, kWidth).IsLeaf();
      if (level < 2 ? l == level : leaf) break;
      ASSERT_FALSE(leaf) << "the tree is too shallow";
      page = IndexPageView(bytes, kWidth).Leftmost();
    }
    d.apply(bytes);
    SInt32 limit = 0;
    ASSERT_EQ(store.PageLimit(&limit), noErr);
    std::vector<std::vector<UInt8>> before;
    for (SInt32 pg = 0; pg < limit; ++pg) {
      UInt8* b = nullptr;
      ASSERT_EQ(store.PinPage(pg, &b), noErr);
      before.emplace_back(b, b + kIndexPageSize);
    }
    const SInt32 root = tree.Root(), keys = tree.KeyCount();
    EXPECT_EQ(c.run(tree), d.expected);
    EXPECT_EQ(tree.Root(), root);
    EXPECT_EQ(tree.KeyCount(), keys);
    ASSERT_EQ(store.PageCount(), limit) << "a page was freed";
    for (SInt32 pg = 0; pg < limit; ++pg) {
      UInt8* b = nullptr;
      ASSERT_EQ(store.PinPage(pg, &b), noErr);
      EXPECT_EQ(std::memcmp(b, before[size_t(pg)].data(), kIndexPageSize), 0) << "page " << pg;
    }
  };
  for (int level = 0; level < 3; ++level) {
    for (const Damage& d : damages) {
      for (const Call& c : calls) {
        SCOPED_TRACE(std::string(d.what) + " on page level " + std::to_string(level) + ", " +
                     c.what);
        runCase(level, d, c);
      }
    }
  }
}

}  // namespace
