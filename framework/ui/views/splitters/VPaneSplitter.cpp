/*
 * Keeps a grid of panes and the lines between them in step while the grid is split, merged,
 * resized and scrolled. Line positions are the source of the layout: resizing and dragging rewrite
 * the lines, and LayoutPanes then derives each pane's rectangle from them. DistributeAxis reads
 * sizes back from the first row and column of panes, so lines and panes must agree between
 * operations. Rows, columns and lines count from 1, and line i lies between rows or columns i and
 * i + 1. Messages from panes and from the lines view enter through HandleMessage, and scrolls can
 * share one offscreen painter between the batch begin and end messages.
 */
#include "framework/ui/views/splitters/VPaneSplitter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/VLookHandler.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/splitters/VMultiSplitBar.h"
#include "framework/ui/views/splitters/VSplitArea.h"
#include "framework/ui/views/splitters/VSplitDragger.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "framework/ui/views/splitters/VViewSplitter.h"
#include "platform/ui/Appearance.h"

namespace {

// The frames a split hands from the pane being split to its new neighbour
// (the near side: top for a row split, left for a column split) and those
// the split pane keeps (the far side).
constexpr VViewSplitter::SideSlot kPaneTopSide[] = {
    VViewSplitter::kTopLeftCorner, VViewSplitter::kTopFrame, VViewSplitter::kTopRightCorner,
    VViewSplitter::kVBarFrame};
constexpr VViewSplitter::SideSlot kPaneBottomSide[] = {
    VViewSplitter::kBottomLeftCorner, VViewSplitter::kBottomFrame,
    VViewSplitter::kBottomRightCorner, VViewSplitter::kHBarFrame};
// Entry 1 of the two near-side lists must stay the edge frame: SplitPane measures nearFrames[1] to
// correct how far the far pane scrolls.
constexpr VViewSplitter::SideSlot kPaneLeftSide[] = {
    VViewSplitter::kTopLeftCorner, VViewSplitter::kLeftFrame, VViewSplitter::kBottomLeftCorner,
    VViewSplitter::kHBarFrame};
constexpr VViewSplitter::SideSlot kPaneRightSide[] = {
    VViewSplitter::kTopRightCorner, VViewSplitter::kRightFrame, VViewSplitter::kBottomRightCorner,
    VViewSplitter::kVBarFrame};

bool PaneBarShown(const VScrollBar* bar) { return bar && bar->IsVisible(); }

}  // namespace

VPaneSplitter::VPaneSplitter(VView* parent, const VRect* rect) : VView(parent, rect) {
  fLines = new VMultiSplitBar(this);
}

VPaneSplitter::~VPaneSplitter() {
  // The panes are children and go with the view; the list only names them.
  fPanes.RemoveAll(true);
}

// ---- the grid ----

void VPaneSplitter::AddPane(VSplittedPane* pane) {
  // A pane listed twice would be renumbered twice by the loops in SplitPane and RemoveSplit and
  // end up at a wrong place, so a pane already found is not added again.
  if (pane && fPanes.Find(pane) == 0) fPanes.Add(pane);
}

void VPaneSplitter::SetFirstPane(VSplittedPane* pane, bool layout) {
  if (!pane) return;
  fColumnCount = fRowCount = 1;
  fCurrentColumn = fCurrentRow = 1;
  pane->SetPlace(1, 1);
  if (pane->GetParent() != this) pane->SetParent(this);
  AddPane(pane);
  // With one pane listed the two zeros play no part: DistributeSizes gives that pane the whole
  // view and returns before it looks at the old size.
  if (layout) DistributeSizes(0, 0);
}

VSplittedPane* VPaneSplitter::FindPane(SInt16 column, SInt16 row) const {
  for (SInt32 i = 1; i <= fPanes.GetCount(); ++i) {
    VSplittedPane* pane = fPanes.GetAt(i);
    if (pane->GetColumn() == column && pane->GetRow() == row) return pane;
  }
  return nullptr;
}

VSplittedPane* VPaneSplitter::GetCurrentPane() const {
  return FindPane(fCurrentColumn, fCurrentRow);
}

void VPaneSplitter::SetCurrentPane(VSplittedPane* pane) {
  if (!pane) return;
  // The current pane is kept as a place, not as a pointer, so whatever renumbers panes must shift
  // these two numbers too, as SplitPane and RemoveSplit do.
  fCurrentColumn = pane->GetColumn();
  fCurrentRow = pane->GetRow();
}

bool VPaneSplitter::IsPaneCurrent(const VSplittedPane* pane) const {
  return pane && pane->GetColumn() == fCurrentColumn && pane->GetRow() == fCurrentRow;
}

