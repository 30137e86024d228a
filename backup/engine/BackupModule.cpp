#include "backup/engine/BackupModule.h"

#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/BackupScheduler.h"
#include "shell/ProcessControl.h"

BackupModuleState::BackupModuleState() = default;
BackupModuleState::~BackupModuleState() = default;

BackupModuleState& BackupModule() {
  static BackupModuleState state;
  return state;
}

BackupModuleSlots& BackupSlots() {
  static BackupModuleSlots slots;
  return slots;
}

bool ShowBackupProgress(SInt16 phase, SInt64 current, SInt64 total) {
  if (BackupSlots().showProgress != nullptr)
    return BackupSlots().showProgress(phase, current, total);
  shell::YieldProcess();
  return false;
}

OSErr InitBackupModule(bool) { return noErr; }
OSErr LoadBackupSettingsFrom(const FSRef&) { return noErr; }
void EnsureBackupModuleObjects() {}
void OpenBackupJournal() {}
void DisposeBackupModule() {}
std::string GetBackupResultText(SInt16) { return {}; }
SInt16 StartBackupProcess() { return 0; }
SInt16 StartBackupDialogProcess() { return 0; }
