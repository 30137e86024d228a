// The set and named-selection requests.
#pragma once

namespace app {

void InstallSetRequestServices();

}  // namespace app
