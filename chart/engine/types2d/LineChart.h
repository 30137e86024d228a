// The line charts (types 4 and 5): one point per category and series.
//
// The categories are spread evenly along the category axis, the first and
// the last half a slot inside the plot's ends, and each point stands at its
// series' value (or, stacked, at the running sum of the positive or of the
// negative values of the series before it and its own). Type 4 joins the
// points of a series by straight lines in the series' line style and marks
// every point with a small square in the series' fill and a black outline;
// with the 2D depth offset its lines become ribbons, parallelograms between
// neighbouring points and the same points shifted by the offset, and no
// markers are drawn. Type 5 shows the markers only. Both stand upright
// (categories along the bottom) or lie sideways (categories up the left
// side), and both can carry value labels at their points.
//
// The two types share one handler, one tail and one options dialog; the
// dialog turns one into the other by rewriting the record's type byte. Type
// 5 does not answer the depth messages (30 and 31) and its command mask
// lacks the depth and marker commands (0x02200000); a type 4 chart with a
// depth that becomes type 5 keeps the offset (its markers are then drawn
// but not hit, its value labels stay shifted), as the stored charts of
// that kind expect.
//
// The point rectangles (pointRects) are computed once per layout and read by
// the drawing, the markers, the value labels, the selection marks, the hit
// tests and the point descriptions; the table has the layout of the bar
// charts' BarRectTable (chart/engine/core/ChartBarGeometry.h) and is read
// through its accessors.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The line charts' tail (offsets in the record, after the 644 bytes of the
// common and 2D blocks). Stored byte for byte in documents; the first four
// bytes are the pointRects handle place, meaningless there.
namespace chartline {
inline constexpr Size kPointRects = 644;  // handle place
inline constexpr Size kHorizontal = 648;
inline constexpr Size kStacked = 649;
inline constexpr Size kShowMarkers = 650;
// 651: spare, never written.
inline constexpr Size kTailSize = 8;
inline constexpr Size kRecordSize = 652;
}  // namespace chartline

// The tail's options in host order.
struct LineChartOptions {
  UInt8 horizontal = 0;   // 0 upright, 1 sideways
  UInt8 stacked = 0;      // 0 each series on its own, 1 stacked
  UInt8 showMarkers = 1;  // drawn only when exactly 1, hit while not 0
};
LineChartOptions GetLineChartOptions(ChartRecordHandle chart);
void SetLineChartOptions(ChartRecordHandle chart, const LineChartOptions& options);

// The options block of the chart commands (messages 8 and 9): four int16 in
// host order: 3 (the number that follow), horizontal, stacked, showMarkers.
inline constexpr Size kLineOptionsBlockSize = 8;
inline constexpr SInt16 kLineOptionsBlockCount = 3;

// The marker square around a point: 4 pixels to each side.
inline constexpr SInt16 kLinePointHalf = 4;

// The types' message handler (installed for types 4 and 5 by
// InstallChart2DTypes). Locks the record for the whole call; answers 0, a
// Memory Manager error, 27 (message 13 with no category) or 55 (23, 24,
// 34, unknown numbers, and 30 and 31 for type 5).
OSErr LineChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                       ChartMessageResult* result, ChartRecordHandle chart);

// Message 1 without saved options: pointRects cleared, the per-series
// tables sized to the series, the legend in step and each series' line
// coloured as its legend swatch, the series-name label bit cleared with
// fewer than two series, the tail's defaults (upright, not stacked, markers
// on, categories between ticks; type 5 loses any depth), the range; the
// category labels rotated when the first series holds more than 10 values.
[[nodiscard]] OSErr InitLineChartDefaults(ChartArea* area, ChartRecordHandle chart);
// Message 1 with a saved block of `length` bytes: at most the tail's 8
// bytes are taken (a longer block gives only those; a shorter one leaves
// the fields it does not reach at their defaults), pointRects is cleared;
// a horizontal byte other than 0 reads as 1, a stacked byte other than 0
// or 1 as 0. The tail holds bytes only: nothing to swap.
void ReadLineChartSavedOptions(const UInt8* bytes, Size length, ChartRecordHandle chart);
// Message 9's block (nil: nothing changes but the fit). The orientation is
// taken when 0 or more, the stacking when 0 or 1, the markers byte as it
// comes (its low byte); then the range and the layout.
void LineChartSetOptions(ChartArea* area, Handle block, ChartRecordHandle chart);

