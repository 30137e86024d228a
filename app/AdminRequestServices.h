// The administration requests, registered with the dispatcher.
#pragma once

namespace app {

void InstallAdminRequestServices();

}  // namespace app
