/*
 * Keeps an ordered list of child frames and carries work from a view to what lies inside it:
 * drawing, idling, activation, clicks, wheel turns, searches by point, copying and teardown.
 * Points arrive in the view's own coordinates and are moved by a child's left and top before the
 * child sees them, so every level works with local numbers. Calls run down into the children, and
 * in a search or click the first non-null or handled answer ends the walk. The offscreen pair at
 * the end must be used together: it brackets a run of drawing with a saved clip and a borrowed
 * painter.
 */
#include "framework/ui/views/VView.h"

#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"

namespace {

using ChildNode = VChainNode<VObject*>;

// The list stores VObject pointers, so the cast holds only while nothing but frames is listed;
// AddChild, which takes a VFrame, keeps that rule. A null node gives null, so callers can pass the
// end of the list straight in.
VFrame* FrameOf(const ChildNode* node) {
  return node ? static_cast<VFrame*>(node->element) : nullptr;
}

}  // namespace

VView::VView(VView* parent, const VRect* rect) : VFrame(parent, rect) { fChildren.SetUnique(true); }

VView::~VView() {
  // Each child's destructor unlists it; the frame part still exists, so its
  // -999 climbs through this view to the window.
  while (VFrame* child = GetLastChild()) delete child;
}

void VView::AddChild(VFrame* child) {
  if (child) fChildren.Add(child);
}

void VView::RemoveChild(VFrame* child) {
  if (child && fChildren.Find(child) > 0) fChildren.Remove(child, true);
}

VFrame* VView::GetChild(SInt32 index) const {
  if (index < 1 || index > fChildren.GetCount()) return nullptr;
  return FrameOf(fChildren.NodeAt(index));
}

VFrame* VView::GetFirstChild() const { return FrameOf(fChildren.GetFirstNode()); }
VFrame* VView::GetLastChild() const { return FrameOf(fChildren.GetLastNode()); }

// The place is found by walking from the front on each call, so a loop built on this takes
// quadratic time but holds no node between steps. The child passed in must still be listed: once
// it is removed the answer is null and such a loop ends.
VFrame* VView::GetNextChild(const VFrame* child) const {
  for (const ChildNode* node = fChildren.GetFirstNode(); node; node = node->next)
    if (node->element == child) return FrameOf(node->next);
  return nullptr;
}

VFrame* VView::GetPreviousChild(const VFrame* child) const {
  for (const ChildNode* node = fChildren.GetLastNode(); node; node = node->previous)
    if (node->element == child) return FrameOf(node->previous);
  return nullptr;
}

// The head itself is not compared. With a chain A, B, C and head A, asking for C gives true, but
// false with firstOnly, because the walk then stops after B.
bool VView::IsInChain(const VObject* object, const VChainNode<VObject*>* head, bool firstOnly) {
  if (!head) return false;
  for (const ChildNode* node = head->next; node; node = node->next) {
    if (node->element == object) return true;
    if (firstOnly) break;
  }
  return false;
}

// The children are told whether this view scrolls, not what parentScrolls said about the level
// above.
void VView::UpdateWindowPosition(bool parentScrolls) {
  VFrame::UpdateWindowPosition(parentScrolls);
  const bool scrolls = IsScrollingView();
  for (const ChildNode* node = fChildren.GetFirstNode(); node; node = node->next)
    FrameOf(node)->UpdateWindowPosition(scrolls);
}

bool VView::IsView() const { return true; }

// A child is asked even when the point lies outside its rectangle; a nested view makes its own
// test after searching its children. For a child at left 10, top 20, the point (15, 25) becomes
// (5, 5).
VFrame* VView::FindFrameAt(const VPoint& local) {
  if (!IsVisible()) return nullptr;
  for (const ChildNode* node = fChildren.GetLastNode(); node; node = node->previous) {
    VFrame* child = FrameOf(node);
    if (!child->IsVisible()) continue;
    const VPoint inChild(local.GetX() - child->GetLeft(), local.GetY() - child->GetTop());
    if (VFrame* found = child->FindFrameAt(inChild)) return found;
  }
  return ContainsLocalPoint(local) ? this : nullptr;
}

// The view offers itself, through the VFrame version, only when no child takes the drag. A child's
// visibility is not tested here; a nested view tests its own on entry.
VFrame* VView::FindDropTargetAt(VDragger* drag, const VPoint& local) {
  if (!IsVisible()) return nullptr;
  for (const ChildNode* node = fChildren.GetLastNode(); node; node = node->previous) {
    VFrame* child = FrameOf(node);
    const VPoint inChild(local.GetX() - child->GetLeft(), local.GetY() - child->GetTop());
    if (VFrame* found = child->FindDropTargetAt(drag, inChild)) return found;
  }
  return VFrame::FindDropTargetAt(drag, local);
}

// A child's rectangle is tested before going down, unlike in FindFrameAt. The view does not test
// the point against itself, so the caller must already know that it lies inside.
VFrame* VView::FindClickableFrameAt(const VPoint& local, bool onlyClickable) {
  if (!IsVisible()) return nullptr;
  for (const ChildNode* node = fChildren.GetLastNode(); node; node = node->previous) {
    VFrame* child = FrameOf(node);
    if (!child->IsVisible() || !child->ContainsPoint(local)) continue;
    const VPoint inChild(local.GetX() - child->GetLeft(), local.GetY() - child->GetTop());
    if (VFrame* found = child->FindClickableFrameAt(inChild, onlyClickable)) return found;
  }
  // With onlyClickable, a view that is not clickable gives null, which lets the caller's loop go
  // on to the siblings lying below it.
  return onlyClickable && !fClickable ? nullptr : this;
}

