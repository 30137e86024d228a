#include "app/StructureRequestServices.h"

#include "server/clients/FileRequests.h"
#include "server/clients/SemaphoreRequests.h"
#include "server/clients/StructureRequests.h"

namespace app {

void InstallStructureRequestServices() {
  server::LoadStructureRequestSettings();
  server::InstallStructureRequests();
  server::LoadSemaphoreRequestSettings();
  server::InstallSemaphoreRequests();
  server::InstallFileRequests();
}

}  // namespace app
