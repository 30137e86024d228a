#include "platform/FixedMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

// Radians as a Fixed, rounded to nearest.
Fixed Radians(double r) { return Fixed(std::lround(r * 65536.0)); }

TEST(FixedMath, FracSinAndFracCosOfKnownAngles) {
  const double pi = 3.14159265358979323846;
  struct Case {
    const char* name;
    Fixed angle;
    Fract sine, cosine;
  } cases[] = {
      {"zero", 0, 0, kFract1},
      {"a right angle", Radians(pi / 2), kFract1,
       Fract(std::lround(std::cos(Radians(pi / 2) / 65536.0) * kFract1))},
      {"a straight angle", Radians(pi),
       Fract(std::lround(std::sin(Radians(pi) / 65536.0) * kFract1)), -kFract1},
      {"minus a right angle", Radians(-pi / 2), -kFract1,
       Fract(std::lround(std::cos(Radians(-pi / 2) / 65536.0) * kFract1))},
      // Degrees as the charts turn them into radians (divided by 57.2750):
      // 90 degrees falls a little past pi / 2, so the cosine is negative.
      {"30 chart degrees", FixDiv(30 * kFixed1, 3753576), 537047280, 929785848},
      {"45 chart degrees", FixDiv(45 * kFixed1, 3753576), 759471903, 759028282},
      {"90 chart degrees", FixDiv(90 * kFixed1, 3753576), 1073741650, -610991},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FracSin(c.angle), c.sine);
    EXPECT_EQ(FracCos(c.angle), c.cosine);
  }
}

TEST(FixedMath, FracSinAndFracCosFollowTheCircleOverTheWholeFixedRange) {
  // Every answer lies within one unit of the exactly rounded value, from the
  // smallest to the largest Fixed (thousands of turns, where a short 2 pi
  // would drift).
  for (SInt64 x = std::numeric_limits<SInt32>::min(); x <= std::numeric_limits<SInt32>::max();
       x += 6700417) {
    const double r = double(x) / 65536.0;
    SCOPED_TRACE(r);
    EXPECT_NEAR(FracSin(Fixed(x)), std::sin(r) * kFract1, 1.0);
    EXPECT_NEAR(FracCos(Fixed(x)), std::cos(r) * kFract1, 1.0);
  }
  EXPECT_EQ(FracSin(-Radians(0.5)), -FracSin(Radians(0.5)));
  EXPECT_EQ(FracCos(-Radians(0.5)), FracCos(Radians(0.5)));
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
