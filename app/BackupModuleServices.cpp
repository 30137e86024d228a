#include "app/BackupModuleServices.h"

#include "app/MethodRunner.h"
#include "app/OpeningSteps.h"
#include "backup/engine/BackupEngine.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupRequests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/structure/DatabaseCreation.h"
#include "language/core/LangValue.h"
#include "platform/Responder.h"
#include "server/clients/BackupSeam.h"

namespace app {

namespace {

// Whether InstallBackupModule ran (and RemoveBackupModule did not since).
bool gModuleInstalled = false;
void (*gCreationEndBefore)(bool) = nullptr;

// The settings and the journal of the database just opened or created.
void TakeBackupModule() {
  IgnoreError(InitBackupModule(true), "a missing or damaged Backup.xml gives the defaults");
  OpenBackupJournal();
  ClearInterruptedBackup();
}

void BackupAfterCreation(bool databaseOpen) {
  if (gCreationEndBefore != nullptr) gCreationEndBefore(databaseOpen);
  if (databaseOpen) TakeBackupModule();
}

// The open-database dialog's log-file mode, until that dialog exists: one
// question, answered 2 (open a log file) or 3 (create one); nobody at the
// console cancels it.
bool AskLogFileMode() {
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.source = "Open database: log file";
  question.texts = {"Choose the database's log file, or create a new one.", "Cancel", "Open...",
                    "New..."};
  question.defaultItem = 1;
  question.cancelItem = 1;
  const platform::Answer answer = platform::Ask(question);
  return answer.result == noErr && (answer.item == 2 || answer.item == 3);
}

// Database methods 9 and 10 (before and after a backup): one longint
// parameter, a longint result; a database without the method answers 0.
SInt32 RunBackupDatabaseMethod(SInt16 kind, const SInt32* parameter) {
  _q7MethodRunner runner;
  if (!runner.SetMethod(kind) || runner.methodId == 0) return 0;
  _q7ChampVarArray params(parameter != nullptr ? 2 : 1);
  params.SetSlotType(0, kLongintType);
  if (parameter != nullptr) params.SetSlotLong(1, *parameter);
  runner.Run(&params);
  return params.GetSlotLong(0);
}

}  // namespace

void ArmBackupSchedulerOfModule() {
  if (gModuleInstalled) ArmBackupScheduler();
}

void InstallBackupModule() {
  BackupEngineHooks().runDatabaseMethod = RunBackupDatabaseMethod;
  // A Backup.xml made with its defaults at creation comes with a log file.
  BackupHooks().openLogFile = [] {
    IgnoreError(OpenLogFile(true, false), "the log layer logs why a log file cannot be made");
  };
  RegisterBackupCommands();
  InstallBackupRequestSeam();
  BackupRequestServices().openDatabaseLogFileMode = AskLogFileMode;
  FlushHooks().backupStartRule = BackupStartRule;
  gModuleInstalled = true;
  SetOpeningStep(OpeningStep::kTakeBackupModule, [] {
    TakeBackupModule();
    return OSErr(noErr);
  });
  void (*&created)(bool) = CreationHooks().endOfCallServices;
  if (created != BackupAfterCreation) {
    gCreationEndBefore = created;
    created = BackupAfterCreation;
  }
}

void RemoveBackupModule() {
  server::Backup() = server::BackupHooks{};
  BackupEngineHooks().runDatabaseMethod = nullptr;
  BackupHooks().openLogFile = nullptr;
  BackupRequestServices() = BackupRequestHooks{};
  FlushHooks().backupStartRule = nullptr;
  gModuleInstalled = false;
  SetOpeningStep(OpeningStep::kTakeBackupModule, nullptr);
  if (CreationHooks().endOfCallServices == BackupAfterCreation)
    CreationHooks().endOfCallServices = gCreationEndBefore;
  gCreationEndBefore = nullptr;
}

}  // namespace app
