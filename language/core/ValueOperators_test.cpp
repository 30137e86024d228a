/*
 * Exercises ApplyBinaryOperator across operand types and operator codes: the error returned, the
 * type and value of the result, and what happens to the operands. One table of operand factories
 * runs through Check, which compares texts made by Describe; the pictures have tables of their
 * own, because their results must be read as bytes, frames and played pixels. Running out of
 * memory is simulated by arming a failing allocation just before the operator and disarming it
 * right after. Those tests also read the program-wide language error code, because the operator
 * still returns 0 when memory runs out. Each result starts as a fresh value or one that owns no
 * handle, since the operator overwrites it without disposing it.
 */
#include "language/core/ValueOperators.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Endian.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PlayedPictureForTests.h"
#include "shell/ErrorReporting.h"

namespace language::test {
namespace {

constexpr SInt32 kMinLongint = std::numeric_limits<SInt32>::min();
constexpr SInt64 kMinInt64 = std::numeric_limits<SInt64>::min();

// The result as one comparable text: its type name and its value.
std::string Describe(const LangValue& v) {
  // Seventeen significant digits tell any two different doubles apart, so 0.1 + 0.2 shows as
  // 0.30000000000000004 and not as 0.3. The longest such number takes about 24 characters, well
  // within the buffer.
  char buffer[64];
  switch (v.type) {
    case kRealType: std::snprintf(buffer, sizeof buffer, "real %.17g", v.real); return buffer;
    case kLongintType: return "longint " + std::to_string(v.longint);
    // A time is kept in the same field as a longint, so only the type name in front tells the two
    // results apart.
    case kTimeType: return "time " + std::to_string(v.longint);
    case kBooleanType: return v.boolean ? "true" : "false";
    case kInt64Type: return "int64 " + std::to_string(Int64Value(v.int64));
    case kDateType:
      std::snprintf(buffer, sizeof buffer, "date %d/%d/%d", v.date.day, v.date.month, v.date.year);
      return buffer;
    case kTextType: {
      const std::string text = HandleText(v.handle);
      // Texts over 40 characters are reduced to their length to keep failure messages readable. A
      // row that expects "text of 32000" therefore checks the length but not the characters.
      return text.size() > 40 ? "text of " + std::to_string(text.size()) : "text " + text;
    }
    // The declared length is part of the description, so the rows also pin down which length a
    // joined string is given: "ab" + "cd" must declare 4, not the 200 of its two operands
    // together.
    case kFixedStringType: return "fixed " + std::to_string(v.declaredLength) + " " + Str(v.string);
    // Only the size is shown here; two pictures of equal size with different bytes describe alike.
    // The picture tests further down compare contents.
    case kPictureType: return "picture " + std::to_string(v.size);
    case kUndefinedType: return "undefined";
    default: return "type " + std::to_string(v.type);
  }
}

class ValueOperatorsTest : public LanguageFixture {
 protected:
  // Applies the operator and checks the error and the described result; the
  // operands must come out as they went in.
  void Check(LangValue left, LangValue right, UInt8 op, SInt16 error, const std::string& expected,
             const std::string& label) {
    // The handles are remembered besides the descriptions because an operand whose handle was
    // swapped for another with the same text would still describe the same.
    const std::string leftBefore = Describe(left), rightBefore = Describe(right);
    const Handle leftHandle = left.handle, rightHandle = right.handle;
    LangValue result;
    EXPECT_EQ(ApplyBinaryOperator(&left, &right, op, &result, false), error) << label;
    // When an error is expected the result is not looked at, which is why those rows carry an
    // empty expected text.
    if (error == 0) {
      EXPECT_EQ(Describe(result), expected) << label;
    }
    // Conversions work on temporaries: the caller's values and the handles
    // they own come out as they went in.
    EXPECT_EQ(Describe(left), leftBefore) << label;
    EXPECT_EQ(Describe(right), rightBefore) << label;
    EXPECT_EQ(left.handle, leftHandle) << label;
    EXPECT_EQ(right.handle, rightHandle) << label;
    // The operands come from the factories for this one call, so they are disposed here, after the
    // last comparison. The result is disposed as well, so it must own its handle: a result sharing
    // an operand's handle would be released twice.
    DisposeValue(&result);
    DisposeValue(&left);
    DisposeValue(&right);
  }
};

// One row of the operator table. The operands are functions rather than values, so each row makes
// its own values when it runs and no handle has to outlive its row in the table.
struct OperatorCase {
  const char* label;
  std::function<LangValue()> left;
  std::function<LangValue()> right;
  UInt8 op;
  SInt16 error;
  std::string expected;
};

// A picture of `body` bytes ending in the trailer (vertical, horizontal, mode).
std::string PictureBytes(SInt16 vertical, SInt16 horizontal) {
  // Ten filler bytes stand where the drawing would be, followed by three big-endian words, 16
  // bytes in all. The mode is fixed at 7.
  std::string bytes(10, '\x01');
  for (SInt16 word : {vertical, horizontal, SInt16(7)}) {
    // Going through UInt16 keeps the sign out of the shift: -6 is FFFA, stored as FF and then FA.
    bytes.push_back(char(UInt16(word) >> 8));
    bytes.push_back(char(word & 0xFF));
  }
  return bytes;
}

TEST_F(ValueOperatorsTest, OperatorMatrix) {
  // Each helper takes the value and returns a function that builds it, which is the form the
  // table's left and right columns need.
  auto real = [](double d) { return [d] { return MakeReal(d); }; };
  auto longint = [](SInt32 n) { return [n] { return MakeLongint(n); }; };
  auto time = [](SInt32 n) { return [n] { return MakeLongint(n, kTimeType); }; };
  auto boolean = [](bool b) { return [b] { return MakeBoolean(b); }; };
  auto int64 = [](SInt64 n) { return [n] { return MakeInt64(n); }; };
  auto date = [](SInt16 d, SInt16 m, SInt16 y) { return [=] { return MakeDate(d, m, y); }; };
  auto text = [](std::string s) { return [s] { return MakeText(s); }; };
  auto fixed = [](SInt16 declared, std::string s) {
    return [=] { return MakeFixed(declared, s); };
  };
  auto picture = [](std::string bytes) {
    return [bytes] { return MakeData(kPictureType, bytes); };
  };
  // Both records are filled with zeros, so kind, table, field and the rest agree and the two
  // pointers count as equal.
  auto pointer = [] {
    return [] {
      LangValue v;
      PointerRecord record{};
      EXPECT_TRUE(SetPointerValueRecord(&v, record));
      return v;
    };
  };
  auto undefined = [] { return [] { return LangValue(); }; };
  // The lengths are picked around the limits. Two texts of 20000 would make 40000 and must stop at
  // 32000. Two strings of 100 still fit a fixed-length string of 200, while two of 200 must become
  // a text of 400.
  const std::string big(20000, 'x');
  const std::string s200(200, 's'), s100(100, 'h');

  // Some results take a step to see. Negative shift counts keep their low six bits: -63 counts as
  // 1, so 1 << -63 is 2, and -1 counts as 63, which shifts everything out. Real modulo rounds both
  // sides first: 7.4 % 2.6 is 7 % 3 = 1, and 7.0 % 0.2 has the divisor 0, which gives 0. With the
  // tolerance at 1e-06, 1 < 1.0000001 is false because the reals count as equal, yet a time
  // against 60.0000001 is expected to be both less and equal.
  const OperatorCase cases[] = {
      // Longints: truncated division, wrapping, shifts and bits.
      {"7 \\ 2", longint(7), longint(2), kOpIntegerDivide, 0, "longint 3"},
      {"-7 \\ 2", longint(-7), longint(2), kOpIntegerDivide, 0, "longint -3"},
      {"7 % 0", longint(7), longint(0), kOpModulo, 0, "longint 0"},
      {"-7 % 2", longint(-7), longint(2), kOpModulo, 0, "longint -1"},
      {"7 / 2 is real", longint(7), longint(2), kOpDivide, 0, "real 3.5"},
      {"min \\ -1 wraps", longint(kMinLongint), longint(-1), kOpIntegerDivide, 0,
       "longint -2147483648"},
      {"min % -1", longint(kMinLongint), longint(-1), kOpModulo, 0, "longint 0"},
      {"max + 1 wraps", longint(2147483647), longint(1), kOpAdd, 0, "longint -2147483648"},
      {"min * -1 wraps", longint(kMinLongint), longint(-1), kOpMultiply, 0, "longint -2147483648"},
      {"1 >> 32", longint(1), longint(32), kOpShiftRight, 0, "longint 0"},
      {"1 << 31", longint(1), longint(31), kOpShiftLeft, 0, "longint -2147483648"},
      {"1 << 40", longint(1), longint(40), kOpShiftLeft, 0, "longint 0"},
      {"-8 >> 1 is logical", longint(-8), longint(1), kOpShiftRight, 0, "longint 2147483644"},
      // A negative count shifts by its low six bits.
      {"1 << -63", longint(1), longint(-63), kOpShiftLeft, 0, "longint 2"},
      {"8 >> -63", longint(8), longint(-63), kOpShiftRight, 0, "longint 4"},
      {"8 >> -64", longint(8), longint(-64), kOpShiftRight, 0, "longint 8"},
      {"8 >> -1", longint(8), longint(-1), kOpShiftRight, 0, "longint 0"},
      {"5 ?? -64", longint(5), longint(-64), kOpTestBit, 0, "true"},
      {"5 ?? 0", longint(5), longint(0), kOpTestBit, 0, "true"},
      {"5 ?? 1", longint(5), longint(1), kOpTestBit, 0, "false"},
      {"5 ?? 32", longint(5), longint(32), kOpTestBit, 0, "false"},
      {"5 ?+ 1", longint(5), longint(1), kOpSetBit, 0, "longint 7"},
      {"5 ?- 2", longint(5), longint(2), kOpClearBit, 0, "longint 1"},
      {"5 ?+ 40", longint(5), longint(40), kOpSetBit, 0, "longint 5"},
      {"6 ^| 3", longint(6), longint(3), kOpExclusiveOr, 0, "longint 5"},
      {"2 ^ 10", longint(2), longint(10), kOpPower, 0, "real 1024"},
      {"3 <= 3", longint(3), longint(3), kOpLessOrEqual, 0, "true"},
      {"longint ~", longint(3), longint(3), kOpTilde, kOpErrNumbers, ""},
      {"longint plus-minus", longint(3), longint(3), kOpPlusMinus, kOpErrNumbers, ""},
      {"longint code 25", longint(3), longint(3), 25, kOpErrNumbers, ""},
      // Reals, and longints widened to reals.
      {"7.0 \\ 2", real(7), longint(2), kOpIntegerDivide, 0, "real 3"},
      {"-7.0 \\ 2", real(-7), longint(2), kOpIntegerDivide, 0, "real -4"},
      {"7.4 % 2.6", real(7.4), real(2.6), kOpModulo, 0, "real 1"},
      {"-7.0 % 3", real(-7), real(3), kOpModulo, 0, "real -1"},
      {"7.0 % 0.2", real(7), real(0.2), kOpModulo, 0, "real 0"},
      {"1 / 0.0", longint(1), real(0), kOpDivide, 0, "real inf"},
      {"2 + 0.5", longint(2), real(0.5), kOpAdd, 0, "real 2.5"},
      {"0.1 + 0.2", real(0.1), real(0.2), kOpAdd, 0, "real 0.30000000000000004"},
      {"0.3 = 0.30000000000000004", real(0.3), real(0.30000000000000004), kOpEqual, 0, "true"},
      {"1 < 1.0000001", real(1), real(1.0000001), kOpLess, 0, "false"},
      {"1 < 1.00001", real(1), real(1.00001), kOpLess, 0, "true"},
      {"real &", real(1), real(1), kOpTilde, kOpErrNumbers, ""},
      // Bitwise operators round reals, ties to even; booleans stay logical.
      {"2.5 & 7", real(2.5), longint(7), kOpAnd, 0, "longint 2"},
      {"3.5 | 0", real(3.5), longint(0), kOpOr, 0, "longint 4"},
      {"True & False", boolean(true), boolean(false), kOpAnd, 0, "false"},
      {"True | False", boolean(true), boolean(false), kOpOr, 0, "true"},
      {"True # False", boolean(true), boolean(false), kOpNotEqual, 0, "true"},
      {"boolean <", boolean(true), boolean(false), kOpLess, kOpErrBooleans, ""},
      // Texts.
      {"20000 + 20000", text(big), text(big), kOpAdd, 0, "text of 32000"},
      {"ab + cd", text("ab"), text("cd"), kOpAdd, 0, "text abcd"},
      {"\"ab\" * 3", text("ab"), longint(3), kOpMultiply, 0, "text ababab"},
      {"3 * \"ab\"", real(3), text("ab"), kOpMultiply, 0, "text ababab"},
      {"\"ab\" * 20000", text("ab"), longint(20000), kOpMultiply, 0, "text of 32000"},
      {"\"ab\" * -1", text("ab"), longint(-1), kOpMultiply, 0, "text "},
      {"\"ab\" + 3", text("ab"), longint(3), kOpAdd, kOpErrMismatch, ""},
      {"abc < abd", text("abc"), text("abd"), kOpLess, 0, "true"},
      {"abc = a@", text("abc"), text("a@"), kOpEqual, 0, "true"},
      {"text ^", text("a"), text("b"), kOpPower, kOpErrTexts, ""},
      {"text + date", text("a"), date(1, 1, 2000), kOpAdd, kOpErrMismatch, ""},
      // Dates.
      {"date - 10", date(15, 3, 2020), longint(10), kOpSubtract, 0, "date 5/3/2020"},
      {"10 - date", real(10), date(15, 3, 2020), kOpSubtract, 0, "date 5/3/2020"},
      {"longint 10 - date", longint(10), date(15, 3, 2020), kOpSubtract, 0, "date 5/3/2020"},
      {"date + 20", date(15, 3, 2020), longint(20), kOpAdd, 0, "date 4/4/2020"},
      {"null date + 5", date(0, 0, 0), longint(5), kOpAdd, 0, "date 0/0/0"},
      {"date * 2", date(15, 3, 2020), longint(2), kOpMultiply, kOpErrMismatch, ""},
      {"date + date", date(15, 3, 2020), date(1, 3, 2020), kOpAdd, kOpErrDates, ""},
      {"date - date", date(15, 3, 2020), date(1, 3, 2020), kOpSubtract, 0, "real 14"},
      {"date < date", date(1, 3, 2020), date(15, 3, 2020), kOpLess, 0, "true"},
      {"date >= same", date(1, 3, 2020), date(1, 3, 2020), kOpGreaterOrEqual, 0, "true"},
      // Times.
      {"20h + 20h", time(72000), time(72000), kOpAdd, 0, "time 144000"},
      {"time - time", time(60), time(120), kOpSubtract, 0, "time -60"},
      {"time * time", time(60), time(2), kOpMultiply, 0, "real 120"},
      {"time + 60", time(60), longint(60), kOpAdd, 0, "real 120"},
      {"60 + time", real(60), time(60), kOpAdd, 0, "real 120"},
      {"time \\ 0", time(60), time(0), kOpIntegerDivide, 0, "time 0"},
      {"time min \\ -1 wraps", time(kMinLongint), time(-1), kOpIntegerDivide, 0,
       "time -2147483648"},
      {"time min % -1", time(kMinLongint), time(-1), kOpModulo, 0, "time 0"},
      {"time max + 1 wraps", time(2147483647), time(1), kOpAdd, 0, "time -2147483648"},
      {"time & time", time(60), time(0), kOpAnd, kOpErrNumbers, ""},
      {"time < time+tiny", time(60), real(60.0000001), kOpLess, 0, "true"},
      {"time = time+tiny", time(60), real(60.0000001), kOpEqual, 0, "true"},
      // Fixed-length strings.
      {"200 + 200 chars", fixed(200, s200), fixed(200, s200), kOpAdd, 0, "text of 400"},
      {"100 + 100 chars", fixed(100, s100), fixed(100, s100), kOpAdd, 0,
       "fixed 200 " + std::string(200, 'h')},
      {"2 + 2 chars", fixed(100, "ab"), fixed(100, "cd"), kOpAdd, 0, "fixed 4 abcd"},
      {"fixed < fixed", fixed(10, "ab"), fixed(10, "b"), kOpLess, 0, "true"},
      {"fixed * 2", fixed(10, "ab"), longint(2), kOpMultiply, 0, "text abab"},
      {"fixed + text", fixed(10, "ab"), text("cd"), kOpAdd, 0, "text abcd"},
      {"fixed ^ fixed", fixed(10, "ab"), fixed(10, "b"), kOpPower, kOpErrTexts, ""},
      // 8-byte integers, and longints widened to them.
      {"int64 max + 1 wraps", int64(std::numeric_limits<SInt64>::max()), int64(1), kOpAdd, 0,
       "int64 -9223372036854775808"},
      {"int64 -7 / 2", int64(-7), longint(2), kOpDivide, 0, "int64 -3"},
      {"int64 -7 \\ 2", int64(-7), int64(2), kOpIntegerDivide, 0, "int64 -3"},
      {"int64 -7 % 2", int64(-7), int64(2), kOpModulo, 0, "int64 -1"},
      {"int64 / 0", int64(7), int64(0), kOpDivide, 0, "int64 0"},
      {"int64 \\ 0", int64(7), int64(0), kOpIntegerDivide, 0, "int64 0"},
      {"int64 min - 1 wraps", int64(kMinInt64), int64(1), kOpSubtract, 0,
       "int64 9223372036854775807"},
      {"int64 % 0", int64(7), int64(0), kOpModulo, 0, "int64 0"},
      {"int64 min * -1", int64(kMinInt64), int64(-1), kOpMultiply, 0, "int64 -9223372036854775808"},
      {"longint + int64", longint(5), int64(6), kOpAdd, 0, "int64 11"},
      {"int64 + real", int64(5), real(0.5), kOpAdd, 0, "real 5.5"},
      {"int64 < int64", int64(-5), int64(6), kOpLess, 0, "true"},
      {"int64 ^ 2", int64(3), longint(2), kOpPower, 0, "real 9"},
      {"int64 &", int64(3), int64(2), kOpAnd, kOpErrNumbers, ""},
      // Pointers, pictures and mismatches.
      {"pointer = pointer", pointer(), pointer(), kOpEqual, 0, "true"},
      {"pointer < pointer", pointer(), pointer(), kOpLess, kOpErrMismatch, ""},
      {"picture < picture", picture(PictureBytes(0, 0)), picture(PictureBytes(0, 0)), kOpLess,
       kOpErrPictures, ""},
      {"picture < 5", picture(PictureBytes(0, 0)), longint(5), kOpLess, 0, "picture 0"},
      {"picture * 0", picture(PictureBytes(0, 0)), longint(0), kOpMultiply, 0, "picture 0"},
      {"picture * -2", picture(PictureBytes(0, 0)), longint(-2), kOpMultiply, 0, "picture 0"},
      {"picture & empty", picture(PictureBytes(0, 0)), picture(""), kOpAnd, 0, "picture 16"},
      {"empty + picture", picture(""), picture(PictureBytes(0, 0)), kOpAdd, 0, "picture 16"},
      {"undefined * x", undefined(), text("copy"), kOpMultiply, 0, "text copy"},
      {"undefined + x", undefined(), text("copy"), kOpAdd, kOpErrMismatch, ""},
      {"undefined = x", undefined(), longint(1), kOpEqual, kOpErrMismatch, ""},
      {"integer + integer", [] { return MakeInteger(1); }, [] { return MakeInteger(1); }, kOpAdd,
       kOpErrMismatch, ""},
      {"alpha + alpha", [] { return MakeAlpha("a"); }, [] { return MakeAlpha("b"); }, kOpAdd,
       kOpErrMismatch, ""},
  };
  // Check uses expectations that don't stop the test, so one failing row still lets the rest run,
  // and the label says which row it was.
  for (const OperatorCase& c : cases)
    Check(c.left(), c.right(), c.op, c.error, c.expected, c.label);
}

// The sum of 0.1 and 0.2 differs from 0.3 by about 5.6e-17. That is within the start-up tolerance
// of 1e-06, so the first comparison is true; with a tolerance of 0 the same operands must come out
// unequal.
TEST_F(ValueOperatorsTest, ToleranceDecidesRealEquality) {
  LangValue sum;
  LangValue a = MakeReal(0.1), b = MakeReal(0.2), c = MakeReal(0.3), equal;
  ASSERT_EQ(ApplyBinaryOperator(&a, &b, kOpAdd, &sum, false), 0);
  ASSERT_EQ(ApplyBinaryOperator(&sum, &c, kOpEqual, &equal, false), 0);
  EXPECT_EQ(equal.boolean, 1);
  // The function returns a reference to the program-wide field, so this assignment is what the
  // next comparison reads.
  RealComparisonTolerance() = 0;
  ASSERT_EQ(ApplyBinaryOperator(&sum, &c, kOpEqual, &equal, false), 0);
  EXPECT_EQ(equal.boolean, 0);
}

TEST_F(ValueOperatorsTest, NegationOfTheRightOperandHappensInPlace) {
  // Negating the smallest longint wraps to itself, so the right operand looks unchanged and 0 plus
  // it gives the same number.
  LangValue left = MakeLongint(0), right = MakeLongint(kMinLongint), result;
  ASSERT_EQ(ApplyBinaryOperator(&left, &right, kOpAdd, &result, true), 0);
  EXPECT_EQ(right.longint, kMinLongint);
  EXPECT_EQ(result.longint, kMinLongint);
  LangValue five = MakeReal(5);
  // Here the change in place is visible: 5 becomes -5 in the caller's value, and 0 - (-5) gives 5.
  // The left operand is a longint and is widened for the calculation.
  ASSERT_EQ(ApplyBinaryOperator(&left, &five, kOpSubtract, &result, true), 0);
  EXPECT_EQ(five.real, -5);
  EXPECT_EQ(result.real, 5);
  LangValue big = MakeInt64(7);
  LangValue zero64 = MakeInt64(0);
  ASSERT_EQ(ApplyBinaryOperator(&zero64, &big, kOpAdd, &result, true), 0);
  EXPECT_EQ(Int64Value(result.int64), -7);
}

// Adding, subtracting or dividing a picture by a number only moves it, so the ten filler bytes and
// the mode must come through untouched, although they are no real drawing.
TEST_F(ValueOperatorsTest, PictureMovesRewriteTheTrailerOfACopy) {
  struct Case {
    LangValue number;
    UInt8 op;
    bool numberFirst;
    SInt16 vertical;
    SInt16 horizontal;
  };
  // With + and - the number goes to the horizontal offset (4 + 10 = 14, 4 - 10 = -6), with / to
  // the vertical one. For 2.5 the offset goes from 3 to 5, so the half is dropped rather than
  // rounding 5.5 up to 6. The second row puts the number first and must give the same picture as
  // the first.
  Case cases[] = {
      {MakeLongint(10), kOpAdd, false, 3, 14},
      {MakeReal(10), kOpAdd, true, 3, 14},
      {MakeLongint(10), kOpSubtract, false, 3, -6},
      {MakeReal(2.5), kOpDivide, false, 5, 4},
  };
  for (Case& c : cases) {
    LangValue picture = MakeData(kPictureType, PictureBytes(3, 4));
    LangValue result;
    const SInt16 error = c.numberFirst
                             ? ApplyBinaryOperator(&c.number, &picture, c.op, &result, false)
                             : ApplyBinaryOperator(&picture, &c.number, c.op, &result, false);
    // These three stop the test on failure because the checks below read through the result's
    // handle and both values are then disposed; an operand's own handle in the result would be
    // released twice.
    ASSERT_EQ(error, 0);
    ASSERT_EQ(result.type, kPictureType);
    ASSERT_NE(result.handle, picture.handle);
    EXPECT_EQ(HandleText(result.handle), PictureBytes(c.vertical, c.horizontal));
    EXPECT_EQ(HandleText(picture.handle), PictureBytes(3, 4));
    EXPECT_EQ(result.size, 16);
    DisposeValue(&result);
    DisposeValue(&picture);
  }
}

// Codes 0 to 24 are the operators with names and 25 is one past them, so an unknown code is
// covered too. Only * accepts an undefined left operand, because that is how the first operand of
// an expression is taken over.
TEST_F(ValueOperatorsTest, AnUndefinedLeftOperandOnlyTakesTheFirstOperandCode) {
  for (int op = 0; op <= 25; ++op) {
    SCOPED_TRACE(op);
    LangValue left, right = MakeText("copy"), result;
    const SInt16 error = ApplyBinaryOperator(&left, &right, UInt8(op), &result, false);
    if (op == kOpMultiply) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(TextOf(result), "copy");
      // The copy must have a handle of its own, since the result and the right operand are
      // disposed separately below.
      EXPECT_NE(result.handle, right.handle);
    } else {
      EXPECT_EQ(error, kOpErrMismatch);
      // On an error the result stays as it was handed in, here undefined.
      EXPECT_EQ(result.type, kUndefinedType);
    }
    DisposeValue(&result);
    DisposeValue(&right);
  }
}

TEST_F(ValueOperatorsTest, TextsWithoutMemoryGiveAnEmptyText) {
  struct Case {
    const char* label;
    LangValue left;
    LangValue right;
    UInt8 op;
    SInt16 reported;  // the error reported to the method, 0 for none
  };
  const std::string s200(200, 's');
  // The operands are built together with the table, before any failure is armed, so the allocation
  // that fails belongs to the operator and not to the making of its operands.
  Case cases[] = {
      {"text + text", MakeText("ab"), MakeText("cd"), kOpAdd, memFullErr},
      {"fixed + fixed into a text", MakeFixed(200, s200), MakeFixed(200, s200), kOpAdd, memFullErr},
      // A repetition that finds no memory stays quietly empty.
      {"text * 3", MakeText("ab"), MakeLongint(3), kOpMultiply, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The reported error stays set until it is cleared, so without this reset the silent
    // repetition would still show the error of the row before it.
    shell::LanguageErrorCode() = 0;
    LangValue result;
    platform::sim::FailAllocationAfter(1);
    EXPECT_EQ(ApplyBinaryOperator(&c.left, &c.right, c.op, &result, false), 0);
    // Disarming comes before the checks, so that they and the disposals run with memory available
    // again.
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(result.type, kTextType);
    EXPECT_EQ(result.size, 0);
    EXPECT_EQ(result.handle, nullptr);
    EXPECT_EQ(shell::LanguageErrorCode(), c.reported);
    DisposeValue(&c.left);
    DisposeValue(&c.right);
  }
}

// A picture whose frame is (top, left, bottom, right), with two bytes of
// drawing and the trailer (vertical, horizontal, mode).
std::string FramedPicture(Rect frame, SInt16 vertical, SInt16 horizontal, SInt16 mode) {
  std::string bytes;
  auto word = [&bytes](SInt16 w) {
    bytes.push_back(char(UInt16(w) >> 8));
    bytes.push_back(char(w & 0xFF));
  };
  word(14);
  for (SInt16 w : {frame.top, frame.left, frame.bottom, frame.right}) word(w);
  bytes += "dd";
  for (SInt16 w : {vertical, horizontal, mode}) word(w);
  return bytes;
}

std::string Trailer(SInt16 vertical, SInt16 horizontal, SInt16 mode) {
  // The first 12 bytes are the length word, the four words of the frame and the two drawing bytes;
  // what is left after them is the six-byte trailer.
  return FramedPicture({}, vertical, horizontal, mode).substr(12);
}

std::string DescribeRect(const Rect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
         "," + std::to_string(r.right);
}

// A real picture of the frame painted black, with its trailer: what the
// language keeps in a picture value.
std::string RecordedPicture(Rect frame, SInt16 vertical, SInt16 horizontal, SInt16 mode) {
  // The current port is saved and put back, because recording needs a port of its own and
  // QuickDraw draws into whichever port is current.
  CGrafPtr saved = nullptr;
  GetPort(&saved);
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  PicHandle pic = OpenPicture(&frame);
  // A new port's clip region is enormous, and its coordinates can overflow when a picture that
  // recorded it is scaled. Clipping to the frame while recording keeps the stored region small
  // enough for the scaling cases.
  ClipRect(&frame);
  PaintRect(&frame);
  ClosePicture();
  DisposePort(port);
  SetPort(saved);
  const Handle h = reinterpret_cast<Handle>(pic);
  // The bytes are copied out before KillPicture releases the handle. The trailer is added behind
  // them afterwards, so the length word of the recording doesn't count it.
  std::string bytes(*h, size_t(GetHandleSize(h)));
  KillPicture(pic);
  return bytes + Trailer(vertical, horizontal, mode);
}

// What a result picture holds: its frame, whether its drawing is a whole
// recording (version 2, ended) and the trailer after it.
std::string DescribeResultPicture(Handle h) {
  if (h == nullptr) return "none";
  const auto* data = reinterpret_cast<const UInt8*>(*h);
  const Size size = GetHandleSize(h);
  Rect frame{};
  // A result needs at least the length word and frame (10 bytes) and the trailer (6 bytes) before
  // its words can be read.
  if (size < 16 || platform::ReadPictFrame(data, size, &frame) != noErr) return "damaged";
  // The first word gives the length of the recording without the trailer, so in a whole picture it
  // also says where the trailer starts. It has only 16 bits, so this check suits small test
  // pictures.
  const UInt16 length = platform::ReadBE16(data);
  // The order of the conditions matters: once the length plus 6 equals the size, the last word of
  // the recording is known to lie inside the block and can be compared with the end opcode 00FF.
  const bool whole = platform::LooksLikePict(data, size) && length + 6 == size &&
                     platform::ReadBE16(data + length - 2) == 0x00FF;
  // DescribeRect is borrowed to print the three trailer words, with 0 filling the fourth place.
  // That is why the expected texts end in ",0", as in "trailer 3,4,7,0".
  return DescribeRect(frame) + (whole ? " recorded" : " not recorded") + " trailer " +
         DescribeRect({SInt16(platform::ReadBE16(data + length)),
                       SInt16(platform::ReadBE16(data + length + 2)),
                       SInt16(platform::ReadBE16(data + length + 4)), 0});
}

// The result played into a white world of its frame: the pixels that are
// not where they should be, black inside `black` and white elsewhere.
int WrongPixels(Handle picture, const std::vector<Rect>& black) {
  Rect frame{};
  platform::RGBImage image;
  // -1 stands for a picture that could not be played or whose image doesn't have the size of its
  // frame, so it can't be mistaken for a count of 0 wrong pixels.
  if (platform::test::PlayPicture(picture, &image, &frame) != noErr) return -1;
  if (image.width != frame.right - frame.left || image.height != frame.bottom - frame.top)
    return -1;
  int wrong = 0;
  for (SInt16 v = frame.top; v < frame.bottom; ++v)
    for (SInt16 h = frame.left; h < frame.right; ++h) {
      bool inBlack = false;
      for (const Rect& r : black)
        inBlack = inBlack || (v >= r.top && v < r.bottom && h >= r.left && h < r.right);
      // The image starts at the frame's top left corner, so the frame's origin is taken off first.
      // In the frame 3,4,33,64 the pixel at row 5, column 6 is two rows down and two across: (2 *
      // 60 + 2) * 3 = 366.
      const size_t at = (size_t(v - frame.top) * size_t(image.width) + size_t(h - frame.left)) * 3;
      if ((image.rgb[at] == 0) != inBlack) ++wrong;
    }
  return wrong;
}

// The operands are functions because the memory test needs a new pair for every allocation it lets
// fail.
struct PictureCase {
  const char* label;
  std::function<LangValue()> left;
  std::function<LangValue()> right;
  UInt8 op;
  std::string result;       // the result's frame and trailer ("none" when nothing was recorded)
  std::vector<Rect> black;  // where the result is black
};

std::vector<PictureCase> RecordingCases() {
  // A: 30 high and 60 wide, at offsets 3, 4; B: 10 high and 20 wide, at 5, 6.
  auto a = [] { return MakeData(kPictureType, RecordedPicture({10, 20, 40, 80}, 3, 4, 7)); };
  // Neither frame starts at 0,0, so a result whose frame does start there shows that the drawing
  // was moved to a new origin and not just copied.
  auto b = [] { return MakeData(kPictureType, RecordedPicture({-5, -5, 5, 15}, 5, 6, 9)); };
  auto number = [](double d) { return [d] { return MakeReal(d); }; };
  // Exclusive or leaves B white inside A; or leaves all of A black.
  const std::vector<Rect> aWithoutB = {
      {3, 4, 5, 64}, {15, 4, 33, 64}, {5, 4, 15, 6}, {5, 26, 15, 64}};
  // Scaling takes A's 30 by 60 to 60 by 120. + sets the pictures side by side (60 + 20 = 80 wide,
  // as high as the higher one) and / stacks them (10 + 30 = 40 high); both keep the left operand's
  // trailer. & and | place them at their offsets, so the offsets move into the frame, the trailer
  // has 0,0 and the mode is B's 9. B falls at 5,6,15,26 inside A, which leaves four black strips
  // around it under the exclusive or.
  return {
      {"A * 2",
       a,
       number(2),
       kOpMultiply,
       "0,0,60,120 recorded trailer 3,4,7,0",
       {{0, 0, 60, 120}}},
      {"2 * A",
       number(2),
       a,
       kOpMultiply,
       "0,0,60,120 recorded trailer 3,4,7,0",
       {{0, 0, 60, 120}}},
      {"A *+ 0.5",
       a,
       number(0.5),
       kOpScaleWidth,
       "0,0,30,30 recorded trailer 3,4,7,0",
       {{0, 0, 30, 30}}},
      {"A */ 1.5",
       a,
       number(1.5),
       kOpScaleHeight,
       "0,0,45,60 recorded trailer 3,4,7,0",
       {{0, 0, 45, 60}}},
      {"A + B",
       a,
       b,
       kOpAdd,
       "0,0,30,80 recorded trailer 3,4,7,0",
       {{0, 0, 30, 60}, {0, 60, 10, 80}}},
      {"B / A",
       b,
       a,
       kOpDivide,
       "0,0,40,60 recorded trailer 5,6,9,0",
       {{0, 0, 10, 20}, {10, 0, 40, 60}}},
      // Superimposed at their offsets: the union of 3,4,33,64 and 5,6,15,26.
      {"A & B", a, b, kOpAnd, "3,4,33,64 recorded trailer 0,0,9,0", aWithoutB},
      {"A | B", a, b, kOpOr, "3,4,33,64 recorded trailer 0,0,9,0", {{3, 4, 33, 64}}},
  };
}

TEST_F(ValueOperatorsTest, NewPicturesAreRecordedInTheirFramesAndTakeATrailer) {
  for (const PictureCase& c : RecordingCases()) {
    SCOPED_TRACE(c.label);
    LangValue left = c.left(), right = c.right(), result;
    // The operands' bytes are copied beforehand, because drawing a picture reads its handle and
    // the bytes must be the same afterwards.
    const std::string leftBytes = HandleText(left.handle), rightBytes = HandleText(right.handle);
    ASSERT_EQ(ApplyBinaryOperator(&left, &right, c.op, &result, false), 0);
    EXPECT_EQ(result.type, kPictureType);
    EXPECT_EQ(DescribeResultPicture(result.handle), c.result);
    EXPECT_EQ(WrongPixels(result.handle, c.black), 0);
    EXPECT_EQ(result.size, result.handle ? SInt32(GetHandleSize(result.handle)) : 0);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    // The operands are drawn, never changed.
    EXPECT_EQ(HandleText(left.handle), leftBytes);
    EXPECT_EQ(HandleText(right.handle), rightBytes);
    DisposeValue(&result);
    DisposeValue(&left);
    DisposeValue(&right);
  }
}

// Every allocation of an operator failing in turn: the result stays empty,
// a recording that ran out of memory is reported as -108 and nothing leaks.
TEST_F(ValueOperatorsTest, AFailedRecordingIsReportedAndLeavesTheEmptyPicture) {
  for (const PictureCase& c : RecordingCases()) {
    SCOPED_TRACE(c.label);
    bool reported = false;
    // n moves the failure one allocation further on each round, until the operator delivers a
    // picture. The limit of 2000 ends the test if that never happens.
    for (SInt32 n = 1;; ++n) {
      ASSERT_LT(n, 2000) << "the operator never succeeded";
      LangValue left = c.left(), right = c.right(), result;
      shell::LanguageErrorCode() = 0;
      // The count is taken after the operands exist and before the failure is armed. Equal counts
      // afterwards mean that the operator released all it had allocated and left the operands'
      // handles alive.
      const SInt32 handles = platform::sim::LiveHandleCount();
      platform::sim::FailAllocationAfter(n);
      ASSERT_EQ(ApplyBinaryOperator(&left, &right, c.op, &result, false), 0);
      platform::sim::FailAllocationAfter(0);
      // The operator returns 0 either way, so a null handle is the sign that the recording failed.
      const bool failed = result.handle == nullptr;
      if (!failed) {
        EXPECT_EQ(shell::LanguageErrorCode(), 0) << n;
        DisposeValue(&result);
      } else {
        EXPECT_EQ(result.type, kPictureType);
        EXPECT_EQ(result.size, 0);
        // Superimposing without memory for its pixel maps says nothing.
        const SInt16 error = shell::LanguageErrorCode();
        EXPECT_TRUE(error == memFullErr || (error == 0 && (c.op == kOpAnd || c.op == kOpOr)))
            << n << ": " << error;
        // Since & and | may also fail silently, this makes sure that at least one failure per case
        // was actually reported.
        reported = reported || error == memFullErr;
        EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << n;
      }
      DisposeValue(&left);
      DisposeValue(&right);
      if (!failed) break;
    }
    EXPECT_TRUE(reported);
  }
}

TEST_F(ValueOperatorsTest, PicturesThatLeaveNothingToRecordStayEmptyWithoutAnError) {
  auto a = [] { return MakeData(kPictureType, RecordedPicture({10, 20, 40, 80}, 3, 4, 7)); };
  auto number = [](double d) { return [d] { return MakeReal(d); }; };
  // Zero or negative factors, a width that rounds to 0, an empty operand and the power operator
  // all return 0 with an empty picture. "none" means a null handle, so the lists of black areas
  // stay empty and nothing is played.
  const PictureCase cases[] = {
      {"A * 0", a, number(0), kOpMultiply, "none", {}},
      {"A * -2", a, number(-2), kOpMultiply, "none", {}},
      {"A *+ -1", a, number(-1), kOpScaleWidth, "none", {}},
      // 60 wide times 0.004 rounds to no width at all.
      {"A *+ 0.004", a, number(0.004), kOpScaleWidth, "none", {}},
      {"A */ 0", a, number(0), kOpScaleHeight, "none", {}},
      {"A ^ 2", a, number(2), kOpPower, "none", {}},
      {"empty * 2", [] { return MakeData(kPictureType, ""); }, number(2), kOpMultiply, "none", {}},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.label);
    shell::LanguageErrorCode() = 0;
    LangValue left = c.left(), right = c.right(), result;
    ASSERT_EQ(ApplyBinaryOperator(&left, &right, c.op, &result, false), 0);
    EXPECT_EQ(result.type, kPictureType);
    EXPECT_EQ(DescribeResultPicture(result.handle), c.result);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    DisposeValue(&left);
    DisposeValue(&right);
  }
}

// Moving a picture and combining it with an empty one both come down to a plain copy, so the first
// failing allocation is the copy itself. Unlike superimposing two full pictures, which may fail
// silently, this must be reported even under &.
TEST_F(ValueOperatorsTest, ACopyThatFindsNoMemoryIsReported) {
  const std::string picture = FramedPicture({0, 0, 10, 10}, 0, 0, 0);
  struct Case {
    const char* label;
    LangValue left;
    LangValue right;
    UInt8 op;
  } cases[] = {
      {"picture + 10", MakeData(kPictureType, picture), MakeLongint(10), kOpAdd},
      {"picture & empty", MakeData(kPictureType, picture), MakeData(kPictureType, ""), kOpAnd},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    shell::LanguageErrorCode() = 0;
    LangValue result;
    platform::sim::FailAllocationAfter(1);
    EXPECT_EQ(ApplyBinaryOperator(&c.left, &c.right, c.op, &result, false), 0);
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(result.type, kPictureType);
    EXPECT_EQ(result.handle, nullptr);
    EXPECT_EQ(shell::LanguageErrorCode(), memFullErr);
    DisposeValue(&c.left);
    DisposeValue(&c.right);
  }
}

}  // namespace
}  // namespace language::test
