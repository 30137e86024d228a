// The debugger's view kit in the running server: its registries of view and
// window kinds live from the start-up's last subsystems to the quit's
// closing of the debugger, and the busy cursors are read in the close-down
// after the quit.
#pragma once

namespace app {

// The start-up step's share (called from the language's slot of
// StartupStep::kStartRemainingSubsystems): the view-kind registries.
void StartDebuggerViews();
// The quit's share (called from the slot of QuitStep::kCloseDebugger).
void CloseDebuggerViews();
// The close-down after the quit sequence: the busy cursors.
void CloseDownDebuggerViews();

}  // namespace app
