/*
 * Exercises how language values are disposed, copied, converted, assigned and parsed, and checks
 * after nearly every step who owns which handle. Tests build values with the Make helpers, run an
 * operation, compare the payload, dispose what they own and then often expect NewHandles to be
 * back at zero. A table of factories, one for each kind of owning value, drives the disposal, copy
 * and failed-allocation tests through the same steps. The tests share program-wide state: the
 * simulator's failure countdown, its move-on-resize switch and the language hooks. A countdown
 * therefore has to be set just before the call under test and cleared right after it.
 */
#include "language/core/LangValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"

namespace language::test {
namespace {

using LangValueTest = LanguageFixture;

// Fills the raw record by offset: the length byte at 2, the characters from 3 and four bytes of
// index at 34. A name of more than 31 characters would run into the index. With "vName" the length
// byte is 5 and the characters end at byte 7; the rest stays zero.
PointerRecord NamedPointer(const char* name, SInt32 index) {
  PointerRecord r{};
  r.bytes[0] = 1;
  r.bytes[1] = 1;
  r.bytes[2] = UInt8(std::strlen(name));
  std::memcpy(r.bytes + 3, name, r.bytes[2]);
  std::memcpy(r.bytes + 34, &index, 4);
  return r;
}

// One value of every kind that owns something, with a name for messages.
struct OwningValue {
  const char* name;
  // Each call returns a fresh value whose handles belong to the caller, which has to dispose it.
  std::function<LangValue()> make;
};

// Returns factories rather than ready values, because a plain C++ copy of a LangValue shares its
// handles. With factories each test gets its own handles, and the handle count starts from nothing
// for each kind.
std::vector<OwningValue> OwningValues() {
  return {
      {"text", [] { return MakeText("hello"); }},
      {"picture", [] { return MakeData(kPictureType, "PICT"); }},
      {"BLOB", [] { return MakeData(kBlobType, "bytes"); }},
      {"pointer",
       [] {
         LangValue v;
         EXPECT_TRUE(SetPointerValueRecord(&v, NamedPointer("vName", 3)));
         return v;
       }},
      {"text array",
       [] {
         return MakeTextArray({"a", "", "ccc"});
       }},
      {"picture array",
       [] {
         LangValue v;
         NewPictureArrayValue(&v);
         LangValue pic = MakeData(kPictureType, "P1");
         EXPECT_TRUE(AppendValueToArray(&v, &pic));
         // The array keeps a picture of its own after the append, so the original still owns its
         // handle and has to be freed here. Otherwise it would stay in the handle count after the
         // array is gone.
         DisposeValue(&pic);
         return v;
       }},
      {"string array",
       [] {
         LangValue v;
         // Each element takes 8 bytes, one of them the length byte, so "abc" fits with room to
         // spare.
         NewStringArrayValue(&v, 8);
         EXPECT_TRUE(AppendArrayElement(&v, PStr("abc")));
         return v;
       }},
      {"boolean array",
       [] {
         LangValue v;
         NewBooleanArrayValue(&v);
         EXPECT_TRUE(AppendBooleanArrayElement(&v, true));
         return v;
       }},
      {"two-dimensional",
       [] {
         // Rows are arrays of their own: here two text arrays.
         LangValue v;
         v.type = kTwoDimArrayType;
         // Elements 0 to count are stored, so a count of 2 needs room for three rows.
         v.array.storage = NewHandleClear(3 * sizeof(ArrayRow));
         v.array.count = 2;
         for (SInt32 i = 0; i <= 2; ++i) {
           LangValue row = MakeTextArray({"r", "s"});
           ArrayRow stored;
           ValueToRow(&row, &stored);
           // The stored row takes over the handles of the local value, which is why that one is
           // not disposed. The storage is dereferenced again in each round, after the row's
           // allocations, because these may move the block.
           std::memcpy(*v.array.storage + i * sizeof(ArrayRow), &stored, sizeof stored);
         }
         return v;
       }},
  };
}

TEST_F(LangValueTest, DisposingFreesEverythingOwnedAndTwiceIsHarmless) {
  for (const OwningValue& c : OwningValues()) {
    LangValue v = c.make();
    EXPECT_GT(NewHandles(), 0) << c.name;
    DisposeValue(&v);
    // NewHandles must drop to zero here: a forgotten element handle would show up even though the
    // value itself looks empty.
    EXPECT_EQ(NewHandles(), 0) << c.name;
    EXPECT_EQ(v.type, kUndefinedType) << c.name;
    EXPECT_EQ(v.handle, nullptr) << c.name;
    EXPECT_EQ(v.array.storage, nullptr) << c.name;
    EXPECT_EQ(v.array.count, 0) << c.name;
    // The second call meets an undefined value with nil handles and must find nothing to free.
    DisposeValue(&v);
    EXPECT_EQ(v.type, kUndefinedType) << c.name;
  }
}

TEST_F(LangValueTest, DeepCopiesOwnTheirHandlesAndShallowOnesShareThem) {
  for (const OwningValue& c : OwningValues()) {
    LangValue source = c.make();
    // The number of handles this one source needs, counted before any copy exists. It is the unit
    // for the later checks: twice this with a deep copy, unchanged by a shallow one.
    const SInt32 owned = NewHandles();
    LangValue deep;
    CopyValue(&source, &deep);
    EXPECT_EQ(deep.type, source.type) << c.name;
    EXPECT_EQ(NewHandles(), 2 * owned) << c.name;  // every handle duplicated
    LangValue shallow;
    CopyValueShallow(&source, &shallow);
    EXPECT_EQ(NewHandles(), 2 * owned) << c.name;
    EXPECT_EQ(shallow.handle, source.handle) << c.name;
    EXPECT_EQ(shallow.array.storage, source.array.storage) << c.name;
    if (source.handle != nullptr) {
      EXPECT_NE(deep.handle, source.handle) << c.name;
    }
    if (source.array.storage != nullptr) {
      EXPECT_NE(deep.array.storage, source.array.storage) << c.name;
    }
    // From here the shallow copy holds dangling handles. It is neither read nor disposed again,
    // since disposing it would free the same handles twice.
    DisposeValue(&source);
    EXPECT_EQ(NewHandles(), owned) << c.name;
    DisposeValue(&deep);
    EXPECT_EQ(NewHandles(), 0) << c.name;
  }
}

TEST_F(LangValueTest, CopiesCarryEveryPayload) {
  const LangValue plain[] = {
      MakeAlpha("alpha"),           MakeReal(2.5),        MakeLongint(-7),
      MakeLongint(3600, kTimeType), MakeInteger(-3),      MakeBoolean(true),
      MakeDate(1, 2, 2003),         MakeInt64(1LL << 40), MakeFixed(4, "abcd")};
  for (const LangValue& source : plain) {
    // The target starts as a text so that the copy has a handle to release before it takes the new
    // type.
    LangValue target = MakeText("overwritten");
    CopyValue(&source, &target);
    EXPECT_EQ(target.type, source.type);
    // All these payload fields are compared for each source, not just the one its type uses, so a
    // value left over in an unrelated field would fail as well.
    EXPECT_EQ(Str(target.string), Str(source.string));
    EXPECT_EQ(target.real, source.real);
    EXPECT_EQ(target.longint, source.longint);
    EXPECT_EQ(target.integer, source.integer);
    EXPECT_EQ(target.boolean, source.boolean);
    EXPECT_EQ(target.date, source.date);
    EXPECT_TRUE(Int64Equal(target.int64, source.int64));
    EXPECT_EQ(target.declaredLength, source.declaredLength);
  }
  EXPECT_EQ(NewHandles(), 0);  // the text each copy replaced was freed

  // A shallow copy of a fixed-length string is cut to the declared length.
  LangValue longer = MakeFixed(3, "abcdef");
  LangValue cut;
  // The source holds six characters although it declares three, so the copy has something to cut.
  CopyValueShallow(&longer, &cut);
  EXPECT_EQ(Str(cut.string), "abc");
}

TEST_F(LangValueTest, ArrayCopiesIncludeElementZero) {
  LangValue texts = MakeTextArray({"one", "two"});
  // Element 0 lies outside the count: the array still counts two elements but stores three. A copy
  // sized by the count alone would lose this one.
  SetTextArrayElement(&texts, 0, PStr("zero"));
  LangValue numbers = MakeLongintArray({1, 2});
  SetArrayNumberElement(&numbers, 0, 99);

  LangValue textCopy, numberCopy;
  CopyValue(&texts, &textCopy);
  CopyValue(&numbers, &numberCopy);
  // The sources go before the copies are read, so a copy that shared a handle could not pass
  // unnoticed.
  DisposeValue(&texts);
  DisposeValue(&numbers);
  EXPECT_EQ(ElementText(textCopy, 0), "zero");
  EXPECT_EQ(ElementText(textCopy, 2), "two");
  EXPECT_EQ(textCopy.array.count, 2);
  EXPECT_EQ(GetLongintArrayElement(&numberCopy, 0), 99);
  EXPECT_EQ(GetLongintArrayElement(&numberCopy, 2), 2);
  DisposeValue(&textCopy);
  DisposeValue(&numberCopy);
}

TEST_F(LangValueTest, EmptyTextStaysWithoutHandle) {
  LangValue empty;
  empty.type = kTextType;
  // Starts with a handle of its own, so that the nil handle checked below shows the old text was
  // released and not just left unset.
  LangValue copy = MakeText("x");
  CopyValue(&empty, &copy);
  EXPECT_EQ(copy.type, kTextType);
  EXPECT_EQ(copy.size, 0);
  EXPECT_EQ(copy.handle, nullptr);
  EXPECT_EQ(ValueTextToHandle(&empty), nullptr);
  LangValue alpha = MakeAlpha("abc");
  EXPECT_EQ(ValueTextToHandle(&alpha), nullptr);

  struct Case {
    LangValue value;
    const char* text;
  } cases[] = {{MakeText("chars"), "chars"}, {MakeFixed(10, "fixed"), "fixed"}};
  for (Case& c : cases) {
    Handle h = ValueTextToHandle(&c.value);
    ASSERT_NE(h, nullptr);
    // The result must be a second handle, because the caller and the value each dispose their own
    // below.
    EXPECT_NE(h, c.value.handle);
    EXPECT_EQ(HandleText(h), c.text);
    DisposeHandle(h);
    DisposeValue(&c.value);
  }
}

// Fails each allocation of a copy in turn, until one succeeds: every failed
// copy ends undefined with nothing left allocated, and the source is whole.
TEST_F(LangValueTest, AFailedCopyFreesWhatItMadeAndLeavesTheSource) {
  for (const OwningValue& c : OwningValues()) {
    LangValue source = c.make();
    const SInt32 owned = NewHandles();
    bool copied = false;
    // The n-th allocation request fails, so a copy that needs k requests fails for n = 1 to k and
    // succeeds at k + 1. The bound of 40 ends the loop if no copy ever succeeds, and the check
    // after it reports that.
    for (SInt32 n = 1; !copied && n < 40; ++n) {
      LangValue target;
      platform::sim::FailAllocationAfter(n);
      CopyValue(&source, &target);
      // Zero switches the countdown off. Without this, a copy that succeeded before reaching
      // request n would leave the failure waiting for some later allocation.
      platform::sim::FailAllocationAfter(0);
      // None of the sources is undefined, so an undefined target can only mean that the copy gave
      // up.
      copied = target.type != kUndefinedType;
      if (!copied) {
        EXPECT_EQ(NewHandles(), owned) << c.name << " failing request " << n;
        EXPECT_EQ(target.handle, nullptr);
        EXPECT_EQ(target.array.storage, nullptr);
      }
      DisposeValue(&target);
    }
    EXPECT_TRUE(copied) << c.name;
    LangValue check;
    // A full copy after all the failed ones shows that the source still has each of its handles.
    CopyValue(&source, &check);
    EXPECT_EQ(NewHandles(), 2 * owned) << c.name;
    DisposeValue(&check);
    DisposeValue(&source);
  }
  // The source of a text array copy still reads its elements.
  LangValue texts = MakeTextArray({"a", "b", "c"});
  LangValue target;
  // The third request falls in the middle of the array's copy, when earlier blocks already exist
  // and have to be given back.
  platform::sim::FailAllocationAfter(3);
  CopyValue(&texts, &target);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(target.type, kUndefinedType);
  EXPECT_EQ(ElementText(texts, 3), "c");
  DisposeValue(&texts);
}

TEST_F(LangValueTest, ConvertValueToTypeTable) {
  const std::string long120(120, 'x');
  LangValue text120 = MakeText(long120);
  struct Case {
    const char* what;
    LangValue source;
    // Its type selects the conversion, so it has to be set up beforehand. Refused rows start from
    // a recognizable value such as 7 or "keep", which must still be there afterwards.
    LangValue target;
    // Needed for conversions to or from a boolean; boolean to boolean works without it.
    bool allowBooleans;
    bool converts;
    // Runs for refused conversions too. The length limits differ by source: a 120-character text
    // gives an alpha of 80, while a fixed-length string of 90 gives 81. An 8-byte integer of 2 to
    // the 33rd must become true although its low 32 bits are zero, whereas 0x100000005 as a
    // longint keeps just the low word, 5. For 1e300 only the resulting type is checked, because
    // the number does not fit.
    std::function<void(const LangValue&)> check;
  } cases[] = {
      {"2.5 to longint", MakeReal(2.5), MakeLongint(0), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.longint, 2); }},
      {"3.5 to longint", MakeReal(3.5), MakeLongint(0), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.longint, 4); }},
      {"-2.5 to time", MakeReal(-2.5), MakeLongint(0, kTimeType), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.longint, -2); }},
      {"70000 to integer", MakeLongint(70000), MakeInteger(0), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.integer, 4464); }},
      {"real 70000.4 to integer", MakeReal(70000.4), MakeInteger(0), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.integer, 4464); }},
      {"huge real to longint", MakeReal(1e300), MakeLongint(5), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.type, kLongintType); }},
      {"integer to longint", MakeInteger(-5), MakeLongint(0), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.longint, -5); }},
      {"integer to real", MakeInteger(-5), MakeReal(0), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.real, -5.0); }},
      {"time to longint", MakeLongint(3600, kTimeType), MakeLongint(0), false, true,
       [](const LangValue& t) {
         // Time and longint share one payload field, so the number passes unchanged and the type
         // code must stay the target's, not the source's.
         EXPECT_EQ(t.type, kLongintType);
         EXPECT_EQ(t.longint, 3600);
       }},
      {"longint to time", MakeLongint(-9), MakeLongint(0, kTimeType), false, true,
       [](const LangValue& t) {
         EXPECT_EQ(t.type, kTimeType);
         EXPECT_EQ(t.longint, -9);
       }},
      {"boolean to real refused", MakeBoolean(true), MakeReal(7), false, false,
       [](const LangValue& t) { EXPECT_EQ(t.real, 7.0); }},
      {"boolean to real allowed", MakeBoolean(true), MakeReal(7), true, true,
       [](const LangValue& t) { EXPECT_EQ(t.real, 1.0); }},
      {"boolean to longint allowed", MakeBoolean(true), MakeLongint(7), true, true,
       [](const LangValue& t) { EXPECT_EQ(t.longint, 1); }},
      {"boolean to boolean", MakeBoolean(true), MakeBoolean(false), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.boolean, 1); }},
      {"real to boolean refused", MakeReal(0.4), MakeBoolean(true), false, false,
       [](const LangValue& t) { EXPECT_EQ(t.boolean, 1); }},
      {"real 0.4 to boolean", MakeReal(0.4), MakeBoolean(true), true, true,
       [](const LangValue& t) { EXPECT_EQ(t.boolean, 0); }},
      {"text to longint refused", MakeText("12"), MakeLongint(7), true, false,
       [](const LangValue& t) { EXPECT_EQ(t.longint, 7); }},
      {"text to real refused", MakeText("12"), MakeReal(7), true, false,
       [](const LangValue& t) { EXPECT_EQ(t.real, 7.0); }},
      {"date to longint refused", MakeDate(1, 1, 2000), MakeLongint(7), true, false,
       [](const LangValue& t) { EXPECT_EQ(t.longint, 7); }},
      {"120-character text to alpha", MakeText(long120), MakeAlpha(""), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.string[0], 80); }},
      {"120-character text to fixed 20", MakeText(long120), MakeFixed(20, ""), false, true,
       [](const LangValue& t) {
         // The target's declared length sets the cut and must survive the conversion.
         EXPECT_EQ(Str(t.string), std::string(20, 'x'));
         EXPECT_EQ(t.declaredLength, 20);
       }},
      {"alpha to text", MakeAlpha("abc"), MakeText("old"), false, true,
       [](const LangValue& t) { EXPECT_EQ(TextOf(t), "abc"); }},
      {"fixed to alpha", MakeFixed(90, std::string(90, 'f')), MakeAlpha(""), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.string[0], 81); }},
      {"text to text", MakeText("deep"), MakeText("old"), false, true,
       [](const LangValue& t) { EXPECT_EQ(TextOf(t), "deep"); }},
      {"real to alpha refused", MakeReal(1), MakeAlpha("keep"), false, false,
       [](const LangValue& t) { EXPECT_EQ(Str(t.string), "keep"); }},
      {"int64 to real", MakeInt64(1LL << 40), MakeReal(0), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.real, 1099511627776.0); }},
      {"int64 to longint", MakeInt64(0x100000005LL), MakeLongint(0), false, true,
       [](const LangValue& t) { EXPECT_EQ(t.longint, 5); }},
      {"real to int64", MakeReal(-3.9), MakeInt64(9), false, true,
       [](const LangValue& t) { EXPECT_EQ(Int64Value(t.int64), -3); }},
      {"longint to int64", MakeLongint(-1), MakeInt64(9), false, true,
       [](const LangValue& t) { EXPECT_EQ(Int64Value(t.int64), -1); }},
      {"int64 to boolean allowed", MakeInt64(1LL << 33), MakeBoolean(false), true, true,
       [](const LangValue& t) { EXPECT_EQ(t.boolean, 1); }},
      {"date to date", MakeDate(3, 4, 2005), MakeDate(0, 0, 0), false, true,
       [](const LangValue& t) {
         // The extra parentheses keep the preprocessor from splitting the braced initializer at
         // its commas into several macro arguments.
         EXPECT_EQ(t.date, (DateRecord{3, 4, 2005}));
       }},
      {"date to picture refused", MakeDate(3, 4, 2005), MakeData(kPictureType, "P"), true, false,
       [](const LangValue& t) { EXPECT_EQ(HandleText(t.handle), "P"); }},
  };
  for (Case& c : cases) {
    EXPECT_EQ(ConvertValueToType(&c.source, &c.target, c.allowBooleans), c.converts) << c.what;
    c.check(c.target);
    // Source and target are both disposed, whether or not the conversion took place, since a
    // refused target still owns what it had.
    DisposeValue(&c.source);
    DisposeValue(&c.target);
  }
  DisposeValue(&text120);
  EXPECT_EQ(NewHandles(), 0);
}

