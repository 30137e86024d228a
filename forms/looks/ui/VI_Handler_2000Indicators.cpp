// The grey 3D look's indicators: the thermometer as a sunken bar of dark
// blue blocks, the ruler as a slider groove with its thumb icon, and the
// dial as a half-disc gauge. The numbers come from VI_ThermoRulerInfo; the
// counts derived from them are kept within what a rectangle can show, so a
// huge or non-finite value never drives a long loop or a wrapped coordinate.
#include <cmath>

#include "forms/looks/ui/VI_Handler_2000.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/looks/ui/VI_ThermoRulerInfo.h"
#include "framework/core/IconCache.h"
#include "framework/system/ColorIconDrawing.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/Theme.h"

namespace forms {

namespace {

constexpr SInt16 kGreyNothingDrawn = 63;

// x / y truncated toward zero, 0 when it is not a number a rectangle holds.
SInt32 GreyQuotient(double x, double y) {
  if (y == 0) return 0;
  const double q = std::trunc(x / y);
  if (!std::isfinite(q) || q > 32767 || q < -32768) return 0;
  return SInt32(q);
}

RGBColor GreyAverage(const RGBColor& a, const RGBColor& b) {
  RGBColor out;
  VI_AverageColors(a, b, &out);
  return out;
}

}  // namespace

void VI_Handler_2000::DrawDial(VIObj& object) {
  VI_ThermoRulerInfo info;
  info.Init(object);
  RgnHandle saved = NewRgn();
  RgnHandle clip = NewRgn();
  if (saved == nullptr || clip == nullptr) {
    if (saved != nullptr) DisposeRgn(saved);
    if (clip != nullptr) DisposeRgn(clip);
    return;
  }
  GetClip(saved);
  const Rect r = object.rect;
  RectRgn(clip, &r);
  SectRgn(clip, saved, clip);
  SetClip(clip);
  PenNormal();
  const SInt32 T = r.top, L = r.left, B = r.bottom, R = r.right;
  const Rect disc = {r.top, r.left, SInt16(T + 2 * (B - T)), r.right};
  SInt32 angle =
      GreyQuotient(info.currentValue - info.minimum, (info.maximum - info.minimum) / 180.0);
  if (angle < 0) angle = 0;
  if (angle > 180) angle = 180;
  SetDrawingColors(object);
  if (object.backColour < 0) {
    UseFrameworkColor(30, false);
  } else {
    RGBColor bar;
    GetSystemColor(object.backColour, &bar);
    Fore(bar);
  }
  Pattern black, white;
  if (angle > 0) FillArc(&disc, -90, SInt16(angle), GetQDGlobalsBlack(&black));
  Back(FaceColor());
  if (angle != 180)
    FillArc(&disc, SInt16(angle - 90), SInt16(180 - angle), GetQDGlobalsWhite(&white));
  PenSize(2, 1);
  Fore(FrameColor());
  FrameArc(&disc, -90, 135);
  Fore(ShadowColor());
  FrameArc(&disc, 40, 10);
  Fore(GreyAverage(LightColor(), FaceColor()));
  FrameArc(&disc, 45, 45);
  PenSize(1, 1);
  Fore(ShadowColor());
  FrameArc(&disc, -90, 135);
  Fore(GreyAverage(ShadowColor(), LightColor()));
  FrameArc(&disc, 40, 10);
  Fore(LightColor());
  FrameArc(&disc, 45, 45);
  Stroke(L, B - 1, R - 1, B - 1);
  Fore(GreyAverage(LightColor(), FaceColor()));
  Stroke(L + 1, B - 2, R - 2, B - 2);
  if (!(object.flags & kVIAvailable)) EmbossRectContents(&r);
  SetClip(saved);
  DisposeRgn(saved);
  DisposeRgn(clip);
}

void VI_Handler_2000::DrawTrack(VIObj& object) {
  VI_ThermoRulerInfo info;
  info.Init(object);
  if (info.options == kGreyNothingDrawn) return;
  info.SetRect(object);
  info.ComputeThumbPosition();
  info.ComputeScale();
  Rect w = info.barRect;
  Back(FaceColor());
  EraseRect(&w);
  Fore(ShadowColor());
  Stroke(w.left, w.bottom - 1, w.left, w.top);
  StrokeTo(w.right - 2, w.top);
  Move(1, 0);
  Fore(LightColor());
  StrokeTo(w.right - 1, w.bottom - 1);
  StrokeTo(w.left, w.bottom - 1);
  InsetRect(&w, 1, 1);
  Fore(FrameColor());
  Stroke(w.left, w.bottom - 1, w.left, w.top);
  StrokeTo(w.right - 2, w.top);
  Move(1, 0);
  Fore(GreyAverage(LightColor(), FaceColor()));
  StrokeTo(w.right - 1, w.bottom - 1);
  StrokeTo(w.left, w.bottom - 1);
  SetDrawingColors(object);
  if (object.backColour < 0) {
    UseFrameworkColor(30, false);
  } else {
    RGBColor bar;
    GetSystemColor(object.backColour, &bar);
    Fore(bar);
  }
  const SInt32 T = w.top, L = w.left, B = w.bottom, R = w.right;
  const bool vertical = info.vertical != 0;
  Rect block = vertical ? Rect{SInt16(B - 9), SInt16(L + 2), SInt16(B - 3), SInt16(R - 2)}
                        : Rect{SInt16(T + 2), SInt16(L + 3), SInt16(B - 2), SInt16(L + 9)};
  const SInt32 length = vertical ? B - T : R - L;
  const SInt32 blocks =
      GreyQuotient(std::trunc((info.currentValue - info.minimum) * double(length + 2) / 9.0),
                   info.maximum - info.minimum);
  Pattern black;
  GetQDGlobalsBlack(&black);
  for (SInt32 n = 0; n < blocks; ++n) {
    if (vertical ? block.bottom <= block.top : block.left >= block.right) break;
    FillRect(&block, &black);
    if (vertical) {
      OffsetRect(&block, 0, -9);
      if (block.top < T + 2) block.top = SInt16(T + 2);
    } else {
      OffsetRect(&block, 9, 0);
      if (block.right > R - 2) block.right = SInt16(R - 2);
    }
  }
  DrawScaleMarks(object, info, -1, false, true);
}

void VI_Handler_2000::DrawRuler(VIObj& object) {
  VI_ThermoRulerInfo info;
  info.Init(object);
  if (info.options == kGreyNothingDrawn) return;
  info.SetRect(object);
  info.ComputeThumbPosition();
  info.ComputeScale();
  const bool vertical = info.vertical != 0;
  AIcon thumb(vertical ? kVerticalThumbIcon : kHorizontalThumbIcon, false);
  if (thumb.GetIcon() == nullptr) return;
  const Rect w = info.barRect;
  const SInt32 T = w.top, L = w.left, B = w.bottom, R = w.right;
  Fore(FaceColor());
  const Rect groove = vertical ? Rect{w.top, SInt16(L + 3), SInt16(B - 1), SInt16(L + 10)}
                               : Rect{SInt16(T + 3), SInt16(L + 3), SInt16(T + 10), SInt16(R - 1)};
  Pattern black;
  FillRect(&groove, GetQDGlobalsBlack(&black));
  const SInt16 length = SInt16(vertical ? B - T : R - L);
  Fore(FrameColor());
  if (vertical) {
    MoveTo(SInt16(L + 3), SInt16(T + 6));
    ::Line(0, SInt16(length - 7));
    MoveTo(SInt16(L + 3), SInt16(B - 1));
    ::Line(7, 0);
    ::Line(0, SInt16(-(length - 1)));
    Move(-1, 0);
  } else {
    MoveTo(SInt16(L + 6), SInt16(T + 3));
    ::Line(SInt16(length - 7), 0);
    MoveTo(SInt16(R - 1), SInt16(T + 3));
    ::Line(0, 7);
    ::Line(SInt16(-(length - 1)), 0);
    Move(0, -1);
  }
  Fore(LightColor());
  if (vertical) {
    ::Line(-6, 0);
    ::Line(0, SInt16(length - 2));
    MoveTo(SInt16(L + 7), SInt16(T + 3));
    ::Line(0, SInt16(length - 7));
  } else {
    ::Line(0, -6);
    ::Line(SInt16(length - 2), 0);
    MoveTo(SInt16(L + 3), SInt16(T + 7));
    ::Line(SInt16(length - 7), 0);
  }
  SInt16 thumbWidth = 0, thumbHeight = 0;
  thumb.GetSize(&thumbWidth, &thumbHeight);
  const double fraction = info.currentValue - info.minimum;
  const double range = info.maximum - info.minimum;
  Rect place = {0, 0, thumbHeight, thumbWidth};
  if (vertical) {
    const SInt32 y = (B - thumbHeight) - GreyQuotient((B - thumbHeight - T) * fraction, range);
    OffsetRect(&place, SInt16(L), SInt16(y));
  } else {
    const SInt32 x = L + GreyQuotient((R - thumbWidth - L) * fraction, range);
    OffsetRect(&place, SInt16(x), SInt16(T));
  }
  info.thumbWidth = thumbWidth;
  info.thumbHeight = thumbHeight;
  info.ComputeThumbPosition();
  info.ComputeScale();
  DrawScaleMarks(object, info, 1, false, false);
  (void)NormalizeThemeDrawingState();
  thumb.DrawThemed(&place, false);
}

}  // namespace forms
