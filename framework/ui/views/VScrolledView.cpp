/*
 * Shows a movable part of larger content and keeps the scroll position, the content size and the
 * two follow flags that the methods below share. Keys become scroll messages to the parent; a
 * delta is then limited by ClampScrollDeltaH/V and applied by ScrollContentBy, while absolute
 * positions go through ScrollTo. Both routes store the position first and then re-place the
 * children, whose window origins include it. Points coming in have the position added, and drawing
 * pushes its negative as the painter's origin. Size changes meet in SetContentSize, which stores
 * them before telling the parent.
 */
#include "framework/ui/views/VScrolledView.h"

#include <algorithm>
#include <cstdlib>

#include "framework/system/KeyCodes.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VViewScroller.h"

namespace {

// The end of a scroll range: content less view, never below 0, so content
// smaller than its view never scrolls.
SInt32 RangeEnd(SInt32 content, SInt32 view) {
  // Subtracts in 64 bits so the difference cannot wrap before max sees it: content 500 in a view
  // of 200 gives 300, content 100 gives 0.
  return SInt32(std::max<SInt64>(0, SInt64(content) - view));
}

SInt32 ClampToRange(SInt64 value, SInt32 end) {
  // std::clamp needs its upper bound to be no less than its lower one, so a negative end counts as
  // 0.
  return SInt32(std::clamp<SInt64>(value, 0, std::max(0, end)));
}

}  // namespace

VScrolledView::VScrolledView(VView* parent, const VRect* rect) : VView(parent, rect) {}

// ---- keys and steps ----

bool VScrolledView::HandleScrollKey(const VKeySwitch& key) {
  if (!fParent) return false;
  SInt32 message = kFrameMsgScrollV;
  SInt64 amount = 0;
  switch (key.key) {
    // Home and End send the whole content height as a delta, which ClampScrollDeltaV cuts to what
    // is left. With content 1000, view 200 and position 300, -1000 becomes -300 and 1000 becomes
    // 500.
    case kKeyCharHome: amount = -SInt64(fContentHeight); break;
    case kKeyCharEnd: amount = fContentHeight; break;
    case kKeyCharPageUp: amount = -SInt64(GetVerticalPageStep(true)); break;
    case kKeyCharPageDown: amount = GetVerticalPageStep(false); break;
    case kKeyCharLeftArrow:
      message = kFrameMsgScrollH;
      amount = -SInt64(GetHorizontalLineStep(true));
      break;
    case kKeyCharRightArrow:
      message = kFrameMsgScrollH;
      amount = GetHorizontalLineStep(false);
      break;
    case kKeyCharUpArrow: amount = -SInt64(GetVerticalLineStep(true)); break;
    case kKeyCharDownArrow: amount = GetVerticalLineStep(false); break;
    default: return false;
  }
  // The position is not touched here, and the key counts as handled whatever the parent does with
  // the message.
  fParent->HandleMessage(this, message, intptr_t(amount));
  return true;
}

SInt32 VScrolledView::GetVerticalLineStep(bool) { return 20; }
SInt32 VScrolledView::GetHorizontalLineStep(bool) { return 20; }
SInt32 VScrolledView::GetHorizontalPageStep(bool) { return fWidth - 10; }
// A view 200 high pages by 190, so a strip of 10 from the previous page stays in sight.
SInt32 VScrolledView::GetVerticalPageStep(bool) { return fHeight - 10; }

// ---- position and content size ----

void VScrolledView::SetScrollH(SInt32 h, bool notify, SInt32 param) {
  // The other axis passes through ScrollTo too, so it is clamped as well if it lies beyond the
  // content size.
  ScrollTo(h, fScrollV, notify, param);
}

void VScrolledView::SetScrollV(SInt32 v, bool notify, SInt32 param) {
  ScrollTo(fScrollH, v, notify, param);
}

// The cast yields null both without a parent and for a parent of another type, so callers need
// just one test.
VViewScroller* VScrolledView::GetScroller() const { return dynamic_cast<VViewScroller*>(fParent); }

void VScrolledView::ReplaceChildren() {
  UpdateWindowPosition(fParent ? fParent->IsScrollingView() : false);
}

