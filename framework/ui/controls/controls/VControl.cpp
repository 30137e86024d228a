#include "framework/ui/controls/controls/VControl.h"

#include "framework/ui/controls/ControlsState.h"

VControl::VControl(VView* parent, SInt32 commandNumber) : VView(parent) {
  if (commandNumber != 0) SetCommand(commandNumber);
}

VControl::~VControl() {
  Unbind();
  if (Controls().tipOwner == this) Controls().tipOwner = nullptr;
}

void VControl::SetVisible(bool visible) { VView::SetVisible(visible); }
bool VControl::Click(VClic*) { return true; }
bool VControl::CanBecomeTarget() { return VView::CanBecomeTarget(); }
void VControl::Idle(bool) {}
void VControl::MouseEnter() { VView::MouseEnter(); }
void VControl::MouseWithin() { VView::MouseWithin(); }
void VControl::MouseLeave() {}
void VControl::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VView::CopyFrom(newParent, source, options);
}
bool VControl::IsControl() const { return true; }
void VControl::GetValueObject() {}
void VControl::GetValue(VString& out) { out.Clear(); }
void VControl::SetChanged(SInt32) { changed = true; }
void VControl::SetCommandEnabled(bool enabled, SInt32) { commandEnabled = enabled; }
void VControl::CommandGone(VCommand*) { command = nullptr; }
SInt32 VControl::GetCommandNumber() const { return command ? command->GetNumber() : 0; }
void VControl::SetCommand(SInt32) {}
void VControl::GetTipText(VString& out) { out.Clear(); }
bool VControl::ReadRecordHead(VResourceFile*, ResType, SInt16, SInt32, ControlRecordHead&,
                              UInt8*) {
  return false;
}
void VControl::PlaceFromRecord(const ControlRecordHead&, SInt32, SInt32) {}
void VControl::BindTo(VCommand*, SInt32) {}
void VControl::Unbind() {}
