// The backup settings of the open database and the record of its last
// backup, as Backup.xml holds them (one entry per data file). Plain values:
// paths are colon paths, dates calendar dates, times and durations seconds.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "framework/core/DateRecord.h"
#include "platform/MacTypes.h"

// Frequency values.
enum BackupFrequency : SInt32 {
  kBackupNever = 0,
  kBackupHourly = 1,
  kBackupDaily = 2,
  kBackupWeekly = 3,
  kBackupMonthly = 4,
};

// Monthly/Day value meaning the last day of the month.
inline constexpr SInt32 kBackupLastDayOfMonth = 29;

struct BackupWeekday {
  bool Save = false;
  SInt32 Hour = 0;  // seconds since midnight
  friend bool operator==(const BackupWeekday&, const BackupWeekday&) = default;
};

struct BackupSettings {
  // The database entry (one per data file in the file's lists).
  std::string LastBackupPath;
  std::string LastBackupLogPath;
  SInt32 CurrentBackupSet = 0;
  DateRecord LastBackupDate;
  SInt32 LastBackupTime = -1;

  // General.
  bool IncludeStructureFile = true;
  bool IncludeDataFile = true;
  bool IncludeAltStructFile = false;
  std::string DestinationFolder;  // ends with ':'
  std::vector<std::string> IncludesFiles;

  // Scheduler.
  SInt32 Frequency = kBackupNever;
  SInt32 HourlyEvery = 0;
  SInt32 HourlyStartingAt = 0;
  SInt32 DailyEvery = 0;
  SInt32 DailyHour = 0;
  SInt32 WeeklyEvery = 0;
  // Monday first, Sunday last, as the file lists them.
  std::array<BackupWeekday, 7> Weekly{};
  SInt32 MonthlyEvery = 0;
  SInt32 MonthlyHour = 0;
  SInt32 MonthlyDay = 1;

  // Advanced.
  bool WaitForEndOfTransaction = false;
  SInt32 TransactionTimeout = 180;  // seconds
  bool TryBackupAtTheNextScheduledDate = false;
  SInt32 TryToBackupAfter = 60;  // seconds
  bool AbortIfBackupFail = false;
  SInt32 RetryCountBeforeAbort = 5;
  bool AutomaticRestore = false;
  bool AutomaticLogIntegration = true;
  bool AutomaticRestart = true;
  bool BackupIfDataChange = false;
  bool SetNumberEnable = true;
  SInt32 SetNumberValue = 3;
  SInt32 CompressionRate = 0;
  SInt32 Redundancy = 0;
  SInt32 Interlacing = 0;
  SInt32 FileSegmentationDefaultSize = 0;  // megabytes, 0 = not cut
  bool EraseOldBackupBefore = false;
  bool CheckArchiveFileDuringBackup = true;
  bool BackupJournalVerboseMode = true;

  friend bool operator==(const BackupSettings&, const BackupSettings&) = default;
};
