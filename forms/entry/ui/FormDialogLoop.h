// A method's dialog with a form of no table (RUN FORM DIALOG with a
// project form): the toolkit loads and steps it until it closes or the
// process is asked to end.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

// True when accepted; false when cancelled or no form has that name.
bool RunFormDialogLoop(ConstStr255Param formName);

}  // namespace forms
