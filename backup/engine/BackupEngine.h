// The backup engine: one full backup of the open database.
//
// RunBackup runs in "BackupProcess" only. It freezes every other process
// (closing the log when one is in use), checkpoints the cache so that the
// data file on disk holds every commit, saves the log into a log archive
// and starts the log again, and copies the segments, the structure, its
// "Preferences" folder and the attached files into a hidden folder beside
// the data file (a reflink or the kernel's copy). Until that thaw nothing
// writes the data file: record writes and the flush process's checkpoints
// wait. The clients then go on while the copy, which holds the files of
// the freeze, is packed into one archive and read back: the archive is the
// one a run that held the clients to the end would write. On success the
// new set is recorded; on failure what was written goes and the old log is
// put back, unless the clients logged since the thaw: the log archive then
// stays, the only copy of the actions before the backup.
#pragma once

#include "platform/MacTypes.h"

// What the engine calls above itself; app/BackupModuleServices.cpp installs
// it. Empty, no database method runs: the backup goes ahead (0) and nothing
// hears of its end.
struct BackupEngineHookTable {
  // Runs database method `kind` (9 before a backup, 10 after it) with one
  // longint parameter when parameter is not null, and answers its longint
  // result; 0 when the database has no such method.
  SInt32 (*runDatabaseMethod)(SInt16 kind, const SInt32* parameter) = nullptr;
};
BackupEngineHookTable& BackupEngineHooks();

// Database method 9's answer: non-zero refuses the backup.
SInt32 RunBackupStartMethod();
// Database method 10, given the backup's code.
void RunBackupEndMethod(SInt32 code);

// One full backup; the result in BackupModule().lastResult (0 done, -1 not
// started because one runs, 1405 to 1415), and the running process's OK
// value 1 on success, else 0.
void RunBackup();

// At opening, once the module holds the database's settings and journal: a
// backup that the journal shows started with no outcome after it, or whose
// partial set lies in the destination, was interrupted (the server killed,
// the power cut). Its partial archive goes; its log archive stays (it may
// be the only copy of a log the run had already started again). The
// journal and the log say what was done.
void ClearInterruptedBackup();
