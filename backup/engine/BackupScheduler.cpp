#include "backup/engine/BackupScheduler.h"

#include <algorithm>
#include <array>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

constexpr SInt32 kSecondsPerDay = 86400;
constexpr SInt32 kSecondsPerHour = 3600;

enum : UInt8 {
  kLoggedEvery = 1,
  kLoggedMonthlyDay = 2,
  kLoggedFrequency = 4,
};

SInt64 DayNumber(const DateRecord& date) { return DaysFrom1904(date.year, date.month, date.day); }

DateRecord DateOfDay(SInt64 days) {
  SInt64 year = 0, month = 0, day = 0;
  DateFromDays1904(days, &year, &month, &day);
  return DateRecord{SInt16(day), SInt16(month), SInt16(year)};
}

DateRecord AddDays(const DateRecord& date, SInt64 days) {
  return DateOfDay(DayNumber(date) + days);
}

// 0 Sunday .. 6 Saturday.
int Weekday(const DateRecord& date) { return DayOfWeekFromDays1904(DayNumber(date)) - 1; }

// The settings keep the weekdays Monday first.
const BackupWeekday& WeekdayEntry(const BackupSettings& settings, int weekday) {
  return settings.Weekly[size_t((weekday + 6) % 7)];
}

// The first day of the month `months` after date's month.
DateRecord AddMonthsToFirst(const DateRecord& date, SInt32 months) {
  const SInt64 index = SInt64(date.year) * 12 + (date.month - 1) + months;
  SInt64 year = index / 12;
  SInt64 month = index % 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  return DateRecord{1, SInt16(month + 1), SInt16(year)};
}

}  // namespace

struct BackupScheduler::Schedule {
  const BackupSettings* settings = nullptr;
  SInt32 frequency = kBackupNever;
  SInt32 hourlyEvery = 1;
  SInt32 dailyEvery = 1;
  SInt32 weeklyEvery = 1;
  SInt32 monthlyEvery = 1;
  SInt32 monthlyDay = 1;
};

BackupMoment CurrentBackupMoment() {
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  DateTimeRec d{};
  SecondsToDate(seconds, &d);
  return BackupMoment{DateRecord{d.day, d.month, d.year},
                      SInt32(d.hour) * kSecondsPerHour + d.minute * 60 + d.second};
}

BackupScheduler::Schedule BackupScheduler::SoundSchedule(const BackupSettings& settings) {
  Schedule s;
  s.settings = &settings;
  bool everyHeld = false;
  const auto every = [&everyHeld](SInt32 value) {
    if (value >= 1) return value;
    everyHeld = true;
    return SInt32(1);
  };
  s.frequency = settings.Frequency;
  if (s.frequency < kBackupNever || s.frequency > kBackupMonthly) {
    if (!(fLoggedValues & kLoggedFrequency))
      platform::Logf(platform::LogLevel::kWarning,
                     "Backup frequency %d is not a schedule: no scheduled backups",
                     int(settings.Frequency));
    fLoggedValues |= kLoggedFrequency;
    s.frequency = kBackupNever;
  }
  // Only the frequency in use is judged, so an unused field never logs.
  switch (s.frequency) {
    case kBackupHourly: s.hourlyEvery = every(settings.HourlyEvery); break;
    case kBackupDaily: s.dailyEvery = every(settings.DailyEvery); break;
    case kBackupWeekly: s.weeklyEvery = every(settings.WeeklyEvery); break;
    case kBackupMonthly:
      s.monthlyEvery = every(settings.MonthlyEvery);
      s.monthlyDay = std::clamp(settings.MonthlyDay, SInt32(1), kBackupLastDayOfMonth);
      if (s.monthlyDay != settings.MonthlyDay && !(fLoggedValues & kLoggedMonthlyDay)) {
        platform::Logf(platform::LogLevel::kWarning, "Backup Monthly/Day %d read as %d",
                       int(settings.MonthlyDay), int(s.monthlyDay));
        fLoggedValues |= kLoggedMonthlyDay;
      }
      break;
    default: break;
  }
  if (everyHeld && !(fLoggedValues & kLoggedEvery)) {
    platform::Log(platform::LogLevel::kWarning,
                  "A backup schedule repeating every 0 units is read as every 1");
    fLoggedValues |= kLoggedEvery;
  }
  return s;
}

