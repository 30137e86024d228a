/*
 * Holds the rows of a text menu, from the empty base row to separators and text rows, and ties a
 * row to a command looked up through its menu. Measuring has to come before drawing: Measure
 * stores the row height in fHeight, which the drawing then uses for its background and centring.
 * The mark and shortcut are looked up again in both passes, so columns measured before a command
 * changed may no longer fit. fLook selects between classic drawing, which places strings and
 * symbol glyphs in the menu's columns, and theme drawing, which works out most of its own layout.
 */
#include "framework/ui/controls/menus/VMenuItem.h"

#include <algorithm>

#include "framework/core/VString.h"
#include "framework/core/VValue.h"
#include "framework/system/VIcon.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/controls/menus/MenuDrawing.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/looks/VMacThemeDrawContext.h"
#include "platform/CFString.h"
#include "platform/ui/Appearance.h"

namespace {

// The look whose disabled items are etched.
constexpr SInt16 kItemEtchedLook = 3;
// The look box of a separator line.
constexpr SInt32 kItemSeparatorBox = 7;

}  // namespace

bool VMenuObject::IsMenuItem() { return false; }

// InsertItem receives the item while only its base part is built, so a virtual call on it there
// would get VMenuItem's answers, such as HasSubMenu being false for a submenu item. Without a menu
// fCommand stays null, and the item can never draw enabled.
VMenuItem::VMenuItem(VMenu* menu, SInt32 commandNumber, SInt16 position) : VMenuObject(menu) {
  if (!menu) return;
  menu->InsertItem(this, position);
  fCommand = menu->FindCommand(commandNumber);
}

// Derived parts, such as a text item's icon, are already gone when the item leaves the list. After
// ForgetMenu the pointer is null and no call reaches the menu.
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

// Can be offered to items holding other commands, since only a matching pointer is cleared. The
// item then draws disabled, with no mark and no shortcut.
void VMenuItem::ForgetCommand(const VCommand* command) {
  if (fCommand == command) fCommand = nullptr;
}

// The cleared flag alone keeps DrawsEnabled false, whatever the lookup of command number 0
// answered.
VMenuItemLine::VMenuItemLine(VMenu* menu, SInt16 position) : VMenuItem(menu, 0, position) {
  fEnabled = false;
}

bool VMenuItemLine::IsSeparator() { return true; }

SInt16 VMenuItemLine::Measure(VPainter*, SInt16 defaultHeight, SInt16* markWidth, SInt16* textWidth,
                              SInt16* keyWidth, SInt16* keyGlyphWidth) {
  // Integer division rounds down: a default height of 15 gives a separator of 7.
  fHeight = SInt16(defaultHeight / 2);
  *markWidth = *textWidth = *keyWidth = *keyGlyphWidth = 0;
  return fHeight;
}

void VMenuItemLine::Draw(VPainter* painter, bool, SInt16 width, SInt16, SInt16, SInt16, SInt16) {
  // The theme's background shows through as the separator.
  if (IsThemeMenuLook(fLook)) return;
  painter->DrawBox(kItemSeparatorBox, 0, 0, fHeight / 2, width, 0, nullptr, nullptr);
}

VMenuItemText::VMenuItemText(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                             ConstStr255Param text, SInt16 iconID, bool checkable, SInt16 position)
    : VMenuItem(menu, commandNumber, position) {
  fCheckable = checkable;
  // The first byte is the length. A null or zero-length text leaves fText empty, which sends
  // measuring and drawing to GetContentWidth and DrawContent unless GetText is overridden.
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
      // Clearing the pointer matters as much as the delete: HasIcon, Measure, the drawing and the
      // destructor all go by it.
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

// The modifier glyphs of a shortcut in drawing order: option, shift,
// command, each when its key is part of it.
struct ItemModifierGlyphs {
  // Only the first count entries are filled. Three slots are enough because ItemModifiersOf adds
  // at most one glyph for each of its three keys.
  UInt16 glyphs[3] = {};
  int count = 0;
};
// The order of the tests is the order on screen: a shortcut with option and command gives the
// glyphs 4 and 2 and a count of 2.
ItemModifierGlyphs ItemModifiersOf(const VShortcut& shortcut) {
  ItemModifierGlyphs m;
  if (shortcut.optionKey) m.glyphs[m.count++] = kMenuGlyphOption;
  if (shortcut.shiftKey) m.glyphs[m.count++] = kMenuGlyphShift;
  if (shortcut.commandKey) m.glyphs[m.count++] = kMenuGlyphCommand;
  return m;
}

}  // namespace

