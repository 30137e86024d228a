/*
 * Runs the two mouse drags that start in a grid view's column header: changing a column's width
 * and choosing a new place for a column. The view's entry points test the click, convert it to the
 * view's coordinates, put a dragger on the stack and let TrackDrag run it. The sizer changes the
 * real width at each step, while the mover only paints a picture over the header and answers a
 * position, leaving the reordering to its caller. Column positions count from the start of the
 * content, so the pane's horizontal scroll is subtracted wherever they meet the mouse or the
 * screen.
 */
#include "forms/listbox/ui/VGridColumnSizing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

namespace {

// A click this close to a column's border takes the border.
constexpr SInt64 kBorderZone = 3;
// The widest a column without its own maximum may get.
constexpr SInt16 kLargestColumnWidth = 32000;
// The insertion bar: 2 pixels wide; after the last column it stands this
// far left of that column's right edge, so that it stays inside the strip.
constexpr SInt32 kBarWidth = 2;
constexpr SInt32 kBarInsetAtEnd = 3;
// CopyBitsTo's blending copy.
constexpr SInt16 kBlendCopyMode = 10;
// The header cells are drawn in the cell view's first pass.
constexpr SInt16 kHeaderPass = 1;

// Whether the pane was scrolled to its right end when the last sizer began:
// one flag for every sizer, as only one drag runs at a time.
bool gScrolledToRightEnd = false;

// Null for a null pane and also when its top frame is not a cell view, so callers that need the
// strip test the result.
VCellScrolledView* HeaderStripOf(const VSplittedPane* pane) {
  return pane ? dynamic_cast<VCellScrolledView*>(pane->GetSideFrame(VViewSplitter::kTopFrame))
              : nullptr;
}

}  // namespace

// ---- VGridColumnSizer ----

VGridColumnSizer::VGridColumnSizer(VGridView* view, VSplittedPane* pane, SInt32 column,
                                   const VClic* click)
    : VDragger(view, click), fView(view), fPane(pane), fColumn(column) {
  if (pane && pane->GetScrolledView()) SetAutoScrollView(pane->GetScrolledView(), false, true);
  fMouseX = fStartX = click ? click->GetX() : 0;
  fWidth = fStartWidth = view->GetColumnWidth(column, false);
  SInt16 minimum = -1, maximum = -1;
  view->GetColumnWidthLimits(&minimum, &maximum, column, false);
  // A negative limit means none: the minimum becomes 0 and the maximum kLargestColumnWidth, which
  // also caps a larger maximum.
  fMinWidth = minimum < 0 ? 0 : minimum;
  fMaxWidth = maximum < 0 ? kLargestColumnWidth : std::min(maximum, kLargestColumnWidth);
  // Limits that contradict each other settle on the minimum (100 and 50 give 100 and 100); the
  // clamp in MoveFeedback needs a range that is not reversed.
  if (fMaxWidth < fMinWidth) fMaxWidth = fMinWidth;
}

// The answer outlives the drag: it stays as it was until the next sizer's BeginFeedback.
bool VGridColumnSizer::WasScrolledToRightEnd() { return gScrolledToRightEnd; }

void VGridColumnSizer::BeginFeedback(VPainter*, DragDropInfo*) {
  const SInt32 left = fView->GetColumnPosition(fColumn, false);
  VScrolledView* body = fPane ? fPane->GetScrolledView() : nullptr;
  const SInt32 h = body ? body->GetScrollH() : 0;
  // The furthest places the column's right border can take, in scrolled coordinates: a column at
  // 200 with scroll 50 and limits 20 and 300 gives 170 and 450. The sums are made in 64 bits and
  // clamped, so extreme positions cannot overflow.
  fMinX = SInt32(std::clamp<SInt64>(SInt64(left) - h + fMinWidth, INT32_MIN, INT32_MAX));
  fMaxX = SInt32(std::clamp<SInt64>(SInt64(left) - h + fMaxWidth, INT32_MIN, INT32_MAX));
  // True only for a pane that is really scrolled: scroll 100, width 400 and content 500 match, but
  // content that just fits at scroll 0 does not count.
  gScrolledToRightEnd =
      body && h != 0 && SInt64(h) + body->GetWidth() == SInt64(body->GetContentWidth());
}

