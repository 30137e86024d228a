/*
 * One call loads the structure and semaphore settings, each before its requests are installed, and
 * ties the release of connection plugins to process end.
 */
#include "app/StructureRequestServices.h"

#include "server/clients/FileRequests.h"
#include "server/clients/SemaphoreRequests.h"
#include "server/clients/StructureRequests.h"
#include "shell/ApplicationSteps.h"

namespace app {

void InstallStructureRequestServices() {
  server::LoadStructureRequestSettings();
  server::InstallStructureRequests();
  server::LoadSemaphoreRequestSettings();
  server::InstallSemaphoreRequests();
  // The release takes only the context, so the lambda drops the step's SInt16 argument.
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kReleaseConnectionPlugins,
      [](shell::taskuser* context, SInt16) { server::ReleaseConnectionPlugins(context); });
  server::InstallFileRequests();
}

}  // namespace app
