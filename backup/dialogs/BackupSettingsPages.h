// The backup pages of the database properties dialog: filled from the
// module's settings when the dialog opens, kept consistent while the person
// edits (the enabling of dependent objects, a few checked choices), read
// back into the settings and written to Backup.xml on accept. The pages are
// variables of the dialog's form, reached by name through the form dialog
// calls (FormDialogHelpers.h); the properties dialog calls the three entry
// points through its hooks (DatabaseProperties.h).
#pragma once

#include <string>

#include "platform/MacTypes.h"

// String lists of the pop-ups (the application's resources).
enum : SInt16 {
  kInterlacingList = 3000,
  kRedundancyList = 3001,
  kCompressionList = 3002,
  kSegmentSizeList = 3003,
  kTimeOfDayList = 3005,
  kMonthDayList = 3007,
  kBackupPromptList = 3010,
  kEraseOldSetsList = 3041,
  kRetryUnitList = 3042,
  kAbortUnitList = 3045,
};
// Item of kBackupPromptList: the unit of sizes in megabytes.
inline constexpr SInt16 kMegabyteUnitItem = 3;
// Item of STR# 3100: a folder that may not be attached.
inline constexpr SInt16 kFolderRefusedItem = 81;

inline constexpr char kWeeklyWithoutDayAlert[] =
    "__You have to choose at least one day for the weekly settings of the backup scheduler.";
inline constexpr char kNotALocalFolderAlert[] = "Please choose a folder on your computer.";
inline constexpr char kFileRefusedAlert[] =
    "__This file is allready in the list or is a database file, you can't add this file.\rFile : ";

// The pages' own state while the properties dialog is open.
struct BackupSettingsPagesState {
  void* dialog = nullptr;
  // The person picked an existing file as the log with "b_Choose_Log".
  bool logFileChosen = false;
};
BackupSettingsPagesState& BackupSettingsPages();

// Set-up: binds the dialog, fills the pop-ups, clears the log-file-chosen
// flag and fills the three pages from the module's settings.
void SetUpBackupPages(void* dialog);
// One object event; may clear *accept to keep the dialog open.
void BackupPagesObjectEvent(void* dialog, const std::string& object, bool* accept);
// Accept: applies the log file choice, reads every object back into the
// settings and writes Backup.xml. The settings file's result (0 when there
// are no settings to write).
SInt32 AcceptBackupPages(void* dialog);
// After the properties dialog was accepted: with a log file waiting to be
// made, asks whether to back up now (STR# 3100 item 131) and, confirmed,
// asks the scheduler for a backup. True when it was asked.
bool ConfirmBackupForPendingLog();

// The enabling rule of the pages (after filling and after every click that
// changes it).
void ApplyBackupPagesEnabling(void* dialog);

// The folder sizes shown: bytes shifted right by 20, a space, the unit.
std::string MegabyteText(SInt64 bytes);
// A time of day as the time pop-ups show it ("HH:MM"), and back (seconds;
// 0 for a text that is not a time).
std::string BackupTimeText(SInt32 seconds);
SInt32 BackupTimeFromText(const std::string& text);
