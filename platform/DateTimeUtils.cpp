/*
 * Converts between seconds counted from 1904 and calendar dates, and writes dates as Pascal
 * strings. DateString widens its seconds and passes them to LongDateString, which splits them into
 * a date record and has FormatDate lay out the text. Separators, field order and names come from
 * two shared international records, created with American defaults when first needed.
 * LoadIntlResources overwrites those records with the resource file's own, so it affects the dates
 * formatted after it. The records are shared without any locking.
 */
#include "platform/DateTimeUtils.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

constexpr SInt64 kSecondsPerDay = 86400;

// Stores a C string as a Pascal string, length byte first and no terminator. The text must be at
// most 255 characters, and dest needs room for one byte more than its length.
void SetP(unsigned char* dest, const char* s) {
  dest[0] = UInt8(std::strlen(s));
  std::memcpy(dest + 1, s, dest[0]);
}

void DefaultIntl0(Intl0Rec* r) {
  *r = Intl0Rec{};
  r->decimalPt = '.';
  r->thousSep = ',';
  r->listSep = ';';
  r->currSym[0] = '$';
  r->dateOrder = mdy;
  r->dateSep = '/';
  r->timeCycle = 255;
  std::memcpy(r->mornStr, "AM", 2);
  std::memcpy(r->eveStr, "PM", 2);
  r->timeSep = ':';
}

void DefaultIntl1(Intl1Rec* r) {
  *r = Intl1Rec{};
  static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  for (int i = 0; i < 7; ++i) SetP(r->days[i], kDays[i]);
  for (int i = 0; i < 12; ++i) SetP(r->months[i], kMonths[i]);
  r->abbrLen = 3;
}

// Answers a reference, so that EnsureIntl can store the new handle through it.
Handle& Intl0Handle() {
  static Handle h = nullptr;
  return h;
}
Handle& Intl1Handle() {
  static Handle h = nullptr;
  return h;
}

// Any id but 0 selects the names record, so outside ids must be checked by the caller, as
// GetIntlResource does. When memory runs out the stored handle stays nil and the next call tries
// again.
Handle EnsureIntl(SInt16 id) {
  Handle& h = id == 0 ? Intl0Handle() : Intl1Handle();
  if (!h) {
    h = NewHandleClear(id == 0 ? Size(sizeof(Intl0Rec)) : Size(sizeof(Intl1Rec)));
    if (!h) return nullptr;
    if (id == 0)
      DefaultIntl0(reinterpret_cast<Intl0Rec*>(*h));
    else
      DefaultIntl1(reinterpret_cast<Intl1Rec*>(*h));
  }
  return h;
}

// Division rounding down, where C++ rounds toward zero. For -1 second, -1 / 86400 gives 0 and the
// correction makes it -1, so the moment falls on the day before with 86399 seconds left, 23:59:59.
SInt64 FloorDiv(SInt64 a, SInt64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Keeps at most `keep` characters: with 3, "Wednesday" becomes "Wed", and a shorter name stays
// whole.
std::string Name(const unsigned char* p, size_t keep) {
  return std::string(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], keep));
}

void FormatDate(SInt64 year, SInt64 month, SInt64 day, int dayOfWeek, DateForm form, Str255 result,
                Handle intlHandle) {
  std::string text;
  if (form == shortDate) {
    const Intl0Rec& i0 = **reinterpret_cast<Intl0Hndl>(EnsureIntl(0));
    char d[24], m[24], y[24];
    std::snprintf(d, sizeof d, (i0.shrtDateFmt & dayLdingZ) ? "%02lld" : "%lld", (long long)day);
    std::snprintf(m, sizeof m, (i0.shrtDateFmt & mntLdingZ) ? "%02lld" : "%lld", (long long)month);
    // Without the century flag the year is two digits: 2004 gives "04". Adding 100 before the
    // second remainder keeps a negative year's digits positive, so -5 gives 95.
    if (i0.shrtDateFmt & century)
      std::snprintf(y, sizeof y, "%lld", (long long)year);
    else
      std::snprintf(y, sizeof y, "%02lld", (long long)(((year % 100) + 100) % 100));
    const std::string sep(1, i0.dateSep);
    switch (i0.dateOrder) {
      case dmy: text = std::string(d) + sep + m + sep + y; break;
      case ymd: text = std::string(y) + sep + m + sep + d; break;
      case myd: text = std::string(m) + sep + y + sep + d; break;
      case dym: text = std::string(d) + sep + y + sep + m; break;
      case ydm: text = std::string(y) + sep + d + sep + m; break;
      default: text = std::string(m) + sep + d + sep + y; break;
    }
  } else {
    // The caller's record, when given, supplies the names and the abbreviation length for this
    // date only; the shared one is left alone.
    Handle names = intlHandle ? intlHandle : EnsureIntl(1);
    const Intl1Rec& i1 = **reinterpret_cast<Intl1Hndl>(names);
    const size_t keep = form == abbrevDate ? i1.abbrLen : 255;
    // Days and months count from 1 and the tables from 0: day 1 picks Sunday, as (1 + 6) % 7 is 0.
    // The remainders also keep a value of 0 inside the tables.
    text = Name(i1.days[(dayOfWeek + 6) % 7], keep) + ", " +
           Name(i1.months[(month - 1 + 12) % 12], keep) + " " + std::to_string(day) + ", " +
           std::to_string(year);
  }
  // The length byte cannot count past 255, so longer text is cut.
  result[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(result + 1, text.data(), result[0]);
}

}  // namespace

