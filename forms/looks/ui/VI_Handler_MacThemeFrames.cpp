// The theme look's area frames, rectangles, lines, thermometers, rulers and
// scroll bars.
#include <algorithm>
#include <cmath>

#include "forms/looks/ui/VI_Handler_MacTheme.h"
#include "forms/looks/ui/VI_ThermoRulerInfo.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

// All six low option bits: the scale's "draw nothing".
constexpr SInt16 kUndrawnScaleOptions = 63;

bool HasFocus(const VIObj& object) { return (object.flags & kVIHasFocus) != 0; }
bool IsAvailable(const VIObj& object) { return (object.flags & kVIAvailable) != 0; }

// A scale number as the theme's 32-bit track value (NaN as 0).
SInt32 WholeOf(double v) {
  // The clamp comes before the cast because converting a double outside the 32-bit range is
  // undefined. 7.9 gives 7, -7.9 gives -7 and 3e9 gives 2147483647; infinities give 0 just as NaN
  // does.
  return SInt32(std::isfinite(v) ? std::clamp(std::trunc(v), -2147483648.0, 2147483647.0) : 0.0);
}

// A positive amount grows the rectangle on all four sides: 10, 10, 20, 20 by 2 becomes 8, 8, 22,
// 22. The caller's rectangle is left alone.
Rect Outset(const Rect& r, SInt16 by) {
  Rect out = r;
  InsetRect(&out, SInt16(-by), SInt16(-by));
  return out;
}

// The bevel pens of rectangles and lines: the light one white from 10.3 on
// for rectangles (always the bevel light for lines), the dark one the bevel
// dark; active or inactive.
struct BevelPens {
  ThemeBrush light, dark;
  SInt16 depth;
  bool colour;
  // The setters report failure so that a caller can stop before drawing a stroke with the wrong
  // pen.
  bool SetLight() const { return SetThemePen(light, depth, colour) == noErr; }
  bool SetDark() const { return SetThemePen(dark, depth, colour) == noErr; }
};
BevelPens PensOf(const VIObj& object, bool whiteLightFrom103) {
  const bool active = VI_Handler_MacTheme::IsActive(object);
  BevelPens pens;
  // The white test comes first, so from 10.3 on a rectangle's light pen is white in inactive
  // windows too.
  pens.light = whiteLightFrom103 && VI_Handler_MacTheme::SystemVersion() >= kMacThemeSystem103
                   ? kThemeBrushWhite
               : active ? kThemeBrushBevelActiveLight
                        : kThemeBrushBevelInactiveLight;
  pens.dark = active ? kThemeBrushBevelActiveDark : kThemeBrushBevelInactiveDark;
  pens.depth = VI_Handler_MacTheme::Depth(object);
  pens.colour = pens.depth > 7;
  return pens;
}

// Takes 32-bit coordinates so that callers can pass sums such as r.right - 2 without casts.
// QuickDraw lines include both end points, and the pen stays at the second one, where a following
// LineTo goes on.
void Line2(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}

// Pen and colours kept across a drawing that sets its own.
class PenKeeper {
 public:
  // The destructor restores everything on each way out, so the drawings can return early when a
  // theme call fails. Colours are not part of a PenState and are kept separately. The port current
  // here must be current again when the object goes out of scope.
  PenKeeper() {
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
  }
  ~PenKeeper() {
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }
  PenKeeper(const PenKeeper&) = delete;
  PenKeeper& operator=(const PenKeeper&) = delete;

 private:
  PenState pen_;
  RGBColor fore_, back_;
};

}  // namespace

