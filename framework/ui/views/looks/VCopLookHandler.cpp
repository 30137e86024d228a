/*
 * Draws the numbered box types of a line-drawn look and answers its colours, fonts and metrics.
 * The constructor notes the Appearance version and has the theme's accent colours read into one
 * table that all handlers share; GetColor takes its accent entries from that table, or from
 * built-in values when the theme gave none. DrawBox picks a helper by type, and composite types
 * call DrawBox again with another type and often a changed rectangle. The helpers pass colour
 * indexes, not colours.
 */
#include "framework/ui/views/looks/VCopLookHandler.h"

#include <array>

#include "framework/ui/views/looks/LookBoxes.h"
#include "framework/ui/views/looks/LookTables.h"
#include "platform/Gestalt.h"
#include "platform/ui/Appearance.h"

using namespace looks;

namespace {

// The theme's eight accent colours, read once per program; the built-in
// reds stand in until (or unless) the theme gives a table.
struct AccentTable {
  bool read = false;
  bool fromTheme = false;
  // Counts the calls made to the theme, not the attempts: with a version of 0x0100 or lower, read
  // becomes true while this stays 0.
  int reads = 0;
  std::array<PackedRGB, 8> colors{};
};
// The table is made on first use and handed out by reference, so a change through one caller is
// seen by every handler.
AccentTable& Accents() {
  static AccentTable table;
  return table;
}

void ReadAccentColors() {
  AccentTable& t = Accents();
  if (t.read) return;
  // Set before the early returns below, so that a low version or a failed call also uses up the
  // single attempt. Later handlers then keep the built-in colours without asking again.
  t.read = true;
  if (AppearanceVersion() <= 0x0100) return;
  CTabHandle table = nullptr;
  ++t.reads;
  if (GetThemeAccentColors(&table) != noErr || !table) return;
  // A table of fewer than eight entries is no accent table.
  if ((**table).ctSize >= 7) {
    // ctSize is the number of entries less one, so 7 or more means that indexes 0 to 7 can be read
    // here.
    for (int i = 0; i < 8; ++i) t.colors[size_t(i)] = PackRGBColor((**table).ctTable[i].rgb);
    t.fromTheme = true;
  }
  // The colours were copied in packed form, so the table can go. It is freed even when it was too
  // short to be used.
  DisposeCTable(table);
}

// Entry i (0-7) of the accent table, or the built-in colour of a look
// colour index.
PackedRGB Accent(int entry, UInt32 builtIn) {
  const AccentTable& t = Accents();
  // One flag decides for all eight entries, so theme colours and built-in ones are not mixed.
  return t.fromTheme ? t.colors[size_t(entry)] : PackedRGB(builtIn);
}

// Type 4: a light frame around a white field.
void DrawCopField(VPainter* p, SInt32 state, const VString* title, const Box& b) {
  Fill(p, 38, b);
  if (state == kDisabled) {
    Frame(p, 46, b.Inset(1));
  } else {
    Edges(p, 41, 0, b);
    Frame(p, 10, b.Inset(1));
  }
  // Low boxes give up a pixel of margin to leave room for the title: at height 17 the content
  // starts 2 pixels in, at height 18 it starts 3 pixels in.
  const Box content = b.height <= 17 ? b.Inset(2) : b.Inset(3);
  Fill(p, state == kPushed ? 30 : 0, content);
  Title(p, title, FieldTitleColor(state), 0, content, true);
}

// Type 14: a 6-pixel strip of alternate pixels along the longer side.
void DrawCopGrip(VPainter* p, const Box& b) {
  static const Pattern kEven{{0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00}};
  static const Pattern kOdd{{0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55}};
  const Box strip =
      b.width >= b.height ? Box{b.left, b.top, b.width, 6} : Box{b.left, b.top, 6, b.height};
  // The parity of the top row decides which pattern goes with which colour. A strip at top 4 uses
  // kEven for colour 0 and kOdd for colour 46; at top 5 the two change places.
  const bool even = (b.top & 1) == 0;
  SetBack(p, 40);
  p->SetFillPatternData(even ? kEven : kOdd);
  Fill(p, 0, strip);
  p->SetDrawingMode(1);
  p->SetFillPatternData(even ? kOdd : kEven);
  Fill(p, 46, strip);
  // Mode and pattern are put back, or later fills with this painter would still be hatched.
  p->SetDrawingMode(0);
  p->SetFillPattern(6);
}

// Types 19 and 20: a mid-grey track shaded along its long edges.
void DrawCopTrack(VPainter* p, SInt32 type, SInt32 state, const Box& b) {
  if (state == kDisabled || state == kInactive) {
    Fill(p, 37, b);
    return;
  }
  Fill(p, 41, b);
  if (type == 19) {
    // The shading takes two rows at each long edge, and bottom() is one past the box. With top 0
    // and height 16, rows 0 and 1 get colours 44 and 43, and rows 14 and 15 get 40 and 39. The
    // other branch does the same with columns.
    Line(p, 44, b.left, b.top, b.right() - 1, b.top);
    Line(p, 43, b.left, b.top + 1, b.right() - 1, b.top + 1);
    Line(p, 40, b.left, b.bottom() - 2, b.right() - 1, b.bottom() - 2);
    Line(p, 39, b.left, b.bottom() - 1, b.right() - 1, b.bottom() - 1);
  } else {
    Line(p, 44, b.left, b.top, b.left, b.bottom() - 1);
    Line(p, 43, b.left + 1, b.top, b.left + 1, b.bottom() - 1);
    Line(p, 40, b.right() - 2, b.top, b.right() - 2, b.bottom() - 1);
    Line(p, 39, b.right() - 1, b.top, b.right() - 1, b.bottom() - 1);
  }
}

// Types 21 and 22: an accent-coloured thumb with a grip at its centre.
void DrawCopThumb(VPainter* p, SInt32 type, SInt32 state, const Box& b) {
  // Pushing moves each accent colour below up by one index, for example the face from 51 to 52 and
  // the grip from 50 to 51. Only the frame, 56, stays the same.
  const bool pushed = state == kPushed;
  Fill(p, pushed ? 52 : 51, b);
  Frame(p, 56, b);
  const Box inner = b.Inset(1);
  TopLeftEdges(p, pushed ? 51 : 50, inner);
  BottomRightEdges(p, pushed ? 53 : 52, inner);
  const bool level = type == 22;
  // The grip is 8 pixels long in the direction tested here, so a thumb of 9 pixels or fewer stays
  // plain.
  if ((level ? b.height : b.width) <= 9) return;
  const SInt32 cx = b.left + b.width / 2, cy = b.top + b.height / 2;
  for (SInt32 i = 0; i < 4; ++i) {
    // The offsets are -3, -1, 1 and 3. Each light line is followed by a dark one at the next
    // offset, shifted by one pixel, so the pairs fill -3 to 4 without a gap.
    const SInt32 at = -3 + 2 * i;
    if (level) {
      Line(p, pushed ? 51 : 50, cx - 3, cy + at, cx + 1, cy + at);
      Line(p, pushed ? 54 : 53, cx - 2, cy + at + 1, cx + 2, cy + at + 1);
      Line(p, pushed ? 50 : 49, cx - 3, cy + at + 1, cx - 3, cy + at + 1);
    } else {
      Line(p, pushed ? 51 : 50, cx + at, cy - 3, cx + at, cy + 1);
      Line(p, pushed ? 54 : 53, cx + at + 1, cy - 2, cx + at + 1, cy + 2);
      Line(p, pushed ? 50 : 49, cx + at + 1, cy - 3, cx + at + 1, cy - 3);
    }
  }
}

// A triangle of four lines (7, 5, 3 and 1 pixels) centred in the box,
// its point towards the left (26), right (27), top (28) or bottom (29).
void DrawTriangle(VPainter* p, SInt32 color, SInt32 type, SInt32 cx, SInt32 cy) {
  // All directions use the four rows or columns from -2 to +1 about the centre. Type 26 starts
  // with its 7-pixel line at cx + 1 and ends in the point at cx - 2; type 27 runs the other way
  // over the same columns.
  for (SInt32 i = 0; i < 4; ++i) {
    const SInt32 half = 3 - i;  // 7, 5, 3, 1 pixels
    switch (type) {
      case 26: Line(p, color, cx + 1 - i, cy - half, cx + 1 - i, cy + half); break;
      case 27: Line(p, color, cx - 2 + i, cy - half, cx - 2 + i, cy + half); break;
      case 28: Line(p, color, cx - half, cy + 1 - i, cx + half, cy + 1 - i); break;
      default: Line(p, color, cx - half, cy - 2 + i, cx + half, cy - 2 + i); break;
    }
  }
}

// Types 26 to 29: a bevelled square with a triangle.
void DrawCopArrow(VPainter* p, SInt32 type, SInt32 state, const Box& b) {
  // An inactive arrow draws nothing at all, not even its face, so whatever lies beneath stays
  // visible.
  if (state == kInactive) return;
  const bool pushed = state == kPushed, disabled = state == kDisabled;
  Fill(p, pushed ? 44 : 38, b);
  if (!disabled) {
    TopLeftEdges(p, pushed ? 46 : 0, b.Inset(1));
    BottomRightEdges(p, pushed ? 42 : 41, b.Inset(1));
  }
  const SInt32 color = disabled ? 44 : 10;
  // Only two opposite sides get an outline: left and right for types 26 and 27, top and bottom for
  // 28 and 29.
  if (type <= 27) {
    Line(p, color, b.left, b.top, b.left, b.bottom() - 1);
    Line(p, color, b.right() - 1, b.top, b.right() - 1, b.bottom() - 1);
  } else {
    Line(p, color, b.left, b.top, b.right() - 1, b.top);
    Line(p, color, b.left, b.bottom() - 1, b.right() - 1, b.bottom() - 1);
  }
  DrawTriangle(p, color, type, b.left + b.width / 2, b.top + b.height / 2);
}

// Type 32: the pop-up box with its double arrow.
void DrawCopPopUpBox(VPainter* p, SInt32 state, const Box& b) {
  const bool disabled = state == kDisabled;
  Fill(p, 38, b.Inset(1));
  const SInt32 outline = disabled ? 43 : 10;
  // Each outline line stops one pixel short of the corners, and the fill above is inset, so the
  // four corner pixels keep the background and the box looks rounded.
  Line(p, outline, b.left + 1, b.top, b.right() - 2, b.top);
  Line(p, outline, b.left + 1, b.bottom() - 1, b.right() - 2, b.bottom() - 1);
  Line(p, outline, b.left, b.top + 1, b.left, b.bottom() - 2);
  Line(p, outline, b.right() - 1, b.top + 1, b.right() - 1, b.bottom() - 2);
  const SInt32 cx = b.right() - 12, cy = b.top + b.height / 2;
  // The upper triangle grows from 1 to 7 pixels in rows cy - 5 to cy - 2, the lower one shrinks
  // from 7 to 1 in rows cy + 1 to cy + 4. Two empty rows part them.
  for (SInt32 i = 0; i < 4; ++i) {
    Line(p, outline, cx - i, cy - 5 + i, cx + i, cy - 5 + i);
    Line(p, outline, cx - 3 + i, cy + 1 + i, cx + 3 - i, cy + 1 + i);
  }
  if (disabled) {
    Line(p, 41, b.right() - 22, b.top + 1, b.right() - 22, b.bottom() - 2);
    return;
  }
  const Box inner = b.Inset(1);
  TopLeftEdges(p, 0, inner);
  BottomRightEdges(p, 41, inner);
  // Type 34 draws this box 22 pixels wide, where the divider at right() - 22 would fall on the
  // left outline. The test leaves it out there.
  if (b.width > 25) {
    Line(p, 42, b.right() - 22, b.top + 1, b.right() - 22, b.bottom() - 2);
    Line(p, 0, b.right() - 21, b.top + 1, b.right() - 21, b.bottom() - 2);
  }
}

}  // namespace

