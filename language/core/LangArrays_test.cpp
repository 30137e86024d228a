/*
 * Checks the array operations from the outside: each test builds array values, runs one family of
 * calls (making, appending, reading, finding, deleting, inserting, resizing, resetting) and
 * compares the elements, the count, the selected element and often the exact storage size. Much of
 * it is driven by tables of cases, one loop running them all. Ownership is checked through
 * NewHandles, the number of live handles, which must fall back to 0 once a test has disposed what
 * it made. The failure tests make the simulated platform refuse memory and expect the array to
 * stay as it was.
 */
#include "language/core/LangArrays.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language/core/ArrayStorage.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableRef.h"

namespace language::test {
namespace {

using LangArraysTest = LanguageFixture;

// Reads elements 1 to the count, so element 0 never shows in the result; tests that care about
// element 0 read it on their own.
std::vector<SInt32> Longints(const LangValue& v) {
  std::vector<SInt32> out;
  for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(GetLongintArrayElement(&v, i));
  return out;
}

std::vector<std::string> Texts(const LangValue& v) {
  std::vector<std::string> out;
  for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(ElementText(v, i));
  return out;
}

// Gives ints rather than bools so that a reader returning anything but exactly 0 or 1 would show
// up in the comparison.
std::vector<int> Booleans(const LangValue& v) {
  std::vector<int> out;
  for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(GetBooleanArrayElement(&v, i));
  return out;
}

// The exact size of the storage handle, element 0 included, which lets tests pin down when storage
// grows and shrinks.
Size StorageBytes(const LangValue& v) { return GetHandleSize(v.array.storage); }

// String and longint arrays appear twice, once through their own maker and once through
// MakeArrayValue, so that the choice by type number is checked as well.
TEST_F(LangArraysTest, NewArraysOfEveryKindAreEmpty) {
  struct Case {
    UInt8 type;
    std::function<void(LangValue*)> make;
  } cases[] = {
      {kRealArrayType, NewRealArrayValue},
      {kIntegerArrayType, NewIntegerArrayValue},
      {kLongintArrayType, NewLongintArrayValue},
      {kDateArrayType, NewDateArrayValue},
      {kTextArrayType, NewTextArrayValue},
      {kPictureArrayType, NewPictureArrayValue},
      {kPointerArrayType, NewPointerArrayValue},
      {kBooleanArrayType, NewBooleanArrayValue},
      {kStringArrayType, [](LangValue* v) { NewStringArrayValue(v, 10); }},
      {kStringArrayType, [](LangValue* v) { MakeArrayValue(v, kStringArrayType, 10); }},
      {kLongintArrayType, [](LangValue* v) { MakeArrayValue(v, kLongintArrayType, 0); }},
  };
  for (Case& c : cases) {
    LangValue v = MakeText("replaced without being freed is the caller's business");
    // The makers overwrite the value without freeing it, so the text has to be disposed first;
    // otherwise its handle would still be alive at the final handle count.
    DisposeValue(&v);
    c.make(&v);
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.array.count, 0);
    EXPECT_EQ(v.array.current, 0);
    ASSERT_NE(v.array.storage, nullptr);
    // Every reader is tried on every kind. The one that fits reads the cleared element 0 and the
    // others fall back to their default, so the same expectations hold for all rows.
    EXPECT_EQ(GetLongintArrayElement(&v, 0), 0);
    EXPECT_EQ(GetArrayElementAsReal(&v, 0), 0.0);
    EXPECT_EQ(GetBooleanArrayElement(&v, 0), 0);
    // Starts as a non-empty date, so an empty result proves that element 0 was really read. Other
    // kinds leave the date untouched, hence the test on the type below.
    DateRecord date{9, 9, 9};
    GetDateArrayElement(&v, 0, &date);
    if (c.type == kDateArrayType) {
      EXPECT_TRUE(date.IsEmpty());
    }
    EXPECT_EQ(ElementText(v, 0), "");
    DisposeValue(&v);
  }
  EXPECT_EQ(NewHandles(), 0);
  // The time array type is not among those MakeArrayValue builds, so the value must end undefined
  // and without storage, not as the longint it was.
  LangValue bad = MakeLongint(3);
  MakeArrayValue(&bad, kTimeArrayType, 0);
  EXPECT_EQ(bad.type, kUndefinedType);
  EXPECT_EQ(bad.array.storage, nullptr);
  LangValue integers;
  NewIntegerArrayValue(&integers);
  // Element 0 of an integer array needs only 2 bytes, but the storage is made 4 bytes long.
  EXPECT_EQ(StorageBytes(integers), 4);
  DisposeValue(&integers);
}

TEST_F(LangArraysTest, BooleanStorageGrowsInWordsAndShrinksToBytes) {
  LangValue v;
  NewBooleanArrayValue(&v);
  EXPECT_EQ(StorageBytes(v), 2);
  for (bool b : {true, false, true}) ASSERT_TRUE(AppendBooleanArrayElement(&v, b));
  EXPECT_EQ(v.array.count, 3);
  EXPECT_EQ(StorageBytes(v), 2);
  // Elements 1 and 3 are true and sit at bits 1 and 3 of the first byte, 0x02 + 0x08. Bit 0
  // belongs to element 0 and stays clear.
  EXPECT_EQ(UInt8((*v.array.storage)[0]), 0x02 | 0x08);
  // With 15 elements, bits 0 to 15 exactly fill the first word: 2 x ((15 + 16) div 16) = 2 bytes.
  // The 16th element needs bit 16 and so a second word: 2 x ((16 + 16) div 16) = 4.
  for (int i = 4; i <= 15; ++i) ASSERT_TRUE(AppendBooleanArrayElement(&v, false));
  EXPECT_EQ(StorageBytes(v), 2);
  ASSERT_TRUE(AppendBooleanArrayElement(&v, true));  // the 16th
  EXPECT_EQ(StorageBytes(v), 4);
  EXPECT_EQ(GetBooleanArrayElement(&v, 16), 1);
  DisposeValue(&v);

  NewBooleanArrayValue(&v);
  for (bool b : {true, false, true}) ASSERT_TRUE(AppendBooleanArrayElement(&v, b));
  v.array.current = 3;
  // Removing the false in the middle moves the bit of element 3 down to element 2. Bits 0 to 2
  // then fit in one byte, fewer than the word the array was made with.
  DeleteArrayElements(&v, 2, 1);
  EXPECT_EQ(Booleans(v), (std::vector<int>{1, 1}));
  EXPECT_EQ(StorageBytes(v), (2 + 8) / 8);
  EXPECT_EQ(v.array.current, 3);  // beyond the count, untouched

  // Growing clears every new bit, even those a deletion left behind.
  LangValue w;
  NewBooleanArrayValue(&w);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(AppendBooleanArrayElement(&w, true));
  // Three elements remain, so the storage is (3 + 8) div 8 = 1 byte, of which bits 4 to 7 are no
  // longer in use but may still be set. Clearing only the bytes added by the next call would let
  // those bits come back as true elements 4 to 7.
  DeleteArrayElements(&w, 4, 5);
  ASSERT_TRUE(SetArrayElementCount(&w, 20));
  EXPECT_EQ(Booleans(w),
            (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  DisposeValue(&v);
  DisposeValue(&w);
}

TEST_F(LangArraysTest, StringArraysKeepTheirElementSize) {
  LangValue v;
  // An element size of 6 leaves room for 5 characters after the length byte, which is why the
  // longer strings below end after their fifth character.
  NewStringArrayValue(&v, 6);
  ASSERT_TRUE(AppendArrayElement(&v, PStr("abcdefghij")));
  ASSERT_TRUE(AppendArrayElement(&v, PStr("xy")));
  ASSERT_TRUE(AppendArrayElement(&v, PStr("third")));
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"abcde", "xy", "third"}));
  // The 2-byte size word, then four slots of 6 bytes: element 0 and the three appended.
  EXPECT_EQ(StorageBytes(v), 2 + 4 * 6);
  Handle ten = NewTextHandle("0123456789");
  SetTextArrayElementFromHandle(&v, 2, ten);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"abcde", "01234", "third"}));
  // A nil handle stores an empty string; it does not leave the old characters in place.
  SetTextArrayElementFromHandle(&v, 1, nullptr);
  EXPECT_EQ(ElementText(v, 1), "");
  SetTextArrayElement(&v, 3, PStr("replaced"));
  EXPECT_EQ(ElementText(v, 3), "repla");
  Str255 two;
  // The limit passed by the reader cuts further than the capacity does: the stored "repla" comes
  // back as "re".
  GetStringArrayElement(&v, 3, two, 2);
  EXPECT_EQ(Str(two), "re");
  DeleteArrayElements(&v, 1, 1);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"01234", "repla"}));
  EXPECT_EQ(ArrayElementSize(&v), 6);
  ResetToEmptyTextArray(&v);
  EXPECT_EQ(v.type, kStringArrayType);
  EXPECT_EQ(v.array.count, 0);
  // The element size lives at the start of the storage, so emptying the array must keep that word
  // or later appends would lose their capacity.
  EXPECT_EQ(ArrayElementSize(&v), 6);
  DisposeHandle(ten);
  DisposeValue(&v);

  // Bytes 0x82 0xA0 form one double-byte character at positions 5 and 6. The capacity of 5 would
  // cut between them, so the whole character is dropped and four characters remain.
  DoubleByteScriptScope doubleByte;
  NewStringArrayValue(&v, 6);
  ASSERT_TRUE(AppendArrayElement(&v, PStr("abcd\x82\xA0ghij")));
  EXPECT_EQ(ElementText(v, 1), "abcd");
  DisposeValue(&v);
}

