// Makes the dispatcher the built-in command calls' routine runner and
// connects its in-place commands to the services the
// server has: the semaphore list, which start-up creates, each ending process
// leaves and quitting empties, and which command 144 releases from.
#pragma once

namespace app {

// Fills the semaphore list's start-up, process-end and quit steps and the
// dispatcher's semaphore release; before the shell's start-up runs.
void InstallDispatcherServices();

}  // namespace app
