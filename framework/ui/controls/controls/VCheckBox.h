// VCheckBox: the framework's check box, drawn as the look's box kind 13; a
// click on a checked box unchecks it (or makes a three-state box mixed).
#pragma once

#include "framework/ui/controls/controls/VCheckRadioButton.h"

class VCheckBox : public VCheckRadioButton {
 public:
  VCheckBox(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
            SInt32 commandNumber);
  ~VCheckBox() override;

  // A new check box in the new parent (no resource, no command), then
  // CopyFrom this one: same command, threeState and boxKind.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  bool KeepsCheckOnClick() override;
};