TEST_F(LangArraysTest, TextArraysOwnCopiesOfTheirHandles) {
  LangValue v = MakeTextArray({"one"});
  Handle mine = NewTextHandle("two");
  ASSERT_TRUE(AppendTextArrayHandle(&v, mine));
  ASSERT_TRUE(AppendTextArrayHandle(&v, nullptr));
  DisposeHandle(mine);  // the array holds its own copy
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"one", "two", ""}));
  Handle out = NewHandle(0);
  GetTextArrayElementHandle(&v, 2, out);
  EXPECT_EQ(HandleText(out), "two");
  // The handle still holds "two" from the read before. An index out of range must empty it, not
  // leave the earlier text behind.
  GetTextArrayElementHandle(&v, 9, out);
  EXPECT_EQ(HandleText(out), "");
  DisposeHandle(out);
  // Replacing a text makes one handle and frees one, so the number of live handles must come out
  // equal.
  const SInt32 before = NewHandles();
  SetTextArrayElement(&v, 1, PStr("uno"));  // frees the old handle
  EXPECT_EQ(NewHandles(), before);
  // Index 4 is one past the count; setting an element never appends.
  SetTextArrayElement(&v, 4, PStr("out of range"));
  EXPECT_EQ(v.array.count, 3);
  // Shrinking releases the handles of the elements it removes.
  LangValue five = MakeTextArray({"a", "b", "c", "d", "e"});
  // The other array is still alive and counted here, so the test compares the difference: exactly
  // the three handles of the removed elements go.
  const SInt32 withFive = NewHandles();
  ASSERT_TRUE(SetArrayElementCount(&five, 2));
  EXPECT_EQ(NewHandles(), withFive - 3);
  EXPECT_EQ(Texts(five), (std::vector<std::string>{"a", "b"}));
  DisposeValue(&five);
  DisposeValue(&v);
  EXPECT_EQ(NewHandles(), 0);
}

