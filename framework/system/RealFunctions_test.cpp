/*
 * Checks rounding, the elementary functions, the NaN rules and the decimal text conversions,
 * largely through tables of cases compared exactly. The rounding cases change the processor's
 * mode, which outlives a test, so the fixture sets it back to nearest afterwards. Two small
 * helpers turn C strings into length-prefixed ones and back for the text cases.
 */
#include "framework/system/RealFunctions.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

class RealFunctionsTest : public ::testing::Test {
 protected:
  void TearDown() override { std::fesetround(FE_TONEAREST); }
};

TEST_F(RealFunctionsTest, Rounding) {
  struct Case {
    SInt16 mode;
    // Ties in mode 0 go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    double value;
    SInt32 asLong;
    SInt16 asShort;
    double asDouble;
  } cases[] = {
      {0, 2.5, 2, 2, 2.0},
      {0, 3.5, 4, 4, 4.0},
      {0, -2.5, -2, -2, -2.0},
      {1, 2.5, 3, 3, 3.0},  // upward
      {2, 2.5, 2, 2, 2.0},  // downward
      {2, -2.5, -3, -3, -3.0},
      {3, -2.7, -2, -2, -2.0},  // toward zero
      {0, 70000.0, 70000, 4464, 70000.0},
      {0, -70000.0, -70000, -4464, -70000.0},
      {0, 4294967297.0, 1, 1, 4294967297.0},  // low 32 bits
  };
  for (const Case& c : cases) {
    SetRoundingMode(c.mode);
    EXPECT_EQ(RoundToLong(&c.value), c.asLong) << c.value << " mode " << c.mode;
    EXPECT_EQ(RoundToShort(&c.value), c.asShort) << c.value << " mode " << c.mode;
    EXPECT_EQ(RoundDouble(&c.value), c.asDouble) << c.value << " mode " << c.mode;
  }
  SetRoundingMode(1);
  SetRoundingMode(7);  // ignored
  const double half = 0.5;
  // Mode 1 is still in force after the ignored 7: 0.5 goes up to 1, where to nearest would give 0.
  EXPECT_EQ(RoundToLong(&half), 1);
  const double nan = std::nan("");
  EXPECT_EQ(RoundToLong(&nan), SInt32(0x80000000u));
}

TEST_F(RealFunctionsTest, RealFunctions) {
  const double nan = std::nan(""), two = 2, three = 3;
  struct Case {
    const char* what;
    double got, expected;
  } cases[] = {
      {"max(NaN, 3)", MaxReal(&nan, &three), 3},
      {"max(2, 3)", MaxReal(&two, &three), 3},
      {"max(3, NaN)", MaxReal(&three, &nan), 3},
      {"min(2, NaN)", MinReal(&two, &nan), 2},
      {"min(NaN, 2)", MinReal(&nan, &two), 2},
      {"min(3, 2)", MinReal(&three, &two), 2},
      {"power", PowerOf(&two, &three), 8},
      {"exp(log)", ExpOf(&two) == 0 ? 0 : std::round(ExpOf(&two) * 1e6) / 1e6, 7.389056},
  };
  // The exp row is rounded to six decimals beforehand, since an exact comparison would fail on the
  // digits beyond 7.389056.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_TRUE(std::isnan(MaxReal(&nan, &nan)));
  EXPECT_TRUE(IsNaN(&nan));
  EXPECT_FALSE(IsNaN(&two));
}

std::string S(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// The length sits in one byte, so a literal here must stay within 255 characters; no terminator is
// copied.
struct P {
  explicit P(const char* s) {
    b[0] = UInt8(std::strlen(s));
    std::memcpy(b + 1, s, b[0]);
  }
  Str255 b;
};

TEST_F(RealFunctionsTest, DecimalText) {
  Str255 out;
  const double v = -12.5;
  NumToDecimalText({1, 0, 2}, &v, out);
  EXPECT_EQ(S(out), "-12.50");
  // The digits count significant figures in style 0 (1.25 has three) but decimals in style 1.
  NumToDecimalText({0, 0, 3}, &v, out);
  EXPECT_EQ(S(out), "-1.25e+1");
  EXPECT_EQ(DecimalTextToDouble(P("3.25abc").b), 3.25);
  EXPECT_EQ(DecimalTextToDouble(P("  -7").b), -7.0);
  EXPECT_TRUE(std::isnan(DecimalTextToDouble(P("abc").b)));

  struct Case {
    const char* text;
    SInt16 start, end;
    UInt8 valid;
  } cases[] = {
      {"x12.5y", 2, 6, 0},  // from position 2, stops before y; y makes it no number
      {"12.5", 1, 5, 1},
      {"1e", 1, 2, 1},   // the beginning of a number
      {"abc", 1, 1, 0},  // nothing scanned: the index stays
  };
  for (const Case& c : cases) {
    SInt16 index = c.start;
    // 9 is neither answer, so a scan that left the flag unwritten would show.
    UInt8 valid = 9;
    ScanDecimalText(P(c.text).b, &index, &valid);
    EXPECT_EQ(index, c.end) << c.text;
    EXPECT_EQ(valid, c.valid) << c.text;
  }
}

}  // namespace