void VGridColumnSizer::MoveFeedback(VPainter*, VFrame*, VFrame*, SInt32 dh, SInt32, DragDropInfo*) {
  fMouseX = SInt32(std::clamp<SInt64>(SInt64(fMouseX) + dh, INT32_MIN, INT32_MAX));
  // The width keeps the distance the mouse went from the click, so the
  // border is under the mouse again as soon as it comes back from beyond a
  // limit (a width moved by each step instead would drift from it).
  const SInt64 wanted = SInt64(fStartWidth) + (SInt64(fMouseX) - fStartX);
  // With start width 80, a click at 200 and a minimum of 40, a mouse at 150 asks for 30 and gets
  // 40; back at 165 it gets 45.
  const SInt16 width = SInt16(std::clamp<SInt64>(wanted, fMinWidth, fMaxWidth));
  if (width == fWidth) return;
  fWidth = width;
  fView->SetGridColumnWidth(fColumn, width);
  VScrolledView* body = fPane ? fPane->GetScrolledView() : nullptr;
  if (gScrolledToRightEnd && body) {
    // Measured after the new width is set, so that a pane that began at its right end stays there.
    // If the content shrinks from 500 to 470 in a pane 400 wide scrolled to 100, the end is 70 and
    // the pane scrolls by -30. Content narrower than the pane gives an end of 0.
    const SInt64 end = std::max<SInt64>(0, SInt64(body->GetContentWidth()) - body->GetWidth());
    const SInt64 d = end - body->GetScrollH();
    if (d != 0) fView->ScrollPaneBy(SInt32(d), 0, fPane->GetColumn(), fPane->GetRow(), true);
  }
  fView->Invalidate(kInvalNow);
}

// Does nothing in place of the base's step; the sizer's own scrolling is the correction in
// MoveFeedback.
void VGridColumnSizer::AutoScroll(VPainter*, SInt32, SInt32) {}

// ---- VGridColumnDragger ----

VGridColumnDragger::VGridColumnDragger(VGridView* view, VSplittedPane* pane, SInt32 column,
                                       SInt32 lockedColumns, const VClic* click)
    : VDragger(view, click),
      fView(view),
      fPane(pane),
      fColumn(column),
      fLockedColumns(lockedColumns) {
  if (pane && pane->GetScrolledView()) SetAutoScrollView(pane->GetScrolledView(), false, true);
  fMouseX = fStartX = click ? click->GetX() : 0;
}

// The dragger owns both pictures; either may be null when BeginFeedback left early.
VGridColumnDragger::~VGridColumnDragger() {
  delete fHeaderImage;
  delete fStripImage;
}

VCellScrolledView* VGridColumnDragger::GetStrip() const { return HeaderStripOf(fPane); }

// The strip's origin relative to the view, or 0, 0 without a strip: a strip at 10, 40 in a view at
// 10, 20 gives 0, 20.
void VGridColumnDragger::GetStripOrigin(SInt32* h, SInt32* v) const {
  *h = *v = 0;
  VCellScrolledView* strip = GetStrip();
  if (!strip) return;
  SInt32 sh, sv, vh, vv;
  strip->GetOrigin(&sh, &sv);
  fView->GetOrigin(&vh, &vv);
  *h = sh - vh;
  *v = sv - vv;
}

SInt32 VGridColumnDragger::ScrollOffset() const {
  VScrolledView* body = fPane ? fPane->GetScrolledView() : nullptr;
  return body ? body->GetScrollH() : 0;
}

SInt16 VGridColumnDragger::HeaderHeight() const { return fView->GetHeaderHeight(false); }

void VGridColumnDragger::BeginFeedback(VPainter*, DragDropInfo*) {
  VScrolledView* body = fPane ? fPane->GetScrolledView() : nullptr;
  fStripLeft = 0;
  // The usable strip ends at the pane's or the content's right edge, whichever comes first, so
  // empty space after the last column is no drop place.
  fStripRight = body ? std::min(body->GetWidth(), body->GetContentWidth()) : 0;
  const SInt32 height = HeaderHeight();
  const SInt32 width = fView->GetColumnWidth(fColumn, false);
  fImageRect = VRect(fView->GetColumnPosition(fColumn, false) - ScrollOffset(), 0, width, height);

  // Both pointers are cleared before the early return, since MakeFrame takes null pictures as
  // "nothing to draw" and the destructor deletes whatever they hold.
  delete fHeaderImage;
  delete fStripImage;
  fHeaderImage = nullptr;
  fStripImage = nullptr;
  if (width <= 0 || height <= 0 || fStripRight <= 0) return;
  fHeaderImage = new VOffscreenPainter(width, height, 0);
  fHeaderImage->SaveClip(false);
  fHeaderImage->ClipToRect(VRect(0, 0, width, height), false);
  fView->DrawHeaderCellAt(fHeaderImage, fColumn, 0, 0, width, height);
  fHeaderImage->RestoreClip();
  fStripImage = new VOffscreenPainter(fStripRight, height, 0);
  RedrawStrip();
}

