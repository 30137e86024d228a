// The list the form's list actions act on.
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/runtime/ui/VFormObject.h"

namespace forms {

VFormListContext* GetFocusedListContext(saisierec* context) {
  if (context == nullptr || context->focusObject == nullptr) return nullptr;
  VFormObject* object = VFormObject::OfRecord(context->focusObject);
  if (object == nullptr) return nullptr;
  return dynamic_cast<VFormListContext*>(object->GetContext());
}

VFormListContext* GetFocusedSubformListContext(saisierec* context) {
  if (context == nullptr) return nullptr;
  if (VFormListContext* list = GetFocusedListContext(context)) return list;
  return dynamic_cast<VFormListContext*>(static_cast<VFormContext*>(context));
}

}  // namespace forms
