/*
 * Arranges a scrolled view with its bars and turns scroll requests into drawing. A scroll message
 * enters HandleMessage and becomes ScrollBy, which clamps the delta, moves the bars and picks one
 * of two drawing routes. Both get a painter from OpenSession, draw into its buffer, copy the
 * result and hand the painter to CloseSession. The shared state is fBatchPainter: while it is set,
 * GetPainter, the sessions and RedrawChildNow use it and leave it open. The bars and the view are
 * children owned through the VView list, so code here that deletes one clears its pointer first.
 */
#include "framework/ui/views/VViewScroller.h"

#include <algorithm>

#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VScrolledView.h"
#include "platform/draw/QuickDraw.h"

namespace {

// Look colour of the corner between the bars.
constexpr SInt32 kScrollerCornerColor = 18;
// Solid pattern kind.
constexpr SInt32 kScrollerCornerPattern = 6;

}  // namespace

VViewScroller::VViewScroller(VView* parent, bool verticalBar, bool horizontalBar, bool smallBars,
                             const VRect* rect)
    : VView(parent, rect), fSmallBars(smallBars) {
  // Virtual calls made in a constructor stop at this class, so overrides in a derived class do not
  // run here. Relayout is off because there is no scrolled view to lay out yet.
  SetHorizontalScrollBar(horizontalBar, false);
  SetVerticalScrollBar(verticalBar, false);
}

VViewScroller::~VViewScroller() {
  // This cannot wait for ~VView: ending the session calls the virtual ReleasePainter, which
  // reaches this class's version only while the object is still a VViewScroller.
  if (fBatchPainter) CloseBatch();
}

// ---- bars ----

void VViewScroller::SetHorizontalScrollBar(bool on, bool relayout) {
  if (on && !fHorizontalBar) {
    fHorizontalBar = new VScrollBar(this, true, fSmallBars);
  } else if (!on && fHorizontalBar) {
    // The member is cleared first, so anything that BeginDestroy sets off finds no bar instead of
    // a dying one.
    VScrollBar* bar = fHorizontalBar;
    fHorizontalBar = nullptr;
    bar->BeginDestroy();
    delete bar;
  }
  fWantsHorizontal = on;
  if (relayout) Layout(kInvalPending);
}

void VViewScroller::SetVerticalScrollBar(bool on, bool relayout) {
  if (on && !fVerticalBar) {
    fVerticalBar = new VScrollBar(this, false, fSmallBars);
  } else if (!on && fVerticalBar) {
    VScrollBar* bar = fVerticalBar;
    fVerticalBar = nullptr;
    bar->BeginDestroy();
    delete bar;
  }
  fWantsVertical = on;
  if (relayout) Layout(kInvalPending);
}

void VViewScroller::SetHorizontalBarScrollable(bool scrollable, SInt32 redrawMode) {
  if (fHorizontalBar) fHorizontalBar->SetScrollable(scrollable, redrawMode);
}

void VViewScroller::SetVerticalBarScrollable(bool scrollable, SInt32 redrawMode) {
  if (fVerticalBar) fVerticalBar->SetScrollable(scrollable, redrawMode);
}

void VViewScroller::SetScrolledView(VScrolledView* view, bool relayout) {
  // Passing the view already attached skips the deletion; passing null deletes the old view and
  // leaves the scroller empty.
  if (fScrolledView && fScrolledView != view) {
    VScrolledView* old = fScrolledView;
    fScrolledView = nullptr;
    old->BeginDestroy();
    delete old;
  }
  fScrolledView = view;
  if (view) view->SetParent(this);
  if (relayout) Layout(kInvalPending);
}

VScrolledView* VViewScroller::GetTargetView() { return fScrolledView; }

// ---- layout ----

