// The 3D class part of a chart as chart documents store it after the
// common fields: viewAngleH, viewAngleV, faceStyleSeries,
// categoriesOnTicks, seriesOnTicks, the walls (90 bytes), the projection
// (136), the axes (90), the grids (108), then per axis-label block its 26
// bytes and its format text, and per axis-title block its first 26 bytes,
// its format text and its title text, each text as an int32 length (-1 for
// none) and the handle's bytes (docs/formats/chart-record.md).
//
// Reading checks every length against the bytes that remain before
// anything is allocated; a block that does not hold what it says answers
// kChartErrBadBlock (17), disposes the texts it made and leaves the record
// as it was. The projection's bytes are kept as stored until the next
// layout recomputes them. `swapped` reads a block of the other byte order
// (ChartDocumentSwapped).
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

// The block's fixed part, before the texts.
inline constexpr Size kChart3DDocumentFixedSize = 436;

[[nodiscard]] OSErr WriteChart3DDocumentBlock(ChartRecordHandle chart, Handle* out);
// Into an existing 3D record (at least 938 bytes); its old format and title
// texts are disposed and the read ones take their places. *used (may be
// nil): the bytes read.
[[nodiscard]] OSErr ReadChart3DDocumentBlock(ChartArea* area, const void* bytes, Size length,
                                             bool swapped, ChartRecordHandle chart, Size* used);
