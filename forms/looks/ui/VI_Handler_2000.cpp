// The grey 3D look's colours and its plain shapes: the form background,
// area frames, rectangles, rounded rectangles, ovals, lines, splitters, the
// bevelled 3D frame and button grids. Every edge is one-pixel lines in the
// interface colours, so a shape is exactly the lines listed here.
#include "forms/looks/ui/VI_Handler_2000.h"

#include <algorithm>

#include "framework/core/VLookHandler.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/SystemColors.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/Theme.h"

namespace forms {

// Paints the look's backgrounds, frames, shapes, lines and grids as strokes in the interface
// colours, which are fetched anew for each use, so a changed colour shows at the next drawing.
// Drawings set a colour with Fore and then run Stroke and StrokeTo; StrokeTo goes on from the pen
// position left by the call before, and a later stroke wins at shared corner pixels, so the order
// of strokes is part of each shape. Some drawings also move the object's rect, and others set
// notDrawn for a border style they do not handle.
RGBColor VI_Handler_2000::FaceColor() { return InterfaceColors().face; }
RGBColor VI_Handler_2000::LightColor() { return InterfaceColors().light; }
RGBColor VI_Handler_2000::ShadowColor() { return InterfaceColors().shadow; }
RGBColor VI_Handler_2000::HighlightColor() { return InterfaceColors().highlight; }
RGBColor VI_Handler_2000::FrameColor() { return InterfaceColors().foreground; }
RGBColor VI_Handler_2000::MidGrayColor() { return InterfaceColors().midShadow; }
RGBColor VI_Handler_2000::WhiteColor() { return InterfaceColors().white; }
RGBColor VI_Handler_2000::TextColor() { return InterfaceColors().text; }

void VI_Handler_2000::Fore(const RGBColor& color) { RGBForeColor(&color); }
void VI_Handler_2000::Back(const RGBColor& color) { RGBBackColor(&color); }

void VI_Handler_2000::StandardFore(SInt32 index) {
  const PackedRGB packed = GetStandardColorPacked(index);
  // An index without a colour leaves the foreground set before, so the next stroke comes out in
  // the colour of the preceding Fore.
  if (packed != kNoPackedRGB) SetForeColorPacked(packed);
}

void VI_Handler_2000::StandardBack(SInt32 index) {
  const PackedRGB packed = GetStandardColorPacked(index);
  if (packed != kNoPackedRGB) SetBackColorPacked(packed);
}

void VI_Handler_2000::Stroke(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  // Coordinates are narrowed to 16 bits only here, after the caller's sums. The pen stays at the
  // second point, which StrokeTo relies on.
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}

void VI_Handler_2000::StrokeTo(SInt32 h, SInt32 v) { LineTo(SInt16(h), SInt16(v)); }

void VI_Handler_2000::BevelEdges(const Rect& r, const RGBColor& first, const RGBColor& second) {
  // A rectangle's right and bottom lie outside it, so the last pixels are at R - 1 and B - 1. With
  // left 0, top 0, right 20 and bottom 10 the edges fall on columns 0 and 19 and rows 0 and 9. The
  // top right and bottom left corners end up in `second`, which is drawn later.
  const SInt32 T = r.top, L = r.left, B = r.bottom, R = r.right;
  Fore(first);
  Stroke(L, T, R - 1, T);
  Stroke(L, T, L, B - 1);
  Fore(second);
  Stroke(L, B - 1, R - 1, B - 1);
  Stroke(R - 1, T, R - 1, B - 1);
}

void VI_Handler_2000::UseFrameworkColor(SInt32 index, bool background) {
  VI_UseFrameworkColor(GetFrameworkLookHandler(), index, background);
}

void VI_Handler_2000::Open() {}
void VI_Handler_2000::Close() {}
void VI_Handler_2000::CalcBestSize(VIObj&) {}
void VI_Handler_2000::DrawScrollBar(VIObj&) {}

void VI_Handler_2000::GetComboTextRect(const VIObj& object, Rect* out) {
  *out = object.rect;
  // A field from 0 to 100 gives text from 3 to 82: the inset makes it 2 to 98, then 1 is added on
  // the left and 16 taken off on the right.
  InsetRect(out, 2, 2);
  out->left = SInt16(out->left + 1);
  out->right = SInt16(out->right - 16);
}

void VI_Handler_2000::GetDrawingColors(const VIObj& object, RGBColor* fore, RGBColor* back) {
  *fore = RGBColor{0, 0, 0};
  *back = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  VI_Handler::GetDrawingColors(object, fore, back);
}

bool VI_Handler_2000::HasRollover(const VIObj& object) {
  return object.category == kLookBevelButton;
}

bool VI_Handler_2000::NeedsBackgroundSnapshot(const VIObj& object) {
  if (object.category == kLookScrollBar) return true;
  return VI_Handler::NeedsBackgroundSnapshot(object);
}

bool VI_Handler_2000::GetLookColor(SInt32 kind, RGBColor* out) {
  switch (kind) {
    case -1: *out = FrameColor(); return true;
    case -2: *out = FaceColor(); return true;
    case -3: *out = ShadowColor(); return true;
    case -4: *out = LightColor(); return true;
    case -5: *out = MidGrayColor(); return true;
    case -6: *out = HighlightColor(); return true;
    // For an unknown kind `out` stays as it came, so a caller must look at the result before using
    // it.
    default: return false;
  }
}

SInt16 VI_Handler_2000::GetBorderStyle(const VIObj& object) {
  return VI_SystemBorderStyle(object, 4);
}

void VI_Handler_2000::DrawBackground(VIObj& object) {
  PenNormal();
  Fore(FaceColor());
  const Rect r = object.rect;
  PaintRect(&r);
  // The face colour served only for the fill; the port is left with the text colour for whatever
  // is drawn next.
  Fore(TextColor());
}

void VI_Handler_2000::DrawAreaFrame(VIObj& object) {
  // The edges are those of the rect grown by one, so the frame lies around the content and not on
  // it. Left 10 and right 50 give L = 9 and R = 51, and FrameRect on `outer` paints columns 9 and
  // 50, just beyond the content's 10 to 49.
  const SInt32 T = object.rect.top - 1, L = object.rect.left - 1;
  const SInt32 B = object.rect.bottom + 1, R = object.rect.right + 1;
  PenNormal();
  const SInt16 style = GetBorderStyle(object);
  const bool plainField = object.type == -1 || object.type == 0;
  const bool sunkenField = plainField || object.type == 1 || object.type == 6 || object.type == 23;
  const Rect outer = {SInt16(T), SInt16(L), SInt16(B), SInt16(R)};
  switch (style) {
    case 1: FrameRect(&outer); break;
    case 2: {
      Pattern gray;
      PenPat(GetQDGlobalsGray(&gray));
      FrameRect(&outer);
      // Takes the grey pattern off the pen again, or the solid lines drawn later would come out
      // dotted.
      PenNormal();
      break;
    }
    case 3:
      if (plainField) {
        Fore(FrameColor());
        Stroke(R - 1, T, R - 1, B - 1);
        StrokeTo(L, B - 1);
        Fore(HighlightColor());
        Stroke(L - 1, B, L - 1, T - 1);
        StrokeTo(R - 1, T - 1);
        Fore(ShadowColor());
        Stroke(R, T - 1, R, B);
        StrokeTo(L - 1, B);
      } else {
        Fore(ShadowColor());
        Stroke(R, T - 1, R, B);
        StrokeTo(L - 1, B);
        Fore(HighlightColor());
        Stroke(R, T - 2, L - 2, T - 2);
        StrokeTo(L - 2, B);
      }
      break;
    case 4:
      if (sunkenField) {
        // Two closed rings make the sunken edge. For a rect from 10 to 50 across, the frame and
        // mid grey lines form the inner ring on columns 9 and 50, the shadow and highlight lines
        // the outer one on columns 8 and 51.
        Fore(FrameColor());
        Stroke(L, B - 2, L, T);
        StrokeTo(R - 2, T);
        Fore(ShadowColor());
        Stroke(L - 1, B, L - 1, T - 1);
        StrokeTo(R - 1, T - 1);
        Fore(HighlightColor());
        Stroke(R, T - 1, R, B);
        StrokeTo(L - 1, B);
        Fore(MidGrayColor());
        Stroke(L, B - 1, R - 1, B - 1);
        StrokeTo(R - 1, T);
      } else {
        Fore(ShadowColor());
        Stroke(L - 1, B + 1, L - 1, T - 1);
        StrokeTo(R, T - 1);
        Fore(HighlightColor());
        Stroke(L - 1, B + 1, R + 1, B + 1);
        StrokeTo(R + 1, T - 1);
      }
      break;
    case 5: {
      // DrawRectangle works from the object's rect and changes it, so the rect is grown by 1
      // beforehand and taken in by 1 afterwards. For an area with left 10, 9 goes in, the frame
      // starts at 6, DrawRectangle leaves 10 and the last inset makes it 11.
      Rect r = object.rect;
      InsetRect(&r, -1, -1);
      object.SetRect(r);
      // The double frame is the rectangle's; it leaves rect 1 inside.
      const SInt16 saved = object.borderStyle;
      // The style found by GetBorderStyle can differ from the object's own, and DrawRectangle
      // reads the object's, so 5 is put there for the call and the old value restored after it.
      object.borderStyle = 5;
      DrawRectangle(object);
      object.borderStyle = saved;
      r = object.rect;
      InsetRect(&r, 1, 1);
      object.SetRect(r);
      break;
    }
    default: break;
  }
  if (object.type == 23 && (object.flags & kVIHasFocus)) {
    PenNormal();
    // The focus ring lies 3 outside the rect, one pixel beyond the outer ring of style 4: with
    // left 10 that ring is on column 8 and the focus on column 7.
    Fore(FrameColor());
    const Rect focus = {SInt16(object.rect.top - 3), SInt16(object.rect.left - 3),
                        SInt16(object.rect.bottom + 3), SInt16(object.rect.right + 3)};
    FrameRect(&focus);
  }
  (void)NormalizeThemeDrawingState();
}

void VI_Handler_2000::DrawRectangle(VIObj& object) {
  const SInt16 style = object.borderStyle;
  if (style == 5) {
    Rect r = object.rect;
    // An area keeps its content, so the frame is drawn outward from it. Other objects have the
    // frame drawn within their rect and the rect moved in by 3 instead; the inset near the end of
    // this branch adds 1 more for both.
    if (object.category == kLookArea) {
      InsetRect(&r, -3, -3);
    } else {
      Rect inner = object.rect;
      InsetRect(&inner, 3, 3);
      object.SetRect(inner);
    }
    PenNormal();
    // The frame is four pixels wide. The 2-pixel pen on a rectangle inset by 1 fills the middle
    // two with the face colour, leaving the first and fourth for the highlight and shadow lines
    // that follow.
    InsetRect(&r, 1, 1);
    Fore(FaceColor());
    PenSize(2, 2);
    FrameRect(&r);
    InsetRect(&r, -1, -1);
    // The pen must be back at one pixel before the edge lines, or they would spread over the face
    // band.
    PenSize(1, 1);
    const SInt32 T = r.top, L = r.left, B = r.bottom, R = r.right;
    Fore(HighlightColor());
    Stroke(R - 2, T, L, T);
    StrokeTo(L, B - 2);
    Stroke(L + 3, B - 4, R - 4, B - 4);
    StrokeTo(R - 4, T + 3);
    Fore(ShadowColor());
    Stroke(R - 5, T + 3, L + 3, T + 3);
    StrokeTo(L + 3, B - 5);
    Stroke(L, B - 1, R - 1, B - 1);
    StrokeTo(R - 1, T);
    Rect after = object.rect;
    InsetRect(&after, 1, 1);
    object.SetRect(after);
    return;
  }
  if (style == 3 || style == 4) {
    PenNormal();
    // Style 4 swaps the two colours of style 3, which turns the raised edge into a sunken one.
    const RGBColor first = style == 4 ? ShadowColor() : HighlightColor();
    const RGBColor second = style == 4 ? HighlightColor() : ShadowColor();
    const SInt32 T = object.rect.top, L = object.rect.left;
    const SInt32 B = object.rect.bottom, R = object.rect.right;
    Fore(first);
    Stroke(L, B - 1, L, T);
    StrokeTo(R - 1, T);
    Fore(second);
    StrokeTo(R - 1, B - 1);
    StrokeTo(L, B - 1);
    Rect r = object.rect;
    InsetRect(&r, 1, 1);
    // The foreground is still `second`, so this inner ring has one colour on its four sides.
    FrameRect(&r);
    object.SetRect(r);
    return;
  }
  // Reached for styles other than 3, 4 and 5: nothing has been drawn and the rect is unchanged.
  object.notDrawn = 1;
}

void VI_Handler_2000::DrawRoundRect(VIObj& object) {
  if (object.borderStyle != 5) {
    object.notDrawn = 1;
    return;
  }
  PenNormal();
  Rect r = object.rect;
  Fore(HighlightColor());
  FrameRoundRect(&r, 10, 10);
  // The insets follow the pen widths, so the rings touch without covering each other on the
  // straight sides: highlight at 0, face at 1 and 2, shadow at 3.
  InsetRect(&r, 1, 1);
  Fore(FaceColor());
  PenSize(2, 2);
  FrameRoundRect(&r, 10, 10);
  InsetRect(&r, 2, 2);
  PenSize(1, 1);
  Fore(ShadowColor());
  FrameRoundRect(&r, 10, 10);
}

void VI_Handler_2000::DrawOval(VIObj& object) {
  Rect r = object.rect;
  const SInt16 style = object.borderStyle;
  if (style == 5) {
    PenNormal();
    InsetRect(&r, 1, 1);
    Fore(HighlightColor());
    PenSize(2, 2);
    FrameOval(&r);
    // Two 2-pixel ovals, inset by 1 and by 0, overlap into a highlight band three pixels wide. The
    // next inset of 3 puts the shadow oval directly inside it.
    InsetRect(&r, -1, -1);
    FrameOval(&r);
    InsetRect(&r, 3, 3);
    PenSize(1, 1);
    Fore(ShadowColor());
    FrameOval(&r);
    return;
  }
  if (style != 3 && style != 4) {
    object.notDrawn = 1;
    return;
  }
  PenNormal();
  Pattern white, black;
  // With the look's colours the two halves differ by foreground. With a colour of its own the
  // object keeps the port's colours, and the halves differ by pattern: black paints the
  // foreground, white the background.
  const bool lookColours = object.foreColour == -1;
  if (lookColours)
    Fore(style == 4 ? ShadowColor() : HighlightColor());
  else if (style == 3)
    PenPat(GetQDGlobalsWhite(&white));
  // QuickDraw counts angles clockwise from the top, so 180 degrees from -135 cover the upper left
  // half, and the arc from 45 below covers the lower right.
  FrameArc(&r, -135, 180);
  if (lookColours)
    Fore(style == 4 ? HighlightColor() : ShadowColor());
  else
    PenPat(style == 3 ? GetQDGlobalsBlack(&black) : GetQDGlobalsWhite(&white));
  FrameArc(&r, 45, 180);
  // Clears the white or black pattern, which would otherwise stay on the port's pen.
  PenNormal();
}

void VI_Handler_2000::DrawLine(VIObj& object) {
  Rect r = object.rect;
  // Left stays the start, so after the swap the line runs from the bottom left to the top right.
  if (object.lineRising) std::swap(r.top, r.bottom);
  const SInt32 T = r.top, L = r.left, B = r.bottom, R = r.right;
  const bool defaults = object.foreColour == -1 || object.backColour == -2 ||
                        (object.foreColour == 0 && object.backColour == 0xFFFFFF);
  switch (object.borderStyle) {
    case 2:
    case 1: {
      if (object.borderStyle == 2) {
        Pattern gray;
        PenPat(GetQDGlobalsGray(&gray));
      }
      // The port's pen draws the line from end to end, as a form line.
      Stroke(L, T, R, B);
      // This branch does without PenNormal, so the pen size set by the caller holds; only the
      // pattern needs putting back.
      if (object.borderStyle == 2) {
        Pattern black;
        PenPat(GetQDGlobalsBlack(&black));
      }
      break;
    }
    case 3:
    case 4: {
      PenNormal();
      const bool raised = object.borderStyle == 3;
      if (defaults) Fore(raised ? ShadowColor() : HighlightColor());
      // The comparisons add 1 across for an upright line and 1 down for a level one. An upright
      // line at 10 gets its first stroke on column 11 and its second on column 10, side by side as
      // an etched pair.
      Stroke(L + (L == R), T + (T == B), R + (R == L), B + (B == T));
      if (defaults)
        Fore(raised ? HighlightColor() : ShadowColor());
      else
        VI_ForeColorBetween();
      Stroke(L, T, R, B);
      break;
    }
    case 5:
      PenNormal();
      // A level or upright line becomes three pixels thick, growing right or down from its rect:
      // an upright line at 10 fills columns 10, 11 and 12.
      if (L == R) {
        Fore(LightColor());
        Stroke(L + 1, T, L, T);
        Stroke(L, T, L, B - 1);
        StandardFore(2);
        Stroke(L + 1, T + 1, L + 1, B - 1);
        StandardFore(1);
        Stroke(L + 1, B, L + 2, B);
        Stroke(L + 2, T + 1, L + 2, B);
      } else if (T == B) {
        Fore(LightColor());
        Stroke(L, T + 1, L, T);
        Stroke(L, T, R - 1, T);
        StandardFore(2);
        Stroke(L + 1, T + 1, R - 1, T + 1);
        StandardFore(1);
        Stroke(L + 1, T + 2, R, T + 2);
        Stroke(R, T + 1, R, T + 1);
      } else {
        StandardFore(1);
        Stroke(L + 2, T + 1, R, B);
        Fore(LightColor());
        Stroke(L + 4, T, R + 4, B);
      }
      break;
    default: break;
  }
}

void VI_Handler_2000::DrawSplitter(VIObj& object) {
  if (object.borderStyle == 0) return;
  VI_SplitterLineRect(object);
  // DrawLine would swap top and bottom for a rising line, so the flag is cleared first; it stays
  // cleared on the object.
  object.lineRising = 0;
  DrawLine(object);
}

void VI_Handler_2000::Draw3DFrame(VIObj& object) {
  ResetPenAndColors();
  // Copied before the helper below gets the object, so the frame is drawn where the object stood
  // on entry even if its rect moves.
  const Rect r = object.rect;
  const bool pressed = object.value != 0;
  VI_ShiftPressedFrameInside(object);
  BevelEdges(r, pressed ? FrameColor() : HighlightColor(),
             pressed ? HighlightColor() : FrameColor());
  const SInt32 T = r.top, L = r.left, B = r.bottom, R = r.right;
  Fore(ShadowColor());
  // The shadow line runs just inside the dark edge, which is top and left when pressed, bottom and
  // right otherwise.
  if (pressed) {
    Stroke(L + 1, B - 2, L + 1, T + 1);
    StrokeTo(R - 2, T + 1);
  } else {
    Stroke(L + 1, B - 2, R - 2, B - 2);
    StrokeTo(R - 2, T + 1);
  }
}

namespace {

// A grid's count from its title, kept to what a rectangle can show.
SInt32 GreyGridCount(double n) {
  // Written as a negated test so that a NaN count also gives 0, like zero and negative ones.
  if (!(n >= 1)) return 0;
  // The cap comes before the conversion, since a double too large for the integer has no defined
  // result. Fractions are cut off: 2.9 gives 2.
  return n > 4096 ? 4096 : SInt32(n);
}

}  // namespace

void VI_Handler_2000::DrawButtonGrid(VIObj& object) {
  ResetPenAndColors();
  double columns = 0, rows = 0;
  object.GetGridSize(&columns, &rows);
  const SInt32 c = GreyGridCount(columns), d = GreyGridCount(rows);
  const SInt32 T = object.rect.top, L = object.rect.left;
  const SInt32 B = object.rect.bottom, R = object.rect.right;
  // The dark edges end each cell: shadow two pixels, frame one pixel before
  // the next cell starts.
  const auto endLines = [&](SInt32 inset, SInt32 rowEnd) {
    SInt32 x = L;
    for (SInt32 n = c; n >= 1; --n) {
      // Dividing what is left by the cells left spreads the remainder and ends exactly at R. For
      // 100 pixels and 3 columns x becomes 33, 66 and 100, so shadows fall on 31, 64 and 98 and
      // frame lines on 32, 65 and 99.
      x += (R - x) / n;
      Stroke(x - inset, T, x - inset, B - 1);
    }
    SInt32 y = T;
    for (SInt32 n = d; n >= 1; --n) {
      y += (B - y) / n;
      Stroke(L, y - inset, rowEnd, y - inset);
    }
  };
  Fore(ShadowColor());
  endLines(2, R - 2);
  Fore(FrameColor());
  endLines(1, R - 1);
  Fore(HighlightColor());
  SInt32 x = L;
  // Must split the width just as endLines does, so that each highlight directly follows the frame
  // line of the cell before: 0, 33 and 66 in the same example.
  for (SInt32 n = c; n >= 1; --n) {
    Stroke(x, T, x, B - 1);
    x += (R - x) / n;
  }
  SInt32 y = T;
  for (SInt32 n = d; n >= 1; --n) {
    Stroke(L, y, R - 1, y);
    y += (B - y) / n;
  }
  Rect C;
  // The range is tested before the value is narrowed to 16 bits, and C is read only once
  // GetGridCellRect has accepted the cell. A value of 0 means no cell is shown pressed.
  if (c > 0 && d > 0 && object.value >= 1 && object.value <= 0x7FFF &&
      GetGridCellRect(object.rect, SInt16(object.value), SInt16(c), SInt16(d), &C)) {
    Rect inner = C;
    InsetRect(&inner, 1, 1);
    // Moves the cell's picture one pixel right and down. This pushes the old shadow lines out of
    // `inner` and frees its first column and row, which the shadow strokes below then cover, so it
    // has to come before them.
    ScrollRect(&inner, 1, 1, nullptr);
    Fore(ShadowColor());
    Stroke(C.left + 1, C.bottom - 2, C.left + 1, C.top + 1);
    StrokeTo(C.right - 2, C.top + 1);
    Fore(FrameColor());
    Stroke(C.left, C.bottom - 1, C.left, C.top);
    StrokeTo(C.right - 1, C.top);
    Fore(HighlightColor());
    StrokeTo(C.right - 1, C.bottom - 1);
    StrokeTo(C.left, C.bottom - 1);
  }
  (void)NormalizeThemeDrawingState();
}

}  // namespace forms
