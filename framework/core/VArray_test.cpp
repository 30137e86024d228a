/*
 * Exercises the growable arrays through their public calls, first with raw elements and longs,
 * then with bytes, handles and owned objects. The long tests build an array with MakeLongs, change
 * it, and read it back with Longs to compare whole contents. Failure paths are driven by the
 * platform simulation, which can make an allocation fail or force blocks to move on resize.
 * Ownership is checked from outside the arrays: live handle counts for handles, and for objects a
 * log to which each Item adds its value when deleted. That log is declared ahead of the arrays and
 * items that write to it, so it outlives them.
 */
#include "framework/core/VArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VDataArray.h"
#include "framework/core/VLongArray.h"
#include "framework/core/VObjectPtrArray.h"
#include "framework/core/VPtrArray.h"

namespace {

class VArrayTest : public FrameworkTest {};

// Copies the elements out by index, so that a failed expectation compares and prints whole
// contents in order.
std::vector<SInt32> Longs(const VLongArray& a) {
  std::vector<SInt32> v;
  for (SInt32 i = 0; i < a.GetCount(); ++i) v.push_back(a.GetLongAt(i));
  return v;
}

// The caller owns the result. The step of 1 makes capacity follow the count, and with kKeepSorted
// in flags the AddLong calls place values by order, not at the end.
VLongArray* MakeLongs(std::initializer_list<SInt32> values, SInt16 flags = 0) {
  auto* a = new VLongArray(1, flags);
  for (SInt32 v : values) a->AddLong(v);
  return a;
}

TEST_F(VArrayTest, GrowsByItsStep) {
  VArray a(4, 1, 0);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetDataSize(), 0);
  const SInt32 v = 7;
  // With 4-byte elements and a step of 1, each append adds room for exactly one element, so the
  // data size goes 4, 8, 12.
  for (SInt32 expected : {4, 8, 12}) {
    a.Append(&v);
    EXPECT_EQ(a.GetDataSize(), expected);
  }
  VArray stepped(4, 10, 0);
  stepped.Append(&v);
  // One append takes a whole step: room for 10 elements although only one is in use.
  EXPECT_EQ(stepped.GetCapacity(), 10);
  VArray stuck(4, 0, 0);  // a step of 0 leaves a full array full
  EXPECT_EQ(stuck.Append(&v), -1);
  // Asking for 0 elements succeeds but does not cut below the three in use, so capacity stays 3.
  EXPECT_EQ(a.Reserve(0, true), noErr);
  EXPECT_EQ(a.GetCapacity(), 3);
}

TEST_F(VArrayTest, SortedAddAndFind) {
  std::unique_ptr<VLongArray> sorted(MakeLongs({5, 1, 3, 3}, VArray::kKeepSorted));
  EXPECT_EQ(Longs(*sorted), (std::vector<SInt32>{1, 3, 3, 5}));
  const SInt32 three = 3, four = 4;
  // Index 1 holds a 3 as well, so callers of a sorted Find must not count on getting the first of
  // several equal elements.
  EXPECT_EQ(sorted->Find(&three), 2);  // the first equal element the bisection meets
  EXPECT_EQ(sorted->Find(&four), -1);

  std::unique_ptr<VLongArray> plain(MakeLongs({5, 3, 1, 3}));
  EXPECT_EQ(plain->Find(&three), 1);  // a scan finds the first
  EXPECT_EQ(plain->Find(&four), -1);
}

TEST_F(VArrayTest, PlainArraysCompareAddressesNotContents) {
  VArray a(4, 1, 0);
  const SInt32 v = 9;
  a.Append(&v);
  a.Append(&v);
  EXPECT_EQ(a.Find(&v), -1);  // the key's address is no element's
  // Both elements hold 9, yet only the address of the first one matches, which gives index 0.
  EXPECT_EQ(a.Find(a.GetDataPtr()), 0);
}