// From 10.0 on the frame goes one pixel outside the area, before that on the area itself. Printing
// takes the Platinum frame on every system and returns before any theme call.
void VI_Handler_MacTheme::EditTextFrame(VIObj& object, const Rect& area, ThemeDrawState state) {
  const bool systemX = SystemVersion() >= kMacThemeSystemX;
  const Rect r = systemX ? Outset(area, 1) : area;
  if (object.drawingContext.printing != 0) {
    PlatinumFrameRect(Outset(area, 1), 4);
    return;
  }
  // The order of the tests matters: BeginOffscreen runs last, only when the other conditions hold,
  // and its success alone decides whether EndOffscreen is called. If it fails, the frame is drawn
  // straight into the port. The offscreen reaches 3 pixels beyond the frame.
  const bool throughOffscreen =
      systemX && object.drawingContext.recordingPicture != 0 &&
      !object.drawingContext.HasOffscreen() &&
      object.drawingContext.BeginOffscreen(Outset(r, 3), nullptr) == noErr;
  DrawThemeEditTextFrame(&r, state);
  if (throughOffscreen) object.drawingContext.EndOffscreen();
}

// The effective border style picks the frame, while the object's own style decides details within
// it and whether some types get a focus ring. A failing list box frame returns at once, so no ring
// is drawn around a missing frame.
void VI_Handler_MacTheme::DrawAreaFrame(VIObj& object) {
  const bool systemX = SystemVersion() >= kMacThemeSystemX;
  const Rect r = object.rect;
  const ThemeDrawState state = DrawState(object);
  const SInt16 own = object.borderStyle;
  Rect focus = systemX ? Outset(r, 1) : r;
  PenKeeper keep;
  PenNormal();
  switch (GetBorderStyle(object)) {
    case 1:
    case 2:
      if (object.type == 23 && object.foreColour == -1 && own == 1) {
        // This frame knows only active and inactive; a pressed or disabled element looks the same
        // here, unlike in style 4, which passes the full draw state.
        if (DrawThemeListBoxFrame(&r, IsActive(object) ? kThemeStateActive : kThemeStateInactive) !=
            noErr)
          return;
      } else {
        PlatinumFrameRect(Outset(r, 1), own);
      }
      break;
    case 3:
      switch (object.type) {
        case -1:
        case 0:
        case 6:
        case 22:
        case 23:
        case 25: {
          const Rect frame = Outset(r, 1);
          FrameRect(&frame);
          // The outer ring is left out for an element with focus, as the focus rectangle is drawn
          // along the same edge further down.
          if (!HasFocus(object)) PlatinumFrameRect(Outset(r, 2), 3);
          break;
        }
        default: {
          // Top and left go one pixel further out than bottom and right: 10, 10, 30, 50 (top,
          // left, bottom, right) becomes 7, 7, 32, 52. Style 4 below does the reverse and gives 8,
          // 8, 33, 53.
          Rect frame = Outset(r, 2);
          --frame.top;
          --frame.left;
          PlatinumFrameRect(frame, 3);
          break;
        }
      }
      break;
    case 4:
      switch (object.type) {
        case -1:
        case 0:
        case 1:
        case 25: EditTextFrame(object, r, state); break;
        case 6:
        case 18:
        case 22:
        case 23:
          if (DrawThemeListBoxFrame(&r, state) != noErr) return;
          break;
        default: {
          Rect frame = Outset(r, 2);
          ++frame.bottom;
          ++frame.right;
          PlatinumFrameRect(frame, 4);
          break;
        }
      }
      break;
    case 5: PlatinumFrameRect(Outset(r, 1), 5); break;
    // A style without a frame also gets no focus ring, because this leaves the method.
    default: return;
  }
  // The ring needs the state to be exactly active, so a pressed or disabled element, or one in an
  // inactive window, goes without.
  if (!HasFocus(object) || state != kThemeStateActive) return;
  switch (object.type) {
    case 25:
      // The ring reaches further right for this type. With the right edge at 100 and a height of
      // 20 it ends at 100 + 1 + 17 = 118; below 16 pixels high it ends at 115.
      if (systemX) focus.right = SInt16(focus.right + (object.height < 16 ? 14 : 17));
      DrawThemeFocusRect(&focus, true);
      break;
    case 22:
    case 23:
      // Takes back the one-pixel outset made for 10.0, so for these two types the ring is based on
      // the object's own rectangle on every system.
      if (systemX) InsetRect(&focus, 1, 1);
      if (own != 0) DrawThemeFocusRect(&focus, true);
      break;
    case -1:
    case 0:
      if (own != 0) DrawThemeFocusRect(&focus, true);
      break;
    default: break;
  }
}

