// Chart type 101, the 3D line chart: each series is a ribbon lying in its
// own slot of the 3D frame's depth (Chart3DFrame.h), a flat band whose
// front and back edges follow the series' values from the centre of one
// category slot to the next, like a line drawn with a wide flat pen laid
// into the box. Where the ribbon leaves the box's height it is cut off at
// the top or the floor.
//
// The record is 942 bytes: the 938 of the 3D frame and a 4-byte tail,
// stored in documents byte for byte:
//   938 uint8 spare
//   939 uint8 seriesGapMode  1: seriesPercent is the gap between ribbons
//                            as a percentage of a ribbon's thickness; 0:
//                            the thickness as a percentage of its series
//                            slot (default 1)
//   940 int16 seriesPercent  0 to 100 (default 75)
// Faces: one per series: entry s styles the whole ribbon of series s.
// External face codes: 4 when reporting the selection; 0 and 4 when
// setting or reading styles. The type needs two categories.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DDepthOptions.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "platform/MacTypes.h"

namespace chart3dline {
inline constexpr Size kSeriesGapMode = chart3ddepth::kSeriesGapMode;
inline constexpr Size kSeriesPercent = chart3ddepth::kSeriesPercent;
inline constexpr Size kRecordLength = 942;
// The option record: seriesGapMode, seriesPercent.
inline constexpr SInt16 kOptionCount = 2;
}  // namespace chart3dline

const Chart3DTypeTable& Chart3DLineType();

// The handler SendChartMessage calls for type 101.
OSErr Chart3DLineHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                         ChartMessageResult* result, ChartRecordHandle chart);

// The ribbons: mode 0 draws them back to front, segment by segment from the
// first category; mode 1 puts handles on the start edge of every segment of
// the series of entry *entry and on all four corners of its last one; mode
// 2 tests `where` front to back, within a series from the right-most
// segment, answering the entry hit in *entry (0 for none). `info` is not
// used (the type describes no points).
void Chart3DLineGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                         Chart3DHitInfo* info, ChartRecordHandle chart);
void Chart3DLineDrawSeries(ChartArea* area, ChartRecordHandle chart);
SInt32 Chart3DLineHitSeries(ChartArea* area, Point where, ChartRecordHandle chart);

// Clips the segment (x1, y1)-(x2, y2) of the model's x-y plane to the band
// bottom <= y <= top; false (outputs untouched) when it lies wholly above
// or wholly below the band.
bool Chart3DClipSegment(ChartArea* area, Fixed x1, Fixed y1, Fixed x2, Fixed y2, Fixed top,
                        Fixed bottom, Fixed* outX1, Fixed* outY1, Fixed* outX2, Fixed* outY2);

// The form "ct_3DLineOptions"; when accepted the mode and the percentage
// are stored and the chart laid out again. Answers accepted.
SInt32 Chart3DLineOptionsDialog(ChartArea* area, ChartRecordHandle chart);
