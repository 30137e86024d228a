// The 3D spike chart (type 105): every value a thin black stem rising from
// the floor at the middle of its cell (category slot across, series slot
// into the depth) and, at the value's height, a head facing the viewer,
// an oval or a square a quarter of the slot wide, in the series' fill and
// line. Stems are always solid black, one pixel (width 256), and cannot be
// hit.
//
// Faces: one per series, entry s the heads of series s. External face
// codes 0 and 1 address it, anything else nothing; the selection reports 1.
//
// The record is 940 bytes: the 3D frame's 938 and spikeHead (int16), stored
// in documents as it stands and swapped for a document of the other byte
// order.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

namespace chartrec {
inline constexpr Size kSpikeHead = 938;  // int16: 0 oval heads, 1 square heads
inline constexpr Size kSpikeRecordLength = 940;
}  // namespace chartrec

// The type's handler, installed for type 105 by InstallChart3DTypes.
OSErr Chart3DSpikeHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                          ChartMessageResult* result, ChartRecordHandle chart);

// The spikes: mode 0 draws them back to front, mode 1 the handles of the
// heads of series *entry, mode 2 hit-tests the heads front-most first and
// answers the series' entry in *entry (0 for none) and, when info is given,
// the category, the series and the hit head's bounding rectangle.
void Chart3DSpikeGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                          Chart3DHitInfo* info, ChartRecordHandle chart);
void Chart3DSpikeDrawSeries(ChartArea* area, ChartRecordHandle chart);
// (8 << 16) | entry of the head under the point, or 0.
SInt32 Chart3DSpikeHitSeries(ChartArea* area, Point where, ChartRecordHandle chart);
// The oval inscribed in the projected head corners c[0] top left, c[1]
// bottom left, c[2] bottom right, c[3] top right, filled with fill entry
// `entry` and framed with line entry `entry` (either table may be nil; a
// kind-0 entry paints nothing).
void DrawSpikeOval(ChartArea* area, const Point corners[4], SInt16 entry, Handle fills,
                   Handle lines);
// The form "ct_3DSpikeOptions" ("vOval", "vSquare"); 1 when accepted (the
// chart is then laid out again), else 0 and nothing changed.
SInt32 Chart3DSpikeOptionsDialog(ChartArea* area, ChartMessageArg argument,
                                 ChartRecordHandle chart);
