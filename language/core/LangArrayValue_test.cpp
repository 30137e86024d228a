// A language array seen as a framework array value: what each typed setter
// stores in each element kind, what each getter reads back, and the
// indexes and values it leaves alone.
#include "language/core/LangArrayValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/Int64Words.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableRef.h"

namespace {

// The helpers build arrays and read elements with the language's own functions, so the setters are
// checked without trusting the view's getters.
class LangArrayValueTest : public FrameworkTest {
 protected:
  // An array of the type with three empty elements.
  static LangValue ArrayOf(UInt8 type, SInt16 stringSize = 0) {
    LangValue array;
    // The cast makes a failure print the type as a number; a UInt8 would be streamed as a
    // character.
    EXPECT_TRUE(PrepareArrayValue(&array, type, 3, true, stringSize, true)) << int(type);
    return array;
  }
  // Element i as "kind value", for comparing with what a row expects
  // (integer elements read as longints, string elements as texts).
  static std::string Describe(const LangValue* array, SInt32 i) {
    // A separate copy of the element, disposed only after its content has been put into the
    // string.
    LangValue e;
    GetArrayElementValue(array, i, -1, true, &e);
    std::string out;
    switch (e.type) {
      case kRealType: out = "real " + std::to_string(e.real); break;
      case kIntegerType: out = "integer " + std::to_string(e.integer); break;
      case kLongintType: out = "longint " + std::to_string(e.longint); break;
      case kTimeType: out = "time " + std::to_string(e.longint); break;
      case kInt64Type: out = "int64 " + std::to_string(Int64Value(e.int64)); break;
      case kBooleanType: out = "boolean " + std::to_string(e.boolean); break;
      case kDateType:
        out = "date " + std::to_string(e.date.day) + "/" + std::to_string(e.date.month) + "/" +
              std::to_string(e.date.year);
        break;
      case kTextType:
        out = "text " + (e.handle != nullptr ? std::string(*e.handle, size_t(e.size)) : "");
        break;
      case kFixedStringType:
        out = "string " + std::string(reinterpret_cast<const char*>(e.string + 1), e.string[0]);
        break;
      // An unexpected kind shows up as its number, so a mismatch is readable in the failure
      // message.
      default: out = "type " + std::to_string(e.type);
    }
    DisposeValue(&e);
    return out;
  }
  // The bytes are taken as Mac Roman, so "\x8e" in a row is one accented character and must come
  // back as the same byte.
  static VText Text(const std::string& s) {
    VText t;
    t.FromBlock(s.data(), 0, SInt32(s.size()), kCharSetMacRoman, nullptr);
    return t;
  }
};

// Each setter stores into element 2 converted for the element kind, or
// leaves it empty when the kind cannot hold the value; elements 1 and 3
// stay empty either way.
TEST_F(LangArrayValueTest, SettersStoreConvertedForTheElementKind) {
  const DateRecord date{15, 3, 2022};
  struct Row {
    const char* name;
    UInt8 arrayType;
    std::function<void(LangArrayValue&)> set;
    std::string expected;
  };
  // Worked values: 0x12345 is 74565, whose low 16 bits 0x2345 are 9029; 2^40 is 1099511627776. The
  // row with -(2^62) - 3 needs more digits than a double holds, so it passes only if no step goes
  // through a real. The lambdas that use the date capture it by reference, which holds because the
  // rows run inside this function.
  const std::vector<Row> rows = {
      {"real into reals", kRealArrayType, [](LangArrayValue& a) { a.FromReal(2.5, 2); },
       "real 2.500000"},
      {"longint into reals", kRealArrayType, [](LangArrayValue& a) { a.FromLong(-7, 2); },
       "real -7.000000"},
      {"integer into reals", kRealArrayType, [](LangArrayValue& a) { a.FromWord(12, 2); },
       "real 12.000000"},
      {"8-byte integer into reals", kRealArrayType,
       [](LangArrayValue& a) { a.FromLong8(SInt64(1) << 40, 2); }, "real 1099511627776.000000"},
      {"real into integers, rounded", kIntegerArrayType,
       [](LangArrayValue& a) { a.FromReal(2.6, 2); }, "longint 3"},
      {"longint into integers, low 16 bits", kIntegerArrayType,
       [](LangArrayValue& a) { a.FromLong(0x12345, 2); }, "longint 9029"},
      {"integer into longints", kLongintArrayType, [](LangArrayValue& a) { a.FromWord(-2, 2); },
       "longint -2"},
      {"time into longints", kLongintArrayType, [](LangArrayValue& a) { a.FromHour(3600, 2); },
       "longint 3600"},
      {"8-byte integer into 8-byte integers, exactly", kInt64ArrayType,
       [](LangArrayValue& a) { a.FromLong8(-(SInt64(1) << 62) - 3, 2); },
       "int64 " + std::to_string(-(SInt64(1) << 62) - 3)},
      {"date into dates", kDateArrayType, [&](LangArrayValue& a) { a.FromDate(date, 2); },
       "date 15/3/2022"},
      {"boolean into booleans", kBooleanArrayType,
       [](LangArrayValue& a) { a.FromBoolean(true, 2); }, "boolean 1"},
      {"number into booleans", kBooleanArrayType, [](LangArrayValue& a) { a.FromLong(5, 2); },
       "boolean 1"},
      {"text into texts", kTextArrayType,
       [](LangArrayValue& a) { a.FromString(Text("Zo\x8e"), 2); }, "text Zo\x8e"},
      {"text into strings sized 4 (5 characters), cut", kStringArrayType,
       [](LangArrayValue& a) { a.FromString(Text("abcdefgh"), 2); }, "text abcde"},
      // Kinds that cannot hold the value leave the element empty.
      {"date into reals", kRealArrayType, [&](LangArrayValue& a) { a.FromDate(date, 2); },
       "real 0.000000"},
      {"number into dates", kDateArrayType, [](LangArrayValue& a) { a.FromLong(9, 2); },
       "date 0/0/0"},
      {"number into texts", kTextArrayType, [](LangArrayValue& a) { a.FromLong(9, 2); }, "text "},
      {"text into longints", kLongintArrayType,
       [](LangArrayValue& a) { a.FromString(Text("12"), 2); }, "longint 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The size 4 matters to the string array row, where it leaves room for five characters.
    LangValue array = ArrayOf(row.arrayType, 4);
    // Read before the setter runs, this gives the kind's own empty description, so the rows need
    // not spell it out for the neighbours.
    const std::string empty = Describe(&array, 1);
    {
      // The view is gone before the checks, which shows that the stored element belongs to the
      // array and not to the view.
      LangArrayValue view(&array);
      row.set(view);
    }
    EXPECT_EQ(Describe(&array, 2), row.expected);
    EXPECT_EQ(Describe(&array, 1), empty);
    EXPECT_EQ(Describe(&array, 3), empty);
    EXPECT_EQ(array.array.count, 3) << "the view never resizes on a store";
    DisposeValue(&array);
  }
}

// Getters read an element as the kind asked for.
TEST_F(LangArrayValueTest, GettersReadAnElementAsTheKindAskedFor) {
  LangValue reals = ArrayOf(kRealArrayType);
  LangValue texts = ArrayOf(kTextArrayType);
  LangValue dates = ArrayOf(kDateArrayType);
  LangValue wides = ArrayOf(kInt64ArrayType);
  // The views borrow the four arrays, which are filled through them and disposed by the test
  // itself at the end.
  LangArrayValue r(&reals), t(&texts), d(&dates), w(&wides);
  r.FromReal(-2.5, 1);
  // Chosen to need both steps: it rounds to 70000, which no longer fits 16 bits, so GetWord must
  // give 4464.
  r.FromReal(70000.4, 2);
  t.FromString(Text("Hello"), 1);
  d.FromDate(DateRecord{1, 2, 1999}, 3);
  w.FromLong8((SInt64(1) << 33) + 5, 1);

  EXPECT_EQ(r.GetReal(1), -2.5);
  EXPECT_EQ(r.GetLong(1), -3) << "halves round away from zero";
  EXPECT_EQ(r.GetLong(2), 70000);
  EXPECT_EQ(r.GetWord(2), SInt16(70000 & 0xFFFF)) << "integers keep the low 16 bits";
  EXPECT_EQ(r.GetLong8(2), 70000);
  EXPECT_TRUE(r.GetBoolean(1));
  // Element 3 was never set and holds the real 0.
  EXPECT_FALSE(r.GetBoolean(3));
  EXPECT_EQ(w.GetLong8(1), (SInt64(1) << 33) + 5) << "8-byte integers read back exactly";
  // The value is 2^33 + 5; the high part lies above bit 31, so 5 remains.
  EXPECT_EQ(w.GetLong(1), 5);
  VText got;
  t.GetString(got, 1);
  char bytes[16] = {};
  EXPECT_EQ(got.ToBlock(bytes, sizeof bytes, kCharSetMacRoman), 5);
  EXPECT_EQ(std::string(bytes, 5), "Hello");
  // Reuses the string that still holds "Hello", so an empty result proves that the getter clears
  // its output.
  r.GetString(got, 1);
  EXPECT_EQ(got.GetLength(), 0) << "a number is no text";
  DateRecord date;
  d.GetDate(date, 3);
  EXPECT_EQ(date.day, 1);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.year, 1999);
  // The record still holds 1999 from the read above, so year 0 proves that it was overwritten.
  r.GetDate(date, 1);
  EXPECT_EQ(date.year, 0) << "a number is no date";
  for (LangValue* v : {&reals, &texts, &dates, &wides}) DisposeValue(v);
}

// Indexes outside 1..count (and -1 with no current element) address no
// element; -1 addresses the current one. The count follows SetCount, and
// a value that is no array has no element.
TEST_F(LangArrayValueTest, IndexesCountsAndValuesThatAreNoArray) {
  LangValue longs = ArrayOf(kLongintArrayType);
  LangArrayValue view(&longs);
  // 0 and 4 lie outside 1..3, -5 has no special meaning, and -1 stands for a current element that
  // a new array does not have.
  for (SInt32 index : {0, 4, -5, -1}) view.FromLong(99, index);
  for (SInt32 i = 1; i <= 3; ++i) EXPECT_EQ(view.GetLong(i), 0) << i;
  EXPECT_EQ(view.GetLong(4), 0);
  // From here -1 resolves to element 2, for the store and for the read.
  longs.array.current = 2;
  view.FromLong(42, -1);
  EXPECT_EQ(view.GetLong(2), 42);
  EXPECT_EQ(view.GetLong(-1), 42);

  view.SetCount(5, true);
  EXPECT_EQ(view.GetCount(), 5);
  EXPECT_EQ(longs.array.count, 5);
  EXPECT_EQ(view.GetLong(2), 42) << "growing keeps the elements";
  // Element 2 is current at this point and falls off the end, so the current index must return to
  // 0. The force flag differs between the calls to show that it has no effect.
  view.SetCount(1, false);
  EXPECT_EQ(longs.array.count, 1);
  EXPECT_EQ(longs.array.current, 0) << "a current element past the end is forgotten";
  // A negative count is taken as 0, which empties the array.
  view.SetCount(-3, true);
  EXPECT_EQ(view.GetCount(), 0);
  // The kind follows from the array's type, so an array without elements still answers it.
  EXPECT_EQ(view.GetElementKind(), kValueKindLong);

  LangValue scalar;
  scalar.type = kLongintType;
  scalar.longint = 5;
  LangArrayValue notArray(&scalar);
  EXPECT_EQ(notArray.GetCount(), 0);
  // Neither call may touch the scalar: a type that is no array stops SetCount at once, and
  // FromLong finds no element to store into.
  notArray.SetCount(3, true);
  notArray.FromLong(1, 1);
  EXPECT_EQ(scalar.type, kLongintType);
  EXPECT_EQ(scalar.longint, 5);
  // The scalar owns no storage, so the array alone needs disposing.
  DisposeValue(&longs);
}

}  // namespace
