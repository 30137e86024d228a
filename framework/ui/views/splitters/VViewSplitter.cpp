/*
 * Arranges a scrolled view with its scroll bars, split boxes, side frames and corners, and lets
 * the user split it in two. It works either as a leaf, which holds the view and its parts, or as a
 * split view, which holds two halves and a bar. Split hands the leaf's parts to a first half and
 * clones that for the second; Unsplit takes the kept half's parts back. Clicks on boxes and bars
 * arrive as messages and run drags that end in Split, MoveSplit or Unsplit. Halves pass size and
 * focus messages up through fOwnerSplitter, and the outermost view sends them down again.
 */
#include "framework/ui/views/splitters/VViewSplitter.h"

#include <algorithm>

#include "framework/core/VLookHandler.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/splitters/VSplitArea.h"
#include "framework/ui/views/splitters/VSplitDragger.h"

namespace {

// A split drag shorter than this does nothing.
constexpr SInt32 kSplitDragThreshold = 6;
// The smallest side of a half before a bar drag removes it.
constexpr SInt32 kMinimumHalfSide = 16;

// Walks up the parent chain, so a frame lies within itself and a null frame lies nowhere. The
// frame must still exist when this is asked.
bool IsWithinSplitFrame(const VFrame* frame, const VFrame* ancestor) {
  for (; frame; frame = frame->GetParent())
    if (frame == ancestor) return true;
  return false;
}

// Takes a frame out of the tree for good.
template <typename T>
void DestroySplitPart(T*& frame) {
  if (!frame) return;
  T* old = frame;
  // The caller's pointer is cleared first, so code that runs during the destruction finds an empty
  // slot and not a dying frame.
  frame = nullptr;
  old->BeginDestroy();
  delete old;
}

// (width, height) of a corner by its mode, b the thickness of the
// horizontal side next to it and c that of the vertical one.
void SplitCornerSize(UInt8 mode, SInt32 b, SInt32 c, SInt32* w, SInt32* h) {
  *w = *h = 0;
  const bool hasB = b != 0, hasC = c != 0;
  auto set = [&](SInt32 width, SInt32 height) {
    *w = width;
    *h = height;
  };
  // With b = 20 and c = 30, modes 0, 1, 4 and 5 give 30 x 20 and modes 2 and 3 give nothing. With
  // b = 20 alone, modes 0, 2 and 4 give 20 x 20; with c = 30 alone, modes 1, 3 and 4 give 30 x 30.
  // An unknown mode gives no corner.
  switch (mode) {
    case 0:
      if (hasB && hasC)
        set(c, b);
      else if (hasB)
        set(b, b);
      break;
    case 1:
      if (hasB && hasC)
        set(c, b);
      else if (hasC)
        set(c, c);
      break;
    case 2:
      if (hasB && !hasC) set(b, b);
      break;
    case 3:
      if (hasC && !hasB) set(c, c);
      break;
    case 4:
      if (hasB && hasC)
        set(c, b);
      else if (hasB)
        set(b, b);
      else if (hasC)
        set(c, c);
      break;
    case 5:
      if (hasB && hasC) set(c, b);
      break;
    default: break;
  }
}

void SetSplitBarFromView(VScrollBar* bar, SInt32 value, SInt32 max, SInt32 page) {
  bar->SetScrollable(max != 0, kInvalPending);
  // A maximum of 0 means there is nothing to scroll; the bar then keeps its old page, maximum and
  // value. Otherwise the value is set last, once the range it belongs to is in place.
  if (max == 0) return;
  bar->SetPageSize(page, kInvalPending);
  bar->SetMaximum(max, kInvalPending);
  bar->SetValue(value, kInvalPending);
}

}  // namespace

VViewSplitter::VViewSplitter(VView* parent, bool verticalBar, bool horizontalBar,
                             bool verticalSplitBox, bool horizontalSplitBox)
    : VViewScroller(parent, verticalBar, horizontalBar, false) {
  SetVerticalSplitBox(verticalSplitBox, true);
  SetHorizontalSplitBox(horizontalSplitBox, true);
}

VViewSplitter::~VViewSplitter() {
  // The children go with the view; nothing here may point at them after.
  fFirstHalf = fSecondHalf = nullptr;
  fSplitBar = nullptr;
  fHorizontalSplitBox = fVerticalSplitBox = nullptr;
  for (VFrame*& side : fSides) side = nullptr;
}

IE_ViewSplitter::~IE_ViewSplitter() = default;

// ---- frame slots ----

void VViewSplitter::UpdateWindowPosition(bool parentScrolls) {
  VViewScroller::UpdateWindowPosition(parentScrolls);
  Layout(kInvalPending);
}

void VViewSplitter::BeginDestroy() {
  // Cleared before the base class tears down, so nothing called from there reaches a half, the
  // split bar, a box or a side frame through these members.
  fFirstHalf = fSecondHalf = nullptr;
  fSplitBar = nullptr;
  fHorizontalSplitBox = fVerticalSplitBox = nullptr;
  for (VFrame*& side : fSides) side = nullptr;
  VViewScroller::BeginDestroy();
}

SInt32 VViewSplitter::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (!fParent) return 0;
  switch (message) {
    case kFrameMsgContentSizeChanged:
      // The message climbs to the outermost split view and then goes down, each level naming
      // itself as the sender. A half that sees its owner as the sender handles the message instead
      // of returning it, which ends the climb. A change in one leaf therefore lays out the leaves
      // of the whole tree.
      if (fOwnerSplitter && sender != fOwnerSplitter)
        return fOwnerSplitter->HandleMessage(this, message, param);
      if (fScrolledView) {
        Layout(kInvalPending);
      } else if (IsSplit()) {
        fFirstHalf->HandleMessage(this, message, param);
        fSecondHalf->HandleMessage(this, message, param);
      }
      return 1;
    case kFrameMsgSplitBoxClicked:
      // A sender that is no split box becomes null here, and TrackSplitBox then does nothing.
      TrackSplitBox(dynamic_cast<VSplitArea*>(sender), reinterpret_cast<VClic*>(param));
      return 1;
    case kFrameMsgSplitBarClicked: TrackSplitBar(reinterpret_cast<VClic*>(param)); return 1;
    // Keeps the second half, the lower or the right one.
    case kFrameMsgRemoveSplit: Unsplit(true); return 1;
    case kFrameMsgQueryFocusedView:
      if (fOwnerSplitter && sender != fOwnerSplitter)
        return fOwnerSplitter->HandleMessage(this, message, param);
      // param is the address of an intptr_t that receives the view, or 0 when no view here has the
      // focus. The return value only says that the message was handled.
      if (param)
        *reinterpret_cast<intptr_t*>(param) = reinterpret_cast<intptr_t>(FindFocusedView());
      return 1;
    default: return VViewScroller::HandleMessage(sender, message, param);
  }
}