TEST_F(LangValueTest, AssignValueFromTextTable) {
  struct Case {
    const char* what;
    LangValue value;
    // Null stands for 120 letters "a", the input that shows an alpha keeps 79 characters on this
    // path, fewer than in conversion or assignment.
    const char* text;
    // For a BLOB this is a byte offset from 0: 65 at offset 1 turns "abc" into "aAc", offset 3 is
    // past the end, and 300 is ignored because it does not fit a byte. For an array, -2 sets the
    // selected element, which may exceed the count, as 7 does with two elements.
    SInt32 element;
    std::function<void(const LangValue&)> check;
  } cases[] = {
      {"hex into longint", MakeLongint(0), "0x1F", 0,
       [](const LangValue& v) { EXPECT_EQ(v.longint, 31); }},
      {"decimal into longint", MakeLongint(0), "-42", 0,
       [](const LangValue& v) { EXPECT_EQ(v.longint, -42); }},
      {"real", MakeReal(0), "2.25", 0, [](const LangValue& v) { EXPECT_EQ(v.real, 2.25); }},
      {"int64", MakeInt64(0), "12345678901", 0,
       [](const LangValue& v) { EXPECT_EQ(Int64Value(v.int64), 12345678901LL); }},
      {"alpha keeps 79", MakeAlpha(""), nullptr, 0,
       [](const LangValue& v) { EXPECT_EQ(v.string[0], 79); }},
      {"fixed cut", MakeFixed(3, ""), "abcdef", 0,
       [](const LangValue& v) { EXPECT_EQ(Str(v.string), "abc"); }},
      {"text", MakeText("old"), "new text", 0,
       [](const LangValue& v) { EXPECT_EQ(TextOf(v), "new text"); }},
      {"300 into a BLOB byte", MakeData(kBlobType, "abc"), "300", 0,
       [](const LangValue& v) { EXPECT_EQ(HandleText(v.handle), "abc"); }},
      {"65 into BLOB byte 1", MakeData(kBlobType, "abc"), "65", 1,
       [](const LangValue& v) { EXPECT_EQ(HandleText(v.handle), "aAc"); }},
      {"BLOB byte beyond size", MakeData(kBlobType, "abc"), "65", 3,
       [](const LangValue& v) { EXPECT_EQ(HandleText(v.handle), "abc"); }},
      {"integer is not assigned", MakeInteger(5), "9", 0,
       [](const LangValue& v) { EXPECT_EQ(v.integer, 5); }},
      {"array element -1", MakeLongintArray({1, 2}), "9", -1,
       [](const LangValue& v) {
         // With -1 neither the elements nor the selected element may change.
         EXPECT_EQ(GetLongintArrayElement(&v, 1), 1);
         EXPECT_EQ(GetLongintArrayElement(&v, 2), 2);
         EXPECT_EQ(v.array.current, 0);
       }},
      {"array element -2", MakeLongintArray({1, 2}), "7", -2,
       [](const LangValue& v) { EXPECT_EQ(v.array.current, 7); }},
      {"array element 2", MakeLongintArray({1, 2}), "0x10", 2,
       [](const LangValue& v) { EXPECT_EQ(GetLongintArrayElement(&v, 2), 16); }},
      {"array element 0", MakeLongintArray({1, 2}), "5", 0,
       [](const LangValue& v) { EXPECT_EQ(GetLongintArrayElement(&v, 0), 5); }},
      {"array element beyond count", MakeLongintArray({1, 2}), "5", 3,
       [](const LangValue& v) { EXPECT_EQ(v.array.count, 2); }},
      {"text array element", MakeTextArray({"a", "b"}), "longer", 1,
       [](const LangValue& v) { EXPECT_EQ(ElementText(v, 1), "longer"); }},
  };
  for (Case& c : cases) {
    const std::string text = c.text != nullptr ? c.text : std::string(120, 'a');
    // The last argument matters just for two-dimensional arrays, and this table has none.
    AssignValueFromText(PStr(text), &c.value, c.element, 0);
    c.check(c.value);
    DisposeValue(&c.value);
  }
  EXPECT_EQ(NewHandles(), 0);
}

