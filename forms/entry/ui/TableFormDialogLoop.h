// The loops a method runs a form in, window mode: a table's form run as a
// modal dialog (RUN FORM DIALOG with a table form), in the window the
// process shows its forms in. The form's input context gets that window,
// event 16 opens it, then every event of the process goes to the form
// window's handler (form dialogs first), with event 18 when none came,
// until the context is done; events 70 and 17 end it. Headless, a pass
// that finds nothing to do asks the Responder what a person would do
// (FormDialogResponder.h).
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

class TableStructure;

namespace forms {

// The window in which the running process shows its forms: its own form
// window (the process's main window), else its second window field, else
// its current window, else the program's front window. A window pushed
// off the screen to the left (global left edge below -5000) is moved back
// by 10,000 pixels in both directions; an invisible window of the program
// is shown. Null when the process has none.
WindowRef GetProcessFormWindow();

// Runs the form of that name of `table` as a dialog over the table's
// current record; true when it was accepted. False at once, nothing shown,
// when the table has no form of that name.
bool RunTableFormDialogLoop(TableStructure* table, ConstStr255Param formName);

}  // namespace forms
