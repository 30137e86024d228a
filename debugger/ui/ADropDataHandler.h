// ADropDataHandler: the state of one drag between the views of a kit window.
//
// The kit drags on its own, without the system's drag service: the window's
// event handler (AEventHandler.h) starts a drag when a view asks for one,
// follows the mouse through its idle passes and ends it at the release. This
// object holds what lives for that span: the outline the source draws, the
// flavors the source offers, and the view that accepted the drag (the
// target) with the region inside which it stays the target without being
// asked again. The event handler owns it; it is made when the drag starts and
// deleted when it ends.
#pragma once

#include "framework/core/VLongArray.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace debugger {

class AView;

// Flavors the kit's views exchange: characters (the data is the text, the
// size its length) and a list row's 32-bit reference.
inline constexpr OSType kTextFlavor = 'text';
inline constexpr OSType kListRowFlavor = 'fldI';
// A watch item dragged out of a list of the debugger window: the datum is
// a language::AWatchRef itself (made with new, its size sizeof(AWatchRef),
// deleted by the source's DisposeDragData), holding one use of the item.
inline constexpr OSType kWatchRefFlavor = 'dWtc';

class ADropDataHandler : public VObject {
 public:
  // A drag pressed at pressPoint (local): no flavors, nothing accepted, no
  // target, an empty region.
  explicit ADropDataHandler(Point pressPoint);
  ~ADropDataHandler() override;
  ADropDataHandler(const ADropDataHandler&) = delete;
  ADropDataHandler& operator=(const ADropDataHandler&) = delete;

  // The source offers its data in flavor too.
  virtual void AddFlavor(OSType flavor);

  // Whether the source offers flavor.
  bool HasFlavor(OSType flavor) const;
  // Whether point lies in the region of a current target: such a move keeps
  // the target without asking anyone.
  bool IsInTargetRegion(Point point) const;
  // Ends the target's part: the target (if any) erases its highlight region
  // and turns its highlight off; target, region and accepted flavor are
  // cleared. Answers the former target (null when none) and hands its
  // flavor out in *flavor ('Rjct' without a target).
  AView* TakeTarget(OSType* flavor);

  Point lastPoint;              // where the outline was last drawn
  Rect outline = {0, 0, 0, 0};  // set by the source
  UInt8 outlineShown = 0;       // 1 once the outline was drawn
  VLongArray flavors;           // offered by the source, in its order
  OSType acceptedFlavor = 'Rjct';
  AView* target = nullptr;  // accepted the drag and shows its highlight
  RgnHandle targetRegion = nullptr;
};

}  // namespace debugger