TEST_F(LangValueTest, AssignFromTextRoutesATwoDimensionalArrayToItsRow) {
  LangValue grid;
  grid.type = kTwoDimArrayType;
  grid.array.count = 2;
  grid.array.storage = NewHandleClear(3 * sizeof(ArrayRow));
  for (SInt32 i = 0; i <= 2; ++i) {
    LangValue row = MakeLongintArray({0, 0, 0});
    ArrayRow stored;
    ValueToRow(&row, &stored);
    // Ownership of the row's storage passes to the grid with these bytes, so the grid's disposal
    // at the end frees it.
    std::memcpy(*grid.array.storage + i * sizeof(ArrayRow), &stored, sizeof stored);
  }
  AssignValueFromText(PStr("44"), &grid, 2, 3);
  ArrayRow row2;
  // The row is fetched from the grid's storage after the assignment, because a copy taken earlier
  // would not show changes to its head.
  std::memcpy(&row2, *grid.array.storage + 2 * sizeof(ArrayRow), sizeof row2);
  LangValue row;
  // The value made here shares the row's storage, so it is read but not disposed.
  RowToValue(row2, &row);
  EXPECT_EQ(GetLongintArrayElement(&row, 3), 44);
  EXPECT_EQ(GetLongintArrayElement(&row, 2), 0);
  // -2 on the row sets the row's own selected element.
  AssignValueFromText(PStr("2"), &grid, 1, -2);
  // The selected element lives in the row's head, not in the shared storage, so the row has to be
  // read again.
  std::memcpy(&row2, *grid.array.storage + 1 * sizeof(ArrayRow), sizeof row2);
  EXPECT_EQ(row2.head.current, 2);
  // The grid has a selected element of its own, which must not pick up the row's.
  EXPECT_EQ(grid.array.current, 0);
  DisposeValue(&grid);
  EXPECT_EQ(NewHandles(), 0);
}

