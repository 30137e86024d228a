// Dates in charts are whole day numbers, so a date scale is a plain linear
// scale over them. Day 1 is 1 January of year 0; every year divisible by 4
// is a leap year (no century rule), so the calendar runs in blocks of 1461
// days. A date is day, month and year as three 16-bit numbers, the layout
// of a date entry of a value table.
//
// Conversions are computed in 64 bits and clamped into the 32-bit day
// range, so a year beyond 32,767 or an absurd step never wraps around.
#pragma once

#include "platform/MacTypes.h"

// The step units of a date scale (the record's minorUnit and majorUnit);
// any other value steps by years.
enum : SInt16 {
  kChartDateUnitDays = 2,
  kChartDateUnitWeeks = 3,
  kChartDateUnitMonths = 4,
  kChartDateUnitYears = 5,
};

// 1 when day, month or year is 0 or below (no valid date has day number 1,
// so callers read 1 as "not a date"). The day is not checked against the
// month's length: 31 April is 1 May.
SInt32 ChartDateToDay(SInt32 day, SInt32 month, SInt32 year);
// Day 1, month 1, year 0 for a day number of 0 or below.
void ChartDayToDate(SInt32 dayNumber, SInt16* day, SInt16* month, SInt16* year);
// count units later; days and weeks are not bounded, months and years keep
// the day of the month (31 January plus a month is 31 February, that is 3
// March).
SInt32 ChartDateAdd(SInt32 dayNumber, SInt16 unit, SInt32 count);
// count units earlier; never below day 1.
SInt32 ChartDateSubtract(SInt32 dayNumber, SInt16 unit, SInt32 count);
// Digits and two slashes, assigned to day, month and year by the date order
// (0 m/d/y, 1 d/m/y, 2 y/m/d, 3 m/y/d, 4 d/y/m, 5 y/d/m); a year under 100
// written with at most two digits is in the 1900s. A group of more than 5
// digits is refused. Fields are not range-checked.
bool ChartParseDateText(ConstStr255Param text, SInt16 dateOrder, SInt16* day, SInt16* month,
                        SInt16* year);
// The same with the order of the running module's globals (0 without).
bool ChartParseDateText(ConstStr255Param text, SInt16* day, SInt16* month, SInt16* year);
