#include "app/FormDragServices.h"

#include "forms/drawing/ui/FormDrags.h"
#include "forms/drawing/ui/FrameQ7.h"
#include "forms/entry/ui/FormDragHooks.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/LayoutObject.h"
#include "framework/core/VUniString.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/VDragger.h"
#include "platform/ui/Drag.h"

namespace app {

namespace {

bool gTrackingInstalled = false;
bool gReceivingInstalled = false;

// A field's or variable's properties: the objects' flavour with its two
// flags, and the drop action of objects when it takes drops.
void* MakeDragProperties(bool draggable, bool droppable) {
  auto* properties = new VDragDropProperties;
  if (droppable) properties->AddActions(forms::kObjectDropAction);
  (void)properties->AddFlavor(draggable ? 1 : 0, droppable ? 1 : 0,
                              VStr<32>(forms::kLayoutObjectDragFlavor));
  return properties;
}

bool IsDraggable(Handle record) { return forms::IsDraggableObject(record, false); }

SInt32 StartDrag(forms::VFormObject* object, const VClic& click, bool textDrag) {
  bool started = false;
  (void)forms::StartObjectDrag(object, click, forms::kObjectDropAction | kDraggerDropActions,
                               nullptr, textDrag, &started);
  return started ? 1 : 0;
}

}  // namespace

void InstallFormDragServices() {
  forms::CurrentFormDragHooks().isDraggable = IsDraggable;
  forms::CurrentFormDragHooks().startObjectDrag = StartDrag;
  forms::GetLayoutObjectHooks().makeDragProperties = MakeDragProperties;
  // Once for every window: a handler per window would hear that the drag
  // left it at each window's edge.
  if (!gTrackingInstalled)
    gTrackingInstalled =
        InstallTrackingHandler(VDragger::TrackingHandler, nullptr, nullptr) == noErr;
  // Drags another program brings are dropped on the form objects that take
  // them; the framework's own drags are left to their dragger.
  if (!gReceivingInstalled)
    gReceivingInstalled =
        InstallReceiveHandler(forms::ReceiveDragFromElsewhere, nullptr, nullptr) == noErr;
}

void RemoveFormDragServices() {
  forms::CurrentFormDragHooks() = {};
  forms::GetLayoutObjectHooks().makeDragProperties = nullptr;
  if (gTrackingInstalled) (void)RemoveTrackingHandler(VDragger::TrackingHandler, nullptr);
  if (gReceivingInstalled) (void)RemoveReceiveHandler(forms::ReceiveDragFromElsewhere, nullptr);
  gTrackingInstalled = false;
  gReceivingInstalled = false;
}

}  // namespace app