namespace looks {

bool AppearancePresent() {
  SInt32 response = 0;
  return Gestalt('appr', &response) == noErr && (response & 1) != 0;
}

SInt32 AppearanceVersion() {
  SInt32 version = 0;
  // Zero stands for an absent manager as well as for a failed call, and both version tests in this
  // code then take the path without the theme.
  if (!AppearancePresent() || Gestalt('apvr', &version) != noErr) return 0;
  return version;
}

int AccentTableReads() { return Accents().reads; }

// Handlers that already exist share the table, so they too go back to the built-in colours; the
// next handler made may read the theme again.
void ResetForTests() { Accents() = AccentTable{}; }

}  // namespace looks

VCopLookHandler::VCopLookHandler() {
  // The two version limits differ: from 0x0101 to 0x010F the accent colours are read although
  // hasAppearance11 is false.
  hasAppearance11 = AppearanceVersion() >= 0x0110;
  if (AppearancePresent()) ReadAccentColors();
}

bool VCopLookHandler::DrawBox(VPainter* p, SInt32 type, SInt32 state, SInt32 left, SInt32 top,
                              SInt32 width, SInt32 height, const VString* title, const SInt32*) {
  const StDrawingLook drawing(this);
  const Box b{left, top, width, height};
  BeginBox(p);
  switch (type) {
    case 0:
      // Before version 1.1 the background is left as it is. Types 2 and 37 draw through this case,
      // so they then add only their edges.
      if (!hasAppearance11) break;
      Fill(p, 38, b);
      DrawSeparator(p, b);
      break;
    case 1: DrawSeparator(p, b); break;
    case 2:
      DrawBox(p, 0, state, left, top, width, height, nullptr, nullptr);
      Edges(p, 21, 20, b);
      DrawGroupTitle(p, title, state, b);
      break;
    case 3: DrawFlatFace(p, 0, state, title, b); break;
    case 4: DrawCopField(p, state, title, b); break;
    case 5:
    case 6:
    case 8: DrawMenuElement(p, LineLook::kCop, type, state, title, b); break;
    case 7: DrawMenuSeparator(p, b, true); break;
    case 9:
    case 10: DrawButton(p, LineLook::kCop, type, state, title, b); break;
    case 11: DrawButtonTitle(p, LineLook::kCop, state, title, b); break;
    case 12: DrawPictureCheck(p, fRadios[StatePictureIndex(state)], state, title, b); break;
    case 13: DrawPictureCheck(p, fChecks[StatePictureIndex(state)], state, title, b); break;
    case 14: DrawCopGrip(p, b); break;
    case 15: DrawDivider(p, b); break;
    case 16: Edges(p, 0, 41, b); break;
    case 17: Edges(p, 21, 20, b); break;
    case 18: DrawEtched(p, b); break;
    case 19:
    case 20: DrawCopTrack(p, type, state, b); break;
    case 21:
    case 22: DrawCopThumb(p, type, state, b); break;
    case 23: Frame(p, state == kDisabled || state == kInactive ? 46 : 10, b); break;
    case 24:
    case 25:
      Fill(p, state == kInactive ? 38 : 46, b);
      // Just the normal state gets the two dark lines; other states keep the plain fill.
      if (state != kNormal) break;
      if (type == 24) {
        Line(p, 10, b.left, b.top, b.left, b.bottom() - 1);
        Line(p, 10, b.right() - 1, b.top, b.right() - 1, b.bottom() - 1);
      } else {
        Line(p, 10, b.left, b.top, b.right() - 1, b.top);
        Line(p, 10, b.left, b.bottom() - 1, b.right() - 1, b.bottom() - 1);
      }
      break;
    case 26:
    case 27:
    case 28:
    case 29: DrawCopArrow(p, type, state, b); break;
    case 30:
      // The button is drawn one pixel beyond the box at the top, right and bottom, while the arrow
      // is centred in the box itself and moves by (1, 1) when pushed.
      DrawBox(p, 9, state, left, top - 1, width + 1, height + 2, nullptr, nullptr);
      if (state == kNormal || state == kPushed || state == kDisabled) {
        const SInt32 d = state == kPushed ? 1 : 0;
        DrawPictureCentred(p, fPopUpArrow, b,
                           state == kDisabled ? PictureMode::kDimmed : PictureMode::kNormal, d, d);
      }
      break;
    case 31: Fill(p, 47, b); break;
    case 32: DrawCopPopUpBox(p, state, b); break;
    case 33: DrawBox(p, 6, state, left, top, width - 22, height, title, nullptr); break;
    case 34:
      // The field and the 22-pixel pop-up box leave 2 pixels between them: at width 100 the field
      // covers 0 to 75 and the box 78 to 99.
      DrawBox(p, 4, state, left, top, width - 24, height, title, nullptr);
      DrawBox(p, 32, state, b.right() - 22, top, 22, height, nullptr, nullptr);
      break;
    case 35: DrawBox(p, 3, state, left, top, width, height, title, nullptr); break;
    case 37:
      DrawBox(p, 0, state, left, top, width, height, nullptr, nullptr);
      Edges(p, 0, 41, b);
      break;
    default: DefaultBox(p, b); break;
  }
  return true;
}

