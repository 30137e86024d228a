// The layout of a cell view: the content extent its pane views scroll
// over (padded so that snapping ends on a column or row edge), the frames
// placed in cells following their columns and rows, scroll requests rounded
// to whole columns and rows, the panes' margins, and the header and footer
// strips of the panes.
#include <algorithm>

#include "framework/ui/controls/cells/VCell.h"
#include "framework/ui/controls/cells/VCellColumn.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

namespace {

// Turns the sizes of the laid-out columns and rows into what the panes show. UpdateColumnLayout
// and UpdateRowLayout compute a content extent, give it to the pane views that scroll along that
// axis, then move the frames inside cells to match; the two Fit methods redistribute sizes first
// and finish through the same pair. The snap methods round a scroll request to whole columns or
// rows, and the padded extent lets that work at the far end too. Strips are made when first shown
// and reused afterwards. Panes are numbered from 1, and a missing body or strip comes back as null
// and is skipped.
VCellScrolledView* LayoutStripOf(const VSplittedPane* pane, VViewSplitter::SideSlot slot) {
  return pane ? dynamic_cast<VCellScrolledView*>(pane->GetSideFrame(slot)) : nullptr;
}

// These slots must agree with SetTopFrame, SetLeftFrame and SetBottomFrame as the setters below
// use them. If they differed, a strip would not be found again and a second one would be made.
constexpr VViewSplitter::SideSlot kLayoutColumnHeaderSlot = VViewSplitter::kTopFrame;
constexpr VViewSplitter::SideSlot kLayoutRowHeaderSlot = VViewSplitter::kLeftFrame;
constexpr VViewSplitter::SideSlot kLayoutFooterSlot = VViewSplitter::kBottomFrame;

// Every frame of a cell, moved along one axis.
void MoveLayoutCellFrames(VCell* cell, bool vertical, SInt32 position, SInt32 size) {
  // Callers pass header, footer and body cells straight from the records, and a record may have
  // none.
  if (!cell) return;
  for (auto* node = cell->GetFrames()->GetFirstNode(); node; node = node->next) {
    auto* frame = static_cast<VFrame*>(node->element);
    // The coordinate and size of the other axis are passed back unchanged, so the column pass and
    // the row pass can run in either order.
    if (vertical) {
      frame->MoveTo(frame->GetLeft(), position, true);
      frame->ResizeTo(frame->GetWidth(), size, true);
    } else {
      frame->MoveTo(position, frame->GetTop(), true);
      frame->ResizeTo(size, frame->GetHeight(), true);
    }
  }
}

}  // namespace

// Null both for no pane and for a pane whose scrolled view is of another class, so callers have a
// single test to make.
VCellScrolledView* VCellView::GetBodyView(const VSplittedPane* pane) {
  return pane ? dynamic_cast<VCellScrolledView*>(pane->GetScrolledView()) : nullptr;
}

// Calls fn on the body of a pane first, then on its strips, whether or not they are visible: a
// hidden strip keeps its extent up to date for when it is shown again.
template <typename Fn>
void VCellView::ForEachPaneView(Fn fn) const {
  for (SInt32 i = 1; i <= CountPanes(); ++i) {
    const VSplittedPane* pane = GetPaneAt(i);
    if (VCellScrolledView* body = GetBodyView(pane)) fn(body);
    for (auto slot : {kLayoutColumnHeaderSlot, kLayoutRowHeaderSlot, kLayoutFooterSlot})
      if (VCellScrolledView* strip = LayoutStripOf(pane, slot)) fn(strip);
  }
}

// ---- layout ----

