// Look 4's value indicators: thermometers, rulers and dials.
#include "forms/looks/ui/VI_Handler_Platinum.h"

namespace forms {

void VI_Handler_Platinum::DrawTrack(VIObj& object) { VI_Handler::DrawTrack(object); }
void VI_Handler_Platinum::DrawRuler(VIObj& object) { VI_Handler::DrawRuler(object); }
void VI_Handler_Platinum::DrawDial(VIObj& object) { VI_Handler::DrawDial(object); }

}  // namespace forms
