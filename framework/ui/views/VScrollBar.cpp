/*
 * Lays out, draws and tracks a scroll bar from its value, maximum, page size and look metrics. A
 * change of size, maximum, page or look goes through ComputeThumbGeometry, which stores the
 * thumb's length and travel; the thumb's start and the part rectangles are worked out from these
 * on demand. Click picks a part with HitTest, then polls the mouse in TrackThumb or TrackRepeating
 * until the button is released, and both send signed amounts through SendStep. The tracking loops
 * do not write fValue themselves: they rely on the message's handler to call SetValue before the
 * next pass.
 */
#include "framework/ui/views/VScrollBar.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/VLookHandler.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/VViewScroller.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ui/Appearance.h"

namespace {

// What the bar's geometry uses when its look has no handler: the default
// look's answers, which come from the theme.
SInt32 DefaultLookMetric(SInt32 kind) {
  // When the theme gives no answer, thumbs are not proportional, the arrows are apart and the
  // width is 16. The shortest thumb is as long as the bar is thick.
  switch (kind) {
    case kLookMetricProportionalThumb: {
      ThemeScrollBarThumbStyle style = kThemeScrollBarThumbNormal;
      return GetThemeScrollBarThumbStyle(&style) == noErr &&
                     style == kThemeScrollBarThumbProportional
                 ? 1
                 : 0;
    }
    case kLookMetricScrollBarThickness:
    case kLookMetricMinimumThumb:
    case kLookMetricSmallScrollBarThickness: {
      SInt32 width = 0;
      return GetThemeMetric(kThemeMetricScrollBarWidth, &width) == noErr ? width : 16;
    }
    case kLookMetricArrowsTogether: {
      ThemeScrollBarArrowStyle style = kThemeScrollBarArrowsSingle;
      return GetThemeScrollBarArrowStyle(&style) == noErr &&
                     style == kThemeScrollBarArrowsLowerRight
                 ? 1
                 : 0;
    }
    default: return 0;
  }
}

}  // namespace

VScrollBar::VScrollBar(VView* parent, bool horizontal, bool small)
    : VFrame(parent, nullptr), fHorizontal(horizontal), fSmall(small) {
  fLeft = fTop = -1000;
  UpdateWindowPosition(fParent && fParent->IsScrollingView());
  ResizeTo(100, 100, false);
}

// ---- geometry ----

SInt32 VScrollBar::GetLookMetric(SInt32 kind) const {
  if (VLookHandler* look = GetLookHandler()) return look->GetMetric(kind);
  return DefaultLookMetric(kind);
}

void VScrollBar::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  const SInt32 thickness =
      GetLookMetric(fSmall ? kLookMetricSmallScrollBarThickness : kLookMetricScrollBarThickness);
  if (fHorizontal)
    height = thickness;
  else
    width = thickness;
  // The frame is resized without a redraw because the thumb still has its old geometry.
  // ComputeThumbGeometry reads the new size, and only then is the bar invalidated.
  VFrame::ResizeTo(width, height, false);
  ComputeThumbGeometry();
  Invalidate(redraw ? kInvalPending : kInvalNone);
}

void VScrollBar::ComputeThumbGeometry() {
  const SInt32 thickness = Thickness();
  // First the whole track, which overlaps each arrow by one pixel, and only at the end the travel
  // left beside the thumb. With length 120, thickness 15, page 200 and maximum 800 the track is
  // 92, the thumb 92 * 200 / 1000 = 18 and the travel 74. On a very short bar the travel can end
  // up negative, so users of it test for more than 0.
  fThumbTravel = SInt32(SInt64(Length()) - 2 * SInt64(thickness) + 2);
  fThumbLength = thickness;
  const SInt32 minimum = GetLookMetric(kLookMetricMinimumThumb);
  const SInt64 whole = SInt64(fPageSize) + fMaximum;
  bool proportional = fPageSize != 0 && GetLookMetric(kLookMetricProportionalThumb) == 1;
  // A page and maximum that add up to nothing give no proportion.
  if (proportional && whole <= 0) proportional = false;
  if (proportional) fThumbLength = SInt32(double(fThumbTravel) * double(fPageSize) / double(whole));
  if (!proportional || fThumbLength < minimum) fThumbLength = minimum;
  fThumbTravel -= fThumbLength;
  fArrowsTogether = GetLookMetric(kLookMetricArrowsTogether) != 0;
}

