#include "app/ColumnRequestServices.h"

#include "engine/data/base/EngineYield.h"
#include "server/clients/ColumnRequests.h"

namespace app {

void InstallColumnRequestServices() {
  server::InstallColumnRequests();
  // The aggregate walk over records makes way for a connecting client as
  // the transfers do.
  YieldHooks().longLoopStep = server::ThrottleEngineLongLoop;
}

}  // namespace app
