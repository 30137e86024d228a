// The Platinum look's clickable objects: push buttons with their default
// ring, radio buttons and check boxes (12 x 12 colour icons), pop-up menus
// and combo boxes over one rounded body and arrow part, group boxes with
// the gap their title leaves in the top line, and plain 3D frames.
//
// The bevels are stroke tables relative to the rectangle's edges, so each
// reads as the pixels it paints; every stroke is drawn with a 1 x 1 pen.
// Each drawing puts back the colours, pen, text mode and clip it changes,
// except Draw3DFrame, which leaves the reset pen and its last colour for the
// drawing sequence to restore.
#include <algorithm>
#include <cstddef>

#include "forms/looks/ui/VI_Handler_Platinum.h"
#include "forms/looks/ui/VI_PlatinumDrawing.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/IconCache.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/SystemColors.h"
#include "framework/system/TextBoxes.h"
#include "framework/ui/WindowRects.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/Theme.h"

namespace forms {

namespace {

// A point of a stroke: an offset from the left or right edge, and one from
// the top or bottom edge.
struct BevelPoint {
  bool fromRight;
  SInt8 dh;
  bool fromBottom;
  SInt8 dv;
};
// (L + dh, T + dv), (L + dh, B + dv), (R + dh, T + dv), (R + dh, B + dv).
constexpr BevelPoint LT(SInt8 dh, SInt8 dv) { return {false, dh, false, dv}; }
constexpr BevelPoint LB(SInt8 dh, SInt8 dv) { return {false, dh, true, dv}; }
constexpr BevelPoint RT(SInt8 dh, SInt8 dv) { return {true, dh, false, dv}; }
constexpr BevelPoint RB(SInt8 dh, SInt8 dv) { return {true, dh, true, dv}; }

// One pen path in one grey of the ramp (a single point paints one pixel).
struct BevelStroke {
  SInt8 grey;
  SInt8 count;
  BevelPoint at[5];
};

Point BevelPointAt(const Rect& r, const BevelPoint& p) {
  return Point{SInt16((p.fromBottom ? r.bottom : r.top) + p.dv),
               SInt16((p.fromRight ? r.right : r.left) + p.dh)};
}

// The background becomes grey `index` of the ramp.
void PlatinumBackGrey(SInt16 index) {
  RGBColor c;
  VI_Handler_Platinum::PlatinumGrey(index, &c);
  RGBBackColor(&c);
}

void DrawBevelStrokes(const Rect& r, const BevelStroke* strokes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const BevelStroke& s = strokes[i];
    PlatinumForeGrey(s.grey);
    const Point first = BevelPointAt(r, s.at[0]);
    MoveTo(first.h, first.v);
    if (s.count == 1) LineTo(first.h, first.v);
    for (SInt8 k = 1; k < s.count; ++k) {
      const Point p = BevelPointAt(r, s.at[k]);
      LineTo(p.h, p.v);
    }
  }
}

template <size_t N>
void DrawBevelStrokes(const Rect& r, const BevelStroke (&strokes)[N]) {
  DrawBevelStrokes(r, strokes, N);
}

// Narrow clips to a rectangle within the port's clip, which the destructor
// puts back. The saved clip is made only when a title must be cut, so a
// drawing whose title fits allocates nothing; without memory for it nothing
// is clipped.
class TitleClipKeeper {
 public:
  TitleClipKeeper() = default;
  ~TitleClipKeeper() {
    if (saved_ == nullptr) return;
    SetClip(saved_);
    DisposeRgn(saved_);
  }
  TitleClipKeeper(const TitleClipKeeper&) = delete;
  TitleClipKeeper& operator=(const TitleClipKeeper&) = delete;
  void Narrow(const Rect& r) {
    if (saved_ == nullptr) {
      saved_ = NewRgn();
      if (saved_ == nullptr) return;
      GetClip(saved_);
    }
    ClipToRectInRegion(saved_, r);
  }