VScrolledView* VViewSplitter::FindFocusedView() {
  if (fScrolledView) {
    if (fScrolledView->IsTarget()) return fScrolledView;
    const VFrame* target = reinterpret_cast<const VFrame*>(QueryMessage1991());
    // The target may be a frame inside the view, which still counts as the view having the focus.
    return target && IsWithinSplitFrame(target, fScrolledView) ? fScrolledView : nullptr;
  }
  if (!IsSplit()) return nullptr;
  // Must start at 0: a half without a parent returns without writing, and 0 is what sends the
  // question on to the second half.
  intptr_t cell = 0;
  fFirstHalf->HandleMessage(this, kFrameMsgQueryFocusedView, reinterpret_cast<intptr_t>(&cell));
  if (cell == 0)
    fSecondHalf->HandleMessage(this, kFrameMsgQueryFocusedView, reinterpret_cast<intptr_t>(&cell));
  return reinterpret_cast<VScrolledView*>(cell);
}

VScrolledView* VViewSplitter::GetTargetView() { return GetTargetView(false); }

VScrolledView* VViewSplitter::GetTargetView(bool ask) {
  if (ask) {
    intptr_t cell = 0;
    // Sent with this view as the sender, so a half passes the question up to its owner and the
    // answer covers the whole split tree. It is null when none of the views has the focus.
    HandleMessage(this, kFrameMsgQueryFocusedView, reinterpret_cast<intptr_t>(&cell));
    return reinterpret_cast<VScrolledView*>(cell);
  }
  if (fScrolledView) return fScrolledView;
  // Without asking, the choice is by place and not by focus: the first half of the first half,
  // down to a leaf.
  return IsSplit() ? fFirstHalf->GetTargetView(false) : nullptr;
}

// ---- copies ----

VFrame* VViewSplitter::Clone(VView* newParent, SInt32 options) {
  VViewSplitter* copy =
      new VViewSplitter(newParent, fVerticalBar != nullptr, fHorizontalBar != nullptr,
                        fHasVerticalSplitBox, fHasHorizontalSplitBox);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

void VViewSplitter::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  // The frame's own fields only: the parts are cloned one by one below and
  // no other child is copied.
  VFrame::CopyFrom(newParent, source, options);
  const VViewSplitter* from = dynamic_cast<const VViewSplitter*>(&source);
  if (!from) return;
  for (SInt32 slot = 0; slot < kSideSlotCount; ++slot) {
    // An empty slot in the source leaves this view's frame alone; a filled one replaces it.
    if (!from->fSides[slot]) continue;
    DestroySplitPart(fSides[slot]);
    fSides[slot] = from->fSides[slot]->Clone(this, options);
  }
  if (from->fScrolledView)
    if (auto* view = dynamic_cast<VScrolledView*>(from->fScrolledView->Clone(this, options)))
      SetScrolledView(view, false);
  fMovesPixels = from->fMovesPixels;
  fMinPaneWidth = from->fMinPaneWidth;
  fMinPaneHeight = from->fMinPaneHeight;
  // Neither call lays out, so the copied view is placed by whoever sizes the copy.
  SetHorizontalSplitBox(from->fHasHorizontalSplitBox, false);
  SetVerticalSplitBox(from->fHasVerticalSplitBox, false);
  fTopLeftMode = from->fTopLeftMode;
  fTopRightMode = from->fTopRightMode;
  fBottomLeftMode = from->fBottomLeftMode;
  fBottomRightMode = from->fBottomRightMode;
}

// ---- bars and boxes ----

void VViewSplitter::SetHorizontalScrollBar(bool on, bool relayout) {
  // A split view has no bars of its own, so both halves take the setting.
  if (IsSplit()) {
    fFirstHalf->SetHorizontalScrollBar(on, relayout);
    fSecondHalf->SetHorizontalScrollBar(on, relayout);
    return;
  }
  if (on) {
    if (!fHorizontalBar) fHorizontalBar = new VScrollBar(this, true, fSmallBars);
    if (fHasHorizontalSplitBox) {
      // Asked again so that the box now finds its bar.
      fHasHorizontalSplitBox = false;
      SetHorizontalSplitBox(true, false);
    }
  } else {
    DestroySplitPart(fHorizontalBar);
    // Only the box goes. fHasHorizontalSplitBox stays set, so the box returns when the bar is
    // switched on again.
    DestroySplitPart(fHorizontalSplitBox);
  }
  fWantsHorizontal = on;
  if (relayout) Layout(kInvalPending);
}

void VViewSplitter::SetVerticalScrollBar(bool on, bool relayout) {
  if (IsSplit()) {
    fFirstHalf->SetVerticalScrollBar(on, relayout);
    fSecondHalf->SetVerticalScrollBar(on, relayout);
    return;
  }
  if (on) {
    if (!fVerticalBar) fVerticalBar = new VScrollBar(this, false, fSmallBars);
    if (fHasVerticalSplitBox) {
      // Cleared first because SetVerticalSplitBox returns at once when the flag already has the
      // value asked for.
      fHasVerticalSplitBox = false;
      SetVerticalSplitBox(true, false);
    }
  } else {
    DestroySplitPart(fVerticalBar);
    DestroySplitPart(fVerticalSplitBox);
  }
  fWantsVertical = on;
  if (relayout) Layout(kInvalPending);
}

