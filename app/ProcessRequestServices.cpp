#include "app/ProcessRequestServices.h"

namespace app {

void InstallProcessRequestServices() {}

}  // namespace app