 private:
  RgnHandle saved_ = nullptr;
};

SInt16 PortTextModeNow() {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  return GetPortTextMode(port);
}

bool IsAvailableObject(const VIObj& object) { return (object.flags & kVIAvailable) != 0; }
bool HasKeyboardFocus(const VIObj& object) { return (object.flags & kVIHasFocus) != 0; }
// Pressed for the pop-up body and arrows: a state other than 0, 2 or 3.
bool IsPopupPressed(SInt16 state) { return state != 0 && state != 2 && state != 3; }

const RGBColor kButtonBlack = {0, 0, 0};
const RGBColor kButtonWhite = {0xFFFF, 0xFFFF, 0xFFFF};

// A colour of the framework look handler, else `fallback` (the colour
// framework look 3 gives).
RGBColor FrameworkLookColorOr(VI_Handler& handler, SInt32 index, PackedRGB fallback) {
  PackedRGB packed = fallback;
  if (VLookHandler* look = handler.GetFrameworkLookHandler()) {
    const PackedRGB answered = look->GetColor(index);
    if (answered != kNoPackedRGB) packed = answered;
  }
  RGBColor c;
  PackedRGBToRGBColor(packed, &c);
  return c;
}

// -- push buttons --

// The default ring's shading, on the rectangle grown by 3.
constexpr BevelStroke kDefaultRing[] = {
    {3, 3, {LB(1, -5), LT(1, 3), LT(3, 1)}},
    {3, 3, {LT(2, 3), LT(4, 1), RT(-5, 1)}},
    {6, 5, {LB(2, -4), LT(2, 4), LT(4, 2), RT(-4, 2), RT(-4, 3)}},
    {6, 4, {RT(-3, 3), RB(-3, -5), RB(-5, -3), LB(3, -3)}},
    {6, 1, {LB(3, -4)}},
    {9, 2, {LT(3, 4), LT(4, 3)}},
    {9, 2, {RT(-5, 3), RT(-4, 4)}},
    {9, 2, {RB(-4, -5), RB(-5, -4)}},
    {9, 2, {LB(3, -5), LB(4, -4)}},
    {9, 3, {LB(4, -2), RB(-4, -2), RB(-3, -3)}},
    {9, 2, {RB(-2, -4), RT(-2, 4)}},
    {7, 1, {LB(3, -2)}},
    {7, 2, {RB(-4, -3), RB(-3, -4)}},
    {7, 1, {RT(-2, 3)}},
};

constexpr BevelStroke kPressedBevel[] = {
    {12, 2, {LT(2, 1), RT(-3, 1)}},
    {12, 2, {LT(1, 2), LB(1, -3)}},
    {12, 1, {LT(2, 2)}},
    {11, 2, {LT(3, 2), RT(-4, 2)}},
    {11, 2, {LT(2, 3), LB(2, -4)}},
    {11, 1, {LT(3, 3)}},
    {9, 1, {LB(2, -2)}},
    {7, 2, {LB(3, -2), RB(-3, -2)}},
    {7, 2, {RB(-2, -3), RT(-2, 3)}},
    {7, 1, {RB(-3, -3)}},
    {9, 2, {LB(3, -3), RB(-4, -3)}},
    {9, 2, {RB(-3, -4), RT(-3, 3)}},
    {9, 1, {RB(-4, -4)}},
    {9, 1, {RT(-2, 2)}},
};

constexpr BevelStroke kRaisedBevel[] = {
    {5, 1, {LT(2, 1)}},
    {5, 1, {LT(1, 2)}},
    {5, 1, {RT(-3, 1)}},
    {6, 1, {RT(-2, 2)}},
    {6, 1, {LB(2, -2)}},
    {6, 1, {LB(1, -3)}},
    {1, 2, {LT(2, 2), RT(-4, 2)}},
    {1, 2, {LT(2, 2), LB(2, -4)}},
    {9, 2, {LB(3, -2), RB(-3, -2)}},
    {9, 1, {RB(-3, -3)}},
    {9, 2, {RB(-2, -3), RT(-2, 3)}},
    {6, 2, {LB(3, -3), RB(-4, -3)}},
    {6, 1, {RB(-4, -4)}},
    {6, 2, {RB(-3, -4), RT(-3, 3)}},
};

void DrawPushButtonTitle(const VIObj& object, const Rect& r, bool enabled) {
  if (object.title == nullptr || object.title[0] == 0) return;
  ColorSaver colors;
  SaveColors(&colors);
  if (object.state == kVIStatePressed) {
    RGBForeColor(&kButtonWhite);
    PlatinumBackGrey(10);
  } else if (object.state == kVIStateNormal || object.state == kVIStateOutside) {
    PlatinumBackGrey(3);
    if (!enabled) PlatinumForeGrey(7);
  }
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 width = TextWidth(object.title, 1, object.title[0]);
  const SInt32 w = r.right - r.left;
  const SInt32 h = r.bottom - r.top;
  TitleClipKeeper clip;
  if (width >= w - 4 || h - 4 < info.ascent + info.descent) {
    Rect inner = r;
    InsetRect(&inner, 4, 4);
    clip.Narrow(inner);
  }
  const SInt16 savedMode = PortTextModeNow();
  MoveTo(SInt16(r.left + (w - width) / 2),
         SInt16(r.top + info.ascent + (h - (info.ascent + info.descent + info.leading)) / 2));
  TextMode(srcOr);
  DrawText(object.title, 1, object.title[0]);
  TextMode(savedMode);
  RestoreColors(colors);
}

// -- radio buttons and check boxes --

SInt16 RadioCheckIconOf(const VIObj& object) {
  const SInt32 state = object.state == kVIStateSelected ? kVIStateNormal : object.state;
  int column = 0;
  if ((object.flags & kVIThreeState) && object.value == 2)
    column = 2;
  else if (object.value != 0)
    column = 1;
  int row = kPlatinumGlyphEnabled;
  if (!IsAvailableObject(object))
    row = kPlatinumGlyphDisabled;
  else if (state != kVIStateNormal && state != kVIStateOutside)
    row = kPlatinumGlyphPressed;
  const int family =
      object.category == kLookRadioButton ? kPlatinumGlyphRadio : kPlatinumGlyphCheckBox;
  return PlatinumRadioCheckIcons[family + row][column];
}

// The caller puts back the pen and colours; the text mode the theme state
// sets is put back here.
void FrameTitleFocusBox(Rect box) {
  const SInt16 savedMode = PortTextModeNow();
  (void)NormalizeThemeDrawingState();
  PenNormal();
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  InsetRect(&box, -1, -1);
  FrameRect(&box);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  TextMode(savedMode);
}

}  // namespace

