/*
 * Hands the form objects that match a reference to a visitor, one at a time, until the visitor
 * answers false.
 */
#include "forms/runtime/ui/FormObjectWalk.h"

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"

namespace forms {

void WalkMatchingFormObjects(void* formContext, const language::commands::VFormObjectRef* reference,
                             language::FormObjectWalkVisit visit, void* data) {
  // The forms hand their contexts to the method calls as VObject pointers.
  VFormContext* context = dynamic_cast<VFormContext*>(static_cast<VObject*>(formContext));
  // A null pointer casts to null as well, so it ends here like an object of another class.
  if (context == nullptr || context->form == nullptr) return;
  for (VFormObjectIterator it(context); it.Current() != nullptr; it.Next()) {
    Handle record = it.Current();
    VFormObject* object = VFormObject::OfRecord(record);
    // Records that have no run-time object are passed over.
    if (object == nullptr || !object->MatchesReference(reference)) continue;
    const bool shown = it.Page() == 0 || it.Page() == context->currentPage;
    if (!visit(record, static_cast<VObject*>(object), FormObjectRecord::kind::Get(record), shown,
               data))
      return;
  }
}

}  // namespace forms
