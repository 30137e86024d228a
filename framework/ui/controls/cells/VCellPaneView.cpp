// The pane view's own part: line steps and snapped scroll deltas, the
// horizontal range of a first scrolled column, the fit options on a resize,
// drawing stamps, and copies that clone the frames placed in cells.
#include <algorithm>

#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"

// One counter serves all pane views and runs downward, 1024, then 1023, so two views do not start
// with the same stamp.
SInt32 VCellScrolledView::TakeDrawingStamp() {
  static SInt32 next = 1024;
  return next--;
}

// The loop ends only because deleting a child also takes it off this view's list.
VCellScrolledView::~VCellScrolledView() {
  // Here RemoveChild is still this class's, so each frame leaves its cell.
  while (VFrame* child = GetLastChild()) delete child;
}

void VCellScrolledView::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  // The old size has to be read before the base call changes it, since fitting works on the
  // difference: 400 to 500 wide spreads 100 over the columns.
  const SInt32 oldWidth = fWidth, oldHeight = fHeight;
  VScrolledView::ResizeTo(width, height, redraw);
  if (!fCells) return;
  if (fWidth != oldWidth) {
    if (fCells->GetFitColumns() != 0 && fCells->GetColumnCount() >= 1)
      fCells->FitColumnsToPane(fWidth - oldWidth, redraw);
    else if (fCells->IsSnappingHorizontally())
      fCells->UpdateColumnLayout(redraw);
  }
  if (fHeight != oldHeight) {
    if (fCells->GetFitRows() != 0 && fCells->GetRowCount() >= 1)
      fCells->FitRowsToPane(fHeight - oldHeight, redraw);
    else if (fCells->IsSnappingVertically())
      fCells->UpdateRowLayout(redraw);
  }
}

VFrame* VCellScrolledView::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VCellScrolledView(newParent, fCells, fKind);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

// The cell view and kind are not copied here; Clone passes them to the constructor.
void VCellScrolledView::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  const auto* from = dynamic_cast<const VCellScrolledView*>(&source);
  if (!from) {
    VScrolledView::CopyFrom(newParent, source, options);
    return;
  }
  fFirstScrolledColumn = from->fFirstScrolledColumn;
  // The scrolled view's copy would clone the children without their cells:
  // they are set aside while it runs and cloned below instead.
  auto* original = const_cast<VCellScrolledView*>(from);
  VChainListPtrOf<VObject*> aside;
  aside.TakeElements(original->fChildren);
  // Gives the source its children back even if the base copy throws. On the normal path the
  // explicit call below has already emptied the list, so the destructor moves nothing.
  struct PutBack {
    VChainListPtrOf<VObject*>& to;
    VChainListPtrOf<VObject*>& from;
    ~PutBack() { to.TakeElements(from); }
  } putBack{original->fChildren, aside};
  VScrolledView::CopyFrom(newParent, source, options);
  putBack.to.TakeElements(aside);
  for (VFrame* child = original->GetFirstChild(); child; child = original->GetNextChild(child)) {
    VFrame* clone = child->Clone(this, options);
    SInt32 column, row;
    // A child in no cell is still cloned, but stays loose in the new view.
    if (clone && fCells && fCells->FindBodyCellOfFrame(child, &column, &row))
      fCells->PlaceFrameInCell(this, column, row, clone, false);
  }
}

void VCellScrolledView::RemoveChild(VFrame* child) {
  VScrolledView::RemoveChild(child);
  if (fCells && child) fCells->RemoveFrame(child);
}

SInt32 VCellScrolledView::GetVerticalLineStep(bool upward) {
  if (!fCells || !fCells->IsSnappingVertically()) return 20;
  // Going up looks at the pixel before the edge, so the step is the row about to appear. At the
  // sheet's start no row is found and row 0 supplies the default height.
  const SInt32 row = fCells->GetRowAt(fScrollV - (upward ? 1 : 0), false);
  return row > 0 ? fCells->GetRowHeight(row, false) : fCells->GetRowHeight(0, false);
}

SInt32 VCellScrolledView::GetHorizontalLineStep(bool leftward) {
  if (!fCells || !fCells->IsSnappingHorizontally()) return 20;
  const SInt32 column = fCells->GetColumnAt(fScrollH - (leftward ? 1 : 0), false);
  return column > 0 ? fCells->GetColumnWidth(column, false) : fCells->GetColumnWidth(0, false);
}

SInt32 VCellScrolledView::AdjustScrollDeltaV(SInt32 delta, SInt32) {
  return fCells ? fCells->SnapVerticalScroll(this, delta) : delta;
}

// The delta is rounded to whole columns, not the resulting position to an edge: at 50 inside a
// column 100 wide, 1 becomes 100.
SInt32 VCellScrolledView::AdjustScrollDeltaH(SInt32 delta, SInt32) {
  return fCells ? fCells->SnapHorizontalScroll(this, delta) : delta;
}

void VCellScrolledView::ScrollContentBy(VPainter* painter, SInt32 dh, SInt32 dv) {
  if (dh == 0 && dv == 0) return;
  // Drawing what came into view raises the drawing stamp.
  ShiftScrollPosition(dh, dv);
  MoveDrawnContent(painter, dh, dv);
}

// Besides reporting, this corrects the stored scroll position. With scrolled column 3 at 200,
// content 1000 and width 300, the end is 798 and the maximum 498; a position of 700 drops to 498
// and is reported as 298.
void VCellScrolledView::GetHorizontalScrollInfo(SInt32* value, SInt32* max, SInt32* page) {
  if (fFirstScrolledColumn <= 1 || !fCells) {
    VScrolledView::GetHorizontalScrollInfo(value, max, page);
    return;
  }
  const SInt32 start = fCells->GetColumnPosition(fFirstScrolledColumn, false);
  SInt32 position = fScrollH;
  if (fWidthFollowsView) {
    SetContentSize(fWidth, fContentHeight, false, 0);
    position = 0;
  }
  const SInt64 end = SInt64(fContentWidth) - (SInt64(start) + 2);
  if (position > end - fWidth) position = SInt32(std::max<SInt64>(end - fWidth, 0));
  // This comes after the upper limit, so the column's edge wins when the content is too short for
  // both.
  if (position < start) position = start;
  SetScrollH(position, false, 0);
  *value = position - start;
  *max = SInt32(std::max<SInt64>(end - fWidth, 0));
  *page = fWidth;
}
