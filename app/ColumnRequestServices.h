// The column transfer requests (many records of a selection at once).
#pragma once

namespace app {

void InstallColumnRequestServices();

}  // namespace app
