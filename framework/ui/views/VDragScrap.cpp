/*
 * Answers scrap questions from the drag its dragger holds, by asking the Drag Manager each time
 * and keeping no data of its own. GetFlavorTypes walks items and flavours, and
 * CountAvailableFlavors counts its list. HasFlavor and GetFlavorSize share one search for an item,
 * while GetFlavorData does its own because it also has to read the bytes.
 */
#include "framework/ui/views/VDragScrap.h"

#include "framework/ui/views/VDragDropDragger.h"
#include "platform/Memory.h"
#include "platform/ui/Drag.h"

VDragScrap::VDragScrap(VDragDropDragger* dragger) : fDragger(dragger) {}

VDragScrap::~VDragScrap() = default;

namespace {

DragRef DragOfScrap(const VDragDropDragger* dragger) {
  return dragger != nullptr ? dragger->GetDragRef() : nullptr;
}

// The reference number of the first item that holds the type with a
// readable size; 0 when none does.
DragItemRef FirstItemWithFlavor(DragRef drag, OSType type, Size* size) {
  UInt16 items = 0;
  if (drag == nullptr || CountDragItems(drag, &items) != noErr) return 0;
  for (UInt16 i = 1; i <= items; ++i) {
    DragItemRef item = 0;
    FlavorFlags flags = 0;
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr) continue;
    // Both calls must succeed, or the search goes on with the next item; size is meaningful only
    // with a nonzero result.
    if (GetFlavorFlags(drag, item, type, &flags) == noErr &&
        GetFlavorDataSize(drag, item, type, size) == noErr)
      return item;
  }
  return 0;
}

}  // namespace

void VDragScrap::GetFlavorTypes(VLongArray& out) {
  out.RemoveAll();
  const DragRef drag = DragOfScrap(fDragger);
  UInt16 items = 0;
  if (drag == nullptr || CountDragItems(drag, &items) != noErr) return;
  for (UInt16 i = 1; i <= items; ++i) {
    DragItemRef item = 0;
    UInt16 flavors = 0;
    // An item that cannot be queried is skipped, so the list may be partial.
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr ||
        CountDragItemFlavors(drag, item, &flavors) != noErr)
      continue;
    for (UInt16 f = 1; f <= flavors; ++f) {
      FlavorType type = 0;
      if (GetFlavorType(drag, item, f, &type) == noErr) out.AddLong(SInt32(type));
    }
  }
}

SInt32 VDragScrap::CountAvailableFlavors() {
  VLongArray types;
  GetFlavorTypes(types);
  return types.GetCount();
}

bool VDragScrap::HasFlavor(OSType type) {
  Size size = 0;
  return FirstItemWithFlavor(DragOfScrap(fDragger), type, &size) != 0;
}

SInt32 VDragScrap::GetFlavorSize(OSType type) {
  Size size = 0;
  return FirstItemWithFlavor(DragOfScrap(fDragger), type, &size) != 0 ? size : 0;
}

Handle VDragScrap::GetFlavorData(OSType type) {
  const DragRef drag = DragOfScrap(fDragger);
  UInt16 items = 0;
  if (drag == nullptr || CountDragItems(drag, &items) != noErr) return nullptr;
  for (UInt16 i = 1; i <= items; ++i) {
    DragItemRef item = 0;
    Size size = 0;
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr ||
        GetFlavorDataSize(drag, item, type, &size) != noErr)
      continue;
    Handle h = NewHandle(size);
    if (h == nullptr) return nullptr;
    // Locked because the Drag Manager writes through *h, and the block must not move meanwhile.
    HLock(h);
    Size read = size;
    // The :: is needed: the member of the same name would hide the Drag Manager call.
    const OSErr err = ::GetFlavorData(drag, item, type, *h, &read, 0);
    HUnlock(h);
    // A read shorter than announced counts as a failure, so no caller gets a partly filled handle.
    if (err != noErr || read != size) {
      DisposeHandle(h);
      return nullptr;
    }
    return h;
  }
  return nullptr;
}

bool VDragScrap::PutFlavor(OSType type, const void* data, SInt32 size) {
  const DragRef drag = DragOfScrap(fDragger);
  return drag != nullptr && AddDragItemFlavor(drag, fItemRef, type, data, size, 0) == noErr;
}