TEST_F(LangArraysTest, FindingElements) {
  LangValue longints = MakeLongintArray({5, 2, 7, 2});
  LangValue reals;
  NewRealArrayValue(&reals);
  ASSERT_TRUE(AppendRealArrayElement(&reals, 2.5));
  ASSERT_TRUE(AppendRealArrayElement(&reals, 2.0));
  LangValue integers;
  NewIntegerArrayValue(&integers);
  // 4464 is 70000 - 65536, the low 16 bits of 70000, which the search for 70000 below relies on.
  ASSERT_TRUE(AppendIntegerArrayElement(&integers, 4464));
  LangValue texts = MakeTextArray({"Apple", "", "banana", ""});
  // A text operation on a longint array changes nothing. The next line then gives element 0 the
  // value 2, so a search that wrongly began there would find it before element 2.
  SetTextArrayElement(&longints, 0, PStr("ignored"));
  SetArrayNumberElement(&longints, 0, 2);  // element 0 is never searched

  // In the reals, 2.5 comes before 2.0, so a search for 2 that truncated elements would stop at
  // position 1 instead of 2. In the longints it is the number sought that loses its fraction: 2.9
  // finds 2, while -2.9 finds nothing, as the array holds no negative number. A start past the
  // count or an array of the wrong kind gives -1.
  struct Case {
    const char* what;
    std::function<SInt32()> find;
    SInt32 expected;
  } cases[] = {
      {"start 0 searches from 1", [&] { return FindArrayElement(&longints, 2, 0); }, 2},
      {"from 3", [&] { return FindArrayElement(&longints, 2, 3); }, 4},
      {"start count + 1", [&] { return FindArrayElement(&longints, 5, 5); }, -1},
      {"absent", [&] { return FindArrayElement(&longints, 9, 1); }, -1},
      {"real 2.5 is not the number 2",
       [&] { return FindArrayElement(&reals, 2, 1) == 1 ? 0 : FindArrayElement(&reals, 2, 1); }, 2},
      {"exact real", [&] { return FindRealArrayElement(&reals, 2.5, 1); }, 1},
      {"2.9 finds the longint 2", [&] { return FindRealArrayElement(&longints, 2.9, 1); }, 2},
      {"-2.9 does not", [&] { return FindRealArrayElement(&longints, -2.9, 1); }, -1},
      {"70000 as 16 bits", [&] { return FindArrayElement(&integers, 70000, 1); }, 1},
      {"integer search", [&] { return FindIntegerArrayElement(&integers, 4464, 1); }, 1},
      {"text by sort order", [&] { return FindTextArrayElement(&texts, PStr("apple"), 1); }, 1},
      {"empty finds the first empty", [&] { return FindTextArrayElement(&texts, PStr(""), 0); }, 2},
      {"empty from 3", [&] { return FindTextArrayElement(&texts, PStr(""), 3); }, 4},
      {"text in a longint array", [&] { return FindTextArrayElement(&longints, PStr("5"), 1); },
       -1},
      {"number in a text array", [&] { return FindArrayElement(&texts, 0, 1); }, -1},
  };
  for (Case& c : cases) EXPECT_EQ(c.find(), c.expected) << c.what;
  for (LangValue* v : {&longints, &reals, &integers, &texts}) DisposeValue(v);
}

