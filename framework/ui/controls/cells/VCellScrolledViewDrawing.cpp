// A pane view's drawing: the walk over the visible columns and rows, pass by
// pass, through the cell view's hooks of the view's kind.
#include <algorithm>

#include "framework/system/VRegion.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

// Each pass paints background, cells and foreground in that order, so a later pass lies over the
// whole of an earlier one. Cells come only in the passes from fFirstCellPass to fLastCellPass,
// while the background and foreground hooks run in every pass, even for an empty sheet.
void VCellScrolledView::WalkCells(VPainter* painter, VRegion* region, SInt32 firstColumn,
                                  SInt32 lastColumn, SInt32 firstRow, SInt32 lastRow,
                                  bool fullDrawing, const VRect& area) {
  VCellView* cells = fCells;
  const SInt16 passes = cells->fPassCount;
  const double zoom = cells->fZoom;
  const bool currentPane = cells->IsPaneCurrent(dynamic_cast<VSplittedPane*>(GetParent()));
  // Numbers start at 1 and 0 stands for none: a sheet without columns arrives as first 1, last 0,
  // and gets its background and foreground alone.
  const bool anything =
      firstColumn > 0 && lastColumn >= firstColumn && firstRow > 0 && lastRow >= firstRow;
  for (SInt16 pass = 1; pass <= passes; ++pass) {
    const SInt32 l = area.GetLeft(), t = area.GetTop(), w = area.GetWidth(), h = area.GetHeight();
    switch (fKind) {
      case kBody: cells->DrawBodyBackground(painter, region, this, l, t, w, h, pass, true); break;
      case kColumnHeader:
        cells->DrawColumnHeaderBackground(painter, region, this, l, t, w, h, pass, true);
        break;
      case kRowHeader:
        cells->DrawRowHeaderBackground(painter, region, this, l, t, w, h, pass, true);
        break;
      case kFooter:
        cells->DrawFooterBackground(painter, region, this, l, t, w, h, pass, true);
        break;
    }
    if (anything && pass >= cells->fFirstCellPass && pass <= cells->fLastCellPass) {
      SInt32 last = lastRow;
      // Rows past the sheet are added until they cover the body of pane (1, 1), whichever view is
      // drawing. With 5 rows of 20 and a body 300 high, extra is (300 - 100) / 20 = 10 and the
      // walk goes to row 5 + 10 + 1 = 16; the one more covers a part row at the bottom.
      if (fullDrawing && cells->fFillWithEmptyRows && (fKind == kBody || fKind == kRowHeader) &&
          cells->fDefaultHeight > 0) {
        if (VCellScrolledView* first = VCellView::GetBodyView(cells->FindPane(1, 1))) {
          const SInt64 d = cells->fDefaultHeight;
          const SInt64 extra = (SInt64(first->GetHeight()) - SInt64(last) * d) / d;
          if (extra >= 0) last = SInt32(std::min<SInt64>(last + extra + 1, VCellView::kLastNumber));
        }
      }
      // The walk starts at the zoomed sheet position of its first column and row and adds up sizes
      // in 64 bits; a strip stays at 0 on the axis it spans.
      const SInt64 startX = fKind == kRowHeader ? 0 : cells->GetColumnPosition(firstColumn, true);
      const SInt64 startY =
          (fKind == kColumnHeader || fKind == kFooter) ? 0 : cells->GetRowPosition(firstRow, true);
      auto columnWidth = [&](SInt32 c, SInt64 x) -> SInt64 {
        if (fKind == kRowHeader) return GetWidth();
        SInt64 width = cells->GetColumnWidth(c, true);
        // The last column walked reaches at least to the view's right edge: scrolled to 0 in a
        // view 400 wide, a column of 60 starting at 240 is drawn 160 wide. One that already
        // crosses the edge keeps its width, and a hidden one stays at 0.
        if (fullDrawing && cells->fLastColumnFills && c == lastColumn && width > 0)
          width = std::max<SInt64>(width, SInt64(GetScrollH()) + GetWidth() - x);
        return width;
      };
      auto rowHeight = [&](SInt32 r) -> SInt64 {
        if (fKind == kColumnHeader || fKind == kFooter) return GetHeight();
        // Rows past the count exist only in the drawing and take the zoomed default height, with
        // the fraction dropped.
        if (r > cells->fRowCount && cells->fFillWithEmptyRows)
          return SInt64(zoom * cells->fDefaultHeight);
        return cells->GetRowHeight(r, true);
      };
      auto drawCell = [&](SInt32 c, SInt32 r, SInt64 x, SInt64 y, SInt64 w2, SInt64 h2) {
        const VRect rect{SInt32(x), SInt32(y), SInt32(w2), SInt32(h2)};
        // A region decides by overlap; without one the painter's visible area does, so the painter
        // must not be null. The caller still advances past a skipped cell, so its neighbours keep
        // their places.
        if (region ? !region->Overlaps(rect) : !painter->IsRectVisible(rect)) return;
        switch (fKind) {
          case kBody:
            cells->DrawBodyCell(painter, region, this, c, r, rect.GetLeft(), rect.GetTop(),
                                rect.GetWidth(), rect.GetHeight(), currentPane, pass, true);
            break;
          case kColumnHeader:
            cells->DrawColumnHeaderCell(painter, region, this, c, rect.GetLeft(), rect.GetTop(),
                                        rect.GetWidth(), rect.GetHeight(), pass, true);
            break;
          case kRowHeader:
            cells->DrawRowHeaderCell(painter, region, this, r, rect.GetLeft(), rect.GetTop(),
                                     rect.GetWidth(), rect.GetHeight(), pass, true);
            break;
          case kFooter:
            cells->DrawFooterCell(painter, region, this, c, rect.GetLeft(), rect.GetTop(),
                                  rect.GetWidth(), rect.GetHeight(), pass, true);
            break;
        }
      };
      // Order 0 goes row by row, any other value column by column. It matters where cells paint
      // beyond their rectangles, as the one drawn later ends on top.
      if (cells->fDrawOrder == 0) {
        SInt64 y = startY;
        for (SInt32 r = firstRow; r <= last; ++r) {
          const SInt64 h2 = rowHeight(r);
          // A row of height 0 is skipped before y moves, so it takes no room and its cells reach
          // no hook.
          if (h2 <= 0) continue;
          SInt64 x = startX;
          for (SInt32 c = firstColumn; c <= lastColumn; ++c) {
            const SInt64 w2 = columnWidth(c, x);
            if (w2 <= 0) continue;
            drawCell(c, r, x, y, w2, h2);
            x += w2;
          }
          y += h2;
        }
      } else {
        SInt64 x = startX;
        for (SInt32 c = firstColumn; c <= lastColumn; ++c) {
          const SInt64 w2 = columnWidth(c, x);
          if (w2 <= 0) continue;
          SInt64 y = startY;
          for (SInt32 r = firstRow; r <= last; ++r) {
            const SInt64 h2 = rowHeight(r);
            if (h2 <= 0) continue;
            drawCell(c, r, x, y, w2, h2);
            y += h2;
          }
          x += w2;
        }
      }
    }
    switch (fKind) {
      case kBody: cells->DrawBodyForeground(painter, region, this, l, t, w, h, pass, true); break;
      case kColumnHeader:
        cells->DrawColumnHeaderForeground(painter, region, this, l, t, w, h, pass, true);
        break;
      case kRowHeader:
        cells->DrawRowHeaderForeground(painter, region, this, l, t, w, h, pass, true);
        break;
      case kFooter:
        cells->DrawFooterForeground(painter, region, this, l, t, w, h, pass, true);
        break;
    }
  }
}

