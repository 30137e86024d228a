/*
 * Holds one state object for the open data file and runs backups in a cooperative process of their
 * own. EnsureBackupModuleObjects ties the settings, prefs file and scheduler to the data file's
 * folder and name, and runs before settings are loaded. StartBackupProcess records the process
 * number; BackupProcessBody then asks the code runner, tries the backup through the runBackup
 * hook, keeps the final result in lastResult and clears the number. The scheduler wrappers look
 * the scheduler up in the state at each call, so they turn into no-ops once the module is
 * disposed.
 */
#include "backup/engine/BackupModule.h"

#include <algorithm>
#include <cstring>

#include "backup/engine/BackupEngine.h"
#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/BackupScheduler.h"
#include "engine/data/DataFile.h"
#include "engine/structure/StructureDataPairing.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "platform/Clock.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

// Both are defined here because the state's unique_ptr members point to classes the header only
// declares; destroying them needs the full types included above.
BackupModuleState::BackupModuleState() = default;
BackupModuleState::~BackupModuleState() = default;

namespace {
std::unique_ptr<BackupModuleState>& ModuleStateHolder() {
  // Created on first use. The state sits behind a pointer so that a reset can swap in a whole new
  // one.
  static std::unique_ptr<BackupModuleState> state = std::make_unique<BackupModuleState>();
  return state;
}
}  // namespace

BackupModuleState& BackupModule() { return *ModuleStateHolder(); }

SInt16 RunEngineBackup() {
  // The outcome is passed through lastResult, not through a return value.
  RunBackup();
  return BackupModule().lastResult;
}

void ResetBackupModuleForTests() {
  // The old state is destroyed here, so references taken earlier from BackupModule() dangle. The
  // slots and hooks below are assigned in place, and references to them stay valid.
  ModuleStateHolder() = std::make_unique<BackupModuleState>();
  BackupSlots() = BackupModuleSlots{};
  BackupHooks() = BackupModuleHooks{};
}

BackupModuleSlots& BackupSlots() {
  static BackupModuleSlots slots;
  return slots;
}

BackupModuleHooks& BackupHooks() {
  static BackupModuleHooks hooks;
  return hooks;
}

bool ShowBackupProgress(SInt16 phase, SInt64 current, SInt64 total) {
  BackupModuleState& module = BackupModule();
  if (phase == 0) module.progressPercent = 0;
  // Multiplying before dividing keeps the integer percentage: 50 of 200 gives 25, where 50 / 200
  // alone would give 0. A total of zero leaves the last figure standing and avoids a division by
  // zero.
  if (phase == 1 && total > 0) module.progressPercent = SInt32(current * 100 / total);
  if (BackupSlots().showProgress != nullptr)
    return BackupSlots().showProgress(phase, current, total);
  // Processes are cooperative: without this yield a long backup would keep the others from
  // running.
  shell::YieldProcess();
  return false;
}

// ---- Objects of the open data file ----

namespace {

// The open data file's folder and name, or none.
std::optional<BackupDataFileIdentity> LoadedDataFileIdentity() {
  const DataFileState& data = DataFile();
  if (!data.open || data.segments.empty()) return std::nullopt;
  // The first segment stands for the whole data file, however many segments it has.
  const std::string path = FSRefGetColonPath(data.segments.front().file);
  const size_t colon = path.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  // The colon stays with the folder: "Disk:Data:Base.Q7D" becomes "Disk:Data:" and "Base.Q7D", so
  // joining the two gives the full path again.
  return BackupDataFileIdentity{path.substr(0, colon + 1), path.substr(colon + 1)};
}

// The byte that says whether a missing Backup.xml is created with the weekly
// defaults.
UInt8 CreateDefaultsFromPreferences() {
  UInt8 flag = 0;
  // Any read error counts as no, whatever the call left in the flag.
  if (ReadPreferencesFileResource('bprf', 130, &flag, 1) != noErr) flag = 0;
  return flag;
}

}  // namespace

