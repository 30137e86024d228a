/*
 * Supplies the glyph, text and band drawing that the menu code shares, in two families. The
 * classic calls work through the painter's own font and text drawing, so the caller picks a font
 * first and then measures or draws. The theme text calls turn the text into a temporary CFString,
 * hand it to the Appearance calls with a theme font and release it before returning.
 * MenuThemeCharOf links the two families by mapping symbol glyph codes to Unicode characters.
 */
#include "framework/ui/controls/menus/MenuDrawing.h"

#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/looks/VMacThemeDrawContext.h"
#include "platform/CFString.h"

namespace {

// A theme string of the text (at most 255 characters), released by the
// caller.
CFStringRef MenuThemeStringOf(const VString& text) {
  UniChar units[256];
  const SInt32 n = text.ToUniBuffer(units, 0, 256);
  return CFStringCreateWithCharacters(nullptr, units, n);
}

// Wrapping is off, so the zero width passed in sets no limit and the text is measured as one line:
// h comes back as its width and v as its height.
Point MenuThemeTextBounds(CFStringRef string, ThemeFontID font) {
  Point bounds{0, 0};
  // Every role the menus pass is one of the theme's font table.
  (void)GetThemeTextDimensions(string, font, kThemeStateActive, false, &bounds, nullptr);
  return bounds;
}

}  // namespace

void UseMenuSymbolFont(VPainter* painter) {
  VStr<8> name;
  name.FromCString(kMenuSymbolFontName, 0);
  painter->SetFontName(name);
}

void UseMenuItemFont(VPainter* painter, bool small) { painter->SetSystemFont(small ? 1 : 0); }

SInt16 MenuGlyphWidth(VPainter* painter, UInt16 glyph) {
  return SInt16(painter->GetCharWidth(glyph, VPainter::kMacRomanChars));
}

void DrawMenuGlyph(VPainter* painter, UInt16 glyph) {
  // Just the low byte is drawn, as a one-character Mac Roman string, so a glyph code has to fit in
  // 0 to 255.
  const UInt8 byte = UInt8(glyph);
  painter->DrawText(&byte, 1, VPainter::kMacRomanChars, 1.0);
}

UniChar MenuThemeCharOf(UInt16 glyph) {
  switch (glyph) {
    case kMenuGlyphCheck: return 0x2713;
    case kMenuGlyphDash: return u'-';
    case kMenuGlyphCommand: return 0x2318;
    case kMenuGlyphShift: return 0x21E7;
    case kMenuGlyphOption: return 0x2325;
    case kMenuGlyphUp: return 0x25B2;
    case kMenuGlyphDown: return 0x25BC;
    default: return 0;
  }
}

void DrawMenuThemeText(VPainter* painter, const VString& text, ThemeFontID font, SInt16 just,
                       const Rect& box) {
  CFStringRef string = MenuThemeStringOf(text);
  // DrawThemeTextBox draws into the current port, so the painter's port has to be made current
  // first.
  painter->SetCurrentPort();
  (void)DrawThemeTextBox(string, font, kThemeStateActive, false, &box, just, nullptr);
  CFRelease(string);
}

SInt16 MenuThemeTextWidth(const VString& text, ThemeFontID font) {
  CFStringRef string = MenuThemeStringOf(text);
  const Point bounds = MenuThemeTextBounds(string, font);
  CFRelease(string);
  return bounds.h;
}

SInt16 MenuThemeFontHeight(ThemeFontID font) {
  const UniChar letter = u'A';
  CFStringRef string = CFStringCreateWithCharacters(nullptr, &letter, 1);
  const Point bounds = MenuThemeTextBounds(string, font);
  CFRelease(string);
  return bounds.v;
}

void DrawMenuThemeBand(VPainter* painter, SInt16 width, SInt16 height, bool small,
                       ThemeMenuState state, ThemeMenuItemType type) {
  // For height 18 the band runs from 1 to 20, or from 3 to 18 when small; the background inside it
  // then covers 5 to 16, or 7 to 14.
  const SInt32 top = small ? 3 : 1;
  const SInt32 bottom = small ? height : height + 2;
  const Rect band = painter->PortRect(0, top, width, bottom - top);
  Rect background = band;
  background.top = SInt16(background.top + 4);
  background.bottom = SInt16(background.bottom - 4);
  VMacThemeDrawContext context;
  (void)context.Begin(painter, band);
  // The theme draws every menu and item type the menus pass.
  (void)DrawThemeMenuBackground(&background, small ? kMenuThemeTypePopUp : kMenuThemeTypePullDown);
  (void)DrawThemeMenuItem(&band, &band, band.top, band.bottom, state, type, nullptr, 0);
  context.End();
}
