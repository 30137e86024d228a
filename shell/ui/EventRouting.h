// Event routing, window clicks and menu-bar ownership. Every platform event
// the event wait keeps goes to one process: the owner of the window under
// the mouse, the owner of the window with the keyboard focus, the process
// that owns the menu bar, or nobody when the shell handles the event itself
// (dragging or collapsing a window, a click that only brings a window
// forward, a beep when a modal window blocks the click).
//
// Every process has its own menu bar; the one shown belongs to the process
// that owns the frontmost document-type window. With no such window (the
// headless server shows none) nobody owns the bar, and what is meant for the
// menu owner goes to process 1, which stands for the application.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace shell {

class VQ7MenuBar;

inline constexpr UInt8 kTypedKeysLimit = 20;

struct EventRoutingState {
  SInt16 menuOwnerProcess = 0;
  // Emptied at every mouse-down, grown by every key-down and auto-key up to
  // kTypedKeysLimit characters.
  unsigned char typedKeys[kTypedKeysLimit + 1] = {0};
  // Set while the application is in the background: floating windows hide.
  UInt8 appSuspended = 0;
  UInt8 serverWindowMoved = 0;
  bool recomputingMenuOwner = false;  // RecomputeMenuOwner is not reentered
};
EventRoutingState& Routing();

// The process an event goes to, 0 for nobody.
SInt16 RouteEventToProcess(const EventRecord& event);
// The same routing for events reaching the shell through a window's own
// handler; queues the event for the answer unless it is 0 or the front
// process. Returns the answer.
SInt16 DispatchMouseEvent(const EventRecord& event);
// Clicks in window parts other than desk, menu bar, drag region and
// collapse box.
SInt16 HandleWindowClick(WindowRef window, SInt16 part, const EventRecord& event);
// The process pop-up menu of Command-Option-Control clicks; true when it
// handled the click.
bool ShowProcessMenu(const EventRecord& event, WindowRef window);
// The window whose owner gets a key event.
WindowRef GetKeyEventWindow(const EventRecord& event);

SInt16 GetMenuOwnerProcess(bool recompute);
void RecomputeMenuOwner();
bool ProcessOwnsShownMenuBar();
// Live processes only; null otherwise.
VQ7MenuBar* GetProcessMenuBar(SInt16 n);
// Takes a reference on the bar (or makes a new empty one), installs it when
// n owns the shown bar, releases the old one.
void SetProcessMenuBar(SInt16 n, VQ7MenuBar* bar);

// What routing needs of other subsystems: the runtime explorer (opened by Command- or
// Control-Shift-F9), which app/RuntimeExplorerServices.cpp installs, and the process pop-up
// menu's builder, installed nowhere yet (it needs the desktop windows). Empty: the key does
// nothing and no menu is shown.
struct EventRoutingHooks {
  void (*openRuntimeExplorer)() = nullptr;
  bool (*showProcessMenu)(const EventRecord& event, WindowRef window) = nullptr;
};
EventRoutingHooks& CurrentEventRoutingHooks();

}  // namespace shell
