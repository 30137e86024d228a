// Restores and log integration in the running server: the opening's seams
// (a damaged data file restored from the last backup, the files a rollback
// unpacked put in place, an archive given as the data file restored into a
// folder of its own) and the backup module's part of the log integration at
// opening (settings, journal entries, scheduler and integration counter);
// the progress of backups and restores.
#pragma once

#include <string>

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

// Safe to call more than once.
void InstallBackupRestore();
// Undoes the hooks (the server's end, tests).
void RemoveBackupRestore();

}  // namespace app
