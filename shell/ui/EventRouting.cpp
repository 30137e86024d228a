/*
 * Decides which process gets an event and which process owns the shown menu bar.
 * RouteEventToProcess answers a process number, or 0 when no process should get the event, and
 * does window work such as dragging, collapsing and selecting on the way. DispatchMouseEvent uses
 * the same part handling but posts the event itself. Keys and clicks are steered by the modal
 * window and the front process number before ordinary window ownership counts. The menu owner is
 * kept in the routing state and recomputed from the front document window.
 */
#include "shell/ui/EventRouting.h"

#include <new>

#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/Scheduler.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace shell {
namespace {

EventRoutingState gRouting;

EventRoutingHooks gHooks;

constexpr UInt8 kF9KeyCode = 0x65;
constexpr UInt8 kEscapeChar = 0x1B;

// Process 1 is the fallback when no window claims the event; 0 when it is not alive.
SInt16 ProcessOneIfAlive() { return IsProcessAlive(1) ? 1 : 0; }

WindowRef WindowOf(const EventRecord& event) { return MessageToWindow(event.message); }

// The owner of the frontmost visible window that is not a tool bar.
SInt16 FrontNonToolbarOwner() { return GetWindowProcess(GetFrontVisibleNonToolbarWindow()); }

// Whether a visible window of registered layer 4 lies in front of `window`.
bool ModalInFront(WindowRef window) {
  // The walk stops at the window itself, so a modal window does not block its own clicks.
  for (WindowRef w = GetWindowList(); w && w != window; w = GetNextWindow(w))
    if (IsWindowVisible(w) && GetRegisteredWindowLayer(w) == kLayerModal) return true;
  return false;
}

SInt16 MenuBarClickOwner() {
  WindowRef front = GetFrontNonFloatingWindow();
  if (!front) return ProcessOneIfAlive();
  const SInt16 owner = GetWindowProcess(front);
  // Windows of the server's background process are answered for by the process of the server
  // window. The test for 0 keeps an unowned window from matching an unset background number.
  if (owner != 0 && owner == WindowList().serverBackgroundProcess)
    return WindowList().serverWindowProcess;
  return owner;
}

// Steps shared by the event wait's routing and the window handler's.
SInt16 RouteMouseDownByPart(WindowRef window, SInt16 part, const EventRecord& event) {
  switch (part) {
    // The callers turn a click outside the modal window into this part with the modal window, so
    // its owner gets the click. A real click on the desktop goes to nobody.
    case inDesk: return window && window == WindowList().modalWindow ? GetWindowProcess(window) : 0;
    case inMenuBar: return MenuBarClickOwner();
    case inDrag:
      if (ModalInFront(window)) {
        SysBeep(8);
        return 0;
      }
      SelectWindowForProcess(window);
      if (window == WindowList().serverWindow) gRouting.serverWindowMoved = 1;
      DragWindow(window, event.where, nullptr);
      return 0;
    case inCollapseBox:
      if (TrackBox(window, event.where, part)) CollapseWindow(window, !IsWindowCollapsed(window));
      return 0;
    default: return HandleWindowClick(window, part, event);
  }
}

SInt16 RouteMouseDown(const EventRecord& event) {
  // A mouse click starts the record of typed keys afresh; setting the length byte is enough.
  gRouting.typedKeys[0] = 0;
  WindowRef window = nullptr;
  SInt16 part = FindWindow(event.where, &window);
  if (WindowList().modalWindow && window != WindowList().modalWindow &&
      window != WindowList().tipWindow) {
    window = WindowList().modalWindow;
    part = inDesk;
  }
  // By now the window is not the tip, so it stays valid after the disposal. The global is cleared
  // first so that code run while disposing does not find the dying window there.
  if (WindowList().tipWindow && window != WindowList().tipWindow) {
    WindowRef tip = WindowList().tipWindow;
    WindowList().tipWindow = nullptr;
    DisposeAppWindow(tip);
  }
  const UInt16 m = event.modifiers;
  // Must come before the test for Command and Control, which the same three keys would satisfy. If
  // no menu is shown, the click goes on to that drag.
  if ((m & cmdKey) && (m & optionKey) && (m & controlKey) && ShowProcessMenu(event, window))
    return 0;
  if ((m & cmdKey) && (m & controlKey)) {
    // Moves any window but the main one by its outline, wherever it is held.
    if (window && window != WindowList().mainWindow) DragWindow(window, event.where, nullptr);
    return 0;
  }
  // A front process number takes real mouse clicks whatever window they hit. The program's own
  // mouse-down event passes on to the routing by part.
  if (Scheduler().frontProcessNumber != 0 && event.what == mouseDown)
    return Scheduler().frontProcessNumber;
  return RouteMouseDownByPart(window, part, event);
}

SInt16 RouteKey(const EventRecord& event) {
  const UInt8 ch = UInt8(event.message & charCodeMask);
  const UInt8 keyCode = UInt8((event.message & keyCodeMask) >> 8);
  const UInt16 m = event.modifiers;
  // The first element is the length. Once the limit is reached further keys are dropped until a
  // click resets it.
  if (gRouting.typedKeys[0] < kTypedKeysLimit) gRouting.typedKeys[++gRouting.typedKeys[0]] = ch;
  // Shift and F9 with Command or Control. The key is swallowed even when no hook is installed.
  if (keyCode == kF9KeyCode && (m & (cmdKey | controlKey)) && (m & shiftKey)) {
    if (gHooks.openRuntimeExplorer) gHooks.openRuntimeExplorer();
    return 0;
  }
  if (ch == kEscapeChar && (m & controlKey)) return 0;
  if (Scheduler().frontProcessNumber != 0) {
    if ((ch & ~0x20) == 8 && (m & cmdKey) && (m & shiftKey) && (m & controlKey)) {
      // This key combination ends the front process's claim, so later events are routed by window
      // again.
      SetFrontProcessNumber(0);
      return 0;
    }
    return Scheduler().frontProcessNumber;
  }
  if (WindowRef w = GetKeyEventWindow(event)) return GetWindowProcess(w);
  return ProcessOneIfAlive();
}

}  // namespace