void VViewScroller::Layout(SInt32 redrawMode) {
  // Without a view nothing is placed and the bars keep their old bounds.
  if (!fScrolledView) return;
  const SInt32 hThick = fHorizontalBar ? fHorizontalBar->GetHeight() : 0;
  const SInt32 vThick = fVerticalBar ? fVerticalBar->GetWidth() : 0;
  fInSizeBoxCorner = IsInSizeBoxCorner();
  // A single bar in the size box's corner ends short of the box.
  const SInt32 reserve = fInSizeBoxCorner && hThick != vThick ? std::max(hThick, vThick) : 0;
  // At 200 by 100 with only a vertical bar, 16 wide and in the corner, reserve is 16, the view
  // gets 184 by 100 and the bar is 84 long. With both bars 16 thick reserve is 0, the view gets
  // 184 by 84 and the bars are 85 and 185 long; the extra 1 makes them meet in the corner pixel.
  const SInt32 viewH = std::max(fHeight - hThick, 0);
  const SInt32 viewW = std::max(fWidth - vThick, 0);
  // The view gets its new size before its scroll figures are read below, since the page and the
  // maximum can depend on that size.
  fScrolledView->MoveTo(0, 0, true);
  fScrolledView->ResizeTo(viewW, viewH, true);

  SInt32 value, max, page;
  if (fVerticalBar) {
    fScrolledView->GetVerticalScrollInfo(&value, &max, &page);
    fVerticalBar->MoveTo(viewW, 0, true);
    fVerticalBar->ResizeTo(vThick, viewH - reserve + (fHorizontalBar ? 1 : 0), true);
    // A maximum of 0 leaves nothing to scroll: the bar is switched off and its page, maximum and
    // value are not touched.
    if (max == 0) {
      fVerticalBar->SetScrollable(false, kInvalPending);
    } else {
      fVerticalBar->SetScrollable(true, kInvalPending);
      fVerticalBar->SetPageSize(page, kInvalPending);
      fVerticalBar->SetMaximum(max, kInvalPending);
      fVerticalBar->SetValue(value, kInvalPending);
    }
  }
  if (fHorizontalBar) {
    fScrolledView->GetHorizontalScrollInfo(&value, &max, &page);
    fHorizontalBar->MoveTo(0, viewH, true);
    fHorizontalBar->ResizeTo(viewW - reserve + (fVerticalBar ? 1 : 0), hThick, true);
    if (max == 0) {
      fHorizontalBar->SetScrollable(false, kInvalPending);
    } else {
      fHorizontalBar->SetScrollable(true, kInvalPending);
      fHorizontalBar->SetPageSize(page, kInvalPending);
      fHorizontalBar->SetMaximum(max, kInvalPending);
      fHorizontalBar->SetValue(value, kInvalPending);
    }
  }
  if (IsVisible() && !fHiddenByParent) Invalidate(redrawMode);
}

void VViewScroller::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  // The base is told not to redraw, because Layout asks for that once the view and the bars have
  // their new places.
  VView::ResizeTo(width, height, false);
  Layout(redraw ? kInvalPending : kInvalNone);
}

void VViewScroller::Draw(VPainter* painter) {
  if (!painter) return;
  painter->SetFillPattern(kScrollerCornerPattern);
  painter->SetFillColor(kScrollerCornerColor);
  // DrawTree calls Draw before it draws the children, so they cover this fill and it stays visible
  // only where no child lies.
  painter->FillRectCoords(0, 0, fWidth, fHeight);
  if ((fHorizontalBar || fVerticalBar) && fInSizeBoxCorner)
    HandleMessage(this, kFrameMsgDrawSizeBox, reinterpret_cast<intptr_t>(painter));
}

// ---- messages and batches ----

SInt32 VViewScroller::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (!fParent) return 0;
  switch (message) {
    case kFrameMsgScrollH: ScrollBy(SInt32(param), 0, kInvalNow); return 1;
    case kFrameMsgScrollV: ScrollBy(0, SInt32(param), kInvalNow); return 1;
    case kFrameMsgScrollBoth:
      // The horizontal delta is in the high 16 bits and the vertical one in the low 16; the SInt16
      // casts bring back the signs. 0x0005FFFD scrolls by 5 and -3.
      ScrollBy(SInt16(UInt32(param) >> 16), SInt16(UInt32(param) & 0xFFFF), kInvalNow);
      return 1;
    case kFrameMsgContentSizeChanged: Layout(SInt32(param)); return 1;
    case kFrameMsgScrollBatchBegin: OpenBatch(); return 1;
    case kFrameMsgScrollBatchEnd: CloseBatch(); return 1;
    default: return VView::HandleMessage(sender, message, param);
  }
}