void VI_Handler_Platinum::DrawPushButton(VIObj& object) {
  PlatinumPenSaver keep;
  PenNormal();
  const Rect r = object.rect;
  const bool enabled = IsAvailableObject(object);
  if (object.flags & kVIDefaultButton) {
    Rect ring = r;
    InsetRect(&ring, -3, -3);
    if (enabled) {
      RGBForeColor(&kButtonBlack);
      FrameRoundRect(&ring, 11, 11);
      DrawBevelStrokes(ring, kDefaultRing);
    } else {
      PenSize(4, 4);
      PlatinumForeGrey(5);
      FrameRoundRect(&ring, 11, 11);
      PenSize(1, 1);
      PlatinumForeGrey(8);
      FrameRoundRect(&ring, 11, 11);
    }
  }
  if (enabled)
    RGBForeColor(&kButtonBlack);
  else
    PlatinumForeGrey(8);
  FrameRoundRect(&r, 8, 8);
  {
    ColorSaver colors;
    SaveColors(&colors);
    if (object.state == kVIStatePressed) {
      PlatinumForeGrey(10);
      PlatinumBackGrey(10);
    } else if (object.state == kVIStateNormal || object.state == kVIStateOutside) {
      PlatinumForeGrey(3);
      PlatinumBackGrey(3);
    }
    Rect face = r;
    InsetRect(&face, 1, 1);
    EraseRoundRect(&face, 4, 4);
    RestoreColors(colors);
  }
  SetDrawingColors(object);
  DrawPushButtonTitle(object, r, enabled);
  if (!enabled) return;
  if (object.state == kVIStatePressed)
    DrawBevelStrokes(r, kPressedBevel);
  else if (object.state == kVIStateNormal || object.state == kVIStateOutside)
    DrawBevelStrokes(r, kRaisedBevel);
}

