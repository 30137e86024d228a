// The grey 3D look's bevel buttons: where content and menu arrow go for
// each bevel kind, the menu triangle, and the frames. The flat kinds (3, 8,
// 9, 1969) show no edge at rest and a raised one under the mouse: the
// base's rollover redraws them in state 2 or 3 while the mouse is over them.
#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VI_Handler_2000.h"
#include "platform/draw/QuickDraw.h"

namespace forms {

// Places a bevel button's content and menu arrow and paints its edges by bevel kind.
// LayoutBevelButton hands back the content rectangle and stores the bounds and arrow rectangle in
// the info block, while the painting starts again from the object's rect, so the 11-pixel arrow
// strip of kinds 3 and 1969 must match in both. Those two kinds get their triangle from
// DrawBevelFrame; kinds 0, 8, 9 and 1970 are left to DrawPopupArrow.
void VI_Handler_2000::LayoutBevelButton(Rect* content, const VIObj& object,
                                        VI_BevelInfoBlock& bevel) {
  const Rect r = object.rect;
  Rect c = r;
  Rect arrow = {0, 0, 0, 0};
  Rect bounds = r;
  const SInt16 kind = bevel.bevelKind;
  if (bevel.arrowKind != VI_BevelInfoBlock::kNoArrow) {
    switch (kind) {
      // The base does the whole layout here; returning at once keeps the assignments at the end
      // from overwriting its results.
      case 7: VI_Handler::LayoutBevelButton(content, object, bevel); return;
      case 3:
      case 1969:
        // The strip on the right belongs to the arrow and the bounds stop before it. A button from
        // 0 to 60 has its arrow at 49 to 60, bounds of 0 to 49 and content from 2 to 47.
        arrow = Rect{r.top, SInt16(r.right - 11), r.bottom, r.right};
        bounds.right = SInt16(r.right - 11);
        c = bounds;
        InsetRect(&c, 2, 2);
        break;
      case 0:
      case 2:
      case 8:
      case 9: {
        InsetRect(&c, 2, 2);
        const SInt32 h = c.bottom - c.top;
        // The height is taken after the inset, so a button 24 high counts as 20 and gets an arrow
        // 5 wide and 3 high. If it is 60 wide, the arrow lies at 51 to 56 across and 17 to 20
        // down.
        const SInt32 s = h >= 48 ? 9 : h >= 32 ? 7 : h >= 20 ? 5 : 3;
        arrow = Rect{SInt16(c.bottom - 2 - (s / 2 + 1)), SInt16(c.right - 2 - s),
                     SInt16(c.bottom - 2), SInt16(c.right - 2)};
        break;
      }
      // Other kinds keep the full rect as content and an empty arrow rectangle.
      default: break;
    }
  } else {
    switch (kind) {
      case 0:
      case 1971:
      case 2000: break;
      case 4: InsetRect(&c, bevel.horizontalInset, bevel.verticalInset); break;
      case 2001:
      case 2002:
      case 2010:
      case 2011: InsetRect(&c, 3, 2); break;
      default: InsetRect(&c, 2, 2); break;
    }
  }
  bevel.bounds = bounds;
  bevel.arrowRect = arrow;
  *content = c;
}

namespace {

bool GreyShowsActive(const VIObj& object, bool available) {
  // forceActive stands in for an active drawing context, but not for availability.
  return available && (object.forceActive || object.drawingContext.active);
}

}  // namespace

void VI_Handler_2000::DrawPopupArrow(VIObj& object, const Rect& r, SInt16, bool available,
                                     SInt16 bevelKind) {
  const bool kindDraws = bevelKind == 0 || bevelKind == 8 || bevelKind == 9 ||
                         (bevelKind == 1970 && object.value == 0);
  // The layout leaves kind 1970's arrow rectangle empty: a triangle centred
  // in it would land at the port's origin, outside the button.
  if (!kindDraws || EmptyRect(&r)) return;
  UseFrameworkColor(GreyShowsActive(object, available) ? 10 : 21, false);
  // The arrow rectangle's width, 3 to 9 from the layout, is also the triangle's size.
  VI_DrawTriangle(r, bevelKind == 1970 ? SInt16(9) : SInt16(r.right - r.left), false);
}

bool VI_Handler_2000::SetBevelTextColor(VIObj&, const Rect&, SInt16, bool, SInt16, SInt16) {
  return false;
}

void VI_Handler_2000::DrawBevelFrame(VIObj& object, const Rect& frame, SInt16 state, bool available,
                                     SInt16 kind, SInt16 arrowKind) {
  (void)frame;
  const Rect r = object.rect;
  const SInt32 T = r.top, L = r.left, B = r.bottom, R = r.right;
  RGBColor savedFore, savedBack;
  // The port's colours are put back after the switch, so a case has to leave it with break; a
  // return would leak its colours to the next drawing.
  GetForeColor(&savedFore);
  GetBackColor(&savedBack);
  switch (kind) {
    case 2: {
      StandardBack(2);
      EraseRect(&r);
      const bool pressed = state == kVIStatePressed;
      BevelEdges(r, pressed ? FrameColor() : HighlightColor(),
                 pressed ? HighlightColor() : FrameColor());
      Fore(ShadowColor());
      if (pressed) {
        Stroke(L + 1, B - 2, L + 1, T + 1);
        StrokeTo(R - 2, T + 1);
      } else {
        Stroke(L + 1, B - 2, R - 2, B - 2);
        StrokeTo(R - 2, T + 1);
      }
      break;
    }
    case 3:
    case 8:
    case 9:
    case 1969: {
      // Overrides the state before the edges are chosen, so a forced button is drawn raised even
      // when it is pressed or has a value.
      if (object.forceActive) state = kVIStateSelected;
      if (kind == 8 || kind == 9) {
        if (object.value != 0) {
          Fore(WhiteColor());
          Pattern gray;
          // The grey pattern mixes white with the port's background colour, which marks a button
          // that is on.
          FillRect(&r, GetQDGlobalsGray(&gray));
        } else {
          StandardBack(2);
          EraseRect(&r);
        }
      }
      if (arrowKind == VI_BevelInfoBlock::kSeparateArrow && state == kVIStateArrowPressed) {
        // The button is split between columns R - 12 and R - 11: the left part stays raised while
        // the arrow part is sunken. With right at 60 the arrow part starts at column 49.
        Fore(HighlightColor());
        Stroke(L, T, R - 12, T);
        Stroke(L, T, L, B - 1);
        Fore(ShadowColor());
        Stroke(R - 11, B - 2, R - 11, T);
        StrokeTo(R - 1, T);
        Fore(HighlightColor());
        Stroke(R - 1, T, R - 1, B - 1);
        StrokeTo(R - 11, B - 1);
        Fore(ShadowColor());
        Stroke(L, B - 1, R - 12, B - 1);
        StrokeTo(R - 12, T);
      } else {
        // A button that is on stays sunken at rest but is raised in the outside and selected
        // states. One that is off and at rest gets neither edge.
        const bool sunken = state == kVIStatePressed || state == kVIStateArrowPressed ||
                            (state == kVIStateNormal && object.value != 0);
        const bool raised = state == kVIStateOutside || state == kVIStateSelected;
        if (sunken) BevelEdges(r, ShadowColor(), HighlightColor());
        if (raised) BevelEdges(r, HighlightColor(), ShadowColor());
      }
      if ((kind == 3 || kind == 1969) && arrowKind != VI_BevelInfoBlock::kNoArrow) {
        // The divider is left out at rest, and also for a pressed arrow, whose branch above has
        // already drawn both columns.
        if (state != kVIStateNormal && state != kVIStateArrowPressed &&
            arrowKind == VI_BevelInfoBlock::kSeparateArrow) {
          const bool pressed = state == kVIStatePressed;
          Fore(pressed ? HighlightColor() : ShadowColor());
          Stroke(R - 12, T, R - 12, B - 2);
          Fore(pressed ? ShadowColor() : HighlightColor());
          Stroke(R - 11, T, R - 11, B - 2);
        }
        UseFrameworkColor(GreyShowsActive(object, available) ? 10 : 21, false);
        VI_DrawTriangle(Rect{r.top, SInt16(R - 11), r.bottom, r.right}, 5, false);
      }
      break;
    }
    case 7: VI_Handler::DrawBevelFrame(object, frame, state, available, kind, arrowKind); break;
    case 1970:
      StandardBack(2);
      EraseRect(&r);
      BevelEdges(r, HighlightColor(), FrameColor());
      Fore(ShadowColor());
      Stroke(L + 1, B - 2, R - 2, B - 2);
      StrokeTo(R - 2, T + 1);
      break;
    case 1971:
      UseFrameworkColor(21, false);
      Stroke(L, T, L, B - 2);
      StrokeTo(R - 2, B - 2);
      StrokeTo(R - 2, T);
      StrokeTo(L, T);
      UseFrameworkColor(20, false);
      Stroke(L + 1, T + 1, L + 1, B - 3);
      Stroke(L, B - 1, R - 1, B - 1);
      StrokeTo(R - 1, T + 1);
      // Moves the pen without drawing from column R - 1 to R - 3, so the second colour does not
      // cross the first frame's line on R - 2.
      Move(-2, 0);
      StrokeTo(L + 1, T + 1);
      break;
    case 2000:
    case 2002:
    case 2011:
      UseFrameworkColor(27, true);
      EraseRect(&r);
      UseFrameworkColor(17, false);
      FrameRect(&r);
      break;
    case 2001:
    case 2010:
      UseFrameworkColor(17, true);
      EraseRect(&r);
      break;
    default: break;
  }
  // The range test relies on the numeric order of the state constants.
  if ((kind == 2001 || kind == 2010) && (object.type == 19 || object.type == 20) &&
      state >= kVIStatePressed && state <= kVIStateSelected) {
    // Centres a box 18 pixels square: for top 0 and bottom 30, g is 7 and the box covers rows 7 to
    // 24.
    const SInt32 g = T + (B - T) / 2 - 8;
    UseFrameworkColor(21, false);
    Stroke(R - 23, g + 17, R - 6, g + 17);
    StrokeTo(R - 6, g);
    UseFrameworkColor(0, false);
    StrokeTo(R - 23, g);
    StrokeTo(R - 23, g + 17);
  }
  RGBForeColor(&savedFore);
  RGBBackColor(&savedBack);
}

}  // namespace forms
