#include "forms/runtime/ui/VFormContext.h"

#include "forms/runtime/FormRecords.h"
#include "framework/system/VRegion.h"

VFormWindow::VFormWindow(VFrame* ownerFrame, SInt16 type, bool sizeBox, bool zoomBox, bool closeBox)
    : VWindow(ownerFrame, type, sizeBox, zoomBox, closeBox) {}

VFormWindow::~VFormWindow() = default;

void VFormWindow::GetVisibleRegion(VRegion& out) { VWindow::GetVisibleRegion(out); }

VFormContext::VFormContext(TableStructure* givenTable, bool givenListMode) {
  Init(givenTable, nullptr, givenListMode);
}

VFormContext::VFormContext(TableStructure* givenTable, VFormContext* givenParent) {
  Init(givenTable, givenParent, true);
}

VFormContext::~VFormContext() = default;

void VFormContext::Init(TableStructure* givenTable, VFormContext* givenParent, bool givenListMode) {
  table = givenTable;
  parent = givenParent;
  listMode = givenListMode ? 1 : 0;
}

saisierec* VFormContext::GetEnclosingInputContext() {
  return parent != nullptr ? parent->GetEnclosingInputContext() : nullptr;
}
FormDialogRecord* VFormContext::GetFormDialog() { return nullptr; }
void VFormContext::GetScrollArea(Rect* out, bool, bool) { GetFormBounds(out, false); }
void VFormContext::GetLargestPageSize(SInt32* width, SInt32* height) {
  *width = 0;
  *height = 0;
}
void VFormContext::AreaResizing(SInt16, SInt16) {}
SInt16 VFormContext::GetScrollStepH() { return 10; }
SInt16 VFormContext::GetScrollStepV() { return 10; }
SInt16 VFormContext::GetVisibleWidth() {
  Rect r;
  GetScrollArea(&r, true, false);
  return SInt16(r.right - r.left);
}
SInt16 VFormContext::GetVisibleHeight() {
  Rect r;
  GetScrollArea(&r, false, true);
  return SInt16(r.bottom - r.top);
}
void VFormContext::ScrollToShow(const Rect&, SInt32) {}
bool VFormContext::AskParent() { return parent != nullptr && parent->AskParent(); }
void VFormContext::DrawForm(RgnHandle) {}
void VFormContext::MapFormRect(Rect* out, const Rect& rect, SInt32) { *out = rect; }
void VFormContext::ClampBounds(SInt16[kFormMarkerCount]) {}
void VFormContext::Scrolled(SInt32, SInt32, bool) {}
bool VFormContext::LoadForm(const language::TableFormRef*, bool) { return false; }
bool VFormContext::LoadFormById(SInt16, SInt16, SInt16*) { return false; }
bool VFormContext::ReloadForm(bool) { return false; }
void VFormContext::BuildFormObjects(Handle) {}
void VFormContext::SetFormWindow(VFormWindow*) {}
bool VFormContext::GetFormEntry(UInt8[270]) { return false; }
void VFormContext::SetCurrentPage(SInt32) {}
void VFormContext::SortPageObjects() {}
Handle VFormContext::NextRecordInPage(Handle, bool) { return nullptr; }
Handle VFormContext::PreviousRecordInPage(Handle, bool) { return nullptr; }
bool VFormContext::RecordAcceptsFocus(Handle, SInt16) { return false; }
bool VFormContext::GetTableParent(TableState**, SInt16*) { return false; }
Handle VFormContext::NextTabObject(Handle, bool) { return nullptr; }
VFormObject* VFormContext::NextTabFormObject(VFormObject*, bool) { return nullptr; }
VFormObject* VFormContext::PreviousTabFormObject(VFormObject*, bool) { return nullptr; }
VFormObject* VFormContext::FindObjectAtPoint(Point, bool) { return nullptr; }
VFormObject* VFormContext::FindShortcutObject(const EventRecord&, bool) { return nullptr; }
void VFormContext::ResetObjects() {}
void VFormContext::InitPluginAreas(bool) {}
void VFormContext::DeinitPluginAreas(SInt16) {}
VQ7Variables* VFormContext::GetVariableTable(SInt16) { return nullptr; }
bool VFormContext::UsesRightToLeft() { return false; }
void VFormContext::GetFormBounds(Rect* out, bool) {
  out->left = areaLeft;
  out->top = areaTop;
  out->right = SInt16(areaLeft + areaWidth);
  out->bottom = SInt16(areaTop + areaHeight);
}
SInt32 VFormContext::GetMaxScrollH() { return 0; }
SInt32 VFormContext::GetMaxScrollV() { return 0; }
void VFormContext::SetScrollH(SInt32, bool, bool) {}
void VFormContext::SetScrollV(SInt32, bool, bool) {}
void VFormContext::UpdateFormScrollLimits(bool) {}
bool VFormContext::AllowsScrollBars() { return false; }
bool VFormContext::WantsHorizontalScrollBar() { return false; }
bool VFormContext::WantsVerticalScrollBar() { return false; }
SInt16 VFormContext::GetVScrollBarWidth() { return 0; }
SInt16 VFormContext::GetHScrollBarHeight() { return 0; }
void VFormContext::SetScroller(VFormScroller*) {}
VFormWindow* VFormContext::GetOwnerFrame() { return nullptr; }
bool VFormContext::IsOwnerWindowActive() { return true; }
bool VFormContext::OwnerWindowIsModal() { return false; }
void VFormContext::UpdateOwnerWindowNow() {}
void VFormContext::InvalidateOwnerRect(const Rect&) {}
void VFormContext::InvalidateOwnerRegion(RgnHandle) {}
void VFormContext::LockOwnerWindowUpdates(bool) {}
void VFormContext::DrawObjectsInRect(const Rect&, bool, SInt32) {}
void VFormContext::DrawObjectsInRegion(RgnHandle, bool, SInt32) {}
void VFormContext::UpdateObjects() {}
bool VFormContext::TakeCurrentPage() { return false; }

VFormObjectIterator::VFormObjectIterator(VFormContext* context) { Start(context ? context->form : nullptr); }
VFormObjectIterator::VFormObjectIterator(Handle formRecord) { Start(formRecord); }
VFormObjectIterator::~VFormObjectIterator() = default;
void VFormObjectIterator::Start(Handle formRecord) {
  form_ = formRecord;
  current_ = nullptr;
  end_ = nullptr;
  page_ = -1;
  Next();
}

void VFormObjectIterator::Next() {
  if (current_ != nullptr) {
    current_ = forms::FormObjectRecord::next::GetHandle(current_);
    if (current_ != end_) return;
  }
  current_ = nullptr;
  if (form_ == nullptr || forms::FormObjectRecord::kind::Get(form_) != forms::kFormObject) return;
  const SInt32 pages = forms::FormRecord::pageCount::Get(form_);
  // A page's range ends at the record after its last one, not at the end of
  // the chain: page 0's last record may be linked to the current page's list.
  while (++page_ <= pages) {
    Handle first = forms::FormRecord::PageFirst(form_, page_);
    if (first == nullptr) continue;
    Handle last = forms::FormRecord::PageLast(form_, page_);
    current_ = first;
    end_ = last != nullptr ? forms::FormObjectRecord::next::GetHandle(last) : nullptr;
    return;
  }
}
