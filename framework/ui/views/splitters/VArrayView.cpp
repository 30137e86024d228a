/*
 * Lays out, draws and drives a list whose columns are separate value arrays. A chain of column
 * records, in left-to-right order, is walked by layout, drawing and hit testing alike, and the
 * selected row is kept in the arrays themselves as their current element. Adding or removing
 * columns does not lay anything out: callers bracket such changes with HoldLayout and
 * ReleaseLayout, or call Relayout afterwards. Clicks and keys first change the arrays, then
 * redraw, and last send a command that carries fCurrentArray, the array of the column clicked
 * last.
 */
#include "framework/ui/views/splitters/VArrayView.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "framework/core/SmallBlockPool.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/KeyCodes.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VViewScroller.h"

namespace {

// Look boxes and colours of the list.
constexpr SInt32 kArrayViewCheckBox = 13;
constexpr SInt32 kArrayViewTextBox = 3;
constexpr SInt32 kArrayViewSelectedState = -100;
constexpr SInt32 kArrayViewFillColor = 27;
constexpr SInt32 kArrayViewSystemFont = 5;

// Rows divide: a height below 1 would divide by zero.
SInt32 ArrayViewRowSize(SInt16 height) { return std::max<SInt32>(1, height); }

bool ArrayViewIsBoolean(const VArrayValue* array) {
  return array->GetElementKind() == kValueKindBoolean;
}

}  // namespace

VArrayView::VArrayView(VView* parent, SInt32 selectionCommand, SInt32 doubleClickCommand)
    : VScrolledView(parent),
      fSelectionCommand(selectionCommand),
      fDoubleClickCommand(doubleClickCommand) {
  VViewScroller* scroller = dynamic_cast<VViewScroller*>(parent);
  // A scroller that already has a view keeps it; this view is then just a child of it. The cast
  // gives null for any other parent, and the code below treats that like a scroller without a
  // horizontal bar.
  if (scroller && !scroller->GetTargetView()) scroller->SetScrolledView(this, true);
  SetActive(true);
  const VScrollBar* bar = scroller ? scroller->GetHorizontalBar() : nullptr;
  SetWidthFollowsView(!bar || !bar->GetOwnVisible());
}

VArrayView::~VArrayView() { RemoveAllColumns(); }

// ---- columns ----

bool VArrayView::AddColumn(VArrayValue* array, SInt16 width, bool stretch) {
  SmallBlockPool* pool = Framework().pool;
  void* block = pool ? pool->Alloc(SInt32(sizeof(ArrayViewColumn))) : nullptr;
  if (!block) return false;
  // The record is built in the pool's block, so it has to go back through the pool's Free and
  // never through delete. It has no destructor to run, which is why RemoveAllColumns frees the
  // memory alone.
  auto* column = new (block) ArrayViewColumn{array, width, stretch ? 1 : 0};
  fColumns.AddTail(column);
  return true;
}

// Frees the records while the nodes still lead to them, and drops the nodes afterwards. The
// current array is forgotten too, since the view has no claim on an array once its column is gone.
void VArrayView::RemoveAllColumns() {
  for (auto* node = fColumns.GetFirstNode(); node; node = node->next) {
    // The pool only ever served these records, so it is still there.
    if (Framework().pool) Framework().pool->Free(node->element);
  }
  fColumns.RemoveAll(true);
  fCurrentArray = nullptr;
}

const ArrayViewColumn* VArrayView::GetColumn(SInt32 index) const {
  if (index < 1 || index > fColumns.GetCount()) return nullptr;
  return fColumns.GetAt(index);
}

VArrayValue* VArrayView::GetFirstArray() const {
  const auto* node = fColumns.GetFirstNode();
  return node ? node->element->array : nullptr;
}

SInt32 VArrayView::CountRows() const {
  SInt32 rows = 0;
  for (const auto* node = fColumns.GetFirstNode(); node; node = node->next)
    if (node->element->array) rows = std::max(rows, node->element->array->GetCount());
  return rows;
}

void VArrayView::ReleaseLayout() {
  // An extra release without a matching hold does nothing, because the count is tested before it
  // is lowered.
  if (fLayoutNesting > 0 && --fLayoutNesting == 0) Relayout(true);
}

// ---- layout ----

void VArrayView::SetRowHeight(SInt16 height) {
  fRowHeight = height;
  Relayout(true);
}

