#include "app/AdminRequestServices.h"

namespace app {

void InstallAdminRequestServices() {}

}  // namespace app
