// Dragging between the views of one kit window: the event handler follows
// the mouse while the button is held, asks the view under it whether it
// takes one of the source's flavors, and at the release hands the source's
// data to the view that accepted.
#include <algorithm>

#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AView.h"
#include "debugger/ui/AWindowDesc.h"
#include "platform/TransferModes.h"
#include "platform/ui/Windows.h"

namespace debugger {
namespace {

// The cursor of a drag between views; the arrow while the application's
// resources have none.
constexpr SInt16 kDragCursorId = 601;

// Frames r with a pen of the given size in the gray pattern, XOR: framing
// the same rectangle twice leaves the port as it was.
void DragFrameGrayXor(const Rect& r, SInt16 penSize) {
  PenState saved;
  GetPenState(&saved);
  RGBColor savedFore;
  GetForeColor(&savedFore);
  Pattern gray;
  PenSize(penSize, penSize);
  PenPat(GetQDGlobalsGray(&gray));
  PenMode(patXor);
  ForeColor(blackColor);
  FrameRect(&r);
  RGBForeColor(&savedFore);
  SetPenState(&saved);
}

}  // namespace

void AEventHandler::BeginViewDrag(Point point, AView* source) {
  // One drag per window: a second start while one runs would lose the
  // first one's state and leave nesting counting a drag that never ends.
  if (drag != nullptr || source == nullptr) return;
  SetKitCursor(kDragCursorId);
  dragSource = source;
  if (owner) owner->tracking = true;
  drag = new ADropDataHandler(point);
  source->BeginDrag(point, drag);
  ++nesting;
}

void AEventHandler::TrackViewDrag(Point point) {
  if (drag == nullptr || dragSource == nullptr || owner == nullptr || owner->window == nullptr)
    return;
  SetPortWindowPort(owner->window);
  Rect port;
  GetWindowPortBounds(owner->window, &port);
  ClipRect(&port);
  if (!PtInRect(point, &port)) return;
  if (point.h == drag->lastPoint.h && point.v == drag->lastPoint.v) return;
  if (drag->outlineShown) dragSource->DragFeedback(drag->lastPoint, drag, false);
  drag->outlineShown = 1;
  DragOverViews(dragSource, point);
  dragSource->DragFeedback(point, drag, true);
  drag->lastPoint = point;
}

bool AEventHandler::DragOverViews(AView* source, Point point) {
  if (drag == nullptr || owner == nullptr) return false;
  if (drag->IsInTargetRegion(point)) return true;
  if (drag->target) drag->target->EraseDragHilite(drag->targetRegion);
  if (drag->targetRegion) SetEmptyRgn(drag->targetRegion);

  // The last view in the list lies on top.
  AView* view = nullptr;
  for (SInt32 i = owner->CountViews() - 1; i >= 0 && view == nullptr; --i) {
    AView* candidate = owner->ViewAt(i);
    if (candidate && candidate->HitTest(point)) view = candidate;
  }
  if (view == nullptr) {
    if (drag->target) drag->target->ToggleDragHilite(drag);
    drag->target = nullptr;
    return false;
  }
  const bool wasTarget = drag->target == view;
  if (drag->target && !wasTarget) {
    drag->target->ToggleDragHilite(drag);
    drag->target = nullptr;
  }
  if (drag->targetRegion) RectRgn(drag->targetRegion, &view->bounds);
  OSType flavor = view->AcceptDrag(point, source, drag->targetRegion, drag);
  if (!drag->HasFlavor(flavor)) flavor = kRejectFlavor;
  if (flavor == kRejectFlavor) {
    if (wasTarget) view->ToggleDragHilite(drag);
    drag->target = nullptr;
    return false;
  }
  drag->acceptedFlavor = flavor;
  if (!wasTarget) view->ToggleDragHilite(drag);
  drag->target = view;
  return true;
}

void AEventHandler::EndViewDrag(Point point) {
  if (drag == nullptr) return;
  AView* source = dragSource;
  TrackViewDrag(point);
  InitCursor();
  if (drag->outlineShown && source) source->DragFeedback(drag->lastPoint, drag, false);
  OSType flavor = kRejectFlavor;
  AView* target = drag->TakeTarget(&flavor);
  if (target && source) {
    Ptr data = nullptr;
    SInt32 size = 0;
    if (source->GetDragData(flavor, &data, &size)) {
      target->Drop(source, point, data, size, flavor);
      source->DisposeDragData(flavor, data);
    }
  }
  if (source) source->EndDrag(point, drag);
  if (owner) {
    owner->tracking = false;
    owner->capturedView = nullptr;
  }
  DeleteDrag();
  dragSource = nullptr;
  nesting = SInt16(std::max(0, nesting - 1));
}

void AEventHandler::DeleteDrag() {
  delete drag;
  drag = nullptr;
}

void AView::DragFeedback(Point point, ADropDataHandler* drag, bool) {
  if (drag == nullptr) return;
  // Moving the outline with the mouse, then framing it: at the point where
  // it was last drawn the move is nil, so the frame falls on the old one and
  // erases it.
  OffsetRect(&drag->outline, SInt16(point.h - drag->lastPoint.h),
             SInt16(point.v - drag->lastPoint.v));
  DragFrameGrayXor(drag->outline, 1);
}

}  // namespace debugger
