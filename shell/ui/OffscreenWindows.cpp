/*
 * Starts offscreen drawing over the whole port of the running process's current window, returning
 * early when the window stack has none.
 */
#include "shell/ui/OffscreenWindows.h"

#include "platform/ProcessGlobals.h"
#include "platform/ui/Windows.h"
#include "shell/OffscreenDrawing.h"

namespace shell {

void BeginOffscreenDrawInProcessWindow() {
  auto window = static_cast<WindowRef>(platform::gProcessGlobals.windowStack.currentWindow);
  if (window == nullptr) return;
  Rect r{0, 0, 0, 0};
  GetWindowPortBounds(window, &r);
  BeginOffscreenDrawInPort(&r, GetWindowPort(window));
}

}  // namespace shell
