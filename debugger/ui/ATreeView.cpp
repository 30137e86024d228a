// The abstract engine: neutral answers, the drag outline every engine shares,
// and the notification call.
#include "debugger/ui/ATreeView.h"

#include "debugger/ui/ATreeView_Mac.h"

namespace debugger {

ATreeView::~ATreeView() {
  if (fDragOutline) DisposeRgn(fDragOutline);
}

SInt32 ATreeView::InsertItem(SInt32, SInt32, const TreeItemInfo*) { return -1; }

void ATreeView::SetBounds(const Rect* r) {
  if (!r) return;
  fBounds = *r;
  // An inverted rectangle collapses to an empty one and is not swapped: left 50 with right 20
  // gives right 50.
  if (fBounds.right < fBounds.left) fBounds.right = fBounds.left;
  if (fBounds.bottom < fBounds.top) fBounds.bottom = fBounds.top;
}

void ATreeView::Draw() {
  // What an engine without rows of its own shows: its rectangle, hatched.
  EraseRect(&fBounds);
  PenState saved;
  GetPenState(&saved);
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  // The pen hangs inside the rectangle it frames, so the gray becomes a band 10 pixels thick along
  // the edges and the middle stays erased.
  PenSize(10, 10);
  FrameRect(&fBounds);
  SetPenState(&saved);
}

void ATreeView::RevealItem(SInt32, bool) {}
SInt32 ATreeView::GetItemCount() { return 0; }
bool ATreeView::Click(Point, UInt16, bool*) { return false; }
void ATreeView::ScrollBy(SInt32) {}
SInt32 ATreeView::GetRelatedItem(SInt32, SInt32) { return -1; }

SInt32 ATreeView::HitTest(Point, SInt16* part) {
  if (part) *part = kTreePartNone;
  return -1;
}

bool ATreeView::GetItemInfo(SInt32, TreeItemInfo*) { return false; }
void ATreeView::SetItemInfo(SInt32, const TreeItemInfo*) {}
bool ATreeView::HandleKey(SInt16, UInt16) { return false; }
void ATreeView::Idle() {}

void ATreeView::DeleteChildren(SInt32 index) {
  // Each deletion unlinks the first child, so the next one comes up; a row
  // that refuses to go (an engine without rows) ends the loop.
  for (;;) {
    const SInt32 child = GetRelatedItem(index, kTreeFirstChild);
    if (child < 0) return;
    DeleteItem(child);
    if (GetRelatedItem(index, kTreeFirstChild) == child) return;
  }
}

void ATreeView::DeleteItem(SInt32) {}
bool ATreeView::AdjustCursor(Point) { return false; }
void ATreeView::Activate(bool, bool) {}

void ATreeView::SetVisible(bool visible) {
  // A count, not a flag, lets hides nest: after two hides the first show leaves it at 1, still
  // hidden. Each hide needs its own show.
  if (visible)
    --fHideCount;
  else
    ++fHideCount;
}

bool ATreeView::EditCommand(SInt16) { return false; }
void ATreeView::SetExpanded(SInt16, SInt32) {}

// Prepares the outline without drawing it; the first MoveDragOutline shows it. fDragRow must be
// set beforehand. If the row has no region the call fails but the handle stays, for the next try
// to reuse or for EndDragOutline or the destructor to free.
bool ATreeView::BeginDragOutline(Point point) {
  if (fDragRow < 0) return false;
  if (!fDragOutline) fDragOutline = NewRgn();
  if (!fDragOutline || !GetItemRegion(fDragRow, fDragOutline)) return false;
  fDragOrigin = point;
  fDragOutlineShown = 0;
  return true;
}

void ATreeView::MoveDragOutline(Point point) {
  if (!fDragOutline) return;
  PenState saved;
  GetPenState(&saved);
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  PenMode(patXor);
  // Framing the outline where it was erases it (XOR); then it moves and
  // shows again.
  if (fDragOutlineShown) FrameRgn(fDragOutline);
  // The region itself moves, so the shift is counted from the last point, not from where the drag
  // began: h going 100, 110, 115 shifts it by 10 and then by 5.
  OffsetRgn(fDragOutline, SInt16(point.h - fDragOrigin.h), SInt16(point.v - fDragOrigin.v));
  fDragOrigin = point;
  FrameRgn(fDragOutline);
  fDragOutlineShown = 1;
  SetPenState(&saved);
}

void ATreeView::EndDragOutline() {
  if (fDragOutline) {
    DisposeRgn(fDragOutline);
    fDragOutline = nullptr;
  }
  fDragOutlineShown = 0;
  fDragRow = -1;
}

void ATreeView::ReservedOperationA() {}
void ATreeView::ReservedOperationB() {}
bool ATreeView::GetItemRegion(SInt32, RgnHandle) { return false; }

void ATreeView::GetColumnPositions(SInt16* textLeft, SInt16* dividerLeft, SInt16* dividerRight,
                                   SInt16* right) {
  if (textLeft) *textLeft = 0;
  if (dividerLeft) *dividerLeft = 0;
  if (dividerRight) *dividerRight = 0;
  if (right) *right = 0;
}

void ATreeView::DrawScrollBar() {}
ControlRef ATreeView::GetScrollBar() { return nullptr; }
bool ATreeView::Create(WindowRef) { return true; }

// Hands the owner a copy of info. The text pointers are copied but not the bytes, so an owner that
// fills texts writes straight into the caller's buffers.
bool ATreeView::Notify(SInt16 code, SInt32 row, TreeItemInfo* info) {
  if (!fNotify) return false;
  TreeNotification data;
  data.row = row;
  if (info) data.info = *info;
  ++fNesting;
  const bool answer = fNotify(this, code, &data);
  --fNesting;
  // Copied back whatever the answer, so the lengths and the reference that the owner set reach the
  // caller even after false.
  if (info) *info = data.info;
  return answer;
}

ATreeView* NewTreeView(SInt32 kind, const Rect* bounds, UInt32 options, WindowRef window,
                       TreeNotifyProc notify, AView* owner) {
  if (kind < 0 || kind > 3 || !bounds) return nullptr;
  auto* view = new ATreeView_Mac(SInt16(kind & 1));
  view->fOwner = owner;
  view->fOptions = options;
  view->fNotify = notify;
  // The qualified call runs the base version alone, which just stores the clamped rectangle; an
  // override is not entered before Create has run.
  view->ATreeView::SetBounds(bounds);
  view->fPort = window ? GetWindowPort(window) : nullptr;
  // Create comes last so that it finds the owner, options, bounds and port already set.
  if (!view->Create(window)) {
    delete view;
    return nullptr;
  }
  return view;
}

}  // namespace debugger
