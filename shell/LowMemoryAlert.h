// The low-memory handler's last resort, as the shell shows it: with the
// emergency reserve given up, every other process is held, no process is in
// front, and the user is told (dialog 900) before anything else runs.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

// Holds all other processes without limit, asks the Responder the question
// of dialog 900 until its OK item is hit (the daemon's policy hits it at
// once), then restores the hold and the front process as they were.
// Installed by InitScheduler.
void ShowLowMemoryAlert();
inline constexpr SInt32 kLowMemoryAlertOKItem = 1;

// Raised while a modal dialog of the program is up.
inline int ModalNestingCount = 0;

}  // namespace shell