namespace {

// Where the settings of the open data file belong.
BackupPrefsPlace OpenDataFilePlace(const BackupDataFileIdentity& identity) {
  BackupPrefsPlace place;
  const std::string structure = OpenStructurePath();
  const size_t colon = structure.rfind(':');
  // The settings go with the structure file's folder, which can differ from the data file's. A
  // structure path without a colon, such as an empty one, falls back to the data file's folder.
  place.databaseFolder =
      colon == std::string::npos ? identity.folder : structure.substr(0, colon + 1);
  place.dataFilePath = identity.folder + identity.name;
  FSRef file;
  FSCatalogInfo info;
  // If either call fails, the creation date and time keep their initial values and the place is
  // still returned.
  if (FSMakeRefFromColonPath(place.dataFilePath, &file) == noErr &&
      FSGetCatalogInfo(file, &info) == noErr) {
    DateTimeRec when{};
    SecondsToDate(UInt32(info.createDate), &when);
    place.dataFileCreationDate = DateRecord{when.day, when.month, when.year};
    // Seconds since midnight: 10:30:05 gives 36000 + 1800 + 5 = 37805.
    place.dataFileCreationTime = SInt32(when.hour) * 3600 + when.minute * 60 + when.second;
  }
  return place;
}

}  // namespace

void EnsureBackupModuleObjects() {
  BackupModuleState& module = BackupModule();
  const std::optional<BackupDataFileIdentity> identity = LoadedDataFileIdentity();
  // Two absent identities compare equal, so with no data file open the objects are also kept from
  // call to call. A change of folder or name alone forces a rebuild, which drops the loaded
  // settings.
  if (module.settings && module.prefsFile && module.scheduler && module.dataFile == identity)
    return;
  // The prefs file holds raw pointers to the settings and the scheduler, so it goes before them
  // and is built again after them.
  module.prefsFile.reset();
  module.scheduler.reset();
  module.settings = std::make_unique<BackupSettings>();
  module.scheduler = std::make_unique<BackupScheduler>();
  module.prefsFile = std::make_unique<BackupPrefsFile>(
      module.settings.get(), module.scheduler.get(),
      identity ? OpenDataFilePlace(*identity) : BackupPrefsPlace{});
  module.prefsFile->openLogFile = BackupHooks().openLogFile;
  module.dataFile = identity;
  // The remembered date belongs to the former file; cleared, the next look counts as a first one.
  module.watchedPrefsDate.reset();
}

OSErr InitBackupModule(bool askCreateDefaults) {
  EnsureBackupModuleObjects();
  BackupModuleState& module = BackupModule();
  // A leftover number would make StartBackupProcess return it and start nothing.
  module.backupProcess = 0;
  const bool create = askCreateDefaults && CreateDefaultsFromPreferences() != 0;
  return OSErr(module.prefsFile->LoadBackupPrefs(create));
}

OSErr LoadBackupSettingsFrom(const FSRef& file) {
  EnsureBackupModuleObjects();
  return OSErr(BackupModule().prefsFile->ReadBackupPrefs(FSRefGetColonPath(file)));
}

void OpenBackupJournal() {
  BackupModuleState& module = BackupModule();
  // Dropped before the early returns, so that a missing data file or name leaves no journal rather
  // than the previous one.
  module.journal.reset();
  const std::optional<BackupDataFileIdentity> identity = LoadedDataFileIdentity();
  if (!identity) return;
  const std::string name = shell::ApplicationStringText(kBackupStrings, kBackupJournalNameItem);
  if (name.empty()) return;
  module.journal = std::make_unique<BackupJournal>(identity->folder + name);
}

void DisposeBackupModule() {
  BackupModuleState& module = BackupModule();
  // First, because it points into the settings and the scheduler. Process numbers, the last
  // result, slots and hooks are left as they are.
  module.prefsFile.reset();
  module.settings.reset();
  module.journal.reset();
  module.scheduler.reset();
  module.progressDialog = nullptr;
  module.dataFile.reset();
  module.watchedPrefsDate.reset();
}

// ---- Results ----