// The sum of the zoomed widths is taken column by column, as the frames and
// the drawing see them; W - V lands inside column f unless it is f's edge.
SInt32 VCellView::LaidOutContentWidth() {
  SInt32 w = fLaidOutColumnCount < 1 ? 0 : GetColumnEnd(fLaidOutColumnCount, true);
  const VCellScrolledView* first = CountPanes() > 0 ? GetBodyView(GetPaneAt(1)) : nullptr;
  // Content that fits in the first pane has nowhere to scroll, so it needs no padding. The first
  // pane's width stands for the others here.
  if (!fSnapHorizontal || !first || w <= first->GetWidth()) return w;
  const SInt32 v = first->GetWidth();
  // Column f is the one the view's left edge would cut at the furthest scroll, w - v. If f starts
  // exactly there, the far end is already on an edge.
  const SInt32 f = GetColumnAt(w - v, false);
  if (f < 1 || GetColumnPosition(f, false) == w - v) return w;
  SInt64 after = 0, explicitColumns = 0;
  VIndexedIterator it(fColumnRecords);
  while (it.Next()) {
    // The early exit relies on the iterator giving indices in ascending order.
    if (it.GetIndex() > fLaidOutColumnCount) break;
    if (it.GetIndex() <= f) continue;
    after += GetColumnWidth(it.GetIndex(), true);
    ++explicitColumns;
  }
  // Columns after f without a record have the default width, which is read as column 0;
  // multiplying avoids a walk over all of them.
  after += (SInt64(fLaidOutColumnCount) - f - explicitColumns) * GetColumnWidth(0, true);
  // The furthest scroll becomes w - after, the start of column f + 1. Ten columns of 40 in a pane
  // of 150: w - v is 250, inside column 7 (240 to 280), after is 120, and the result 430 lets the
  // view scroll to 280, where column 8 starts. The 64-bit sum is clamped before it is narrowed.
  return SInt32(std::clamp<SInt64>(SInt64(w) + v - after, 0, kLastNumber));
}

// The same padding as for the width, on the row axis. A hundred rows of 20 in a pane of 130: h - v
// is 1870, inside row 94, after is 120, and the extent of 2010 puts the furthest scroll at 1880,
// the top of row 95.
SInt32 VCellView::LaidOutContentHeight() {
  SInt32 h = fLaidOutRowCount < 1 ? 0 : GetRowEnd(fLaidOutRowCount, true);
  const VCellScrolledView* first = CountPanes() > 0 ? GetBodyView(GetPaneAt(1)) : nullptr;
  if (!fSnapVertical || !first || h <= first->GetHeight()) return h;
  const SInt32 v = first->GetHeight();
  const SInt32 f = GetRowAt(h - v, false);
  if (f < 1 || GetRowPosition(f, false) == h - v) return h;
  SInt64 after = 0, explicitRows = 0;
  VIndexedIterator it(fRowRecords);
  while (it.Next()) {
    if (it.GetIndex() > fLaidOutRowCount) break;
    if (it.GetIndex() <= f) continue;
    after += GetRowHeight(it.GetIndex(), true);
    ++explicitRows;
  }
  after += (SInt64(fLaidOutRowCount) - f - explicitRows) * GetRowHeight(0, true);
  return SInt32(std::clamp<SInt64>(SInt64(h) + v - after, 0, kLastNumber));
}

// The extent goes to the views before the frames are moved. Positions are sums of the widths
// before a column, so one changed width shifts the columns to its right, and the frames of all
// recorded columns are placed anew.
void VCellView::UpdateColumnLayout(bool redraw) {
  if (!fColumnRecords) return;
  const SInt32 width = LaidOutContentWidth();
  ForEachPaneView([&](VCellScrolledView* view) {
    // The row header strip does not scroll across.
    if (view->GetKind() != VCellScrolledView::kRowHeader)
      view->SetContentWidth(width, true, redraw ? kInvalPending : kInvalNone);
  });
  VIndexedIterator it(fColumnRecords);
  while (VObject* record = it.Next()) {
    auto* column = static_cast<VCellColumn*>(record);
    const SInt32 left = GetColumnPosition(it.GetIndex(), true);
    const SInt32 w = GetColumnWidth(it.GetIndex(), true);
    MoveLayoutCellFrames(column->GetHeaderCell(), false, left, w);
    MoveLayoutCellFrames(column->GetFooterCell(), false, left, w);
    if (VIndexedList* cells = column->GetBodyCells()) {
      VIndexedIterator body(cells);
      while (VObject* cell = body.Next())
        MoveLayoutCellFrames(static_cast<VCell*>(cell), false, left, w);
    }
  }
  if (redraw) Invalidate(kInvalPending);
}

