#include "app/DebugLogServices.h"

namespace app {

void InstallDebugLogServices() {}

}  // namespace app