void VViewSplitter::SetHorizontalSplitBox(bool on, bool relayout) {
  if (IsSplit()) {
    fFirstHalf->SetHorizontalSplitBox(on, relayout);
    fSecondHalf->SetHorizontalSplitBox(on, relayout);
    return;
  }
  if (fHasHorizontalSplitBox == on) return;
  fHasHorizontalSplitBox = on;
  // This box lies beside the horizontal bar but starts a vertical split bar, hence the false.
  // Without a scroll bar only the flag is kept, and SetHorizontalScrollBar creates the box later.
  if (on && fHorizontalBar && !fHorizontalSplitBox)
    fHorizontalSplitBox = new VSplitArea(this, false);
  else if (!on)
    DestroySplitPart(fHorizontalSplitBox);
  if (relayout) Layout(kInvalPending);
}

void VViewSplitter::SetVerticalSplitBox(bool on, bool relayout) {
  if (IsSplit()) {
    fFirstHalf->SetVerticalSplitBox(on, relayout);
    fSecondHalf->SetVerticalSplitBox(on, relayout);
    return;
  }
  if (fHasVerticalSplitBox == on) return;
  fHasVerticalSplitBox = on;
  // The box above the vertical bar starts a horizontal split bar, hence the true.
  if (on && fVerticalBar && !fVerticalSplitBox)
    fVerticalSplitBox = new VSplitArea(this, true);
  else if (!on)
    DestroySplitPart(fVerticalSplitBox);
  if (relayout) Layout(kInvalPending);
}

// ---- side and corner frames ----

void VViewSplitter::ReplaceSideFrame(SideSlot slot, VFrame* frame, bool destroyOld, bool relayout) {
  // The side frames of a split view live in its halves, so the call is refused there; the frame is
  // then neither stored nor given a parent.
  if (IsSplit() || slot < 0 || slot >= kSideSlotCount) return;
  // Setting the frame that already fills the slot must not destroy it. With destroyOld false the
  // old frame merely leaves the slot, and the caller has to look after it.
  if (destroyOld && fSides[slot] != frame) DestroySplitPart(fSides[slot]);
  fSides[slot] = frame;
  if (frame) frame->SetParent(this);
  if (relayout) Layout(kInvalPending);
}

// Like the setters below, destroys the frame it replaces; null just empties the slot.
void VViewSplitter::SetTopFrame(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kTopFrame, frame, true, relayout);
}
void VViewSplitter::SetLeftFrame(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kLeftFrame, frame, true, relayout);
}
void VViewSplitter::SetBottomFrame(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kBottomFrame, frame, true, relayout);
}
void VViewSplitter::SetTopLeftCorner(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kTopLeftCorner, frame, true, relayout);
}
void VViewSplitter::SetRightFrame(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kRightFrame, frame, true, relayout);
}
void VViewSplitter::SetBottomRightCorner(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kBottomRightCorner, frame, true, relayout);
}
void VViewSplitter::SetTopRightCorner(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kTopRightCorner, frame, true, relayout);
}
void VViewSplitter::SetBottomLeftCorner(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kBottomLeftCorner, frame, true, relayout);
}
void VViewSplitter::SetHBarFrame(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kHBarFrame, frame, true, relayout);
}
void VViewSplitter::SetVBarFrame(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kVBarFrame, frame, true, relayout);
}
void VViewSplitter::SetBarCorner(VFrame* frame, bool relayout) {
  ReplaceSideFrame(kBarCorner, frame, true, relayout);
}

bool VViewSplitter::ShowSide(SideSlot slot, bool show, bool relayout) {
  VFrame* frame = fSides[slot];
  if (!frame) return false;
  frame->SetVisible(show);
  // Visibility alone would not free the room, as SideWidth, SideHeight and LayoutLeaf go by the
  // enabled state.
  frame->SetEnabled(show);
  if (relayout) Layout(kInvalPending);
  return true;
}

bool VViewSplitter::ShowTopFrame(bool show, bool relayout) {
  return ShowSide(kTopFrame, show, relayout);
}
bool VViewSplitter::ShowLeftFrame(bool show, bool relayout) {
  return ShowSide(kLeftFrame, show, relayout);
}
bool VViewSplitter::ShowTopLeftCorner(bool show, bool relayout) {
  return ShowSide(kTopLeftCorner, show, relayout);
}
bool VViewSplitter::ShowBottomFrame(bool show, bool relayout) {
  return ShowSide(kBottomFrame, show, relayout);
}
bool VViewSplitter::ShowRightFrame(bool show, bool relayout) {
  return ShowSide(kRightFrame, show, relayout);
}
bool VViewSplitter::ShowBottomRightCorner(bool show, bool relayout) {
  return ShowSide(kBottomRightCorner, show, relayout);
}
bool VViewSplitter::ShowTopRightCorner(bool show, bool relayout) {
  return ShowSide(kTopRightCorner, show, relayout);
}
bool VViewSplitter::ShowBottomLeftCorner(bool show, bool relayout) {
  return ShowSide(kBottomLeftCorner, show, relayout);
}
bool VViewSplitter::ShowHBarFrame(bool show, bool relayout) {
  return ShowSide(kHBarFrame, show, relayout);
}
bool VViewSplitter::ShowVBarFrame(bool show, bool relayout) {
  return ShowSide(kVBarFrame, show, relayout);
}
bool VViewSplitter::ShowBarCorner(bool show, bool relayout) {
  return ShowSide(kBarCorner, show, relayout);
}

bool VViewSplitter::IsTopFrameVisible() const {
  return fSides[kTopFrame] && fSides[kTopFrame]->IsVisible();
}

bool VViewSplitter::IsLeftFrameVisible() const {
  return fSides[kLeftFrame] && fSides[kLeftFrame]->IsVisible();
}

void VViewSplitter::SetCornerModes(UInt8 topLeft, UInt8 topRight, UInt8 bottomLeft,
                                   UInt8 bottomRight) {
  // Only stored; the next layout applies them through PlaceCorner.
  fTopLeftMode = topLeft;
  fTopRightMode = topRight;
  fBottomLeftMode = bottomLeft;
  fBottomRightMode = bottomRight;
}

void VViewSplitter::SetMinimumPaneSize(SInt32 width, SInt32 height) {
  // A value of -1 means no minimum in that direction. Split, MoveSplit and LayoutLeaf test for it
  // before they compare sizes.
  fMinPaneWidth = width;
  fMinPaneHeight = height;
}

