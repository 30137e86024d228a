/*
 * Exercises the number writers, the three parsers and the two truncations, largely through tables
 * of inputs with expected results. Small helpers hide the byte casts and lengths: the writer
 * helper starts from an empty text on every call, and the parser helpers use '.' as separator
 * unless the real one is given another. Cases that need a filled buffer, several appends in a row
 * or an unusual separator call the functions directly.
 */
#include "framework/core/StringNumbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/core/FrameworkTestFixture.h"

namespace {

using StringNumbersTest = FrameworkTest;

// The result has no terminator, so its length is taken from byte 0.
std::string Integer(SInt64 value, int bits, bool isUnsigned, SInt32 format) {
  Str255 out = {0};
  stringNumbers::AppendInteger(out, value, bits, isUnsigned, format);
  return std::string(reinterpret_cast<char*>(out + 1), out[0]);
}

// With '.' as the separator, a comma is just a skipped byte, which is why "1,234" reads 1234.
SInt32 Long(const char* text) {
  return stringNumbers::ParseLong(reinterpret_cast<const UInt8*>(text), SInt32(std::strlen(text)),
                                  u'.');
}

double Real(const char* text, UniChar separator = u'.') {
  return stringNumbers::ParseReal(reinterpret_cast<const UInt8*>(text), SInt32(std::strlen(text)),
                                  separator);
}

SInt64 Long8(const char* text) {
  return stringNumbers::ParseLong8(reinterpret_cast<const UInt8*>(text), SInt32(std::strlen(text)),
                                   u'.');
}

// The rows pair widths on purpose: -1 with code 17 and 32 bits gives eight F digits, while 1 << 40
// with 64 bits gives eleven digits, which a 32-bit mask would reduce to "0".
TEST_F(StringNumbersTest, AppendersWriteEveryFormat) {
  const struct {
    SInt64 value;
    int bits;
    bool isUnsigned;
    SInt32 format;
    const char* text;
  } cases[] = {
      {-42, 32, false, 0, "-42"},
      {255, 32, false, 19, "00FF"},
      {0x1234, 32, false, 18, "34"},
      {0, 32, false, 17, "0"},
      {-1, 32, false, 17, "FFFFFFFF"},
      {0x54455854, 32, false, 16, "TEXT"},
      {INT32_MIN, 32, false, 0, "-2147483648"},
      {INT64_MIN, 64, false, 0, "-9223372036854775808"},
      {SInt64(1) << 40, 64, false, 17, "10000000000"},
      {SInt64(1) << 40 | 0x41424344, 64, false, 16, "ABCD"},  // code 16: the low 32 bits
      {-1, 64, false, 21, "FFFFFFFFFFFFFFFF"},
      {4294967295LL, 32, true, 0, "4294967295"},
      {4294967295LL, 32, true, 18, "FF"},
      {0xABCDEF, 32, false, 20, "00ABCDEF"},
      {7, 32, false, 5, ""},  // not a valid code
      {7, 32, false, 22, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Integer(c.value, c.bits, c.isUnsigned, c.format), c.text);
}

TEST_F(StringNumbersTest, RealCodesGiveTheEnginesText) {
  EXPECT_EQ(Integer(5, 32, false, 3), "5");
  EXPECT_EQ(Integer(-5, 32, false, -1), "-5");
  EXPECT_EQ(Integer(4294967295LL, 32, true, 1), "4294967295");
  // One buffer takes all three appends, so this also shows that each writer continues after the
  // existing text: "2.5", then "FFFD", then "7FFFFFFF".
  Str255 out = {0};
  stringNumbers::AppendReal(out, 2.5, 0);
  stringNumbers::AppendReal(out, -3.99, 19);  // truncated to -3: FFFD
  stringNumbers::AppendReal(out, 1e12, 17);   // saturated at INT32_MAX
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "2.5FFFD7FFFFFFF");
}

TEST_F(StringNumbersTest, AppendingClipsAt255Characters) {
  // Only the length and the 250 characters it covers are set; the rest of the buffer stays
  // uninitialised until the append writes it.
  Str255 out;
  out[0] = 250;
  std::memset(out + 1, 'x', 250);
  // The full text has 11 characters but only 5 places remain, so bytes 251 to 255 receive "-1234".
  stringNumbers::AppendInteger(out, -1234567890, 32, false, 0);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 251), 5), "-1234");
}

