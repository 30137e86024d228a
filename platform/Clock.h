// Time as the program counts it: ticks (1/60 s since start-up, monotonic),
// microseconds, and calendar seconds since 1 January 1904 in local time.
// Everything reads one Clock, which tests replace with a ManualClock so they
// run on virtual time and never sleep.
//
// Tick arithmetic is done modulo 2^32 (TickCount wraps after 2.27 years) or in
// 64 bits; never compare two tick values by their absolute difference.
#pragma once

#include "platform/MacTypes.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since some fixed start, never going back.
  virtual UInt64 MonotonicMicroseconds() = 0;
  // Seconds since 1 January 1970 UTC.
  virtual SInt64 UnixSeconds() = 0;
  // Seconds east of UTC of local time at the given UTC instant.
  virtual SInt32 LocalOffsetSeconds(SInt64 unixSeconds) = 0;
};

// The real clocks of the machine, with the zone of the TZ environment.
class SystemClock : public Clock {
 public:
  UInt64 MonotonicMicroseconds() override;
  SInt64 UnixSeconds() override;
  SInt32 LocalOffsetSeconds(SInt64 unixSeconds) override;
};

// A clock that moves only when told to. Starts at 0 µs and at
// 1 January 2000 00:00:00 UTC, with local time equal to UTC.
class ManualClock : public Clock {
 public:
  UInt64 MonotonicMicroseconds() override { return micros_; }
  SInt64 UnixSeconds() override { return unixSeconds_ + SInt64(micros_ / 1000000); }
  SInt32 LocalOffsetSeconds(SInt64) override { return offset_; }

  void AdvanceMicroseconds(UInt64 us) { micros_ += us; }
  // Whole ticks: the microsecond count moves so TickCount() rises by exactly n.
  void AdvanceTicks(UInt32 n);
  void SetUnixSeconds(SInt64 s) { unixSeconds_ = s - SInt64(micros_ / 1000000); }
  void SetLocalOffsetSeconds(SInt32 offset) { offset_ = offset; }

 private:
  UInt64 micros_ = 0;
  SInt64 unixSeconds_ = 946684800;
  SInt32 offset_ = 0;
};

// The clock everything reads. Never null; the system clock by default.
Clock& CurrentClock();
// Installs a clock (the caller keeps ownership); null restores the system clock.
void SetClock(Clock* clock);

// Seconds between 1 January 1904 and 1 January 1970.
constexpr SInt64 kMacEpochOffset = 2082844800;

// Microseconds since the clock's start, 64-bit.
UInt64 UpTimeMicroseconds();

}  // namespace platform

struct UnsignedWide {
  UInt32 hi;
  UInt32 lo;
};

struct DateTimeRec {
  SInt16 year;
  SInt16 month;  // 1..12
  SInt16 day;    // 1..31
  SInt16 hour;
  SInt16 minute;
  SInt16 second;
  SInt16 dayOfWeek;  // 1 = Sunday
};

// Ticks (1/60 s) since the clock's start, modulo 2^32.
UInt32 TickCount();
void Microseconds(UnsignedWide* microTickCount);
// Microseconds since the clock's start.
UInt64 UpTime();
// Local time, seconds since 1 January 1904 (unsigned: good until 2040).
void GetDateTime(UInt32* secs);
// Proleptic Gregorian calendar; unsigned seconds since 1904, as the toolbox.
void SecondsToDate(UInt32 secs, DateTimeRec* d);
// Fields out of range are normalised (month 13 = January of the next year).
void DateToSeconds(const DateTimeRec* d, UInt32* secs);

// Days from 1 January 1904 to the given date (may be negative); the
// calendar arithmetic every date routine of the program shares.
SInt64 DaysFrom1904(SInt64 year, SInt64 month, SInt64 day);
void DateFromDays1904(SInt64 days, SInt64* year, SInt64* month, SInt64* day);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeekFromDays1904(SInt64 days);
