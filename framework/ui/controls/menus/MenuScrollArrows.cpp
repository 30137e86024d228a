/*
 * Draws rows and scroll arrow bands in the theme's look and switches the painter to opaque text
 * for hilited rows. The theme calls work in port coordinates, so each row or band is first
 * converted with PortRect and then drawn between Begin and End of a theme context.
 * StHilitedRowText is a scope guard: its constructor changes the painter's back colour and text
 * mode, and its destructor puts them back once the text is drawn.
 */
#include "framework/ui/controls/menus/MenuScrollArrows.h"

#include <algorithm>

#include "framework/core/VUniString.h"
#include "framework/ui/controls/menus/MenuDrawing.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/looks/VMacThemeDrawContext.h"
#include "platform/draw/Theme.h"

StHilitedRowText::StHilitedRowText(VPainter* painter, bool active, bool theme,
                                   SInt32 classicBackColor)
    : painter_(painter), active_(active) {
  // An inactive guard touches nothing here or in the destructor, so callers can create one for
  // every row and pass the hilite as a flag.
  if (!active_) return;
  savedBack_ = painter_->GetBackColor();
  // The theme's 16-bit components are cut to their high bytes and packed as 0x00BBGGRR: red
  // 0x3333, green 0x6666, blue 0xCCCC give 0xCC6633. If the theme has no answer, the classic look
  // colour is used instead.
  RGBColor selected{};
  if (theme &&
      GetThemeBrushAsColor(kThemeBrushMenuBackgroundSelected, 32, true, &selected) == noErr)
    painter_->SetBackColorRGB(PainterColor((selected.red >> 8) | ((selected.green >> 8) << 8) |
                                           ((selected.blue >> 8) << 16)));
  else
    painter_->SetBackColor(classicBackColor);
  painter_->SetCurrentPort();
  painter_->ApplyEraseState();
  painter_->SetTextMode(0);
}

StHilitedRowText::~StHilitedRowText() {
  if (!active_) return;
  // The text mode becomes 1 whatever it was before the guard; just the back colour is restored
  // from a saved value.
  painter_->SetTextMode(1);
  painter_->SetCurrentPort();
  painter_->RestoreAfterErase();
  painter_->SetBackColorRGB(savedBack_);
}

void DrawThemeMenuRow(VPainter* painter, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                      ThemeMenuState state, ThemeMenuItemType itemType) {
  const Rect row = painter->PortRect(left, top, width, height);
  const Rect inset = painter->PortRect(left, top + 4, width, height - 8);
  VMacThemeDrawContext context;
  (void)context.Begin(painter, row);
  // Neither call fails for a rectangle and the known states and types.
  (void)DrawThemeMenuBackground(&inset, kMenuThemeTypePullDown);
  (void)DrawThemeMenuItem(&row, &row, row.top, row.bottom, state, itemType, nullptr, 0);
  context.End();
}

void DrawThemeMenuRowBackground(VPainter* painter, SInt32 left, SInt32 top, SInt32 width,
                                SInt32 height, bool small) {
  const Rect band = painter->PortRect(left, top, width, height);
  VMacThemeDrawContext context;
  (void)context.Begin(painter, band);
  (void)DrawThemeMenuBackground(&band, small ? kMenuThemeTypePopUp : kMenuThemeTypePullDown);
  context.End();
}

void DrawThemeMenuArrowBand(VPainter* painter, SInt16 width, SInt16 height, bool down, bool hilited,
                            bool enabled, bool small) {
  // Disabled wins over hilited, so a hilited arrow that cannot scroll is still drawn grey.
  const ThemeMenuState state = !enabled  ? kThemeMenuDisabled
                               : hilited ? kThemeMenuSelected
                                         : kThemeMenuActive;
  DrawMenuThemeBand(painter, width, height, small, state, kThemeMenuItemPlain);
  painter->SetTextColorRGB(state == kThemeMenuSelected   ? kMenuThemeHiliteTextColor
                           : state == kThemeMenuDisabled ? kMenuThemeDisabledTextColor
                                                         : kMenuThemeTextColor);
  // The guard must be a named object that lives until the arrow is drawn, and must come before
  // ApplyTextColorAndMode, which then applies the text mode set here.
  const StHilitedRowText text(painter, state == kThemeMenuSelected, true, 0);
  painter->SetCurrentPort();
  painter->ApplyTextColorAndMode();
  VStr<4> arrow;
  arrow.FromUniChar(MenuThemeCharOf(down ? kMenuGlyphDown : kMenuGlyphUp));
  const ThemeFontID font = small ? kThemeSmallSystemFont : kThemeMenuItemFont;
  // Centres the line vertically: height 18 and font height 12 give top 3 and a box 15 high. A font
  // taller than the band starts at 0.
  const SInt16 top = SInt16(std::max(0, (height - MenuThemeFontHeight(font)) / 2));
  DrawMenuThemeText(painter, arrow, font, 1, painter->PortRect(0, top, width, height - top));
}
