// The options the 3D line and 3D area charts share, the whole of their
// 4-byte tails: how thick a ribbon or slab lies in its series slot.
//   939 uint8 seriesGapMode  1: seriesPercent is the gap between neighbours
//                            as a percentage of one's thickness; 0: the
//                            thickness as a percentage of the slot
//   940 int16 seriesPercent  0 to 100
// The option record of messages 8 and 9 holds the two as int16 values, in
// that order; both types' dialogs set and read "vSerGap" (or "vSerWidth"
// when the mode is 0) and "vSerVal".
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

struct ChartArea;

namespace chart3ddepth {
inline constexpr Size kSeriesGapMode = 939;
inline constexpr Size kSeriesPercent = 940;
}  // namespace chart3ddepth

// Gap mode with 75 percent: a slab 1 / 1.75 of its slot.
void Chart3DDepthDefaults(ChartRecordHandle chart);
// A new option record {2, mode, percent}; nil when memory is short.
Handle Chart3DDepthGetOptions(ChartArea* area, ChartRecordHandle chart);
// A first value >= 0 sets the mode to (value != 0), a second from 0 to 100
// the percentage; then the chart is laid out. Nil changes nothing.
void Chart3DDepthSetOptions(ChartArea* area, Handle options, ChartRecordHandle chart);
// The type's form with its title item; when accepted the mode ("vSerGap")
// and the percentage ("vSerVal", kept within 0 to 100) are stored, the data
// range computed and the chart laid out. Answers accepted.
SInt32 Chart3DDepthOptionsDialog(ChartArea* area, const char* formName, SInt16 titleItem,
                                 ChartRecordHandle chart);
