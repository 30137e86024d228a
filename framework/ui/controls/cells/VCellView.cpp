/*
 * Keeps the columns and rows of a sheet as two sparse lists of records, where a missing record
 * means the default size, and turns numbers into positions and back through one size index per
 * axis. A new size goes into the record, may be spread over the later columns or rows, and ends in
 * a layout update unless changes are nested. Insertions and deletions shift the records, the
 * selection and the current cell before the new count is laid out. Rows mirror columns, except
 * that the body cells hang on the column records, so row changes walk those too.
 */
#include "framework/ui/controls/cells/VCellView.h"

#include <algorithm>
#include <vector>

#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCell.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

namespace {

constexpr SInt16 kCellViewLimitCap = 32000;

void CellViewColumnSizeOf(VObject* record, SInt16* size, bool* visible) {
  auto* column = static_cast<VCellColumn*>(record);
  *size = column->GetWidth();
  *visible = column->IsVisible();
}

void CellViewRowSizeOf(VObject* record, SInt16* size, bool* visible) {
  auto* row = static_cast<VCellRow*>(record);
  *size = row->GetHeight();
  *visible = row->IsVisible();
}

SInt32 CellViewHeldAtSheetEnd(SInt64 v) {
  return SInt32(std::min<SInt64>(v, VCellView::kLastNumber));
}

// Besides fitting the result into 16 bits, this keeps a spread from ever storing -1, which a
// record reads as the default: a width of 40 less 41 becomes 0.
SInt16 CellViewAsSize(SInt64 v) { return SInt16(std::clamp<SInt64>(v, 0, 32767)); }

// The record numbers of a list from first to last, taken before the list
// changes under a walk.
std::vector<SInt32> CellViewNumbersIn(VIndexedList* records, SInt64 first, SInt64 last) {
  std::vector<SInt32> out;
  VIndexedIterator it(records);
  while (it.Next()) {
    // The iterator goes in index order, so the first number past the range ends the walk.
    if (it.GetIndex() > last) break;
    if (it.GetIndex() >= first) out.push_back(it.GetIndex());
  }
  return out;
}

}  // namespace

VCellView::VCellView(VView* parent, bool verticalBar, bool horizontalBar, bool verticalSplitBox,
                     bool horizontalSplitBox, SInt32 columns, SInt32 rows, bool rowHeaderShown,
                     bool columnHeaderShown, bool footerShown, const VRect* rect)
    : VPaneSplitter(parent, rect),
      fColumnRecords(new VIndexedList(kLastNumber)),
      fRowRecords(new VIndexedList(kLastNumber)),
      fColumnIndex(&CellViewColumnSizeOf),
      fRowIndex(&CellViewRowSizeOf) {
  fMinPaneSize = 16;
  // The first pane and its body view are in place before any column or row is inserted, as every
  // insertion ends in a layout update.
  auto* pane =
      new VSplittedPane(this, verticalBar, horizontalBar, verticalSplitBox, horizontalSplitBox);
  pane->SetScrolledView(new VCellScrolledView(nullptr, this, VCellScrolledView::kBody), false);
  SetFirstPane(pane, true);
  InsertColumns(fColumnCount + 1, columns, true);
  InsertRows(fRowCount + 1, rows, true);
  SetColumnHeaderShown(columnHeaderShown, false);
  SetRowHeaderShown(rowHeaderShown, false);
  SetFooterShown(footerShown);
}

VCellView::~VCellView() {
  if (fColumnRecords) VCellView::BeginDestroy();
}

void VCellView::BeginDestroy() {
  // The column list doubles as the mark that the release has run: it is null afterwards, so a
  // second call, such as the destructor's, cannot free the records twice.
  if (fColumnRecords) {
    VIndexedIterator columns(fColumnRecords);
    while (VObject* record = columns.Next()) {
      auto* column = static_cast<VCellColumn*>(record);
      // Frames are detached before the cells go, as in DeleteColumns when deleteCellFrames is
      // false, so that releasing the cells does not take the frames along.
      column->DetachFrames();
      column->ReleaseCells(this, columns.GetIndex());
    }
    fColumnRecords->Clear(false);
    delete fColumnRecords;
    fColumnRecords = nullptr;
    VIndexedIterator rows(fRowRecords);
    while (VObject* record = rows.Next()) {
      auto* row = static_cast<VCellRow*>(record);
      row->DetachFrames();
      row->ReleaseCell(this, rows.GetIndex());
    }
    fRowRecords->Clear(false);
    delete fRowRecords;
    fRowRecords = nullptr;
    fSelection.RemoveAll(false);
  }
  // The base class's step is left out when destruction is already under way; the records above are
  // released in either case.
  if (!fDestroying) VPaneSplitter::BeginDestroy();
}

