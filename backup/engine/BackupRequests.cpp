#include "backup/engine/BackupRequests.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "backup/engine/BackupArchiveNames.h"
#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/BackupScheduler.h"
#include "backup/engine/BackupSettingsRecord.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/txn/Transactions.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VUniString.h"
#include "framework/system/VStream.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Files.h"
#include "plugins/host/ProcessServices.h"
#include "server/clients/BackupSeam.h"
#include "server/clients/ClientServerState.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

using namespace language;

BackupRequestHooks& BackupRequestServices() {
  static BackupRequestHooks hooks;
  return hooks;
}

namespace {

// Ticks between two looks of a waiting command at the backup process.
constexpr SInt32 kBackupCommandWaitTicks = 30;

void WakeFlushProcess() {
  if (FlushHooks().wakeFlushProcess != nullptr) {
    FlushHooks().wakeFlushProcess();
  } else if (const SInt16 flush = shell::AppGlobals().cacheFlushSlot; flush != 0) {
    shell::DelayProcess(flush, 0);
  }
}

bool ProcessesSuspended() { return plugins::DatabaseFrozen(); }

void StorePascal(Str255 out, const std::string& text) {
  const size_t length = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(length);
  std::memcpy(out + 1, text.data(), length);
}

// The variable of parameter i, or none.
bool VariableOf(CommandArgs& args, SInt16 i, VariableRef* ref) {
  CommandParam* param = GetArgumentVariable(args, i);
  if (param == nullptr) return false;
  *ref = MakeVariableRef(*param);
  return true;
}

// Writes a date and a time into parameters 2 and 3.
void SetDateAndTime(CommandArgs& args, const DateRecord& date, SInt32 time) {
  VariableRef ref;
  if (VariableOf(args, 2, &ref)) SetVariableRefDate(&ref, date.day, date.month, date.year);
  if (VariableOf(args, 3, &ref)) SetVariableRefTime(&ref, time);
}

// Writes a number and a text into parameters 2 and 3.
void SetNumberAndText(CommandArgs& args, SInt32 number, const std::string& text) {
  VariableRef ref;
  if (VariableOf(args, 2, &ref)) SetVariableRefNumber(&ref, number);
  Str255 pascal;
  StorePascal(pascal, text);
  if (VariableOf(args, 3, &ref)) SetVariableRefText(&ref, pascal);
}

// The selector of 888 and 889; false when the call is not theirs (another
// number of parameters).
bool InformationSelector(CommandArgs& args, SInt32* selector) {
  if (args.count != 3) return false;
  *selector = -1;
  return GetOptionalLongArgument(args, 1, selector);
}

}  // namespace

void RunBackupCommand() {
  BackupModuleState& module = BackupModule();
  ProcessOKValue() = 0;
  if (InTransaction()) {
    module.lastResult = kBackupInTransaction;
  } else {
    if (module.backupProcess != 0 && !BackupProcessEnded(module.backupProcess)) {
      // A backup sleeping between tries goes on at once.
      shell::DelayProcess(module.backupProcess, 0);
      shell::YieldProcess();
      module.lastResult = kBackupNotDone;
    } else if (!module.scheduler) {
      // No database, so nobody would ever start the backup.
      module.lastResult = kBackupNotDone;
    } else {
      SetBackupRequested(true);
      WakeFlushProcess();
      // The flush process takes the request and starts the backup process
      // in one step: a request gone with no process means it did not start.
      while (module.backupProcess == 0 && IsBackupRequested()) shell::YieldProcess();
      while (module.backupProcess != 0) {
        shell::DelayProcess(shell::GetCurrentProcessNumber(), kBackupCommandWaitTicks);
        shell::YieldProcess();
      }
    }
    ProcessOKValue() = module.lastResult == kBackupDone ? 1 : 0;
  }
  SetOKVariable();
}

void BackupCommand887(CommandArgs*, const CommandConstants&) { RunBackupCommand(); }

void Command888(CommandArgs* args, const CommandConstants&) {
  SInt32 selector = -1;
  if (!InformationSelector(*args, &selector)) return;
  const BackupModuleState& module = BackupModule();
  switch (selector) {
    case 0:
      if (module.settings && module.settings->CurrentBackupSet != 0)
        SetDateAndTime(*args, module.settings->LastBackupDate, module.settings->LastBackupTime);
      else
        SetDateAndTime(*args, DateRecord{}, 0);
      break;
    case 2:
      SetNumberAndText(*args, module.lastResult, GetBackupResultText(module.lastResult));
      break;
    case 4: {
      DateRecord date;
      SInt32 time = 0;
      if (GetNextBackupTime(&date, &time)) SetDateAndTime(*args, date, time);
      break;
    }
    default: break;
  }
}

