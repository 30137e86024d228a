/*
 * Checks the chart calendar with fixed day numbers, a there-and-back sweep, steps by unit, extreme
 * inputs and typed dates. Stepped results are compared as day/month/year text, so those checks
 * pass through ChartDayToDate as well. The parser is called with an explicit date order and
 * therefore needs no module globals. Case tables set a trace label, so a failure names its row.
 */
#include "chart/engine/core/ChartDates.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// A Pascal string: the length goes into byte 0 and the characters after it. The source must not
// exceed 255 characters, the capacity of the array.
struct DateText {
  explicit DateText(const std::string& s) {
    b[0] = UInt8(s.size());
    for (size_t i = 0; i < s.size(); ++i) b[i + 1] = UInt8(s[i]);
  }
  Str255 b;
};

struct DateParts {
  SInt16 day, month, year;
};

// Numbers are written without padding, so expected texts look like 31/12/3. Years pass through a
// 16-bit field and saturate there.
std::string ShowDay(SInt32 n) {
  SInt16 d = 0, m = 0, y = 0;
  ChartDayToDate(n, &d, &m, &y);
  return std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y);
}

TEST(ChartDatesTest, DayNumbersOfTheBlockCalendar) {
  struct Case {
    DateParts date;
    SInt32 day;
  };
  // Year 0 has 366 days, so year 1 starts at 367. Years 0 to 3 fill one block of 1461 days, so
  // year 4 starts at 1462, and its 1 March follows the 31 + 29 days of January and February.
  const Case cases[] = {
      {{1, 1, 1}, 367},  {{1, 3, 4}, 1461 + 60 + 1}, {{31, 12, 3}, 1461}, {{1, 1, 4}, 1462},
      {{1, 1, 0}, 1},  // year 0: not a date
      {{0, 5, 2000}, 1}, {{3, 0, 2000}, 1},          {{-1, 1, 2000}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date.day) + "/" + std::to_string(c.date.month) + "/" +
                 std::to_string(c.date.year));
    EXPECT_EQ(ChartDateToDay(c.date.day, c.date.month, c.date.year), c.day);
  }
  // Both sides of a block boundary: the last day must not slip into the next block.
  EXPECT_EQ(ShowDay(1461), "31/12/3");
  EXPECT_EQ(ShowDay(1462), "1/1/4");
  EXPECT_EQ(ShowDay(0), "1/1/0");
  EXPECT_EQ(ShowDay(-5), "1/1/0");
  // 31 April is 1 May: the day is not compared with the month's length.
  EXPECT_EQ(ChartDateToDay(31, 4, 2001), ChartDateToDay(1, 5, 2001));
}

TEST(ChartDatesTest, EveryYearDivisibleByFourIsALeapYear) {
  // 1900 and 2100 are common years in the Gregorian calendar, so they tell this calendar's simpler
  // rule apart.
  for (SInt32 year : {1900, 2000, 2100, 2004}) {
    SCOPED_TRACE(year);
    EXPECT_EQ(ShowDay(ChartDateToDay(29, 2, year)), "29/2/" + std::to_string(year));
    // The difference is 2 only if 29 February lies between the two dates.
    EXPECT_EQ(ChartDateToDay(1, 3, year) - ChartDateToDay(28, 2, year), 2);
  }
  EXPECT_EQ(ShowDay(ChartDateToDay(29, 2, 2001)), "1/3/2001");
  // Every day of four centuries goes there and back.
  const SInt32 first = ChartDateToDay(1, 1, 1800);
  const SInt32 last = ChartDateToDay(31, 12, 2200);
  for (SInt32 n = first; n <= last; ++n) {
    SInt16 d = 0, m = 0, y = 0;
    ChartDayToDate(n, &d, &m, &y);
    // ASSERT ends the test at the first mismatch; the sweep covers more than 146,000 days, and a
    // broken conversion would otherwise flood the output.
    ASSERT_EQ(ChartDateToDay(d, m, y), n) << ShowDay(n);
  }
}

