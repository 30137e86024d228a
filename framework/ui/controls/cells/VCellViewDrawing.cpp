// VCellView's base drawing hooks (a plain grid with lettered and numbered
// headers), the selection's painting and the header cursors.
#include <cstdio>

#include "framework/core/VString.h"
#include "framework/system/VRegion.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

namespace {

// Paints a pane in layers that rely on being called in order. The background hook sets up the pen,
// the cell hook erases and rules one cell with it, and the foreground hook inverts the selection
// and the current cell's frame over the finished cells; erasing a cell after that would wipe out
// its highlight. The header hooks turn a column or row number into a short title and share one
// boxed drawing helper. The cursor functions paint nothing: they map a point in a header to a
// resize cursor, or to 0 for none.
constexpr SInt32 kHeaderBox = 44;
constexpr SInt32 kFooterBox = 4;
constexpr SInt32 kHeaderSelectedState = 156;
constexpr SInt32 kGreyPattern = 3;
constexpr SInt32 kSolidPattern = 6;
constexpr SInt32 kGridColor = 10;

void DrawTitledBox(VPainter* painter, SInt32 box, SInt32 state, const char* title, SInt32 left,
                   SInt32 top, SInt32 width, SInt32 height) {
  VStr<16> text;
  text.FromCString(title, kCharSetMacRoman);
  painter->DrawBox(box, state, left, top, width, height, &text, 0);
}

}  // namespace

// There is no zero digit, so 1 is taken off before each remainder and division. For 28, 27 % 26
// gives B and 27 / 26 leaves 1, which gives A: "AB". A column of 0 or less gives an empty title.
void VCellView::GetColumnTitle(SInt32 column, char* out, SInt32 size) {
  // Bijective base 26, digits from the right.
  char reversed[8];
  SInt32 count = 0;
  for (SInt64 n = column; n > 0 && count < 8; n = (n - 1) / 26)
    reversed[count++] = char('A' + (n - 1) % 26);
  SInt32 i = 0;
  // A short buffer keeps the leading letters and still gets its terminator; a size of 0 writes
  // nothing.
  for (; i < count && i < size - 1; ++i) out[i] = reversed[count - 1 - i];
  if (size > 0) out[i] = 0;
}

void VCellView::DrawBodyBackground(VPainter* painter, VRegion*, VCellScrolledView*, SInt32, SInt32,
                                   SInt32, SInt32, SInt16, bool) {
  painter->SetBackColor(0);
  painter->SetLinePattern(kGreyPattern);
  painter->SetLineColor(kGridColor);
  painter->SetLineWidth(1);
}

void VCellView::DrawBodyForeground(VPainter* painter, VRegion*, VCellScrolledView* pane, SInt32,
                                   SInt32, SInt32, SInt32, SInt16 pass, bool) {
  // Set before the early return, so the grid's pattern from the background hook is replaced on
  // each pass, selection or not.
  painter->SetLinePattern(kSolidPattern);
  // Inverting twice cancels out, so with several passes the selection is painted in the last one
  // only.
  if (!fSelectionShown || fSelection.IsEmpty() || pass != fPassCount || fSelectionStyle == 2)
    return;
  VRegion region;
  GetSelectionRegion(pane, &fSelection, &region);
  if (!region.IsEmpty()) DrawSelection(pane, &fSelection, painter, &region);
  // Null when the parent is of another type; IsPaneCurrent receives it as it is.
  auto* owner = dynamic_cast<VSplittedPane*>(pane->GetParent());
  if (IsPaneCurrent(owner) && fCurrentCellFrameShown && fCurrentCellColumn > 0 &&
      fCurrentCellRow > 0) {
    VRect rect;
    GetCurrentCellRect(pane, fCurrentCellColumn, fCurrentCellRow, &rect, true);
    if (!rect.IsEmpty()) DrawCurrentCell(painter, fCurrentCellColumn, fCurrentCellRow, rect);
  }
}

