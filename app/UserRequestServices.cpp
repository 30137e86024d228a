/*
 * Passes the application's install call straight to the server's users-and-groups request
 * registration.
 */
#include "app/UserRequestServices.h"

#include "server/clients/UserRequests.h"

namespace app {

void InstallUserRequestServices() { server::InstallUserRequests(); }

}  // namespace app
