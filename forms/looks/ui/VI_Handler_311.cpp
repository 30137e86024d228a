// The black outline look's colours and plain shapes: the white form
// background, area frames, rectangles, rounded rectangles, ovals, lines
// and the 3D frame. Outlines are drawn in the current foreground (the
// object's colour) unless a step names an interface colour; the shade of a
// raised or sunken frame is the mean of the foreground and the background.
#include "forms/looks/ui/VI_Handler_311.h"

#include <algorithm>

#include "framework/system/InterfaceColors.h"
#include "platform/Script.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"

namespace forms {

void VI_Handler_311::Open() {}
void VI_Handler_311::Close() {}
// The qualified name runs VI_Handler's own version directly, so the call cannot come back to this
// override. The other one-line forwarders in this class work the same way.
bool VI_Handler_311::AcceptsFocus(const VIObj& object) { return VI_Handler::AcceptsFocus(object); }
// Leaves the object's size as it was.
void VI_Handler_311::CalcBestSize(VIObj&) {}

// The Script Manager reports -1 for a right-to-left system direction and 0 for left-to-right.
bool VI_Handler_311::RightToLeftLayout() { return GetSysDirection() == -1; }

// Kinds -4 and -6 share one colour. For an unlisted kind the result is false and *out is left
// unwritten, so test the result before using the colour.
bool VI_Handler_311::GetLookColor(SInt32 kind, RGBColor* out) {
  switch (kind) {
    case -1: *out = FrameColor(); return true;
    case -2: *out = WhiteColor(); return true;
    case -3: *out = ShadowColor(); return true;
    case -4:
    case -6: *out = LightColor(); return true;
    case -5: *out = MidGrayColor(); return true;
    default: return false;
  }
}

void VI_Handler_311::GetComboTextRect(const VIObj& object, Rect* out) {
  VI_Handler::GetComboTextRect(object, out);
}
bool VI_Handler_311::HasRollover(const VIObj& object) { return VI_Handler::HasRollover(object); }
bool VI_Handler_311::NeedsBackgroundSnapshot(const VIObj& object) {
  return VI_Handler::NeedsBackgroundSnapshot(object);
}
void VI_Handler_311::DrawSplitter(VIObj& object) { VI_Handler::DrawSplitter(object); }
void VI_Handler_311::DrawScrollBar(VIObj& object) { VI_Handler::DrawScrollBar(object); }
void VI_Handler_311::LayoutBevelButton(Rect* content, const VIObj& object,
                                       VI_BevelInfoBlock& bevel) {
  VI_Handler::LayoutBevelButton(content, object, bevel);
}
void VI_Handler_311::DrawPopupArrow(VIObj& object, const Rect& r, SInt16 state, bool available,
                                    SInt16 bevelKind) {
  VI_Handler::DrawPopupArrow(object, r, state, available, bevelKind);
}
void VI_Handler_311::DrawBevelFrame(VIObj& object, const Rect& r, SInt16 state, bool available,
                                    SInt16 bevelKind, SInt16 arrowKind) {
  VI_Handler::DrawBevelFrame(object, r, state, available, bevelKind, arrowKind);
}
bool VI_Handler_311::SetBevelTextColor(VIObj& object, const Rect& r, SInt16 state, bool available,
                                       SInt16 bevelKind, SInt16 arrowKind) {
  return VI_Handler::SetBevelTextColor(object, r, state, available, bevelKind, arrowKind);
}

void VI_Handler_311::DrawBackground(VIObj& object) {
  PenNormal();
  Fore(WhiteColor());
  const Rect r = object.rect;
  PaintRect(&r);
  // Leaves the text colour as the foreground, so what is drawn next does not come out white.
  Fore(TextColor());
}

void VI_Handler_311::DrawAreaFrame(VIObj& object) {
  // FrameRect draws inside its rectangle, so growing by one puts the outline just outside the
  // object. With left 20 and right 100, L is 19 and R is 101, and the outline covers columns 19
  // and 100.
  const SInt32 T = object.rect.top - 1, L = object.rect.left - 1;
  const SInt32 B = object.rect.bottom + 1, R = object.rect.right + 1;
  const Rect outer = {SInt16(T), SInt16(L), SInt16(B), SInt16(R)};
  PenNormal();
  // The switch takes the resolved style, while the tests inside the cases read the stored one, so
  // a style that was resolved to another value can take the else branch.
  switch (GetBorderStyle(object)) {
    case 1:
    case 2:
      if (object.borderStyle == 2) {
        Pattern gray;
        PenPat(GetQDGlobalsGray(&gray));
      }
      FrameRect(&outer);
      // Puts the solid pattern back after a possible gray one.
      PenNormal();
      break;
    case 3:
    case 4:
      FrameRect(&outer);
      // Set only after FrameRect, so the outline keeps the object's colour and just the shade gets
      // the mixed one.
      VI_ForeColorBetween();
      if (object.borderStyle == 4) {
        // Sunken: the shade outside the top and left.
        Stroke(L - 1, B + 1, L - 1, T - 1);
        StrokeTo(R - 1, T - 1);
      } else {
        // Raised, and style 6 resolved to 4: outside the bottom and right.
        Stroke(L + 1, B, R, B);
        StrokeTo(R, T + 1);
      }
      break;
    case 5: {
      // DrawRectangle works from object.rect, so the rectangle is grown for the call. It is read
      // again afterwards, because DrawRectangle may have changed it, and then shrunk by the same
      // one pixel.
      Rect r = object.rect;
      InsetRect(&r, -1, -1);
      object.SetRect(r);
      DrawRectangle(object);
      r = object.rect;
      InsetRect(&r, 1, 1);
      object.SetRect(r);
      break;
    }
    default: break;
  }
  if (object.type == 23 && (object.flags & kVIHasFocus)) {
    PenNormal();
    Fore(FrameColor());
    // Three pixels out clears the shade of styles 3 and 4: with left 20 the sunken shade is at
    // column 18 and the focus frame at 17.
    const Rect focus = {SInt16(object.rect.top - 3), SInt16(object.rect.left - 3),
                        SInt16(object.rect.bottom + 3), SInt16(object.rect.right + 3)};
    FrameRect(&focus);
  }
  (void)NormalizeThemeDrawingState();
}

// Besides drawing, this can shrink object.rect to the space left inside the frame, so code that
// runs later sees the smaller rectangle.
void VI_Handler_311::DrawRectangle(VIObj& object) {
  const SInt16 style = object.borderStyle;
  if (style == 5) {
    Rect r = object.rect;
    // An area gets the double frame around its rectangle, which stays as it is. Other objects get
    // it on their own edge and give up three pixels a side: line, gap, line.
    if (object.category == kLookArea) {
      InsetRect(&r, -3, -3);
    } else {
      Rect inner = object.rect;
      InsetRect(&inner, 3, 3);
      object.SetRect(inner);
    }
    PenNormal();
    FrameRect(&r);
    InsetRect(&r, 2, 2);
    FrameRect(&r);
    return;
  }
  if (style == 3 || style == 4) {
    PenNormal();
    Fore(FrameColor());
    Rect r = object.rect;
    if (style == 4) {
      // Gives up the last column and row to the shadow line, so frame and shadow both stay within
      // the original rectangle. A 20 by 10 object at 0,0 has its shadow at column 19 and row 9,
      // its frame over columns 0 to 18, and keeps columns 1 to 17 as content.
      r.right = SInt16(r.right - 1);
      r.bottom = SInt16(r.bottom - 1);
      Stroke(r.right, r.top + 1, r.right, r.bottom);
      StrokeTo(r.left + 1, r.bottom);
    } else {
      // The mirror case: the extra line runs along the top and left, and the frame moves in by one
      // on those sides.
      Stroke(r.right - 1, r.top, r.left, r.top);
      StrokeTo(r.left, r.bottom - 2);
      r.left = SInt16(r.left + 1);
      r.top = SInt16(r.top + 1);
    }
    FrameRect(&r);
    InsetRect(&r, 1, 1);
    object.SetRect(r);
    return;
  }
  object.notDrawn = 1;
}

void VI_Handler_311::DrawRoundRect(VIObj& object) {
  // Only style 5 is drawn here; any other is just flagged in notDrawn. Unlike DrawRectangle, this
  // leaves object.rect alone.
  if (object.borderStyle != 5) {
    object.notDrawn = 1;
    return;
  }
  PenNormal();
  Rect r = object.rect;
  FrameRoundRect(&r, 10, 10);
  InsetRect(&r, 2, 2);
  FrameRoundRect(&r, 10, 10);
}

void VI_Handler_311::DrawOval(VIObj& object) {
  switch (object.borderStyle) {
    case 5: {
      PenNormal();
      Rect r = object.rect;
      FrameOval(&r);
      InsetRect(&r, 2, 2);
      FrameOval(&r);
      break;
    }
    case 3:
    case 4: VI_Handler_2000::DrawOval(object); break;
    default: object.notDrawn = 1; break;
  }
}

void VI_Handler_311::DrawLine(VIObj& object) {
  Rect r = object.rect;
  // Swaps only the local copy, so the stroke starts at the lower left and T is then greater than
  // B.
  if (object.lineRising) std::swap(r.top, r.bottom);
  const SInt32 T = r.top, L = r.left, B = r.bottom, R = r.right;
  switch (object.borderStyle) {
    case 1:
    case 2: VI_Handler_2000::DrawLine(object); break;
    case 3:
    case 4:
      PenNormal();
      // Each comparison adds 0 or 1, so a horizontal line has its foreground stroke one pixel
      // below the shade and a vertical one has it one pixel to the right.
      Stroke(L + (L == R), T + (T == B), R + (R == L), B + (B == T));
      VI_ForeColorBetween();
      Stroke(L, T, R, B);
      break;
    case 5: {
      PenNormal();
      // One pixel short of the far end, toward the start: a rising line's
      // far end is its top, and stepping down from it would reach past its
      // rectangle.
      const bool vertical = L == R, horizontal = !vertical && T == B;
      // For a rising line with T 30 and B 10, dy is -1 and the stroke ends at 11, one pixel back
      // toward the start.
      const SInt32 dx = vertical ? 0 : 1, dy = horizontal ? 0 : (B < T ? -1 : 1);
      Stroke(L, T, R - dx, B - dy);
      // The second stroke lies beside the first, to the right of a vertical line and below any
      // other, making the line two pixels thick.
      if (vertical)
        Stroke(L + 1, T, R + 1 - dx, B - dy);
      else
        Stroke(L, T + 1, R - dx, B + 1 - dy);
      break;
    }
    default: break;
  }
}

void VI_Handler_311::Draw3DFrame(VIObj& object) {
  VI_Handler_2000::Draw3DFrame(object);
  // Resets the foreground after the inherited drawing, so later drawing starts from the text
  // colour.
  Fore(TextColor());
}

}  // namespace forms