void VI_Handler_Platinum::DrawRadioCheck(VIObj& object) {
  PlatinumPenSaver keep;
  const Rect r = object.rect;
  Rect glyph;
  glyph.left = r.left;
  glyph.right = SInt16(r.left + 12);
  glyph.top = SInt16(r.top + (r.bottom - r.top) / 2 - 6);
  glyph.bottom = SInt16(glyph.top + 12);
  {
    ColorSaver colors;
    SaveColors(&colors);
    RGBForeColor(&kButtonBlack);
    RGBBackColor(&kButtonWhite);
    // A missing icon draws nothing; the title still follows.
    AIcon icon(RadioCheckIconOf(object), false);
    icon.Draw(&glyph, false, false);
    RestoreColors(colors);
  }
  const SInt16 textLeft = SInt16(glyph.right + 4);
  // Wider than 16 bits can hold counts as the widest a text can be measured.
  const SInt32 roomWidth = std::min<SInt32>(r.right - textLeft, 0x7FFF);
  const SInt32 roomHeight = r.bottom - r.top;
  if (roomWidth <= 0 || roomHeight <= 0) return;
  if (object.state == kVIStateNormal && !IsAvailableObject(object)) PlatinumForeGrey(7);
  const SInt16 savedMode = PortTextModeNow();
  TextMode(srcOr);
  const UInt8* text = object.title != nullptr ? object.title + 1 : nullptr;
  const SInt16 length = object.title != nullptr ? object.title[0] : 0;
  const bool hasReturn = length > 0 && std::find(text, text + length, UInt8('\r')) != text + length;
  Rect box;
  if (hasReturn || TextWidth(text, 0, length) > roomWidth) {
    SInt16 widest = 0, height = 0;
    (void)MeasureTextLines(text, length, &widest, &height, SInt16(roomWidth));
    const SInt16 boxWidth = SInt16(std::min<SInt32>(widest, roomWidth));
    const SInt16 boxHeight = SInt16(std::min<SInt32>(height, roomHeight));
    box.left = textLeft;
    box.right = SInt16(textLeft + boxWidth);
    box.top = SInt16(r.top + roomHeight / 2 - boxHeight / 2);
    box.bottom = SInt16(box.top + boxHeight);
    DrawTextInBox(text, length, box, -2);
  } else {
    FontInfo info;
    GetFontInfo(&info);
    const SInt32 lineHeight = info.ascent + info.descent + info.leading;
    const SInt16 top = SInt16(r.top + (roomHeight - lineHeight) / 2);
    MoveTo(textLeft, SInt16(top + info.ascent));
    if (length > 0) DrawText(text, 0, length);
    box.left = textLeft;
    box.right = SInt16(std::min<SInt32>(textLeft + TextWidth(text, 0, length), r.right));
    box.top = top;
    box.bottom = SInt16(top + lineHeight);
  }
  TextMode(savedMode);
  if (HasKeyboardFocus(object)) FrameTitleFocusBox(box);
}

void VI_Handler_Platinum::GetComboTextRect(const VIObj& object, Rect* out) {
  *out = object.rect;
  InsetRect(out, 2, 2);
  out->right = SInt16(out->right - 27);
}

