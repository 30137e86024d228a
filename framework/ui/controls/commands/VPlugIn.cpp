#include "framework/ui/controls/commands/VPlugIn.h"

#include "framework/ui/views/VFocusMgr.h"

VPlugIn::VPlugIn(VDialQ7* dialog, const VString& name, AreaSetupRecord*)
    : VDockView(nullptr), ownerDialog(dialog), noOwner(!dialog) {
  componentName.FromString(name);
  focusManager = new VFocusMgr(this);
}

VPlugIn::~VPlugIn() { delete focusManager; }

void VPlugIn::LoadCommands(VResourceFile*, SInt16) {}
void VPlugIn::LoadShortcuts(VResourceFile*, SInt16) {}
VCommand* VPlugIn::SetCommand(SInt32, const VString&) { return nullptr; }
void VPlugIn::RemoveCommand(SInt32) {}
VShortcut* VPlugIn::FindShortcutForKey(const VKeySwitch&) { return nullptr; }

void VPlugIn::MoveTo(SInt32 h, SInt32 v, bool redraw) { VDockView::MoveTo(h, v, redraw); }
bool VPlugIn::ContainsPoint(const VPoint& point) const { return VDockView::ContainsPoint(point); }
OSType VPlugIn::GetFrameType() const { return kPlugInFrameType; }
void VPlugIn::Draw(VPainter* p) { VDockView::Draw(p); }
void VPlugIn::InvalidateFrame(VFrame* frame) { VDockView::InvalidateFrame(frame); }
void VPlugIn::UpdateNow(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  VDockView::UpdateNow(left, top, width, height);
}
bool VPlugIn::IsInActiveWindow() { return false; }
void VPlugIn::ResignTarget(VFrame* newTarget) { VDockView::ResignTarget(newTarget); }
void VPlugIn::BecomeTarget() { VDockView::BecomeTarget(); }
bool VPlugIn::CanResignTarget() { return true; }
SInt32 VPlugIn::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  return VDockView::HandleMessage(sender, message, param);
}
VFrame* VPlugIn::FindClickableFrameAt(const VPoint& local, bool onlyClickable) {
  return VDockView::FindClickableFrameAt(local, onlyClickable);
}
VWindow* VPlugIn::GetWindow() { return window; }
void VPlugIn::SetActive(bool active) { fActive = active; }
bool VPlugIn::DispatchClick(VClic* clic) { return VDockView::DispatchClick(clic); }
void VPlugIn::DispatchMouseWheel(VClic* wheel) { VDockView::DispatchMouseWheel(wheel); }
VShortcut* VPlugIn::FindShortcut(SInt32) { return nullptr; }
VCommand* VPlugIn::FindCommand(SInt32 number) { return commands.GetCommand(number); }
void VPlugIn::GetVisibleRegion(VRegion& out) { VDockView::GetVisibleRegion(out); }
VPainter* VPlugIn::GetPainter() { return nullptr; }
void VPlugIn::ReleasePainter() {}

void VPlugIn::OnInit(SInt32, SInt32) {}
void VPlugIn::OnSecondHook() {}
void VPlugIn::OnClose() {}
bool VPlugIn::CanClose(bool) { return true; }
void VPlugIn::OnFocusHandedBack() {}
void VPlugIn::OnBeforeDrop(void*) {}
SInt32 VPlugIn::DoCommand(VFrame*, SInt32, intptr_t) { return 1; }
bool VPlugIn::AnswerHostQuery(SInt32, SInt32) { return false; }
bool VPlugIn::HandleUnboundShortcut(SInt32) { return false; }
void VPlugIn::UpdateEditCommands(SInt32) {}

