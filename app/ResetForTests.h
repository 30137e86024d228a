// Puts the server's own state back to how a fresh program finds it: the
// shut-down and session hooks at their defaults, no quit requested or under
// way, no stop asked of the session. Tests call it between cases instead of
// resetting members one by one; the program itself never does.
#pragma once

namespace app {

void ResetForTests();

// All a served session leaves behind program-wide, for tests that run one
// in their own process: the network host and the client-server state, the
// server settings, the engine's process hook, index jobs and pairing
// services, the server's own state (ResetForTests) and the shell's UI.
void ResetServedSessionForTests();

}  // namespace app