// Column headers and footers do not scroll down, so the height goes to bodies and row headers
// alone. Body cells are stored by column, so each column's list is walked, with the index in that
// list serving as the row number.
void VCellView::UpdateRowLayout(bool redraw) {
  if (!fColumnRecords) return;
  const SInt32 height = LaidOutContentHeight();
  ForEachPaneView([&](VCellScrolledView* view) {
    if (view->GetKind() == VCellScrolledView::kBody ||
        view->GetKind() == VCellScrolledView::kRowHeader)
      view->SetContentHeight(height, true, redraw ? kInvalPending : kInvalNone);
  });
  VIndexedIterator columns(fColumnRecords);
  while (VObject* record = columns.Next()) {
    VIndexedList* cells = static_cast<VCellColumn*>(record)->GetBodyCells();
    if (!cells) continue;
    VIndexedIterator body(cells);
    while (VObject* cell = body.Next())
      MoveLayoutCellFrames(static_cast<VCell*>(cell), true, GetRowPosition(body.GetIndex(), true),
                           GetRowHeight(body.GetIndex(), true));
  }
  VIndexedIterator rows(fRowRecords);
  while (VObject* record = rows.Next())
    MoveLayoutCellFrames(static_cast<VCellRow*>(record)->GetHeaderCell(), true,
                         GetRowPosition(rows.GetIndex(), true),
                         GetRowHeight(rows.GetIndex(), true));
  if (redraw) Invalidate(kInvalPending);
}

void VCellView::FitColumnsToPane(SInt32 delta, bool redraw) {
  if (fFitColumns == 0 || fColumnCount < 1) return;
  const SInt16 fit = fFitColumns;
  // With the fit mode at 0, a call that comes back here during the distribution returns at the
  // first test instead of recursing. The mode is restored before the layout update, which runs
  // once for the whole distribution.
  fFitColumns = 0;
  ++fChangeNesting;
  DistributeFitColumns(1, delta);
  --fChangeNesting;
  fFitColumns = fit;
  UpdateColumnLayout(redraw);
}

void VCellView::FitRowsToPane(SInt32 delta, bool redraw) {
  if (fFitRows == 0 || fRowCount < 1) return;
  const SInt16 fit = fFitRows;
  fFitRows = 0;
  ++fChangeNesting;
  DistributeFitRows(1, delta);
  --fChangeNesting;
  fFitRows = fit;
  UpdateRowLayout(redraw);
}

// ---- counts the strips hear of ----

void VCellView::GrowColumnCount(SInt32 k) {
  if (!WantsColumnHeaderNotices() && !WantsFooterNotices()) {
    fColumnCount += k;
    return;
  }
  // The count rises by one per round and the strips are told after each rise, so a notice finds
  // fColumnCount already including its column. Growing by 3 over two panes with headers gives six
  // header notices. If either kind of strip wants notices, both kinds get them.
  for (SInt32 i = 0; i < k; ++i) {
    ++fColumnCount;
    for (SInt32 p = 1; p <= CountPanes(); ++p) {
      if (VCellScrolledView* strip = LayoutStripOf(GetPaneAt(p), kLayoutColumnHeaderSlot))
        NotifyColumnHeaderView(strip);
      if (VCellScrolledView* strip = LayoutStripOf(GetPaneAt(p), kLayoutFooterSlot))
        NotifyFooterView(strip);
    }
  }
}

