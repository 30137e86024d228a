#include "platform/FixedMath.h"

#include <gtest/gtest.h>

#include "platform/Gestalt.h"

namespace {

TEST(FixedMath, RoundsAndSaturates) {
  EXPECT_EQ(FixMul(kFixed1 * 3, kFixed1 / 2), kFixed1 * 3 / 2);
  EXPECT_EQ(FixMul(-kFixed1 * 3, kFixed1 / 2), -kFixed1 * 3 / 2);
  EXPECT_EQ(FixDiv(kFixed1, kFixed1 * 4), kFixed1 / 4);
  EXPECT_EQ(FixRatio(1, 3), 0x5555);
  EXPECT_EQ(FixRatio(2, 3), 0xAAAB);
  EXPECT_EQ(FixDiv(kFixed1, 0), 0x7FFFFFFF);
  EXPECT_EQ(FixDiv(-kFixed1, 0), SInt32(0x80000000));
  EXPECT_EQ(FixMul(0x7FFF0000, 0x7FFF0000), 0x7FFFFFFF);
  EXPECT_EQ(FracMul(kFract1 / 2, kFract1 / 2), kFract1 / 4);
  EXPECT_EQ(FixRound(kFixed1 * 5 / 2), 3);
}

TEST(Random, LehmerSequenceOverRandSeed) {
  randSeed = 1;
  EXPECT_EQ(Random(), SInt16(16807));
  EXPECT_EQ(randSeed, 16807);
  Random();
  EXPECT_EQ(randSeed, 282475249);
  // Same seed, same sequence: the seed is the whole state.
  randSeed = 42;
  const SInt16 a = Random(), b = Random();
  randSeed = 42;
  EXPECT_EQ(Random(), a);
  EXPECT_EQ(Random(), b);
}

TEST(Gestalt, AnswersTheExpectedSystemAndOverrides) {
  SInt32 v = 0;
  ASSERT_EQ(Gestalt('sysv', &v), noErr);
  EXPECT_GE(v, 0x1020);
  ASSERT_EQ(Gestalt('qtim', &v), noErr);
  EXPECT_GE(v, 0x04000000);
  EXPECT_EQ(Gestalt(MakeOSType("zzzz"), &v), gestaltUndefSelectorErr);
  platform::sim::SetGestalt('qtim', 0);
  Gestalt('qtim', &v);
  EXPECT_EQ(v, 0);
  platform::sim::ResetGestalt();
}

}  // namespace
