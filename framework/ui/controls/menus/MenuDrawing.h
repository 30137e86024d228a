// The drawing pieces every framework menu shares: the symbol font "%Menu"
// and its glyphs, the items' system font, text in the theme's font roles,
// and the theme's band behind an item, a scroll arrow or a font row. The
// text menus, the font menu and the items draw through these, so that one
// look is drawn one way.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Appearance.h"

class VPainter;
class VString;

// Look colours of the classic drawing: the menu's background and an item's
// band, plain and hilited; an item's text enabled, hilited and disabled;
// the light copy under the etched text of look 3; the edges of the menu.
enum : SInt32 {
  kMenuBackgroundColor = 33,
  kMenuHiliteColor = 34,
  kMenuTextColor = 25,
  kMenuHiliteTextColor = 32,
  kMenuDisabledTextColor = 29,
  kMenuEtchColor = 20,
  kMenuLightEdgeColor = 0,
  kMenuDarkEdgeColor = 42,
};
// The menu types of the theme's menu background: a pull-down menu, and a
// small menu's pop-up.
inline constexpr ThemeMenuItemType kMenuThemeTypePullDown = 0;
inline constexpr ThemeMenuItemType kMenuThemeTypePopUp = 1;
// Text colours of the theme drawing (0x00BBGGRR): enabled, hilited,
// disabled.
inline constexpr SInt32 kMenuThemeTextColor = 0x000000;
inline constexpr SInt32 kMenuThemeHiliteTextColor = 0xFFFFFF;
inline constexpr SInt32 kMenuThemeDisabledTextColor = 0x888888;

// The painter's font becomes the symbol font, or the items' system font
// (the small one when asked).
void UseMenuSymbolFont(VPainter* painter);
void UseMenuItemFont(VPainter* painter, bool small);
// A glyph code of the symbol font (the painter's font must be it): its
// width, and the glyph drawn at the painter's text position.
SInt16 MenuGlyphWidth(VPainter* painter, UInt16 glyph);
void DrawMenuGlyph(VPainter* painter, UInt16 glyph);
// The character the theme drawing shows for a symbol glyph (the check
// U+2713, the dash '-', the modifier keys, the scroll arrows U+25B2 and
// U+25BC); 0 for the others.
UniChar MenuThemeCharOf(UInt16 glyph);

// One line of text in a theme font role, in a box of port coordinates
// (just: 0 left, 1 centred, -1 flush right), in the port's fore colour.
void DrawMenuThemeText(VPainter* painter, const VString& text, ThemeFontID font, SInt16 just,
                       const Rect& box);
SInt16 MenuThemeTextWidth(const VString& text, ThemeFontID font);
// The ascent and descent of a theme font role.
SInt16 MenuThemeFontHeight(ThemeFontID font);

// The theme's item band at the painter's origin, width wide, for an item
// height high: from 1 to height + 2 (3 to height when small); the menu
// background inset by 4 at top and bottom, then the item in the state and
// type.
void DrawMenuThemeBand(VPainter* painter, SInt16 width, SInt16 height, bool small,
                       ThemeMenuState state, ThemeMenuItemType type);
