// The log file commands: a new log started for the database (799 NEW LOG
// FILE), the log's name as the data file records it (926 LOG FILE TEXT), and
// a method's text added to the log (927 ADD TO LOG FILE). The log's full
// path is 928 (SystemInfoCommands.h); choosing another log or stopping it is
// 345 (AdminCommands.h).
//
// 799 sets the log in use aside whole, under a numbered name beside it
// ("Journal.Q7L" becomes "Journal 3.Q7L"), and goes on with a new, empty log
// under the name the data file records, its first action the data file's
// current one: the data file, the backup settings and whatever else names the
// log keep naming the right file, and the set-aside log holds every action
// before the new one's first, for a restore that reaches further back.
// Nothing needs a person then. Without a log in use there is nothing to set
// aside: the log to start is asked (the Responder's file question; the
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
#include "platform/MacTypes.h"

namespace language::commands {

// The name 799 gives the log it sets aside: the log's name with " n" before
// its extension (a short one, as companion files have), n the first number
// from `from` on that names no file of `folder`. "" when no such name is
// free within a thousand numbers.
std::string SetAsideLogName(const std::string& logName, const FSRef& folder, SInt32 from);

// What the commands that change the log do with its answer: LastFileError
// and OK (1 for noErr); a cancelled choice (3) is no error and is cleared,
// any other error is reported as the log change's command error.
void FinishLogFileChange(OSErr err);

void Command799(CommandArgs* args, const CommandConstants& constants);
void Command926(CommandArgs* args, const CommandConstants& constants);
void Command927(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