SInt16 VPaneSplitter::GetPaneColumnWidth(SInt16 column) const {
  const VSplittedPane* pane = FindPane(column, 1);
  return pane ? SInt16(pane->GetWidth()) : 0;
}

SInt16 VPaneSplitter::GetPaneRowHeight(SInt16 row) const {
  const VSplittedPane* pane = FindPane(1, row);
  return pane ? SInt16(pane->GetHeight()) : 0;
}

bool VPaneSplitter::IsColumnFixed(SInt16 index) const { return fLines->IsColumnFixed(index); }
bool VPaneSplitter::IsRowFixed(SInt16 index) const { return fLines->IsRowFixed(index); }

bool VPaneSplitter::IsRowScrollBarVisible() const {
  const VSplittedPane* pane = FindPane(1, fRowCount);
  return pane && PaneBarShown(pane->GetHorizontalBar());
}

bool VPaneSplitter::IsColumnScrollBarVisible() const {
  const VSplittedPane* pane = FindPane(fColumnCount, 1);
  return pane && PaneBarShown(pane->GetVerticalBar());
}

void VPaneSplitter::SetRowPanesScrollBars(bool on, bool relayout) {
  for (SInt32 i = 1; i <= fPanes.GetCount(); ++i) {
    VSplittedPane* pane = fPanes.GetAt(i);
    if (pane->GetRow() == fRowCount) pane->SetHorizontalScrollBar(on, relayout);
  }
}

void VPaneSplitter::SetColumnPanesScrollBars(bool on, bool relayout) {
  for (SInt32 i = 1; i <= fPanes.GetCount(); ++i) {
    VSplittedPane* pane = fPanes.GetAt(i);
    if (pane->GetColumn() == fColumnCount) pane->SetVerticalScrollBar(on, relayout);
  }
}

SInt32 VPaneSplitter::ScrollBarWidth(const VFrame* frame) {
  // The frame's look handler decides when there is one; a null frame or one without a handler
  // falls back to the theme metric, and a failed theme call to 16.
  if (VLookHandler* look = frame ? frame->GetLookHandler() : nullptr)
    return look->GetMetric(kLookMetricScrollBarThickness);
  SInt32 width = 0;
  return GetThemeMetric(kThemeMetricScrollBarWidth, &width) == noErr ? width : 16;
}

void VPaneSplitter::GetPaneMinimumSizes(SInt16 column, SInt16 row, SInt32* minWidth,
                                        SInt32* minHeight, SInt32* minWidthBar,
                                        SInt32* minHeightBar) {
  *minWidth = *minHeight = *minWidthBar = *minHeightBar = fMinPaneSize;
  // Only the far-end panes carry bars, so the extra room is added there alone. With a minimum of
  // 16 and a visible vertical bar 15 wide, the last column answers 31 in minWidthBar while
  // minWidth stays 16.
  if (column == fColumnCount && IsColumnScrollBarVisible()) *minWidthBar += ScrollBarWidth(this);
  if (row == fRowCount && IsRowScrollBarVisible()) *minHeightBar += ScrollBarWidth(this);
}

void VPaneSplitter::GetPaneMargins(SInt16 column, SInt16 row, SInt32* left, SInt32* top,
                                   SInt32* right, SInt32* bottom) {
  *left = *top = *right = *bottom = fMinPaneSize;
  if (column == fColumnCount && IsColumnScrollBarVisible()) *right += ScrollBarWidth(this);
  if (row == fRowCount && IsRowScrollBarVisible()) *bottom += ScrollBarWidth(this);
}

SInt32 VPaneSplitter::AdjustSplitPosition(bool, SInt16, SInt32 position) { return position; }
void VPaneSplitter::SplitBarDragged() {}
void VPaneSplitter::SplitsChanged() {}

// ---- sizes ----

void VPaneSplitter::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  // The old size has to be read before the base call changes the view, because DistributeAxis
  // scales from the old extent to the new one.
  const SInt32 oldWidth = fWidth, oldHeight = fHeight;
  VView::ResizeTo(width, height, redraw);
  if (width != oldWidth || height != oldHeight) DistributeSizes(oldWidth, oldHeight);
}

