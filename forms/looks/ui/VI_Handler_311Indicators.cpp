// The black outline look's indicators: the thermometer as a framed bar of
// blocks, the ruler as a groove with its thumb icon and the shared scale,
// the dial as a half-disc gauge. Numbers come from VI_ThermoRulerInfo; what
// is derived from them is kept to what a rectangle holds, so a huge or
// non-finite value never drives a long loop or a wrapped coordinate.
#include <cmath>

#include "forms/looks/ui/VI_Handler_311.h"
#include "forms/looks/ui/VI_ThermoRulerInfo.h"
#include "framework/core/IconCache.h"
#include "framework/system/ColorIconDrawing.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/Theme.h"

namespace forms {

namespace {

// x / y truncated toward zero; 0 when it is no number a coordinate holds.
SInt32 OutlineQuotient(double x, double y) {
  // An empty range divides by zero; 0 then puts the indicator at its minimum.
  if (y == 0) return 0;
  const double q = std::trunc(x / y);
  if (!std::isfinite(q) || q > 32767 || q < -32768) return 0;
  return SInt32(q);
}

// Holds the value at the limits, so a far coordinate doesn't wrap to the opposite side.
SInt16 OutlineCoordinate(SInt32 v) { return SInt16(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

// Fills two arcs that share the half circle at the value's angle, then outlines it. The clip is
// needed because the oval is twice as high as the object.
void VI_Handler_311::DrawDial(VIObj& object) {
  VI_ThermoRulerInfo info;
  info.Init(object);
  RgnHandle saved = NewRgn();
  RgnHandle clip = NewRgn();
  // Both regions are needed to clip and to put the clip back; lacking either, the dial is not
  // drawn.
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
  // For {10, 10, 40, 70} the oval's bottom is 10 + 2 * 30 = 70, so its centre line falls on the
  // object's bottom edge.
  const Rect disc = {r.top, r.left, OutlineCoordinate(T + 2 * (B - T)), r.right};
  // Degrees from the left end: over a range of 0 to 360, one degree is 2 units and a value of 90
  // gives 45.
  SInt32 angle =
      OutlineQuotient(info.currentValue - info.minimum, (info.maximum - info.minimum) / 180.0);
  if (angle < 0) angle = 0;
  if (angle > 180) angle = 180;
  const bool lookForeground = object.foreColour == -1;
  if (lookForeground) Fore(kValueFillColor);
  Pattern black, white;
  // QuickDraw counts arc angles clockwise from the top, so -90 is the left end. An arc of no
  // extent is skipped at either limit.
  if (angle > 0) FillArc(&disc, -90, SInt16(angle), GetQDGlobalsBlack(&black));
  if (angle != 180)
    FillArc(&disc, SInt16(angle - 90), SInt16(180 - angle), GetQDGlobalsWhite(&white));
  if (lookForeground) Fore(FrameColor());
  FrameArc(&disc, -90, 180);
  Stroke(L, B - 1, R - 1, B - 1);
  // Done while the clip is still narrowed to the object.
  if (!(object.flags & kVIAvailable)) EmbossRectContents(&r);
  SetClip(saved);
  DisposeRgn(saved);
  DisposeRgn(clip);
}

// Frames the bar in the current foreground, then fills it with blocks of 6 pixels, 9 apart,
// starting at the left or, when vertical, at the bottom.
void VI_Handler_311::DrawTrack(VIObj& object) {
  VI_ThermoRulerInfo info;
  info.Init(object);
  info.SetRect(object);
  info.ComputeThumbPosition();
  info.ComputeScale();
  Rect w = info.barRect;
  EraseRect(&w);
  FrameRect(&w);
  if (object.foreColour == -1) Fore(kValueFillColor);
  InsetRect(&w, 1, 1);
  const SInt32 T = w.top, L = w.left, B = w.bottom, R = w.right;
  const bool vertical = info.vertical != 0;
  Rect block = vertical ? Rect{OutlineCoordinate(B - 9), OutlineCoordinate(L + 2),
                               OutlineCoordinate(B - 3), OutlineCoordinate(R - 2)}
                        : Rect{OutlineCoordinate(T + 2), OutlineCoordinate(L + 3),
                               OutlineCoordinate(B - 2), OutlineCoordinate(L + 9)};
  const SInt32 length = vertical ? B - T : R - L;
  // With an inner length of 108 and 50 of 0 to 100: 50 * 110 / 9 truncates to 611, and 611 / 100
  // gives 6 blocks.
  const SInt32 blocks =
      OutlineQuotient(std::trunc((info.currentValue - info.minimum) * double(length + 2) / 9.0),
                      info.maximum - info.minimum);
  Pattern black;
  GetQDGlobalsBlack(&black);
  for (SInt32 n = 0; n < blocks; ++n) {
    // A block past the end is trimmed to the limit, until its edges meet or cross. That stops the
    // loop however large blocks is.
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
}

// Draws the groove from pen moves that start where the last one ended, so the order of its lines
// is fixed. The scale follows, and the thumb goes over it.
void VI_Handler_311::DrawRuler(VIObj& object) {
  VI_ThermoRulerInfo info;
  info.Init(object);
  info.SetRect(object);
  info.ComputeThumbPosition();
  info.ComputeScale();
  const bool vertical = info.vertical != 0;
  AIcon thumb(vertical ? kOutlineVerticalThumbIcon : kOutlineHorizontalThumbIcon, false);
  if (thumb.GetIcon() == nullptr) return;
  const Rect w = info.barRect;
  const SInt32 T = w.top, L = w.left, B = w.bottom, R = w.right;
  const SInt16 length = OutlineCoordinate(vertical ? B - T : R - L);
  // For a bar of 100 the run is 97: the outline's long sides go from x = 11 to 108, and its four
  // corner pixels stay open.
  const SInt16 run = OutlineCoordinate(length - 3);
  Fore(FrameColor());
  if (vertical) {
    MoveTo(OutlineCoordinate(L + 4), OutlineCoordinate(T + 1));
    ::Line(0, run);
    Move(1, 1);
    ::Line(3, 0);
    Move(1, -1);
    ::Line(0, SInt16(-run));
    Move(-1, -1);
    ::Line(-3, 0);
  } else {
    MoveTo(OutlineCoordinate(L + 1), OutlineCoordinate(T + 4));
    ::Line(run, 0);
    Move(1, 1);
    ::Line(0, 3);
    Move(-1, 1);
    ::Line(SInt16(-run), 0);
    Move(-1, -1);
    ::Line(0, -3);
  }
  Fore(ShadowColor());
  if (vertical) {
    MoveTo(OutlineCoordinate(L + 5), OutlineCoordinate(B - 2));
    ::Line(3, 0);
    ::Line(0, SInt16(-run));
    Move(-1, 0);
  } else {
    // Starts at the right end and finishes at the left, where the light lines below pick up the
    // pen.
    MoveTo(OutlineCoordinate(R - 2), OutlineCoordinate(T + 5));
    ::Line(0, 3);
    ::Line(SInt16(-run), 0);
    Move(0, -1);
  }
  Fore(LightColor());
  if (vertical) {
    ::Line(-2, 0);
    ::Line(0, OutlineCoordinate(length - 4));
  } else {
    ::Line(0, -2);
    ::Line(OutlineCoordinate(length - 4), 0);
  }
  SInt16 thumbWidth = 0, thumbHeight = 0;
  thumb.GetSize(&thumbWidth, &thumbHeight);
  // The distance from the minimum, not yet divided by the range.
  const double fraction = info.currentValue - info.minimum;
  const double range = info.maximum - info.minimum;
  Rect place = {0, 0, thumbHeight, thumbWidth};
  if (vertical) {
    // Larger values lie higher, so the distance is taken off the lowest position.
    const SInt32 y = (B - thumbHeight) - OutlineQuotient((B - thumbHeight - T) * fraction, range);
    OffsetRect(&place, OutlineCoordinate(L), OutlineCoordinate(y));
  } else {
    // With L = 10, R = 110 and a thumb 12 wide, the value 50 of 0 to 100 gives 10 + 88 * 50 / 100
    // = 54.
    const SInt32 x = L + OutlineQuotient((R - thumbWidth - L) * fraction, range);
    OffsetRect(&place, OutlineCoordinate(x), OutlineCoordinate(T));
  }
  // The thumb position and the scale are worked out again with the icon's real size before the
  // marks are drawn.
  info.thumbWidth = thumbWidth;
  info.thumbHeight = thumbHeight;
  info.ComputeThumbPosition();
  info.ComputeScale();
  DrawScaleMarks(object, info, (info.options & 1) ? 4 : 10, false, true);
  (void)NormalizeThemeDrawingState();
  thumb.DrawThemed(&place, false);
  const Rect whole = object.rect;
  // Comes last, so the groove, marks and thumb are embossed together.
  if (!(object.flags & kVIAvailable)) EmbossRectContents(&whole);
}

}  // namespace forms
