/*
 * Converts between calendar dates and day numbers, steps day numbers by a unit and splits typed
 * dates into fields. The 64-bit pair in the unnamed namespace does the arithmetic, and the public
 * functions clamp what comes out. Month and year steps turn the number into a date, change its
 * fields and convert back, which is how a day past the month's end runs into the next month.
 * Parsing stops at the fields and computes no day number.
 */
#include "chart/engine/core/ChartDates.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "chart/base/ChartGlobals.h"

namespace {

constexpr int kChartMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::int64_t kChartBlockDays = 1461;
// Days that precede each year within a block. The first year is the leap year, so the second
// starts after 366 days and the later ones follow at steps of 365.
constexpr std::int64_t kChartYearStart[4] = {0, 366, 731, 1096};

SInt32 ClampDayNumber(std::int64_t n) {
  return SInt32(std::clamp<std::int64_t>(n, std::numeric_limits<SInt32>::min(),
                                         std::numeric_limits<SInt32>::max()));
}

int ChartMonthLength(int month, std::int64_t year) {
  return (month == 2 && year % 4 == 0) ? 29 : kChartMonthLength[month - 1];
}

std::int64_t ChartDateToDay64(std::int64_t day, std::int64_t month, std::int64_t year) {
  if (day <= 0 || month <= 0 || year <= 0) return 1;
  // Months beyond December count as the months of the years that follow.
  year += (month - 1) / 12;
  // The year has to be advanced first, while month still holds the original count: month 14 of
  // 2003 becomes February 2004.
  month = (month - 1) % 12 + 1;
  // For 1 February of year 5 this gives 1461 + 366; January then adds 31 and the day 1, which
  // makes 1859.
  std::int64_t n = (year / 4) * kChartBlockDays + kChartYearStart[year % 4];
  for (int m = 1; m < month; ++m) n += ChartMonthLength(m, year);
  return n + day;
}

void ChartDayToDate64(std::int64_t n, std::int64_t* day, std::int64_t* month, std::int64_t* year) {
  if (n <= 0) {
    *day = 1;
    *month = 1;
    *year = 0;
    return;
  }
  // Subtracting 1 keeps a block's last day inside it: day 1461 gives q 0 and comes down to 31
  // December of year 3, while 1462 gives q 1 and r 1.
  const std::int64_t q = (n - 1) / kChartBlockDays;
  std::int64_t y = 4 * q;
  std::int64_t r = n - kChartBlockDays * q;
  // The block's leap year is taken off separately because it is one day longer than the three that
  // follow.
  if (r > 366) {
    r -= 366;
    y += 1;
    while (r > 365) {
      r -= 365;
      y += 1;
    }
  }
  int m = 1;
  while (m < 12 && r > ChartMonthLength(m, y)) {
    r -= ChartMonthLength(m, y);
    ++m;
  }
  *day = r;
  *month = m;
  *year = y;
}

SInt16 ClampDateField(std::int64_t v) {
  return SInt16(std::clamp<std::int64_t>(v, std::numeric_limits<SInt16>::min(),
                                         std::numeric_limits<SInt16>::max()));
}

}  // namespace

SInt32 ChartDateToDay(SInt32 day, SInt32 month, SInt32 year) {
  return ClampDayNumber(ChartDateToDay64(day, month, year));
}

void ChartDayToDate(SInt32 dayNumber, SInt16* day, SInt16* month, SInt16* year) {
  std::int64_t d = 0, m = 0, y = 0;
  ChartDayToDate64(dayNumber, &d, &m, &y);
  if (day) *day = ClampDateField(d);
  if (month) *month = ClampDateField(m);
  if (year) *year = ClampDateField(y);
}

