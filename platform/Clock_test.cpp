/*
 * Tests the time functions on virtual time and the calendar conversions on fixed dates. The
 * ClockTest cases install a ManualClock, move it by hand and read it back through the global
 * functions, so results are exact and nothing sleeps. The Calendar cases need no clock, since
 * those conversions depend on their arguments alone.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&clock_); }
  // The global pointer must let go of clock_ before the fixture is destroyed, or it would dangle.
  void TearDown() override { platform::SetClock(nullptr); }
  platform::ManualClock clock_;
};

TEST_F(ClockTest, TicksAndMicrosecondsFollowTheInjectedClock) {
  EXPECT_EQ(TickCount(), 0u);
  clock_.AdvanceMicroseconds(16666);  // just short of one tick
  EXPECT_EQ(TickCount(), 0u);
  // 16,667 * 60 / 1,000,000 is just over 1, while 16,666 gives 0.99996 and truncates to 0.
  clock_.AdvanceMicroseconds(1);
  EXPECT_EQ(TickCount(), 1u);
  // AdvanceTicks lands on the exact start of tick 60, dropping the fraction already passed, hence
  // the round 1,000,000 below.
  clock_.AdvanceTicks(59);
  EXPECT_EQ(TickCount(), 60u);
  EXPECT_EQ(UpTime(), 1000000u);
  UnsignedWide w;
  Microseconds(&w);
  EXPECT_EQ(w.hi, 0u);
  EXPECT_EQ(w.lo, 1000000u);
}

TEST_F(ClockTest, TickCountWrapsModulo32Bits) {
  // Elapsed ticks computed by unsigned subtraction stay right across the wrap.
  clock_.AdvanceMicroseconds((UInt64(0xFFFFFFFF) * 1000000 + 59) / 60);
  const UInt32 before = TickCount();
  EXPECT_EQ(before, 0xFFFFFFFFu);
  // The full count becomes 2^32 + 4, so TickCount returns 4, and 4 - 0xFFFFFFFF is 5 modulo 2^32.
  clock_.AdvanceTicks(5);
  EXPECT_EQ(UInt32(TickCount() - before), 5u);
}

TEST_F(ClockTest, DateTimeIsLocalSecondsSince1904) {
  clock_.SetUnixSeconds(0);
  UInt32 secs;
  GetDateTime(&secs);
  EXPECT_EQ(secs, 2082844800u);
  clock_.SetLocalOffsetSeconds(3600);
  GetDateTime(&secs);
  EXPECT_EQ(secs, 2082844800u + 3600);
}

struct DateCase {
  UInt32 secs;
  SInt16 year, month, day, hour, minute, second, dayOfWeek;
};

// Day 59 counted from 0 is 29 February: January has 31 days and 28 more precede it.
const DateCase kDates[] = {
    {0, 1904, 1, 1, 0, 0, 0, 6},                // a Friday
    {86400 * 59, 1904, 2, 29, 0, 0, 0, 2},      // 1904 is a leap year
    {2082844800u, 1970, 1, 1, 0, 0, 0, 5},      // a Thursday
    {3029529600u, 2000, 1, 1, 0, 0, 0, 7},      // a Saturday
    {3034713599u, 2000, 2, 29, 23, 59, 59, 3},  // 2000 is a leap year
    {0xFFFFFFFFu, 2040, 2, 6, 6, 28, 15, 2},    // the last representable second
};

TEST(Calendar, SecondsAndDatesConvertBothWays) {
  for (const DateCase& c : kDates) {
    DateTimeRec d;
    SecondsToDate(c.secs, &d);
    EXPECT_EQ(d.year, c.year) << c.secs;
    EXPECT_EQ(d.month, c.month) << c.secs;
    EXPECT_EQ(d.day, c.day) << c.secs;
    EXPECT_EQ(d.hour, c.hour) << c.secs;
    EXPECT_EQ(d.minute, c.minute) << c.secs;
    EXPECT_EQ(d.second, c.second) << c.secs;
    EXPECT_EQ(d.dayOfWeek, c.dayOfWeek) << c.secs;
    UInt32 back;
    // Converting back must give the same second, including the last one before the 32-bit count
    // wraps.
    DateToSeconds(&d, &back);
    EXPECT_EQ(back, c.secs);
  }
}

TEST(Calendar, DateToSecondsNormalisesMonths) {
  // Month 13 is index 12 from zero, which carries one year and leaves January.
  DateTimeRec d{2000, 13, 1, 0, 0, 0, 0};
  UInt32 a, b;
  DateToSeconds(&d, &a);
  DateTimeRec e{2001, 1, 1, 0, 0, 0, 0};
  DateToSeconds(&e, &b);
  EXPECT_EQ(a, b);
  // 1900 is not a leap year: day 1 of March 1900 comes right after 28 February.
  EXPECT_EQ(DaysFrom1904(1900, 3, 1) - DaysFrom1904(1900, 2, 28), 1);
  EXPECT_EQ(DaysFrom1904(1904, 1, 1), 0);
  SInt64 y, m, dd;
  // Day counts are signed: -1 is the day before 1 January 1904.
  DateFromDays1904(-1, &y, &m, &dd);
  EXPECT_EQ(y, 1903);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(dd, 31);
}

}  // namespace
