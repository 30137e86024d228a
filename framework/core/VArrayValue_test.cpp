/*
 * Exercises the shared array behaviour through the concrete long, word, real, date, hour and
 * boolean arrays. Fill and the typed setters put values in, Longs and Bools read them back through
 * the public getters, and Saved and Load carry arrays through their stream bytes. Expected values
 * are written out, so they also fix details such as which of several equal elements a search
 * answers. Two tests make allocations fail through the simulated platform to check what is left
 * afterwards.
 */
#include "framework/core/VArrayValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"

namespace {

class VArrayValueTest : public FrameworkTest {
 protected:
  static std::vector<SInt32> Longs(const VArrayValue& a) {
    std::vector<SInt32> v;
    for (SInt32 i = 1; i <= a.GetCount(); ++i) v.push_back(a.GetLong(i));
    return v;
  }
  // On an array already flagged as sorted each FromLong could re-sort and shift the indexes still
  // to be filled, so the tests call SetSorted after Fill.
  static void Fill(VArrayValue& a, std::initializer_list<SInt32> values) {
    a.SetCount(SInt32(values.size()), false);
    SInt32 i = 1;
    for (SInt32 v : values) a.FromLong(v, i++);
  }
  static std::vector<bool> Bools(const VArrayBoolean& a) {
    std::vector<bool> v;
    for (SInt32 i = 1; i <= a.GetCount(); ++i) v.push_back(a.GetBoolean(i));
    return v;
  }
  std::vector<UInt8> Saved(const VObject& o, OSType tag = 0) {
    Handle h = nullptr;
    EXPECT_EQ(o.SaveToHandle(&h, tag), 0);
    std::vector<UInt8> bytes(
        reinterpret_cast<UInt8*>(*h),
        reinterpret_cast<UInt8*>(*h) + Framework().memoryMgr->GetHandleSize(h));
    Framework().memoryMgr->DisposeHandle(h);
    return bytes;
  }
  SInt32 Load(VObject& o, const std::vector<UInt8>& bytes) {
    return o.LoadFromPtr(bytes.data(), SInt32(bytes.size()), 0);
  }
};

TEST_F(VArrayValueTest, CountAndStorage) {
  VArrayLong a;
  Fill(a, {1, 2, 3, 4, 5});
  const SInt32 capacity = a.GetCapacity();
  a.SetCount(5, true);
  EXPECT_EQ(a.GetCapacity(), capacity);  // the present count: no trim
  a.SetCount(3, false);
  a.SetCount(5, false);
  EXPECT_EQ(Longs(a), (std::vector<SInt32>{1, 2, 3, 4, 5}));  // the old bytes come back
  // Force cuts the block to three elements, so the 4 and 5 are really gone and the next growth
  // brings zeros instead.
  a.SetCount(3, true);
  a.SetCount(5, false);
  EXPECT_EQ(Longs(a), (std::vector<SInt32>{1, 2, 3, 0, 0}));
  a.SetCount(-5, false);
  EXPECT_EQ(a.GetCount(), 0);

  Fill(a, {1, 2});
  a.Clear(7);
  EXPECT_EQ(a.GetCount(), 0);
  Fill(a, {4, 5, 6});
  a.DeleteElements(1, 3);
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(a.GetElementBlock()), 0);
  EXPECT_EQ(a.GetLong(1), 0);  // out of range: the empty value
}

TEST_F(VArrayValueTest, InsertAndDelete) {
  VArrayLong sorted;
  Fill(sorted, {9, 1, 5});
  sorted.SetSorted(true);
  EXPECT_EQ(Longs(sorted), (std::vector<SInt32>{1, 5, 9}));
  sorted.InsertElements(2, 1, false);
  EXPECT_EQ(Longs(sorted), (std::vector<SInt32>{0, 1, 5, 9}));
  // With keepOrder the two zeros stay at the end although the array is flagged as sorted; without
  // it they would have moved to the front.
  sorted.InsertElements(sorted.GetCount() + 1, 2, true);
  EXPECT_EQ(Longs(sorted), (std::vector<SInt32>{0, 1, 5, 9, 0, 0}));
  sorted.DeleteElements(2, 2);
  EXPECT_EQ(Longs(sorted), (std::vector<SInt32>{0, 9, 0, 0}));

  VArrayLong moved;
  Fill(moved, {1, 2, 3, 4, 5});
  moved.MoveElements(1, 3, 2);
  EXPECT_EQ(Longs(moved), (std::vector<SInt32>{0, 0, 1, 2, 5}));
  moved.MoveElements(3, 1, 2);
  EXPECT_EQ(Longs(moved), (std::vector<SInt32>{1, 2, 0, 0, 5}));
  moved.MoveElements(1, 5, 3);  // would leave the block: nothing
  EXPECT_EQ(Longs(moved), (std::vector<SInt32>{1, 2, 0, 0, 5}));
}

