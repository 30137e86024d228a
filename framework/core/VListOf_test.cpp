// One suite over both list kinds: the shared contract is checked on each,
// and the documented differences are asserted side by side.
#include "framework/core/VListOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VArrayListOf.h"
#include "framework/core/VChainListOf.h"
#include "framework/system/FrameworkGlobals.h"

namespace {

// A named object that logs its deletion and what its list counted then.
struct Log {
  // The deletion order by name, and for things that watch a list, the count and the position that
  // list reported during the deletion.
  std::vector<std::string> deleted;
  std::vector<SInt32> countsSeen;
  std::vector<SInt32> findsSeen;
};

// The destructor questions the watched list while the removal is still going on, which shows
// whether a kind unlinks an element before or after deleting it. The log must outlive the thing,
// and so must the watched list.
class Thing : public VObject {
 public:
  Thing(std::string n, Log* l = nullptr, const VListOf<Thing*>* watched = nullptr)
      : name(std::move(n)), log(l), list(watched) {}
  ~Thing() override {
    if (!log) return;
    log->deleted.push_back(name);
    if (list) {
      log->countsSeen.push_back(list->GetCount());
      // The search compares pointer bytes, so it does not read the half-destroyed object.
      log->findsSeen.push_back(list->Find(const_cast<Thing*>(this)));
    }
  }
  std::string name;
  Log* log;
  const VListOf<Thing*>* list;
};

// Shared by the tests as plain elements. They have static storage, so they may only go into lists
// that do not own their elements, or be removed with the keep flag.
Thing a("a"), b("b"), c("c"), x("x"), y("y"), z("z");

struct ArrayKind {
  // Selects the expected result where the two kinds differ by contract.
  static constexpr bool kArray = true;
  using List = VArrayListOf<Thing*>;
  using Owning = VArrayListPtrOf<Thing*>;
};
struct ChainKind {
  static constexpr bool kArray = false;
  using List = VChainListOf<Thing*>;
  using Owning = VChainListPtrOf<Thing*>;
};

template <typename Kind>
class ListTest : public FrameworkTest {
 protected:
  using List = typename Kind::List;
  using Owning = typename Kind::Owning;
  static constexpr bool kArray = Kind::kArray;