// Paints the header cells now in view into the strip picture. It depends on the scroll position
// and must run again after each change of it.
void VGridColumnDragger::RedrawStrip() {
  if (!fStripImage) return;
  VScrolledView* body = fPane ? fPane->GetScrolledView() : nullptr;
  if (!body) return;
  const SInt32 h = body->GetScrollH();
  const SInt32 height = HeaderHeight();
  const SInt32 content = body->GetContentWidth();
  // The first and last columns in view: with scroll 100 and a pane 400 wide, those under 100 and
  // 499. Content narrower than the pane is asked at its own last pixel instead, and a last of 0,
  // no column there, becomes the column count.
  const SInt32 first = fView->GetColumnAt(h, false);
  SInt32 last =
      content < body->GetWidth()
          ? fView->GetColumnAt(content - 1, false)
          : fView->GetColumnAt(
                SInt32(std::min<SInt64>(SInt64(body->GetWidth()) + h - 1, INT32_MAX)), false);
  if (last == 0) last = fView->GetColumnCount();
  fStripImage->SetBackColor(0);
  fStripImage->EraseRectCoords(0, 0, fStripRight, height);
  if (first == 0) return;
  fStripImage->SaveClip(false);
  // Negative when the first column is partly scrolled out: position 80 with scroll 100 starts at
  // -20, and the cell is still drawn at its full width.
  SInt64 x = SInt64(fView->GetColumnPosition(first, false)) - h;
  for (SInt32 c = first; c <= last && x < fStripRight; ++c) {
    const SInt32 width = fView->GetColumnWidth(c, false);
    if (width <= 0) continue;
    fStripImage->ClipToRect(VRect(SInt32(x), 0, width, height), false);
    fView->DrawHeaderCellAt(fStripImage, c, SInt32(x), 0, width, height);
    x += width;
  }
  fStripImage->RestoreClip();
}

// The column before which a drop at x (view coordinates) would insert, count + 1 for after the
// last one, 0 for no place. The column's middle decides: for column 3 at 200, 100 wide, content
// position 250 gives 3 and 251 gives 4.
SInt32 VGridColumnDragger::FindDropTarget(SInt32 x) const {
  SInt32 stripH, stripV;
  GetStripOrigin(&stripH, &stripV);
  const SInt64 inStrip = SInt64(x) - stripH;
  if (inStrip <= fStripLeft || inStrip >= fStripRight) return 0;
  const SInt64 sheetX = inStrip + ScrollOffset();
  if (sheetX > INT32_MAX) return 0;
  const SInt32 t = fView->GetColumnAt(SInt32(sheetX), false);
  if (t == 0) return 0;
  const SInt64 middle =
      SInt64(fView->GetColumnPosition(t, false)) + fView->GetColumnWidth(t, false) / 2;
  return sheetX > middle ? t + 1 : t;
}

SInt32 VGridColumnDragger::GetNewPosition() const {
  SInt32 t = FindDropTarget(fMouseX);
  // The places before and after the dragged column both leave it where it is, so they answer 0
  // like a drop outside the strip.
  if (t == 0 || t == fColumn || t == fColumn + 1) return 0;
  // Taking the column out moves the later ones down by one: column 2 dropped before column 5 ends
  // up as column 4.
  if (t > fColumn) --t;
  return t <= fLockedColumns ? 0 : t;
}

