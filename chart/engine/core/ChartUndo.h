// The chart's undo slot: the last attribute change or legend move.
//
// The record keeps one change, 24 bytes at offset 290 that documents never
// store (docs/formats/chart-record.md): int16 undoKind, int16 undoFlags,
// int16 undoElementKind, int16 undoIndex, then 16 bytes of the value the
// change replaced, in its stored form: a ChartFill (14 bytes), a ChartLine
// (16), a ChartExternalStyle (12, colour as RGB), or for a legend move the
// bytes legendPlaceH, legendPlaceV and the 8-byte legendRect.
//
// Undoing a fill, line or text style calls the setter again with the saved
// value, and the setter records the value it replaces in turn, so that a
// second undo redoes. The 3D frame (chart/engine/types3d) keeps its own
// element tables but the same slot and the same rule: it records through
// RecordChartUndo and undoes a legend move through UndoLegendMove.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

enum : SInt16 {
  kChartUndoNothing = 0,
  kChartUndoFill = 2,
  kChartUndoLine = 3,
  kChartUndoTextStyle = 4,
  kChartUndoLegendMoved = 5,
};

inline constexpr Size kChartUndoSize = 24;
inline constexpr Size kChartUndoValueSize = 16;

// The slot in host order; `previous` holds the stored bytes as above.
struct ChartUndoRecord {
  SInt16 undoKind = kChartUndoNothing;
  SInt16 undoFlags = 0;
  SInt16 undoElementKind = 0;
  SInt16 undoIndex = 0;
  UInt8 previous[kChartUndoValueSize] = {};
};
// A record too short for the slot reads as nothing recorded; writing to it
// does nothing.
ChartUndoRecord ReadChartUndo(ChartRecordHandle chart);
void WriteChartUndo(ChartRecordHandle chart, const ChartUndoRecord& undo);
// Empties the slot.
void ClearChartUndo(ChartRecordHandle chart);

// Record the value a set operation is about to replace.
void RecordFillUndo(ChartRecordHandle chart, SInt16 flags, SInt16 elementKind, SInt16 index,
                    const ChartFill& previous);
void RecordLineUndo(ChartRecordHandle chart, SInt16 flags, SInt16 elementKind, SInt16 index,
                    const ChartLine& previous);
void RecordTextStyleUndo(ChartRecordHandle chart, SInt16 flags, SInt16 elementKind, SInt16 index,
                         const ChartExternalStyle& previous);
// The legend's placement bytes and rectangle as they stand now.
void RecordLegendMoveUndo(ChartRecordHandle chart);
// The saved value of a slot of the matching kind.
ChartFill ChartUndoFill(const ChartUndoRecord& undo);
ChartLine ChartUndoLine(const ChartUndoRecord& undo);
ChartExternalStyle ChartUndoTextStyle(const ChartUndoRecord& undo);

// Exchanges the legend's placement bytes and rectangle with the slot's
// (undo kind 5); 1 when the slot held a legend move, else 0 and nothing
// changed.
UInt8 UndoLegendMove(ChartRecordHandle chart);

// Message 29 for 2D charts: kinds 2, 3 and 4 through the 2D setters (1 when
// the element was found), 5 through UndoLegendMove; 0 for anything else.
// *undoneKind (may be nil) receives the kind undone, so that the handler
// lays the chart out again after a text style or a legend move.
UInt8 UndoLastChange(ChartArea* area, ChartRecordHandle chart, SInt16* undoneKind = nullptr);
