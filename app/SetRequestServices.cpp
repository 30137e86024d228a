/*
 * Passes the application's install call for set requests straight to the server layer.
 */
#include "app/SetRequestServices.h"

#include "server/clients/SetRequests.h"

namespace app {

void InstallSetRequestServices() { server::InstallSetRequests(); }

}  // namespace app
