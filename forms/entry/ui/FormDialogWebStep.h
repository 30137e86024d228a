// A form dialog in a process that serves browsers: nobody sits at the
// server, so each waiting step of the dialog (RunFormDialog) is its page
// sent to the browser and the browser's next answer, never the process's
// events or a question to the Responder. The alerts, confirmations and
// requests that run on the application's forms, and the dialogs plug-ins
// open through the toolkit's selectors, reach a browser this way.
#pragma once

#include "forms/entry/ui/FormDialogRecord.h"

namespace forms {

// The browser's side of a dialog step. app/WebServerServices.cpp installs
// it (server::WaitWebFormDialog, server/web/forms/ui/WebFormLoops.cpp).
// Empty: a dialog in a web process steps on the process's events as on a
// screen.
struct FormDialogWebHooks {
  // One wait of the dialog for the browser, the dialog's variables current:
  // its page goes out on request and the posted answer is applied to its
  // context (which sets closeRequested and cancelled when it ends the
  // dialog). False when the process is to end (no session, session closed
  // or timed out): the dialog then ends cancelled.
  bool (*waitForBrowser)(FormDialogRecord* record) = nullptr;
};
FormDialogWebHooks& CurrentFormDialogWebHooks();

// Whether the running process serves browsers and a browser step is there.
bool FormDialogStepsOnTheWeb();

// One web step of the dialog's loop; true when the step ends (the dialog
// closed or the process is ending).
bool StepFormDialogOnTheWeb(FormDialogRecord* record);

}  // namespace forms
