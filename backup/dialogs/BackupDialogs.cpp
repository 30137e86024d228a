/*
 * Implements the modal dialogs that start backups and restores, or ask how a data file is to be
 * opened, with the functions that run them. A runner builds its dialog on the stack; those for
 * backups and restores first put its address in the BackupModule() state, through which worker
 * processes and progress callbacks find it, and the destructor takes it out again. The work runs
 * in a process of its own that leaves counts and results in the dialog's fields. The dialog draws
 * them at each timer idle and closes itself once BackupProcessEnded reports that process gone.
 */
#include "backup/dialogs/BackupDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backup/dialogs/BackupProgressDisplay.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupRestore.h"
#include "backup/engine/BackupSettings.h"
#include "engine/data/txn/LogOpening.h"
#include "framework/system/NavFileDialogs.h"
#include "framework/system/VFileDialogFilter.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "shell/InitApplication.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/TaskUser.h"

namespace {

BackupDialogModel::FormObject DialogButton(const char* name, bool destroysData = false) {
  BackupDialogModel::FormObject o;
  o.name = name;
  o.button = true;
  o.destroysData = destroysData;
  return o;
}

BackupDialogModel::FormObject DialogField(const char* name) {
  BackupDialogModel::FormObject o;
  o.name = name;
  return o;
}

// "2026-12-17" and "21:04:05", as the dialog shows the last backup.
std::string DialogDateText(const DateRecord& d) {
  char text[24];  // room for any year, month and day a DateRecord holds
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(d.year), int(d.month), int(d.day));
  return text;
}
std::string DialogTimeText(SInt32 seconds) {
  // A negative time gives an empty text, so the dialog shows nothing instead of a malformed clock
  // time.
  if (seconds < 0) return {};
  char text[16];
  // For 75845 seconds, 75845 / 3600 is 21, 75845 / 60 is 1264, of which % 60 leaves 4, and 75845 %
  // 60 is 5: "21:04:05".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                int(seconds % 60));
  return text;
}

bool BackupIsRunning() { return !BackupProcessEnded(BackupModule().backupProcess); }

// "RestoreProcess": one at a time, its number kept as the module's restore
// process until its body ends (which may be before the start returns). When
// no process can be started (no scheduler runs), the work is done in the
// caller; the dialog then finds it ended at its first idle.
bool gRestoreRunning = false;

void StartRestoreProcess(void (*body)()) {
  // The first byte is the length of the name, 14 letters, and must change with it. A name
  // beginning with a digit or a letter from A to F would have to be split from the escape, which
  // would otherwise swallow that character.
  static constexpr unsigned char kName[] = "\x0eRestoreProcess";
  // Set before the start, because the body may clear it before StartProcess returns.
  gRestoreRunning = true;
  const SInt16 slot = shell::StartProcess(body, kBackupProcessSlice, kBackupProcessStack, kName, 0,
                                          kBackupProcessKind);
  if (slot == 0) {
    body();
    return;
  }
  const shell::taskuser* context = shell::GetContextAt(slot);
  // The number is kept only if the body has not ended meanwhile. A number stored after
  // RestoreProcessEnded had cleared it would stay behind, as nothing clears it a second time.
  BackupModule().restoreProcess =
      gRestoreRunning && context != nullptr && !context->ended ? context->processNumber : 0;
}

// Must be the last step of a restore body: once the number is 0 the waiting dialog may close, and
// its runner then reads the result. The flag tells StartRestoreProcess of a body that ended early.
void RestoreProcessEnded() {
  gRestoreRunning = false;
  BackupModule().restoreProcess = 0;
}

