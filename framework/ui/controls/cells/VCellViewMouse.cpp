// Clicks, still-down tracking, the wheel and cursors: the cell view hands a
// click to the pane view under it, which hands it to the cell view's hook
// of its kind at the sheet's column and row.
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

// Routes mouse input through two levels: the cell view finds the pane and the child under the
// point, and the pane view turns the point into a column and row and calls the cell view's hook
// for its kind. The same click object is passed down and shifted in place at each level, so each
// shift is undone before returning or trying the next candidate. Wheel input becomes scroll
// messages, while drags and cursor requests build a fresh point and leave their input alone.
bool VCellScrolledView::DispatchClick(VClic* clic) {
  if (!clic) return false;
  const SInt32 sh = GetScrollH(), sv = GetScrollV();
  // From here the point is in content coordinates: a click at 30 in a view scrolled by 100 becomes
  // 130, which lies in column 4 when columns are 40 wide.
  clic->Offset(sh, sv);
  // Frames placed in cells take the click before the cell.
  for (VFrame* child = GetLastChild(); child; child = GetPreviousChild(child)) {
    if (!child->IsClickable() || !child->IsVisible() || !child->ContainsPoint(*clic)) continue;
    const SInt32 dh = child->GetLeft(), dv = child->GetTop();
    clic->Offset(-dh, -dv);
    const bool handled = child->DispatchClick(clic);
    clic->Offset(dh, dv);
    clic->Offset(-sh, -sv);
    // The first child that qualifies settles the click; even if it reports false, the cell beneath
    // is not tried.
    return handled;
  }
  const SInt32 column = fCells->GetColumnAt(clic->GetX(), true);
  const SInt32 row = fCells->GetRowAt(clic->GetY(), true);
  switch (fKind) {
    case kBody: fCells->ClickBody(this, column, row, clic); break;
    case kColumnHeader: fCells->ClickColumnHeader(this, column, row, clic); break;
    case kRowHeader: fCells->ClickRowHeader(this, column, row, clic); break;
    case kFooter: fCells->ClickFooter(this, column, row, clic); break;
  }
  clic->Offset(-sh, -sv);
  // The click counts as taken whatever the hook did with it.
  return true;
}

void VCellScrolledView::MouseWheel(VClic* wheel) {
  if (!wheel) return;
  // The begin and end messages enclose the scroll and must stay paired.
  HandleMessage(this, kFrameMsgScrollBatchBegin, 0);
  // The sign flips: a wheelDelta of -3 becomes a positive scroll of three steps, which moves down,
  // or across with shift held.
  HandleMessage(this, wheel->shiftKey ? kFrameMsgScrollH : kFrameMsgScrollV,
                -intptr_t(wheel->wheelDelta) * kWheelStepPixels);
  HandleMessage(this, kFrameMsgScrollBatchEnd, 0);
}

void VCellScrolledView::MouseDragged(VClic* clic) {
  if (!clic) return;
  const VPoint at(clic->GetX() + GetScrollH(), clic->GetY() + GetScrollV());
  switch (fKind) {
    case kBody: fCells->StillDownInBody(this, at); break;
    case kColumnHeader: fCells->StillDownInColumnHeader(this, at); break;
    case kRowHeader: fCells->StillDownInRowHeader(this, at); break;
    case kFooter: fCells->StillDownInFooter(this, at); break;
  }
}

void VCellScrolledView::TrackMouse(const VPoint& point, bool entering) {
  // Kept without the scroll offset. GetCursorId adds the offset when asked, so the cursor is right
  // even if the content scrolled under a resting mouse.
  fMouseH = point.GetX();
  fMouseV = point.GetY();
  VScrolledView::TrackMouse(point, entering);
}

SInt32 VCellScrolledView::GetCursorId() {
  const VPoint at(fMouseH + GetScrollH(), fMouseV + GetScrollV());
  switch (fKind) {
    case kBody: return fCells->GetBodyCursor(this, at);
    case kColumnHeader: return fCells->GetColumnHeaderCursor(this, at);
    case kRowHeader: return fCells->GetRowHeaderCursor(this, at);
    case kFooter: return fCells->GetFooterCursor(this, at);
  }
  return 0;
}

bool VCellView::DispatchClick(VClic* clic) {
  if (!clic) return false;
  // A view the pre-click hooks passed over took the click: the ordinary
  // dispatch below would hand it to that view after all.
  bool passedOver = false;
  for (SInt32 i = 1; i <= CountPanes(); ++i) {
    VSplittedPane* pane = GetPaneAt(i);
    const SInt32 ph = pane->GetLeft(), pv = pane->GetTop();
    clic->Offset(-ph, -pv);
    bool received = false, handled = false;
    for (VFrame* child = pane->GetLastChild(); child && !received;
         child = pane->GetPreviousChild(child)) {
      if (!child->IsClickable() || !child->IsVisible() || !child->ContainsPoint(*clic)) continue;
      auto* view = dynamic_cast<VCellScrolledView*>(child);
      const SInt32 dh = child->GetLeft(), dv = child->GetTop();
      // The pane becomes current before any hook runs, so a hook that acts on the current pane
      // works in the one clicked. A release does not switch panes.
      if (view && view->GetKind() == VCellScrolledView::kBody && !clic->released &&
          !IsPaneCurrent(pane))
        SetCurrentPane(pane);
      if (view && (view->GetKind() == VCellScrolledView::kBody || view->IsScrollingView())) {
        // The pre-click hooks see the point in the view's content.
        const SInt32 ch = view->GetScrollH() - dh, cv = view->GetScrollV() - dv;
        clic->Offset(ch, cv);
        bool passOver = false;
        switch (view->GetKind()) {
          case VCellScrolledView::kBody: passOver = PreClickBody(view, clic); break;
          case VCellScrolledView::kColumnHeader: passOver = PreClickColumnHeader(view, clic); break;
          case VCellScrolledView::kRowHeader: passOver = PreClickRowHeader(view, clic); break;
          case VCellScrolledView::kFooter: passOver = PreClickFooter(view, clic); break;
        }
        clic->Offset(-ch, -cv);
        if (passOver) {
          passedOver = true;
          // A hook's true means skip this view, so the search goes on with the next child under
          // the point, the click being back in pane coordinates.
          continue;
        }
      }
      clic->Offset(-dh, -dv);
      handled = child->DispatchClick(clic);
      clic->Offset(dh, dv);
      received = true;
    }
    clic->Offset(ph, pv);
    // The first child that received the click ends the search with its own result, even when that
    // is false.
    if (received) return handled;
  }
  return passedOver || VView::DispatchClick(clic);
}
