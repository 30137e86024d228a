// The keyboard answer of a boolean object (a check box or boolean field
// shown with its two labels).
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace forms {

// The keyboard answer of a boolean object titled "true;false" (an empty
// title: 'STR#' 145 items 1 and 2) to a key-down or auto-key: the space and
// the arrows toggle (-1 and 0 give 1, anything else 0); a character like
// the first of the false or true label (without case or marks; the title's
// labels before the list's) gives 0 or 1; anything else leaves the value.
// *handled is set for those two events; other events leave value and
// *handled alone. A change adds `rect` to the current window's update.
SInt16 HandleBooleanObjectKey(const EventRecord& event, const Rect& rect, SInt16 value,
                              ConstStr255Param title, bool* handled);

}  // namespace forms