void RestoreLastBackupProcess() {
  shell::ClearWaitForStart();
  BackupModuleState& module = BackupModule();
  BackupRestoreManualDialog* dialog = module.manualRestoreDialog;
  // Without an open dialog the damaged segments are not deleted; only a set "rd_Delete" asks for
  // that.
  const bool deleteDamaged = dialog != nullptr && dialog->GetLong("rd_Delete") != 0;
  const SInt32 result = RestoreLastBackup(deleteDamaged);
  // The module's pointer is read again, not the local one from before the restore: the dialog may
  // have gone while the restore ran, and its destructor then cleared the pointer.
  if (module.manualRestoreDialog != nullptr) module.manualRestoreDialog->result = result;
  RestoreProcessEnded();
}

void ManualRestoreProcess() {
  shell::ClearWaitForStart();
  BackupModuleState& module = BackupModule();
  if (BackupRestoreDialog* dialog = module.restoreDialog) {
    // The restore works on a copy, so a destination it changes reaches the dialog only if that
    // dialog is still the registered one afterwards.
    std::string destination = dialog->destination;
    const SInt32 result = RestoreArchiveIntoFolder(dialog->archive, &destination);
    // The dialog stays open until this process ended.
    if (module.restoreDialog == dialog) {
      dialog->destination = destination;
      dialog->result = result;
    }
  }
  RestoreProcessEnded();
}

}  // namespace

// ---- BackupProgressDialog ----

BackupProgressDialog::BackupProgressDialog()
    : BackupDialogModel("BackupPreferences",
                        {DialogField("txt_LastSaveDate"), DialogField("txt_LastSaveTime"),
                         DialogField("txt_BackupFullName"), DialogField("txt_Message"),
                         DialogField("thermo_Save"), DialogButton("b_Save"),
                         DialogButton("b_Prefs"), DialogButton("b_Cancel")},
                        "b_Save", "b_Cancel") {
  SetWindowType(5);
}

BackupProgressDialog::~BackupProgressDialog() {
  // Clears the slot only if it still holds this dialog, so that a dialog registered later is not
  // forgotten. Progress callbacks then find null and not a destroyed object.
  if (BackupModule().progressDialog == this) BackupModule().progressDialog = nullptr;
}

void BackupProgressDialog::OnLoad() {
  if (const BackupSettings* s = BackupModule().settings.get()) {
    // With no current backup set the date and time fields are left alone, while the destination is
    // still shown.
    if (s->CurrentBackupSet > 0) {
      SetText("txt_LastSaveDate", DialogDateText(s->LastBackupDate));
      SetText("txt_LastSaveTime", DialogTimeText(s->LastBackupTime));
    }
    SetText("txt_BackupFullName", s->DestinationFolder);
  }
  SetLong("thermo_Save", thermometer);
}

// Reached from a press of "b_Save" and from phase 0 of the progress, so a backup started elsewhere
// also makes an open dialog wait for its end. A second call just sets the same state again.
void BackupProgressDialog::WatchBackup() {
  EnableButton("b_Cancel", false);
  EnableButton("b_Prefs", false);
  SetText("b_Save", shell::ApplicationStringText(kBackupButtonStrings, 4));
  SetTimer(kBackupDialogTimerTicks);
}

void BackupProgressDialog::OnObjectEvent(const std::string& object) {
  if (object == "b_Save") {
    if (BackupIsRunning()) {
      // The button stops the running backup; the dialog waits for its end.
      stopRequested = true;
    } else {
      // Cleared before the start; a request left from an earlier run would stop the new backup at
      // its first phase 1 call.
      stopRequested = false;
      StartBackupProcess();
    }
    // Needed after a stop as well as a start, since it is OnIdle, driven by the timer, that
    // notices the end and closes the dialog.
    WatchBackup();
  } else if (object == "b_Prefs") {
    platform::Logf(platform::LogLevel::kInfo,
                   "the database properties dialog is not part of this server yet: the backup "
                   "settings are edited in Backup.xml");
  } else if (object == "b_Cancel") {
    Cancel();
  }
}