void VViewScroller::OpenBatch() {
  // Batches do not nest: a second begin keeps the running one, and the first end closes it. If no
  // painter can be had, fBatchPainter stays null and each later step tries a session of its own.
  if (fBatchPainter) return;
  fBatchPainter = BeginOffscreenSession();
}

void VViewScroller::CloseBatch() {
  if (!fBatchPainter) return;
  VPainter* painter = fBatchPainter;
  // The member must be null before the session ends: ReleasePainter does nothing while it is set,
  // so the painter would not be given back.
  fBatchPainter = nullptr;
  EndOffscreenSession(painter);
}

void VViewScroller::BeginDestroy() {
  HandleMessage(this, kFrameMsgScrollBatchEnd, 0);
  // Without a parent the message is not taken; the batch still ends.
  if (fBatchPainter) CloseBatch();
  // VView::BeginDestroy deletes the children these point to, so they are dropped before it runs.
  fScrolledView = nullptr;
  fHorizontalBar = fVerticalBar = nullptr;
  VView::BeginDestroy();
}

VPainter* VViewScroller::GetPainter() {
  return fBatchPainter ? fBatchPainter : VView::GetPainter();
}

void VViewScroller::ReleasePainter() {
  if (!fBatchPainter) VView::ReleasePainter();
}

VPainter* VViewScroller::OpenSession(bool* own) {
  *own = false;
  if (fBatchPainter) return fBatchPainter;
  VPainter* painter = BeginOffscreenSession();
  *own = painter != nullptr;
  return painter;
}

// A batch's painter is left alone. For a session of its own, the caller must already have ended
// the buffer, by EndOffscreen or by a copy whose last argument is false; only the clip and the
// painter remain to be given back.
void VViewScroller::CloseSession(VPainter* painter, bool own) {
  if (!own || !painter) return;
  painter->RestoreClip();
  ReleasePainter();
}

// ---- scrolling ----

void VViewScroller::ScrollBy(SInt32 dh, SInt32 dv, SInt32 mode) {
  if (!fScrolledView) return;
  // Clamping before the bar moves keeps bar and view in step: with 10 left to go, a request for 30
  // becomes 10 and a bar at 90 goes to 100. The bars get kInvalNone because in kInvalNow mode the
  // scroll step draws them itself.
  dh = fScrolledView->ClampScrollDeltaH(dh);
  if (fHorizontalBar && dh != 0)
    fHorizontalBar->SetValue(fHorizontalBar->GetValue() + dh, kInvalNone);
  dv = fScrolledView->ClampScrollDeltaV(dv);
  if (fVerticalBar && dv != 0) fVerticalBar->SetValue(fVerticalBar->GetValue() + dv, kInvalNone);
  if (mode != kInvalNow) {
    ShiftContent(dh, dv);
    return;
  }
  if (fMovesPixels)
    ScrollByMovingPixels(dh, dv);
  else
    ScrollByRedrawing(dh, dv);
}

void VViewScroller::ScrollByRedrawing(SInt32 dh, SInt32 dv) {
  bool own = false;
  VPainter* painter = OpenSession(&own);
  // The position moves even without a painter, so that a later update finds the content in its new
  // place.
  ShiftContent(dh, dv);
  if (!painter) {
    // No window to draw in now: the next update draws it.
    Invalidate(kInvalPending);
    return;
  }
  DrawTree(painter);
  // The argument says whether the buffer stays open: true inside a batch, where more steps may
  // follow, false for a session opened by this call.
  painter->CopyOffscreen(!own);
  CloseSession(painter, own);
}

void VViewScroller::ScrollByMovingPixels(SInt32 dh, SInt32 dv) {
  bool own = false;
  VPainter* painter = OpenSession(&own);
  if (!painter) {
    ShiftContent(dh, dv);
    Invalidate(kInvalPending);
    return;
  }
  VRegion update;
  DrawScrollStep(painter, dh, dv, true, update);
  // When nothing reached the buffer, a session of its own just ends it without a copy. A batch
  // takes the other branch even then, and its buffer stays open.
  if (update.IsEmpty() && own) {
    painter->EndOffscreen();
  } else {
    painter->CopyOffscreenRegion(&update, !own);
  }
  CloseSession(painter, own);
}