TEST_F(LangArraysTest, DeletingElements) {
  // From 3, five elements are cut to the two that exist. A first of 0 counts as 1 and removes one
  // element, not none. An n of 0 or -1, or a first past the count, removes nothing.
  struct Case {
    SInt32 first, n;
    std::vector<SInt32> left;
  } cases[] = {
      {3, 5, {1, 2}},       {0, 1, {2, 3, 4}}, {2, 0, {1, 2, 3, 4}}, {2, -1, {1, 2, 3, 4}},
      {5, 1, {1, 2, 3, 4}}, {2, 2, {1, 4}},    {1, 4, {}},
  };
  for (const Case& c : cases) {
    LangValue v = MakeLongintArray({1, 2, 3, 4});
    // A marker in element 0: it must keep its place and value even when all the counted elements
    // are deleted.
    SetArrayNumberElement(&v, 0, 77);
    v.array.current = 4;
    DeleteArrayElements(&v, c.first, c.n);
    EXPECT_EQ(Longints(v), c.left) << c.first << "," << c.n;
    EXPECT_EQ(GetLongintArrayElement(&v, 0), 77);
    EXPECT_EQ(v.array.current, 4);
    // Longints take 4 bytes each and element 0 always stays, so an emptied array still has 4
    // bytes.
    EXPECT_EQ(StorageBytes(v), Size(4 * (c.left.size() + 1)));
    DisposeValue(&v);
  }
  // Deleting in a text array must also free the handles of "b" and "c"; the final handle count
  // would show them if they were left.
  LangValue texts = MakeTextArray({"a", "b", "c", "d"});
  DeleteArrayElements(&texts, 2, 2);
  EXPECT_EQ(Texts(texts), (std::vector<std::string>{"a", "d"}));
  DisposeValue(&texts);
  EXPECT_EQ(NewHandles(), 0);
}

// Inserting opens cleared elements before the position (0 shifts element 0
// too; above the count appends), keeps element 0 and the selected element
// otherwise, and leaves everything as it was when it cannot.
TEST_F(LangArraysTest, InsertingElements) {
  // Position 99 is taken as 4, the count + 1, and so appends. Position 0 pushes the old element 0,
  // the 77, into element 1. An n of 0x7FFFFFFF on top of 3 elements passes 32 bits and is refused,
  // whereas an n of 0 or less succeeds and inserts nothing.
  struct Case {
    SInt32 position, n;
    bool result;
    std::vector<SInt32> elements;  // 0 to the count
  } cases[] = {
      {2, 2, true, {77, 1, 0, 0, 2, 3}},     {1, 1, true, {77, 0, 1, 2, 3}},
      {4, 1, true, {77, 1, 2, 3, 0}},        {99, 2, true, {77, 1, 2, 3, 0, 0}},
      {0, 1, true, {0, 77, 1, 2, 3}},        {2, 0, true, {77, 1, 2, 3}},
      {2, -3, true, {77, 1, 2, 3}},          {-1, 1, false, {77, 1, 2, 3}},
      {1, 0x7FFFFFFF, false, {77, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    LangValue v = MakeLongintArray({1, 2, 3});
    SetArrayNumberElement(&v, 0, 77);
    v.array.current = 2;
    EXPECT_EQ(InsertArrayElements(&v, c.position, c.n), c.result) << c.position << "," << c.n;
    std::vector<SInt32> got;
    // Starts at 0, unlike Longints, because inserting at position 0 changes element 0 as well.
    for (SInt32 i = 0; i <= v.array.count; ++i) got.push_back(GetLongintArrayElement(&v, i));
    EXPECT_EQ(got, c.elements) << c.position << "," << c.n;
    EXPECT_EQ(v.array.current, 2);
    DisposeValue(&v);
  }

  // Booleans move bit by bit across bytes.
  LangValue bits;
  NewBooleanArrayValue(&bits);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(AppendBooleanArrayElement(&bits, i % 2 == 0));
  // The old elements 3 to 9 become 10 to 16. The last one moves from bit 1 of the second byte to
  // bit 0 of the third, so both the byte and the place within it change.
  ASSERT_TRUE(InsertArrayElements(&bits, 3, 7));
  EXPECT_EQ(Booleans(bits), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1}));
  DisposeValue(&bits);

  // Texts keep their handles; new elements are empty.
  LangValue texts = MakeTextArray({"a", "b"});
  ASSERT_TRUE(InsertArrayElements(&texts, 2, 1));
  EXPECT_EQ(Texts(texts), (std::vector<std::string>{"a", "", "b"}));
  DisposeValue(&texts);

  // New rows of a two-dimensional array are cleared rows like row 0.
  LangValue grid = MakeTwoDimLongintArray({{1, 2}});
  LangValue model = MakeLongintArray({5, 6, 7});
  ArrayRow stored;
  ValueToRow(&model, &stored);
  // Row 0 now shares the storage of model and the grid owns it. That is why model is not disposed
  // here: disposing the grid frees it.
  StoreArrayElement(grid.array.storage, 0, stored);
  ASSERT_TRUE(InsertArrayElements(&grid, 1, 2));
  ASSERT_EQ(grid.array.count, 3);
  for (SInt32 i = 1; i <= 2; ++i) {
    const ArrayRow row =
        LoadArrayElement<ArrayRow>(grid.array.storage, i * SInt32(sizeof(ArrayRow)));
    LangValue rowValue;
    RowToValue(row, &rowValue);
    EXPECT_EQ(rowValue.type, kLongintArrayType) << i;
    // Three elements as in row 0, but zeros, not 5, 6 and 7: a new row takes its shape from row 0,
    // not its contents.
    EXPECT_EQ(Longints(rowValue), (std::vector<SInt32>{0, 0, 0})) << i;
    // Each row needs storage of its own; a shared handle would be freed more than once when the
    // grid is disposed.
    EXPECT_NE(row.head.storage, model.array.storage) << i;
  }
  // The row that was number 1 now lies after the two new ones, at index 3, with its contents kept.
  const ArrayRow kept =
      LoadArrayElement<ArrayRow>(grid.array.storage, 3 * SInt32(sizeof(ArrayRow)));
  LangValue keptValue;
  RowToValue(kept, &keptValue);
  EXPECT_EQ(Longints(keptValue), (std::vector<SInt32>{1, 2}));

  // Memory short for the second new row: no row is left behind, the array
  // is as it was.
  const SInt32 handles = NewHandles();
  platform::sim::FailAllocationAfter(2);
  EXPECT_FALSE(InsertArrayElements(&grid, 1, 3));
  // Allocation works again from here on, so that the checks and the disposal run under normal
  // conditions.
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(grid.array.count, 3);
  EXPECT_EQ(NewHandles(), handles);
  DisposeValue(&grid);
  EXPECT_EQ(NewHandles(), 0);
}

