// Puts the engine base's hooks back to how a fresh program finds them: no
// scheduler calls (a yield does nothing, a delay sleeps, every caller is
// process 1) and no error message hook. The cache pool keeps its own set-up
// and tear-down calls, since it owns memory. Tests call it between cases
// instead of resetting members one by one; the program itself never does.
#pragma once

namespace engine_base {

void ResetForTests();

}  // namespace engine_base
