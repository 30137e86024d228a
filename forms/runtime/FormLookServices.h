// What drawing a form needs of the looks (the appearance handlers), which
// sit above the forms' run time: app/AppearanceServices.cpp fills this table
// with the appearance handlers (forms/looks/ui). Empty, a look paints nothing
// and answers none; the form's redraw, clip and opaque-region bookkeeping
// runs all the same. (The passive objects' drawers are FormLayoutServices.h.)
#pragma once

#include "platform/MacTypes.h"

namespace forms {

// Installed by app/AppearanceServices.cpp. Empty: nothing is painted.
struct FormLookServicesTable {
  // Paints `r` (window coordinates, current port) as the look handler draws
  // the part; part 0 is a form's background. Empty: nothing.
  void (*drawInterfaceRect)(void* lookHandler, SInt32 part, const Rect& r) = nullptr;
  // Tracks the control of an object record from a press at `start`
  // (window coordinates, the window's port current) and answers the part
  // the mouse was released on, 0 for none. Empty: the control follows the
  // mouse itself (forms/entry/ui/FormControlTracking.h).
  SInt16 (*trackControl)(void* lookHandler, Handle record, Point start) = nullptr;
  // Tracks a boolean object from a press at `start` (the current port's
  // coordinates): the look's description of `record`, or with none a
  // boolean field over `rect` titled `title`, holding *value (0, 1, or 2 for
  // the third state), three-state when asked. True with the tracked value in
  // *value when the mouse was released inside; false leaves *value. Empty:
  // nothing is tracked (false).
  bool (*trackBooleanObject)(Handle record, const Rect& rect, ConstStr255Param title,
                             bool threeStates, Point start, SInt32* value) = nullptr;
};
FormLookServicesTable& FormLookServices();

}  // namespace forms
