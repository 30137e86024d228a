// Puts the server's own state back to how a fresh program finds it: the
// shut-down and session hooks at their defaults, no quit requested or under
// way, no stop asked of the session. Tests call it between cases instead of
// resetting members one by one; the program itself never does.
#pragma once

namespace app {

void ResetForTests();

}  // namespace app