void VScrolledView::ScrollTo(SInt32 h, SInt32 v, bool notify, SInt32 param) {
  // The limit is the content size, not the range's end: with content 1000 and view 200, position
  // 900 is kept here, and GetVerticalScrollInfo later brings it to 800.
  h = ClampToRange(h, fContentWidth);
  v = ClampToRange(v, fContentHeight);
  // Compared after clamping, so a request beyond the limit does no work and causes no layout when
  // the view is already there.
  if (h == fScrollH && v == fScrollV) return;
  fScrollH = h;
  fScrollV = v;
  ReplaceChildren();
  if (!notify) return;
  if (VViewScroller* scroller = GetScroller()) scroller->Layout(param);
}

void VScrolledView::SetWidthFollowsView(bool follows) {
  if (follows == fWidthFollowsView) return;
  fWidthFollowsView = follows;
  // Only the flag has changed so far. The content width takes the view's width at the next
  // SetContentSize, for instance from GetHorizontalScrollInfo or ResizeTo.
  if (VViewScroller* scroller = GetScroller()) scroller->Layout(kInvalPending);
}

void VScrolledView::SetHeightFollowsView(bool follows) {
  if (follows == fHeightFollowsView) return;
  fHeightFollowsView = follows;
  if (VViewScroller* scroller = GetScroller()) scroller->Layout(kInvalPending);
}

void VScrolledView::SetContentHeight(SInt32 height, bool notify, SInt32 param) {
  if (height == fContentHeight) return;
  // A width that follows the view is passed as -1, because SetContentSize with notify sets both
  // flags anew and a plain number would end the following.
  SetContentSize(fWidthFollowsView ? -1 : fContentWidth, height, notify, param);
}

void VScrolledView::SetContentWidth(SInt32 width, bool notify, SInt32 param) {
  if (width == fContentWidth) return;
  SetContentSize(width, fHeightFollowsView ? -1 : fContentHeight, notify, param);
}

void VScrolledView::SetContentSize(SInt32 width, SInt32 height, bool notify, SInt32 param) {
  if (width == fContentWidth && height == fContentHeight) return;
  // Without notify the flags stay as they are, so -1 then means the view's size for this call
  // only.
  if (notify) {
    fWidthFollowsView = width == -1;
    fHeightFollowsView = height == -1;
  }
  // -1 is never a size: it always means the view's own.
  if (fWidthFollowsView || width == -1) width = fWidth;
  if (fHeightFollowsView || height == -1) height = fHeight;
  // Tested again now that -1 has become a real size: a flag may have changed while the size did
  // not, and then no message is sent.
  if (width == fContentWidth && height == fContentHeight) return;
  // The scroll position is not clamped here. If content shrinks from 1000 to 300 at position 700,
  // it stays 700 until ScrollTo or a Get...ScrollInfo call corrects it.
  fContentWidth = width;
  fContentHeight = height;
  if (notify && fParent) fParent->HandleMessage(this, kFrameMsgContentSizeChanged, param);
}

SInt32 VScrolledView::AdjustScrollDeltaV(SInt32 delta, SInt32) { return delta; }
SInt32 VScrolledView::AdjustScrollDeltaH(SInt32 delta, SInt32) { return delta; }

void VScrolledView::ScrollContentBy(VPainter*, SInt32 dh, SInt32 dv) {
  if (dh == 0 && dv == 0) return;
  ShiftScrollPosition(dh, dv);
}

// Nothing is clamped here, unlike in ScrollTo, so the delta should already have passed
// ClampScrollDeltaH/V.
void VScrolledView::ShiftScrollPosition(SInt32 dh, SInt32 dv) {
  fScrollH += dh;
  fScrollV += dv;
  ReplaceChildren();
}

// This query also updates the view: a following content width is refreshed and the clamped
// position is stored. Both happen without notify, so a scroller that asks during its layout is not
// sent into another one. Content 1000, width 200 and position 900 give value 800, max 800 and page
// 200.
void VScrolledView::GetHorizontalScrollInfo(SInt32* value, SInt32* max, SInt32* page) {
  SInt32 position = fScrollH;
  if (fWidthFollowsView) {
    SetContentSize(fWidth, fContentHeight, false, 0);
    position = 0;
  }
  const SInt32 end = RangeEnd(fContentWidth, fWidth);
  position = ClampToRange(position, end);
  SetScrollH(position, false, 0);
  *value = position;
  *max = end;
  *page = fWidth;
}

