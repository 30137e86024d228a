// The log file commands: a new log started for the database (799 NEW LOG
// FILE), the log's name as the data file records it (926 LOG FILE TEXT), and
// a method's text added to the log (927 ADD TO LOG FILE). The log's full
// path is 928 (SystemInfoCommands.h); choosing another log or stopping it is
// 345 (AdminCommands.h).
//
// 799 closes the log in use, which stays as it is under its name, and goes
// on with a new, empty log beside it under the next numbered name
// ("Journal.Q7L", then "Journal 1.Q7L", "Journal 2.Q7L"), its first action
// the old log's last; the data file names the new log from then
// on (SwitchToNewLogFile, LogFileSelection.h, says what a crash leaves).
// Nothing needs a person then. Without a log in use there is none to go on
// from: the log to start is asked (the Responder's file question; the
// daemon's policy cancels it, and OK stays 0). While a transaction is open
// the log cannot be cut in two (its start would stay in the old log, its
// validation go to the new one): 799 is refused with 1405.
//
// 927 keeps the text in the log as a note (engine/data/log/LogNotes.h),
// which every reader and the integration walk past, made durable before the
// command ends. Without a log in use nothing is written and OK is 0.
#pragma once

#include <string>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The name of the log 799 starts after the log `logName`: the name's stem
// (before a short extension, as companion files have) without a number it
// ends with after a space, then a space and the first number past that one
// (from 1) that names no file of `folder`, then the extension. "" when no
// such name is free within a thousand numbers.
std::string NextLogFileName(const std::string& logName, const FSRef& folder);

// What the commands that change the log do with its answer: LastFileError
// and OK (1 for noErr); a cancelled choice (3) is no error and is cleared,
// any other error is reported as the log change's command error.
void FinishLogFileChange(OSErr err);

void Command799(CommandArgs* args, const CommandConstants& constants);
void Command926(CommandArgs* args, const CommandConstants& constants);
void Command927(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
