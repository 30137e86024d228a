/*
 * Checks the value helpers with tables of cases run on the shared language fixture: text to
 * number, longints in and out of values, real equality within a tolerance, and pointer record
 * equality. Two of the tests set application globals before calling, because the separator and the
 * tolerance are settings of the whole program. FieldPointer and VariablePointer build raw pointer
 * records byte by byte for the last test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "language/core/DisplayFormats.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/ValueNumbers.h"
#include "language/core/ValueOperators.h"
#include "shell/ApplicationGlobals.h"

namespace language::test {
namespace {

using ValueHelpersTest = LanguageFixture;

TEST_F(ValueHelpersTest, TextToRealReadsWhatUsersType) {
  struct Case {
    const char* text;
    char systemSeparator;
    bool useDot;
    double expected;
  } cases[] = {
      {"1,5", ',', false, 1.5},
      {"1.5", ',', false, 15.0},  // '.' is not the separator
      {"1,5", ',', true, 15.0},
      {"1.5", ',', true, 1.5},
      {"2.75", '.', false, 2.75},
      {"abc", '.', false, 0.0},
      {"", '.', false, 0.0},
      {"12abc34", '.', false, 1234.0},
      {"--5", '.', false, -5.0},
      {"-3.5e2", '.', false, -350.0},
      {"x-7", '.', false, -7.0},
      {".", '.', false, 0.0},
      {"$ 1,234.5", '.', false, 1234.5},
  };
  for (const Case& c : cases) {
    // The separator in the globals counts only while useDot is false: with ',' set here, "1,5"
    // reads as 1.5 without useDot and as 15 with it.
    shell::AppGlobals().systemDecimalSeparator = c.systemSeparator;
    // Starts at a value no case expects, so a call that leaves the result unwritten fails.
    double result = 99.0;
    EXPECT_EQ(TextToReal(PStr(c.text), &result, c.useDot), c.expected) << c.text;
    EXPECT_EQ(result, c.expected) << c.text;
  }
  // Only the first 80 characters count.
  double result = 0;
  // If the 999 were read too, the result would be about a thousand times larger.
  TextToReal(PStr(std::string(80, '1') + "999"), &result, true);
  EXPECT_EQ(result, std::stod(std::string(80, '1')));
}

TEST_F(ValueHelpersTest, LongintsInAndOutOfValues) {
  struct Read {
    LangValue value;
    SInt32 expected;
  } reads[] = {
      {MakeLongint(-12), -12},
      {MakeReal(2.5), 2},
      {MakeReal(-3.7), -4},
      {MakeReal(4294967301.0), 5},  // beyond 32 bits: the low 32 bits
      {MakeInt64(0x100000007LL), 7},
      {MakeInt64(-2), -2},
      {MakeDate(1, 1, 2000), 0},
      {MakeAlpha("12"), 0},
      {MakeLongint(9, kTimeType), 0},
  };
  for (const Read& r : reads) EXPECT_EQ(ValueToLongint(&r.value), r.expected) << int(r.value.type);

  struct Store {
    LangValue value;
    UInt8 type;
  } stores[] = {{MakeLongint(1), kLongintType}, {MakeInt64(1), kInt64Type},
                {MakeReal(1), kRealType},       {MakeInteger(1), kRealType},
                {LangValue{}, kRealType},       {MakeLongint(1, kTimeType), kRealType}};
  for (Store& s : stores) {
    // The number does not fit in 16 bits, so a store or read that cut it to a short would show.
    StoreLongintInValue(-70000, &s.value);
    EXPECT_EQ(s.value.type, s.type);
    EXPECT_EQ(ValueToLongint(&s.value), -70000) << int(s.type);
  }
}

TEST_F(ValueHelpersTest, RealsAreEqualWithinTheProgramTolerance) {
  // In binary doubles the sum misses 0.3 by about 5.6e-17, so the two are equal under a tolerance
  // of 1e-06 but not under 0.
  const double a = 0.1 + 0.2, b = 0.3;
  EXPECT_EQ(RealComparisonTolerance(), 1e-06);
  EXPECT_TRUE(RealsAreEqual(&a, &b));
  RealComparisonTolerance() = 0;
  EXPECT_EQ(shell::AppGlobals().realTolerance, 0.0);  // one setting, not a copy
  EXPECT_FALSE(RealsAreEqual(&a, &b));
  EXPECT_TRUE(RealsAreEqual(&b, &b));
  shell::AppGlobals().realTolerance = 0.001;
  const double c = 1.0, d = 1.0009, e = 1.0011;
  EXPECT_TRUE(RealsAreEqual(&c, &d));
  EXPECT_FALSE(RealsAreEqual(&c, &e));
}

// Builds a record of kind 0, the zero first byte coming from the initializer. The field number
// goes to byte 2 and the table number to byte 4, the reverse of the argument order.
PointerRecord FieldPointer(SInt16 table, SInt16 field, std::initializer_list<SInt16> path) {
  PointerRecord r{};
  const SInt16 count = SInt16(path.size());
  std::memcpy(r.bytes + 2, &field, 2);
  std::memcpy(r.bytes + 4, &table, 2);
  std::memcpy(r.bytes + 6, &count, 2);
  int at = 8;
  for (SInt16 w : path) {
    std::memcpy(r.bytes + at, &w, 2);
    at += 2;
  }
  return r;
}

// The name may have at most 31 characters: it starts at byte 3, and the index written at byte 34
// would overwrite part of a longer one.
PointerRecord VariablePointer(UInt8 scope, const char* name, SInt32 index) {
  PointerRecord r{};
  r.bytes[0] = 1;
  r.bytes[1] = scope;
  r.bytes[2] = UInt8(std::strlen(name));
  std::memcpy(r.bytes + 3, name, r.bytes[2]);
  std::memcpy(r.bytes + 34, &index, 4);
  return r;
}

TEST_F(ValueHelpersTest, PointerRecordsDesignatingTheSameTarget) {
  PointerRecord trailing = FieldPointer(2, 3, {1});
  trailing.bytes[12] = 0x55;  // beyond the path: not compared
  struct Case {
    const char* what;
    PointerRecord a, b;
    bool equal;
  } cases[] = {
      {"same field", FieldPointer(2, 3, {}), FieldPointer(2, 3, {}), true},
      {"other table", FieldPointer(2, 3, {}), FieldPointer(4, 3, {}), false},
      {"other field", FieldPointer(2, 3, {}), FieldPointer(2, 5, {}), false},
      {"other path count", FieldPointer(2, 3, {1}), FieldPointer(2, 3, {1, 0}), false},
      {"other path word", FieldPointer(2, 3, {1, 2}), FieldPointer(2, 3, {1, 7}), false},
      {"same path", FieldPointer(2, 3, {1, 2}), FieldPointer(2, 3, {1, 2}), true},
      {"bytes beyond the path", FieldPointer(2, 3, {1}), trailing, true},
      {"kind bytes differ", FieldPointer(0, 0, {}), VariablePointer(1, "", 0), false},
      {"same variable", VariablePointer(1, "vTotal", -1), VariablePointer(1, "vTotal", -1), true},
      {"names by sort order", VariablePointer(1, "vTotal", 2), VariablePointer(1, "VTOTAL", 2),
       true},
      {"other scope", VariablePointer(1, "v", 2), VariablePointer(2, "v", 2), false},
      {"other name", VariablePointer(1, "v", 2), VariablePointer(1, "w", 2), false},
      {"other element", VariablePointer(1, "v", 2), VariablePointer(1, "v", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointerRecordsEqual(c.a, c.b), c.equal) << c.what;
    // The answer must not depend on which of the two records comes first.
    EXPECT_EQ(PointerRecordsEqual(c.b, c.a), c.equal) << c.what;
  }
}

}  // namespace
}  // namespace language::test
