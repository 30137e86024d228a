// Calendar texts and long dates of the toolbox's date and time utilities,
// and the international resources they read: 'itl0' (number and date
// separators, the order of day, month and year, the morning and evening
// markers) and 'itl1' (day and month names).
//
// The records are the program's own host-order copies, made once with the
// values of the C locale (US English); code may change fields of the
// records GetIntlResource hands out, and every later call sees the change.
#pragma once

#include "platform/MacTypes.h"

// Seconds since 1 January 1904 as a signed 64-bit count (any era).
using LongDateTime = SInt64;

struct LongDateRec {
  SInt16 era;
  SInt16 year;
  SInt16 month;  // 1..12
  SInt16 day;    // 1..31
  SInt16 hour;
  SInt16 minute;
  SInt16 second;
  SInt16 dayOfWeek;  // 1 = Sunday
  SInt16 dayOfYear;  // 1..366
  SInt16 weekOfYear;
  SInt16 pm;
  SInt16 res1;
  SInt16 res2;
  SInt16 res3;
};

// Proleptic Gregorian calendar over the whole 64-bit range of years that a
// 16-bit year field can hold.
void LongSecondsToDate(const LongDateTime* lSecs, LongDateRec* lDate);
// Fields out of range are normalised (month 13 = January of the next year).
void LongDateToSeconds(const LongDateRec* lDate, LongDateTime* lSecs);

enum DateForm : SInt8 { shortDate = 0, longDate = 1, abbrevDate = 2 };

// Date orders of 'itl0'.
enum : UInt8 { mdy = 0, dmy = 1, ymd = 2, myd = 3, dym = 4, ydm = 5 };
// Bits of Intl0Rec::shrtDateFmt.
enum : UInt8 { century = 128, mntLdingZ = 64, dayLdingZ = 32 };

// The records keep the byte layout of the resources they are read from
// (every field is a byte, so host order is stored order).
struct Intl0Rec {
  char decimalPt;  // 0
  char thousSep;
  char listSep;
  char currSym[3];
  UInt8 currFmt;
  UInt8 dateOrder;  // 7
  UInt8 shrtDateFmt;
  char dateSep;     // 9
  UInt8 timeCycle;  // 10: 0 = 24 hours, 255 = 12 hours
  UInt8 timeFmt;
  char mornStr[4];  // 12
  char eveStr[4];   // 16
  char timeSep;     // 20
  char timeSuff[8];
  UInt8 metricSys;
  UInt8 version[2];
};
static_assert(sizeof(Intl0Rec) == 32);

struct Intl1Rec {
  Str15 days[7];  // Sunday first
  Str15 months[12];
  UInt8 suppressDay;
  UInt8 lngDateFmt;
  UInt8 dayLeading0;
  UInt8 abbrLen;  // 307: characters kept of a name in the abbreviated form
  UInt8 unused[24];
};
static_assert(sizeof(Intl1Rec) == 332);

using Intl0Hndl = Intl0Rec**;
using Intl1Hndl = Intl1Rec**;

// 0: the 'itl0' record, 1: the 'itl1' record; nil for other ids. The
// handles belong to the system: never dispose them.
Handle GetIntlResource(SInt16 theID);

// Date texts: shortDate is numeric in the itl0 order ("3/5/07"),
// abbrevDate "Mon, Mar 5, 2007", longDate "Monday, March 5, 2007". Names
// come from intlHandle (an Intl1Rec handle) or, when nil, from 'itl1'.
void DateString(UInt32 dateTime, DateForm longFlag, Str255 result, Handle intlHandle);
void LongDateString(const LongDateTime* dateTime, DateForm longFlag, Str255 result,
                    Handle intlHandle);

// Takes 'itl0' 0 and 'itl1' 0 of the resource chain, where there, as the
// records GetIntlResource hands out, as the toolbox let an application's own
// international resources stand for the system's. A record whose resource
// is missing or shorter than the record keeps what it held. noErr when both
// were taken, resNotFound otherwise.
[[nodiscard]] OSErr LoadIntlResources();

namespace platform::sim {
// Puts the international records back to their C-locale values.
void ResetIntlResources();
}  // namespace platform::sim
