/*
 * Checks the item lists through their public calls, comparing starts, lengths and contents after
 * adding, inserting, replacing and removing. Small helpers read the items back through GetItemPtr,
 * so the layout can be tested without reaching the protected offsets. Allocation failures are
 * armed just before the call under test, to show that the list is unchanged afterwards. A subclass
 * with its own byte order exercises sorted insertion, and VFIIndString the reuse of freed indexes.
 */
#include "framework/core/VIndList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "platform/Memory.h"

namespace {

using VIndListTest = FrameworkTest;

void AddAll(VIndList& list, std::initializer_list<const char*> items) {
  for (const char* item : items) list.Add(item, SInt32(std::strlen(item)));
}

// Copies the bytes at once, because the pointer may go stale when the list next allocates.
std::string Item(const VIndList& list, SInt32 index) {
  SInt32 length = -1;
  const void* p = list.GetItemPtr(index, &length);
  return std::string(static_cast<const char*>(p), length);
}

// Works out the offsets as distances from item 0, whose start is 0. The caller passes the number
// of entries, which must be at least as many as it wants compared.
std::vector<SInt32> Starts(const VIndList& list, SInt32 entries) {
  std::vector<SInt32> starts;
  for (SInt32 i = 0; i < entries; ++i) {
    SInt32 length;
    starts.push_back(SInt32(static_cast<const char*>(list.GetItemPtr(i, &length)) -
                            static_cast<const char*>(list.GetItemPtr(0, &length))));
  }
  return starts;
}

TEST_F(VIndListTest, ItemsLieBackToBack) {
  VIndList list(10, 256, 0);
  AddAll(list, {"ab", "", "cde"});
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetDataSize(), 5);
  // The empty item takes no bytes, so it shares start 2 with the item after it.
  EXPECT_EQ(Starts(list, 3), (std::vector<SInt32>{0, 2, 2}));
  EXPECT_EQ(Item(list, 1), "");
  EXPECT_EQ(Item(list, 2), "cde");

  // Zero-filled because GetItem adds no terminator, and the buffer is read as a C string below.
  char out[8] = {};
  SInt32 length = -1;
  list.GetItem(2, out, 2, &length);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(std::string(out), "cd");
  length = -1;
  list.GetItem(3, out, 8, &length);  // out of range: nothing stored
  EXPECT_EQ(length, -1);
}

TEST_F(VIndListTest, InsertRemoveAndReplace) {
  VIndList list(10, 256, 0);
  AddAll(list, {"ab", "cde"});
  EXPECT_TRUE(list.InsertAt("x", 1, 1));
  EXPECT_EQ(Starts(list, 3), (std::vector<SInt32>{0, 2, 3}));
  EXPECT_EQ(Item(list, 1), "x");
  EXPECT_FALSE(list.InsertAt("y", 5, 1));
  EXPECT_FALSE(list.InsertAt("y", -1, 1));

  list.RemoveRange(1, 3);  // past the end: refused, not clipped
  EXPECT_EQ(list.GetCount(), 3);
  // This range reaches the last item, so its end comes from the data size; only the 2 bytes of
  // "ab" remain.
  list.RemoveRange(1, 2);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetDataSize(), 2);
  EXPECT_EQ(Item(list, 0), "ab");

  AddAll(list, {"x", "cde"});
  list.RemoveAt(0);
  EXPECT_EQ(Item(list, 0), "x");
  EXPECT_EQ(Item(list, 1), "cde");
  // The starts were 0, 2, 3; dropping the 2 bytes of "ab" leaves 0 and 1.
  EXPECT_EQ(Starts(list, 2), (std::vector<SInt32>{0, 1}));
  list.RemoveAt(1);  // the last one
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetDataSize(), 1);

  VIndList set(10, 256, 0);
  AddAll(set, {"ab", "cde"});
  EXPECT_TRUE(set.SetItem(0, "12345", 5));
  EXPECT_EQ(Starts(set, 2), (std::vector<SInt32>{0, 5}));
  // 5 new bytes plus the 3 of "cde"; shrinking the last item to 1 byte below makes it 6.
  EXPECT_EQ(set.GetDataSize(), 8);
  EXPECT_EQ(Item(set, 1), "cde");
  EXPECT_TRUE(set.SetItem(1, "z", 1));
  EXPECT_EQ(set.GetDataSize(), 6);
}

