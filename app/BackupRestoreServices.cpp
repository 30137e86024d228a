/*
 * Connects backup and restore to the opening of a database by filling hook tables with the
 * functions defined here. InstallBackupRestore puts them in place and RemoveBackupRestore takes
 * them out again. At an opening, PendingRestoreFromSettings decides whether a restore comes first,
 * IntegratePendingRestore runs it, and the log hooks then decide on and record the integration of
 * the log. A rollback travels through the shared BackupRestore() state: TakeDatabaseToReopen takes
 * its paths, the choice services read its files and target, and IntegrateWithoutAsking uses the
 * target up.
 */
#include "app/BackupRestoreServices.h"

#include <string>
#include <vector>

#include "backup/dialogs/BackupDialogs.h"
#include "backup/dialogs/BackupProgressDisplay.h"
#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupRestore.h"
#include "backup/engine/BackupScheduler.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/structure/DataFileChoice.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/PreferenceStreams.h"
#include "platform/Log.h"

namespace app {
namespace {

// Whether InstallBackupRestore ran (and RemoveBackupRestore did not since).
bool gRestoreInstalled = false;

// Set by IntegrationStarting and read by IntegrationEnded, which gives the journal both ends of
// the integration.
BackupMoment gIntegrationStart;

// The settings the opening decides by: the Backup.xml the structure names,
// else fresh ones that restore nothing and ask before integrating.
const BackupSettings& OpeningBackupSettings() {
  std::string path;
  GetBackupSettingsPath(&path);
  FSRef file;
  // The tests run in this order because each needs the one before; the first to fail leads to the
  // fresh settings below.
  if (!path.empty() && FSMakeRefFromColonPath(path, &file) == noErr && FSRefExists(file) == noErr &&
      LoadBackupSettingsFrom(file) == noErr)
    return *BackupModule().settings;
  // The module's objects must exist before settings is dereferenced. The three fields are then
  // overwritten in the module's own settings object, not in a copy.
  EnsureBackupModuleObjects();
  BackupSettings& fresh = *BackupModule().settings;
  fresh.CurrentBackupSet = 0;
  fresh.AutomaticRestore = false;
  fresh.AutomaticLogIntegration = false;
  return fresh;
}

// Set once a restore at opening put the backup in place: the opening that
// starts again on the restored file does not restore it a second time
// (whatever state its copy was taken in), it repairs it as any other.
bool gRestoredAtOpening = false;

// Reading the flag also clears it, so a restore suppresses the question for one call only.
// Otherwise set number 0 means there is nothing to restore; with CurrentBackupSet 1,
// AutomaticRestore true gives kPendingRestoreUnasked and false gives kPendingRestoreToConfirm.
PendingRestore PendingRestoreFromSettings() {
  if (gRestoredAtOpening) {
    gRestoredAtOpening = false;
    return kNoPendingRestore;
  }
  const BackupSettings& s = OpeningBackupSettings();
  if (s.CurrentBackupSet == 0) return kNoPendingRestore;
  return s.AutomaticRestore ? kPendingRestoreUnasked : kPendingRestoreToConfirm;
}

// Only a result of 0 from RunRestoreAtOpening counts as restored. Any other result leaves the flag
// false, so the next call of PendingRestoreFromSettings goes by the settings again.
bool IntegratePendingRestore() {
  OpenBackupJournal();
  gRestoredAtOpening = RunRestoreAtOpening() == 0;
  return gRestoredAtOpening;
}

std::optional<FSRef> RefOfPath(const std::string& path) {
  FSRef ref;
  if (path.empty() || FSMakeRefFromColonPath(path, &ref) != noErr) return std::nullopt;
  return ref;
}

// Keeps the order of rollbackFiles. A path that gives no ref is left out, so the result can be
// shorter than the list.
std::vector<FSRef> RolledBackFiles() {
  std::vector<FSRef> files;
  for (const std::string& path : BackupRestore().rollbackFiles)
    if (std::optional<FSRef> ref = RefOfPath(path)) files.push_back(*ref);
  return files;
}

// With a rollbackTarget of 57, the first call sets *last to 57 and returns true; the next sets it
// to 0 and returns what AutomaticLogIntegration says.
bool IntegrateWithoutAsking(UInt64* last) {
  OpenBackupJournal();
  const BackupSettings& s = OpeningBackupSettings();
  BackupRestoreState& restore = BackupRestore();
  *last = 0;
  // A rollback replays its cut log up to its target without asking, once.
  if (restore.rollbackTarget != 0) {
    *last = restore.rollbackTarget;
    // Both are cleared together: from here on the restoreIdentifier and restoredFiles services
    // answer 0 and an empty list, so the same rollback is not offered again.
    restore.rollbackTarget = 0;
    restore.rollbackFiles.clear();
    return true;
  }
  return s.AutomaticLogIntegration;
}

void IntegrationStarting() {
  ++BackupModule().logIntegrationCounter;
  DisarmBackupScheduler();
  gIntegrationStart = CurrentBackupMoment();
}

void IntegrationEnded(OSErr result, bool automatic, const FSRef& log) {
  BackupModuleState& module = BackupModule();
  // Undoes the increment of IntegrationStarting, ahead of the early returns so that a failed
  // integration is balanced too.
  --module.logIntegrationCounter;
  if (result != noErr) {
    ShowBackupAlert(118, log.posixPath + " (" + std::to_string(result) + ")");
    return;
  }
  // Reached only on success: a failure leaves the last restore date and time as they were. They
  // are recorded even when there is no journal to write to.
  const BackupMoment end = CurrentBackupMoment();
  module.lastRestoreDate = end.date;
  module.lastRestoreTime = end.time;
  if (!module.journal) return;
  const std::string path = FSRefGetColonPath(log);
  IgnoreError(
      OSErr(automatic ? module.journal->JournalAutomaticLogIntegration(path, gIntegrationStart, end)
                      : module.journal->JournalManualLogIntegration(path, gIntegrationStart, end)),
      "the journal reports its own failure; the integration is done");
}

void NewLogInsteadOfIntegration() {
  if (BackupModule().journal)
    IgnoreError(OSErr(BackupModule().journal->JournalNewLogFile(CurrentBackupMoment())),
                "the journal reports its own failure; the new log is made");
}

// The outcome of RestoreFromBackup, kept for the caller of RestoreGivenAsDataFile.
// RemoveBackupRestore does not reset it.
RestoreInsteadOfOpening gRestoreGivenAsDataFile;

void RestoreFromBackup(const FSRef& archive) {
  std::string folder;
  gRestoreGivenAsDataFile.ran = true;
  gRestoreGivenAsDataFile.archive = archive.posixPath;
  gRestoreGivenAsDataFile.status = ChooseRestoreFromArchive(FSRefGetColonPath(archive), &folder);
  // Emptied first so that no folder of an earlier call remains; it is filled only if the restore
  // named a folder whose colon path converts to a ref.
  gRestoreGivenAsDataFile.folder.clear();
  if (FSRef restored; !folder.empty() && FSMakeRefFromColonPath(folder, &restored) == noErr)
    gRestoreGivenAsDataFile.folder = restored.posixPath;
}

}  // namespace

// The database a rollback asked to open again, with its data file named so
// that the opening puts the rollback's files in place first.
std::optional<FSRef> TakeDatabaseToReopen(bool* create) {
  if (!gRestoreInstalled) return std::nullopt;
  BackupRestoreState& restore = BackupRestore();
  const std::optional<FSRef> structure = RefOfPath(restore.reopenStructurePath);
  const std::optional<FSRef> data = RefOfPath(restore.reopenDataPath);
  // Both paths are cleared before they are checked, so a request is taken once even when one of
  // them is unusable. In that case *create and namedDataFile stay untouched.
  restore.reopenStructurePath.clear();
  restore.reopenDataPath.clear();
  if (!structure || !data) return std::nullopt;
  *create = false;
  DataFileChoiceServices().namedDataFile = *data;
  return structure;
}

void ClearRestoreDateTime() {
  if (!gRestoreInstalled) return;
  BackupModule().lastRestoreDate = DateRecord{};
  BackupModule().lastRestoreTime = 0;
}

const RestoreInsteadOfOpening& RestoreGivenAsDataFile() { return gRestoreGivenAsDataFile; }

void InstallBackupRestore() {
  // The module's dialogs: their questions go to the Responder, and the
  // daemon's answers are their defaults. Progress goes to the open dialog,
  // else to the server window's area or the restoring process's indicator.
  BackupSlots().showProgress = ShowBackupProgressInDialogs;
  BackupSlots().runProgressDialog = RunBackupProgressDialog;
  RestoreHooks().progress = RestoreDialogProgress;
  RestoreHooks().restoreAtOpening = RunBackupRestoreManualDialog;
  RestoreHooks().manualRestore = RunManualRestoreDialog;
  OpeningHooks().pendingRestore = PendingRestoreFromSettings;
  OpeningHooks().integratePendingRestore = IntegratePendingRestore;
  ChoiceServices& choice = DataFileChoiceServices();
  // This and the other lambdas read the rollback state when they are called, so a rollback
  // requested after installation is seen.
  choice.restoreIdentifier = [] { return SInt64(BackupRestore().rollbackTarget); };
  choice.restoredFiles = RolledBackFiles;
  choice.currentLogFile = [] { return RefOfPath(BackupRestore().rollbackLogPath); };
  choice.noteRollback = [](const FSRef& file, const std::string& suffix) {
    platform::Logf(platform::LogLevel::kInfo,
                   "rollback: %s is kept with \"%s\" added to its name and its restored copy "
                   "takes its place",
                   file.posixPath.c_str(), suffix.c_str());
  };
  choice.restoreFromBackup = RestoreFromBackup;
  // TakeDatabaseToReopen and ClearRestoreDateTime do nothing until this is set.
  gRestoreInstalled = true;
  LogOpeningHooks& log = LogOpeningAnswers();
  log.integrateWithoutAsking = IntegrateWithoutAsking;
  log.integrationStarting = IntegrationStarting;
  log.integrationEnded = IntegrationEnded;
  log.newLogInsteadOfIntegration = NewLogInsteadOfIntegration;
  log.askIntegration = [](const FSRef& file) {
    return RunLogIntegrationDialog(FSRefGetName(file));
  };
}

void RemoveBackupRestore() {
  // A slot is emptied only if it still holds the function installed here; a handler that someone
  // else put there since stays.
  if (BackupSlots().showProgress == ShowBackupProgressInDialogs)
    BackupSlots().showProgress = nullptr;
  if (BackupSlots().runProgressDialog == RunBackupProgressDialog)
    BackupSlots().runProgressDialog = nullptr;
  RestoreHooks() = BackupRestoreHooks{};
  // These two get functions with a neutral answer instead of null: nothing is pending, and nothing
  // was restored.
  OpeningHooks().pendingRestore = [] { return kNoPendingRestore; };
  OpeningHooks().integratePendingRestore = [] { return false; };
  ChoiceServices& choice = DataFileChoiceServices();
  // A default-constructed ChoiceServices supplies the original answers. They are copied field by
  // field because assigning the whole object would also overwrite namedDataFile, which
  // TakeDatabaseToReopen may have set.
  const ChoiceServices defaults;
  choice.restoreIdentifier = defaults.restoreIdentifier;
  choice.restoredFiles = defaults.restoredFiles;
  choice.currentLogFile = defaults.currentLogFile;
  choice.noteRollback = defaults.noteRollback;
  choice.restoreFromBackup = nullptr;
  gRestoreInstalled = false;
  LogOpeningHooks& log = LogOpeningAnswers();
  log.integrateWithoutAsking = nullptr;
  log.integrationStarting = nullptr;
  log.integrationEnded = nullptr;
  log.newLogInsteadOfIntegration = nullptr;
  log.askIntegration = nullptr;
}

}  // namespace app
