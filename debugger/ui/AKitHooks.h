// What the view kit needs of the subsystems above it: the server's activity
// dial window, the shell's handling of the application's own events and the
// program's form dialogs. app/ fills these as their owners exist; an empty
// hook does nothing (no dial window, no form dialog open).
#pragma once

#include "platform/Events.h"
#include "platform/ui/Windows.h"

namespace debugger {

// Installed nowhere yet: the headless server has no dial window and runs no
// form dialog through the view kit. An empty member does nothing (no dial
// window, no dialog open, the event left unhandled).
struct AKitHookSet {
  // Whether window is the server's activity dial window.
  bool (*isServerDialWindow)(WindowRef window) = nullptr;
  // Close and redraw that window (its close box and updates go to these).
  void (*closeServerDialWindow)() = nullptr;
  void (*drawServerDialWindow)() = nullptr;
  // The application's events that are not window events.
  void (*applicationEvent)(const EventRecord& event) = nullptr;
  // The running process's open form dialogs: their idle step, and the first
  // offer of an event (true: a dialog took it).
  void (*formDialogsIdle)() = nullptr;
  bool (*formDialogsTakeEvent)(const EventRecord& event) = nullptr;
};
AKitHookSet& KitHooks();

}  // namespace debugger
