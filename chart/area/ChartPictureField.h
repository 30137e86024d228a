// The pictures an area keeps in a picture field of its record, and their
// automatic save.
//
// A picture stored in a field ends with a 6-byte trailer that belongs to
// the host: a stored picture of more than 16 bytes is taken to end with
// one, and a new save copies the field's old trailer unchanged.
//
// The automatic save writes the field of the record the area is bound to
// through the host's field selector, in the area's process and under its
// access rights; a save that fails leaves the record as it was (nothing is
// half written) and the area's save flag set, so the next change tries
// again. The recovery question goes to the Responder; its retry loop ends
// when the Responder cancels or every way has failed once.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"

struct ChartArea;

inline constexpr Size kChartPictureTrailerSize = 6;
inline constexpr OSErr kChartNoPicture = 8;

// Save ways: bit 1 the objects as a picture, bit 2 the chart document
// appended to it.
enum : UInt8 {
  kChartSavePictureWay = 1,
  kChartSaveDataWay = 2,
};
// The ways the settings' save-mode byte asks for (0 both, 1 picture, 2
// data; another byte: both).
UInt8 ChartSaveWays(ChartArea* area);

// An empty picture (all-zero frame): 0, or 8 with *picture nil.
[[nodiscard]] OSErr ChartNewEmptyPicture(ChartArea* area, PicHandle* picture);
// The trailer of the picture in the field of the current record: its last
// 6 bytes when larger than 16 bytes, else 6 zero bytes.
void ChartGetFieldPictureTrailer(ChartArea* area, SInt16 table, SInt16 field,
                                 UInt8 trailer[kChartPictureTrailerSize]);
// Grows the picture by 6 bytes and copies the trailer to its end: 0 or the
// Memory Manager's error (the picture then as it was).
[[nodiscard]] OSErr ChartAppendPictureTrailer(const UInt8 trailer[kChartPictureTrailerSize],
                                              Handle picture);
// After events, when the area's picture-field flag is set: writes the
// area's picture to its table's field (nothing when the area has no table
// or field). The flag is cleared when the field was written.
void ChartAutoSavePicture(ChartArea* area);
