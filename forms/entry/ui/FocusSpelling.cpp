/*
 * Walks from the running process to its input context, the focused object and that object's text
 * frame, and gives up with false as soon as one is missing.
 */
#include "forms/entry/ui/FocusSpelling.h"

#include "forms/entry/ui/ApplicationFormsMode.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/ui/VFormObject.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace forms {

bool CheckFocusSpelling() {
  shell::taskuser* process = shell::CurrentProcessRecord();
  auto* context =
      process != nullptr ? static_cast<saisierec*>(process->currentInputFormContext) : nullptr;
  // The pointer may outlast its context, so the context is checked to be alive before its focus is
  // read.
  if (context == nullptr || !IsInputContextAlive(context) || context->focusObject == nullptr)
    return false;
  auto* focused = dynamic_cast<VFormObject_Control*>(VFormObject::OfRecord(context->focusObject));
  VFilteredTextEdit* frame = focused != nullptr ? focused->GetTextFrame() : nullptr;
  if (frame == nullptr) return false;
  // The checker's dialog is the program's own: its form is the
  // application's "Spelling".
  const ApplicationFormsMode mode(process);
  frame->CheckSpelling();
  return true;
}

}  // namespace forms
