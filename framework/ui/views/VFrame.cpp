/*
 * Supplies the default behaviour of an element in a tree of frames: placing, redrawing, input,
 * target changes and copying. Requests that concern the window climb through fParent, while a
 * painter fetched from above gains an origin step at each level on the way back down. fWindowH and
 * fWindowV cache the sum of the positions and scroll offsets above a frame, so they must be
 * recomputed whenever the frame moves or changes parent. Changes normally mark a pending area of
 * the window; kInvalNow instead draws at once, and the painter it takes must be released
 * afterwards.
 */
#include "framework/ui/views/VFrame.h"

#include <cstdlib>

#include "framework/core/VLookHandler.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace {

// The global top-left of the window's content region; (0, 0) without one.
void ContentOrigin(WindowRef window, SInt32* h, SInt32* v) {
  *h = *v = 0;
  Rect content;
  if (window && GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
    *h = content.left;
    *v = content.top;
  }
}

// The port clip set to a region (its origin applied), pinned to 16 bits.
void SetPortClipToRegion(const VRegion& region) {
  // Works on a copy, so the offset does not move the caller's region. NewRgn answers an empty
  // region, so a VRegion without a platform region clips everything away. SetClip copies what it
  // is given, which lets the copy be disposed of at once; when NewRgn fails, the port's clip stays
  // as it was.
  RgnHandle copy = NewRgn();
  if (!copy) return;
  if (region.PeekRegion()) CopyRgn(region.PeekRegion(), copy);
  OffsetRgn(copy, platform::PinCoordinate(region.GetOriginX()),
            platform::PinCoordinate(region.GetOriginY()));
  SetClip(copy);
  DisposeRgn(copy);
}

}  // namespace

VFrame::VFrame(VView* parent, const VRect* rect) : fParent(parent) {
  if (parent) {
    // The parent lists the frame before its rectangle is set, so AddChild sees a frame of 0 x 0 at
    // (0, 0).
    parent->AddChild(this);
    fWindowH = parent->fWindowH;
    fWindowV = parent->fWindowV;
  }
  if (rect) {
    fLeft = rect->GetLeft();
    fTop = rect->GetTop();
    fWidth = rect->GetWidth();
    fHeight = rect->GetHeight();
    fWindowH += fLeft;
    fWindowV += fTop;
  } else if (parent) {
    fWidth = parent->fWidth;
    fHeight = parent->fHeight;
  }
  // The window origin is the parent's origin plus left, less the scroll offset: in a parent at 100
  // scrolled by 30, a frame at left 10 starts at 80. UpdateWindowPosition forms the same sum for
  // later moves.
  if (parent && parent->IsScrollingView()) {
    SInt32 scrollH, scrollV;
    parent->GetScrollOffsets(&scrollH, &scrollV);
    fWindowH -= scrollH;
    fWindowV -= scrollV;
  }
  if (GetWindowRef()) Invalidate(kInvalPending);
}

// In a destructor virtual calls go no further than the class being destroyed, so HandleMessage
// here is VFrame's own, which hands the message to the parent; an override in a derived class no
// longer sees it.
VFrame::~VFrame() {
  // The parent still lists this frame, so the message reaches the window
  // and its focus manager, which forget the frame before its memory goes.
  HandleMessage(this, kFrameMsgLeaving, 0);
  fDestroying = true;
  delete fTitle;
  fTitle = nullptr;
  if (fParent) fParent->RemoveChild(this);
}

// ---- geometry ----

void VFrame::MoveTo(SInt32 h, SInt32 v, bool redraw) {
  if (h == fLeft && v == fTop) return;
  // Without a parent there is nothing to be offset from, so the window origin is (0, 0) and no
  // area is marked for redrawing.
  if (!fParent) {
    fLeft = h;
    fTop = v;
    fWindowH = fWindowV = 0;
    return;
  }
  // The area is marked both before and after the change, so the place left behind and the new
  // place are redrawn. UpdateWindowPosition has to run between the two, because the area is worked
  // out from fWindowH and fWindowV.
  if (redraw) Invalidate(kInvalPending);
  fLeft = h;
  fTop = v;
  UpdateWindowPosition(fParent->IsScrollingView());
  Invalidate(redraw ? kInvalPending : kInvalNone);
}

