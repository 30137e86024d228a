/*
 * Draws form elements with QuickDraw calls into the current port, taking place, state and value
 * from a VIObj. Where borders matter, GetBorderStyle picks the drawing. Results go back through
 * the same VIObj: rect is narrowed to the space left for the contents, and notDrawn is set where a
 * shape has no drawing for the style. Bars and the dial first fill a VI_ThermoRulerInfo, then
 * split their shape at the value. Pen, colours, text mode and clip belong to the port and carry
 * over from one call to the next, so the order of calls matters; some methods restore them, others
 * leave them changed.
 */
#include "forms/looks/ui/VI_Handler_MacOS.h"

#include <algorithm>
#include <cmath>

#include "forms/looks/ui/DrawLinePrimitive.h"
#include "forms/looks/ui/VI_ThermoRulerInfo.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/ColorIconDrawing.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/SystemColors.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/Theme.h"

namespace forms {

namespace {

// The pen covers the pixel right of and below its point, end point included, so callers pass right
// - 1 and bottom - 1 to stay inside a rectangle. The pen stays at (h2, v2), and many callers go on
// from there with a bare LineTo.
void MacLine(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}

void MacFore(const RGBColor& color) { RGBForeColor(&color); }

void MacStandardFore(SInt32 index) { SetForeColorPacked(GetStandardColorPacked(index)); }

Pattern MacGrayPattern() {
  Pattern p;
  GetQDGlobalsGray(&p);
  return p;
}
Pattern MacBlackPattern() {
  Pattern p;
  GetQDGlobalsBlack(&p);
  return p;
}
Pattern MacWhitePattern() {
  Pattern p;
  GetQDGlobalsWhite(&p);
  return p;
}

// A text of the description for drawing: a group box's title handle when it
// has one, else its title string.
struct MacTitleText {
  const UInt8* bytes = nullptr;
  SInt16 length = 0;
};

// A non-null items handle wins even when its block is empty: the length is then 0 and the title is
// not consulted. The title is a Pascal string, its length in byte 0 and its text from byte 1. The
// bytes are borrowed, not copied.
MacTitleText MacGroupBoxTitleOf(const VIObj& object) {
  MacTitleText text;
  if (object.items != nullptr) {
    const Handle h = static_cast<Handle>(object.items);
    if (*h != nullptr) {
      text.bytes = reinterpret_cast<const UInt8*>(*h);
      // The length is held in 16 bits, so a longer block is cut to 32767 bytes.
      text.length = SInt16(std::clamp<Size>(GetHandleSize(h), 0, 32767));
    }
  } else if (object.title != nullptr) {
    text.bytes = object.title + 1;
    text.length = object.title[0];
  }
  return text;
}

bool MacIsAvailable(const VIObj& object) { return (object.flags & kVIAvailable) != 0; }

}  // namespace

// Without the framework's handler the look keeps its lines visible in the
// values that handler gives.
void VI_Handler_MacOS::FrameworkForeColor(SInt32 index) {
  RGBColor color = {0, 0, 0};
  VLookHandler* look = GetFrameworkLookHandler();
  // A missing handler and a handler that answers kNoPackedRGB end in the same fallback greys
  // below.
  const PackedRGB packed = look != nullptr ? look->GetColor(index) : kNoPackedRGB;
  if (packed != kNoPackedRGB) {
    PackedRGBToRGBColor(packed, &color);
  } else {
    const UInt16 grey = index == 20 ? 0xE0E0 : (index == 21 || index == 22) ? 0x7F7F : 0;
    color = RGBColor{grey, grey, grey};
  }
  RGBForeColor(&color);
}

void VI_Handler_MacOS::Open() {}
void VI_Handler_MacOS::Close() {}
bool VI_Handler_MacOS::AcceptsFocus(const VIObj& object) {
  return VI_Handler::AcceptsFocus(object);
}
void VI_Handler_MacOS::CalcBestSize(VIObj&) {}

bool VI_Handler_MacOS::GetLookColor(SInt32 kind, RGBColor* out) {
  const InterfaceColorSet& colors = InterfaceColors();
  switch (kind) {
    case -1: *out = colors.text; return true;
    case -2:
    case -4:
    case -6: *out = colors.white; return true;
    // The sum of two 16-bit components can need 17 bits, so it is formed in 32 bits and only the
    // half is cast back: 0x0000 and 0xFFFF give 0x7FFF.
    case -3:
      *out = RGBColor{UInt16((UInt32(colors.text.red) + colors.white.red) / 2),
                      UInt16((UInt32(colors.text.green) + colors.white.green) / 2),
                      UInt16((UInt32(colors.text.blue) + colors.white.blue) / 2)};
      return true;
    case -5: *out = colors.midShadow; return true;
    // The output colour is left untouched here, so callers must test the result before using it.
    default: return false;
  }
}

// The drawing methods switch on this virtual answer instead of the stored borderStyle, so an
// override in a derived look changes their choice of drawing too.
SInt16 VI_Handler_MacOS::GetBorderStyle(const VIObj& object) {
  return VI_SystemBorderStyle(object, 1);
}

void VI_Handler_MacOS::DrawBackground(VIObj& object) {
  const Rect r = object.rect;
  // PaintRect paints with the pen's pattern and mode, so a pattern left by an earlier drawing
  // would show in the fill without this reset.
  PenNormal();
  MacFore(InterfaceColors().white);
  PaintRect(&r);
  MacFore(InterfaceColors().text);
}

void VI_Handler_MacOS::DrawPushButton(VIObj& object) {
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  const Rect r = object.rect;
  if (object.flags & kVIDefaultButton) {
    Rect ring = r;
    // The ring leaves a one-pixel gap to the button: with left at 100 the ring starts at 96, its
    // 3-pixel pen covers 96 to 98, and 99 stays blank.
    InsetRect(&ring, -4, -4);
    PenSize(3, 3);
    if (!MacIsAvailable(object)) {
      const Pattern gray = MacGrayPattern();
      PenPat(&gray);
    }
    FrameRoundRect(&ring, 14, 14);
  }
  PenNormal();
  EraseRoundRect(&r, 10, 10);
  // Only the pressed, normal and outside states draw a body here; in any other state the title
  // appears on the erased shape without an outline.
  if (object.state == kVIStatePressed) {
    const Pattern black = MacBlackPattern();
    FillRoundRect(&r, 10, 10, &black);
    // A white title: the boolean text modes work on ink, so white glyphs
    // over the fill are black ink cleared (srcOr in white would add none).
    ForeColor(blackColor);
    TextMode(srcBic);
  } else if (object.state == kVIStateNormal || object.state == kVIStateOutside) {
    FrameRoundRect(&r, 10, 10);
  }
  if (object.state != kVIStatePressed) TextMode(srcOr);
  if (object.title != nullptr)
    DrawObjectText(object, object.title + 1, object.title[0], r, 11, 0, true);
  SetPenState(&saved);
}

void VI_Handler_MacOS::DrawRadioCheck(VIObj& object) { DrawRadioCheckBox(object, true); }

void VI_Handler_MacOS::DrawRadioCheckBox(VIObj& object, bool erase) {
  const Rect r = object.rect;
  const SInt32 height = SInt32(r.bottom) - r.top;
  FontInfo info;
  GetFontInfo(&info);
  const SInt32 textHeight = info.ascent + info.descent + info.leading;
  const SInt32 width = object.title != nullptr ? StringWidth(object.title) : 0;
  PenNormal();
  if (erase) EraseRect(&r);
  // The text line is centred in the height, with the leading above the ascent. For height 20,
  // ascent 12, descent 3 and leading 1, d is 2 and the baseline lies 15 pixels below the top.
  const SInt32 d = (height - textHeight) / 2;
  const SInt32 baseline = r.top + d + info.ascent + info.leading;
  const bool rightToLeft = GetSysDirection() == -1;
  const SInt32 x = rightToLeft ? SInt32(r.right) - 20 - width : SInt32(r.left) + 20;
  const Rect textBox = {SInt16(r.top + d), SInt16(x), SInt16(r.top + d + textHeight),
                        SInt16(x + width)};
  Rect meet;
  // The title counts as showing when any part of its box meets the rectangle. A null or empty
  // title has zero width, so it meets nothing and later gets no focus frame either.
  const bool titleShows = SectRect(&textBox, &r, &meet);
  TextMode(srcOr);
  if (titleShows && object.title != nullptr) {
    MoveTo(SInt16(x), SInt16(baseline));
    DrawString(object.title);
  }
  const Pattern gray = MacGrayPattern();
  const Pattern black = MacBlackPattern();
  if (!MacIsAvailable(object)) {
    // Dims the title alone: the box is drawn after it.
    PenMode(patBic);
    // With patBic the set pixels of the pattern turn to the background colour, so the grey pattern
    // knocks out every other pixel of the text already drawn. Mode and pattern are put back before
    // the box is drawn.
    PenPat(&gray);
    PaintRect(&r);
    PenMode(patCopy);
    PenPat(&black);
  }
  const SInt16 boxTop = SInt16(r.top + height / 2 - 6);
  // Both directions keep 4 pixels between the edge and the box and 4 between the box and the
  // title: left + 4 to left + 16 with the title from left + 20, or the mirror image from the
  // right.
  const SInt16 boxLeft = rightToLeft ? SInt16(r.right - 16) : SInt16(r.left + 4);
  const Rect box = {boxTop, boxLeft, SInt16(boxTop + 12), SInt16(boxLeft + 12)};
  const bool check = object.category != kLookRadioButton;
  // Value 2 means the mixed state only for a check box with the three-state flag. Without the flag
  // it is drawn as checked, like any other nonzero value.
  if (check && (object.flags & kVIThreeState) && object.value == 2) {
    FillRect(&box, &gray);
  } else if (object.value != 0) {
    if (check) {
      MacLine(box.left, box.top, box.right - 1, box.bottom - 1);
      MacLine(box.left, box.bottom - 1, box.right - 1, box.top);
    } else {
      Rect dot = box;
      InsetRect(&dot, 3, 3);
      FillOval(&dot, &black);
    }
  }
  if (check)
    FrameRect(&box);
  else
    FrameOval(&box);
  if ((object.flags & kVIHasFocus) && titleShows) {
    (void)NormalizeThemeDrawingState();
    PenNormal();
    PenPat(&gray);
    Rect focus = textBox;
    InsetRect(&focus, -1, -1);
    FrameRect(&focus);
    PenPat(&black);
  }
}

void VI_Handler_MacOS::DrawAreaFrame(VIObj& object) {
  PenNormal();
  Rect f = object.rect;
  InsetRect(&f, -1, -1);
  switch (GetBorderStyle(object)) {
    case 5: {
      Rect outer = object.rect;
      // For the kLookArea category DrawRectangle leaves the rectangle alone, so growing by 1 and
      // shrinking by 1 cancel out: left 10 becomes 9, the frames land at 6 and 8, and left is 10
      // again. For other categories the shrink is applied to the contents rectangle that
      // DrawRectangle stored.
      InsetRect(&outer, -1, -1);
      object.SetRect(outer);
      DrawRectangle(object);
      Rect inner = object.rect;
      InsetRect(&inner, 1, 1);
      object.SetRect(inner);
      break;
    }
    case 3:
    case 4: {
      // The second tone runs one pixel outside the frame just drawn, along the left and top for
      // style 4 and along the bottom and right for style 3. The plain f.right and f.bottom are
      // already outside, since a Rect excludes its right and bottom edges.
      const bool raised = GetBorderStyle(object) == 4;
      FrameRect(&f);
      VI_ForeColorBetween();
      if (raised) {
        MoveTo(SInt16(f.left - 1), SInt16(f.bottom + 1));
        LineTo(SInt16(f.left - 1), SInt16(f.top - 1));
        LineTo(SInt16(f.right - 1), SInt16(f.top - 1));
      } else {
        MoveTo(SInt16(f.left + 1), f.bottom);
        LineTo(f.right, f.bottom);
        LineTo(f.right, SInt16(f.top + 1));
      }
      break;
    }
    case 1:
    case 2:
      if (object.borderStyle == 2) {
        const Pattern gray = MacGrayPattern();
        PenPat(&gray);
      }
      FrameRect(&f);
      break;
    default: break;
  }
  if (object.type == 23 && (object.flags & kVIHasFocus)) {
    const Pattern black = MacBlackPattern();
    // The border drawn above may have left the grey pattern or the in-between colour set, so mode,
    // size, pattern and colour are all chosen anew for the focus frame.
    PenMode(patCopy);
    PenSize(1, 1);
    PenPat(&black);
    MacFore(InterfaceColors().foreground);
    Rect focus = object.rect;
    InsetRect(&focus, -3, -3);
    FrameRect(&focus);
  }
  (void)NormalizeThemeDrawingState();
}

void VI_Handler_MacOS::DrawRectangle(VIObj& object) {
  const Rect r = object.rect;
  switch (GetBorderStyle(object)) {
    case 5: {
      PenNormal();
      Rect outer = r, inner = r;
      // An area gets both frames outside its rectangle, which stays as it is. Other elements get
      // them inside and give up 3 pixels on each side, so callers must read object.rect again
      // afterwards.
      if (object.category == kLookArea) {
        InsetRect(&outer, -3, -3);
        InsetRect(&inner, -1, -1);
        FrameRect(&outer);
        FrameRect(&inner);
      } else {
        InsetRect(&inner, 2, 2);
        FrameRect(&outer);
        FrameRect(&inner);
        Rect contents = r;
        InsetRect(&contents, 3, 3);
        object.SetRect(contents);
      }
      break;
    }
    case 3:
    case 4: {
      PenNormal();
      MacFore(InterfaceColors().foreground);
      Rect frame = r;
      // One edge pair is doubled and the frame makes room for it: right and bottom for style 4,
      // top and left for style 3. With a rectangle from 0 to 100 across, style 4 leaves contents
      // from 1 to 98 and style 3 from 2 to 99, both 97 wide.
      if (GetBorderStyle(object) == 4) {
        MacLine(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
        LineTo(SInt16(r.left + 1), SInt16(r.bottom - 1));
        frame.right = SInt16(frame.right - 1);
        frame.bottom = SInt16(frame.bottom - 1);
      } else {
        MacLine(r.right - 1, r.top, r.left, r.top);
        LineTo(r.left, SInt16(r.bottom - 2));
        frame.left = SInt16(frame.left + 1);
        frame.top = SInt16(frame.top + 1);
      }
      FrameRect(&frame);
      InsetRect(&frame, 1, 1);
      object.SetRect(frame);
      break;
    }
    default: object.notDrawn = 1; break;
  }
}

void VI_Handler_MacOS::DrawRoundRect(VIObj& object) {
  if (GetBorderStyle(object) != 5) {
    object.notDrawn = 1;
    return;
  }
  PenNormal();
  // This is a working copy: unlike DrawRectangle, the method leaves object.rect unchanged.
  Rect r = object.rect;
  FrameRoundRect(&r, 10, 10);
  InsetRect(&r, 2, 2);
  FrameRoundRect(&r, 10, 10);
}

void VI_Handler_MacOS::DrawOval(VIObj& object) {
  Rect r = object.rect;
  const SInt16 style = GetBorderStyle(object);
  switch (style) {
    case 5:
      PenNormal();
      FrameOval(&r);
      InsetRect(&r, 2, 2);
      FrameOval(&r);
      break;
    case 3:
    case 4:
      PenNormal();
      // QuickDraw angles start at twelve o'clock and grow clockwise, so -135 over 180 degrees is
      // the upper left half and 45 over 180 the lower right half. An element with its own colour
      // keeps it: there the halves differ by pattern, the white one painting the background
      // colour.
      if (object.foreColour == -1) {
        const InterfaceColorSet& colors = InterfaceColors();
        MacFore(style == 4 ? colors.shadow : colors.highlight);
        FrameArc(&r, -135, 180);
        MacFore(style == 4 ? colors.highlight : colors.shadow);
        FrameArc(&r, 45, 180);
      } else {
        const Pattern white = MacWhitePattern();
        const Pattern black = MacBlackPattern();
        if (style == 3) PenPat(&white);
        FrameArc(&r, -135, 180);
        PenPat(style == 3 ? &black : &white);
        FrameArc(&r, 45, 180);
      }
      break;
    default: object.notDrawn = 1; break;
  }
}

void VI_Handler_MacOS::DrawLine(VIObj& object) {
  // The line's bounding box; a rising line runs from its bottom left.
  const Rect box = object.rect;
  Rect r = box;
  // After the swap top is the larger coordinate, so r holds start and end points, not a valid
  // rectangle.
  if (object.lineRising) std::swap(r.top, r.bottom);
  const bool vertical = r.left == r.right;
  const bool horizontal = r.top == r.bottom;
  switch (GetBorderStyle(object)) {
    case 1:
    case 2: {
      if (GetBorderStyle(object) == 2) {
        const Pattern gray = MacGrayPattern();
        PenPat(&gray);
      }
      PenState pen;
      GetPenState(&pen);
      // The pen is not reset for these styles: its current size, set before the call, is the
      // thickness of the line.
      const SInt16 w = pen.pnSize.h, h = pen.pnSize.v;
      // The primitive takes the unswapped box and the rising flag: it turns
      // a rising line itself.
      Rect line = box;
      // A horizontal line's box has no height and a vertical line's no width, so the missing
      // extent is taken from the pen: a pen 3 high makes the box 3 high.
      if (horizontal)
        line.bottom = SInt16(line.bottom + h);
      else if (vertical)
        line.right = SInt16(line.right + w);
      DrawLinePrimitive(line, w, h, object.lineRising ? kLineFromBottom : 0);
      break;
    }
    case 3:
    case 4:
      PenNormal();
      if (vertical)
        MacLine(r.left + 1, r.top, r.right + 1, r.bottom);
      else if (horizontal)
        MacLine(r.left, r.top + 1, r.right, r.bottom + 1);
      else
        MacLine(r.left, r.top, r.right, r.bottom);
      // The first line, in the current foreground, lies one pixel right of a vertical line or
      // below a horizontal one; this second tone goes on the line's own position.
      VI_ForeColorBetween();
      MacLine(r.left, r.top, r.right, r.bottom);
      break;
    case 5: {
      PenNormal();
      const auto draw = [&](const Rect& b) {
        if (vertical)
          MacLine(b.left, b.top, b.right, b.bottom - 1);
        else if (horizontal)
          MacLine(b.left, b.top, b.right - 1, b.bottom);
        else
          MacLine(b.left, b.top, b.right - 1, b.bottom - 1);
      };
      draw(r);
      Rect second = r;
      if (vertical)
        OffsetRect(&second, 1, 0);
      else
        OffsetRect(&second, 0, 1);
      draw(second);
      break;
    }
    default: break;
  }
}

VI_Handler_MacOS::GroupBoxGap VI_Handler_MacOS::DrawGroupBoxTitle(VIObj& object) {
  const Rect r = object.rect;
  FontInfo info;
  GetFontInfo(&info);
  // g1 and g2 start as the limits for the title, 7 pixels in from each side, and end as the limits
  // of the gap.
  SInt32 g1 = r.left + 7, g2 = r.right - 7;
  SInt32 width = 0;
  const MacTitleText text = MacGroupBoxTitleOf(object);
  if (text.length > 0) {
    width = TextWidth(text.bytes, 0, text.length);
    SInt32 start = g1;
    RgnHandle saved = NewRgn();
    if (saved != nullptr) GetClip(saved);
    // A title too wide starts at the left limit and is cut at the right one, and the gap then
    // spans the full inner width. Intersecting with the saved clip keeps the text inside what the
    // caller allowed.
    if (width > g2 - g1) {
      RgnHandle clip = NewRgn();
      if (clip != nullptr && saved != nullptr) {
        const Rect inner = {r.top, SInt16(g1), r.bottom, SInt16(g2)};
        RectRgn(clip, &inner);
        SectRgn(clip, saved, clip);
        SetClip(clip);
      }
      // SetClip copies the region, so this one can be disposed of at once.
      if (clip != nullptr) DisposeRgn(clip);
    } else {
      // With limits 7 and 107 and a title 40 wide, 9 starts at 67, 11 at 37, and 0, 8 and 10 at 7.
      // For 11 and the left-hand cases g2 moves in to the title's end; for 9 it is already there.
      switch (object.justification) {
        case 9: start = g2 - width; break;
        case 11:
          start = g1 + (g2 - g1 - width) / 2;
          g2 = start + width;
          break;
        case 0:
        case 8:
        case 10: g2 = g1 + width; break;
        default: break;
      }
    }
    TextMode(srcOr);
    MoveTo(SInt16(start), SInt16(r.top + info.leading + info.ascent));
    DrawText(text.bytes, 0, text.length);
    if (saved != nullptr) {
      SetClip(saved);
      DisposeRgn(saved);
    }
    TextMode(srcCopy);
    g1 = start;
  } else {
    width = SInt32(r.right) - r.left - 14;
  }
  GroupBoxGap gap;
  // The top line runs through the middle of the title's text line: ascent 12, descent 3 and
  // leading 1 put it 8 pixels below the top.
  gap.lineV = SInt16(r.top + (info.ascent + info.descent + info.leading) / 2);
  gap.open = !(width < 1 || width > 32763);
  gap.left = SInt16(g1 - 2);
  gap.right = SInt16(g2 + 2);
  return gap;
}

void VI_Handler_MacOS::FrameGroupBox(const Rect& r, const GroupBoxGap& gap) {
  const SInt16 y = gap.lineV;
  // The outline is one continuous pen path, so the order of the LineTo calls counts. Without a gap
  // this first call paints a single point at the left corner and the last LineTo closes the whole
  // top line.
  MacLine(gap.open ? gap.left : r.left, y, r.left, y);
  LineTo(r.left, SInt16(r.bottom - 2));
  LineTo(SInt16(r.right - 2), SInt16(r.bottom - 2));
  LineTo(SInt16(r.right - 2), y);
  LineTo(gap.open ? gap.right : r.left, y);
}

void VI_Handler_MacOS::DrawGroupBox(VIObj& object) {
  const Rect r = object.rect;
  // The title comes first because its measured width sets the gap, and because it should be drawn
  // in the caller's colour, before the two frame colours are set.
  const GroupBoxGap gap = DrawGroupBoxTitle(object);
  const SInt16 y = gap.lineV;
  FrameworkForeColor(21);
  FrameGroupBox(r, gap);
  FrameworkForeColor(20);
  MacLine(gap.open ? gap.left : r.left + 1, y + 1, r.left + 1, y + 1);
  LineTo(SInt16(r.left + 1), SInt16(r.bottom - 3));
  // On the left and top the light line runs inside the dark one, but on the bottom and right
  // outside it, at right - 1 against right - 2. This offset in one direction makes the frame look
  // etched.
  MacLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
  LineTo(SInt16(r.right - 1), SInt16(y + 1));
  LineTo(SInt16(r.right - 3), SInt16(y + 1));
  LineTo(gap.open ? gap.right : SInt16(r.left + 1), SInt16(y + 1));
}

void VI_Handler_MacOS::Draw3DFrame(VIObj& object) {
  ResetPenAndColors();
  const Rect r = object.rect;
  const bool pressed = object.value != 0;
  // The inside is shifted before any line is drawn, so the frame lines themselves stay in place,
  // at the rectangle copied above.
  VI_ShiftPressedFrameInside(object);
  const InterfaceColorSet& colors = InterfaceColors();
  MacFore(pressed ? colors.foreground : colors.highlight);
  MacLine(r.left, r.top, r.right - 1, r.top);
  MacLine(r.left, r.top, r.left, r.bottom - 1);
  MacFore(pressed ? colors.highlight : colors.foreground);
  MacLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
  MacLine(r.right - 1, r.top, r.right - 1, r.bottom - 1);
  // The shadow always lies just inside the edges drawn in the foreground colour: left and top when
  // pressed, bottom and right when not.
  MacFore(colors.shadow);
  MoveTo(SInt16(r.left + 1), SInt16(r.bottom - 2));
  if (pressed) {
    LineTo(SInt16(r.left + 1), SInt16(r.top + 1));
    LineTo(SInt16(r.right - 2), SInt16(r.top + 1));
  } else {
    LineTo(SInt16(r.right - 2), SInt16(r.bottom - 2));
    LineTo(SInt16(r.right - 2), SInt16(r.top + 1));
  }
  MacFore(colors.text);
}

void VI_Handler_MacOS::DrawButtonGrid(VIObj& object) {
  ResetPenAndColors();
  const Rect r = object.rect;
  double c = 0, n = 0;
  object.GetGridSize(&c, &n);
  // A count from the title is cut to what a 16-bit grid can hold; one that
  // is not a number counts as none.
  const auto count = [](double v) {
    return SInt16(v >= 0 && v <= 32767 ? std::trunc(v) : (v > 32767 ? 32767 : 0));
  };
  const SInt16 columns = count(c), rows = count(n);
  const InterfaceColorSet& colors = InterfaceColors();
  const auto verticals = [&](const RGBColor& color, SInt32 offset, bool before) {
    MacFore(color);
    SInt32 x = r.left;
    for (SInt32 k = columns; k >= 1; --k) {
      const SInt32 previous = x;
      // Dividing what is left by the cells still to come spreads the remainder and makes the last
      // cell end exactly at the right edge: 10 pixels in 3 columns give widths 3, 3 and 4. A count
      // of 0 skips the loop, so k is never a zero divisor.
      x += (r.right - x) / k;
      const SInt32 at = before ? previous : x + offset;
      MacLine(at, r.top, at, r.bottom - 1);
    }
  };
  const auto horizontals = [&](const RGBColor& color, SInt32 offset, SInt32 end, bool before) {
    MacFore(color);
    SInt32 y = r.top;
    for (SInt32 k = rows; k >= 1; --k) {
      const SInt32 previous = y;
      y += (r.bottom - y) / k;
      const SInt32 at = before ? previous : y + offset;
      MacLine(r.left, at, end, at);
    }
  };
  // Later lines win where they cross, so the highlight goes last to keep the top and left edges of
  // the cells unbroken. In a cell starting at x and ending at e, it lies at x, the shadow at e - 2
  // and the foreground at e - 1.
  verticals(colors.shadow, -2, false);
  horizontals(colors.shadow, -2, r.right - 2, false);
  verticals(colors.foreground, -1, false);
  horizontals(colors.foreground, -1, r.right - 1, false);
  verticals(colors.highlight, 0, true);
  horizontals(colors.highlight, 0, r.right - 1, true);
  Rect cell;
  const SInt16 selected = SInt16(std::clamp<SInt32>(object.value, -1, 32767));
  if (GetGridCellRect(r, selected, columns, rows, &cell)) {
    Rect inner = cell;
    InsetRect(&inner, 1, 1);
    // Moving the cell's inside by (1, 1) vacates its first row and column, which are exactly the
    // pixels the shadow lines below cover.
    ScrollRect(&inner, 1, 1, nullptr);
    MacFore(colors.shadow);
    MacLine(cell.left + 1, cell.bottom - 2, cell.left + 1, cell.top + 1);
    LineTo(SInt16(cell.right - 2), SInt16(cell.top + 1));
    MacFore(colors.foreground);
    MacLine(cell.left, cell.bottom - 1, cell.left, cell.top);
    LineTo(SInt16(cell.right - 1), cell.top);
    MacFore(colors.highlight);
    LineTo(SInt16(cell.right - 1), SInt16(cell.bottom - 1));
    LineTo(cell.left, SInt16(cell.bottom - 1));
  }
  (void)NormalizeThemeDrawingState();
}

void VI_Handler_MacOS::DrawPopupMenu(VIObj& object) {
  // This returns before pen and colours are saved, so nothing needs restoring.
  if (VI_IsHiddenPopup(object)) return;
  PenState pen;
  GetPenState(&pen);
  ColorSaver colors;
  SaveColors(&colors);
  PenNormal();
  const Rect r = object.rect;
  SetBackColorPacked(GetStandardColorPacked(2));
  EraseRect(&r);
  MacStandardFore(0);
  FrameRect(&r);
  const SInt16 right = SInt16(r.right - 1), bottom = SInt16(r.bottom - 1);
  // This frame is one pixel shorter on the right and bottom, so it overpaints only the left and
  // top of the one before. For a box from 0 to 100 across, colour 0 remains in column 99, and the
  // next line covers column 98 with colour 1.
  const Rect raised = {r.top, r.left, bottom, right};
  MacStandardFore(6);
  FrameRect(&raised);
  MacStandardFore(1);
  MacLine(right - 1, r.top + 1, right - 1, bottom - 1);
  LineTo(SInt16(r.left + 1), SInt16(bottom - 1));
  MacLine(right - 15, r.top + 1, right - 15, bottom - 2);
  MacStandardFore(6);
  MacLine(right - 14, r.top + 1, right - 14, bottom - 2);
  const Rect box = {SInt16(r.top + 1), SInt16(right - 13), SInt16(bottom - 2), SInt16(right - 2)};
  // The arrow has rows of 8, 6, 4 and 2 pixels. The box is 11 wide, so bx is box.left + 5 - 3 and
  // the top row covers columns 2 to 9 of it.
  const SInt32 bx = box.left + (box.right - box.left) / 2 - 3;
  const SInt32 by = box.top + (box.bottom - box.top) / 2 - 2;
  const auto triangle = [](SInt32 h, SInt32 v) {
    for (SInt32 i = 0; i < 4; ++i) MacLine(h + i, v + i, h + 7 - i, v + i);
  };
  const InterfaceColorSet& set = InterfaceColors();
  const bool available = MacIsAvailable(object);
  if (available) {
    MacFore(set.foreground);
    triangle(bx, by);
  } else {
    // The light copy, one pixel down and right, must come first so that the shadow arrow covers it
    // where they overlap. The unavailable title below is built the same way.
    MacFore(set.highlight);
    triangle(bx + 1, by + 1);
    MacFore(set.shadow);
    triangle(bx, by);
  }
  Rect title = {SInt16(r.top + 1), SInt16(r.left + 1), SInt16(bottom - 2), SInt16(right - 16)};
  TextMode(srcOr);
  if (object.title != nullptr) {
    if (available) {
      // A nonzero value moves the title one pixel right and down, as if pushed in.
      if (object.value != 0) {
        title.left = SInt16(title.left + 1);
        title.top = SInt16(title.top + 1);
      }
      DrawObjectText(object, object.title + 1, object.title[0], title, 11, 0, true);
    } else {
      Rect shifted = title;
      OffsetRect(&shifted, 1, 1);
      MacStandardFore(6);
      DrawObjectText(object, object.title + 1, object.title[0], shifted, 11, 0, true);
      MacStandardFore(5);
      DrawObjectText(object, object.title + 1, object.title[0], title, 11, 0, true);
    }
  }
  RestoreColors(colors);
  SetPenState(&pen);
}

void VI_Handler_MacOS::BuildScale(const VIObj& object, VI_ThermoRulerInfo* info) {
  info->thumbWidth = 1;
  info->thumbHeight = 1;
  info->Init(object);
  info->SetRect(object);
  info->ComputeThumbPosition();
  info->ComputeScale();
}

namespace {

// The filled and empty parts of a bar's inside at the value's position.
void MacSplitBar(const Rect& inside, const VI_ThermoRulerInfo& info, Rect* filled, Rect* empty) {
  *filled = *empty = inside;
  // A vertical bar fills from the bottom, a horizontal one from the left. With an inside from 10
  // to 110 and position 30, the vertical edge is at 80 and the horizontal one at 40. A position
  // beyond the bar's length stops at the far end, leaving the empty part with no extent.
  if (info.vertical) {
    const SInt32 top = SInt32(inside.bottom) - info.thumbPosition;
    const SInt16 edge = top > inside.top ? SInt16(top) : inside.top;
    filled->top = edge;
    empty->bottom = edge;
  } else {
    const SInt32 right = SInt32(inside.left) + info.thumbPosition;
    const SInt16 edge = right < inside.right ? SInt16(right) : inside.right;
    filled->right = edge;
    empty->left = edge;
  }
}

}  // namespace

void VI_Handler_MacOS::DrawTrack(VIObj& object) {
  VI_ThermoRulerInfo info;
  BuildScale(object, &info);
  Rect bar = info.barRect;
  const Pattern gray = MacGrayPattern();
  const bool defaultFore = object.foreColour == -1;
  if (!defaultFore) FillRect(&bar, &gray);
  FrameRect(&bar);
  InsetRect(&bar, 1, 1);
  // The marks are drawn while the caller's foreground is still set; the bar colours replace it
  // below.
  DrawScaleMarks(object, info, -1, false, false);
  Rect filled, empty;
  MacSplitBar(bar, info, &filled, &empty);
  if (defaultFore) {
    // The grey pattern paints its set pixels in the foreground and the others in the background,
    // so each part is a mix of two colours. The empty part changes only the background, to white.
    RGBBackColor(&kBarBackColor);
    RGBForeColor(&kBarForeColor);
    FillRect(&filled, &gray);
    RGBBackColor(&InterfaceColors().white);
    FillRect(&empty, &gray);
  } else {
    Pattern dark;
    GetQDGlobalsDarkGray(&dark);
    FillRect(&filled, &dark);
  }
}

void VI_Handler_MacOS::DrawRuler(VIObj& object) {
  VI_ThermoRulerInfo info;
  BuildScale(object, &info);
  Rect bar = info.barRect;
  EraseRect(&bar);
  FrameRect(&bar);
  InsetRect(&bar, 1, 1);
  Rect filled, empty;
  MacSplitBar(bar, info, &filled, &empty);
  const Pattern gray = MacGrayPattern();
  if (object.foreColour == -1) {
    RGBBackColor(&kBarBackColor);
    RGBForeColor(&kBarForeColor);
    FillRect(&filled, &gray);
    RGBBackColor(&InterfaceColors().white);
    FillRect(&empty, &gray);
  } else {
    // With an element colour only the filled part is painted; the rest keeps the background from
    // the erase above.
    Pattern dark;
    GetQDGlobalsDarkGray(&dark);
    FillRect(&filled, &dark);
  }
  // Bolder marks: drawn twice, one pixel apart, the labels once.
  DrawScaleMarks(object, info, 0, false, false);
  DrawScaleMarks(object, info, 1, true, false);
}

void VI_Handler_MacOS::DrawDial(VIObj& object) {
  VI_ThermoRulerInfo info;
  BuildScale(object, &info);
  const Rect r = object.rect;
  RgnHandle saved = NewRgn();
  RgnHandle clip = NewRgn();
  // Both regions are needed to clip and restore, so if either allocation fails the other is
  // released and the dial is not drawn.
  if (saved == nullptr || clip == nullptr) {
    if (saved != nullptr) DisposeRgn(saved);
    if (clip != nullptr) DisposeRgn(clip);
    return;
  }
  GetClip(saved);
  RectRgn(clip, &r);
  SectRgn(clip, saved, clip);
  SetClip(clip);
  PenNormal();
  // The value's angle over the half disc; an empty range shows no value.
  const double range = info.maximum - info.minimum;
  double angle = range != 0 ? (info.currentValue - info.minimum) / (range / 180.0) : 0;
  // Written as a negated test so that an angle that is not a number also becomes 0. A range of 0
  // to 200 with value 50 gives 45 degrees.
  if (!(angle >= 0)) angle = 0;
  if (angle > 180) angle = 180;
  const SInt16 a = SInt16(std::trunc(angle));
  // The circle is twice as high as the rectangle, which puts its centre on the bottom edge and
  // leaves the upper half to fill the rectangle: top 0 and bottom 50 give a circle down to 100.
  const Rect circle = {r.top, r.left, SInt16(r.top + 2 * (SInt32(r.bottom) - r.top)), r.right};
  const bool defaultFore = object.foreColour == -1;
  if (defaultFore) RGBForeColor(&kValueFillColor);
  const Pattern black = MacBlackPattern();
  const Pattern white = MacWhitePattern();
  // The sweep starts at nine o'clock, -90, and runs clockwise. For 45 degrees the black part ends
  // at -45 and the white one covers the other 135; at 180 nothing is left for it.
  FillArc(&circle, -90, a, &black);
  if (a != 180) FillArc(&circle, SInt16(a - 90), SInt16(180 - a), &white);
  if (defaultFore) MacFore(InterfaceColors().foreground);
  FrameArc(&circle, -90, 180);
  MacLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
  if (!MacIsAvailable(object)) EmbossRectContents(&r);
  // The caller's clip goes back before its region is disposed of.
  SetClip(saved);
  DisposeRgn(saved);
  DisposeRgn(clip);
}

}  // namespace forms
