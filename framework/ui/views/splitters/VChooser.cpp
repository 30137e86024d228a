/*
 * Maps 1-based item indexes to grid cells and back, and keeps the one selected index in step with
 * scrolling, drawing and commands. Clicks and keys lead to Select, which scrolls, stores the index
 * and redraws, and then to SendCommand, which reports the stored index; a direct call to Select
 * therefore sends nothing. The column count is worked out from the current width at each use, so a
 * resize has only the content height to refresh. Index 0 stands for no selection throughout and
 * must not be drawn.
 */
#include "framework/ui/views/splitters/VChooser.h"

#include <algorithm>
#include <cstdint>

#include "framework/system/KeyCodes.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VViewScroller.h"

namespace {

// Cell sizes divide: a size below 1 would divide by zero.
SInt32 ChooserCellSize(SInt16 size) { return std::max<SInt32>(1, size); }

}  // namespace

VChooser::VChooser(VView* parent, SInt16 itemWidth, SInt16 itemHeight, ItemList* items,
                   SInt32 selectionCommand, SInt32 doubleClickCommand)
    : VScrolledView(parent),
      fItemWidth(itemWidth),
      fItemHeight(itemHeight),
      fSelectionCommand(selectionCommand),
      fDoubleClickCommand(doubleClickCommand) {
  if (VViewScroller* scroller = dynamic_cast<VViewScroller*>(parent);
      scroller && !scroller->GetTargetView())
    scroller->SetScrolledView(this, true);
  SetActive(true);
  SetWidthFollowsView(true);
  // Comes last because the content height it sets depends on the cell size and, through the column
  // count, on the width.
  SetItems(items);
}

VChooser::~VChooser() = default;

// ---- geometry ----

SInt32 VChooser::CountItems() const { return fItems ? fItems->GetCount() : 0; }

SInt32 VChooser::CountColumns() const {
  return std::max<SInt32>(1, fWidth / ChooserCellSize(fItemWidth));
}

// Rows are rounded up: 7 items in 3 columns give (7 + 3 - 1) / 3 = 3. An empty list gives 0 rows
// but the real column count, unlike a null list. The sum is 64-bit so that a huge count can't
// overflow it.
void VChooser::GetGridSize(SInt32* rows, SInt32* columns) const {
  if (!fItems) {
    *rows = *columns = 1;
    return;
  }
  *columns = CountColumns();
  *rows = SInt32((SInt64(CountItems()) + *columns - 1) / *columns);
}

void VChooser::UpdateContentHeight(SInt32 param) {
  if (!fItems) return;
  SInt32 rows, columns;
  GetGridSize(&rows, &columns);
  const SInt64 height = SInt64(rows) * ChooserCellSize(fItemHeight);
  SetContentHeight(SInt32(std::min<SInt64>(height, INT32_MAX)), true, param);
}

void VChooser::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  if (width == fWidth && height == fHeight) return;
  // The base call must come first: the new height is derived from the column count, which reads
  // fWidth.
  VScrolledView::ResizeTo(width, height, redraw);
  UpdateContentHeight(redraw ? kInvalPending : kInvalNone);
}

SInt32 VChooser::GetVerticalLineStep(bool) { return ChooserCellSize(fItemHeight); }

SInt32 VChooser::GetVerticalPageStep(bool) {
  const SInt32 row = ChooserCellSize(fItemHeight);
  return row * ((row + fHeight - 1) / row);
}

// ---- items and selection ----

void VChooser::SetItems(ItemList* items) {
  ScrollTo(0, 0, true, kInvalPending);
  fItems = items;
  if (!fItems)
    SetContentSize(0, 0, true, kInvalPending);
  else
    UpdateContentHeight(kInvalPending);
  // Cleared directly, not through Select, so no cell is redrawn; an index into the previous list
  // would point at an unrelated item in this one.
  fSelected = 0;
}

void VChooser::SetItemsAndSelectFirst(ItemList* items) {
  SetItems(items);
  if (fItems && CountItems() > 0 && fSelected == 0 && fSelectFirst) Select(1, false);
}

void VChooser::SetItemSize(SInt16 width, SInt16 height) {
  width = SInt16(ChooserCellSize(width));
  height = SInt16(ChooserCellSize(height));
  if (width == fItemWidth && height == fItemHeight) return;
  fItemWidth = width;
  fItemHeight = height;
  UpdateContentHeight(kInvalPending);
}

VObject* VChooser::GetSelectedItem() const {
  if (!fItems || fSelected == 0) return nullptr;
  return fItems->GetAt(fSelected);
}