EventRoutingState& Routing() { return gRouting; }

EventRoutingHooks& CurrentEventRoutingHooks() { return gHooks; }

SInt16 RouteEventToProcess(const EventRecord& event) {
  switch (event.what) {
    case osEvt: {
      // The top byte tells the kind of event and bit 0 tells resume from suspend: 0x01000001 is a
      // resume and clears the flag.
      if ((event.message >> 24) == suspendResumeMessage) {
        gRouting.appSuspended = (event.message & 1) ? 0 : 1;
        const SInt16 owner = GetWindowProcess(GetFrontNonFloatingWindow());
        if (gRouting.appSuspended) HideOwnedFloatingWindows();
        return owner;
      }
      return FrontNonToolbarOwner();
    }
    case mouseDown:
    case kQ7MouseDownEvent: return RouteMouseDown(event);
    case mouseUp: {
      WindowRef window = nullptr;
      FindWindow(event.where, &window);
      return GetWindowProcess(window);
    }
    case keyDown:
    case autoKey: return RouteKey(event);
    case updateEvt: {
      WindowRef window = WindowOf(event);
      const SInt16 owner = GetWindowProcess(window);
      // No process will draw an unowned window, so its update is answered here with an empty begin
      // and end.
      if (owner == 0 && window) {
        BeginWindowUpdate(window);
        EndWindowUpdate(window);
      }
      return owner;
    }
    case activateEvt: return GetWindowProcess(WindowOf(event));
    case kHighLevelEvent: return 1;
    default: return FrontNonToolbarOwner();
  }
}

// Applies the modal rule and the part handling, but not the typed keys, tip window or key
// combinations of RouteEventToProcess.
SInt16 DispatchMouseEvent(const EventRecord& event) {
  SInt16 n = 0;
  switch (event.what) {
    case mouseDown: {
      WindowRef window = nullptr;
      SInt16 part = FindWindow(event.where, &window);
      if (WindowList().modalWindow && window != WindowList().modalWindow &&
          window != WindowList().tipWindow) {
        window = WindowList().modalWindow;
        part = inDesk;
      }
      n = RouteMouseDownByPart(window, part, event);
      break;
    }
    case mouseUp:
    case kQ7MouseDownEvent: {
      WindowRef window = nullptr;
      FindWindow(event.where, &window);
      n = GetWindowProcess(window);
      break;
    }
    case keyDown:
    case autoKey: n = GetWindowProcess(GetKeyEventWindow(event)); break;
    default: break;
  }
  // The front process number is answered but gets no posted copy.
  if (n != 0 && n != Scheduler().frontProcessNumber) PostProcessEvent(event, n);
  return n;
}

// Answers the owner when the click should reach it, 0 when it was used up here. A click in the
// front document window passes through after activation, while one in a document further back just
// selects it.
SInt16 HandleWindowClick(WindowRef window, SInt16 part, const EventRecord&) {
  if (!window) return 0;
  if (ModalInFront(window)) {
    SysBeep(8);
    return 0;
  }
  const SInt16 owner = GetWindowProcess(window);
  const SInt32 layer = GetRegisteredWindowLayer(window);
  if (window == GetFrontDocumentOrMarkedWindow()) {
    if (layer != kLayerToolBar && layer != kLayerFloating) ActivateAppWindow(window, false, false);
    return owner;
  }
  // The close box works on a window behind others without bringing it forward first.
  if (part == inGoAway) return owner;
  SelectWindowForProcess(window);
  // Palettes take the click itself; a document click only brought it forward.
  return layer == kLayerToolBar || layer == kLayerFloating || layer == kLayerHelp ? owner : 0;
}

