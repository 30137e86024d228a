#include "framework/ui/controls/menus/MenuScrollArrows.h"

#include "framework/core/VUniString.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/looks/VMacThemeDrawContext.h"
#include "platform/Script.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Appearance.h"

namespace {

// Theme text colours (0x00BBGGRR).
constexpr PainterColor kThemeSelectedText = 0x00FFFFFF;
constexpr PainterColor kThemeDisabledText = 0x00888888;
constexpr PainterColor kThemeText = 0x00000000;
constexpr UniChar kThemeUpArrow = 0x25B2;
constexpr UniChar kThemeDownArrow = 0x25BC;
// The menu types of DrawThemeMenuBackground.
constexpr ThemeMenuItemType kRowMenuTypePullDown = 0;
constexpr ThemeMenuItemType kRowMenuTypePopUp = 1;

const VStr<8>& SymbolFontName() {
  static const VStr<8> name(kMenuSymbolFontName);
  return name;
}

}  // namespace

StHilitedRowText::StHilitedRowText(VPainter* painter, bool active, bool theme,
                                   SInt32 classicBackColor)
    : painter_(painter), active_(active) {
  if (!active_) return;
  savedBack_ = painter_->GetBackColor();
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
  painter_->SetTextMode(1);
  painter_->SetCurrentPort();
  painter_->RestoreAfterErase();
  painter_->SetBackColorRGB(savedBack_);
}

void DrawMenuGlyph(VPainter* painter, UInt16 glyph, SInt32 x, SInt32 baseline) {
  VStr<80> saved;
  painter->GetFontName(saved);
  painter->SetFontName(SymbolFontName());
  if (baseline < 0) baseline = painter->GetFontAscent();
  painter->SetTextPosition(x, baseline);
  const UInt8 code = UInt8(glyph);
  painter->DrawText(&code, 1, VPainter::kMacRomanChars, 1.0);
  painter->SetFontName(saved);
}

SInt16 MenuGlyphWidth(VPainter* painter, UInt16 glyph) {
  VStr<80> saved;
  painter->GetFontName(saved);
  painter->SetFontName(SymbolFontName());
  const SInt16 width = SInt16(painter->GetCharWidth(glyph, VPainter::kMacRomanChars));
  painter->SetFontName(saved);
  return width;
}

void DrawThemeMenuRow(VPainter* painter, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                      SInt16 state, UInt16 itemType) {
  const Rect row = painter->PortRect(left, top, width, height);
  const Rect inset = painter->PortRect(left, top + 4, width, height - 8);
  VMacThemeDrawContext context;
  (void)context.Begin(painter, row);
  // Neither call fails for a rectangle and the known states and types.
  (void)DrawThemeMenuBackground(&inset, kRowMenuTypePullDown);
  (void)DrawThemeMenuItem(&row, &row, row.top, row.bottom, ThemeMenuState(state),
                          ThemeMenuItemType(itemType), nullptr, 0);
  context.End();
}

void DrawThemeMenuRowBackground(VPainter* painter, SInt32 left, SInt32 top, SInt32 width,
                                SInt32 height, bool small) {
  const Rect band = painter->PortRect(left, top, width, height);
  VMacThemeDrawContext context;
  (void)context.Begin(painter, band);
  (void)DrawThemeMenuBackground(&band, small ? kRowMenuTypePopUp : kRowMenuTypePullDown);
  context.End();
}

void DrawThemeMenuArrowBand(VPainter* painter, SInt16 width, SInt16 height, bool down, bool hilited,
                            bool enabled, bool small) {
  const SInt16 state = !enabled  ? kThemeMenuDisabled
                       : hilited ? kThemeMenuSelected
                                 : kThemeMenuActive;
  DrawThemeMenuRow(painter, 0, 0, width, height, state, kThemeMenuItemPlain);
  Str255 fontName;
  SInt16 size = 0;
  Style face = 0;
  if (GetThemeFont(small ? kThemeSmallSystemFont : kThemeMenuItemFont, smSystemScript, fontName,
                   &size, &face) == noErr) {
    VStr<255> name;
    name.FromPString(fontName);
    painter->SetFontName(name);
    painter->SetFontSize(size);
  }
  painter->SetTextColorRGB(state == kThemeMenuSelected   ? kThemeSelectedText
                           : state == kThemeMenuDisabled ? kThemeDisabledText
                                                         : kThemeText);
  VStr<4> arrow;
  arrow.FromUniChar(down ? kThemeDownArrow : kThemeUpArrow);
  const StHilitedRowText text(painter, state == kThemeMenuSelected, true, 0);
  painter->DrawThemeTextInBox(arrow, 1, 1, 0, 0, width, height, true);
}
