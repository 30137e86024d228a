// The process and variable requests and the runner of client procedures.
#pragma once

namespace app {

void InstallProcessRequestServices();

}  // namespace app
