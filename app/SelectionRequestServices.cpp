/*
 * Forwards the app-level installation call straight to the server library's registration.
 */
#include "app/SelectionRequestServices.h"

#include "server/clients/SelectionRequests.h"

namespace app {

void InstallSelectionRequestServices() { server::InstallSelectionRequests(); }

}  // namespace app