TEST_F(VIndListTest, FailedGrowthLeavesTheListAsItWas) {
  // Growth steps of 1 leave little spare room, so the calls below have to ask for memory.
  VIndList list(1, 1, 0);
  AddAll(list, {"ab", "cde"});
  platform::sim::SetMoveOnResize(true);  // every growth is a new request
  platform::sim::FailAllocationAfter(1);
  // Append stores the bytes before the offset, so refusing the first request stops it before
  // anything has changed.
  EXPECT_EQ(list.Append("zz", 2), -1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetDataSize(), 5);
  platform::sim::FailAllocationAfter(1);
  // SetItem asks for the 4 extra bytes before it deletes the old ones, which is why "ab" survives.
  EXPECT_FALSE(list.SetItem(0, "longer", 6));
  EXPECT_EQ(Item(list, 0), "ab");
  EXPECT_EQ(Item(list, 1), "cde");
  platform::sim::FailAllocationAfter(2);  // the offset goes in, the bytes do not
  // InsertAt has to take the new offset out again; otherwise the count would be 3.
  EXPECT_FALSE(list.InsertAt("qqqqqqqqqq", 1, 10));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(Item(list, 1), "cde");
}

// A sorted list ordered by the items' bytes.
class ByteOrderedList : public VIndList {
 public:
  ByteOrderedList() : VIndList(10, 256, kSorted) {}
  // Compares the common length first and then puts the shorter item in front, so "ab" comes before
  // "abc". It replaces the base class's order by address.
  SInt32 Compare(const void* a, SInt32 la, const void* b, SInt32 lb) const override {
    const int c = std::memcmp(a, b, size_t(std::min(la, lb)));
    return c != 0 ? (c < 0 ? -1 : 1) : (la < lb ? -1 : la > lb ? 1 : 0);
  }
};

TEST_F(VIndListTest, SortedListsInsertInOrder) {
  ByteOrderedList list;
  EXPECT_EQ(list.Add("m", 1), 0);
  // "c" goes in front of "m", so an index handed out earlier does not stay with its item in a
  // sorted list.
  EXPECT_EQ(list.Add("c", 1), 0);
  EXPECT_EQ(list.Add("x", 1), 2);
  EXPECT_EQ(list.Add("d", 1), 1);
  EXPECT_EQ(Item(list, 0) + Item(list, 1) + Item(list, 2) + Item(list, 3), "cdmx");
  SInt32 index = -1;
  EXPECT_TRUE(list.BinarySearch("m", 1, &index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.BinarySearch("n", 1, &index));
  // "n" belongs between "m" at 2 and "x" at 3, so the insertion point is 3.
  EXPECT_EQ(index, 3);
}

TEST_F(VIndListTest, FreedIndexesAreReused) {
  VFIIndString list(10, 1, 0);  // data grows byte by byte
  EXPECT_EQ(list.Add("a", 1), 0);
  EXPECT_EQ(list.Add("b", 1), 1);
  EXPECT_EQ(list.Add("c", 1), 2);
  list.RemoveAt(1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(Item(list, 1), "");
  list.RemoveAt(1);  // already free: nothing
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Add("zz", 2), 1);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Item(list, 1), "zz");
  // Filling index 1 with 2 bytes moves the bytes of "c" but not its index.
  EXPECT_EQ(Item(list, 2), "c");

  list.RemoveAt(0);
  list.RemoveAt(2);
  EXPECT_EQ(list.Add("y", 1), 2);  // the most recently freed first
  EXPECT_EQ(list.Add("w", 1), 0);
  // Both freed indexes are taken again, so this one is appended as the fourth entry.
  EXPECT_EQ(list.Add("v", 1), 3);

  list.RemoveAt(1);
  platform::sim::SetMoveOnResize(true);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(list.Add("too long", 8), -1);  // the index stays free
  // Four entries less the one still free.
  EXPECT_EQ(list.GetCount(), 3);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(list.Add("ok", 2), 1);
}

TEST_F(VIndListTest, TextItemsCompareAsText) {
  VFIIndString list;
  EXPECT_LT(list.Compare("abc", 3, "abd", 3), 0);
  EXPECT_EQ(list.Compare("abc", 3, "abc", 3), 0);
  EXPECT_GT(list.Compare("abcd", 4, "abc", 3), 0);
}

}  // namespace
