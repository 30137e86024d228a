// The application tool bar as the window code sees it: the window it lives
// in (null when there is none), its hidden mark and its display mode. New
// windows keep clear of it and zoomed windows stop below it; what the tool
// bar shows belongs to its owner, which fills this record.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace shell {

struct AppToolBarState {
  WindowRef window = nullptr;
  bool hidden = false;
  SInt16 mode = 0;  // 0 and 1 icons with titles, 2 small icons
};
AppToolBarState& AppToolBar();

// Whether the tool bar's window exists (marked hidden or not).
bool ToolBarWindowExists();
// The tool bar's height in mode `mode` (-1: its current mode): 55 for
// modes 0 and 1, 30 for mode 2, else 0.
SInt16 GetToolBarHeight(const AppToolBarState& toolBar, SInt16 mode);

// Shows the tool bar's window, making it first when there is none: a tool
// bar window across the main screen below the menu bar, its current mode's
// height tall, owned by the application (process 1) so that no method's
// process takes it with it when it ends. Clears the hidden mark.
void ShowToolBarDialog();
// Disposes of the tool bar's window; nothing when there is none.
void CloseToolBarWindow();

}  // namespace shell