void Command889(CommandArgs* args, const CommandConstants&) {
  SInt32 selector = -1;
  if (!InformationSelector(*args, &selector)) return;
  const BackupModuleState& module = BackupModule();
  if (selector == 0)
    SetDateAndTime(*args, module.lastRestoreDate, module.lastRestoreTime);
  else if (selector == 2)
    SetNumberAndText(*args, 0, std::string());
}

void Command918(CommandArgs* args, const CommandConstants&) {
  const bool chosen = BackupRequestServices().openDatabaseLogFileMode != nullptr &&
                      BackupRequestServices().openDatabaseLogFileMode();
  if (args->result == nullptr) return;
  *args->result = LangValue{};
  args->result->type = kBooleanType;
  args->result->boolean = chosen ? 1 : 0;
}

void RegisterBackupCommands() {
  RegisterCommandRoutine(887, &BackupCommand887);
  RegisterCommandRoutine(888, &Command888);
  RegisterCommandRoutine(889, &Command889);
  RegisterCommandRoutine(918, &Command918);
}

// ---- The start rule ----

namespace {

// Takes Backup.xml again when its modification date changed since the last
// look (edited by hand while the server runs).
void WatchBackupPrefsFile() {
  BackupModuleState& module = BackupModule();
  if (!module.prefsFile) return;
  FSRef file;
  FSCatalogInfo info;
  SInt64 date = 0;
  if (FSMakeRefFromColonPath(module.prefsFile->GetBackupPrefsFilePath(), &file) == noErr &&
      FSGetCatalogInfo(file, &info) == noErr)
    date = info.contentModDate;
  if (!module.watchedPrefsDate) {
    module.watchedPrefsDate = date;
    return;
  }
  if (*module.watchedPrefsDate == date) return;
  module.watchedPrefsDate = date;
  (void)module.prefsFile->LoadBackupPrefs(false);
  ResetMissedBackups();
}

}  // namespace

void BackupStartRule() {
  BackupModuleState& module = BackupModule();
  const bool suspended = ProcessesSuspended();
  if (!suspended) WatchBackupPrefsFile();
  const shell::ApplicationGlobals& app = shell::AppGlobals();
  if (app.quitting != 0 || app.quitRequested != 0 || app.databaseOpen == 0 || suspended ||
      !module.scheduler || !module.settings)
    return;
  // Progress updates wake the server window while the dialog is closed.
  if (module.progressDialog == nullptr) module.restoreProcess = server::ServerWindowProcessNumber;
  if (module.backupProcess != 0 && BackupProcessEnded(module.backupProcess))
    module.backupProcess = 0;
  if (module.backupProcess != 0 || !IsBackupDue()) return;
  const CacheFlushState& flush = FlushState();
  if (!module.settings->BackupIfDataChange ||
      flush.dataModificationStamp != module.dataModificationStampAtBackup || flush.dirty != 0 ||
      IsBackupRequested()) {
    SetBackupRequested(false);
    module.dataModificationStampAtBackup = flush.dataModificationStamp;
    StartBackupProcess();
  } else {
    CountMissedBackup();
    server::SignalServerActivity(1);
  }
}

// ---- The client requests' seam ----