TEST(ChartDatesTest, StepsByUnit) {
  const SInt32 jan31 = ChartDateToDay(31, 1, 2003);
  struct Case {
    const char* what;
    SInt32 got;
    std::string date;
  };
  // 31 February lies three days past the 28th in 2003, hence 3 March; in 2004 the 29th takes up
  // one of them, hence 2 March.
  const Case cases[] = {
      {"31 January + 1 month (common year)", ChartDateAdd(jan31, kChartDateUnitMonths, 1),
       "3/3/2003"},
      {"31 January + 1 month (leap year)",
       ChartDateAdd(ChartDateToDay(31, 1, 2004), kChartDateUnitMonths, 1), "2/3/2004"},
      {"November 2003 + 14 months",
       ChartDateAdd(ChartDateToDay(15, 11, 2003), kChartDateUnitMonths, 14), "15/1/2005"},
      {"+ 2 weeks", ChartDateAdd(jan31, kChartDateUnitWeeks, 2), "14/2/2003"},
      {"+ 3 years", ChartDateAdd(jan31, kChartDateUnitYears, 3), "31/1/2006"},
      {"unit 9 steps by years", ChartDateAdd(jan31, 9, 1), "31/1/2004"},
      {"- 14 months", ChartDateSubtract(ChartDateToDay(15, 1, 2005), kChartDateUnitMonths, 14),
       "15/11/2003"},
      {"- 1 month over the year", ChartDateSubtract(jan31, kChartDateUnitMonths, 1), "31/12/2002"},
      {"- 2 years", ChartDateSubtract(jan31, kChartDateUnitYears, 2), "31/1/2001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShowDay(c.got), c.date);
  }
  // Going back 10 days or 7 days from day 5 would pass below the calendar's start, so both stop at
  // 1.
  EXPECT_EQ(ChartDateSubtract(5, kChartDateUnitDays, 10), 1);
  EXPECT_EQ(ChartDateSubtract(5, kChartDateUnitWeeks, 1), 1);
  EXPECT_EQ(ChartDateAdd(5, kChartDateUnitDays, 10), 15);
  // Below year 1 the conversion answers 1.
  EXPECT_EQ(ChartDateSubtract(ChartDateToDay(1, 1, 2), kChartDateUnitYears, 5), 1);
}

TEST(ChartDatesTest, HugeNumbersAreClampedNotWrapped) {
  constexpr SInt32 kMax = std::numeric_limits<SInt32>::max();
  EXPECT_EQ(ChartDateAdd(kMax - 3, kChartDateUnitDays, 100), kMax);
  // Seven times this count does not fit in 32 bits, so the product itself has to be formed in 64.
  EXPECT_EQ(ChartDateAdd(kMax - 3, kChartDateUnitWeeks, kMax), kMax);
  // These two check only the sign, which a wrapped result could turn negative.
  EXPECT_GT(ChartDateAdd(ChartDateToDay(1, 1, 2000), kChartDateUnitYears, kMax), 0);
  EXPECT_GT(ChartDateAdd(ChartDateToDay(1, 1, 2000), kChartDateUnitMonths, kMax), 0);
  EXPECT_EQ(ChartDateToDay(1, 1, kMax), kMax);
  EXPECT_EQ(ChartDateToDay(1, kMax, 2000), kMax);
  SInt16 d = 0, m = 0, y = 0;
  ChartDayToDate(kMax, &d, &m, &y);
  // The largest day number falls in a year above 5.8 million, far beyond a 16-bit field.
  EXPECT_EQ(y, 32767);  // the year field's largest value
}

TEST(ChartDatesTest, ParsesDigitsAndSlashesByTheDateOrder) {
  struct Case {
    const char* text;
    SInt16 order;
    bool ok;
    DateParts date;
  };
  // The rows for orders 2 to 5 rearrange the same 3 February 2001, so a wrong row in the order
  // table shows up as swapped fields.
  const Case cases[] = {
      {"31/12/99", 1, true, {31, 12, 1999}},
      {"31/12/99", 0, true, {12, 31, 1999}},  // no range check
      {"01/02/05", 1, true, {1, 2, 1905}},
      {"5/6/099", 1, true, {5, 6, 99}},  // three digits: as written
      {"2001/2/3", 2, true, {3, 2, 2001}},
      {"2/2001/3", 3, true, {3, 2, 2001}},
      {"3/2001/2", 4, true, {3, 2, 2001}},
      {"2001/3/2", 5, true, {3, 2, 2001}},
      {"1/2", 1, false, {}},
      {"1//2001", 1, false, {}},
      {"1/2/2001/", 1, false, {}},
      {"1-2-2001", 1, false, {}},
      {"", 1, false, {}},
      {"/1/2001", 1, false, {}},
      {"1/2/", 1, false, {}},
      {"1/2/123456", 1, false, {}},  // more than 5 digits
      {"1/2/99999", 1, true, {1, 2, 32767}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " order " + std::to_string(c.order));
    DateText text(c.text);
    // No row expects -7, so a field the parser failed to write cannot pass by chance.
    SInt16 d = -7, m = -7, y = -7;
    ASSERT_EQ(ChartParseDateText(text.b, c.order, &d, &m, &y), c.ok);
    // For a refused text only the answer is checked, not what the outputs hold.
    if (!c.ok) continue;
    EXPECT_EQ(d, c.date.day);
    EXPECT_EQ(m, c.date.month);
    EXPECT_EQ(y, c.date.year);
  }
}

}  // namespace