// Follows GrowColumnCount: a single addition when nobody listens, otherwise one notice per new row
// and row header strip.
void VCellView::GrowRowCount(SInt32 k) {
  if (!WantsRowHeaderNotices()) {
    fRowCount += k;
    return;
  }
  for (SInt32 i = 0; i < k; ++i) {
    ++fRowCount;
    for (SInt32 p = 1; p <= CountPanes(); ++p)
      if (VCellScrolledView* strip = LayoutStripOf(GetPaneAt(p), kLayoutRowHeaderSlot))
        NotifyRowHeaderView(strip);
  }
}

// ---- snapping ----

SInt32 VCellView::SnapHorizontalScroll(VCellScrolledView* view, SInt32 delta) {
  if (!view) return delta;
  SInt64 sum = 0, remaining = delta;
  if (delta > 0) {
    for (SInt32 c = GetColumnAt(view->GetScrollH(), true);
         remaining > 0 && c >= 1 && c <= fLaidOutColumnCount; ++c) {
      const SInt32 w = GetColumnWidth(c, true);
      sum += w;
      remaining -= w;
    }
  } else {
    // The column just left of the view's edge is the first to come in, hence the - 1; column 0
    // means there is none further left. A delta of 0 also takes this branch and gives 0.
    for (SInt32 c = GetColumnAt(view->GetScrollH() - 1, true); remaining < 0 && c != 0; --c) {
      const SInt32 w = GetColumnWidth(c, true);
      sum -= w;
      remaining += w;
    }
  }
  return SInt32(std::clamp<SInt64>(sum, -SInt64(kLastNumber), kLastNumber));
}

// Three wheel steps of 48 ask for 144; with rows of 20 the result is 160, eight whole rows.
SInt32 VCellView::SnapVerticalScroll(VCellScrolledView* view, SInt32 delta) {
  if (!view) return delta;
  SInt64 sum = 0, remaining = delta;
  if (delta > 0) {
    for (SInt32 r = GetRowAt(view->GetScrollV(), true);
         remaining > 0 && r >= 1 && r <= fLaidOutRowCount; ++r) {
      const SInt32 h = GetRowHeight(r, true);
      sum += h;
      remaining -= h;
    }
  } else {
    for (SInt32 r = GetRowAt(view->GetScrollV() - 1, true); remaining < 0 && r != 0; --r) {
      const SInt32 h = GetRowHeight(r, true);
      sum -= h;
      remaining += h;
    }
  }
  return SInt32(std::clamp<SInt64>(sum, -SInt64(kLastNumber), kLastNumber));
}

// ---- margins ----

void VCellView::GetPaneMargins(SInt16 column, SInt16 row, SInt32* left, SInt32* top, SInt32* right,
                               SInt32* bottom) {
  VPaneSplitter::GetPaneMargins(column, row, left, top, right, bottom);
  // Header strips exist just in the first pane column and the first pane row, so the other panes
  // get the splitter's margins unchanged.
  if (column == 1 && fRowHeaderShown) *left += fRowHeaderWidth;
  if (row == 1 && fColumnHeaderShown) *top += fColumnHeaderHeight;
}

// ---- strips ----

bool VCellView::IsHeaderVisible() const {
  // Asks the strip itself, not fColumnHeaderShown. Without a pane or strip at (1, 1) the answer is
  // false.
  const VCellScrolledView* strip = LayoutStripOf(FindPane(1, 1), kLayoutColumnHeaderSlot);
  return strip && strip->IsVisible();
}

bool VCellView::IsRowHeaderVisible() const {
  const VCellScrolledView* strip = LayoutStripOf(FindPane(1, 1), kLayoutRowHeaderSlot);
  return strip && strip->IsVisible();
}

SInt16 VCellView::GetRowHeaderWidth(bool zoomed) const {
  return SInt16(Zoomed(fRowHeaderWidth, zoomed));
}