std::string GetBackupResultText(SInt16 result) {
  // Codes 1404 to 1413 map in order to items 102 to 111: 1409 is 5 past the first and gives item
  // 107. Item 0 means the code has no text.
  SInt16 item = 0;
  if (result == kBackupDone)
    item = 112;
  else if (result == kBackupAbandoned)
    item = 127;
  else if (result >= kBackupInTransaction && result <= kBackupLogArchiveCheckError)
    item = SInt16(102 + (result - kBackupInTransaction));
  if (item == 0) return {};
  return shell::ApplicationStringText(kBackupStrings, item);
}

// ---- The scheduler of the loaded settings ----

namespace {
BackupScheduler* Scheduler() { return BackupModule().scheduler.get(); }
}  // namespace

void ArmBackupScheduler() {
  if (BackupScheduler* s = Scheduler()) s->ArmBackupScheduler();
}
void DisarmBackupScheduler() {
  if (BackupScheduler* s = Scheduler()) s->DisarmBackupScheduler();
}
bool IsBackupSchedulerArmed() {
  return Scheduler() != nullptr && Scheduler()->IsBackupSchedulerArmed();
}
void SetBackupRequested(bool requested) {
  if (BackupScheduler* s = Scheduler()) s->SetBackupRequested(requested);
}
bool IsBackupRequested() { return Scheduler() != nullptr && Scheduler()->IsBackupRequested(); }
bool IsBackupDue() {
  BackupModuleState& module = BackupModule();
  return module.scheduler && module.settings && module.scheduler->IsBackupDue(*module.settings);
}
void CountMissedBackup() {
  if (BackupScheduler* s = Scheduler()) s->CountMissedBackup();
}
void ResetMissedBackups() {
  if (BackupScheduler* s = Scheduler()) s->ResetMissedBackups();
}
bool GetNextBackupTime(DateRecord* date, SInt32* time) {
  BackupModuleState& module = BackupModule();
  if (!module.scheduler || !module.settings) return false;
  module.scheduler->GetNextBackupTime(*module.settings, date, time, false);
  return true;
}

// ---- Processes ----

bool BackupProcessEnded(SInt16 number) {
  // The state stores 0 for no process, so 0 counts as ended without asking the process table.
  if (number == 0) return true;
  const SInt16 state = shell::GetProcessState(number);
  return state == shell::kProcessEnded || state == shell::kProcessNoSuch;
}