SInt32 VScrollBar::GetThumbStart() const {
  SInt32 start = 0;
  // No range or no travel: the thumb stays at the start.
  if (fMaximum > 0 && fThumbTravel > 0)
    start = SInt32(double(fThumbTravel) * double(fValue) / double(fMaximum));
  // With an arrow before the track, the thumb starts on that arrow's last pixel: thickness 15,
  // travel 74 and half the range give 15 + 37 - 1 = 51.
  if (!fArrowsTogether) start = Thickness() + start - 1;
  return start;
}

bool VScrollBar::CanTrack() const {
  // This also rules out a proportional bar with maximum 0: its thumb fills the track, which for
  // length 200 and thickness 15 is 172, and 172 + 30 is more than 200.
  return fScrollable && !fDisabled &&
         SInt64(Length()) >= SInt64(fThumbLength) + 2 * SInt64(Thickness());
}

VRect VScrollBar::AlongRect(SInt32 start, SInt32 length) const {
  const SInt32 thickness = Thickness();
  return fHorizontal ? VRect(start, 0, length, thickness) : VRect(0, start, thickness, length);
}

VRect VScrollBar::GetPartRect(UInt8 part) const {
  const SInt32 thickness = Thickness(), length = Length();
  // The track between the arrows, overlapping each by a pixel.
  const SInt32 trackStart = fArrowsTogether ? 0 : thickness - 1;
  // For length 200 and thickness 15 the track runs from 14 to 186 with the arrows apart, and from
  // 0 to 172 with them together, where the start arrow begins at 171.
  const SInt32 trackEnd = fArrowsTogether ? length - 2 * thickness + 2 : length - thickness + 1;
  switch (part) {
    case kPartStartArrow:
      return AlongRect(fArrowsTogether ? length - 2 * thickness + 1 : 0, thickness);
    case kPartEndArrow: return AlongRect(length - thickness, thickness);
    case kPartPageStart:
    case kPartPageEnd: {
      // Without a thumb both page parts give the same whole track, here without the overlap, so
      // Draw needs only one of them.
      if (!ShowsThumb()) {
        const SInt32 start = fArrowsTogether ? 0 : thickness;
        const SInt32 end = fArrowsTogether ? length - 2 * thickness : length - thickness;
        return AlongRect(start, std::max(0, end - start));
      }
      const SInt32 thumb = GetThumbStart();
      if (part == kPartPageStart) return AlongRect(trackStart, std::max(0, thumb - trackStart));
      const SInt32 after = thumb + fThumbLength;
      return AlongRect(after, std::max(0, trackEnd - after));
    }
    case kPartThumb:
      return ShowsThumb() ? AlongRect(GetThumbStart(), fThumbLength) : VRect(0, 0, 0, 0);
    case kPartFrame: return VRect(0, 0, fWidth, fHeight);
    default: return VRect(0, 0, 0, 0);
  }
}

// ---- hit test ----

