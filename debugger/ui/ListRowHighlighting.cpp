/*
 * Inverts the rows of a list whose records are in the table's user set. The walk steps down the
 * list area by one row height at a time, turns each step into a row of the selection and looks
 * that row's record up in the set. The context supplies the row's rectangle, and an empty one is
 * left alone.
 */
#include "debugger/ui/ListRowHighlighting.h"

#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/VUserSet.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace debugger {

VFormListContext::~VFormListContext() = default;

void InvertListRow(const VFormListContext* context, SInt32 row) {
  if (!context) return;
  const Rect r = context->GetRowRect(row);
  if (!EmptyRect(&r)) InvertRect(&r);
}

void InvertHighlightedListRows(const VFormListContext* context) {
  if (!context) return;
  const SInt16 table = context->GetTable() != 0 ? context->GetTable() : SInt16(1);
  const TableState* state = GetTableState(table);
  if (!state || state->selectionCount <= 0) return;
  // A list without rows of any height has nothing to walk (and the walk
  // below would never end).
  const SInt32 rowHeight = context->GetRowHeight();
  if (rowHeight <= 0) return;
  VUserSet* highlighted = GetUserSet(table);
  if (!highlighted) return;
  const Rect area = context->GetListArea();
  const SInt64 scroll = context->GetVerticalScroll();
  for (SInt64 y = area.top; y < area.bottom; y += rowHeight) {
    // Rows count from 0. With the area's top at 20, a scroll of 5 and rows 10 high, y 30 gives 15
    // / 10, row 1.
    const SInt64 row = (y + scroll - area.top) / rowHeight;
    if (row < 0 || row >= state->selectionCount) continue;
    if (highlighted->Contains(GetSelectedRecordNumber(SInt32(row), table)))
      InvertListRow(context, SInt32(row));
  }
}

}  // namespace debugger
