// VFontMenu: the installed fonts, one row each, with the check on the font
// that its command holds; choosing a row makes the command's value that
// font's name and sends the command. A list taller than the space allowed
// scrolls with arrow bands, as the text menu does. The names are the
// framework's one list (VSystemFonts::GetFontNameArray).
#pragma once

#include "framework/ui/controls/VMenu.h"

class VArrayString;

class VFontMenu : public VMenu {
 public:
  // The font kind is 1 for the 'FONT' menus and 0 for the 'FNTT' ones; both
  // list the same fonts.
  VFontMenu(VFrame* ownerFrame, SInt32 commandNumber, UInt8 fontKind);
  VFontMenu(VMenu* parentMenu, SInt32 commandNumber, UInt8 fontKind);
  ~VFontMenu() override;

  // Makes the platform menu and finds the command's font; a command holding
  // no string is given an empty one.
  void Build(VPainter* painter, bool popUp, bool hierarchical) override;
  // Enables or disables the whole platform menu and finds the font again.
  void CommandChanged(VCommand* command) override;
  // The command's value becomes the row's font name (a new string when it
  // holds none), and the command is sent with 0.
  void ItemChosen(SInt16 item) override;
  // Width: the widest name + the mark column + 10. *height: every row, or
  // when they do not fit, as many rows as fit with one kept for the down
  // arrow. Resets the scroll position.
  void Measure(VPainter* painter, SInt16* width, SInt16* height) override;
  void DrawItems(VPainter* painter, SInt16 width, SInt16 height) override;
  // The row under (h, v), hilited by the menu itself; on an arrow band the
  // rows scroll (three at a time in its outer half while more than three
  // are hidden).
  SInt16 FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 h, SInt16 v,
                  SInt16 currentItem, SInt16* item) override;
  void GetItemRect(SInt16 item, SInt16* left, SInt16* top, SInt16* width, SInt16* height) override;
  bool CanHiliteItems() override;
  SInt16 GetItemCount() override;

  // -- non-virtual --
  // One row in row coordinates: the background, the check when marked, the
  // name in the menu's font.
  void DrawFontRow(VPainter* painter, const VString& name, SInt16 width, bool hilited, bool marked);
  void DrawScrollArrow(VPainter* painter, SInt16 width, bool down, bool hilited);

  SInt16 GetCurrentFont() const { return fCurrentFont; }
  SInt16 GetFirstVisible() const { return fFirstVisible; }
  SInt16 GetLastVisible() const { return fLastVisible; }
  SInt16 GetRowHeight() const { return fRowHeight; }
  UInt8 GetFontKind() const { return fFontKind; }

 private:
  const VArrayString& FontNames() const;
  // The current font found again from the text.
  void FindCurrentFont(const VString& fontName);
  void DrawRow(VPainter* painter, SInt16 index, SInt32 top, SInt16 width, bool hilited);
  // The row or arrow band drawn at top of the painter.
  void DrawRowBackground(VPainter* painter, SInt16 width, bool hilited);
  void DrawShownRows(VPainter* painter, SInt16 width, SInt16 height);
  void SetMenuFont(VPainter* painter) const;

  SInt16 fTotalHeight = 0;
  SInt16 fFirstVisible = 0;
  SInt16 fLastVisible = 0;
  SInt16 fScrollState = 0;
  SInt16 fMarkWidth = 0;
  SInt16 fRowHeight = 0;
  SInt16 fCurrentFont = 0;
  UInt8 fFontKind;
};
