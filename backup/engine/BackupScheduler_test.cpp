/*
 * Checks the scheduler's answers against a clock that the tests set themselves. Small builders
 * make the settings for one kind of schedule each, and a table pairs a last backup, a missed count
 * and a present moment with the next moment and the due answer expected. The remaining tests cover
 * what the table does not: stepping from one moment to the next, requests and arming, and the
 * logging of unsound values. A call that is given no moment reads it from the clock, so SetNow has
 * to come before such a call.
 */
#include "backup/engine/BackupScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

// The program's clock set to a local moment, so that the scheduler reads
// today and now as the flush process would.
class SchedulerClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&clock_); }
  // clock_ is a member of the fixture and goes with it, so its address must be withdrawn here;
  // otherwise a later reading of the clock would follow a dangling pointer.
  void TearDown() override { platform::SetClock(nullptr); }
  void SetNow(const BackupMoment& now) {
    // The days are counted from 1904 while the clock takes seconds from 1970, so the distance
    // between the two epochs is taken off. No time zone is applied: 09:00 goes in as 09:00, and
    // the table test asserts that CurrentBackupMoment reads the same moment back.
    const SInt64 days = DaysFrom1904(now.date.year, now.date.month, now.date.day);
    clock_.SetUnixSeconds(days * 86400 + now.time - platform::kMacEpochOffset);
  }
  platform::ManualClock clock_;
};

// Gives seconds since midnight: At(2, 10) is 2 * 3600 + 10 * 60 = 7800.
constexpr SInt32 At(SInt32 hours, SInt32 minutes = 0) { return hours * 3600 + minutes * 60; }
// The day comes before the month, so Day(4, 3) is 4 March, in 2026 unless a year is given.
constexpr DateRecord Day(SInt16 day, SInt16 month, SInt16 year = 2026) {
  return DateRecord{day, month, year};
}

BackupSettings Daily(SInt32 every, SInt32 hour) {
  BackupSettings s;
  s.Frequency = kBackupDaily;
  s.DailyEvery = every;
  s.DailyHour = hour;
  return s;
}
// startingAt is where the day's grid begins: every 6 hours from 00:00 gives 00:00, 06:00, 12:00
// and 18:00, so a backup at 19:30 is followed by one at 00:00 the next day.
BackupSettings Hourly(SInt32 every, SInt32 startingAt) {
  BackupSettings s;
  s.Frequency = kBackupHourly;
  s.HourlyEvery = every;
  s.HourlyStartingAt = startingAt;
  return s;
}
// Monday and Thursday at 22:00 (2 March 2026 is a Monday).
BackupSettings MondayThursday(SInt32 everyWeeks) {
  BackupSettings s;
  s.Frequency = kBackupWeekly;
  s.WeeklyEvery = everyWeeks;
  s.Weekly[0] = {true, At(22)};
  s.Weekly[3] = {true, At(22)};
  return s;
}
BackupSettings Monthly(SInt32 every, SInt32 day) {
  BackupSettings s;
  s.Frequency = kBackupMonthly;
  s.MonthlyEvery = every;
  s.MonthlyDay = day;
  s.MonthlyHour = At(1);
  return s;
}
// Starts from a working daily schedule and replaces only the frequency, so a case that expects
// never also shows that the daily values left in place are not used.
BackupSettings Frequency(SInt32 frequency) {
  BackupSettings s = Daily(1, At(3));
  s.Frequency = frequency;
  return s;
}

// An empty last stands for a database never backed up. Its time is then 0 and not the settings'
// default of -1, so the empty date alone has to tell the scheduler.
struct ScheduleCase {
  const char* name;
  BackupSettings settings;
  BackupMoment last;  // the last backup
  SInt32 missed;
  BackupMoment now;
  BackupMoment next;
  bool due;
};