// ---- the virtual slots' base answers ----

SInt16 VCellView::GetOptimalColumnWidth(SInt32, bool, SInt16) { return fDefaultWidth; }
// Both base answers ignore what the column or row holds; a view that fits sizes to its content
// must override them.
SInt16 VCellView::GetOptimalRowHeight(SInt32, bool, SInt16) { return fDefaultHeight; }

VCell* VCellView::NewBodyCell() { return new VCell(); }
VCell* VCellView::NewAuxCell1() { return new VCell(); }
VCell* VCellView::NewAuxCell2() { return new VCell(); }
VCell* VCellView::NewAuxCell3() { return new VCell(); }

// Only stores the numbers and redraws nothing. The deletions below store (0, 0) when the current
// cell goes with its column or row.
void VCellView::StoreCurrentCell(SInt32 column, SInt32 row) {
  fCurrentCellColumn = column;
  fCurrentCellRow = row;
}

void VCellView::DrawColumnHeaderBackground(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32,
                                           SInt32, SInt32, SInt16, bool) {}
void VCellView::DrawColumnHeaderForeground(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32,
                                           SInt32, SInt32, SInt16, bool) {}
void VCellView::DrawFooterBackground(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32,
                                     SInt32, SInt32, SInt16, bool) {}
void VCellView::DrawFooterForeground(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32,
                                     SInt32, SInt32, SInt16, bool) {}
void VCellView::DrawRowHeaderBackground(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32,
                                        SInt32, SInt32, SInt16, bool) {}
void VCellView::DrawRowHeaderForeground(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32,
                                        SInt32, SInt32, SInt16, bool) {}

bool VCellView::WantsColumnHeaderNotices() { return false; }
bool VCellView::WantsRowHeaderNotices() { return false; }
bool VCellView::WantsFooterNotices() { return false; }
void VCellView::NotifyColumnHeaderView(VCellScrolledView*) {}
void VCellView::NotifyRowHeaderView(VCellScrolledView*) {}
void VCellView::NotifyFooterView(VCellScrolledView*) {}

bool VCellView::PreClickBody(VCellScrolledView*, VClic*) { return false; }
bool VCellView::PreClickColumnHeader(VCellScrolledView*, VClic*) { return false; }
bool VCellView::PreClickRowHeader(VCellScrolledView*, VClic*) { return false; }
bool VCellView::PreClickFooter(VCellScrolledView*, VClic*) { return false; }
void VCellView::ClickBody(VCellScrolledView*, SInt32, SInt32, VClic*) {}
void VCellView::ClickColumnHeader(VCellScrolledView*, SInt32, SInt32, VClic*) {}
void VCellView::ClickRowHeader(VCellScrolledView*, SInt32, SInt32, VClic*) {}
void VCellView::ClickFooter(VCellScrolledView*, SInt32, SInt32, VClic*) {}
void VCellView::StillDownInBody(VCellScrolledView*, const VPoint&) {}
void VCellView::StillDownInColumnHeader(VCellScrolledView*, const VPoint&) {}
void VCellView::StillDownInRowHeader(VCellScrolledView*, const VPoint&) {}
void VCellView::StillDownInFooter(VCellScrolledView*, const VPoint&) {}
SInt32 VCellView::GetBodyCursor(VCellScrolledView*, const VPoint&) { return 0; }
SInt32 VCellView::GetFooterCursor(VCellScrolledView*, const VPoint&) { return 0; }

// ---- geometry ----