namespace {

void PutStateText(VStream* stream, const std::string& text) {
  VText value;
  value.FromBlock(text.data(), 0, SInt32(text.size()), kCharSetUTF8, nullptr);
  stream->PutValue(&value, false);
}

void PutStateMoment(VStream* stream, const DateRecord& date, SInt32 time) {
  const VDate dateValue(date);
  stream->PutValue(&dateValue, false);
  const VHour timeValue(time);
  stream->PutValue(&timeValue, false);
}

bool EndsWithNoCase(const std::string& name, const char* ending) {
  const size_t length = std::strlen(ending);
  if (name.size() < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(UInt8(name[name.size() - length + i])) != ending[i]) return false;
  return true;
}

// Whether a colon path the module keeps names this file (the same node, or
// the same place for a file not there yet).
bool BackupPathNames(const std::string& colonPath, const FSRef& file) {
  FSRef named;
  if (colonPath.empty() || FSMakeRefFromColonPath(colonPath, &named) != noErr) return false;
  if (named.posixPath == file.posixPath) return true;
  FSCatalogInfo a, b;
  return FSGetCatalogInfo(named, &a) == noErr && FSGetCatalogInfo(file, &b) == noErr &&
         a.volumeID == b.volumeID && a.nodeID == b.nodeID;
}

// Archives and their parts, log archives (by their names, or by their file
// type whatever they are called), the journal's files, the settings file
// and the one kept aside as damaged, and the last archive and log archive
// the settings record.
bool IsBackupModuleFile(const FSRef& file) {
  const std::string name = FSRefGetName(file);
  if (EndsWithNoCase(name, ".qbk") || EndsWithNoCase(name, ".qbl")) return true;
  FSCatalogInfo info;
  if (FSGetCatalogInfo(file, &info) == noErr &&
      (info.fileType == kBackupArchiveType || info.fileType == kLogArchiveType))
    return true;
  const BackupModuleState& module = BackupModule();
  if (module.journal && (module.journal->IsJournalFileName(name) ||
                         BackupPathNames(module.journal->GetJournalFilePath(), file)))
    return true;
  if (module.prefsFile) {
    const std::string settings = module.prefsFile->GetBackupPrefsFilePath();
    const std::string folder = settings.substr(0, settings.rfind(':') + 1);
    if (BackupPathNames(settings, file) || BackupPathNames(folder + kDamagedBackupPrefsName, file))
      return true;
  }
  return module.settings && (BackupPathNames(module.settings->LastBackupPath, file) ||
                             BackupPathNames(module.settings->LastBackupLogPath, file));
}

// The destination the settings held name, and the one Backup.xml names now
// (edited by hand, it is taken by the next backup before the flush process
// reloads it).
void BackupModuleFolders(std::vector<FSRef>* folders) {
  const BackupModuleState& module = BackupModule();
  std::vector<std::string> paths;
  if (module.settings) paths.push_back(module.settings->DestinationFolder);
  if (module.prefsFile) paths.push_back(module.prefsFile->ReadDestinationFolder());
  for (std::string path : paths) {
    while (!path.empty() && path.back() == ':') path.pop_back();
    FSRef folder;
    if (!path.empty() && FSMakeRefFromColonPath(path, &folder) == noErr) folders->push_back(folder);
  }
}

bool BackupUnderWay() {
  const BackupModuleState& module = BackupModule();
  return module.backupRunning != 0 ||
         (module.backupProcess != 0 && !BackupProcessEnded(module.backupProcess));
}

}  // namespace

OSErr WriteBackupStateObject(VStream* stream) {
  const BackupModuleState& module = BackupModule();
  const BackupSettings empty;
  const BackupSettings& settings = module.settings ? *module.settings : empty;
  stream->PutWord(module.lastResult);
  PutStateMoment(stream, settings.LastBackupDate, settings.LastBackupTime);
  PutStateText(stream, settings.LastBackupPath);
  PutStateText(stream, settings.LastBackupLogPath);
  stream->PutByte(IsBackupSchedulerArmed() && settings.Frequency != kBackupNever ? 1 : 0);
  DateRecord next;
  SInt32 nextTime = 0;
  if (!GetNextBackupTime(&next, &nextTime)) nextTime = 0;
  PutStateMoment(stream, next, nextTime);
  stream->PutByte(IsBackupRequested() ? 1 : 0);
  stream->PutByte(BackupUnderWay() ? 1 : 0);
  return stream->GetError();
}

void InstallBackupRequestSeam() {
  server::BackupHooks& seam = server::Backup();
  seam.requestBackupNow = [] {
    SetBackupRequested(true);
    WakeFlushProcess();
  };
  seam.requestPending = [] { return IsBackupRequested(); };
  seam.backupRunning = BackupUnderWay;
  seam.lastResult = [] { return BackupModule().lastResult; };
  seam.clearResult = [] { BackupModule().lastResult = kBackupDone; };
  // Settings exist once a database is open, before any client logs in.
  seam.writeSettings = [](VStream* stream) {
    const BackupModuleState& module = BackupModule();
    return module.settings ? WriteBackupSettingsObject(stream, *module.settings) : OSErr(paramErr);
  };
  seam.writeState = WriteBackupStateObject;
  seam.lastBackupEnd = [](UInt32* ticks) {
    const std::optional<UInt32>& end = BackupModule().lastBackupEndTick;
    if (end) *ticks = *end;
    return end.has_value();
  };
  seam.isBackupFile = IsBackupModuleFile;
  seam.backupFolders = BackupModuleFolders;
  seam.writeSettingsRecord = [](VStream* stream) {
    const BackupModuleState& module = BackupModule();
    if (!module.settings) return OSErr(paramErr);
    const SInt32 progress = module.progressPercent;
    return WriteBackupSettingsRecord(stream, *module.settings, module.lastResult,
                                     BackupUnderWay() ? &progress : nullptr);
  };
}
