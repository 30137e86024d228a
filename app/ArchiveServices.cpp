/*
 * Points the client/server layer's archive-writer slot at the archive module's writing function.
 */
#include "app/ArchiveServices.h"

#include "backup/archive/ClientCacheArchive.h"
#include "server/clients/BackupSeam.h"

namespace app {

void InstallArchiveServices() {
  server::ArchiveWriter().writeArchive = &archive::WriteClientCacheArchive;
}

}  // namespace app