TEST_F(VArrayValueTest, SortCarriesTheCurrentElement) {
  VArrayLong a;
  Fill(a, {3, 1, 2});
  // The current element is the 3, so it should follow that value to index 3 in ascending order and
  // back to 1 in descending order.
  a.SetCurrentElement(1);
  a.Sort(false);
  EXPECT_EQ(Longs(a), (std::vector<SInt32>{1, 2, 3}));
  EXPECT_EQ(a.GetCurrentElement(), 3);
  a.Sort(true);
  EXPECT_EQ(Longs(a), (std::vector<SInt32>{3, 2, 1}));
  EXPECT_EQ(a.GetCurrentElement(), 1);
  a.SetCurrentElement(9);
  EXPECT_EQ(a.GetCurrentElement(), 3);

  std::vector<SInt32> values;
  VArrayLong big;
  // 7919 leaves 41 modulo the prime 101, so the values run through all of -50 to 50 in scattered
  // order. Over 300 elements each occurs two or three times, which tests the partition with
  // duplicates.
  for (SInt32 i = 0; i < 300; ++i) values.push_back((i * 7919) % 101 - 50);
  big.SetCount(300, false);
  for (SInt32 i = 0; i < 300; ++i) big.FromLong(values[size_t(i)], i + 1);
  big.Sort(false);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(Longs(big), values);
}

TEST_F(VArrayValueTest, Finds) {
  VArrayLong a;
  Fill(a, {2, 4, 4, 4, 8});
  a.SetSorted(true);
  const VArrayLong& c = a;
  EXPECT_EQ(c.FindLong(4, 1, true, 0), 3);  // the middle probe
  // The probes read 4, 4 and 8 at indexes 3, 4 and 5, then the bounds cross and the search fails.
  EXPECT_EQ(c.FindLong(5, 1, true, 0), -1);
  EXPECT_EQ(c.FindLong(4, 2, true, 7), 2);  // an unknown mode answers start
  EXPECT_EQ(c.FindLong(4, 0, true, 0), -1);
  EXPECT_EQ(c.FindLong(4, 6, true, 0), -1);

  VArrayLong b;
  Fill(b, {1, 3, 5});
  EXPECT_EQ(b.FindLong(4, 1, true, -2), 3);
  EXPECT_EQ(b.FindLong(4, 1, true, -1), 3);
  EXPECT_EQ(b.FindLong(3, 3, false, 1), 1);
  Fill(b, {5, 3, 1});
  EXPECT_EQ(b.FindLong(4, 1, true, 2), 2);

  VArrayWord w;
  VArrayLong l;
  // The 5 stands only at index 1, so a search starting at 3 can reach it only by really going
  // backward.
  for (SInt16 v : {5, 1, 2, 3}) {
    w.AppendWord(v, false);
    l.AppendLong(v, false);
  }
  EXPECT_EQ(w.FindWord(5, 3, false, 0), -1);  // scans 3 and 4 only
  EXPECT_EQ(l.FindLong(5, 3, false, 0), 1);
  VText five;
  five.FromLong(5, -1);
  EXPECT_EQ(l.Find(five, 1, true, 0), 1);
}

TEST_F(VArrayValueTest, SortedArraySortedDescendingIsScannedNotBisected) {
  VArrayLong a;
  Fill(a, {1, 2, 3, 4, 5, 6, 7});
  a.SetSorted(true);
  // Leaves the sorted flag on but fAscending off. Bisecting {7, 6, 5, 4, 3, 2, 1} for 1 would
  // probe the 4, go left and miss it; the scan finds each v at index 8 - v.
  a.Sort(true);
  EXPECT_TRUE(a.IsSorted());
  for (SInt32 v = 1; v <= 7; ++v) EXPECT_EQ(a.FindLong(v, 1, true, 0), 8 - v) << v;
  a.Sort(false);
  EXPECT_EQ(a.FindLong(2, 1, true, 0), 2);
}

