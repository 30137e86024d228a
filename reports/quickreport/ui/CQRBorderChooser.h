// The borders dialog's line chooser: six cells in two columns, one per
// line a border can take, drawn in the colour the dialog's colour menu
// chose. An item's value is its line kind plus one (256 for mixed, so that
// its kind is 255 taken as a byte). The thin kinds, which a screen cannot
// show apart, and the two that draw nothing are named by the words of
// 'STR#' 14910 instead of drawn.
#pragma once

#include "framework/core/VArrayListOf.h"
#include "framework/ui/views/splitters/VChooser.h"
#include "platform/MacTypes.h"

namespace quickreport {

// The chooser's words: items 3 to 6 name mixed, none, dotted and grey.
constexpr SInt16 kQRBorderWordsList = 14910;
// A cell's size when made.
constexpr SInt16 kQRBorderChooserCellWidth = 50;
constexpr SInt16 kQRBorderChooserCellHeight = 20;
constexpr SInt32 kQRBorderChooserItemCount = 6;
// The item values in order; the second is the "none" line.
inline constexpr SInt32 kQRBorderChooserValues[kQRBorderChooserItemCount] = {256, 1, 2, 3, 4, 5};
constexpr SInt32 kQRBorderChooserNoneItem = 2;

class CQRBorderChooser : public VChooser {
 public:
  // Makes the six items, which it owns, with cells of 50 by 20.
  explicit CQRBorderChooser(VView* parent);
  // Releases the item list, then the chooser.
  ~CQRBorderChooser() override;

  // Cells of half the width and a third of the height (the height over
  // (items + 1) / 2 rows), then as a chooser.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  // The sample of the item's kind inset 5 points on each side, then the
  // highlight of a selected cell.
  void DrawItem(VPainter* painter, VObject* item, bool selected, bool erase) override;

  // The line kind of the selected item (its value minus 1 as a byte); none
  // when nothing is selected.
  UInt8 GetSelectedKind() const;
  // The item value of an item, 0 for a null one.
  static SInt32 ItemValue(const VObject* item);

  // 0x00BBGGRR of the samples; -1 the default colour.
  SInt32 currentColor = -1;
  // The dialog's pointer to this chooser, cleared when the chooser goes
  // first (its area ends before the dialog does).
  CQRBorderChooser** ownerSlot = nullptr;

 private:
  VArrayListPtrOf<VObject*> fItemList;
};

}  // namespace quickreport
