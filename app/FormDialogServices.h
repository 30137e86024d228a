// The form dialogs of the running server: the host entry point's form
// dialog selectors (forms/entry/ui/FormDialogSelectors.h) registered in its
// table, so that the framework's dialog class and plug-ins open forms of the
// structure and of the application as dialogs, step them, read and write
// their variables and arrays, and close them. Headless, a step that waits
// for a person asks the Responder, whose answers end the dialog.
#pragma once

namespace app {

void InstallFormDialogServices();
// Empties the selectors' slots and disposes of the dialogs they left open.
void RemoveFormDialogServices();

}  // namespace app
