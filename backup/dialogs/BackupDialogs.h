// The backup module's five dialogs, as models on BackupDialogModel: the
// progress dialog that starts and watches a backup, the two restore dialogs
// that start "RestoreProcess" and wait for it, and the two questions of the
// opening (restore a damaged data file? integrate the log?). Each asks the
// one Responder where a person would answer; the daemon's policy takes the
// default button, which never destroys data: a restore at opening is only
// done unasked when the settings say so, and the log is integrated.
#pragma once

#include <string>

#include "backup/dialogs/BackupDialogModel.h"
#include "platform/MacTypes.h"

// "BackupPreferences": shows the last backup and its destination, "b_Save"
// starts "BackupProcess" (pressed while a backup runs, it asks that backup
// to stop) and the dialog closes when the backup has ended. The module
// keeps it as its open progress dialog while it runs.
class BackupProgressDialog : public BackupDialogModel {
 public:
  BackupProgressDialog();
  ~BackupProgressDialog() override;

  // A press of one of its objects from outside the modal loop (a person
  // clicking while the dialog waits on its timer).
  void Press(const std::string& object) { OnObjectEvent(object); }

  // What the backup's progress callbacks write and the dialog draws.
  std::string message;
  SInt32 thermometer = 0;
  bool stopRequested = false;

  // The progress callbacks' part while this dialog is open (see
  // ShowBackupProgressInDialogs).
  bool ShowProgress(SInt16 phase, SInt64 current, SInt64 total);

 protected:
  void OnLoad() override;
  void OnObjectEvent(const std::string& object) override;
  void OnIdle() override;

 private:
  // Disables the buttons that would leave a running backup unwatched and
  // waits for it.
  void WatchBackup();
};

// "BackupRestoreManual": the restore of the last full backup at opening.
// "rd_Rename" keeps the damaged segments under a dated name, "rd_Delete"
// deletes them (never the daemon's choice); "b_next" starts the restore.
// With AutomaticRestore or a rollback target it starts at once with its
// buttons disabled. It closes when the restore has ended; its result is the
// restore's (218 when cancelled before it started).
class BackupRestoreManualDialog : public BackupDialogModel {
 public:
  BackupRestoreManualDialog();
  ~BackupRestoreManualDialog() override;

  SInt32 thermometer = 0;
  SInt32 result = 0;
  bool started = false;

 protected:
  void OnLoad() override;
  void OnObjectEvent(const std::string& object) override;
  void OnIdle() override;

 private:
  void StartRestore();
};

// "BackupRestoreP": a whole archive unpacked into a folder. "b_Choose"
// picks the folder, "b_ok" starts the restore and the dialog closes when it
// has ended; "b_Cancel" closes it with 218.
class BackupRestoreDialog : public BackupDialogModel {
 public:
  BackupRestoreDialog(std::string archive, std::string destination);
  ~BackupRestoreDialog() override;

  std::string archive;
  std::string destination;
  SInt32 thermometer = 0;
  SInt32 result = 0;

 protected:
  void OnLoad() override;
  void OnObjectEvent(const std::string& object) override;
  void OnIdle() override;
};

// "BackupDataDamaged": may the last backup take the place of the damaged
// data file? Accepting replaces what the data file holds, so nobody's
// default does it.
class BackupDataDamagedDialog : public BackupDialogModel {
 public:
  BackupDataDamagedDialog();
  UInt8 answer = 0;

 protected:
  void OnLoad() override { answer = 0; }
  void OnObjectEvent(const std::string& object) override;
  void OnAccepted() override { answer = 1; }
};

// "BackupIntegrat": the log holds actions the data file lacks. "br_Integrate"
// (the default, which loses nothing) or "br_NewLog", then "b_ok"; "b_cancel"
// refuses the opening. The answer is kLogIntegrationIntegrate,
// kLogIntegrationNewLog or kLogIntegrationCancel.
class LogIntegrationDialog : public BackupDialogModel {
 public:
  LogIntegrationDialog();
  SInt32 answer = 0;

 protected:
  void OnLoad() override;
  void OnObjectEvent(const std::string& object) override;
  void OnAccepted() override;
};

// The runners the start-up installs.
// "BackupDialProcess"'s work: the progress dialog, run until it closes.
void RunBackupProgressDialog();
// The restore at opening through BackupRestoreManualDialog: its result.
SInt32 RunBackupRestoreManualDialog();
// A manual restore of the archive through BackupRestoreDialog: its result
// (218 when cancelled) and the destination chosen.
SInt32 RunManualRestoreDialog(const std::string& archive, std::string* destination);
// True when BackupDataDamagedDialog was accepted.
bool RunBackupDataDamagedDialog();
// LogIntegrationDialog's answer for the log.
SInt32 RunLogIntegrationDialog(const std::string& logName);

// The module's progress slot: the open progress dialog's part when it is
// open, otherwise the server window's area (ShowServerBackupProgress).
bool ShowBackupProgressInDialogs(SInt16 phase, SInt64 current, SInt64 total);
// A restore's progress: the thermometer of the open restore dialog (the
// manual one first; phase 0 shows and 2 hides "thermo_Restore"), otherwise
// the process's own indicator (RestoreProgressCallback).
void RestoreDialogProgress(SInt16 phase, UInt32 doneHigh, UInt32 doneLow, UInt32 totalHigh,
                           UInt32 totalLow, UInt8* cancel, void* refCon);

// The timer period of the dialogs that wait for a process.
inline constexpr SInt32 kBackupDialogTimerTicks = 15;