TEST_F(LangValueTest, AssignValueInPlaceRefusesWhatItCannotReuse) {
  LangValue a = MakeLongintArray({1, 2});
  LangValue b = MakeLongintArray({1, 2});
  EXPECT_FALSE(AssignValueInPlace(&a, &b));  // different storage
  LangValue sameStorage;
  CopyValueShallow(&a, &sameStorage);
  // Makes the two heads differ while the storage stays shared, so the count of 2 below can only
  // come from the assignment.
  sameStorage.array.count = 1;
  EXPECT_TRUE(AssignValueInPlace(&a, &sameStorage));
  EXPECT_EQ(sameStorage.array.count, 2);

  LangValue f5 = MakeFixed(5, "abc"), f6 = MakeFixed(6, "x"), f5b = MakeFixed(5, "x");
  // Fixed-length strings of 5 and 6 are refused even though the type codes match; equal declared
  // lengths are required.
  EXPECT_FALSE(AssignValueInPlace(&f5, &f6));
  EXPECT_TRUE(AssignValueInPlace(&f5, &f5b));
  EXPECT_EQ(Str(f5b.string), "abc");
  LangValue i1 = MakeInteger(1), i2 = MakeInteger(2);
  // Integers are refused although both sides have the same type, so a caller has to take another
  // path for them.
  EXPECT_FALSE(AssignValueInPlace(&i1, &i2));
  EXPECT_EQ(i2.integer, 2);
  LangValue r = MakeReal(1), l = MakeLongint(2);
  EXPECT_FALSE(AssignValueInPlace(&r, &l));

  // A text reuses the target's handle.
  LangValue from = MakeText("new contents"), to = MakeText("old");
  // Remembered to prove that the longer text went into the same handle by resizing, not into a new
  // one.
  Handle kept = to.handle;
  EXPECT_TRUE(AssignValueInPlace(&from, &to));
  EXPECT_EQ(to.handle, kept);
  EXPECT_EQ(TextOf(to), "new contents");
  // An alpha takes at most 81 characters.
  LangValue longAlpha = MakeAlpha(std::string(100, 'a')), shortAlpha = MakeAlpha("");
  EXPECT_TRUE(AssignValueInPlace(&longAlpha, &shortAlpha));
  EXPECT_EQ(shortAlpha.string[0], 81);

  // Lists just the values that own handles. The shallow copy is left out because its storage is
  // freed with the first array.
  for (LangValue* v : {&a, &b, &from, &to}) DisposeValue(v);
  EXPECT_EQ(NewHandles(), 0);
}

