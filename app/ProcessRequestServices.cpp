#include "app/ProcessRequestServices.h"

#include "server/clients/ClientProcedure.h"
#include "server/clients/ProcessRequests.h"
#include "shell/Progress.h"

namespace app {

void InstallProcessRequestServices() {
  server::LoadProcessRequestSettings();
  server::InstallProcessRequests();
  // Progress and keep-alive replies go only to a process's own connection,
  // never from a stored procedure that has none.
  shell::CurrentProgressServices().servesClient = server::RunningProcessServesConnection;
}

}  // namespace app
