// A boolean object's answer to an event: a check box or a boolean field
// shown with its two labels, clicked through its look or typed at
// (BooleanObjectKeys.h).
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace forms {

// The new value (-1 undetermined, 0 false, 1 true) of a boolean object
// holding `value` after `event`:
// - a mouse-down is tracked by the look (FormLookServices'
//   trackBooleanObject) in the description of `record`, or without one of a
//   boolean field over `rect` titled `title`; -1 is tracked as the third
//   state (2) when `threeStates` allows it, and comes back as -1. Released
//   inside: the tracked value, *handled true; outside, or with no look to
//   track it: the value, *handled false;
// - a key-down or auto-key: HandleBooleanObjectKey;
// - any other event leaves the value and *handled.
SInt16 HandleBooleanObjectEvent(const EventRecord& event, const Rect& rect, SInt16 value,
                                ConstStr255Param title, Handle record, bool threeStates,
                                bool* handled);

}  // namespace forms
