// A plug-in area asking for the form's focus (host selector 306): the form
// object showing the named variable becomes the running process's form
// window's object to take the focus next, and the window's handler runs
// the outside-call event at once, whose common steps move the focus there.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

// The variable is an interprocess one when asked or when its name carries
// the prefix "<>". False when the running process has no form window
// (nothing happens then).
bool MoveFocusToAreaObject(ConstStr255Param variableName, bool interprocess);

}  // namespace forms