void VFrame::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  if (width == fWidth && height == fHeight) return;
  const bool shown = fVisible && !fHiddenByParent;
  if (shown && redraw) Invalidate(kInvalPending);
  fWidth = width;
  fHeight = height;
  // With redraw off the mode is kInvalNone, which InvalidateRect ignores, but an override of
  // Invalidate is still called after the new size is in place.
  if (shown) Invalidate(redraw ? kInvalPending : kInvalNone);
}

void VFrame::UpdateWindowPosition(bool parentScrolls) {
  if (!fParent) return;
  SInt32 scrollH = 0, scrollV = 0;
  if (parentScrolls) fParent->GetScrollOffsets(&scrollH, &scrollV);
  fWindowH = fParent->fWindowH + fLeft - scrollH;
  fWindowV = fParent->fWindowV + fTop - scrollV;
}

bool VFrame::ContainsLocalPoint(const VPoint& point) const {
  return point.GetX() >= 0 && point.GetX() < fWidth && point.GetY() >= 0 && point.GetY() < fHeight;
}

// Takes the point in the parent's coordinates, where ContainsLocalPoint takes it in the frame's
// own. The right and bottom edges are outside: left 10 with width 20 covers 10 to 29. The sums are
// 64-bit, so a frame near the 32-bit limit does not wrap round.
bool VFrame::ContainsPoint(const VPoint& point) const {
  const SInt64 h = point.GetX(), v = point.GetY();
  return h >= fLeft && h < SInt64(fLeft) + fWidth && v >= fTop && v < SInt64(fTop) + fHeight;
}

OSType VFrame::GetFrameType() const { return 0; }

bool VFrame::IsView() const { return false; }

void VFrame::Draw(VPainter* painter) {
  if (!painter) return;
  painter->SetLineWidth(1.0);
  painter->SetLinePattern(5);
  painter->SetFillPattern(5);
  painter->SetLineColor(10);
  painter->SetFillColor(0);
  painter->DrawRectCoords(0, 0, fWidth, fHeight);
}

// ---- invalidation ----

void VFrame::Invalidate(SInt32 mode) {
  if (mode == kInvalByTop)
    InvalidateFrame(this);
  else
    InvalidateRect(0, 0, fWidth, fHeight, mode);
}

// kInvalPending just records the rectangle, moved to window coordinates. kInvalNow draws the
// frame, clipped to its visible region, and then validates the given rectangle so the next update
// need not draw it again. Its painter must be handed back with ReleasePainter, after the saved
// clip has been restored.
void VFrame::InvalidateRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt32 mode) {
  switch (mode) {
    case kInvalPending: {
      WindowRef window = GetWindowRef();
      if (!window) return;
      const VRect area(fWindowH + left, fWindowV + top, width, height);
      InvalidateWindowRect(window, &area, false);
      return;
    }
    case kInvalNow: break;
    case kInvalByTop: InvalidateFrame(this); return;
    default: return;
  }
  WindowRef window = GetWindowRef();
  if (!window) return;
  VRegion visible;
  GetVisibleRegion(visible);
  if (visible.IsEmpty()) return;
  VPainter* painter = GetPainter();
  if (!painter) {
    // A drawing session is open already: the pending update draws it.
    InvalidateRect(left, top, width, height, kInvalPending);
    return;
  }
  painter->SaveClip(false);
  painter->ClipToRegion(&visible, false);
  // GetPainter has pushed the step from the parent to the frame. This branch takes it off again,
  // since the parent's drawing and the copied rectangle are both in the parent's coordinates.
  if (fTransparent && fParent) {
    // The parent is drawn under the frame: its buffer, origin at its
    // top-left, is clipped to the frame and only the frame's part copied.
    painter->PopOrigin();
    painter->BeginOffscreen(fParent);
    painter->ClipToFrame(this, nullptr, true);
    fParent->DrawTree(painter);
    const VRect inParent(fLeft, fTop, fWidth, fHeight);
    painter->CopyOffscreenRect(&inParent, false);
  } else {
    if (IsScrollingView()) {
      SInt32 scrollH, scrollV;
      GetScrollOffsets(&scrollH, &scrollV);
      painter->PushOrigin(-scrollH, -scrollV);
    }
    painter->BeginOffscreen(this);
    DrawTree(painter);
    painter->CopyOffscreen(false);
  }
  painter->RestoreClip();
  ReleasePainter();
  const VRect drawn(fWindowH + left, fWindowV + top, width, height);
  InvalidateWindowRect(window, &drawn, true);
}

