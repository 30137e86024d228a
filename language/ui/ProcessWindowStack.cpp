#include "language/ui/ProcessWindowStack.h"

#include "platform/Memory.h"
#include "shell/ui/WindowList.h"

namespace language {
namespace {

WindowStackEntry* WindowStackEntries() {
  auto& stack = ProcessWindowStack();
  return stack.entries != nullptr ? reinterpret_cast<WindowStackEntry*>(*stack.entries) : nullptr;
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

OSErr PushProcessWindow(WindowRef window, SInt16 modalLevel, bool activatable) {
  auto& stack = ProcessWindowStack();
  const Size wanted = Size(stack.count + 1) * Size(sizeof(WindowStackEntry));
  if (stack.entries == nullptr) {
    stack.entries = NewHandle(wanted);
    if (stack.entries == nullptr) return memFullErr;
    stack.count = 0;
  } else {
    SetHandleSize(stack.entries, wanted);
    if (MemError() != noErr) return memFullErr;
  }
  WindowStackEntries()[stack.count] =
      WindowStackEntry{window, modalLevel, UInt8(activatable ? 1 : 0)};
  ++stack.count;
  stack.modalLevel = modalLevel;
  stack.currentWindow = window;
  return noErr;
}

void UnwindProcessWindowStack(SInt16 depth) {
  auto& stack = ProcessWindowStack();
  if (stack.entries == nullptr || stack.modalLevel > 0) return;
  while (stack.entries != nullptr && stack.count > depth && stack.count > 0) {
    --stack.count;
    WindowRef previous = ProcessCurrentWindow();
    WindowRef now = nullptr;
    if (stack.count > 0) {
      const WindowStackEntry top = WindowStackEntries()[stack.count - 1];
      stack.modalLevel = top.modalLevel;
      now = top.window;
      shell::SetWindowActivatable(top.window, top.activatable != 0);
    } else {
      stack.modalLevel = 0;
      DisposeHandle(stack.entries);
      stack.entries = nullptr;
    }
    stack.currentWindow = now;
    // The same window may stand in two entries: it stays open while it is
    // current again.
    if (previous != nullptr && previous != now) shell::DisposeAppWindow(previous);
  }
}

SInt16 FindWindowInProcessStack(WindowRef window) {
  if (window == nullptr) return 0;
  const WindowStackEntry* entries = WindowStackEntries();
  for (SInt16 n = ProcessWindowStackCount(); n >= 1; --n)
    if (entries[n - 1].window == window) return n;
  return 0;
}

}  // namespace language