// An array of the type with elements 1..n; elements of the kinds that own
// memory each hold one handle (a row: its own storage).
LangValue ArrayOfOwningElements(UInt8 type, SInt32 n) {
  LangValue v;
  v.type = type;
  v.array.count = n;
  // The storage is filled by hand because these kinds include some that the append calls do not
  // serve. It is made cleared, so element 0 owns nothing and adds nothing to the handle counts.
  v.array.storage = NewHandleClear(ArrayStorageBytes(type, 0, n));
  const SInt32 size = ArrayElementSize(&v);
  for (SInt32 i = 1; i <= n; ++i) {
    const SInt32 at = i * size;
    switch (type) {
      case kTextArrayType:
        StoreArrayElement(v.array.storage, at, TextArrayElement{1, NewTextHandle("t")});
        break;
      case kPictureArrayType:
      case kBlobArrayType: StoreArrayElement(v.array.storage, at, NewTextHandle("b")); break;
      case kTwoDimArrayType: {
        // The row is not disposed here: its storage passes to the array when the row is stored.
        LangValue row = MakeLongintArray({i});
        ArrayRow stored;
        ValueToRow(&row, &stored);
        StoreArrayElement(v.array.storage, at, stored);
        break;
      }
      // Marks only the first byte of the element with its number and leaves the rest zero; the
      // test reads that byte back to see which element moved where.
      default: StoreArrayElement(v.array.storage, at, UInt8(i)); break;
    }
  }
  return v;
}

