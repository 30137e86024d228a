/*
 * Passes the application's install call straight to the server's transaction request registration.
 */
#include "app/TransactionRequestServices.h"

#include "server/clients/TransactionRequests.h"

namespace app {

void InstallTransactionRequestServices() { server::InstallTransactionRequests(); }

}  // namespace app