void VPaneSplitter::DistributeSizes(SInt32 oldWidth, SInt32 oldHeight) {
  // The lines view covers the whole splitter from 0, 0, so a line position is also a splitter
  // coordinate and LayoutPanes can use it for the panes unchanged.
  fLines->MoveTo(0, 0, false);
  fLines->ResizeTo(fWidth, fHeight, false);
  if (fPanes.GetCount() == 0) return;
  if (fPanes.GetCount() == 1) {
    VSplittedPane* pane = fPanes.GetFirst();
    pane->MoveTo(0, 0, false);
    pane->ResizeTo(fWidth, fHeight, true);
    return;
  }
  // Two zeros mean the old size is measured from the far corner pane. When the panes already fill
  // the view, neither axis is redistributed and just LayoutPanes runs.
  if (oldWidth == 0 && oldHeight == 0) {
    if (const VSplittedPane* last = FindPane(fColumnCount, fRowCount)) {
      oldWidth = last->GetLeft() + last->GetWidth();
      oldHeight = last->GetTop() + last->GetHeight();
    }
  }
  // Lines are rewritten one by one; sorting in between would move flags
  // of lines not yet rewritten.
  fLines->SetLinesSorted(false);
  if (fColumnCount > 1 && fWidth != oldWidth) DistributeAxis(false, oldWidth, fWidth);
  if (fRowCount > 1 && fHeight != oldHeight) DistributeAxis(true, oldHeight, fHeight);
  fLines->SetLinesSorted(true);
  LayoutPanes();
}

// Works in three steps: reads the present sizes from the panes, scales those that are not fixed,
// and writes the resulting line positions. The panes themselves do not move here, so LayoutPanes
// has to follow.
void VPaneSplitter::DistributeAxis(bool rows, SInt32 oldSize, SInt32 newSize) {
  const SInt16 count = rows ? fRowCount : fColumnCount;
  const SInt32 bars = SInt32(fBarThickness) * (count - 1);
  // Index 0 stays unused so that the vectors share the 1-based numbering of rows, columns and
  // lines.
  std::vector<SInt32> sizes(size_t(count) + 1, 0);
  std::vector<bool> fixed(size_t(count) + 1, false);
  SInt32 fixedTotal = bars;
  for (SInt16 i = 1; i <= count; ++i) {
    sizes[i] = rows ? GetPaneRowHeight(i) : GetPaneColumnWidth(i);
    fixed[i] = rows ? IsRowFixed(i) : IsColumnFixed(i);
    if (fixed[i]) fixedTotal += sizes[i];
  }
  // Every row fixed: the bars alone are held back, the rows keep their
  // sizes and the last one takes the rest.
  if (fixedTotal == oldSize) fixedTotal = bars;
  const SInt32 flexibleOld = oldSize - fixedTotal;
  // Bars and fixed sizes are taken off both extents, so the ratio applies to the flexible space
  // alone. The divisor is zero when the old size held nothing but bars; the sizes then stay as
  // they are.
  const double ratio = flexibleOld != 0 ? double(newSize - fixedTotal) / double(flexibleOld) : 1.0;
  SInt32 total = bars;
  SInt16 absorber = 0;
  for (SInt16 i = 1; i <= count; ++i) {
    if (!fixed[i]) {
      sizes[i] = SInt32(std::trunc(double(sizes[i]) * ratio));
      if (absorber == 0) absorber = i;
    }
    total += sizes[i];
  }
  if (absorber == 0) absorber = count;
  // Truncation leaves a few units over, and the first flexible row or column takes them. Example:
  // columns 100 (fixed), 100 and 90 with bars of 5 grow from 300 to 400. The ratio is 290 / 190,
  // giving 152 and 137, a total of 399, so column 2 becomes 153.
  sizes[absorber] = std::max<SInt32>(0, sizes[absorber] + newSize - total);
  SInt32 position = 0;
  // The last size is not written, as no line follows it: LayoutPanes lets the last pane run to the
  // view's edge. In the example above the lines land at 100 and 258.
  for (SInt16 i = 1; i < count; ++i) {
    if (rows)
      fLines->SetRowLineAt(i, SInt16(position + sizes[i]));
    else
      fLines->SetColumnLineAt(i, SInt16(position + sizes[i]));
    position += sizes[i] + fBarThickness;
  }
}

void VPaneSplitter::LayoutPanes() {
  for (SInt32 i = 1; i <= fPanes.GetCount(); ++i) {
    VSplittedPane* pane = fPanes.GetAt(i);
    const SInt16 c = pane->GetColumn(), r = pane->GetRow();
    // A line's position is the near edge of its bar, so the pane after it starts one bar thickness
    // further on. With lines at 100 and 258, a bar of 5 and three columns, column 2 runs from 105
    // to 258, 153 wide.
    const SInt32 left = c == 1 ? 0 : fLines->GetColumnLine(c - 1) + fBarThickness;
    const SInt32 right = c == fColumnCount ? fWidth : fLines->GetColumnLine(c);
    const SInt32 top = r == 1 ? 0 : fLines->GetRowLine(r - 1) + fBarThickness;
    const SInt32 bottom = r == fRowCount ? fHeight : fLines->GetRowLine(r);
    // Lines can lie closer together than a bar, or beyond the edge of a shrunken view; the pane
    // then gets size 0 instead of a negative one.
    const SInt32 width = std::max<SInt32>(0, right - left);
    const SInt32 height = std::max<SInt32>(0, bottom - top);
    pane->MoveTo(left, top, false);
    if (width != pane->GetWidth() || height != pane->GetHeight())
      pane->ResizeTo(width, height, false);
    else
      // Same size: the pane still lays its parts out again, as when its
      // content changed.
      pane->HandleMessage(this, kFrameMsgContentSizeChanged, 0);
  }
  Invalidate(kInvalPending);
}