  // Reads the list by position and writes a null element as 0, so one string shows order, count
  // and nulls: "a0" is a followed by a null.
  static std::string Names(const VListOf<Thing*>& l) {
    std::string s;
    for (SInt32 i = 1; i <= l.GetCount(); ++i) {
      Thing* t = l.GetAt(i);
      s += t ? t->name : "0";
    }
    return s;
  }
  static void Fill(VListOf<Thing*>& l, std::initializer_list<Thing*> things) {
    for (Thing* t : things) l.Add(t);
  }
};

using Kinds = ::testing::Types<ArrayKind, ChainKind>;
// Each typed test below runs once for the array kind and once for the chained kind.
TYPED_TEST_SUITE(ListTest, Kinds);

TYPED_TEST(ListTest, NewListIsEmpty) {
  typename TestFixture::List l;
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_FALSE(l.IsUnique());
  EXPECT_EQ(l.GetAt(1), nullptr);
  EXPECT_EQ(l.GetFirst(), nullptr);
  EXPECT_EQ(l.GetLast(), nullptr);
  EXPECT_EQ(l.Find(&a), 0);
  // Removing from an empty list, by position or by value, is a quiet no-op.
  l.RemoveAt(1, false);
  l.Remove(&a, false);
  EXPECT_EQ(l.GetValueKind(), kValueKindEmpty);
  // Even against itself a list is not comparable.
  EXPECT_EQ(l.CompareTo(l, false), kCompareNotComparable);
  EXPECT_EQ(l.Clone(), nullptr);
  EXPECT_EQ(l.GetKind(), -1);
}

TYPED_TEST(ListTest, InsertClampsThePosition) {
  struct Case {
    SInt32 pos;
    const char* result;
  };
  // With three elements the valid places are 1 to 4: 0 and -3 become 1, 9 becomes 4, the place
  // after the last.
  const Case cases[] = {{0, "xabc"}, {1, "xabc"}, {2, "axbc"}, {3, "abxc"},
                        {4, "abcx"}, {9, "abcx"}, {-3, "xabc"}};
  for (const Case& cs : cases) {
    typename TestFixture::List l;
    TestFixture::Fill(l, {&a, &b, &c});
    l.Insert(&x, cs.pos);
    EXPECT_EQ(TestFixture::Names(l), cs.result) << cs.pos;
  }
  typename TestFixture::List l;
  TestFixture::Fill(l, {&a, &b, &c});
  l.AddHead(&x);
  l.AddTail(&y);
  EXPECT_EQ(TestFixture::Names(l), "xabcy");
}

TYPED_TEST(ListTest, InsertAfterAndBefore) {
  typename TestFixture::List l;
  TestFixture::Fill(l, {&a, &b, &c});
  l.InsertAfter(&x, &b);
  EXPECT_EQ(TestFixture::Names(l), "abxc");
  l.InsertBefore(&y, &b);
  EXPECT_EQ(TestFixture::Names(l), "aybxc");

  typename TestFixture::List absent;
  TestFixture::Fill(absent, {&a, &b, &c});
  // Anchor z is not in the list. The second call shows the difference again: y goes in front of x
  // in an array and behind it in a chain.
  absent.InsertAfter(&x, &z);
  absent.InsertBefore(&y, &z);
  // An absent anchor: position 1 in an array list, the end in a chained list.
  EXPECT_EQ(TestFixture::Names(absent), TestFixture::kArray ? "yxabc" : "abcxy");
}

TYPED_TEST(ListTest, KeepUnique) {
  typename TestFixture::List l;
  l.SetUnique(true);
  l.Add(&a);
  l.Add(&a);
  l.AddHead(&a);
  // The position plays no part in the refusal: an equal element is turned away wherever it would
  // go.
  l.Insert(&a, 1);
  EXPECT_EQ(TestFixture::Names(l), "a");
  l.Add(nullptr);
  l.Add(nullptr);
  // Arrays test with Find and refuse the second null; chains test with
  // Lookup, which cannot tell a null from no element.
  EXPECT_EQ(TestFixture::Names(l), TestFixture::kArray ? "a0" : "a00");

  typename TestFixture::List m;
  TestFixture::Fill(m, {&a, &b});
  m.SetUnique(true);
  // With the anchor found, a chain inserts without the uniqueness test and so ends up with two a;
  // an array still refuses.
  m.InsertAfter(&a, &b);  // a present, anchor found
  EXPECT_EQ(TestFixture::Names(m), TestFixture::kArray ? "ab" : "aba");
  m.InsertAfter(&b, &z);  // anchor absent: the test applies in both
  EXPECT_EQ(TestFixture::Names(m), TestFixture::kArray ? "ab" : "aba");

  typename TestFixture::List dup;
  TestFixture::Fill(dup, {&a, &a});
  dup.SetUnique(true);
  EXPECT_EQ(TestFixture::Names(dup), "aa");  // held elements are not examined
  dup.RemoveAll(true);
  EXPECT_TRUE(dup.IsUnique());  // RemoveAll keeps the flag
}

TYPED_TEST(ListTest, SearchesOnRepeatedElements) {
  typename TestFixture::List l;
  TestFixture::Fill(l, {&a, &b, &a});
  EXPECT_EQ(l.Find(&a), 1);
  // Searches stop at the first match. With a, b, a, the neighbours of b at 2 are the elements at 1
  // and 3.
  EXPECT_EQ(l.GetNextOf(&b), &a);
  EXPECT_EQ(l.GetPreviousOf(&b), &a);
  EXPECT_EQ(l.Lookup(&b), &b);
  EXPECT_EQ(l.Lookup(&z), nullptr);
  EXPECT_EQ(l.GetPreviousOf(&z), nullptr);
  // The first a has nothing before it, so the answer is null, although the second a follows b.
  EXPECT_EQ(l.GetPreviousOf(&a), nullptr);
  // An absent element has position 0, and an array answers the element after that, the first one;
  // a chain answers null.
  EXPECT_EQ(l.GetNextOf(&z), TestFixture::kArray ? &a : nullptr);
  // Only the first of the two goes, so the remaining a moves from 3 to 2.
  l.Remove(&a, true);
  EXPECT_EQ(TestFixture::Names(l), "ba");
  EXPECT_EQ(l.Find(&a), 2);
  EXPECT_EQ(l.GetPreviousOf(&b), nullptr);
  EXPECT_EQ(l.GetNextOf(&a), nullptr);
}

TYPED_TEST(ListTest, OutOfRangePositions) {
  typename TestFixture::List l;
  TestFixture::Fill(l, {&a, &b, &c});
  for (SInt32 pos : {0, -1, 4}) {
    EXPECT_EQ(l.GetAt(pos), nullptr) << pos;
    l.RemoveAt(pos, false);
  }
  EXPECT_EQ(TestFixture::Names(l), "abc");
  l.SetAt(&x, 2);
  EXPECT_EQ(TestFixture::Names(l), "axc");
  if (!TestFixture::kArray) {
    l.SetAt(&y, 4);  // chains ignore it; arrays require 1 .. count of callers
    EXPECT_EQ(TestFixture::Names(l), "axc");
  }
}

TYPED_TEST(ListTest, OwningListDeletesOnlyWhatItRemovesWithoutKeep) {
  Log log;
  Thing* kept = nullptr;
  {
    // The list lives in an inner scope so that its destruction can be checked against the log,
    // which outlives it.
    typename TestFixture::Owning l;
    auto* t1 = new Thing("1", &log, &l);
    auto* t2 = new Thing("2", &log, &l);
    auto* t3 = new Thing("3", &log, &l);
    TestFixture::Fill(l, {t1, t2, t3});
    l.RemoveAt(2, true);
    EXPECT_TRUE(log.deleted.empty());
    // Taken out with keep, t2 was the caller's again; inserting it hands it back to the list. The
    // removal that follows deletes it, and its destructor still sees 3 elements, so the count
    // drops only after the deletion.
    l.Insert(t2, 2);
    l.RemoveAt(2, false);
    EXPECT_EQ(log.deleted, (std::vector<std::string>{"2"}));
    // Arrays delete in place (still counted), chains after unlinking.
    EXPECT_EQ(log.countsSeen.back(), TestFixture::kArray ? 3 : 3);
    log = Log{};
    l.Remove(t3, false);
    EXPECT_EQ(log.deleted, (std::vector<std::string>{"3"}));
    // With t1 and t3 left, t3 stands at 2. An array still finds it there during the deletion,
    // while a chain has already unlinked the node and answers 0.
    EXPECT_EQ(log.findsSeen.back(), TestFixture::kArray ? 2 : 0);
    auto* t4 = new Thing("4", &log, &l);
    l.Add(t4);
    l.Add(nullptr);
    auto* t5 = new Thing("5", &log, &l);
    l.Add(t5);
    auto* replaced = new Thing("r", &log, &l);
    l.SetAt(replaced, 1);  // t1 is not deleted by the replacement
    // The replacement left t1 to the caller. It still watches the list, so it is deleted while the
    // list exists, and the log is reset afterwards to drop its record.
    delete t1;
    log = Log{};
    // The list is now r, 4, null, 5. Arrays empty from the end and chains from the front; the null
    // is deleted without a trace in the log.
    l.RemoveAll(false);
    if (TestFixture::kArray) {
      // The counts run 3, 1, 0 because the null used up the step at 2 without logging.
      EXPECT_EQ(log.deleted, (std::vector<std::string>{"5", "4", "r"}));
      // The count is lowered before each deletion.
      EXPECT_EQ(log.countsSeen, (std::vector<SInt32>{3, 1, 0}));
    } else {
      EXPECT_EQ(log.deleted, (std::vector<std::string>{"r", "4", "5"}));
    }
    EXPECT_EQ(l.GetCount(), 0);
    log = Log{};
    // This one watches no list, because it is deleted after the list is gone and its destructor
    // would otherwise call into a dead object.
    kept = new Thing("kept", &log);
    l.Add(kept);
  }
  // Destroying an owning list deletes nothing.
  EXPECT_TRUE(log.deleted.empty());
  // The list left it alone, so the test must delete it.
  delete kept;
}

TYPED_TEST(ListTest, RemoveAllEmptiesAndTheListFillsAgain) {
  typename TestFixture::List l;
  TestFixture::Fill(l, {&a, &b, &c});
  // Even without keep nothing is deleted, because the plain kinds do not own their elements; the
  // static things can be added again.
  l.RemoveAll(false);
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.GetFirst(), nullptr);
  TestFixture::Fill(l, {&c, &a});
  EXPECT_EQ(TestFixture::Names(l), "ca");
}

