// The users-and-groups requests, registered with the dispatcher.
#pragma once

namespace app {

void InstallUserRequestServices();

}  // namespace app
