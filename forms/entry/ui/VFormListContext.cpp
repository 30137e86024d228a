// The list form context: bands, rows, selection and scrolling.
#include "forms/entry/ui/VFormListContext.h"

#include "framework/ui/views/VClic.h"
#include "platform/Memory.h"

namespace forms {

VFormListContext::VFormListContext(TableStructure* givenTable) : VFormContext(givenTable, true) {}
VFormListContext::VFormListContext(TableStructure* givenTable, VFormContext* givenParent)
    : VFormContext(givenTable, givenParent) {}
VFormListContext::~VFormListContext() {
  delete pendingClick;
  if (visibleSelection != nullptr) DisposeHandle(visibleSelection);
}

void VFormListContext::MapFormRect(Rect* out, const Rect& rect, SInt32 row) {
  VFormContext::MapFormRect(out, rect, row);
}
void VFormListContext::GetScrollArea(Rect* out, bool horizontal, bool vertical) {
  VFormContext::GetScrollArea(out, horizontal, vertical);
}
void VFormListContext::GetLargestPageSize(SInt32* width, SInt32* height) {
  VFormContext::GetLargestPageSize(width, height);
}
void VFormListContext::AreaResizing(SInt16, SInt16) { EndRowEntry(true); }
SInt16 VFormListContext::GetScrollStepV() { return SInt16(GetRowHeight()); }
VDrawListFormIterator* VFormListContext::NewDrawIterator(SInt32 firstRow, SInt32 rowCount,
                                                         bool raiseRowEvents) {
  return new VDrawListFormIterator_Table(this, firstRow, rowCount, raiseRowEvents);
}
bool VFormListContext::Synchronize() { return false; }
bool VFormListContext::AskParent() {
  if (entryRow != -1 && entryRow != drawRow) return true;
  return VFormContext::AskParent();
}
void VFormListContext::ScrollToShow(const Rect& rect, SInt32 row) { VFormContext::ScrollToShow(rect, row); }
void VFormListContext::ModifyRecord(SInt32, bool, SInt16) {}
void VFormListContext::AddRecord(SInt16) {}
void VFormListContext::ClampBounds(SInt16 givenMarkers[kFormMarkerCount]) {
  VFormContext::ClampBounds(givenMarkers);
}
bool VFormListContext::LoadRowRecord(SInt32, bool) { return false; }
bool VFormListContext::LoadNewRecord() { return false; }
void VFormListContext::Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) { VFormContext::Scrolled(dx, dy, redrawNow); }
SInt16 VFormListContext::GetListMarkerInWindow(SInt32) { return 0; }

SInt16 VFormListContext::GetHeaderMarker(bool) { return 0; }
SInt16 VFormListContext::GetDetailMarker(bool) { return 0; }
SInt16 VFormListContext::GetBreakMarker(bool) { return 0; }
SInt16 VFormListContext::GetFooterMarker(bool) { return 0; }
SInt16 VFormListContext::GetBandHeight(bool) { return 0; }
void VFormListContext::GetHeaderRect(Rect* out) { *out = Rect{}; }
void VFormListContext::GetRowsRect(Rect* out) { *out = Rect{}; }
void VFormListContext::GetBreakRect(Rect* out) { *out = Rect{}; }
void VFormListContext::GetRowRect(Rect* out, SInt32) { *out = Rect{}; }
SInt32 VFormListContext::GetRowsInRect(const Rect&, SInt32, SInt32* first, SInt32* count, SInt32* spanned) {
  *first = *count = *spanned = 0;
  return 1;
}
SInt32 VFormListContext::HitTestRow(Point, bool, VFormObject** object, SInt32* row) {
  if (object != nullptr) *object = nullptr;
  *row = -1;
  return 0;
}
SInt32 VFormListContext::GetRowCount() { return 0; }
SInt32 VFormListContext::GetRowHeight() const { return SInt32(markers[kDetailMarker]) - markers[kHeaderMarker]; }

VUserSet* VFormListContext::GetHighlightSet() { return nullptr; }
void VFormListContext::SelectRow(SInt32, SInt32, bool) {}
void VFormListContext::SelectAllRows() {}
void VFormListContext::DeselectAll(bool) {}
bool VFormListContext::IsRowSelected(SInt32) { return false; }
bool VFormListContext::IsSelectionEmpty() { return true; }
SInt32 VFormListContext::GetSelectedCount() { return 0; }
SInt32 VFormListContext::GetFirstSelectedRow() { return -1; }
SInt32 VFormListContext::GetLastSelectedRow() { return -1; }
RgnHandle VFormListContext::GetSelectedRowsRegion() { return NewRgn(); }
void VFormListContext::AddRowToRegion(RgnHandle, SInt32) {}

bool VFormListContext::EndRowEntry(bool) {
  entryRow = -1;
  return true;
}
void VFormListContext::CancelDeferredClick() {
  delete pendingClick;
  pendingClick = nullptr;
}

void VFormListContext::ScrollToRow(SInt32) {}
void VFormListContext::RequestScroll(SInt32 row, bool toTop) {
  scrollRequestRow = row;
  scrollRequestKind = toTop ? 3 : row == -1 ? 1 : 2;
}
void VFormListContext::ShowFirstSelected() {}
bool VFormListContext::CanScrollRowsByCopy(SInt16* left, SInt16* right) {
  *left = 0;
  *right = 32767;
  return true;
}

VFormListContext::Bands VFormListContext::ComputeBands() { return Bands{}; }
void VFormListContext::RowBand(const Bands&, SInt64, SInt64* top, SInt64* bottom) const { *top = *bottom = 0; }
void VFormListContext::ShowRowChange(SInt32) {}
SInt32 VFormListContext::RecordAtRow(SInt32) { return -1; }
bool VFormListContext::ScrollBandIntoRows(SInt64, SInt64) { return false; }
void VFormListContext::RaiseSelectionEvents(bool) {}
void VFormListContext::RecomputeScrollHeight() {}

}  // namespace forms
