/*
 * Shows a list of font names as a self-drawn menu and writes the chosen name back into a command.
 * Build makes the platform menu and finds the row to mark; ItemChosen turns a row number back into
 * a name. Measure has to come before drawing and hit testing, since it sets the row height and the
 * window of visible rows that they share. FindItem does more than find: it paints and unpaints the
 * hilite and moves that window, so its result depends on the calls before it. Rows count from 1,
 * and 0 means no row.
 */
#include "framework/ui/controls/menus/VFontMenu.h"

#include <algorithm>

#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/menus/MenuDrawing.h"
#include "framework/ui/controls/menus/MenuScrollArrows.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/controls/menus/VMenuItemSub.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "platform/ui/Appearance.h"

namespace {

constexpr SInt16 kFontMarkLeft = 4;
// Kept in fScrollState between FindItem calls: the arrow band last hilited, so that the next call
// knows which one to draw plain again.
enum : SInt16 { kFontNoScroll = 0, kFontScrollUp = 1, kFontScrollDown = 2 };

}  // namespace

VFontMenu::VFontMenu(VFrame* ownerFrame, SInt32 commandNumber, UInt8 fontKind)
    : VMenu(ownerFrame, commandNumber), fFontKind(fontKind) {}

VFontMenu::VFontMenu(VMenu* parentMenu, SInt32 commandNumber, UInt8 fontKind)
    : VMenu(parentMenu, commandNumber), fFontKind(fontKind) {}

VFontMenu::~VFontMenu() = default;

// Both font kinds list the one list of installed fonts.
const VArrayString& VFontMenu::FontNames() const { return SystemFonts().GetFontNameArray(); }

// Capped because items are numbered in SInt16.
SInt16 VFontMenu::GetItemCount() { return SInt16(std::min<SInt32>(FontNames().GetCount(), 32767)); }

bool VFontMenu::CanHiliteItems() { return false; }

// A result of 0 matches no row in DrawRow, so a font that is not in the list leaves the menu
// without a check.
void VFontMenu::FindCurrentFont(const VString& fontName) {
  const SInt32 found = FontNames().FindString(fontName, 1, true, 0);
  fCurrentFont = SInt16(found > 0 ? found : 0);
}

// A second call does nothing while the platform menu exists. A menu without a command is still
// built and sized, but has no checked row and joins no command's menus; a pop-up does not join
// them either.
void VFontMenu::Build(VPainter*, bool popUp, bool hierarchical) {
  if (fMenuRef) return;
  MenuRef menu = CreatePlatformMenu(popUp, hierarchical);
  if (!menu) return;
  AttachToPlatformMenu(menu);
  CalcMenuSize(menu);
  fCurrentFont = 0;
  if (!fCommand) return;
  if (!popUp) JoinCommandMenus();
  VValue* value = fCommand->GetValue();
  if (!value || value->GetValueKind() != kValueKindString) {
    value = new VStr<80>;
    fCommand->SetValue(nullptr, value, true, 1);
    // Read back from the command, so the text below comes from the value it now holds.
    value = fCommand->GetValue();
  }
  VStr<255> text;
  if (value) value->GetFormattedString(text, nullptr);
  FindCurrentFont(text);
}

void VFontMenu::CommandChanged(VCommand*) {
  if (!fMenuRef || !fCommand) return;
  // Item 0 addresses the menu as a whole in the Menu Manager.
  if (fCommand->IsEnabled())
    EnableMenuItem(fMenuRef, 0);
  else
    DisableMenuItem(fMenuRef, 0);
  VStr<255> text;
  fCommand->GetValueText(text);
  FindCurrentFont(text);
}

void VFontMenu::ItemChosen(SInt16 item) {
  if (!fCommand) return;
  const VString* name = FontNames().GetStringAt(item);
  if (!name) return;
  VValue* value = fCommand->GetValue();
  // A string value the command already holds is changed in place; otherwise a new one is made.
  // SetValue's third argument is true just for the new one, as in Build.
  const bool made = !value || value->GetValueKind() != kValueKindString;
  if (made) value = new VStr<255>;
  value->FromString(*name);
  fCommand->SetValue(nullptr, value, made, 1);
  SendCommand(this, fCommand->GetNumber(), 0);
}

void VFontMenu::SetMenuFont(VPainter* painter) const { UseMenuItemFont(painter, fSmall); }

