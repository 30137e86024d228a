#include "app/StructureRequestServices.h"

#include "server/clients/StructureRequests.h"

namespace app {

void InstallStructureRequestServices() {
  server::LoadStructureRequestSettings();
  server::InstallStructureRequests();
}

}  // namespace app
