// What the server's shut-down reaches outside itself.
#pragma once

namespace app {

void InstallShutdownServices();

}  // namespace app