TEST_F(StringNumbersTest, ParseLongIsLenient) {
  const struct {
    const char* text;
    SInt32 value;
  } cases[] = {
      {"1,234", 1234},   {"3.99", 3},       {"1.5e1", 10},       {"2e3", 2000}, {"5-3", 53},
      {"abc", 0},        {"12abc3", 123},   {"-7", -7},          {"--7", -7},   {"0-7", -7},
      {"15e-1", 1},      {"3e20", INT_MAX}, {"-3e20", -INT_MAX},  // saturated, then negated
      {"4294967297", 1},                                          // wraps
      {"", 0},
  };
  // In "15e-1" the exponent scales 15 to 1.5, which truncates to 1, but in "1.5e1" the fraction is
  // dropped first, so 1 * 10 gives 10.
  for (const auto& c : cases) EXPECT_EQ(Long(c.text), c.value) << c.text;
  // Only the first 79 characters count.
  const std::string padded = std::string(78, ' ') + "12";
  // The 78 spaces put '1' at character 79, the last one read, and '2' just past the limit.
  EXPECT_EQ(Long(padded.c_str()), 1);
  // The separator is compared by its low byte.
  const char* text = "7,5";
  // 0x012C has the low byte 0x2C, a comma. Were it not recognised, the text would read 75.
  EXPECT_EQ(stringNumbers::ParseLong(reinterpret_cast<const UInt8*>(text), 3, 0x012C), 7);
}

TEST_F(StringNumbersTest, ParseLong8ReadsSixtyFourBits) {
  EXPECT_EQ(Long8("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(Long8("-12.9"), -12);
  EXPECT_EQ(Long8("1e5"), 15);  // no exponent
  // The 'x' is skipped and the value is still 0, so the '-' counts.
  EXPECT_EQ(Long8("x-3"), -3);
}

TEST_F(StringNumbersTest, ParseRealIsLenientAndExact) {
  EXPECT_EQ(Real("-1.25"), -1.25);
  EXPECT_EQ(Real("1e100"), 1e100);
  EXPECT_EQ(Real("12-3"), -123);
  EXPECT_EQ(Real("3.99"), 3.99);  // the nearest double, not a sum of rounded parts
  EXPECT_EQ(Real("0.1"), 0.1);
  EXPECT_EQ(Real("+2.5E-3"), 0.0025);
  EXPECT_EQ(Real("1.2.3e5"), 1.2);  // a second separator ends the number
  // Here '.' is not the separator, so it is skipped and both digits join the integer part.
  EXPECT_EQ(Real("1.5", u','), 15);
  EXPECT_EQ(Real("1,5", u','), 1.5);
  EXPECT_EQ(Real("abc"), 0.0);
  EXPECT_EQ(Real("1e999"), HUGE_VAL);
}

TEST_F(StringNumbersTest, TruncationSaturates) {
  const struct {
    double value;
    SInt32 t32;
    SInt64 t64;
  } cases[] = {
      {3.99, 3, 3},
      {-3.99, -3, -3},
      {1e10, INT32_MAX, 10000000000LL},
      {-1e10, INT32_MIN, -10000000000LL},
      {1e300, INT32_MAX, INT64_MAX},
      {-1e300, INT32_MIN, INT64_MIN},
      {0.5, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stringNumbers::Trunc32(c.value), c.t32) << c.value;
    EXPECT_EQ(stringNumbers::Trunc64(c.value), c.t64) << c.value;
  }
  // The 32-bit truncation gives a NaN one fixed result, while the 64-bit one follows its sign bit,
  // hence the two checks with opposite signs.
  EXPECT_EQ(stringNumbers::Trunc32(std::nan("")), INT32_MIN);
  EXPECT_EQ(stringNumbers::Trunc64(std::nan("")), INT64_MAX);
  EXPECT_EQ(stringNumbers::Trunc64(-std::nan("")), INT64_MIN);
}

}  // namespace
