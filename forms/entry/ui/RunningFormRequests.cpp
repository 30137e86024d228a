#include "forms/entry/ui/RunningFormRequests.h"

#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"

namespace forms {

namespace {

// Only a context still alive is touched: the pointer came back from the
// language core, which may hold it across a method's yield.
saisierec* LiveContext(void* form) {
  auto* context = static_cast<saisierec*>(form);
  return IsInputContextAlive(context) && context->form != nullptr ? context : nullptr;
}

}  // namespace

void* RunningFormForCommands() { return LiveContext(GetTargetFormContext(nullptr)); }

void EndRunningForm(void* form, bool accepted) {
  saisierec* context = LiveContext(form);
  if (context == nullptr) return;
  context->closeRequested = 1;
  context->cancelled = accepted ? 0 : 1;
  context->closingAction = accepted ? kClosingAccept : kClosingCancel;
}

void RequestRunningFormPage(void* form, bool lastPage) {
  saisierec* context = LiveContext(form);
  if (context == nullptr) return;
  const SInt32 pages = FormRecord::pageCount::Get(context->form);
  if (pages < 1) return;
  context->pendingPage = SInt16(lastPage ? (pages > 32767 ? 32767 : pages) : 1);
}

}  // namespace forms
