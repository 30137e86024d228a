// Frames placed in the cells of a cell view: one frame per pane view in a
// cell, following the cell through layouts, leaving it when it leaves its
// pane view, and pruned cells and records once nothing holds them.
#include <vector>

#include "framework/ui/controls/cells/VCell.h"
#include "framework/ui/controls/cells/VCellColumn.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

// ---- the records' part ----

SInt32 VCellColumn::FindRowOfFrame(const VFrame* frame) const {
  if (!fBodyCells) return 0;
  VIndexedIterator it(fBodyCells);
  while (VObject* cell = it.Next())
    if (static_cast<VCell*>(cell)->GetFrames()->Find(const_cast<VFrame*>(frame)) != 0)
      return it.GetIndex();
  return 0;
}

bool VCellColumn::RemoveFrame(VFrame* frame) {
  if (fHeaderCell && fHeaderCell->RemoveFrame(frame)) {
    if (fHeaderCell->IsEmpty()) SetHeaderCell(nullptr);
    return true;
  }
  if (fFooterCell && fFooterCell->RemoveFrame(frame)) {
    if (fFooterCell->IsEmpty()) SetFooterCell(nullptr);
    return true;
  }
  const SInt32 row = FindRowOfFrame(frame);
  if (row == 0) return false;
  GetBodyCell(row)->RemoveFrame(frame);
  PruneBodyCell(row);
  return true;
}

void VCellColumn::PruneBodyCell(SInt32 row) {
  VCell* cell = GetBodyCell(row);
  if (cell && cell->IsEmpty()) {
    fBodyCells->RemoveAt(row, true);
    delete cell;
  }
  if (fBodyCells && fBodyCells->IsEmpty()) {
    delete fBodyCells;
    fBodyCells = nullptr;
  }
}

bool VCellRow::RemoveFrame(VFrame* frame) {
  if (!fHeaderCell || !fHeaderCell->RemoveFrame(frame)) return false;
  if (fHeaderCell->IsEmpty()) SetHeaderCell(nullptr);
  return true;
}

// ---- the view's part ----

namespace {

// A frame that leaves a cell: destroyed, or hidden and taken from the view
// (which takes it out of the cell through the view's child removal).
// Answers the frame when it still exists.
VFrame* DropCellPlacedFrame(VFrame* frame, VCellScrolledView* view, bool destroy) {
  if (destroy) {
    frame->BeginDestroy();
    delete frame;
    return nullptr;
  }
  if (frame->GetParent() == view) {
    frame->SetVisible(false);
    frame->SetParent(nullptr);
  }
  return frame;
}

}  // namespace

VFrame* VCellView::PlaceFrameInCell(VCellScrolledView* view, SInt32 column, SInt32 row,
                                    VFrame* frame, bool deletePrevious) {
  if (!view || column < 1 || row < 1 || !fColumnRecords) return nullptr;
  VCellColumn* record = GetColumnRecord(column);
  VCell* cell = record ? record->GetBodyCell(row) : nullptr;
  if (!frame) {
    VFrame* previous = cell ? cell->FindFrameOfView(view) : nullptr;
    return previous ? DropCellPlacedFrame(previous, view, deletePrevious) : nullptr;
  }
  // Already this view's frame of the cell: nothing to do.
  if (cell && cell->FindFrameOfView(view) == frame) return nullptr;
  RemoveFrame(frame);
  // The frame joins the view before the cell, so that leaving another pane
  // view (which takes it out of its cell) cannot undo the placing.
  if (frame->GetParent() != view) frame->SetParent(view);
  record = GetColumnRecord(column);
  cell = record ? record->GetBodyCell(row) : nullptr;
  if (!cell) {
    cell = NewBodyCell();
    TakeColumnRecord(column)->SetBodyCell(cell, row, kLastNumber);
  }
  VFrame* previous = cell->FindFrameOfView(view);
  cell->AddFrame(frame);
  VRect rect;
  GetCellRect(column, row, &rect, true);
  frame->MoveTo(rect.GetLeft(), rect.GetTop(), true);
  frame->ResizeTo(rect.GetWidth(), rect.GetHeight(), true);
  return previous ? DropCellPlacedFrame(previous, view, deletePrevious) : nullptr;
}

void VCellView::SetCellFrame(SInt32 column, SInt32 row, VFrame* frame, bool currentPaneOnly,
                             bool deletePrevious) {
  if (currentPaneOnly) {
    VSplittedPane* pane = GetCurrentPane();
    if (!pane) pane = FindPane(1, 1);
    if (VCellScrolledView* body = GetBodyView(pane))
      PlaceFrameInCell(body, column, row, frame, deletePrevious);
    return;
  }
  // Each further pane shows a copy of the frame shown in the one before.
  VFrame* before = nullptr;
  for (SInt32 i = 1; i <= CountPanes(); ++i) {
    VCellScrolledView* body = GetBodyView(GetPaneAt(i));
    if (!body) continue;
    VFrame* shown = frame && before ? before->Clone(body, 0) : frame;
    PlaceFrameInCell(body, column, row, shown, deletePrevious);
    before = shown;
  }
}

void VCellView::RemoveFrame(VFrame* frame) {
  if (!frame || !fColumnRecords) return;
  // Taken out of a record walk: the record may go with the frame.
  SInt32 found = 0;
  {
    VIndexedIterator rows(fRowRecords);
    while (VObject* record = rows.Next()) {
      if (static_cast<VCellRow*>(record)->RemoveFrame(frame)) {
        found = rows.GetIndex();
        break;
      }
    }
  }
  if (found != 0) {
    DropRowRecordIfDefault(found);
    return;
  }
  VIndexedIterator columns(fColumnRecords);
  while (VObject* record = columns.Next()) {
    if (static_cast<VCellColumn*>(record)->RemoveFrame(frame)) {
      found = columns.GetIndex();
      break;
    }
  }
  if (found != 0) DropColumnRecordIfDefault(found);
}

void VCellView::PruneCell(SInt32 column, SInt32 row) {
  VCellColumn* record = fColumnRecords ? GetColumnRecord(column) : nullptr;
  if (!record) return;
  record->PruneBodyCell(row);
  DropColumnRecordIfDefault(column);
}

bool VCellView::FindBodyCellOfFrame(const VFrame* frame, SInt32* column, SInt32* row) const {
  if (!frame || !fColumnRecords) return false;
  VIndexedIterator columns(fColumnRecords);
  while (VObject* record = columns.Next()) {
    const SInt32 r = static_cast<VCellColumn*>(record)->FindRowOfFrame(frame);
    if (r == 0) continue;
    *column = columns.GetIndex();
    *row = r;
    return true;
  }
  return false;
}
