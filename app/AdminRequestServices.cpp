#include "app/AdminRequestServices.h"

#include "app/ServerShutdown.h"
#include "engine/structure/DatabaseParameters.h"
#include "server/clients/AdminRequests.h"
#include "server/clients/NetComponentHost.h"

namespace app {

void InstallAdminRequestServices() {
  server::CurrentAdminRequestHooks().serverShuttingDown = [] { return ServerShuttingDown != 0; };
  // The client/server time-out and the components' idle interval, as the
  // database parameters change them, reach the network components.
  DatabaseParameterHooks& parameters = ParameterHooks();
  parameters.setNetComponentsTimeout = [](SInt32 seconds) {
    IgnoreError(server::SetNetComponentsTimeout(seconds),
                "a component without the option keeps its own");
  };
  parameters.getIdleInterval = server::GetIdleInterval;
  parameters.setIdleInterval = server::SetIdleInterval;
  server::LoadAdminRequestSettings();
  server::InstallAdminRequests();
}

}  // namespace app