TEST_F(SchedulerClock, NextTimeAndDueFollowTheSchedule) {
  // With nothing missed, the next moment follows from the last backup and not from now. Every 2
  // days after 1 March gives 3 March, and it stays 3 March when now is already the 4th, which
  // makes that case due. Every 2 weeks counts from the Monday of the last backup's week: 2 + 14 =
  // 16 March. With missed backups the count starts from now: on 10 March one miss gives the 11th,
  // and a second adds one more step, the 12th.
  const ScheduleCase cases[] = {
      {"never backed up, daily: due at once",
       Daily(1, At(2)),
       {},
       0,
       {Day(4, 3), At(9)},
       {Day(4, 3), At(9)},
       true},
      {"daily every 2 days, before the time",
       Daily(2, At(2)),
       {Day(1, 3), At(2, 10)},
       0,
       {Day(3, 3), At(1, 59)},
       {Day(3, 3), At(2)},
       false},
      {"daily every 2 days, at the time",
       Daily(2, At(2)),
       {Day(1, 3), At(2, 10)},
       0,
       {Day(3, 3), At(2)},
       {Day(3, 3), At(2)},
       true},
      {"daily, a day late",
       Daily(2, At(2)),
       {Day(1, 3), At(2, 10)},
       0,
       {Day(4, 3), At(0)},
       {Day(3, 3), At(2)},
       true},
      {"hourly every 6 from 00:00 after 10:00",
       Hourly(6, At(0)),
       {Day(1, 3), At(10)},
       0,
       {Day(1, 3), At(11)},
       {Day(1, 3), At(12)},
       false},
      {"hourly every 6 from 00:00 after 19:30",
       Hourly(6, At(0)),
       {Day(1, 3), At(19, 30)},
       0,
       {Day(2, 3), At(0)},
       {Day(2, 3), At(0)},
       true},
      {"hourly grid starting late in the day",
       Hourly(5, At(20)),
       {Day(1, 3), At(10)},
       0,
       {Day(1, 3), At(11)},
       {Day(1, 3), At(20)},
       false},
      {"weekly after Monday 22:05: Thursday",
       MondayThursday(1),
       {Day(2, 3), At(22, 5)},
       0,
       {Day(2, 3), At(23)},
       {Day(5, 3), At(22)},
       false},
      {"weekly after Thursday 22:05: next Monday",
       MondayThursday(1),
       {Day(5, 3), At(22, 5)},
       0,
       {Day(6, 3), At(8)},
       {Day(9, 3), At(22)},
       false},
      {"every 2 weeks: the Monday of the week after next",
       MondayThursday(2),
       {Day(5, 3), At(22, 5)},
       0,
       {Day(9, 3), At(23)},
       {Day(16, 3), At(22)},
       false},
      {"weekly, later the same ticked day",
       MondayThursday(1),
       {Day(2, 3), At(10)},
       0,
       {Day(2, 3), At(12)},
       {Day(2, 3), At(22)},
       false},
      {"monthly on the last day after 31 January",
       Monthly(1, kBackupLastDayOfMonth),
       {Day(31, 1), At(1)},
       0,
       {Day(1, 2), At(0)},
       {Day(28, 2), At(1)},
       false},
      {"monthly on the last day in a leap year",
       Monthly(1, kBackupLastDayOfMonth),
       {Day(31, 1, 2028), At(1)},
       0,
       {Day(1, 2, 2028), At(0)},
       {Day(29, 2, 2028), At(1)},
       false},
      {"monthly on the 15th every 2 months",
       Monthly(2, 15),
       {Day(31, 12, 2025), At(1)},
       0,
       {Day(15, 2), At(1)},
       {Day(15, 2), At(1)},
       true},
      {"one missed daily backup: from now",
       Daily(1, At(3)),
       {Day(1, 3), At(3)},
       1,
       {Day(10, 3), At(9)},
       {Day(11, 3), At(3)},
       false},
      {"two missed daily backups: a step further",
       Daily(1, At(3)),
       {Day(1, 3), At(3)},
       2,
       {Day(10, 3), At(9)},
       {Day(12, 3), At(3)},
       false},
      {"never: the empty date and time",
       Frequency(kBackupNever),
       {Day(1, 3), At(3)},
       0,
       {Day(10, 3), At(9)},
       {},
       false},
      {"never, never backed up: empty, not due",
       Frequency(kBackupNever),
       {},
       0,
       {Day(10, 3), At(9)},
       {},
       false},
      {"never with missed backups: empty",
       Frequency(kBackupNever),
       {Day(1, 3), At(3)},
       2,
       {Day(10, 3), At(9)},
       {},
       false},
      // Values that would repeat a backup at every round.
      {"daily every 0 counts as every 1",
       Daily(0, At(2)),
       {Day(1, 3), At(2, 10)},
       0,
       {Day(1, 3), At(23)},
       {Day(2, 3), At(2)},
       false},
      {"hourly every 0 counts as every 1",
       Hourly(0, At(0)),
       {Day(1, 3), At(10, 30)},
       0,
       {Day(1, 3), At(10, 40)},
       {Day(1, 3), At(11)},
       false},
      {"monthly day 40 is held to the last day",
       Monthly(1, 40),
       {Day(31, 1), At(1)},
       0,
       {Day(1, 2), At(0)},
       {Day(28, 2), At(1)},
       false},
      {"monthly day 0 is held to the first",
       Monthly(1, 0),
       {Day(31, 1), At(1)},
       0,
       {Day(1, 2), At(0)},
       {Day(1, 2), At(1)},
       false},
      {"frequency 7 counts as never",
       Frequency(7),
       {Day(1, 3), At(3)},
       0,
       {Day(10, 3), At(9)},
       {},
       false},
      {"frequency -1 counts as never", Frequency(-1), {}, 0, {Day(10, 3), At(9)}, {}, false},
  };
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE(c.name);
    BackupSettings s = c.settings;
    s.LastBackupDate = c.last.date;
    s.LastBackupTime = c.last.time;
    // A new scheduler for each case keeps the missed count of one case out of the next.
    BackupScheduler scheduler;
    scheduler.ArmBackupScheduler();
    for (SInt32 i = 0; i < c.missed; ++i) scheduler.CountMissedBackup();
    SetNow(c.now);
    // Every expectation below rests on this moment, so a clock that reads back wrongly ends the
    // whole test instead of failing case after case.
    ASSERT_EQ(CurrentBackupMoment(), c.now);
    // No case expects a time of -1, so a call that left its outputs untouched would fail the
    // comparison, also where the empty date and time 0 are expected.
    DateRecord date{1, 1, 1};
    SInt32 time = -1;
    scheduler.GetNextBackupTime(s, &date, &time, false);
    EXPECT_EQ(date, c.next.date) << date.day << "/" << date.month << "/" << date.year;
    EXPECT_EQ(time, c.next.time);
    EXPECT_EQ(scheduler.IsBackupDue(s), c.due);
  }
}

