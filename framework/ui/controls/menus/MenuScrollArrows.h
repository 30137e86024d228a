// What the scrolling menus (the text menu and the font menu) draw alike:
// their fonts, a glyph of the symbol font "%Menu", and in the theme drawing
// a row's background and an arrow band.
#pragma once

#include "platform/MacTypes.h"

class VPainter;

// White text on a hilited row: the drawing layer's srcOr paints white ink
// as nothing on a colour, so while one of these lives (and is active) text
// is copied with the row's colour behind it instead: the look colour of the
// classic drawing, or the theme's selected menu background.
class StHilitedRowText {
 public:
  StHilitedRowText(VPainter* painter, bool active, bool theme, SInt32 classicBackColor);
  ~StHilitedRowText();
  StHilitedRowText(const StHilitedRowText&) = delete;
  StHilitedRowText& operator=(const StHilitedRowText&) = delete;

 private:
  VPainter* painter_;
  bool active_;
  SInt32 savedBack_ = 0;
};

// The painter's system font kinds of a menu and of a small menu.
inline constexpr SInt32 kMenuSystemFontKind = 0;
inline constexpr SInt32 kMenuSmallSystemFontKind = 1;
// The character whose width is a menu's mark column at least.
inline constexpr UInt16 kMenuCheckWidthChar = 0x12;

// Draws the glyph of "%Menu" at x on the baseline (-1: the symbol font's
// ascent), in the painter's size and text colour; the painter's font name
// is set back after.
void DrawMenuGlyph(VPainter* painter, UInt16 glyph, SInt32 x, SInt32 baseline);
// The width of the glyph in "%Menu" at the painter's size.
SInt16 MenuGlyphWidth(VPainter* painter, UInt16 glyph);

// The theme drawing of a row band (left, top, width, height in the painter's
// coordinates): the menu background inset by 4 at top and bottom, then the
// menu item in the state (kThemeMenuActive, kThemeMenuSelected,
// kThemeMenuDisabled) and item type.
void DrawThemeMenuRow(VPainter* painter, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                      SInt16 state, UInt16 itemType);
// The theme menu background alone over the band (the pop-up menu's when
// small).
void DrawThemeMenuRowBackground(VPainter* painter, SInt32 left, SInt32 top, SInt32 width,
                                SInt32 height, bool small);
// An arrow band at the painter's origin in the theme drawing: the row as
// selected when hilited and enabled, disabled when not enabled, else
// active, and U+25BC (down) or U+25B2 (up) centred in the theme menu item
// font (the small system font when small), white when selected, grey when
// disabled, black otherwise.
void DrawThemeMenuArrowBand(VPainter* painter, SInt16 width, SInt16 height, bool down, bool hilited,
                            bool enabled, bool small);