TEST_F(VArrayTest, ScalarOrders) {
  VWordArray w(1, VArray::kKeepSorted);
  // Signed order puts -1 first; compared as unsigned words it would be 0xFFFF and come last.
  w.AddWord(1);
  w.AddWord(-1);
  EXPECT_EQ(w.GetWordAt(0), -1);

  // Pointers order unsigned, above 4 GB too.
  VPtrArray p(1, VArray::kKeepSorted);
  // The values tell wrong orders apart. Compared as signed, allOnes would be -1 and come first;
  // cut to 32 bits, above4G would be 0 and come before 1.
  const std::uintptr_t allOnes = ~std::uintptr_t(0);
  const std::uintptr_t above4G = std::uintptr_t(1) << 40;
  p.AddValue(allOnes);
  p.AddValue(1);
  p.AddValue(above4G);
  p.AddValue(0xFFFFFFFFu);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.GetPtrAt(0)), 1u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.GetPtrAt(1)), 0xFFFFFFFFu);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.GetPtrAt(2)), above4G);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.GetPtrAt(3)), allOnes);
  EXPECT_EQ(p.GetElementSize(), SInt16(sizeof(void*)));
}

TEST_F(VArrayTest, InsertAtClampsTheIndex) {
  struct Case {
    SInt32 index;
    std::vector<SInt32> result;
  };
  // Indexes at or past the count of 3 append, and negative ones insert at 0, so an out-of-range
  // index still succeeds.
  const Case cases[] = {{100, {1, 2, 3, 9}},
                        {3, {1, 2, 3, 9}},
                        {1, {1, 9, 2, 3}},
                        {0, {9, 1, 2, 3}},
                        {-5, {9, 1, 2, 3}}};
  for (const Case& c : cases) {
    std::unique_ptr<VLongArray> a(MakeLongs({1, 2, 3}));
    const SInt32 nine = 9;
    EXPECT_TRUE(a->InsertAt(&nine, c.index));
    EXPECT_EQ(Longs(*a), c.result) << c.index;
  }
}

