/*
 * Checks the sorter against a plain stable sort over the same random keys, in memory and through
 * run files. RandomKey supplies values with many ties and Reference computes the expected order,
 * while memory limits and column lists choose the path taken. Further tests cover cut text, a
 * failing file write and an unusable folder. The limit, work folder and sort order are
 * program-wide settings, so the limit is put back after each test and the sort order once its loop
 * ends.
 */
#include "engine/index/sort/RecordSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "framework/system/DatabaseTextSettings.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"
#include "platform/Files.h"

namespace {

// Keys with many repeats, so stability and every level are exercised.
FieldKey RandomKey(UInt8 type, std::mt19937& rng) {
  FieldKey k;
  k.type = type;
  switch (type) {
    case kFieldAlpha:
    case kFieldText: {
      static const char* const words[] = {"apple", "Apple", "APPLE", "banana", "b",  "",
                                          "Émile", "emile", "zebra", "Zèbre",  "ab", "abc"};
      const char* w = words[rng() % 12];
      // Counts bytes, so an accented letter takes two. The loop below replaces its lead byte and
      // leaves the second as a character of its own.
      k.text[0] = UInt8(std::strlen(w));
      std::memcpy(k.text + 1, w, k.text[0]);
      // Mac Roman for the accented words.
      for (int i = 1; i <= k.text[0]; ++i)
        if (k.text[i] == 0xC3) k.text[i] = 0x83;
      break;
    }
    case kFieldReal: {
      // NaN and values of both signs exercise the integer form the sorter gives to a leading real.
      static const double reals[] = {-1.5, 0.0, 2.25, 1e300, -1e-300, NAN, 7.0};
      k.real = reals[rng() % 7];
      break;
    }
    case kFieldDate:
      // 1990 to 1992 sits above bit 32, 1 or 2 above bit 16 and 0 to 2 below, so comparing the
      // numbers compares the parts in that order.
      k.number = (SInt64(1990 + rng() % 3) << 32) | (SInt64(1 + rng() % 2) << 16) | (rng() % 3);
      break;
    case kFieldBoolean: k.number = rng() % 2; break;
    default: k.number = SInt64(rng() % 9) - 4; break;
  }
  return k;
}

struct Item {
  std::vector<FieldKey> keys;
  SInt32 record;
};

// Takes the items by value, so the caller's adding order survives. Whole keys are compared without
// cutting to textLength, which agrees with the sorter only because no word is longer than the 10
// characters the shortest column keeps.
std::vector<SInt32> Reference(std::vector<Item> items, const std::vector<SortColumn>& columns) {
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    for (size_t i = 0; i < columns.size(); ++i) {
      SInt32 r = CompareFieldKeys(a.keys[i], b.keys[i]);
      if (r) return columns[i].descending ? r > 0 : r < 0;
    }
    return false;
  });
  std::vector<SInt32> out;
  for (const Item& it : items) out.push_back(it.record);
  return out;
}

class RecordSorterTest : public FileTestFolder {
 protected:
  void SetUp() override {
    FileTestFolder::SetUp();
    FSRef folder;
    ASSERT_EQ(FSMakeRefFromColonPath(Colon(""), &folder), noErr);
    SetSortWorkFolder(folder);
  }
  void TearDown() override {
    SetSortMemoryLimit(SInt64(128) << 20);
    FileTestFolder::TearDown();
  }
  SInt32 FilesInFolder() {
    SInt32 n = 0;
    for (auto& e : std::filesystem::directory_iterator(Posix(""))) n += e.is_regular_file();
    return n;
  }
};

struct SortCase {
  const char* name;
  std::vector<SortColumn> columns;
  SInt32 records;
  SInt64 memoryLimit;  // small limits force run files
};