// Draws what the callbacks left before testing for the end, so the last percentage still reaches
// the thermometer. Cancel is the ordinary way out here and does not mean that the backup was
// stopped.
void BackupProgressDialog::OnIdle() {
  SetText("txt_Message", message);
  SetLong("thermo_Save", thermometer);
  if (BackupIsRunning()) return;
  message.clear();
  SetText("txt_Message", message);
  SetTimer(0);
  EnableButton("b_Cancel", true);
  EnableButton("b_Prefs", true);
  Cancel();
}

// Runs in the backup's process, not the dialog's, and returns true to ask the backup to stop. Only
// phase 1 can do so; the start and every other phase answer false.
bool BackupProgressDialog::ShowProgress(SInt16 phase, SInt64 current, SInt64 total) {
  if (phase == 0) {
    WatchBackup();
    return false;
  }
  if (phase != 1) return false;
  // Read before the yield, so a press made while the other processes run is reported by the next
  // phase 1 call.
  const bool cancel = stopRequested;
  // Multiplied before dividing, as current / total alone would be 0 until the end: 25 of 200 gives
  // 2500 / 200 = 12, rounded down. A total of 0 leaves the last value standing.
  if (total > 0) thermometer = SInt32(current * 100 / total);
  // Lets the dialog's process run, which draws the new value and takes presses.
  shell::YieldProcess();
  return cancel;
}

// ---- BackupRestoreManualDialog ----

BackupRestoreManualDialog::BackupRestoreManualDialog()
    : BackupDialogModel("BackupRestoreManual",
                        {DialogButton("rd_Rename"), DialogButton("rd_Delete", true),
                         DialogField("var_DataFileName"), DialogField("thermo_Restore"),
                         DialogButton("b_cancel"), DialogButton("b_next")},
                        "b_next", "b_cancel") {}

BackupRestoreManualDialog::~BackupRestoreManualDialog() {
  if (BackupModule().manualRestoreDialog == this) BackupModule().manualRestoreDialog = nullptr;
}

void BackupRestoreManualDialog::StartRestore() {
  // Both this and the timer are set before the start, because without a scheduler the whole
  // restore runs inside StartRestoreProcess. RunBackupRestoreManualDialog uses the flag to tell a
  // restore that ended with 0 from a dialog closed before any restore.
  started = true;
  SetTimer(kBackupDialogTimerTicks);
  StartRestoreProcess(RestoreLastBackupProcess);
}

void BackupRestoreManualDialog::OnLoad() {
  SetLong("rd_Rename", 1);
  const BackupModuleState& module = BackupModule();
  // Missing settings count as not automatic, so the dialog then waits for an answer unless there
  // is a rollback target.
  const bool automatic = module.settings && module.settings->AutomaticRestore;
  if (!automatic && BackupRestore().rollbackTarget == 0) return;
  for (const char* name : {"rd_Rename", "rd_Delete", "b_cancel", "b_next"})
    EnableButton(name, false);
  StartRestore();
}

void BackupRestoreManualDialog::OnObjectEvent(const std::string& object) {
  if (object == "rd_Rename" || object == "rd_Delete") {
    // The two buttons exclude each other: pressing either sets both values. The file name can be
    // edited only while renaming is chosen.
    const bool rename = object == "rd_Rename";
    SetLong("rd_Rename", rename ? 1 : 0);
    SetLong("rd_Delete", rename ? 0 : 1);
    EnableButton("var_DataFileName", rename);
  } else if (object == "b_next") {
    // Disabled before the start so that no second restore can be asked for, nor the choice
    // changed, while this one runs.
    for (const char* name : {"rd_Rename", "rd_Delete", "b_cancel", "b_next"})
      EnableButton(name, false);
    StartRestore();
  } else if (object == "b_cancel") {
    result = kRestoreCancelled;
    Cancel();
  }
}

void BackupRestoreManualDialog::OnIdle() {
  SetLong("thermo_Restore", thermometer);
  if (!BackupProcessEnded(BackupModule().restoreProcess)) return;
  SetTimer(0);
  Cancel();
}

