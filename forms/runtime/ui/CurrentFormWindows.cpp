/*
 * Finds the current process's form window from the window numbers in its process record, trying
 * the main window before the fallback.
 */
#include "forms/runtime/ui/CurrentFormWindows.h"

#include "platform/ui/Windows.h"
#include "shell/ProcessContextTable.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

// A stored number can outlast its window, so the pointer is validated before it is handed out.
WindowRef LiveWindowOfNumber(SInt32 number) {
  if (number == 0) return nullptr;
  WindowRef window = MessageToWindow(UInt32(number));
  return window != nullptr && IsValidWindowPtr(window) ? window : nullptr;
}

}  // namespace

WindowRef GetCurrentFormWindow() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr) return nullptr;
  WindowRef window = LiveWindowOfNumber(process->mainWindow);
  // The fallback is tried also when a main window is recorded but no longer live.
  return window != nullptr ? window : LiveWindowOfNumber(process->fallbackWindow);
}

WindowRef GetVisibleCurrentFormWindow() {
  WindowRef window = GetCurrentFormWindow();
  if (window == nullptr || !IsWindowVisible(window)) return nullptr;
  return shell::GetRegisteredWindowLayer(window) == shell::kLayerDocument ? window : nullptr;
}

}  // namespace forms
