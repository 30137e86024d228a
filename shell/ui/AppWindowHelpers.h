// Window helpers of the toolbox layer that need the shell: selecting a window
// for its process, titles set only when they change, the cursor set only
// over the running process's own windows, and the start-up window metric.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace shell {

class VQ7MenuBar;

// The server's own menu bars, by index from 1 (the application's start-up
// fills it; the table keeps one reference of each).
inline std::vector<VQ7MenuBar*> ServerMenuBars;

// The 16-bit window measure the entry point computes at start-up.
inline SInt16 StartupWindowMetric = 0;
inline SInt16 GetStartupWindowMetric() { return StartupWindowMetric; }

void SelectAppWindow(WindowRef window);
// Sets the title only when it differs byte for byte from the current one.
void SetWindowTitleIfChanged(WindowRef window, ConstStr255Param title);
// Sets the cursor (the arrow for null) only when the window under the mouse
// belongs to the running process; with `window` given, nothing is set while
// the mouse is over another, highlighted window.
// Once start-up and the database opening are done, for process 1 and while
// titles are not held (AppGlobals): the title becomes item `item` of 'STR#'
// `listId` followed by table `table`'s name, set only when it changes (cut
// at 255 characters).
void SetWindowTitleFromList(WindowRef window, SInt16 table, SInt16 listId, SInt16 item);
void SetCursorOverWindow(const Cursor* cursor, WindowRef window);
// Reads 'CURS' id through the resource chain; false when there is none or
// it is too short to be one.
bool GetCursorResource(SInt16 id, Cursor* cursor);
// Gives the running process server menu bar `index`, telling the external
// windows before (event 41) and after (event 40).
void SwitchServerMenuBar(SInt16 index);
// Whether a registered window (it is not registered by asking) outside the
// tool-bar, floating and help layers is a form dialog: its form context runs
// as a dialog, or, for a window without a form context, its entry carries
// the document-kind flag (a window of the form kinds, served by the
// program's own form code).
bool IsFormDialogWindow(WindowRef window);
// With Control held, the contextual cursor ('CURS' 550) through
// SetCursorOverWindow; true then.
bool ShowContextualCursorIfControl();

}  // namespace shell
