#include "platform/Clock.h"

#include <ctime>

namespace platform {

UInt64 SystemClock::MonotonicMicroseconds() {
  static const UInt64 start = [] {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return UInt64(ts.tv_sec) * 1000000 + UInt64(ts.tv_nsec) / 1000;
  }();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return UInt64(ts.tv_sec) * 1000000 + UInt64(ts.tv_nsec) / 1000 - start;
}

SInt64 SystemClock::UnixSeconds() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

SInt32 SystemClock::LocalOffsetSeconds(SInt64 unixSeconds) {
  // The same second in the same zone has the same offset: a web reply asks
  // several times within one, and each conversion walks the zone's rules.
  // The zone is the one the last tzset read (its name and standard offset
  // tell a new one).
  thread_local SInt64 lastSecond = INT64_MIN;
  thread_local long lastZone = 0;
  thread_local const char* lastName = nullptr;
  thread_local SInt32 lastOffset = 0;
  if (unixSeconds == lastSecond && ::timezone == lastZone && ::tzname[0] == lastName)
    return lastOffset;
  const time_t t = time_t(unixSeconds);
  tm local;
  if (!localtime_r(&t, &local)) return 0;
  lastSecond = unixSeconds;
  lastZone = ::timezone;
  lastName = ::tzname[0];
  lastOffset = SInt32(local.tm_gmtoff);
  return lastOffset;
}

void ManualClock::AdvanceTicks(UInt32 n) {
  // Move to the exact start of the tick n ticks on, so TickCount() rises by n
  // whatever fraction of a tick had already passed.
  const UInt64 ticks = micros_ * 60 / 1000000 + n;
  micros_ = (ticks * 1000000 + 59) / 60;
}

namespace {
SystemClock gSystemClock;
Clock* gClock = &gSystemClock;
}  // namespace

Clock& CurrentClock() { return *gClock; }
void SetClock(Clock* clock) { gClock = clock ? clock : &gSystemClock; }

UInt64 UpTimeMicroseconds() { return gClock->MonotonicMicroseconds(); }

}  // namespace platform

UInt32 TickCount() { return UInt32(platform::UpTimeMicroseconds() * 60 / 1000000); }

void Microseconds(UnsignedWide* microTickCount) {
  const UInt64 us = platform::UpTimeMicroseconds();
  microTickCount->hi = UInt32(us >> 32);
  microTickCount->lo = UInt32(us);
}

UInt64 UpTime() { return platform::UpTimeMicroseconds(); }

void GetDateTime(UInt32* secs) {
  platform::Clock& c = platform::CurrentClock();
  const SInt64 utc = c.UnixSeconds();
  *secs = UInt32(utc + c.LocalOffsetSeconds(utc) + platform::kMacEpochOffset);
}

// Days are counted with the civil-from-days algorithm over 400-year eras,
// exact for any date the 64-bit range can hold.
SInt64 DaysFrom1904(SInt64 y, SInt64 m, SInt64 d) {
  y -= m <= 2;
  const SInt64 era = (y >= 0 ? y : y - 399) / 400;
  const SInt64 yoe = y - era * 400;
  const SInt64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const SInt64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const SInt64 daysFrom1970 = era * 146097 + doe - 719468;
  return daysFrom1970 + 24107;  // 1904-01-01 is 24,107 days before 1970-01-01
}

void DateFromDays1904(SInt64 days, SInt64* year, SInt64* month, SInt64* day) {
  const SInt64 z = days - 24107 + 719468;
  const SInt64 era = (z >= 0 ? z : z - 146096) / 146097;
  const SInt64 doe = z - era * 146097;
  const SInt64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const SInt64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const SInt64 mp = (5 * doy + 2) / 153;
  const SInt64 d = doy - (153 * mp + 2) / 5 + 1;
  const SInt64 m = mp < 10 ? mp + 3 : mp - 9;
  *year = yoe + era * 400 + (m <= 2);
  *month = m;
  *day = d;
}

int DayOfWeekFromDays1904(SInt64 days) {
  // 1 January 1904 was a Friday (6).
  SInt64 w = (days + 5) % 7;
  if (w < 0) w += 7;
  return int(w) + 1;
}

void SecondsToDate(UInt32 secs, DateTimeRec* d) {
  const SInt64 days = secs / 86400;
  SInt64 rest = secs % 86400;
  SInt64 y, m, dd;
  DateFromDays1904(days, &y, &m, &dd);
  d->year = SInt16(y);
  d->month = SInt16(m);
  d->day = SInt16(dd);
  d->hour = SInt16(rest / 3600);
  rest %= 3600;
  d->minute = SInt16(rest / 60);
  d->second = SInt16(rest % 60);
  d->dayOfWeek = SInt16(DayOfWeekFromDays1904(days));
}

void DateToSeconds(const DateTimeRec* d, UInt32* secs) {
  // Normalise the month first so month 0 or 13 moves the year.
  SInt64 month0 = SInt64(d->month) - 1;
  SInt64 year = d->year + (month0 >= 0 ? month0 / 12 : (month0 - 11) / 12);
  month0 = ((month0 % 12) + 12) % 12;
  const SInt64 days = DaysFrom1904(year, month0 + 1, 1) + d->day - 1;
  const SInt64 total = days * 86400 + SInt64(d->hour) * 3600 + SInt64(d->minute) * 60 + d->second;
  *secs = UInt32(total);
}