// ---- BackupRestoreDialog ----

BackupRestoreDialog::BackupRestoreDialog(std::string archivePath, std::string destinationPath)
    : BackupDialogModel("BackupRestoreP",
                        {DialogField("var_DestinationFolder"), DialogField("thermo_Restore"),
                         DialogButton("b_Choose"), DialogButton("b_ok"), DialogButton("b_Cancel")},
                        "b_ok", "b_Cancel"),
      archive(std::move(archivePath)),
      destination(std::move(destinationPath)) {}

BackupRestoreDialog::~BackupRestoreDialog() {
  if (BackupModule().restoreDialog == this) BackupModule().restoreDialog = nullptr;
}

void BackupRestoreDialog::OnLoad() { SetLongText("var_DestinationFolder", destination); }

void BackupRestoreDialog::OnObjectEvent(const std::string& object) {
  if (object == "b_ok") {
    // Taken from the field before the start, because ManualRestoreProcess reads destination from
    // the dialog and may run at once.
    destination = GetLongText("var_DestinationFolder");
    for (const char* name : {"b_Choose", "b_ok", "b_Cancel"}) EnableButton(name, false);
    SetTimer(kBackupDialogTimerTicks);
    StartRestoreProcess(ManualRestoreProcess);
  } else if (object == "b_Choose") {
    VGetFolderDialogFilter set;
    set.SetPreferenceKey('bkRP');
    set.SetLogName("RESTORE INTO FOLDER");
    NavDialogReply reply;
    // A cancelled or failed choice, or an empty reply, leaves the folder shown before.
    if (RunChooseFolderDialog(&set, &reply) == noErr && !reply.items.empty()) {
      std::string folder = FSRefGetColonPath(reply.items.front());
      // A folder path ends in a colon here: "Disk:Chosen" becomes "Disk:Chosen:", and a path that
      // already ends in one is kept.
      if (!folder.empty() && folder.back() != ':') folder += ':';
      SetLongText("var_DestinationFolder", folder);
    }
  } else if (object == "b_Cancel") {
    result = kRestoreCancelled;
    Cancel();
  }
}

void BackupRestoreDialog::OnIdle() {
  SetLong("thermo_Restore", thermometer);
  if (!BackupProcessEnded(BackupModule().restoreProcess)) return;
  SetTimer(0);
  Cancel();
}

// ---- The two questions of the opening ----

BackupDataDamagedDialog::BackupDataDamagedDialog()
    : BackupDialogModel("BackupDataDamaged",
                        {DialogButton("b_ok", /*destroysData=*/true), DialogButton("b_cancel")},
                        "b_ok", "b_cancel") {}

void BackupDataDamagedDialog::OnObjectEvent(const std::string& object) {
  if (object == "b_ok") Accept();
  if (object == "b_cancel") Cancel();
}

LogIntegrationDialog::LogIntegrationDialog()
    : BackupDialogModel("BackupIntegrat",
                        {DialogField("txt_LogFile"), DialogButton("br_Integrate"),
                         DialogButton("br_NewLog"), DialogButton("b_ok"), DialogButton("b_cancel")},
                        "b_ok", "b_cancel") {}

void LogIntegrationDialog::OnLoad() {
  answer = kLogIntegrationIntegrate;
  SetLong("br_Integrate", 1);
  SetLong("br_NewLog", 0);
}

void LogIntegrationDialog::OnObjectEvent(const std::string& object) {
  if (object == "br_Integrate" || object == "br_NewLog") {
    const bool integrate = object == "br_Integrate";
    SetLong("br_Integrate", integrate ? 1 : 0);
    SetLong("br_NewLog", integrate ? 0 : 1);
  } else if (object == "b_ok") {
    Accept();
  } else if (object == "b_cancel") {
    Cancel();
  }
}