// Climbs to the frame without a parent, which then lets the given frame mark itself. The mode has
// to be kInvalPending there: kInvalByTop would lead straight back here without end.
void VFrame::InvalidateFrame(VFrame* frame) {
  if (fParent)
    fParent->InvalidateFrame(frame);
  else if (frame)
    frame->Invalidate(kInvalPending);
}

void VFrame::UpdateNow(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  if (fParent) fParent->UpdateNow(left, top, width, height);
}

// ---- titles ----

VString* VFrame::OwnTitle() {
  if (!fTitle) fTitle = new VStr<255>;
  return fTitle;
}

void VFrame::SetTitlePString(ConstStr255Param title) {
  static const unsigned char kEmpty[1] = {0};
  OwnTitle()->FromPString(title ? title : kEmpty);
  if (IsVisible()) Invalidate(kInvalPending);
}

void VFrame::SetTitle(const VString& title) {
  OwnTitle()->FromString(title);
  if (IsVisible()) Invalidate(kInvalPending);
}

void VFrame::SetTitleCString(const char* title) {
  OwnTitle()->FromCString(title ? title : "", kCharSetMacRoman);
  if (IsVisible()) Invalidate(kInvalPending);
}

VString* VFrame::GetTitle() { return fTitle; }

// ---- visibility ----

void VFrame::SetVisible(bool visible) {
  if (visible == fVisible) return;
  SetParentHidden(!visible);
  fVisible = visible;
  // The area is marked on hiding as well as on showing, so that whatever lies under a hidden frame
  // is drawn in its place.
  Invalidate(kInvalPending);
}

bool VFrame::IsVisible() const { return fVisible && !fHiddenByParent; }

void VFrame::SetTransparent(bool transparent) { fTransparent = transparent; }

bool VFrame::IsInActiveWindow() { return fParent ? fParent->IsInActiveWindow() : false; }

// ---- clicks, wheel, keys ----

bool VFrame::Click(VClic*) { return false; }
bool VFrame::ContextualClick(VClic*) { return false; }

// The amount sent is the negated delta times 48: a delta of 1 sends -48, a delta of -3 sends 144.
// Shift turns the wheel into a horizontal scroll. The begin and end messages enclose the scroll
// message and must stay paired.
void VFrame::MouseWheel(VClic* wheel) {
  if (!wheel || fHeight < kWheelMinimumHeight) return;
  HandleMessage(this, kFrameMsgScrollBatchBegin, 0);
  HandleMessage(this, wheel->shiftKey ? kFrameMsgScrollH : kFrameMsgScrollV,
                -intptr_t(wheel->wheelDelta) * kWheelStepPixels);
  HandleMessage(this, kFrameMsgScrollBatchEnd, 0);
}

SInt32 VFrame::HandleKey(const VKeySwitch&) { return 1; }

// Answers 1 for a null frame and when the chain runs out, so 1 tells the caller that the key is
// still free. The chain has to end in null, as a ring of frames that decline the key would never
// be left.
SInt32 VFrame::DispatchKeyChain(VFrame* frame, const VKeySwitch& key) {
  SInt32 answer = 1;
  while (frame) {
    answer = frame->HandleKey(key);
    if (answer != 1) break;
    frame = frame->fNextKeyHandler;
  }
  return answer;
}

// ---- target ----

void VFrame::TargetNotify(SInt32) {}
void VFrame::PrepareResignTarget() {}