TYPED_TEST(ListTest, DeepCountOverSubValues) {
  typename TestFixture::List top, two, four, one;
  TestFixture::Fill(top, {&a, &b, &c});
  EXPECT_EQ(top.GetCountDeep(), 3);
  TestFixture::Fill(two, {&a, &b});
  TestFixture::Fill(four, {&a, &b, &c, &x});
  TestFixture::Fill(one, {&z});
  VSubValueTable table;
  // Attached out of order on purpose: the count must not depend on it.
  table.Attach(3, &four);
  table.Attach(1, &two);
  top.SetSubValueTable(&table);
  // 3 own elements plus 2 and 4 below give 9. The nested table then adds 1 under an element of
  // four, so the count follows sub-values of sub-values.
  EXPECT_EQ(top.GetCountDeep(), 9);
  VSubValueTable nested;
  nested.Attach(2, &one);
  four.SetSubValueTable(&nested);
  EXPECT_EQ(top.GetCountDeep(), 10);
}

TYPED_TEST(ListTest, IteratorWalks) {
  typename TestFixture::List l;
  TestFixture::Fill(l, {&a, &b, &c});
  std::unique_ptr<VIteratorOf<Thing*>> it(l.NewIteratorAt(-1));
  EXPECT_EQ(it->GetPosition(), -1);
  EXPECT_EQ(it->Next(), &a);
  EXPECT_EQ(it->Next(), &b);
  EXPECT_EQ(it->Next(), &c);
  EXPECT_EQ(it->GetPosition(), 3);
  EXPECT_EQ(it->Next(), nullptr);
  EXPECT_EQ(it->GetPosition(), 0);
  // Off the end: the array iterator starts again, the chain iterator stays off.
  EXPECT_EQ(it->Next(), TestFixture::kArray ? &a : nullptr);

  // Setting the list again puts the iterator before the first element, from where Previous acts as
  // Last.
  it->SetList(&l);
  EXPECT_EQ(it->Previous(), &c);
  EXPECT_EQ(it->GetPosition(), 3);
  it->SetPosition(1);
  // Stepping back from the first element leaves the list, giving position 0 and not -1, so a
  // further Previous does not wrap round to the last.
  EXPECT_EQ(it->Previous(), nullptr);
  EXPECT_EQ(it->GetPosition(), 0);
  EXPECT_EQ(it->Previous(), nullptr);  // stays off
  it->Last();
  EXPECT_EQ(it->Current(), &c);
  it->SetList(&l);
  // Current is not a pure read here: from before the first it moves the iterator to position 1.
  EXPECT_EQ(it->Current(), &a);
  EXPECT_EQ(it->GetPosition(), 1);

  struct Case {
    SInt32 pos, expected;
  };
  // Only -1 means before the first; other positions outside 1 to 3 put the iterator on no element.
  for (const Case cs : {Case{-1, -1}, {-5, 0}, {0, 0}, {4, 0}, {3, 3}, {2, 2}}) {
    it->SetPosition(cs.pos);
    EXPECT_EQ(it->GetPosition(), cs.expected) << cs.pos;
  }
  it->SetPosition(2);
  EXPECT_EQ(it->Current(), &b);

  it->SeekTo(&z);
  // A failed search leaves the iterator off the list, and Next then behaves as it does after the
  // end: restart for arrays, null for chains.
  EXPECT_EQ(it->GetPosition(), 0);
  EXPECT_EQ(it->Next(), TestFixture::kArray ? &a : nullptr);
}

