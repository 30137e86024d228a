// The server information requests, registered with the dispatcher.
#pragma once

namespace app {

void InstallInfoRequestServices();

}  // namespace app