void VFrame::ResignTarget(VFrame* newTarget) {
  // The flag is cleared before the message climbs, so a receiver that asks IsTarget already sees
  // the new state.
  fTarget = false;
  HandleMessage(this, kFrameMsgResignedTarget, reinterpret_cast<intptr_t>(newTarget));
}

void VFrame::BecomeTarget() {
  fTarget = true;
  HandleMessage(this, kFrameMsgBecameTarget, 0);
}

void VFrame::TargetChanged(VFrame*, VFrame*) {}

void VFrame::ListenToTargetChanges(bool listen) {
  HandleMessage(this, kFrameMsgListenTargetChanges, listen ? 1 : 0);
}

bool VFrame::CanResignTarget() { return true; }

bool VFrame::CanBecomeTarget() { return fVisible && fActive && !fHiddenByParent; }

bool VFrame::RequestTarget() {
  if (fTarget) return true;
  // The answer from above decides: with no parent HandleMessage gives 0 and the request fails. The
  // answer is also the last write to fTarget, so it replaces whatever BecomeTarget or ResignTarget
  // set while the message was being handled.
  fTarget = HandleMessage(this, kFrameMsgRequestTarget, 0) != 0;
  return fTarget;
}

SInt32 VFrame::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  return fParent ? fParent->HandleMessage(sender, message, param) : 0;
}

void VFrame::Idle(bool) {}
void VFrame::ShowActivation(bool) {}

// ---- mouse ----

void VFrame::TrackMouse(const VPoint&, bool entering) {
  if (entering)
    MouseEnter();
  else
    MouseWithin();
}

void VFrame::MouseEnter() {
  if (VCursor* cursor = TheCursor()) cursor->Set(GetCursorId());
}

// Sets the cursor again while the mouse stays inside, so a changed cursor id shows without the
// mouse having to leave the frame first.
void VFrame::MouseWithin() { MouseEnter(); }
void VFrame::MouseLeave() {}
SInt32 VFrame::GetCursorId() { return fCursorId; }
SInt32 VFrame::GetStoredCursorId() const { return fCursorId; }
void VFrame::SetCursorId(SInt32 id) { fCursorId = id; }

VFrame* VFrame::FindFrameAt(const VPoint& local) {
  return IsVisible() && ContainsLocalPoint(local) ? this : nullptr;
}

// The drop area is the frame grown by the margins of its acceptance table.
VFrame* VFrame::FindDropTargetAt(VDragger* drag, const VPoint& local) {
  if (!IsVisible() || fHiddenByParent) return nullptr;
  const VDragDropProperties* properties = GetDragDropProperties();
  if (!properties) return nullptr;
  SInt32 left = 0, top = 0, right = 0, bottom = 0;
  properties->GetMargins(&left, &top, &right, &bottom);
  const SInt64 h = local.GetX(), v = local.GetY();
  // A width of 100 with side margins of 4 accepts h from -4 to 103. The cheap position test comes
  // before CanAcceptDrag, which has to look into the drag itself.
  if (h < -SInt64(left) || h >= SInt64(fWidth) + right || v < -SInt64(top) ||
      v >= SInt64(fHeight) + bottom)
    return nullptr;
  return CanAcceptDrag(drag, nullptr) ? this : nullptr;
}

void VFrame::DrawDragFeedback(VDragger*, const VPoint&, SInt32, VPainter*, void*) {}

bool VFrame::CanAcceptDrag(VDragger* drag, void*) {
  const VDragDropProperties* properties = GetDragDropProperties();
  return properties && properties->AcceptsDrag(drag);
}
void VFrame::ReceiveDrop(VDragger*, const VPoint&, void*) {}
bool VFrame::CanStartDrag() { return false; }
void VFrame::StartDrag(VClic*) {}

// The point is not examined here, so the caller must already have picked this frame by position.
VFrame* VFrame::FindClickableFrameAt(const VPoint&, bool onlyClickable) {
  if (!IsVisible() || (onlyClickable && !fClickable)) return nullptr;
  return this;
}

VWindow* VFrame::GetWindow() { return fParent ? fParent->GetWindow() : nullptr; }

