// Restores and log integration in the running server: the opening's seams
// (a damaged data file restored from the last backup, the files a rollback
// unpacked put in place, an archive given as the data file restored into a
// folder of its own) and the backup module's part of the log integration at
// opening (settings, journal entries, scheduler and integration counter);
// the progress of backups and restores.
#pragma once

namespace app {

// Safe to call more than once.
void InstallBackupRestore();
// Undoes the hooks (the server's end, tests).
void RemoveBackupRestore();

}  // namespace app
