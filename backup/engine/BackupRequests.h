// How the rest of the server asks for a backup and reads its outcome: the
// language commands, the client requests, and the rule by which the cache
// flush process starts the backup process. A backup never runs in the
// process that asks for it.
#pragma once

#include "platform/MacTypes.h"

class VStream;

namespace language {
struct CommandArgs;
struct CommandConstants;
}  // namespace language

// Command 887: asks for a backup and waits for it; OK 1 on success. Also
// what the log code calls when a new log file needs a fresh backup.
void RunBackupCommand();
// The command routines of 887, 888, 889 and 918.
void BackupCommand887(language::CommandArgs* args, const language::CommandConstants& constants);
void Command888(language::CommandArgs* args, const language::CommandConstants& constants);
void Command889(language::CommandArgs* args, const language::CommandConstants& constants);
void Command918(language::CommandArgs* args, const language::CommandConstants& constants);
// Registers the four routines with the command dispatcher.
void RegisterBackupCommands();

// Applied by the cache flush process at every pass: reloads a Backup.xml
// changed by hand and starts the backup process when one is due.
void BackupStartRule();

// The module's state object written to a stream (request 198, after the
// settings object): the last result (int16), the last backup's date, time,
// archive and log archive paths, whether scheduled backups are on (byte),
// the next scheduled date and time, the request flag (byte) and whether a
// backup runs (byte). Answers the stream's error.
[[nodiscard]] OSErr WriteBackupStateObject(VStream* stream);

// Fills server::Backup() with the module's answers.
void InstallBackupRequestSeam();

// What the backup requests need of the open-database dialog (command 918's log-file mode).
// app/BackupModuleServices.cpp installs it. Empty: no log file is chosen (false).
struct BackupRequestHooks {
  // Command 918: the log-file mode of the open-database dialog; true when
  // it ended with a log file chosen or made.
  bool (*openDatabaseLogFileMode)() = nullptr;
};
BackupRequestHooks& BackupRequestServices();