TEST_F(RecordSorterTest, MultiLevelSortEqualsStableSort) {
  // Texts are sorted by their key bytes, or by the collation call under an
  // order that has no byte form (the German order expands the sharp s).
  for (SInt16 order : {SInt16(0), SInt16(130)}) {
    SCOPED_TRACE(order);
    TextSettings().database.sortOrderCode = order;
    ASSERT_EQ(TextKeysHaveByteForm(), order == 0);
    const SortCase cases[] = {
        {"one longint", {{kFieldLongint, false}}, 500, 1 << 30},
        {"alpha descending", {{kFieldAlpha, true, 10}}, 500, 1 << 30},
        {"alpha then real", {{kFieldAlpha, false, 10}, {kFieldReal, true}}, 800, 1 << 30},
        {"date, boolean, integer",
         {{kFieldDate, true}, {kFieldBoolean, false}, {kFieldInteger, true}},
         800,
         1 << 30},
        {"text then time", {{kFieldText, false}, {kFieldTime, false}}, 600, 1 << 30},
        {"spilled two levels", {{kFieldAlpha, false, 10}, {kFieldLongint, true}}, 3000, 4000},
        {"spilled one run per entry", {{kFieldInteger64, false}}, 50, 1},
        {"spilled, no levels keeps order", {}, 100, 64},
    };
    for (const SortCase& c : cases) {
      SCOPED_TRACE(c.name);
      // The spilled two-level case has entries of 11 + 8 + 4 = 23 bytes, so a run is written at
      // the 174th entry (4002 bytes). Its 3000 records give 17 runs while adding, and Finish
      // spills the last 42. Without levels an entry is 4 bytes and a run holds 16.
      SetSortMemoryLimit(c.memoryLimit);
      // The same seed in each case makes a failure repeatable by itself.
      std::mt19937 rng(42);
      std::vector<Item> items;
      RecordSorter sorter(c.columns);
      for (SInt32 i = 0; i < c.records; ++i) {
        Item it;
        for (const SortColumn& col : c.columns) it.keys.push_back(RandomKey(col.type, rng));
        // Record numbers not in adding order, so the result shows the order kept.
        it.record = SInt32((i * 7919) % 100003);
        ASSERT_EQ(sorter.Add(it.record, it.keys.data()), noErr);
        items.push_back(it);
      }
      if (c.memoryLimit < 1 << 20) {
        EXPECT_GT(sorter.RunCount(), 0);
      }
      std::vector<SInt32> got;
      ASSERT_EQ(sorter.Finish(&got), noErr);
      EXPECT_EQ(got, Reference(items, c.columns));
    }
  }
  TextSettings().database.sortOrderCode = 0;
  EXPECT_EQ(FilesInFolder(), 0) << "run files are deleted";
}

TEST_F(RecordSorterTest, AlphaLevelKeepsOnlyItsDeclaredLength) {
  // Two texts equal in their first 3 characters sort as equal keys of a
  // 3-character level: the order they were added in stands.
  RecordSorter sorter({{kFieldAlpha, false, 3}});
  FieldKey a, b;
  a.type = b.type = kFieldAlpha;
  // Six bytes are the length byte 5 and the five characters.
  std::memcpy(a.text, "\5abcZZ", 6);
  std::memcpy(b.text, "\5abcAA", 6);
  ASSERT_EQ(sorter.Add(1, &a), noErr);
  ASSERT_EQ(sorter.Add(2, &b), noErr);
  std::vector<SInt32> got;
  ASSERT_EQ(sorter.Finish(&got), noErr);
  // Comparing the full texts would put abcAA, record 2, first.
  EXPECT_EQ(got, (std::vector<SInt32>{1, 2}));
}

TEST_F(RecordSorterTest, RunFileFailureIsReportedAndLeavesNoFile) {
  // A one-longint entry takes 12 bytes, so the 17th reaches the limit with 204 bytes and causes
  // the first spill.
  SetSortMemoryLimit(200);
  std::mt19937 rng(1);
  {
    RecordSorter sorter({{kFieldLongint, false}});
    platform::sim::FailFileIOAfter(1, 1000);
    OSErr err = noErr;
    for (SInt32 i = 0; i < 100 && !err; ++i) {
      FieldKey k = RandomKey(kFieldLongint, rng);
      err = sorter.Add(i, &k);
    }
    EXPECT_EQ(err, ioErr);
    platform::sim::ResetFileHooks();
    std::vector<SInt32> got;
    // The error kept from Add is answered again and the list is left empty, so a caller cannot
    // mistake a partial order for a result.
    EXPECT_EQ(sorter.Finish(&got), ioErr);
    EXPECT_TRUE(got.empty());
  }
  // Counted after the inner block, because it is the sorter's destructor that closes and deletes
  // the run file.
  EXPECT_EQ(FilesInFolder(), 0);
}

TEST_F(RecordSorterTest, UnwritableFolderIsReported) {
  FSRef missing;
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("absent:deeper"), &missing), noErr);
  SetSortWorkFolder(missing);
  // Makes the very first Add write a run, so the folder error shows there and not in Finish.
  SetSortMemoryLimit(1);
  RecordSorter sorter({{kFieldLongint, false}});
  FieldKey k;
  k.type = kFieldLongint;
  EXPECT_NE(sorter.Add(1, &k), noErr);
}

}  // namespace
