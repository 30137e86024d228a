// VColorMenu: a menu of 256 colour swatches in a 16 x 16 grid, with a band
// below that shows the held colour at the left and the hovered one at the
// right, and optional text rows under the band (the command's target, a
// list of texts: choosing row i holds i | 0xFF000000).
//
// The command's value is a long: a packed colour 0x00BBGGRR, or a text row.
// The colours are the application's 'pltt' 9000, read while the menu is
// built: entry k (16-byte header, 16-byte entries of 16-bit red, green and
// blue) is cell k + 1. A palette of fewer entries leaves the cells past it
// empty: drawn as nothing, never hit, never chosen.
//
// The menu draws its own hover frame in FindItem, by exclusive or, so the
// definition procedure's highlight is not used.
#pragma once

#include <vector>

#include "framework/ui/controls/menus/VCustomMenu.h"
#include "framework/ui/views/VPainter.h"

class VValue;

// The palette's resource.
inline constexpr ResType kColorMenuPaletteType = 0x706C7474;  // 'pltt'
inline constexpr SInt16 kColorMenuPaletteId = 9000;
// The value of text row i is i | kColorMenuTextRowFlag.
inline constexpr UInt32 kColorMenuTextRowFlag = 0xFF000000;
// The first text row's item number less one.
inline constexpr SInt16 kColorMenuCellCount = 256;

class VColorMenu : public VCustomMenu {
 public:
  VColorMenu(VFrame* owner, SInt32 commandNumber);
  VColorMenu(VMenu* parent, SInt32 commandNumber);
  ~VColorMenu() override;

  // -- VMenu slots replaced --
  // Sets the command's value to the item's colour (or text row) and sends
  // the command, unless it held that already; nothing without a palette or
  // a command.
  void ItemChosen(SInt16 item) override;
  // The grid's size, plus the text rows of the command's target, read
  // afresh.
  void Measure(VPainter* painter, SInt16* width, SInt16* height) override;
  void DrawItems(VPainter* painter, SInt16 width, SInt16 height) override;
  // The cell or text row under (h, v) (menu coordinates, the grid at
  // (1, 1)); the band and the margins are no item. A new item moves the
  // hover frame and fills the band's right half with the hovered colour.
  SInt16 FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 h, SInt16 v,
                  SInt16 currentItem, SInt16* item) override;
  void GetItemRect(SInt16 item, SInt16* left, SInt16* top, SInt16* width, SInt16* height) override;

  // -- VCustomMenu slots replaced --
  void LoadContent() override;
  void ReleaseContent() override;

  // -- non-virtual --
  // The packed colour of cell n (1-based), or kNoPainterColor past the
  // palette (or without one).
  PainterColor GetCellColor(SInt16 cell) const;
  bool HasPalette() const { return hasPalette; }
  SInt32 GetExtraCount() const { return extraCount; }
  SInt32 GetExtraRowHeight() const { return extraRowHeight; }

 private:
  struct Metrics;
  Metrics GetMetrics() const;
  // Cell n's rectangle in item coordinates.
  VRect CellRect(const Metrics& m, SInt16 cell) const;
  // The hover or plain look of one item, in FindItem's drawing.
  void DrawExtraRow(VPainter* painter, const Metrics& m, SInt16 width, SInt32 row, bool hilited);

  // The palette's colours, cell n at n - 1, read while the menu is built.
  std::vector<PainterColor> colors;
  bool hasPalette = false;
  const VValue* extraList = nullptr;  // the command's target; not owned
  SInt32 extraRowHeight = 0;
  SInt32 extraCount = 0;
};
