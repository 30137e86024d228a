// The port saver for code that draws into a window it is given.
#pragma once

#include "platform/ui/Windows.h"
#include "shell/DrawingSavers.h"

namespace shell {

// Remembers the current port and makes the window's port current.
void SaveAndSetWindowPort(PortSaver* saver, WindowRef window);

}  // namespace shell
