/*
 * Hands the shell a start-up step that reads the proxy settings, and registers the SOAP client
 * commands directly.
 */
#include "app/SoapClientServices.h"

#include "server/services/soap/HttpClient.h"
#include "server/services/soap/SoapClientCommands.h"
#include "shell/ApplicationSteps.h"

namespace app {

void InstallSoapClientServices() {
  shell::SetStartupStep(shell::StartupStep::kReadProxySettings, server::ReadProxySettingsAtStartup);
  server::RegisterSoapClientCommands();
}

}  // namespace app
