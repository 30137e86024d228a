/*
 * Checks that a passing Q7_ASSERT evaluates its condition exactly once and that a failing one dies
 * printing file, line and condition.
 */
#include "platform/Assert.h"

#include <gtest/gtest.h>

namespace {

TEST(AssertTest, AFailedAssertionNamesItsPlaceAndConditionAndAborts) {
  if (!Q7_ASSERTIONS_ACTIVE) GTEST_SKIP() << "assertions are compiled out of this build";
  int evaluated = 0;
  Q7_ASSERT(++evaluated == 1);
  EXPECT_EQ(evaluated, 1);
  const int count = 3;
  EXPECT_DEATH(Q7_ASSERT(count < 2), "Assert_test.cpp:[0-9]+: assertion failed: count < 2");
}

}  // namespace
