/*
 * Forwards one call to the server layer, sparing callers its header.
 */
#include "app/InfoRequestServices.h"

#include "server/clients/InfoRequests.h"

namespace app {

void InstallInfoRequestServices() { server::InstallInfoRequests(); }

}  // namespace app
