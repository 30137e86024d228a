// Dates and times as text and back: the date formats of the language and of
// forms (numeric in the system's date order, the platform's short,
// abbreviated and long forms, ISO), the time formats, the parsing of typed
// dates and times with the two-digit-year window and AM/PM markers, and date
// arithmetic on day numbers.
//
// Dates are DateRecords (day, month, year; all 0 is the null date); times of
// day are seconds since midnight. Text destinations hold 81 bytes. Nothing
// here reports an error: an unparsable date is the null date, an out-of-range
// time clears TextSettings().timeParseValid.
#pragma once

#include "framework/core/DateRecord.h"
#include "platform/MacTypes.h"

// 'STR#' list of the time words: 1-3 hour, minute, second; 4-6 their
// plurals; 7 the time separator; 8 and 9 the AM and PM markers; 10 the PM
// marker that parsing looks for.
constexpr SInt16 kTimeWordsListID = 149;

// The two-digit-year window: base century and pivot (1900 and 30 with the
// usual calendar origin 1904, so two digits cover 1930-2029).
void TwoDigitYearWindow(SInt32* base, SInt32* pivot);

void DateToText(const DateRecord& date, StringPtr dest, SInt16 format);
// At most 80 characters are read; the null date when the text is not a date.
void TextToDate(ConstStr255Param text, DateRecord* date);
// YYYY-MM-DDTHH:MM:SS.
void DateToIsoText(const DateRecord& date, StringPtr dest, SInt32 seconds);
// True when the text is exactly a 19-character ISO date-time; otherwise the
// null date and 0 seconds.
bool ParseIsoDateTime(ConstStr255Param text, DateRecord* date, SInt32* seconds);
// The null date is valid; otherwise year 0-22,000, month 1-12 and a day of
// that month (Gregorian leap years).
bool IsValidDateRecord(const DateRecord& date);
// Days since the platform's calendar origin, stored in *days and returned.
double DateRecordToDays(const DateRecord& date, double* days);
void DaysToDateRecord(const double* days, DateRecord* date);
// 1 Sunday to 7 Saturday, through the same calls as the day count.
SInt16 DayOfWeekOfDate(const DateRecord& date);

bool EqualDateRecords(const DateRecord& a, const DateRecord& b);
bool IsDateOnOrBefore(const DateRecord& a, const DateRecord& b);
bool IsDateOnOrAfter(const DateRecord& a, const DateRecord& b);
bool IsDateBefore(const DateRecord& a, const DateRecord& b);
bool IsDateAfter(const DateRecord& a, const DateRecord& b);

// Today as day (top 5 bits), month (4 bits) and year modulo 128 (low 7 bits).
void StampPackedDate(UInt16* packed);

void TimeToText(SInt32 seconds, StringPtr dest, SInt16 format);
// Sets TextSettings().timeParseValid; hours, minutes and seconds are used even
// when out of range.
void TextToTime(ConstStr255Param text, SInt32* seconds);
