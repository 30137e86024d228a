/*
 * Checks the numbers and dates commands from two sides. Most cases run a line of the language
 * through the interpreter, which stores the answer in a variable that is then read back. The
 * others call the registered routine directly with a result slot of a chosen type, the only way
 * here to reach the integer and fixed-string results. The commands depend on settings shared by
 * the whole process (rounding mode, comparison tolerance, date range, current resource file), so
 * cases set what they need first and the fixture puts the first three back afterwards.
 */
#include "language/commands/NumberDateCommands.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/system/Int64Words.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/TextSettings.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LangValue.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"

namespace language::commands {
namespace {

using language::test::MakeBoolean;
using language::test::MakeDate;
using language::test::MakeFixed;
using language::test::MakeInt64;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::Str;

// The interpreter helpers build on each other: RealOf and TextOf go through Eval, which leaves its
// answer in the variable "v". Call bypasses the interpreter and shares only the frame with them.
class NumberDateCommandsTest : public test::PackCommandFixture {
 protected:
  // These settings outlive a single test. A tolerance, short date range or rounding mode left
  // behind would change the results of whichever test runs next, so they are reset even when a
  // case fails halfway. The base class goes last.
  void TearDown() override {
    shell::AppGlobals().realTolerance = 1e-06;
    TextSettings().database.shortDateRange = false;
    std::fesetround(FE_TONEAREST);
    PackCommandFixture::TearDown();
  }

  // Runs "v:=<expression>" and answers what v holds.
  LangValue Eval(const std::string& expression) {
    // Starting from a longint 0 keeps an earlier answer from passing for this one: if the line
    // fails to assign, v is still a longint and the type checks in RealOf and TextOf report it.
    Put("v", MakeLongint(0));
    EXPECT_EQ(Run("v:=" + expression), 0) << expression;
    return Get("v");
  }
  // The type check is not fatal, so the value is returned even when the type is wrong; the message
  // then names the expression that gave it.
  double RealOf(const std::string& expression) {
    const LangValue v = Eval(expression);
    EXPECT_EQ(v.type, kRealType) << expression;
    return v.real;
  }
  std::string TextOf(const std::string& expression) {
    LangValue v = Eval(expression);
    EXPECT_EQ(v.type, kTextType) << expression;
    Str255 s;
    ValueToString(&v, s);
    return Str(s);
  }

