// VListControl: the base of the controls whose value is a choice in a list
// (the drop-downs, VDropDown). It adds nothing to VControl but its class
// identity and is never shown on its own: binding to the command, the
// enabled state and leaving the command's clients are VControl's.
#pragma once

#include "framework/ui/controls/controls/VControl.h"

class VListControl : public VControl {
 public:
  // The command is looked up through the parents when the number is not 0.
  VListControl(VView* parent, SInt32 commandNumber);
  ~VListControl() override;
};
