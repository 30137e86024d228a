// The upkeep of the client cache folders: before a workstation lists a
// cache folder (request 143), every plug-in folder and file of the folder
// beside it is archived into the cache folder, one archive per item, and
// "Cache.xml" (VClientServerCache) records what each archive was made from.
// An item whose signature (its files' summed modification stamps, creation
// stamps and sizes) did not change is not archived again; a changed one is
// archived under its old name; a new one under "<n>.tmp", n from a counter
// of the whole run. Archives whose source is gone, and files of the cache
// folder that are no archive, are deleted. The archive writer is the backup
// module's (ArchiveWriter(), BackupSeam.h): while none is installed every
// archive fails and its entry keeps empty archive name and signature.
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace server {

// The yield of a long upkeep of the client cache folders. Tests only: the upkeep tests count the
// turns given. Empty: shell::YieldIfSliceExpired.
struct ClientCacheUpkeepHooks {
  // Called after every file read for a signature and between the archive
  // writer's files, so other processes run during a long upkeep.
  void (*yield)() = nullptr;  // null: shell::YieldIfSliceExpired
};
ClientCacheUpkeepHooks& ClientCacheUpkeep();

// Brings the cache folder of a request kind up to date once per run: 5 (the
// plug-ins beside the structure, kinds 19 and 20), 3 (kinds 22 and 23) and
// 8 (kinds 24 and 25); other kinds have none. A request that finds the
// upkeep of its kind running in another process waits for it to end.
void BringClientCacheUpToDate(SInt32 requestKind);

// The upkeep itself over a source folder and its cache folder, which is
// made when the source holds anything.
void UpdateClientCacheFolder(const FSRef& source, const FSRef& cache);

// Forgets which kinds ran and restarts the archive-name counter.
void ResetClientCacheUpkeepForTests();

}  // namespace server
