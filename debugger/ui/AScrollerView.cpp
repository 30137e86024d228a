/*
 * Ties a live scroll bar control to the view it scrolls. While the control is tracked, its action
 * procedure finds the scroller through a table of ids and passes the part on; Scroll turns a part
 * into a proposed value, and the control takes a value only after the scrolled view has accepted
 * it. Scroller and view point at each other and either may be deleted first, so the view is
 * checked for being alive before it is used.
 */
#include "debugger/ui/AScrollerView.h"

#include <algorithm>
#include <unordered_map>

#include "debugger/ui/AWindowDesc.h"
#include "framework/ui/views/VPainter.h"

namespace debugger {

namespace {

// A control's reference is 32 bits: it holds the scroller's id here, and the
// live action procedure finds the scroller by it.
struct ScrollerTable {
  // Raised before each use, so the first id is 1 and an id is not handed out again after its
  // scroller has gone.
  SInt32 lastId = 0;
  std::unordered_map<SInt32, AScrollerView*> byId;
};
ScrollerTable& Scrollers() {
  static ScrollerTable table;
  return table;
}

void LiveActionProc(ControlRef control, ControlPartCode part) {
  auto& byId = Scrollers().byId;
  auto it = byId.find(GetControlReference(control));
  // An id no longer in the table belongs to a deleted scroller, and the action is dropped.
  if (it != byId.end()) it->second->TrackAction(part);
}

}  // namespace

AScrollerView::AScrollerView() { kind = 'vScr'; }

AScrollerView::~AScrollerView() {
  // The entry must go with the scroller, or the action procedure could reach a deleted object
  // through the control's id.
  if (control) Scrollers().byId.erase(GetControlReference(control));
  // The view may have gone first (its owner deletes views in list order, or
  // replaced it); one that is still here forgets the scroller.
  if (HasScrolledView()) {
    if (scrolledView->verticalScroller == this) scrolledView->verticalScroller = nullptr;
    if (scrolledView->horizontalScroller == this) scrolledView->horizontalScroller = nullptr;
  }
}

void AScrollerView::Click(Point point, UInt16, bool mouseUp) {
  if (mouseUp || !control) return;
  // TrackControl follows the mouse until the release by itself, so the owner's capture is ended
  // first.
  if (owner) owner->capturedView = nullptr;
  AControlDrawingState state;
  SaveDrawingState(&state);
  auto action = &LiveActionProc;
  lastPart = TrackControl(control, point, reinterpret_cast<void*>(action));
  // The model's tracking answers the part the person released in without
  // running the action procedure: a press there acts once.
  if (lastPart != kControlNoPart) LiveActionProc(control, lastPart);
  RestoreDrawingState(state);
}

void AScrollerView::Activate(bool active) {
  if (!control) return;
  StPortSetter port(GetWindowPort(GetControlOwner(control)));
  HiliteControl(control, active ? kControlNoPart : kControlInactivePart);
}

void AScrollerView::DrawContent() {
  if (!control || !IsControlVisible(control)) return;
  AControlDrawingState state;
  SaveDrawingState(&state);
  DrawControlInCurrentPort(control);
  RestoreDrawingState(state);
}

bool AScrollerView::Create(ConstStr255Param, const AItemStyle*) {
  const SInt32 height = SInt32(bounds.bottom) - bounds.top;
  const SInt32 width = SInt32(bounds.right) - bounds.left;
  // Bounds 200 wide and 16 high give 'vScr'; 16 wide and 200 high, or a square, give 'hScr'.
  // Scrolling does not depend on this name: IsHorizontalOfView decides the direction.
  kind = height < width ? 'vScr' : 'hScr';
  ScrollerTable& table = Scrollers();
  const SInt32 id = ++table.lastId;
  static const UInt8 kEmpty[1] = {0};
  control = NewControl(GetOwnerWindow(), &bounds, kEmpty, true, 0, 0, 0, kLiveScrollBarProcId, id);
  if (!control) return false;
  // Entered only once the control exists. After a failed NewControl the id is used up but the
  // table holds no entry, which matches the destructor's test of control.
  table.byId[id] = this;
  return true;
}

SInt16 AScrollerView::GetProcId() { return kLiveScrollBarProcId; }

// The control takes 16-bit values, so both limits must lie within -32768 to 32767.
void AScrollerView::SetRange(SInt32 minimum, SInt32 maximum) {
  if (!control) return;
  SetControlMaximum(control, SInt16(maximum));
  SetControlMinimum(control, SInt16(minimum));
}

void AScrollerView::SetRangeAndPage(SInt32 minimum, SInt32 maximum, SInt32 size) {
  viewSize = size;
  SetRange(minimum, maximum);
}

bool AScrollerView::HasScrolledView() const {
  return scrolledView && shell::VMsgHandler::IsLive(scrolledView);
}

bool AScrollerView::IsHorizontalOfView() const {
  // The direction comes from which of the view's two scroller fields holds this object, so the
  // view must have set that field itself.
  return HasScrolledView() && scrolledView->horizontalScroller == this;
}

// Works out a proposal and lets the scrolled view decide. With value 5 in the range 0 to 10, part
// 21 proposes 6; at value 10 it returns without asking the view. Start and end are handed on as
// thumb moves, so the view needs no cases for them.
void AScrollerView::Scroll(SInt16 part, SInt32 delta) {
  if (!HasScrolledView() || !control) return;
  const SInt32 value = GetValue();
  const SInt32 minimum = GetMinimum();
  const SInt32 maximum = GetMaximum();
  SInt32 proposed = value;
  SInt16 handed = part;
  switch (part) {
    case kScrollerToStart:
      proposed = minimum;
      handed = kScrollerThumb;
      break;
    case kScrollerToEnd:
      proposed = maximum;
      handed = kScrollerThumb;
      break;
    case kScrollerUpArrow:
      if (value <= minimum) return;
      proposed = value - 1;
      break;
    case kScrollerDownArrow:
      if (value >= maximum) return;
      proposed = value + 1;
      break;
    case kScrollerPageUp:
    // The proposal is still the old value here; the view writes the new one through the pointer.
    case kScrollerPageDown: break;  // the scrolled view pages itself
    // Value 8 with delta 5 in the range 0 to 10 proposes 10. The clamp needs a minimum no greater
    // than the maximum.
    case kScrollerThumb: proposed = std::clamp(value + delta, minimum, maximum); break;
    // An unknown part still reaches the view, as part 0 with the value unchanged.
    default: handed = 0; break;
  }
  if (scrolledView->Scrolled(handed, value, &proposed, IsHorizontalOfView())) SetValue(proposed);
}

void AScrollerView::TrackAction(SInt16 part) {
  // Relies on the arrow and page parts being the unbroken run 20 to 23.
  if (part >= kScrollerUpArrow && part <= kScrollerPageDown) {
    Scroll(part, 0);
  } else if (part == kScrollerThumb && HasScrolledView() && control) {
    // The control's present value is proposed as it stands, with no delta, and is written back
    // only if the view accepts it, perhaps altered.
    const SInt32 value = GetValue();
    SInt32 proposed = value;
    if (scrolledView->Scrolled(kScrollerThumb, value, &proposed, IsHorizontalOfView()))
      SetValue(proposed);
  }
}

// -- the base view's calls into scrollers --

void ScrollerScroll(AScrollerView* scroller, SInt16 part) {
  if (scroller) scroller->Scroll(part, 0);
}

void SetScrolledView(AScrollerView* scroller, AView* view) {
  // Sets one direction of the link only; the view's own scroller fields are left as they are.
  if (scroller) scroller->scrolledView = view;
}

}  // namespace debugger
