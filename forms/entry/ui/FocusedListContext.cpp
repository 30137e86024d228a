// The list the form's list actions act on.
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/entry/ui/VFormObject_Subform.h"
#include "forms/runtime/ui/VFormObject.h"

namespace forms {

VFormListContext* GetFocusedListContext(saisierec* context) {
  if (context == nullptr || context->focusObject == nullptr) return nullptr;
  VFormObject* object = VFormObject::OfRecord(context->focusObject);
  if (object == nullptr) return nullptr;
  if (auto* subform = dynamic_cast<VFormObject_Subform*>(object)) return subform->GetListContext();
  return dynamic_cast<VFormListContext*>(object->GetContext());
}

VFormListContext* GetFocusedSubformListContext(saisierec* context) {
  if (context == nullptr) return nullptr;
  // The row data of a row's record window names the subform whose list it
  // came from; without data the row is the window's own list's.
  if (context->rowData != nullptr)
    return static_cast<VFormObject_Subform*>(context->rowData)->GetListContext();
  if (context->rowOpenWithoutData)
    return dynamic_cast<VFormListContext*>(static_cast<VFormContext*>(context));
  if (VFormListContext* list = GetFocusedListContext(context)) return list;
  return dynamic_cast<VFormListContext*>(static_cast<VFormContext*>(context));
}

}  // namespace forms
