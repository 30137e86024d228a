/*
 * Runs a splitter bar: it keeps the bar thin, shows the matching cursor and moves the bar by
 * dragging. A press starts a loop of its own that lasts until the release and shows only an XOR
 * outline, while bounds stay as they were. At the release the bar takes the outline's place, and
 * the owner then lays out and draws its views around it. The shape of the rectangle decides the
 * direction, and every new rectangle passes through Thin.
 */
#include "debugger/ui/ASliderView.h"

#include <algorithm>

#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/LookDrawing.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/views/VPainter.h"
#include "shell/ProcessControl.h"
#include "shell/ui/AppWindowHelpers.h"

namespace debugger {

namespace {

// Paints the bar in the gray pattern with pattern XOR: twice erases it.
void ToggleOutline(const Rect& bar) {
  PenState pen;
  GetPenState(&pen);
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  PenMode(patXor);
  PaintRect(&bar);
  SetPenState(&pen);
}

}  // namespace

ASliderView::ASliderView() {
  kind = 'eSEP';
  tracksCursor = true;  // the owner lets the bar show its cursor
}

// Keeps the top-left corner and cuts the shorter side: 200 by 10 becomes 200 by 3 and horizontal.
// A square counts as vertical.
Rect ASliderView::Thin(const Rect& rect) {
  Rect r = rect;
  isHorizontal = r.right - r.left > r.bottom - r.top;
  if (isHorizontal)
    r.bottom = SInt16(r.top + kSplitterThickness);
  else
    r.right = SInt16(r.left + kSplitterThickness);
  return r;
}

bool ASliderView::Create(ConstStr255Param, const AItemStyle*) {
  bounds = Thin(bounds);
  // Without a window the drag limits stay empty.
  if (WindowRef window = GetOwnerWindow()) GetPortBounds(GetWindowPort(window), &dragLimits);
  return true;
}

void ASliderView::SetBounds(const Rect& rect, bool redraw) { AView::SetBounds(Thin(rect), redraw); }

void ASliderView::DrawContent() {
  FillLookBackground(bounds);
  Rect edge = bounds;
  if (isHorizontal)
    edge.bottom = SInt16(edge.top + 1);
  else
    edge.right = SInt16(edge.left + 1);
  DrawLookElement(kSeparatorElement, kSplitterSeparatorValue, 0, edge);
}

bool ASliderView::AdjustCursor(Point) {
  Cursor cursor;
  const SInt16 id = isHorizontal ? kHorizontalSplitterCursorId : kVerticalSplitterCursorId;
  // A missing cursor resource is no failure: null is passed instead, and the answer is still true.
  if (shell::GetCursorResource(id, &cursor))
    shell::SetCursorOverWindow(&cursor, GetOwnerWindow());
  else
    shell::SetCursorOverWindow(nullptr, GetOwnerWindow());
  return true;
}

void ASliderView::Click(Point point, UInt16, bool mouseUp) {
  if (mouseUp) return;
  WindowRef window = GetOwnerWindow();
  Point mouse = point;
  // A click already over by now leaves the bar where it is.
  if (!StillDownAt(window, &mouse)) return;
  Rect limits = dragLimits;
  if (isHorizontal) {
    // For limits 0 to 400 the bar's top may run from 3 to 397; at 397 the bar's 3 pixels end
    // exactly at 400.
    limits.top = SInt16(limits.top + kSplitterThickness);
    limits.bottom = SInt16(limits.bottom - kSplitterThickness);
  } else {
    limits.left = SInt16(limits.left + kSplitterThickness);
    limits.right = SInt16(limits.right - kSplitterThickness);
  }
  // Where the bar goes for a mouse point: moved across itself by the mouse's
  // travel since the press, its leading edge pinned to the limits.
  auto placed = [&](Point at) {
    Rect bar = bounds;
    if (isHorizontal) {
      // A bar at 100 pressed at 101 goes to 130 when the mouse is at 131. Travel counts from the
      // press, so rounding or pinning never adds up. The inner max keeps the clamp's range valid
      // in a window too small for it: limits 3 to 1 become 3 to 3.
      const SInt32 top = std::clamp<SInt32>(SInt32(bounds.top) + at.v - point.v, limits.top,
                                            std::max<SInt32>(limits.top, limits.bottom));
      OffsetRect(&bar, 0, SInt16(top - bounds.top));
    } else {
      const SInt32 left = std::clamp<SInt32>(SInt32(bounds.left) + at.h - point.h, limits.left,
                                             std::max<SInt32>(limits.left, limits.right));
      OffsetRect(&bar, SInt16(left - bounds.left), 0);
    }
    return bar;
  };
  StPortSetter port(window ? GetWindowPort(window) : nullptr);
  Rect outline = placed(mouse);
  ToggleOutline(outline);
  // On each pass exactly one outline is on the screen, the one in outline. It must be toggled off
  // with the same rectangle before that changes, or traces remain.
  while (StillDownAt(window, &mouse)) {
    const Rect next = placed(mouse);
    if (!EqualRect(&next, &outline)) {
      ToggleOutline(outline);
      outline = next;
      ToggleOutline(outline);
    }
    shell::YieldIfSliceExpired();
  }
  // Erases the last outline before anything is redrawn; a later XOR would draw it afresh instead.
  ToggleOutline(outline);
  // The new bounds must be in place before Layout, which arranges the panes around them; drawing
  // is left to DrawAll.
  SetBounds(outline, false);
  if (owner) {
    owner->Layout();
    owner->DrawAll();
  }
}

}  // namespace debugger