UInt8 VScrollBar::HitTest(const VPoint& point) const {
  const SInt32 h = point.GetX(), v = point.GetY();
  if (h < 0 || v < 0 || h > fWidth || v > fHeight) return kPartNone;
  const Rect bounds{0, 0, platform::PinCoordinate(fHeight), platform::PinCoordinate(fWidth)};
  const Point where{platform::PinCoordinate(v), platform::PinCoordinate(h)};
  const bool horizontal = fWidth >= fHeight;
  const ThemeTrackEnableState enable =
      ShowsThumb() ? kThemeTrackActive : kThemeTrackNothingToScroll;
  Rect track = bounds;
  ControlPartCode arrow = 0;
  // The arrows are asked first, so they win a pixel shared with the track. The call also sets
  // track to the area left for the track test below.
  if (HitTestThemeScrollBarArrows(&bounds, enable, 0, horizontal, where, &track, &arrow)) {
    if (arrow == kAppearancePartUpButton) return kPartStartArrow;
    if (arrow == kAppearancePartDownButton) return kPartEndArrow;
  }
  ThemeTrackDrawInfo info{};
  info.kind = kThemeMediumScrollBar;
  info.bounds = track;
  info.min = 0;
  info.max = fMaximum;
  info.value = fValue;
  info.attributes =
      ThemeTrackAttributes(kThemeTrackShowThumb | (horizontal ? kThemeTrackHorizontal : 0));
  info.enableState = enable;
  // The thumb style comes from the theme here, whereas ComputeThumbGeometry asks the look, so a
  // hit follows the theme's idea of the thumb.
  ThemeScrollBarThumbStyle style = kThemeScrollBarThumbNormal;
  info.trackInfo.scrollbar.viewsize =
      GetThemeScrollBarThumbStyle(&style) == noErr && style == kThemeScrollBarThumbProportional
          ? fPageSize
          : 0;
  info.trackInfo.scrollbar.pressState = 0;
  AppearancePartCode hit = kAppearancePartMetaNone;
  if (!HitTestThemeTrack(&info, where, &hit)) return kPartNone;
  switch (hit) {
    case kAppearancePartPageUpArea: return kPartPageStart;
    case kAppearancePartPageDownArea: return kPartPageEnd;
    case kAppearancePartIndicator: return kPartThumb;
    default: return kPartNone;
  }
}

// ---- drawing ----

SInt32 VScrollBar::ElementState(UInt8 part) const {
  if (!ShowsThumb()) return kElementStateDimmed;
  if (fActiveLook && part == fPressedPart) return kElementStatePressed;
  return kElementStateNormal;
}

void VScrollBar::DrawPart(VPainter* painter, UInt8 part, SInt32 element) {
  const VRect rect = GetPartRect(part);
  if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0) return;
  painter->DrawBox(element, ElementState(part), rect.GetLeft(), rect.GetTop(), rect.GetWidth(),
                   rect.GetHeight(), nullptr, 0);
}

void VScrollBar::Draw(VPainter* painter) {
  if (!painter) return;
  // If the painter has no look handler, or its handler declines the box, drawing goes on part by
  // part below.
  if (GetLookMetric(kLookMetricDrawsWholeScrollBar) != 0) {
    if (VLookHandler* look = painter->GetLookHandler()) {
      SInt32 state = kElementStateNormal;
      // The order decides which state wins: a dimmed bar stays dimmed whether active or not, and
      // an inactive one does not show a press.
      if (!ShowsThumb())
        state = kElementStateDimmed;
      else if (!fActiveLook)
        state = kElementStateInactive;
      else if (fPressedPart != kPartNone)
        state = kElementStatePressed;
      // Maximum, value, view size and pressed part at byte offsets 4 .. 16.
      const SInt32 extra[5] = {0, fMaximum, fValue, fPageSize, fPressedPart};
      if (look->DrawBox(painter, kElementWholeScrollBar, state, 0, 0, fWidth, fHeight, nullptr,
                        extra))
        return;
    }
  }
  if (ShowsThumb()) {
    DrawPart(painter, kPartPageStart, fHorizontal ? kElementScrollTrackH : kElementScrollTrackV);
    DrawPart(painter, kPartPageEnd, fHorizontal ? kElementScrollTrackH : kElementScrollTrackV);
    DrawPart(painter, kPartThumb, fHorizontal ? kElementScrollThumbH : kElementScrollThumbV);
  } else {
    // Nothing to scroll: the whole track dimmed, no thumb.
    DrawPart(painter, kPartPageStart, fHorizontal ? kElementScrollTrackH : kElementScrollTrackV);
  }
  DrawPart(painter, kPartStartArrow, fHorizontal ? kElementArrowLeft : kElementArrowUp);
  DrawPart(painter, kPartEndArrow, fHorizontal ? kElementArrowRight : kElementArrowDown);
  // The frame covers the whole bar and overlaps every other part, so it is drawn last.
  DrawPart(painter, kPartFrame, kElementScrollFrame);
}

