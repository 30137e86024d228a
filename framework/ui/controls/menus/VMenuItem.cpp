#include "framework/ui/controls/menus/VMenuItem.h"

#include <algorithm>

#include "framework/core/VString.h"
#include "framework/core/VValue.h"
#include "framework/system/VIcon.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/looks/VMacThemeDrawContext.h"
#include "platform/CFString.h"
#include "platform/ui/Appearance.h"

namespace {

// Look colours of the classic drawing.
constexpr SInt32 kItemBackgroundColor = 33;
constexpr SInt32 kItemHiliteColor = 34;
constexpr SInt32 kItemTextColor = 25;
constexpr SInt32 kItemHiliteTextColor = 32;
constexpr SInt32 kItemDisabledTextColor = 29;
constexpr SInt32 kItemEtchColor = 20;
// The look whose disabled items are etched.
constexpr SInt16 kEtchedLook = 3;
// The look box of a separator line.
constexpr SInt32 kMenuSeparatorBox = 7;
// Text colours of the theme drawing (0x00BBGGRR).
constexpr PainterColor kThemeItemTextColor = 0x000000;
constexpr PainterColor kThemeItemHiliteTextColor = 0xFFFFFF;
constexpr PainterColor kThemeItemDisabledTextColor = 0x888888;

}  // namespace

bool VMenuObject::IsMenuItem() { return false; }

VMenuItem::VMenuItem(VMenu* menu, SInt32 commandNumber, SInt16 position) : VMenuObject(menu) {
  if (!menu) return;
  menu->InsertItem(this, position);
  fCommand = menu->FindCommand(commandNumber);
}

VMenuItem::~VMenuItem() {
  if (fMenu) fMenu->RemoveItem(this);
}

bool VMenuItem::IsMenuItem() { return true; }
bool VMenuItem::HasSubMenu() { return false; }
bool VMenuItem::IsSeparator() { return false; }
bool VMenuItem::HasIcon() { return false; }
bool VMenuItem::HasText() { return false; }

SInt16 VMenuItem::Measure(VPainter*, SInt16 defaultHeight, SInt16* markWidth, SInt16* textWidth,
                          SInt16* keyWidth, SInt16* keyGlyphWidth) {
  fHeight = defaultHeight;
  *markWidth = *textWidth = *keyWidth = *keyGlyphWidth = 0;
  return fHeight;
}

void VMenuItem::Draw(VPainter*, bool, SInt16, SInt16, SInt16, SInt16, SInt16) {}

void VMenuItem::GetText(VString& out) { out.SetLength(0); }

void VMenuItem::SetLook(SInt16 look) { fLook = look; }

SInt32 VMenuItem::GetCommandNumber() const { return fCommand ? fCommand->GetNumber() : 0; }

bool VMenuItem::DrawsEnabled() const {
  return fCommand && fMenu && fEnabled && fCommand->IsEnabled();
}

void VMenuItem::ForgetCommand(const VCommand* command) {
  if (fCommand == command) fCommand = nullptr;
}

VMenuItemLine::VMenuItemLine(VMenu* menu, SInt16 position) : VMenuItem(menu, 0, position) {
  fEnabled = false;
}

bool VMenuItemLine::IsSeparator() { return true; }

SInt16 VMenuItemLine::Measure(VPainter*, SInt16 defaultHeight, SInt16* markWidth, SInt16* textWidth,
                              SInt16* keyWidth, SInt16* keyGlyphWidth) {
  fHeight = SInt16(defaultHeight / 2);
  *markWidth = *textWidth = *keyWidth = *keyGlyphWidth = 0;
  return fHeight;
}

void VMenuItemLine::Draw(VPainter* painter, bool, SInt16 width, SInt16, SInt16, SInt16, SInt16) {
  // The theme's background shows through as the separator.
  if (IsThemeMenuLook(fLook)) return;
  painter->DrawBox(kMenuSeparatorBox, 0, 0, fHeight / 2, width, 0, nullptr, nullptr);
}