TEST_F(VArrayValueTest, Groups) {
  VArrayLong a, b, c;
  // b has no group yet, so a list is made with b first and a second. c then joins the same list
  // through a, which gives the order b, a, c.
  a.SynchronizeWith(&b);
  c.SynchronizeWith(&a);
  auto order = [](VChainListPtrOf<VObject*>* g) {
    std::vector<VObject*> v;
    for (SInt32 i = 1; i <= g->GetCount(); ++i) v.push_back(g->GetAt(i));
    return v;
  };
  ASSERT_NE(b.GetGroup(), nullptr);
  EXPECT_EQ(order(b.GetGroup()), (std::vector<VObject*>{&b, &a, &c}));
  a.SynchronizeWith(nullptr);
  EXPECT_EQ(a.GetGroup(), nullptr);
  EXPECT_EQ(order(b.GetGroup()), (std::vector<VObject*>{&b, &c}));
  b.SynchronizeWith(nullptr);
  EXPECT_EQ(c.GetGroup(), nullptr);

  {
    VArrayLong d;
    d.SynchronizeWith(&a);
  }
  EXPECT_EQ(a.GetGroup(), nullptr);  // destroying one of two dissolves the group
}

TEST_F(VArrayValueTest, GroupSortPermutesTheOtherMembers) {
  VArrayReal keys;
  VArrayLong tags;
  // AppendLong only makes room for the element; FromReal then stores the fraction that a long
  // could not carry.
  for (double k : {2.5, 0.5, 9.0, 1.5})
    keys.AppendLong(0, false), keys.FromReal(k, keys.GetCount());
  Fill(tags, {1, 2, 3, 4});
  tags.SynchronizeWith(&keys);
  // The keys become {9.0, 2.5, 1.5, 0.5}, whose old indexes were 3, 1, 4 and 2; the tags, numbered
  // from 1, show exactly that permutation.
  keys.Sort(true);
  EXPECT_EQ(Longs(tags), (std::vector<SInt32>{3, 1, 4, 2}));

  VArrayLong shorter;
  Fill(shorter, {7});
  shorter.SynchronizeWith(&keys);
  keys.Sort(false);  // a member's count differs: nothing moves
  EXPECT_EQ(Longs(tags), (std::vector<SInt32>{3, 1, 4, 2}));
  EXPECT_EQ(keys.GetReal(1), 9.0);
}

TEST_F(VArrayValueTest, GroupAppend) {
  VArrayLong two, four, one;
  Fill(two, {1, 2});
  Fill(four, {1, 2, 3, 4});
  Fill(one, {1});
  four.SynchronizeWith(&two);
  one.SynchronizeWith(&two);
  two.SetCurrentElement(1);
  // The new index is 3. The longer member opens a gap there, while the member of one element grows
  // only to 2.
  EXPECT_EQ(two.AppendLong(10, true), 3);
  EXPECT_EQ(two.GetCurrentElement(), 1);
  EXPECT_EQ(Longs(two), (std::vector<SInt32>{1, 2, 10}));
  EXPECT_EQ(Longs(four), (std::vector<SInt32>{1, 2, 0, 3, 4}));
  EXPECT_EQ(Longs(one), (std::vector<SInt32>{1, 0}));

  // Without room the append answers -1 and no member grows.
  platform::sim::SetMoveOnResize(true);
  // The block of two holds exactly three elements, so a fourth needs a resize. That is tried
  // before the members are visited, so its failure leaves them untouched.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(two.AppendLong(11, true), -1);
  EXPECT_EQ(two.GetCount(), 3);
  EXPECT_EQ(four.GetCount(), 5);
  EXPECT_EQ(one.GetCount(), 2);
}

TEST_F(VArrayValueTest, CloneAndCopy) {
  VArrayLong a;
  Fill(a, {1, 2, 3, 4, 5});
  a.SetCurrentElement(2);
  VArrayLong other;
  // Joined before cloning, so that the null group of the clone shows that membership is not
  // copied. The clone's current element is the last one, 5, whereas CopyFrom takes over the 2.
  a.SynchronizeWith(&other);
  std::unique_ptr<VValue> clone(a.Clone());
  auto* copy = static_cast<VArrayLong*>(clone.get());
  EXPECT_EQ(copy->GetCurrentElement(), 5);
  EXPECT_EQ(copy->GetGroup(), nullptr);
  EXPECT_EQ(Longs(*copy), Longs(a));
  EXPECT_TRUE(copy->IsArray());
  EXPECT_EQ(copy->GetValueKind(), kValueKindArrayLong);

  VArrayLong target;
  target.CopyFrom(a);
  EXPECT_EQ(target.GetCurrentElement(), 2);
  EXPECT_EQ(Longs(target), Longs(a));
  EXPECT_EQ(a.GetLong(), 2);  // -1: the current element
}

