// The debugger window in the running server: a process that stops before a
// line shows its window and waits in the window's modal loop, which, with
// nobody at the screen, asks the Responder one "Debugger" question; the
// daemon's policy answers with the close box's command, so the stop is in
// the log and the process runs on. The module manager decides which code
// may be shown; a process's end saves the break and catch lists when it
// had a window.
#pragma once

namespace app {

void InstallDebugWindowServices();
void RemoveDebugWindowServices();

}  // namespace app
