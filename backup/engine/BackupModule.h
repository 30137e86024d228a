// The backup module's one global state for the open database: its settings,
// the object that reads and writes them, the scheduler, the journal, the
// numbers of the processes it started and the last result; its set-up and
// tear-down, the backup process and the table of result texts.
//
// Dialogs of the module (the progress dialog, the log viewer) are not built
// here: they reach the module through the slots below, which stay empty in
// the daemon.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backup/engine/BackupSettings.h"
#include "framework/core/DateRecord.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

class BackupPrefsFile;
class BackupScheduler;
class BackupJournal;
class BackupRestoreManualDialog;
class BackupRestoreDialog;
class BackupProgressDialog;

// Result codes of a backup (the last result code).
enum BackupResult : SInt16 {
  kBackupNotDone = -1,
  kBackupDone = 0,
  kBackupAbandoned = 1401,
  kBackupInTransaction = 1404,
  kBackupTransactionsRunning = 1405,
  kBackupCancelled = 1406,
  kBackupDestinationError = 1407,
  kBackupLogArchiveWriteError = 1408,
  kBackupArchiveWriteError = 1409,
  kBackupArchiveNotFound = 1410,
  kBackupArchiveCheckError = 1411,
  kBackupLogArchiveNotFound = 1412,
  kBackupLogArchiveCheckError = 1413,
  kBackupIntegrationRunning = 1415,
};

// The module's string lists.
inline constexpr SInt16 kBackupStrings = 3100;
inline constexpr SInt16 kBackupPromptStrings = 3010;
inline constexpr SInt16 kBackupButtonStrings = 1065;
// Item of kBackupStrings naming the journal file (it holds ".txt").
inline constexpr SInt16 kBackupJournalNameItem = 95;

// The module's processes: every one a slice of 10 ticks, a 65,536-byte
// stack and kind -10.
inline constexpr SInt16 kBackupProcessSlice = 10;
inline constexpr SInt32 kBackupProcessStack = 65536;
inline constexpr SInt32 kBackupProcessKind = -10;

// Which data file the loaded settings belong to.
struct BackupDataFileIdentity {
  std::string folder;  // colon path of the folder, with its final ':'
  std::string name;
  bool operator==(const BackupDataFileIdentity&) const = default;
};

struct BackupModuleState {
  BackupModuleState();
  ~BackupModuleState();

  SInt16 backupProcess = 0;
  // The running "RestoreProcess" or "BackupDialProcess"; while the progress
  // dialog is not open, the number of the process progress updates wake.
  SInt16 restoreProcess = 0;
  SInt16 lastResult = 0;
  // Set while RunBackup runs.
  UInt8 backupRunning = 0;
  // Raised and lowered around a log integration; non-zero refuses backups.
  SInt32 logIntegrationCounter = 0;

  std::unique_ptr<BackupSettings> settings;
  std::unique_ptr<BackupPrefsFile> prefsFile;
  std::unique_ptr<BackupScheduler> scheduler;
  std::unique_ptr<BackupJournal> journal;
  std::optional<BackupDataFileIdentity> dataFile;

  // Open dialogs of the module (owned by the dialogs' code), or none.
  BackupRestoreManualDialog* manualRestoreDialog = nullptr;
  BackupRestoreDialog* restoreDialog = nullptr;
  BackupProgressDialog* progressDialog = nullptr;

  // The data modification stamp at the last backup.
  UInt32 dataModificationStampAtBackup = 0;
  // A log file chosen while none was in use, created after the next backup.
  std::optional<std::string> pendingLogFilePath;
  // The last restore at opening; empty until one succeeded.
  DateRecord lastRestoreDate;
  SInt32 lastRestoreTime = 0;
  // The tick at which the last backup process ended its run; none before
  // the first in this run of the server.
  std::optional<UInt32> lastBackupEndTick;
  // The running backup's progress in percent (0 when none runs).
  SInt32 progressPercent = 0;
  // Backup.xml's modification date when the flush process last looked;
  // none before the first look.
  std::optional<SInt64> watchedPrefsDate;
};
BackupModuleState& BackupModule();
// A fresh state, empty slots and hooks.
void ResetBackupModuleForTests();

// Slots the module's dialogs fill: app/BackupRestoreServices.cpp and
// app/BackupDialogServices.cpp. Empty, the module goes on without them.
struct BackupModuleSlots {
  // The display of a progress callback (phase 0 start, 1 progress, 2 end;
  // byte counts); answers true to stop. Empty: the caller only yields.
  bool (*showProgress)(SInt16 phase, SInt64 current, SInt64 total) = nullptr;
  // "BackupDialProcess"'s work: runs the progress dialog until it closes.
  void (*runProgressDialog)() = nullptr;
  // The log viewer, run with the other processes suspended; answers true
  // when a rollback was asked (the server then ends its run).
  bool (*runLogViewer)() = nullptr;
};
BackupModuleSlots& BackupSlots();

// What every progress callback of a backup does: shows the counts through
// the slot (or only yields when empty). True when the backup is to stop.
bool ShowBackupProgress(SInt16 phase, SInt64 current, SInt64 total);

// Makes sure the settings, the prefs file and the scheduler exist for the
// open data file (kept when it is the same data file), sets the backup
// process number to 0 and loads the settings; with askCreateDefaults, the
// program's preferences decide whether a missing file is created.
OSErr InitBackupModule(bool askCreateDefaults);
// Reads the settings from a given Backup.xml (before a restore decision).
OSErr LoadBackupSettingsFrom(const FSRef& file);
void EnsureBackupModuleObjects();
// Closes the journal and opens the one in the data file's folder.
void OpenBackupJournal();
// At the program's end: drops every object of the module.
void DisposeBackupModule();

// The text of a result code (empty for 1415, -1 and unknown codes).
std::string GetBackupResultText(SInt16 result);

// Starts "BackupProcess" (when none runs) or "BackupDialProcess"; the
// number is kept in the state, 0 when the process ended at once.
SInt16 StartBackupProcess();
SInt16 StartBackupDialogProcess();

// Whether a process number no longer names a running process.
bool BackupProcessEnded(SInt16 number);
// The bodies of the two processes.
void BackupProcessBody();
void BackupDialogProcess();

// The module's scheduler, when settings are loaded. The calls below do
// nothing (or answer false) without one.
void ArmBackupScheduler();
void DisarmBackupScheduler();
bool IsBackupSchedulerArmed();
void SetBackupRequested(bool requested);
bool IsBackupRequested();
bool IsBackupDue();
void CountMissedBackup();
void ResetMissedBackups();
// The next scheduled date and time; false (and nothing written) without a
// scheduler.
bool GetNextBackupTime(DateRecord* date, SInt32* time);

// Runs the engine's backup (RunBackup) and answers its result.
SInt16 RunEngineBackup();

// Where the module reaches what lies outside it. app/BackupModuleServices.cpp installs openLogFile;
// runBackup defaults to the engine's backup here, and the module's and the dialogs' tests put a
// stand-in run. Empty openLogFile: no log file is made.
struct BackupModuleHooks {
  // Runs a backup and answers its result.
  SInt16 (*runBackup)() = &RunEngineBackup;
  // Opens or creates the database's log file when Backup.xml is created
  // with its defaults; empty: no log file is made.
  void (*openLogFile)() = nullptr;
};
BackupModuleHooks& BackupHooks();