void LongSecondsToDate(const LongDateTime* lSecs, LongDateRec* lDate) {
  const SInt64 days = FloorDiv(*lSecs, kSecondsPerDay);
  // Since the days were rounded down, this lies between 0 and 86399 even before 1904, and the
  // hour, minute and second never come out negative.
  const SInt64 rest = *lSecs - days * kSecondsPerDay;
  SInt64 y = 0, m = 0, d = 0;
  DateFromDays1904(days, &y, &m, &d);
  *lDate = LongDateRec{};
  lDate->era = y > 0 ? 0 : -1;
  lDate->year = SInt16(y);
  lDate->month = SInt16(m);
  lDate->day = SInt16(d);
  lDate->hour = SInt16(rest / 3600);
  lDate->minute = SInt16(rest / 60 % 60);
  lDate->second = SInt16(rest % 60);
  lDate->dayOfWeek = SInt16(DayOfWeekFromDays1904(days));
  lDate->dayOfYear = SInt16(days - DaysFrom1904(y, 1, 1) + 1);
  // Weeks are counted in sevens from January 1, whatever its weekday: days 1 to 7 are week 1 and
  // day 8 starts week 2.
  lDate->weekOfYear = SInt16((lDate->dayOfYear - 1) / 7 + 1);
  lDate->pm = lDate->hour >= 12;
}

void LongDateToSeconds(const LongDateRec* lDate, LongDateTime* lSecs) {
  // Months out of range carry into the year before the day count is taken.
  SInt64 month0 = SInt64(lDate->month) - 1;
  // Month 14 gives month0 13, which carries one year and leaves February; month 0 gives -1, which
  // is December of the year before.
  SInt64 year = lDate->year + FloorDiv(month0, 12);
  month0 -= FloorDiv(month0, 12) * 12;
  // The day is added to the first of the month, so one out of range carries too: January 32
  // becomes February 1.
  const SInt64 days = DaysFrom1904(year, month0 + 1, 1) + lDate->day - 1;
  *lSecs = days * kSecondsPerDay + SInt64(lDate->hour) * 3600 + SInt64(lDate->minute) * 60 +
           lDate->second;
}

Handle GetIntlResource(SInt16 theID) {
  if (theID != 0 && theID != 1) return nullptr;
  return EnsureIntl(theID);
}

// Copies into the existing blocks, so handles already given out by GetIntlResource stay valid and
// show the new contents. A missing or too short resource leaves its record as it was and sets the
// error, but the other one is still tried.
OSErr LoadIntlResources() {
  OSErr result = noErr;
  for (SInt16 id = 0; id <= 1; ++id) {
    const ResType type = id == 0 ? 'itl0' : 'itl1';
    Handle own = EnsureIntl(id);
    Handle found = GetResource(type, 0);
    if (!own || !found || !*found || GetHandleSize(found) < GetHandleSize(own)) {
      result = resNotFound;
      continue;
    }
    // Only the record's own size is copied; anything beyond it in a longer resource is ignored.
    std::memcpy(*own, *found, size_t(GetHandleSize(own)));
  }
  return result;
}

void DateString(UInt32 dateTime, DateForm longFlag, Str255 result, Handle intlHandle) {
  const LongDateTime secs = dateTime;
  LongDateString(&secs, longFlag, result, intlHandle);
}

void LongDateString(const LongDateTime* dateTime, DateForm longFlag, Str255 result,
                    Handle intlHandle) {
  LongDateRec r;
  LongSecondsToDate(dateTime, &r);
  FormatDate(r.year, r.month, r.day, r.dayOfWeek, longFlag, result, intlHandle);
}

namespace platform::sim {
// Rewrites the records in place, keeping their handles. One not yet created needs nothing, as
// EnsureIntl fills in the defaults when it makes it.
void ResetIntlResources() {
  if (Intl0Handle()) DefaultIntl0(reinterpret_cast<Intl0Rec*>(*Intl0Handle()));
  if (Intl1Handle()) DefaultIntl1(reinterpret_cast<Intl1Rec*>(*Intl1Handle()));
}
}  // namespace platform::sim