SInt32 VCellView::Zoomed(SInt32 size, bool zoomed) const {
  // The fraction is dropped, so 15 at zoom 1.5 is 22. The size index drops it record by record as
  // well, which keeps zoomed sizes and zoomed positions in step.
  return zoomed ? SInt32(double(size) * fZoom) : size;
}

// Null is an ordinary answer for a column with nothing of its own; callers then fall back on the
// defaults.
VCellColumn* VCellView::GetColumnRecord(SInt32 column) const {
  // Null once BeginDestroy has released the records, while the panes go.
  if (column < 1 || !fColumnRecords) return nullptr;
  return static_cast<VCellColumn*>(fColumnRecords->GetAt(column));
}

VCellRow* VCellView::GetRowRecord(SInt32 row) const {
  if (row < 1 || !fRowRecords) return nullptr;
  return static_cast<VCellRow*>(fRowRecords->GetAt(row));
}

// Number 0 asks for the default width, which the position functions use in the same unit as their
// answer. Past the laid-out columns the width is 0, as it is for a hidden column whatever width
// its record keeps.
SInt16 VCellView::GetColumnWidth(SInt32 column, bool zoomed) const {
  if (column == 0) return SInt16(Zoomed(fDefaultWidth, zoomed));
  if (column < 0 || column > fLaidOutColumnCount) return 0;
  const VCellColumn* record = GetColumnRecord(column);
  SInt32 width = fDefaultWidth;
  if (record && !record->IsVisible())
    width = 0;
  else if (record && record->GetWidth() != -1)
    width = record->GetWidth();
  return SInt16(Zoomed(width, zoomed));
}

SInt16 VCellView::GetRowHeight(SInt32 row, bool zoomed) const {
  if (row == 0) return SInt16(Zoomed(fDefaultHeight, zoomed));
  // With empty rows filling the view, a row past the sheet still has a height, unlike a column
  // past it.
  if (row < 0 || (row > fLaidOutRowCount && !fFillWithEmptyRows)) return 0;
  const VCellRow* record = GetRowRecord(row);
  SInt32 height = fDefaultHeight;
  if (record && !record->IsVisible())
    height = 0;
  else if (record && record->GetHeight() != -1)
    height = record->GetHeight();
  return SInt16(Zoomed(height, zoomed));
}

SInt32 VCellView::GetColumnPosition(SInt32 column, bool zoomed) {
  if (column < 0 || column > fLaidOutColumnCount) return 0;
  // The default is zoomed and truncated before it is multiplied: 15 at zoom 1.5 is 22, so without
  // records column 3 starts at 2 x 22 = 44 and not at 45.
  const SInt64 d = GetColumnWidth(0, zoomed);
  if (fColumnRecords->IsEmpty()) return CellViewHeldAtSheetEnd((SInt64(column) - 1) * d);
  return CellViewHeldAtSheetEnd(fColumnIndex.Position(*fColumnRecords, column, zoomed, fZoom, d));
}

SInt32 VCellView::GetRowPosition(SInt32 row, bool zoomed) {
  if (row < 0 || row > fLaidOutRowCount) return 0;
  const SInt64 d = GetRowHeight(0, zoomed);
  if (fRowRecords->IsEmpty()) return CellViewHeldAtSheetEnd((SInt64(row) - 1) * d);
  return CellViewHeldAtSheetEnd(fRowIndex.Position(*fRowRecords, row, zoomed, fZoom, d));
}

SInt32 VCellView::GetColumnEnd(SInt32 column, bool zoomed) {
  return CellViewHeldAtSheetEnd(SInt64(GetColumnPosition(column, zoomed)) +
                                GetColumnWidth(column, zoomed));
}

SInt32 VCellView::GetRowEnd(SInt32 row, bool zoomed) {
  return CellViewHeldAtSheetEnd(SInt64(GetRowPosition(row, zoomed)) + GetRowHeight(row, zoomed));
}

SInt32 VCellView::GetColumnAt(SInt32 x, bool zoomed) {
  if (x < 0 || fColumnCount == 0) return 0;
  const SInt64 found =
      fColumnIndex.NumberAt(*fColumnRecords, x, zoomed, fZoom, GetColumnWidth(0, zoomed));
  // The index knows nothing of the count and goes on in default columns: with 5 columns of 80, x =
  // 400 gives 6, which becomes 0 for no column.
  return found > fLaidOutColumnCount ? 0 : SInt32(found);
}