bool ShowProcessMenu(const EventRecord& event, WindowRef window) {
  return gHooks.showProcessMenu && gHooks.showProcessMenu(event, window);
}

// The modal window comes before everything else. Otherwise a menu shortcut goes to the front
// non-floating window, and other keys to what GetFrontModalWindow answers.
WindowRef GetKeyEventWindow(const EventRecord& event) {
  if (WindowList().modalWindow) return WindowList().modalWindow;
  const UInt16 m = event.modifiers & (cmdKey | shiftKey | optionKey | controlKey);
  if (m == cmdKey || m == (cmdKey | shiftKey)) {
    const UInt8 ch = UInt8(event.message & charCodeMask);
    const UInt8 upper = (ch >= 'a' && ch <= 'z') ? UInt8(ch - 32) : ch;
    // The editing shortcuts skip the menu lookup and go on as plain keys. With Shift held they
    // count as well, since letters are compared as capitals.
    const bool editingKey =
        upper == 'A' || upper == 'C' || upper == 'V' || upper == 'X' || upper == 'Z';
    if (!editingKey && MenuEvent(event.what, event.message, event.modifiers) != 0)
      return GetFrontNonFloatingWindow();
  }
  return GetFrontModalWindow();
}

void RecomputeMenuOwner() {
  if (GetProcessCount() == 0 || gRouting.recomputingMenuOwner) return;
  WindowRef front = GetFrontDocumentWindow();
  if (!front) {
    // The last document window went: nobody owns the bar again, and what
    // is meant for its owner goes to process 1, not to a process that may
    // end without reading it.
    if (gRouting.menuOwnerProcess != 0) {
      gRouting.menuOwnerProcess = 0;
      PostCommandEvent(1, MakeOSType("CHTB"), 0);
    }
    return;
  }
  if (GetRegisteredWindowLayer(front) == 0) return;
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(front, &e, false)) return;
  // An unowned document window counts as process 1's. Nothing happens if that process already owns
  // the bar or is not alive.
  const SInt16 candidate = e->owner == 0 ? 1 : e->owner;
  if (candidate == gRouting.menuOwnerProcess || !IsProcessAlive(candidate)) return;
  // Installing the bar may lead back here. The flag makes such a nested call return at once, and
  // the early exits stand above it so that it cannot stay set.
  gRouting.recomputingMenuOwner = true;
  if (ProcessEntry* p = GetProcessEntry(candidate); p && p->menuBar) {
    p->menuBar->Install();
    InvalMenuBar();
  }
  PostCommandEvent(1, MakeOSType("CHTB"), 0);
  gRouting.menuOwnerProcess = candidate;
  gRouting.recomputingMenuOwner = false;
}

// Answers 0 when nobody owns the bar. The owner is checked again after recomputing, because the
// recompute can return early and leave a process that has ended.
SInt16 GetMenuOwnerProcess(bool recompute) {
  if (recompute || gRouting.menuOwnerProcess == 0) RecomputeMenuOwner();
  if (gRouting.menuOwnerProcess != 0 && !IsProcessAlive(gRouting.menuOwnerProcess))
    gRouting.menuOwnerProcess = 0;
  return gRouting.menuOwnerProcess;
}

// With no owner, process 1 counts as owner. Otherwise a process that is not the owner still passes
// if it owns the window GetFrontModalWindow answers. Code running outside a process (number 0)
// passes too.
bool ProcessOwnsShownMenuBar() {
  const SInt16 n = GetCurrentProcessNumber();
  if (n == 0 || n == gRouting.menuOwnerProcess) return true;
  if (gRouting.menuOwnerProcess == 0) return n == 1;
  return GetWindowProcess(GetFrontModalWindow()) == n;
}

VQ7MenuBar* GetProcessMenuBar(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  return e && e->alive ? e->menuBar : nullptr;
}

// A given bar is retained for the process; null gives it a new VQ7MenuBar, or none if memory runs
// out. The menu owner's new bar is installed at once.
void SetProcessMenuBar(SInt16 n, VQ7MenuBar* bar) {
  ProcessEntry* e = GetProcessEntry(n);
  if (!e || !e->alive) return;
  if (bar)
    RetainMenuBar(bar);
  else
    bar = new (std::nothrow) VQ7MenuBar(0);
  // The old bar is released last. Setting the bar a process already has would otherwise drop its
  // count before the new hold is in place.
  VQ7MenuBar* old = e->menuBar;
  e->menuBar = bar;
  if (bar && n == gRouting.menuOwnerProcess) bar->Install();
  ReleaseMenuBar(old);
}

}  // namespace shell
