/*
 * Owns the cells of one column or row and disposes of them in two ways. Destructors and setters
 * delete just the cell objects, while the release paths first run VCell::Release, which destroys
 * the frames too. To get rid of the frames as well, release before deleting the record.
 */
#include "framework/ui/controls/cells/VCellColumn.h"

#include "framework/ui/controls/cells/VCell.h"

VCellColumn::~VCellColumn() {
  delete fHeaderCell;
  delete fFooterCell;
  if (fBodyCells) {
    fBodyCells->Clear(false);
    delete fBodyCells;
  }
}

void VCellColumn::SetHeaderCell(VCell* cell) {
  delete fHeaderCell;
  fHeaderCell = cell;
}

void VCellColumn::SetFooterCell(VCell* cell) {
  delete fFooterCell;
  fFooterCell = cell;
}

VCell* VCellColumn::GetBodyCell(SInt32 row) const {
  return fBodyCells ? static_cast<VCell*>(fBodyCells->GetAt(row)) : nullptr;
}

void VCellColumn::SetBodyCell(VCell* cell, SInt32 row, SInt32 capacity) {
  if (!fBodyCells) fBodyCells = new VIndexedList(capacity);
  fBodyCells->SetAt(cell, row);
}

void VCellColumn::DetachFrames() {
  if (fHeaderCell) fHeaderCell->DetachFrames();
  if (fFooterCell) fFooterCell->DetachFrames();
  if (!fBodyCells) return;
  VIndexedIterator it(fBodyCells);
  while (VObject* cell = it.Next()) static_cast<VCell*>(cell)->DetachFrames();
}

void VCellColumn::ReleaseCells(VCellView* view, SInt32 column) {
  if (fBodyCells) {
    VIndexedIterator it(fBodyCells);
    while (VObject* cell = it.Next())
      static_cast<VCell*>(cell)->Release(view, column, it.GetIndex());
    // Passing false deletes the cells along with their slots; Release has already emptied them of
    // frames.
    fBodyCells->Clear(false);
    delete fBodyCells;
    fBodyCells = nullptr;
  }
  if (fFooterCell) {
    fFooterCell->Release(view, column, VCell::kFooterRow);
    // Setting null deletes the cell just released.
    SetFooterCell(nullptr);
  }
  if (fHeaderCell) {
    fHeaderCell->Release(view, column, VCell::kColumnHeaderRow);
    SetHeaderCell(nullptr);
  }
}

void VCellColumn::InsertRowGap(SInt32 position, SInt32 count) {
  if (fBodyCells) fBodyCells->InsertSlots(position, count);
}

void VCellColumn::DeleteRows(VCellView* view, SInt32 column, SInt32 position, SInt32 count) {
  if (!fBodyCells) return;
  // The sum is widened so that a position near the SInt32 maximum cannot overflow. Position 5 with
  // count 3 gives end 8: rows 5 to 7 are released and the walk stops at row 8.
  const SInt64 end = SInt64(position) + count;
  VIndexedIterator it(fBodyCells);
  while (VObject* cell = it.Next()) {
    if (it.GetIndex() >= end) break;
    if (it.GetIndex() >= position) static_cast<VCell*>(cell)->Release(view, column, it.GetIndex());
  }
  // This must follow the releases, because it deletes the cells in the range and renumbers the
  // later rows.
  fBodyCells->RemoveSlots(position, count, false);
  if (fBodyCells->IsEmpty()) {
    delete fBodyCells;
    fBodyCells = nullptr;
  }
}

bool VCellColumn::IsDefault() const {
  // Tests the index pointer, not its contents, which is why DeleteRows drops an emptied index.
  return !fBodyCells && !fHeaderCell && !fFooterCell && fWidth == -1 && fMinimumWidth == -1 &&
         fMaximumWidth == -1 && fVisible;
}

VCellRow::~VCellRow() { delete fHeaderCell; }

void VCellRow::SetHeaderCell(VCell* cell) {
  delete fHeaderCell;
  fHeaderCell = cell;
}

void VCellRow::DetachFrames() {
  if (fHeaderCell) fHeaderCell->DetachFrames();
}

void VCellRow::ReleaseCell(VCellView* view, SInt32 row) {
  if (!fHeaderCell) return;
  // Frames go first, while the cell still lists them; the setter then deletes the cell.
  fHeaderCell->Release(view, VCell::kRowHeaderColumn, row);
  SetHeaderCell(nullptr);
}

bool VCellRow::IsDefault() const {
  return !fHeaderCell && fHeight == -1 && fMinimumHeight == -1 && fMaximumHeight == -1 && fVisible;
}