SInt32 VCellView::GetRowAt(SInt32 y, bool zoomed) {
  if (y < 0 || fRowCount == 0) return 0;
  const SInt64 found = fRowIndex.NumberAt(*fRowRecords, y, zoomed, fZoom, GetRowHeight(0, zoomed));
  return found > fLaidOutRowCount ? 0 : SInt32(found);
}

namespace {

// A limit of -1 means none and must stay -1, so it is not multiplied. Others are capped: 20 at
// zoom 2 is 40, while 20000 stops at 32000 instead of overflowing 16 bits.
void CellViewZoomLimits(SInt16* minimum, SInt16* maximum, bool zoomed, double zoom) {
  if (!zoomed) return;
  if (*minimum != -1)
    *minimum = SInt16(std::min<double>(double(*minimum) * zoom, kCellViewLimitCap));
  if (*maximum != -1)
    *maximum = SInt16(std::min<double>(double(*maximum) * zoom, kCellViewLimitCap));
}

}  // namespace

void VCellView::GetColumnWidthLimits(SInt16* minimum, SInt16* maximum, SInt32 column,
                                     bool zoomed) const {
  // A record's pair replaces the default pair as a whole, even where one of its limits is -1.
  const VCellColumn* record = GetColumnRecord(column);
  *minimum = record ? record->GetMinimumWidth() : fDefaultMinimumWidth;
  *maximum = record ? record->GetMaximumWidth() : fDefaultMaximumWidth;
  CellViewZoomLimits(minimum, maximum, zoomed, fZoom);
}

void VCellView::GetRowHeightLimits(SInt16* minimum, SInt16* maximum, SInt32 row,
                                   bool zoomed) const {
  const VCellRow* record = GetRowRecord(row);
  *minimum = record ? record->GetMinimumHeight() : fDefaultMinimumHeight;
  *maximum = record ? record->GetMaximumHeight() : fDefaultMaximumHeight;
  CellViewZoomLimits(minimum, maximum, zoomed, fZoom);
}

void VCellView::GetCellRect(SInt32 column, SInt32 row, VRect* rect, bool zoomed) {
  rect->SetPosition(GetColumnPosition(column, zoomed), GetRowPosition(row, zoomed));
  rect->SetSize(GetColumnWidth(column, zoomed), GetRowHeight(row, zoomed));
}

void VCellView::GetVisibleRange(VCellScrolledView* view, VCellRange* range) {
  const SInt32 h = view->GetScrollH(), v = view->GetScrollV();
  // The lookup gives 0 when the view reaches past the last column, and the laid-out count then
  // stands in: 5 columns of 80 in a view 400 wide end at 5. The first numbers are not corrected
  // and can be 0.
  const SInt32 lastColumn = GetColumnAt(CellViewHeldAtSheetEnd(SInt64(h) + view->GetWidth()), true);
  const SInt32 lastRow = GetRowAt(CellViewHeldAtSheetEnd(SInt64(v) + view->GetHeight()), true);
  range->SetBounds(GetColumnAt(h, true), GetRowAt(v, true),
                   lastColumn ? lastColumn : fLaidOutColumnCount,
                   lastRow ? lastRow : fLaidOutRowCount);
}

bool VCellView::IsColumnVisible(SInt32 column) const {
  if (column < 1 || column > fLaidOutColumnCount) return false;
  const VCellColumn* record = GetColumnRecord(column);
  return !record || record->IsVisible();
}

SInt16 VCellView::GetHeaderHeight(bool zoomed) const {
  return SInt16(Zoomed(fColumnHeaderHeight, zoomed));
}

// ---- sizes ----

VCellColumn* VCellView::TakeColumnRecord(SInt32 column) {
  // A new record starts at -1, the default, and so changes nothing yet. The change is announced
  // before the caller makes it, so the caller must set its value before anything asks for a
  // position, or the index is rebuilt from the old one.
  VCellColumn* record = GetColumnRecord(column);
  if (!record) {
    record = new VCellColumn(-1);
    fColumnRecords->SetAt(record, column);
  }
  ColumnRecordsChanged();
  return record;
}