// On entry *height is the space allowed, on return the height used. The font is set first because
// all widths and the line height depend on it. With a widest name of 120 and a mark column of 14
// the width is 144: DrawFontRow starts the name at 18, which leaves 6 at the right.
void VFontMenu::Measure(VPainter* painter, SInt16* width, SInt16* height) {
  SetMenuFont(painter);
  fMarkWidth = SInt16(2 + painter->GetCharWidth(kMenuCheckWidthChar, VPainter::kMacRomanChars));
  const VArrayString& names = FontNames();
  SInt32 widest = 0;
  for (SInt32 i = 1; i <= names.GetCount(); ++i)
    if (const VString* name = names.GetStringAt(i))
      widest = std::max<SInt32>(widest, SInt32(painter->GetStringWidth(*name)));
  *width = SInt16(std::min<SInt32>(widest + fMarkWidth + 10, 32767));
  fFirstVisible = 1;
  fScrollState = kFontNoScroll;
  // At least 1, because the row height is a divisor here and in FindItem.
  fRowHeight = std::max<SInt16>(painter->GetLineHeight(), 1);
  const SInt32 count = GetItemCount();
  const SInt32 total = count * fRowHeight;
  fTotalHeight = SInt16(std::min<SInt32>(total, 32767));
  if (total <= *height) {
    *height = SInt16(total);
    fLastVisible = SInt16(count);
  } else {
    // With 40 rows of 16 and 200 allowed, 200 / 16 gives 12 bands: rows 1 to 11 and the down
    // arrow, so *height becomes 192.
    fLastVisible = SInt16(*height / fRowHeight - 1);
    *height = SInt16(fRowHeight * (fLastVisible + 1));
  }
}

void VFontMenu::DrawRowBackground(VPainter* painter, SInt16 width, bool hilited) {
  if (IsThemeDrawn()) {
    DrawThemeMenuRow(painter, 0, 0, width, fRowHeight,
                     hilited ? kThemeMenuSelected : kThemeMenuActive, kThemeMenuItemPlain);
  } else {
    painter->SetFillColor(hilited ? kMenuHiliteColor : kMenuBackgroundColor);
    painter->FillRectCoords(0, 0, width, fRowHeight);
  }
  // The look's text colours in the theme drawing too.
  painter->SetTextColor(hilited ? kMenuHiliteTextColor : kMenuTextColor);
}

// Draws at the painter's origin, so the caller moves the origin to the row first. The check needs
// the symbol font, and the menu's font must be back before the name is drawn.
void VFontMenu::DrawFontRow(VPainter* painter, const VString& name, SInt16 width, bool hilited,
                            bool marked) {
  DrawRowBackground(painter, width, hilited);
  const StHilitedRowText text(painter, hilited, IsThemeDrawn(), kMenuHiliteColor);
  const SInt16 baseline = painter->GetFontAscent();
  if (marked) {
    UseMenuSymbolFont(painter);
    painter->SetTextPosition(kFontMarkLeft, baseline);
    DrawMenuGlyph(painter, kMenuGlyphCheck);
    SetMenuFont(painter);
  }
  // Every name in the menu's own font, not in the font it names.
  painter->SetTextPosition(fMarkWidth + 4, baseline);
  painter->DrawString(name);
}

void VFontMenu::DrawScrollArrow(VPainter* painter, SInt16 width, bool down, bool hilited) {
  DrawRowBackground(painter, width, hilited);
  const StHilitedRowText text(painter, hilited, IsThemeDrawn(), kMenuHiliteColor);
  const UInt16 glyph = down ? kMenuGlyphDown : kMenuGlyphUp;
  UseMenuSymbolFont(painter);
  painter->SetTextPosition((width - MenuGlyphWidth(painter, glyph)) / 2, painter->GetFontAscent());
  DrawMenuGlyph(painter, glyph);
  SetMenuFont(painter);
}

void VFontMenu::DrawRow(VPainter* painter, SInt16 index, SInt32 top, SInt16 width, bool hilited) {
  const VString* name = FontNames().GetStringAt(index);
  if (!name) return;
  painter->PushOrigin(0, top);
  DrawFontRow(painter, *name, width, hilited, index == fCurrentFont);
  painter->PopOrigin();
}

// Once scrolled, the up arrow takes the first band and the rows start one band lower. With 12
// bands and rows 2 to 12 visible, row 12 falls in the last band, where the down arrow is then
// drawn over it; the arrow must therefore come after the rows. At the end of the list no down
// arrow is drawn and the last row shows.
void VFontMenu::DrawShownRows(VPainter* painter, SInt16 width, SInt16 height) {
  SInt32 top = 0;
  if (fFirstVisible >= 2) {
    DrawScrollArrow(painter, width, false, fScrollState == kFontScrollUp);
    top = fRowHeight;
  }
  for (SInt16 i = fFirstVisible; i <= fLastVisible; ++i, top += fRowHeight)
    DrawRow(painter, i, top, width, false);
  if (fLastVisible < GetItemCount()) {
    painter->PushOrigin(0, height - fRowHeight);
    DrawScrollArrow(painter, width, true, fScrollState == kFontScrollDown);
    painter->PopOrigin();
  }
}

void VFontMenu::DrawItems(VPainter* painter, SInt16 width, SInt16 height) {
  SetMenuFont(painter);
  if (height < fTotalHeight) {
    DrawShownRows(painter, width, height);
    return;
  }
  const SInt16 count = GetItemCount();
  for (SInt16 i = 1; i <= count; ++i) DrawRow(painter, i, SInt32(i - 1) * fRowHeight, width, false);
}

// With row 5 first and rows of 16, item 7 is at 16 + 16 * 2 = 48, below the up arrow. The answer
// holds only until the window scrolls.
void VFontMenu::GetItemRect(SInt16 item, SInt16* left, SInt16* top, SInt16*, SInt16* height) {
  *left = 0;
  *top = SInt16((fFirstVisible == 1 ? 0 : fRowHeight) + fRowHeight * (item - fFirstVisible));
  *height = fRowHeight;
}

