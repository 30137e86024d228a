#include "app/InfoRequestServices.h"

namespace app {

void InstallInfoRequestServices() {}

}  // namespace app