// Besides drawing, this shrinks the object's rectangle for styles 3 to 5, so whatever is drawn
// next lands inside the frame. When a theme call fails it returns with rectangle, width and height
// unchanged.
void VI_Handler_MacTheme::DrawRectangle(VIObj& object) {
  const BevelPens pens = PensOf(object, true);
  const Rect r = object.rect;
  PenKeeper keep;
  PenNormal();
  switch (object.borderStyle) {
    case 3:
    case 4: {
      // Style 3 has light on top and left and dark on bottom and right; style 4 swaps the pens.
      // For 0, 0, 20, 30 the first pen covers (0,0) to (28,0) and (0,0) to (0,18), the second
      // (1,19) to (29,19) and up to (29,1), so the corners (29,0) and (0,19) stay unpainted.
      const bool raised = object.borderStyle == 3;
      if (!(raised ? pens.SetLight() : pens.SetDark())) return;
      Line2(r.left, r.top, r.right - 2, r.top);
      Line2(r.left, r.top, r.left, r.bottom - 2);
      if (!(raised ? pens.SetDark() : pens.SetLight())) return;
      Line2(r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1);
      // Goes on from the pen position the bottom line left.
      LineTo(SInt16(r.right - 1), SInt16(r.top + 1));
      InsetRect(&object.rect, 1, 1);
      break;
    }
    case 5: {
      // Three rings are drawn from the inside out: dark on the rectangle, dialog background 2
      // pixels out, light 3 pixels out. The ring 1 pixel out is not painted.
      if (!pens.SetDark()) return;
      FrameRect(&r);
      RGBColor dialog;
      if (GetThemeBrushAsColor(IsActive(object) ? kThemeBrushDialogBackgroundActive
                                                : kThemeBrushDialogBackgroundInactive,
                               pens.depth, pens.colour, &dialog) != noErr)
        return;
      RGBForeColor(&dialog);
      Rect ring = Outset(r, 2);
      FrameRect(&ring);
      // Fetched again without the white choice, so the outer ring has the bevel light on 10.3 as
      // well.
      const BevelPens bevel = PensOf(object, false);
      if (!bevel.SetLight()) return;
      ring = Outset(r, 3);
      FrameRect(&ring);
      InsetRect(&object.rect, 4, 4);
      break;
    }
    default: FrameRect(&r); break;
  }
  // Width and height must follow the rectangle, which may just have been inset.
  object.width = SInt16(object.rect.right - object.rect.left);
  object.height = SInt16(object.rect.bottom - object.rect.top);
}

