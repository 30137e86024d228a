// VCellView's selection and current cell: the questions, the changes and
// the painting of exactly the cells whose state changed.
#include <algorithm>

#include "framework/system/VRegion.h"
#include "framework/ui/controls/cells/VCell.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

namespace {

// Keeps the selection as a list of cell ranges plus one current cell, and repaints by difference.
// A change works out which cells switch state, updates fSelection and the current cell, and then
// passes the differences to RedrawSelectionChanges, which paints them in each pane; painting must
// come last because it shows the new state. SelectRange is the entry for one range and
// SelectRanges for a list, with mode 0 replacing, 1 adding and 2 removing. A range that ends at
// kLastNumber is open-ended and stands for whole columns or rows, and a current cell of (0, 0)
// means none.
VCellRange* SelectionRangeOf(VChainNode<VObject*>* node) {
  return static_cast<VCellRange*>(node->element);
}

// Makes new range objects, so the copies can be cut up while the source list stays as it was.
void AppendCopies(const VCellRangeList& from, VCellRangeList* to) {
  for (auto* node = from.GetFirstNode(); node; node = node->next) {
    const VCellRange* r = SelectionRangeOf(node);
    to->Add(
        new VCellRange(r->GetFirstColumn(), r->GetFirstRow(), r->GetLastColumn(), r->GetLastRow()));
  }
}

void AppendCopy(const VCellRange& r, VCellRangeList* to) {
  to->Add(new VCellRange(r.GetFirstColumn(), r.GetFirstRow(), r.GetLastColumn(), r.GetLastRow()));
}

// Moves the ranges of from to the end of to.
void MoveRanges(VCellRangeList* from, VCellRangeList* to) {
  while (!from->IsEmpty()) {
    to->Add(from->GetFirst());
    // true leaves the range object alive, since the other list now holds it.
    from->RemoveAt(1, true);
  }
}

// The cells of a and not of b, then those of b and not of a, appended to out.
void AppendSymmetricDifference(const VCellRangeList& a, const VCellRangeList& b,
                               VCellRangeList* out) {
  // SubtractFromList cuts the list it is given, so both sides work on copies. For columns 1 to 3
  // against 2 to 5 in one row, onlyA ends as column 1 and onlyB as columns 4 to 5.
  VCellRangeList onlyA, onlyB;
  AppendCopies(a, &onlyA);
  for (auto* node = b.GetFirstNode(); node; node = node->next)
    SelectionRangeOf(node)->SubtractFromList(&onlyA);
  AppendCopies(b, &onlyB);
  for (auto* node = a.GetFirstNode(); node; node = node->next)
    SelectionRangeOf(node)->SubtractFromList(&onlyB);
  MoveRanges(&onlyA, out);
  MoveRanges(&onlyB, out);
}

bool InRange(const VCellRange& visible, SInt32 column, SInt32 row) {
  // The tests against 0 keep the "no cell" value out whatever the visible range holds.
  return column > 0 && row > 0 && column >= visible.GetFirstColumn() &&
         column <= visible.GetLastColumn() && row >= visible.GetFirstRow() &&
         row <= visible.GetLastRow();
}

}  // namespace

// ---- questions ----

bool VCellView::IsRangeSelected(const VCellRange& range) const {
  // Subtracts the selected ranges from a copy of the question; if nothing is left, the range is
  // covered, even when it takes several ranges together. Columns 1 to 4 count as selected when one
  // range holds 1 to 2 and another 3 to 4.
  VCellRangeList scratch;
  AppendCopy(range, &scratch);
  for (auto* node = fSelection.GetFirstNode(); node; node = node->next) {
    SelectionRangeOf(node)->SubtractFromList(&scratch);
    if (scratch.IsEmpty()) return true;
  }
  const bool empty = scratch.IsEmpty();
  scratch.RemoveAll(false);
  return empty;
}

bool VCellView::IsCellSelected(SInt32 column, SInt32 row) const {
  return IsRangeSelected(VCellRange(column, row, column, row));
}

bool VCellView::IsColumnSelected(SInt32 column) const {
  // Asks down to kLastNumber, so a column selected just to its last existing row does not count as
  // selected; the range has to be open-ended.
  return IsRangeSelected(VCellRange(column, 1, column, kLastNumber));
}

bool VCellView::IsRowSelected(SInt32 row) const {
  return IsRangeSelected(VCellRange(1, row, kLastNumber, row));
}

