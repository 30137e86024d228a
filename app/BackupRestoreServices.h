// Restores and log integration in the running server: the opening's seams
// (a damaged data file restored from the last backup, the files a rollback
// unpacked put in place, an archive given as the data file restored into a
// folder of its own) and the backup module's part of the log integration at
// opening (settings, journal entries, scheduler and integration counter);
// the progress of backups and restores.
#pragma once

#include <optional>
#include <string>

#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace app {

// An archive given as the data file is restored instead of opened: the run
// ends after it, with 0 and the restored folder (its POSIX path, the
// program's last line of output) when the restore succeeded, else with 1
// and the reason.
struct RestoreInsteadOfOpening {
  bool ran = false;
  SInt32 status = 0;
  std::string archive;  // POSIX paths
  std::string folder;
};
const RestoreInsteadOfOpening& RestoreGivenAsDataFile();

// The database a rollback asked to open again, with its create flag, taken
// (and forgotten) by a later choice of the database; none while the
// restores are not installed.
std::optional<FSRef> TakeDatabaseToReopen(bool* create);
// Clears the date and time of the last restore (while the restores are
// installed), before the choice asks for a database.
void ClearRestoreDateTime();

// Safe to call more than once.
void InstallBackupRestore();
// Undoes the hooks (the server's end, tests).
void RemoveBackupRestore();

}  // namespace app