// The buttons are read only on acceptance, so switching between them any number of times leaves
// just the last choice.
void LogIntegrationDialog::OnAccepted() {
  answer = GetLong("br_Integrate") != 0 ? kLogIntegrationIntegrate : kLogIntegrationNewLog;
}

// ---- Runners ----

void RunBackupProgressDialog() {
  BackupProgressDialog dialog;
  BackupModule().progressDialog = &dialog;
  dialog.Run();
}

SInt32 RunBackupRestoreManualDialog() {
  BackupRestoreManualDialog dialog;
  BackupModule().manualRestoreDialog = &dialog;
  dialog.Run();
  // Closed before its restore started, nothing was restored.
  return dialog.started || dialog.result != 0 ? dialog.result : kRestoreCancelled;
}

// On return *destination holds the dialog's folder. After "b_Cancel" it is unchanged, since only
// "b_ok" copies the field into destination.
SInt32 RunManualRestoreDialog(const std::string& archive, std::string* destination) {
  BackupRestoreDialog dialog(archive, *destination);
  BackupModule().restoreDialog = &dialog;
  dialog.Run();
  *destination = dialog.destination;
  return dialog.result;
}

bool RunBackupDataDamagedDialog() {
  BackupDataDamagedDialog dialog;
  dialog.Run();
  return dialog.answer == 1;
}

SInt32 RunLogIntegrationDialog(const std::string& logName) {
  LogIntegrationDialog dialog;
  // Set before Run; OnLoad touches only the answer and the two choices, so the name stays.
  dialog.SetText("txt_LogFile", logName);
  // When Run is not accepted, the answer is passed over, because OnLoad has already preset it to
  // integrating.
  return dialog.Run() ? dialog.answer : SInt32(kLogIntegrationCancel);
}

// ---- Progress ----

bool ShowBackupProgressInDialogs(SInt16 phase, SInt64 current, SInt64 total) {
  BackupProgressDialog* dialog = BackupModule().progressDialog;
  if (dialog == nullptr) return ShowServerBackupProgress(phase, current, total);
  // Only the dialog's path halves the counts here; ShowServerBackupProgress is handed them as they
  // came. Scaling both keeps the percentage.
  HalveBackupCounts(&current, &total);
  return dialog->ShowProgress(phase, current, total);
}

void RestoreDialogProgress(SInt16 phase, UInt32 doneHigh, UInt32 doneLow, UInt32 totalHigh,
                           UInt32 totalLow, UInt8* cancel, void* refCon) {
  BackupModuleState& module = BackupModule();
  BackupDialogModel* dialog = module.manualRestoreDialog;
  // Each restore dialog class has its own thermometer, which the common base pointer cannot reach,
  // so its address is carried beside it.
  SInt32* thermometer =
      module.manualRestoreDialog ? &module.manualRestoreDialog->thermometer : nullptr;
  if (dialog == nullptr && module.restoreDialog != nullptr) {
    dialog = module.restoreDialog;
    thermometer = &module.restoreDialog->thermometer;
  }
  if (dialog == nullptr) {
    RestoreProgressCallback(phase, doneHigh, doneLow, totalHigh, totalLow, cancel, refCon);
    return;
  }
  // Joins the halves into one 64-bit count: a high half of 0 and a low half of 0x80000000 against
  // a total of high 1 and low 0 is 2147483648 of 4294967296, or 50 percent.
  const SInt64 done = SInt64((UInt64(doneHigh) << 32) | doneLow);
  const SInt64 total = SInt64((UInt64(totalHigh) << 32) | totalLow);
  if (phase == 0) dialog->ShowObject("thermo_Restore", true);
  if (phase == 1 && total > 0) *thermometer = SInt32(done * 100 / total);
  if (phase == 2) dialog->ShowObject("thermo_Restore", false);
  // Gives the dialog's process a chance to draw. With a dialog open *cancel is left untouched, as
  // its buttons are disabled during the restore.
  shell::YieldIfSliceExpired();
}
