#include "language/commands/LogFileCommands.h"

#include <algorithm>
#include <cstring>

#include "engine/data/base/FileExtension.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/LogNotes.h"
#include "engine/data/txn/Transactions.h"
#include "language/commands/AdminCommands.h"
#include "language/commands/CommandFamilies.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// Tries past the log's number before 799 gives up looking for a free name.
constexpr SInt32 kSetAsideNameTries = 1000;

}  // namespace

std::string SetAsideLogName(const std::string& logName, const FSRef& folder, SInt32 from) {
  const std::string stem = DropShortExtension(logName);
  const std::string extension = logName.substr(stem.size());
  for (SInt32 n = std::max<SInt32>(from, 1), last = n + kSetAsideNameTries; n < last; ++n) {
    const std::string name = stem + " " + std::to_string(n) + extension;
    FSRef file;
    if (FSMakeChildRef(folder, name, &file) != noErr) return {};
    if (FSRefExists(file) == fnfErr) return name;
  }
  return {};
}

void FinishLogFileChange(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  SetOK(err == noErr ? 1 : 0);
  if (err == kLogChoiceCancelled)
    platform::gProcessGlobals.lastFileError = noErr;
  else if (err != noErr)
    shell::ReportCommandError(kLogFileChangeItem, err);
}

void Command799(CommandArgs*, const CommandConstants&) {
  FSRef log, folder;
  if (!GetLogFileRef(&log)) {
    FinishLogFileChange(SelectNewLogFile({}));
    return;
  }
  if (!ProcessesInTransaction().empty()) {
    FinishLogFileChange(kErrFreezeRefused);
    return;
  }
  OSErr err = FSGetParentRef(log, &folder);
  std::string keptName;
  if (err == noErr) {
    keptName = SetAsideLogName(FSRefGetName(log), folder, CurrentLogFileHeader().LogNumber());
    if (keptName.empty()) err = dupFNErr;
  }
  if (err == noErr) err = StartNewLogFile(keptName);
  FinishLogFileChange(err);
}

void Command926(CommandArgs* args, const CommandConstants&) {
  const std::string name = LogFileNameInDataFile();
  Handle h = NewHandle(Size(name.size()));
  if (h == nullptr) return;
  if (!name.empty()) std::memcpy(*h, name.data(), name.size());
  HandleToValueText(*args, h);
  DisposeHandle(h);
}

void Command927(CommandArgs* args, const CommandConstants&) {
  Handle h = GetArgumentTextHandle(*args, 1);
  std::string text;
  if (h != nullptr) {
    text.assign(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
  }
  const OSErr err = AppendLogNote(text);
  SetOK(err == noErr ? 1 : 0);
  // No log in use is the OK 0 a method tests; a log that cannot take the
  // note is the file's error.
  if (err != noErr && err != fnfErr) {
    platform::gProcessGlobals.lastFileError = err;
    shell::ReportCommandError(kLogFileChangeItem, err);
  }
}

void RegisterLogFileCommands() {
  RegisterCommandRoutine(799, Command799);
  RegisterCommandRoutine(926, Command926);
  RegisterCommandRoutine(927, Command927);
}

}  // namespace language::commands
