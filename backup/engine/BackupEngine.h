// The backup engine: one full backup of the open database.
//
// RunBackup runs in "BackupProcess" only. It freezes every other process
// (closing the log when one is in use), checkpoints the cache so that the
// data file on disk holds every commit, saves the log into a log archive
// and starts the log again, packs the segments, the structure, its
// "Preferences" folder and the attached files into one archive, reads what
// it wrote back, and on success records the new set; on failure it removes
// what it wrote and puts the old log back. Until the thaw nothing writes
// the data file: record writes and the flush process's checkpoints wait.
#pragma once

#include "platform/MacTypes.h"

// What the engine calls above itself; app/ installs it.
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
