/*
 * Exercises the arrays whose slots hold pointers to value objects, strings and pictures, and the
 * two rules they share: a slot may be null, and the array owns the object in it. The tests store
 * through the setters, then compare pointers, texts and live-object counts to tell whether an
 * object was reused, replaced, copied or deleted. Element indexes start at 1. The fixture's
 * helpers build strings to hand over and turn an array into a plain list that one assertion can
 * compare.
 */
#include "framework/core/VObjectArrays.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"

namespace {

class VObjectArraysTest : public FrameworkTest {
 protected:
  // The caller owns the result: a test either hands it to an array with SetStringAt or
  // AppendStringObject, or keeps it in a unique_ptr.
  static VString* Str(const char16_t* text) {
    auto* s = new VText;
    SetUnits(*s, text);
    return s;
  }
  static std::vector<std::u16string> Texts(const VArrayString& a) {
    std::vector<std::u16string> v;
    for (SInt32 i = 1; i <= a.GetCount(); ++i) {
      const VString* s = a.GetStringAt(i);
      v.push_back(s ? Units(*s) : u"<none>");
    }
    return v;
  }
};

TEST_F(VObjectArraysTest, EmptySlots) {
  VArrayString a(3);
  EXPECT_EQ(a.GetLong(2), 0);
  VText out;
  // The output starts with text in it, so a length of 0 afterwards proves that reading an empty
  // slot overwrites it.
  SetUnits(out, u"x");
  a.GetString(out, 2);
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_EQ(a.GetValueKind(), kValueKindArrayString);
  // The output is an empty string by now, so the -1 shows that an empty slot sorts even before an
  // empty text.
  EXPECT_EQ(a.CompareTo(out, false, 2), -1);
}

TEST_F(VObjectArraysTest, SettersMakeReuseOrReplaceElements) {
  VArrayString a(2);
  a.SetSorted(true);
  a.FromLong(42, 1);  // an empty slot: a new 31-character string, no sort
  ASSERT_NE(a.GetStringAt(1), nullptr);
  EXPECT_EQ(a.GetStringAt(1)->GetCapacity(), 31);
  EXPECT_EQ(Units(*a.GetStringAt(1)), u"42");
  // Had the first store sorted, the null would have moved to slot 1 and the 42 to slot 2.
  EXPECT_EQ(a.GetStringAt(2), nullptr);
  a.FromLong(43, 1);  // a filled slot: sorts (the empty slot goes first)
  EXPECT_EQ(a.GetStringAt(1), nullptr);
  EXPECT_EQ(Units(*a.GetStringAt(2)), u"43");

  VArrayString r(1);
  r.FromLong(7, 1);
  // The address is kept so that the later checks can tell a reused object from a new one with the
  // same text.
  VString* element = r.GetStringAt(1);
  r.FromReal(2.5, 1);
  EXPECT_EQ(r.GetStringAt(1), element);  // reused
  EXPECT_EQ(r.GetReal(1), 2.5);

  const std::u16string hundred(100, u'z');
  std::unique_ptr<VString> longText(Str(hundred.c_str()));
  r.FromString(*longText, 1);  // does not fit a VStr<31>: replaced
  EXPECT_NE(r.GetStringAt(1), element);
  EXPECT_EQ(Units(*r.GetStringAt(1)), hundred);
  VString* text = r.GetStringAt(1);
  // The text is copied into the existing element, so the source stays with its unique_ptr.
  std::unique_ptr<VString> other(Str(u"short"));
  r.FromString(*other, 1);
  EXPECT_EQ(r.GetStringAt(1), text);  // a text holds anything: reused
}

TEST_F(VObjectArraysTest, ValueStoresDoNotCutText) {
  VArrayString a(1);
  a.FromLong(1, 1);  // a VStr<31>
  // 60 characters exceed the 31 that the element made by FromLong can hold, so a store in place
  // would cut the text.
  std::unique_ptr<VString> longText(Str(std::u16string(60, u'q').c_str()));
  a.FromValue(*longText, 1);
  EXPECT_EQ(a.GetStringAt(1)->GetLength(), 60);
  a.FromLong(1, 1);
  a.FromValueSameKind(*longText, 1);
  EXPECT_EQ(a.GetStringAt(1)->GetLength(), 60);
}

TEST_F(VObjectArraysTest, OwnershipAndCopies) {
  VArrayString a(3);
  a.SetStringAt(Str(u"one"), 1);
  a.SetStringAt(Str(u"two"), 2);
  a.SetStringAt(Str(u"lost"), 5);  // no such element: the object is deleted
  // The copy gets string objects of its own; a shared pointer would let the change below show in
  // the source and would be deleted twice.
  VArrayString copy(a);
  ASSERT_NE(copy.GetStringAt(1), a.GetStringAt(1));
  SetUnits(*copy.GetStringAt(1), u"changed");
  EXPECT_EQ(Units(*a.GetStringAt(1)), u"one");

  // Taken before CopyFrom, because afterwards the source's slot points to a different object with
  // the same text.
  VString* former = a.GetStringAt(2);
  VArrayString target;
  target.CopyFrom(a);
  EXPECT_EQ(target.GetStringAt(2), former);  // the source's objects move here
  EXPECT_NE(a.GetStringAt(2), former);       // and the source holds copies
  EXPECT_EQ(Units(*a.GetStringAt(2)), u"two");

  // Shrinking to one element drops "two", so the append that follows lands at index 2.
  a.SetCount(1, false);
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a.AppendStringObject(Str(u"three"), false), 2);
  EXPECT_EQ(Texts(a), (std::vector<std::u16string>{u"one", u"three"}));
}

