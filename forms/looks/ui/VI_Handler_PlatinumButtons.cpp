// Look 4's buttons and menus: push buttons, radio buttons and check boxes,
// pop-up menus, combo boxes, group boxes and 3D frames.
#include "forms/looks/ui/VI_Handler_Platinum.h"

namespace forms {

void VI_Handler_Platinum::GetComboTextRect(const VIObj& object, Rect* out) {
  VI_Handler::GetComboTextRect(object, out);
}
void VI_Handler_Platinum::DrawPushButton(VIObj& object) { VI_Handler::DrawPushButton(object); }
void VI_Handler_Platinum::DrawRadioCheck(VIObj& object) { VI_Handler::DrawRadioCheck(object); }
void VI_Handler_Platinum::DrawComboBox(VIObj& object) { VI_Handler::DrawComboBox(object); }
void VI_Handler_Platinum::DrawPopupMenu(VIObj& object) { VI_Handler::DrawPopupMenu(object); }
void VI_Handler_Platinum::DrawGroupBox(VIObj& object) { VI_Handler::DrawGroupBox(object); }
void VI_Handler_Platinum::Draw3DFrame(VIObj& object) { VI_Handler::Draw3DFrame(object); }
void VI_Handler_Platinum::PlatinumPopupBody(const Rect&, bool, SInt16) {}
void VI_Handler_Platinum::PlatinumPopupArrowPart(const Rect&, bool, SInt16) {}

}  // namespace forms