// ---- splitting ----

bool VPaneSplitter::SplitPane(bool horizontal, SInt16 index, SInt32 position, bool adjust,
                              bool fixed) {
  if (adjust) position = AdjustSplitPosition(horizontal, index, position);
  // One pane is enough for the checks, since the panes of a row share their height and those of a
  // column their width.
  VSplittedPane* first = horizontal ? FindPane(1, index) : FindPane(index, 1);
  if (!first || position <= 0) return false;
  const SInt32 size = horizontal ? first->GetHeight() : first->GetWidth();
  // The bar must fit too: a pane of negative size cannot be laid out.
  if (position + fBarThickness > size) return false;
  const SInt32 minimum = horizontal ? first->GetMinPaneHeight() : first->GetMinPaneWidth();
  // The minimum is compared with half of what the bar leaves, not with the two parts that position
  // would make: 100 with a bar of 5 gives halves of 47, so a minimum of 48 refuses whatever the
  // position. A minimum of -1 turns the test off.
  if (minimum != -1 && (size - fBarThickness) / 2 < minimum) return false;

  // Position counts from the pane's own edge, while lines are kept in splitter coordinates, so the
  // pane's origin is added. The refusals all come before this point; from here the split is
  // carried through.
  const SInt32 line = (horizontal ? first->GetTop() : first->GetLeft()) + position;
  if (horizontal)
    fLines->AddRowLine(SInt16(line), fixed);
  else
    fLines->AddColumnLine(SInt16(line), fixed);

  VFrame* remembered = reinterpret_cast<VFrame*>(QueryMessage1991());
  VComputingPainter* computing = new VComputingPainter;

  // Places from index on move up by one to free index for the clones. Splitting row 2 of three
  // turns rows 2 and 3 into 3 and 4, and the new panes take row 2.
  for (SInt32 i = 1; i <= fPanes.GetCount(); ++i) {
    VSplittedPane* pane = fPanes.GetAt(i);
    if (horizontal && pane->GetRow() >= index)
      pane->SetPlace(pane->GetColumn(), SInt16(pane->GetRow() + 1));
    else if (!horizontal && pane->GetColumn() >= index)
      pane->SetPlace(SInt16(pane->GetColumn() + 1), pane->GetRow());
  }
  SInt16& count = horizontal ? fRowCount : fColumnCount;
  SInt16& current = horizontal ? fCurrentRow : fCurrentColumn;
  ++count;
  // The current pane keeps being the same pane.
  if (current >= index) ++current;

  const SInt16 others = horizontal ? fColumnCount : fRowCount;
  const auto& nearSide = horizontal ? kPaneTopSide : kPaneLeftSide;
  const auto& farSide = horizontal ? kPaneBottomSide : kPaneRightSide;
  for (SInt16 i = 1; i <= others; ++i) {
    // After the renumbering the pane being split sits at index + 1. It stays there as the far
    // half, while its clone becomes the near half.
    VSplittedPane* moved =
        horizontal ? FindPane(i, SInt16(index + 1)) : FindPane(SInt16(index + 1), i);
    if (!moved) continue;
    VFrame* nearFrames[4];
    VFrame* farFrames[4];
    // The side frames come off before Clone is called, so the pane is copied without them. Each
    // frame then goes to one half: near frames to the clone, far frames back to the original.
    for (int k = 0; k < 4; ++k) nearFrames[k] = moved->TakeSideFrame(nearSide[k]);
    for (int k = 0; k < 4; ++k) farFrames[k] = moved->TakeSideFrame(farSide[k]);
    const SInt32 nearExtent =
        horizontal ? (nearFrames[1] && nearFrames[1]->IsEnabled() ? nearFrames[1]->GetHeight() : 0)
                   : (nearFrames[1] && nearFrames[1]->IsEnabled() ? nearFrames[1]->GetWidth() : 0);

    auto* clone = static_cast<VSplittedPane*>(moved->Clone(this, 0));
    // The clone lies above or left of the original, so it can't be in the last row (or column)
    // along the split and its bar in that direction is turned off. The other bar follows the
    // original's state.
    if (horizontal) {
      clone->SetVerticalScrollBar(PaneBarShown(moved->GetVerticalBar()), false);
      clone->SetHorizontalScrollBar(false, false);
      clone->SetPlace(i, index);
    } else {
      clone->SetHorizontalScrollBar(PaneBarShown(moved->GetHorizontalBar()), false);
      clone->SetVerticalScrollBar(false, false);
      clone->SetPlace(index, i);
    }
    for (int k = 0; k < 4; ++k) {
      if (nearFrames[k]) clone->GiveSideFrame(nearSide[k], nearFrames[k]);
      if (farFrames[k]) moved->GiveSideFrame(farSide[k], farFrames[k]);
    }
    // The rectangle is copied before either half is placed, because both are computed from the
    // undivided pane.
    const VRect old = moved->GetRect();
    clone->MoveTo(old.GetLeft(), old.GetTop(), false);
    if (horizontal)
      clone->ResizeTo(old.GetWidth(), position, false);
    else
      clone->ResizeTo(position, old.GetHeight(), false);
    clone->Layout(kInvalNone);
    clone->ShowActivationTree(IsInActiveWindow());
    // AddPane ignores a pane already in the list, so this call cannot list the clone twice.
    AddPane(clone);

    const SInt32 step = position + fBarThickness;
    // The far pane's origin moves by step, and scrolling it by the same amount keeps its content
    // in place on screen. At index 1 the header went to the clone, so its extent is taken off:
    // position 60, bar 5 and a header of 20 give a step of 65 and a scroll of 45.
    const SInt32 scroll = step - (index == 1 ? nearExtent : 0);
    if (horizontal) {
      moved->MoveTo(old.GetLeft(), old.GetTop() + step, false);
      moved->ResizeTo(old.GetWidth(), old.GetHeight() - step, false);
      moved->Layout(kInvalNone);
      moved->ScrollWithoutDrawing(0, scroll);
    } else {
      moved->MoveTo(old.GetLeft() + step, old.GetTop(), false);
      moved->ResizeTo(old.GetWidth() - step, old.GetHeight(), false);
      moved->Layout(kInvalNone);
      moved->ScrollWithoutDrawing(scroll, 0);
    }
  }
  delete computing;
  // The answer is asked for again once all panes are rearranged, and the earlier frame is made the
  // target again only when the answer has changed.
  if (remembered && reinterpret_cast<VFrame*>(QueryMessage1991()) != remembered)
    remembered->BecomeTarget();
  Invalidate(kInvalPending);
  return true;
}

