// The black outline look's buttons and menus: rounded push buttons with
// their bevel, check boxes and radio buttons, pop-up menus with their arrow
// part, and group boxes with a gap for their title. Titles are QuickDraw
// text drawn from the pen; a title that would reach outside its object is
// clipped to it, and every clip narrowed here is put back on every path.
#include <algorithm>
#include <optional>

#include "forms/looks/ui/VI_Handler_311.h"
#include "framework/system/DrawingUtilities.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/Theme.h"

namespace forms {

namespace {

// The port's clip narrowed to a rectangle within it for one title, put
// back when it goes. Without memory for the saved region the clip stays
// as it is (the title is then drawn unclipped, never into a lost clip).
class OutlineClipWithin {
 public:
  // Intersects the new rectangle with the clip in force, so a title can lose area but never gain
  // any outside the caller's clip. If the second region can't be had, saved_ still holds the old
  // clip and the destructor sets it back unchanged.
  explicit OutlineClipWithin(const Rect& r) : saved_(NewRgn()) {
    if (saved_ == nullptr) return;
    GetClip(saved_);
    RgnHandle clip = NewRgn();
    if (clip == nullptr) return;
    RectRgn(clip, &r);
    SectRgn(clip, saved_, clip);
    // SetClip copies the region into the port, so the temporary one is disposed of right away.
    SetClip(clip);
    DisposeRgn(clip);
  }
  ~OutlineClipWithin() {
    if (saved_ == nullptr) return;
    SetClip(saved_);
    DisposeRgn(saved_);
  }
  OutlineClipWithin(const OutlineClipWithin&) = delete;
  OutlineClipWithin& operator=(const OutlineClipWithin&) = delete;

 private:
  // Owned by this object; null means the clip was not touched and there is nothing to put back.
  RgnHandle saved_;
};

// The pen state and both colours, put back when it goes.
class OutlinePenAndColors {
 public:
  // Reads from the current port, so the same port must be current when the destructor runs.
  OutlinePenAndColors() {
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
  }
  ~OutlinePenAndColors() {
    RestoreColors();
    SetPenState(&pen_);
  }
  OutlinePenAndColors(const OutlinePenAndColors&) = delete;
  OutlinePenAndColors& operator=(const OutlinePenAndColors&) = delete;
  void RestoreColors() const {
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }
  const RGBColor& Back() const { return back_; }

