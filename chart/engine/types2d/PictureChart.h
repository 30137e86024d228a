// The picture chart (type 3): a column chart whose bars show pictures.
//
// Every series has a picture; each bar of the series shows it placed,
// stretched or repeated inside the bar's rectangle and framed with the
// series' line, and the legend shows it as the series' swatch. Layout, bar
// geometry, hit tests, value labels, selection marks and point
// descriptions are the column chart's (ColumnChart.h), whose tail the
// picture chart's begins with. There is no depth and no series fill.
#pragma once

#include "chart/engine/core/ChartBarGeometry.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The picture chart's tail: the column tail (chartbars), then these.
namespace chartpicture {
inline constexpr Size kAlignH = 654;      // 0 left, 1 centred, 2 right
inline constexpr Size kAlignV = 655;      // 0 top, 1 centred, 2 bottom
inline constexpr Size kWidthMode = 656;   // 0 own size once, 1 the bar's, 2 own size repeated
inline constexpr Size kHeightMode = 657;  // the same
inline constexpr Size kPictures = 658;    // handle place: the ChartPictureList
inline constexpr Size kTailSize = 18;     // bytes 644 to 661
inline constexpr Size kRecordSize = 662;
// The default pictures, taken in order, one per series.
inline constexpr SInt16 kFirstDefaultPicture = 14700;
inline constexpr SInt16 kLastDefaultPicture = 14749;
}  // namespace chartpicture

// The list of the series' pictures: int16 count (big-endian), then a
// 4-byte place per entry whose picture is kept as the block's slot. The
// list owns its pictures.
using ChartPictureList = Handle;
[[nodiscard]] OSErr NewChartPictureList(SInt16 count, ChartPictureList* out);
SInt16 ChartPictureCount(ChartPictureList list);
// Entry s (1-based); nil outside the list.
PicHandle GetChartPicture(ChartPictureList list, SInt16 index);
// Entry s takes the picture (the old one is killed); nothing outside the
// list.
void SetChartPicture(ChartPictureList list, SInt16 index, PicHandle picture);
// Kills every picture and disposes the list; *list becomes nil.
void DisposeChartPictureList(ChartPictureList* list);

// The picture options in host order (the column options are
// GetColumnChartOptions').
struct PictureChartPlacement {
  UInt8 alignH = 1;
  UInt8 alignV = 2;
  UInt8 widthMode = 0;
  UInt8 heightMode = 1;
};
PictureChartPlacement GetPictureChartPlacement(ChartRecordHandle chart);
void SetPictureChartPlacement(ChartRecordHandle chart, const PictureChartPlacement& placement);

// The type's message handler (installed for type 3 by InstallChart2DTypes).
// Messages 3, 6, 7, 11 to 22, 25, 26, 29, 32, 33, 35 to 37 are the column
// chart's; 30, 31, 34 and unknown numbers answer 55.
//
// Messages 23 and 24 take a ChartPictureItemArg whose `mode` is the
// useSelection flag, `item` the external element kind and `value` its
// number: only a series of the list is served. 23 hands out the series'
// picture (the chart keeps it); 24 stores `picture` in the series (the
// chart takes it over, the old one is killed); for any other element the
// picture stays the caller's.
OSErr PictureChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                          ChartMessageResult* result, ChartRecordHandle chart);

// Message 1 without saved options: one default picture per series, the
// per-series tables, the legend, the tail's defaults, the data range.
[[nodiscard]] OSErr PictureChartDefaults(ChartArea* area, ChartRecordHandle chart);
// Fills every entry of the list from 'PICT' 14700 on, wrapping after
// 14749; a missing resource falls back to 14700; any other resource error
// (or 14700 missing) ends the loading with that error.
[[nodiscard]] OSErr LoadDefaultChartPictures(ChartArea* area, ChartPictureList list);

// The pictures section of a saved block, from `at` to `length`: N, then N
// times a length L and L bytes. Every length is checked against the block
// before anything is allocated; a section that runs past the block answers
// paramErr, a failed allocation the Memory Manager's error, and neither
// leaves a list behind. *next is where the section ended.
[[nodiscard]] OSErr ReadChartPictures(ChartArea* area, const UInt8* bytes, Size length, Size at,
                                      ChartPictureList* out, Size* next);
// The bytes the section takes for the list, and the writer (at `at`,
// which must have that room; *next where it ended).
Size ChartPicturesSize(ChartPictureList list);
void WriteChartPictures(ChartArea* area, UInt8* bytes, Size at, ChartPictureList list, Size* next);
// A new list with a copy of every picture; nothing is left on failure.
[[nodiscard]] OSErr CopyChartPictures(ChartArea* area, ChartPictureList source,
                                      ChartPictureList* out);
// Message 4: the tail, the bar rectangles and the pictures of the source.
[[nodiscard]] OSErr PictureChartCopy(ChartArea* area, ChartRecordHandle source,
                                     ChartRecordHandle chart);

// Messages 23 and 24.
void GetSeriesPicture(ChartArea* area, ChartPictureItemArg* item, ChartRecordHandle chart);
void SetSeriesPicture(ChartArea* area, ChartPictureItemArg* item, ChartRecordHandle chart);

// Message 8: the nine-value block {8, horizontal, stacking, overlap, gap,
// alignH, alignV, widthMode, heightMode} in a new handle.
[[nodiscard]] OSErr PictureChartGetOptions(ChartArea* area, ChartMessageResult* result,
                                           ChartRecordHandle chart);
// Message 9 (nil changes nothing): each value in its range only, then the
// data range and the layout.
void PictureChartSetOptions(ChartArea* area, Handle block, ChartRecordHandle chart);
// Message 10: the form "ct_PictureChartOptions"; 1 when accepted.
UInt8 PictureChartOptionsDialog(ChartArea* area, ChartMessageArg block, ChartRecordHandle chart);
// Message 28 by the kind of the selected element.
SInt32 PictureChartCommandMask(ChartRecordHandle chart);

// Message 5: axes, picture bars, value labels, the picture legend.
void PictureChartDraw(ChartArea* area, ChartRecordHandle chart);
void DrawPictureBars(ChartArea* area, ChartRecordHandle chart);
// The picture into the bar's rectangle by the placement, clipped to it. A
// picture whose frame has no width or height is drawn once stretched to
// the bar; repeated cells never number more than the bar's pixels.
void DrawPictureInBar(ChartArea* area, const Rect& bar, const PictureChartPlacement& placement,
                      PicHandle picture);
// The legend with each series' picture as its swatch.
void DrawPictureLegend(ChartArea* area, bool draw, ChartRecordHandle chart);
