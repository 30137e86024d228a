// VDragArea: the grip by which a view is dragged. It draws the look's grip
// (box kind 14) and, pressed, asks its parent chain to start a drag with
// message -992; the first frame up the chain that handles it starts the drag
// (a tool bar puts one along its leading edge).
#pragma once

#include "framework/ui/controls/controls/VControl.h"

// The box kind of the grip, the message asking for a drag (param: the
// VClic of the mouse-down) and the grip's cursor ('CURS').
constexpr SInt32 kBoxGrip = 14;
constexpr SInt32 kMessageStartDrag = -992;
constexpr SInt32 kDragAreaCursorId = 9001;

class VDragArea : public VControl {
 public:
  // No command; the painter is not used. The creator places and sizes it.
  VDragArea(VView* parent, VPainter* painter);
  ~VDragArea() override;

  // -- VFrame slots replaced --
  void Draw(VPainter* painter) override;
  // Sends -992 with the click to itself (it climbs to the parents) and
  // answers whether a parent handled it.
  bool Click(VClic* clic) override;
  // The grip cursor, 9001.
  SInt32 GetCursorId() override;
  // A new drag area in the new parent, then CopyFrom this one.
  VFrame* Clone(VView* newParent, SInt32 options) override;
};