// A visible scroll bar adds 16 to the side it lies on: with a vertical bar only, right is 32 and
// the other three are 16.
void VViewSplitter::GetMinimumHalfSizes(SInt32* left, SInt32* top, SInt32* right, SInt32* bottom) {
  *left = *top = kMinimumHalfSide;
  *right = kMinimumHalfSide + (fVerticalBar && fVerticalBar->IsVisible() ? kMinimumHalfSide : 0);
  *bottom =
      kMinimumHalfSide + (fHorizontalBar && fHorizontalBar->IsVisible() ? kMinimumHalfSide : 0);
}

// ---- layout ----

SInt32 VViewSplitter::SideWidth(SideSlot slot) const {
  const VFrame* frame = fSides[slot];
  // A disabled frame takes no room, whatever size it still has.
  return frame && frame->IsEnabled() ? frame->GetWidth() : 0;
}

SInt32 VViewSplitter::SideHeight(SideSlot slot) const {
  const VFrame* frame = fSides[slot];
  return frame && frame->IsEnabled() ? frame->GetHeight() : 0;
}

void VViewSplitter::Park(VFrame* frame) {
  if (!frame) return;
  // Moved out of sight rather than hidden, so the frame keeps its visible and enabled flags and a
  // later layout can bring it back.
  frame->MoveTo(kParkedPosition, kParkedPosition, false);
  frame->ResizeTo(0, 0, false);
}

void VViewSplitter::Layout(SInt32 redrawMode) {
  // With neither halves nor a view there is nothing to place, so the setters may ask for a layout
  // before the view has been set.
  if (IsSplit())
    LayoutSplit(redrawMode);
  else if (fScrolledView)
    LayoutLeaf(redrawMode);
}

void VViewSplitter::LayoutSplit(SInt32 redrawMode) {
  fInSizeBoxCorner = false;
  const SInt32 thickness =
      fSplitBar->IsHorizontal() ? fSplitBar->GetHeight() : fSplitBar->GetWidth();
  // The first half keeps its share of the room: n + n * (size - r) / r.
  auto share = [&](SInt32 first, SInt32 second, SInt32 size) {
    // r is the old total, taken from the parts as they still stand. Halves of 100 and 195 with a
    // bar of 5 make 300; in a new size of 600 the first becomes 100 + 100 * 300 / 300 = 200 and
    // the second 395. With an unchanged size the first half keeps its size exactly, so repeated
    // layouts do not shift the bar. The product is 64-bit because two large sizes could overflow
    // 32 bits.
    const SInt64 r = SInt64(first) + second + thickness;
    if (r <= 0) return first;
    return SInt32(first + SInt64(first) * (size - r) / r);
  };
  if (fSplitHorizontal) {
    // Worked out before anything is resized, since the halves' present sizes are the only record
    // of the proportion.
    const SInt32 first = share(fFirstHalf->GetHeight(), fSecondHalf->GetHeight(), fHeight);
    fFirstHalf->MoveTo(0, 0, true);
    fFirstHalf->ResizeTo(fWidth, first, true);
    fSplitBar->MoveTo(0, first, true);
    fSplitBar->ResizeTo(fWidth, thickness, true);
    fSecondHalf->MoveTo(0, first + thickness, true);
    fSecondHalf->ResizeTo(fWidth, std::max(0, fHeight - first - thickness), true);
  } else {
    const SInt32 first = share(fFirstHalf->GetWidth(), fSecondHalf->GetWidth(), fWidth);
    fFirstHalf->MoveTo(0, 0, true);
    fFirstHalf->ResizeTo(first, fHeight, true);
    fSplitBar->MoveTo(first, 0, true);
    fSplitBar->ResizeTo(thickness, fHeight, true);
    fSecondHalf->MoveTo(first + thickness, 0, true);
    fSecondHalf->ResizeTo(std::max(0, fWidth - first - thickness), fHeight, true);
  }
  if (IsVisible() && !fHiddenByParent) Invalidate(redrawMode);
}

void VViewSplitter::PlaceCorner(SideSlot slot, UInt8 mode, SInt32 b, SInt32 c, bool right,
                                bool bottom, SInt32* width, SInt32* height) {
  *width = *height = 0;
  VFrame* corner = fSides[slot];
  // A disabled corner is not moved, and its size is reported as 0 x 0. LayoutLeaf uses the
  // reported size to keep the side frames clear of the corner.
  if (!corner || !corner->IsEnabled()) return;
  SplitCornerSize(mode, b, c, width, height);
  if (*width == 0 || *height == 0) {
    *width = *height = 0;
    Park(corner);
    return;
  }
  // Corners sit at the far ends of their sides.
  corner->MoveTo(right ? fWidth - *width : 0, bottom ? fHeight - *height : 0, true);
  corner->ResizeTo(*width, *height, true);
}