void VScrollBar::RedrawNow() {
  if (VViewScroller* scroller = dynamic_cast<VViewScroller*>(fParent))
    scroller->RedrawChildNow(this);
  else
    Invalidate(kInvalNow);
}

void VScrollBar::SetPressedPart(UInt8 part) {
  // TrackRepeating calls this on each pass while the button is down, so an unchanged part must not
  // redraw the bar.
  if (part == fPressedPart) return;
  fPressedPart = part;
  RedrawNow();
}

// ---- settings ----

void VScrollBar::SetScrollable(bool scrollable, SInt32 redrawMode) {
  if (scrollable == fScrollable) return;
  fScrollable = scrollable;
  Invalidate(redrawMode);
}

void VScrollBar::SetValue(SInt32 value, SInt32 redrawMode) {
  // The value is limited by the maximum of the moment, so the maximum has to be set first: while
  // it is 0, every value becomes 0.
  fValue = std::clamp(value, 0, std::max(0, fMaximum));
  Invalidate(redrawMode);
}

void VScrollBar::SetMaximum(SInt32 maximum, SInt32 redrawMode) {
  if (maximum == fMaximum) return;
  // The maximum is kept at 0 or above, which the clamps in SetValue and SendStep depend on.
  fMaximum = std::max(maximum, 0);
  // A value beyond the new end would put the thumb past the track.
  fValue = std::min(fValue, fMaximum);
  ComputeThumbGeometry();
  Invalidate(redrawMode);
}

void VScrollBar::SetPageSize(SInt32 pageSize, SInt32 redrawMode) {
  if (pageSize == fPageSize) return;
  fPageSize = pageSize;
  ComputeThumbGeometry();
  Invalidate(redrawMode);
}

void VScrollBar::SetDisabled(bool disabled) {
  if (disabled == fDisabled) return;
  fDisabled = disabled;
  Invalidate(kInvalPending);
}

void VScrollBar::ShowActivation(bool active) {
  fActiveLook = active;
  // A disabled bar is drawn dimmed in either activation state, so there is nothing to redraw.
  if (!fDisabled) Invalidate(kInvalPending);
}

void VScrollBar::SetLookIndex(SInt16 look) {
  VFrame::SetLookIndex(look);
  // The new look may have another thickness or shortest thumb. Passing the present size keeps the
  // length, while ResizeTo replaces the other dimension.
  ResizeTo(fWidth, fHeight, true);
}

// ---- tracking ----

VScrolledView* VScrollBar::TargetView() const {
  VViewScroller* scroller = dynamic_cast<VViewScroller*>(fParent);
  return scroller ? scroller->GetTargetView() : nullptr;
}

VPoint VScrollBar::MouseInBar() {
  SInt32 h, v;
  GetMouse(&h, &v);
  return VPoint(h, v);
}

void VScrollBar::SendStep(SInt64 delta) {
  if ((fValue <= 0 && delta < 0) || (fValue >= fMaximum && delta > 0) || delta == 0) return;
  // Added in 64 bits and cut to what is left of the range: at value 760 of 800, a step of 190 is
  // sent as 40.
  delta = std::clamp<SInt64>(SInt64(fValue) + delta, 0, fMaximum) - fValue;
  if (delta == 0) return;
  HandleMessage(this, fHorizontal ? kFrameMsgScrollH : kFrameMsgScrollV, intptr_t(delta));
}

bool VScrollBar::Click(VClic* clic) {
  if (!clic || !CanTrack()) return true;
  const VPoint press(clic->GetX(), clic->GetY());
  const UInt8 part = HitTest(press);
  if (part == kPartNone) return true;
  // The begin and end messages must stay paired, so every early return comes before this point.
  HandleMessage(this, kFrameMsgScrollBatchBegin, 0);
  if (part == kPartThumb)
    TrackThumb(press);
  else
    TrackRepeating(part);
  HandleMessage(this, kFrameMsgScrollBatchEnd, 0);
  // The batch is over, so the release is drawn with a plain Invalidate and not through RedrawNow.
  fPressedPart = kPartNone;
  Invalidate(kInvalNow);
  return true;
}

