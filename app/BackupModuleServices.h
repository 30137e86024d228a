// The backup module in the running server: its commands (887, 888, 889,
// 918), the client requests' seam, the backup start rule of the cache flush
// process, the scheduler armed by the opening, and the settings and journal
// taken whenever a database is opened or created.
#pragma once

namespace app {

// Arms the backup scheduler once a database is open, while the module is
// installed.
void ArmBackupSchedulerOfModule();

// Safe to call more than once.
void InstallBackupModule();
// Undoes the hooks (the server's end, tests); the module's objects go with
// DisposeBackupModule at the program's end.
void RemoveBackupModule();

}  // namespace app