void VViewSplitter::LayoutLeaf(SInt32 redrawMode) {
  // The order of the steps matters. The side thicknesses are read first, and the view gets the
  // room that is left. The bars then take their range from the resized view, the corners are sized
  // from the sides, and the side frames are fitted between the corners. Scrolling headers are
  // matched last, when the view's scroll position is settled.
  const SInt32 topH = SideHeight(kTopFrame), bottomH = SideHeight(kBottomFrame);
  const SInt32 leftW = SideWidth(kLeftFrame), rightW = SideWidth(kRightFrame);
  const SInt32 hbarH = fHorizontalBar ? fHorizontalBar->GetHeight() : 0;
  const SInt32 vbarW = fVerticalBar ? fVerticalBar->GetWidth() : 0;

  fInSizeBoxCorner = IsInSizeBoxCorner();
  SInt32 growRoom = 0;
  // Two bars of equal thickness already leave a corner free where they meet. With one bar missing,
  // or with unequal bars, the bars have to stop short by the look's thickness, or by the thicker
  // bar when there is no look handler.
  if (fInSizeBoxCorner && hbarH != vbarW) {
    const SInt32 metric =
        fSmallBars ? kLookMetricSmallScrollBarThickness : kLookMetricScrollBarThickness;
    VLookHandler* look = GetLookHandler();
    growRoom = look ? look->GetMetric(metric) : std::max(hbarH, vbarW);
  }

  // A height of 400 with a horizontal bar of 16 and a top frame of 20 leaves 364. In a very small
  // frame the sum would be negative, so it is held at 0.
  const SInt32 mainH = std::max(0, fHeight - hbarH - topH - bottomH);
  const SInt32 mainW = std::max(0, fWidth - vbarW - leftW - rightW);
  fScrolledView->MoveTo(leftW, topH, true);
  fScrolledView->ResizeTo(mainW, mainH, true);
  // Content that follows the view's width can never be scrolled sideways, so its position goes
  // back to 0. The changes ask for no drawing because the whole frame is invalidated at the end.
  if (fScrolledView->GetWidthFollowsView()) {
    fScrolledView->SetContentWidth(mainW, false, kInvalNone);
    fScrolledView->SetScrollH(0, false, kInvalNone);
  } else if (fScrolledView->GetScrollH() < 0) {
    fScrolledView->SetScrollH(0, false, kInvalNone);
  }
  if (fScrolledView->GetHeightFollowsView()) {
    fScrolledView->SetContentHeight(mainH, false, kInvalNone);
    fScrolledView->SetScrollV(0, false, kInvalNone);
  } else if (fScrolledView->GetScrollV() < 0) {
    fScrolledView->SetScrollV(0, false, kInvalNone);
  }

  // The frames at the heads of the bars and where the bars meet.
  const SInt32 vBarFrameH = SideHeight(kVBarFrame), hBarFrameW = SideWidth(kHBarFrame);
  // The frame at the head of the vertical bar keeps its own height and takes the bar's width; the
  // bar starts below it.
  if (VFrame* frame = fSides[kVBarFrame]; frame && frame->IsEnabled()) {
    if (fVerticalBar) {
      frame->MoveTo(fWidth - vbarW, 0, true);
      frame->ResizeTo(vbarW, vBarFrameH, true);
    } else {
      Park(frame);
    }
  }
  // Here the frame keeps its own width and takes the bar's height.
  if (VFrame* frame = fSides[kHBarFrame]; frame && frame->IsEnabled()) {
    if (fHorizontalBar) {
      frame->MoveTo(0, fHeight - hbarH, true);
      frame->ResizeTo(hBarFrameW, hbarH, true);
    } else {
      Park(frame);
    }
  }
  if (VFrame* frame = fSides[kBarCorner]; frame && frame->IsEnabled()) {
    // The corner exists only where two bars meet.
    if (fVerticalBar && fHorizontalBar) {
      frame->MoveTo(fWidth - vbarW, fHeight - hbarH, true);
      frame->ResizeTo(vbarW, hbarH, true);
    } else {
      Park(frame);
    }
  }

  SInt32 value, max, page;
  if (fVerticalBar) {
    // A minimum above half the height leaves no room to split; without a
    // box the bar takes its room too.
    const SInt32 boxH =
        fVerticalSplitBox && (fMinPaneHeight == -1 || fMinPaneHeight < fHeight / 2) ? 5 : 0;
    // In a height of 100 a minimum of 49 still gives a box, while 50 parks it because 50 is not
    // below 100 / 2.
    if (fVerticalSplitBox) {
      if (boxH == 0) {
        Park(fVerticalSplitBox);
      } else {
        fVerticalSplitBox->MoveTo(fWidth - vbarW, vBarFrameH, true);
        fVerticalSplitBox->ResizeTo(vbarW, boxH, true);
      }
    }
    // The extra pixel lets the bar overlap the edge of the horizontal one. In a height of 300 with
    // a box of 5, a horizontal bar of 16, no head frame and no room kept for the size box, the bar
    // starts at 5 and is 300 - 5 - 16 + 1 = 280 long. It ends at 285, one pixel past the other
    // bar's top at 284.
    fVerticalBar->MoveTo(fWidth - vbarW, vBarFrameH + boxH, true);
    fVerticalBar->ResizeTo(
        vbarW, fHeight - growRoom - boxH - hbarH - vBarFrameH + (fHorizontalBar ? 1 : 0), true);
    // Asked only now, because the page and the maximum depend on the size the view was given
    // above.
    fScrolledView->GetVerticalScrollInfo(&value, &max, &page);
    SetSplitBarFromView(fVerticalBar, value, max, page);
  }
  if (fHorizontalBar) {
    const SInt32 boxW =
        fHorizontalSplitBox && (fMinPaneWidth == -1 || fMinPaneWidth < fWidth / 2) ? 5 : 0;
    if (fHorizontalSplitBox) {
      if (boxW == 0) {
        Park(fHorizontalSplitBox);
      } else {
        fHorizontalSplitBox->MoveTo(hBarFrameW, fHeight - hbarH, true);
        fHorizontalSplitBox->ResizeTo(boxW, hbarH, true);
      }
    }
    fHorizontalBar->MoveTo(hBarFrameW + boxW, fHeight - hbarH, true);
    fHorizontalBar->ResizeTo(fWidth - growRoom - boxW - vbarW - hBarFrameW + (fVerticalBar ? 1 : 0),
                             hbarH, true);
    fScrolledView->GetHorizontalScrollInfo(&value, &max, &page);
    SetSplitBarFromView(fHorizontalBar, value, max, page);
  }

  SInt32 tlW, tlH, trW, trH, blW, blH, brW, brH;
  // b is the height of the top or bottom frame and c the width of the left or right one. The
  // corners come before the side frames because those need the corner sizes.
  PlaceCorner(kTopLeftCorner, fTopLeftMode, topH, leftW, false, false, &tlW, &tlH);
  PlaceCorner(kTopRightCorner, fTopRightMode, topH, rightW, true, false, &trW, &trH);
  PlaceCorner(kBottomLeftCorner, fBottomLeftMode, bottomH, leftW, false, true, &blW, &blH);
  PlaceCorner(kBottomRightCorner, fBottomRightMode, bottomH, rightW, true, true, &brW, &brH);

  if (VFrame* top = fSides[kTopFrame]; top && top->IsEnabled()) {
    // Without a left frame the corner decides where the top frame starts: leftW 0 and tlW 20 give
    // x = 20. The other three sides yield to their corners in the same way.
    const SInt32 x = leftW != 0 ? leftW : tlW;
    top->MoveTo(x, 0, true);
    top->ResizeTo(fWidth - (rightW != 0 ? rightW : trW) - x - vbarW, top->GetHeight(), true);
  }
  if (VFrame* bottom = fSides[kBottomFrame]; bottom && bottom->IsEnabled()) {
    const SInt32 x = leftW != 0 ? leftW : blW;
    bottom->MoveTo(x, topH + mainH, true);
    bottom->ResizeTo(fWidth - (rightW != 0 ? rightW : brW) - x - vbarW, bottom->GetHeight(), true);
  }
  if (VFrame* left = fSides[kLeftFrame]; left && left->IsEnabled()) {
    const SInt32 y = topH != 0 ? topH : tlH;
    left->MoveTo(0, y, true);
    left->ResizeTo(left->GetWidth(), fHeight - y - hbarH - (bottomH != 0 ? bottomH : blH), true);
  }
  if (VFrame* right = fSides[kRightFrame]; right && right->IsEnabled()) {
    const SInt32 y = topH != 0 ? topH : trH;
    right->MoveTo(leftW + mainW, y, true);
    right->ResizeTo(right->GetWidth(), fHeight - y - hbarH - (bottomH != 0 ? bottomH : brH), true);
  }

  // Headers that scroll follow the view along their side.
  for (SideSlot slot : {kTopFrame, kBottomFrame}) {
    // Only a scrolled view that says it scrolls is matched; another kind of frame keeps its own
    // content.
    if (auto* header = dynamic_cast<VScrolledView*>(fSides[slot]);
        header && header->IsScrollingView()) {
      header->SetContentWidth(fScrolledView->GetContentWidth(), false, kInvalNone);
      header->SetScrollH(fScrolledView->GetScrollH(), false, kInvalNone);
    }
  }
  for (SideSlot slot : {kLeftFrame, kRightFrame}) {
    if (auto* header = dynamic_cast<VScrolledView*>(fSides[slot]);
        header && header->IsScrollingView()) {
      header->SetContentHeight(fScrolledView->GetContentHeight(), false, kInvalNone);
      header->SetScrollV(fScrolledView->GetScrollV(), false, kInvalNone);
    }
  }
  if (IsVisible() && !fHiddenByParent) Invalidate(redrawMode);
}

