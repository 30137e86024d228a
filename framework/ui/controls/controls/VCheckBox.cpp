/*
 * Gives the shared button base its check box form: it picks the box kind, clones itself and lets a
 * click on a checked two-state box uncheck it.
 */
#include "framework/ui/controls/controls/VCheckBox.h"

VCheckBox::VCheckBox(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                     SInt32 commandNumber)
    : VCheckRadioButton(parent, painter, file, resourceId, commandNumber) {
  boxKind = kBoxCheckBox;
}

VCheckBox::~VCheckBox() = default;

VFrame* VCheckBox::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VCheckBox(newParent, nullptr, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

bool VCheckBox::KeepsCheckOnClick() { return false; }
