// The debugger's part of the running server: the break manager created as
// the remaining subsystems start, with the line interpreter's checks and the
// method loader's registrations filled; the breakpoints and catches of the
// user the opening runs as read when a database opens (or is created), and
// cleared as the program quits; the tip managers (the application's made as
// the remaining subsystems start, the structure's at each opening), deleted
// in the quit's step for the database's tips.
#pragma once

namespace app {

// The start-up step's share (called from the language's slot of
// StartupStep::kStartRemainingSubsystems).
void StartBreakManager();

void InstallDebuggerServices();
void RemoveDebuggerServices();

}  // namespace app
