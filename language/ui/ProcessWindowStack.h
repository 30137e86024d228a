// The running process's stack of current windows. A window command that
// opens a window for the process pushes it with the modal level it runs at
// and whether it may take the focus; closing unwinds the stack to a depth,
// making each window below current again and closing the one left.
//
// The stack lives in the process's save area (platform::ProcessGlobals::
// windowStack), so it switches with the process: an entry handle of
// WindowStackEntry records in host order (nothing stores them), its count,
// the modal level of the top entry, and the process's current window. The
// process context's currentWindow field (a window number) follows the
// stack's current window wherever the stack changes it.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"
#include "platform/ui/Windows.h"

namespace shell {
class taskuser;
}  // namespace shell

namespace language {

struct WindowStackEntry {
  WindowRef window = nullptr;
  SInt16 modalLevel = 0;
  UInt8 activatable = 0;
  // The method the window's close box runs (length-prefixed); empty: none.
  Str31 closeMethod = {0};
};

// The live stack of the running process.
platform::ProcessGlobals::ProcessWindowStack& ProcessWindowStack();

SInt16 ProcessWindowStackCount();
// Entry n (1-based) of the stack; false and an empty entry out of range.
bool GetProcessWindowStackEntry(SInt16 n, WindowStackEntry* out);
WindowRef ProcessCurrentWindow();

// Pushes the window as the process's current window with its modal level,
// activatable flag and close method name (null: none; cut to 31
// characters); the new top's level becomes the process's. -108 when the
// stack cannot grow (nothing changes).
[[nodiscard]] OSErr PushProcessWindow(WindowRef window, SInt16 modalLevel, bool activatable,
                                      ConstStr255Param closeMethod = nullptr);
// Makes the window the running process's current window without a stack
// entry (the window of a form dialog, kept in the dialog's slot).
void SetProcessCurrentWindow(WindowRef window);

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

// The end of a process (ProcessEndStep::kDisposeProcessWindows): the
// windows of its stack and its dialog slot, and every other window
// registered for it, are closed and its stack freed, whether it is the
// running process or another one ended from outside; its context's window
// fields are cleared.
void DisposeProcessWindows(shell::taskuser* context);

}  // namespace language
