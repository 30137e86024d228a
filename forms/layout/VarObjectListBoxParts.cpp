// A plain variable's answers to the property operations of list box parts:
// its own fields (EditableObject.h).
#include "forms/layout/EditableObject.h"

namespace forms {

// The third colour is ignored; only foreground and background are stored.
void VarObject::SetColors3(SInt32 fore, SInt32 back, SInt32) { SetColors(fore, back); }

void VarObject::SetStyleSheet(SInt16 id) { SetTextStyle(id); }
SInt16 VarObject::GetStyleSheet() const {
  // Stays -1 if GetTextStyle writes nothing.
  SInt16 id = -1;
  GetTextStyle(&id);
  return id;
}

// The three lists share the extra id and extra values A and B, so changing those directly changes
// the lists too.
void VarObject::SetChoiceList(SInt16 id) { SetExtraId(id); }
SInt16 VarObject::GetChoiceList() const { return GetExtraId(); }
void VarObject::SetRequiredList(SInt16 id) { SetExtraValueA(id); }
SInt16 VarObject::GetRequiredList() const { return GetExtraValueA(); }
void VarObject::SetExcludedList(SInt16 id) { SetExtraValueB(id); }
SInt16 VarObject::GetExcludedList() const { return GetExtraValueB(); }

void VarObject::GetDisplaySettings(SInt16* tipId, SInt16* tipListId, SInt16* tipItem) const {
  *tipId = 0;
  *tipListId = 0;
  *tipItem = 0;
}
// Drops its arguments, which agrees with GetDisplaySettings answering zeros.
void VarObject::SetDisplaySettings(SInt16, SInt16, SInt16) {}

}  // namespace forms
