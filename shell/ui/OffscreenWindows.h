// Double-buffered drawing of the running process's current window (the
// window calls of shell/OffscreenDrawing.h for a window the process works
// in).
#pragma once

namespace shell {

// BeginOffscreenDrawInPort for the port of the running process's current
// window (the top of its window stack) over the window's whole port
// rectangle; nothing without a current window.
void BeginOffscreenDrawInProcessWindow();

}  // namespace shell
