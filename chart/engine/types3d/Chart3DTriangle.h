// The 3D triangle chart (type 104): every value a triangular prism standing
// in its category slot, the triangle's base across the whole slot and its
// apex over the slot's middle at the value's height, the prism as deep as
// the series slot allows (seriesPercent, as a gap between prisms or as the
// prism's share of the slot). Flipped, each apex touches the floor and the
// flat side lies at the value's height.
//
// Faces (3n entries, n series): entry s the front triangle of series s,
// n + s its right-hand slanted side, 2n + s the left-hand slanted side or,
// flipped, the flat side. External face codes: 0 and 1 the front (setting
// styles: 0 all three faces), 3 the right side, 4 and 5 the third face; 2
// and others address nothing. The selection reports 1, 3 and 5.
//
// The record is 944 bytes: the 3D frame's 938 and six option bytes, stored
// in documents as they stand; seriesPercent is swapped for a document of
// the other byte order.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "platform/MacTypes.h"

namespace chartrec {
inline constexpr Size kTriangleFlipped = 938;
inline constexpr Size kTrianglePlotZeroValues = 939;
inline constexpr Size kTriangleSpare = 940;
inline constexpr Size kTriangleSeriesGapMode = 941;  // 1 gap, 0 depth
inline constexpr Size kTriangleSeriesPercent = 942;  // int16, 0 to 100
inline constexpr Size kTriangleRecordLength = 944;
}  // namespace chartrec

// The type's handler, installed for type 104 by InstallChart3DTypes.
OSErr Chart3DTriangleHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                             ChartMessageResult* result, ChartRecordHandle chart);

// The prisms: mode 0 draws them back to front, mode 1 the handles of face
// entry *entry, mode 2 hit-tests `where` front-most first and answers the
// face entry in *entry (0 for none) and, when info is given, the hit
// prism's category and series (its rectangle is not filled).
void Chart3DTriangleGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                             Chart3DHitInfo* info, ChartRecordHandle chart);
void Chart3DTriangleDrawSeries(ChartArea* area, ChartRecordHandle chart);
// (8 << 16) | entry of the face under the point, or 0.
SInt32 Chart3DTriangleHitSeries(ChartArea* area, Point where, ChartRecordHandle chart);
// Messages 20 and 18: the element from the selection (that entry only) or
// from the request's kind and code, a series' faces chosen by the code;
// Chart3DSetFill / Chart3DSetLine per face. The fill answers the last
// setter's result, the line the results or-ed; a change sets chartChanged.
SInt32 Chart3DTriangleSetFill(ChartArea* area, const ChartSetFillArg& request,
                              ChartRecordHandle chart);
SInt32 Chart3DTriangleSetLine(ChartArea* area, const ChartSetLineArg& request,
                              ChartRecordHandle chart);
// The form "ct_3DTriangleOptions" ("vSerGap", "vSerWidth", "vSerVal",
// "vFlip", "vPlot"); 1 when accepted (data range and layout again), else 0
// and nothing changed.
SInt32 Chart3DTriangleOptionsDialog(ChartArea* area, ChartMessageArg argument,
                                    ChartRecordHandle chart);