void VI_Handler_Platinum::PlatinumPopupBody(const Rect& r, bool enabled, SInt16 state) {
  PlatinumPenSaver keep;
  PenNormal();
  Rect inside = r;
  InsetRect(&inside, 1, 1);
  const bool pressed = enabled && IsPopupPressed(state);
  PlatinumForeGrey(pressed ? 10 : 3);
  PaintRect(&inside);
  if (enabled)
    RGBForeColor(&kButtonBlack);
  else
    PlatinumForeGrey(8);
  FrameRoundRect(&r, 8, 8);
  if (!enabled) return;
  const SInt16 x0 = SInt16(pressed ? r.left + 1 : r.left + 2);
  PlatinumForeGrey(pressed ? 11 : 1);
  PlatinumStroke(x0, r.top + 1, r.right - 3, r.top + 1);
  PlatinumStroke(x0, r.top + 2, x0, r.bottom - 3);
  PlatinumForeGrey(pressed ? 9 : 7);
  PlatinumStroke(r.left + 2, r.bottom - 2, r.right - 3, r.bottom - 2);
  PlatinumStroke(r.right - 3, r.bottom - 3, r.right - 3, r.bottom - 3);
  PlatinumStroke(r.right - 2, r.bottom - 3, r.right - 2, r.top + 3);
}

void VI_Handler_Platinum::PlatinumPopupArrowPart(const Rect& r, bool enabled, SInt16 state) {
  PlatinumPenSaver keep;
  PenNormal();
  const SInt32 width = r.right - r.left;
  const bool narrow = width < 24;
  SInt16 x = SInt16(width < 20 ? r.left + 3 : r.right - 20);
  if (enabled) {
    const bool pressed = IsPopupPressed(state);
    if (!narrow) {
      PlatinumForeGrey(pressed ? 11 : 2);
      PlatinumStroke(x - 2, r.top + 1, x - 2, r.top + 1);
    }
    PlatinumForeGrey(pressed ? 12 : 3);
    PlatinumStroke(x - 1, r.top + 1, r.right - 3, r.top + 1);
    PlatinumForeGrey(pressed ? 11 : 1);
    PlatinumStroke(x, r.top + 2, r.right - 4, r.top + 2);
    PlatinumStroke(x, r.top + 2, x, r.bottom - 4);
    PlatinumForeGrey(pressed ? 9 : 6);
    if (!narrow) PlatinumStroke(x - 2, r.top + 2, x - 2, r.bottom - 2);
    PlatinumStroke(r.right - 3, r.top + 3, r.right - 3, r.bottom - 4);
    PlatinumStroke(r.right - 4, r.bottom - 3, x + 1, r.bottom - 3);
    if (pressed)
      RGBForeColor(&kButtonWhite);
    else
      RGBForeColor(&kButtonBlack);
  } else {
    if (!narrow) {
      PlatinumForeGrey(6);
      PlatinumStroke(r.right - 20, r.top + 2, r.right - 20, SInt16(r.bottom - 2));
    }
    PlatinumForeGrey(7);
    x = SInt16(r.right - 20);
  }
  // Two triangles 7 pixels wide at their base, two empty rows between them.
  const SInt16 ax = SInt16(x + (r.right - x) / 2 - 5);
  const SInt16 ay = SInt16(r.top + (r.bottom - r.top) / 2 + 1);
  for (SInt16 i = 0; i < 4; ++i) {
    PlatinumStroke(ax + i, ay + i, ax + 6 - i, ay + i);
    PlatinumStroke(ax + i, ay - 3 - i, ax + 6 - i, ay - 3 - i);
  }
}

void VI_Handler_Platinum::DrawPopupMenu(VIObj& object) {
  if (VI_IsHiddenPopup(object)) return;
  PlatinumPenSaver keep;  // the title moves the pen
  const Rect r = object.rect;
  const bool enabled = IsAvailableObject(object);
  const SInt16 state = SInt16(object.state);
  PlatinumPopupBody(r, enabled, state);
  if (r.right - r.left > 25) {
    ColorSaver colors;
    SaveColors(&colors);
    if (state == kVIStatePressed) {
      RGBForeColor(&kButtonWhite);
    } else if (state == kVIStateNormal || state == kVIStateOutside || state == kVIStateSelected) {
      if (enabled)
        RGBForeColor(&kButtonBlack);
      else
        PlatinumForeGrey(7);
    }
    const Rect box = {SInt16(r.top + 2), SInt16(r.left + 4), SInt16(r.bottom - 2),
                      SInt16(r.right - 25)};
    const UInt8* text = object.title != nullptr ? object.title + 1 : nullptr;
    const SInt16 length = object.title != nullptr ? object.title[0] : 0;
    DrawObjectText(object, text, length, box, 8, 11, true);
    RestoreColors(colors);
  }
  PlatinumPopupArrowPart(r, enabled, state);
}