namespace {

// A new strip of the kind scrolled where the pane's body is along its axis.
VCellScrolledView* NewLayoutStrip(VCellView* cells, VSplittedPane* pane,
                                  VCellScrolledView::Kind kind) {
  // Made without a parent; the caller hands it to the pane. A body may already be scrolled, and a
  // strip left at 0 would then title the wrong columns or rows.
  auto* strip = new VCellScrolledView(nullptr, cells, kind);
  if (const VCellScrolledView* body = VCellView::GetBodyView(pane)) {
    if (kind == VCellScrolledView::kRowHeader)
      strip->ShiftScrollPosition(0, body->GetScrollV());
    else
      strip->ShiftScrollPosition(body->GetScrollH(), 0);
  }
  return strip;
}

}  // namespace

void VCellView::SetColumnHeaderShown(bool shown, bool force) {
  // force runs the loop although the flag already agrees, which gives a strip to panes that lack
  // one.
  if (shown == fColumnHeaderShown && !force) return;
  for (SInt32 i = 1; i <= CountPanes(); ++i) {
    VSplittedPane* pane = GetPaneAt(i);
    if (pane->GetRow() != 1) continue;
    if (shown && !LayoutStripOf(pane, kLayoutColumnHeaderSlot)) {
      VCellScrolledView* strip = NewLayoutStrip(this, pane, VCellScrolledView::kColumnHeader);
      // The strip gets its height before the pane receives it, and the notice follows once it is
      // in place.
      strip->ResizeTo(strip->GetWidth(), GetHeaderHeight(true), false);
      pane->SetTopFrame(strip, true);
      NotifyColumnHeaderView(strip);
    }
    if (LayoutStripOf(pane, kLayoutColumnHeaderSlot)) pane->ShowTopFrame(shown, true);
  }
  // Stored after the loop, so code that runs during it still reads the old state.
  fColumnHeaderShown = shown;
}

void VCellView::SetRowHeaderShown(bool shown, bool force) {
  if (shown == fRowHeaderShown && !force) return;
  for (SInt32 i = 1; i <= CountPanes(); ++i) {
    VSplittedPane* pane = GetPaneAt(i);
    if (pane->GetColumn() != 1) continue;
    if (shown && !LayoutStripOf(pane, kLayoutRowHeaderSlot)) {
      VCellScrolledView* strip = NewLayoutStrip(this, pane, VCellScrolledView::kRowHeader);
      strip->ResizeTo(GetRowHeaderWidth(true), strip->GetHeight(), false);
      pane->SetLeftFrame(strip, true);
      NotifyRowHeaderView(strip);
    }
    if (LayoutStripOf(pane, kLayoutRowHeaderSlot)) pane->ShowLeftFrame(shown, true);
  }
  fRowHeaderShown = shown;
}

void VCellView::SetFooterShown(bool shown) {
  if (shown == fFooterShown) return;
  for (SInt32 i = 1; i <= CountPanes(); ++i) {
    VSplittedPane* pane = GetPaneAt(i);
    // Qualified to count the splitter's pane rows, which pane->GetRow() is compared with, and not
    // the rows of the sheet.
    if (pane->GetRow() != VPaneSplitter::GetRowCount()) continue;
    if (shown && !LayoutStripOf(pane, kLayoutFooterSlot)) {
      VCellScrolledView* strip = NewLayoutStrip(this, pane, VCellScrolledView::kFooter);
      strip->ResizeTo(strip->GetWidth(), fFooterHeight, false);
      pane->SetBottomFrame(strip, true);
      NotifyFooterView(strip);
    }
    if (LayoutStripOf(pane, kLayoutFooterSlot)) pane->ShowBottomFrame(shown, true);
  }
  fFooterShown = shown;
}

void VCellView::SetHeaderHeight(SInt16 height) {
  fColumnHeaderHeight = height;
  for (SInt32 i = 1; i <= CountPanes(); ++i) {
    VSplittedPane* pane = GetPaneAt(i);
    if (VCellScrolledView* strip = LayoutStripOf(pane, kLayoutColumnHeaderSlot)) {
      strip->ResizeTo(strip->GetWidth(), height, true);
      // Resizing the strip alone would leave the pane's other views where they were.
      pane->Layout(kInvalPending);
    }
  }
}
