// Drags from the objects of data-entry windows. The drop frames and the
// drags themselves (forms/drawing/ui) sit above data entry, which reaches
// them through this table when a click in an object may start a drag.
#pragma once

#include "platform/MacTypes.h"

class VClic;

namespace forms {

class VFormObject;

// app/FormDragServices.cpp installs it (forms/drawing/ui/FormDrags.h).
// Empty: no object is draggable and no drag starts.
struct FormDragHooks {
  // Whether a drag may start from the object record.
  bool (*isDraggable)(Handle record) = nullptr;
  // Drags the object from the click (window coordinates) while the button
  // stays down; 1 when a drag took place, else 0.
  SInt32 (*startObjectDrag)(VFormObject* object, const VClic& click, bool textDrag) = nullptr;
};
FormDragHooks& CurrentFormDragHooks();

}  // namespace forms
