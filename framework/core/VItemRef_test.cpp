/*
 * Walks item references over a small fixed tree and checks the element, level and out flag after
 * each move. The fixture hangs a chained list under element 1 of an array list, so the depth-first
 * order is 10, 11, 12, 20, 30 and the paths cross two kinds of list. References come from the
 * list's two-argument NewIterator and are held in unique_ptr, which deletes the whole path. The
 * lists and the table belong to the fixture and so outlive the references made in a test.
 */
#include "framework/core/VItemRef.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VArrayListOf.h"
#include "framework/core/VChainListOf.h"

namespace {

using Ref = std::unique_ptr<VItemRef>;

// A list of 3 elements whose element 1 carries a sub-value of 2 elements
// (deep count 5).
class VItemRefTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    for (long v : {10, 20, 30}) top.Add(v);
    for (long v : {11, 12}) sub.Add(v);
    table.Attach(1, &sub);
    top.SetSubValueTable(&table);
  }
  Ref At(SInt32 n, SInt32 command = VItemRef::kToDeepIndex) {
    return Ref(top.VValueMultiple::NewIterator(n, command));
  }
  // The element the innermost reference stands on.
  static long Element(const VItemRef& r) {
    const VItemRef* in = r.Innermost();
    // The cast holds because both levels of the tree are lists of long.
    return static_cast<const VItemRefOf<long>*>(in)->GetElement();
  }

  VArrayListOf<long> top;
  VChainListOf<long> sub;
  VSubValueTable table;
};

TEST_F(VItemRefTest, DeepIndex) {
  struct Case {
    SInt32 n;
    long element;
    SInt16 level;
    bool out;
  };
  // Numbers 2 and 3 fall inside the sub-value; 4 is 20, since 4 - 2 = 2 is its position in the
  // outer list. Beyond either end the reference is clamped to the nearest outer element and marked
  // out: 6 gives 30, 0 gives 10.
  const Case cases[] = {{1, 10, 1, false}, {2, 11, 2, false}, {3, 12, 2, false}, {4, 20, 1, false},
                        {5, 30, 1, false}, {6, 30, 1, true},  {0, 10, 1, true}};
  for (const Case& c : cases) {
    Ref r = At(c.n);
    EXPECT_EQ(Element(*r), c.element) << c.n;
    EXPECT_EQ(r->GetLevel(), c.level) << c.n;
    EXPECT_EQ(r->IsOut(), c.out) << c.n;
  }
  EXPECT_EQ(top.GetCountDeep(), 5);
}

TEST_F(VItemRefTest, DepthFirstForwards) {
  Ref r = At(1);
  // The fifth step has nowhere to go: it stays on 30 and sets the flag.
  const long elements[] = {11, 12, 20, 30, 30};
  const SInt16 levels[] = {2, 2, 1, 1, 1};
  for (int i = 0; i < 5; ++i) {
    r->Navigate(0, VItemRef::kNextDepthFirst);
    EXPECT_EQ(Element(*r), elements[i]) << i;
    EXPECT_EQ(r->GetLevel(), levels[i]) << i;
    EXPECT_EQ(r->IsOut(), i == 4) << i;
  }
}

TEST_F(VItemRefTest, DepthFirstBackwards) {
  Ref r = At(4);  // element 2
  // The element before 20 is not its sibling 10 but the last element under 10, so the step goes
  // down a level.
  r->Navigate(0, VItemRef::kPreviousDepthFirst);
  EXPECT_EQ(Element(*r), 12);
  EXPECT_EQ(r->GetLevel(), 2);
  EXPECT_FALSE(r->IsOut());
  r->Navigate(0, VItemRef::kPreviousDepthFirst);
  EXPECT_EQ(Element(*r), 11);
  r->Navigate(0, VItemRef::kPreviousDepthFirst);
  EXPECT_EQ(Element(*r), 10);
  EXPECT_EQ(r->GetLevel(), 1);
  EXPECT_FALSE(r->IsOut());
  r->Navigate(0, VItemRef::kPreviousDepthFirst);
  EXPECT_EQ(Element(*r), 10);
  EXPECT_TRUE(r->IsOut());
}

