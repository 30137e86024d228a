// The structure resource requests and the semaphore, broadcast and other
// small requests of client workstations, with their settings, and the file
// requests.
#pragma once

namespace app {

void InstallStructureRequestServices();

}  // namespace app