// ---- scrolling ----

void VViewSplitter::DrawScrolled(VPainter* painter, SInt32 dh, SInt32 dv) {
  if (dh == 0 && dv == 0) return;
  // The base class scrolls the main view; the headers follow below with the same distances.
  VViewScroller::DrawScrolled(painter, dh, dv);
  auto follow = [&](SideSlot slot, SInt32 sh, SInt32 sv) {
    auto* header = dynamic_cast<VScrolledView*>(fSides[slot]);
    if (!header || !header->IsScrollingView()) return;
    // A header that cannot be drawn still has its position moved, or it would be out of line with
    // the view when it is shown again.
    if (!header->IsVisible() || !painter) {
      header->ShiftScrollPosition(sh, sv);
      return;
    }
    painter->SetLookHandler(GetInheritedLookIndex());
    // The origin belongs to the position after the scroll, while the header still holds the old
    // one: left 30, scroll 100 and a step of 10 give 30 - 100 - 10 = -80.
    painter->PushOrigin(header->GetLeft() - header->GetScrollH() - sh,
                        header->GetTop() - header->GetScrollV() - sv);
    header->ScrollContentBy(painter, sh, sv);
    painter->PopOrigin();
  };
  // Top and bottom headers follow only sideways movement, left and right ones only vertical
  // movement.
  if (dh != 0) {
    follow(kTopFrame, dh, 0);
    follow(kBottomFrame, dh, 0);
  }
  if (dv != 0) {
    follow(kLeftFrame, 0, dv);
    follow(kRightFrame, 0, dv);
  }
}

void VViewSplitter::ShiftContent(SInt32 dh, SInt32 dv) {
  // The counterpart of DrawScrolled without a painter. Both must move the same headers along the
  // same axes, or headers and content drift apart.
  VViewScroller::ShiftContent(dh, dv);
  auto shift = [&](SideSlot slot, SInt32 sh, SInt32 sv) {
    auto* header = dynamic_cast<VScrolledView*>(fSides[slot]);
    if (header && header->IsScrollingView()) header->ShiftScrollPosition(sh, sv);
  };
  if (dh != 0) {
    shift(kTopFrame, dh, 0);
    shift(kBottomFrame, dh, 0);
  }
  if (dv != 0) {
    shift(kLeftFrame, 0, dv);
    shift(kRightFrame, 0, dv);
  }
}

// ---- splitting ----

void VViewSplitter::MoveChildrenTo(VView* to) {
  // Attaching keeps each frame's focus registration: the frame moves, it
  // does not leave the window.
  for (VFrame* child = GetFirstChild(); child;) {
    // Fetched before the child is attached elsewhere, since that takes the child out of this list.
    VFrame* next = GetNextChild(child);
    // The new parent may itself be a child of this view and must not be attached to itself.
    if (child != to) child->AttachToParent(to);
    child = next;
  }
}

void VViewSplitter::MovePartsTo(VViewSplitter* to) {
  // Moves pointers and settings only; MoveChildrenTo changes the parents, and both calls are
  // needed for a full move. What the receiver held is overwritten without being destroyed, so it
  // must have no parts of its own. The minimum sizes are copied and stay here too, because
  // MoveSplit goes on reading them from the split view.
  to->fScrolledView = fScrolledView;
  to->fHorizontalBar = fHorizontalBar;
  to->fVerticalBar = fVerticalBar;
  to->fWantsHorizontal = fWantsHorizontal;
  to->fWantsVertical = fWantsVertical;
  to->fHorizontalSplitBox = fHorizontalSplitBox;
  to->fVerticalSplitBox = fVerticalSplitBox;
  to->fHasHorizontalSplitBox = fHasHorizontalSplitBox;
  to->fHasVerticalSplitBox = fHasVerticalSplitBox;
  to->fMinPaneWidth = fMinPaneWidth;
  to->fMinPaneHeight = fMinPaneHeight;
  to->fTopLeftMode = fTopLeftMode;
  to->fTopRightMode = fTopRightMode;
  to->fBottomLeftMode = fBottomLeftMode;
  to->fBottomRightMode = fBottomRightMode;
  for (SInt32 slot = 0; slot < kSideSlotCount; ++slot) {
    to->fSides[slot] = fSides[slot];
    fSides[slot] = nullptr;
  }
  // Without these pointers this view is no longer a leaf, and the receiver is the only one that
  // refers to the frames.
  fScrolledView = nullptr;
  fHorizontalBar = fVerticalBar = nullptr;
  fHorizontalSplitBox = fVerticalSplitBox = nullptr;
}

