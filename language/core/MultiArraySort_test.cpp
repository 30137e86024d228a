/*
 * Checks that parallel arrays are reordered together by one or more key levels. A test builds
 * array values, wraps them in a SortCall, sorts them in place and reads them back from element 1.
 * A companion array holding 1, 2, 3 and so on often acts as a witness: after the sort it lists the
 * original positions in their new order. Other tests use SortArrayValue, which takes a single
 * array value. Values are disposed by hand, and several tests end by expecting NewHandles() to be
 * 0.
 */
#include "language/core/MultiArraySort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/core/LanguageTestSupport.h"

namespace language::test {
namespace {

using MultiArraySortTest = LanguageFixture;

// A request over the arrays with the levels given as (array, ascending).
struct SortCall {
  // The arrays stay owned by the test and must outlive the call. The request gets a handle of
  // packed ArrayRow records, one per array in the order given, and a level names its array by the
  // index in that order, counted from 0.
  explicit SortCall(std::vector<LangValue*> arrays, std::vector<MultiArraySortLevel> levels) {
    request.arrayCount = SInt16(arrays.size());
    request.heads = NewHandle(Size(arrays.size() * sizeof(ArrayRow)));
    for (size_t i = 0; i < arrays.size(); ++i) {
      ArrayRow row;
      ValueToRow(arrays[i], &row);
      std::memcpy(*request.heads + i * sizeof(ArrayRow), &row, sizeof row);
    }
    request.levels = std::move(levels);
  }
  // Releases the row records alone; the tests dispose the array values themselves. A test that
  // counts handles needs this destructor to have run first.
  ~SortCall() { DisposeHandle(request.heads); }
  OSErr Run() { return QSortMultiArray::Sort(&request); }
  MultiArraySortRequest request;
};

// Reads elements 1 to count, so element 0 is left out and has to be checked separately.
std::vector<SInt32> SortedLongints(const LangValue& v) {
  std::vector<SInt32> out;
  for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(GetLongintArrayElement(&v, i));
  return out;
}

std::vector<std::string> SortedTexts(const LangValue& v) {
  std::vector<std::string> out;
  for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(ElementText(v, i));
  return out;
}

// Equal keys keep their original order in both directions. The keys 3 1 3 1 2 carry a b c d e:
// ascending gives b d e a c, and descending gives a c e b d, which is not the ascending result
// reversed (c a e d b).
TEST_F(MultiArraySortTest, StableInBothDirectionsAndElementZeroStays) {
  struct Case {
    bool ascending;
    std::vector<SInt32> keys;
    std::vector<std::string> payload;
  } cases[] = {
      {true, {1, 1, 2, 3, 3}, {"b", "d", "e", "a", "c"}},
      {false, {3, 3, 2, 1, 1}, {"a", "c", "e", "b", "d"}},
  };
  for (const Case& c : cases) {
    LangValue keys = MakeLongintArray({3, 1, 3, 1, 2});
    LangValue payload = MakeTextArray({"a", "b", "c", "d", "e"});
    // Element 0 lies outside the sorted range. Were it included, 99 would move to the end when
    // ascending.
    SetArrayNumberElement(&keys, 0, 99);
    SetTextArrayElement(&payload, 0, PStr("zero"));
    keys.array.current = 4;
    SortCall call({&keys, &payload}, {{0, UInt8(c.ascending), 0}});
    EXPECT_EQ(call.Run(), noErr);
    EXPECT_EQ(call.request.elementCount, 5);
    // The sort must leave no permutation in the request after it succeeds.
    EXPECT_EQ(call.request.permutation, nullptr);
    EXPECT_EQ(SortedLongints(keys), c.keys);
    EXPECT_EQ(SortedTexts(payload), c.payload);
    EXPECT_EQ(GetLongintArrayElement(&keys, 0), 99);
    EXPECT_EQ(ElementText(payload, 0), "zero");
    // The current element is a position and does not follow the value that was there before the
    // sort.
    EXPECT_EQ(keys.array.current, 4);
    DisposeValue(&keys);
    DisposeValue(&payload);
  }
  EXPECT_EQ(NewHandles(), 0);
}

// The key array has three elements and the other two, so the new order 3, 2, 1 cannot be applied
// to the shorter one. It is left as it was, and the call still answers noErr.
TEST_F(MultiArraySortTest, AShorterArrayIsNotReordered) {
  LangValue keys = MakeLongintArray({3, 2, 1});
  LangValue shorter = MakeLongintArray({10, 20});
  SortCall call({&keys, &shorter}, {{0, 1, 0}});
  EXPECT_EQ(call.Run(), noErr);
  EXPECT_EQ(SortedLongints(keys), (std::vector<SInt32>{1, 2, 3}));
  EXPECT_EQ(SortedLongints(shorter), (std::vector<SInt32>{10, 20}));
  DisposeValue(&keys);
  DisposeValue(&shorter);
}

TEST_F(MultiArraySortTest, KeyKindsOrderTheirOwnWay) {
  // Texts without a handle come first ascending and last descending.
  for (bool ascending : {true, false}) {
    LangValue texts = MakeTextArray({"b", "", "a"});
    LangValue order = MakeLongintArray({1, 2, 3});
    // The witness array gives the order by original position: ascending it is the empty text (2),
    // "a" (3), "b" (1), and descending 1, 3, 2.
    SortCall call({&texts, &order}, {{0, UInt8(ascending), 0}});
    EXPECT_EQ(call.Run(), noErr);
    EXPECT_EQ(SortedLongints(order),
              ascending ? (std::vector<SInt32>{2, 3, 1}) : (std::vector<SInt32>{1, 3, 2}));
    DisposeValue(&texts);
    DisposeValue(&order);
  }
  // False before true; a string array; dates by year, month, day; reals.
  LangValue booleans;
  NewBooleanArrayValue(&booleans);
  for (bool b : {true, false, true, false}) ASSERT_TRUE(AppendBooleanArrayElement(&booleans, b));
  LangValue strings;
  NewStringArrayValue(&strings, 8);
  for (const char* s : {"pear", "", "apple", "fig"})
    ASSERT_TRUE(AppendArrayElement(&strings, PStr(s)));
  LangValue dates;
  NewDateArrayValue(&dates);
  // The records list day, month, year. 31 January 2001 must come before 1 February 2001 although
  // its day is larger, and the empty record comes first, which gives 4, 2, 1, 3.
  for (DateRecord d :
       {DateRecord{1, 2, 2001}, DateRecord{31, 1, 2001}, DateRecord{1, 1, 2002}, DateRecord{}}) {
    ASSERT_TRUE(AppendDateArrayElement(&dates, d));
  }
  LangValue reals;
  NewRealArrayValue(&reals);
  for (double r : {0.5, -1.25, 3.0, 0.25}) ASSERT_TRUE(AppendRealArrayElement(&reals, r));

  struct Case {
    LangValue* key;
    std::vector<SInt32> order;
  } cases[] = {
      {&booleans, {2, 4, 1, 3}},
      {&strings, {2, 3, 4, 1}},
      {&dates, {4, 2, 1, 3}},
      {&reals, {2, 4, 1, 3}},
  };
  for (Case& c : cases) {
    LangValue order = MakeLongintArray({1, 2, 3, 4});
    LangValue keyCopy;
    // The sort works in place, so a copy is sorted and the original key array keeps its order
    // until it is disposed after the loop.
    CopyValue(c.key, &keyCopy);
    SortCall call({&keyCopy, &order}, {{0, 1, 0}});
    EXPECT_EQ(call.Run(), noErr);
    EXPECT_EQ(SortedLongints(order), c.order) << int(c.key->type);
    DisposeValue(&keyCopy);
    DisposeValue(&order);
  }
  for (LangValue* v : {&booleans, &strings, &dates, &reals}) DisposeValue(v);

  // A picture key finds every element equal: the second level decides.
  LangValue pictures;
  NewPictureArrayValue(&pictures);
  for (const char* p : {"z", "y", "x"}) {
    LangValue pic = MakeData(kPictureType, p);
    ASSERT_TRUE(AppendValueToArray(&pictures, &pic));
    DisposeValue(&pic);
  }
  // With the pictures all equal, the descending second level puts 2, 3, 1 into 3, 2, 1. That takes
  // the original positions 2, 1, 3, so the pictures z, y, x become y, z, x.
  LangValue second = MakeLongintArray({2, 3, 1});
  {
    SortCall call({&pictures, &second}, {{0, 1, 0}, {1, 0, 0}});
    EXPECT_EQ(call.Run(), noErr);
  }
  EXPECT_EQ(SortedLongints(second), (std::vector<SInt32>{3, 2, 1}));
  Handle first = nullptr;
  // Storage begins with the slot of element 0, so one Handle is skipped to reach element 1.
  std::memcpy(&first, *pictures.array.storage + sizeof(Handle), sizeof first);
  EXPECT_EQ(HandleText(first), "y");  // handles moved with their elements
  DisposeValue(&pictures);
  DisposeValue(&second);
  EXPECT_EQ(NewHandles(), 0);
}

// Sorts the same array in both directions, then passes a plain longint, which must come back
// unchanged.
TEST_F(MultiArraySortTest, SortArrayValueKeepsCountAndSelection) {
  LangValue texts = MakeTextArray({"delta", "Alpha", "charlie", "bravo"});
  texts.array.current = 2;
  SortArrayValue(&texts, true);
  EXPECT_EQ(SortedTexts(texts), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
  EXPECT_EQ(texts.array.current, 2);
  SortArrayValue(&texts, false);
  EXPECT_EQ(SortedTexts(texts), (std::vector<std::string>{"delta", "charlie", "bravo", "Alpha"}));
  LangValue longint = MakeLongint(5);
  SortArrayValue(&longint, true);
  EXPECT_EQ(longint.longint, 5);
  DisposeValue(&texts);
  EXPECT_EQ(NewHandles(), 0);
}

// Lives outside the test so that the hook's lambda can count without a capture.
int gYields = 0;

// The counts fit one yield for a merge of more than 1001 elements. 1001 gives none and 1002 gives
// one, while 2004 splits into two halves of 1002, giving one for each half and one for the final
// merge.
TEST_F(MultiArraySortTest, LongMergesYield) {
  LangHooks().yieldIfSliceExpired = [] { ++gYields; };
  struct Case {
    SInt32 count;
    int yields;
  } cases[] = {{1001, 0}, {1002, 1}, {2004, 3}};
  for (const Case& c : cases) {
    gYields = 0;
    LangValue keys;
    NewLongintArrayValue(&keys);
    // Appended from the highest number down, so the array starts fully reversed and its first and
    // last elements must both change.
    for (SInt32 i = c.count; i >= 1; --i) ASSERT_TRUE(AppendArrayNumber(&keys, i));
    SortArrayValue(&keys, true);
    EXPECT_EQ(gYields, c.yields) << c.count;
    EXPECT_EQ(GetLongintArrayElement(&keys, 1), 1);
    EXPECT_EQ(GetLongintArrayElement(&keys, c.count), c.count);
    DisposeValue(&keys);
  }
}

TEST_F(MultiArraySortTest, MemoryFailuresStopTheSort) {
  LangValue keys = MakeLongintArray({3, 2, 1});
  LangValue other = MakeLongintArray({30, 20, 10});
  {
    SortCall call({&keys, &other}, {{0, 1, 0}});
    // Armed after the SortCall is built, because its constructor allocates a handle too and would
    // use up the count. The number picks which later allocation fails, and 0 turns the failure off
    // again.
    platform::sim::FailAllocationAfter(1);  // the permutation
    EXPECT_EQ(call.Run(), memFullErr);
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(SortedLongints(keys), (std::vector<SInt32>{3, 2, 1}));
  }
  {
    SortCall call({&keys, &other}, {{0, 1, 0}});
    // The permutation, the first array's copy; the second's fails: the
    // first is not moved without the second.
    platform::sim::FailAllocationAfter(3);
    EXPECT_EQ(call.Run(), memFullErr);
    platform::sim::FailAllocationAfter(0);
    // A failure halfway must also leave no permutation in the request, just as success does.
    EXPECT_EQ(call.request.permutation, nullptr);
    EXPECT_EQ(SortedLongints(keys), (std::vector<SInt32>{3, 2, 1}));
    EXPECT_EQ(SortedLongints(other), (std::vector<SInt32>{30, 20, 10}));
  }
  DisposeValue(&keys);
  DisposeValue(&other);
  // Both SortCall objects have gone out of scope here, so their row handles no longer count.
  EXPECT_EQ(NewHandles(), 0);
}

}  // namespace
}  // namespace language::test