void VScrolledView::GetVerticalScrollInfo(SInt32* value, SInt32* max, SInt32* page) {
  SInt32 position = fScrollV;
  if (fHeightFollowsView) {
    // The content now equals the view, so the range's end is 0 and the position can only be 0.
    SetContentSize(fContentWidth, fHeight, false, 0);
    position = 0;
  }
  const SInt32 end = RangeEnd(fContentHeight, fHeight);
  position = ClampToRange(position, end);
  SetScrollV(position, false, 0);
  *value = position;
  *max = end;
  *page = fHeight;
}

namespace {

// The shared rule of ClampScrollDeltaH/V; adjust is the view's snapping.
template <typename Adjust>
SInt32 ClampDelta(SInt32 delta, SInt32 position, SInt32 end, Adjust adjust) {
  if (delta == 0) return 0;
  // With end 800 and position 750, a delta of 100 is limited to 50. A position already past the
  // end is pulled back whatever the direction: position 900 and delta 10 give -100.
  const SInt64 limited = std::clamp<SInt64>(SInt64(position) + delta, 0, end) - position;
  SInt64 adjusted = adjust(SInt32(limited), position);
  if ((adjusted < 0 && position <= 0) || (adjusted > 0 && position >= end)) adjusted = 0;
  // Clamped once more because snapping may overshoot: at position 790 with end 800, a limited
  // delta of 10 snapped to 20 comes back as 10.
  return SInt32(std::min<SInt64>(end, std::max<SInt64>(0, position + adjusted)) - position);
}

}  // namespace

SInt32 VScrolledView::ClampScrollDeltaH(SInt32 delta) {
  return ClampDelta(delta, fScrollH, RangeEnd(fContentWidth, fWidth),
                    [this](SInt32 d, SInt32 current) { return AdjustScrollDeltaH(d, current); });
}

SInt32 VScrolledView::ClampScrollDeltaV(SInt32 delta) {
  return ClampDelta(delta, fScrollV, RangeEnd(fContentHeight, fHeight),
                    [this](SInt32 d, SInt32 current) { return AdjustScrollDeltaV(d, current); });
}

// ---- frame slots ----

void VScrolledView::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  // The base class goes first, so that SetContentSize resolves -1 with the new size. If neither
  // dimension follows, the unchanged size returns early there and the parent gets no message.
  VView::ResizeTo(width, height, redraw);
  SetContentSize(fWidthFollowsView ? -1 : fContentWidth, fHeightFollowsView ? -1 : fContentHeight,
                 true, 0);
}

void VScrolledView::Invalidate(SInt32 mode) {
  // The last branch names VFrame's version to bypass the override below, which takes content
  // coordinates and would subtract the scroll position from 0, 0.
  if (mode == kInvalByTop)
    InvalidateFrame(this);
  else if (mode == kInvalNow)
    // Drawn now through the content-coordinate path, which pushes the
    // scroll position once.
    InvalidateRect(fScrollH, fScrollV, fWidth, fHeight, kInvalNow);
  else
    VFrame::InvalidateRect(0, 0, fWidth, fHeight, mode);
}

void VScrolledView::InvalidateRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                   SInt32 mode) {
  if (mode == kInvalNone || !fParent) return;
  VRect area(SInt32(SInt64(fWindowH) + left - fScrollH), SInt32(SInt64(fWindowV) + top - fScrollV),
             width, height);
  const VRect own = GetWindowRect();
  if (area.GetLeft() >= own.GetRight() || area.GetTop() >= own.GetBottom() ||
      area.GetRight() <= own.GetLeft() || area.GetBottom() <= own.GetTop())
    return;
  area.Intersect(own);
  WindowRef window = GetWindowRef();
  if (!window) return;
  if (mode == kInvalByTop) {
    fParent->UpdateNow(area.GetLeft(), area.GetTop(), area.GetWidth(), area.GetHeight());
    return;
  }
  if (mode == kInvalNow) {
    VRegion visible;
    GetVisibleRegion(visible);
    visible.Intersect(area);
    if (visible.IsEmpty()) return;
    // VFrame's painter is used because this class's GetPainter already pushes the scroll position,
    // and DrawTree would push it a second time.
    VPainter* painter = VFrame::GetPainter();
    if (!painter) {
      // Without a painter the area is left for a later update instead of being drawn now.
      mode = kInvalPending;
    } else {
      painter->SaveClip(false);
      painter->ClipToRegion(&visible, false);
      painter->BeginOffscreen(this);
      DrawTree(painter);
      painter->CopyOffscreen(false);
      painter->RestoreClip();
      ReleasePainter();
    }
  }
  // Reached after drawing as well as for deferred modes; the last argument is true only if the
  // area has just been drawn.
  InvalidateWindowRect(window, &area, mode == kInvalNow);
}

