// Puts the record locks back to how a fresh program finds them: no lock
// tables and no transaction keeping locks. Tests call it between cases instead
// of emptying the tables and clearing the hook one by one; the program itself
// never does.
#pragma once

namespace engine_locks {

void ResetForTests();

}  // namespace engine_locks