void VFrame::SetActive(bool active) {
  if (active == fActive) return;
  // The message goes out before the flag changes, so IsActive still gives the old state while it
  // is handled. The early return above keeps the tab chain from hearing the same state twice
  // running.
  HandleMessage(this, kFrameMsgTabChain, active ? 1 : 0);
  fActive = active;
}

// The reply comes in two parts: the handler writes a pointer-sized value into cell, and its return
// value says whether that value counts. The cell is a local variable, so a handler must not keep
// its address. The other two queries below work in the same way.
intptr_t VFrame::QueryMessage2000() {
  intptr_t cell = 0;
  return HandleMessage(this, kFrameMsgQueryFocusMgr, reinterpret_cast<intptr_t>(&cell)) ? cell : 0;
}

void VFrame::SendMessage1994() { HandleMessage(this, kFrameMsgBecomeDefaultTarget, 0); }

intptr_t VFrame::QueryMessage1993() {
  intptr_t cell = 0;
  return HandleMessage(this, kFrameMsgQueryDefaultTarget, reinterpret_cast<intptr_t>(&cell)) ? cell
                                                                                             : 0;
}

intptr_t VFrame::QueryMessage1991() {
  intptr_t cell = 0;
  return HandleMessage(this, kFrameMsgQueryTarget, reinterpret_cast<intptr_t>(&cell)) ? cell : 0;
}

void VFrame::BeginDestroy() { fDestroying = true; }
void VFrame::SetClickable(bool clickable) { fClickable = clickable; }
bool VFrame::IsClickable() const { return fClickable; }
void VFrame::ShowActivationTree(bool active) { ShowActivation(active); }

void VFrame::DrawTree(VPainter* painter) {
  if (!painter || !IsVisible()) return;
  // Frames outside the clip are skipped before any drawing state is touched.
  if (!painter->IsFrameVisible(this)) return;
  // The clip is saved before it is narrowed and restored after drawing, so the next frame drawn
  // starts from the clip this one was given. The look is set before Draw because the painter may
  // still hold that of another frame.
  painter->SaveClip(false);
  painter->ClipToFrame(this, nullptr, true);
  painter->SetLookHandler(fLookIndex);
  Draw(painter);
  painter->RestoreClip();
}

void VFrame::IdleTree(bool eventPending) { Idle(eventPending); }

bool VFrame::ClickByFlags(VClic* clic) {
  if (!clic) return false;
  if (clic->released) return clic->contextual ? ContextualClickReleased(clic) : ClickReleased(clic);
  return clic->contextual ? ContextualClick(clic) : Click(clic);
}

bool VFrame::DispatchClick(VClic* clic) { return ClickByFlags(clic); }

void VFrame::DispatchMouseWheel(VClic* wheel) { MouseWheel(wheel); }

VShortcut* VFrame::FindShortcut(SInt32 command) {
  return fParent ? fParent->FindShortcut(command) : nullptr;
}

VCommand* VFrame::FindCommand(SInt32 number) {
  return fParent ? fParent->FindCommand(number) : nullptr;
}

// ---- copies ----