void VScrolledView::TrackMouse(const VPoint& point, bool entering) {
  VView::TrackMouse(ToContent(point), entering);
}

VFrame* VScrolledView::FindFrameAt(const VPoint& local) {
  if (!IsVisible()) return nullptr;
  VFrame* found = VView::FindFrameAt(ToContent(local));
  if (found && found != this) return found;
  // The view itself is hit in its own coordinates, not the content's.
  return ContainsLocalPoint(local) ? this : nullptr;
}

VFrame* VScrolledView::FindDropTargetAt(VDragger* drag, const VPoint& local) {
  if (!IsVisible()) return nullptr;
  VFrame* found = VView::FindDropTargetAt(drag, ToContent(local));
  if (found && found != this) return found;
  // The children have been searched by now, so the view itself is tested with the unshifted point.
  return VFrame::FindDropTargetAt(drag, local);
}

VFrame* VScrolledView::FindClickableFrameAt(const VPoint& local, bool onlyClickable) {
  return VView::FindClickableFrameAt(ToContent(local), onlyClickable);
}

void VScrolledView::DrawTree(VPainter* painter) {
  if (!painter || !IsVisible() || !painter->IsFrameVisible(this)) return;
  const SInt16 look = fLookIndex == -2 ? painter->GetLookIndex() : fLookIndex;
  painter->SaveClip(false);
  painter->ClipToFrame(this, nullptr, true);
  painter->SetLookHandler(look);
  painter->PushOrigin(-fScrollH, -fScrollV);
  Draw(painter);
  for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child)) {
    if (!child->IsVisible()) continue;
    // The child's offset is worked back to content coordinates, since the origin already includes
    // the negative scroll position. With the view at 50, scroll 300 and a child at window 90, 90 -
    // 50 + 300 gives 340, which shows at 40 in the view.
    SInt32 childH, childV;
    child->GetOrigin(&childH, &childV);
    // The children's window origins already carry the scroll position.
    painter->PushOrigin(childH - fWindowH + fScrollH, childV - fWindowV + fScrollV);
    // Set again for each child, because drawing the previous one may have left another look in the
    // painter.
    painter->SetLookHandler(look);
    child->DrawTree(painter);
    painter->PopOrigin();
  }
  painter->PopOrigin();
  painter->SetLookHandler(look);
  painter->RestoreClip();
}

// The click stays in content coordinates while this view and its children
// see it, and goes back for the parent, which may offer it to a sibling.
bool VScrolledView::DispatchClick(VClic* clic) {
  if (!clic) return false;
  clic->Offset(fScrollH, fScrollV);
  const bool handled = VView::DispatchClick(clic);
  clic->Offset(-fScrollH, -fScrollV);
  return handled;
}

void VScrolledView::DispatchMouseWheel(VClic* wheel) {
  if (!wheel) return;
  // Kept in locals because the wheel may scroll this view during the dispatch, and the same offset
  // must be taken off afterwards.
  const SInt32 dh = fScrollH, dv = fScrollV;
  wheel->Offset(dh, dv);
  VView::DispatchMouseWheel(wheel);
  wheel->Offset(-dh, -dv);
}

void VScrolledView::StartDragAt(VClic* clic) {
  if (!clic) return;
  clic->Offset(fScrollH, fScrollV);
  StartDrag(clic);
}

