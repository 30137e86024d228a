/*
 * Keeps the offered flavors and the accepting target of one drag, owning the region that spares
 * the target repeated questions.
 */
#include "debugger/ui/ADropDataHandler.h"

#include "debugger/ui/AView.h"

namespace debugger {

ADropDataHandler::ADropDataHandler(Point pressPoint)
    : lastPoint(pressPoint), targetRegion(NewRgn()) {}

ADropDataHandler::~ADropDataHandler() {
  if (targetRegion) DisposeRgn(targetRegion);
}

void ADropDataHandler::AddFlavor(OSType flavor) { flavors.AddLong(SInt32(flavor)); }

bool ADropDataHandler::HasFlavor(OSType flavor) const {
  for (SInt32 i = 0; i < flavors.GetCount(); ++i)
    if (OSType(flavors.GetLongAt(i)) == flavor) return true;
  return false;
}

bool ADropDataHandler::IsInTargetRegion(Point point) const {
  return target != nullptr && targetRegion != nullptr && PtInRgn(point, targetRegion);
}

// Returns to the no-target state, keeping the offered flavors. A null flavor pointer is allowed.
AView* ADropDataHandler::TakeTarget(OSType* flavor) {
  AView* former = target;
  const OSType taken = target ? acceptedFlavor : kRejectFlavor;
  if (former) {
    // The highlight goes first, while targetRegion still holds its shape and target is still set;
    // both are cleared below.
    former->EraseDragHilite(targetRegion);
    former->ToggleDragHilite(this);
  }
  target = nullptr;
  if (targetRegion) SetEmptyRgn(targetRegion);
  acceptedFlavor = kRejectFlavor;
  if (flavor) *flavor = taken;
  return former;
}

}  // namespace debugger