TEST_F(VArrayTest, Removals) {
  struct Case {
    std::string op;
    SInt32 index, n;
    std::vector<SInt32> result;
  };
  // A range that starts inside the array is cut at its end: from 1, 100 elements means the last
  // four. A start at the count or below 0 removes nothing; it is not clamped as InsertAt does. The
  // n column is ignored by "at", and both numbers by "last".
  const Case cases[] = {
      {"range", 1, 100, {0}},           {"range", 1, 2, {0, 3, 4}},
      {"range", 5, 1, {0, 1, 2, 3, 4}}, {"range", -1, 2, {0, 1, 2, 3, 4}},
      {"range", 2, 0, {0, 1, 2, 3, 4}}, {"at", 4, 0, {0, 1, 2, 3}},
      {"at", 0, 0, {1, 2, 3, 4}},       {"at", 5, 0, {0, 1, 2, 3, 4}},
      {"last", 0, 0, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VLongArray> a(MakeLongs({0, 1, 2, 3, 4}));
    // Taken before the removal, since the check below is that the room stays while the count
    // drops.
    const SInt32 capacity = a->GetCapacity();
    if (c.op == "range") a->RemoveRange(c.index, c.n);
    if (c.op == "at") a->RemoveAt(c.index);
    if (c.op == "last") a->RemoveLast();
    EXPECT_EQ(Longs(*a), c.result) << c.op << " " << c.index << " " << c.n;
    EXPECT_EQ(a->GetCapacity(), capacity);  // removals never shrink
  }
}

TEST_F(VArrayTest, SortBothWays) {
  std::unique_ptr<VLongArray> a(MakeLongs({2, 9, 4}));
  // The argument is true for ascending order, false for descending.
  a->Sort(false);
  EXPECT_EQ(Longs(*a), (std::vector<SInt32>{9, 4, 2}));
  a->Sort(true);
  EXPECT_EQ(Longs(*a), (std::vector<SInt32>{2, 4, 9}));
  // Whatever locking the sort does must be balanced, or the block would stay locked afterwards.
  EXPECT_EQ(a->GetLockCount(), 0);

  // Zero and one element are the sizes at which there is nothing to exchange.
  VLongArray empty;
  empty.Sort(true);
  std::unique_ptr<VLongArray> one(MakeLongs({5}));
  one->Sort(false);
  EXPECT_EQ(Longs(*one), (std::vector<SInt32>{5}));

  // A larger shuffled set with duplicates sorts like std::sort.
  std::vector<SInt32> values;
  // The remainders run from 0 to 96, so values lie between -40 and 56. 500 values over at most 97
  // different ones guarantee duplicates, and the largest product, 499 * 7919 = 3951581, fits in 32
  // bits.
  for (SInt32 i = 0; i < 500; ++i) values.push_back((i * 7919) % 97 - 40);
  VLongArray big(50);
  for (SInt32 v : values) big.AddLong(v);
  big.Sort(true);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(Longs(big), values);
  big.Sort(false);
  // Equal integers cannot be told apart, so the reversed ascending list is the one correct
  // descending result.
  std::reverse(values.begin(), values.end());
  EXPECT_EQ(Longs(big), values);
}

TEST_F(VArrayTest, AddEmptyReserveAndCopy) {
  std::unique_ptr<VLongArray> a(MakeLongs({1, 2}));
  // The answer is the index of the first new element, here the old count of 2; passing true gives
  // zeroed elements.
  EXPECT_EQ(a->AddEmpty(3, true), 2);
  EXPECT_EQ(Longs(*a), (std::vector<SInt32>{1, 2, 0, 0, 0}));

  // Every resize takes new room, so the failure hook reaches each growth.
  platform::sim::SetMoveOnResize(true);
  VLongArray copy;
  EXPECT_TRUE(copy.CopyFrom(*a));
  EXPECT_EQ(Longs(copy), Longs(*a));

  // The failure is armed again before each call that is meant to fail, here so that the copy finds
  // no room.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(copy.CopyFrom(*a));
  // A failed copy leaves the target empty; it does not keep the five elements it held before.
  EXPECT_EQ(copy.GetCount(), 0);

  const SInt32 v = 4;
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(a->Append(&v), -1);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(a->AddEmpty(10, false), -1);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(a->Reserve(10, false), memFullErr);
  // Unlike the failed copy, a failed Append, AddEmpty or Reserve leaves count and contents as they
  // were.
  EXPECT_EQ(Longs(*a), (std::vector<SInt32>{1, 2, 0, 0, 0}));
}

TEST_F(VArrayTest, LockNestsAndRemoveAllUnlocks) {
  platform::sim::SetMoveOnResize(true);
  std::unique_ptr<VLongArray> a(MakeLongs({1, 2, 3}));
  a->Lock();
  // Locks are counted: after two calls the first Unlock keeps the block locked and the second
  // releases it.
  a->Lock();
  EXPECT_TRUE(IsHandleLocked(a->GetHandle()));
  a->Unlock();
  EXPECT_TRUE(IsHandleLocked(a->GetHandle()));
  a->Unlock();
  EXPECT_FALSE(IsHandleLocked(a->GetHandle()));
  a->Unlock();  // below zero: nothing
  EXPECT_EQ(a->GetLockCount(), 0);

  a->Lock();
  // Drops the outstanding lock together with the elements, so a caller must not call Unlock for it
  // later or use a data pointer taken before.
  a->RemoveAll();
  EXPECT_FALSE(IsHandleLocked(a->GetHandle()));
  EXPECT_EQ(a->GetDataSize(), 0);
  EXPECT_EQ(a->GetCapacity(), 0);
  EXPECT_EQ(a->GetLockCount(), 0);
  a->AddLong(8);  // and it grows again
  EXPECT_EQ(Longs(*a), (std::vector<SInt32>{8}));
}

TEST_F(VArrayTest, DataArrayGrowsToTheNextMultipleAboveItsNeed) {
  struct Case {
    SInt32 bytes;
    SInt32 block;
  };
  // The block is the next multiple of 256 strictly above the need: 255 bytes take 256, but 256
  // bytes take 512. Appending nothing takes no room at all.
  const Case cases[] = {{256, 512}, {6, 256}, {255, 256}, {0, 0}};
  for (const Case& c : cases) {
    VDataArray d(256);
    std::vector<UInt8> data(size_t(c.bytes), 0x11);
    // The answer is the index where the bytes begin, so 0 is success here, also for an empty run.
    EXPECT_EQ(d.AppendBytes(data.data(), c.bytes), 0);
    EXPECT_EQ(d.GetDataSize(), c.block) << c.bytes;
  }
  VDataArray zeroStep(0);
  EXPECT_EQ(zeroStep.AppendBytes("x", 1), -1);
}

TEST_F(VArrayTest, DataArrayByteRuns) {
  VDataArray d(16);
  d.AppendBytes("hello", 5);
  EXPECT_TRUE(d.InsertBytes(", ", 5, 2));  // at the count: appends
  EXPECT_TRUE(d.InsertBytes("[", -3, 1));  // negative: at 0
  // The text so far is "[hello, ", so index 3 lies between "he" and "llo".
  EXPECT_TRUE(d.InsertBytes("XY", 3, 2));
  char out[16] = {};
  d.CopyBytesOut(out, 0, d.GetCount());
  EXPECT_STREQ(out, "[heXYllo, ");
  // Takes "XY" out again and leaves the 8 bytes "[hello, "; dropping two from the end then gives
  // "[hello".
  d.DeleteBytes(3, 2);
  d.DeleteBytes(8, 5);  // past the count: nothing
  d.DropBytes(2);
  // CopyBytesOut writes only the bytes asked for. Without clearing, the rest of the longer first
  // text would follow the six new bytes and the string comparison would fail.
  std::memset(out, 0, sizeof out);
  d.CopyBytesOut(out, 0, d.GetCount());
  EXPECT_STREQ(out, "[hello");
}

TEST_F(VArrayTest, HandleArrayDisposesOwnedHandles) {
  {
    VHandleArray owned(true);
    for (int i = 0; i < 3; ++i) owned.AddValue(reinterpret_cast<std::uintptr_t>(::NewHandle(8)));
    // Counted after the three handles exist, so disposing them must bring the number down by 3.
    const SInt32 before = platform::sim::LiveHandleCount();
    owned.DisposeAll();
    EXPECT_EQ(platform::sim::LiveHandleCount(), before - 3);
    // DisposeAll frees the handles but keeps the elements, now null, so the destructor of the
    // array finds nothing to dispose a second time.
    EXPECT_EQ(owned.GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(owned.GetHandleAt(i), nullptr);
  }
  // This count is taken before the handle is made; getting back to it shows that the destructor of
  // an owning array disposes too.
  const SInt32 before = platform::sim::LiveHandleCount();
  {
    VHandleArray owned(true);
    owned.AddValue(reinterpret_cast<std::uintptr_t>(::NewHandle(8)));
  }
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
  Handle keep = ::NewHandle(8);
  {
    VHandleArray borrowed(false);
    borrowed.AddValue(reinterpret_cast<std::uintptr_t>(keep));
  }
  // The handle can still be measured after the borrowing array is gone, and the test disposes it
  // itself.
  EXPECT_EQ(GetHandleSize(keep), 8);
  ::DisposeHandle(keep);
}

// A streamable element that records its deletion.
class Item : public VStreamableObject {
 public:
  explicit Item(SInt32 v = 0, std::vector<SInt32>* log = nullptr) : value(v), deaths(log) {}
  ~Item() override {
    if (deaths) deaths->push_back(value);
  }
  SInt32 LoadFromStreamVIT(VStreamVIT* s, OSType) override { return s->GetLong(&value); }
  SInt32 SaveToStreamVIT(VStreamVIT* s) override { return s->PutLong(&value); }
  SInt32 value;
  std::vector<SInt32>* deaths;
};

// An owning array that can build Items while loading. It records the last kind asked for, and
// failNew makes it refuse to build an element.
class ItemArray : public VObjectPtrArray {
 public:
  explicit ItemArray(bool typed, std::vector<SInt32>* log = nullptr)
      : VObjectPtrArray(true, typed), deaths(log) {}
  VObject* NewElement(SInt32 kind) override {
    if (failNew) return nullptr;
    lastKind = kind;
    return new Item(0, deaths);
  }
  // Ten times the value, so that kind and value differ in the stream and a mix-up of the two
  // shows.
  SInt32 GetElementKind(VObject* e) override { return static_cast<Item*>(e)->value * 10; }
  std::vector<SInt32>* deaths;
  SInt32 lastKind = -1;
  bool failNew = false;
};

TEST_F(VArrayTest, OwningObjectArrayDeletesWhatItRemoves) {
  std::vector<SInt32> deaths;
  {
    VObjectPtrArray a(true);
    for (SInt32 i = 0; i < 5; ++i) a.AddObject(new Item(i, &deaths));
    // The range is cut to elements 1 to 4, which are deleted from the last to the first.
    a.RemoveRange(1, 100);
    EXPECT_EQ(deaths, (std::vector<SInt32>{4, 3, 2, 1}));
    EXPECT_EQ(a.GetCount(), 1);
    a.AddObject(nullptr);
    a.AddObject(new Item(7, &deaths));
  }
  EXPECT_EQ(deaths, (std::vector<SInt32>{4, 3, 2, 1, 7, 0}));  // last first, null skipped

  deaths.clear();
  // On the stack, so an array that deleted it would be destroying an object it does not own. Its
  // own destructor logs 9 only at the end of the test, after the log was checked.
  Item kept(9, &deaths);
  {
    VObjectPtrArray borrowed(false);
    borrowed.AddObject(&kept);
    borrowed.RemoveAll();
  }
  EXPECT_TRUE(deaths.empty());
}

TEST_F(VArrayTest, ObjectArrayStreamRecord) {
  ItemArray out(true);
  out.AddObject(new Item(1));
  out.AddObject(new Item(2));
  TestStreamVIT s;
  EXPECT_EQ(out.SaveToStreamVIT(&s), 0);
  // Big-endian longs: version -1, count 2, then for each element its kind and its own data, 10 and
  // 1, 20 and 2.
  EXPECT_EQ(s.bytes, (std::vector<UInt8>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2,  0, 0, 0, 10,
                                         0,    0,    0,    1,    0, 0, 0, 20, 0, 0, 0, 2}));
  ItemArray in(true);
  TestStreamVIT r(s.bytes);
  EXPECT_EQ(in.LoadFromStreamVIT(&r, 0), 0);
  ASSERT_EQ(in.GetCount(), 2);
  EXPECT_EQ(static_cast<Item*>(in.GetObjectAt(1))->value, 2);
  // The kind from the stream reaches NewElement; 20 is that of the second element.
  EXPECT_EQ(in.lastKind, 20);

  ItemArray untyped(false);
  TestStreamVIT u;
  untyped.AddObject(new Item(3));
  untyped.SaveToStreamVIT(&u);
  // An untyped array writes no kinds: after version and count comes the value 3 directly.
  EXPECT_EQ(u.bytes, (std::vector<UInt8>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 3}));
}