void VArrayView::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VScrolledView::ResizeTo(width, height, redraw);
  Relayout(redraw);
}

void VArrayView::Relayout(bool redraw) {
  if (fLayoutNesting > 0 || fColumns.IsEmpty()) return;
  // Relayout holds the layout itself while it runs, so a call that comes back here from the
  // content size setters returns at once instead of recursing.
  ++fLayoutNesting;
  SInt64 total = 0;
  for (const auto* node = fColumns.GetFirstNode(); node; node = node->next)
    total += node->element->width;
  if (fWidthFollowsView && total != fWidth) {
    // The difference is shared in proportion to the stretching columns'
    // widths; the last column, when it stretches, takes what the
    // truncations left, so the columns end exactly at the right edge.
    const SInt64 difference = SInt64(fWidth) - total;
    SInt64 left = difference;
    for (auto* node = fColumns.GetFirstNode(); node; node = node->next) {
      ArrayViewColumn* column = node->element;
      if (!column->stretch) continue;
      // Shares are measured against the total of all columns, fixed ones included. With a fixed 20
      // and a stretching 180 in a view 260 wide, the difference is 60; the stretching column is
      // last and takes all 60, giving 240. The difference is negative when the view shrinks, so
      // the same steps narrow the columns.
      SInt64 share = total > 0 ? column->width * difference / total : 0;
      if (!node->next) share = left;
      left -= share;
      column->width = SInt16(std::clamp<SInt64>(column->width + share, 0, INT16_MAX));
    }
  } else if (total != fContentWidth) {
    SetContentWidth(SInt32(std::min<SInt64>(total, INT32_MAX)), true, kInvalNone);
  }
  // Multiplied in 64 bits and capped afterwards, since rows times row height can pass the 32-bit
  // range of the content height.
  const SInt64 height = SInt64(CountRows()) * ArrayViewRowSize(fRowHeight);
  SetContentHeight(SInt32(std::min<SInt64>(height, INT32_MAX)), true,
                   redraw ? kInvalPending : kInvalNone);
  --fLayoutNesting;
}

// ---- drawing ----

void VArrayView::Draw(VPainter* painter) {
  if (!painter) return;
  painter->SetFillColor(kArrayViewFillColor);
  painter->FillRectCoords(fScrollH, fScrollV, fWidth, fHeight);
  const SInt32 row = ArrayViewRowSize(fRowHeight);
  // Only rows near the visible band are drawn, with up to one spare at an end. Scrolled to 20 with
  // rows of 14 and a height of 70, first is 20 / 14 = 1 and last is 104 / 14 = 7, while rows 2 to
  // 7 are in sight.
  const SInt32 first = std::max<SInt32>(1, fScrollV / row);
  const SInt32 last = SInt32((SInt64(fScrollV) + row + fHeight) / row);
  SInt32 x = 0;
  for (const auto* node = fColumns.GetFirstNode(); node; node = node->next) {
    const ArrayViewColumn& column = *node->element;
    VArrayValue* array = column.array;
    const SInt32 width = column.width;
    if (array) {
      const SInt32 end = std::min(last, array->GetCount());
      const SInt32 current = array->GetCurrentElement();
      // A check box's state carries the element's value, so the current row is not marked in a
      // boolean column; only text boxes get the selected state.
      if (ArrayViewIsBoolean(array)) {
        for (SInt32 i = first; i <= end; ++i)
          painter->DrawBox(kArrayViewCheckBox, array->GetBoolean(i) ? 1 : 0, x, (i - 1) * row,
                           width, row, nullptr, 0);
      } else {
        painter->SetSystemFont(kArrayViewSystemFont);
        auto* strings = dynamic_cast<VArrayString*>(array);
        VStr<255> text;
        for (SInt32 i = first; i <= end; ++i) {
          // A string array lends its own string, without a copy into the buffer. Other kinds are
          // converted into text, which is emptied for each row so that nothing of the row before
          // can stay in it.
          const VString* shown = strings ? strings->GetStringAt(i) : nullptr;
          if (!shown) {
            text.SetEmpty(false);
            if (!strings) array->GetString(text, i);
            shown = &text;
          }
          const VRect box(x, (i - 1) * row, width, row);
          DrawBox(painter, kArrayViewTextBox, i == current ? kArrayViewSelectedState : 0, shown,
                  &box);
        }
      }
    }
    x += width;
  }
}

// ---- clicks and keys ----

