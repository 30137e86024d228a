#include "platform/DateTimeUtils.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Clock.h"

namespace {

std::string S(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

LongDateTime Secs(SInt16 y, SInt16 m, SInt16 d) {
  LongDateRec r{};
  r.year = y;
  r.month = m;
  r.day = d;
  LongDateTime s = 0;
  LongDateToSeconds(&r, &s);
  return s;
}

TEST(DateTimeUtilsTest, LongDatesRoundTripAcrossTheWholeRange) {
  struct Case {
    SInt16 y, m, d, dayOfWeek;
  } cases[] = {
      {1904, 1, 1, 6}, {2007, 3, 5, 2}, {1900, 2, 28, 4}, {1600, 2, 29, 3}, {22000, 12, 31, 0}};
  for (const Case& c : cases) {
    LongDateTime s = Secs(c.y, c.m, c.d);
    LongDateRec r;
    LongSecondsToDate(&s, &r);
    EXPECT_EQ(r.year, c.y);
    EXPECT_EQ(r.month, c.m);
    EXPECT_EQ(r.day, c.d);
    if (c.dayOfWeek) {
      EXPECT_EQ(r.dayOfWeek, c.dayOfWeek) << c.y;
    }
  }
  EXPECT_EQ(Secs(1904, 1, 1), 0);
  EXPECT_EQ(Secs(2006, 15, 5), Secs(2007, 3, 5)) << "month 15 carries into the next year";
  LongDateTime before = -1;
  LongDateRec r;
  LongSecondsToDate(&before, &r);
  EXPECT_EQ(r.year, 1903);
  EXPECT_EQ(r.second, 59);
}

TEST(DateTimeUtilsTest, DateStringsFollowTheIntlRecords) {
  platform::sim::ResetIntlResources();
  Str255 s;
  LongDateTime t = Secs(2007, 3, 5);
  LongDateString(&t, shortDate, s, nullptr);
  EXPECT_EQ(S(s), "3/5/07");
  LongDateString(&t, abbrevDate, s, nullptr);
  EXPECT_EQ(S(s), "Mon, Mar 5, 2007");
  LongDateString(&t, longDate, s, nullptr);
  EXPECT_EQ(S(s), "Monday, March 5, 2007");
  DateString(UInt32(t), longDate, s, nullptr);
  EXPECT_EQ(S(s), "Monday, March 5, 2007");

  Intl0Hndl i0 = reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
  (*i0)->dateOrder = dmy;
  (*i0)->dateSep = '.';
  (*i0)->shrtDateFmt = century | dayLdingZ | mntLdingZ;
  LongDateString(&t, shortDate, s, nullptr);
  EXPECT_EQ(S(s), "05.03.2007");
  platform::sim::ResetIntlResources();
  EXPECT_EQ(GetIntlResource(7), nullptr);
}

}  // namespace