namespace {

// Calls the native code module's entry, when one is installed, with a
// process event; answers its status word.
SInt16 CallCodeRunner(SInt16 event) {
  auto runner = LangHooks().codeRunner;
  if (!runner) return 0;
  // Cleared before the call, so a runner that sets nothing answers 0 and does not inherit an
  // earlier status.
  language::CompiledResultCode() = 0;
  language::CompiledSelector() = event;
  runner(language::HostInterface());
  return language::CompiledResultCode();
}

constexpr SInt16 kCodeRunnerProcessStart = 11;
constexpr SInt16 kCodeRunnerProcessEnd = 12;

SInt16 RunOneBackup() { return BackupHooks().runBackup(); }

bool ProgramQuitting() {
  const shell::ApplicationGlobals& app = shell::AppGlobals();
  return app.quitting != 0 || app.quitRequested != 0;
}

void JournalSchedulerChange(bool started) {
  BackupJournal* journal = BackupModule().journal.get();
  if (journal == nullptr) return;
  // The journal's failures never stop a backup.
  if (started)
    (void)journal->JournalSchedulerStarted();
  else
    (void)journal->JournalSchedulerStopped();
}

// Tries and retries a backup as the settings say; answers the final result.
SInt16 RunBackupWithRetries(bool scheduled) {
  BackupModuleState& module = BackupModule();
  // Counts tries, not retries: with 3, the failures take it to 2, 1 and 0, and the third one
  // abandons.
  SInt32 triesLeft = module.settings ? module.settings->RetryCountBeforeAbort : 1;
  SInt16 result = kBackupNotDone;
  for (;;) {
    result = RunOneBackup();
    // An unscheduled backup gets a single try and returns its own code. Past this line the
    // settings are needed; scheduled comes from IsBackupDue, which is false without them.
    if (result == kBackupDone || !scheduled) break;
    // The server window's progress area: the backup ended.
    (void)ShowBackupProgress(2, 0, 0);
    const BackupSettings& settings = *module.settings;
    // The order of the tests matters: a cancel stops before the decrement and uses up no try. This
    // check also precedes the next-date one, so a count of 1 abandons at the first failure even
    // when the next date is chosen.
    if (settings.AbortIfBackupFail && result != kBackupCancelled && --triesLeft <= 0) {
      result = kBackupAbandoned;
      DisarmBackupScheduler();
      JournalSchedulerChange(false);
      break;
    }
    // The scheduler stays armed here and the failure's own code is returned, with one missed
    // backup counted.
    if (settings.TryBackupAtTheNextScheduledDate || result == kBackupCancelled) {
      CountMissedBackup();
      break;
    }
    // The setting is in seconds and the delay in ticks: 60 becomes 3600. The process gives up
    // control at the yield that follows.
    shell::DelayProcess(shell::GetCurrentProcessNumber(), settings.TryToBackupAfter * 60);
    shell::YieldProcess();
    // Checked after the wait; the last failure's code is then the final result, and no missed
    // backup is counted.
    if (ProgramQuitting()) break;
  }
  return result;
}

// Yields three times, as every process of the module does before its work.
void FirstYields() {
  for (int i = 0; i < 3; ++i) shell::YieldProcess();
}

// Starts a process of the module; its number, 0 when it could not start or
// its context ended at once.
SInt16 StartModuleProcess(void (*body)(), const char* name) {
  Str255 pascalName = {0};
  // A Pascal string keeps its length in the first byte, hence the limit of 255: "BackupProcess" is
  // stored as 13 and its 13 letters.
  const size_t length = std::min<size_t>(std::strlen(name), 255);
  pascalName[0] = UInt8(length);
  std::memcpy(pascalName + 1, name, length);
  const SInt16 slot = shell::StartProcess(body, kBackupProcessSlice, kBackupProcessStack,
                                          pascalName, 0, kBackupProcessKind);
  // StartProcess answers a slot in the context table, not a process number, so the number is read
  // from the context.
  const shell::taskuser* context = slot != 0 ? shell::GetContextAt(slot) : nullptr;
  if (context == nullptr || context->ended) return 0;
  return context->processNumber;
}

}  // namespace

void BackupProcessBody() {
  BackupModuleState& module = BackupModule();
  // Taken before the starter is released, so what the starter changes afterwards cannot turn a
  // scheduled run into an unscheduled one.
  const bool scheduled = IsBackupDue();
  // The starter waits until this point.
  shell::ClearWaitForStart();
  FirstYields();
  // A refusal skips the run, the end event and the end tick, and lastResult keeps its earlier
  // value.
  const bool skip = CallCodeRunner(kCodeRunnerProcessStart) == -1;
  if (!skip) {
    const SInt16 result = RunBackupWithRetries(scheduled);
    module.lastResult = result;
    // Without a scheduler IsBackupSchedulerArmed also answers false, so the null test keeps the
    // journal from recording a start that did not happen.
    if (result == kBackupDone && Scheduler() != nullptr && !IsBackupSchedulerArmed()) {
      ArmBackupScheduler();
      JournalSchedulerChange(true);
    }
    (void)CallCodeRunner(kCodeRunnerProcessEnd);
    module.lastBackupEndTick = TickCount();
  }
  // Cleared on the refused path too; while it is non-zero, StartBackupProcess starts nothing.
  module.backupProcess = 0;
}

void BackupDialogProcess() {
  shell::ClearWaitForStart();
  FirstYields();
  if (BackupSlots().runProgressDialog != nullptr) BackupSlots().runProgressDialog();
  BackupModule().restoreProcess = 0;
}

SInt16 StartBackupProcess() {
  BackupModuleState& module = BackupModule();
  if (module.backupProcess != 0) return module.backupProcess;
  module.backupProcess = StartModuleProcess(&BackupProcessBody, "BackupProcess");
  return module.backupProcess;
}

SInt16 StartBackupDialogProcess() {
  BackupModuleState& module = BackupModule();
  module.restoreProcess = StartModuleProcess(&BackupDialogProcess, "BackupDialProcess");
  return module.restoreProcess;
}