BackupMoment BackupScheduler::NextAfter(const Schedule& schedule, const BackupMoment& start,
                                        const BackupMoment& now) const {
  const BackupSettings& settings = *schedule.settings;
  if (start.date.year <= 0) return now;
  switch (schedule.frequency) {
    case kBackupHourly: {
      const SInt32 every = schedule.hourlyEvery * kSecondsPerHour;
      const SInt64 startDay = DayNumber(start.date);
      BackupMoment next{DateOfDay(startDay + (SInt64(start.time) + every) / kSecondsPerDay),
                        settings.HourlyStartingAt};
      // The grid StartingAt, +every, ... folded into the day; its first value
      // after the start, while the start plus every hours stays on its day.
      // Every is at least an hour, so a day holds fewer than 25 steps.
      for (int step = 0; step < 25 && next.time <= start.time && next.date == start.date; ++step) {
        next.time += every;
        while (next.time >= kSecondsPerDay) next.time -= kSecondsPerDay;
      }
      if (!(next.date == start.date)) next.time = settings.HourlyStartingAt;
      return next;
    }
    case kBackupDaily:
      return BackupMoment{AddDays(start.date, schedule.dailyEvery), settings.DailyHour};
    case kBackupWeekly: {
      if (now.date == start.date) {
        const BackupWeekday& today = WeekdayEntry(settings, Weekday(now.date));
        if (today.Save && today.Hour > start.time) return BackupMoment{now.date, today.Hour};
      }
      DateRecord day = start.date;
      while (Weekday(day) != 0) {
        day = AddDays(day, 1);
        const BackupWeekday& entry = WeekdayEntry(settings, Weekday(day));
        if (entry.Save) return BackupMoment{day, entry.Hour};
      }
      // No ticked day left in the start's week: the week Every weeks on.
      day = AddDays(day, SInt64(schedule.weeklyEvery) * 7);
      while (Weekday(day) != 1) day = AddDays(day, -1);
      for (int offset = 0; offset < 7; ++offset)
        if (settings.Weekly[size_t(offset)].Save)
          return BackupMoment{AddDays(day, offset), settings.Weekly[size_t(offset)].Hour};
      return BackupMoment{day, start.time};
    }
    case kBackupMonthly: {
      // Counted from the first of the month, so that 31 January plus one
      // month is in February and never runs on into March.
      DateRecord month = AddMonthsToFirst(start.date, schedule.monthlyEvery);
      if (schedule.monthlyDay == kBackupLastDayOfMonth)
        month = AddDays(AddMonthsToFirst(month, 1), -1);
      else
        month.day = SInt16(schedule.monthlyDay);
      return BackupMoment{month, settings.MonthlyHour};
    }
    default: return BackupMoment{};
  }
}

void BackupScheduler::GetNextBackupTime(const BackupSettings& settings, DateRecord* date,
                                        SInt32* time, bool iterate, const BackupMoment& now) {
  const Schedule schedule = SoundSchedule(settings);
  // No schedule has no next time, whatever the last backup and the misses:
  // command 888 and the dialogs show it empty.
  if (schedule.frequency == kBackupNever) {
    *date = DateRecord{};
    *time = 0;
    return;
  }
  BackupMoment start;
  if (iterate) {
    start = BackupMoment{*date, *time};
  } else if (fMissed == 0) {
    start = BackupMoment{settings.LastBackupDate, settings.LastBackupTime};
  } else {
    // Missed backups count from now: the first missed one is the next after
    // now, each further one a step on (an hourly schedule already backed up
    // today takes one step less).
    start = now;
    const SInt32 k =
        schedule.frequency == kBackupHourly && settings.LastBackupDate == now.date ? 0 : 1;
    for (SInt32 i = 0; i < fMissed - k; ++i) start = NextAfter(schedule, start, now);
  }
  const BackupMoment next = NextAfter(schedule, start, now);
  *date = next.date;
  *time = next.time;
}

bool BackupScheduler::IsBackupDue(const BackupSettings& settings, const BackupMoment& now) {
  if (fRequested) return true;
  if (!fArmed) return false;
  DateRecord date;
  SInt32 time = 0;
  GetNextBackupTime(settings, &date, &time, false, now);
  const Schedule schedule = SoundSchedule(settings);
  if (schedule.frequency == kBackupNever) return false;
  if (settings.LastBackupDate.year <= 0) return true;
  const SInt64 today = DayNumber(now.date);
  const SInt64 next = DayNumber(date);
  return today > next || (today == next && now.time >= time);
}
