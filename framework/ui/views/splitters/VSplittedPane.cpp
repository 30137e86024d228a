/*
 * Adapts a split view to life inside a pane grid. Scrolling, split box clicks and content size
 * changes go up to the parent, and a size message that comes from the parent lays out this pane
 * alone. The remaining messages keep the split view's handling. Scroll bars get their disabled
 * state after the base class has switched them, and side frames can move between panes without
 * being destroyed.
 */
#include "framework/ui/views/splitters/VSplittedPane.h"

#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/splitters/VPaneSplitter.h"

VSplittedPane::VSplittedPane(VView* parent, bool verticalBar, bool horizontalBar,
                             bool verticalSplitBox, bool horizontalSplitBox)
    : VViewSplitter(parent, verticalBar, horizontalBar, verticalSplitBox, horizontalSplitBox) {}

VPaneSplitter* VSplittedPane::GetSplitter() const { return dynamic_cast<VPaneSplitter*>(fParent); }

bool VSplittedPane::IsCurrentPane() {
  VPaneSplitter* splitter = GetSplitter();
  return splitter && splitter->IsPaneCurrent(this);
}

SInt32 VSplittedPane::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (!fParent) return 0;
  switch (message) {
    case kFrameMsgScrollH:
    case kFrameMsgScrollV:
    case kFrameMsgScrollBoth:
    case kFrameMsgScrollBatchBegin:
    case kFrameMsgScrollBatchEnd:
      // The grid scrolls the whole row or column, in one shared session.
      return fParent->HandleMessage(this, message, param);
    case kFrameMsgSplitBoxClicked:
      // The grid adds a line instead of splitting the pane in two.
      return fParent->HandleMessage(sender, message, param);
    case kFrameMsgContentSizeChanged:
      // The sender decides the direction. Without this test a request from the parent would go
      // straight back to it.
      if (sender != fParent) return fParent->HandleMessage(this, message, param);
      if (fScrolledView) Layout(kInvalPending);
      return 1;
    default: return VViewSplitter::HandleMessage(sender, message, param);
  }
}

VFrame* VSplittedPane::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VSplittedPane(newParent, fVerticalBar != nullptr, fHorizontalBar != nullptr,
                                 fHasVerticalSplitBox, fHasHorizontalSplitBox);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

void VSplittedPane::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  // Lists the pane with its splitter before the contents are copied; under any other parent the
  // cast gives null and nothing is listed.
  if (VPaneSplitter* splitter = dynamic_cast<VPaneSplitter*>(newParent)) splitter->AddPane(this);
  VViewSplitter::CopyFrom(newParent, source, options);
  if (const auto* pane = dynamic_cast<const VSplittedPane*>(&source)) {
    fColumn = pane->fColumn;
    fRow = pane->fRow;
    fHBarDisabled = pane->fHBarDisabled;
    fVBarDisabled = pane->fVBarDisabled;
    fOwnerFlags[0] = pane->fOwnerFlags[0];
    fOwnerFlags[1] = pane->fOwnerFlags[1];
  }
}

void VSplittedPane::SetHorizontalScrollBar(bool on, bool relayout) {
  VViewSplitter::SetHorizontalScrollBar(on, relayout);
  // Set after the base call, which may just have created the bar.
  if (fHorizontalBar) fHorizontalBar->SetDisabled(fHBarDisabled);
}

void VSplittedPane::SetVerticalScrollBar(bool on, bool relayout) {
  VViewSplitter::SetVerticalScrollBar(on, relayout);
  if (fVerticalBar) fVerticalBar->SetDisabled(fVBarDisabled);
}

VFrame* VSplittedPane::TakeSideFrame(SideSlot slot) {
  VFrame* frame = fSides[slot];
  fSides[slot] = nullptr;
  return frame;
}

void VSplittedPane::GiveSideFrame(SideSlot slot, VFrame* frame) {
  // Nothing is destroyed here, so a frame still in the slot would lose its pointer yet remain a
  // child.
  ReplaceSideFrame(slot, frame, false, false);
}

void VSplittedPane::ScrollWithoutDrawing(SInt32 dh, SInt32 dv) { ScrollBy(dh, dv, kInvalNone); }

void VSplittedPane::ShowTopRightGadget(bool show, bool relayout) {
  VFrame* gadget = GetTopRightGadget();
  if (!gadget) return;
  if (!show) {
    // Parked by hand because ShowVBarFrame disables the gadget, and LayoutLeaf does not move
    // disabled frames.
    gadget->MoveTo(kParkedPosition, kParkedPosition, false);
    gadget->ResizeTo(0, 0, false);
  }
  ShowVBarFrame(show, relayout);
}
