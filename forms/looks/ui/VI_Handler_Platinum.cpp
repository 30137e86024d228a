// Look 4's colour scheme and its simpler drawings: backgrounds, area
// frames, rectangles, rounded rectangles, ovals, lines, splitters and button
// grids.
//
// Every colour of the look is a grey of the fixed ramp, a shade (a colour
// at the lightness of one of those greys, through HSL) or an accent of the
// palette. The palette is program-wide and is replaced from the theme's
// accent table on the first accent request, once: a later change of the
// theme's accents is not followed while the program runs.
#include "forms/looks/ui/VI_Handler_Platinum.h"

#include <algorithm>
#include <iterator>

#include "forms/looks/ui/DrawLinePrimitive.h"
#include "forms/looks/ui/VI_PlatinumDrawing.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/InterfaceColors.h"
#include "platform/Gestalt.h"
#include "platform/draw/ColorSpaces.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Appearance.h"

namespace forms {

namespace {

// Turns a ramp index, a base colour or a colour kind into an RGB value, then paints bevels, rings
// and grid lines from such values as one- or two-pixel strokes. The palette and its loaded flag
// are the state these methods share, and PlatinumAccent fills the palette on demand. DrawAreaFrame
// and DrawRectangle choose a border and leave the painting to PlatinumFrameRect or
// PlatinumTintedFrameRect; DrawSplitter ends in DrawLine. Button grids have their cell edges
// worked out by the same stepwise division in GetGridCellRect, FindGridCell and DrawButtonGrid, so
// a change to one must be made in all three.
constexpr RGBColor kDefaultAccents[8] = {
    {0xEFEF, 0xEFEF, 0xEFEF}, {0xCECE, 0xCECE, 0xFFFF}, {0x9C9C, 0x9C9C, 0xFFFF},
    {0x6363, 0x6363, 0xCECE}, {0x3131, 0x3131, 0x9C9C}, {0x0000, 0x0000, 0x8C8C},
    {0x0000, 0x0000, 0x5252}, {0x0000, 0x0000, 0x0000},
};

// The types whose raised or sunken border sits outside a black frame.
bool IsPlatinumFramedEntryType(SInt8 type) {
  switch (type) {
    case -1:
    case 0:
    case 6:
    case 22:
    case 23:
    case 25: return true;
    default: return false;
  }
}

// Needs bit 0 of the 'appr' answer and a version above 0x0100: 0x0100 itself is refused, 0x0101
// passes. A failing Gestalt call counts as no accents.
bool PlatinumThemeHasAccents() {
  SInt32 present = 0;
  SInt32 version = 0;
  if (Gestalt('appr', &present) != noErr || (present & 1) == 0) return false;
  return Gestalt('apvr', &version) == noErr && version > 0x0100;
}

// The first accent request: the theme's table replaces the palette when it
// has the eight entries of an accent table. Tried once, whatever it gave.
void LoadPlatinumAccents() {
  if (VI_Handler_Platinum::PlatinumAccentPaletteLoaded) return;
  // Set before anything can fail, so each early return below leaves the default palette in place
  // and is not tried again until ResetPlatinumAccentPalette clears the flag.
  VI_Handler_Platinum::PlatinumAccentPaletteLoaded = true;
  if (!PlatinumThemeHasAccents()) return;
  CTabHandle table = nullptr;
  const OSStatus status = GetThemeAccentColors(&table);
  // Tested before the status, so a table that arrives together with an error still reaches
  // DisposeCTable below.
  if (table == nullptr) return;
  // ctSize is the number of entries less one, so 7 means eight entries. A shorter table is ignored
  // whole, as the loop would read past its end; of a longer one the first eight are used.
  if (status == noErr && (**table).ctSize >= 7) {
    for (int i = 0; i < 8; ++i)
      VI_Handler_Platinum::PlatinumAccentPalette[i] = (**table).ctTable[i].rgb;
  }
  DisposeCTable(table);
}

}  // namespace

// -- the colour scheme --

RGBColor VI_Handler_Platinum::PlatinumAccentPalette[8] = {
    kDefaultAccents[0], kDefaultAccents[1], kDefaultAccents[2], kDefaultAccents[3],
    kDefaultAccents[4], kDefaultAccents[5], kDefaultAccents[6], kDefaultAccents[7],
};
bool VI_Handler_Platinum::PlatinumAccentPaletteLoaded = false;

void VI_Handler_Platinum::ResetPlatinumAccentPalette() {
  std::copy(std::begin(kDefaultAccents), std::end(kDefaultAccents), PlatinumAccentPalette);
  PlatinumAccentPaletteLoaded = false;
}

// Apart from the fixed 0 and 1, a higher index is darker: 2 gives 0xEEEE, 7 gives 0x9999 and 15
// gives 0x1111. Index 0 and those out of range keep the initial 0.
void VI_Handler_Platinum::PlatinumGrey(SInt16 index, RGBColor* out) {
  UInt16 channel = 0;
  if (index == 1)
    channel = 0xFFFF;
  else if (index >= 2 && index <= 15)
    channel = UInt16(0x1111 * (16 - index));
  *out = RGBColor{channel, channel, channel};
}

void VI_Handler_Platinum::PlatinumShade(SInt16 index, const RGBColor& base, RGBColor* out) {
  // Lightness 0 or full gives black or white for every base, so these two skip the trip through
  // HSL.
  if (index == 0 || index == 1) {
    PlatinumGrey(index, out);
    return;
  }
  RGBColor grey;
  PlatinumGrey(index, &grey);
  HSLColor hsl;
  RGB2HSL(&base, &hsl);
  // The three channels of a grey are equal, so red alone serves as the 16-bit lightness: index 8
  // gives 0x8888, about 53 per cent.
  hsl.lightness = grey.red;
  HSL2RGB(&hsl, out);
}

void VI_Handler_Platinum::PlatinumAccent(SInt16 index, RGBColor* out) {
  LoadPlatinumAccents();
  // Neighbouring indexes share a palette entry, as 5, 6 and 7 all give entry 2. Index 13 is
  // computed instead: entry 3 at the lightness of grey 13, which is 0x3333.
  switch (index) {
    case 0:
    case 1: PlatinumGrey(index, out); return;
    case 2: *out = PlatinumAccentPalette[0]; return;
    case 3:
    case 4: *out = PlatinumAccentPalette[1]; return;
    case 5:
    case 6:
    case 7: *out = PlatinumAccentPalette[2]; return;
    case 8:
    case 9: *out = PlatinumAccentPalette[3]; return;
    case 10:
    case 11: *out = PlatinumAccentPalette[4]; return;
    case 12: *out = PlatinumAccentPalette[5]; return;
    case 13: PlatinumShade(index, PlatinumAccentPalette[3], out); return;
    default: *out = PlatinumAccentPalette[0]; return;
  }
}

// Multiplying by 0x101 repeats the byte in both halves, so 0xFF becomes 0xFFFF and not 0xFF00.
// Kind 0x0080FF gives red 0, green 0x8080 and blue 0xFFFF; the top byte is ignored.
RGBColor VI_Handler_Platinum::PlatinumKindColor(SInt32 kind) {
  const UInt32 bits = UInt32(kind);
  return RGBColor{UInt16(((bits >> 16) & 0xFF) * 0x101), UInt16(((bits >> 8) & 0xFF) * 0x101),
                  UInt16((bits & 0xFF) * 0x101)};
}

bool VI_Handler_Platinum::GetLookColor(SInt32 kind, RGBColor* out) {
  static constexpr SInt16 kGreys[6] = {0, 3, 8, 1, 3, 2};  // kinds -1 to -6
  // Keeps the table index within 0 to 5: kind -3 reads entry 2, which is grey 8.
  if (kind > -1 || kind < -6) return false;
  PlatinumGrey(kGreys[-1 - kind], out);
  return true;
}

SInt16 VI_Handler_Platinum::GetBorderStyle(const VIObj& object) {
  return VI_SystemBorderStyle(object, 4);
}

// -- the handler's life --

void VI_Handler_Platinum::Open() {}
void VI_Handler_Platinum::Close() {}

bool VI_Handler_Platinum::NeedsBackgroundSnapshot(const VIObj& object) {
  switch (object.category) {
    case kLookRadioButton:
    case kLookCheckBox:
    case kLookBooleanField: return true;
    default: return VI_Handler::NeedsBackgroundSnapshot(object);
  }
}

// -- borders --

void VI_Handler_Platinum::PlatinumFrameRect(const Rect& r, SInt16 style) {
  PlatinumPenSaver saved;
  switch (style) {
    // Styles 1, 2 and 7 draw with the caller's pen size and colour, as only the bevelled styles
    // call PenNormal; a caller that wants a thin black line must set it first, as DrawAreaFrame
    // does.
    case 1:
    case 7: FrameRect(&r); return;
    case 2: {
      Pattern grey;
      PenPat(GetQDGlobalsGray(&grey));
      FrameRect(&r);
      return;
    }
    case 3:
    case 4: {
      PenNormal();
      const SInt16 light = style == 3 ? 1 : 6;
      const SInt16 dark = style == 3 ? 6 : 1;
      PlatinumForeGrey(light);
      // The two paths stop short of each other, so the top right and bottom left corner pixels
      // belong to neither. For a rectangle from 0 to 10 both ways, the pixels (9, 0) and (0, 9)
      // keep what was there.
      PlatinumStroke(r.right - 2, r.top, r.left, r.top);
      PlatinumStrokeTo(r.left, r.bottom - 2);
      PlatinumForeGrey(dark);
      PlatinumStroke(r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1);
      PlatinumStrokeTo(r.right - 1, r.top + 1);
      return;
    }
    case 5: {
      PenNormal();
      Rect ring = r;
      PlatinumForeGrey(7);
      FrameRect(&ring);
      // FrameRect paints inside its rectangle, so growing by 2 leaves one untouched pixel between
      // the grey 7 ring on r's own edge and the grey 2 ring. The whole border reaches three pixels
      // outside r.
      InsetRect(&ring, -2, -2);
      PlatinumForeGrey(2);
      FrameRect(&ring);
      InsetRect(&ring, -1, -1);
      PlatinumForeGrey(1);
      FrameRect(&ring);
      return;
    }
    default: return;
  }
}

void VI_Handler_Platinum::PlatinumTintedFrameRect(const Rect& r, SInt32 colourKind) {
  PlatinumPenSaver saved;
  RGBColor outerDark, face, light, mid;
  const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
  if (PlatinumIsOwnColourKind(colourKind)) {
    PlatinumGrey(7, &outerDark);
    PlatinumGrey(3, &face);
    PlatinumGrey(2, &light);
    PlatinumGrey(6, &mid);
  } else {
    const RGBColor base = PlatinumKindColor(colourKind);
    PlatinumShade(8, base, &outerDark);
    PlatinumShade(3, base, &face);
    PlatinumShade(2, base, &light);
    PlatinumShade(6, base, &mid);
  }
  const SInt32 L = r.left, T = r.top, R = r.right, B = r.bottom;
  PenNormal();
  // The two-pixel face frame goes down first, over the second and third rings. The strokes that
  // follow cover all of it but the bottom and right sides of the third ring.
  RGBForeColor(&face);
  PenSize(2, 2);
  Rect rings = r;
  InsetRect(&rings, 1, 1);
  FrameRect(&rings);
  PenSize(1, 1);
  RGBForeColor(&white);
  PlatinumStroke(R - 2, T, L, T);
  PlatinumStrokeTo(L, B - 1);
  PlatinumStroke(L + 3, B - 4, R - 4, B - 4);
  PlatinumStrokeTo(R - 4, T + 3);
  RGBForeColor(&light);
  PlatinumStroke(R - 3, T + 1, L + 1, T + 1);
  PlatinumStrokeTo(L + 1, B - 2);
  // Starts on the pixel where the white left edge ended, so the bottom left corner turns dark. The
  // same holds for the second ring, where mid follows light; reversing the order would change
  // these corners.
  RGBForeColor(&outerDark);
  PlatinumStroke(L, B - 1, R - 1, B - 1);
  PlatinumStrokeTo(R - 1, T);
  PlatinumStroke(R - 5, T + 3, L + 3, T + 3);
  PlatinumStrokeTo(L + 3, B - 5);
  RGBForeColor(&mid);
  PlatinumStroke(L + 1, B - 2, R - 2, B - 2);
  PlatinumStrokeTo(R - 2, T + 1);
  PlatinumStroke(R - 4, T + 2, L + 2, T + 2);
  PlatinumStrokeTo(L + 2, B - 4);
}

// -- backgrounds, areas and shapes --

void VI_Handler_Platinum::DrawBackground(VIObj& object) {
  RGBColor grey;
  PlatinumGrey(3, &grey);
  // No saver is used here, so grey 3 stays the port's background colour after the call.
  RGBBackColor(&grey);
  const Rect r = object.rect;
  EraseRect(&r);
}

void VI_Handler_Platinum::DrawAreaFrame(VIObj& object) {
  PlatinumPenSaver saved;
  PenNormal();
  PlatinumForeGrey(0);
  Rect r = object.rect;
  const SInt16 stored = object.borderStyle;
  const bool focused = (object.flags & kVIHasFocus) != 0;
  // Puts a black frame one pixel outside the object and the bevel one pixel beyond it. The bevel
  // is left out under focus, where the ring drawn at the end takes its place. It changes r, and
  // the ring is measured from the grown rectangle.
  const auto framedEntry = [&] {
    InsetRect(&r, -1, -1);
    FrameRect(&r);
    InsetRect(&r, -1, -1);
    if (!focused) PlatinumFrameRect(r, stored);
  };
  switch (GetBorderStyle(object)) {
    case 1:
    case 2:
      InsetRect(&r, -1, -1);
      PlatinumFrameRect(r, GetBorderStyle(object));
      break;
    case 3:
      if (IsPlatinumFramedEntryType(object.type)) {
        framedEntry();
      } else {
        // The rectangle is uneven on purpose of the bevel's sides: the white top and left lie
        // three pixels outside the object, the grey 6 bottom and right two. The sunken case below
        // mirrors this, so white is again the outer side.
        r = Rect{SInt16(r.top - 3), SInt16(r.left - 3), SInt16(r.bottom + 2), SInt16(r.right + 2)};
        PlatinumFrameRect(r, stored);
      }
      break;
    case 4:
      // Type 1 has a grey 11 frame in place of the black one and keeps its sunken edge under
      // focus, since it gets no focus ring below.
      if (object.type == 1) {
        InsetRect(&r, -1, -1);
        PlatinumForeGrey(11);
        FrameRect(&r);
        InsetRect(&r, -1, -1);
        PlatinumFrameRect(r, stored);
      } else if (IsPlatinumFramedEntryType(object.type)) {
        framedEntry();
      } else {
        r = Rect{SInt16(r.top - 2), SInt16(r.left - 2), SInt16(r.bottom + 3), SInt16(r.right + 3)};
        PlatinumFrameRect(r, stored);
      }
      break;
    case 5:
      InsetRect(&r, -1, -1);
      PlatinumFrameRect(r, stored);
      break;
    default: break;
  }
  if (focused && (object.type == 23 || object.type == 0 || object.type == -1)) {
    RGBColor ring;
    PlatinumAccent(9, &ring);
    RGBForeColor(&ring);
    // Style 5 left one pixel empty between its inner two rings, and this one-pixel focus ring
    // fills it. With the object's left at 10, the border's rings are at 9, 7 and 6 and the focus
    // ring at 8.
    if (stored == 5) {
      InsetRect(&r, -1, -1);
      PenSize(1, 1);
    } else if (stored == 3 || stored == 4) {
      // r has already grown by 2, so the two-pixel ring lies just outside the black frame: with
      // the object's left at 10, the frame is at 9 and the ring covers 7 and 8.
      InsetRect(&r, -1, -1);
      PenSize(2, 2);
    } else {
      // Styles 1 and 2 grew r by only 1, so 2 more bring the ring to the same place as for styles
      // 3 and 4.
      InsetRect(&r, -2, -2);
      PenSize(2, 2);
    }
    FrameRoundRect(&r, 4, 4);
  }
}

void VI_Handler_Platinum::DrawRectangle(VIObj& object) {
  Rect r = object.rect;
  switch (object.borderStyle) {
    case 3:
    case 4:
      PlatinumFrameRect(r, object.borderStyle);
      InsetRect(&r, 1, 1);
      object.SetRect(r);
      break;
    case 5:
      PlatinumTintedFrameRect(r, object.foreColour);
      // The tinted border is four one-pixel rings deep, so this inset leaves exactly the area
      // inside it. A change to the border's depth must be matched here.
      InsetRect(&r, 4, 4);
      object.SetRect(r);
      break;
    default: FrameRect(&r); break;
  }
}

void VI_Handler_Platinum::DrawRoundRect(VIObj& object) {
  if (object.borderStyle != 5) {
    object.notDrawn = 1;
    return;
  }
  PlatinumPenSaver saved;
  const InterfaceColorSet& colors = InterfaceColors();
  Rect r = object.rect;
  PenNormal();
  RGBForeColor(&colors.highlight);
  FrameRoundRect(&r, 10, 10);
  // Each inset equals the width of the band just drawn: highlight on pixel 0, face on 1 and 2,
  // shadow on 3, counted inwards from the edge.
  InsetRect(&r, 1, 1);
  PenSize(2, 2);
  RGBForeColor(&colors.face);
  FrameRoundRect(&r, 10, 10);
  InsetRect(&r, 2, 2);
  PenSize(1, 1);
  RGBForeColor(&colors.shadow);
  FrameRoundRect(&r, 10, 10);
}

void VI_Handler_Platinum::DrawOval(VIObj& object) {
  Rect r = object.rect;
  switch (object.borderStyle) {
    case 1:
    case 2: FrameOval(&r); return;
    case 3:
    case 4: {
      PlatinumPenSaver saved;
      PenNormal();
      const bool raised = object.borderStyle == 3;
      if (object.foreColour == -1) {
        PlatinumForeGrey(raised ? 1 : 10);
        // QuickDraw angles run clockwise from the top, so this arc goes from the lower left over
        // the top to the upper right. The second, from 45, covers the right and bottom half.
        FrameArc(&r, -135, 180);
        PlatinumForeGrey(raised ? 10 : 1);
        FrameArc(&r, 45, 180);
      } else {
        // The current colour, shaped by the pattern: the white pattern
        // paints the background colour.
        Pattern black, white;
        GetQDGlobalsBlack(&black);
        GetQDGlobalsWhite(&white);
        PenPat(raised ? &white : &black);
        FrameArc(&r, -135, 180);
        PenPat(raised ? &black : &white);
        FrameArc(&r, 45, 180);
      }
      return;
    }
    case 5: {
      PlatinumPenSaver saved;
      PenNormal();
      Rect inner = r;
      InsetRect(&inner, 1, 1);
      PenSize(2, 2);
      PlatinumForeGrey(3);
      FrameOval(&inner);
      PlatinumForeGrey(1);
      // The pen is still 2 x 2, so white covers pixels 0 and 1 and paints over the outer half of
      // the grey band on 1 and 2. Drawn the other way round, the grey would cut into the white.
      FrameOval(&r);
      InsetRect(&inner, 2, 2);
      PenSize(1, 1);
      PlatinumForeGrey(0);
      FrameOval(&inner);
      return;
    }
    default: object.notDrawn = 1; return;
  }
}

// -- lines and splitters --

void VI_Handler_Platinum::DrawLine(VIObj& object) {
  Rect r = object.rect;
  // Makes L, T to R, B run from bottom left to top right. Styles 1 and 2 use the unswapped
  // rectangle instead and pass the direction as a flag.
  if (object.lineRising) std::swap(r.top, r.bottom);
  const bool horizontal = r.top == r.bottom;
  const bool vertical = !horizontal && r.left == r.right;
  const SInt32 L = r.left, T = r.top, R = r.right, B = r.bottom;
  switch (object.borderStyle) {
    case 1:
    case 2: {
      if (object.borderStyle == 2) {
        Pattern grey;
        PenPat(GetQDGlobalsGray(&grey));
      }
      PenState pen;
      GetPenState(&pen);
      Rect line = object.rect;
      // A level line has equal top and bottom, which is an empty rectangle, so it is widened by
      // the pen: at 20 with a pen 2 high, the bottom becomes 22.
      if (horizontal) line.bottom = SInt16(line.top + pen.pnSize.v);
      if (vertical) line.right = SInt16(line.left + pen.pnSize.h);
      DrawLinePrimitive(line, pen.pnSize.h, pen.pnSize.v,
                        object.lineRising != 0 ? kLineFromBottom : 0);
      return;
    }
    case 3:
    case 4: {
      PenNormal();
      // Two one-pixel lines side by side, the second shifted one pixel right and down. Swapping
      // their greys turns the ridge of style 3 into the groove of style 4.
      const SInt16 first = object.borderStyle == 3 ? 1 : 7;
      const SInt16 second = object.borderStyle == 3 ? 7 : 1;
      if (horizontal) {
        PlatinumForeGrey(first);
        PlatinumStroke(L, T, R - 1, T);
        PlatinumForeGrey(second);
        PlatinumStroke(L + 1, T + 1, R, T + 1);
      } else if (vertical) {
        PlatinumForeGrey(first);
        PlatinumStroke(L, T, L, B - 1);
        PlatinumForeGrey(second);
        PlatinumStroke(L + 1, T + 1, L + 1, B);
      } else {
        PlatinumStroke(L, T, R, B);
      }
      return;
    }
    case 5:
      PenNormal();
      if (horizontal) {
        PlatinumForeGrey(1);
        PlatinumStroke(L, T + 1, L, T);
        PlatinumStrokeTo(R - 1, T);
        PlatinumForeGrey(3);
        PlatinumStroke(L + 1, T + 1, R - 1, T + 1);
        PlatinumForeGrey(7);
        PlatinumStroke(L + 1, T + 2, R, T + 2);
        // A stroke that ends where it starts paints one pixel. Here it closes the right end of the
        // three-row bar between the grey 3 row and the grey 7 row.
        PlatinumStroke(R, T + 1, R, T + 1);
      } else if (vertical) {
        PlatinumForeGrey(1);
        PlatinumStroke(L + 1, T, L, T);
        PlatinumStrokeTo(L, B - 1);
        PlatinumForeGrey(3);
        PlatinumStroke(L + 1, T + 1, L + 1, B - 1);
        PlatinumForeGrey(7);
        PlatinumStroke(L + 1, B, L + 2, B);
        PlatinumStroke(L + 2, T + 1, L + 2, B);
      } else {
        PlatinumForeGrey(7);
        PlatinumStroke(L + 2, T + 1, R, B);
        PlatinumForeGrey(1);
        PlatinumStroke(L + 4, T, R + 4, B);
      }
      return;
    default: return;
  }
}

void VI_Handler_Platinum::DrawSplitter(VIObj& object) {
  if (object.borderStyle == 0) return;
  VI_SplitterLineRect(object);
  // Cleared before DrawLine reads it, which would otherwise swap the rectangle's top and bottom.
  // The object keeps the 0 afterwards.
  object.lineRising = 0;
  DrawLine(object);
}

void VI_Handler_Platinum::DrawScrollBar(VIObj&) {}

// -- button grids --

bool VI_Handler_Platinum::GetGridCellRect(const Rect& grid, SInt16 cell, SInt16 columns,
                                          SInt16 rows, Rect* out) {
  // Both counts are checked: two negative counts would multiply into a
  // positive number of cells.
  if (columns <= 0 || rows <= 0 || cell <= 0 || SInt32(cell) > SInt32(columns) * rows) return false;
  // Cells count from 1 along each row: with 4 columns, cell 6 is column 1 of row 1, both counted
  // from 0.
  const SInt32 column = (cell - 1) % columns;
  const SInt32 row = (cell - 1) / columns;
  SInt32 x = grid.left;
  SInt32 k = columns;
  // Each step divides the width still left by the columns still left, so the rounding is spread
  // and the last edge falls exactly on right - 1. A width of 11 in 3 columns gives edges 0, 3, 6
  // and 10. k stays at least 1, as column is less than columns.
  for (SInt32 i = 0; i < column; ++i, --k) x += (grid.right - 1 - x) / k;
  out->left = SInt16(x);
  out->right = SInt16(x + (grid.right - 1 - x) / k);
  SInt32 y = grid.top;
  k = rows;
  for (SInt32 i = 0; i < row; ++i, --k) y += (grid.bottom - 1 - y) / k;
  out->top = SInt16(y);
  out->bottom = SInt16(y + (grid.bottom - 1 - y) / k);
  return true;
}

SInt16 VI_Handler_Platinum::FindGridCell(const Rect& grid, SInt16 columns, SInt16 rows, SInt16 none,
                                         Point where) {
  // PtInRect leaves out the right and bottom edges, so a point that passes is at most right - 1
  // and bottom - 1, where the last edges lie. With positive counts both loops therefore stop
  // inside the grid.
  if (!PtInRect(where, &grid)) return none;
  SInt32 cell = 1;
  SInt32 y = grid.top;
  for (SInt32 k = rows; k >= 1; --k) {
    y += (grid.bottom - 1 - y) / k;
    // A point on a dividing line belongs to the cell before it: with edges 0, 3, 6 and 10,
    // position 3 is in the first cell and 4 in the second.
    if (y >= where.v) break;
    cell += columns;
  }
  SInt32 x = grid.left;
  for (SInt32 k = columns; k >= 1; --k) {
    x += (grid.right - 1 - x) / k;
    if (x >= where.h) break;
    cell += 1;
  }
  // The product of the counts can exceed 16 bits: the last cell of 300 columns by 200 rows is
  // 60000, which is held at 32767 instead of wrapping to a negative number.
  return SInt16(std::clamp<SInt32>(cell, -0x8000, 0x7FFF));
}

namespace {

// A cell's picture moved by one pixel and its edge drawn pressed (grey 7
// over grey 3) or released (white over grey 7).
void DrawPlatinumCellEdge(const Rect& cell, bool pressed) {
  Rect moved = {SInt16(cell.top + 1), SInt16(cell.left + 1), cell.bottom, cell.right};
  // Moves the pixels already on screen, so a press and a release must come in pairs. The row and
  // column this empties, top and left when pressed or bottom and right when released, are covered
  // by the strokes below.
  ScrollRect(&moved, pressed ? 1 : -1, pressed ? 1 : -1, nullptr);
  Rect q = cell;
  InsetRect(&q, 1, 1);
  if (pressed) {
    PlatinumForeGrey(7);
    PlatinumStroke(q.left, q.bottom, q.left, q.top);
    LineTo(q.right, q.top);
    PlatinumForeGrey(3);
    PlatinumStroke(q.left + 1, q.bottom, q.left + 1, q.top + 1);
    PlatinumStrokeTo(q.right, q.top + 1);
  } else {
    PlatinumForeGrey(1);
    PlatinumStroke(q.left, q.bottom, q.left, q.top);
    LineTo(q.right, q.top);
    PlatinumForeGrey(7);
    PlatinumStroke(q.left + 1, q.bottom, q.right, q.bottom);
    PlatinumStrokeTo(q.right, q.top + 1);
  }
}

// A grid count from a title, as whole cells; beyond the 16-bit range the
// geometry calls take, the count is cut (such grids have no room for their
// cells anyway).
SInt16 PlatinumGridCount(double count) {
  // Written so that a NaN also ends as 0. A count of 0 still draws one line in DrawButtonGrid,
  // while -1 stops its loops from running at all; GetGridCellRect refuses both.
  if (!(count > 0)) return count < 0 ? SInt16(-1) : SInt16(0);
  return SInt16(std::min(count, 32767.0));
}

}  // namespace

void VI_Handler_Platinum::DrawButtonGrid(VIObj& object) {
  ResetPenAndColors();
  RGBColor remembered;
  GetForeColor(&remembered);
  double columnsReal = 0, rowsReal = 0;
  object.GetGridSize(&columnsReal, &rowsReal);
  const SInt16 c = PlatinumGridCount(columnsReal);
  const SInt16 n = PlatinumGridCount(rowsReal);
  const Rect g = object.rect;
  const SInt32 L = g.left, T = g.top, R = g.right, B = g.bottom;

  SInt32 x = L;
  // Runs once per line, one more than the columns, with i the columns still to come. The first
  // line gets no grey on its left and the last no white on its right; i = 0 is also kept out of
  // the division.
  for (SInt32 i = c; i >= 0; --i) {
    if (i != 0) {
      PlatinumForeGrey(1);
      PlatinumStroke(x + 1, T, x + 1, B - 1);
    }
    if (i != c) {
      PlatinumForeGrey(7);
      PlatinumStroke(x - 1, T, x - 1, B - 1);
    }
    if (i != 0) x += (R - 1 - x) / i;
  }
  SInt32 y = T;
  for (SInt32 i = n; i >= 0; --i) {
    if (i != 0) {
      PlatinumForeGrey(1);
      PlatinumStroke(L, y + 1, R - 1, y + 1);
    }
    if (i != n) {
      PlatinumForeGrey(7);
      PlatinumStroke(L, y - 1, R - 1, y - 1);
    }
    if (i != 0) y += (B - 1 - y) / i;
  }

  // The dividing lines come last because the bevel strokes run the full height and width of the
  // grid and cross them.
  RGBForeColor(&remembered);
  x = L;
  for (SInt32 i = c; i >= 0; --i) {
    PlatinumStroke(x, T, x, B - 1);
    if (i != 0) x += (R - 1 - x) / i;
  }
  y = T;
  for (SInt32 i = n; i >= 0; --i) {
    PlatinumStroke(L, y, R - 1, y);
    if (i != 0) y += (B - 1 - y) / i;
  }

  // A value beyond the 16-bit cell numbers names no cell (rather than the
  // cell its low bits would name).
  Rect cell;
  if (object.value > 0 && object.value <= 0x7FFF &&
      GetGridCellRect(g, SInt16(object.value), c, n, &cell))
    DrawPlatinumCellEdge(cell, true);
  RGBForeColor(&remembered);
}

void VI_Handler_Platinum::DrawGridCell(const Rect& grid, SInt16 cell, SInt16 columns, SInt16 rows,
                                       bool pressed) {
  Rect c;
  // An invalid cell returns before the normalising call too, so the port is left as it was.
  if (!GetGridCellRect(grid, cell, columns, rows, &c)) return;
  DrawPlatinumCellEdge(c, pressed);
  (void)NormalizeThemeDrawingState();
}

void VI_Handler_Platinum::DrawFramePressed(VIObj& object) {
  Rect r = object.rect;
  InsetRect(&r, 1, 1);
  r.top = SInt16(r.top + 1);
  r.left = SInt16(r.left + 1);
  // Shifts the picture already on screen one pixel up and left without redrawing it; the emptied
  // bottom row and right column are filled with the background.
  ScrollRect(&r, -1, -1, nullptr);
}

}  // namespace forms
