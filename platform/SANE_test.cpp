/*
 * Checks the four conversions on their own and chained: a double to a record, a record to text,
 * and text back through a record to a double. Small helpers build the form, run the calls and hand
 * back plain values for the tables of cases. Most expectations are exact digits, exponents and
 * indexes, with ties, carries, signed zeros and special values among them; the round trips compare
 * doubles for equality.
 */
#include "platform/SANE.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The significand has no terminator, so the string is built from its length.
std::string Sig(const decimal& d) {
  return std::string(reinterpret_cast<const char*>(d.sig.text), d.sig.length);
}

decimal ToDec(char style, SInt16 digits, double x) {
  decform f{style, 0, digits};
  decimal d;
  num2dec(&f, x, &d);
  return d;
}

// The same form serves both calls, so dec2str receives digits that num2dec has normally already
// rounded.
std::string ToText(char style, SInt16 digits, double x) {
  decform f{style, 0, digits};
  decimal d;
  num2dec(&f, x, &d);
  char s[DECSTROUTLEN + 1];
  dec2str(&f, &d, s);
  return s;
}

struct Scan {
  double value;
  SInt16 ix;
  SInt16 vp;
};

Scan ScanText(const char* s, SInt16 from = 0) {
  decimal d;
  // vp starts at -1, which equals neither valid answer, so a path that forgot to set it would fail
  // the test.
  SInt16 ix = from, vp = -1;
  str2dec(s, &ix, &d, &vp);
  return {dec2num(&d), ix, vp};
}