// The data range over the running sums when stacked.
void LineChartNewRange(ChartArea* area, ChartRecordHandle chart);
// The layout: pointRects disposed, the plot moved to (0, 0), the axes and
// the points of the orientation, then the parts (below).
void LineChartLayout(ChartArea* area, ChartRecordHandle chart);
// The total rectangle from the parts, the value labels and the legend;
// chartChanged set (message 14 and the layout's last steps).
void LineChartLayoutParts(ChartArea* area, ChartRecordHandle chart);
// When the plot must take another size to fill the bounds, the layout again
// at that size (without a new range).
void LineChartFit(ChartArea* area, ChartRecordHandle chart);

// The point rectangles into the chart's pointRects place (overwritten, not
// disposed). Upright: categories left to right (right to left when the
// category axis is reversed), values upward from the plot's bottom (from
// its top when the value axis is reversed), a value below the scale beyond
// the plot's edge. Sideways: categories bottom to top (top to bottom when
// reversed), values across from the left (from the right when reversed), a
// value below the scale on the plot's edge. No memory: pointRects stays nil
// and the Memory Manager error is answered.
[[nodiscard]] OSErr BuildLinePointsUpright(ChartArea* area, ChartRecordHandle chart);
[[nodiscard]] OSErr BuildLinePointsSideways(ChartArea* area, ChartRecordHandle chart);
// The chart's point table (nil before the first layout and after a failed
// one).
Handle GetChartPointRects(ChartRecordHandle chart);
// The centre of a point rectangle.
inline Point LinePointCentre(const Rect& r) {
  return Point{SInt16((SInt32(r.top) + r.bottom) >> 1), SInt16((SInt32(r.left) + r.right) >> 1)};
}

// Message 5: axes and plot, then the lines and markers (type 4) or the
// markers (type 5), the value labels and the legend.
void DrawLineChart(ChartArea* area, ChartRecordHandle chart);
// The lines of every series. With `where` nil they are drawn, series 1 to
// S; otherwise nothing is drawn and the series whose line (or, with a
// depth, ribbon outline) lies under *where is answered, tried from S down
// to 1 (0 when none).
SInt16 TraceLineSeries(ChartArea* area, const Point* where, ChartRecordHandle chart);
// Every point's square in its series' fill with a black one-pixel outline.
void DrawLineMarkers(ChartArea* area, ChartRecordHandle chart);

// The value labels at the points.
enum LineValueLabelsMode : SInt16 {
  kLineLabelsDraw = 0,
  kLineLabelsMarkSeries = 1,  // the selection handles around the labels of series *series
  kLineLabelsHitTest = 2,     // *series := the series of the label under `where`, or 0
  kLineLabelsMeasure = 3,     // *bounds := the union of every label's rectangle
};
void LineValueLabels(ChartArea* area, SInt16 mode, Rect* bounds, Point where, SInt16* series,
                     ChartRecordHandle chart);

// Message 16: the element id (kind x 65536 + index) under the point.
SInt32 HitTestLineChart(ChartArea* area, Point where, ChartRecordHandle chart);
// The point found by FindLinePoint.
struct LinePointHit {
  SInt16 category = 0;
  SInt16 series = 0;
  Rect rect = {0, 0, 0, 0};
};
// Categories 1 to the first series' value count, series 1 to the table's
// count, category by category: the first point rectangle holding `where`
// fills *out and gives its series; none: 0 and *out as it was.
SInt16 FindLinePoint(ChartArea* area, Point where, ChartLabelTableHandle series, Handle pointRects,
                     LinePointHit* out);
// Message 35: with markers hit-testable and no depth, the point under
// query->where; then, when the query names a category and a series, its
// text following labelOptions.
void DescribeLinePoint(ChartArea* area, ChartPointQuery* query, ChartRecordHandle chart);

// Message 10: the form "ct_LineChartOptions" run through the host's form
// dialogs. 1 when it was accepted (the options and the type taken, the range
// and the layout redone), 0 when cancelled (nothing changed).
UInt8 RunLineChartOptionsDialog(ChartArea* area, ChartRecordHandle chart);
