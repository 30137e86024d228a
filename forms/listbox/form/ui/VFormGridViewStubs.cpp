// Bodies still to come; each does nothing yet.
#include "forms/listbox/form/ui/VFormGridView.h"

// Every message goes to the base class with its sender and parameter unchanged, and the base's
// answer is returned as it is.
SInt32 VFormGridView::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  return VGridView::HandleMessage(sender, message, param);
}
// The pending-event flag is handed on, so idle work follows the base class's rules.
void VFormGridView::IdleTree(bool eventPending) { VGridView::IdleTree(eventPending); }
// Does not call the base class, so nothing is painted and neither the painter nor the region is
// changed.
void VFormGridView::DrawBodyForeground(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32,
                                       SInt32, SInt32, SInt16, bool) {}
void VFormGridView::DrawBodyCell(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32, SInt32,
                                 SInt32, SInt32, SInt32, bool, SInt16, bool) {}
void VFormGridView::DrawColumnHeaderCell(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32,
                                         SInt32, SInt32, SInt32, SInt16, bool) {}
// The base class picks the colour for selected and unselected cells alike; the rgb passed in
// reaches it unaltered.
SInt32 VFormGridView::GetCellBackColor(VPainter* painter, bool selected, SInt32 rgb) {
  return VGridView::GetCellBackColor(painter, selected, rgb);
}
SInt32 VFormGridView::GetCellTextColor(VPainter* painter, bool selected, SInt32 rgb) {
  return VGridView::GetCellTextColor(painter, selected, rgb);
}
void VFormGridView::CutText() {}
void VFormGridView::CopyText() {}
void VFormGridView::PasteText() {}
void VFormGridView::ClearText() {}
void VFormGridView::SelectAll() {}
// The state is not written, so it keeps whatever the caller put in it before the call.
void VFormGridView::GetEditCommandState(EditCommandState*) {}
void VFormGridView::SetSelectionVariable(const VString&, SInt32) {}
void VFormGridView::SetSelectionVariableRef(const UInt8*, SInt32) {}
void VFormGridView::SetColumnArrayRef(SInt32, const UInt8*, SInt32) {}
void VFormGridView::SetHeaderVariableRef(SInt32, const UInt8*, SInt32) {}
void VFormGridView::SetHeaderPictureVariableRef(SInt32, const UInt8*, SInt32) {}
void VFormGridView::SetRowArrayRef(UInt8, const UInt8*, SInt32) {}
void VFormGridView::SetColumnVariables(SInt32, const VString&, SInt32, const VString&, SInt32) {}
void VFormGridView::EnsureVariables() {}
// Answers false without reading an array or changing the rows.
bool VFormGridView::SyncWithArrays() { return false; }
void VFormGridView::InsertRow(SInt32) {}
void VFormGridView::DeleteRow(SInt32) {}
void VFormGridView::SetCurrentRowIfValid(SInt32) {}
// False comes with an unwritten record, here and in the two lookups below, so a caller must test
// the answer before reading the pointer.
bool VFormGridView::GetColumnArrayPointer(SInt32, PointerRecord*) const { return false; }
bool VFormGridView::GetHeaderVariablePointer(SInt32, PointerRecord*) const { return false; }
bool VFormGridView::GetEditedColumnPointer(PointerRecord*) const { return false; }
// The answer is null, so callers must check it before using the editor.
VFrameTextEdit* VFormGridView::GetActiveTextEditor() const { return nullptr; }
bool VFormGridView::CommitCellEdit() { return false; }
// The same kind, 0, for every column number, including ones out of range.
SInt32 VFormGridView::GetColumnValueKind(SInt32) const { return 0; }
void VFormGridView::SetActiveState(bool, bool) {}
void VFormGridView::GetBestHeaderSize(SInt32, SInt32* width, SInt32* height) {
  *width = 0;
  *height = 0;
}
void VFormGridView::GetBestColumnSize(SInt32, SInt32* width, SInt32* height) {
  *width = 0;
  *height = 0;
}
bool VFormGridView::TrackDropPosition(const VPoint&, bool, UInt8, SInt32*, SInt32*, VRect&) {
  return false;
}
GWorldPtr VFormGridView::MakeRowImage(const VPoint&) { return nullptr; }
void VFormGridView::ShowHeaderTip(const VPoint&) {}
// The row number is not checked or looked up; every row counts as unselected.
bool VFormGridView::IsRowSelectedInVariable(SInt32) const { return false; }
void VFormGridView::RunDelayedCellEdit() {}
void VFormGridView::RunSortOnRelease() {}
// Unlike HandleMessage, this does not reach the base class: the answer is 1 whatever the sender
// and message.
SInt32 VFormGridView::HandleControlMessage(VFrame*, SInt32) { return 1; }
