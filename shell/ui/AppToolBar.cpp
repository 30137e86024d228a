/*
 * Keeps the single tool bar record and makes, shows and disposes of the window it points at.
 * Showing and closing first ask ToolBarWindowExists, so a pointer to a window that has been
 * disposed of elsewhere counts as no window.
 */
#include "shell/ui/AppToolBar.h"

#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"

namespace shell {

AppToolBarState& AppToolBar() {
  static AppToolBarState toolBar;
  return toolBar;
}

bool ToolBarWindowExists() {
  const WindowRef w = AppToolBar().window;
  return w && IsValidWindowPtr(w);
}

SInt16 GetToolBarHeight(const AppToolBarState& toolBar, SInt16 mode) {
  if (mode == -1) mode = toolBar.mode;
  switch (mode) {
    case 0:
    case 1: return 55;
    case 2: return 30;
    default: return 0;
  }
}

void ShowToolBarDialog() {
  AppToolBarState& toolBar = AppToolBar();
  toolBar.hidden = false;
  if (ToolBarWindowExists()) {
    ShowAppWindow(toolBar.window);
    return;
  }
  Rect bounds = GetMainScreenBounds();
  bounds.top = SInt16(bounds.top + GetMBarHeight());
  // The top already includes the menu bar, so the height is added to the moved top: with a menu
  // bar of 20 and mode 2 the window spans 20 to 50.
  bounds.bottom = SInt16(bounds.top + GetToolBarHeight(toolBar, -1));
  const unsigned char noTitle[1] = {0};
  WindowRef window = NewAppWindow(&bounds, false, noTitle, false, 0, kLayerToolBar, nullptr,
                                  WindowRef(-1), false, 0);
  if (!window) return;
  SetWindowProcess(window, 1);
  SetWindowEventProcs(window, MakeOSType("TBQ7"));
  toolBar.window = window;
  ShowAppWindow(window);
}

void CloseToolBarWindow() {
  AppToolBarState& toolBar = AppToolBar();
  if (ToolBarWindowExists()) DisposeAppWindow(toolBar.window);
  toolBar.window = nullptr;
}

}  // namespace shell