// Shrinking, deleting, re-preparing and disposing release what the dropped
// elements own, for every kind of array; the kinds without handles resize too.
TEST_F(LangArraysTest, DroppedElementsReleaseWhatTheyOwnInEveryKind) {
  // The expected count is one handle for the storage plus those owned by the elements. After
  // preparing for 2 elements, text and picture arrays have 3 live handles, while BLOB arrays are
  // left with the storage alone.
  struct Case {
    UInt8 type;
    SInt32 owned;         // handles one element holds
    SInt32 afterPrepare;  // live handles once prepared for 2 elements; -1: not preparable
  } cases[] = {
      {kTextArrayType, 1, 3},    {kPictureArrayType, 1, 3}, {kBlobArrayType, 1, 1},
      {kTwoDimArrayType, 1, -1}, {kLongintArrayType, 0, 1}, {kInt64ArrayType, 0, 1},
      {kTimeArrayType, 0, 1},    {kPointerArrayType, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    LangValue v = ArrayOfOwningElements(c.type, 6);
    ASSERT_EQ(NewHandles(), 1 + 6 * c.owned);
    ASSERT_TRUE(SetArrayElementCount(&v, 4));
    EXPECT_EQ(v.array.count, 4);
    EXPECT_EQ(NewHandles(), 1 + 4 * c.owned);
    // Deletes from the middle of the four left, so one element's property must be released and the
    // others must move without being freed or copied.
    DeleteArrayElements(&v, 2, 1);
    EXPECT_EQ(v.array.count, 3);
    EXPECT_EQ(NewHandles(), 1 + 3 * c.owned);
    if (c.owned == 0) {
      // After element 2 was deleted, the former third element lies in slot 2 and still carries its
      // mark, 3. Kinds that own handles have no such mark to read.
      EXPECT_EQ(LoadArrayElement<UInt8>(v.array.storage, 2 * ArrayElementSize(&v)), 3);
    }
    ASSERT_TRUE(SetArrayElementCount(&v, 5));  // the new elements own nothing
    EXPECT_EQ(NewHandles(), 1 + 3 * c.owned);
    if (c.afterPrepare >= 0) {
      ASSERT_TRUE(PrepareArrayValue(&v, kUndefinedType, 2, true, 0, false));
      EXPECT_EQ(v.array.count, 2);
      EXPECT_EQ(NewHandles(), c.afterPrepare);
    }
    DisposeValue(&v);
    EXPECT_EQ(NewHandles(), 0);
  }
}

TEST_F(LangArraysTest, AppendingValuesConvertsByKind) {
  // Reals are rounded to the even neighbour at a half: 2.5 gives 2 and 3.5 gives 4. 70000 keeps
  // its low 16 bits, 4464, and any non-zero number is a true boolean. Text is not parsed into
  // numbers, and an int64 is refused even where its value would fit.
  struct Case {
    const char* what;
    std::function<void(LangValue*)> make;
    LangValue value;
    bool appended;
    std::function<void(const LangValue&)> check;
  } cases[] = {
      {"2.5 to longints", NewLongintArrayValue, MakeReal(2.5), true,
       [](const LangValue& a) { EXPECT_EQ(GetLongintArrayElement(&a, 1), 2); }},
      {"3.5 to integers", NewIntegerArrayValue, MakeReal(3.5), true,
       [](const LangValue& a) { EXPECT_EQ(GetIntegerArrayElement(&a, 1), 4); }},
      {"2.5 to reals", NewRealArrayValue, MakeReal(2.5), true,
       [](const LangValue& a) { EXPECT_EQ(GetArrayElementAsReal(&a, 1), 2.5); }},
      {"longint 70000 to integers", NewIntegerArrayValue, MakeLongint(70000), true,
       [](const LangValue& a) { EXPECT_EQ(GetIntegerArrayElement(&a, 1), 4464); }},
      {"time to longints", NewLongintArrayValue, MakeLongint(60, kTimeType), true,
       [](const LangValue& a) { EXPECT_EQ(GetLongintArrayElement(&a, 1), 60); }},
      {"integer to booleans", NewBooleanArrayValue, MakeInteger(-1), true,
       [](const LangValue& a) { EXPECT_EQ(GetBooleanArrayElement(&a, 1), 1); }},
      {"boolean to reals", NewRealArrayValue, MakeBoolean(true), true,
       [](const LangValue& a) { EXPECT_EQ(GetArrayElementAsReal(&a, 1), 1.0); }},
      {"date to texts", NewTextArrayValue, MakeDate(1, 2, 2003), false,
       [](const LangValue& a) { EXPECT_EQ(a.array.count, 0); }},
      {"date to dates", NewDateArrayValue, MakeDate(1, 2, 2003), true,
       [](const LangValue& a) {
         DateRecord d;
         GetDateArrayElement(&a, 1, &d);
         EXPECT_EQ(d, (DateRecord{1, 2, 2003}));
       }},
      {"number to dates", NewDateArrayValue, MakeLongint(5), false,
       [](const LangValue& a) { EXPECT_EQ(a.array.count, 0); }},
      {"alpha to texts", NewTextArrayValue, MakeAlpha("al"), true,
       [](const LangValue& a) { EXPECT_EQ(ElementText(a, 1), "al"); }},
      {"fixed to texts", NewTextArrayValue, MakeFixed(5, "fx"), true,
       [](const LangValue& a) { EXPECT_EQ(ElementText(a, 1), "fx"); }},
      {"text to texts", NewTextArrayValue, MakeText("tx"), true,
       [](const LangValue& a) { EXPECT_EQ(ElementText(a, 1), "tx"); }},
      {"text to longints", NewLongintArrayValue, MakeText("12"), false,
       [](const LangValue& a) { EXPECT_EQ(a.array.count, 0); }},
      {"BLOB to pictures", NewPictureArrayValue, MakeData(kBlobType, "bb"), true,
       [](const LangValue& a) { EXPECT_EQ(a.array.count, 1); }},
      {"picture to texts", NewTextArrayValue, MakeData(kPictureType, "pp"), false,
       [](const LangValue& a) { EXPECT_EQ(a.array.count, 0); }},
      {"int64 to longints", NewLongintArrayValue, MakeInt64(3), false,
       [](const LangValue& a) { EXPECT_EQ(a.array.count, 0); }},
      {"undefined to texts", NewTextArrayValue, LangValue{}, false,
       [](const LangValue& a) { EXPECT_EQ(a.array.count, 0); }},
  };
  for (Case& c : cases) {
    LangValue array;
    c.make(&array);
    EXPECT_EQ(AppendValueToArray(&array, &c.value), c.appended) << c.what;
    c.check(array);
    DisposeValue(&array);
    // The array stored a copy, so the source value still has to be freed separately.
    DisposeValue(&c.value);
  }
  EXPECT_EQ(NewHandles(), 0);

  LangValue pointers;
  NewPointerArrayValue(&pointers);
  PointerRecord record{};
  record.bytes[0] = 0;
  record.bytes[2] = 4;
  LangValue pointer;
  ASSERT_TRUE(SetPointerValueRecord(&pointer, record));
  ASSERT_TRUE(AppendValueToArray(&pointers, &pointer));
  // A pointer value with no record set is still appended and takes up an element.
  LangValue none;
  none.type = kPointerType;
  ASSERT_TRUE(AppendValueToArray(&pointers, &none));
  EXPECT_EQ(pointers.array.count, 2);
  // Element 0 fills the first record, so the first appended pointer starts at kPointerRecordSize;
  // its byte 2 holds the 4 set above.
  EXPECT_EQ((*pointers.array.storage)[kPointerRecordSize + 2], 4);
  DisposeValue(&pointer);
  DisposeValue(&pointers);
}

TEST_F(LangArraysTest, ReadingAcrossKinds) {
  LangValue reals;
  NewRealArrayValue(&reals);
  ASSERT_TRUE(AppendRealArrayElement(&reals, -2.7));
  ASSERT_TRUE(AppendRealArrayElement(&reals, 1e12));
  // Reading truncates where appending to a whole-number array rounds: -2.7 reads as -2, not -3.
  EXPECT_EQ(GetLongintArrayElement(&reals, 1), -2);
  // A real too large for 32 bits keeps its low 32 bits: 1000000000000 leaves 3567587328, which as
  // a signed number is -727379968.
  EXPECT_EQ(GetLongintArrayElement(&reals, 2), SInt32(UInt32(1000000000000LL & 0xFFFFFFFF)));
  EXPECT_EQ(GetIntegerArrayElement(&reals, 1), 0);  // not an integer array
  EXPECT_EQ(GetLongintArrayElement(&reals, 3), 0);  // out of range
  LangValue integers;
  NewIntegerArrayValue(&integers);
  ASSERT_TRUE(AppendArrayNumber(&integers, -3));
  EXPECT_EQ(GetLongintArrayElement(&integers, 1), -3);
  EXPECT_EQ(GetArrayElementAsReal(&integers, 1), -3.0);
  SetArrayNumberElement(&integers, 1, 70000);
  EXPECT_EQ(GetIntegerArrayElement(&integers, 1), 4464);
  SetArrayNumberElement(&reals, 2, 9);
  EXPECT_EQ(GetArrayElementAsReal(&reals, 2), 9.0);
  // A negative index is ignored and must not end up in element 0, which the next line reads.
  SetArrayNumberElement(&reals, -1, 9);
  EXPECT_EQ(GetArrayElementAsReal(&reals, 0), 0.0);
  DisposeValue(&reals);
  DisposeValue(&integers);
}

TEST_F(LangArraysTest, ResettingToEmptyArrays) {
  LangValue longint = MakeLongint(4);
  ResetToEmptyTextArray(&longint);
  EXPECT_EQ(longint.type, kTextArrayType);
  EXPECT_EQ(longint.array.count, 0);
  LangValue texts = MakeTextArray({"a", "b"});
  texts.array.current = 2;
  // Remembers the handle itself, because resetting a text array must reuse its storage instead of
  // making a new one.
  Handle storage = texts.array.storage;
  ResetToEmptyTextArray(&texts);
  EXPECT_EQ(texts.array.storage, storage);  // emptied in place
  EXPECT_EQ(texts.array.count, 0);
  EXPECT_EQ(texts.array.current, 0);
  LangValue integers;
  NewIntegerArrayValue(&integers);
  ASSERT_TRUE(AppendArrayNumber(&integers, 1));
  ResetToEmptyNumericArray(&integers);
  EXPECT_EQ(integers.type, kIntegerArrayType);
  EXPECT_EQ(integers.array.count, 0);
  LangValue text = MakeText("gone");
  ResetToEmptyNumericArray(&text);
  EXPECT_EQ(text.type, kLongintArrayType);

  // Under a code runner only a pending array of the right kind is made.
  LangHooks().codeRunner = [](CompiledHostInterface*) {};
  // A plain longint is converted to a text array when no code runner is set, as at the top of this
  // test; with one set it has to stay a longint.
  LangValue kept = MakeLongint(4);
  ResetToEmptyTextArray(&kept);
  EXPECT_EQ(kept.type, kLongintType);
  LangValue pending;
  // The 9 is the element size, which the string array made from the pending record must take over.
  pending.pending = PendingArray{kStringArrayType, 0, 9};
  ResetToEmptyTextArray(&pending);
  EXPECT_EQ(pending.type, kStringArrayType);
  EXPECT_EQ(ArrayElementSize(&pending), 9);
  LangValue pendingReal;
  pendingReal.pending = PendingArray{kRealArrayType, 0, 0};
  ResetToEmptyNumericArray(&pendingReal);
  EXPECT_EQ(pendingReal.type, kRealArrayType);
  // The value kept is left out because it is still a longint and holds no handle.
  for (LangValue* v : {&longint, &texts, &integers, &text, &pending, &pendingReal}) DisposeValue(v);
  EXPECT_EQ(NewHandles(), 0);
}

TEST_F(LangArraysTest, AFailedAppendChangesNothing) {
  struct Case {
    const char* what;
    std::function<LangValue()> make;
    std::function<bool(LangValue*)> append;
  } cases[] = {
      {"longint",
       [] {
         return MakeLongintArray({1, 2});
       },
       [](LangValue* v) { return AppendArrayNumber(v, 3); }},
      {"text",
       [] {
         return MakeTextArray({"a", "b"});
       },
       [](LangValue* v) { return AppendArrayElement(v, PStr("c")); }},
      {"boolean",
       [] {
         LangValue v;
         NewBooleanArrayValue(&v);
         // Fifteen elements fill the first word, so the next append has to grow the storage. With
         // fewer, it would only set a bit and could not fail.
         for (int i = 0; i < 15; ++i) EXPECT_TRUE(AppendBooleanArrayElement(&v, true));
         return v;
       },
       [](LangValue* v) { return AppendBooleanArrayElement(v, false); }},
  };
  for (Case& c : cases) {
    LangValue v = c.make();
    LangValue before;
    // An independent copy taken while memory is still available, to compare with after the failed
    // append.
    CopyValue(&v, &before);
    // Moving every block makes each resize ask for new memory, which fails.
    platform::sim::SetMoveOnResize(true);
    platform::sim::FailAllocationAfter(1);
    EXPECT_FALSE(c.append(&v)) << c.what;
    platform::sim::FailAllocationAfter(0);
    platform::sim::SetMoveOnResize(false);
    EXPECT_EQ(v.array.count, before.array.count) << c.what;
    // All three readers run on each kind; those that do not fit give the same default on both
    // sides, so one loop serves every case and covers element 0 too.
    for (SInt32 i = 0; i <= v.array.count; ++i) {
      EXPECT_EQ(GetLongintArrayElement(&v, i), GetLongintArrayElement(&before, i));
      EXPECT_EQ(ElementText(v, i), ElementText(before, i));
      EXPECT_EQ(GetBooleanArrayElement(&v, i), GetBooleanArrayElement(&before, i));
    }
    DisposeValue(&v);
    DisposeValue(&before);
  }
  EXPECT_EQ(NewHandles(), 0);
}

TEST_F(LangArraysTest, WrongKindsAndNonArraysAreLeftAlone) {
  // A plain real is no array, so each call has to test the type before it touches any array field;
  // the number must come through unchanged.
  LangValue real = MakeReal(1.5);
  EXPECT_FALSE(AppendArrayNumber(&real, 1));
  EXPECT_FALSE(AppendArrayElement(&real, PStr("x")));
  EXPECT_FALSE(AppendDateArrayElement(&real, DateRecord{1, 1, 2000}));
  DeleteArrayElements(&real, 1, 1);
  EXPECT_EQ(real.type, kRealType);
  EXPECT_EQ(real.real, 1.5);
  EXPECT_EQ(FindArrayElement(&real, 1, 1), -1);
  LangValue dates;
  // Being an array is not enough: numbers are refused by a date array, and the count stays 0.
  NewDateArrayValue(&dates);
  EXPECT_FALSE(AppendArrayNumber(&dates, 1));
  EXPECT_FALSE(AppendRealArrayElement(&dates, 1.0));
  EXPECT_EQ(dates.array.count, 0);
  DisposeValue(&dates);
}

}  // namespace
}  // namespace language::test