// Builds one whole picture of the strip, with the insertion bar and then the dragged header over
// it, so the screen gets a single copy. The caller owns the result; null means there is nothing to
// show, as when the dragged header lies wholly outside the strip.
VOffscreenPainter* VGridColumnDragger::MakeFrame() const {
  if (!fHeaderImage || !fStripImage) return nullptr;
  if (fImageRect.GetRight() <= fStripLeft || fImageRect.GetLeft() >= fStripRight) return nullptr;
  const SInt32 height = HeaderHeight();
  const VRect strip(0, 0, fStripRight, height);
  auto frame = std::make_unique<VOffscreenPainter>(fStripRight, height, 0);
  if (!frame->GetWorld()) return nullptr;
  fStripImage->CopyBitsTo(strip, frame.get(), strip, 0);

  const SInt32 t = FindDropTarget(fMouseX);
  const SInt32 count = fView->GetColumnCount();
  // No bar among the locked columns, where GetNewPosition refuses the drop as well.
  if (t > fLockedColumns && t >= 1 && t <= count + 1) {
    const SInt32 h = ScrollOffset();
    const SInt64 barX = t == count + 1
                            ? SInt64(fView->GetColumnEnd(count, false)) - kBarInsetAtEnd - h
                            : SInt64(fView->GetColumnPosition(t, false)) - h;
    frame->SetFillColorBytes(0, 0, 128);
    frame->FillRectCoords(SInt32(std::clamp<SInt64>(barX, INT32_MIN, INT32_MAX)), 0, kBarWidth,
                          height);
  }

  // The header picture is reused for every step, so its former blend level is put back after the
  // copy.
  const UInt8 keptLevel = fHeaderImage->SetBlendLevel(kImageBlendLevel);
  fHeaderImage->CopyBitsTo(VRect(0, 0, fImageRect.GetWidth(), height), frame.get(), fImageRect,
                           kBlendCopyMode);
  fHeaderImage->SetBlendLevel(keptLevel);
  return frame.release();
}

void VGridColumnDragger::MoveFeedback(VPainter* painter, VFrame*, VFrame*, SInt32 dh, SInt32,
                                      DragDropInfo*) {
  if (dh == 0) return;
  fMouseX = SInt32(std::clamp<SInt64>(SInt64(fMouseX) + dh, INT32_MIN, INT32_MAX));
  // Once set, fMoved stays set: a mouse that returns to the click point still counts as a drag,
  // not as a click.
  if (!fMoved && std::llabs(SInt64(fStartX) - fMouseX) > kMoveThreshold) fMoved = true;
  if (!fMoved) return;
  fImageRect.SetPosition(
      SInt32(std::clamp<SInt64>(SInt64(fImageRect.GetLeft()) + dh, INT32_MIN, INT32_MAX)), 0);
  std::unique_ptr<VOffscreenPainter> frame(MakeFrame());
  if (!frame || !painter) return;

  // Onto the screen at the header row, within the strip and what the view
  // may draw in.
  SInt32 stripH, stripV;
  GetStripOrigin(&stripH, &stripV);
  VRect shown(stripH, stripV, fStripRight, HeaderHeight());
  VRect visible = fView->GetWindowRect();
  fView->GetVisibleRect(visible);
  SInt32 viewH, viewV;
  fView->GetOrigin(&viewH, &viewV);
  // From window to view coordinates, the ones the strip's rectangle is in; only then can the two
  // be intersected.
  visible.SetPosition(visible.GetLeft() - viewH, visible.GetTop() - viewV);
  shown.Intersect(visible);
  if (shown.IsEmpty()) return;
  // The part left after clipping, shifted back to the frame's own coordinates: with the strip at
  // 0, 20, a shown top of 20 reads from row 0.
  const VRect source(shown.GetLeft() - stripH, shown.GetTop() - stripV, shown.GetWidth(),
                     shown.GetHeight());
  frame->CopyBitsTo(source, painter, shown, 0);
}

void VGridColumnDragger::AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv) {
  VDragger::AutoScroll(painter, dh, dv);
  // Must follow the base's step, because the strip picture is drawn from the current scroll
  // position.
  RedrawStrip();
}

// ---- the grid view's entry points ----