VPainter* VScrolledView::GetPainter() {
  VPainter* painter = VView::GetPainter();
  if (painter) painter->PushOrigin(-fScrollH, -fScrollV);
  return painter;
}

void VScrolledView::ScrollContent(SInt32 dh, SInt32 dv, VRegion& updateOut) {
  VView::ScrollContent(dh, dv, updateOut);
  // The base class's region is moved by the scroll position to give callers content coordinates.
  updateOut.SetPosition(updateOut.GetLeft() + fScrollH, updateOut.GetTop() + fScrollV);
}

void VScrolledView::PopUpMenu(VResourceFile* file, SInt16 menuID, SInt32 h, SInt32 v, bool small) {
  VView::PopUpMenu(file, menuID, h - fScrollH, v - fScrollV, small);
}

void VScrolledView::GetMouse(SInt32* h, SInt32* v) {
  VView::GetMouse(h, v);
  *h += fScrollH;
  *v += fScrollV;
}

bool VScrolledView::IsScrollingView() const { return true; }

void VScrolledView::GetScrollOffsets(SInt32* h, SInt32* v) const {
  *h = fScrollH;
  *v = fScrollV;
}

VFrame* VScrolledView::Clone(VView* newParent, SInt32 options) {
  VScrolledView* copy = new VScrolledView(newParent);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

// A source of another type leaves the scroll fields alone, and the base class copies the rest. The
// uncovered region is not copied, as it describes only the last move drawn by its own view.
void VScrolledView::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  if (const VScrolledView* view = dynamic_cast<const VScrolledView*>(&source)) {
    // The position first, so the copied children are placed by it.
    fScrollH = view->fScrollH;
    fScrollV = view->fScrollV;
    fContentWidth = view->fContentWidth;
    fContentHeight = view->fContentHeight;
    fWidthFollowsView = view->fWidthFollowsView;
    fHeightFollowsView = view->fHeightFollowsView;
  }
  VView::CopyFrom(newParent, source, options);
}

VPoint VScrolledView::ToContent(const VPoint& viewPoint) const {
  return VPoint(viewPoint.GetX() + fScrollH, viewPoint.GetY() + fScrollV);
}

VPoint VScrolledView::ToView(const VPoint& contentPoint) const {
  return VPoint(contentPoint.GetX() - fScrollH, contentPoint.GetY() - fScrollV);
}

void VScrolledView::MoveDrawnContent(VPainter* painter, SInt32 dh, SInt32 dv) {
  // Emptied before the painter test, so a call without a painter leaves no region from an earlier
  // move.
  fUncovered.SetEmpty();
  if (!painter) return;
  VRegion shown;
  GetVisibleRegion(shown);
  // A shift as large as the view on either axis leaves no old pixel usable, and then the whole
  // shown region is drawn anew.
  const bool keepsSome = std::llabs(SInt64(dh)) < fWidth && std::llabs(SInt64(dv)) < fHeight;
  if (keepsSome)
    painter->ScrollShownRect(VRect(fScrollH, fScrollV, fWidth, fHeight), -dh, -dv, &shown);
  // Where a moved pixel came from outside what is shown, the view draws:
  // the shown part less the shown part moved along.
  fUncovered.Assign(shown);
  if (keepsSome) {
    // For a view 200 high and dv 30, shown rows 0 to 200 move to -30 to 170, which leaves 170 to
    // 200 to draw.
    VRegion moved(shown);
    moved.SetPosition(moved.GetLeft() - dh, moved.GetTop() - dv);
    fUncovered.Subtract(moved);
  }
  // Window coordinates to content coordinates.
  fUncovered.SetPosition(fUncovered.GetLeft() - fWindowH + fScrollH,
                         fUncovered.GetTop() - fWindowV + fScrollV);
  if (!fUncovered.IsEmpty()) {
    painter->SaveClip(false);
    // The clip must be set before the next push, while the origin still matches the region's
    // content coordinates. That push then cancels the negative scroll offset DrawTree adds itself.
    painter->ClipToRegionAtOrigin(fUncovered, true);
    painter->PushOrigin(fScrollH, fScrollV);
    DrawTree(painter);
    painter->PopOrigin();
    painter->RestoreClip();
  }
  fRedrawMark = false;
}