namespace {

// A title wider than this leaves no gap in a group box's top line.
constexpr SInt32 kGroupBoxWidestGap = 32763;

// A run-time combo box (a variable object shown as kind 25) draws its own
// text in its text frame.
bool IsRunTimeComboBox(const VIObj& object) {
  if (object.formObject == nullptr) return false;
  Handle record = object.formObject->GetObjectRecord();
  return record != nullptr && FormObjectRecord::kind::Get(record) == kVariableObject &&
         VariableObjectRecord::displayKind::Get(record) == 25;
}

// The width of a group box title, counted in 32 bits (TextWidth counts in
// 16, and a long title would wrap round to a narrow or negative width) by
// runs short enough for 16 bits, up to the point where no gap is left.
SInt32 TitleWidth(const UInt8* text, Size length) {
  constexpr Size kRun = 64;
  SInt32 width = 0;
  for (Size at = 0; at < length && width <= kGroupBoxWidestGap; at += kRun)
    width += TextWidth(text + at, 0, SInt16(std::min(kRun, length - at)));
  return width;
}

}  // namespace

void VI_Handler_Platinum::DrawComboBox(VIObj& object) {
  const bool textLeftToObject = IsRunTimeComboBox(object);
  if (object.type == 26) {
    DrawPopupMenu(object);
    return;
  }
  PlatinumPenSaver keep;
  PenNormal();
  const bool enabled = IsAvailableObject(object);
  Rect button = object.rect;
  button.left = SInt16(button.right - 23);
  PlatinumPopupBody(button, enabled, SInt16(object.state));
  PlatinumPopupArrowPart(button, enabled, SInt16(object.state));
  Rect text;
  GetComboTextRect(object, &text);
  Rect frame = text;
  InsetRect(&frame, -1, -1);
  FrameRect(&frame);
  InsetRect(&frame, -1, -1);
  if (!HasKeyboardFocus(object)) PlatinumFrameRect(frame, 4);
  const RGBColor field = FrameworkLookColorOr(*this, 0, PackedRGB(0xFFFFFF));
  RGBBackColor(&field);
  EraseRect(&text);
  const SInt16 savedMode = PortTextModeNow();
  TextMode(srcOr);
  if (!textLeftToObject && object.title != nullptr)
    DrawObjectText(object, object.title + 1, object.title[0], text, object.justification, 0, true);
  TextMode(savedMode);
}