TEST_F(LangValueTest, CopyHandleInto) {
  // The one variable goes through the states in order: nil, filled, kept after a failed resize,
  // freed, and still nil after a failed first allocation. Each step relies on the state the
  // previous one left.
  Handle variable = nullptr;
  Handle source = NewTextHandle("abc");
  EXPECT_TRUE(CopyHandleInto(source, &variable));
  EXPECT_EQ(HandleText(variable), "abc");
  EXPECT_NE(variable, source);
  // A failed resize keeps the old handle and contents.
  Handle longer = NewTextHandle("a much longer text");
  // The countdown covers resizing as well: growing the three-byte handle is the request that
  // fails.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(CopyHandleInto(longer, &variable));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(HandleText(variable), "abc");
  // A nil source frees the variable's handle.
  EXPECT_TRUE(CopyHandleInto(nullptr, &variable));
  EXPECT_EQ(variable, nullptr);
  // A failed first allocation leaves it nil.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(CopyHandleInto(source, &variable));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(variable, nullptr);
  // The source handles were only read by the copies, so they still belong to the test.
  DisposeHandle(source);
  DisposeHandle(longer);
  EXPECT_EQ(NewHandles(), 0);
}

TEST_F(LangValueTest, TextReadsAndStringTargets) {
  // Longer than both limits, so each read has to cut: to 80 characters for an alpha and to 255 for
  // a string.
  LangValue text = MakeText(std::string(300, 't'));
  Str255 out;
  ValueToAlpha(&text, out);
  EXPECT_EQ(out[0], 80);
  EXPECT_TRUE(ValueToString(&text, out));
  EXPECT_EQ(out[0], 255);
  LangValue real = MakeReal(1);
  EXPECT_FALSE(ValueToString(&real, out));
  // The buffer held 255 characters from the call before, so a length of zero shows that a refusal
  // also empties it.
  EXPECT_EQ(out[0], 0);
  ValueToAlpha(&real, out);
  EXPECT_EQ(out[0], 0);

  LangValue fixed = MakeFixed(4, "");
  // The fixed-length target keeps its type and cuts the six characters to its declared four, where
  // an undefined target turns into a text.
  StringToValue(PStr("abcdef"), &fixed);
  EXPECT_EQ(Str(fixed.string), "abcd");
  LangValue undefined;
  StringToValue(PStr("made"), &undefined);
  EXPECT_EQ(undefined.type, kTextType);
  EXPECT_EQ(TextOf(undefined), "made");
  LangValue failed;
  platform::sim::FailAllocationAfter(1);
  StringToValue(PStr("lost"), &failed);
  platform::sim::FailAllocationAfter(0);
  // Unlike a failed CopyValue, which leaves the target undefined, a failed string assignment
  // leaves an empty text. A caller cannot detect the failure from the type.
  EXPECT_EQ(failed.type, kTextType);
  EXPECT_EQ(failed.size, 0);
  EXPECT_EQ(failed.handle, nullptr);
  DisposeValue(&text);
  DisposeValue(&undefined);
}

