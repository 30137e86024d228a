/*
 * Makes, draws and clones the blank or separator item of a bar. It starts 8 by 8, draws nothing
 * when blank, and passes its separator choice on to a clone.
 */
#include "framework/ui/controls/bars/VSpace.h"

namespace {
const VRect kMadeRect(0, 0, kSpaceSide, kSpaceSide);
}  // namespace

VSpace::VSpace(VView* parent, bool separator)
    : VFrame(parent, &kMadeRect), drawsSeparator(separator ? 1 : 0) {}

OSType VSpace::GetFrameType() const { return kSpaceFrameType; }

void VSpace::Draw(VPainter* painter) {
  if (painter && drawsSeparator) DrawBox(painter, kBoxSeparator, 0, nullptr, nullptr);
}

VFrame* VSpace::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VSpace(newParent, drawsSeparator != 0);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}