TEST_F(VItemRefTest, SiblingsAndLevels) {
  Ref r = At(3);  // element 2 of the sub-value
  Ref copy(r->Clone());
  // The innermost list ends at 12, so the step is made one level up, from 10 to 20.
  r->Navigate(0, VItemRef::kNextSibling);
  EXPECT_EQ(Element(*r), 20);
  EXPECT_EQ(r->GetLevel(), 1);

  // Unlike kNextSibling, this command never leaves the innermost list: it stays on 12 and reports
  // out.
  copy->Navigate(0, VItemRef::kNextInInnermost);
  EXPECT_EQ(Element(*copy), 12);
  EXPECT_TRUE(copy->IsOut());

  Ref up = At(2);
  up->Navigate(0, VItemRef::kUpOneLevel);
  EXPECT_EQ(up->GetLevel(), 1);
  EXPECT_EQ(Element(*up), 10);
  // Already at the outermost level, so only the flag changes; the element and its sub-value are
  // still there for the next command.
  up->Navigate(0, VItemRef::kUpOneLevel);
  EXPECT_TRUE(up->IsOut());
  EXPECT_TRUE(up->HasSubValue());
  up->Navigate(0, VItemRef::kIntoSubValue);
  EXPECT_EQ(Element(*up), 11);
  EXPECT_EQ(up->GetKind(), -1);
  up->Navigate(0, 99);  // unknown commands only clear the flag
  EXPECT_FALSE(up->IsOut());
}

TEST_F(VItemRefTest, PositionsAndBounds) {
  Ref r = At(5, VItemRef::kToPosition);
  EXPECT_EQ(r->GetPosition(), 3);
  EXPECT_TRUE(r->IsOut());

  VArrayListOf<long> empty;
  Ref e(empty.VValueMultiple::NewIterator(1, VItemRef::kToPosition));
  // Position 0 means no element. It comes from clamping to a count of 0, not from the argument,
  // which was 1.
  EXPECT_EQ(e->GetPosition(), 0);
  EXPECT_TRUE(e->IsOut());
  e->Navigate(0, VItemRef::kToTop);
  // kToTop and kFirstInInnermost set 1 without reading the count, whereas kLastInInnermost takes
  // the count, 0 here. None of them raises the flag.
  EXPECT_EQ(e->GetPosition(), 1);
  EXPECT_FALSE(e->IsOut());
  e->Navigate(0, VItemRef::kFirstInInnermost);
  EXPECT_EQ(e->GetPosition(), 1);
  e->Navigate(0, VItemRef::kLastInInnermost);
  EXPECT_EQ(e->GetPosition(), 0);
  EXPECT_FALSE(e->IsOut());
  EXPECT_FALSE(e->HasSubValue());
  e->Navigate(0, VItemRef::kIntoSubValue);
  EXPECT_TRUE(e->IsOut());
}

TEST_F(VItemRefTest, FirstAndLastLookAtTheOuterLevel) {
  table.Attach(3, &sub);
  // The same sub-value now hangs under elements 1 and 3, giving 10, 11, 12, 20, 30, 11, 12. Number
  // 6 loses 2 for the first copy, and the remaining 4 falls within 3 + 2: position 3, rest 1.
  Ref r = At(6);  // element 3, then element 1 of its sub-value
  ASSERT_EQ(r->GetLevel(), 2);
  // The outer level stands on 3 of 3, so it is last even though its child is on the first of two.
  EXPECT_TRUE(r->IsLast());
  EXPECT_FALSE(r->IsFirst());
  EXPECT_TRUE(r->GetChild()->IsFirst());
}

TEST_F(VItemRefTest, CloneCopiesThePathAndOutlivesTheSource) {
  Ref r = At(3);
  Ref copy(r->Clone());
  EXPECT_NE(copy->GetChild(), r->GetChild());
  r.reset();
  EXPECT_EQ(copy->GetLevel(), 2);
  EXPECT_EQ(Element(*copy), 12);
  // GetPosition reads the outer level, which stands on element 1; the 12 is at position 2 of the
  // child.
  EXPECT_EQ(copy->GetPosition(), 1);
}

TEST_F(VItemRefTest, ValuesWithoutReferencesMakeNone) {
  // Overrides only the count and supplies no reference of its own, so the base has nothing to
  // place and answers null. The deep count without a table is the plain count.
  class Counted : public VValueMultiple {
   public:
    Counted() : VValueMultiple(-1) {}
    SInt32 GetCount() const override { return 2; }
  };
  Counted c;
  EXPECT_EQ(c.VValueMultiple::NewIterator(1, 0), nullptr);
  EXPECT_EQ(c.GetCountDeep(), 2);
}

TEST_F(VItemRefTest, DestructorDeletesTheAttachmentOnly) {
  struct Marker : VObject {
    explicit Marker(bool* f) : flag(f) {}
    ~Marker() override { *flag = true; }
    bool* flag;
  };
  bool deleted = false;
  auto* owner = new VChainListOf<long>;
  // Ownership differs: the list deletes its attachment, while the table and the sub-values in it
  // still belong to whoever made them.
  owner->SetAttachment(new Marker(&deleted));
  owner->SetSubValueTable(&table);
  delete owner;
  EXPECT_TRUE(deleted);
  EXPECT_EQ(sub.GetCount(), 2);  // the sub-value lives on
  EXPECT_EQ(table.GetCount(), 1);
}

}  // namespace
