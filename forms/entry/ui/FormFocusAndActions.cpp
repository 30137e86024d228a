// The focus rules of a data-entry window (validation, the focus moves of
// clicks, Tab and the pending focus), the standard actions of its buttons
// and the click routing in its content. The mandatory-field tests are in
// FormRecordChecks.cpp.
#include "forms/entry/ui/FormFocusAndActions.h"

#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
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

bool RunButtonAction(SInt16 action, Handle objectRecord, VFormContext* formContext) {
  saisierec* context = formContext != nullptr ? formContext->GetEnclosingInputContext() : nullptr;
  if (context == nullptr) return false;
  switch (action) {
    case kActionCancel:
      context->closeRequested = 1;
      context->cancelled = 1;
      context->closingAction = kClosingCancel;
      return true;
    case kActionAccept:
    case kActionAcceptNext:
    case kActionAcceptPrevious:
    case kActionAcceptFirst:
    case kActionAcceptLast:
      if (CheckRecordBeforeSave(context)) return false;
      context->closeRequested = 1;
      context->cancelled = 0;
      context->closingAction = UInt8(action);
      return true;
    default: (void)objectRecord; return true;
  }
}

bool PressButtonForKey(saisierec*, const EventRecord&) { return false; }

void FormContentClick(saisierec* context, const VClic& click) {
  if (context->ClickScrollBars(click)) return;
  const Point where{SInt16(click.clickV), SInt16(click.clickH)};
  if (VFormObject* object = context->FindObjectAtPoint(where, false)) object->MouseDown(click);
}

bool IsRejectedFieldFocused(saisierec* context, VFormObject* object) {
  if (context->rejectedField == 0 || object == nullptr) return false;
  Handle r = object->GetObjectRecord();
  if (FormObjectRecord::kind::Get(r) != kFieldObject ||
      FieldObjectRecord::fieldNumber::Get(r) != context->rejectedField)
    return false;
  const SInt32 formTable = context->tableNumber;
  const SInt32 objectTable = FieldObjectRecord::tableNumber::Get(r);
  const SInt32 named = context->rejectedTable;
  return (objectTable == 0 ? formTable : objectTable) == (named == 0 ? formTable : named);
}

VFormObject* GetFocusedNonSubformObject(saisierec* context) {
  VFormObject* focused = Focused(context);
  if (focused == nullptr ||
      FormObjectRecord::kind::Get(focused->GetObjectRecord()) == kSubformObject)
    return nullptr;
  return focused;
}

void RunActionBarAction(SInt16, saisierec*) {}

void BuildActionEnableList(saisierec*, UInt8 list[kActionEnableListSize]) {
  for (SInt32 i = 0; i < kActionEnableListSize; ++i) list[i] = kActionStateUnchanged;
}

bool ApplyActionEnableList(saisierec*, const UInt8*) { return false; }

void UpdateActionButtons(saisierec*) {}

SInt32 TabControlPage(VFormObject*) { return 0; }

}  // namespace forms
