#include "forms/entry/ui/HListLayout.h"

namespace forms {

void InstallHListInArea(HListRecord*, Handle, ControlRef, WindowRef, SInt16, const UInt8*, bool) {}
void HListScrollBarAction(ControlRef, ControlPartCode) {}
void TrackHListScrollBar(HListRecord*, const EventRecord*, ControlRef) {}
Handle GetPictureByRef(PictureRef, SInt16* height, SInt16* width) {
  *height = 0;
  *width = 0;
  return nullptr;
}
SInt16 SetHListScrollBarRange(HListRecord*, SInt16, SInt16) { return 0; }
void SetHListScrollBarValue(HListRecord*, SInt16) {}

}  // namespace forms
