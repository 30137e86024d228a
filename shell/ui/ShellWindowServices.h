// Connects the process code's window seam (WindowServices) to the window
// list, pending updates, event routing and menu-bar ownership.
#pragma once

namespace shell {

// Makes the window list when it does not exist yet and installs the
// services; the application start-up calls it once the scheduler is up.
void InstallShellWindowServices();
// Restores the no-window stand-in and frees the window list.
void RemoveShellWindowServices();
// Whether these services are the installed ones: only then does a focus
// event for the running process reach its window at once.
bool ShellWindowServicesInstalled();

}  // namespace shell
