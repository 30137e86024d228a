/*
 * Carries a drag of flavoured items from frame to frame: the frame under the mouse draws feedback
 * while the drag moves, and receives the drop at its end. BeginFeedback, MoveFeedback and EndDrag
 * must run in that order on the same painter, because the inverting pen erases by drawing the same
 * thing again. All three go through TargetFeedback, which moves the painter to the target's origin
 * and puts it back. Frames judge the drag by its table and drop actions, which the constructors
 * set up differently for each kind of drag.
 */
#include "framework/ui/views/VDragDropDragger.h"

#include "framework/core/VUniString.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/VDragScrap.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "platform/ui/Drag.h"

namespace {

// The pen of the drag's outline and of the targets' feedback.
constexpr SInt16 kDragDropInvertingMode = 2;
constexpr SInt16 kDragDropCopyMode = 0;
constexpr SInt32 kDragDropFeedbackColor = 10;
constexpr SInt32 kDragDropGreyPattern = 3;
constexpr SInt32 kDragDropSolidPattern = 6;

void SetDragDropInvertingPen(VPainter* painter) {
  painter->SetDrawingMode(kDragDropInvertingMode);
  painter->SetLineColor(kDragDropFeedbackColor);
  painter->SetLinePattern(kDragDropGreyPattern);
}

}  // namespace

VDragDropDragger::VDragDropDragger(VFrame* source, const VClic* click, UInt32 dropActions)
    : VDragger(source, click), fDropActions(dropActions) {
  fAreaKind = kDragAreaDragManager;
}

VDragDropDragger::VDragDropDragger(Handle tableBlock, UInt32 dropActions, const VPoint& topLeft,
                                   const VPoint& bottomRight)
    : VDragDropDragger(tableBlock, dropActions) {
  // VRect takes a width and a height, so the corners are subtracted: (10,20) and (50,80) give left
  // 10, top 20, width 40, height 60.
  fTargetRect = VRect(topLeft.GetX(), topLeft.GetY(), bottomRight.GetX() - topLeft.GetX(),
                      bottomRight.GetY() - topLeft.GetY());
}

VDragDropDragger::VDragDropDragger(Handle tableBlock, UInt32 dropActions)
    : fDropActions(dropActions) {
  fAreaKind = kDragAreaDragManager;
  // Not null even without a block: an empty table of its own keeps DragTableOf from turning to a
  // source frame.
  fProperties =
      tableBlock != nullptr ? new VDragDropProperties(tableBlock) : new VDragDropProperties();
}

// A frame must share an action bit with the drag: one with actions 2 | 16 can take this drag, one
// with 1 | 16 cannot.
VDragDropDragger::VDragDropDragger(DragRef foreignDrag) : fDropActions(kDragDropForeignAction) {
  fAreaKind = kDragAreaDragManager;
  SetDragRef(foreignDrag, false);
  fProperties = new VDragDropProperties();
  fProperties->AddFlavor(1, 0, VStr<32>(kForeignDragFlavorName));
}

// Either pointer may be null. This body runs before the base destructor, so the scrap goes while
// an owned drag still exists.
VDragDropDragger::~VDragDropDragger() {
  delete fProperties;
  delete fScrap;
}

VDragScrap* VDragDropDragger::GetScrap() {
  if (fScrap == nullptr) fScrap = new VDragScrap(this);
  return fScrap;
}

// The dragger's own table comes first; without one the source frame is asked, whatever the
// dragger's class.
const VDragDropProperties* VDragDropDragger::DragTableOf(VDragger* dragger) {
  if (dragger == nullptr) return nullptr;
  if (auto* own = dynamic_cast<VDragDropDragger*>(dragger); own && own->fProperties)
    return own->fProperties;
  VFrame* source = dragger->GetSource();
  return source != nullptr ? source->GetDragDropProperties() : nullptr;
}

// A dragger of another class, or null, fails the cast and gives 0, which shares no bit with a
// frame's actions.
UInt32 VDragDropDragger::DropActionsOf(VDragger* dragger) {
  auto* own = dynamic_cast<VDragDropDragger*>(dragger);
  return own != nullptr ? own->fDropActions : 0;
}

VPoint VDragDropDragger::CurrentPoint() const {
  VPoint point;
  MoveFrameToDragPosition(point, kDragPositionGlobal);
  return point;
}