void VI_Handler_MacTheme::DrawLine(VIObj& object) {
  const BevelPens pens = PensOf(object, false);
  SInt16 T = object.rect.top, B = object.rect.bottom;
  const SInt16 L = object.rect.left, R = object.rect.right;
  // A rising line runs from bottom left to top right. Only the local copies are swapped; the
  // object's rectangle keeps its order.
  if (object.lineRising != 0) std::swap(T, B);
  PenKeeper keep;
  switch (object.borderStyle) {
    case 1:
    case 2: {
      PenNormal();
      if (object.borderStyle == 2) {
        Pattern grey;
        GetQDGlobalsGray(&grey);
        PenPat(&grey);
      }
      Line2(L, T, R, B);
      break;
    }
    case 3:
    case 4: {
      PenNormal();
      const bool lightFirst = object.borderStyle == 3;
      // The pens are set through lambdas at the moment each stroke needs them, since both strokes
      // share the port's one pen.
      auto first = [&] { return lightFirst ? pens.SetLight() : pens.SetDark(); };
      auto second = [&] { return lightFirst ? pens.SetDark() : pens.SetLight(); };
      // The second stroke lies one pixel right and down. For L = R = 10, T = 0, B = 20 the strokes
      // are (10,0) to (10,19) and (11,1) to (11,20).
      if (L == R) {
        if (!first()) return;
        Line2(L, T, L, B - 1);
        if (!second()) return;
        Line2(L + 1, T + 1, R + 1, B);
      } else if (T == B) {
        if (!first()) return;
        Line2(L, T, R - 1, B);
        if (!second()) return;
        Line2(L + 1, T + 1, R, B + 1);
      } else {
        // A slanting line sets neither bevel pen and is drawn once in the port's current colour.
        Line2(L, T, R, B);
      }
      break;
    }
    case 5: {
      PenNormal();
      RGBColor dialog;
      // The colour is fetched before the first stroke, so a failure here leaves nothing half
      // drawn.
      if (GetThemeBrushAsColor(IsActive(object) ? kThemeBrushDialogBackgroundActive
                                                : kThemeBrushDialogBackgroundInactive,
                               pens.depth, pens.colour, &dialog) != noErr)
        return;
      // This style tests the width and height fields where styles 3 and 4 compare coordinates, so
      // the fields must agree with the rectangle. The upright line is three pixels wide: at L = 10
      // light is in column 10, dialog background in 11 and dark in 12.
      if (object.width == 0) {
        if (!pens.SetLight()) return;
        Line2(L + 1, T, L, T);
        Line2(L, T, L, B - 1);
        RGBForeColor(&dialog);
        Line2(L + 1, T + 1, L + 1, B - 1);
        if (!pens.SetDark()) return;
        Line2(L + 1, B, L + 2, B);
        Line2(L + 2, T + 1, L + 2, B);
      } else if (object.height == 0) {
        if (!pens.SetLight()) return;
        Line2(L, T + 1, L, T);
        LineTo(SInt16(R - 1), T);
        RGBForeColor(&dialog);
        Line2(L + 1, T + 1, R - 1, T + 1);
        if (!pens.SetDark()) return;
        Line2(L + 1, T + 2, R, T + 2);
        // Equal end points paint a single pixel, which closes the right end of the dark edge.
        Line2(R, T + 1, R, T + 1);
      } else {
        if (!pens.SetDark()) return;
        Line2(L + 2, T + 1, R, B);
        if (!pens.SetLight()) return;
        Line2(L + 4, T, R + 4, B);
      }
      break;
    }
    default: break;
  }
}