void VI_Handler_Platinum::DrawGroupBox(VIObj& object) {
  PlatinumPenSaver keep;
  PenNormal();
  const Rect r = object.rect;
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 m1 = SInt16(r.left + 7);
  const SInt16 m2 = SInt16(r.right - 7);
  Handle titleText = static_cast<Handle>(object.items);
  SInt32 w = m2 - m1;
  SInt16 x1 = SInt16(m1 - 2);
  SInt16 x2 = SInt16(m2 + 2);
  if (titleText != nullptr) {
    const SInt8 handleState = HGetState(titleText);
    HLock(titleText);
    // DrawText takes at most 32,767 characters; whatever lies beyond is
    // clipped away in any case.
    const Size size = GetHandleSize(titleText);
    const SInt16 length = SInt16(std::min<Size>(size, 0x7FFF));
    const UInt8* text = reinterpret_cast<const UInt8*>(*titleText);
    w = TitleWidth(text, size);
    SInt16 h = m1;
    SInt32 gapEnd = m2;
    TitleClipKeeper clip;
    if (w > m2 - m1) {
      clip.Narrow(Rect{r.top, m1, r.bottom, m2});
    } else {
      switch (object.justification) {
        case 9: h = SInt16(m2 - w); break;
        case 11:
          h = SInt16(m1 + (m2 - m1 - w) / 2);
          gapEnd = h + w;
          break;
        case 0:
        case 8:
        case 10: gapEnd = m1 + w; break;
        default: break;
      }
    }
    const SInt16 savedMode = PortTextModeNow();
    MoveTo(h, SInt16(r.top + info.leading + info.ascent));
    TextMode(srcOr);
    if (length > 0) DrawText(text, 0, length);
    TextMode(savedMode);
    HSetState(titleText, handleState);
    x1 = SInt16(h - 2);
    x2 = SInt16(gapEnd + 2);
  }
  const bool gap = w >= 1 && w <= kGroupBoxWidestGap;
  const SInt16 y = SInt16(r.top + (info.ascent + info.descent + info.leading) / 2);
  const RGBColor outer = FrameworkLookColorOr(*this, 21, PackedRGB(0x7F7F7F));
  RGBForeColor(&outer);
  if (gap) {
    MoveTo(x1, y);
    LineTo(r.left, y);
  } else {
    MoveTo(r.left, y);
  }
  LineTo(r.left, SInt16(r.bottom - 2));
  LineTo(SInt16(r.right - 2), SInt16(r.bottom - 2));
  LineTo(SInt16(r.right - 2), y);
  LineTo(gap ? x2 : r.left, y);
  const RGBColor inner = FrameworkLookColorOr(*this, 20, PackedRGB(0xE0E0E0));
  RGBForeColor(&inner);
  const SInt16 y1 = SInt16(y + 1);
  if (gap) {
    MoveTo(x1, y1);
    LineTo(SInt16(r.left + 1), y1);
  } else {
    MoveTo(SInt16(r.left + 1), y1);
  }
  LineTo(SInt16(r.left + 1), SInt16(r.bottom - 3));
  MoveTo(r.left, SInt16(r.bottom - 1));
  LineTo(SInt16(r.right - 1), SInt16(r.bottom - 1));
  LineTo(SInt16(r.right - 1), y1);
  Move(-2, 0);
  LineTo(gap ? x2 : SInt16(r.left + 1), y1);
}

void VI_Handler_Platinum::Draw3DFrame(VIObj& object) {
  ResetPenAndColors();
  const Rect r = object.rect;
  VI_ShiftPressedFrameInside(object);
  PlatinumForeGrey(10);
  PlatinumStroke(r.left, r.top, r.right - 1, r.top);
  PlatinumStroke(r.left, r.top, r.left, r.bottom - 1);
  RGBForeColor(&kButtonBlack);
  MoveTo(SInt16(r.right - 1), r.top);
  LineTo(SInt16(r.right - 1), SInt16(r.bottom - 1));
  LineTo(SInt16(r.left + 1), SInt16(r.bottom - 1));
  Rect q = r;
  InsetRect(&q, 1, 1);
  const UInt16 v = UInt16(object.value & 0xFFFF);
  if (v == 0 || v == 2) {
    RGBForeColor(&kButtonWhite);
    PlatinumStroke(q.left, q.top, q.right - 2, q.top);
    PlatinumStroke(q.left, q.top, q.left, q.bottom - 2);
    PlatinumForeGrey(7);
    MoveTo(SInt16(q.left + 1), SInt16(q.bottom - 1));
    LineTo(SInt16(q.right - 1), SInt16(q.bottom - 1));
    LineTo(SInt16(q.right - 1), SInt16(q.top + 1));
  } else {
    PlatinumForeGrey(11);
    PlatinumStroke(q.left, q.top, q.right - 1, q.top);
    PlatinumStroke(q.left, q.top, q.left, q.bottom - 1);
    PlatinumForeGrey(3);
    PlatinumStroke(q.left + 1, q.top + 1, q.right - 1, q.top + 1);
    PlatinumStroke(q.left + 1, q.top + 1, q.left + 1, q.bottom - 1);
  }
}

}  // namespace forms
