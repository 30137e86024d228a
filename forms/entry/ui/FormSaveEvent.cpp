/*
 * Sends the save event through a context's form, counting it in eventNesting for a data-entry
 * context, and returns the pending language error, read before the count is lowered again.
 */
#include "forms/entry/ui/FormSaveEvent.h"

#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "shell/ErrorReporting.h"

namespace forms {

OSErr RunFormSaveEvent(VFormContext* context) {
  if (context == nullptr || !context->HasForm()) return noErr;
  saisierec* entry = dynamic_cast<saisierec*>(context);
  if (entry != nullptr) ++entry->eventNesting;
  context->DispatchFormEvent(kFormEventSaveRecord, false);
  const SInt16 failed = shell::LanguageErrorCode();
  if (entry != nullptr && IsInputContextAlive(entry)) --entry->eventNesting;
  return failed;
}

}  // namespace forms