void VCellScrolledView::Draw(VPainter* painter) {
  if (painter && fCells) DrawCells(painter, nullptr);
}

void VCellScrolledView::DrawCells(VPainter* painter, VRegion* region) {
  VCellView* cells = fCells;
  RaiseDrawingStamp();
  const SInt32 x = GetScrollH(), y = GetScrollV();
  // Adds in 64 bits and holds the sum at the last number, since a far scroll position plus the
  // view's size could overflow 32 bits.
  const auto end = [](SInt32 at, SInt32 size) {
    return SInt32(std::min<SInt64>(SInt64(at) + size, VCellView::kLastNumber));
  };
  SInt32 firstRow = 1, lastRow = 1;
  if (fKind != kColumnHeader && fKind != kFooter) {
    firstRow = std::max<SInt32>(cells->GetRowAt(y, true), 1);
    lastRow = cells->GetRowAt(end(y, GetHeight()), true);
    if (lastRow == 0)
      lastRow = cells->fFillWithEmptyRows ? cells->fRowCount : cells->fLaidOutRowCount;
    // A sheet with no rows still needs one row to walk before WalkCells can add the empty rows:
    // the last row becomes 1 here instead of 0.
    if (lastRow == 0 && cells->fFillWithEmptyRows) lastRow = firstRow;
  }
  SInt32 firstColumn = 1, lastColumn = 1;
  if (fKind != kRowHeader) {
    firstColumn = std::max<SInt32>(cells->GetColumnAt(x, true), 1);
    lastColumn = cells->GetColumnAt(end(x, GetWidth()), true);
    if (lastColumn == 0) lastColumn = cells->fLaidOutColumnCount;
  }
  WalkCells(painter, region, firstColumn, lastColumn, firstRow, lastRow, true,
            VRect(x, y, GetWidth(), GetHeight()));
}