void VPaneSplitter::RemoveSplit(bool horizontal, SInt16 lineIndex) {
  SInt16& count = horizontal ? fRowCount : fColumnCount;
  SInt16& current = horizontal ? fCurrentRow : fCurrentColumn;
  if (count < 2 || lineIndex < 1) return;
  if (lineIndex >= count) {
    // Asked for the last row itself: it first lines up with the row before
    // it, and the line above it goes.
    lineIndex = SInt16(count - 1);
    for (SInt16 i = 1; i <= (horizontal ? fColumnCount : fRowCount); ++i) {
      VSplittedPane* last = horizontal ? FindPane(i, count) : FindPane(count, i);
      VSplittedPane* before = horizontal ? FindPane(i, lineIndex) : FindPane(lineIndex, i);
      // The first pair in which both panes have a scrolled view settles the difference, because
      // ScrollPanes moves the whole row (or column). With the row before at 40 and the last at 100
      // it is -60.
      if (!last || !before || !last->GetScrolledView() || !before->GetScrolledView()) continue;
      const SInt32 difference =
          horizontal
              ? before->GetScrolledView()->GetScrollV() - last->GetScrolledView()->GetScrollV()
              : before->GetScrolledView()->GetScrollH() - last->GetScrolledView()->GetScrollH();
      if (difference != 0)
        ScrollPanes(horizontal ? 0 : difference, horizontal ? difference : 0, last->GetColumn(),
                    last->GetRow(), 0);
      break;
    }
  }
  // The pane after the line goes; the current place stays on the same pane,
  // or on the kept one when the current pane was the one removed.
  if (current > lineIndex) --current;
  if (horizontal)
    fLines->RemoveRowLine(lineIndex);
  else
    fLines->RemoveColumnLine(lineIndex);

  const SInt16 others = horizontal ? fColumnCount : fRowCount;
  const SInt16 goneIndex = SInt16(lineIndex + 1);
  for (SInt16 i = 1; i <= others; ++i) {
    VSplittedPane* kept = horizontal ? FindPane(i, lineIndex) : FindPane(lineIndex, i);
    VSplittedPane* gone = horizontal ? FindPane(i, goneIndex) : FindPane(goneIndex, i);
    if (!gone) continue;
    if (kept) {
      // Headers, footers and corners the removed pane holds move to the
      // kept pane where it has none of its own.
      for (SInt32 s = 0; s < VViewSplitter::kSideSlotCount; ++s) {
        const auto slot = VViewSplitter::SideSlot(s);
        if (gone->GetSideFrame(slot) && !kept->GetSideFrame(slot))
          kept->GiveSideFrame(slot, gone->TakeSideFrame(slot));
      }
      // The removed pane may come from the last row, the one that carries the horizontal bars. The
      // kept pane takes its place at the edge and so needs a bar of its own; the column case works
      // the same way.
      if (horizontal && gone->GetHorizontalBar() && !kept->GetHorizontalBar())
        kept->SetHorizontalScrollBar(true, false);
      if (!horizontal && gone->GetVerticalBar() && !kept->GetVerticalBar())
        kept->SetVerticalScrollBar(true, false);
    }
    // The pane leaves the list before it is destroyed, so that FindPane and the loops over the
    // list no longer reach it.
    fPanes.Remove(gone, true);
    gone->BeginDestroy();
    delete gone;
  }
  for (SInt32 i = 1; i <= fPanes.GetCount(); ++i) {
    VSplittedPane* pane = fPanes.GetAt(i);
    if (horizontal && pane->GetRow() > goneIndex)
      pane->SetPlace(pane->GetColumn(), SInt16(pane->GetRow() - 1));
    else if (!horizontal && pane->GetColumn() > goneIndex)
      pane->SetPlace(SInt16(pane->GetColumn() - 1), pane->GetRow());
  }
  // The count must drop before the layout, because LayoutPanes extends the panes at the last row
  // or column to the view's edge and reads no line after them.
  --count;
  LayoutPanes();
}

