/*
 * Checks that an overlay gives merged lookups over a shared tree, and that Apply brings its
 * entries into that tree. The fixture fills the tree with keys 10 to 60 for records 1 to 6; each
 * test fills an overlay with Add and Remove, then compares walks with literal (key, record) pairs.
 * Records made inside the transaction are numbered from kT up, which is how they are told apart
 * from shared ones when they are renumbered.
 */
#include "engine/index/btree/IndexOverlay.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/FieldDescriptor.h"

namespace {

using Pairs = std::vector<std::pair<SInt32, SInt32>>;  // (key, record)

// Starting at kLowestRecord puts the start before every record that has the key low, so entries
// equal to low are included.
Pairs Merged(const IndexOverlay& o, const BTree& shared, const UInt8* low = nullptr) {
  Pairs out;
  EXPECT_EQ(o.WalkAscending(shared, low, kLowestRecord,
                            [&](const UInt8* k, SInt32 r) {
                              out.push_back({SInt32(platform::ReadBE32(k)), r});
                              return true;
                            }),
            noErr);
  return out;
}

Pairs Shared(const BTree& t) {
  Pairs out;
  EXPECT_EQ(t.WalkAscending(nullptr, 0,
                            [&](const UInt8* k, SInt32 r) {
                              out.push_back({SInt32(platform::ReadBE32(k)), r});
                              return true;
                            }),
            noErr);
  return out;
}

constexpr SInt32 kT = kFirstTransactionRecord;

class IndexOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_.SetCapacity(3);
    for (SInt32 r = 1; r <= 6; ++r) ASSERT_EQ(shared_.Insert(K(r * 10), r), noErr);
  }
  // The pointer leads into one static key that the next call overwrites, so a result must be used
  // before K is called again.
  static const UInt8* K(SInt32 v) {
    static IndexKey k;
    k = IndexKey::Longint(v);
    return k.bytes;
  }
  // Declared before shared_, which takes a reference to it: members are built in this order and
  // destroyed in reverse.
  MemoryPageStore store_;
  BTree shared_{store_, kFieldLongint};
};

TEST_F(IndexOverlayTest, LookupsMergeAddedAndHideChangedEntries) {
  IndexOverlay o(kFieldLongint);
  o.Add(K(25), kT + 0);  // a record created in the transaction
  o.Remove(K(30), 3);    // record 3 changed from 30 ...
  o.Add(K(65), 3);       // ... to 65
  o.Remove(K(10), 1);    // record 1 deleted
  // Key 40 is now held by records 4 and kT + 1. Ties go by record number, so 4 comes first in the
  // walk and is what FindFirst gives.
  o.Add(K(40), kT + 1);  // a duplicate of a shared key
  EXPECT_EQ(Merged(o, shared_),
            (Pairs{{20, 2}, {25, kT}, {40, 4}, {40, kT + 1}, {50, 5}, {60, 6}, {65, 3}}));
  EXPECT_EQ(Merged(o, shared_, K(41)), (Pairs{{50, 5}, {60, 6}, {65, 3}}));
  struct Find {
    SInt32 key, want;
  };
  for (const Find& f : {Find{10, -1}, Find{25, kT}, Find{30, -1}, Find{40, 4}, Find{65, 3}}) {
    SInt32 record = 0;
    ASSERT_EQ(o.FindFirst(shared_, K(f.key), &record), noErr);
    EXPECT_EQ(record, f.want) << f.key;
  }
  // The shared tree itself is untouched until validation.
  EXPECT_EQ(Shared(shared_).size(), 6u);
  // An entry added and removed again inside the transaction leaves no trace.
  o.Remove(K(25), kT + 0);
  // Key 10 of record 1 was hidden above; adding it back must put it at the front of the merged
  // walk again.
  o.Add(K(10), 1);
  EXPECT_EQ(Merged(o, shared_).front(), (std::pair<SInt32, SInt32>{10, 1}));
}

TEST_F(IndexOverlayTest, ValidationAppliesTheOverlayWithFinalNumbers) {
  IndexOverlay o(kFieldLongint);
  o.Add(K(25), kT + 0);
  o.Remove(K(30), 3);
  o.Add(K(65), 3);
  // The mapping turns kT into 100 and leaves record 3, which is below kT, as it is; so 25 lands in
  // the tree with record 100 and 65 with 3.
  ASSERT_EQ(o.Apply(shared_, false, [](SInt32 r) { return r >= kT ? r - kT + 100 : r; }), noErr);
  ASSERT_EQ(shared_.Check(), noErr);
  EXPECT_EQ(Shared(shared_),
            (Pairs{{10, 1}, {20, 2}, {25, 100}, {40, 4}, {50, 5}, {60, 6}, {65, 3}}));
}

TEST_F(IndexOverlayTest, AUniqueClashRefusesValidationBeforeAnyChange) {
  struct Case {
    const char* what;
    void (*fill)(IndexOverlay&);
    OSErr want;
  };
  const Case cases[] = {
      {"a key another record holds", [](IndexOverlay& o) { o.Add(K(20), kT); }, kErrDuplicateKey},
      {"two new records with one key",
       [](IndexOverlay& o) {
         // Key 99 is not in the tree, so this clash lies between two entries of the overlay
         // itself.
         o.Add(K(99), kT);
         o.Add(K(99), kT + 1);
       },
       kErrDuplicateKey},
      {"a key freed by the same transaction",
       [](IndexOverlay& o) {
         // Record 2 gives up key 20 in the overlay, so the new holder clashes with nobody.
         o.Remove(K(20), 2);
         o.Add(K(20), kT);
       },
       noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own tree, since an Apply that succeeds changes it for good.
    MemoryPageStore store;
    BTree tree(store, kFieldLongint);
    for (SInt32 r = 1; r <= 6; ++r) ASSERT_EQ(tree.Insert(K(r * 10), r), noErr);
    IndexOverlay o(kFieldLongint);
    c.fill(o);
    const Pairs before = Shared(tree);
    EXPECT_EQ(o.Apply(tree, true), c.want);
    if (c.want != noErr) {
      EXPECT_EQ(Shared(tree), before);
    }
  }
}

}  // namespace