void VCellScrolledView::RedrawRanges(VPainter* painter, VCellRangeList* ranges, VRegion* region) {
  VCellView* cells = fCells;
  VCellRange visible;
  cells->GetVisibleRange(this, &visible);
  // A strip has a single row or column of its own, so that axis is set to 1 on both sides of the
  // intersection: columns 2 to 3, rows 40 to 50 still meet the column header, as columns 2 to 3,
  // row 1.
  if (fKind == kColumnHeader || fKind == kFooter) {
    visible.SetFirstRow(1);
    visible.SetLastRow(1);
  }
  if (fKind == kRowHeader) {
    visible.SetFirstColumn(1);
    visible.SetLastColumn(1);
  }
  for (auto* node = ranges->GetFirstNode(); node; node = node->next) {
    VCellRange shown(*static_cast<VCellRange*>(node->element));
    if (fKind == kColumnHeader || fKind == kFooter) {
      shown.SetFirstRow(1);
      shown.SetLastRow(1);
    }
    if (fKind == kRowHeader) {
      shown.SetFirstColumn(1);
      shown.SetLastColumn(1);
    }
    shown.IntersectWith(visible);
    if (shown.IsEmpty()) continue;
    RaiseDrawingStamp();
    VCellRangeList one;
    one.Add(new VCellRange(shown.GetFirstColumn(), shown.GetFirstRow(), shown.GetLastColumn(),
                           shown.GetLastRow()));
    VRegion area;
    cells->GetSelectionRegion(this, &one, &area);
    one.RemoveAll(false);
    if (area.IsEmpty()) continue;
    // A strip's cells span it across: the region of its row 1 (column 1)
    // takes the strip's own height (width).
    if (fKind == kColumnHeader || fKind == kFooter)
      area.SetRect(area.GetLeft(), GetScrollV(), area.GetWidth(), GetHeight());
    else if (fKind == kRowHeader)
      area.SetRect(GetScrollH(), area.GetTop(), GetWidth(), area.GetHeight());
    // Both skips above come before the clip is saved, so each save has its restore.
    painter->SaveClip(false);
    painter->ClipToRegionAtOrigin(area, true);
    const VRect bounds(area.GetLeft(), area.GetTop(), area.GetWidth(), area.GetHeight());
    // Not a full drawing: the last column of a range may lie in mid sheet, where stretching it to
    // the view's edge would cover its neighbours.
    WalkCells(painter, region, shown.GetFirstColumn(), shown.GetLastColumn(), shown.GetFirstRow(),
              shown.GetLastRow(), false, bounds);
    painter->RestoreClip();
  }
}
