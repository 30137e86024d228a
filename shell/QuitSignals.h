// "kill -s INT" (or TERM) quits the server cleanly: the signal reaches the
// main loop through the event layer's wait and becomes the command 'QUIT'
// with value 1, posted to the server window process, which shuts the server
// down; without one (no session runs), to the process whose menu bar is
// shown. One that comes while the quit waits for the database's shut-down
// method stops that method instead.
#pragma once

namespace shell {

// Routes SIGINT, SIGTERM, SIGHUP and SIGQUIT to the quit command, each
// said in the log, and logs and ignores SIGUSR1 and SIGUSR2; false when the
// signals could not be redirected (they then keep their default action).
bool InstallQuitSignals();
void RemoveQuitSignals();

}  // namespace shell