TEST_F(VArrayValueTest, StreamForms) {
  VArrayLong l;
  Fill(l, {1, -1});
  // High bytes come first: the kind 102, the count 2, then 1 and -1. The forms below are saved
  // with tag 0 and so start at the count.
  EXPECT_EQ(Saved(l, 'VVAL'),
            (std::vector<UInt8>{0, 0, 0, 102, 0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
  VArrayWord w;
  w.AppendWord(258, false);
  EXPECT_EQ(Saved(w), (std::vector<UInt8>{0, 0, 0, 1, 1, 2}));
  VArrayDate d;
  d.AppendDate(DateRecord{5, 3, 2004}, false);
  EXPECT_EQ(Saved(d), (std::vector<UInt8>{0, 0, 0, 1, 0, 5, 0, 3, 0x07, 0xD4}));
  // Booleans are streamed as bits, lowest bit first: element 10 is bit 9 counted from 0, so bit 1
  // of the second byte, 0x02.
  VArrayBoolean b(10);
  b.FromBoolean(true, 10);
  EXPECT_EQ(Saved(b), (std::vector<UInt8>{0, 0, 0, 10, 0x00, 0x02}));
  VArrayLong empty;
  EXPECT_EQ(Saved(empty), (std::vector<UInt8>{0, 0, 0, 0}));

  struct RoundTrip {
    const char* name;
    VArrayValue* out;
    VArrayValue* in;
  };
  VArrayReal r, r2;
  r.AppendLong(0, false);
  r.FromReal(-0.25, 1);
  VArrayLong l2;
  VArrayWord w2;
  VArrayDate d2;
  VArrayBoolean b2;
  for (const RoundTrip& t :
       {RoundTrip{"long", &l, &l2}, RoundTrip{"word", &w, &w2}, RoundTrip{"date", &d, &d2},
        RoundTrip{"bool", &b, &b2}, RoundTrip{"real", &r, &r2}}) {
    EXPECT_EQ(Load(*t.in, Saved(*t.out)), 0) << t.name;
    ASSERT_EQ(t.in->GetCount(), t.out->GetCount()) << t.name;
    for (SInt32 i = 1; i <= t.in->GetCount(); ++i) {
      t.out->SetCurrentElement(i);  // the other value is read at its current element
      EXPECT_EQ(t.in->CompareTo(*t.out, false, i), 0) << t.name << " " << i;
    }
  }
  DateRecord back;
  d2.GetDate(back, 1);
  EXPECT_EQ(back, (DateRecord{5, 3, 2004}));
}

TEST_F(VArrayValueTest, StreamReadWithoutMemoryAnswersMemFullAndSkips) {
  VArrayLong l;
  Fill(l, {1, 2, 3});
  std::vector<UInt8> bytes = Saved(l);
  // The trailing 9 shows where reading stops: only if all 12 bytes of the three longs are skipped
  // does the next GetLong answer 9.
  bytes.insert(bytes.end(), {0, 0, 0, 9});  // something after the array
  platform::sim::SetMoveOnResize(true);
  platform::sim::FailAllocationAfter(1);
  VArrayLong in;
  const UInt8* p = bytes.data();
  VPtrStream s(p, SInt32(bytes.size()));
  s.DoOpenReading();
  EXPECT_EQ(in.ReadFromStream(&s, 0), memFullErr);
  EXPECT_EQ(in.GetCount(), 0);
  EXPECT_EQ(s.GetLong(), 9);  // the elements were skipped
}

TEST_F(VArrayValueTest, BooleanArrays) {
  VArrayBoolean b(10);
  b.FromBoolean(true, 10);
  EXPECT_EQ(UInt8((*b.GetElementBlock())[0]), 0x00);
  EXPECT_EQ(UInt8((*b.GetElementBlock())[1]), 0x02);
  EXPECT_EQ(b.FindBoolean(true, 1, true), 10);
  EXPECT_EQ(b.FindBoolean(true, 9, false), -1);
  EXPECT_EQ(b.GetCapacity(), 16);

  VArrayBoolean t;
  for (bool v : {true, false, true, true}) t.AppendBoolean(v, false);
  t.DeleteElements(2, 1);
  EXPECT_EQ(Bools(t), (std::vector<bool>{true, true, true}));
  VArrayBoolean u;
  u.AppendBoolean(true, false);
  u.AppendBoolean(true, false);
  u.InsertElements(2, 1, false);
  EXPECT_EQ(Bools(u), (std::vector<bool>{true, false, true}));

  // Neither call changes a boolean array here; a real descending sort followed by a reversal would
  // give {false, true, true}.
  u.Sort(true);
  u.Reverse();
  EXPECT_EQ(Bools(u), (std::vector<bool>{true, false, true}));
  // Element 0 takes the former element 1 and the other way round, so {true, false, true} becomes
  // {false, true, true}.
  const SInt32 order[3] = {1, 0, 2};
  u.Permute(order);
  EXPECT_EQ(Bools(u), (std::vector<bool>{false, true, true}));

  VArrayBoolean one(1);
  one.FromBoolean(true, 1);
  VText falseText;
  EXPECT_EQ(one.CompareTo(VArrayBoolean(1), false, 1), 1);
  VText s;
  one.GetFormattedString(s, nullptr, 1);
  EXPECT_EQ(s.GetLength(), 0);
}

TEST_F(VArrayValueTest, ScalarConversions) {
  VArrayWord w(1);
  // A word keeps the low 16 bits, 70000 - 65536 = 4464, whereas reals lose their fraction toward
  // zero, so -2.7 becomes -2.
  w.FromLong(70000, 1);
  EXPECT_EQ(w.GetWord(1), 4464);
  w.FromReal(-2.7, 1);
  EXPECT_EQ(w.GetWord(1), -2);

  VArrayLong l(1);
  // Reals beyond the range of a long stop at its largest value instead of wrapping, and NaN
  // becomes the smallest.
  l.FromReal(3.0e10, 1);
  EXPECT_EQ(l.GetLong(1), 2147483647);
  l.FromReal(-0.5, 1);
  EXPECT_EQ(l.GetLong(1), 0);
  l.FromReal(std::nan(""), 1);
  EXPECT_EQ(l.GetLong(1), INT32_MIN);

  VArrayReal r(2);
  r.FromReal(2.9, 1);
  r.FromReal(65537.0, 2);
  EXPECT_EQ(r.GetLong(1), 2);
  EXPECT_EQ(r.GetWord(2), 1);
  EXPECT_TRUE(r.GetBoolean(1));

  VArrayHour h(1);
  h.FromHour(3600, 1);
  VText text;
  h.GetString(text, 1);
  EXPECT_EQ(Units(text), u"3600");

  // Out-of-range indexes read the empty value and store nothing.
  EXPECT_EQ(l.GetLong(2), 0);
  l.FromLong(5, 0);
  l.FromLong(5, 2);
  EXPECT_EQ(l.GetCount(), 1);
}

TEST_F(VArrayValueTest, SortedArraysStaySorted) {
  VArrayLong l;
  Fill(l, {1, 5, 7});
  l.SetSorted(true);
  // Replaces the 1, giving {9, 5, 7}, and the setter sorts at once, so index 1 no longer holds the
  // value just stored.
  l.FromLong(9, 1);
  EXPECT_EQ(Longs(l), (std::vector<SInt32>{5, 7, 9}));

  VArrayDate d;
  d.AppendDate(DateRecord{1, 1, 2000}, false);
  d.AppendDate(DateRecord{1, 1, 2001}, false);
  d.SetSorted(true);
  d.FromDate(DateRecord{1, 1, 2010}, 1);
  DateRecord first;
  d.GetDate(first, 1);
  EXPECT_EQ(first.year, 2010);  // a date store does not re-sort
  // ... and so the bisection is not trusted until it is sorted again.
  EXPECT_EQ(d.FindDate(DateRecord{1, 1, 2010}, 1, true, 0), 1);
}

TEST_F(VArrayValueTest, RealsOrderNaNLast) {
  VArrayReal r;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Plain comparisons with NaN are all false and would give the sort no usable order. Ranking NaN
  // above every number puts both at the end and lets the later search for 2.0 bisect.
  for (double v : {3.0, nan, 1.0, nan, 2.0}) {
    r.AppendLong(0, false);
    r.FromReal(v, r.GetCount());
  }
  r.Sort(false);
  EXPECT_EQ(r.GetReal(1), 1.0);
  EXPECT_EQ(r.GetReal(3), 3.0);
  EXPECT_TRUE(std::isnan(r.GetReal(4)));
  EXPECT_TRUE(std::isnan(r.GetReal(5)));
  r.SetSorted(true);
  EXPECT_EQ(r.FindReal(2.0, 1, true, 0), 2);
  VArrayReal n(1);
  n.FromReal(nan, 1);
  VArrayReal one(1);
  one.FromReal(1.0, 1);
  // CompareTo reads the other array at its current element, so both must be set for the two
  // directions below.
  n.SetCurrentElement(1);
  one.SetCurrentElement(1);
  EXPECT_EQ(one.CompareTo(n, false, 1), -1);
  EXPECT_EQ(n.CompareTo(one, false, 1), 1);
}

}  // namespace
