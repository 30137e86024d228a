/*
 * Runs the log-in start-up steps in order: settings, start-up values, then handlers.
 */
#include "app/ClientLoginServices.h"

#include "server/clients/ClientLogin.h"

namespace app {

void InstallClientLoginServices() {
  server::LoadClientLoginSettings();
  server::ReadLoginStartupValues();
  server::InstallLoginRequests();
}

}  // namespace app
