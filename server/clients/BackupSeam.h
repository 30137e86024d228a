// What the client/server requests and the server's shut-down need of the
// backup module, which installs these members at start-up
// (InstallBackupRequestSeam, called by app's InstallBackupModule). Until it does
// (tests of this layer), a backup is never running and a request for one
// answers that no backup module exists.
#pragma once

#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

class VStream;

namespace server {

// The backup module as the client requests and the file requests reach it. InstallBackupRequestSeam
// (backup/engine/BackupRequests.cpp) fills every member when app/BackupModuleServices.cpp installs
// the module; removing the module empties them. Empty: no backup module, so BackupModulePresent()
// is false, the backup requests answer that no module is there, nothing counts as the module's file
// and no backup has run.
struct BackupHooks {
  // Asks the backup scheduler for a backup now; the cache flush process
  // starts it.
  void (*requestBackupNow)() = nullptr;
  // True while a backup asked for has not started yet; false once it runs
  // or the scheduler gave up on it (a request then stops waiting for it).
  bool (*requestPending)() = nullptr;
  bool (*backupRunning)() = nullptr;
  // The last backup's result, and clearing it before a new run.
  SInt16 (*lastResult)() = nullptr;
  void (*clearResult)() = nullptr;
  // The module's settings object and state object, each written to a
  // stream in the stream's byte order (request 198 answers the bytes).
  OSErr (*writeSettings)(VStream* stream) = nullptr;
  OSErr (*writeState)(VStream* stream) = nullptr;
  // The settings record of request 197 (its members at their widths, the
  // last result and, while a backup runs, its progress).
  OSErr (*writeSettingsRecord)(VStream* stream) = nullptr;
  // When the last backup ended (ticks); false while none has ended in this
  // run of the server.
  bool (*lastBackupEnd)(UInt32* ticks) = nullptr;
  // The file requests' fence around the module's own files (107 and 108
  // never touch them, whoever asks): whether a file is an archive or a part
  // of one, a log archive, a journal file or a settings file of the module;
  // and the folders all of whose contents are the module's (the backup
  // destination the settings name now). Both read the live settings.
  bool (*isBackupFile)(const FSRef& file) = nullptr;
  void (*backupFolders)(std::vector<FSRef>* folders) = nullptr;
};
BackupHooks& Backup();

inline bool BackupModulePresent() { return Backup().requestBackupNow != nullptr; }
inline bool BackupRunning() {
  return Backup().backupRunning != nullptr && Backup().backupRunning();
}

}  // namespace server

namespace server {

// The backup module's archive writer, used for the client cache folders: writes `source` (a file,
// or a folder with all it holds) as one archive at `destination`, calling `progress` between files.
// Answers 0 or an error. app/ArchiveServices.cpp installs it. Empty: every archive fails.
struct ArchiveWriterHooks {
  OSErr (*writeArchive)(const FSRef& source, const FSRef& destination,
                        void (*progress)()) = nullptr;
};
ArchiveWriterHooks& ArchiveWriter();

}  // namespace server