VCellRow* VCellView::TakeRowRecord(SInt32 row) {
  VCellRow* record = GetRowRecord(row);
  if (!record) {
    record = new VCellRow(-1);
    fRowRecords->SetAt(record, row);
  }
  RowRecordsChanged();
  return record;
}

// Announces the change even when the record stays, which is what the setters count on after
// altering an existing record. The record may be gone afterwards, so no pointer to it may be used.
void VCellView::DropColumnRecordIfDefault(SInt32 column) {
  const VCellColumn* record = GetColumnRecord(column);
  if (record && record->IsDefault()) fColumnRecords->RemoveAt(column, false);
  ColumnRecordsChanged();
}

void VCellView::DropRowRecordIfDefault(SInt32 row) {
  const VCellRow* record = GetRowRecord(row);
  if (record && record->IsDefault()) fRowRecords->RemoveAt(row, false);
  RowRecordsChanged();
}

void VCellView::SetColumnWidth(SInt16 width, SInt32 column, bool redraw) {
  if (column < 0) return;
  // The new default reaches every column without a width of its own. The index need not be told,
  // since it holds explicit sizes only and is given the default with each query.
  if (column == 0) {
    fDefaultWidth = width;
    if (fChangeNesting == 0) UpdateColumnLayout(redraw);
    return;
  }
  const SInt32 old = GetColumnWidth(column, false);
  // With a default of 80, setting 80 stores -1, so the column follows when the default later
  // becomes 100.
  if (VCellColumn* record = GetColumnRecord(column)) {
    // The default width is kept as the default, so the record can go.
    record->SetWidth(width == fDefaultWidth ? SInt16(-1) : width);
    DropColumnRecordIfDefault(column);
  } else {
    // A record is never made only to hold the default.
    if (width == -1 || width == fDefaultWidth) return;
    TakeColumnRecord(column)->SetWidth(width);
  }
  ColumnSizeChanged(column, old, redraw);
}

void VCellView::SetRowHeight(SInt16 height, SInt32 row, bool redraw) {
  if (row < 0) return;
  if (row == 0) {
    fDefaultHeight = height;
    if (fChangeNesting == 0) UpdateRowLayout(redraw);
    return;
  }
  const SInt32 old = GetRowHeight(row, false);
  if (VCellRow* record = GetRowRecord(row)) {
    record->SetHeight(height == fDefaultHeight ? SInt16(-1) : height);
    DropRowRecordIfDefault(row);
  } else {
    if (height == -1 || height == fDefaultHeight) return;
    TakeRowRecord(row)->SetHeight(height);
  }
  RowSizeChanged(row, old, redraw);
}

void VCellView::SetColumnVisible(SInt32 column, bool visible, bool redraw) {
  if (column < 1) return;
  // Taken before the record changes, because a hidden column measures 0: hiding one of 80 then
  // reports 80 to 0, and the fit can hand those 80 to the columns after it.
  const SInt32 old = GetColumnWidth(column, false);
  if (VCellColumn* record = GetColumnRecord(column)) {
    record->SetVisible(visible);
    DropColumnRecordIfDefault(column);
  } else {
    if (visible) return;
    TakeColumnRecord(column)->SetVisible(false);
  }
  ColumnSizeChanged(column, old, redraw);
}

void VCellView::SetColumnWidthLimits(SInt16 minimum, SInt16 maximum, SInt32 column) {
  if (column < 0) return;
  if (column == 0) {
    fDefaultMinimumWidth = minimum;
    fDefaultMaximumWidth = maximum;
    return;
  }
  // A record may be made only to be dropped again on the next line, when the new limits leave it
  // with nothing but defaults. No layout update follows.
  TakeColumnRecord(column)->SetWidthLimits(minimum, maximum);
  DropColumnRecordIfDefault(column);
}

void VCellView::SetRowHeightLimits(SInt16 minimum, SInt16 maximum, SInt32 row) {
  if (row < 0) return;
  if (row == 0) {
    fDefaultMinimumHeight = minimum;
    fDefaultMaximumHeight = maximum;
    return;
  }
  TakeRowRecord(row)->SetHeightLimits(minimum, maximum);
  DropRowRecordIfDefault(row);
}

