// The backup scheduler: answers the cache flush process's two questions, is
// a backup due now and when is the next one. It holds no timer: the next
// date and time are recomputed from the settings and the last backup at
// every question, so edited settings take effect at the next round.
//
// Besides the schedule it carries the explicit request raised by commands
// and client requests, an armed flag that switches scheduled backups on and
// off, and the count of scheduled backups missed since the last success.
//
// Settings that would make the next time never pass the last backup (an
// Every below 1, a Monthly/Day outside 1..29, a Frequency outside 0..4)
// would start a backup at every round of the flush process; they are read
// as the nearest sound value (1, held to 1..29, never) and logged once per
// scheduler.
#pragma once

#include "backup/engine/BackupSettings.h"
#include "framework/core/DateRecord.h"
#include "platform/MacTypes.h"

// A calendar date and a time of day in seconds since midnight (0..86399).
struct BackupMoment {
  DateRecord date;
  SInt32 time = 0;
  friend bool operator==(const BackupMoment&, const BackupMoment&) = default;
};

// Today and now, from the program's clock (local time).
BackupMoment CurrentBackupMoment();

class BackupScheduler {
 public:
  void ArmBackupScheduler() { fArmed = true; }
  void DisarmBackupScheduler() { fArmed = false; }
  bool IsBackupSchedulerArmed() const { return fArmed; }

  void SetBackupRequested(bool requested) { fRequested = requested; }
  bool IsBackupRequested() const { return fRequested; }

  // After a success, and after the settings were read or written again.
  void ResetMissedBackups() { fMissed = 0; }
  // A scheduled backup failed and waits for the next date, was cancelled,
  // or was skipped because the data did not change.
  void CountMissedBackup() { ++fMissed; }
  SInt32 GetMissedBackups() const { return fMissed; }

  // True when a backup was asked for, or when the scheduler is armed and
  // the next scheduled moment has come (at once when never backed up).
  bool IsBackupDue(const BackupSettings& settings, const BackupMoment& now);
  bool IsBackupDue(const BackupSettings& settings) {
    return IsBackupDue(settings, CurrentBackupMoment());
  }

  // The next scheduled date and time; with iterate, the next one after the
  // moment passed in *date and *time. A schedule of never gives the empty
  // date and time 0; otherwise never backed up gives now.
  void GetNextBackupTime(const BackupSettings& settings, DateRecord* date, SInt32* time,
                         bool iterate, const BackupMoment& now);
  void GetNextBackupTime(const BackupSettings& settings, DateRecord* date, SInt32* time,
                         bool iterate) {
    GetNextBackupTime(settings, date, time, iterate, CurrentBackupMoment());
  }

 private:
  // The schedule's values as they are used: the sound forms applied.
  struct Schedule;
  Schedule SoundSchedule(const BackupSettings& settings);
  BackupMoment NextAfter(const Schedule& schedule, const BackupMoment& start,
                         const BackupMoment& now) const;

  bool fRequested = false;
  bool fArmed = false;
  SInt32 fMissed = 0;
  // One bit per kind of unsound value already logged.
  UInt8 fLoggedValues = 0;
};