TEST_F(LangValueTest, DoubleByteCharactersAreNeverSplit) {
  // Has to be in place before the cuts below, since the same bytes read as single characters could
  // be split anywhere.
  DoubleByteScriptScope doubleByte;
  // 79 single bytes, then a two-byte character at 80 and 81.
  const std::string chars = std::string(79, 'a') + "\x82\xA0" + "zz";
  LangValue text = MakeText(chars);
  Str255 out;
  ValueToAlpha(&text, out);
  // The limit of 80 would keep the first byte of the pair and drop the second, so the cut moves
  // back to 79.
  EXPECT_EQ(out[0], 79);
  // Declares exactly 80, so the conversion meets the same split pair as the alpha read and must
  // also stop at 79.
  LangValue fixed = MakeFixed(80, "");
  EXPECT_TRUE(ConvertValueToType(&text, &fixed, false));
  EXPECT_EQ(fixed.string[0], 79);
  DisposeValue(&text);
}

TEST_F(LangValueTest, PointerValuesCarryTheFrameworkRecord) {
  const PointerRecord record = NamedPointer("myVar", 7);
  LangValue pointer;
  ASSERT_TRUE(SetPointerValueRecord(&pointer, record));
  LangValue copy;
  CopyValue(&pointer, &copy);
  // The original goes first, so the record read back must come from a handle the copy owns.
  DisposeValue(&pointer);
  const PointerRecord back = PointerValueRecord(&copy);
  EXPECT_EQ(std::memcmp(back.bytes, record.bytes, kPointerRecordSize), 0);
  // Reads the same bytes through the framework's pointer class, which ties the layout built by
  // NamedPointer to the one the framework expects.
  VPointer framework(back);
  EXPECT_EQ(framework.GetPointerKind(), kPointerToVariable);
  // A pointer without record reads as 42 zero bytes.
  LangValue none;
  // Setting the type alone leaves the handle nil, and reading the record must cope with that.
  none.type = kPointerType;
  const PointerRecord zero = PointerValueRecord(&none);
  for (UInt8 b : zero.bytes) EXPECT_EQ(b, 0);
  DisposeValue(&copy);
  EXPECT_EQ(NewHandles(), 0);
}

