#include "app/ShutdownServices.h"

namespace app {

void InstallShutdownServices() {}

}  // namespace app
