// VChooser: a scrolled view that shows a list of items as a grid of equal
// cells and lets the user pick one with the mouse or the keyboard.
//
// Cells are filled row by row, as many to a row as fit the view's width
// (at least one): item i (1-based) sits at column (i - 1) mod columns, row
// (i - 1) div columns, in content coordinates. The chooser does not know
// what an item looks like: a subclass draws one into its cell through
// DrawItem. A pick by the user sends the selection command, a double
// click, Return or Enter the double-click command; both go to the chooser's
// own HandleMessage with the selected index, so they climb the frame tree.
//
// The items are the caller's: the chooser keeps the list but owns neither
// it nor its objects, and the list must outlive its use here.
#pragma once

#include "framework/core/VListOf.h"
#include "framework/ui/views/VScrolledView.h"

class VChooser : public VScrolledView {
 public:
  using ItemList = VListOf<VObject*>;

  // Takes part in keyboard focus; its content width follows its width.
  // Made in a view scroller without a view, it becomes that scroller's
  // view. Ends with SetItems(items).
  VChooser(VView* parent, SInt16 itemWidth, SInt16 itemHeight, ItemList* items,
           SInt32 selectionCommand, SInt32 doubleClickCommand);
  ~VChooser() override;

  // -- VScrolledView and VFrame slots replaced --
  // Nothing when the size is unchanged; the content height follows the
  // rows afterwards.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Draw(VPainter* painter) override;
  bool Click(VClic* clic) override;
  // 0 handled, 1 not handled (the key goes on along the key chain).
  SInt32 HandleKey(const VKeySwitch& key) override;
  // One row per arrow click; a page is the height rounded up to whole rows.
  SInt32 GetVerticalLineStep(bool towardsStart) override;
  SInt32 GetVerticalPageStep(bool towardsStart) override;

  // -- new virtual slot --
  // Draws one item with the painter's origin at its cell's top-left; with
  // erase the item paints its own background first.
  virtual void DrawItem(VPainter* painter, VObject* item, bool selected, bool erase) = 0;

  // -- non-virtual --
  // Scrolls to the top, keeps the list (or none: an empty content) and
  // clears the selection. Draws nothing.
  void SetItems(ItemList* items);
  // SetItems, then item 1 selected (without scrolling and without a
  // command) when the list has items and selectFirst is set.
  void SetItemsAndSelectFirst(ItemList* items);
  // Nothing when unchanged; a size below 1 counts as 1.
  void SetItemSize(SInt16 width, SInt16 height);
  // Selects item index (0: none) and redraws the old and new cells at once
  // when the chooser shows; with scrollIntoView a row outside the view is
  // scrolled just into it (message -988). Nothing without items or when
  // index is already selected. Sends no command.
  void Select(SInt32 index, bool scrollIntoView);
  // The selected item, or null.
  VObject* GetSelectedItem() const;
  // Rows and columns of the grid; 1 and 1 without items.
  void GetGridSize(SInt32* rows, SInt32* columns) const;
  SInt32 GetSelected() const { return fSelected; }
  ItemList* GetItems() const { return fItems; }
  SInt16 GetItemWidth() const { return fItemWidth; }
  SInt16 GetItemHeight() const { return fItemHeight; }
  bool GetSelectFirst() const { return fSelectFirst; }
  void SetSelectFirst(bool selectFirst) { fSelectFirst = selectFirst; }
  SInt32 GetSelectionCommand() const { return fSelectionCommand; }
  SInt32 GetDoubleClickCommand() const { return fDoubleClickCommand; }

 protected:
  SInt32 CountItems() const;
  SInt32 CountColumns() const;
  // The content height the rows take.
  void UpdateContentHeight(SInt32 param);
  // Select(index, true), then the selection command when the selection moved.
  void MoveSelectionTo(SInt32 index);
  void SendCommand(SInt32 command);

  SInt16 fItemWidth;
  SInt16 fItemHeight;
  SInt32 fSelected = 0;
  bool fSelectFirst = true;
  ItemList* fItems = nullptr;
  SInt32 fSelectionCommand;
  SInt32 fDoubleClickCommand;
};
