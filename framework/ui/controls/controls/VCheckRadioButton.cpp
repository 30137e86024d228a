#include "framework/ui/controls/controls/VCheckRadioButton.h"

VCheckRadioButton::VCheckRadioButton(VView* parent, VPainter*, VResourceFile*, SInt16,
                                     SInt32 commandNumber)
    : VControl(parent, 0) {
  SetTransparent(true);
  if (commandNumber != 0) SetCommand(commandNumber);
}

VCheckRadioButton::~VCheckRadioButton() = default;

void VCheckRadioButton::Draw(VPainter*) {}
bool VCheckRadioButton::Click(VClic*) { return true; }
void VCheckRadioButton::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VControl::CopyFrom(newParent, source, options);
}
void VCheckRadioButton::GetValueObject() {}
SInt32 VCheckRadioButton::GetDrawState() { return kBoxStateDisabled; }
