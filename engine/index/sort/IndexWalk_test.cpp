/*
 * Tests the index walks on a table of keyed records, and the conversion of keys to the index form
 * and back. The walks are checked against an order computed by sorting, then again with a record
 * saved from inside a yield. The last test leaves the field without an index, which also shows the
 * answer in that case.
 */
#include "engine/index/sort/IndexWalk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/RecordStore.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/sort/KeyTableTestSupport.h"

using namespace keytest;

namespace {

class IndexWalkTest : public KeyTableTest {
 protected:
  void TearDown() override {
    engine_base::ResetForTests();
    KeyTableTest::TearDown();
  }
};

// Walks longer than one batch go on from where they were after each yield,
// also when another process changed the index meanwhile.
TEST_F(IndexWalkTest, LongWalksResumeAfterTheirYields) {
  IndexField(kCount);
  std::vector<SInt32> records = Fill(4500);
  std::vector<std::pair<SInt32, SInt32>> expected;  // (Count, record)
  for (SInt32 r : records) expected.push_back({ValueOf(r, kCount).longValue, r});
  UnloadCurrentRecord(table_);
  // Pairs sort by key and then by record, the order of the index. The descending walk must
  // therefore give the exact reverse, also among records with equal keys.
  std::sort(expected.begin(), expected.end());

  for (bool ascending : {true, false}) {
    SCOPED_TRACE(ascending);
    std::vector<std::pair<SInt32, SInt32>> got;
    ASSERT_EQ(WalkFieldIndex(table_, kCount, ascending, nullptr,
                             [&](const FieldKey& k, SInt32 r) {
                               got.push_back({SInt32(k.number), r});
                               return true;
                             }),
              noErr);
    std::vector<std::pair<SInt32, SInt32>> want = expected;
    if (!ascending) std::reverse(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }

  // During the walk's first yield another record with the largest key is
  // saved: nothing is seen twice and the new record is seen, last.
  static SInt16 table = 0;
  static bool done = false;
  static SInt32 added = -1;
  // The hook is a lambda without captures, so it shares its data with the test through statics.
  // They are set again here because a static's initializer runs only once in the process.
  table = table_;
  done = false;
  YieldHooks().yieldIfSliceExpired = [] {
    if (done) return;
    // Set before the save, so that a yield during it would return at once instead of adding a
    // second record.
    done = true;
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, table), noErr);
    FieldValue v;
    v.longValue = 1000;
    EXPECT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(table),
                                  *GetTableState(table)->record, kCount, v),
              noErr);
    EXPECT_EQ(SaveNewRecord(table), noErr);
    added = GetTableState(table)->currentRecord;
    UnloadCurrentRecord(table);
  };
  YieldHooks().delayTicks = nullptr;
  std::vector<SInt32> seen;
  ASSERT_EQ(WalkFieldIndex(table_, kCount, true, nullptr,
                           [&](const FieldKey&, SInt32 r) {
                             seen.push_back(r);
                             return true;
                           }),
            noErr);
  // Shows that the walk really yielded; without that, the checks below would prove nothing about
  // resuming.
  EXPECT_TRUE(done);
  EXPECT_EQ(seen.size(), records.size() + 1);
  std::vector<SInt32> unique = seen;
  std::sort(unique.begin(), unique.end());
  EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "nothing twice";
  // The new key lies beyond the point where the walk resumes, so its record must come at the very
  // end.
  EXPECT_EQ(seen.back(), added);
}

TEST_F(IndexWalkTest, KeysMeetTheIndexForm) {
  // Every key type converts to the index's form and back unchanged.
  FieldKey keys[8];
  keys[0].type = kFieldAlpha;
  // Six bytes: the length 5, then five characters, one of them outside ASCII.
  std::memcpy(keys[0].text, "\5H\x83llo", 6);
  keys[1].type = kFieldReal;
  // The index form is an 80-bit extended, which holds every double exactly, so equality can be
  // expected after the round trip.
  keys[1].real = -1234.5e-7;
  keys[2].type = kFieldDate;
  keys[2].number = (SInt64(2024) << 32) | (SInt64(2) << 16) | 29;
  keys[3].type = kFieldBoolean;
  keys[3].number = 1;
  keys[4].type = kFieldInteger;
  // The smallest 16-bit value: without sign extension on the way back it would read as 32768.
  keys[4].number = -32768;
  keys[5].type = kFieldLongint;
  keys[5].number = -2147483647 - 1;
  keys[6].type = kFieldTime;
  keys[6].number = 86399;
  keys[7].type = kFieldInteger64;
  keys[7].number = -(SInt64(1) << 62);
  for (const FieldKey& k : keys) {
    SCOPED_TRACE(int(k.type));
    IndexKey ik;
    ASSERT_TRUE(IndexKeyFromFieldKey(k, &ik));
    FieldKey back;
    FieldKeyFromIndexKey(k.type, ik.bytes, &back);
    EXPECT_EQ(CompareFieldKeys(back, k), 0);
    // Compared byte by byte as well, because the key comparison takes texts that differ only by
    // case or marks as equal. For the other types this compares just the zero length byte.
    EXPECT_EQ(std::memcmp(back.text, k.text, size_t(k.text[0]) + 1), 0);
  }
  FieldKey text;
  text.type = kFieldText;
  IndexKey ik;
  EXPECT_FALSE(IndexKeyFromFieldKey(text, &ik));
  // Nothing in this test indexes the field, so the walk must report an error rather than succeed
  // with no entries.
  EXPECT_EQ(UsableFieldIndex(table_, kCount), -1) << "no index yet";
  EXPECT_EQ(
      WalkFieldIndex(table_, kCount, true, nullptr, [](const FieldKey&, SInt32) { return true; }),
      kErrNoUsableIndex);
}

}  // namespace
