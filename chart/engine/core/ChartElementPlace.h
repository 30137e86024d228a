// Where one element's fill, line or text style is kept, as the 2D and 3D
// attribute setters, getters and undo find it: a field of the record, or an
// entry of one of its style tables. Reading and writing go through here so
// that both kinds of place are handled alike everywhere.
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

// In the record at `offset` when `table` is nil, else entry `entry`
// (1-based) of the style table `table`.
struct ChartElementPlace {
  Size offset = 0;
  Handle table = nullptr;
  SInt16 entry = 0;
};

ChartFill ChartReadPlaceFill(ChartRecordHandle chart, const ChartElementPlace& place);
void ChartWritePlaceFill(ChartRecordHandle chart, const ChartElementPlace& place,
                         const ChartFill& fill);
ChartLine ChartReadPlaceLine(ChartRecordHandle chart, const ChartElementPlace& place);
void ChartWritePlaceLine(ChartRecordHandle chart, const ChartElementPlace& place,
                         const ChartLine& line);
ChartTextStyle ChartReadPlaceStyle(ChartRecordHandle chart, const ChartElementPlace& place);
void ChartWritePlaceStyle(ChartRecordHandle chart, const ChartElementPlace& place,
                          const ChartTextStyle& style);
