// Chart type 102, the 3D area chart: each series is a slab standing in its
// own slot of the 3D frame's depth (Chart3DFrame.h). Its front face is the
// area under the series' values, its top the surface along the values from
// the first category to the last, and its right end closes it at the last
// category. The categories sit on the box's ticks, the first at the left
// wall and the last at the right edge. Values above the scale rise above
// the box (nothing clips them but the chart's total rectangle).
//
// The record is 942 bytes: the 938 of the 3D frame and a 4-byte tail,
// stored in documents byte for byte:
//   938 uint8 spare
//   939 uint8 seriesGapMode  1: seriesPercent is the gap between slabs as a
//                            percentage of a slab's thickness; 0: the
//                            thickness as a percentage of its series slot
//                            (default 1)
//   940 int16 seriesPercent  0 to 100 (default 75)
// Faces: three per series: entry s the front of series s, n + s its top,
// 2n + s its right end. External face codes: 1 front, 4 top, 3 end (0 all
// three when setting styles; 2 names nothing). The type needs two
// categories.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DDepthOptions.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "platform/MacTypes.h"

namespace chart3darea {
inline constexpr Size kSeriesGapMode = chart3ddepth::kSeriesGapMode;
inline constexpr Size kSeriesPercent = chart3ddepth::kSeriesPercent;
inline constexpr Size kRecordLength = 942;
// The option record: seriesGapMode, seriesPercent.
inline constexpr SInt16 kOptionCount = 2;
}  // namespace chart3darea

const Chart3DTypeTable& Chart3DAreaType();

// The handler SendChartMessage calls for type 102.
OSErr Chart3DAreaHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                         ChartMessageResult* result, ChartRecordHandle chart);

// The slabs: mode 0 draws them back to front, each top, end, front; mode 1
// puts handles on face entry *entry alone (the top: the front and back
// point of every category); mode 2 tests `where` front to back, each slab
// front, end, top (the top's pieces from the right), answering the entry
// hit in *entry (0 for none). `info` is not used. When the front's point
// list cannot be had the fronts are neither drawn nor tested.
void Chart3DAreaGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                         Chart3DHitInfo* info, ChartRecordHandle chart);
void Chart3DAreaDrawSeries(ChartArea* area, ChartRecordHandle chart);
SInt32 Chart3DAreaHitSeries(ChartArea* area, Point where, ChartRecordHandle chart);

// Messages 20 and 18: the element from the selection (that entry alone) or
// from the request; a series element's face code chooses the faces (0 all
// three, 1 front, 3 end, 4 top, others none). The fill answers the last
// face's result, the line the results or-ed.
SInt32 Chart3DAreaSetFill(ChartArea* area, const ChartSetFillArg& request, ChartRecordHandle chart);
SInt32 Chart3DAreaSetLine(ChartArea* area, const ChartSetLineArg& request, ChartRecordHandle chart);

// The form "ct_3DAreaOptions"; when accepted the mode and the percentage
// are stored and the chart laid out again. Answers accepted.
SInt32 Chart3DAreaOptionsDialog(ChartArea* area, ChartRecordHandle chart);