// ---- dragging ----

SInt32 VPaneSplitter::TrackSplitLine(VFrame* owner, VClic* click, SInt32 start, SInt32 minimum,
                                     SInt32 maximum, bool horizontal) {
  VSplitDragger drag(owner, click, start, minimum, maximum, horizontal);
  drag.TrackDrag();
  return drag.GetDelta();
}

SInt32 VPaneSplitter::TrackSplitBox(VSplitArea* box, VClic* click) {
  auto* pane = box ? dynamic_cast<VSplittedPane*>(box->GetParent()) : nullptr;
  if (!pane || !click) return 0;
  SInt32 minWidth, minHeight, minWidthBar, minHeightBar;
  GetPaneMinimumSizes(pane->GetColumn(), pane->GetRow(), &minWidth, &minHeight, &minWidthBar,
                      &minHeightBar);
  const bool horizontal = box->IsHorizontal();
  // The click is copied and then shifted from the box's coordinates through the pane's to the
  // splitter's, since the splitter owns the drag. The caller's click keeps its own coordinates.
  VClic inSplitter(*click);
  inSplitter.Offset(box->GetLeft() + pane->GetLeft(), box->GetTop() + pane->GetTop());
  const SInt32 near = horizontal ? pane->GetTop() : pane->GetLeft();
  const SInt32 extent = horizontal ? pane->GetHeight() : pane->GetWidth();
  const SInt32 start = near + (horizontal ? box->GetTop() : box->GetLeft());
  const SInt32 d =
      TrackSplitLine(this, &inSplitter, start, near, near + extent - fBarThickness, horizontal);
  const SInt32 nearMinimum = horizontal ? minHeight : minWidth;
  const SInt32 farMinimum = horizontal ? minHeightBar : minWidthBar;
  // Both new panes must keep more than their minimum. For a pane 300 high at 0 with the box at its
  // top, minimums of 16 and 31 let drops from 17 to 268 through; SplitPane may still refuse them.
  // A rejected drop also answers 1, as the click was handled.
  if (d > nearMinimum && start + d > near + nearMinimum && start + d < near + extent - farMinimum)
    SplitPane(horizontal, horizontal ? pane->GetRow() : pane->GetColumn(), d, false, false);
  return 1;
}

