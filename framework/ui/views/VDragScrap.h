// VDragScrap: the flavours of a Drag Manager drag seen as a scrap, so that a
// frame receiving a drop reads the dragged data the way it reads the
// clipboard. It reads the drag of its dragger afresh on every call; without
// a dragger or a drag every answer is 0, false or null.
//
// For a type, the items are visited in order (1 to CountDragItems) and the
// first item holding the type answers. Data is read into a new handle that
// the caller owns; a flavour that cannot be read gives null (the handle is
// freed) without trying further items.
#pragma once

#include "framework/core/VLongArray.h"
#include "framework/system/VScrap.h"
#include "platform/MacTypes.h"

class VDragDropDragger;

class VDragScrap : public VScrap {
 public:
  // The item flavours are added to.
  static constexpr UInt32 kAddedFlavorItem = 100;

  explicit VDragScrap(VDragDropDragger* dragger);
  ~VDragScrap() override;

  // The number of types GetFlavorTypes lists.
  SInt32 CountAvailableFlavors() override;
  bool HasFlavor(OSType type) override;
  Handle GetFlavorData(OSType type) override;
  SInt32 GetFlavorSize(OSType type) override;
  // Adds the flavour to item 100 of the drag, flags 0.
  bool PutFlavor(OSType type, const void* data, SInt32 size) override;

  // Empties the list and appends the type of every flavour of every item,
  // in item and flavour order, duplicates kept.
  void GetFlavorTypes(VLongArray& out);

  VDragDropDragger* GetDragger() const { return fDragger; }

 private:
  VDragDropDragger* fDragger;
  UInt32 fItemRef = kAddedFlavorItem;
};