void VScrollBar::TrackThumb(const VPoint& press) {
  const SInt32 valueAtPress = fValue;
  fPressedPart = kPartThumb;
  RedrawNow();
  const SInt32 thickness = Thickness(), length = Length();
  const SInt32 low = fArrowsTogether ? 0 : thickness - 1;
  const SInt32 high = fArrowsTogether ? length - 2 * thickness + 1 : length - thickness + 1;
  const SInt32 pressAlong = fHorizontal ? press.GetX() : press.GetY();
  SInt32 lastAlong = pressAlong;
  while (Button()) {
    const VPoint mouse = MouseInBar();
    const SInt32 across = fHorizontal ? mouse.GetY() : mouse.GetX();
    // Too far to the side, the thumb stays where it is and lastAlong is kept, so tracking picks up
    // again when the mouse returns.
    if (across < -kThumbSlop || across > thickness + kThumbSlop) continue;
    const SInt32 along = std::clamp(fHorizontal ? mouse.GetX() : mouse.GetY(), low, high);
    if (along == lastAlong) continue;
    // The value that puts the thumb under the mouse, less where it is now.
    SInt64 delta = SInt64(valueAtPress) - fValue;
    // Counting from the press keeps rounding errors from adding up. With maximum 800 and travel
    // 74, a press at value 0 dragged 37 pixels aims at 400; if the bar is at 300 by then, delta is
    // -300 + 400 = 100.
    if (fThumbTravel > 0)
      delta += SInt64(double(fMaximum) * double(SInt64(along) - pressAlong) / double(fThumbTravel));
    const bool forward = along > lastAlong;
    lastAlong = along;
    // A step against the mouse's direction is dropped, so the thumb does not jump back when the
    // value is already ahead of the mouse.
    if ((forward && delta < 0) || (!forward && delta > 0)) continue;
    SendStep(delta);
  }
}

void VScrollBar::TrackRepeating(UInt8 part) {
  // Unsigned subtraction keeps the delay right even when the tick count wraps round to 0.
  const UInt32 pressTicks = TickCount();
  const bool towardsStart = part == kPartStartArrow || part == kPartPageStart;
  const bool paging = part == kPartPageStart || part == kPartPageEnd;
  const SInt32 thickness = Thickness(), length = Length();
  int steps = 0;
  while (Button()) {
    // The first step at once, the second after the repeat delay, then one
    // a pass.
    if (steps == 1 && UInt32(TickCount() - pressTicks) < kRepeatDelayTicks) continue;
    const VPoint mouse = MouseInBar();
    UInt8 under = HitTest(mouse);
    if (paging && fArrowsTogether && under == kPartThumb) {
      // With both arrows at one end the page part reaches a little under
      // the thumb.
      const SInt32 along = fHorizontal ? mouse.GetX() : mouse.GetY();
      // For length 200, thickness 15 and thumb 34, paging to the end still counts from 137 on,
      // since 200 - 137 is below 64; paging to the start counts below 49. Without this, paging
      // would stop at the thumb short of the end of the range.
      if (towardsStart ? along < thickness + fThumbLength
                       : length - along < 2 * thickness + fThumbLength)
        under = part;
    }
    // Off the part the loop goes on without stepping, so the steps resume when the mouse comes
    // back with the button still down.
    if (under != part) {
      SetPressedPart(kPartNone);
      continue;
    }
    SetPressedPart(part);
    // The view gives the size of a step and the sign is added below. With no target view the step
    // stays 0 and SendStep sends nothing.
    SInt64 step = 0;
    if (VScrolledView* view = TargetView()) {
      if (paging)
        step = fHorizontal ? view->GetHorizontalPageStep(towardsStart)
                           : view->GetVerticalPageStep(towardsStart);
      else
        step = fHorizontal ? view->GetHorizontalLineStep(towardsStart)
                           : view->GetVerticalLineStep(towardsStart);
    }
    // Counted even if SendStep has nothing to send, so the repeat delay applies to the first pass
    // only.
    ++steps;
    SendStep(towardsStart ? -step : step);
  }
}