void VPaneSplitter::MoveSplitLine(intptr_t param) {
  bool row;
  SInt16 position, delta;
  VMultiSplitBar::UnpackLineParam(param, &row, &position, &delta);
  const SInt16 index =
      row ? fLines->GetRowLineIndex(position) : fLines->GetColumnLineIndex(position);
  // Index 0 means that no line lies at the position the message names; nothing is moved or removed
  // then.
  if (index != 0) {
    const SInt16 lineCount = row ? fLines->CountRowLines() : fLines->CountColumnLines();
    const SInt32 previous =
        index > 1 ? (row ? fLines->GetRowLine(index - 1) : fLines->GetColumnLine(index - 1)) : 0;
    SInt32 limit;
    if (index < lineCount) {
      limit =
          (row ? fLines->GetRowLine(index + 1) : fLines->GetColumnLine(index + 1)) - fBarThickness;
    } else {
      limit = (row ? fHeight : fWidth) - fBarThickness;
      // The bar is taken off here because pane index, lying before the line, is never the last
      // one, so GetPaneMinimumSizes adds no bar for it.
      if (row ? IsRowScrollBarVisible() : IsColumnScrollBarVisible()) limit -= ScrollBarWidth(this);
    }
    SInt32 minWidth, minHeight, minWidthBar, minHeightBar;
    if (row)
      GetPaneMinimumSizes(1, index, &minWidth, &minHeight, &minWidthBar, &minHeightBar);
    else
      GetPaneMinimumSizes(index, 1, &minWidth, &minHeight, &minWidthBar, &minHeightBar);
    const SInt32 nearMinimum = row ? minHeight : minWidth;
    const SInt32 farMinimum = row ? minHeightBar : minWidthBar;
    const SInt32 moved = AdjustSplitPosition(row, index, position + delta);
    if (moved != position) {
      // Dragging a line past a minimum is how the user removes it. With a single row line in a
      // height of 300, a bar of 5 and a scroll bar of 15, limit is 280; minimums of 16 keep the
      // line from 16 to 264 and remove the split outside that range.
      if (moved < previous + nearMinimum || moved > limit - farMinimum) {
        RemoveSplit(row, index);
      } else {
        if (row)
          fLines->SetRowLineAt(index, SInt16(moved));
        else
          fLines->SetColumnLineAt(index, SInt16(moved));
        LayoutPanes();
      }
    }
  }
  // This also runs when no line was found or the line stayed where it was, so an override must not
  // take the call as proof of a change.
  SplitsChanged();
}

void VPaneSplitter::RemoveSplitAtLine(intptr_t param) {
  // The sign carries the direction: -120 names the row line at 120, and 120 the column line at
  // 120.
  const bool row = param < 0;
  const SInt16 position = SInt16(row ? -param : param);
  const SInt16 index =
      row ? fLines->GetRowLineIndex(position) : fLines->GetColumnLineIndex(position);
  if (index != 0) RemoveSplit(row, index);
}

// ---- scrolling ----

void VPaneSplitter::ScrollPanes(SInt32 dh, SInt32 dv, SInt16 column, SInt16 row, SInt32 mode) {
  VSplittedPane* origin = FindPane(column, row);
  if (!origin || !origin->GetScrolledView()) return;
  // The origin pane's range limits the amount first, so the scroll bars and the other panes are
  // given no more than the origin can move.
  dh = origin->GetScrolledView()->ClampScrollDeltaH(dh);
  dv = origin->GetScrolledView()->ClampScrollDeltaV(dv);
  if (dh == 0 && dv == 0) return;
  const SInt32 barMode = mode == kInvalNow ? kInvalNone : mode;
  if (dh != 0) {
    // The bar to update may belong to another pane than the origin: the horizontal one sits in the
    // bottom pane of the column, the vertical one in the right pane of the row.
    VSplittedPane* bottom = FindPane(column, fRowCount);
    if (VScrollBar* bar = bottom ? bottom->GetHorizontalBar() : nullptr)
      bar->SetValue(bar->GetValue() + dh, barMode);
  }
  if (dv != 0) {
    VSplittedPane* right = FindPane(fColumnCount, row);
    if (VScrollBar* bar = right ? right->GetVerticalBar() : nullptr)
      bar->SetValue(bar->GetValue() + dv, barMode);
  }

  // The panes that follow: those of the column scroll sideways, those of
  // the row up and down; the origin pane does both.
  std::vector<std::pair<VSplittedPane*, std::pair<SInt32, SInt32>>> moving;
  for (SInt32 i = 1; i <= fPanes.GetCount(); ++i) {
    VSplittedPane* pane = fPanes.GetAt(i);
    VScrolledView* view = pane->GetScrolledView();
    // In a 2 x 2 grid with origin (2, 1), dh 10 and dv 5, pane (2, 1) gets both, (1, 1) just the
    // 5, (2, 2) just the 10, and (1, 2) is left out.
    SInt32 paneH = dh != 0 && pane->GetColumn() == column ? dh : 0;
    SInt32 paneV = dv != 0 && pane->GetRow() == row ? dv : 0;
    // Each pane stays within its own range.
    if (view && paneH != 0) paneH = view->ClampScrollDeltaH(paneH);
    if (view && paneV != 0) paneV = view->ClampScrollDeltaV(paneV);
    if (paneH == 0 && paneV == 0) continue;
    moving.push_back({pane, {paneH, paneV}});
  }

  if (mode != kInvalNow) {
    for (auto& [pane, delta] : moving) {
      pane->ShiftContent(delta.first, delta.second);
      pane->Invalidate(mode);
    }
    return;
  }

  // An open batch supplies its painter; otherwise one is begun here and must also be released
  // here, which own records.
  VPainter* painter = fDrawingPainter;
  const bool own = painter == nullptr;
  if (own) {
    painter = BeginOffscreenSession();
    if (!painter) {
      // No window to draw in now: the next update draws the panes.
      for (auto& [pane, delta] : moving) {
        pane->ShiftContent(delta.first, delta.second);
        pane->Invalidate(kInvalPending);
      }
      return;
    }
  }
  VRegion update;
  for (auto& [pane, delta] : moving) {
    painter->PushOrigin(pane->GetLeft(), pane->GetTop());
    if (fSmoothScroll) {
      VRegion paneUpdate;
      pane->DrawScrollStep(painter, delta.first, delta.second, false, paneUpdate);
      // DrawScrollStep reports the changed area in the pane's coordinates. It is moved to the
      // splitter's before joining the union, so that one copy at the end shows all panes together.
      paneUpdate.SetPosition(paneUpdate.GetLeft() + pane->GetLeft(),
                             paneUpdate.GetTop() + pane->GetTop());
      update.Union(paneUpdate);
    } else {
      pane->ShiftContent(delta.first, delta.second);
      pane->DrawTree(painter);
      update.Union(pane->GetRect());
    }
    painter->PopOrigin();
  }
  if (update.IsEmpty() && own)
    painter->EndOffscreen();
  else
    painter->CopyOffscreenRegion(&update, !own);
  if (own) {
    painter->RestoreClip();
    ReleasePainter();
  }
}