TYPED_TEST(ListTest, IteratorEdges) {
  typename TestFixture::List empty;
  std::unique_ptr<VIteratorOf<Thing*>> it(empty.NewIteratorAt(-1));
  EXPECT_EQ(it->Previous(), nullptr);
  EXPECT_EQ(it->GetPosition(), 0);
  for (auto step :
       {&VIteratorOf<Thing*>::Next, &VIteratorOf<Thing*>::First, &VIteratorOf<Thing*>::Last}) {
    // Reset before each step, so that all of them start from -1 and must move to 0 on their own.
    it->SetList(&empty);
    EXPECT_EQ(((*it).*step)(), nullptr);
    EXPECT_EQ(it->GetPosition(), 0);
  }

  typename TestFixture::List twice;
  TestFixture::Fill(twice, {&b, &a, &c, &a});
  it.reset(twice.NewIteratorAt(-1));
  it->SeekTo(&a);
  EXPECT_EQ(it->GetPosition(), 2);

  // A null at position 2: a while (Next) walk stops there.
  typename TestFixture::List withNull;
  TestFixture::Fill(withNull, {&a, nullptr, &c});
  it.reset(withNull.NewIteratorAt(-1));
  int seen = 0;
  while (it->Next()) ++seen;
  EXPECT_EQ(seen, 1);
  // Position 2, not 0, tells a stored null from the end of the list. A loop over lists that may
  // hold nulls should test the position instead of the element.
  EXPECT_EQ(it->GetPosition(), 2);

  it->SetList(nullptr);
  EXPECT_EQ(it->Next(), nullptr);
  EXPECT_EQ(it->First(), nullptr);
  EXPECT_EQ(it->Previous(), nullptr);
  // Without a list the steps do not move the iterator; on an empty list they would have set 0.
  EXPECT_EQ(it->GetPosition(), -1);

  // Every position of five elements, reached from either end.
  typename TestFixture::List five;
  Thing* things[] = {&a, &b, &c, &x, &y};
  for (Thing* t : things) five.Add(t);
  for (SInt32 p = 1; p <= 5; ++p) {
    std::unique_ptr<VIteratorOf<Thing*>> at(five.NewIteratorAt(p));
    EXPECT_EQ(at->Current(), things[p - 1]) << p;
    EXPECT_EQ(five.GetAt(p), things[p - 1]) << p;
  }
}