SInt16 VFontMenu::FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 h, SInt16 v,
                           SInt16 currentItem, SInt16* out) {
  SetMenuFont(painter);
  const SInt16 count = GetItemCount();
  const bool inside = v > 0 && v < height && h > 0 && h < width;
  const auto rowTop = [this](SInt16 index) {
    SInt16 left = 0, top = 0, w = 0, hgt = 0;
    GetItemRect(index, &left, &top, &w, &hgt);
    return top;
  };
  // The row height is 0 until Measure has run.
  if (fRowHeight <= 0) {
    *out = 0;
    return 0;
  }

  if (height >= fTotalHeight) {
    // A point below the last row of a taller menu counts as the last row; with no rows the minimum
    // gives 0.
    const SInt16 index = SInt16(inside ? std::min<SInt32>(v / fRowHeight + 1, count) : 0);
    if (index != currentItem) {
      if (currentItem > 0) DrawRow(painter, currentItem, rowTop(currentItem), width, false);
      if (index > 0) DrawRow(painter, index, rowTop(index), width, true);
    }
    *out = index;
    return index;
  }

  SInt16 zone = kFontNoScroll, index = 0;
  if (inside) {
    if (fFirstVisible >= 2 && v <= fRowHeight)
      zone = kFontScrollUp;
    else if (fLastVisible < count && v >= height - fRowHeight)
      zone = kFontScrollDown;
    else
      index = SInt16(fFirstVisible < 2 ? v / fRowHeight + 1 : fFirstVisible + v / fRowHeight - 1);
  }
  // The plain drawing comes back only for what changed; a band the pointer
  // rests on scrolls again at each message.
  if (index != currentItem || zone != fScrollState) {
    // The old hilite is removed before the window moves, while rowTop still gives the place where
    // it was drawn.
    if (fScrollState != kFontNoScroll && fScrollState != zone) {
      const bool down = fScrollState == kFontScrollDown;
      painter->PushOrigin(0, down ? height - fRowHeight : 0);
      DrawScrollArrow(painter, width, down, false);
      painter->PopOrigin();
    } else if (currentItem > 0 && currentItem >= fFirstVisible && currentItem <= fLastVisible) {
      DrawRow(painter, currentItem, rowTop(currentItem), width, false);
    }
  }
  bool scrolled = false;
  if (zone == kFontScrollUp) {
    // Three rows at a time only from row 4 on, so the first row never passes 1 and both ends of
    // the window move equally. On reaching row 1 the arrow disappears and row 1 lies under the
    // pointer, so it becomes the item.
    const SInt16 step = fFirstVisible > 3 && v < fRowHeight / 2 ? 3 : 1;
    fFirstVisible = SInt16(fFirstVisible - step);
    fLastVisible = SInt16(fLastVisible - step);
    if (fFirstVisible < 2) {
      fFirstVisible = 1;
      index = 1;
      zone = kFontNoScroll;
    }
    scrolled = true;
  } else if (zone == kFontScrollDown) {
    // The same at the other end: with 40 rows and row 36 last, 4 are hidden and a step of 3 gives
    // 39; from there the step is 1. At row 40 the arrow gives way to that row, which becomes the
    // item.
    const SInt16 step = count - fLastVisible > 3 && v > height - fRowHeight / 2 ? 3 : 1;
    fFirstVisible = SInt16(fFirstVisible + step);
    fLastVisible = SInt16(fLastVisible + step);
    if (fLastVisible >= count) {
      fLastVisible = count;
      index = count;
      zone = kFontNoScroll;
    }
    scrolled = true;
  }
  // The shown rows are drawn again rather than moved (the text menu's way).
  if (scrolled) {
    // Set before drawing, because DrawShownRows picks the hilited arrow by it.
    fScrollState = zone;
    DrawShownRows(painter, width, height);
  }
  if (zone != kFontNoScroll && (scrolled || zone != fScrollState)) {
    const bool down = zone == kFontScrollDown;
    painter->PushOrigin(0, down ? height - fRowHeight : 0);
    DrawScrollArrow(painter, width, down, true);
    painter->PopOrigin();
  }
  if (index > 0) DrawRow(painter, index, rowTop(index), width, true);
  fScrollState = zone;
  *out = index;
  return index;
}

// ---- VMenuItemSubFont ----

VMenuItemSubFont::VMenuItemSubFont(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                                   ConstStr255Param text, SInt16 iconID, UInt8 fontKind)
    : VMenuItemSub(menu, commandNumber, file, text, iconID), fFontKind(fontKind) {}

// Made on the first call and returned again afterwards; without a command the result stays null.
// The new menu's parent is the menu that holds this item.
VMenu* VMenuItemSubFont::CreateSubMenu(VPainter*) {
  if (!fSubMenu && fCommand) fSubMenu = new VFontMenu(fMenu, GetCommandNumber(), fFontKind);
  return fSubMenu;
}
