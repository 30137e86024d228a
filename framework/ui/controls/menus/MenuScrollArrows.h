// What the scrolling menus (the text menu and the font menu) draw beyond
// the shared pieces of MenuDrawing.h: a row's theme background (the font
// menu's rows are their own height, not an item's band), the theme's arrow
// band, and white text over a hilited row.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Appearance.h"

class VPainter;

// The character whose width is a menu's mark column at least.
inline constexpr UInt16 kMenuCheckWidthChar = 0x12;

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

// The theme drawing of a row (left, top, width, height in the painter's
// coordinates): the menu background inset by 4 at top and bottom, then the
// menu item in the state and item type.
void DrawThemeMenuRow(VPainter* painter, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                      ThemeMenuState state, ThemeMenuItemType itemType);
// The theme menu background alone over the band (the pop-up menu's when
// small).
void DrawThemeMenuRowBackground(VPainter* painter, SInt32 left, SInt32 top, SInt32 width,
                                SInt32 height, bool small);
// An arrow band at the painter's origin in the theme drawing: the item's
// band, selected when hilited and enabled, disabled when not enabled, else
// active, and U+25BC (down) or U+25B2 (up) centred in the theme menu item
// font (the small system font when small), white when selected, grey when
// disabled, black otherwise.
void DrawThemeMenuArrowBand(VPainter* painter, SInt16 width, SInt16 height, bool down, bool hilited,
                            bool enabled, bool small);
