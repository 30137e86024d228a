// What the scheduler, the yields and the event queues ask of the window
// code: the window list and layers, pending window updates, event routing
// and menu-bar ownership, the tip window and the front-window tracking.
//
// The window code installs its own WindowServices when it is built; until
// then the stand-in answers as a server with no windows: nothing is pending,
// no window exists, high-level and key events go to process 1 (the process
// that owns the server window), and process 1 owns the menu bar while it is
// alive, so command events posted to "the menu owner" still arrive.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace shell {

class VQ7Event;

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // Event routing: the process an event kept by the event wait goes to, 0
  // for nobody.
  virtual SInt16 RouteEventToProcess(const EventRecord& event);
  // Menu-bar ownership: recomputed after each kept event.
  virtual void RecomputeMenuOwner() {}
  virtual SInt16 GetMenuOwnerProcess(bool recompute);
  // The tip window's tracking and the front-window tracking, given every
  // event (a null event when none came).
  virtual void TrackFrontWindows(const EventRecord& event, bool isActivate) {
    (void)event, (void)isActivate;
  }
  // Closes every window registered for process n (its entry is going away).
  virtual void CloseProcessWindows(SInt16 n) { (void)n; }

  // Pending updates. An update event is never queued: its window's update
  // region joins the window's pending record.
  virtual void AddPendingUpdate(const EventRecord& updateEvent) { (void)updateEvent; }
  // The owner of the first (newest) pending record, 0 when none.
  virtual SInt16 FirstPendingUpdateOwner() { return 0; }
  // An update event (one reference, the caller's) for a pending record of
  // process n that may be drawn now, or null.
  virtual VQ7Event* MakeUpdateEvent(SInt16 n) {
    (void)n;
    return nullptr;
  }
  // Whether the window named in an event message is still in the window list.
  virtual bool WindowExists(UInt32 window) {
    (void)window;
    return false;
  }

  // Process windows: whether process n shows a dialog (it then cannot be
  // hidden), hiding and showing its windows, bringing them to the front.
  virtual bool ProcessShowsDialog(SInt16 n) {
    (void)n;
    return false;
  }
  virtual void HideProcessWindows(SInt16 n) { (void)n; }
  virtual void ShowProcessWindows(SInt16 n) { (void)n; }
  virtual void BringProcessWindowsToFront(SInt16 n) { (void)n; }

  // The running process's stack overflowed: its work is lost, and the
  // person is told by the stack-overflow alert (with no windows, the log).
  virtual void ReportStackOverflow();
};

WindowServices& CurrentWindowServices();
// Installs the window code's services (the caller keeps them); null restores
// the no-window stand-in.
void SetWindowServices(WindowServices* services);

}  // namespace shell