VMenuItemText::VMenuItemText(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                             ConstStr255Param text, SInt16 iconID, bool checkable, SInt16 position)
    : VMenuItem(menu, commandNumber, position) {
  fCheckable = checkable;
  if (text && text[0] != 0) {
    if (file)
      file->ResolveStringRef(fText, text);
    else
      fText.FromPString(text);
  }
  if (iconID != 0) {
    fIcon = new VIcon(nullptr, file, iconID);
    // A missing 'cicn' leaves the item without an icon.
    if (!fIcon->GetPixelImage()) {
      delete fIcon;
      fIcon = nullptr;
    }
  }
}

VMenuItemText::VMenuItemText(VMenu* menu, SInt32 commandNumber, const VString& text, VIcon* icon)
    : VMenuItem(menu, commandNumber, 0), fIcon(icon) {
  fText.AssignString(text);
}

VMenuItemText::~VMenuItemText() { delete fIcon; }

bool VMenuItemText::HasIcon() { return fIcon != nullptr; }
bool VMenuItemText::HasText() { return true; }

namespace {

// The painter's font for the menu's symbols, and back to the items' own.
void UseSymbolFont(VPainter* painter) {
  VStr<8> name;
  name.FromCString(kMenuSymbolFontName, 0);
  painter->SetFontName(name);
}
void UseItemFont(VPainter* painter, bool small) { painter->SetSystemFont(small ? 1 : 0); }

SInt16 GlyphWidth(VPainter* painter, UInt16 glyph) {
  return SInt16(painter->GetCharWidth(glyph, VPainter::kMacRomanChars));
}

void DrawGlyph(VPainter* painter, UInt16 glyph) {
  const UInt8 byte = UInt8(glyph);
  painter->DrawText(&byte, 1, VPainter::kMacRomanChars, 1.0);
}

// The modifier glyphs of a shortcut in drawing order: option, shift,
// command, each when its key is part of it.
struct ModifierGlyphs {
  UInt16 glyphs[3] = {};
  int count = 0;
};
ModifierGlyphs ModifiersOf(const VShortcut& shortcut) {
  ModifierGlyphs m;
  if (shortcut.optionKey) m.glyphs[m.count++] = kMenuGlyphOption;
  if (shortcut.shiftKey) m.glyphs[m.count++] = kMenuGlyphShift;
  if (shortcut.commandKey) m.glyphs[m.count++] = kMenuGlyphCommand;
  return m;
}

// The theme's characters for the symbol glyphs.
UniChar ThemeCharOf(UInt16 glyph) {
  switch (glyph) {
    case kMenuGlyphCheck: return 0x2713;
    case kMenuGlyphDash: return u'-';
    case kMenuGlyphCommand: return 0x2318;
    case kMenuGlyphShift: return 0x21E7;
    case kMenuGlyphOption: return 0x2325;
    default: return 0;
  }
}

// One line of text in a theme font role, in a box whose bottom is the
// baseline's descent below it (left-justified unless flush right).
void DrawThemeString(VPainter* painter, const VString& text, ThemeFontID font, SInt16 just,
                     const Rect& box) {
  UniChar units[256];
  const SInt32 n = text.ToUniBuffer(units, 0, 256);
  CFStringRef string = CFStringCreateWithCharacters(nullptr, units, n);
  painter->SetCurrentPort();
  // Every role passed here is one of the theme's font table.
  (void)DrawThemeTextBox(string, font, kThemeStateActive, false, &box, just, nullptr);
  CFRelease(string);
}

// The ascent and descent of a theme font role.
SInt16 ThemeFontHeight(ThemeFontID font) {
  const UniChar letter = u'A';
  CFStringRef string = CFStringCreateWithCharacters(nullptr, &letter, 1);
  Point bounds{0, 0};
  (void)GetThemeTextDimensions(string, font, kThemeStateActive, false, &bounds, nullptr);
  CFRelease(string);
  return bounds.v;
}

SInt16 ThemeStringWidth(const VString& text, ThemeFontID font) {
  UniChar units[256];
  const SInt32 n = text.ToUniBuffer(units, 0, 256);
  CFStringRef string = CFStringCreateWithCharacters(nullptr, units, n);
  Point bounds{0, 0};
  (void)GetThemeTextDimensions(string, font, kThemeStateActive, false, &bounds, nullptr);
  CFRelease(string);
  return bounds.h;
}

}  // namespace

UInt16 VMenuItemText::GetCurrentMark() {
  if (!fCommand) return kMenuGlyphNone;
  const VCommand* group = fCommand->GetGroup();
  return GetMark(fCommand->GetValue(), group ? group->GetValue() : nullptr, fCommand->GetNumber());
}