TEST_F(VArrayTest, ObjectArrayStreamErrors) {
  std::vector<SInt32> deaths;
  struct Case {
    std::string name;
    std::vector<UInt8> data;
    bool failNew;
    SInt32 error;
  };
  // The "short data" record announces three elements but holds one whole element, kind 0 and value
  // 5, and half of the next kind. In "no element maker" the record is complete and NewElement
  // answers null.
  const Case cases[] = {
      {"positive version", {0, 0, 0, 1, 0, 0, 0, 0}, false, -1},
      {"no element maker",
       {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5},
       true,
       -108},
      {"short data",
       {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0},
       false,
       -39},
      {"empty", {}, false, -39},
  };
  for (const Case& c : cases) {
    deaths.clear();
    ItemArray a(true, &deaths);
    // An element from before the load; as the first deletion logged, it shows that old contents go
    // before anything new is made.
    a.AddObject(new Item(99, &deaths));
    a.failNew = c.failNew;
    TestStreamVIT s(c.data);
    EXPECT_EQ(a.LoadFromStreamVIT(&s, 0), c.error) << c.name;
    EXPECT_EQ(a.GetCount(), 0) << c.name;
    ASSERT_FALSE(deaths.empty());
    EXPECT_EQ(deaths.front(), 99) << c.name;  // emptied first
  }
  // The element loaded before the failure is deleted once.
  deaths.clear();
  ItemArray a(true, &deaths);
  TestStreamVIT s(
      std::vector<UInt8>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0});
  EXPECT_EQ(a.LoadFromStreamVIT(&s, 0), -39);
  // The second kind is cut short before a second Item is made, so 5 is the sole entry. The array
  // is still alive here: the failed load itself did the deletion.
  EXPECT_EQ(deaths, (std::vector<SInt32>{5}));
}

}  // namespace
