/*
 * Keeps the running process's windows in a growable handle of entries and closes them as the stack
 * shrinks. Pushing appends an entry and makes its window current; unwinding pops entries, restores
 * the state of the one below and only then closes the window left behind. Each change of the
 * current window made by these two goes through one helper, which also updates the number in the
 * process context. The end of a process takes a separate path that ignores modal levels and can
 * work on a saved stack.
 */
#include "language/ui/ProcessWindowStack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowList.h"

namespace language {
namespace {

// The pointer leads into a handle's block, which may move, so fetch it again after a resize
// instead of keeping it.
WindowStackEntry* WindowStackEntries() {
  auto& stack = ProcessWindowStack();
  return stack.entries != nullptr ? reinterpret_cast<WindowStackEntry*>(*stack.entries) : nullptr;
}

// The stack's current window, mirrored as a number in the running
// process's context.
void SetCurrent(WindowRef window) {
  ProcessWindowStack().currentWindow = window;
  // Without a running process record only the stack's own field changes; no window is written as
  // number 0.
  if (shell::taskuser* context = shell::CurrentProcessRecord())
    context->currentWindow = window != nullptr ? SInt32(WindowToMessage(window)) : 0;
}

}  // namespace

platform::ProcessGlobals::ProcessWindowStack& ProcessWindowStack() {
  return platform::gProcessGlobals.windowStack;
}

SInt16 ProcessWindowStackCount() {
  return ProcessWindowStack().entries ? ProcessWindowStack().count : 0;
}

bool GetProcessWindowStackEntry(SInt16 n, WindowStackEntry* out) {
  *out = WindowStackEntry{};
  if (n < 1 || n > ProcessWindowStackCount()) return false;
  *out = WindowStackEntries()[n - 1];
  return true;
}

WindowRef ProcessCurrentWindow() {
  return static_cast<WindowRef>(ProcessWindowStack().currentWindow);
}

OSErr PushProcessWindow(WindowRef window, SInt16 modalLevel, bool activatable,
                        ConstStr255Param closeMethod) {
  auto& stack = ProcessWindowStack();
  // The handle is sized to the exact number of entries: with two on the stack, the third push asks
  // for three.
  const Size wanted = Size(stack.count + 1) * Size(sizeof(WindowStackEntry));
  if (stack.entries == nullptr) {
    stack.entries = NewHandle(wanted);
    if (stack.entries == nullptr) return memFullErr;
    stack.count = 0;
  } else {
    SetHandleSize(stack.entries, wanted);
    // Leaving here, before the count, level or current window is touched, keeps the old stack
    // valid.
    if (MemError() != noErr) return memFullErr;
  }
  WindowStackEntry entry{window, modalLevel, UInt8(activatable ? 1 : 0), {0}};
  if (closeMethod != nullptr) {
    // Str31 has room for the length byte and 31 characters, so a length of 40 is stored as 31.
    entry.closeMethod[0] = std::min<UInt8>(closeMethod[0], 31);
    std::memcpy(entry.closeMethod + 1, closeMethod + 1, entry.closeMethod[0]);
  }
  WindowStackEntries()[stack.count] = entry;
  ++stack.count;
  stack.modalLevel = modalLevel;
  SetCurrent(window);
  return noErr;
}

void SetProcessCurrentWindow(WindowRef window) { SetCurrent(window); }

void UnwindProcessWindowStack(SInt16 depth) {
  auto& stack = ProcessWindowStack();
  if (stack.entries == nullptr || stack.modalLevel > 0) return;
  // The test for a count above 0 makes a negative depth act like 0.
  while (stack.entries != nullptr && stack.count > depth && stack.count > 0) {
    --stack.count;
    WindowRef previous = ProcessCurrentWindow();
    WindowRef now = nullptr;
    if (stack.count > 0) {
      // The entry is copied out, so the calls below do not depend on the block staying in place.
      const WindowStackEntry top = WindowStackEntries()[stack.count - 1];
      stack.modalLevel = top.modalLevel;
      now = top.window;
      shell::SetWindowActivatable(top.window, top.activatable != 0);
    } else {
      stack.modalLevel = 0;
      DisposeHandle(stack.entries);
      stack.entries = nullptr;
    }
    // The new current window is set before the old one closes, so code run by the closing sees the
    // stack already popped.
    SetCurrent(now);
    // The same window may stand in two entries: it stays open while it is
    // current again.
    if (previous != nullptr && previous != now) shell::DisposeAppWindow(previous);
  }
}

SInt16 FindWindowInProcessStack(WindowRef window) {
  if (window == nullptr) return 0;
  const WindowStackEntry* entries = WindowStackEntries();
  // Searches from the top down, so the first match is the last entry. Without a handle the count
  // is 0 and the null pointer is not read.
  for (SInt16 n = ProcessWindowStackCount(); n >= 1; --n)
    if (entries[n - 1].window == window) return n;
  return 0;
}

void DisposeProcessWindows(shell::taskuser* context) {
  if (context == nullptr) return;
  const SInt16 n = context->processNumber;
  // A process ended from outside keeps its stack in its table entry's save
  // area; the running one (and the main fiber) in the live globals.
  shell::ProcessEntry* entry = shell::GetProcessEntry(n);
  platform::ProcessGlobals::ProcessWindowStack& stack =
      entry != nullptr && n != shell::GetCurrentProcessNumber() ? entry->savedGlobals.windowStack
                                                                : ProcessWindowStack();
  if (stack.entries != nullptr) {
    // Copied first: a window's close handlers may run code that looks at
    // the stack.
    std::vector<WindowRef> windows;
    const auto* entries = reinterpret_cast<const WindowStackEntry*>(*stack.entries);
    for (SInt16 i = 0; i < stack.count; ++i) windows.push_back(entries[i].window);
    DisposeHandle(stack.entries);
    // Cleared before the first window closes, so a handler finds an empty stack and not the freed
    // handle.
    stack = {};
    // A window may stand in several entries: for a, b, a the first pass closes a, and the validity
    // test skips it the second time.
    for (WindowRef window : windows)
      if (IsValidWindowPtr(window)) shell::DisposeAppWindow(window);
  }
  // Also clears a current window that was set without any stack entry.
  stack = {};
  if (WindowRef dialog = MessageToWindow(UInt32(context->dialogWindow)); dialog != nullptr)
    shell::DisposeAppWindow(dialog);
  context->dialogWindow = 0;
  // Process 0 is no process: the windows registered for it are the main
  // fiber's own.
  if (n > 0) shell::CloseProcessWindows(n);
  context->currentWindow = 0;
  context->mainWindow = 0;
  context->fallbackWindow = 0;
  context->textH = 0;
  context->textV = 0;
}

}  // namespace language
