// VPatternMenu: a menu of 36 fill patterns in a 6 x 6 grid. Cell 1 means no
// pattern and shows the application's "no pattern" icon ('cicn' 9016, 9017
// when small); cell n (2 to 36) shows pattern n - 1 of the application's
// 'PAT#' 9000 (a count word, then 8-byte patterns). The command's value is
// a long, the cell number.
//
// The patterns are read while the menu is built. A list of fewer patterns
// than cells leaves the cells past it empty: not drawn, never hit, never
// chosen. The menu frames the hovered cell itself in FindItem;
// the definition procedure's highlight is not used.
#pragma once

#include <memory>
#include <vector>

#include "framework/system/VShape.h"
#include "framework/ui/controls/menus/VCustomMenu.h"
#include "platform/draw/PixelTypes.h"

class VIcon;
class VResourceFile;

inline constexpr ResType kPatternMenuPatternsType = 0x50415423;  // 'PAT#'
inline constexpr SInt16 kPatternMenuPatternsId = 9000;
inline constexpr SInt16 kPatternMenuNoneIconId = 9016;
inline constexpr SInt16 kPatternMenuSmallNoneIconId = 9017;
inline constexpr SInt16 kPatternMenuCellCount = 36;

// Reads up to `most` patterns of the file's 'PAT#' 9000 into *out: those the
// count names and the resource holds whole. False, with *out empty, when
// the file has no such resource.
bool ReadMenuPatterns(VResourceFile* file, SInt32 most, std::vector<Pattern>* out);

class VPatternMenu : public VCustomMenu {
 public:
  VPatternMenu(VFrame* owner, SInt32 commandNumber);
  VPatternMenu(VMenu* parent, SInt32 commandNumber);
  ~VPatternMenu() override;

  // -- VMenu slots replaced --
  // Sets the command's value to the cell number and sends the command,
  // unless it held that already; nothing without a command, or for a cell
  // without a pattern.
  void ItemChosen(SInt16 item) override;
  void Measure(VPainter* painter, SInt16* width, SInt16* height) override;
  void DrawItems(VPainter* painter, SInt16 width, SInt16 height) override;
  // The cell under (h, v); a new one is framed, the one left redrawn.
  SInt16 FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 h, SInt16 v,
                  SInt16 currentItem, SInt16* item) override;
  void GetItemRect(SInt16 item, SInt16* left, SInt16* top, SInt16* width, SInt16* height) override;

  // -- VCustomMenu slots replaced --
  void LoadContent() override;
  void ReleaseContent() override;

  // -- non-virtual --
  bool HasPatterns() const { return hasPatterns; }
  // Whether cell n shows something: cell 1 always, cell n when the list
  // holds pattern n - 1.
  bool HasCell(SInt16 cell) const;
  VIcon* GetFirstCellIcon() const { return firstCellIcon.get(); }

 private:
  struct Metrics;
  Metrics GetMetrics() const;
  VRect CellRect(const Metrics& m, SInt16 cell) const;
  // Erases the cell, draws its icon or pattern and frames it.
  void DrawCell(VPainter* painter, const Metrics& m, SInt16 cell);
  // Made from the application's resources on first use.
  VIcon* FirstCellIcon(VPainter* painter);

  std::vector<Pattern> patterns;  // pattern n - 1 of cell n, while built
  bool hasPatterns = false;
  std::unique_ptr<VIcon> firstCellIcon;
};