void VCellView::ColumnSizeChanged(SInt32 column, SInt32 oldSize, bool redraw) {
  // The later columns take the opposite change, so the total stays: growing from 80 to 110 spreads
  // 80 - 110 = -30 over them. The last column has none after it and just changes the total.
  if (fFitColumns != 0 && column < fColumnCount) {
    const SInt32 now = GetColumnWidth(column, false);
    if (now != oldSize) DistributeFitColumns(column + 1, oldSize - now);
  }
  if (fChangeNesting == 0) UpdateColumnLayout(redraw);
}

void VCellView::RowSizeChanged(SInt32 row, SInt32 oldSize, bool redraw) {
  if (fFitRows != 0 && row < fRowCount) {
    const SInt32 now = GetRowHeight(row, false);
    if (now != oldSize) DistributeFitRows(row + 1, oldSize - now);
  }
  // Inside a nested change the layout is left to whoever opened it, so a spread over many rows
  // lays out once.
  if (fChangeNesting == 0) UpdateRowLayout(redraw);
}

// The share of each column is delta x width / the total width, taken in 64
// bits (a long sheet's total and a large change overflow 32), none when the
// total is 0. Each column is set within its limits and what it could not
// take is spread over the rest; the last takes what remains.
void VCellView::DistributeFitColumns(SInt32 first, SInt32 delta) {
  const SInt32 count = fColumnCount;
  if (first < 1 || first > count || delta == 0) return;
  // The widths set below must not be spread again.
  const SInt16 fit = fFitColumns;
  fFitColumns = 0;
  // Every width set below comes back through ColumnSizeChanged; the raised nesting keeps each from
  // updating the layout, and the caller does so once after the spread.
  ++fChangeNesting;
  // The total is taken once, while what remains shrinks. Spreading -30 over three columns of 80:
  // the first takes -30 x 80 / 240 = -10, the second -20 x 80 / 240 = -6, the last the remaining
  // -14, giving 70, 74 and 66.
  const SInt64 total = SInt64(GetColumnEnd(count, false)) - GetColumnPosition(first, false);
  SInt64 remaining = delta, share = 0;
  for (SInt32 j = first; j <= count && remaining != 0; ++j) {
    const SInt64 w = GetColumnWidth(j, false);
    if (j == count || (remaining < 0 && remaining > share) ||
        (remaining > 0 && remaining < share)) {
      SetColumnWidth(CellViewAsSize(w + remaining), j, false);
      break;
    }
    share = total == 0 ? 0 : remaining * w / total;
    SInt16 minimum, maximum;
    GetColumnWidthLimits(&minimum, &maximum, j, false);
    // Only what the column really gave is taken off: at 80 with a share of -70 and a minimum of 20
    // it gives 60, and -10 goes on to the columns after it.
    if (minimum != -1 && w + share < minimum) {
      SetColumnWidth(minimum, j, false);
      remaining -= minimum - w;
    } else if (maximum != -1 && w + share > maximum) {
      SetColumnWidth(maximum, j, false);
      remaining -= maximum - w;
    } else {
      SetColumnWidth(CellViewAsSize(w + share), j, false);
      remaining -= share;
    }
    // The last column has left the loop by now, so the divisor is at least 1.
    share = remaining / (count - j);
  }
  fFitColumns = fit;
  --fChangeNesting;
}

