/*
 * Checks the rounding helpers, the number texts in both directions, zero trimming and the modifier
 * keys. The tests change the separator in the fixture's globals and then call the functions, which
 * pick up the new value at once.
 */
#include "chart/base/ChartNumbers.h"

#include <gtest/gtest.h>

#include "chart/base/ChartModifierKeys.h"
#include "chart/base/ChartUtilitiesTestSupport.h"
#include "platform/Events.h"
#include "platform/FixedMath.h"

namespace chart::test {
namespace {

using NumbersTest = ChartUtilitiesTest;

Fixed F(double v) { return X2Fix(v); }

// 2.4999 becomes the Fixed 0x27FF9, just under the half at 0x28000, so neither function rounds it
// up. 0.5 is the half itself and gives 1, or 2 as a tick.
TEST_F(NumbersTest, FixedRoundingHalvesAwayFromZeroAndTicksAddTheHalfBit) {
  struct Case {
    double value;
    SInt16 toLong;
    SInt16 tick;
  } cases[] = {
      {2.5, 3, 4}, {-2.5, -3, -4}, {2.4999, 2, 2}, {1.5, 2, 3},
      {1.4, 1, 1}, {-1.4, -1, -1}, {0, 0, 0},      {0.5, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChartFixedToLong(F(c.value)), c.toLong) << c.value;
    EXPECT_EQ(ChartFixedToTick(F(c.value)), c.tick) << c.value;
    EXPECT_EQ(ChartFixedToPixel(F(c.value)), c.toLong) << c.value;
  }
  EXPECT_EQ(ChartLongToFixed(3), 3 * 65536);
  EXPECT_EQ(ChartLongToFixed(0x10000), 0);  // wraps
  // The most negative Fixed is -32768.0, whose magnitude does not fit 32 bits.
  EXPECT_EQ(ChartFixedToPixel(INT32_MIN), -32768);
}

// -12.5 without digits lies halfway and goes to the even -12. That text has no separator, so the
// answer is its length, 3.
TEST_F(NumbersTest, TextsFollowTheSeparatorBothWays) {
  struct Case {
    SInt16 separator;
    double value;
    SInt16 digits;
    const char* text;
    SInt16 at;
  } cases[] = {
      {'.', 3.25, 2, "3.25", 2},
      {',', 3.25, 2, "3,25", 2},
      {',', -12.5, 0, "-12", 3},
      {'.', 100, 3, "100.000", 4},
  };
  for (const Case& c : cases) {
    globals_->decimalPoint = c.separator;
    Str255 text;
    EXPECT_EQ(ChartRealToText(c.value, c.digits, text), c.at) << c.text;
    EXPECT_EQ(FromP(text), c.text);
  }
  globals_->decimalPoint = ',';
  double value = 0;
  EXPECT_TRUE(ChartTextToReal(PText("3,25"), &value));
  EXPECT_DOUBLE_EQ(value, 3.25);
  EXPECT_FALSE(ChartTextToReal(PText("x3"), &value));
  // Without globals the separator is '.'.
  gChartGlobals = nullptr;
  EXPECT_TRUE(ChartTextToReal(PText("3.5"), &value));
  EXPECT_DOUBLE_EQ(value, 3.5);
  // The globals come back with ',' still set, so the next step sets '.' again.
  gChartGlobals = globals_.get();

  globals_->decimalPoint = '.';
  Str255 text;
  ChartFixedToText(F(-32767.5), 10, text);
  EXPECT_EQ(FromP(text), "-32767.50000000");
  ChartFormatFixed(F(1.25), 1, text);
  // 1.25 is an exact tie in binary, and the even digit wins.
  EXPECT_EQ(FromP(text), "1.2");
}

// "12.000" first shrinks to "12." and then loses the separator. With ',' set, the '.' in "3.10" is
// an ordinary character, so its zero stays.
TEST_F(NumbersTest, TrimmingZerosStopsAtTheSeparator) {
  struct Case {
    SInt16 separator;
    const char* in;
    const char* out;
  } cases[] = {
      {'.', "12.500", "12.5"}, {'.', "12.000", "12"}, {'.', "100", "100"},
      {',', "3,10", "3,1"},    {',', "3.10", "3.10"}, {'.', "0.0", "0"},
  };
  for (const Case& c : cases) {
    globals_->decimalPoint = c.separator;
    PText text(c.in);
    ChartTrimZeros(text);
    EXPECT_EQ(FromP(text.b), c.out) << c.in;
  }
}

// The numbers are the Mac's virtual key codes for Shift, Option, Command and Control.
TEST_F(NumbersTest, ModifierKeysReadTheirOwnKeyCodes) {
  struct Case {
    UInt16 key;
    bool shift, option, command, control;
  } cases[] = {
      {56, true, false, false, false},
      {58, false, true, false, false},
      {55, false, false, true, false},
      {59, false, false, false, true},
  };
  for (const Case& c : cases) {
    // Releases the previous case's key, so exactly one is down.
    platform::sim::ResetInputState();
    platform::sim::SetKeyDown(c.key, true);
    bool s = false, o = false, m = false, k = false;
    ChartGetModifiers(&s, &o, &m, &k);
    EXPECT_EQ(s, c.shift) << c.key;
    EXPECT_EQ(o, c.option) << c.key;
    EXPECT_EQ(m, c.command) << c.key;
    EXPECT_EQ(k, c.control) << c.key;
    // The two-key call must agree with the single-key functions.
    ChartGetShiftOption(&s, &o);
    EXPECT_EQ(s, ChartShiftKeyDown());
    EXPECT_EQ(o, ChartOptionKeyDown());
  }
  // Leaves no key down for the tests that follow.
  platform::sim::ResetInputState();
}

}  // namespace
}  // namespace chart::test
