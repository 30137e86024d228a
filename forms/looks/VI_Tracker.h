// The look's trackers, which follow the mouse over a pressed control until
// it is released (each look completes them), and the small drawing state
// blocks the looks pass around. None owns anything: each only frees itself.
#pragma once

#include "framework/core/VObject.h"

namespace forms {

class VI_Tracker : public VObject {
 public:
  ~VI_Tracker() override;
};

class VI_Tracker_Bevel : public VI_Tracker {};
class VI_Tracker_StickyBevel : public VI_Tracker_Bevel {};
class VI_Tracker_PushButton : public VI_Tracker {};
class VI_Tracker_RadioCheck : public VI_Tracker {};
class VI_Tracker_BoolObj : public VI_Tracker {};
class VI_Tracker_TabControl : public VI_Tracker {};
class VI_Tracker_3DFrame : public VI_Tracker {};
class VI_Tracker_ButtonGrid : public VI_Tracker {};

// The scale of a thermometer or ruler as its look lays it out.
class VI_ThermoRulerInfo : public VObject {};
// The drawing state a look saves around an element.
class VIStruct : public VObject {};
// The port and clip a description draws in.
class VIObj_DrawingContext : public VObject {};

}  // namespace forms