void VArrayView::SendCommand(SInt32 command) {
  // Command 0 means that no command is wanted. The parameter is the array's address as an integer,
  // and is 0 when the last click hit no column.
  if (command != 0) HandleMessage(this, command, reinterpret_cast<intptr_t>(fCurrentArray));
}

bool VArrayView::ElementClicked(VArrayValue*, SInt32, VArrayValue*, SInt32) { return false; }

bool VArrayView::Click(VClic* clic) {
  if (!clic || fColumns.IsEmpty()) return true;
  // A double click leaves the selection alone and reports the array set by the earlier click.
  // Without a double-click command it is treated as another plain click.
  if (fDoubleClickCommand != 0 && clic->IsDoubleClick()) {
    SendCommand(fDoubleClickCommand);
    return true;
  }
  const SInt32 row = clic->GetY() / ArrayViewRowSize(fRowHeight) + 1;
  const ArrayViewColumn* hit = nullptr;
  SInt32 right = 0;
  for (const auto* node = fColumns.GetFirstNode(); node; node = node->next) {
    right += node->element->width;
    if (right >= clic->GetX()) {
      hit = node->element;
      break;
    }
  }
  // Both old values are read before the loop below moves the current element, because
  // ElementClicked is told where the selection was.
  VArrayValue* oldArray = fCurrentArray;
  const SInt32 oldRow = oldArray ? oldArray->GetCurrentElement() : 0;
  fCurrentArray = hit ? hit->array : nullptr;
  bool changed = false;
  for (const auto* node = fColumns.GetFirstNode(); node; node = node->next) {
    VArrayValue* array = node->element->array;
    if (!array) continue;
    // Compared with what the array will hold: a click below the last row
    // makes the last row current, which is no change when it already was.
    const SInt32 wanted = std::clamp(row, 0, array->GetCount());
    if (array->GetCurrentElement() != wanted) changed = true;
    array->SetCurrentElement(row);
  }
  // Runs after every array has the new row. Its answer is merged into changed, so a click on the
  // row that was already current can still cause a redraw and a command, as toggling a check box
  // does.
  if (hit && hit->array) changed |= ElementClicked(hit->array, row, oldArray, oldRow);
  if (changed) {
    Invalidate(kInvalNow);
    SendCommand(fSelectionCommand);
  }
  return true;
}

SInt32 VArrayView::HandleKey(const VKeySwitch& key) {
  // The first column's array stands for the whole list: its current element and count limit the
  // arrow keys. Without a current row (0), Down selects row 1 and Up does nothing; at either end
  // the key still counts as handled but sends no command.
  VArrayValue* first = GetFirstArray();
  switch (key.key) {
    case 13:
    case kKeyCharEnter:
      if (fDoubleClickCommand == 0) return 1;
      SendCommand(fDoubleClickCommand);
      return 0;
    case kKeyCharUpArrow:
      if (first && first->GetCurrentElement() > 1) {
        SelectRow(first->GetCurrentElement() - 1);
        SendCommand(fSelectionCommand);
      }
      return 0;
    case kKeyCharDownArrow:
      if (first && first->GetCurrentElement() < first->GetCount()) {
        SelectRow(first->GetCurrentElement() + 1);
        SendCommand(fSelectionCommand);
      }
      return 0;
    default: return 1;
  }
}

void VArrayView::SelectRow(SInt32 row) {
  for (const auto* node = fColumns.GetFirstNode(); node; node = node->next)
    if (node->element->array) node->element->array->SetCurrentElement(row);
  const SInt64 top = SInt64(ArrayViewRowSize(fRowHeight)) * (row - 1);
  const SInt64 bottom = top + ArrayViewRowSize(fRowHeight);
  if (top >= fScrollV && bottom <= SInt64(fScrollV) + fHeight) {
    Invalidate(kInvalNow);
    return;
  }
  // A row cut by the top edge scrolls down to its top as one wholly above.
  const SInt64 target = top < fScrollV ? top : bottom - fHeight;
  // Scrolls by the least amount that shows the row. With rows of 14 and a view 70 high at scroll
  // 0, row 8 spans 98 to 112, so the target is 112 - 70 = 42. Row 0 gives a top of -14, which the
  // clamp turns into 0.
  ScrollTo(fScrollH, SInt32(std::clamp<SInt64>(target, 0, INT32_MAX)), true, kInvalNow);
}