UInt16 VMenuItemText::GetMark(const VValue* ownValue, const VValue* groupValue,
                              SInt32 commandNumber) {
  if (groupValue) {
    const SInt32 chosen = groupValue->GetLong();
    if (chosen == kCommandGroupAllMarked) return kMenuGlyphDash;
    return chosen == commandNumber ? kMenuGlyphCheck : kMenuGlyphNone;
  }
  if (ownValue && fCheckable) {
    switch (ownValue->GetLong()) {
      case 1: return kMenuGlyphCheck;
      case 2: return kMenuGlyphDash;
      default: return kMenuGlyphNone;
    }
  }
  return kMenuGlyphNone;
}

SInt16 VMenuItemText::Measure(VPainter* painter, SInt16 defaultHeight, SInt16* markWidth,
                              SInt16* textWidth, SInt16* keyWidth, SInt16* keyGlyphWidth) {
  SInt16 height = defaultHeight;
  *markWidth = 0;
  if (const UInt16 mark = GetCurrentMark(); mark != kMenuGlyphNone) {
    UseSymbolFont(painter);
    *markWidth = GlyphWidth(painter, mark);
    UseItemFont(painter, fSmall);
  }
  SInt16 iconExtra = 0;
  if (fIcon) {
    height = std::max<SInt16>(height, SInt16(fIcon->GetHeight() + 2));
    iconExtra = SInt16(fIcon->GetWidth() + 4);
  }
  VStr<255> text;
  GetText(text);
  *textWidth = SInt16(
      (text.GetLength() > 0 ? SInt16(painter->GetStringWidth(text)) : GetContentWidth(painter)) +
      iconExtra);
  *keyWidth = 0;
  *keyGlyphWidth = 0;
  if (HasSubMenu()) {
    UseSymbolFont(painter);
    *keyWidth = GlyphWidth(painter, kMenuGlyphSubMenu);
    UseItemFont(painter, fSmall);
  } else if (const VShortcut* shortcut = FindShortcut()) {
    UseSymbolFont(painter);
    const ModifierGlyphs modifiers = ModifiersOf(*shortcut);
    for (int i = 0; i < modifiers.count; ++i)
      *keyWidth = SInt16(*keyWidth + GlyphWidth(painter, modifiers.glyphs[i]));
    if (const SInt16 index = shortcut->GetKeyNameIndex(); index != 0) {
      *keyGlyphWidth = GlyphWidth(painter, UInt16(index));
      UseItemFont(painter, fSmall);
    } else {
      UseItemFont(painter, fSmall);
      VStr<80> name;
      shortcut->GetKeyName(name);
      *keyGlyphWidth = SInt16(painter->GetStringWidth(name));
    }
  }
  fHeight = height;
  return height;
}

const VShortcut* VMenuItemText::FindShortcut() const {
  if (!fMenu || !fCommand) return nullptr;
  return fMenu->FindShortcut(fCommand->GetNumber());
}

void VMenuItemText::Draw(VPainter* painter, bool hilited, SInt16 width, SInt16 markWidth,
                         SInt16 textWidth, SInt16 keyWidth, SInt16 keyGlyphWidth) {
  if (IsThemeMenuLook(fLook))
    DrawTheme(painter, hilited, width, textWidth, keyWidth, keyGlyphWidth);
  else
    DrawClassic(painter, hilited, width, markWidth, textWidth, keyWidth, keyGlyphWidth);
}

