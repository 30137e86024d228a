// Puts every piece of the shell's state and every hook it offers back to how
// a fresh program finds them, freeing what the state owns: the process table
// and contexts, the scheduler, the creation and error-reporting words, the
// steps, services and hooks (the window code has its own reset,
// shell/ui/ResetUiForTests.h). Tests call it between cases instead of
// resetting fields one by one; the program itself never does.
#pragma once

namespace shell {

void ResetForTests();

}  // namespace shell