void VCellView::ClipSelection() {
  auto* node = fSelection.GetFirstNode();
  SInt32 index = 1;
  while (node) {
    // Read before the node can be removed. After a removal the next range moves into the same
    // index, which is why index advances in the other branch alone.
    auto* next = node->next;
    VCellRange* r = SelectionRangeOf(node);
    if (r->GetFirstColumn() > fColumnCount || r->GetFirstRow() > fRowCount) {
      fSelection.RemoveAt(index, false);
    } else {
      // With 10 columns, a range over 8 to 12 is cut to 8 to 10, while one from 8 to kLastNumber
      // keeps its open end, which IsRowSelected and the header changes depend on.
      if (r->GetLastColumn() > fColumnCount && r->GetLastColumn() != kLastNumber)
        r->SetLastColumn(fColumnCount);
      if (r->GetLastRow() > fRowCount && r->GetLastRow() != kLastNumber) r->SetLastRow(fRowCount);
      ++index;
    }
    node = next;
  }
}

// ---- the current cell ----

void VCellView::SetCurrentCellQuiet(SInt32 column, SInt32 row) {
  // (-1, -1) asks for a choice. A current cell that is still selected stays; otherwise the first
  // corner with the smallest column plus row wins, the earlier range on a tie. Corners (5, 2) and
  // (3, 3) give 7 and 6, so (3, 3) is taken.
  if (column == -1 && row == -1) {
    const bool current = fCurrentCellColumn > 0 && fCurrentCellRow > 0;
    if (current && IsCellSelected(fCurrentCellColumn, fCurrentCellRow)) return;
    if (!fSelection.IsEmpty()) {
      SInt64 best = -1;
      for (auto* node = fSelection.GetFirstNode(); node; node = node->next) {
        const VCellRange* r = SelectionRangeOf(node);
        const SInt64 sum = SInt64(r->GetFirstColumn()) + r->GetFirstRow();
        if (best < 0 || sum < best) {
          best = sum;
          column = r->GetFirstColumn();
          row = r->GetFirstRow();
        }
      }
    }
  }
  if (column == fCurrentCellColumn && row == fCurrentCellRow) return;
  // Still (-1, -1) when the selection is empty, which means no current cell.
  if (column == -1 && row == -1) column = row = 0;
  StoreCurrentCell(column, row);
}

void VCellView::SetCurrentCell(SInt32 column, SInt32 row, bool scroll, bool redraw) {
  if (column != fCurrentCellColumn || row != fCurrentCellRow) {
    if (fCurrentCellColumn > 0 && fCurrentCellRow > 0) {
      // The old cell's record goes when nothing else keeps it.
      if (VCellColumn* record = GetColumnRecord(fCurrentCellColumn)) {
        VCell* cell = record->GetBodyCell(fCurrentCellRow);
        if (cell && cell->IsEmpty()) {
          // Taken out of the record before it is deleted, so the record holds no dangling pointer.
          // The column record itself may go next, so it is not used after that.
          record->SetBodyCell(nullptr, fCurrentCellRow, fRowCount);
          delete cell;
        }
        DropColumnRecordIfDefault(fCurrentCellColumn);
      }
    }
    // A cell inside the selection just becomes current and the selection stays; a cell outside it
    // replaces the selection with itself.
    if ((column == 0 && row == 0) || IsCellSelected(column, row)) {
      if (redraw)
        MoveCurrentCell(column, row);
      else
        SetCurrentCellQuiet(column, row);
    } else {
      SelectRange(VCellRange(column, row, column, row), 0, column, row, redraw);
    }
  }
  // Runs even when the cell did not change, so a repeated call can bring it back into view.
  if (scroll) ScrollToCurrentCell(0, true, redraw);
}