void VMenuItemText::DrawClassic(VPainter* painter, bool hilited, SInt16 width, SInt16 markWidth,
                                SInt16 textWidth, SInt16 keyWidth, SInt16 keyGlyphWidth) {
  const bool enabled = DrawsEnabled();
  painter->SetFillColor(hilited ? kItemHiliteColor : kItemBackgroundColor);
  painter->FillRectCoords(0, 0, width, fHeight);
  const SInt32 textColor =
      !enabled ? kItemDisabledTextColor : (hilited ? kItemHiliteTextColor : kItemTextColor);
  UseItemFont(painter, fSmall);
  const SInt16 baseline =
      SInt16(painter->GetFontAscent() + (fHeight - painter->GetLineHeight()) / 2);
  // Look 3 etches what a disabled, unhilited item shows: a light copy one
  // pixel down and right, then the text colour in place.
  const bool etched = fLook == kEtchedLook && !enabled && !hilited;
  const auto twice = [&](SInt32 x, SInt32 y, const auto& draw) {
    if (etched) {
      painter->SetTextColor(kItemEtchColor);
      painter->SetTextPosition(x + 1, y + 1);
      draw();
    }
    painter->SetTextColor(textColor);
    painter->SetTextPosition(x, y);
    draw();
  };

  if (const UInt16 mark = GetCurrentMark(); mark != kMenuGlyphNone) {
    UseSymbolFont(painter);
    twice(4, baseline, [&] { DrawGlyph(painter, mark); });
    UseItemFont(painter, fSmall);
  }
  VStr<255> text;
  GetText(text);
  SInt32 x = markWidth + 8;
  if (text.GetLength() > 0) {
    if (fIcon) {
      painter->PushOrigin(x, (fHeight - fIcon->GetHeight()) / 2);
      if (!enabled && !hilited)
        painter->DrawColorIconDisabled(fIcon);
      else if (!enabled)
        painter->DrawColorIconSelected(fIcon);
      else
        painter->DrawColorIcon(fIcon, VPainter::kIconNormal);
      painter->PopOrigin();
      x += fIcon->GetWidth() + 4;
    }
    twice(x, baseline, [&] { painter->DrawString(text); });
  } else {
    DrawContent(painter, hilited, width, markWidth, textWidth, keyWidth, keyGlyphWidth);
  }

  const SInt32 keyEnd = markWidth + textWidth + keyWidth + 16;
  if (HasSubMenu()) {
    UseSymbolFont(painter);
    const SInt32 arrowWidth = GlyphWidth(painter, kMenuGlyphSubMenu);
    const bool lower = !fSmall && (painter->GetLookIndex() == 4 || painter->GetLookIndex() == 5 ||
                                   VPainter::IsAppearancePresent());
    twice(keyEnd - arrowWidth, baseline + (lower ? 1 : 0),
          [&] { DrawGlyph(painter, kMenuGlyphSubMenu); });
    UseItemFont(painter, fSmall);
  } else if (const VShortcut* shortcut = FindShortcut()) {
    UseSymbolFont(painter);
    const ModifierGlyphs modifiers = ModifiersOf(*shortcut);
    SInt32 modifiersWidth = 0;
    for (int i = 0; i < modifiers.count; ++i)
      modifiersWidth += GlyphWidth(painter, modifiers.glyphs[i]);
    SInt32 pen = keyEnd - modifiersWidth;
    for (int i = 0; i < modifiers.count; ++i) {
      twice(pen, baseline, [&] { DrawGlyph(painter, modifiers.glyphs[i]); });
      pen += GlyphWidth(painter, modifiers.glyphs[i]);
    }
    if (const SInt16 index = shortcut->GetKeyNameIndex(); index != 0) {
      twice(pen, baseline, [&] { DrawGlyph(painter, UInt16(index)); });
      UseItemFont(painter, fSmall);
    } else {
      UseItemFont(painter, fSmall);
      VStr<80> name;
      shortcut->GetKeyName(name);
      twice(pen, baseline, [&] { painter->DrawString(name); });
    }
  }
}