void VCellView::DistributeFitRows(SInt32 first, SInt32 delta) {
  const SInt32 count = fRowCount;
  if (first < 1 || first > count || delta == 0) return;
  // The widths set below must not be spread again.
  const SInt16 fit = fFitRows;
  fFitRows = 0;
  ++fChangeNesting;
  const SInt64 total = SInt64(GetRowEnd(count, false)) - GetRowPosition(first, false);
  SInt64 remaining = delta, share = 0;
  for (SInt32 j = first; j <= count && remaining != 0; ++j) {
    const SInt64 h = GetRowHeight(j, false);
    if (j == count || (remaining < 0 && remaining > share) ||
        (remaining > 0 && remaining < share)) {
      SetRowHeight(CellViewAsSize(h + remaining), j, false);
      break;
    }
    share = total == 0 ? 0 : remaining * h / total;
    SInt16 minimum, maximum;
    GetRowHeightLimits(&minimum, &maximum, j, false);
    // A height at its limit passes the rest on: at 20 with a share of 30 and a maximum of 40 the
    // row takes 20, and 10 remains for the rows below.
    if (minimum != -1 && h + share < minimum) {
      SetRowHeight(minimum, j, false);
      remaining -= minimum - h;
    } else if (maximum != -1 && h + share > maximum) {
      SetRowHeight(maximum, j, false);
      remaining -= maximum - h;
    } else {
      SetRowHeight(CellViewAsSize(h + share), j, false);
      remaining -= share;
    }
    share = remaining / (count - j);
  }
  fFitRows = fit;
  --fChangeNesting;
}

// ---- structure ----

void VCellView::SetColumnCount(SInt32 count, bool deleteCellFrames) {
  count = std::max(count, 0);
  if (count == fColumnCount) return;
  if (count < fColumnCount)
    DeleteColumns(count + 1, fColumnCount - count, deleteCellFrames, true);
  else
    InsertColumns(fColumnCount + 1, count - fColumnCount, true);
}

void VCellView::SetRowCount(SInt32 count, bool deleteCellFrames) {
  count = std::max(count, 0);
  if (count == fRowCount) return;
  if (count < fRowCount)
    DeleteRows(count + 1, fRowCount - count, deleteCellFrames, true);
  else
    InsertRows(fRowCount + 1, count - fRowCount, true);
}

void VCellView::AppendColumns(SInt32 count, bool adjustSelection) {
  InsertColumns(fColumnCount + 1, count, adjustSelection);
}

void VCellView::AppendRows(SInt32 count, bool adjustSelection) {
  InsertRows(fRowCount + 1, count, adjustSelection);
}

void VCellView::InsertColumns(SInt32 p, SInt32 k, bool adjustSelection) {
  if (k < 1 || p <= 0) return;
  // The sheet ends at the last number: no column is pushed past it.
  k = SInt32(std::min<SInt64>(k, SInt64(kLastNumber) - fColumnCount));
  if (k < 1) return;
  // A place past the end means appending. Nothing lies behind it then, so the records need no
  // shift.
  p = std::min(p, fColumnCount + 1);
  if (p <= fColumnCount && !fColumnRecords->IsEmpty()) fColumnRecords->InsertSlots(p, k);
  ColumnRecordsChanged();
  if (adjustSelection) {
    for (auto* node = fSelection.GetFirstNode(); node; node = node->next)
      static_cast<VCellRange*>(node->element)->InsertColumns(p, k);
    // The current cell stays on its content: with 2 columns inserted at 3, column 4 becomes 6.
    // Without adjustSelection the numbers stay and point at other columns.
    if (fCurrentCellColumn >= p) fCurrentCellColumn += k;
  }
  GrowColumnCount(k);
  // Until the laid-out count follows, the new columns measure 0 and have no position; the layout
  // update needs it raised first.
  fLaidOutColumnCount = fColumnCount;
  UpdateColumnLayout(true);
}

void VCellView::InsertRows(SInt32 p, SInt32 k, bool adjustSelection) {
  if (k < 1 || p <= 0) return;
  k = SInt32(std::min<SInt64>(k, SInt64(kLastNumber) - fRowCount));
  if (k < 1) return;
  p = std::min(p, fRowCount + 1);
  if (p <= fRowCount && !fRowRecords->IsEmpty()) fRowRecords->InsertSlots(p, k);
  RowRecordsChanged();
  // Body cells hang on the column records, so each of those opens the same gap. Appended rows have
  // no cells below them to move.
  if (p <= fRowCount) {
    VIndexedIterator columns(fColumnRecords);
    while (VObject* record = columns.Next()) static_cast<VCellColumn*>(record)->InsertRowGap(p, k);
  }
  if (adjustSelection) {
    for (auto* node = fSelection.GetFirstNode(); node; node = node->next)
      static_cast<VCellRange*>(node->element)->InsertRows(p, k);
    if (fCurrentCellRow >= p) fCurrentCellRow += k;
  }
  GrowRowCount(k);
  fLaidOutRowCount = fRowCount;
  UpdateRowLayout(true);
}