VFrame* VFrame::Clone(VView* newParent, SInt32 options) {
  VFrame* copy = new VFrame(newParent);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

// The order matters. SetActive sends its message through fParent, so the copy needs its parent
// before this runs; assigning fActive directly would leave the tab chain unaware of it. The title
// comes last, when the visibility flags it checks for redrawing are already copied, and SetTitle
// fills the copy's own string, so the two frames do not share one.
void VFrame::CopyFrom(VView* newParent, const VFrame& source, SInt32) {
  fLeft = source.fLeft;
  fTop = source.fTop;
  fWidth = source.fWidth;
  fHeight = source.fHeight;
  fWindowH = source.fWindowH;
  fWindowV = source.fWindowV;
  fCursorId = source.fCursorId;
  fClickable = source.fClickable;
  // Registers the copy in the tab chain of its own window.
  SetActive(source.fActive);
  fSpare = source.fSpare;
  fLookIndex = source.fLookIndex;
  fVisible = source.fVisible;
  fEnabled = source.fEnabled;
  fHiddenByParent = source.fHiddenByParent;
  // Clone's constructor has listed the frame in newParent already.
  fParent = newParent;
  if (source.fTitle) SetTitle(*source.fTitle);
}

bool VFrame::AcceptsScrapFlavor(OSType) { return false; }
UInt32 VFrame::GetEditCommandFlags() { return 0; }
bool VFrame::CanUndo(SInt32, SInt32) { return false; }
void VFrame::KeyUp() {}
void VFrame::MarkModified(SInt32) {}
bool VFrame::WantsStillDownTracking() { return false; }
void VFrame::MouseDragged(VClic*) {}
bool VFrame::HandlesEditCommands() { return false; }

SInt32 VFrame::GetHelpId(const VPoint& /*point*/) { return 0; }

void VFrame::GetDefaultText(VString& out) {
  // Emptied first, so the caller gets an empty text when the framework has no resource file.
  out.SetEmpty(false);
  if (VResourceFile* file = Framework().ownResFile) file->GetString(out, kFrameTextsList, 1);
}

void VFrame::GetAlternateText(VString& out) {
  out.SetEmpty(false);
  if (VResourceFile* file = Framework().ownResFile) file->GetString(out, kFrameTextsList, 2);
}

bool VFrame::ClickReleased(VClic*) { return false; }
bool VFrame::ContextualClickReleased(VClic*) { return false; }
void VFrame::TargetIdle() {}
void VFrame::StartDragAt(VClic* clic) { StartDrag(clic); }

// ---- regions and painters ----

void VFrame::GetVisibleRegion(VRegion& out) {
  const VRect own = GetWindowRect();
  if (!fParent) {
    out.SetToRect(own);
    return;
  }
  // The region narrows from the top of the tree downwards: the parentless frame gives its whole
  // rectangle, and each level below cuts that to its own and removes the visible siblings above
  // it.
  fParent->GetVisibleRegion(out);
  out.Intersect(own);
  // Siblings listed later are drawn over the frame; those beside it (the
  // other panes of a grid, say) take nothing and cost no region work.
  for (VFrame* sibling = fParent->GetNextChild(this); sibling && !out.IsEmpty();
       sibling = fParent->GetNextChild(sibling)) {
    if (!sibling->IsVisible()) continue;
    const VRect over = sibling->GetWindowRect();
    // Sharing an edge counts as apart: a frame from 0 to 100 and a sibling starting at 100 give
    // 100 <= 100, so nothing is subtracted. The 64-bit sums keep far-off edges from overflowing.
    const bool apart = SInt64(over.GetLeft()) + over.GetWidth() <= own.GetLeft() ||
                       SInt64(own.GetLeft()) + own.GetWidth() <= over.GetLeft() ||
                       SInt64(over.GetTop()) + over.GetHeight() <= own.GetTop() ||
                       SInt64(own.GetTop()) + own.GetHeight() <= over.GetTop();
    if (!apart) out.Subtract(over);
  }
}

VPainter* VFrame::GetPainter() {
  // The parent is asked first, so origin steps add up from the top and this frame's look, set
  // afterwards, is the one in force. A frame at left 10 in a parent scrolled by 30 pushes a step
  // of -20.
  VPainter* painter = fParent ? fParent->GetPainter() : nullptr;
  if (!painter) return nullptr;
  painter->SetLookHandler(fLookIndex);
  // The window origin's step from the parent: left/top less the parent's
  // scroll offsets when it scrolls.
  painter->PushOrigin(fWindowH - fParent->fWindowH, fWindowV - fParent->fWindowV);
  return painter;
}

WindowRef VFrame::GetWindowRef() {
  VWindow* window = GetWindow();
  return window ? window->GetWindowRef() : nullptr;
}

void VFrame::SetLookIndex(SInt16 look) { fLookIndex = look; }

void VFrame::SetParent(VView* parent) {
  if (parent == fParent) return;
  // The leaving message and the first Invalidate both travel through the old fParent, so they
  // reach the window being left. fParent may change only after them, and the second Invalidate
  // then marks the place in the new window.
  HandleMessage(this, kFrameMsgLeaving, 0);
  if (fParent) {
    fParent->RemoveChild(this);
    Invalidate(kInvalPending);
  }
  fParent = parent;
  if (!parent) return;
  parent->AddChild(this);
  UpdateWindowPosition(parent->IsScrollingView());
  Invalidate(kInvalPending);
}

// Relinks the frame as SetParent does, but sends no leaving message and marks no area, so a caller
// that needs either must see to it.
void VFrame::AttachToParent(VView* parent) {
  if (parent == fParent) return;
  if (fParent) fParent->RemoveChild(this);
  fParent = parent;
  if (!parent) return;
  parent->AddChild(this);
  UpdateWindowPosition(parent->IsScrollingView());
}

void VFrame::ReleasePainter() {
  if (fParent) fParent->ReleasePainter();
}

void VFrame::ScrollContent(SInt32 dh, SInt32 dv, VRegion& updateOut) {
  WindowRef window = GetWindowRef();
  // A scroll by the full width or height leaves no pixels worth moving: with a width of 100, a dh
  // of 100 or -100 reports the whole frame for redrawing. The same answer is given without a
  // window.
  if (std::llabs(dh) >= fWidth || std::llabs(dv) >= fHeight || !window) {
    updateOut.SetRect(0, 0, fWidth, fHeight);
    return;
  }
  CGrafPtr savedPort;
  GDHandle savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(GetWindowPort(window), nullptr);
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  VRegion visible;
  GetVisibleRegion(visible);
  // Clipping to the visible region keeps ScrollRect from dragging along the pixels of siblings
  // that lie over the frame.
  SetPortClipToRegion(visible);
  Rect area;
  ::SetRect(&area, platform::PinCoordinate(fWindowH), platform::PinCoordinate(fWindowV),
            platform::PinCoordinate(SInt64(fWindowH) + fWidth),
            platform::PinCoordinate(SInt64(fWindowV) + fHeight));
  RgnHandle uncovered = NewRgn();
  ::ScrollRect(&area, platform::PinCoordinate(dh), platform::PinCoordinate(dv), uncovered);
  if (uncovered) {
    // ScrollRect reports the uncovered area in the port's coordinates, but the caller gets it in
    // the frame's. For a frame at 40 scrolled by a dh of 20, the strip from 40 to 60 becomes 0 to
    // 20.
    OffsetRgn(uncovered, platform::PinCoordinate(-SInt64(fWindowH)),
              platform::PinCoordinate(-SInt64(fWindowV)));
    updateOut.SetRegion(uncovered, true);
  } else {
    updateOut.SetRect(0, 0, fWidth, fHeight);
  }
  if (savedClip) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
  SetGWorld(savedPort, savedDevice);
}

FrameMenuHookSet& FrameMenuHooks() {
  // A local static is made on the first call, so the hooks can be filled in however early in
  // start-up that happens.
  static FrameMenuHookSet hooks;
  return hooks;
}

void VFrame::PopUpMenu(VResourceFile* file, SInt16 menuID, SInt32 h, SInt32 v, bool small) {
  if (!FrameMenuHooks().popUpTextMenu) return;
  SInt32 originH, originV;
  GetScreenOrigin(&originH, &originV);
  FrameMenuHooks().popUpTextMenu(this, file, menuID, originH + h, originV + v, small);
}

// Takes off the window content's place on the screen, then the frame's place in the window: a
// mouse at 500, content at 120 and a frame at 80 give 300. The result may be negative or beyond
// the size, as the mouse need not be over the frame.
void VFrame::GetMouse(SInt32* h, SInt32* v) {
  Point global;
  GetGlobalMouse(&global);
  SInt32 contentH, contentV;
  ContentOrigin(GetWindowRef(), &contentH, &contentV);
  *h = global.h - contentH - fWindowH;
  *v = global.v - contentV - fWindowV;
}

void VFrame::GetScreenOrigin(SInt32* h, SInt32* v) const {
  SInt32 contentH, contentV;
  // GetWindowRef is a non-const virtual, so the const has to be cast away to ask for the window.
  ContentOrigin(const_cast<VFrame*>(this)->GetWindowRef(), &contentH, &contentV);
  *h = fWindowH + contentH;
  *v = fWindowV + contentV;
}

void VFrame::GetScreenOrigin(VPoint& out) const {
  SInt32 h, v;
  GetScreenOrigin(&h, &v);
  out.Set(h, v);
}

void VFrame::SetParentHidden(bool hidden) { fHiddenByParent = hidden; }
bool VFrame::IsScrollingView() const { return false; }
bool VFrame::IsControl() const { return false; }
bool VFrame::IsPopUpChooser() const { return false; }
bool VFrame::IsWindow() const { return false; }
bool VFrame::GetDestroying() const { return fDestroying; }
VDragDropProperties* VFrame::GetDragDropProperties() { return nullptr; }
void VFrame::SetEnabled(bool enabled) { fEnabled = enabled; }

// Climbs one parent at a time, so an ancestor that overrides this can step in; a frame with no
// parent goes to the window directly. With validate true the area is taken as drawn instead of
// marked for drawing.
void VFrame::InvalidateWindowRect(WindowRef window, const VRect* windowRect, bool validate) {
  if (fParent)
    fParent->InvalidateWindowRect(window, windowRect, validate);
  else if (window)
    VWindow::InvalidateWindowArea(window, windowRect, validate);
}

void VFrame::GetScrollOffsets(SInt32* h, SInt32* v) const {
  *h = 0;
  *v = 0;
}

// ---- looks and helpers ----

SInt16 VFrame::GetInheritedLookIndex() const {
  // An index of -2 or lower, the default, means that the parent's look applies. With -2 here, -2
  // in the parent and 3 above that, the answer is 3; -1 already stops the climb. If the top is
  // reached first, its index is answered even when it is -2.
  const VFrame* frame = this;
  while (frame->fLookIndex <= -2 && frame->fParent) frame = frame->fParent;
  return frame->fLookIndex;
}

VLookHandler* VFrame::GetLookHandler() const { return ::GetLookHandler(GetInheritedLookIndex()); }

void VFrame::DrawBox(VPainter* painter, SInt32 boxType, SInt32 boxState, const VString* title,
                     const VRect* rect) {
  if (!painter) return;
  if (rect)
    painter->DrawBox(boxType, boxState, rect->GetLeft(), rect->GetTop(), rect->GetWidth(),
                     rect->GetHeight(), title, 0);
  else
    painter->DrawBox(boxType, boxState, 0, 0, fWidth, fHeight, title, 0);
}

void VFrame::DrawDragFeedbackXor(VDragger* dragger, const VPoint& point, SInt32 phase,
                                 VPainter* painter, void* data) {
  DrawDragFeedback(dragger, point, phase, painter, data);
  if (!painter) return;
  painter->SetDrawingMode(2);  // the painter's inverting mode
  painter->SetLineColor(10);
  painter->SetLinePattern(3);
}

// Compares the bottom right corners and allows 2 pixels either way: in a window 300 wide, a frame
// at 100 with width 198 is 2 short and passes, while width 197 does not. Both directions have to
// pass.
bool VFrame::IsInSizeBoxCorner() {
  VWindow* window = GetWindow();
  if (!window || !window->HasSizeBox()) return false;
  const SInt64 dh = SInt64(window->GetWidth()) - (SInt64(fWindowH) + fWidth);
  const SInt64 dv = SInt64(window->GetHeight()) - (SInt64(fWindowV) + fHeight);
  return std::llabs(dh) <= 2 && std::llabs(dv) <= 2;
}

// Compares positions within the parent, so the result makes sense for frames of the same parent.
// Edges that meet count: a frame from 0 to 10 touches one starting at 10, but not one starting at
// 11.
bool VFrame::RectsTouch(const VFrame& a, const VFrame& b) {
  return SInt64(a.fLeft) <= SInt64(b.fLeft) + b.fWidth &&
         SInt64(b.fLeft) <= SInt64(a.fLeft) + a.fWidth &&
         SInt64(a.fTop) <= SInt64(b.fTop) + b.fHeight &&
         SInt64(b.fTop) <= SInt64(a.fTop) + a.fHeight;
}
