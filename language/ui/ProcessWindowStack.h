// The running process's stack of current windows. A window command that
// opens a window for the process pushes it with the modal level it runs at
// and whether it may take the focus; closing unwinds the stack to a depth,
// making each window below current again and closing the one left.
//
// The stack lives in the process's save area (platform::ProcessGlobals::
// windowStack), so it switches with the process: an entry handle of
// WindowStackEntry records in host order (nothing stores them), its count,
// the modal level of the top entry, and the process's current window.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"
#include "platform/ui/Windows.h"

namespace language {

struct WindowStackEntry {
  WindowRef window = nullptr;
  SInt16 modalLevel = 0;
  UInt8 activatable = 0;
};

// The live stack of the running process.
platform::ProcessGlobals::ProcessWindowStack& ProcessWindowStack();

SInt16 ProcessWindowStackCount();
// Entry n (1-based) of the stack; false and an empty entry out of range.
bool GetProcessWindowStackEntry(SInt16 n, WindowStackEntry* out);
WindowRef ProcessCurrentWindow();

// Pushes the window as the process's current window with its modal level and
// activatable flag (the new top's level becomes the process's). -108 when
// the stack cannot grow (nothing changes).
[[nodiscard]] OSErr PushProcessWindow(WindowRef window, SInt16 modalLevel, bool activatable);

// Pops the stack down to `depth` entries. Nothing while the process has no
// stack or its modal level is above 0. Each pop makes the window of the new
// top entry current and applies its activatable flag (SetWindowActivatable),
// or, when no entry remains, frees the stack and leaves the modal level 0
// and no current window; then the window that was current is closed
// (DisposeAppWindow) unless it is still the current one.
void UnwindProcessWindowStack(SInt16 depth);

// The 1-based position of the last entry holding the window; 0 when absent
// (and for a null window).
SInt16 FindWindowInProcessStack(WindowRef window);

}  // namespace language
