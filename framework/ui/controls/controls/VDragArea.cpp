/*
 * Draws a grip and turns a click on it into a drag request that climbs the parent chain.
 */
#include "framework/ui/controls/controls/VDragArea.h"

#include "framework/ui/views/VClic.h"

VDragArea::VDragArea(VView* parent, VPainter* painter) : VControl(parent, 0) { (void)painter; }

VDragArea::~VDragArea() = default;

void VDragArea::Draw(VPainter* painter) {
  DrawBox(painter, kBoxGrip, kBoxStateOff, nullptr, nullptr);
}

bool VDragArea::Click(VClic* clic) {
  // Replaces the base click, so no command number is sent; an answer of 0 leaves the click
  // unconsumed.
  return HandleMessage(this, kMessageStartDrag, reinterpret_cast<intptr_t>(clic)) != 0;
}

SInt32 VDragArea::GetCursorId() { return kDragAreaCursorId; }

VFrame* VDragArea::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VDragArea(newParent, nullptr);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}
