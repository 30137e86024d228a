// Puts the log back to how a fresh program finds it: no log open, logging
// not suspended, and no file locator or structure writer installed. It does
// not close a log left open (tests shut it first and check that answer).
// Tests call it between cases instead of resetting members one by one; the
// program itself never does.
#pragma once

namespace engine_log {

void ResetForTests();

}  // namespace engine_log