PackedRGB VCopLookHandler::GetColor(SInt32 index) {
  RGBColor hilite{};
  LMGetHiliteRGB(&hilite);
  // Read anew on every call, so a changed highlight colour shows at the next drawing.
  const PackedRGB highlight = PackRGBColor(hilite);
  const bool blackOrWhite = highlight == Grey(0) || highlight == Grey(0xFF);
  switch (index) {
    case 17:
    case 18:
    case 33: return Grey(0xDD);
    case 19:
    case 37: return Grey(0xEE);
    case 20:
    case 24:
    case 27:
    case 32:
    case 35: return Grey(0xFF);
    case 21:
    case 43:
    case 29:
    case 65: return Grey(0x88);
    case 22:
    case 45: return Grey(0x66);
    case 23:
    case 42: return Grey(0x99);
    case 25:
    case 26:
    case 31: return Grey(0);
    case 28:
    // White exactly when entry 30 comes out black: a black highlight stays black, and a white one
    // is replaced by black there.
    case 61: return blackOrWhite ? Grey(0xFF) : Grey(0);
    case 30: return highlight == Grey(0xFF) ? Grey(0) : highlight;
    case 38: return Grey(0xDD);
    case 39: return Grey(0xCC);
    case 40:
    case 60:
    case 62: return Grey(0xBB);
    case 41: return Grey(0xAA);
    case 44: return Grey(0x77);
    case 47: return Grey(0x44);
    case 48: return Grey(0x22);
    case 34: return Accent(4, 0x993333);
    case 49: return Accent(0, 0xEEEEEE);
    case 50: return Accent(1, 0xFFCCCC);
    case 51: return Accent(2, 0xFF9999);
    case 52: return Accent(3, 0xCC6666);
    case 53: return Accent(4, 0x993333);
    case 54: return Accent(5, 0x880000);
    case 55: return Accent(6, 0x550000);
    case 56: return Accent(7, 0x000000);
    case 57: return Accent(3, 0xCC6666);
    case 58: return Accent(5, 0x880000);
    default: return CommonColor(index);
  }
}