TEST(SANE, Num2DecGivesTheRoundedDigits) {
  // In the second case -0.0012345 prints as 1.23e-03 without its sign, so the exponent is -3 - 2 =
  // -5.
  struct Case {
    char style;
    SInt16 digits;
    double x;
    const char* sig;
    SInt16 exp;
    char sgn;
  } cases[] = {
      {FLOATDECIMAL, 6, 123.456, "123456", -3, 0},
      {FLOATDECIMAL, 3, -0.0012345, "123", -5, 1},
      {FLOATDECIMAL, 1, 2.5, "2", 0, 0},  // ties to even
      {FLOATDECIMAL, 1, 3.5, "4", 0, 0},
      {FLOATDECIMAL, 0, 7.0, "7", 0, 0},  // at least one digit
      {FLOATDECIMAL, 2, 0.0, "0", 0, 0},
      {FIXEDDECIMAL, 2, 1.5, "150", -2, 0},
      {FIXEDDECIMAL, 0, 1234.5, "1234", 0, 0},  // 1234.5 rounds to even
      {FIXEDDECIMAL, 2, 0.001, "0", 0, 0},
      {FIXEDDECIMAL, 3, -2.25, "2250", -3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const decimal d = ToDec(c.style, c.digits, c.x);
    EXPECT_EQ(Sig(d), c.sig);
    EXPECT_EQ(d.exp, c.exp);
    EXPECT_EQ(d.sgn, c.sgn);
  }
}

TEST(SANE, SpecialValuesHaveTheirSignificands) {
  EXPECT_EQ(Sig(ToDec(FLOATDECIMAL, 6, HUGE_VAL)), "I");
  EXPECT_EQ(ToDec(FLOATDECIMAL, 6, -HUGE_VAL).sgn, 1);
  EXPECT_EQ(Sig(ToDec(FLOATDECIMAL, 6, std::nan(""))).substr(0, 1), "N");
  // Negative zero compares equal to zero, so the sign has to come from its sign bit.
  EXPECT_EQ(ToDec(FLOATDECIMAL, 6, -0.0).sgn, 1);
  // A fixed form that would need more than SIGDIGLEN digits keeps the most
  // significant ones instead.
  const decimal big = ToDec(FIXEDDECIMAL, 2, 1e300);
  // 1e300 with two fraction digits would take 303 digits, so the record falls back to its full 36.
  EXPECT_EQ(big.sig.length, SIGDIGLEN);
  EXPECT_EQ(dec2num(&big), 1e300);
}

TEST(SANE, SeventeenDigitsRoundTripEveryDouble) {
  // Includes the smallest subnormal and the largest finite double, the two ends of the range.
  const double values[] = {
      0.1, 1.0 / 3, -2.718281828459045, 5e-324, 1.7976931348623157e308, 123456789012345680.0};
  for (double v : values) {
    const decimal d = ToDec(FLOATDECIMAL, 17, v);
    EXPECT_EQ(dec2num(&d), v);
  }
}

TEST(SANE, Dec2StrWritesBothStyles) {
  // 9.96 is already rounded to "10" by num2dec, so the carry in dec2str is not what this table
  // tests. For 1e300 the 36 digits would be padded to 303, past the limit, which gives "?".
  struct Case {
    char style;
    SInt16 digits;
    double x;
    const char* text;
  } cases[] = {
      {FLOATDECIMAL, 6, 123.456, " 1.23456e+2"},
      {FLOATDECIMAL, 6, -0.000123456, "-1.23456e-4"},
      {FLOATDECIMAL, 1, 5.0, " 5e+0"},
      {FLOATDECIMAL, 3, 0.0, " 0.00e+0"},
      {FLOATDECIMAL, 2, 9.96, " 1.0e+1"},
      {FIXEDDECIMAL, 2, 12.5, "12.50"},
      {FIXEDDECIMAL, 2, -0.004, "0.00"},  // rounds to zero: no sign
      {FIXEDDECIMAL, 0, 99.5, "100"},
      {FIXEDDECIMAL, 3, -1234.0005, "-1234.001"},
      {FIXEDDECIMAL, 1, 0.05, "0.1"},  // the double is just above 0.05
      {FLOATDECIMAL, 6, HUGE_VAL, "INF"},
      {FLOATDECIMAL, 6, -HUGE_VAL, "-INF"},
      {FIXEDDECIMAL, 2, 1e300, "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToText(c.style, c.digits, c.x), c.text);
  }
}

TEST(SANE, Dec2StrRoundsARecordWithMoreDigitsThanTheForm) {
  // The record is filled by hand because num2dec would have rounded to one fraction digit first,
  // leaving dec2str nothing to round.
  decform f{FIXEDDECIMAL, 0, 1};
  decimal d{};
  d.sig.length = 3;
  std::memcpy(d.sig.text, "125", 3);
  d.exp = -2;  // 1.25
  char s[DECSTROUTLEN + 1];
  dec2str(&f, &d, s);
  EXPECT_STREQ(s, "1.2");  // the tie goes to the even digit
  // Turns "125" into "126", which is no longer a tie and rounds up.
  d.sig.text[2] = '6';
  dec2str(&f, &d, s);
  EXPECT_STREQ(s, "1.3");
}

TEST(SANE, Str2DecScansTheLongestNumericPrefix) {
  // ix counts from the start of the string, not from the starting index: "ab12" scanned from 2
  // ends at 4. A vp of 1 means that more typing could still give a number.
  struct Case {
    const char* text;
    SInt16 from;
    double value;
    SInt16 ix;
    SInt16 vp;
  } cases[] = {
      {"123", 0, 123, 3, 1},         {"  -1.5e3", 0, -1500, 8, 1}, {"1.5e3x", 0, 1500, 5, 0},
      {"12e", 0, 12, 2, 1},   // the exponent may still follow
      {"12e+", 0, 12, 2, 1},  // and its sign too
      {"12e+x", 0, 12, 2, 0},        {".5", 0, 0.5, 2, 1},         {"5.", 0, 5, 2, 1},
      {"00012.50", 0, 12.5, 8, 1},   {"ab12", 2, 12, 4, 1},        {"inf", 0, HUGE_VAL, 3, 1},
      {"-INFx", 0, -HUGE_VAL, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Scan r = ScanText(c.text, c.from);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.ix, c.ix);
    EXPECT_EQ(r.vp, c.vp);
  }
}

TEST(SANE, Str2DecWithoutANumberLeavesTheIndex) {
  const struct {
    const char* text;
    SInt16 vp;
  } cases[] = {{"", 1}, {"-", 1}, {" ", 1}, {"x", 0}, {"-.", 1}, {"-.x", 0}, {"IN", 1}, {"INX", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Scan r = ScanText(c.text);
    EXPECT_TRUE(std::isnan(r.value));
    // Holds for " " and "-" too: blanks and a sign that were passed over do not move the index
    // when no number follows.
    EXPECT_EQ(r.ix, 0);
    EXPECT_EQ(r.vp, c.vp);
  }
  const Scan nan = ScanText("NAN(17)");
  EXPECT_TRUE(std::isnan(nan.value));
  // All seven characters belong to the number, including the code in parentheses.
  EXPECT_EQ(nan.ix, 7);
}

TEST(SANE, LongDigitStringsStillRoundCorrectly) {
  // 0.1 written with 40 digits: more than a record holds, the kept digits and
  // the sticky last one still give the nearest double.
  const Scan r = ScanText("0.1000000000000000055511151231257827021181583404541015625");
  EXPECT_EQ(r.value, 0.1);
  const Scan up = ScanText("1.000000000000000222044604925031308084726333618164062");
  // The text lies next to the first double above 1, so losing the digits far behind the point
  // would give 1.0 instead.
  EXPECT_EQ(up.value, std::nextafter(1.0, 2.0));
  // The record's exponent saturates at 32767 or -32767, still far outside a double's range, so
  // strtod gives infinity or zero.
  EXPECT_EQ(ScanText("1e99999").value, HUGE_VAL);
  EXPECT_EQ(ScanText("1e-99999").value, 0.0);
}

}  // namespace
