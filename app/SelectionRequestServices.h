// The selection requests, registered with the dispatcher.
#pragma once

namespace app {

void InstallSelectionRequestServices();

}  // namespace app