TEST_F(LangValueTest, PendingArraysNeedACodeRunner) {
  LangValue pending;
  pending.pending = PendingArray{kStringArrayType, 0, 12};
  // No code runner is installed at this point, so the pending array is left alone.
  EXPECT_FALSE(InitArrayValue(&pending));
  EXPECT_EQ(pending.type, kUndefinedType);
  // Only whether this hook is set matters here. An empty function is enough to make
  // CodeRunnerActive true.
  LangHooks().codeRunner = [](CompiledHostInterface*) {};
  // Set before the array is made, to show that making it resets the count but not the selected
  // element.
  pending.array.current = 4;
  ASSERT_TRUE(InitArrayValue(&pending));
  EXPECT_EQ(pending.type, kStringArrayType);
  EXPECT_EQ(pending.array.count, 0);
  EXPECT_EQ(pending.array.current, 4);  // left as it was
  EXPECT_EQ(ArrayElementSize(&pending), 12);
  // Elements are 12 bytes with the length byte included, so 11 of the 20 characters are kept and
  // the append still succeeds.
  EXPECT_TRUE(AppendArrayElement(&pending, PStr(std::string(20, 's'))));
  EXPECT_EQ(ElementText(pending, 1), std::string(11, 's'));
  // Under the code runner an undefined value's pending array is copied.
  LangValue declared, copy;
  // A non-zero flag marks a reference, and the copy has to carry it along with the pending array.
  declared.flag = 3;
  declared.pending = PendingArray{kTextArrayType, 1, 0};
  CopyValue(&declared, &copy);
  EXPECT_EQ(copy.pending.type, kTextArrayType);
  EXPECT_EQ(copy.flag, 3);
  DisposeValue(&pending);
}

