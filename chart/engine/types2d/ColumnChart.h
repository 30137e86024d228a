// The column chart (type 2): one bar per category and series.
//
// The bars of a category stand side by side (with an adjustable overlap
// and a gap between categories), stacked, or stacked and scaled so that
// every category fills the value axis from 0 to 100 %. The chart stands
// upright (categories along the bottom, bars rising) or lies sideways
// (categories up the left side, bars running across). A depth offset gives
// each bar a front face shifted by the offset and two side faces. Value
// labels can be written at the bars.
//
// The options live in the record's tail (chart/engine/core/ChartBarGeometry.h,
// `chartbars`), with the bar rectangles of the last layout; the picture
// chart keeps the same tail and uses the layout, the hit test, the value
// labels and the point description of this file, drawing pictures where the
// column chart fills rectangles.
#pragma once

#include "chart/engine/core/ChartBarGeometry.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The options in host order.
struct ColumnChartOptions {
  UInt8 horizontal = 0;  // 0 upright, 1 sideways
  SInt8 stacking = 0;    // 0 side by side, 1 stacked, 2 stacked to 100 %
  SInt16 overlap = 0;    // percent of a bar's width, 0 to 100
  SInt16 gap = 25;       // percent of a bar's width, 0 to 100
};
ColumnChartOptions GetColumnChartOptions(ChartRecordHandle chart);
void SetColumnChartOptionsFields(ChartRecordHandle chart, const ColumnChartOptions& options);

// The saved options (messages 27 and 1; documents store them as the type's
// tail): the 10 tail bytes as held, the first 4 (the barRects place)
// meaningless; the 16-bit fields in the document's order.
inline constexpr Size kColumnSavedOptionsSize = chartbars::kTailSize;
// The options block of the chart commands (messages 8 and 9): five int16,
// host order: 4 (the number that follow), horizontal, stacking, overlap,
// gap.
inline constexpr Size kColumnOptionsBlockSize = 10;
inline constexpr SInt16 kColumnOptionsBlockCount = 4;

// The type's message handler (installed for type 2 by InstallChart2DTypes).
// Locks the record for the whole call; answers 0, a Memory Manager error,
// 27 (message 13 with no category) or 55 (a message the type does not
// serve: 23, 24, 34 and unknown numbers).
OSErr ColumnChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                         ChartMessageResult* result, ChartRecordHandle chart);

// Message 1 without saved options: the per-series tables sized to the
// series, the legend in step, the tail's defaults (upright, side by side,
// overlap 0, gap 25), the data range; categories labels rotated when the
// first series holds more than 10 values.
[[nodiscard]] OSErr ColumnChartDefaults(ChartArea* area, ChartRecordHandle chart);
// Message 1 with a saved block of `length` bytes: at most the tail's 10
// bytes are taken; a shorter block keeps the defaults of the fields it does
// not reach; barRects is cleared; overlap and gap are swapped when the
// document is of the other byte order (ChartDocumentSwapped).
[[nodiscard]] OSErr ColumnChartReadSavedOptions(ChartArea* area, const UInt8* bytes, Size length,
                                                ChartRecordHandle chart);
// Message 9's block (nil: nothing changes). Each value is taken only in its
// range (stacking 1 and 2 not on a date scale); then the data range and the
// layout.
void ColumnChartSetOptions(ChartArea* area, Handle block, ChartRecordHandle chart);
// Message 10: the form "ct_ColumnOptions" run through the host's form
// dialogs; 1 when it was accepted (the options taken, the chart laid out),
// 0 when cancelled (nothing changed).
UInt8 ColumnChartOptionsDialog(ChartArea* area, ChartMessageArg block, ChartRecordHandle chart);

// The layout: barRects disposed, the plot moved to (0, 0), the axes and
// bars of the orientation, then the total rectangle with the value labels
// and the legend.
void ColumnChartLayout(ChartArea* area, ChartRecordHandle chart);
// Message 14: the total rectangle, value labels and legend only.
void ColumnChartLayoutParts(ChartArea* area, ChartRecordHandle chart);
// The fit: when the plot must take another size to fill the bounds, the
// layout again at that size.
void ColumnChartFit(ChartArea* area, ChartRecordHandle chart);

// Message 5: axes, bars (flat or with depth), value labels, legend.
void ColumnChartDraw(ChartArea* area, ChartRecordHandle chart);
void DrawFlatBars(ChartArea* area, ChartRecordHandle chart);
void DrawBarsWithDepth(ChartArea* area, ChartRecordHandle chart);
// Among the seriesCount entries of the category (1-based), the entry whose
// top (side 0) or left (1) is smallest, or whose bottom (2) or right (3) is
// largest; the first of equals wins. The 1-based entry number.
SInt32 StackEndBar(ChartArea* area, SInt16 side, SInt16 category, SInt16 seriesCount,
                   Handle barRects);

// Message 16: the element id (kind x 65536 + index) under the point.
SInt32 BarChartHitTest(ChartArea* area, Point where, ChartRecordHandle chart);
// A bar found by FindBarAtPoint.
struct ChartBarHit {
  SInt16 category = 0;
  SInt16 series = 0;
  Rect rect = {0, 0, 0, 0};
};
// Categories 1 to the first series' value count, series 1 to the table's
// count, in table order: the first rectangle holding the point fills *out
// and gives its series number; none: 0 and *out as it was.
SInt16 FindBarAtPoint(ChartArea* area, Point where, ChartLabelTableHandle series, Handle barRects,
                      ChartBarHit* out);

// The value labels of the bars.
enum BarValueLabelsMode : SInt16 {
  kBarLabelsDraw = 0,
  kBarLabelsMarkSeries = 1,  // the selection handles of series *series
  kBarLabelsHitTest = 2,     // *series := the series of the label under `where`, or 0
  kBarLabelsMeasure = 3,     // *bounds := the union of every label's rectangle
};
void BarValueLabels(ChartArea* area, SInt16 mode, Rect* bounds, Point where, SInt16* series,
                    ChartRecordHandle chart);

// Message 35: the bar under query->where (moved back by the depth offset)
// and, when there is one, its text following labelOptions.
void DescribeBarPoint(ChartArea* area, ChartPointQuery* query, ChartRecordHandle chart);