// ---- drawing sessions ----

void VPaneSplitter::BeginDrawingSession() {
  // A second begin is ignored, not counted, so the first end closes the session. If no painter can
  // be had the field stays null and ScrollPanes tries to begin its own.
  if (fDrawingPainter) return;
  fDrawingPainter = BeginOffscreenSession();
}

void VPaneSplitter::EndDrawingSession() {
  if (!fDrawingPainter) return;
  VPainter* painter = fDrawingPainter;
  // The field is cleared before the session ends, so that code reached from there does not find a
  // painter that is being finished.
  fDrawingPainter = nullptr;
  EndOffscreenSession(painter);
}

// ---- messages ----

SInt32 VPaneSplitter::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (!fParent) return 0;
  switch (message) {
    case kFrameMsgScrollH:
    case kFrameMsgScrollV:
    case kFrameMsgScrollBoth: {
      auto* pane = dynamic_cast<VSplittedPane*>(sender);
      if (!pane) pane = GetCurrentPane();
      if (!pane) return VView::HandleMessage(sender, message, param);
      SInt32 dh = 0, dv = 0;
      if (message == kFrameMsgScrollH) dh = SInt32(param);
      if (message == kFrameMsgScrollV) dv = SInt32(param);
      if (message == kFrameMsgScrollBoth) {
        // Both amounts share one value, horizontal in the high 16 bits and vertical in the low
        // ones, each signed: 0x000AFFFB means dh 10 and dv -5.
        dh = SInt16(UInt32(param) >> 16);
        dv = SInt16(UInt32(param) & 0xFFFF);
      }
      ScrollPanes(dh, dv, pane->GetColumn(), pane->GetRow(), kInvalNow);
      return 1;
    }
    case kFrameMsgContentSizeChanged: DistributeSizes(0, 0); return 1;
    case kFrameMsgSplitBoxClicked:
      return TrackSplitBox(dynamic_cast<VSplitArea*>(sender), reinterpret_cast<VClic*>(param));
    case kFrameMsgSplitBarDragged:
      MoveSplitLine(param);
      SplitBarDragged();
      return 0;
    case kFrameMsgRemoveSplit: RemoveSplitAtLine(param); return 0;
    case kFrameMsgQueryFocusedView: {
      auto* cell = reinterpret_cast<intptr_t*>(param);
      // The parameter points to a cell the panes fill in. The loop stops at the first pane that
      // makes it nonzero, and a null pointer asks no pane.
      for (SInt32 i = 1; i <= fPanes.GetCount() && cell && *cell == 0; ++i)
        fPanes.GetAt(i)->HandleMessage(this, kFrameMsgQueryFocusedView, param);
      return 1;
    }
    case kFrameMsgScrollBatchBegin: BeginDrawingSession(); return 1;
    case kFrameMsgScrollBatchEnd: EndDrawingSession(); return 1;
    default: return VView::HandleMessage(sender, message, param);
  }
}

void VPaneSplitter::BeginDestroy() {
  EndDrawingSession();
  // The list and fLines are cleared before the base class tears the view down, so neither names a
  // child that is going away. DistributeSizes uses fLines unchecked, so the view must not be
  // resized after this.
  fPanes.RemoveAll(true);
  fLines = nullptr;
  VView::BeginDestroy();
}
