/*
 * Checks the sparse indexed list through its public calls: how the maximum fixes the index range,
 * how pages appear and vanish with entries, how slots shift, and what copying and failed
 * allocations leave behind. Cells record their value when destroyed, so a test can tell a deleted
 * entry from one merely detached. Entries walks a list with its iterator and hands back pairs,
 * which the tests compare whole after each change. Cells on the stack are taken out with the keep
 * flag true, while cells made with new are left to Clear(false) or RemoveSlots to delete.
 */
#include "framework/core/VIndexedList.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/FrameworkTestFixture.h"

namespace {

class VIndexedListTest : public FrameworkTest {};

struct Cell : VObject {
  // A null log makes a silent cell; otherwise the vector must outlive the cell, because the
  // destructor writes to it.
  Cell(SInt32 v, std::vector<SInt32>* log = nullptr) : value(v), deaths(log) {}
  ~Cell() override {
    if (deaths) deaths->push_back(value);
  }
  SInt32 value;
  std::vector<SInt32>* deaths;
};

// (index, value) of every entry, in the iterator's order.
std::vector<std::pair<SInt32, SInt32>> Entries(VIndexedList& l) {
  std::vector<std::pair<SInt32, SInt32>> v;
  VIndexedIterator it(&l);
  while (VObject* e = it.Next()) v.push_back({it.GetIndex(), static_cast<Cell*>(e)->value});
  // Past the last entry the index falls back to 0 and a further Next stays at null instead of
  // starting again.
  EXPECT_EQ(it.GetIndex(), 0);
  EXPECT_EQ(it.Next(), nullptr);
  return v;
}

TEST_F(VIndexedListTest, DepthFollowsTheMaximum) {
  struct Case {
    SInt32 maximum, maxIndex;
  };
  // A page has 256 slots, so each level multiplies the range by 256: 255 fits one level, 256
  // already asks for two (65536). Four levels would give 2^32, which SInt32 cannot hold, so the
  // answer stops at 2147483647.
  const Case cases[] = {{255, 256},        {256, 65536},           {65535, 65536},
                        {65536, 16777216}, {16777216, 2147483647}, {2147483647, 2147483647}};
  for (const Case& c : cases)
    EXPECT_EQ(VIndexedList(c.maximum).GetMaxIndex(), c.maxIndex) << c.maximum;
}

TEST_F(VIndexedListTest, NewListIsEmpty) {
  VIndexedList l(VIndexedList::kLargestMaximum);
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_EQ(l.GetAt(1), nullptr);
  VIndexedIterator it(&l);
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(it.GetCurrent(), nullptr);
  EXPECT_EQ(l.GetValueKind(), kValueKindEmpty);
  EXPECT_EQ(l.VValueMultiple::NewIterator(1, 0), nullptr);
}

TEST_F(VIndexedListTest, PagesComeAndGoWithEntries) {
  VIndexedList l(VIndexedList::kLargestMaximum);
  Cell c(1);
  l.SetAt(&c, 1000000000);
  // One page per level on the way to a single entry, four levels in all; removing that entry gives
  // all four back.
  EXPECT_EQ(l.CountPages(), 4);
  EXPECT_EQ(l.GetAt(1000000000), &c);
  EXPECT_EQ(l.GetAt(999999999), nullptr);
  EXPECT_EQ(l.GetCountDeep(), 1);
  l.RemoveAt(1000000000, true);
  EXPECT_EQ(l.CountPages(), 0);
  EXPECT_TRUE(l.IsEmpty());

  l.SetAt(nullptr, 77);  // null at an absent index creates nothing
  EXPECT_EQ(l.CountPages(), 0);

  Cell d(2);
  l.SetAt(&c, 5);
  l.SetAt(&d, 5);  // replaced, not deleted, count unchanged
  EXPECT_EQ(l.GetCount(), 1);
  EXPECT_EQ(l.GetAt(5), &d);
  l.SetAt(nullptr, 5);
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_EQ(l.CountPages(), 0);
}

TEST_F(VIndexedListTest, OneLevelListWrapsLargeIndices) {
  VIndexedList l(255);
  Cell c(1);
  l.SetAt(&c, 300);
  // Slots repeat every 256 indices in a one-level list: 300 - 256 = 44, so both indices name the
  // same slot.
  EXPECT_EQ(l.GetAt(44), &c);
  // The cell is on the stack, so it must be detached and not deleted.
  l.Clear(true);
}

TEST_F(VIndexedListTest, IteratorVisitsInIndexOrderAcrossPages) {
  VIndexedList l(VIndexedList::kLargestMaximum);
  Cell a(3), b(7), c(1000), d(256), e(257), f(2000000000);
  for (Cell* x : {&c, &a, &f, &b, &d, &e}) l.SetAt(x, x->value);
  EXPECT_EQ(Entries(l),
            (std::vector<std::pair<SInt32, SInt32>>{
                {3, 3}, {7, 7}, {256, 256}, {257, 257}, {1000, 1000}, {2000000000, 2000000000}}));
  VIndexedIterator it(&l);
  EXPECT_EQ(it.GetIndex(), 0);
  it.Next();
  EXPECT_EQ(it.GetCurrent(), &a);
  l.RemoveAt(3, true);  // removing the current entry is safe
  EXPECT_EQ(it.Next(), &b);
  l.Clear(true);

  VIndexedList two(65535);
  two.SetAt(&d, 256);
  two.SetAt(&e, 257);
  // Indices start at 1, so 256 is the last slot of the first leaf page and 257 the first of the
  // second: two leaves and the root make 3.
  EXPECT_EQ(two.CountPages(), 3);
  EXPECT_EQ(Entries(two), (std::vector<std::pair<SInt32, SInt32>>{{256, 256}, {257, 257}}));
  two.Clear(true);
}

TEST_F(VIndexedListTest, InsertAndRemoveSlots) {
  std::vector<SInt32> deaths;
  VIndexedList l(VIndexedList::kLargestMaximum);
  for (SInt32 i : {3, 5, 9}) l.SetAt(new Cell(i, &deaths), i);
  l.InsertSlots(5, 2);
  // Entries at 5 and above move up by 2 and keep their cells, so index 7 holds the cell whose
  // value is 5.
  EXPECT_EQ(Entries(l), (std::vector<std::pair<SInt32, SInt32>>{{3, 3}, {7, 5}, {11, 9}}));
  l.InsertSlots(12, 2);  // nothing at 12 or above
  EXPECT_EQ(Entries(l), (std::vector<std::pair<SInt32, SInt32>>{{3, 3}, {7, 5}, {11, 9}}));
  l.Clear(false);
  EXPECT_EQ(deaths.size(), 3u);

  deaths.clear();
  for (SInt32 i : {3, 5, 6, 9}) l.SetAt(new Cell(i, &deaths), i);
  // Slots 5 and 6 go and their cells are deleted; the entry at 9 closes the gap and lands on 7.
  l.RemoveSlots(5, 2, false);
  EXPECT_EQ(deaths, (std::vector<SInt32>{5, 6}));
  EXPECT_EQ(Entries(l), (std::vector<std::pair<SInt32, SInt32>>{{3, 3}, {7, 9}}));
  EXPECT_EQ(l.GetCount(), 2);

  // The range shrinks to one level. Both entries lie below 257, so they survive, now on a single
  // page.
  l.SetMaxIndex(255);
  EXPECT_EQ(l.GetMaxIndex(), 256);
  EXPECT_EQ(Entries(l), (std::vector<std::pair<SInt32, SInt32>>{{3, 3}, {7, 9}}));
  EXPECT_EQ(l.CountPages(), 1);
  deaths.clear();
  l.Clear(false);
  EXPECT_EQ(deaths.size(), 2u);
}

TEST_F(VIndexedListTest, CopySharesEntriesAndDestroyingDeletesNone) {
  std::vector<SInt32> deaths;
  auto* l = new VIndexedList(65536);
  Cell* c = new Cell(1, &deaths);
  l->SetAt(c, 70000);
  // The copy has pages of its own but points to the same cells. It stays readable after the source
  // is deleted, and just one of the two lists may delete the cells.
  VIndexedList copy(*l);
  EXPECT_EQ(copy.GetAt(70000), c);
  EXPECT_EQ(copy.CountPages(), 3);
  delete l;
  EXPECT_TRUE(deaths.empty());
  copy.Clear(false);
  EXPECT_EQ(deaths, (std::vector<SInt32>{1}));
}

TEST_F(VIndexedListTest, StoreWithoutMemoryStoresNothing) {
  VIndexedList l(VIndexedList::kLargestMaximum);
  Cell c(1);
  // The failure strikes once: the store below finds no memory and leaves the list empty, while the
  // same store repeated afterwards succeeds.
  platform::sim::FailAllocationAfter(1);
  l.SetAt(&c, 42);
  EXPECT_EQ(l.GetAt(42), nullptr);
  EXPECT_TRUE(l.IsEmpty());
  l.SetAt(&c, 42);
  ASSERT_EQ(l.GetAt(42), &c);
  platform::sim::FailAllocationAfter(1);  // the copy's root
  VIndexedList failed(l);
  EXPECT_EQ(failed.GetCount(), 0);
  EXPECT_EQ(failed.GetAt(42), nullptr);
  l.Clear(true);
}

}  // namespace
