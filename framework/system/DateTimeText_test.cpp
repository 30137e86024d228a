/*
 * Exercises date and time text in both directions, along with calendar checks, day numbers and the
 * packed stamp, mostly through tables of cases. The fixture's helpers turn std::string into the
 * Pascal strings the functions take, and back. Tests that need a particular date order, separator
 * or century change the live international record or TextSettings() before calling, so the order
 * of statements within a test matters.
 */
#include "framework/system/DateTimeText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/system/AppResourcesFixture.h"
#include "framework/system/TextSettings.h"
#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"

namespace {

std::string S(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}
// The length goes into a single byte, so the text may be at most 255 characters long.
std::string P(const std::string& s) { return std::string(1, char(s.size())) + s; }
// The pointer borrows the string's storage; U(P(...)) is valid only until the end of the full
// expression that contains it.
ConstStr255Param U(const std::string& s) { return reinterpret_cast<ConstStr255Param>(s.data()); }

class DateTimeTextTest : public AppResourcesTest {
 protected:
  // Writes into the record that GetIntlResource hands out, which is the one the code under test
  // reads.
  void SetDayMonthYear(char separator) {
    Intl0Hndl i0 = reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
    (*i0)->dateOrder = dmy;
    (*i0)->dateSep = separator;
  }
  std::string DateText(DateRecord d, SInt16 format) {
    Str255 s;
    DateToText(d, s, format);
    return S(s);
  }
  DateRecord Parse(const std::string& text) {
    // Starts from a date that is not null, so a parser that fails without clearing its result is
    // noticed.
    DateRecord d{1, 1, 1};
    TextToDate(U(P(text)), &d);
    return d;
  }
  std::string TimeText(SInt32 seconds, SInt16 format) {
    Str255 s;
    TimeToText(seconds, s, format);
    return S(s);
  }
};

TEST_F(DateTimeTextTest, TwoDigitWindowFollowsTheCalendarOrigin) {
  SInt32 base = 0, pivot = 0;
  TwoDigitYearWindow(&base, &pivot);
  EXPECT_EQ(base, 1900);
  EXPECT_EQ(pivot, 30) << "1930-2029 with the origin 1904";
  // A set century must override the window derived from the calendar origin.
  TextSettings().database.defaultCentury = 20;
  TextSettings().database.centuryPivot = 50;
  TwoDigitYearWindow(&base, &pivot);
  EXPECT_EQ(base, 2000);
  EXPECT_EQ(pivot, 50);
}

TEST_F(DateTimeTextTest, DateFormats) {
  SetDayMonthYear('/');
  const DateRecord march5{5, 3, 2007};
  struct Case {
    DateRecord date;
    SInt16 format;
    std::string text;
  } cases[] = {
      {march5, 0, "05/03/07"},
      {march5, 7, "05/03/2007"},
      {march5, 4, "05/03/07"},
      {march5, 15, "05/03/2007"},
      {{5, 3, 1925}, 0, "05/03/1925"},  // outside the window: in full
      {{5, 3, 2030}, 0, "05/03/2030"},
      {{}, 0, "00/00/00"},
      {{}, 7, "00/00/00"},
      {march5, 8, "2007-03-05T00:00:00"},
      {march5, 1, "5/3/07"},
      {march5, 2, "Monday, March 5, 2007"},
      {march5, 3, "Mon, Mar 5, 2007"},
      {march5, 5, "Mon, Mar 5, 2007"},
      {march5, 6, "Monday, March 5, 2007"},
      {{1, 1, 22000}, 6, "Saturday, January 1, 22000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateText(c.date, c.format), c.text) << "format " << c.format;

  Intl0Hndl i0 = reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
  (*i0)->dateOrder = ymd;
  (*i0)->dateSep = '-';
  // The year leads and is still cut to two digits, as it lies inside the window.
  EXPECT_EQ(DateText(march5, 0), "07-03-05");
  (*i0)->dateOrder = 9;
  EXPECT_EQ(DateText(march5, 0), "") << "an unknown order writes nothing";
}

// The long formats the language writes (5 and above) name days and months
// from the application's 'itl1' 2000; the platform's forms keep the
// system's names.
TEST_F(DateTimeTextTest, LongFormatsTakeTheApplicationsNames) {
  // Only the system's names are changed here, so any French word in the output shows which set of
  // names a format used.
  Intl1Hndl system = reinterpret_cast<Intl1Hndl>(GetIntlResource(1));
  const unsigned char lundi[] = "\x05lundi";
  const unsigned char mars[] = "\x04mars";
  // The size includes the literal's closing zero byte, which is harmless because the length byte
  // ends the name. Index 1 is Monday and index 2 is March, as the lists start at Sunday and
  // January.
  std::memcpy((*system)->days[1], lundi, sizeof lundi);
  std::memcpy((*system)->months[2], mars, sizeof mars);
  const DateRecord march5{5, 3, 2007};
  // The abbreviated form cuts the system's name to three letters, so "lundi" reads "lun".
  EXPECT_EQ(DateText(march5, 3), "lun, mar 5, 2007");
  EXPECT_EQ(DateText(march5, 2), "lundi, mars 5, 2007");
  EXPECT_EQ(DateText(march5, 5), "Mon, Mar 5, 2007");
  EXPECT_EQ(DateText(march5, 6), "Monday, March 5, 2007");
}

// What the shipped 'itl0' and 'itl1' set once they stand for the system's:
// a separator changed by hand goes back to the application's.
TEST_F(DateTimeTextTest, TheShippedFormatsAreTheApplicationsOwn) {
  // Puts in values that differ from the shipped ones, so the checks below pass only if loading
  // really replaces them.
  SetDayMonthYear('.');
  (*reinterpret_cast<Intl0Hndl>(GetIntlResource(0)))->timeSep = ';';
  ASSERT_EQ(LoadIntlResources(), noErr);
  const Intl0Rec& i0 = **reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
  EXPECT_EQ(i0.decimalPt, '.');
  EXPECT_EQ(i0.thousSep, ',');
  EXPECT_EQ(i0.timeSep, ':');
  EXPECT_EQ(i0.timeCycle, 255);
  EXPECT_EQ(std::string(i0.mornStr, 2), "AM");
  EXPECT_EQ(std::string(i0.eveStr, 2), "PM");
  const DateRecord march5{5, 3, 2007};
  EXPECT_EQ(DateText(march5, 0), "03/05/07");
  EXPECT_EQ(DateText(march5, 1), "3/5/07");
  EXPECT_EQ(DateText(march5, 2), "Monday, March 5, 2007");
  EXPECT_EQ(DateText(march5, 3), "Mon, Mar 5, 2007");
  // 45000 seconds is 12 * 3600 + 30 * 60.
  EXPECT_EQ(TimeText(45000, 1), "12:30:00");
}

TEST_F(DateTimeTextTest, TextToDate) {
  // Sets the order in which groups are read; the separator itself plays no part in parsing, as the
  // case with slashes shows.
  SetDayMonthYear('.');
  struct Case {
    std::string text;
    DateRecord date;
  } cases[] = {
      {"5.3.07", {5, 3, 2007}},
      {"5.3.31", {5, 3, 1931}},
      {"0.0.0", {}},
      {"5.3", {}},
      {"12/25/1999", {12, 25, 1999}},  // day-month-year: day 12, month 25 kept
      {"x5 y3 z2007", {5, 3, 2007}},
      {"2004-01-02T03:04:05", {2, 1, 2004}},
      {"5.3.\t7", {5, 3, 2007}},  // a tab is never a digit
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.date) << c.text;
}

TEST_F(DateTimeTextTest, IsoDateTimes) {
  Str255 s;
  // 3723 is 1 * 3600 + 2 * 60 + 3, which gives every time field a different value, so swapped
  // fields would show.
  DateToIsoText({1, 1, 2004}, s, 3723);
  EXPECT_EQ(S(s), "2004-01-01T01:02:03");
  DateToIsoText({1, 1, 2004}, s, 0);
  EXPECT_EQ(S(s), "2004-01-01T00:00:00");
  DateRecord d;
  SInt32 secs = -1;
  EXPECT_TRUE(ParseIsoDateTime(U(P("2004-01-01T01:02:03")), &d, &secs));
  EXPECT_EQ(d, (DateRecord{1, 1, 2004}));
  EXPECT_EQ(secs, 3723);
  // In turn: a space in place of the "T", a text of 18 characters, slashes for hyphens, and a
  // letter in a digit position.
  for (const char* bad : {"2004-01-01 01:02:03", "2004-01-01T01:02:0", "2004/01/01T01:02:03",
                          "2004-01-0xT01:02:03"}) {
    EXPECT_FALSE(ParseIsoDateTime(U(P(bad)), &d, &secs)) << bad;
    // The earlier successful parse left values in both variables, so these checks prove that a
    // failure clears them.
    EXPECT_EQ(d, DateRecord{});
    EXPECT_EQ(secs, 0);
  }
}

TEST_F(DateTimeTextTest, ValidityAndComparisons) {
  struct Case {
    DateRecord date;
    bool valid;
  } cases[] = {
      {{29, 2, 1900}, false}, {{29, 2, 2000}, true},  {{29, 2, 2004}, true},  {{}, true},
      {{31, 4, 2007}, false}, {{1, 13, 2007}, false}, {{1, 1, 22001}, false}, {{1, 1, 0}, true}};
  for (const Case& c : cases)
    EXPECT_EQ(IsValidDateRecord(c.date), c.valid)
        << c.date.day << "/" << c.date.month << "/" << c.date.year;

  const DateRecord a{5, 3, 2007}, b{6, 3, 2007};
  EXPECT_TRUE(IsDateBefore(a, b));
  EXPECT_TRUE(IsDateOnOrBefore(a, a));
  EXPECT_TRUE(IsDateAfter(b, a));
  EXPECT_TRUE(IsDateOnOrAfter(b, b));
  EXPECT_FALSE(EqualDateRecords(a, b));

  // Dates within 1904-2040 must give the same day numbers through the 32-bit and the 64-bit calls.
  for (bool shortRange : {false, true}) {
    TextSettings().database.shortDateRange = shortRange;
    double days = 0;
    EXPECT_EQ(DateRecordToDays({1, 1, 1904}, &days), 0.0);
    DateRecordToDays(a, &days);
    // 103 years of 365 days, 26 leap days from 1904 to 2004, and 63 days from 1 January to 5
    // March: 37595 + 26 + 63.
    EXPECT_EQ(days, 37684.0);
    days += 365;
    DateRecord later;
    DaysToDateRecord(&days, &later);
    EXPECT_EQ(later, (DateRecord{4, 3, 2008})) << "2008 is a leap year";
  }
  // The day of the week through the same calls, 1 Sunday to 7 Saturday.
  struct Week {
    DateRecord date;
    bool shortRange;
    SInt16 day;
  } weeks[] = {{{1, 1, 2000}, false, 7}, {{1, 1, 2000}, true, 7},  {{29, 2, 2004}, true, 1},
               {{1, 1, 1904}, true, 6},  {{1, 1, 1900}, false, 2}, {{31, 12, 2100}, false, 6}};
  // The dates in 1900 and 2100 lie outside the 32-bit range, so they are asked only with the long
  // calls.
  for (const Week& w : weeks) {
    TextSettings().database.shortDateRange = w.shortRange;
    EXPECT_EQ(DayOfWeekOfDate(w.date), w.day)
        << w.date.day << "/" << w.date.month << "/" << w.date.year << " " << w.shortRange;
  }
  // The loop leaves the setting at its last value, and a negative day number needs the long calls.
  TextSettings().database.shortDateRange = false;
  const double early = -1;
  DateRecord d;
  DaysToDateRecord(&early, &d);
  EXPECT_EQ(d, (DateRecord{31, 12, 1903})) << "long dates reach before the origin";
}

TEST_F(DateTimeTextTest, PackedDateStampUsesTheClock) {
  platform::ManualClock clock;       // 1 January 2000
  clock.SetUnixSeconds(1173052800);  // 5 March 2007
  platform::SetClock(&clock);
  UInt16 packed = 0;
  StampPackedDate(&packed);
  // The clock is a local object, so it is uninstalled before the test ends and leaves a dangling
  // pointer behind.
  platform::SetClock(nullptr);
  // Unpacks with the same shifts: day from bit 11 up, month in the four bits from bit 7, year in
  // the low seven.
  EXPECT_EQ(packed >> 11, 5);
  EXPECT_EQ((packed >> 7) & 15, 3);
  EXPECT_EQ(packed & 127, 2007 % 128);
}

TEST_F(DateTimeTextTest, TimeFormats) {
  struct Case {
    SInt32 seconds;
    SInt16 format;
    std::string text;
  } cases[] = {
      {3723, 0, "01:02:03"},
      {3723, 1, "01:02:03"},
      {3723, 2, "01:02"},
      {3723, 9, "1:2:3"},
      {3723, 3, "1 hour 2 minutes 3 seconds "},
      {7261, 3, "2 hours 1 minute 1 second "},
      {5, 3, "5 seconds "},
      {3600, 4, "1 hour 0 minute "},
      {3723, 5, "1:02 AM"},
      {13 * 3600, 5, "1:00 PM"},
      {0, 5, "12:00 AM"},
      {12 * 3600 + 60, 5, "12:01 PM"},
      {3723, 6, "0000-00-00T01:02:03"},
  };
  // The table pairs 0 and 12 hours in format 5 because both show 12 and differ only in the marker,
  // and 7261 seconds (2:01:01) because it mixes a plural with singulars.
  for (const Case& c : cases)
    EXPECT_EQ(TimeText(c.seconds, c.format), c.text) << c.seconds << " format " << c.format;
}

TEST_F(DateTimeTextTest, TextToTime) {
  struct Case {
    std::string text;
    SInt32 seconds;
    UInt8 valid;
  } cases[] = {
      {"12:30 PM", 45000, 1},
      {"12:30 am", 1800, 1},
      {"1:15 pm", 13 * 3600 + 900, 1},
      {"7:75", 7 * 3600 + 75 * 60, 0},
      {"1:02:03", 3723, 1},
      {"1:00:60", 3660, 0},
      {"", 0, 1},
      {"2004-01-01T01:02:03", 3723, 1},
      // An hour too large for the seconds wraps as 32-bit arithmetic does.
      {"1000000", SInt32(UInt32(1000000) * 3600u), 1},
  };
  for (const Case& c : cases) {
    SInt32 secs = -1;
    // 7 is neither result the parser stores, so a flag that was never written cannot pass for a
    // valid or an invalid one.
    TextSettings().timeParseValid = 7;
    TextToTime(U(P(c.text)), &secs);
    // The value is checked even for rejected times: "1:00:60" still adds up to 3660. "1000000" is
    // a single group and so counts as hours; 3,600,000,000 seconds wraps to -694,967,296.
    EXPECT_EQ(secs, c.seconds) << c.text;
    // A 19-character ISO text returns before the flag is set, so the flag is compared only for the
    // other cases.
    if (c.text.size() != 19) {
      EXPECT_EQ(TextSettings().timeParseValid, c.valid) << c.text;
    }
  }
}

}  // namespace
