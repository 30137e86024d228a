#include "app/ColumnRequestServices.h"

#include "server/clients/ColumnRequests.h"

namespace app {

void InstallColumnRequestServices() { server::InstallColumnRequests(); }

}  // namespace app
