// The program's alerts, confirmations and requests run on the application's
// forms ("attention", "daccord", "areyousur", "runAlert", "doconfirm",
// "Ask2", ...): the runner behind shell::CurrentAlertFormHooks(), which
// app/FormsRuntimeServices.cpp installs.
#pragma once

#include "forms/entry/ui/FormDialogRecord.h"
#include "shell/ui/Alerts.h"

namespace forms {

// The variables and buttons of an alert form.
inline constexpr const char* kAlertMessageVariable = "mess0";
inline constexpr const char* kAlertEntryVariable = "Ent0";
inline constexpr const char* kAlertAcceptButton = "bOK";
inline constexpr const char* kAlertCancelButton = "bCancel";

// Loads the form of run->formName in application-forms mode as a modal
// dialog with a table of its own, sets "mess0" (and "Ent0"), retitles the
// buttons, and runs it to its end, each waiting step asking run->question.
// False, with nothing shown, when the process may not run form dialogs or
// no form has that name.
bool RunAlertForm(shell::AlertFormRun* run);
// The dialog of the innermost alert form running; null when none.
FormDialogRecord* RunningAlertForm();

}  // namespace forms