VClic VGridView::HeaderClickToView(const VClic& click) const {
  // A copy: a new click would read the mouse, taking a step of a scripted
  // path before the drag sees it.
  VClic out(click);
  VSplittedPane* pane = GetCurrentPane();
  VCellScrolledView* strip = HeaderStripOf(pane);
  VScrolledView* body = pane ? pane->GetScrolledView() : nullptr;
  SInt32 h = 0, v = 0;
  if (strip) {
    SInt32 sh, sv, vh, vv;
    strip->GetOrigin(&sh, &sv);
    GetOrigin(&vh, &vv);
    h = sh - vh;
    v = sv - vv;
  }
  // From the strip's content to the view: with the strip at the view's left edge and scroll 100, a
  // click at 350 becomes 250.
  out.Offset(h - (body ? body->GetScrollH() : 0), v);
  return out;
}

void VGridView::DrawHeaderCellAt(VPainter* painter, SInt32 column, SInt32 left, SInt32 top,
                                 SInt32 width, SInt32 height) {
  DrawColumnHeaderCell(painter, nullptr, HeaderStripOf(GetCurrentPane()), column, left, top, width,
                       height, kHeaderPass, false);
}

// Column 0 stands for every column, each set by a call of its own; a column without a record is
// left alone.
void VGridView::SetGridColumnWidth(SInt32 column, SInt16 width) {
  if (column == 0) {
    for (SInt32 c = 1; c <= fColumnCount; ++c) SetGridColumnWidth(c, width);
    return;
  }
  if (!GetGridColumn(column)) return;
  BeginChanges();
  SetColumnWidth(width, column, false);
  EndChanges();
  // A stretched column also has a remembered width, which must follow the new one before the
  // layout is updated.
  if (column == fStretchedColumn) fStretchedColumnWidth = width;
  UpdateLayout(false);
}

// Answers true once a drag has run, even if the width ended unchanged; outColumn is written only
// then.
bool VGridView::ResizeColumnFromHeader(VClic* click, bool onlyResizable, SInt32* outColumn) {
  if (!click) return false;
  if (!fColumnsResizable) return false;
  const SInt32 x = click->GetX();
  const SInt32 c = GetColumnAt(x, true);
  if (c == 0) return false;
  const SInt64 left = GetColumnPosition(c, true);
  const SInt64 w = GetColumnWidth(c, true);
  auto resizable = [&](SInt32 column) {
    VGridColumn* record = GetGridColumn(column);
    return record && record->IsResizable();
  };
  SInt32 target = 0;
  // The left border is tested first, so in a very narrow column it wins over the right one. For a
  // column at 200, clicks from 200 to 203 belong to the column before it; column 1 has none before
  // it.
  if (c > 1 && x - left <= kBorderZone) {
    // The border at c's left: the nearest visible (and resizable) column
    // before c, scanning no further than the column under left - 1.
    const SInt32 under = left > 0 ? GetColumnAt(SInt32(left - 1), true) : 0;
    // Columns hidden between the two are passed over: with c 4, column 3 hidden and column 2 under
    // left - 1, the scan tries 3 and then takes 2.
    const SInt32 lowest = std::max<SInt32>(1, under);
    for (SInt32 before = c - 1; before >= lowest && target == 0; --before)
      if (IsColumnVisible(before) && (!onlyResizable || resizable(before))) target = before;
    if (target == 0) target = under;
  } else if ((left + w) - x <= kBorderZone) {
    // For a column at 200, 100 wide, the right border is taken from 297 on.
    target = c;
  }
  if (target == 0 || (onlyResizable && !resizable(target))) return false;

  const VClic inView = HeaderClickToView(*click);
  {
    VGridColumnSizer sizer(this, GetCurrentPane(), target, &inView);
    sizer.TrackDrag();
  }
  if (outColumn) *outColumn = target;
  return true;
}

// False means no drag took place: a refused column or a mouse that stayed within the threshold.
// True with newPosition 0 means the column was dragged but dropped where nothing changes, so
// callers must test both.
bool VGridView::MoveColumnFromHeader(VClic* click, SInt32 column, SInt32 lockedColumns,
                                     SInt32* newPosition) {
  if (newPosition) *newPosition = 0;
  if (!click || column <= lockedColumns || !IsValidColumn(column)) return false;
  const VClic inView = HeaderClickToView(*click);
  VGridColumnDragger dragger(this, GetCurrentPane(), column, lockedColumns, &inView);
  dragger.TrackDrag();
  if (!dragger.HasMoved()) return false;
  if (newPosition) *newPosition = dragger.GetNewPosition();
  return true;
}