void VView::BeginDestroy() {
  // The first child is fetched afresh on each pass because the delete unlists it; a node kept
  // across the delete would dangle. A child's BeginDestroy runs while it is still a complete
  // object, since virtual calls made from its destructor would no longer reach the derived class.
  while (VFrame* child = GetFirstChild()) {
    child->BeginDestroy();
    delete child;
  }
  fDestroying = true;
}

void VView::ShowActivationTree(bool active) {
  ShowActivation(active);
  for (const ChildNode* node = fChildren.GetFirstNode(); node; node = node->next)
    FrameOf(node)->ShowActivationTree(active);
}

void VView::DrawTree(VPainter* painter) {
  if (!painter || !IsVisible() || !painter->IsFrameVisible(this)) return;
  // An index of -2 takes the look the painter has on arrival. It is read once, before any child
  // draws, because a child may leave another look set; for the same reason it is set again before
  // each child and after the loop.
  const SInt16 look = fLookIndex == -2 ? painter->GetLookIndex() : fLookIndex;
  painter->SaveClip(false);
  painter->ClipToFrame(this, nullptr, true);
  painter->SetLookHandler(look);
  Draw(painter);
  for (const ChildNode* node = fChildren.GetFirstNode(); node; node = node->next) {
    VFrame* child = FrameOf(node);
    if (!child->IsVisible()) continue;
    SInt32 childH, childV;
    child->GetOrigin(&childH, &childV);
    // Both positions are in window coordinates, so the difference is the child's place inside this
    // view: a child at 130 in a view at 100 pushes 30.
    painter->PushOrigin(childH - fWindowH, childV - fWindowV);
    painter->SetLookHandler(look);
    child->DrawTree(painter);
    painter->PopOrigin();
  }
  painter->SetLookHandler(look);
  painter->RestoreClip();
}

void VView::IdleTree(bool eventPending) {
  if (!IsVisible()) return;
  Idle(eventPending);
  for (const ChildNode* node = fChildren.GetFirstNode(); node; node = node->next)
    FrameOf(node)->IdleTree(eventPending);
}

bool VView::DispatchClick(VClic* clic) {
  if (!clic) return false;
  for (const ChildNode* node = fChildren.GetLastNode(); node; node = node->previous) {
    VFrame* child = FrameOf(node);
    if (!child->IsClickable() || !child->IsVisible() || !child->ContainsPoint(*clic)) continue;
    // The amounts are kept from before the call, so the click is moved back exactly even if the
    // handler moves the child. An unhandled click must be back in this view's coordinates for the
    // next sibling's test and for ClickByFlags.
    const SInt32 dh = child->GetLeft(), dv = child->GetTop();
    clic->Offset(-dh, -dv);
    const bool handled = child->DispatchClick(clic);
    clic->Offset(dh, dv);
    if (handled) return true;
  }
  return ClickByFlags(clic);
}

// The first visible child under the pointer ends the search whether or not it used the wheel. The
// view's own MouseWheel therefore runs only over a spot that no visible child covers.
bool VView::DispatchWheelToChild(VClic* wheel) {
  for (const ChildNode* node = fChildren.GetLastNode(); node; node = node->previous) {
    VFrame* child = FrameOf(node);
    if (!child->IsVisible() || !child->ContainsPoint(*wheel)) continue;
    const SInt32 dh = child->GetLeft(), dv = child->GetTop();
    wheel->Offset(-dh, -dv);
    child->DispatchMouseWheel(wheel);
    wheel->Offset(dh, dv);
    return true;
  }
  return false;
}

void VView::DispatchMouseWheel(VClic* wheel) {
  if (!wheel) return;
  if (!DispatchWheelToChild(wheel)) MouseWheel(wheel);
}

VFrame* VView::Clone(VView* newParent, SInt32 options) {
  VView* copy = new VView(newParent);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

void VView::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VFrame::CopyFrom(newParent, source, options);
  const VView* view = dynamic_cast<const VView*>(&source);
  if (!view) return;
  // The virtual Clone makes each copy, with this view as its parent, and nested views repeat the
  // step for their own children. Walking the source first to last makes the copies in its stacking
  // order.
  for (const ChildNode* node = view->fChildren.GetFirstNode(); node; node = node->next)
    FrameOf(node)->Clone(this, options);
}

void VView::SetParentHidden(bool hidden) {
  fHiddenByParent = hidden;
  for (const ChildNode* node = fChildren.GetFirstNode(); node; node = node->next)
    FrameOf(node)->SetParentHidden(hidden);
}

void VView::SetEnabled(bool enabled) {
  fEnabled = enabled;
  Invalidate(kInvalPending);
  for (const ChildNode* node = fChildren.GetFirstNode(); node; node = node->next)
    FrameOf(node)->SetEnabled(enabled);
}

// A null answer means that nothing was saved or opened, so there is nothing to end. Otherwise
// EndOffscreenSession must follow with the same painter; it undoes the steps in reverse: buffer,
// clip, painter.
VPainter* VView::BeginOffscreenSession() {
  VPainter* painter = GetPainter();
  if (!painter) return nullptr;
  // The session draws where the view shows, whatever the port's clip was.
  VRegion visible;
  GetVisibleRegion(visible);
  painter->SaveClip(false);
  painter->ClipToRegion(&visible, false);
  painter->BeginOffscreen(this);
  return painter;
}

void VView::EndOffscreenSession(VPainter* painter) {
  // Every step has copied its result already.
  painter->EndOffscreen();
  painter->RestoreClip();
  ReleasePainter();
}
