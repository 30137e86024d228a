/*
 * Runs GetLangValueNumber over a table of variables that covers the number types, both ends of the
 * 32-bit range, NaN, array types and types that give 0. Each row fills a fresh HostVariable, so no
 * value carries over from the row before.
 */
#include "framework/system/HostVariable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(HostVariableTest, ANumberOfEveryValueType) {
  struct Case {
    const char* name;
    SInt16 type;
    SInt32 number;
    double real;
    SInt32 current;
    SInt32 expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The pointer, text and time rows put 5 in both number and current, so a result of 0 shows that
  // neither was returned.
  const Case cases[] = {
      {"a real is truncated toward zero", kHostTypeReal, 0, 7.9, 0, 7},
      {"a negative real too", kHostTypeReal, 0, -7.9, 0, -7},
      {"a real beyond the range", kHostTypeReal, 0, 1e12, 0, 0x7FFFFFFF},
      {"a real below it", kHostTypeReal, 0, -inf, 0, SInt32(-0x7FFFFFFF - 1)},
      {"not a number", kHostTypeReal, 0, std::nan(""), 0, 0},
      {"an integer is sign-extended", kHostTypeInteger, 0xFFFF, 0, 0, -1},
      {"a long integer", kHostTypeLongint, -123456, 0, 0, -123456},
      {"an array gives its current element", kHostTypeLongintArray, 0, 0, 4, 4},
      {"the first array type", 13, 0, 0, 2, 2},
      {"the last array type of the run", kHostTypeBooleanArray, 0, 0, 3, 3},
      {"the array type after the run", 26, 0, 0, 9, 9},
      {"a pointer is no number", kHostTypePointer, 5, 0, 5, 0},
      {"a text is no number", kHostTypeText, 5, 0, 5, 0},
      {"a time is no number", kHostTypeTime, 5, 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostVariable v;
    v.type = c.type;
    v.number = c.number;
    v.real = c.real;
    v.current = c.current;
    EXPECT_EQ(GetLangValueNumber(v), c.expected);
  }
}

}  // namespace
