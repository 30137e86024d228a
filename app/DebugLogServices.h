// The debug log: made at start-up, reached by the language and the parameters.
#pragma once

namespace app {

void InstallDebugLogServices();

}  // namespace app
