// Look 4's tab control: tabs always on the top edge, torn edges and its own
// scroll arrow buttons.
#include "forms/looks/ui/VI_Handler_Platinum.h"

namespace forms {

void VI_Handler_Platinum::LayoutTabs(VIObj& object) { VI_Handler::LayoutTabs(object); }
void VI_Handler_Platinum::DrawTabControl(VIObj& object) { VI_Handler::DrawTabControl(object); }

}  // namespace forms