  // Calls the registered routine of the number as compiled code does, with
  // a result slot prepared as the caller's type, and answers the result.
  LangValue Call(SInt16 command, LangValue result, std::vector<LangValue> params) {
    // The slots point into params, so that vector must not grow or be moved while the routine
    // runs.
    std::vector<CommandSlot> slots;
    for (LangValue& p : params) slots.push_back(&p);
    CommandArgs args;
    args.command = command;
    args.result = &result;
    args.frame = &frame_;
    args.params = slots.data();
    args.count = SInt16(slots.size());
    // Only the leading number of a family is registered, yet members such as 98 or 25 are looked
    // up here too and must find their family's routine. That routine then chooses the operation by
    // args.command, so the member's own number has to be set there.
    const CommandRoutine routine = RegisteredCommandRoutine(command);
    EXPECT_NE(routine, nullptr) << command;
    if (routine != nullptr) routine(&args, CommandConstantsOf(command));
    // The parameters are released here, after the routine has read them. The result is handed back
    // undisposed, for the caller to read.
    for (LangValue& p : params) DisposeValue(&p);
    return result;
  }
};

// What the interpreter computes: its result slots start undefined, so
// every answer is a real.
TEST_F(NumberDateCommandsTest, NumberFunctionsGiveTheGoldenReals) {
  // Some cases traced: ROUND(15;-1) scales by 0.1 to 1.5, rounds to 2 and divides back to 20.
  // TRUNCATE(-1.55;1) floors -15.5 to -16, so negative values move away from zero. MODULO(-7;3)
  // cuts the quotient -2.33 to -2, leaving -7 + 6 = -1. MODULO(5;100000000000000000) has a
  // quotient of 5e-17, whose text is scientific; cutting it arithmetically gives 0 and leaves 5.
  struct Case {
    std::string expression;
    double expected;
  } cases[] = {
      // Integer part: toward minus infinity, small positives through text.
      {"INTEGER PART(-0.5)", -1},
      {"INTEGER PART(7.9)", 7},
      {"INTEGER PART(-1.5)", -2},
      {"INTEGER PART(1000000000000000.5)", 1e15},
      // The text of such small values is scientific: its first digit is
      // no integer part.
      {"INTEGER PART(0.0000000000000001)", 0},
      {"INTEGER PART(0.00000000000000025)", 0},
      // Decimal part: the digits after the separator, no sign.
      {"DECIMAL PART(-3.75)", 0.75},
      {"DECIMAL PART(12)", 0},
      {"DECIMAL PART(0.00000000000000025)", 2.5e-16},
      // Rounding half away from zero, with the 0.4999999 threshold.
      {"ROUND(2.5;0)", 3},
      {"ROUND(-2.5;0)", -3},
      {"ROUND(1.23456;2)", 1.23},
      {"ROUND(15;-1)", 20},
      {"ROUND(2.675;2)", 2.68},
      {"ROUND(-2.675;2)", -2.68},
      {"ROUND(1.005;2)", 1.01},  // 100.49999999999999 once scaled
      {"TRUNCATE(-1.55;1)", -1.6},
      {"TRUNCATE(1.999;2)", 1.99},
      // Modulo: the remainder takes the dividend's sign; operands are
      // rounded to whole numbers first.
      {"MODULO(7;-3)", 1},
      {"MODULO(-7;3)", -1},
      {"MODULO(7.6;2)", 0},
      {"MODULO(5;100000000000000000)", 5},
      {"ABSOLUTE VALUE(-2.5)", 2.5},
      // Text to number: never a NaN.
      {"TEXT TO NUMBER(\"abc\")", 0},
      {"TEXT TO NUMBER(\"12abc34\")", 1234},
      {"TEXT TO NUMBER(\"-3.5\")", -3.5},
      {"TEXT TO NUMBER(True)", 1},
      {"TEXT TO NUMBER(False)", 0},
      // The elementary functions, in the order of their numbers.
      {"SINE(1)", std::sin(1.0)},
      {"COSINE(1)", std::cos(1.0)},
      {"TANGENT(1)", std::tan(1.0)},
      {"ARC TANGENT(1)", std::atan(1.0)},
      {"EXPONENTIAL(1)", std::exp(1.0)},
      {"NATURAL LOGARITHM(10)", std::log(10.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // The comparison allows a few units in the last place, since results that are scaled, rounded
    // and divided back need not match the decimal literal bit for bit.
    EXPECT_DOUBLE_EQ(RealOf(c.expression), c.expected);
  }
}

// A zero divisor of reals follows the reals' division and raises nothing.
TEST_F(NumberDateCommandsTest, RealModuloByZeroIsNotANumber) {
  // The quotient 10 / 0 is infinite and stays so when floored; infinity times the divisor 0 is
  // then a NaN, which the subtraction keeps. Integer operands in integer slots take another path
  // and give 0.
  EXPECT_TRUE(std::isnan(RealOf("MODULO(10;0)")));
}

// Compiled code prepares longint and 8-byte integer result slots; the
// routines answer in the slot's type.
TEST_F(NumberDateCommandsTest, IntegerResultSlotsKeepTheirType) {
  // Too wide for 32 bits, so a detour through a longint would show, yet small enough for a double
  // to hold exactly. As 2^40 is a multiple of 2^33, the remainder of -kBig by 2^33 is just -5.
  constexpr SInt64 kBig = (SInt64(1) << 40) + 5;
  // The slot's type can change the value as well as its form: the integer part of 7.9 is 7 as a
  // real but 8 in a longint, which takes the nearest. The absolute value of -2.5 in a longint is
  // 2, because the tie goes to the even -2 before the sign is dropped. Slots that start at 5 or 9
  // and must end at 0 prove that the routine wrote to them.
  struct Case {
    const char* what;
    SInt16 command;
    LangValue result;
    std::vector<LangValue> params;
    UInt8 type;
    double expected;
  } cases[] = {
      {"longint modulo", 98, MakeLongint(0), {MakeLongint(7), MakeLongint(-3)}, kLongintType, 1},
      {"longint modulo, negative dividend",
       98,
       MakeLongint(0),
       {MakeLongint(-7), MakeLongint(3)},
       kLongintType,
       -1},
      {"longint modulo by 0",
       98,
       MakeLongint(0),
       {MakeLongint(10), MakeLongint(0)},
       kLongintType,
       0},
      {"smallest longint modulo -1",
       98,
       MakeLongint(0),
       {MakeLongint(INT_MIN), MakeLongint(-1)},
       kLongintType,
       0},
      {"8-byte modulo",
       98,
       MakeInt64(0),
       {MakeInt64(-kBig), MakeInt64(SInt64(1) << 33)},
       kInt64Type,
       -5},
      {"8-byte modulo by 0", 98, MakeInt64(0), {MakeInt64(kBig), MakeInt64(0)}, kInt64Type, 0},
      {"integer part of an 8-byte integer",
       8,
       MakeInt64(0),
       {MakeInt64(kBig)},
       kInt64Type,
       double(kBig)},
      {"integer part of an 8-byte integer as a real",
       8,
       MakeReal(0),
       {MakeInt64(-kBig)},
       kRealType,
       -double(kBig)},
      {"integer part of a real into an 8-byte integer",
       8,
       MakeInt64(0),
       {MakeReal(-1.5)},
       kInt64Type,
       -2},
      {"integer part into a longint: the nearest",
       8,
       MakeLongint(0),
       {MakeReal(7.9)},
       kLongintType,
       8},
      {"decimal part into a longint", 9, MakeLongint(5), {MakeReal(3.75)}, kLongintType, 0},
      {"rounding into a longint",
       94,
       MakeLongint(0),
       {MakeReal(2.5), MakeLongint(0)},
       kLongintType,
       3},
      {"absolute value of the smallest longint",
       99,
       MakeLongint(0),
       {MakeLongint(INT_MIN)},
       kLongintType,
       INT_MIN},
      {"absolute value of a real into a longint",
       99,
       MakeLongint(0),
       {MakeReal(-2.5)},
       kLongintType,
       2},
      {"absolute value of an 8-byte integer",
       99,
       MakeInt64(0),
       {MakeInt64(-kBig)},
       kInt64Type,
       double(kBig)},
      {"text to number into a longint",
       11,
       MakeLongint(0),
       {MakeText("12abc34")},
       kLongintType,
       1234},
      {"text to number into an 8-byte integer", 11, MakeInt64(9), {MakeText("abc")}, kInt64Type, 0},
      {"a date's year into a longint",
       25,
       MakeLongint(0),
       {MakeDate(31, 1, 2003)},
       kLongintType,
       2003},
      {"the sine stays real", 17, MakeLongint(0), {MakeReal(0)}, kRealType, 0},
      {"euros into a longint are cut",
       676,
       MakeLongint(0),
       {MakeReal(100), MakeText("FRF"), MakeText("ITL")},
       kLongintType,
       29518},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LangValue v = Call(c.command, c.result, c.params);
    ASSERT_EQ(v.type, c.type);
    // The checked type decides which member holds the answer; reading another one would compare
    // unrelated data.
    switch (v.type) {
      case kLongintType: EXPECT_EQ(v.longint, SInt32(c.expected)); break;
      case kInt64Type: EXPECT_EQ(Int64Value(v.int64), SInt64(c.expected)); break;
      default: EXPECT_DOUBLE_EQ(v.real, c.expected); break;
    }
  }
}

// A parameter of a type text to number does not read leaves the result.
TEST_F(NumberDateCommandsTest, TextToNumberLeavesTheResultForOtherTypes) {
  // A date is neither a boolean nor a text, so the routine returns before it touches the slot. The
  // 4.5 prepared there could not be mistaken for a default of 0.
  const LangValue v = Call(11, MakeReal(4.5), {MakeDate(1, 1, 2000)});
  EXPECT_EQ(v.type, kRealType);
  EXPECT_EQ(v.real, 4.5);
}

// Whatever mode the caller left, the numeric family rounds to nearest and
// leaves the mode there: 6.5 taken as 6 (ties to even), not 7.
TEST_F(NumberDateCommandsTest, NumericCommandsRoundToNearestAndLeaveItSet) {
  for (const char* line : {"INTEGER PART(2.5)", "DECIMAL PART(2.5)", "ROUND(2.5;0)",
                           "TRUNCATE(2.5;0)", "ABSOLUTE VALUE(-2.5)"}) {
    SCOPED_TRACE(line);
    // The mode is set again on each pass because the command before has already put it back to
    // nearest; set once ahead of the loop, it would test only the first line.
    SetRoundingMode(1);
    RealOf(line);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  }
  SetRoundingMode(1);
  // With ties to even, 6.5 becomes 6 and the remainder by 4 is 2; taken as 7 it would be 3.
  EXPECT_DOUBLE_EQ(RealOf("MODULO(6.5;4)"), 2);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST_F(NumberDateCommandsTest, ComparisonToleranceTakesOnlySmallValues) {
  // Both ends of the range, 0 and 0.001, are accepted. A value outside it is ignored without an
  // error, so the tolerance set before the call must still be there.
  struct Case {
    std::string value;
    double expected;
  } cases[] = {
      {"0.0005", 0.0005}, {"0.001", 0.001}, {"0", 0},           {"0.002", 1e-06},
      {"-1", 1e-06},      {"1", 1e-06},     {"0.0001", 0.0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Without this reset an ignored value would show what the case before it stored: 0.002 would
    // find the 0 accepted just ahead of it.
    shell::AppGlobals().realTolerance = 1e-06;
    EXPECT_EQ(Run("SET COMPARISON TOLERANCE(" + c.value + ")"), 0);
    EXPECT_DOUBLE_EQ(shell::AppGlobals().realTolerance, c.expected);
  }
}

// The rates the application's resources carry, each as its own real.
TEST_F(NumberDateCommandsTest, EuroRatesAreTheFixedRates) {
  struct Case {
    const char* code;
    double rate;
  } cases[] = {
      {"ATS", 13.7603}, {"BEF", 40.3399}, {"DEM", 1.95583}, {"ESP", 166.386},
      {"FIM", 5.94573}, {"FRF", 6.55957}, {"GRD", 340.750}, {"IEP", 0.787564},
      {"ITL", 1936.27}, {"LUF", 40.3399}, {"NLG", 2.20371}, {"PTE", 200.482},
  };
  // Get1NamedResource and Count1Resources search the current resource file alone, so the
  // application's file has to be made current first.
  UseResFile(shell::AppGlobals().applicationResFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Handle h = Get1NamedResource(kEuroRateType, language::test::PStr(c.code));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GetHandleSize(h), 8);
    EXPECT_EQ(platform::ReadBEDouble(*h), c.rate);
  }
  // The count catches a rate added to the resources but not to the table above.
  EXPECT_EQ(Count1Resources(kEuroRateType), SInt16(std::size(cases)));
}

TEST_F(NumberDateCommandsTest, EuroConversionGoesThroughTheEuro) {
  // The target decides the rounding: 100 DEM are 51.129 euros, or 8507.18 pesetas, which become
  // 8507 because ESP has no decimal places. Euro to euro returns the amount unrounded, hence
  // 5.555. An unknown code has a rate of 0, and as a source it gives 0 instead of a division by
  // zero.
  struct Case {
    std::string arguments;
    double expected;
  } cases[] = {
      // 15.2449... euros, not rounded to 15.24 (which gives 29.81).
      {"100;\"FRF\";\"DEM\"", 29.82},
      {"100;\"FRF\";\"ITL\"", 29518},
      {"100;\"DEM\";\"ESP\"", 8507},
      {"1;\"EUR\";\"FRF\"", 6.56},
      {"1;\"EUR\";\"ITL\"", 1936},
      {"100;\"FRF\";\"EUR\"", 15.24},
      {"5.555;\"EUR\";\"EUR\"", 5.555},
      {"100;\"XXX\";\"DEM\"", 0},
      {"100;\"DEM\";\"XXX\"", 0},
      {"100;\"XXX\";\"EUR\"", 0},
      // Codes are read on their first three characters.
      {"100;\"FRFxx\";\"DEMyy\"", 29.82},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_DOUBLE_EQ(RealOf("EURO CONVERSION(" + c.arguments + ")"), c.expected);
  }
}

// The rates are read from the application's file whichever file is
// current, and the current one stays current.
TEST_F(NumberDateCommandsTest, EuroConversionRestoresTheCurrentResourceFile) {
  const char* framework = std::getenv("Q7_FRAMEWORK_RESOURCE_FILE");
  ASSERT_NE(framework, nullptr);
  const SInt16 other = platform::OpenResFileAtPath(framework, fsRdPerm);
  ASSERT_GT(other, 0);
  // If both numbers named the same file, the command could skip switching and restoring and the
  // checks below would still pass.
  ASSERT_NE(other, shell::AppGlobals().applicationResFile);
  UseResFile(other);
  EXPECT_DOUBLE_EQ(RealOf("EURO CONVERSION(100;\"FRF\";\"DEM\")"), 29.82);
  EXPECT_EQ(CurResFile(), other);
}

TEST_F(NumberDateCommandsTest, DatePartsAndDayOfWeek) {
  struct Case {
    const char* what;
    DateRecord date;
    double day, month, year;
  } cases[] = {
      {"the null date", {0, 0, 0}, 0, 0, 0},
      {"a date", {31, 1, 2003}, 31, 1, 2003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("d", MakeDate(c.date.day, c.date.month, c.date.year));
    EXPECT_EQ(RealOf("DAY OF MONTH(d)"), c.day);
    EXPECT_EQ(RealOf("MONTH(d)"), c.month);
    EXPECT_EQ(RealOf("YEAR(d)"), c.year);
  }
  // Days count from Sunday as 1 to Saturday as 7: 1 January 2000 was a Saturday, 2 January a
  // Sunday. The fields of a date stand in the order day, month, year.
  struct Week {
    DateRecord date;
    bool shortRange;
    double day;
  } weeks[] = {
      {{1, 1, 2000}, false, 7}, {{1, 1, 2000}, true, 7},  {{2, 1, 2000}, false, 1},
      {{29, 2, 2004}, true, 1}, {{1, 1, 1900}, false, 2}, {{4, 7, 2100}, false, 1},
  };
  for (const Week& w : weeks) {
    SCOPED_TRACE(std::to_string(w.date.day) + "/" + std::to_string(w.date.month) + "/" +
                 std::to_string(w.date.year) + (w.shortRange ? " 32-bit" : " long"));
    TextSettings().database.shortDateRange = w.shortRange;
    Put("d", MakeDate(w.date.day, w.date.month, w.date.year));
    EXPECT_EQ(RealOf("DAY OF WEEK(d)"), w.day);
  }
}

TEST_F(NumberDateCommandsTest, AddToDateMovesByYearsMonthsAndDays) {
  // Years and months move first, then the day is fitted to the month, then days are added: 31
  // January 2003 with "1;1;1" becomes 31 February 2004, steps back to the 29th and ends on 1
  // March. Thirteen months back from January 2004 takes off a year and a month; month 0 turns into
  // December of the year before, 2002. Thirteen months on the null date reach month 1 of year 1,
  // but its day of 0 with no days to add still gives the null date.
  struct Case {
    const char* what;
    DateRecord date;
    std::string increments;
    DateRecord expected;
    bool shortRange = false;
  } cases[] = {
      {"a month past January's end", {31, 1, 2003}, "0;1;0", {28, 2, 2003}},
      {"into a leap February", {31, 1, 2004}, "0;1;0", {29, 2, 2004}},
      {"a month back", {15, 1, 2004}, "0;-1;0", {15, 12, 2003}},
      {"thirteen months back", {15, 1, 2004}, "0;-13;0", {15, 12, 2002}},
      {"twelve months back", {15, 12, 2004}, "0;-12;0", {15, 12, 2003}},
      {"twenty-five months on", {15, 12, 2004}, "0;25;0", {15, 1, 2007}},
      {"a year from a leap day", {29, 2, 2004}, "1;0;0", {28, 2, 2005}},
      {"a day into the new year", {31, 12, 1999}, "0;0;1", {1, 1, 2000}},
      {"days back across a month", {1, 3, 2004}, "0;0;-1", {29, 2, 2004}},
      {"all three", {31, 1, 2003}, "1;1;1", {1, 3, 2004}},
      {"reals are rounded", {15, 1, 2004}, "0;1.6;0", {15, 3, 2004}},
      {"the null date", {0, 0, 0}, "0;0;0", {0, 0, 0}},
      {"a day to the null date", {0, 0, 0}, "0;0;1", {0, 0, 0}},
      {"a month to the null date", {0, 0, 0}, "0;1;0", {0, 0, 0}},
      {"a year to the null date", {0, 0, 0}, "1;0;0", {0, 0, 0}},
      {"thirteen months to the null date", {0, 0, 0}, "0;13;0", {0, 0, 0}},
      {"a day 0 with days to add starts at 1", {0, 3, 2003}, "0;0;2", {2, 3, 2003}},
      {"a day 0 and nothing to add", {0, 3, 2003}, "0;0;0", {0, 0, 0}},
      {"back to year 0", {15, 6, 1}, "-1;0;0", {0, 0, 0}},
      // A day that never survives the day count stops at 1.
      {"a negative day", {-5, 3, 2003}, "0;0;0", {1, 3, 2003}},
      {"before the 32-bit range", {31, 1, 1800}, "0;1;0", {1, 2, 1800}, true},
      {"a month on in the 32-bit range", {31, 1, 2003}, "0;1;0", {28, 2, 2003}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for every case, so that a short range asked for by one does not carry over to the next.
    TextSettings().database.shortDateRange = c.shortRange;
    Put("d", MakeDate(c.date.day, c.date.month, c.date.year));
    const LangValue v = Eval("ADD TO DATE(d;" + c.increments + ")");
    ASSERT_EQ(v.type, kDateType);
    EXPECT_EQ(v.date.day, c.expected.day);
    EXPECT_EQ(v.date.month, c.expected.month);
    EXPECT_EQ(v.date.year, c.expected.year);
  }
  // The last case above leaves the short range on; the nested calls below are meant for the long
  // one.
  TextSettings().database.shortDateRange = false;
  // Nested, with a date literal, as a method writes it.
  EXPECT_EQ(RealOf("MONTH(ADD TO DATE(!01/31/2003!;0;1;0))"), 2);
  EXPECT_EQ(RealOf("DAY OF MONTH(ADD TO DATE(!01/31/2003!;0;1;0))"), 28);
}

TEST_F(NumberDateCommandsTest, TimeToTextWritesHoursMinutesAndSeconds) {
  struct Case {
    std::string time;
    std::string expected;
  } cases[] = {
      {"90000", "25:00:00"},  // hours are not taken modulo 24
      {"3661", "01:01:01"},  {"0", "00:00:00"}, {"59.6", "00:01:00"},  // a real is rounded first
      {"t", "01:02:03"},                                               // a time value
  };
  // A time value is a count of seconds held as a longint under its own type: 3723 is 3600 + 2 * 60
  // + 3, or 01:02:03.
  Put("t", MakeLongint(3723, kTimeType));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(TextOf("TIME TO TEXT(" + c.time + ")"), c.expected);
  }
  // A fixed-length result keeps to its length.
  const LangValue v = Call(180, MakeFixed(5, ""), {MakeLongint(90000)});
  // The slot was made five characters long, so "25:00:00" loses its seconds, and the type stays
  // that of the slot instead of becoming text.
  ASSERT_EQ(v.type, kFixedStringType);
  EXPECT_EQ(Str(v.string), "25:00");
}

}  // namespace
}  // namespace language::commands