// ---- What differs by kind only.

class ArrayListTest : public FrameworkTest {};

TEST_F(ArrayListTest, GrowsByTheNeedPlusTen) {
  VArrayListOf<long> l;
  EXPECT_EQ(l.GetCapacity(), 0);
  l.Add(1);
  // The new capacity is the count needed plus 10: the first element gives 1 + 10 = 11, the twelfth
  // 12 + 10 = 22. In between no growth takes place.
  EXPECT_EQ(l.GetCapacity(), 11);
  for (long i = 2; i <= 11; ++i) l.Add(i);
  EXPECT_EQ(l.GetCapacity(), 11);
  l.Add(12);
  EXPECT_EQ(l.GetCapacity(), 22);
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(l.GetBlock()), SInt32(22 * sizeof(long)));
  l.RemoveAll(true);
  EXPECT_EQ(l.GetCapacity(), 0);
  // The block itself stays allocated at size 0, so the list keeps its handle after RemoveAll.
  ASSERT_NE(l.GetBlock(), nullptr);
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(l.GetBlock()), 0);
}

TEST_F(ArrayListTest, FailedGrowthLeavesTheListUnchanged) {
  platform::sim::SetMoveOnResize(true);
  VArrayListOf<long> l;
  // Eleven elements fill the capacity exactly, so the next insertion has to grow the block.
  for (long i = 1; i <= 11; ++i) l.Add(i);
  platform::sim::FailAllocationAfter(1);
  // An array list reports nothing when it cannot grow: the element is dropped and the count,
  // capacity and order stay. The caller can only tell from the count.
  l.Insert(99, 1);
  EXPECT_EQ(l.GetCount(), 11);
  EXPECT_EQ(l.GetCapacity(), 11);
  EXPECT_EQ(l.GetAt(1), 1);
  l.Add(12);
  EXPECT_EQ(l.GetAt(12), 12);
}

TEST_F(ArrayListTest, OperationsUnlockABlockTheCallerLocked) {
  platform::sim::SetMoveOnResize(true);
  VArrayListOf<long> l;
  l.Add(4);
  l.Add(5);
  long* p = l.LockElements();
  EXPECT_EQ(p[1], 5);
  EXPECT_TRUE(Framework().memoryMgr->IsHandleLocked(l.GetBlock()));
  // A plain read unlocks the block on its way out, even though the caller had locked it. A pointer
  // from LockElements should therefore not be used after another call on the list.
  EXPECT_EQ(l.GetAt(1), 4);
  EXPECT_FALSE(Framework().memoryMgr->IsHandleLocked(l.GetBlock()));
}