// Moves every range out of the selection, cuts the removed rows or columns from it and puts back
// what is left; a range lying wholly inside the removed part disappears.
void VCellView::AdjustSelectionForRemoval(bool rows, SInt32 p, SInt32 k) {
  if (fSelection.IsEmpty()) return;
  VCellRangeList old;
  while (!fSelection.IsEmpty()) {
    old.Add(fSelection.GetFirst());
    // The flag true leaves the range itself alive, as the other list holds it now.
    fSelection.RemoveAt(1, true);
  }
  for (auto* node = old.GetFirstNode(); node; node = node->next) {
    auto* range = static_cast<VCellRange*>(node->element);
    if (rows)
      range->RemoveRows(p, k);
    else
      range->RemoveColumns(p, k);
    if (!range->IsEmpty()) range->AddToList(&fSelection);
  }
  old.RemoveAll(false);
}

void VCellView::DeleteColumns(SInt32 p, SInt32 k, bool deleteCellFrames, bool adjustSelection) {
  if (p > fColumnCount || p < 1 || k < 1) return;
  // Held to the columns there are: with 5 columns, deleting 10 from column 4 deletes 2, and end is
  // 6, the first number behind them.
  k = SInt32(std::min<SInt64>(k, SInt64(fColumnCount) - p + 1));
  const SInt64 end = SInt64(p) + k;
  // A current cell behind the deleted columns moves back with its content, while one among them
  // has nothing left to stand on.
  if (adjustSelection && fCurrentCellColumn >= p) {
    if (fCurrentCellColumn >= end)
      fCurrentCellColumn -= k;
    else
      StoreCurrentCell(0, 0);
  }
  for (SInt32 c : CellViewNumbersIn(fColumnRecords, p, end - 1)) {
    auto* column = GetColumnRecord(c);
    if (!deleteCellFrames) column->DetachFrames();
    // Cells are released while the column still has its old number, before RemoveSlots shifts the
    // later records down.
    column->ReleaseCells(this, c);
  }
  fColumnRecords->RemoveSlots(p, k, false);
  ColumnRecordsChanged();
  fColumnCount -= k;
  if (adjustSelection) AdjustSelectionForRemoval(false, p, k);
  fLaidOutColumnCount = fColumnCount;
  UpdateColumnLayout(true);
}

void VCellView::DeleteRows(SInt32 p, SInt32 k, bool deleteCellFrames, bool adjustSelection) {
  if (p > fRowCount || p < 1 || k < 1) return;
  k = SInt32(std::min<SInt64>(k, SInt64(fRowCount) - p + 1));
  const SInt64 end = SInt64(p) + k;
  if (adjustSelection && fCurrentCellRow >= p) {
    if (fCurrentCellRow >= end)
      fCurrentCellRow -= k;
    else
      StoreCurrentCell(0, 0);
  }
  for (SInt32 r : CellViewNumbersIn(fRowRecords, p, end - 1)) {
    auto* row = GetRowRecord(r);
    if (!deleteCellFrames) row->DetachFrames();
    // This releases what the row's own record holds; the body cells of the row follow below,
    // column by column.
    row->ReleaseCell(this, r);
  }
  fRowRecords->RemoveSlots(p, k, false);
  RowRecordsChanged();
  // The body cells of the rows go with their frames whatever the flag: no
  // pane view can keep a frame for a row that is gone.
  for (SInt32 c : CellViewNumbersIn(fColumnRecords, 1, kLastNumber)) {
    GetColumnRecord(c)->DeleteRows(this, c, p, k);
    // A column that kept a record only for cells in the deleted rows may now be all default.
    // Dropping it changes the list, which is why the loop goes over numbers copied beforehand.
    DropColumnRecordIfDefault(c);
  }
  fRowCount -= k;
  if (adjustSelection) AdjustSelectionForRemoval(true, p, k);
  // The laid-out count falls last, after records, cells and selection agree on the new numbering,
  // and the layout then sees only rows that exist.
  fLaidOutRowCount = fRowCount;
  UpdateRowLayout(true);
}