void VViewSplitter::MakeHalves() {
  // Created without bars or boxes because it is about to receive the existing ones.
  VViewSplitter* first = new VViewSplitter(this, false, false, false, false);
  // Kept out of the child list while the other children move over, and added back when it is the
  // only one left to add.
  RemoveChild(first);
  MoveChildrenTo(first);
  AddChild(first);
  MovePartsTo(first);
  // The flags go with the parts; the split view keeps none of its own.
  fHasHorizontalSplitBox = fHasVerticalSplitBox = false;
  fFirstHalf = first;
  // A measuring painter is current while the second half is cloned, so
  // clones that measure text measure without a window.
  VComputingPainter* measuring = new VComputingPainter();
  // Cloned from the first half and not from this view, whose parts have just been moved out.
  fSecondHalf = dynamic_cast<VViewSplitter*>(first->Clone(this, 0));
  delete measuring;
}

bool VViewSplitter::Split(bool horizontal, SInt32 position) {
  // A drag from a split box towards the near edge arrives as a negative position and ends here.
  if (IsSplit() || !fScrolledView || position < 0) return false;
  const SInt32 size = SizeAlong(horizontal);
  const SInt32 minimum = horizontal ? fMinPaneHeight : fMinPaneWidth;
  // Both halves must be able to reach the minimum. With a bar of 5 and a minimum of 60, a size of
  // 125 can be split since 120 / 2 = 60, but 124 cannot.
  if (minimum != -1 && (size - kSplitBarThickness) / 2 < minimum) return false;

  // Remembered before the frames change parents, so that the target can be put back at the end.
  VFrame* const remembered = reinterpret_cast<VFrame*>(QueryMessage1991());
  MakeHalves();
  if (!fSecondHalf) return false;
  // From here on the halves pass their size and focus messages up to this view.
  fFirstHalf->fOwnerSplitter = this;
  fSecondHalf->fOwnerSplitter = this;
  fSplitHorizontal = horizontal;
  fSplitBar = new VSplitBar(this, horizontal);

  if (minimum != -1) {
    // With a size of 200, a bar of 5 and a minimum of 60, position 30 becomes 60. Position 160
    // would leave only 35 for the second half and becomes 200 - 60 - 5 = 135.
    position = std::max(position, minimum);
    if (size - position - kSplitBarThickness < minimum)
      position = size - minimum - kSplitBarThickness;
  }
  // A drag past the far edge would leave the second half a negative size.
  position = std::clamp(position, 0, std::max(0, size - kSplitBarThickness));

  const SInt32 rest = size - position - kSplitBarThickness;
  if (horizontal) {
    fSplitBar->MoveTo(0, position, false);
    fSplitBar->ResizeTo(fWidth, kSplitBarThickness, false);
    fFirstHalf->MoveTo(0, 0, false);
    fFirstHalf->ResizeTo(fWidth, position, false);
    fSecondHalf->MoveTo(0, position + kSplitBarThickness, false);
    fSecondHalf->ResizeTo(fWidth, rest, false);
    // Scrolled on by the first half's height, so that the second half does not open on the same
    // rows as the first.
    fSecondHalf->ScrollBy(0, position, kInvalNone);
  } else {
    fSplitBar->MoveTo(position, 0, false);
    fSplitBar->ResizeTo(kSplitBarThickness, fHeight, false);
    fFirstHalf->MoveTo(0, 0, false);
    fFirstHalf->ResizeTo(position, fHeight, false);
    fSecondHalf->MoveTo(position + kSplitBarThickness, 0, false);
    fSecondHalf->ResizeTo(rest, fHeight, false);
    fSecondHalf->ScrollBy(position, 0, kInvalNone);
  }
  const bool active = IsInActiveWindow();
  // Both halves are told the window's present state, as the second one has only just been created.
  fFirstHalf->ShowActivationTree(active);
  fSecondHalf->ShowActivationTree(active);
  if (remembered && reinterpret_cast<VFrame*>(QueryMessage1991()) != remembered)
    remembered->BecomeTarget();
  Invalidate(kInvalPending);
  return true;
}

void VViewSplitter::Unsplit(bool keepSecond) {
  if (!IsSplit()) return;
  VFrame* const remembered = reinterpret_cast<VFrame*>(QueryMessage1991());
  DestroySplitPart(fSplitBar);
  VViewSplitter* removed = keepSecond ? fFirstHalf : fSecondHalf;
  VViewSplitter* kept = keepSecond ? fSecondHalf : fFirstHalf;
  // Only the two local pointers refer to the halves from here on, so a call that comes back into
  // this view during the steps below finds no half.
  fFirstHalf = fSecondHalf = nullptr;

  // The focus may not stay in the half that goes: the view that will show
  // first takes it.
  VViewSplitter* inner = kept;
  while (inner->IsSplit()) inner = inner->fFirstHalf;
  if (VScrolledView* view = inner->fScrolledView) {
    const VFrame* defaultTarget = reinterpret_cast<const VFrame*>(QueryMessage1993());
    // Both targets are checked while the removed half still exists, because the test walks up from
    // the target through its parents.
    if (defaultTarget && IsWithinSplitFrame(defaultTarget, removed)) view->SendMessage1994();
    const VFrame* target = reinterpret_cast<const VFrame*>(QueryMessage1991());
    if (target && IsWithinSplitFrame(target, removed)) view->BecomeTarget();
  }
  // Asked before the half goes: a frame of it is gone afterwards.
  const bool rememberedGoes = remembered && IsWithinSplitFrame(remembered, removed);
  DestroySplitPart(removed);

  // The kept half's children move up a level. The half itself stays a child of this view until it
  // is destroyed below.
  kept->MoveChildrenTo(this);
  fSplitHorizontal = kept->fSplitHorizontal;
  fSplitBar = kept->fSplitBar;
  fFirstHalf = kept->fFirstHalf;
  fSecondHalf = kept->fSecondHalf;
  // When the kept half was split, its halves now belong to this view. They would otherwise send
  // their messages to an owner that is about to be deleted.
  if (fFirstHalf) fFirstHalf->fOwnerSplitter = this;
  if (fSecondHalf) fSecondHalf->fOwnerSplitter = this;
  // The emptied half must let go of these frames before it is destroyed.
  kept->fSplitBar = nullptr;
  kept->fFirstHalf = kept->fSecondHalf = nullptr;
  // For a half that was split this carries over null pointers, which leaves this view split and
  // without a scrolled view of its own.
  kept->MovePartsTo(this);
  DestroySplitPart(kept);

  // A remembered frame from the removed half is gone by now and is only compared through the flag
  // taken earlier.
  if (remembered && !rememberedGoes && reinterpret_cast<VFrame*>(QueryMessage1991()) != remembered)
    remembered->BecomeTarget();
  Layout(kInvalPending);
  Invalidate(kInvalNow);
}

