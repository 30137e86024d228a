// Chart type 100, the 3D column chart: every value of every series is a box
// standing on the floor of the 3D frame's box (Chart3DFrame.h), the
// categories spread across from left to right in equal slots, the series
// one behind the other in equal slots of the depth, each box rising from
// the base level to the value's height. Three faces of a box are drawn,
// front, top and right-hand side (what the default view shows); with
// `topsOnly` only the top, at the value's height. The type also describes
// the value under the mouse (data labels).
//
// The record is 946 bytes: the 938 of the 3D frame and an 8-byte tail,
// stored in documents byte for byte:
//   938 uint8 categoryGapMode  1: categoryPercent is the gap between
//                              columns as a percentage of a column's width;
//                              0: the column's width as a percentage of its
//                              category slot (default 1)
//   939 uint8 seriesGapMode    the same for the depth (default 1)
//   940 int16 categoryPercent  0 to 100 (default 75)
//   942 int16 seriesPercent    0 to 100 (default 75)
//   944 uint8 topsOnly         (default 0)
//   945 uint8 spare
// Faces: three per series in the face style tables (Chart3DElements.h):
// entry s the front of series s, n + s its top, 2n + s its side. External
// face codes: 1 front, 4 top, 3 side (2 names the side too when setting or
// reading styles; 0 all three when setting).
//
// Geometry with no category, no series or an empty value scale draws no
// data and divides by nothing.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "platform/MacTypes.h"

namespace chart3dcolumn {
inline constexpr Size kCategoryGapMode = 938;
inline constexpr Size kSeriesGapMode = 939;
inline constexpr Size kCategoryPercent = 940;
inline constexpr Size kSeriesPercent = 942;
inline constexpr Size kTopsOnly = 944;
inline constexpr Size kRecordLength = 946;
// The option record of messages 8 and 9: categoryGapMode, seriesGapMode,
// categoryPercent, seriesPercent, topsOnly.
inline constexpr SInt16 kOptionCount = 5;
}  // namespace chart3dcolumn

// The type's description for the common 3D message handling.
const Chart3DTypeTable& Chart3DColumnType();

// The handler SendChartMessage calls for type 100.
OSErr Chart3DColumnHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                           ChartMessageResult* result, ChartRecordHandle chart);

// The boxes: mode 0 draws them back to front; mode 1 puts handles on the
// corners of face entry *entry on every column of its series; mode 2 tests
// `where` front to back (the first series first, within a series the last
// category first, a box's front before its side and top), answering the
// entry hit in *entry (0 for none) and, when info is given, the category,
// the series and the face's bounding box.
void Chart3DColumnGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                           Chart3DHitInfo* info, ChartRecordHandle chart);
void Chart3DColumnDrawSeries(ChartArea* area, ChartRecordHandle chart);
// (8 << 16) | entry of the face under the point, or 0.
SInt32 Chart3DColumnHitSeries(ChartArea* area, Point where, ChartRecordHandle chart);

// Messages 20 and 18: the element from the selection (that entry alone) or
// from the request; a series element's face code chooses the faces (0 all
// three, 1 front, 2 or 3 side, 4 top, others none). The fill answers the
// last face's result, the line the results or-ed; a change marks the chart
// changed.
SInt32 Chart3DColumnSetFill(ChartArea* area, const ChartSetFillArg& request,
                            ChartRecordHandle chart);
SInt32 Chart3DColumnSetLine(ChartArea* area, const ChartSetLineArg& request,
                            ChartRecordHandle chart);

// Message 9's record: a negative value leaves its option; the modes and
// topsOnly take (value != 0); a percentage is taken only from 0 to 100;
// then the chart is laid out. A nil handle changes nothing.
void Chart3DColumnSetOptions(ChartArea* area, Handle options, ChartRecordHandle chart);
// The form "ct_3DColumnOptions"; when accepted the five options are stored
// as the form returns them and the chart laid out again. Answers accepted.
SInt32 Chart3DColumnOptionsDialog(ChartArea* area, ChartRecordHandle chart);
