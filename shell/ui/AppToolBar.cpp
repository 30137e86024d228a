#include "shell/ui/AppToolBar.h"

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

}  // namespace shell