// Equality is by bytes. The fields take 4 + 2 + 2 with no gap between them, so equal records have
// equal bytes and Find works without an override.
struct ResIDMap {
  SInt32 type;
  SInt16 id;
  SInt16 newId;
};

TEST_F(ArrayListTest, EmptyElementsOfOtherTypes) {
  VArrayListOf<short> shorts;
  EXPECT_EQ(shorts.GetAt(1), 0);
  VArrayListOf<ResIDMap> maps;
  maps.Add(ResIDMap{1, 2, 3});
  // The list holds one record, so position 2 answers a record with all fields zero.
  const ResIDMap none = maps.GetAt(2);
  EXPECT_EQ(none.type, 0);
  EXPECT_EQ(none.id, 0);
  EXPECT_EQ(none.newId, 0);
  EXPECT_EQ(maps.Find(ResIDMap{1, 2, 3}), 1);
  std::unique_ptr<VIteratorOf<ResIDMap>> it(maps.NewIteratorAt(1));
  EXPECT_EQ(it->Current().newId, 3);
  EXPECT_EQ(it->Next().type, 0);
}

// The list the backup module keeps while it restores a log: a pointer type
// without a name; its iterator answers a null pointer where it has nothing.
struct RestoreItem;
TEST_F(ArrayListTest, PointerListOfAnOpaqueTypeAnswersNull) {
  VArrayListOf<RestoreItem*> l;
  // A made-up address, good enough because the list copies and compares the pointer and never
  // follows it. The type stays incomplete, so an owning list would not do here.
  auto* item = reinterpret_cast<RestoreItem*>(std::uintptr_t(0x10));
  l.Add(item);
  VArrayIteratorOf<RestoreItem*> it(&l);
  EXPECT_EQ(it.Next(), item);
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(it.Last(), item);
}

// The recent-databases list compares the nodes' names, not the pointers.
struct NamedNode : VObject {
  explicit NamedNode(std::string n) : name(std::move(n)) {}
  std::string name;
};
// Replacing ElementsEqual changes Find, Lookup, Remove and the uniqueness test together, since
// they all ask it.
class NameEqualList : public VArrayListPtrOf<NamedNode*> {
 public:
  bool ElementsEqual(NamedNode* const* p, NamedNode* const* q) const override {
    // A null element counts as an empty name, so it equals another null and also a node whose name
    // is empty.
    const std::string l = *p ? (*p)->name : "", r = *q ? (*q)->name : "";
    return l == r;
  }
};

TEST_F(ArrayListTest, ElementsEqualDecidesFindLookupAndUniqueness) {
  NameEqualList l;
  l.Add(new NamedNode("One"));
  l.Add(new NamedNode("Two"));
  NamedNode probe("Two");
  EXPECT_EQ(l.Find(&probe), 2);
  // Lookup answers the stored node, not the key it was given.
  EXPECT_NE(l.Lookup(&probe), &probe);
  l.SetUnique(true);
  NamedNode dup("One");
  // Refused because of its name. It has to be, as the list deletes what it holds at the end and
  // this node is on the stack.
  l.Add(&dup);
  EXPECT_EQ(l.GetCount(), 2);
  // The probe only names the victim: the stored node of the same name is deleted and the probe is
  // untouched.
  l.Remove(&probe, false);  // deletes the stored "Two"
  EXPECT_EQ(l.GetCount(), 1);
  l.RemoveAll(false);
}

// The plug-in host's pending notifiers are deleted with their list.
class NotifierList : public VArrayListPtrOf<Thing*> {
 public:
  // The call belongs in this destructor: here DeleteElement still reaches the owning version,
  // while in the base destructor the call would end in the one that does nothing. The list itself
  // deletes no elements when destroyed.
  ~NotifierList() override { RemoveAll(false); }
};

TEST_F(ArrayListTest, NotifierListDeletesItsNotifiersWhenDestroyed) {
  Log log;
  {
    NotifierList l;
    l.Add(new Thing("n1", &log));
    l.Add(new Thing("n2", &log));
  }
  // Arrays empty from the end, so the notifier added last goes first.
  EXPECT_EQ(log.deleted, (std::vector<std::string>{"n2", "n1"}));
}

