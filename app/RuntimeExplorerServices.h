// The runtime explorer in the running server: the console's key (Shift and
// Command or Control with virtual key code 101) opens it in its own
// process, its window kind 'RtEx' hands the window's events to the open
// form dialogs, and it learns the client listener's process. No wire
// request opens it; a headless server has no server window with its menu.
#pragma once

namespace app {

void InstallRuntimeExplorerServices();
void RemoveRuntimeExplorerServices();

}  // namespace app
