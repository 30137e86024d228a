// The 3D surface chart (type 103): one surface spanned over the floor of
// the 3D box. Categories stand on ticks from the left wall to the right
// edge, series on ticks from the front to the back, and each value is the
// surface's height over that grid point. Between series r and r + 1 lies
// strip r, a row of four-cornered patches, one per pair of neighbouring
// categories; unless only the tops are shown, each strip is closed at the
// right by a side face down to the floor and the front series hangs a
// curtain down to the floor.
//
// Faces (the style tables hold 3n entries, n series): entry r every patch
// of strip r, n + r the side face of strip r, 2n + 1 the whole curtain;
// entries n, 2n and 2n + 2 to 3n draw nothing. External face codes: 0 and
// 4 the top of strip i (code 0 sets no more than that), 3 its side face,
// 1 the curtain (101); 2 and others address nothing. The selection reports
// the codes 4, 3 and 1 for the three groups.
//
// The record is 940 bytes: the 3D frame's 938 and two option bytes, stored
// in documents as they stand (nothing to swap).
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "platform/MacTypes.h"

namespace chartrec {
inline constexpr Size kSurfaceSpare = 938;
inline constexpr Size kSurfaceTopsOnly = 939;  // non-zero: only the patches are drawn
inline constexpr Size kSurfaceRecordLength = 940;
}  // namespace chartrec

// The type's handler, installed for type 103 by InstallChart3DTypes.
OSErr Chart3DSurfaceHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                            ChartMessageResult* result, ChartRecordHandle chart);

// The defaults of a new surface: 27 with fewer than 2 categories, 29 with
// fewer than 2 series; else 3 faces per series, recordVersion 2, both
// ticks flags, topsOnly 1 and the data range. Answers the face tables'
// error otherwise.
[[nodiscard]] OSErr Chart3DSurfaceDefaults(ChartArea* area, ChartRecordHandle chart);
// An older record (version 0) holds n face entries: both style tables grow
// to 3n entries and entries 1 to n are copied to 2n + 1 to 3n; entries
// n + 1 to 2n keep what they held. The first error.
[[nodiscard]] OSErr Chart3DSurfaceConvertFaces(ChartArea* area, ChartRecordHandle chart);

// The surface's faces: mode 0 draws them back to front, mode 1 the handles
// of face entry *entry, mode 2 hit-tests `where` front to back and answers
// the face entry in *entry (0 for none). info is not filled.
void Chart3DSurfaceGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                            Chart3DHitInfo* info, ChartRecordHandle chart);
void Chart3DSurfaceDrawSeries(ChartArea* area, ChartRecordHandle chart);
// (8 << 16) | entry of the face under the point, or 0.
SInt32 Chart3DSurfaceHitSeries(ChartArea* area, Point where, ChartRecordHandle chart);
// The form "ct_3DSurfaceOptions" ("vTops"); 1 when accepted (the chart is
// then laid out again), else 0 and nothing changed.
SInt32 Chart3DSurfaceOptionsDialog(ChartArea* area, ChartMessageArg argument,
                                   ChartRecordHandle chart);