class ChainListTest : public FrameworkTest {};

// The comparison is a plain function without state of its own, so the calls are counted here; a
// test sets it to 0 before the sort it measures.
SInt32 gCompareCalls = 0;
SInt32 CompareLongs(const long* p, const long* q, SInt32) {
  ++gCompareCalls;
  return *p > *q ? 1 : (*p < *q ? -1 : 0);
}
SInt32 AlwaysTwo(const long*, const long*, SInt32) {
  ++gCompareCalls;
  return 2;
}
// Orders by the tens only, to see stability.
SInt32 CompareTens(const long* p, const long* q, SInt32 data) {
  ++gCompareCalls;
  // The data argument given to Sort arrives here as the divisor, so it must not be 0.
  return *p / data > *q / data ? 1 : (*p / data < *q / data ? -1 : 0);
}

std::vector<long> Values(const VChainListOf<long>& l) {
  std::vector<long> v;
  for (SInt32 i = 1; i <= l.GetCount(); ++i) v.push_back(l.GetAt(i));
  return v;
}

TEST_F(ChainListTest, Sort) {
  VChainListOf<long> l;
  gCompareCalls = 0;
  // With no element or just one there is nothing to compare, and the function is not called at
  // all.
  l.Sort(&CompareLongs, 0);
  l.Add(3);
  l.Sort(&CompareLongs, 0);
  EXPECT_EQ(gCompareCalls, 0);
  l.Add(1);
  l.Add(2);
  l.Sort(&CompareLongs, 0);
  EXPECT_EQ(Values(l), (std::vector<long>{1, 2, 3}));
  // Four calls fit two passes over the two neighbouring pairs: the first turns 3, 1, 2 into 1, 2,
  // 3, the second finds nothing to exchange.
  EXPECT_EQ(gCompareCalls, 4);

  VChainListOf<long> m;
  for (long v : {5, 9, 1, 7}) m.Add(v);
  gCompareCalls = 0;
  m.Sort(&AlwaysTwo, 0);
  EXPECT_EQ(Values(m), (std::vector<long>{5, 9, 1, 7}));
  // An answer of 2 is not taken as greater: the order stays and a single pass over the three pairs
  // ends the sort.
  EXPECT_EQ(gCompareCalls, 3);

  VChainListOf<long> s;
  for (long v : {21, 12, 23, 11, 24}) s.Add(v);
  s.Sort(&CompareTens, 10);
  // 12 and 11 have equal tens and keep their original order, as do 21, 23 and 24: the sort is
  // stable.
  EXPECT_EQ(Values(s), (std::vector<long>{12, 11, 21, 23, 24}));
}

TEST_F(ChainListTest, SortKeepsAnIteratorOnItsNode) {
  VChainListOf<long> l;
  for (long v : {3, 1, 2}) l.Add(v);
  VChainIteratorOf<long> it(&l);
  // The iterator stands on the first node, which holds 3. Sorting exchanges the elements and
  // leaves the nodes linked as they were, so the iterator stays valid but sees another value.
  it.First();
  l.Sort(&CompareLongs, 0);
  EXPECT_EQ(it.Current(), 1);  // the first node now holds 1
  EXPECT_EQ(it.Next(), 2);
}

TEST_F(ChainListTest, NodeAllocationFailureLeavesTheListUnchanged) {
  VChainListOf<long> l;
  l.Add(1);
  l.Add(2);
  platform::sim::FailAllocationAfter(1);
  // Unlike an array list, a chain throws when memory runs out. The list must be whole afterwards,
  // so the node has to be obtained before any link or the count changes.
  EXPECT_THROW(l.Insert(9, 2), std::bad_alloc);
  EXPECT_EQ(Values(l), (std::vector<long>{1, 2}));
  l.Insert(9, 2);
  EXPECT_EQ(Values(l), (std::vector<long>{1, 9, 2}));
}

std::vector<long> ValuesBackwards(const VChainListOf<long>& l) {
  std::vector<long> v;
  // Follows the backward links alone, which exposes a wrong previous pointer that a forward
  // reading could miss.
  for (auto* node = l.GetLastNode(); node; node = node->previous) v.push_back(node->element);
  return v;
}

