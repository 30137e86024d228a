// The focus rules of a data-entry window (validation, the focus moves of
// clicks, Tab and the pending focus), the standard actions of its buttons
// and the click routing in its content. The mandatory-field tests are in
// FormRecordChecks.cpp.
#include "forms/entry/ui/FormFocusAndActions.h"

#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/ui/views/VClic.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/ListBoxCommands.h"
#include "platform/ui/Windows.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

// The focus reasons: a page or record shown, and a request of the program.
constexpr SInt32 kInitialFocusReason = 0;
constexpr SInt32 kClickFocusReason = 1;
constexpr SInt32 kProgramFocusReason = 3;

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
  if (VFormObject* focused = Focused(context)) {
    if (!focused->ReleaseFocus(validate, true)) return false;
    if (!IsInputContextAlive(context)) return false;
    // The focus went up to the subform that shows the object's form.
    if (VFormObject* enclosing = Focused(context))
      if (!enclosing->ReleaseFocus(validate, true)) return false;
  }
  // A list window's open row ends as well.
  if (auto* list = dynamic_cast<VFormListContext*>(static_cast<VFormContext*>(context)))
    (void)list->EndRowEntry(validate);
  return true;
}

bool ValidateCurrentObject(saisierec* context) {
  VFormObject* focused = Focused(context);
  return focused == nullptr || focused->AcceptEntry(true);
}

// The window of a focus move may take the focus; a click's also comes to
// the front with the user's focus.
void ActivateForFocus(saisierec* context, SInt32 reason) {
  WindowRef window = context->windowRef;
  if (window == nullptr || !IsValidWindowPtr(window)) return;
  shell::SetWindowActivatable(window, true);
  if (reason == kClickFocusReason) (void)shell::ActivateAppWindow(window, false, false);
}