void VCellView::MoveCurrentCell(SInt32 column, SInt32 row) {
  // Nothing on screen marks the current cell in this state, so storing it is enough.
  if (!fSelectionShown || !fCurrentCellFrameShown) {
    SetCurrentCellQuiet(column, row);
    return;
  }
  const SInt32 oldColumn = fCurrentCellColumn, oldRow = fCurrentCellRow;
  SetCurrentCellQuiet(column, row);
  VCellScrolledView* body = GetBodyView(GetCurrentPane());
  if (!body) return;
  VCellRange visible;
  GetVisibleRange(body, &visible);
  const bool oldIn = InRange(visible, oldColumn, oldRow);
  const bool newIn = InRange(visible, fCurrentCellColumn, fCurrentCellRow);
  // Leaves before a painter is taken. Once one is obtained, the function must reach RestoreClip
  // and ReleasePainter at its end.
  if (!oldIn && !newIn) return;
  VPainter* painter = body->GetPainter();
  if (!painter) return;
  VRegion shown;
  body->GetVisibleRegion(shown);
  painter->SaveClip(false);
  painter->ClipToRegion(&shown, false);
  // In style 2 both cells are redrawn as cells; otherwise DrawCurrentCell is called on the old and
  // the new one, each just if visible.
  if (fSelectionStyle == 2) {
    VCellRangeList cells;
    if (oldColumn > 0 && oldRow > 0)
      cells.Add(new VCellRange(oldColumn, oldRow, oldColumn, oldRow));
    if (fCurrentCellColumn > 0 && fCurrentCellRow > 0)
      cells.Add(
          new VCellRange(fCurrentCellColumn, fCurrentCellRow, fCurrentCellColumn, fCurrentCellRow));
    body->RedrawRanges(painter, &cells, nullptr);
    cells.RemoveAll(false);
  } else {
    VRect rect;
    if (oldIn) {
      GetCellRect(oldColumn, oldRow, &rect, true);
      DrawCurrentCell(painter, oldColumn, oldRow, rect);
    }
    if (newIn) {
      GetCellRect(fCurrentCellColumn, fCurrentCellRow, &rect, true);
      DrawCurrentCell(painter, fCurrentCellColumn, fCurrentCellRow, rect);
    }
  }
  painter->RestoreClip();
  body->ReleasePainter();
}

