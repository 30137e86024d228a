/*
 * Forwards the form context's drag queries to one shared set of hooks, so drag code can be plugged
 * in from elsewhere.
 */
#include "forms/entry/ui/FormDragHooks.h"

#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/ui/VFormObject.h"

namespace forms {

FormDragHooks& CurrentFormDragHooks() {
  static FormDragHooks hooks;
  return hooks;
}

bool saisierec::IsObjectDraggable(VFormObject* object, Point) {
  const auto& hook = CurrentFormDragHooks().isDraggable;
  // Without a hook or an object, nothing is draggable.
  return hook != nullptr && object != nullptr && hook(object->GetObjectRecord());
}

SInt32 saisierec::StartObjectDrag(VFormObject* object, const VClic& click, bool textDrag) {
  const auto& hook = CurrentFormDragHooks().startObjectDrag;
  // Answers 0 when no hook is installed.
  return hook != nullptr ? hook(object, click, textDrag) : 0;
}

}  // namespace forms