// A view sets its children aside in an empty list and takes them back: both
// lists must be whole chains afterwards, walkable both ways and changeable
// at either end.
TEST_F(ChainListTest, TakeElementsMovesTheChainAndLeavesTheOtherEmpty) {
  struct Case {
    std::vector<long> into, from, result;
  };
  // The cases cover an empty receiver, an empty source, both and neither, since each changes
  // different end pointers. The taken elements go after those already held: 7 and then 1, 2.
  const Case cases[] = {
      {{}, {1, 2, 3}, {1, 2, 3}},
      {{7}, {1, 2}, {7, 1, 2}},
      {{7, 8}, {}, {7, 8}},
      {{}, {}, {}},
  };
  for (const Case& cs : cases) {
    VChainListOf<long> into, from;
    for (long v : cs.into) into.Add(v);
    for (long v : cs.from) from.Add(v);
    into.TakeElements(from);
    EXPECT_EQ(Values(into), cs.result);
    std::vector<long> backwards(cs.result.rbegin(), cs.result.rend());
    EXPECT_EQ(ValuesBackwards(into), backwards);
    EXPECT_EQ(into.GetCount(), SInt32(cs.result.size()));
    EXPECT_TRUE(from.IsEmpty());
    EXPECT_EQ(from.GetFirstNode(), nullptr);
    EXPECT_EQ(from.GetLastNode(), nullptr);
    // Both lists stay usable at both ends.
    from.Add(5);
    // Adding at both ends checks that the first and last pointers were joined properly, not just
    // the links between them.
    into.AddHead(0);
    into.Add(9);
    EXPECT_EQ(Values(from), (std::vector<long>{5}));
    EXPECT_EQ(into.GetFirst(), 0);
    EXPECT_EQ(into.GetLast(), 9);
    EXPECT_EQ(ValuesBackwards(into).front(), 9);
    EXPECT_EQ(ValuesBackwards(into).back(), 0);
  }
  // Taking from itself changes nothing.
  VChainListOf<long> self;
  for (long v : {1, 2}) self.Add(v);
  self.TakeElements(self);
  EXPECT_EQ(Values(self), (std::vector<long>{1, 2}));
}

TEST_F(ChainListTest, TakeElementsBetweenOwningListsDeletesNothing) {
  Log log;
  VChainListPtrOf<Thing*> children, aside;
  children.Add(new Thing("p", &log));
  children.Add(new Thing("q", &log));
  // Ownership travels with the nodes. Nothing is deleted on the way out or back, and only the list
  // holding the elements may delete them.
  aside.TakeElements(children);
  EXPECT_TRUE(log.deleted.empty());
  children.TakeElements(aside);
  EXPECT_TRUE(log.deleted.empty());
  ASSERT_EQ(children.GetCount(), 2);
  EXPECT_EQ(children.GetFirst()->name, "p");
  children.RemoveAll(false);
  EXPECT_EQ(log.deleted, (std::vector<std::string>{"p", "q"}));
}

TEST_F(ChainListTest, KindComesFromTheConstructor) {
  // The argument is the kind, not a size; lists made without it answer -1.
  VChainListOf<long> l(7);
  EXPECT_EQ(l.GetKind(), 7);
}

TEST_F(ChainListTest, IteratorReseatedAfterRemovingItsNode) {
  VChainListOf<long> l;
  for (long v : {1, 2, 3, 4}) l.Add(v);
  VChainIteratorOf<long> it(&l);
  std::vector<long> kept;
  // The loop ends on position 0 and not on the value, since a stored 0 looks the same as no
  // element.
  for (long v = it.Next(); it.GetPosition() != 0; v = it.Next()) {
    if (v % 2 == 0) {
      // Must be read before the removal, because afterwards the element is no longer there to be
      // looked up.
      const long before = l.GetPreviousOf(v);
      l.Remove(v, true);
      // The iterator's node is gone, so it is placed again before the next step: on the element
      // before, or before the first when there was none. Removing 2 goes back to 1, and Next then
      // gives 3. Going back by value relies on the elements being distinct and not 0.
      if (before)
        it.SeekTo(before);
      else
        it.SetList(&l);
    } else {
      kept.push_back(v);
    }
  }
  EXPECT_EQ(kept, (std::vector<long>{1, 3}));
  EXPECT_EQ(Values(l), (std::vector<long>{1, 3}));
}

}  // namespace