void VMenuItemText::DrawTheme(VPainter* painter, bool hilited, SInt16 width, SInt16 textWidth,
                              SInt16 keyWidth, SInt16 keyGlyphWidth) {
  const bool enabled = DrawsEnabled();
  ThemeMenuState menuState = kThemeMenuActive;
  PainterColor textColor = kThemeItemTextColor;
  if (!enabled) {
    menuState = kThemeMenuDisabled;
    textColor = kThemeItemDisabledTextColor;
  } else if (hilited) {
    menuState = kThemeMenuSelected;
    textColor = kThemeItemHiliteTextColor;
  }
  // The item's band, in port coordinates.
  const SInt32 top = fSmall ? 3 : 1;
  const SInt32 bottom = fSmall ? fHeight : fHeight + 2;
  const Rect band = painter->PortRect(0, top, width, bottom - top);
  Rect background = band;
  background.top = SInt16(background.top + 4);
  background.bottom = SInt16(background.bottom - 4);
  {
    VMacThemeDrawContext context;
    (void)context.Begin(painter, band);
    // The theme draws every menu and item type given here.
    (void)DrawThemeMenuBackground(&background, kThemeMenuItemPlain);
    (void)DrawThemeMenuItem(&band, &band, band.top, band.bottom, menuState,
                            HasSubMenu() ? kThemeMenuItemHierarchical : kThemeMenuItemPlain,
                            nullptr, 0);
    context.End();
  }
  const ThemeFontID itemFont = fSmall ? kThemeSmallSystemFont : kThemeMenuItemFont;
  const ThemeFontID markFont = fSmall ? kThemeSmallSystemFont : kThemeMenuItemMarkFont;
  const ThemeFontID keyFont = fSmall ? kThemeSmallSystemFont : kThemeMenuItemCmdKeyFont;
  painter->SetTextColorRGB(textColor);
  painter->ApplyTextColorAndMode();

  VStr<4> check;
  check.FromUniChar(0x2713);
  const SInt16 checkWidth = ThemeStringWidth(check, markFont);
  const SInt16 fontHeight = ThemeFontHeight(itemFont);
  const SInt32 baseline = fHeight - (fHeight - fontHeight) / 2;
  if (const UInt16 mark = GetCurrentMark(); mark != kMenuGlyphNone) {
    VStr<4> glyph;
    glyph.FromUniChar(ThemeCharOf(mark));
    DrawThemeString(painter, glyph, markFont, 0,
                    painter->PortRect(4, baseline - fontHeight, checkWidth, fontHeight));
  }
  VStr<255> text;
  GetText(text);
  SInt32 x = checkWidth + 8;
  if (text.GetLength() > 0) {
    if (fIcon) {
      painter->PushOrigin(x, (fHeight - fIcon->GetHeight() + 2) / 2);
      if (!enabled && !hilited)
        painter->DrawColorIconDisabled(fIcon);
      else if (!enabled)
        painter->DrawColorIconSelected(fIcon);
      else
        painter->DrawColorIcon(fIcon, VPainter::kIconNormal);
      painter->PopOrigin();
      x += fIcon->GetWidth() + 4;
    }
    DrawThemeString(painter, text, itemFont, 0,
                    painter->PortRect(x, baseline - fontHeight, width - x, fontHeight));
  } else {
    DrawContent(painter, hilited, width, checkWidth, textWidth, keyWidth, keyGlyphWidth);
  }
  if (HasSubMenu()) return;  // the theme's item type draws the arrow
  const VShortcut* shortcut = FindShortcut();
  if (!shortcut) return;
  const SInt32 keyStart = width - 11;
  VStr<8> modifiers;
  const ModifierGlyphs m = ModifiersOf(*shortcut);
  for (int i = 0; i < m.count; ++i) modifiers.AppendUniChar(ThemeCharOf(m.glyphs[i]));
  if (m.count > 0) {
    const SInt32 lower = fSmall ? 0 : 2;
    DrawThemeString(painter, modifiers, keyFont, -1,
                    painter->PortRect(0, baseline - fontHeight + lower, keyStart, fontHeight));
  }
  if (const SInt16 index = shortcut->GetKeyNameIndex(); index != 0) {
    UseSymbolFont(painter);
    painter->SetTextPosition(keyStart, baseline);
    DrawGlyph(painter, UInt16(index));
  } else {
    VStr<80> name;
    shortcut->GetKeyName(name);
    DrawThemeString(painter, name, itemFont, 0,
                    painter->PortRect(keyStart, baseline - fontHeight, 11, fontHeight));
  }
}

void VMenuItemText::GetText(VString& out) { out.AssignString(fText); }

SInt16 VMenuItemText::GetContentWidth(VPainter*) { return 0; }

void VMenuItemText::DrawContent(VPainter*, bool, SInt16, SInt16, SInt16, SInt16, SInt16) {}

VMenuItemName::VMenuItemName(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                             ConstStr255Param text, SInt16 iconID, bool checkable, SInt16 position)
    : VMenuItemText(menu, commandNumber, file, text, iconID, checkable, position) {}

void VMenuItemName::GetText(VString& out) {
  if (fCommand)
    fCommand->GetName(out);
  else
    out.SetLength(0);
}
