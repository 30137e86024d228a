/*
 * Construction and destruction pass straight through to VControl.
 */
#include "framework/ui/controls/controls/VListControl.h"

VListControl::VListControl(VView* parent, SInt32 commandNumber) : VControl(parent, commandNumber) {}

VListControl::~VListControl() = default;
