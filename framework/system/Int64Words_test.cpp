/*
 * Tests the two-word 64-bit integer where an error would show: sign and carry between the words,
 * overflow at both ends of the range, division by 0 and -1, text and narrowing. Cases sit in local
 * tables that a loop checks, and W and P build inputs from plain numbers and C strings. The tests
 * share no changing state, so their order does not matter.
 */
#include "framework/system/Int64Words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Turns a C string into a length-prefixed one without a terminator. The length must fit in one
// byte, so s may have at most 255 characters.
struct P {
  explicit P(const char* s) {
    b[0] = UInt8(std::strlen(s));
    std::memcpy(b + 1, s, b[0]);
  }
  Str255 b;
};

constexpr SInt64 kMin = std::numeric_limits<SInt64>::min();
constexpr SInt64 kMax = std::numeric_limits<SInt64>::max();

Int64Words W(SInt64 v) { return Int64FromValue(v); }

TEST(Int64WordsTest, ComparisonAndIncrement) {
  struct Case {
    Int64Words a, b;
    bool greater, equal;
    SInt32 compare;
  } cases[] = {
      {{0, 0x80000000u}, {0, 1}, true, false, 1},  // low words are unsigned
      {{-1, 5}, {0, 0}, false, false, -1},         // high words are signed
      {{1, 0}, {0, 0xFFFFFFFFu}, true, false, 1},
      {{7, 7}, {7, 7}, false, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Int64GreaterThan(c.a, c.b), c.greater);
    EXPECT_EQ(Int64Equal(c.a, c.b), c.equal);
    EXPECT_EQ(Int64Compare(c.a, c.b), c.compare);
  }
  Int64Words w{0, 0xFFFFFFFFu};
  Int64Increment(&w);
  EXPECT_TRUE(Int64Equal(w, Int64Words{1, 0}));
  // All 64 bits set is -1, so one step must clear both words.
  Int64Words top{-1, 0xFFFFFFFFu};
  Int64Increment(&top);
  EXPECT_TRUE(Int64Equal(top, Int64Words{0, 0}));
}

TEST(Int64WordsTest, WordsAreTwosComplement) {
  EXPECT_TRUE(Int64Equal(W(-1), Int64Words{-1, 0xFFFFFFFFu}));
  EXPECT_TRUE(Int64Equal(W(0x100000000LL), Int64Words{1, 0}));
  EXPECT_TRUE(Int64Equal(W(kMin), Int64Words{SInt32(0x80000000u), 0}));
  // A negative high word with a non-zero low word: the low word still adds, giving -8589934589.
  EXPECT_EQ(Int64Value(Int64Words{-2, 3}), -2 * 0x100000000LL + 3);
}

TEST(Int64WordsTest, ArithmeticWraps) {
  // The results are computed while the table is built. For the wrapped product, (2^63 - 1) * 2 is
  // 2^64 - 2, which reads as -2 in two's complement.
  struct Case {
    const char* what;
    Int64Words result;
    SInt64 expected;
  } cases[] = {
      {"carry into high", Int64Add(W(0xFFFFFFFFLL), W(1)), 0x100000000LL},
      {"max + 1", Int64Add(W(kMax), W(1)), kMin},
      {"borrow", Int64Subtract(W(0x100000000LL), W(1)), 0xFFFFFFFFLL},
      {"min - 1", Int64Subtract(W(kMin), W(1)), kMax},
      {"negative product", Int64Multiply(W(-3), W(0x100000001LL)), -0x300000003LL},
      {"product wraps", Int64Multiply(W(kMax), W(2)), -2},
      {"quotient truncates", Int64Quotient(W(-7), W(2)), -3},
      {"quotient by zero", Int64Quotient(W(5), W(0)), 0},
      {"min by -1", Int64Quotient(W(kMin), W(-1)), kMin},
      {"remainder sign", Int64Remainder(W(-7), W(2)), -1},
      {"remainder by zero", Int64Remainder(W(7), W(0)), 0},
      {"remainder of min by -1", Int64Remainder(W(kMin), W(-1)), 0},
      {"negate min", Int64Negate(W(kMin)), kMin},
      {"negate", Int64Negate(W(5)), -5},
  };
  for (const Case& c : cases) EXPECT_EQ(Int64Value(c.result), c.expected) << c.what;
}

TEST(Int64WordsTest, TextBothWays) {
  struct Case {
    SInt64 value;
    const char* text;
  } cases[] = {{0, "0"},
               {-1, "-1"},
               {1234567890123LL, "1234567890123"},
               {kMin, "-9223372036854775808"},
               {kMax, "9223372036854775807"}};
  for (const Case& c : cases) {
    Int64Words v = W(c.value);
    Str255 text = {0};
    EXPECT_EQ(Int64ToText(&v, text), &v);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text);
    // Starting from {9, 9} shows that reading replaces both words.
    Int64Words back{9, 9};
    EXPECT_EQ(TextToInt64(&back, text), &back);
    EXPECT_EQ(Int64Value(back), c.value) << c.text;
  }
  // Reading stops at the x in the first text, and the last one is 2^64 + 1, which wraps to 1.
  struct Read {
    const char* text;
    SInt64 value;
  } reads[] = {{"  +42x", 42}, {"abc", 0}, {"", 0}, {"-", 0}, {"18446744073709551617", 1}};
  for (const Read& r : reads) {
    Int64Words v{3, 4};
    TextToInt64(&v, P(r.text).b);
    EXPECT_EQ(Int64Value(v), r.value) << r.text;
  }
}

TEST(Int64WordsTest, Conversions) {
  const Int64Words big = W(0x123456789LL);  // low 32 bits 0x23456789
  EXPECT_EQ(Int64ToReal(&big), 4886718345.0);
  EXPECT_EQ(Int64ToLongint(&big), 0x23456789);
  EXPECT_EQ(Int64ToInteger(&big), SInt16(0x6789));
  const Int64Words minusOne = W(-1);
  EXPECT_EQ(Int64ToLongint(&minusOne), -1);
  EXPECT_EQ(Int64ToInteger(&minusOne), -1);

  // 1e19 lies beyond 2^63, about 9.22e18, and so is clamped. The literal 9007199254740993.0 is
  // 2^53 + 1, which a double cannot hold; it is already 9007199254740992 before the call.
  struct Case {
    double real;
    SInt64 expected;
  } cases[] = {{2.9, 2},
               {-2.9, -2},
               {1e19, kMax},
               {-1e19, kMin},
               {9007199254740993.0, 9007199254740992LL},
               {std::nan(""), 0}};
  for (const Case& c : cases) {
    Int64Words w{7, 7};
    ConvertToInt64(&w, &c.real);
    EXPECT_EQ(Int64Value(w), c.expected) << c.real;
  }
  Int64Words w{7, 7};
  LongintToInt64(&w, -5);
  EXPECT_TRUE(Int64Equal(w, Int64Words{-1, 0xFFFFFFFBu}));
  ClearInt64(&w);
  EXPECT_TRUE(Int64Equal(w, Int64Words{0, 0}));
}

}  // namespace
