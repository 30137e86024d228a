// VDropWindow: the borderless pop-up window in which an open drop-down
// shows its list (a VViewScroller holding a VTextDropDownList).
//
// It is a framework window of the help layer (kind 7) owned by the
// drop-down's frame, hidden until the drop-down places and shows it. The
// drop-down runs the tracking loop itself; this window only keeps out of
// the focus's way and takes the wheel. It never takes the keyboard focus:
// activating or deactivating it changes only how its tree draws, a click in
// it never asks the focused frame whether it may resign, and when it goes
// the owner gets the target back. Unanswered messages climb to the owner
// (VWindow), so the list's -994 and -1000 reach the drop-down.
//
// The loop reads classic events, which bring no wheel turns: the window
// installs a platform handler for ('mous', 10) on its event target, so the
// wheel scrolls the list while the loop waits.
#pragma once

#include "framework/ui/views/VWindow.h"
#include "platform/ui/CarbonEvents.h"

class VDropWindow : public VWindow {
 public:
  // A hidden window of kind 7 with the owner; inactive without an
  // activation notice, with no focus check on clicks, and with the wheel
  // handler on its platform window (none without one).
  explicit VDropWindow(VFrame* ownerFrame);
  // Runs this class's BeginDestroy, then the VWindow destructor disposes
  // the platform window and with it the handler.
  ~VDropWindow() override;

  // -- VFrame slots replaced --
  // Only the tree's activation look; the target flag and the focus manager
  // are left alone.
  void ResignTarget(VFrame* newTarget) override;
  void BecomeTarget() override;
  // The children are deleted (the focus manager is not told), then the
  // owner becomes the target unless it already has the target flag.
  void BeginDestroy() override;

  // The wheel handler (userData: the drop window). -9874 for another kind or
  // without user data; 0 with nothing done when a parameter is missing;
  // otherwise the turn goes to the tree as a framework wheel click (Shift
  // for any axis but the vertical) and the answer is 0.
  static OSStatus HandleWheelEvent(EventHandlerCallRef call, EventRef event, void* userData);
  EventHandlerRef GetWheelHandler() const { return fWheelHandler; }

 private:
  EventHandlerRef fWheelHandler = nullptr;
};