TEST_F(VObjectArraysTest, SortAndFind) {
  VArrayString a(3);
  a.SetStringAt(Str(u"b"), 1);
  a.SetStringAt(Str(u"a"), 3);
  // With false the order is ascending, and the empty slot moves from the middle to the front.
  a.Sort(false);
  EXPECT_EQ(Texts(a), (std::vector<std::u16string>{u"<none>", u"a", u"b"}));

  VArrayString f(3);
  f.SetStringAt(Str(u"a"), 1);
  f.SetStringAt(Str(u"b"), 3);
  std::unique_ptr<VString> b(Str(u"b"));
  // The search passes over the empty slot 2 and finds the equal text in slot 3.
  EXPECT_EQ(f.FindString(*b, 1, true, 0), 3);

  VArrayString g(3);
  g.SetStringAt(Str(u"b"), 1);
  g.SetStringAt(Str(u"c"), 2);
  // The slots are b, c and empty. Mode -1 passes over b and c and answers the empty slot, which
  // sorts below the key; mode 1 answers c, which sorts above it.
  EXPECT_EQ(g.FindString(*b, 1, true, -1), 3);
  EXPECT_EQ(g.FindString(*b, 1, true, 1), 2);
  EXPECT_EQ(g.FindString(*b, 2, true, 9), 2);
  EXPECT_EQ(g.Find(*b, 1, true, 0), 1);
}

TEST_F(VObjectArraysTest, GroupSortByStrings) {
  VArrayString names(3);
  names.SetStringAt(Str(u"pear"), 1);
  names.SetStringAt(Str(u"apple"), 2);
  names.SetStringAt(Str(u"fig"), 3);
  VArrayLong prices(3);
  for (SInt32 i = 1; i <= 3; ++i) prices.FromLong(i * 10, i);
  // Once the arrays are linked, sorting the names moves the prices along. Descending order takes
  // the old slots 1, 3, 2, so the prices 10, 20, 30 become 10, 30, 20.
  prices.SynchronizeWith(&names);
  names.Sort(true);
  EXPECT_EQ(Texts(names), (std::vector<std::u16string>{u"pear", u"fig", u"apple"}));
  EXPECT_EQ(prices.GetLong(1), 10);
  EXPECT_EQ(prices.GetLong(2), 30);
  EXPECT_EQ(prices.GetLong(3), 20);
}

TEST_F(VObjectArraysTest, StreamRoundTrip) {
  VArrayString a(3);
  a.SetStringAt(Str(u"one"), 1);
  a.SetStringAt(Str(u"three"), 3);
  Handle h = nullptr;
  ASSERT_EQ(a.SaveToHandle(&h, 0), 0);
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  // The record begins with the element count, 3, as a big-endian 32-bit integer; the empty slot is
  // counted too.
  EXPECT_EQ(std::vector<UInt8>(p, p + 4), (std::vector<UInt8>{0, 0, 0, 3}));
  EXPECT_EQ(std::vector<UInt8>(p + 4, p + 8), (std::vector<UInt8>{0, 0, 0, 2}));  // VText
  VArrayString b(1);
  // An element that is already there shows that loading replaces the contents instead of adding to
  // them.
  b.SetStringAt(Str(u"old"), 1);
  EXPECT_EQ(b.LoadFromHandle(h, 0), 0);
  EXPECT_EQ(Texts(b), (std::vector<std::u16string>{u"one", u"<none>", u"three"}));
  // SaveToHandle made this block from a null handle, and the test has to dispose it.
  Framework().memoryMgr->DisposeHandle(h);
}

// A picture value stand-in: kind 10, clonable.
class CountedPictureValue : public VValueSingle {
 public:
  // The counter is borrowed and must outlive every object that counts in it.
  explicit CountedPictureValue(int* live) : fLive(live) { ++*fLive; }
  ~CountedPictureValue() override { --*fLive; }
  // The clone shares the counter, so copies made inside an array are counted as well.
  VValue* Clone() const override { return new CountedPictureValue(fLive); }
  bool IsSortable() const override { return false; }
  VValueKind GetValueKind() const override { return kValueKindPicture; }
  SInt32 CompareTo(const VValue&, bool, SInt32) const override { return kCompareNotComparable; }

 private:
  int* fLive;
};

TEST_F(VObjectArraysTest, ImageArrays) {
  // Declared outside the block so that it still exists when the array and the pictures are
  // destroyed.
  int live = 0;
  {
    VArrayImage a(2);
    CountedPictureValue p(&live);
    a.FromValue(p, 1);
    // One is the local picture, the other the copy that FromValue stored.
    EXPECT_EQ(live, 2);
    ASSERT_NE(a.GetImageAt(1), nullptr);
    VText notAPicture;
    a.FromValue(notAPicture, 1);  // empties the slot
    EXPECT_EQ(a.GetImageAt(1), nullptr);
    EXPECT_EQ(live, 1);
    // The array takes over this clone without copying it, which brings the count to 2; cloning the
    // array then adds one more.
    a.SetImageAt(p.Clone(), 2);
    std::unique_ptr<VValue> copy(a.Clone());
    EXPECT_EQ(live, 3);
    // A clone of the picture sits in slot 2, yet the search fails, since pictures do not compare.
    EXPECT_EQ(a.Find(p, 1, true, 0), -1);
    Handle h = nullptr;
    EXPECT_EQ(a.SaveToHandle(&h, 0), kErrNotSupported);
    Framework().memoryMgr->DisposeHandle(h);
  }
  EXPECT_EQ(live, 0);  // destroying the arrays deleted their pictures
}

}  // namespace