void VDragDropDragger::TargetFeedback(VFrame* target, const VPoint& global, SInt32 phase,
                                      VPainter* painter, DragDropInfo* info) {
  if (target == nullptr || painter == nullptr) return;
  painter->SaveClip(false);
  SInt32 screenH = 0, screenV = 0;
  target->GetScreenOrigin(&screenH, &screenV);
  // With the target at screen column 410 and the mouse at 415, the local column is 5.
  const VPoint local(global.GetX() - screenH, global.GetY() - screenV);
  // Drawn from the target's own origin, whatever origin the painter had.
  painter->PushOrigin(-painter->GetOriginX(), -painter->GetOriginY());
  // A painter over the screen needs the target's screen origin, one over a window its origin
  // within that window.
  if (GetClipFlag()) {
    // A painter over the whole screen: only the uncovered part of the
    // target's window content may change.
    VRegion uncovered;
    VWindow::GetUncoveredContentRegion(target->GetWindowRef(), uncovered);
    painter->ClipToRegionAtOrigin(uncovered, true);
    painter->PushOrigin(screenH, screenV);
  } else {
    SInt32 windowH = 0, windowV = 0;
    target->GetOrigin(&windowH, &windowV);
    painter->PushOrigin(windowH, windowV);
  }
  target->DrawDragFeedback(this, local, phase, painter, info);
  // The target may have changed the pen, and an outline drawn next without inverting could not be
  // erased by a second drawing.
  SetDragDropInvertingPen(painter);
  // Two pops in either case: one for the target's origin, one for the push that cancelled the
  // painter's own.
  painter->PopOrigin();
  painter->PopOrigin();
  painter->RestoreClip();
}

void VDragDropDragger::BeginFeedback(VPainter* painter, DragDropInfo* info) {
  if (GetFeedbackFlag() && painter != nullptr) {
    SetDragDropInvertingPen(painter);
    SetDragCursor(kDragDropCursor);
  }
  // Sets fTarget, so it has to come before the enter feedback.
  FindTarget();
  if (fTarget != nullptr) TargetFeedback(fTarget, CurrentPoint(), kFeedbackEnter, painter, info);
}

void VDragDropDragger::MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget,
                                    SInt32 dh, SInt32 dv, DragDropInfo* info) {
  // The outline is erased while the shape still has its old position; once moved, it would invert
  // other pixels and leave the old outline behind.
  if (GetFeedbackFlag()) DrawFeedback(painter, true);
  const VPoint current = CurrentPoint();
  // Within one frame, the move phase is used only while the point stays in the target rectangle.
  // With an empty rectangle each step is a leave followed by an enter.
  if (oldTarget == newTarget && newTarget != nullptr && fTargetRect.ContainsPoint(current)) {
    TargetFeedback(newTarget, current, kFeedbackMove, painter, info);
  } else {
    if (oldTarget != nullptr) {
      // The leave is given the point of the step before, so that it can undo that drawing: at
      // (35,22) after a step of (5,2) it gets (30,20).
      const VPoint previous(current.GetX() - dh, current.GetY() - dv);
      TargetFeedback(oldTarget, previous, kFeedbackLeave, painter, info);
    }
    if (newTarget != nullptr) TargetFeedback(newTarget, current, kFeedbackEnter, painter, info);
  }
  if (fDragShape != nullptr)
    fDragShape->SetPosition(fDragShape->GetLeft() + dh, fDragShape->GetTop() + dv);
  if (GetFeedbackFlag()) DrawFeedback(painter, false);
}

void VDragDropDragger::EndDrag(VPainter* painter, VFrame* target, DragDropInfo* info) {
  const VPoint current = CurrentPoint();
  // The leave needs the inverting pen to erase the last feedback, so the pen becomes plain only
  // afterwards.
  if (target != nullptr) TargetFeedback(target, current, kFeedbackLeave, painter, info);
  if (GetFeedbackFlag() && painter != nullptr) {
    painter->SetDrawingMode(kDragDropCopyMode);
    painter->SetLinePattern(kDragDropSolidPattern);
    painter->SetLineWidth(1);
  }
  if (target != nullptr) {
    SInt32 screenH = 0, screenV = 0;
    target->GetScreenOrigin(&screenH, &screenV);
    const VPoint local(current.GetX() - screenH, current.GetY() - screenV);
    // The drop comes last because the frame may change its content, and an inverting erase after
    // that would leave marks. Without a target nothing is dropped.
    target->ReceiveDrop(this, local, info);
  }
}

// The caller gets a new painter and has to delete it; the dragger keeps no pointer to it.
VPainter* VDragDropDragger::NewPainter(WindowRef window) {
  return new VPainter(GetWindowPort(window), false);
}

// The erase flag is ignored, since with the inverting pen drawing and erasing are the same call.
void VDragDropDragger::DrawFeedback(VPainter* painter, bool) {
  if (painter != nullptr && fDragShape != nullptr) painter->FrameRegion(*fDragShape);
}

// Without a locator no frame is found, so a locator must be set before the drag is tracked.
VFrame* VDragDropDragger::LocateFrame(WindowRef window, const VPoint& point) {
  return fLocator != nullptr ? fLocator->FindDropFrame(this, window, point) : nullptr;
}