TEST_F(LangValueTest, TextsSurviveBlocksMovingOnEveryResize) {
  // From here each resize moves its block, so code that keeps a dereferenced pointer across a
  // resize would read or write the old place.
  platform::sim::SetMoveOnResize(true);
  LangValue text = MakeText("a");
  LangValue texts = MakeTextArray({});
  for (int i = 0; i < 12; ++i) {
    const std::string s(i + 1, char('a' + i % 26));
    // Round i assigns i + 1 copies of the i-th letter, so this text grows by one character each
    // time and ends as twelve times "l".
    AssignValueFromText(PStr(s), &text, 0, 0);
    ASSERT_TRUE(AppendArrayElement(&texts, PStr(s)));
  }
  EXPECT_EQ(TextOf(text), std::string(12, 'l'));
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(ElementText(texts, i + 1), std::string(i + 1, char('a' + i % 26)));
  LangValue copy;
  CopyValue(&texts, &copy);
  // Removes elements 2 to 9 of 12, so the old element 10, ten times "j", moves down to position 2.
  DeleteArrayElements(&copy, 2, 8);
  EXPECT_EQ(ElementText(copy, 2), std::string(10, 'j'));
  DisposeValue(&text);
  DisposeValue(&texts);
  DisposeValue(&copy);
  EXPECT_EQ(NewHandles(), 0);
}

}  // namespace
}  // namespace language::test
