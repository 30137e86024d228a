// VFormGrid: dragging rows or the whole list box, and tracking drops over
// it. The record's drag-and-drop properties say whether the list box may be
// dragged out ("__OBJECTQ7__" as a drag flavour) and dropped on (as a drop
// flavour); rows the view lets move are dragged within the list box under
// the same flavour. For the length of a drag the properties are widened to
// what the drag needs, and afterwards put back to what the record said.
#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/VString.h"
#include "framework/system/VPoint.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VDragDropProperties.h"

namespace forms {

namespace {

VDragDropProperties* RecordProperties(Handle record) {
  return static_cast<VDragDropProperties*>(ListBoxObjectRecord::dragProperties::Get(record));
}

// The record's properties deleted and its field cleared; the slot
// registry forgets them.
void DeleteRecordProperties(Handle record) {
  VDragDropProperties* properties = RecordProperties(record);
  if (properties == nullptr) return;
  ListBoxObjectRecord::dragProperties::Set(record, nullptr);
  ForgetFormSlotObject(properties);
  delete properties;
}

const VString& Flavor() {
  static VStr<31> flavor = [] {
    VStr<31> text;
    text.FromCString(kListBoxDragFlavor, kCharSetMacRoman);
    return text;
  }();
  return flavor;
}

}  // namespace

UInt8 VFormGrid::StartRowDrag(const VClic& click, SInt32* dropRow, bool* droppedOnSelf) {
  *droppedOnSelf = false;
  *dropRow = -1;
  dropColumn = -1;
  VFormGridView* view = GetView();
  if (view == nullptr) return 0;

  VDragDropProperties* properties = RecordProperties(objectRecord);
  delete dragState;
  dragState = new DragState;
  dragState->movableRows = view->HasMovableRows() ? 1 : 0;
  dragState->draggable = properties != nullptr && properties->IsDragFlavor(Flavor()) != 0 ? 1 : 0;
  dragState->droppable = properties != nullptr && properties->IsDropFlavor(Flavor()) != 0 ? 1 : 0;
  const bool draggable = dragState->draggable != 0;
  const bool droppable = dragState->droppable != 0;
  const bool movableRows = dragState->movableRows != 0;

  SInt32 result = 0;
  if (draggable || movableRows) {
    // The drag's actions live in the properties the form's drag reads:
    // the list box dragged out, rows moved within it, or both.
    if (draggable) {
      if (!droppable && movableRows) {
        (void)properties->AddFlavor(0, 1, Flavor());
        properties->AddActions(kDragActionMoveRows);
      }
    } else {
      if (!droppable) {
        DeleteRecordProperties(objectRecord);
        properties = new VDragDropProperties();
        ListBoxObjectRecord::dragProperties::Set(objectRecord, properties);
        (void)properties->AddFlavor(0, 1, Flavor());
      }
      (void)properties->AddFlavor(1, 0, Flavor());
      properties->AddActions(kDragActionMoveRows);
    }
    if (properties != nullptr && properties->CountFlavors(true, false) > 0 && context != nullptr) {
      dropTrackedOnSelf = false;
      view->ClearDropFeedback();
      result = context->StartObjectDrag(this, click, false);
      if (result != 0 && dropTrackedOnSelf) {
        // The drop went to this list box: the row it was tracked at.
        *dropRow = view->GetDropRow();
        if (movableRows) {
          *droppedOnSelf = true;
          dropColumn = -1;
        }
      }
      dropTrackedOnSelf = false;
    }
  }

  // The record's properties as they were: none when the list box is
  // neither draggable nor droppable, else only the flavour with its flags.
  properties = RecordProperties(objectRecord);
  if (!draggable && !droppable) {
    DeleteRecordProperties(objectRecord);
  } else if (properties != nullptr) {
    properties->RemoveAllFlavors();
    properties->RemoveAllDragFlavors();
    properties->ClearActions();
    (void)properties->AddFlavor(draggable ? 1 : 0, droppable ? 1 : 0, Flavor());
    if (droppable) properties->AddActions(kDragActionObject);
  }
  delete dragState;
  dragState = nullptr;
  return result != 0 ? 1 : 0;
}

void VFormGrid::TrackDropOver(Point point, bool hitOnly, Handle dragSource, SInt32* row,
                              VRect& feedback) {
  *row = -1;
  feedback = VRect(0, 0, 0, 0);
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  const bool fromSelf = dragSource == objectRecord;
  const bool moveRows = dragState != nullptr && dragState->movableRows != 0 && fromSelf;
  (void)view->TrackDropPosition(VPoint(point.h, point.v), hitOnly,
                                moveRows ? kGridDropBetweenRows : kGridDropOntoRow, row,
                                &dropColumn, feedback);
  if (fromSelf && dragState != nullptr) dropTrackedOnSelf = *row >= 0;
}

void VFormGrid::EndDropFeedback() {
  if (VFormGridView* view = GetView()) view->ClearDropFeedback();
}

GWorldPtr VFormGrid::MakeDragImage(Point point) {
  VFormGridView* view = GetView();
  return view != nullptr ? view->MakeRowImage(VPoint(point.h, point.v)) : nullptr;
}

}  // namespace forms
