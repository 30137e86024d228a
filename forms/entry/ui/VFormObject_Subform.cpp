#include "forms/entry/ui/VFormObject_Subform.h"

#include "forms/entry/ui/SubformListContext.h"
#include "forms/runtime/FormRecords.h"

namespace forms {

VFormObject_Subform::VFormObject_Subform(VFormContext* givenContext, Handle givenRecord,
                                         SInt32 givenPage)
    : VFormObject(givenContext, givenRecord, givenPage) {}

VFormObject_Subform::~VFormObject_Subform() { delete listContext; }

UInt8 VFormObject_Subform::SubformFlags() const {
  return SubformObjectRecord::subformFlags::Get(objectRecord);
}

SInt16 VFormObject_Subform::GetMinWidth() { return 30; }
SInt16 VFormObject_Subform::GetMinHeight() { return 30; }
SInt16 VFormObject_Subform::GetVScrollBarWidth() { return 0; }
SInt16 VFormObject_Subform::GetHScrollBarHeight() { return 0; }
Rect VFormObject_Subform::GetOuterBounds(bool withFocusFrame) {
  return VFormObject::GetOuterBounds(withFocusFrame);
}
void VFormObject_Subform::SetEnterable(bool) {}
void VFormObject_Subform::SetScrollBars(bool, bool) {}
void VFormObject_Subform::GoToRow(SInt32) {}
void VFormObject_Subform::RequestScroll(SInt32, bool) {}
void VFormObject_Subform::GetEditMenuState(FormEditMenuState&) {}
void VFormObject_Subform::MouseDown(const VClic&) {}
void VFormObject_Subform::GetDataSource(PointerRecord& out) { VFormObject::GetDataSource(out); }
void VFormObject_Subform::Clear() {}
void VFormObject_Subform::SelectAll() {}
void VFormObject_Subform::Draw(VPainter*, bool) {}
void VFormObject_Subform::SetFocusActive(bool, bool) {}
bool VFormObject_Subform::ValidateEntry(bool) { return true; }
void VFormObject_Subform::Idle() {}
void VFormObject_Subform::Click(const VClic&) {}
void VFormObject_Subform::MouseWheel(const EventRecord&) {}
bool VFormObject_Subform::HandleKey(const VKeySwitch&) { return false; }
void VFormObject_Subform::GotFocus(SInt32) {}
bool VFormObject_Subform::LostFocus(bool) { return true; }
void VFormObject_Subform::ResetForRecord(bool) {}
void VFormObject_Subform::Attach(SInt32) {}
void VFormObject_Subform::Detach(SInt32) {}
void VFormObject_Subform::HiddenChanged(bool, const language::commands::VFormObjectRef*) {}
void VFormObject_Subform::MoveResize(const Rect&, const Rect&) {}
bool VFormObject_Subform::HitTest(Point, SInt32) { return false; }
bool VFormObject_Subform::CanHaveFocus() { return true; }
bool VFormObject_Subform::AcceptsFocus(SInt32) { return false; }
bool VFormObject_Subform::RefreshContent(bool) { return false; }

VFormObject* MakeSubformObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_Subform(context, record, page);
}

}  // namespace forms