void VViewSplitter::MoveSplit(SInt32 delta) {
  if (!IsSplit()) return;
  const bool horizontal = fSplitHorizontal;
  const SInt32 minimum = horizontal ? fMinPaneHeight : fMinPaneWidth;
  const SInt32 firstSize = horizontal ? fFirstHalf->GetHeight() : fFirstHalf->GetWidth();
  const SInt32 secondSize = horizontal ? fSecondHalf->GetHeight() : fSecondHalf->GetWidth();
  if (minimum != -1) {
    // With a minimum of 60, a first half of 100 turns a delta of -70 into -40, and a second half
    // of 80 turns a delta of 50 into 20.
    if (delta < 0 && firstSize + delta < minimum)
      delta = minimum - firstSize;
    else if (delta >= 0 && secondSize - delta < minimum)
      delta = secondSize - minimum;
  }
  const SInt32 thickness = horizontal ? fSplitBar->GetHeight() : fSplitBar->GetWidth();
  if (horizontal) {
    fFirstHalf->ResizeTo(fWidth, std::max(0, firstSize + delta), true);
    // Placed from the size the first half really got, so a size held at 0 carries through to the
    // bar and the second half.
    fSplitBar->MoveTo(0, fFirstHalf->GetTop() + fFirstHalf->GetHeight(), true);
    const SInt32 secondTop = fSplitBar->GetTop() + thickness;
    fSecondHalf->MoveTo(0, secondTop, true);
    fSecondHalf->ResizeTo(fWidth, std::max(0, fHeight - secondTop), true);
  } else {
    fFirstHalf->ResizeTo(std::max(0, firstSize + delta), fHeight, true);
    fSplitBar->MoveTo(fFirstHalf->GetLeft() + fFirstHalf->GetWidth(), 0, true);
    const SInt32 secondLeft = fSplitBar->GetLeft() + thickness;
    fSecondHalf->MoveTo(secondLeft, 0, true);
    fSecondHalf->ResizeTo(std::max(0, fWidth - secondLeft), fHeight, true);
  }
  Invalidate(kInvalNow);
}

// ---- the drags ----

void VViewSplitter::TrackSplitBox(VSplitArea* box, VClic* click) {
  if (!box || !click || !fScrolledView) return;
  const bool horizontal = box->IsHorizontal();
  // The click is relative to the box, while the dragger works in this view. A copy is shifted by
  // the box's place, which leaves the caller's click as it was.
  VClic local(*click);
  local.Offset(box->GetLeft(), box->GetTop());
  const SInt32 start = horizontal ? box->GetTop() : box->GetLeft();
  // The last position at which the whole bar still lies over the scrolled view.
  const SInt32 maximum =
      horizontal ? fScrolledView->GetTop() + fScrolledView->GetHeight() - kSplitBarThickness
                 : fScrolledView->GetLeft() + fScrolledView->GetWidth() - kSplitBarThickness;
  SInt32 delta;
  {
    // The inner block ends the dragger before Split rearranges the children.
    VSplitDragger dragger(this, &local, start, 0, maximum, horizontal);
    dragger.TrackDrag();
    delta = dragger.GetDelta();
  }
  // Five pixels in either direction do nothing; six are enough.
  if (std::abs(delta) < kSplitDragThreshold) return;
  // The distance dragged serves as the position: a drag of 120 asks for a first half of 120. Split
  // applies the minimum sizes and the far edge, since the distance is not clamped.
  Split(horizontal, delta);
}

void VViewSplitter::TrackSplitBar(VClic* click) {
  if (!IsSplit() || !click) return;
  const bool horizontal = fSplitHorizontal;
  VClic local(*click);
  local.Offset(fSplitBar->GetLeft(), fSplitBar->GetTop());
  const SInt32 start = horizontal ? fSplitBar->GetTop() : fSplitBar->GetLeft();
  const SInt32 maximum = SizeAlong(horizontal) - kSplitBarThickness;
  SInt32 delta;
  {
    VSplitDragger dragger(this, &local, start, 0, maximum, horizontal);
    dragger.TrackDrag();
    delta = dragger.GetDelta();
  }
  // Asked again because the bar and the halves are used below and may have gone while the mouse
  // was tracked.
  if (!IsSplit()) return;
  SInt32 left, top, right, bottom;
  GetMinimumHalfSizes(&left, &top, &right, &bottom);
  bool tooFar;
  if (horizontal) {
    // The distance is not held to the outline's limits, so dragging beyond the view also counts as
    // too far. With a minimum of 16, a bar at 100 and a delta of -90 give 10, and the first half
    // goes.
    const SInt32 barTop = fSplitBar->GetTop() + delta;
    tooFar = barTop < top || fHeight - (barTop + fSplitBar->GetHeight()) < bottom;
  } else {
    const SInt32 barLeft = fSplitBar->GetLeft() + delta;
    tooFar = barLeft < left || fWidth - barLeft < right;
  }
  // Past a minimum the half on that side goes: up or left removes the
  // first, down or right the second.
  if (tooFar)
    Unsplit(delta < 0);
  else
    MoveSplit(delta);
}
