// A method's dialog with a form of no table (RUN FORM DIALOG with a
// project form): the toolkit loads and steps it until it closes or the
// process is asked to end.
#pragma once

#include "forms/entry/ui/FormDialogRecord.h"
#include "platform/MacTypes.h"

namespace forms {

// Steps a loaded dialog until it closes or the process is asked to end (then
// cancelled); true when it ended accepted. The record stays the caller's.
bool RunFormDialogToItsEnd(FormDialogRecord* record);

// True when accepted; false when cancelled or no form has that name.
bool RunFormDialogLoop(ConstStr255Param formName);

}  // namespace forms