void VCellView::ScrollToCurrentCell(SInt16 mode, bool force, bool redraw) {
  if (fCurrentCellColumn <= 0 || fCurrentCellRow <= 0) return;
  VSplittedPane* pane = GetCurrentPane();
  VCellScrolledView* body = GetBodyView(pane);
  if (!body) return;
  const SInt64 x = body->GetScrollH(), y = body->GetScrollV();
  const SInt64 w = body->GetWidth(), h = body->GetHeight();
  const SInt64 left = GetColumnPosition(fCurrentCellColumn, true);
  const SInt64 right = GetColumnEnd(fCurrentCellColumn, true);
  const SInt64 top = GetRowPosition(fCurrentCellRow, true);
  const SInt64 bottom = GetRowEnd(fCurrentCellRow, true);
  // Partly visible counts as hidden. force goes on even for a cell in full view, which matters in
  // modes 1 and 2, where it still moves to its place.
  const bool hidden = left < x || right > x + w || top < y || bottom > y + h;
  if (!hidden && !force) return;
  SInt64 tx, ty;
  // The smallest move that shows the cell. In a view of 150 at 0, a cell from 160 to 200 gives 50,
  // its end flush with the view's. A cell from 100 to 300 is too wide, and the minimum picks 100,
  // so its start is shown.
  auto minimal = [](SInt64 lo, SInt64 hi, SInt64 at, SInt64 size) {
    if (lo < at) return lo;
    if (hi <= at + size) return at;
    return std::min(lo, hi - size);
  };
  // Halves towards minus infinity, where plain division would round towards zero: 5 gives 2 and -5
  // gives -3. Negative values come from a cell larger than the view.
  auto halfDown = [](SInt64 v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  switch (mode) {
    case 1:
      tx = left;
      ty = top;
      break;
    case 2:
      // Centres the cell: 40 wide at 200 in a view of 150, it leaves 110 to share, so the view
      // goes to 145.
      tx = left - halfDown(w - (right - left));
      ty = top - halfDown(h - (bottom - top));
      break;
    default:
      tx = minimal(left, right, x, w);
      ty = minimal(top, bottom, y, h);
      break;
  }
  // Passed on as differences from the present position, so an unchanged target ends here.
  if (tx == x && ty == y) return;
  ScrollPanes(SInt32(tx - x), SInt32(ty - y), pane->GetColumn(), pane->GetRow(),
              redraw ? kInvalNow : kInvalNone);
}

// ---- changes ----

void VCellView::AddToSelection(const VCellRange& range, SInt32 column, SInt32 row, bool redraw) {
  if (!redraw || !fSelectionShown) {
    range.AddToList(&fSelection);
    SetCurrentCellQuiet(column, row);
  } else {
    // Kept before the change, since the old cell has to be repainted too.
    const SInt32 oldColumn = fCurrentCellColumn, oldRow = fCurrentCellRow;
    SetCurrentCellQuiet(column, row);
    // Holds what becomes newly selected: the range less what is selected already. Adding columns 2
    // to 5 to a selection of 1 to 3 in one row removes the common 2 to 3 and leaves 4 to 5 to
    // paint.
    VCellRangeList changes;
    AppendCopy(range, &changes);
    if (fSelection.IsEmpty()) {
      AppendCopy(range, &fSelection);
    } else {
      for (auto* node = fSelection.GetFirstNode(); node; node = node->next) {
        const VCellRange* e = SelectionRangeOf(node);
        if (e->Contains(range)) {
          // One selected range already holds the whole addition, so no cell changes state.
          changes.RemoveAll(false);
          break;
        }
        if (range.Contains(*e)) {
          e->SubtractFromList(&changes);
        } else if (!e->IsDisjointFrom(range)) {
          VCellRange common(e->GetFirstColumn(), e->GetFirstRow(), e->GetLastColumn(),
                            e->GetLastRow());
          common.IntersectWith(range);
          common.SubtractFromList(&changes);
        }
      }
      range.AddToList(&fSelection);
    }
    // Comes after the list and the current cell are updated, so the painting finds the new state.
    RedrawSelectionAndCurrentCell(&changes, oldColumn, oldRow);
  }
  ClipSelection();
}

void VCellView::RemoveFromSelection(const VCellRange& range, SInt32 column, SInt32 row,
                                    bool redraw) {
  if (redraw && fSelectionShown) {
    // The overlaps have to be gathered before the subtraction; afterwards the list no longer tells
    // which cells were selected.
    VCellRangeList changes;
    for (auto* node = fSelection.GetFirstNode(); node; node = node->next) {
      const VCellRange* e = SelectionRangeOf(node);
      if (e->IsDisjointFrom(range)) continue;
      auto* common = new VCellRange(e->GetFirstColumn(), e->GetFirstRow(), e->GetLastColumn(),
                                    e->GetLastRow());
      common->IntersectWith(range);
      changes.Add(common);
    }
    range.SubtractFromList(&fSelection);
    const SInt32 oldColumn = fCurrentCellColumn, oldRow = fCurrentCellRow;
    SetCurrentCellQuiet(column, row);
    RedrawSelectionAndCurrentCell(&changes, oldColumn, oldRow);
  } else {
    range.SubtractFromList(&fSelection);
  }
  if (fSelection.GetCount() > 1) {
    // Pieces the subtraction cut apart merge again.
    VCellRangeList scratch;
    // The ranges are moved out first because AddToList changes the list it adds to, which must not
    // be the one being walked.
    MoveRanges(&fSelection, &scratch);
    for (auto* node = scratch.GetFirstNode(); node; node = node->next)
      SelectionRangeOf(node)->AddToList(&fSelection);
    scratch.RemoveAll(false);
  }
  ClipSelection();
}

// Lists the headers whose highlight changes. A header follows open-ended ranges, so a range that
// stops at a finite row changes no column header when added or removed. Mode 0 compares with
// fSelection, so the call has to come before the selection changes.
void VCellView::CollectHeaderChanges(const VCellRange& range, SInt16 mode, VCellRangeList* columns,
                                     VCellRangeList* rows) const {
  columns->RemoveAll(false);
  rows->RemoveAll(false);
  // Stretched from 1 to the end, ranges differ along one axis alone, and subtracting them compares
  // columns with columns.
  auto wholeColumns = [](const VCellRange& r) {
    return VCellRange(r.GetFirstColumn(), 1, r.GetLastColumn(), kLastNumber);
  };
  auto wholeRows = [](const VCellRange& r) {
    return VCellRange(1, r.GetFirstRow(), kLastNumber, r.GetLastRow());
  };
  if (mode == 1 || mode == 2) {
    if (range.GetLastRow() == kLastNumber) AppendCopy(wholeColumns(range), columns);
    if (range.GetLastColumn() == kLastNumber) AppendCopy(wholeRows(range), rows);
    return;
  }
  if (mode != 0) return;
  // Old headers that lose their state, then new ones that gain it.
  auto collect = [&](bool columnAxis, VCellRangeList* out) {
    auto reaches = [&](const VCellRange& r) {
      return columnAxis ? r.GetLastRow() == kLastNumber : r.GetLastColumn() == kLastNumber;
    };
    auto whole = [&](const VCellRange& r) { return columnAxis ? wholeColumns(r) : wholeRows(r); };
    for (auto* node = fSelection.GetFirstNode(); node; node = node->next)
      if (reaches(*SelectionRangeOf(node))) AppendCopy(whole(*SelectionRangeOf(node)), out);
    // A new range that is not open-ended highlights no header on this axis, so the old ones all
    // stay listed as losing theirs.
    if (!reaches(range)) return;
    const VCellRange added = whole(range);
    // What remains are old headers that go out; scratch then finds the new ones that light up.
    // From columns 2 to 4 to columns 3 to 6, the list is 2 and then 5 to 6, and the shared 3 to 4
    // are not repainted.
    added.SubtractFromList(out);
    VCellRangeList scratch;
    AppendCopy(added, &scratch);
    for (auto* node = fSelection.GetFirstNode(); node; node = node->next)
      if (reaches(*SelectionRangeOf(node)))
        whole(*SelectionRangeOf(node)).SubtractFromList(&scratch);
    MoveRanges(&scratch, out);
  };
  collect(true, columns);
  collect(false, rows);
}

void VCellView::SelectRange(const VCellRange& range, SInt16 mode, SInt32 column, SInt32 row,
                            bool redraw) {
  if (mode < 0 || mode > 2) return;
  VCellRangeList headerColumns, headerRows;
  const bool headers = redraw && fHeaderHighlight && (fColumnHeaderShown || fRowHeaderShown);
  if (headers) CollectHeaderChanges(range, mode, &headerColumns, &headerRows);
  if (mode == 1) {
    AddToSelection(range, column, row, redraw);
  } else if (mode == 2) {
    RemoveFromSelection(range, column, row, redraw);
  } else if (redraw && fSelectionShown && !fSelection.IsEmpty()) {
    // Replacing paints the symmetric difference, so cells selected both before and after are not
    // touched.
    VCellRangeList only;
    AppendCopy(range, &only);
    VCellRangeList changes;
    AppendSymmetricDifference(fSelection, only, &changes);
    fSelection.RemoveAll(false);
    MoveRanges(&only, &fSelection);
    const SInt32 oldColumn = fCurrentCellColumn, oldRow = fCurrentCellRow;
    SetCurrentCellQuiet(column, row);
    RedrawSelectionAndCurrentCell(&changes, oldColumn, oldRow);
  } else {
    // With nothing selected, or nothing to paint, replacing amounts to clearing and adding.
    fSelection.RemoveAll(false);
    AddToSelection(range, column, row, redraw);
  }
  // The headers were listed before the change and are painted after it, when fSelection holds the
  // new state.
  if (headers) {
    if (fColumnHeaderShown && !headerColumns.IsEmpty())
      RedrawRangesInStrips(&headerColumns, false, true, false, 0);
    if (fRowHeaderShown && !headerRows.IsEmpty())
      RedrawRangesInStrips(&headerRows, false, false, true, 0);
    headerColumns.RemoveAll(false);
    headerRows.RemoveAll(false);
  }
}

// ranges must be a list other than fSelection, since mode 0 empties fSelection before the walk.
void VCellView::SelectRanges(VCellRangeList* ranges, SInt16 mode, SInt32 column, SInt32 row,
                             bool redraw) {
  // Saved first: AddToSelection below sets the current cell to (0, 0) for each range, and the real
  // one is set once after the loop.
  const SInt32 oldColumn = fCurrentCellColumn, oldRow = fCurrentCellRow;
  VCellRangeList before;
  if (redraw) AppendCopies(fSelection, &before);
  if (mode == 0) {
    fSelection.RemoveAll(false);
    mode = 1;
  }
  for (auto* node = ranges->GetFirstNode(); node; node = node->next) {
    if (mode == 2)
      RemoveFromSelection(*SelectionRangeOf(node), 0, 0, false);
    else
      AddToSelection(*SelectionRangeOf(node), 0, 0, false);
  }
  SetCurrentCellQuiet(column, row);
  if (redraw) {
    // One comparison of before and after replaces a repaint per range, so a cell touched by
    // several ranges is listed by its net change.
    VCellRangeList changes;
    AppendSymmetricDifference(before, fSelection, &changes);
    RedrawSelectionChanges(&changes, oldColumn, oldRow, fCurrentCellColumn, fCurrentCellRow);
    changes.RemoveAll(false);
    before.RemoveAll(false);
  }
}

void VCellView::SetSelectionShown(bool shown) {
  if (shown == fSelectionShown) return;
  if (shown) {
    // RedrawSelectionChanges returns at once while the flag is false, so it is set before painting
    // when showing and cleared after painting when hiding. The current cell is passed as the new
    // cell in the first case and as the old one in the second.
    fSelectionShown = true;
    RedrawSelectionChanges(&fSelection, 0, 0, fCurrentCellColumn, fCurrentCellRow);
  } else {
    RedrawSelectionChanges(&fSelection, fCurrentCellColumn, fCurrentCellRow, 0, 0);
    fSelectionShown = false;
  }
}

// ---- painting ----
//
// A pane view's painter has its origin at the view's content (0, 0).

void VCellView::GetSelectionRegion(VCellScrolledView* view, VCellRangeList* list, VRegion* region) {
  region->SetEmpty();
  VCellRange visible;
  GetVisibleRange(view, &visible);
  const SInt64 x = view->GetScrollH(), y = view->GetScrollV();
  for (auto* node = list->GetFirstNode(); node; node = node->next) {
    const VCellRange* r = SelectionRangeOf(node);
    if (r->IsEmpty() || r->IsDisjointFrom(visible)) continue;
    // An open end is replaced by the last visible column, and a finite one is held to the laid-out
    // columns, so no position is asked for far beyond the layout.
    const SInt32 lastColumn = r->GetLastColumn() == kLastNumber
                                  ? visible.GetLastColumn()
                                  : std::min(r->GetLastColumn(), fLaidOutColumnCount);
    const SInt32 lastRow = r->GetLastRow() == kLastNumber
                               ? visible.GetLastRow()
                               : std::min(r->GetLastRow(), fLaidOutRowCount);
    SInt64 left = SInt64(GetColumnPosition(r->GetFirstColumn(), true)) - x;
    SInt64 top = SInt64(GetRowPosition(r->GetFirstRow(), true)) - y;
    SInt64 right = SInt64(GetColumnEnd(lastColumn, true)) - x;
    SInt64 bottom = SInt64(GetRowEnd(lastRow, true)) - y;
    // Limits the rectangle to the view. For columns 2 to 20 of 40 in a view of 150 scrolled by
    // 100, left goes from -60 to 0 and the width from 700 to 150; adding the scroll back gives a
    // rectangle from 100 to 250.
    left = std::max<SInt64>(left, 0);
    top = std::max<SInt64>(top, 0);
    const SInt64 width = std::min<SInt64>(right - left, view->GetWidth());
    const SInt64 height = std::min<SInt64>(bottom - top, view->GetHeight());
    if (width <= 0 || height <= 0) continue;
    // Back in the view's content coordinates.
    region->UnionRect(SInt32(left + x), SInt32(top + y), SInt32(width), SInt32(height));
  }
}

void VCellView::GetCurrentCellRect(VCellScrolledView* view, SInt32 column, SInt32 row, VRect* rect,
                                   bool zoomed) {
  // The rectangle stays empty if the selection is not shown, there is no cell, or the cell is out
  // of view.
  rect->SetEmpty();
  if (!fSelectionShown || column == 0 || row == 0) return;
  VCellRange visible;
  GetVisibleRange(view, &visible);
  if (InRange(visible, column, row)) GetCellRect(column, row, rect, zoomed);
}

void VCellView::RedrawSelectionAndCurrentCell(VCellRangeList* changes, SInt32 oldColumn,
                                              SInt32 oldRow) {
  // A move matters just when the frame is shown; otherwise zeros go down, which mean no cell to
  // repaint. The caller's list is emptied at the end, whether or not it was painted.
  const bool moved =
      fCurrentCellFrameShown && (oldColumn != fCurrentCellColumn || oldRow != fCurrentCellRow);
  if (moved || !changes->IsEmpty())
    RedrawSelectionChanges(changes, moved ? oldColumn : 0, moved ? oldRow : 0,
                           moved ? fCurrentCellColumn : 0, moved ? fCurrentCellRow : 0);
  changes->RemoveAll(false);
}

void VCellView::RedrawSelectionChanges(VCellRangeList* list, SInt32 oldColumn, SInt32 oldRow,
                                       SInt32 newColumn, SInt32 newRow) {
  if (!fSelectionShown) return;
  // Finds out whether the view can be painted at all and gives the painter back at once; the
  // bodies take their own below.
  VPainter* probe = GetPainter();
  if (!probe) return;
  ReleasePainter();
  if (oldColumn == newColumn && oldRow == newRow) oldColumn = oldRow = newColumn = newRow = 0;
  const bool oldValid = oldColumn > 0 && oldRow > 0;
  const bool newValid = newColumn > 0 && newRow > 0;
  VCellRangeList cells;
  VCellRangeList* ranges = list;
  if (fSelectionStyle == 2 && (oldValid || newValid)) {
    // Style 2 repaints the two cells along with the ranges. They go into a copy because list can
    // be fSelection itself, as in SetSelectionShown, and must not gain ranges here.
    AppendCopies(*list, &cells);
    if (oldValid) cells.Add(new VCellRange(oldColumn, oldRow, oldColumn, oldRow));
    if (newValid) cells.Add(new VCellRange(newColumn, newRow, newColumn, newRow));
    ranges = &cells;
  }
  const bool outline = fCurrentCellFrameShown && fSelectionStyle == 1;
  for (SInt32 i = 1; i <= CountPanes(); ++i) {
    VSplittedPane* pane = GetPaneAt(i);
    VCellScrolledView* body = GetBodyView(pane);
    if (!body) continue;
    VPainter* painter = body->GetPainter();
    if (!painter) continue;
    VRegion shown;
    body->GetVisibleRegion(shown);
    painter->SaveClip(false);
    painter->ClipToRegion(&shown, false);
    VCellRange visible;
    GetVisibleRange(body, &visible);
    const bool current = IsPaneCurrent(pane);
    VRect rect;
    // The outline belongs to the current pane, while the selection is painted in all panes with a
    // body. The old outline is handled before the selection and the new one after it, so the new
    // one is drawn over the finished cells.
    if (current && outline && oldValid && InRange(visible, oldColumn, oldRow)) {
      GetCellRect(oldColumn, oldRow, &rect, true);
      DrawCurrentCell(painter, oldColumn, oldRow, rect);
    }
    if (!ranges->IsEmpty()) {
      VRegion region;
      GetSelectionRegion(body, ranges, &region);
      if (!region.IsEmpty()) DrawSelection(body, ranges, painter, &region);
    }
    if (current && outline && newValid && InRange(visible, newColumn, newRow)) {
      GetCellRect(newColumn, newRow, &rect, true);
      DrawCurrentCell(painter, newColumn, newRow, rect);
    }
    painter->RestoreClip();
    body->ReleasePainter();
  }
  cells.RemoveAll(false);
}

void VCellView::RedrawRangesInStrips(VCellRangeList* list, bool body, bool columnHeader,
                                     bool rowHeader, SInt16 scope) {
  for (SInt32 i = 1; i <= CountPanes(); ++i) {
    VSplittedPane* pane = GetPaneAt(i);
    const bool current = IsPaneCurrent(pane);
    // Scope 1 keeps to the current pane, 2 to the others, and 0 takes them all.
    if ((scope == 1 && !current) || (scope == 2 && current)) continue;
    // Views not asked for, or absent from the pane, are null and skipped below. The others each
    // get their own painter and clip, both given back before the next view.
    VCellScrolledView* views[3] = {
        body ? GetBodyView(pane) : nullptr,
        columnHeader ? dynamic_cast<VCellScrolledView*>(pane->GetTopFrame()) : nullptr,
        rowHeader ? dynamic_cast<VCellScrolledView*>(pane->GetLeftFrame()) : nullptr};
    for (VCellScrolledView* view : views) {
      if (!view) continue;
      VPainter* painter = view->GetPainter();
      if (!painter) continue;
      VRegion shown;
      view->GetVisibleRegion(shown);
      painter->SaveClip(false);
      painter->ClipToRegion(&shown, false);
      view->RedrawRanges(painter, list, nullptr);
      painter->RestoreClip();
      view->ReleasePainter();
    }
  }
}