SInt32 ChartDateAdd(SInt32 dayNumber, SInt16 unit, SInt32 count) {
  if (unit == kChartDateUnitDays) return ClampDayNumber(std::int64_t(dayNumber) + count);
  if (unit == kChartDateUnitWeeks)
    return ClampDayNumber(std::int64_t(dayNumber) + 7 * std::int64_t(count));
  std::int64_t months = unit == kChartDateUnitMonths ? count : 0;
  std::int64_t years = unit == kChartDateUnitMonths ? 0 : count;
  std::int64_t d = 0, m = 0, y = 0;
  ChartDayToDate64(dayNumber, &d, &m, &y);
  m += months;
  // November plus 14 months is month 25, which adds 2 years and leaves January.
  if (m > 12) {
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
  }
  y += years;
  return ClampDayNumber(ChartDateToDay64(d, m, y));
}

SInt32 ChartDateSubtract(SInt32 dayNumber, SInt16 unit, SInt32 count) {
  if (unit == kChartDateUnitDays || unit == kChartDateUnitWeeks) {
    const std::int64_t step = unit == kChartDateUnitWeeks ? 7 * std::int64_t(count) : count;
    return ClampDayNumber(std::max<std::int64_t>(1, std::int64_t(dayNumber) - step));
  }
  std::int64_t months = unit == kChartDateUnitMonths ? count : 0;
  std::int64_t years = unit == kChartDateUnitMonths ? 0 : count;
  // Reduced to at most 12 months so that a single borrow below is enough. Taking 14 months from
  // January 2005 becomes 1 year and 2 months; month -1 turns into 11 with one more year, giving
  // November 2003.
  if (months > 12) {
    years += (months - 1) / 12;
    months = (months - 1) % 12 + 1;
  }
  std::int64_t d = 0, m = 0, y = 0;
  ChartDayToDate64(dayNumber, &d, &m, &y);
  m -= months;
  if (m < 1) {
    m += 12;
    years += 1;
  }
  y -= years;
  return ClampDayNumber(ChartDateToDay64(d, m, y));
}

bool ChartParseDateText(ConstStr255Param text, SInt16 dateOrder, SInt16* day, SInt16* month,
                        SInt16* year) {
  if (!text || text[0] == 0) return false;
  constexpr int kMaxDigits = 5;
  SInt32 value[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int field = 0;
  for (int i = 1; i <= text[0]; ++i) {
    const unsigned char c = text[i];
    if (c >= '0' && c <= '9') {
      // Leading zeros count as digits too. The limit keeps a field below 100,000, so the
      // accumulation cannot overflow.
      if (++digits[field] > kMaxDigits) return false;
      value[field] = value[field] * 10 + (c - '0');
    } else if (c == '/') {
      if (digits[field] == 0 || field >= 2) return false;
      ++field;
    } else {
      return false;
    }
  }
  // No slash closes the last group, so its digits are checked here.
  if (field != 2 || digits[2] == 0) return false;
  // Which field holds the day, the month and the year, by the date order.
  static constexpr int kOrder[6][3] = {
      {1, 0, 2},  // 0: m/d/y
      {0, 1, 2},  // 1: d/m/y
      {2, 1, 0},  // 2: y/m/d
      {2, 0, 1},  // 3: m/y/d
      {0, 2, 1},  // 4: d/y/m
      {1, 2, 0},  // 5: y/d/m
  };
  const int* order = kOrder[(dateOrder >= 0 && dateOrder <= 5) ? dateOrder : 0];
  SInt32 y = value[order[2]];
  // The digit count matters as well as the value: 99 becomes 1999, but 099 stays year 99.
  if (y < 100 && digits[order[2]] <= 2) y += 1900;
  if (day) *day = ClampDateField(value[order[0]]);
  if (month) *month = ClampDateField(value[order[1]]);
  if (year) *year = ClampDateField(y);
  return true;
}

bool ChartParseDateText(ConstStr255Param text, SInt16* day, SInt16* month, SInt16* year) {
  return ChartParseDateText(text, gChartGlobals ? gChartGlobals->dateOrder : 0, day, month, year);
}
