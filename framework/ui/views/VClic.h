// VClic: one mouse action (a click or a wheel turn) carried through the
// frame tree. Its point (the VPoint part) is in the coordinates of the frame
// handling it and moves as the click descends; clickH/clickV keep the point
// as first recorded. The flags are read directly by the dispatchers.
#pragma once

#include "framework/system/VPoint.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

// The framework's wheel event is the platform's kWheelEventKind
// (platform/Events.h).

class VClic : public VPoint {
 public:
  // A click from the live state: the global mouse, now, the button and keys
  // as they are held.
  VClic();
  // A click from an event; with no window, the window under the event's
  // point is looked up (and may stay none: the point then stays global).
  explicit VClic(const EventRecord& event, WindowRef window = nullptr);
  VClic(const VClic&) = default;
  VClic& operator=(const VClic&) = default;
  ~VClic() override = default;

  // Refills the click from an event (see the constructor).
  void SetFromEvent(const EventRecord& event, WindowRef window);
  // The position of this click in a run of quick clicks at one place (1
  // single, 2 double ...), from the framework's click tracker; a released
  // click counts 0 and leaves the tracker alone. Count before passing the
  // click down the tree: the current point is compared.
  SInt16 ComputeClickCount();
  bool IsDoubleClick() const { return clickCount >= 2; }

  virtual void SetTime(UInt32 time) { when = time; }
  virtual void SetReleased(bool isReleased) { released = isReleased; }
  virtual void SetButtonDown(bool down) { released = !down; }
  virtual void SetNotContextual(bool notContextual) { contextual = !notContextual; }
  virtual void SetContextual(bool isContextual) { contextual = isContextual; }
  virtual void SetCommandKey(bool down) { commandKey = down; }
  virtual void SetOptionKey(bool down) { optionKey = down; }
  virtual void SetShiftKey(bool down) { shiftKey = down; }

  EventRecord event{};
  bool hasEvent = false;
  UInt32 when = 0;
  SInt32 clickH = 0, clickV = 0;
  SInt16 clickCount = 0;
  bool released = false;
  bool contextual = false;
  bool commandKey = false;
  bool optionKey = false;
  bool shiftKey = false;
  SInt16 wheelDelta = 0;
};
