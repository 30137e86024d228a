/*
 * Runs one browser wait of a dialog through an installed hook. FormDialogStepsOnTheWeb must have
 * answered true first, since the step calls the hook without testing it.
 */
#include "forms/entry/ui/FormDialogWebStep.h"

#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/InputFormContext.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace forms {

FormDialogWebHooks& CurrentFormDialogWebHooks() {
  static FormDialogWebHooks hooks;
  return hooks;
}

bool FormDialogStepsOnTheWeb() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->webProcess != 0 &&
         CurrentFormDialogWebHooks().waitForBrowser != nullptr;
}

bool StepFormDialogOnTheWeb(FormDialogRecord* record) {
  saisierec* context = record->formContext;
  FormDialogContextFrame frame;
  PushFormDialogContext(record, &frame);
  const bool going = CurrentFormDialogWebHooks().waitForBrowser(record);
  // The wait may destroy the context, so its saved pointer is checked before anything else is
  // touched; a dead context ends the step.
  if (!IsInputContextAlive(context)) return true;
  PopFormDialogContext(record, &frame);
  if (!going) {
    context->closeRequested = 1;
    context->cancelled = 1;
  }
  return context->closeRequested != 0;
}

}  // namespace forms
