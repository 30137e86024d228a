// Puts the network host's state back to how a fresh program finds it: no
// component registered (none is called), the idle interval and statistics at
// their defaults, the scheduler's network seam restored, no SSL bundle, and
// the loopback component empty. Tests call it between cases.
#pragma once

namespace server {

void ResetForTests();

}  // namespace server
