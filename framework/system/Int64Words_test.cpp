#include "framework/system/Int64Words.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct P {
  explicit P(const char* s) {
    b[0] = UInt8(std::strlen(s));
    std::memcpy(b + 1, s, b[0]);
  }
  Str255 b;
};

TEST(Int64WordsTest, ComparisonIncrementAndFixedResults) {
  struct Case {
    Int64Words a, b;
    bool greater, equal;
  } cases[] = {
      {{0, 0x80000000u}, {0, 1}, true, false},  // low words are unsigned
      {{-1, 5}, {0, 0}, false, false},          // high words are signed
      {{1, 0}, {0, 0xFFFFFFFFu}, true, false},
      {{7, 7}, {7, 7}, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Int64GreaterThan(c.a, c.b), c.greater);
    EXPECT_EQ(Int64Equal(c.a, c.b), c.equal);
  }
  Int64Words w{0, 0xFFFFFFFFu};
  Int64Increment(&w);
  EXPECT_TRUE(Int64Equal(w, Int64Words{1, 0}));
  Int64Words top{-1, 0xFFFFFFFFu};
  Int64Increment(&top);
  EXPECT_TRUE(Int64Equal(top, Int64Words{0, 0}));

  // The language's operations on the kind keep their fixed results.
  Int64Words a{3, 4}, b{5, 6}, c{7, 8};
  Str255 text = {0};
  EXPECT_EQ(Int64ToText(&a, text), &a);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(TextToInt64(&a, P("12").b), &a);
  EXPECT_EQ(Int64TernaryStub(&a, &b, &c), &a);
  EXPECT_EQ(Int64BinaryStub(&a, &b), &a);
  EXPECT_EQ(Int64UnaryStub(&a), &a);
  EXPECT_EQ(Int64UnaryStub2(&a), &a);
  EXPECT_TRUE(Int64Equal(a, Int64Words{3, 4}));
  EXPECT_EQ(Int64ToReal(&a), 0.0);
  EXPECT_EQ(Int64ToInteger(&a), 0);
  EXPECT_EQ(Int64ToLongint(&a), 0);
  EXPECT_FALSE(Int64EqualStub(&a, &a));
  EXPECT_EQ(Int64CompareStub(&a, &b), 0);
  ConvertToInt64(&b, &c);
  EXPECT_TRUE(Int64Equal(b, Int64Words{0, 0}));
  ClearInt64(&c);
  EXPECT_TRUE(Int64Equal(c, Int64Words{0, 0}));
}

}  // namespace