void VViewScroller::DrawScrollStep(VPainter* painter, SInt32 dh, SInt32 dv, bool stillBarsToo,
                                   VRegion& update) {
  // A mark means that the child still has to be drawn in this step. Marks are set before the
  // content moves, so a scrolled view whose moved pixels were enough can come back unmarked, while
  // one still marked is drawn whole. With a zero delta DrawScrolled returns at once and the view
  // keeps its mark.
  for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child)) {
    const bool stillBar =
        (child == fHorizontalBar && dh == 0) || (child == fVerticalBar && dv == 0);
    if (child->IsVisible() && (stillBarsToo || !stillBar)) child->SetRedrawMark(true);
  }
  DrawScrolled(painter, dh, dv);
  // A view that moved its own pixels on screen drew only what came into
  // view; that reaches the screen from the buffer.
  if ((dh != 0 || dv != 0) && fScrolledView && fScrolledView->IsVisible() &&
      !fScrolledView->GetRedrawMark()) {
    // The uncovered region is in content coordinates; taking off the scroll position and adding
    // the view's left and top gives scroller coordinates. Content at 500 with a scroll of 480 and
    // a view at 0 lands at 20.
    VRegion uncovered(fScrolledView->GetUncoveredRegion());
    uncovered.SetPosition(
        uncovered.GetLeft() - fScrolledView->GetScrollH() + fScrolledView->GetLeft(),
        uncovered.GetTop() - fScrolledView->GetScrollV() + fScrolledView->GetTop());
    update.Union(uncovered);
  }
  for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child)) {
    if (!child->GetRedrawMark()) continue;
    // The mark is cleared before the visibility test, so a hidden child does not carry it into the
    // next step.
    child->SetRedrawMark(false);
    if (!child->IsVisible()) continue;
    SInt32 childH, childV;
    child->GetOrigin(&childH, &childV);
    painter->PushOrigin(childH - fWindowH, childV - fWindowV);
    child->DrawTree(painter);
    painter->PopOrigin();
    update.Union(child->GetRect());
  }
}

void VViewScroller::DrawScrolled(VPainter* painter, SInt32 dh, SInt32 dv) {
  if (!fScrolledView || (dh == 0 && dv == 0)) return;
  // The scroll position is still the old one here, so the delta is taken off too, which puts the
  // origin at the start of the content as it will lie after the scroll. A view at 0, scrolled to
  // 40, with dh 10 gives -50.
  if (painter)
    painter->PushOrigin(fScrolledView->GetLeft() - fScrolledView->GetScrollH() - dh,
                        fScrolledView->GetTop() - fScrolledView->GetScrollV() - dv);
  fScrolledView->ScrollContentBy(painter, dh, dv);
  if (painter) painter->PopOrigin();
}

void VViewScroller::ShiftContent(SInt32 dh, SInt32 dv) {
  if (fScrolledView) fScrolledView->ShiftScrollPosition(dh, dv);
}

void VViewScroller::RedrawChildNow(VFrame* child) {
  if (!child) return;
  if (!fBatchPainter) {
    child->Invalidate(kInvalNow);
    return;
  }
  VPainter* painter = fBatchPainter;
  SInt32 childH, childV;
  child->GetOrigin(&childH, &childV);
  painter->PushOrigin(childH - fWindowH, childV - fWindowV);
  // The child is drawn here without this view's own DrawTree around it, so the clip and the look
  // which that would set up are set here and put back afterwards.
  painter->SaveClip(false);
  painter->ClipToFrame(child, nullptr, true);
  const SInt16 previous = painter->SetLookHandler(GetInheritedLookIndex());
  child->DrawTree(painter);
  painter->SetLookHandler(previous);
  painter->RestoreClip();
  painter->PopOrigin();
  // The rectangle is in the scroller's coordinates, so the copy comes only after the child's
  // origin has been popped. Passing true keeps the batch's buffer open.
  const VRect rect = child->GetRect();
  painter->CopyOffscreenRect(&rect, true);
}
