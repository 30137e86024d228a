// Display texts of values, pointers, type names and tokens.
#include "language/core/DisplayTexts.h"

#include <cstring>
#include <string>

#include "framework/system/DateTimeText.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/TokenTextTestSupport.h"
#include "language/core/TokensToText.h"

namespace language {
namespace {

using test::MakeAlpha;
using test::MakeBoolean;
using test::MakeData;
using test::MakeDate;
using test::MakeFixed;
using test::MakeInt64;
using test::MakeInteger;
using test::MakeLongint;
using test::MakeLongintArray;
using test::MakeReal;
using test::MakeText;
using test::MakeTextArray;
using test::PStr;
using test::Str;

// Builds the record from a table number, a field number and the field numbers followed down
// through subtables: (1, 3, {2, 1}) is field 3 of table 1, then field 2 of that subtable, then
// field 1 of the next. Field 0 stands for the table itself. The path is appended without a bounds
// check, so keep it within the array of the target.
PointerRecord FieldPointer(SInt16 table, SInt16 field, std::initializer_list<SInt16> path = {}) {
  PointerTarget target;
  target.kind = kFieldPointerKind;
  target.field.table = table;
  target.field.field = field;
  for (SInt16 entry : path) target.field.path[target.field.pathCount++] = entry;
  return MakePointerRecord(target);
}

// The caller disposes the returned value. A failed set is reported with EXPECT because ASSERT
// cannot be used in a function that returns a value, so the test goes on with whatever v then
// holds.
LangValue MakePointer(const PointerRecord& record) {
  LangValue v;
  EXPECT_TRUE(SetPointerValueRecord(&v, record));
  return v;
}

class DisplayTextsTest : public test::TokenTextFixture {
 protected:
  // Size counts the length byte and must not exceed 256, the storage of the local Str255.
  std::string Shown(const LangValue& v, SInt32 element, SInt16 options, SInt16 size = 256) {
    Str255 text;
    // The fill makes the length byte 85, so a formatter that leaves the buffer untouched yields 85
    // letters U and fails even the cases that expect an empty text.
    std::memset(text, 0x55, sizeof text);
    FormatValueForDisplay(&v, element, text, size, options);
    return Str(text);
  }
};

TEST_F(DisplayTextsTest, ByteSizesSwitchToKilobytesAt10240) {
  struct Case {
    SInt32 count;
    // The rows sit on both sides of each step: 10,239 is the last count in bytes, and 11,263 /
    // 1024 is cut to 10 while 11,264 is exactly 11 * 1024. The last row shows that kilobytes are
    // grouped by thousands too.
    const char* text;
  } cases[] = {{0, "0 bytes"},   {10239, "10,239 bytes"}, {10240, "10 KB"},
               {11263, "10 KB"}, {11264, "11 KB"},        {50 * 1024 * 1024, "51,200 KB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Str255 text;
    FormatByteSize(c.count, text);
    EXPECT_EQ(Str(text), c.text);
  }
}

TEST_F(DisplayTextsTest, ScalarValuesShowByTheirType) {
  // The expected date and time come from the same converters the display is to match, so the cases
  // do not depend on how a date or time is written. 3661 seconds is 1 hour, 1 minute and 1 second.
  Str255 dateText, timeText;
  DateToText(DateRecord{25, 12, 2026}, dateText, 4);
  TimeToText(3661, timeText, 1);
  // BLOB bytes count from 0, unlike array elements: element 1 is 0xFF, shown as 255, element 2 is
  // 0x10, shown as 0x0010 in hexadecimal, and element 3 is already past the end.
  LangValue blob = MakeData(kBlobType, std::string("\x01\xFF\x10", 3));
  LangValue big = MakeData(kPictureType, std::string(10240, 'x'));
  LangValue noHandle = MakeData(kBlobType, "");
  noHandle.size = 99;  // a size without data shows as nothing there
  LangValue text = MakeText("hello world");
  // A text value whose type is set but which was given no characters: delimiting it must still
  // give the two quotes.
  LangValue emptyText;
  emptyText.type = kTextType;
  // Left as constructed, since a fresh LangValue is expected to show as undefined.
  LangValue undefined;
  LangValue pointer = MakePointer(FieldPointer(1, 1));
  LangValue time = MakeLongint(3661, kTimeType);
  // The cases below keep the addresses of these values, so they are named locals that outlive the
  // loop.
  const LangValue real = MakeReal(1.5), alpha = MakeAlpha("abc"), fixed = MakeFixed(20, "abcdef"),
                  shortFixed = MakeFixed(20, "ab"), date = MakeDate(25, 12, 2026),
                  negative = MakeLongint(-42), byte = MakeLongint(255), yes = MakeBoolean(true),
                  no = MakeBoolean(false), wide = MakeInt64(7), integer = MakeInteger(7);
  struct Case {
    const char* what;
    const LangValue* value;
    SInt32 element;
    SInt16 options;
    // One less than this is the room for the whole text, suffix included: 15 leaves 14 characters,
    // which cuts "hello world (Text)" after the T.
    SInt16 size;
    // A std::string rather than a C string, because the date and time rows hold texts built at run
    // time.
    std::string text;
  } cases[] = {
      {"real", &real, -1, 0, 256, "1.5"},
      {"text", &text, -1, 0, 256, "hello world"},
      {"text cut to size - 1", &text, -1, 0, 6, "hello"},
      {"text delimited", &text, -1, kDisplayDelimitTexts, 256, "\"hello world\""},
      {"nil text delimited", &emptyText, -1, kDisplayDelimitTexts, 256, "\"\""},
      {"alpha", &alpha, -1, kDisplayDelimitTexts, 256, "\"abc\""},
      {"fixed string cut", &fixed, -1, 0, 4, "abc"},
      {"BLOB size", &blob, -1, 0, 256, "3 bytes"},
      {"BLOB byte", &blob, 1, 0, 256, "255"},
      {"BLOB byte in hex", &blob, 2, kDisplayHexadecimal, 256, "0x0010"},
      {"BLOB byte past the end", &blob, 3, 0, 256, ""},
      {"BLOB without data", &noHandle, -1, 0, 256, "0 bytes"},
      {"BLOB byte without data", &noHandle, 1, 0, 256, ""},
      {"picture of 10,240 bytes", &big, -1, 0, 256, "10 KB"},
      {"date", &date, -1, 0, 256, Str(dateText)},
      {"time", &time, -1, 0, 256, Str(timeText)},
      {"longint", &negative, -1, 0, 256, "-42"},
      {"longint in hex", &byte, -1, kDisplayHexadecimal, 256, "0x00FF"},
      {"true", &yes, -1, 0, 256, "True"},
      {"false", &no, -1, 0, 256, "False"},
      {"undefined", &undefined, -1, 0, 256, "Undefined"},
      {"pointer", &pointer, -1, 0, 256, "->[Orders]Number"},
      {"8-byte integer", &wide, -1, 0, 256, ""},
      {"integer", &integer, -1, 0, 256, ""},
      {"type name", &text, -1, kDisplayTypeName, 256, "hello world (Text)"},
      {"alpha type name with its own length", &alpha, -1, kDisplayTypeName, 256, "abc (Alpha(3))"},
      {"fixed string type name with its declared length", &shortFixed, -1, kDisplayTypeName, 256,
       "ab (Alpha(20))"},
      {"type name cut", &text, -1, kDisplayTypeName, 15, "hello world (T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Shown(*c.value, c.element, c.options, c.size), c.text);
  }
  // The made-up size is taken back before disposal, so that the value no longer claims bytes it
  // does not hold.
  noHandle.size = 0;
  for (LangValue* v : {&blob, &big, &noHandle, &text, &pointer}) DisposeValue(v);
}

TEST_F(DisplayTextsTest, ArraysShowTheirCountCurrentElementOrOneElement) {
  LangValue texts = MakeTextArray({"one", "two", "three"});
  // The current element, 2, differs from the count, 3, so a text that mixes up the two numbers
  // fails.
  texts.array.current = 2;
  LangValue longs = MakeLongintArray({10, 255});
  LangValue flags;
  NewBooleanArrayValue(&flags);
  ASSERT_TRUE(AppendBooleanArrayElement(&flags, true));
  LangValue pointers;
  NewPointerArrayValue(&pointers);
  // Both p and the array are disposed at the end, so the append must leave each of them fit for
  // its own disposal.
  LangValue p = MakePointer(test::MakeVariablePointerRecord("vX", 1));
  ASSERT_TRUE(AppendValueToArray(&pointers, &p));
  struct Case {
    const char* what;
    const LangValue* value;
    SInt32 element;
    SInt16 options;
    SInt16 size;
    // In the summary with the current element, 0xCA is the Mac Roman non-breaking space between
    // the number and the parenthesis.
    std::string text;
  } cases[] = {
      {"summary", &texts, -1, 0, 256, "3 elements"},
      {"summary with the current element", &texts, -1, kDisplayCurrentElement, 256,
       "2\xCA(3 elements)"},
      {"current element number", &texts, -2, 0, 256, "2"},
      {"one element", &texts, 3, 0, 256, "three"},
      {"element delimited", &texts, 1, kDisplayDelimitTexts, 256, "\"one\""},
      {"element cut", &texts, 3, 0, 3, "th"},
      {"element 0", &texts, 0, 0, 256, ""},
      {"element past the count", &texts, 4, 0, 256, ""},
      {"element -3", &texts, -3, 0, 256, ""},
      {"longint element in hex", &longs, 2, kDisplayHexadecimal, 256, "0x00FF"},
      {"longint element", &longs, 1, 0, 256, "10"},
      {"boolean element", &flags, 1, 0, 256, "True"},
      {"pointer element", &pointers, 1, 0, 256, "->vX"},
      {"array type name", &longs, -1, kDisplayTypeName, 256, "2 elements (LONGINT ARRAY)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Shown(*c.value, c.element, c.options, c.size), c.text);
  }
  for (LangValue* v : {&texts, &longs, &flags, &pointers, &p}) DisposeValue(v);
}

// The second argument of the variable records selects the scope mark: 0 gives $, 1 none and 2 the
// Mac Roman lozenge, 0xD7. Leaving out the element number differs from passing 0, which shows as
// {0}. A path that goes on below a field that is no subtable is dropped, and an unknown table
// keeps its brackets with nothing between them.
TEST_F(DisplayTextsTest, PointersNameTheirVariableTableOrField) {
  struct Case {
    const char* what;
    PointerRecord record;
    std::string text;
  } cases[] = {
      {"process variable", test::MakeVariablePointerRecord("vX", 1), "->vX"},
      {"local variable", test::MakeVariablePointerRecord("x", 0), "->$x"},
      {"interprocess variable", test::MakeVariablePointerRecord("x", 2), "->\xD7x"},
      {"array element", test::MakeVariablePointerRecord("arr", 1, 3), "->arr{3}"},
      {"element 0", test::MakeVariablePointerRecord("arr", 1, 0), "->arr{0}"},
      {"the table itself", FieldPointer(1, 0), "->[Orders]"},
      {"a field", FieldPointer(2, 1), "->[Customers]Name"},
      {"a subtable field", FieldPointer(1, 3, {2, 1}), "->[Orders]Lines'Parts'Code"},
      {"a path leaving the subtables", FieldPointer(1, 1, {1}), "->[Orders]Number"},
      {"table 0", FieldPointer(0, 1), "Nil"},
      {"table past the tables", FieldPointer(5, 1), "->[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Str255 text;
    PointerToText(&c.record, text, 256);
    EXPECT_EQ(Str(text), c.text);
  }
  Str255 text;
  PointerToText(nullptr, text, 256);
  EXPECT_EQ(Str(text), "Nil");
  PointerRecord field = FieldPointer(2, 1);
  // Size 8 leaves seven characters, so the cut falls inside the table name.
  PointerToText(&field, text, 8);
  EXPECT_EQ(Str(text), "->[Cust");
}

TEST_F(DisplayTextsTest, TypeNamesComeFromTheTypeAndArrayLists) {
  struct Case {
    // Raw numbers stand beside the named types where several codes share one name: 28 shows as
    // Real and 29 as REAL ARRAY.
    UInt8 type;
    SInt16 length;
    const char* name;
  } cases[] = {
      {kAlphaType, 20, "Alpha(20)"},
      {kFixedStringType, 5, "Alpha(5)"},
      {kRealType, 0, "Real"},
      {28, 0, "Real"},
      {kTextType, 0, "Text"},
      {kPictureFieldType, 0, "Picture"},
      {kPictureType, 0, "Picture"},
      {kDateType, 0, "Date"},
      {kBooleanType, 0, "Boolean"},
      {7, 0, "Subtable"},
      {kIntegerType, 0, "Integer"},
      {kLongintType, 0, "Longint"},
      {kTimeType, 0, "Time"},
      {kInt64Type, 0, "Integer 64 bits"},
      {kBlobType, 0, "BLOB"},
      {kRealArrayType, 0, "REAL ARRAY"},
      {29, 0, "REAL ARRAY"},
      {kIntegerArrayType, 0, "INTEGER ARRAY"},
      {kLongintArrayType, 0, "LONGINT ARRAY"},
      {kInt64ArrayType, 0, "LONGINT ARRAY"},
      {kDateArrayType, 0, "DATE ARRAY"},
      {kTextArrayType, 0, "TEXT ARRAY"},
      {kPictureArrayType, 0, "PICTURE ARRAY"},
      {kBlobArrayType, 0, "PICTURE ARRAY"},
      {kPointerArrayType, 0, "POINTER ARRAY"},
      {kStringArrayType, 12, "STRING ARRAY(12)"},
      {kBooleanArrayType, 0, "BOOLEAN ARRAY"},
      {kPointerType, 0, ""},
      {kUndefinedType, 0, ""},
      {kTwoDimArrayType, 0, ""},
      {kTimeArrayType, 0, ""},
  };
  for (const Case& c : cases) {
    // Converted to int because a UInt8 would be printed as a character in the trace.
    SCOPED_TRACE(int(c.type));
    Str255 name;
    // A stale length of 9 makes sure that types without a name really store an empty string
    // instead of returning early.
    name[0] = 9;
    ValueTypeName(c.type, c.length, name, 256);
    EXPECT_EQ(Str(name), c.name);
  }
}

TEST_F(DisplayTextsTest, TextLengthsAreTheLengthsTheTypeNamesShow) {
  LangValue strings;
  // Made with 13, the array must report 12, the number its type name shows between the
  // parentheses.
  NewStringArrayValue(&strings, 13);
  LangValue alpha = MakeAlpha("abcd");
  LangValue fixed = MakeFixed(30, "ab");
  LangValue real = MakeReal(1);
  struct Case {
    const char* what;
    const LangValue* value;
    UInt8 type;
    SInt16 length;
  } cases[] = {
      {"alpha: its own length", &alpha, kAlphaType, 4},
      {"fixed: its declared length", &fixed, kFixedStringType, 30},
      {"string array: the capacity", &strings, kStringArrayType, 12},
      {"real: none", &real, kRealType, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at -1 so that the 0 expected for a real has to be written by the call.
    SInt16 length = -1;
    EXPECT_EQ(TextValueLength(c.value, &length), c.type);
    EXPECT_EQ(length, c.length);
  }
  DisposeValue(&strings);
}

TEST_F(DisplayTextsTest, PercentagesTruncateAndSurviveAZeroWhole) {
  Str255 text;
  // 100 * 1 / 3 is 33.33, cut to 33.
  EXPECT_EQ(PercentOf(1, 3, text), 33);
  EXPECT_EQ(Str(text), "33");
  EXPECT_EQ(PercentOf(5, 0, text), 0);
  EXPECT_EQ(Str(text), "0");
  // 100 * 2,000,000,000 does not fit in 32 bits, so this fails if the product is formed in an
  // SInt32. It also covers the call without a buffer.
  EXPECT_EQ(PercentOf(2000000000, 2000000000, nullptr), 100);
  EXPECT_EQ(PercentOf(-1, 4, nullptr), -25);
}

TEST_F(DisplayTextsTest, TokenTextsAreTheTokensOwnWithSpacingAndClass) {
  CodeToken command, plus, field, keyword, fieldOfTable;
  MakeCommandToken(&command, 8);
  MakeOperatorToken(&plus, 0);
  // Table 0 leaves the table to the default one passed to the call, so the name stands alone and
  // asks for a space before it. The token for table 1 names its table, so its text begins with a
  // bracket and needs no space, although that table is also the default.
  MakeFieldToken(&field, 0, 1, nullptr, 0);
  MakeMarkToken(&keyword, kTokIf);
  MakeFieldToken(&fieldOfTable, 1, 1, nullptr, 0);
  struct Case {
    const char* what;
    CodeToken token;
    std::string text;
    bool spacing;
    SInt16 tokenClass;
  } cases[] = {
      {"command", command, "INTEGER PART", true, kTokenStyleCommand},
      {"operator", plus, "+", false, kTokenStylePlain},
      {"field of the default table", field, "Number", true, kTokenStyleField},
      {"field with its table", fieldOfTable, "[Orders]Number", false, kTokenStyleField},
      {"keyword", keyword, "If ", true, kTokenStyleKeyword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Str255 text;
    // Both outputs start with wrong values, spacing as the opposite of the expected answer, so a
    // call that forgets to set one of them fails.
    bool spacing = !c.spacing;
    SInt16 tokenClass = -1;
    TokenDisplayText(orders_, c.token, text, 256, &spacing, &tokenClass);
    EXPECT_EQ(Str(text), c.text);
    EXPECT_EQ(spacing, c.spacing);
    EXPECT_EQ(tokenClass, c.tokenClass);
  }
}

}  // namespace
}  // namespace language
