#include "chart/editor/ChartDeleteObjects.h"

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaState.h"
// --- arrange: publications ---
#include "chart/editor/ChartLinks.h"
// --- end arrange ---
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"

void ClearObjects(ChartArea* area) {
  if (!area) return;
  ForgetUndo(area);
  Handle members = area->selection ? ObjectMembers(area->selection) : nullptr;
  if (ObjectArrayCount(members) == 0) return;
  Handle list = members;
  if (ChartHandToHand(&list) != noErr) return;
  DeleteObjects(area, kChartUndoClear, list);
  area->eventCode = 6;
}

void DeleteObjects(ChartArea* area, UInt8 undoKind, Handle list) {
  MarkAreaDirty(area);
  InvalidateObjects(area, list);
  SetObjectsDeleted(area, true, list);
  ChartDisposeHandle(&list);
  Handle copy = area->objects;
  const bool keep = ChartHandToHand(&copy) == noErr;
  if (!keep) copy = nullptr;
  if (keep) RememberSelection(area);
  // --- arrange: publications let go of the deleted objects before they
  // can be freed (a copy of each list kept for Undo when the record is) ---
  RemoveDeletedFromLinks(area, keep);
  // --- end arrange ---
  // The area's list keeps the others in their order; the deleted ones are
  // the record's now, or gone.
  RemoveDeletedObjects(area, !keep, area->objects);
  RebuildSelection(area);
  if (keep) {
    BeginUndo(area, undoKind);
    area->undo.record = copy;
  }
}
