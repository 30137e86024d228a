// What CANCEL, ACCEPT, FIRST PAGE and LAST PAGE ask of the form a method
// runs in: the language core reaches them through InlineCommandHooks'
// runningForm, endRunningForm and requestRunningFormPage, which
// app/FormsRuntimeServices.cpp installs. A method's request is only stored:
// the form's loop ends on the close request once the event is over, and the
// window's handler turns to the asked page after it, as for the Cancel and
// OK buttons and the page actions.
#pragma once

namespace forms {

// The input context of the form the running method acts on (the target
// form context), when it is alive and shows a form; null otherwise.
void* RunningFormForCommands();
// The close request with the flags the Cancel and OK buttons set (accept
// without the mandatory tests: a method that accepts has decided).
void EndRunningForm(void* form, bool accepted);
// The page request: the first page, or the form's last.
void RequestRunningFormPage(void* form, bool lastPage);

}  // namespace forms