 private:
  PenState pen_ = {};
  RGBColor fore_ = {0, 0, 0};
  RGBColor back_ = {0xFFFF, 0xFFFF, 0xFFFF};
};

// Each title is drawn in srcOr; the mode read here is what the callers put back afterwards.
SInt16 OutlineTextMode() {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  return GetPortTextMode(port);
}

// Compares the colours and not the indices, since two different standard indices can hold the same
// colour.
bool OutlineSameStandard(SInt32 a, SInt32 b) {
  return GetStandardColorPacked(a) == GetStandardColorPacked(b);
}

}  // namespace

// Paints in layers: default ring, body, bevel, dotted focus frame, title. Each covers part of the
// one before, so the order matters. The caller's colours come back before the title and the pen
// when saved goes.
void VI_Handler_311::DrawPushButton(VIObj& object) {
  const SInt32 T = object.rect.top, L = object.rect.left;
  const SInt32 B = object.rect.bottom, R = object.rect.right;
  const Rect whole = object.rect;
  OutlinePenAndColors saved;
  PenNormal();
  if (object.flags & kVIDefaultButton) {
    StandardFore(0);
    // The ring lies one pixel outside the object: a button of {10, 10, 30, 60} gets a ring of {9,
    // 9, 31, 61}.
    Rect ring = whole;
    InsetRect(&ring, -1, -1);
    FrameRoundRect(&ring, 4, 4);
  }
  // How far the inner bevel lines stop short of the right and bottom edges. It stays 0 for a state
  // that draws no body, and those lines are then skipped.
  SInt32 k = 0;
  if (object.state == kVIStatePressed) {
    StandardFore(2);
    StandardBack(2);
    Rect r = whole;
    InsetRect(&r, 1, 1);
    PaintRoundRect(&r, 4, 4);
    Back(saved.Back());
    StandardFore(0);
    FrameRect(&r);
    StandardFore(1);
    k = -3;
  } else if (object.state == kVIStateNormal || object.state == kVIStateOutside ||
             object.state == kVIStateSelected) {
    StandardFore(2);
    StandardBack(2);
    PaintRoundRect(&whole, 4, 4);
    Back(saved.Back());
    StandardFore(0);
    FrameRoundRect(&whole, 4, 4);
    StandardFore(1);
    // Two nested grey corners, each along the bottom and then up the right side. For {40, 10, 60,
    // 60} they take rows 58 and 57 and columns 58 and 57.
    Stroke(L + 1, B - 2, R - 2, B - 2);
    StrokeTo(R - 2, T + 1);
    Stroke(L + 2, B - 3, R - 3, B - 3);
    StrokeTo(R - 3, T + 2);
    StandardFore(3);
    // The white lines end at R - 3 and B - 3, which leaves the outer grey corner at R - 2 and B -
    // 2 whole.
    Stroke(L + 1, T + 1, R - 3, T + 1);
    Stroke(L + 1, T + 1, L + 1, B - 3);
    k = -4;
  }
  // Still in the colour set last: grey when pressed, white at rest. With R = 60 the top line ends
  // at 57 when pressed, beside the frame at 58, and at 56 at rest, beside the inner grey line at
  // 57.
  if (k != 0) {
    Stroke(L + 2, T + 2, R + k, T + 2);
    Stroke(L + 2, T + 2, L + 2, B + k);
  }
  if (object.flags & kVIHasFocus) {
    StandardFore(0);
    Rect focus = whole;
    InsetRect(&focus, 3, 3);
    focus.bottom = SInt16(focus.bottom - 1);
    focus.right = SInt16(focus.right - 1);
    Pattern gray, black;
    PenPat(GetQDGlobalsGray(&gray));
    FrameRect(&focus);
    PenPat(GetQDGlobalsBlack(&black));
  }
  // The title must not inherit the bevel's colours: from here the foreground is the caller's
  // again.
  saved.RestoreColors();

  if (object.title == nullptr || object.title[0] == 0) return;
  const bool pressed = object.state == kVIStatePressed;
  const SInt16 w = StringWidth(object.title);
  FontInfo info;
  GetFontInfo(&info);
  const SInt32 a = info.ascent, d = info.descent;
  // A pressed title moves one pixel right and down, so its box gets one more pixel on those two
  // sides.
  const SInt32 inset = pressed ? 2 : 3;
  const Rect box = {SInt16(T + 3), SInt16(L + 3), SInt16(B - inset), SInt16(R - inset)};
  // The baseline lies a third of the text height below the middle. With T = 10, B = 34, ascent 9
  // and descent 3 it is 10 + 12 + 4 = 26.
  const SInt32 y = T + (B - T) / 2 + (a + d) / 3;
  const SInt32 x = L + (R - L) / 2 - w / 2;
  // The clip is narrowed only for a title that fills or exceeds the box, and stays narrowed until
  // the method returns.
  const bool cut = w >= box.right - box.left || a + d >= box.bottom - box.top;
  std::optional<OutlineClipWithin> clip;
  if (cut) clip.emplace(box);
  if (pressed) {
    StandardBack(2);
    MoveTo(SInt16(x + 1), SInt16(y + 1));
  } else {
    if (!(object.flags & kVIAvailable)) {
      // The body was painted in standard colour 2. If colour 5 is the same, a title in it would
      // vanish, so the caller's foreground is kept.
      if (!OutlineSameStandard(5, 2)) StandardFore(5);
    } else {
      StandardBack(2);
    }
    MoveTo(SInt16(x), SInt16(y));
  }
  const SInt16 mode = OutlineTextMode();
  TextMode(srcOr);
  DrawString(object.title);
  TextMode(mode);
}

// Erases, draws the title, greys it, then draws the box and the focus frame. The greying covers
// the whole object, so the box must come after it to stay solid.
void VI_Handler_311::DrawRadioCheck(VIObj& object) {
  const SInt32 T = object.rect.top, L = object.rect.left;
  const SInt32 B = object.rect.bottom, R = object.rect.right;
  const SInt32 height = B - T;
  const bool checkBox = object.category == kLookCheckBox;
  const bool rightToLeft = RightToLeftLayout();
  FontInfo info;
  GetFontInfo(&info);
  const SInt32 a = info.ascent, d = info.descent, l = info.leading;
  const SInt32 H = a + d + l;
  PenNormal();
  const Rect whole = object.rect;
  EraseRect(&whole);

  // The title's lines (carriage returns break them), as many as the object
  // holds whole, at least the first; drawn within the object.
  const UInt8* text = object.title != nullptr ? object.title + 1 : nullptr;
  const SInt16 length = object.title != nullptr ? SInt16(object.title[0]) : SInt16(0);
  SInt16 starts[256] = {}, lengths[256] = {};
  SInt32 lines = 0, W = 0;
  // A length byte of at most 255 can break into 256 lines, which is what the arrays hold. Because
  // at may equal length, an empty title and a trailing carriage return each give an empty line.
  for (SInt16 at = 0; text != nullptr && at <= length && lines < 256;) {
    SInt16 end = at;
    while (end < length && text[end] != '\r') ++end;
    // Only lines after the first are tested: with H = 12 and a height of 20, a second line would
    // need 24 and is dropped.
    if (lines > 0 && (lines + 1) * H > height) break;
    starts[lines] = at;
    lengths[lines] = SInt16(end - at);
    W = std::max<SInt32>(W, TextWidth(text, at, SInt16(end - at)));
    ++lines;
    at = SInt16(end + 1);
  }
  // Half the height left over, which centres the lines. It is negative when the first line alone
  // is taller than the object, and the clip then trims it.
  const SInt32 e = (height - SInt32(std::max<SInt32>(lines, 1)) * H) / 2;
  const SInt32 x = rightToLeft ? R - W - 20 : L + 20;
  if (lines > 0 && W > 0) {
    const SInt16 mode = OutlineTextMode();
    TextMode(srcOr);
    // Ends with this block, so the greying and the box are drawn under the caller's clip.
    OutlineClipWithin clip(whole);
    for (SInt32 i = 0; i < lines; ++i) {
      const SInt32 lineWidth = TextWidth(text, starts[i], lengths[i]);
      // Right-to-left lines end where the first one does.
      const SInt32 h = rightToLeft ? x + W - lineWidth : x;
      MoveTo(SInt16(h), SInt16(T + e + l + a + i * H));
      DrawText(text, starts[i], lengths[i]);
    }
    TextMode(mode);
  }
  const Rect line = {SInt16(T + e), SInt16(x), SInt16(T + e + std::max<SInt32>(lines, 1) * H),
                     SInt16(x + W)};

  Pattern gray, black;
  if (!(object.flags & kVIAvailable)) {
    PenMode(patBic);
    PenPat(GetQDGlobalsGray(&gray));
    PaintRect(&whole);
    PenMode(patCopy);
    PenPat(GetQDGlobalsBlack(&black));
  }
  const SInt32 boxTop = T + (height >> 1) - 6;
  const SInt32 boxLeft = rightToLeft ? R - 16 : L + 4;
  const Rect box = {SInt16(boxTop), SInt16(boxLeft), SInt16(boxTop + 12), SInt16(boxLeft + 12)};
  // Value 2 means the mixed state only with the three-state flag; without it, it falls through and
  // is marked like any other non-zero value.
  if (checkBox && (object.flags & kVIThreeState) && object.value == 2) {
    FillRect(&box, GetQDGlobalsGray(&gray));
  } else if (object.value != 0) {
    if (checkBox) {
      // Stroke draws its end point too, so the diagonals end at right - 1 and bottom - 1 to stay
      // in the box.
      Stroke(box.left, box.top, box.right - 1, box.bottom - 1);
      Stroke(box.left, box.bottom - 1, box.right - 1, box.top);
    } else {
      Rect dot = box;
      InsetRect(&dot, 3, 3);
      FillOval(&dot, GetQDGlobalsBlack(&black));
    }
  }
  if (checkBox)
    FrameRect(&box);
  else
    FrameOval(&box);
  if (object.flags & kVIHasFocus) {
    (void)NormalizeThemeDrawingState();
    PenNormal();
    PenPat(GetQDGlobalsGray(&gray));
    Rect focus = line;
    InsetRect(&focus, -1, -1);
    FrameRect(&focus);
    PenPat(GetQDGlobalsBlack(&black));
  }
}

// For r = {11, 86, 27, 97} the triangle starts at x0 = 88, y0 = 17 and its rows run 88 to 95, 89
// to 94, 90 to 93 and 91 to 92. The foreground stays at the arrow's colour on return, and
// DrawPopupMenu draws an available title in it.
void VI_Handler_311::DrawOutlineMenuArrow(const Rect& r, bool available) {
  const SInt32 x0 = r.left + (r.right - r.left) / 2 - 3;
  const SInt32 y0 = r.top + (r.bottom - r.top) / 2 - 2;
  if (!available) {
    Fore(HighlightColor());
    // The same triangle one pixel right and down; the second pass covers all but its lower right
    // edge.
    for (SInt32 i = 1; i <= 4; ++i) Stroke(x0 + i, y0 + i, x0 + 9 - i, y0 + i);
    Fore(ShadowColor());
  } else {
    Fore(FrameColor());
  }
  for (SInt32 i = 0; i <= 3; ++i) Stroke(x0 + i, y0 + i, x0 + 7 - i, y0 + i);
}

void VI_Handler_311::DrawPopupMenu(VIObj& object) {
  if (VI_IsHiddenPopup(object)) return;
  OutlinePenAndColors saved;
  PenNormal();
  const Rect whole = object.rect;
  StandardBack(2);
  EraseRect(&whole);
  StandardFore(0);
  FrameRect(&whole);
  // One pixel smaller at the right and bottom, so the light frame covers the dark one's top and
  // left and leaves its other two sides showing.
  Rect r = whole;
  r.right = SInt16(r.right - 1);
  r.bottom = SInt16(r.bottom - 1);
  StandardFore(6);
  FrameRect(&r);
  StandardFore(1);
  Stroke(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
  StrokeTo(r.left + 1, r.bottom - 1);
  Stroke(r.right - 15, r.top + 1, r.right - 15, r.bottom - 2);
  StandardFore(6);
  Stroke(r.right - 14, r.top + 1, r.right - 14, r.bottom - 2);
  const bool available = (object.flags & kVIAvailable) != 0;
  const Rect arrow = {SInt16(r.top + 1), SInt16(r.right - 13), SInt16(r.bottom - 2),
                      SInt16(r.right - 2)};
  DrawOutlineMenuArrow(arrow, available);

  // Ends one pixel before the grey divider: with an object right of 100, r.right is 99, the
  // divider is at 84 and the text stops before 83.
  Rect t = {SInt16(r.top + 1), SInt16(r.left + 1), SInt16(r.bottom - 2), SInt16(r.right - 16)};
  const SInt16 mode = OutlineTextMode();
  TextMode(srcOr);
  if (object.title != nullptr) {
    const UInt8* text = object.title + 1;
    const SInt16 length = object.title[0];
    // A light copy one pixel right and down, then the grey text over it, gives the embossed title.
    if (!available) {
      StandardFore(6);
      OffsetRect(&t, 1, 1);
      DrawObjectText(object, text, length, t, 11, 11, false);
      OffsetRect(&t, -1, -1);
      StandardFore(5);
      DrawObjectText(object, text, length, t, 11, 11, false);
    } else {
      if (object.value != 0) {
        t.top = SInt16(t.top + 1);
        t.left = SInt16(t.left + 1);
      }
      DrawObjectText(object, text, length, t, 11, 11, false);
    }
  }
  TextMode(mode);
}

void VI_Handler_311::DrawGroupBox(VIObj& object) {
  const SInt32 T = object.rect.top, L = object.rect.left;
  const SInt32 B = object.rect.bottom, R = object.rect.right;
  FontInfo info;
  GetFontInfo(&info);
  SInt32 x0 = L + 7, x1 = R - 7;
  Handle title = static_cast<Handle>(object.items);
  // Without a title handle the width is the whole span from x0 to x1, so the top edge is left open
  // between the corners.
  SInt32 w = R - L - 14;
  if (title != nullptr && *title != nullptr) {
    // The handle holds bare characters with no length byte; its size is the length, held to what
    // SInt16 takes.
    const SInt16 length = SInt16(std::min<Size>(GetHandleSize(title), 0x7FFF));
    const UInt8* text = reinterpret_cast<const UInt8*>(*title);
    w = length > 0 ? TextWidth(text, 0, length) : 0;
    std::optional<OutlineClipWithin> clip;
    if (w > x1 - x0) {
      clip.emplace(Rect{SInt16(T), SInt16(x0), SInt16(B), SInt16(x1)});
    } else {
      // For L = 10, R = 100 and a title 20 wide, centring gives x0 = 17 + 28 = 45 and x1 = 65. A
      // justification not listed keeps x1, so the gap runs on to the right end.
      switch (object.justification) {
        case 9: x0 = x1 - w; break;
        case 11:
          x0 = x0 + ((x1 - x0 - w) >> 1);
          x1 = x0 + w;
          break;
        case 0:
        case 8:
        case 10: x1 = x0 + w; break;
        default: break;
      }
    }
    if (length > 0) {
      const SInt16 mode = OutlineTextMode();
      TextMode(srcOr);
      MoveTo(SInt16(x0), SInt16(T + info.leading + info.ascent));
      DrawText(text, 0, length);
      TextMode(mode);
    }
  }
  // The top edge runs through the middle of the title's line, so the gap must span the title. An
  // empty title has w = 0 and gets an unbroken edge.
  const SInt32 y = T + ((info.ascent + info.descent + info.leading) >> 1);
  const bool gap = w >= 1 && w <= 32763;
  DrawEtchedGroupFrame(L, y, R, B, gap, x0, x1);
}

}  // namespace forms