void VCellView::DrawBodyCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32, SInt32,
                             SInt32 left, SInt32 top, SInt32 width, SInt32 height, bool, SInt16,
                             bool) {
  painter->EraseRectCoords(left, top, width, height);
  // The lines run inside the cell along its bottom and right edges: a cell of 80x20 at 0,0 is
  // ruled at y 19 and x 79, so neighbours don't rule the same pixels.
  painter->DrawTwoLines(left, top + height - 1, left + width - 1, top + height - 1,
                        left + width - 1, top);
}

void VCellView::DrawColumnHeaderCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32 column,
                                     SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt16,
                                     bool) {
  // Room for seven letters and the terminator, which the largest SInt32 column needs in full.
  char title[8];
  GetColumnTitle(column, title, sizeof title);
  const SInt32 state = fHeaderHighlight && IsColumnSelected(column) ? kHeaderSelectedState : 0;
  DrawTitledBox(painter, kHeaderBox, state, title, left, top, width, height);
}

void VCellView::DrawFooterCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32, SInt32 left,
                               SInt32 top, SInt32 width, SInt32 height, SInt16, bool) {
  painter->DrawBox(kFooterBox, 0, left, top, width, height, nullptr, 0);
}

void VCellView::DrawRowHeaderCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32 row,
                                  SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt16,
                                  bool) {
  char title[16];
  std::snprintf(title, sizeof title, "%d", int(row));
  const SInt32 state = fHeaderHighlight && IsRowSelected(row) ? kHeaderSelectedState : 0;
  DrawTitledBox(painter, kHeaderBox, state, title, left, top, width, height);
}

// Style 2 repaints the ranges' cells instead of inverting them. The foreground hook returns early
// for that style, so the branch serves other callers.
void VCellView::DrawSelection(VCellScrolledView* view, VCellRangeList* ranges, VPainter* painter,
                              VRegion* region) {
  if (fSelectionStyle == 1)
    painter->HiliteRegion(*region);
  else if (fSelectionStyle == 2)
    view->RedrawRanges(painter, ranges, region);
}

void VCellView::DrawCurrentCell(VPainter* painter, SInt32, SInt32, const VRect& rect) {
  // An inverted frame: drawn twice it is gone.
  const SInt32 inset = fSelectionStyle == 2 ? 1 : 2;
  VRegion frame(rect);
  VRect inner(rect);
  inner.Inset(inset, inset);
  // When the inset leaves nothing inside, the frame stays the whole rectangle and the entire cell
  // is inverted.
  if (!inner.IsEmpty()) frame.Subtract(inner);
  painter->HiliteRegion(frame);
}

// ---- cursors ----

SInt32 VCellView::GetColumnHeaderCursor(VCellScrolledView*, const VPoint& point) {
  if (!fColumnsResizable) return 0;
  const SInt32 x = point.GetX();
  const SInt32 n = GetColumnAt(x, true);
  if (n == 0) return 0;
  // The left edge belongs to the column before, so column 1 has none to resize. This comes before
  // the test for a filling last column, whose left edge must still work.
  if (n > 1 && SInt64(x) - GetColumnPosition(n, true) <= 3) return kColumnResizeCursor;
  if (fLastColumnFills && n == fLaidOutColumnCount) return 0;
  // With column 1 from 0 to 80, x 77 is 3 away and counts, 76 does not. The last column's right
  // edge is fixed while the columns are fitted.
  if (SInt64(GetColumnPosition(n, true)) + GetColumnWidth(n, true) - x <= 3 &&
      (n < fColumnCount || fFitColumns == 0))
    return kColumnResizeCursor;
  return 0;
}

SInt32 VCellView::GetRowHeaderCursor(VCellScrolledView*, const VPoint& point) {
  if (!fRowsResizable) return 0;
  const SInt32 y = point.GetY();
  const SInt32 n = GetRowAt(y, true);
  if (n == 0) return 0;
  if (n > 1 && SInt64(y) - GetRowPosition(n, true) <= 3) return kRowResizeCursor;
  // As for columns, the last row's bottom edge counts only when rows are not fitted.
  if (SInt64(GetRowPosition(n, true)) + GetRowHeight(n, true) - y <= 3 &&
      (n < fRowCount || fFitRows == 0))
    return kRowResizeCursor;
  return 0;
}