bool MoveFocusToObject(saisierec* context, VFormObject* object, SInt32 reason) {
  bool result = true;
  {
    FocusMove move(context);
    VFormObject* current = Focused(context);
    if (object != nullptr && object->IsFocusedObject()) {
      ActivateForFocus(context, reason);
      object->ScrollToShowObject();
    } else if (object == nullptr) {
      result = current != nullptr && current->ReleaseFocus(true, false);
    } else {
      const bool accepts = object->AcceptsFocusAt(reason, -1);
      if (current != nullptr)
        result = accepts ? current->ReleaseFocus(true, false) : current->AcceptEntry(true);
      if (result && accepts && IsInputContextAlive(context)) {
        ActivateForFocus(context, reason);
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

namespace {

// The first object of the shown page (or page 0) that `reference` names
// and that accepts the focus for `reason`.
VFormObject* FindReferencedObject(saisierec* context,
                                  const language::commands::VFormObjectRef* reference,
                                  SInt32 reason) {
  for (VFormObjectIterator it(context); it.Current() != nullptr; it.Next()) {
    if (it.Page() != 0 && it.Page() != context->currentPage) continue;
    VFormObject* object = VFormObject::OfRecord(it.Current());
    if (object != nullptr && object->MatchesReference(reference) &&
        object->AcceptsFocusAt(reason, -1))
      return object;
  }
  return nullptr;
}

// A focused object that no longer takes the focus (hidden, disabled, its
// page gone) hands it to the next one that does, or gives it up.
void MoveFocusFromRefusingObject(saisierec* context) {
  VFormObject* focused = Focused(context);
  if (focused == nullptr || focused->AcceptsFocusAt(kProgramFocusReason, -1)) return;
  Handle start = focused->GetObjectRecord();
  for (Handle r = context->NextRecordInPage(start, true); r != nullptr && r != start;
       r = context->NextRecordInPage(r, true)) {
    if (!context->RecordAcceptsFocus(r, SInt16(kProgramFocusReason))) continue;
    if (VFormObject* next = VFormObject::OfRecord(r)) {
      (void)MoveFocusToObject(context, next, kProgramFocusReason);
      return;
    }
  }
  (void)ReleaseFocusForAction(context, true);
}

}  // namespace

void ApplyPendingFocus(saisierec* context) {
  if (context->focusNesting != 0) return;
  language::commands::VFormObjectRef* reference = context->pendingFocus;
  const SInt32 row = context->pendingFocusHasRow ? context->pendingFocusRow : -1;
  context->pendingFocus = nullptr;
  context->pendingFocusRow = -1;
  context->pendingFocusHasRow = 0;
  // The field REQUEST ENTRY named keeps the focus the event left it.
  if (IsRejectedFieldFocused(context, Focused(context))) {
    if (reference != nullptr) reference->Release();
    return;
  }
  if (reference == nullptr) {
    MoveFocusFromRefusingObject(context);
    return;
  }
  VFormObject* target = FindReferencedObject(context, reference, kProgramFocusReason);
  // No object for a reference to a list window's table: its list enters
  // the row.
  auto* list = target == nullptr
                   ? dynamic_cast<VFormListContext*>(static_cast<VFormContext*>(context))
                   : nullptr;
  const bool toListRow = list != nullptr && list->MatchesTableReference(*reference);
  if (toListRow) list->GoToRow(row);
  if (target != nullptr && MoveFocusToObject(context, target, kProgramFocusReason) &&
      IsInputContextAlive(context) && row >= 0 && target->IsFocusedObject()) {
    // A list box goes to the row in the column the reference names, so it
    // needs the reference itself.
    if (void* listBox = language::commands::ListBoxOfObject(static_cast<VObject*>(target)))
      language::commands::GoToListBoxCell(listBox, reference, row);
    else
      target->GoToRow(row);
  }
  reference->Release();
}

void SetPendingFocusElement(void* formContext, language::commands::VFormObjectRef* reference,
                            SInt32 element) {
  auto* context = dynamic_cast<saisierec*>(static_cast<VObject*>(formContext));
  if (context == nullptr || !IsInputContextAlive(context)) return;
  SetPendingFocusObjectAt(context, reference, element);
}

void SetInitialFocus(saisierec* context, VFormObject* defaultObject) {
  if (context->focusObject != nullptr) return;
  // A focus the program asked for before the page showed comes first.
  VFormObject* first = nullptr;
  language::commands::VFormObjectRef* reference = context->pendingFocus;
  const SInt32 row = context->pendingFocusHasRow ? context->pendingFocusRow : -1;
  if (reference != nullptr) first = FindReferencedObject(context, reference, kInitialFocusReason);
  const bool taken = first != nullptr;
  if (taken) {
    reference->Retain();
    SetPendingFocusObject(context, nullptr);
  }
  if (first == nullptr) first = defaultObject;
  // The first Tab object of the page itself: page 0's objects are shared by
  // every page and never take the focus first.
  for (Handle r = context->NextTabObject(nullptr, false); first == nullptr && r != nullptr;
       r = context->NextTabObject(r, false)) {
    VFormObject* object = VFormObject::OfRecord(r);
    if (object != nullptr && object->GetPageNumber() != 0) first = object;
  }
  if (first != nullptr) (void)MoveFocusToObject(context, first, kInitialFocusReason);
  if (taken) {
    // The row goes on to the next pending-focus step.
    if (row >= 0 && IsInputContextAlive(context) && context->pendingFocus == nullptr)
      SetPendingFocusObjectAt(context, reference, row);
    reference->Release();
  }
}

SInt32 FocusedObjectEditKind(saisierec* context) {
  VFormObject* focused = Focused(context);
  if (focused == nullptr || !focused->IsEnterable()) return 0;
  return focused->HasTextEditor() ? 2 : 0;
}

void FormContentClick(saisierec* context, const VClic& click) {
  if (context->ClickScrollBars(click)) return;
  // A list window's rows take their clicks through the list.
  if (auto* list = dynamic_cast<VFormListContext*>(static_cast<VFormContext*>(context))) {
    list->HandleClick(click, false);
    return;
  }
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

}  // namespace forms
