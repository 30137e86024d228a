// The focus rules the window handler needs: validation, the focus moves of
// clicks, Tab and the pending focus. The standard actions, the buttons' keys
// and the mandatory-field tests answer as a form without buttons or
// mandatory fields would: nothing done, no key taken, nothing refused.
#include "forms/entry/ui/FormFocusAndActions.h"

#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/ui/views/VClic.h"
#include "language/commands/FormObjectRefs.h"

namespace forms {

namespace {

VFormObject* Focused(saisierec* context) {
  return context->focusObject != nullptr ? VFormObject::OfRecord(context->focusObject) : nullptr;
}

// focusNesting raised for the duration of a focus move: the handler's
// common steps leave the pending page and focus alone meanwhile.
class FocusMove {
 public:
  explicit FocusMove(saisierec* context) : context_(context) { ++context_->focusNesting; }
  ~FocusMove() {
    if (IsInputContextAlive(context_)) --context_->focusNesting;
  }
  FocusMove(const FocusMove&) = delete;
  FocusMove& operator=(const FocusMove&) = delete;

 private:
  saisierec* context_;
};

}  // namespace

bool ReleaseFocusForAction(saisierec* context, bool validate) {
  FocusMove move(context);
  VFormObject* focused = Focused(context);
  if (focused == nullptr) return true;
  if (!focused->ReleaseFocus(validate, true)) return false;
  if (!IsInputContextAlive(context)) return false;
  // The focus went up to the subform that shows the object's form.
  if (VFormObject* enclosing = Focused(context)) return enclosing->ReleaseFocus(validate, true);
  return true;
}

bool ValidateCurrentObject(saisierec* context) {
  VFormObject* focused = Focused(context);
  return focused == nullptr || focused->AcceptEntry(true);
}

bool MoveFocusToObject(saisierec* context, VFormObject* object, SInt32 reason) {
  bool result = true;
  {
    FocusMove move(context);
    VFormObject* current = Focused(context);
    if (object != nullptr && object->IsFocusedObject()) {
      object->ScrollToShowObject();
    } else if (object == nullptr) {
      result = current != nullptr && current->ReleaseFocus(true, false);
    } else {
      const bool accepts = object->AcceptsFocusAt(reason, -1);
      if (current != nullptr)
        result = accepts ? current->ReleaseFocus(true, false) : current->AcceptEntry(true);
      if (result && accepts && IsInputContextAlive(context)) {
        object->TakeFocus(reason);
        object->ScrollToShowObject();
      }
    }
  }
  if (IsInputContextAlive(context)) {
    context->menusDirty = 1;
    context->buttonsDirty = 1;
  }
  return result;
}

void MoveFocusToNextObject(saisierec* context, bool forward) {
  VFormObject* current = Focused(context);
  if (current != nullptr) {
    if (!current->ReleaseFocus(true, false) || !IsInputContextAlive(context)) return;
    if (context->pendingFocus != nullptr) return;
  }
  VFormObject* next = forward ? context->NextTabFormObject(current, true)
                              : context->PreviousTabFormObject(current, true);
  if (next != nullptr) (void)MoveFocusToObject(context, next, 2);
}

void SetPendingFocusObject(saisierec* context, language::commands::VFormObjectRef* reference) {
  SetPendingFocusObjectAt(context, reference, -1);
  context->pendingFocusHasRow = 0;
}

void SetPendingFocusObjectAt(saisierec* context, language::commands::VFormObjectRef* reference,
                             SInt32 row) {
  if (reference != nullptr) reference->Retain();
  if (context->pendingFocus != nullptr) context->pendingFocus->Release();
  context->pendingFocus = reference;
  context->pendingFocusRow = row;
  context->pendingFocusHasRow = 1;
}

void ApplyPendingFocus(saisierec* context) {
  if (context->focusNesting != 0 || context->pendingFocus == nullptr) return;
  language::commands::VFormObjectRef* reference = context->pendingFocus;
  context->pendingFocus = nullptr;
  context->pendingFocusRow = -1;
  context->pendingFocusHasRow = 0;
  VFormObject* target = nullptr;
  for (VFormObjectIterator it(context); it.Current() != nullptr && target == nullptr; it.Next()) {
    if (it.Page() != 0 && it.Page() != context->currentPage) continue;
    VFormObject* object = VFormObject::OfRecord(it.Current());
    if (object != nullptr && object->MatchesReference(reference)) target = object;
  }
  reference->Release();
  if (target != nullptr) (void)MoveFocusToObject(context, target, 2);
}

void SetInitialFocus(saisierec* context, VFormObject* defaultObject) {
  if (context->focusObject != nullptr) return;
  VFormObject* first = context->NextTabFormObject(nullptr, false);
  if (first == nullptr) first = defaultObject;
  if (first != nullptr) (void)MoveFocusToObject(context, first, 2);
}

SInt32 FocusedObjectEditKind(saisierec* context) {
  VFormObject* focused = Focused(context);
  if (focused == nullptr || !focused->IsEnterable()) return 0;
  return focused->HasTextEditor() ? 2 : 0;
}

bool RunButtonAction(SInt16, Handle, VFormContext*) { return false; }

bool PressButtonForKey(saisierec*, const EventRecord&) { return false; }

void FormContentClick(saisierec* context, const VClic& click) {
  if (context->ClickScrollBars(click)) return;
  const Point where{SInt16(click.clickV), SInt16(click.clickH)};
  if (VFormObject* object = context->FindObjectAtPoint(where, false)) object->MouseDown(click);
}

bool CheckRecordBeforeSave(saisierec*) { return false; }

}  // namespace forms
