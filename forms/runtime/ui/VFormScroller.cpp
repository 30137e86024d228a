/*
 * Turns the scroll bars of a form into scroll offsets of its context and keeps the bars in step
 * with that context. Mouse clicks go through Click into the Control Manager, which calls
 * TrackAction again and again while the button is down; keys and the wheel go through MoveBarTo.
 * In both paths the bar's value is settled first and the context is then told to scroll without
 * updating the bars. In the other direction, UpdateBar and Relayout copy limits, offsets and
 * bounds from the context to the bars. A null context or a null bar turns these paths into no-ops.
 */
#include "forms/runtime/ui/VFormScroller.h"

#include <algorithm>

#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/system/KeyCodes.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ProcessTable.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

// Control values and rectangle edges are 16 bits wide, so larger numbers stop at the end of the
// range. 40000 becomes 32767 here, where a plain cast would wrap to -25536.
SInt16 Pin16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// The current port for the length of a scope.
class PortSaver {
 public:
  // The old port is saved even when the window is not valid, so the destructor has a port to
  // restore in either case.
  explicit PortSaver(WindowRef window) {
    GetPort(&saved_);
    if (IsValidWindowPtr(window)) SetPortWindowPort(window);
  }
  ~PortSaver() { SetPort(saved_); }
  PortSaver(const PortSaver&) = delete;
  PortSaver& operator=(const PortSaver&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

}  // namespace

VFormScroller::VFormScroller(VFormContext* givenContext, bool vertical, bool horizontal,
                             bool visible)
    : context(givenContext) {
  // A valid window implies a context with an owner frame, which is why MakeBar can use the context
  // without a null check.
  VFormWindow* owner = context != nullptr ? context->GetOwnerFrame() : nullptr;
  window = owner != nullptr ? owner->GetWindowRef() : nullptr;
  // Bars belong in a window; without one the scroller stays empty.
  if (!IsValidWindowPtr(window)) return;
  if (vertical) MakeBar(&verticalBar, false, visible);
  if (horizontal) MakeBar(&horizontalBar, true, visible);
}

VFormScroller::~VFormScroller() {
  for (ControlRef* bar : {&horizontalBar, &verticalBar}) {
    if (*bar == nullptr) continue;
    if (IsValidControlHandle(*bar)) {
      // The bounds are read before the disposal, as the control handle is gone afterwards and the
      // place still has to be redrawn. A bar whose handle is no longer valid is only forgotten.
      Rect r;
      GetControlBounds(*bar, &r);
      SetControlVisibility(*bar, false, false);
      DisposeControl(*bar);
      if (IsValidWindowPtr(window)) shell::AddWindowUpdateRect(window, &r);
    }
    *bar = nullptr;
  }
  // From here on the id kept in a bar's reference no longer resolves to this object, so
  // TrackAction would get null instead of a dangling pointer.
  ForgetFormSlotObject(this);
}

// Rect members run top, left, bottom, right. Form bounds of 4, 4, 84, 104 give a vertical bar of
// 4, 104, 84, 104 + w and a horizontal bar of 84, 4, 84 + w, 104. The sum is made in 32 bits and
// pinned, since an edge near 32767 would otherwise wrap to a negative one.
Rect VFormScroller::BarRect(bool horizontal) {
  Rect bounds{0, 0, 0, 0};
  if (context != nullptr) context->GetFormBounds(&bounds, false);
  const SInt16 w = GetScrollBarWidth();
  if (horizontal)
    return Rect{bounds.bottom, bounds.left, Pin16(SInt32(bounds.bottom) + w), bounds.right};
  return Rect{bounds.top, bounds.right, bounds.bottom, Pin16(SInt32(bounds.right) + w)};
}

void VFormScroller::MakeBar(ControlRef* bar, bool horizontal, bool visible) {
  // One action procedure serves every bar; the bar's reference names its
  // scroller by the forms' registry, whose ids read as none once it is gone.
  static const ControlActionUPP action = NewControlActionUPP(&VFormScroller::TrackAction);
  const Rect r = BarRect(horizontal);
  const SInt32 maximum = horizontal ? context->GetMaxScrollH() : context->GetMaxScrollV();
  const SInt32 view = horizontal ? context->GetVisibleWidth() : context->GetVisibleHeight();
  // The true asks for live tracking, so the action procedure also runs while the thumb is dragged.
  // The value starts at 0.
  if (CreateScrollBarControl(window, &r, 0, 0, maximum, view, true, action, bar) != noErr) {
    *bar = nullptr;
    return;
  }
  // The reference carries a registry id and not the pointer itself; TrackAction turns it back into
  // the scroller.
  SetControlReference(*bar, FormSlotId(this));
  if (visible)
    shell::AddWindowUpdateRect(window, &r);
  else
    SetControlVisibility(*bar, false, false);
}

void VFormScroller::UpdateHorizontal() { UpdateBar(horizontalBar, true); }
void VFormScroller::UpdateVertical() { UpdateBar(verticalBar, false); }

void VFormScroller::UpdateBar(ControlRef bar, bool horizontal) {
  // Either bar may be missing, so the callers need not check before they update.
  if (bar == nullptr || context == nullptr) return;
  const SInt32 maximum = horizontal ? context->GetMaxScrollH() : context->GetMaxScrollV();
  // Content that shrank below the offset brings the form back first.
  if (GetControlValue(bar) > maximum) {
    if (horizontal)
      context->SetScrollH(maximum, false, true);
    else
      context->SetScrollV(maximum, false, true);
  }
  // The offset is read after the clamp above, so it already fits the new maximum. With the bar at
  // 150 and a new maximum of 105, the context scrolls to 105 first and the bar then receives 105
  // for both.
  SetBarValues(bar, horizontal ? context->scrollH : context->scrollV, maximum,
               horizontal ? context->GetVisibleWidth() : context->GetVisibleHeight());
}

void VFormScroller::SetBarValues(ControlRef bar, SInt32 value, SInt32 maximum, SInt32 viewSize) {
  // A shown bar would draw at each change: it is hidden meanwhile and left
  // to the window's next update once, when anything changed.
  const bool shown = IsControlVisible(bar);
  if (shown) SetControlVisibility(bar, false, false);
  bool changed = false;
  // The maximum goes before the value because the Control Manager holds a value within the current
  // range. Going from a maximum of 50 to 120 with a value of 80, the other order would leave the
  // bar at 50.
  if (GetControlMaximum(bar) != Pin16(maximum)) {
    SetControlMaximum(bar, Pin16(maximum));
    changed = true;
  }
  if (GetControlValue(bar) != Pin16(value)) {
    SetControlValue(bar, Pin16(value));
    changed = true;
  }
  if (GetControlViewSize(bar) != viewSize) {
    SetControlViewSize(bar, viewSize);
    changed = true;
  }
  // A hidden bar takes its new numbers too, but has nothing on screen to redraw.
  if (!shown) return;
  SetControlVisibility(bar, true, false);
  if (changed) {
    Rect r;
    GetControlBounds(bar, &r);
    shell::AddWindowUpdateRect(window, &r);
  }
}

void VFormScroller::Relayout() {
  if (context == nullptr) return;
  // Restores the caller's port on return; the bars are moved with their own window as the port.
  PortSaver port(window);
  for (const bool horizontal : {true, false}) {
    ControlRef bar = horizontal ? horizontalBar : verticalBar;
    if (bar == nullptr) continue;
    const Rect now = BarRect(horizontal);
    Rect old;
    GetControlBounds(bar, &old);
    // A bar already in place is not hidden or redrawn, so repeated calls cost no flicker.
    if (EqualRect(&old, &now)) continue;
    // Remembered so that a bar hidden by SetVisible stays hidden after the move.
    const bool shown = IsControlVisible(bar);
    SetControlVisibility(bar, false, false);
    SetControlBounds(bar, &now);
    SetControlVisibility(bar, shown, false);
    if (shown) {
      shell::AddWindowUpdateRect(window, &old);
      shell::AddWindowUpdateRect(window, &now);
    }
  }
  // Runs even when no bar moved, since the limits can change while the form bounds stay the same.
  UpdateHorizontal();
  UpdateVertical();
}

void VFormScroller::SetVisible(bool visible, bool draw) {
  for (ControlRef bar : {horizontalBar, verticalBar})
    if (bar != nullptr) SetControlVisibility(bar, visible, draw);
}

void VFormScroller::Draw() {
  for (ControlRef bar : {horizontalBar, verticalBar})
    if (bar != nullptr) shell::DrawControlIfVisible(bar);
}

bool VFormScroller::HitTest(Point point) {
  ControlRef found = nullptr;
  FindControl(point, window, &found);
  // The window may hold other controls, so a control found there counts only when it is one of the
  // two bars.
  return found != nullptr && (found == horizontalBar || found == verticalBar);
}

bool VFormScroller::Click(const VClic& click) {
  if (context == nullptr || !IsValidWindowPtr(window)) return false;
  PortSaver port(window);
  // Both sources give a global point, and Point takes the vertical coordinate first. GlobalToLocal
  // converts by the current port, so the port must already be the window's.
  Point where =
      click.hasEvent ? click.event.where : Point{Pin16(click.clickV), Pin16(click.clickH)};
  GlobalToLocal(&where);
  ControlRef found = nullptr;
  FindControl(where, window, &found);
  if (found == nullptr || (found != horizontalBar && found != verticalBar)) return false;
  // A click without an event carries its modifier keys as separate flags, which are put together
  // here in the event's bit form.
  const UInt16 modifiers =
      click.hasEvent ? click.event.modifiers
                     : UInt16((click.shiftKey ? shiftKey : 0) | (click.commandKey ? cmdKey : 0) |
                              (click.optionKey ? optionKey : 0));
  // Raises the tracking depth for the whole of the click; the call with true lowers it again.
  // HandleControlClick returns only when the mouse button is up, so every scroll made by
  // TrackAction falls between the two.
  shell::ControlTrackingDepth(false);
  HandleControlClick(found, where, modifiers, ControlOwnAction());
  shell::ControlTrackingDepth(true);
  // The click is used up even when nothing scrolled, as with an arrow at the end of its range.
  return true;
}

void VFormScroller::TrackAction(ControlRef bar, ControlPartCode part) {
  auto* self = static_cast<VFormScroller*>(FormSlotObject(GetControlReference(bar)));
  if (self == nullptr || self->context == nullptr) return;
  // Tracking that reaches here in another process than the window's would
  // scroll a form from the wrong process's state.
  if (shell::GetWindowProcess(self->window) != shell::GetCurrentProcessNumber()) return;
  const bool horizontal = bar == self->horizontalBar;
  if (!horizontal && bar != self->verticalBar) return;
  VFormContext* c = self->context;
  SInt32 value = GetControlValue(bar);
  // For the thumb, live tracking has already set the bar's value, so it is passed on as read.
  // Arrows and page areas have to work out the new value themselves.
  if (part != kControlIndicatorPart) {
    const bool line = part == kControlUpButtonPart || part == kControlDownButtonPart;
    const SInt32 step = line ? (horizontal ? c->GetScrollStepH() : c->GetScrollStepV())
                             : (horizontal ? c->GetVisibleWidth() : c->GetVisibleHeight());
    const SInt32 minimum = GetControlMinimum(bar), maximum = GetControlMaximum(bar);
    SInt32 delta = 0;
    // The step is cut to what is left of the range: at 5 with a step of 16 and a minimum of 0, the
    // larger of -16 and -5 is -5, which ends at 0.
    if (part == kControlUpButtonPart || part == kControlPageUpPart) {
      if (value > minimum) delta = std::max(-step, minimum - value);
    } else if (part == kControlDownButtonPart || part == kControlPageDownPart) {
      if (value < maximum) delta = std::min(step, maximum - value);
    }
    // At the end of the range a held button causes no further scroll or redraw.
    if (delta == 0) return;
    value += delta;
    SetControlValue(bar, Pin16(value));
  }
  if (horizontal)
    c->SetScrollH(value, false, true);
  else
    c->SetScrollV(value, false, true);
}

void VFormScroller::MoveBarTo(ControlRef bar, bool horizontal, SInt32 value) {
  if (bar == nullptr || context == nullptr) return;
  // Callers pass unchecked targets: Page Up at 20 with 80 visible asks for -60 and gets 0.
  value = std::clamp<SInt32>(value, GetControlMinimum(bar), GetControlMaximum(bar));
  SetControlValue(bar, Pin16(value));
  if (horizontal)
    context->SetScrollH(value, false, true);
  else
    context->SetScrollV(value, false, true);
}

void VFormScroller::Scroll(const VKeySwitch& key) {
  if (context == nullptr) return;
  switch (key.key) {
    case kKeyCharHome:
      // The check is needed here because the limit is read from the bar before MoveBarTo can test
      // it. The other keys leave the test to MoveBarTo.
      if (verticalBar) MoveBarTo(verticalBar, false, GetControlMinimum(verticalBar));
      break;
    case kKeyCharEnd:
      if (verticalBar) MoveBarTo(verticalBar, false, GetControlMaximum(verticalBar));
      break;
    case kKeyCharPageUp:
      MoveBarTo(verticalBar, false, context->scrollV - context->GetVisibleHeight());
      break;
    case kKeyCharPageDown:
      MoveBarTo(verticalBar, false, context->scrollV + context->GetVisibleHeight());
      break;
    case kKeyCharLeftArrow:
      MoveBarTo(horizontalBar, true, context->scrollH - context->GetScrollStepH());
      break;
    case kKeyCharRightArrow:
      MoveBarTo(horizontalBar, true, context->scrollH + context->GetScrollStepH());
      break;
    case kKeyCharUpArrow:
      MoveBarTo(verticalBar, false, context->scrollV - context->GetScrollStepV());
      break;
    case kKeyCharDownArrow:
      MoveBarTo(verticalBar, false, context->scrollV + context->GetScrollStepV());
      break;
    default: break;
  }
}

void VFormScroller::Wheel(const EventRecord& wheel) {
  if (context == nullptr) return;
  // The framework's wheel event carries the signed count of steps in the
  // message's low half.
  const SInt32 delta = SInt16(UInt16(wheel.message & 0xFFFF));
  const bool horizontal = (wheel.modifiers & shiftKey) != 0;
  ControlRef bar = horizontal ? horizontalBar : verticalBar;
  if (bar == nullptr) return;
  const SInt32 step = horizontal ? context->GetScrollStepH() : context->GetScrollStepV();
  // A positive count scrolls towards the start: 3 steps of 10 at 50 lead to 20.
  MoveBarTo(bar, horizontal, GetControlValue(bar) - delta * step);
}

// ---- the context's scroll bars

void VFormContext::MakeScrollBars(bool visible) {
  // The old scroller goes first, since the context no longer wants a bar that its scroller already
  // has.
  SetScroller(nullptr);
  const bool vertical = WantsVerticalScrollBar();
  const bool horizontal = WantsHorizontalScrollBar();
  if ((!vertical && !horizontal) || GetOwnerFrame() == nullptr) return;
  auto* made = new VFormScroller(this, vertical, horizontal, visible);
  SetScroller(made);
  // Gives up the creator's reference, which leaves the context's as the only one.
  made->Release();
  // The bars take room from the scrollable size, so the limits follow them.
  UpdateFormScrollLimits(true);
}

bool VFormContext::ClickScrollBars(const VClic& click) {
  return scroller != nullptr && scroller->Click(click);
}

// With a scroller the wheel counts as handled even if the bar for its direction is missing.
bool VFormContext::WheelScrollBars(const EventRecord& wheel) {
  if (scroller == nullptr) return false;
  scroller->Wheel(wheel);
  return true;
}

bool VFormContext::KeyScrollBars(const VKeySwitch& key) {
  // The navigation keys are taken as one range of codes from Home to the down arrow, so the order
  // of those constants matters here.
  if (scroller == nullptr || key.key < kKeyCharHome || key.key > kKeyCharDownArrow) return false;
  scroller->Scroll(key);
  return true;
}

}  // namespace forms
