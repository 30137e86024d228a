#include "forms/runtime/ui/VFormObject.h"

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"

namespace forms {

VFormObject::VFormObject(VFormContext* ctx, Handle record, SInt32 page)
    : objectRecord(record), context(ctx), pageNumber(page) {
  FormObjectRecord::runtimeObject::Set(objectRecord, this);
}

VFormObject::~VFormObject() { ForgetFormSlotObject(this); }

VFormObject* VFormObject::OfRecord(Handle record) {
  return static_cast<VFormObject*>(FormObjectRecord::runtimeObject::Get(record));
}

SInt16 VFormObject::GetMinWidth() { return 0; }
SInt16 VFormObject::GetMinHeight() { return 0; }
SInt16 VFormObject::GetVScrollBarWidth() { return 0; }
SInt16 VFormObject::GetHScrollBarHeight() { return 0; }
Rect VFormObject::GetOuterBounds(bool) { return GetRecordRect(); }
void VFormObject::SetHidden(bool, bool, const VFormObjectRef*) {}
void VFormObject::GetText(VString&) {}
void VFormObject::SetText(const VString&) {}
bool VFormObject::IsButtonLike() { return false; }
void VFormObject::AddToCoverRegion(RgnHandle, RgnHandle) {}
bool VFormObject::HitTestIfVisible(Point point, SInt32 row) { return !IsHidden() && HitTest(point, row); }
void VFormObject::SetAlignment(SInt16) {}
SInt16 VFormObject::GetAlignment() { return 0; }
void VFormObject::GetFormat(Str255 out, bool) { out[0] = 0; }
void VFormObject::SetFormat(ConstStr255Param) {}
void VFormObject::GetFormatForCommand(Str255 out) { GetFormat(out, false); }
void VFormObject::SetFormatForCommand(ConstStr255Param format) { SetFormat(format); }
void VFormObject::SetFont(SInt16) {}
void VFormObject::SetFontSize(SInt16) {}
void VFormObject::SetFontStyle(UInt8) {}
void VFormObject::SetColors(SInt32, SInt32, SInt32) {}
bool VFormObject::IsEnterable() { return false; }
void VFormObject::SetEnterable(bool) {}
void VFormObject::SetEntryFilter(ConstStr255Param) {}
void VFormObject::SetEntryCode(SInt16) {}
void VFormObject::SetScrollBars(bool, bool) {}
void VFormObject::GoToRow(SInt32) {}
void VFormObject::RequestScroll(SInt32, bool) {}
bool VFormObject::MatchesReference(const VFormObjectRef*) { return false; }
void VFormObject::SetDrawingColors(SInt32, SInt32, VLookHandler*) {}
void VFormObject::GetFormKeys(std::set<SInt16>& out) { out = {3, 9, 13}; }
void VFormObject::GetEditMenuState(FormEditMenuState&) {}
void VFormObject::UpdateIfNeeded() {}
void VFormObject::MouseDown(const VClic&) {}
SInt32 VFormObject::RunObjectMethod(SInt32) { return 0; }
bool VFormObject::IsEventEnabled(SInt32, UInt8*) { return false; }
void VFormObject::GetDataSource(PointerRecord& out) { out = PointerRecord{}; }
void VFormObject::ShowHelpTip(Point, SInt32) {}
SInt16 VFormObject::GetObjectMethodId() { return 0; }
bool VFormObject::GetObjectEventMask(UInt32 out[2]) {
  out[0] = out[1] = 0;
  return false;
}
bool VFormObject::IsInSameGroup(VFormObject*) { return false; }
void VFormObject::Undo() {}
void VFormObject::Redo() {}
void VFormObject::Cut() {
  Copy();
  Clear();
}
void VFormObject::Copy() {}
void VFormObject::Paste() {}
void VFormObject::Clear() {}
void VFormObject::SelectAll() {}
void VFormObject::SetSelection(SInt32, SInt32) {}
bool VFormObject::HasTextEditor() { return false; }
void VFormObject::Draw(VPainter*, bool) {}
void VFormObject::Redraw(VPainter* painter) { Draw(painter, true); }
VObject* VFormObject::GetTextEditor() { return nullptr; }
bool VFormObject::IsTextDragSource() { return false; }
void VFormObject::SetDialect(SInt32) {}
void VFormObject::PressByKeyboard(const VKeySwitch&) {}
void VFormObject::SetFocusActive(bool, bool) {}
bool VFormObject::ValidateEntry(bool) { return true; }
void VFormObject::Idle() {}
void VFormObject::Click(const VClic&) {}
void VFormObject::MouseWheel(const EventRecord&) {}
void VFormObject::MouseEnter(Point, SInt32) {}
void VFormObject::MouseLeave(Point) {}
void VFormObject::MouseMoved(Point) {}
bool VFormObject::HandleKey(const VKeySwitch&) { return false; }
void VFormObject::GotFocus(SInt32) {}
bool VFormObject::LostFocus(bool) { return true; }
void VFormObject::ResetForRecord(bool) {}
void VFormObject::Attach(SInt32) {}
void VFormObject::Detach(SInt32) {}
void VFormObject::HiddenChanged(bool, const VFormObjectRef*) {}
void VFormObject::MoveResize(const Rect&, const Rect&) {}
bool VFormObject::HitTest(Point, SInt32) { return false; }
bool VFormObject::CanHaveFocus() { return false; }
bool VFormObject::CanHaveFocusInRow(SInt32) { return false; }
bool VFormObject::AcceptsFocus(SInt32) { return true; }
bool VFormObject::AcceptsFocusInRow(SInt32, SInt32) { return false; }
void VFormObject::AdjustCursor(Point) {}
bool VFormObject::RefreshContent(bool) { return false; }
void VFormObject::UpdateOffPage() {}

Rect VFormObject::GetRecordRect() const { return FormObjectRecord::GetRect(objectRecord); }
Rect VFormObject::GetRectInWindow(SInt32) const { return GetRecordRect(); }
Rect VFormObject::GetClipRect() const { return GetRecordRect(); }
void VFormObject::SaveClip(ClipSaver&, bool) const {}
void VFormObject::RestoreClip(ClipSaver&) const {}
bool VFormObject::IsInHeaderBand(bool) const { return false; }
bool VFormObject::IsInDetailBand(bool) const { return false; }
bool VFormObject::IsInBreakBand(bool, bool) const { return false; }
bool VFormObject::MatchesBandFilter(UInt32) const { return true; }
bool VFormObject::IsOpaqueKind() const { return false; }
bool VFormObject::IsShownInCurrentRow() const { return !IsHidden(); }
void VFormObject::MarkDirty(bool) {}
void VFormObject::Invalidate(bool) {}
bool VFormObject::SetRect(const Rect&, bool) { return false; }
void VFormObject::SyncWindowRect() {}
void VFormObject::AttachInWindow(SInt32) {}
void VFormObject::DetachInWindow(SInt32) {}
void VFormObject::AddToExcludedRegion(RgnHandle) const {}
void VFormObject::ScrollToShowObject() {}
void VFormObject::ResolveTextReferences(bool* changed) {
  if (changed != nullptr) *changed = false;
}
void VFormObject::OutsetByFrame(Rect&) const {}
SInt32 VFormObject::GetFrameKind() const { return 0; }
VLookHandler* VFormObject::GetLookHandler() const { return nullptr; }
void VFormObject::ApplyColors(bool) {}
bool VFormObject::GetRowHighlightColors(RGBColor*, RGBColor*, RGBColor*) const { return false; }
Handle VFormObject::GetEntryInfo(bool) { return nullptr; }
void* VFormObject::GetDragSettings() const { return nullptr; }
bool VFormObject::IsPaneSplitter(bool*) const { return false; }
bool VFormObject::IsFocusedObject() const { return false; }
bool VFormObject::IsHovered() const { return false; }
VIntlMgr* VFormObject::RetainIntlMgr() const { return nullptr; }
SInt32 VFormObject::GetScriptCode() const { return 0; }
void VFormObject::ReleaseLookInfo() {}
void VFormObject::DrawPictureInRect(Handle, const Rect&, bool) {}

bool VFormObject::IsHidden() const {
  return (FormObjectRecord::flags::Get(objectRecord) & FormObjectRecord::kHiddenFlag) != 0;
}
UInt8 VFormObject::GetKind() const { return FormObjectRecord::kind::Get(objectRecord); }
SInt16 VFormObject::FrameThickness(SInt32) { return 0; }
bool VFormObject::SuppressedByRowDisplay() const { return false; }

}  // namespace forms