bool VCopLookHandler::GetSystemFont(CGrafPtr, SInt32 kind, VString& name, SInt16& size, bool& bold,
                                    bool& italic) {
  switch (kind) {
    case 0:
    case 2: SetFont(name, size, bold, italic, 0, SystemFontSize()); return true;
    case 1:
    case 3: SetFont(name, size, bold, italic, 1, 9, true); return true;
    case 4:
    case 5:
    case 7: SetFont(name, size, bold, italic, 1, 9); return true;
    case 6: SetFont(name, size, bold, italic, 1, 10); return true;
    // An unknown kind leaves all the output arguments untouched.
    default: return false;
  }
}

SInt32 VCopLookHandler::GetMetric(SInt32 kind) {
  switch (kind) {
    case 0: {
      if (!hasAppearance11) return 0;
      ThemeScrollBarThumbStyle style = 0;
      // A failed call and every style other than 1 give 0.
      return GetThemeScrollBarThumbStyle(&style) == noErr && style == 1 ? 1 : 0;
    }
    case 4: {
      if (!hasAppearance11) return 0;
      ThemeScrollBarArrowStyle style = 0;
      return GetThemeScrollBarArrowStyle(&style) == noErr && style == 1 ? 1 : 0;
    }
    case 1:
    case 2:
    case 3:
    case 5: {
      // A failing call leaves the metric as it found it.
      SInt32 metric = 0;
      IgnoreError(GetThemeMetric(0, &metric), "the metric stays 0, as the call left it");
      return metric;
    }
    case 7: return 24;
    case 8:
    case 9: return 22;
    case 10: return 18;
    default: return 0;
  }
}
