// Puts the window code's state and hooks back to how a fresh program finds
// them: the window list and pending updates, the tool bar, the routing words,
// the extensions' windows and the hooks of alerts, menu bars, help, graphs
// and the shortcut dialog. Window tests call it before the shell's own reset
// (shell/ResetForTests.h), since windows refer to the processes that reset
// frees; the program itself never does.
#pragma once

namespace shell {

void ResetUiForTests();

}  // namespace shell