// The date and time are both input and output, so each answer is the start of the next call:
// Thursday 5 March, Monday the 9th, Thursday the 12th. The settings hold no last backup, which
// without iterate would give now, here 1 March.
TEST_F(SchedulerClock, IterateGivesTheMomentAfterThePassedOne) {
  BackupScheduler scheduler;
  const BackupSettings s = MondayThursday(1);
  DateRecord date = Day(5, 3);
  SInt32 time = At(22);
  scheduler.GetNextBackupTime(s, &date, &time, true, {Day(1, 3), 0});
  EXPECT_EQ(date, Day(9, 3));
  EXPECT_EQ(time, At(22));
  scheduler.GetNextBackupTime(s, &date, &time, true, {Day(1, 3), 0});
  EXPECT_EQ(date, Day(12, 3));
}

TEST_F(SchedulerClock, RequestArmingAndTheMissedCount) {
  BackupSettings s = Daily(1, At(3));
  s.LastBackupDate = Day(1, 3);
  s.LastBackupTime = At(3);
  SetNow({Day(5, 3), At(9)});
  BackupScheduler scheduler;
  EXPECT_FALSE(scheduler.IsBackupSchedulerArmed());
  EXPECT_FALSE(scheduler.IsBackupDue(s)) << "a new scheduler starts disarmed";
  scheduler.SetBackupRequested(true);
  EXPECT_TRUE(scheduler.IsBackupDue(s)) << "a request is due even while disarmed";
  scheduler.SetBackupRequested(false);
  scheduler.ArmBackupScheduler();
  // The last backup was on 1 March at 03:00, so the next moment is 2 March at 03:00, long past on
  // 5 March.
  EXPECT_TRUE(scheduler.IsBackupDue(s));
  // A missed backup moves the next one after now.
  scheduler.CountMissedBackup();
  EXPECT_EQ(scheduler.GetMissedBackups(), 1);
  // Counted from now, 5 March at 09:00, the next moment is 6 March at 03:00. The reset below
  // brings back 2 March, and the backup is due again.
  EXPECT_FALSE(scheduler.IsBackupDue(s));
  scheduler.ResetMissedBackups();
  EXPECT_TRUE(scheduler.IsBackupDue(s));
  scheduler.DisarmBackupScheduler();
  EXPECT_FALSE(scheduler.IsBackupDue(s));
  // Frequency 0 with a request: still due.
  s.Frequency = kBackupNever;
  scheduler.SetBackupRequested(true);
  EXPECT_TRUE(scheduler.IsBackupDue(s));
}

TEST_F(SchedulerClock, EachUnsoundValueIsLoggedOnce) {
  std::vector<std::string> lines;
  platform::SetLogSink(
      [&lines](platform::LogLevel, std::string_view text) { lines.emplace_back(text); });
  // One scheduler serves all the rounds, because the record of what was already logged lives in
  // it; a new one per round would log the same values again.
  BackupScheduler scheduler;
  scheduler.ArmBackupScheduler();
  SetNow({Day(10, 3), At(9)});
  // Every 0 is read as every 1, so after 10 March at 03:00 the next moment is 11 March at 02:00
  // and nothing is due at 09:00.
  BackupSettings daily = Daily(0, At(2));
  daily.LastBackupDate = Day(10, 3);
  daily.LastBackupTime = At(3);
  BackupSettings monthly = Monthly(1, 31);
  monthly.LastBackupDate = Day(9, 3);
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(scheduler.IsBackupDue(daily));
    EXPECT_FALSE(scheduler.IsBackupDue(monthly));
    // These settings have no last backup, so any frequency other than never would make them due at
    // once.
    EXPECT_FALSE(scheduler.IsBackupDue(Frequency(9)));
  }
  // The sink holds a reference to lines, so it is removed before the assertions, one of which can
  // leave the test early.
  platform::SetLogSink(nullptr);
  // Three unsound values over three rounds make nine questions but three lines, in the order of
  // the first round. The size is asserted first because the checks below index the lines.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("every 1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Monthly/Day 31"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("frequency 9"), std::string::npos) << lines[2];
}

}  // namespace
