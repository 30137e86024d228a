#include "app/UserRequestServices.h"

namespace app {

void InstallUserRequestServices() {}

}  // namespace app
