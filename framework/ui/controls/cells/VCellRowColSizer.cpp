/*
 * Lets the user drag a line marking the new size of a column or row, and turns a click near a
 * column edge into a new width. TrackColumnResize finds the edge, runs a VCellRowColSizer and
 * computes the width from the global click and drop positions plus the distance scrolled. The
 * sizer holds the line and its limits in view coordinates, so its limits must move whenever the
 * view scrolls.
 */
#include "framework/ui/controls/cells/VCellRowColSizer.h"

#include <algorithm>
#include <cmath>

#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

namespace {

constexpr SInt16 kSizerCopyMode = 0;
constexpr SInt16 kSizerInvertMode = 2;
constexpr SInt32 kSizerLineColor = 10;
constexpr SInt32 kSizerGreyPattern = 3;
constexpr SInt32 kSizerSolidPattern = 6;
constexpr double kSizerLineWidth = 3;
// A click this close to a column's right edge takes the edge.
constexpr SInt64 kResizeZone = 3;

}  // namespace

VCellRowColSizer::VCellRowColSizer(VCellView* view, VSplittedPane* pane, VClic* click,
                                   SInt32 currentSize, SInt32 minimumSize, SInt32 maximumSize,
                                   bool isRow)
    : VDragger(view, click), fIsRow(isRow) {
  if (pane) SetAutoScrollView(pane->GetScrolledView(), isRow, !isRow);
  fStart = click ? (isRow ? click->GetY() : click->GetX()) : 0;
  // The offset from a size to a line position. A click at 105 on a column 60 wide gives 45, so
  // sizes 20 to 200 allow positions 65 to 245.
  const SInt32 d = fStart - currentSize;
  fLowest = minimumSize + d;
  fHighest = maximumSize + d;
  fCurrent = fRaw = fStart;
}

void VCellRowColSizer::BeginFeedback(VPainter* painter, DragDropInfo*) {
  if (!painter) return;
  painter->SetDrawingMode(kSizerInvertMode);
  painter->SetLineColor(kSizerLineColor);
  painter->SetLinePattern(kSizerGreyPattern);
  painter->SetLineWidth(kSizerLineWidth);
}

void VCellRowColSizer::DrawFeedback(VPainter* painter, bool) {
  if (!painter || !fSource) return;
  if (fIsRow)
    painter->DrawLine(0, fCurrent, fSource->GetWidth(), fCurrent);
  else
    painter->DrawLine(fCurrent, 0, fCurrent, fSource->GetHeight());
}

void VCellRowColSizer::MoveFeedback(VPainter* painter, VFrame*, VFrame*, SInt32 dh, SInt32 dv,
                                    DragDropInfo*) {
  const SInt32 delta = fIsRow ? dv : dh;
  // fRaw follows the pointer even beyond the limits. With the lowest position 65 and fRaw at 50,
  // moving back by 10 gives 60 and the line stays at 65 until the pointer has really returned.
  fRaw += delta;
  if ((fCurrent <= fLowest && delta < 0) || (fCurrent >= fHighest && delta > 0)) return;
  // std::clamp needs ordered bounds; if the highest lies below the lowest, the line is pinned to
  // the lowest.
  const SInt32 position = std::clamp(fRaw, fLowest, std::max(fLowest, fHighest));
  if (position == fCurrent) return;
  // Drawing the old line a second time in the invert mode set by BeginFeedback erases it, so
  // fCurrent may change only between the two calls.
  DrawFeedback(painter, true);
  fCurrent = position;
  DrawFeedback(painter, false);
}

void VCellRowColSizer::EndDrag(VPainter* painter, VFrame*, DragDropInfo*) {
  if (!painter) return;
  painter->SetDrawingMode(kSizerCopyMode);
  painter->SetLinePattern(kSizerSolidPattern);
  painter->SetLineWidth(1);
}

SInt32 VCellRowColSizer::ScrollPosition() const {
  if (!fScrollView) return 0;
  return fIsRow ? fScrollView->GetScrollV() : fScrollView->GetScrollH();
}

