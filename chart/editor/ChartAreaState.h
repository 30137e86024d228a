// The editing state every command of an area shares: the selection (a
// temporary group whose members are the selected objects in drawing
// order), the open text block, object ids, the defaults new objects get,
// the selection handles, and the making and tearing down of an area's
// document state.
//
// The selection group only refers to the document's objects: it is freed
// with DisposeGroupShell, never with its members. Handles are drawn in
// patXor, so drawing them twice erases them; they are drawn only while
// the area is active.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"

struct ChartArea;

// SelectInRect's hit modes and actions.
enum : SInt16 {
  kChartMarqueeInside = 0,  // both corners of the bounds inside the rectangle
  kChartMarqueeTouch = 1,   // the bounds meet the rectangle
};
enum : SInt16 {
  kChartMarqueeDeselect = 0,
  kChartMarqueeSelect = 1,
  kChartMarqueeToggle = 2,  // 3 and more, and below 0: keep
};

// Every field of the editing state at its initial value: the document is
// three page widths wide and two page heights high, the view at its top
// left; the page from the host's print record (areas of kind 3 get none
// and the default page). Lays out rulers and content.
[[nodiscard]] OSErr InitAreaDefaults(const Rect& areaRect, ChartArea* area);
// *record: the host's print record (the caller owns it), nil on failure.
void NewAreaPrintRecord(ChartArea* area, Handle* record);
// The four pixel margins (left, top, right, bottom) from the print
// record's paper and page rectangles; the default page without a record.
void PageMargins(ChartArea* area, SInt16 margins[4], Handle printRecord);

// Teardown. DisposeDocumentData frees everything the document owns (undo,
// open text block, publications, objects, selection shell, zoom history,
// print record, the engine's defaults); the area stays usable for a new
// document. CloseAreaWindow also closes the document file and disposes the
// area's own window.
void DisposeDocumentData(ChartArea* area);
void CloseAreaWindow(ChartArea* area);
void CloseDocumentFile(ChartArea* area);
// The chart engine's defaults of the area (the series fills it lends new
// charts): freed and cleared; nothing for nil.
void DisposeChartDefaults(ChartArea* area, Handle* defaults);

// Ids: nextObjectId is incremented before each use and never reused within
// the area's life. AppendWithIds appends the list's objects (taking them
// over; the list block stays the caller's) and gives each, and every group
// member at every depth, a new id: error 26 or the Memory Manager's, the
// list's objects then still the caller's.
[[nodiscard]] OSErr AppendWithIds(ChartArea* area, Handle list);
[[nodiscard]] OSErr AppendObjectWithId(ChartArea* area, Handle object);
void GiveObjectIds(ChartArea* area, Handle object);
void ApplyDefaultsToObject(ChartArea* area, Handle object);

// Selection.
void SelectInRect(ChartArea* area, SInt16 mode, bool exclusive, SInt16 action,
                  const ChartDocRect& rect);
void DeselectAll(ChartArea* area);
void SelectAll(ChartArea* area);
// A new selection group from the selected objects of the document; no
// selection when none is selected or memory is short.
void RebuildSelection(ChartArea* area);
void UpdateSelectionBounds(ChartArea* area);
// *selected: a new list of the selected objects of `list` (a copy of the
// list when all are selected), nil when none is.
[[nodiscard]] OSErr SelectedObjects(ChartArea* area, Handle list, Handle* selected);

// Handles (patXor, only while the area is active).
void DrawAreaSelectionHandles(ChartArea* area);
void DrawListHandles(ChartArea* area, Handle list);
void ToggleObjectHandles(ChartArea* area, Handle object);
// Selects part `part` (0: none) of a chart object, moving its highlight
// frame (patXor).
void SetChartPart(ChartArea* area, SInt16 part, Handle chartObject);
// Ends the open text block's editing state (nothing when none is open).
void ChartEndTextEditing(ChartArea* area);
// Invalidates the strip of the tool palette at the area's top.
void InvalidateStrip(ChartArea* area);
