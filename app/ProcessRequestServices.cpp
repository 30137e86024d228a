#include "app/ProcessRequestServices.h"

#include "server/clients/ProcessRequests.h"

namespace app {

void InstallProcessRequestServices() { server::InstallProcessRequests(); }

}  // namespace app
