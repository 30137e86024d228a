/*
 * Fills three function pointers in the hook table the language shares, and clears the same three
 * again on removal.
 */
#include "app/RuntimeLookupServices.h"

#include "language/core/RuntimeLookups.h"
#include "platform/ui/Windows.h"
#include "shell/ui/WindowList.h"

namespace app {
namespace {

WindowRef FrontmostListedWindow() { return GetWindowList(); }

WindowRef ListedWindowBehind(WindowRef window) { return GetNextWindow(window); }

// The owner the window list records, whether or not that process still runs.
SInt16 RegisteredWindowOwner(WindowRef window) {
  shell::WindowListEntry* entry = nullptr;
  // The entry is read only when the lookup succeeds and yields one; otherwise the owner is 0, so
  // an unregistered window does not count as process 3's.
  return shell::GetWindowListEntry(window, &entry, false) && entry ? entry->owner : 0;
}

}  // namespace

void InstallRuntimeLookupServices() {
  // Held by reference: assignments to a copy would never reach the shared table.
  language::RuntimeLookupHooks& hooks = language::GetRuntimeLookupHooks();
  hooks.firstWindow = FrontmostListedWindow;
  hooks.nextWindow = ListedWindowBehind;
  hooks.windowOwner = RegisteredWindowOwner;
}

void RemoveRuntimeLookupServices() {
  language::RuntimeLookupHooks& hooks = language::GetRuntimeLookupHooks();
  hooks.firstWindow = nullptr;
  hooks.nextWindow = nullptr;
  hooks.windowOwner = nullptr;
}

}  // namespace app