// Draws both thermometers and rulers; the category selects the branch. The scale is computed
// first, then a bar is cut out of its rectangle for the theme, and the ticks and labels come last
// from the same scale.
void VI_Handler_MacTheme::DrawTrack(VIObj& object) {
  VI_ThermoRulerInfo scale;
  scale.Init(object);
  scale.SetRect(object);
  scale.ComputeThumbPosition();
  scale.ComputeScale();
  if (scale.options == kUndrawnScaleOptions) return;
  ThemeTrackDrawInfo track = {};
  Rect bar = scale.barRect;
  track.min = WholeOf(scale.minimum);
  track.max = WholeOf(scale.maximum);
  track.value = WholeOf(scale.currentValue);
  track.reserved = 0;
  const bool marks = scale.showTicks || scale.showLabels;
  if (object.category == kLookRuler) {
    track.attributes = ThemeTrackAttributes(
        (scale.vertical ? kThemeTrackRightToLeft : kThemeTrackHorizontal) | kThemeTrackShowThumb);
    InsetRect(&bar, 2, 2);
    const SInt16 across =
        scale.vertical ? SInt16(bar.right - bar.left) : SInt16(bar.bottom - bar.top);
    const SInt16 thickness = across < 18 ? 12 : 18;
    track.kind =
        across < 18 ? ThemeTrackKind(kThemeSmallSlider) : ThemeTrackKind(kThemeMediumSlider);
    if (scale.vertical)
      bar.right = SInt16(bar.left + thickness);
    else
      bar.bottom = SInt16(bar.top + thickness);
    // The thumb size has changed, so position and scale are computed a second time; otherwise the
    // marks drawn at the end would still follow the old thumb.
    scale.thumbWidth = scale.thumbHeight = thickness;
    scale.ComputeThumbPosition();
    scale.ComputeScale();
    track.trackInfo.slider.thumbDir = !marks              ? kThemeThumbPlain
                                      : scale.leadingSide ? kThemeThumbUpward
                                                          : kThemeThumbDownward;
    track.trackInfo.slider.pressState = 0;
  } else {
    if (!scale.vertical) {
      track.attributes = kThemeTrackHorizontal;
      if (marks) {
        // The marks take 8 pixels before the bar or 3, depending on their side, and what remains
        // picks the size. A height of 24 leaves 16 with leading marks, hence the medium 14-pixel
        // bar, but 21 with trailing ones, hence the large 20-pixel bar.
        bar.top = SInt16(bar.top + (scale.leadingSide ? 8 : 3));
      } else {
        bar = Rect{SInt16(bar.top + 1), SInt16(bar.left + 1), bar.bottom, SInt16(bar.right - 3)};
      }
      const bool large = bar.bottom - bar.top >= 20;
      bar.bottom = SInt16(bar.top + (large ? 20 : 14));
      track.kind =
          large ? ThemeTrackKind(kThemeLargeProgressBar) : ThemeTrackKind(kThemeMediumProgressBar);
    } else {
      // Without the horizontal attribute the theme draws an upright track.
      track.attributes = 0;
      if (marks) {
        bar.left = SInt16(bar.left + (scale.leadingSide ? 8 : 3));
      } else {
        bar = Rect{SInt16(bar.top + 1), SInt16(bar.left + 1), SInt16(bar.bottom - 3), bar.right};
      }
      const bool large = bar.right - bar.left >= 20;
      bar.right = SInt16(bar.left + (large ? 20 : 14));
      track.kind =
          large ? ThemeTrackKind(kThemeLargeProgressBar) : ThemeTrackKind(kThemeMediumProgressBar);
    }
    track.trackInfo.progress.phase = 0;
  }
  track.bounds = bar;
  // Availability is tested first, so a disabled element in an inactive window shows as disabled.
  track.enableState = !IsAvailable(object) ? ThemeTrackEnableState(kThemeTrackDisabled)
                      : IsActive(object)   ? ThemeTrackEnableState(kThemeTrackActive)
                                           : ThemeTrackEnableState(kThemeTrackInactive);
  // No marks are drawn next to a bar that failed.
  if (DrawThemeTrack(&track, nullptr, nullptr, 0) != noErr) return;
  PenKeeper keep;
  DrawScaleMarks(object, scale, -1, false, true);
}

void VI_Handler_MacTheme::DrawRuler(VIObj& object) { DrawTrack(object); }

// The longer side of the rectangle gives the direction, and a square counts as vertical. The
// arrows are drawn first because that call also returns the space left between them, which the
// track then fills; if it fails, there is no track either.
void VI_Handler_MacTheme::DrawScrollBar(VIObj& object) {
  VI_ThermoRulerInfo scale;
  scale.Init(object);
  scale.SetRect(object);
  const Rect r = object.rect;
  const bool horizontal = (r.bottom - r.top) < (r.right - r.left);
  ThemeTrackDrawInfo track = {};
  track.kind = kThemeMediumScrollBar;
  track.attributes =
      ThemeTrackAttributes(kThemeTrackShowThumb | (horizontal ? kThemeTrackHorizontal : 0));
  track.enableState = kThemeTrackActive;
  track.min = WholeOf(scale.minimum);
  track.max = WholeOf(scale.maximum);
  track.value = WholeOf(scale.currentValue);
  Rect trackBounds = r;
  if (DrawThemeScrollBarArrows(&r, kThemeTrackActive, 0, horizontal, &trackBounds) != noErr) return;
  track.bounds = trackBounds;
  DrawThemeTrack(&track, nullptr, nullptr, 0);
}

}  // namespace forms
