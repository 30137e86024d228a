// The drawing utilities wired into the program: the standard patterns and
// colours at start-up, the tool bar's height, the structure's look byte and
// the running process's printing and web flags.
#pragma once

namespace app {

// Before shell::InitApplication.
void InstallDrawingServices();
void RemoveDrawingServices();

}  // namespace app
