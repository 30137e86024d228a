#include "engine/data/log/LogFileSelection.h"

#include "engine/data/DataFile.h"
#include "engine/data/base/FileExtension.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogRotation.h"
#include "platform/Log.h"
#include "platform/ProcessGlobals.h"
#include "platform/Responder.h"

namespace {

OSErr Result(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

// Opens file as the database's log: an existing file is continued (it must
// be a log), a missing one created; then the data file names it.
[[nodiscard]] OSErr UseLogFile(const FSRef& file) {
  OSErr err = FSRefExists(file) == noErr ? OpenNamedLogFile(file) : CreateLogFile(file);
  if (!err) err = RecordLogFileInDataFile(file);
  return err;
}

// The data file's action brought up to the open log's last one, its log
// number left as it is.
[[nodiscard]] OSErr RaiseDataFileActionToLogEnd() {
  DataFileLogFields fields = GetDataFileLogFields();
  const UInt64 end = CurrentLogFileHeader().EndAction();
  if (end <= fields.currentAction) return noErr;
  fields.currentAction = fields.integratedPosition = end;
  return SetDataFileLogFields(fields);
}

}  // namespace

bool ChooseLogFileDialog(FSRef* file, bool* existing) {
  platform::Question q;
  q.kind = platform::QuestionKind::kFileDialog;
  q.source = "ChooseLogFileDialog";
  q.texts = {"Choose the log file of the database, or name a new one."};
  const platform::Answer a = platform::Ask(q);
  if (a.result != noErr || a.text.empty()) return false;
  if (FSMakeRefFromColonPath(a.text, file) != noErr) return false;
  if (existing) *existing = FSRefExists(*file) == noErr;
  return true;
}

bool ConfirmStopLogFile() {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "confirm";
  q.source = "ConfirmStopLogFile";
  q.texts = {"Stop the log file? Changes made from now on cannot be replayed onto a backup."};
  q.defaultItem = 1;  // Stop
  q.cancelItem = 2;
  q.destroysData = true;
  const platform::Answer a = platform::Ask(q);
  return a.result == noErr && !platform::IsCancelAnswer(q, a) && a.item == q.defaultItem;
}

OSErr SelectNewLogFile(const std::string& name, const FSRef* location) {
  FSRef file;
  if (name == kLogLocationFromPath || name == kLogLocationInDataFolder) {
    if (!location) return Result(paramErr);
    file = *location;
  } else if (name.empty()) {
    bool existing = false;
    if (!ChooseLogFileDialog(&file, &existing)) return Result(kLogChoiceCancelled);
  } else if (OSErr err = ResolveLogFileName(name, &file)) {
    return Result(err);
  }
  // A new file beside a log in use takes over from it in one durable step
  // of the data file: stopping the log first would leave, until the new
  // one is named, a data file that names no log.
  if (LogFileIsOpen() && FSRefExists(file) == fnfErr) return SwitchToNewLogFile(file);
  if (LogFileIsOpen())
    if (OSErr err = CloseLogFile()) return Result(err);
  return Result(UseLogFile(file));
}

OSErr StartLogFileForDataFile() {
  std::string name = GetPendingLogFileName();
  if (name.empty()) {
    if (!DataFile().open || DataFile().segments.empty()) return Result(fnfErr);
    name = ReplaceNameExtension(FSRefGetName(DataFileItself(DataFile().segments[0].file)), "Q7L");
    if (OSErr err = SetPendingLogFileName(name)) return Result(err);
  }
  if (OSErr err = SelectNewLogFile(name)) return Result(err);
  return Result(SetPendingLogFileName({}));
}

OSErr OpenLogFile(bool create, bool) {
  FSRef file;
  LogFileLocator locate = LogHooks().locate;
  if (!locate || !locate(&file)) return create ? StartLogFileForDataFile() : Result(fnfErr);
  if (FSRefExists(file) != noErr && !create) return Result(fnfErr);
  return OpenNamedLogFile(file);
}

OSErr CloseLogFile() {
  if (!LogFileIsOpen()) return Result(noErr);
  OSErr err = ShutLogFile();
  if (OSErr forgot = ForgetLogFileInDataFile(); !err) err = forgot;
  // What the data file holds no log can replay now: it goes to disk.
  if (OSErr flushed = RequestCacheFlush(1); !err) err = flushed;
  return Result(err);
}

OSErr StartNewLogFile(const std::string& newName) {
  FSRef log, folder, renamed;
  if (!GetLogFileRef(&log) || FSRefExists(log) != noErr) return Result(noErr);
  if (FSGetParentRef(log, &folder) != noErr) return Result(kLogStatusNoFile);
  if (!newName.empty()) {
    // The new log under the new name: the log in use stays whole under its
    // own, which nothing renames.
    FSRef next;
    if (newName.find(':') != std::string::npos) return Result(bdNamErr);
    if (OSErr err = FSMakeChildRef(folder, newName, &next)) return Result(err);
    return SwitchToNewLogFile(next);
  }
  const std::string oldName = FSRefGetName(log) + kRotatedLogSuffix;
  // The new log's number starts again at 1; the data file takes it with the
  // new log.
  const SInt32 kept = GetDataFileLogFields().logNumber;
  const SInt32 number = 1;
  // The new log goes on from the old one's last action, as a switch does:
  // after a transaction given up the data file's action lies below the
  // old log's end, and a new log started there would number its first
  // actions again, which integrating the old log and then the new one
  // skips. The actions up to that end are settled but for those of a
  // transaction the caller (a backup, say) keeps open, which the data file
  // does not hold either way; its actions after the rotation go to the new
  // log.
  if (OSErr err = RaiseDataFileActionToLogEnd()) return Result(err);
  if (OSErr err = ShutLogFile()) return Result(err);
  const auto reopen = [](const FSRef& file) {
    IgnoreError(OpenNamedLogFile(file), "undoing after a failure that the caller hears");
  };
  if (OSErr err = ClearLeftRotatedLog(log)) {
    reopen(log);
    return Result(err);
  }
  if (OSErr err = FSRenameObject(log, oldName, &renamed)) {
    reopen(log);
    return Result(err);
  }
  // The rename is durable before the new log exists: a crash from here on
  // leaves the old log under its new name and none under its own, which
  // the next opening takes back (LogRotation.h), never a new log and no
  // old one. The new log's creation syncs the folder again.
  OSErr err = FSSyncFolder(folder);
  if (!err) err = CreateLogFile(log, number);
  if (err) {
    DataFileLogFields fields = GetDataFileLogFields();
    if (fields.logNumber != kept) {
      fields.logNumber = kept;
      IgnoreError(SetDataFileLogFields(fields), "undoing after a failure that the caller hears");
    }
    FSRef back;
    if (FSRenameObject(renamed, FSRefGetName(log), &back) == noErr) reopen(back);
    return Result(err);
  }
  if (OSErr deleted = FSDeleteObject(renamed)) return Result(deleted);
  return Result(noErr);
}

OSErr SwitchToNewLogFile(const FSRef& file) {
  FSRef old;
  if (!GetLogFileRef(&old)) return Result(fnfErr);
  if (FSRefExists(file) != fnfErr) return Result(dupFNErr);
  const SInt32 kept = GetDataFileLogFields().logNumber;
  // The new log goes on from the old one's last action. The data file
  // notes its action only at a save or a commit, so actions of a
  // transaction given up since lie beyond it: started there, the new log
  // would number its actions again from below the old one's end, and
  // integrating the two in turn would skip them. (Callers refuse the
  // switch while a transaction is open, so every action of the old log is
  // settled.)
  OSErr err = NoteLogPositionInDataFile();
  // The data file goes on naming the old log, whole and synced, until the
  // new one is made.
  if (!err) err = ShutLogFile();
  bool created = false;
  if (!err) {
    err = CreateLogFile(file);
    created = FSRefExists(file) == noErr;
  }
  if (!err) err = RecordLogFileInDataFile(file);
  if (!err) return Result(noErr);
  if (LogFileIsOpen()) IgnoreError(ShutLogFile(), "undoing after a failure that the caller hears");
  if (created) IgnoreError(FSDeleteObject(file), "undoing after a failure that the caller hears");
  DataFileLogFields fields = GetDataFileLogFields();
  if (fields.logNumber != kept) {
    fields.logNumber = kept;
    IgnoreError(SetDataFileLogFields(fields), "undoing after a failure that the caller hears");
  }
  IgnoreError(OpenNamedLogFile(old), "undoing after a failure that the caller hears");
  return Result(err);
}

OSErr NoteLogEndInDataFile() {
  EngineStep step;  // the data file's fields commit on their own
  if (LogFileIsOpen()) return Result(RaiseDataFileActionToLogEnd());
  FSRef log;
  if (!LogFileNamedByDataFile(&log) || FSRefExists(log) != noErr) return Result(noErr);
  OSErr err = OpenNamedLogFile(log);
  if (!err) err = RaiseDataFileActionToLogEnd();
  if (OSErr shut = ShutLogFile(); !err) err = shut;
  return Result(err);
}

OSErr ReopenLogAfterFreeze() {
  if (LogFileIsOpen()) return Result(noErr);
  FSRef file;
  if (!LogFileNamedByDataFile(&file)) return Result(noErr);
  return OpenNamedLogFile(file);
}
