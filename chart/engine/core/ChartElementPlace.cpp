/*
 * Moves a fill, line or text style between its caller and the spot where a place says it is kept.
 * Each reader and its writer make the same choice, the table entry when there is a table and the
 * record offset otherwise, so a value that is read, changed and written back returns to where it
 * came from. Offset and entry are passed on as they stand and must already be valid.
 */
#include "chart/engine/core/ChartElementPlace.h"

ChartFill ChartReadPlaceFill(ChartRecordHandle chart, const ChartElementPlace& p) {
  return p.table ? GetFillEntry(p.table, p.entry) : ChartGetFill(chart, p.offset);
}

void ChartWritePlaceFill(ChartRecordHandle chart, const ChartElementPlace& p,
                         const ChartFill& fill) {
  if (p.table)
    SetFillEntry(p.table, p.entry, fill);
  else
    ChartSetFill(chart, p.offset, fill);
}

ChartLine ChartReadPlaceLine(ChartRecordHandle chart, const ChartElementPlace& p) {
  return p.table ? GetLineEntry(p.table, p.entry) : ChartGetLineAt(chart, p.offset);
}

void ChartWritePlaceLine(ChartRecordHandle chart, const ChartElementPlace& p,
                         const ChartLine& line) {
  if (p.table)
    SetLineEntry(p.table, p.entry, line);
  else
    ChartSetLineAt(chart, p.offset, line);
}

ChartTextStyle ChartReadPlaceStyle(ChartRecordHandle chart, const ChartElementPlace& p) {
  return p.table ? GetTextStyleEntry(p.table, p.entry) : ChartGetTextStyleAt(chart, p.offset);
}

void ChartWritePlaceStyle(ChartRecordHandle chart, const ChartElementPlace& p,
                          const ChartTextStyle& style) {
  if (p.table)
    SetTextStyleEntry(p.table, p.entry, style);
  else
    ChartSetTextStyleAt(chart, p.offset, style);
}