void VCellRowColSizer::AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv) {
  if (!fScrollView) return;
  const SInt32 before = ScrollPosition();
  const SInt32 amount = fIsRow ? fScrollView->AdjustScrollDeltaV(dv, before)
                               : fScrollView->AdjustScrollDeltaH(dh, before);
  if (amount == 0) return;
  VDragger::AutoScroll(painter, fIsRow ? 0 : amount, fIsRow ? amount : 0);
  // Uses the distance really scrolled. After scrolling by 30, limits 65 to 245 become 35 to 215.
  const SInt32 moved = ScrollPosition() - before;
  fLowest -= moved;
  fHighest -= moved;
}

// ---- the cell view's entry point ----

bool VCellView::TrackColumnResize(VCellScrolledView* strip, VClic* click, SInt32* column,
                                  SInt16* width) {
  *column = 0;
  *width = 0;
  if (!fColumnsResizable || !click) return false;
  const SInt32 x = click->GetX();
  SInt32 c = GetColumnAt(x, true);
  if (c == 0) return false;
  *column = c;
  SInt16 minimum, maximum;
  GetColumnWidthLimits(&minimum, &maximum, c, true);
  if (minimum == -1)
    minimum = SInt16(std::min<double>(std::trunc(fDefaultMinimumWidth * fZoom), 32000));
  if (maximum == -1)
    maximum = SInt16(std::min<double>(std::trunc(fDefaultMaximumWidth * fZoom), 32000));

  bool inZone = false;
  SInt32 zoomedWidth = GetColumnWidth(c, true);
  // A column starting at 100 and clicked at 102 yields the edge to the column before. This test
  // comes first, so in a very narrow column it wins over the column's own right edge.
  if (c > 1 && SInt64(x) - GetColumnPosition(c, true) <= kResizeZone) {
    // The edge belongs to the visible column before.
    for (SInt32 before = c - 1; before >= 1; --before) {
      if (!IsColumnVisible(before)) continue;
      *column = before;
      zoomedWidth = GetColumnWidth(before, true);
      inZone = true;
      break;
    }
  } else {
    inZone = SInt64(GetColumnPosition(c, true)) + zoomedWidth - x <= kResizeZone;
  }

  if (!inZone) {
    if (fOptimalWidthOnDoubleClick && click->IsDoubleClick()) {
      *width = GetOptimalColumnWidth(*column, true, 32767);
      return true;
    }
    return false;
  }
  // No drag takes place; the caller receives -1 in place of a width and must handle it separately.
  if (click->IsDoubleClick()) {
    *width = -1;
    return true;
  }
  auto* pane = strip ? dynamic_cast<VSplittedPane*>(strip->GetParent()) : GetCurrentPane();
  if (!pane) pane = GetCurrentPane();
  VScrolledView* body = pane ? pane->GetScrolledView() : nullptr;
  VClic inView(*click);
  // Remembered before the drag, since auto-scrolling changes it.
  const SInt32 bodyScroll = body ? body->GetScrollH() : 0;
  inView.Offset((strip ? strip->GetLeft() : 0) + (pane ? pane->GetLeft() : 0) - bodyScroll,
                (strip ? strip->GetTop() : 0) + (pane ? pane->GetTop() : 0) -
                    (body ? body->GetScrollV() : 0));
  VCellRowColSizer sizer(this, pane, &inView, zoomedWidth, minimum, maximum, false);
  sizer.TrackDrag();
  VPoint start, drop;
  sizer.GetClickPosition(start, kDragPositionGlobal);
  sizer.MoveFrameToDragPosition(drop, kDragPositionGlobal);
  const SInt64 scrolled = (body ? body->GetScrollH() : 0) - bodyScroll;
  // Global positions do not include scrolling, so it is added. Width 60, pointer moved 25 and 30
  // scrolled give 115, stored as 57 at zoom 2.
  const SInt64 zoomedResult = std::clamp<SInt64>(
      SInt64(zoomedWidth) + (drop.GetX() - start.GetX()) + scrolled, minimum, maximum);
  *width = SInt16(std::trunc(double(zoomedResult) / fZoom));
  return true;
}
