// The structure resource requests, their setting, and the tables a client
// adds that every process then follows.
#pragma once

namespace app {

void InstallStructureRequestServices();

}  // namespace app
