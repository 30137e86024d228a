/*
 * Runs three commands on the database's log, tied to their numbers by RegisterLogFileCommands. 799
 * finds the log in use, refuses during a transaction, picks a free name in the same folder and
 * switches to it; its outcomes all go through FinishLogFileChange, which sets OK and
 * lastFileError. 926 and 927 pass text between handles and strings, and 927 sets its own OK and
 * error.
 */
#include "language/commands/LogFileCommands.h"

#include <cstring>
#include <string>

#include "engine/data/base/FileExtension.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/LogNotes.h"
#include "engine/data/txn/LogSelectors.h"
#include "language/commands/AdminCommands.h"
#include "language/commands/CommandFamilies.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// Numbers tried before 799 gives up looking for a free name.
constexpr SInt32 kNextNameTries = 1000;

}  // namespace

std::string NextLogFileName(const std::string& logName, const FSRef& folder) {
  std::string stem = DropShortExtension(logName);
  // Taken before the stem is shortened below, since its start is found from the stem's full
  // length.
  const std::string extension = logName.substr(stem.size());
  SInt32 from = 1;
  const size_t space = stem.rfind(' ');
  // The 7 counts the space, so a number has one to six digits and cannot overflow SInt32. "Journal
  // 12.Q7L" goes on from 13 with the stem "Journal"; "Log 20240101" keeps its digits and tries
  // "Log 20240101 1".
  if (space != std::string::npos && space > 0 && space + 1 < stem.size() &&
      stem.size() - space <= 7 &&
      stem.find_first_not_of("0123456789", space + 1) == std::string::npos) {
    from = SInt32(std::stol(stem.substr(space + 1))) + 1;
    stem.resize(space);
  }
  for (SInt32 n = from; n < from + kNextNameTries; ++n) {
    const std::string name = stem + " " + std::to_string(n) + extension;
    FSRef file;
    if (FSMakeChildRef(folder, name, &file) != noErr) return {};
    // Only fnfErr means the name is free; any other answer, an error included, moves on to the
    // next number.
    if (FSRefExists(file) == fnfErr) return name;
  }
  return {};
}

void FinishLogFileChange(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  SetOK(err == noErr ? 1 : 0);
  // OK is already 0 here, so a cancelled choice still shows in OK though its error is cleared.
  if (err == kLogChoiceCancelled)
    platform::gProcessGlobals.lastFileError = noErr;
  else if (err != noErr)
    shell::ReportCommandError(kLogFileChangeItem, err);
}

void Command799(CommandArgs*, const CommandConstants&) {
  FSRef log, folder, next;
  if (!GetLogFileRef(&log)) {
    FinishLogFileChange(SelectNewLogFile({}));
    return;
  }
  if (OSErr refused = NewLogRefusedInTransaction()) {
    FinishLogFileChange(refused);
    return;
  }
  OSErr err = FSGetParentRef(log, &folder);
  if (err == noErr) {
    const std::string name = NextLogFileName(FSRefGetName(log), folder);
    // An empty name would otherwise make a reference from nothing, so it ends as dupFNErr and the
    // switch is skipped.
    err = name.empty() ? OSErr(dupFNErr) : FSMakeChildRef(folder, name, &next);
  }
  if (err == noErr) err = SwitchToNewLogFile(next);
  FinishLogFileChange(err);
}

void Command926(CommandArgs* args, const CommandConstants&) {
  const std::string name = LogFileNameInDataFile();
  Handle h = NewHandle(Size(name.size()));
  if (h == nullptr)
    platform::gProcessGlobals.lastFileError = memFullErr;
  else if (!name.empty())
    std::memcpy(*h, name.data(), name.size());
  HandleToValueText(*args, h);
  if (h != nullptr) DisposeHandle(h);
}

void Command927(CommandArgs* args, const CommandConstants&) {
  // The parameter is a text: no handle is memory running out.
  Handle h = GetArgumentTextHandle(*args, 1);
  OSErr err = memFullErr;
  if (h != nullptr) {
    // The text is copied out because the handle is disposed before the note is appended.
    const std::string text(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    err = AppendLogNote(text);
  }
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