void VChooser::Select(SInt32 index, bool scrollIntoView) {
  if (!fItems || index == fSelected) return;
  if (index != 0 && scrollIntoView) {
    const SInt32 row = ChooserCellSize(fItemHeight);
    // With 3 columns and rows of 20, item 7 spans 40 to 60. In a view 50 high at scroll 0 the
    // bottom sticks out, so the message carries the distance 60 - 0 - 50 = 10; a row above the
    // view gives a negative distance.
    const SInt64 top = SInt64(row) * ((index - 1) / CountColumns());
    const SInt64 bottom = top + row;
    if (top < fScrollV)
      HandleMessage(this, kFrameMsgScrollV, intptr_t(top - fScrollV));
    else if (bottom > SInt64(fScrollV) + fHeight)
      HandleMessage(this, kFrameMsgScrollV, intptr_t(bottom - fScrollV - fHeight));
  }
  const SInt32 old = fSelected;
  // The selection changes whether or not there is a painter to show it: a
  // chooser outside a window still answers the new selection.
  fSelected = index;
  if (!IsVisible()) return;
  VPainter* painter = GetPainter();
  if (!painter) return;
  painter->SaveClip(true);
  painter->ClipToFrame(this, nullptr, true);
  const SInt32 columns = CountColumns();
  const auto drawCell = [&](SInt32 i, bool selected) {
    VObject* item = fItems->GetAt(i);
    if (i == 0 || !item) return;
    painter->PushOrigin(fItemWidth * ((i - 1) % columns), fItemHeight * ((i - 1) / columns));
    // Erase is true because the cell is painted over its earlier look; Draw clears the background
    // first and passes false.
    DrawItem(painter, item, selected, true);
    painter->PopOrigin();
  };
  drawCell(old, false);
  drawCell(index, true);
  painter->RestoreClip();
  ReleasePainter();
}

void VChooser::SendCommand(SInt32 command) {
  if (command != 0) HandleMessage(this, command, fSelected);
}

void VChooser::MoveSelectionTo(SInt32 index) {
  const SInt32 old = fSelected;
  Select(index, true);
  if (fSelected != old) SendCommand(fSelectionCommand);
}

// ---- drawing ----

void VChooser::Draw(VPainter* painter) {
  if (!painter) return;
  painter->SetBackColor(0);
  painter->EraseRectCoords(fScrollH, fScrollV, fWidth, fHeight);
  if (!fItems) return;
  const SInt32 count = CountItems();
  const SInt32 columns = CountColumns();
  const SInt64 row = ChooserCellSize(fItemHeight);
  for (SInt32 first = 1; first <= count; first += columns) {
    const SInt64 top = row * ((first - 1) / columns);
    // Rows only go down from here, so the first one that starts below the view ends the loop. The
    // comparison is strict: a row starting exactly at the lower edge is still drawn.
    if (SInt64(fScrollV) + fHeight < top) break;
    if (fScrollV >= top + row) continue;
    for (SInt32 i = first; i < first + columns && i <= count; ++i) {
      painter->PushOrigin(fItemWidth * ((i - 1) % columns), SInt32(top));
      DrawItem(painter, fItems->GetAt(i), i == fSelected, false);
      painter->PopOrigin();
    }
  }
}

// ---- clicks and keys ----

bool VChooser::Click(VClic* clic) {
  if (!clic || !fItems) return true;
  // Tested before the position is looked at: a double click opens the current selection, whichever
  // cell is under it. With nothing selected it falls through and picks like a single click.
  if (fDoubleClickCommand != 0 && fSelected != 0 && clic->IsDoubleClick()) {
    SendCommand(fDoubleClickCommand);
    return true;
  }
  const SInt32 columns = CountColumns();
  const SInt32 column = clic->GetX() / ChooserCellSize(fItemWidth) + 1;
  SInt64 index = 0;
  // With 3 columns of 32 x 20, (40, 30) gives column 2 and index 2 + 3 * 1 = 5. At x 97 the column
  // is 4, past the last, so the index stays 0 instead of wrapping into the next row.
  if (column <= columns)
    index = column + SInt64(columns) * (clic->GetY() / ChooserCellSize(fItemHeight));
  if (index < 1 || index > CountItems()) index = 0;
  // A click on empty space clears the selection only while fSelectFirst is set; otherwise the old
  // selection stays and no command goes out.
  if (index == fSelected || (index == 0 && !fSelectFirst)) return true;
  Select(SInt32(index), true);
  SendCommand(fSelectionCommand);
  return true;
}

SInt32 VChooser::HandleKey(const VKeySwitch& key) {
  if (!fItems) return 0;
  const SInt32 count = CountItems();
  const SInt32 columns = CountColumns();
  switch (key.key) {
    case 9:
      // At either end the key is still taken: the focus stays here.
      if (key.shiftKey) {
        if (fSelected > 1) MoveSelectionTo(fSelected - 1);
      } else if (fSelected < count) {
        MoveSelectionTo(fSelected + 1);
      }
      return 0;
    case 13:
    case kKeyCharEnter:
      if (fDoubleClickCommand == 0) return 1;
      if (fSelected != 0) SendCommand(fDoubleClickCommand);
      return 0;
    case kKeyCharPageUp:
      if (count > 0 && fSelected != 1) MoveSelectionTo(1);
      return 0;
    case kKeyCharPageDown:
      if (fSelected != count) MoveSelectionTo(count);
      return 0;
    case kKeyCharLeftArrow:
      if (fSelected >= 2) MoveSelectionTo(fSelected - 1);
      return 0;
    case kKeyCharRightArrow:
      if (fSelected < count) MoveSelectionTo(fSelected + 1);
      return 0;
    case kKeyCharUpArrow:
      if (columns < fSelected) MoveSelectionTo(fSelected - columns);
      return 0;
    case kKeyCharDownArrow:
      // Moves only if an item lies directly below: from 5 with 3 columns and 7 items, 8 is past
      // the end, so the selection stays although a third row exists.
      if (SInt64(fSelected) + columns <= count) MoveSelectionTo(fSelected + columns);
      return 0;
    default: return 1;
  }
}