UInt16 VMenuItemText::GetCurrentMark() {
  if (!fCommand) return kMenuGlyphNone;
  // A command without a group, or a group that holds no value yet, passes null here, and GetMark
  // then falls back to the item's own value.
  const VCommand* group = fCommand->GetGroup();
  return GetMark(fCommand->GetValue(), group ? group->GetValue() : nullptr, fCommand->GetNumber());
}

// A group value decides alone: the own value and fCheckable are not consulted. With a group value
// of 1002 the item for command 1002 gets the check and the one for 1003 gets nothing, even if its
// own value is 1.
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

// Widths depend on the painter's current font, so each switch to the symbol font is followed by a
// return to the item font before any text is measured.
SInt16 VMenuItemText::Measure(VPainter* painter, SInt16 defaultHeight, SInt16* markWidth,
                              SInt16* textWidth, SInt16* keyWidth, SInt16* keyGlyphWidth) {
  SInt16 height = defaultHeight;
  *markWidth = 0;
  if (const UInt16 mark = GetCurrentMark(); mark != kMenuGlyphNone) {
    UseMenuSymbolFont(painter);
    *markWidth = MenuGlyphWidth(painter, mark);
    UseMenuItemFont(painter, fSmall);
  }
  SInt16 iconExtra = 0;
  if (fIcon) {
    // An icon of 32 by 32 in a menu with a default height of 18 makes the row 34 high and adds 36
    // to its text width. The 4 extra pixels are the gap that the drawing leaves after the icon.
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
  // The arrow takes the key column, so an item with a submenu shows no shortcut even if its
  // command has one.
  if (HasSubMenu()) {
    UseMenuSymbolFont(painter);
    *keyWidth = MenuGlyphWidth(painter, kMenuGlyphSubMenu);
    UseMenuItemFont(painter, fSmall);
  } else if (const VShortcut* shortcut = FindShortcut()) {
    UseMenuSymbolFont(painter);
    const ItemModifierGlyphs modifiers = ItemModifiersOf(*shortcut);
    for (int i = 0; i < modifiers.count; ++i)
      *keyWidth = SInt16(*keyWidth + MenuGlyphWidth(painter, modifiers.glyphs[i]));
    // A nonzero index is itself a glyph code in the symbol font. Otherwise the key has a name,
    // which must be measured in the item font.
    if (const SInt16 index = shortcut->GetKeyNameIndex(); index != 0) {
      *keyGlyphWidth = MenuGlyphWidth(painter, UInt16(index));
      UseMenuItemFont(painter, fSmall);
    } else {
      UseMenuItemFont(painter, fSmall);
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

// Fills the whole row first, which wipes out an earlier hilite, then draws over it. A disabled row
// under the pointer still gets the hilite background but keeps the disabled text colour.
void VMenuItemText::DrawClassic(VPainter* painter, bool hilited, SInt16 width, SInt16 markWidth,
                                SInt16 textWidth, SInt16 keyWidth, SInt16 keyGlyphWidth) {
  const bool enabled = DrawsEnabled();
  painter->SetFillColor(hilited ? kMenuHiliteColor : kMenuBackgroundColor);
  painter->FillRectCoords(0, 0, width, fHeight);
  const SInt32 textColor =
      !enabled ? kMenuDisabledTextColor : (hilited ? kMenuHiliteTextColor : kMenuTextColor);
  UseMenuItemFont(painter, fSmall);
  // Centres the line in the row: with a height of 20, a line height of 16 and an ascent of 12 the
  // baseline is 12 + 2 = 14.
  const SInt16 baseline =
      SInt16(painter->GetFontAscent() + (fHeight - painter->GetLineHeight()) / 2);
  // Look 3 etches what a disabled, unhilited item shows: a light copy one
  // pixel down and right, then the text colour in place.
  const bool etched = fLook == kItemEtchedLook && !enabled && !hilited;
  // The light copy goes first so that the real one covers it: text at (4, 14) has its copy at (5,
  // 15). Colour and position are set again for the second pass.
  const auto twice = [&](SInt32 x, SInt32 y, const auto& draw) {
    if (etched) {
      painter->SetTextColor(kMenuEtchColor);
      painter->SetTextPosition(x + 1, y + 1);
      draw();
    }
    painter->SetTextColor(textColor);
    painter->SetTextPosition(x, y);
    draw();
  };

  if (const UInt16 mark = GetCurrentMark(); mark != kMenuGlyphNone) {
    UseMenuSymbolFont(painter);
    twice(4, baseline, [&] { DrawMenuGlyph(painter, mark); });
    UseMenuItemFont(painter, fSmall);
  }
  VStr<255> text;
  GetText(text);
  // Starts from the menu's shared mark width, not this item's own, so texts line up whether or not
  // a row is marked. The 8 covers the 4 pixels before the mark and 4 after it.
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

  // The right end of the key column and the left edge of the key itself. With widths of 10, 80 and
  // 20 it is 126: modifiers 14 wide start at 112 and the key at 126, so keys align however many
  // modifiers precede them.
  const SInt32 keyEnd = markWidth + textWidth + keyWidth + 16;
  if (HasSubMenu()) {
    UseMenuSymbolFont(painter);
    const SInt32 arrowWidth = MenuGlyphWidth(painter, kMenuGlyphSubMenu);
    const bool lower = !fSmall && (painter->GetLookIndex() == 4 || painter->GetLookIndex() == 5 ||
                                   VPainter::IsAppearancePresent());
    twice(keyEnd - arrowWidth, baseline + (lower ? 1 : 0),
          [&] { DrawMenuGlyph(painter, kMenuGlyphSubMenu); });
    UseMenuItemFont(painter, fSmall);
  } else if (const VShortcut* shortcut = FindShortcut()) {
    UseMenuSymbolFont(painter);
    const ItemModifierGlyphs modifiers = ItemModifiersOf(*shortcut);
    SInt32 modifiersWidth = 0;
    for (int i = 0; i < modifiers.count; ++i)
      modifiersWidth += MenuGlyphWidth(painter, modifiers.glyphs[i]);
    SInt32 pen = keyEnd - modifiersWidth;
    for (int i = 0; i < modifiers.count; ++i) {
      twice(pen, baseline, [&] { DrawMenuGlyph(painter, modifiers.glyphs[i]); });
      pen += MenuGlyphWidth(painter, modifiers.glyphs[i]);
    }
    if (const SInt16 index = shortcut->GetKeyNameIndex(); index != 0) {
      twice(pen, baseline, [&] { DrawMenuGlyph(painter, UInt16(index)); });
      UseMenuItemFont(painter, fSmall);
    } else {
      UseMenuItemFont(painter, fSmall);
      VStr<80> name;
      shortcut->GetKeyName(name);
      twice(pen, baseline, [&] { painter->DrawString(name); });
    }
  }
}

// Takes no mark width, because it measures a check mark itself. The disabled state is tested
// before the hilite, so a disabled row never gets the selected band, unlike in the classic
// drawing.
void VMenuItemText::DrawTheme(VPainter* painter, bool hilited, SInt16 width, SInt16 textWidth,
                              SInt16 keyWidth, SInt16 keyGlyphWidth) {
  const bool enabled = DrawsEnabled();
  ThemeMenuState menuState = kThemeMenuActive;
  PainterColor textColor = kMenuThemeTextColor;
  if (!enabled) {
    menuState = kThemeMenuDisabled;
    textColor = kMenuThemeDisabledTextColor;
  } else if (hilited) {
    menuState = kThemeMenuSelected;
    textColor = kMenuThemeHiliteTextColor;
  }
  DrawMenuThemeBand(painter, width, fHeight, fSmall, menuState,
                    HasSubMenu() ? kThemeMenuItemHierarchical : kThemeMenuItemPlain);
  const ThemeFontID itemFont = fSmall ? kThemeSmallSystemFont : kThemeMenuItemFont;
  const ThemeFontID markFont = fSmall ? kThemeSmallSystemFont : kThemeMenuItemMarkFont;
  const ThemeFontID keyFont = fSmall ? kThemeSmallSystemFont : kThemeMenuItemCmdKeyFont;
  painter->SetTextColorRGB(textColor);
  painter->ApplyTextColorAndMode();

  VStr<4> check;
  check.FromUniChar(0x2713);
  // Measured even when the row has no mark, so that marked and unmarked rows of one size start
  // their text at the same place.
  const SInt16 checkWidth = MenuThemeTextWidth(check, markFont);
  const SInt16 fontHeight = MenuThemeFontHeight(itemFont);
  // The bottom of a text box centred in the row, from which the boxes below count up by
  // fontHeight. A row of 20 and a font height of 14 give 17, so the box runs from 3 to 17.
  const SInt32 baseline = fHeight - (fHeight - fontHeight) / 2;
  if (const UInt16 mark = GetCurrentMark(); mark != kMenuGlyphNone) {
    VStr<4> glyph;
    glyph.FromUniChar(MenuThemeCharOf(mark));
    DrawMenuThemeText(painter, glyph, markFont, 0,
                      painter->PortRect(4, baseline - fontHeight, checkWidth, fontHeight));
  }
  VStr<255> text;
  GetText(text);
  SInt32 x = checkWidth + 8;
  if (text.GetLength() > 0) {
    if (fIcon) {
      // The added 2 puts the icon one pixel lower than in the classic drawing: an icon of 32 in a
      // row of 34 starts at 2 instead of 1.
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
    DrawMenuThemeText(painter, text, itemFont, 0,
                      painter->PortRect(x, baseline - fontHeight, width - x, fontHeight));
  } else {
    DrawContent(painter, hilited, width, checkWidth, textWidth, keyWidth, keyGlyphWidth);
  }
  if (HasSubMenu()) return;  // the theme's item type draws the arrow
  const VShortcut* shortcut = FindShortcut();
  if (!shortcut) return;
  // The key has a fixed cell of 11 at the right edge, whatever the menu's key columns. In a row
  // 120 wide it starts at 109, which is also where the box for the modifiers ends.
  const SInt32 keyStart = width - 11;
  VStr<8> modifiers;
  const ItemModifierGlyphs m = ItemModifiersOf(*shortcut);
  for (int i = 0; i < m.count; ++i) modifiers.AppendUniChar(MenuThemeCharOf(m.glyphs[i]));
  if (m.count > 0) {
    const SInt32 lower = fSmall ? 0 : 2;
    DrawMenuThemeText(painter, modifiers, keyFont, -1,
                      painter->PortRect(0, baseline - fontHeight + lower, keyStart, fontHeight));
  }
  if (const SInt16 index = shortcut->GetKeyNameIndex(); index != 0) {
    UseMenuSymbolFont(painter);
    painter->SetTextPosition(keyStart, baseline);
    DrawMenuGlyph(painter, UInt16(index));
  } else {
    VStr<80> name;
    shortcut->GetKeyName(name);
    DrawMenuThemeText(painter, name, itemFont, 0,
                      painter->PortRect(keyStart, baseline - fontHeight, 11, fontHeight));
  }
}

void VMenuItemText::GetText(VString& out) { out.AssignString(fText); }

SInt16 VMenuItemText::GetContentWidth(VPainter*) { return 0; }

void VMenuItemText::DrawContent(VPainter*, bool, SInt16, SInt16, SInt16, SInt16, SInt16) {}

VMenuItemName::VMenuItemName(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                             ConstStr255Param text, SInt16 iconID, bool checkable, SInt16 position)
    : VMenuItemText(menu, commandNumber, file, text, iconID, checkable, position) {}

// Reads the name from the command at each call, so a renamed command shows its new name at the
// next drawing. The text given to the constructor stays in fText but is not shown.
void VMenuItemName::GetText(VString& out) {
  if (fCommand)
    fCommand->GetName(out);
  else
    out.SetLength(0);
}
