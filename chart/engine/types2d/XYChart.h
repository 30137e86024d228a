// The XY chart (type 8; type 80 asks for one whose series share their X
// values): every series is a run of points whose two coordinates are both
// data values, plotted against a horizontal value scale (X) and the
// record's own vertical value scale (Y).
//
// Type 8 reads its series table in pairs, the first entry of a pair holding
// the X values and the second the Y values of one plotted series. With
// `sharedX` set the categories table holds the X values of every series and
// each series entry holds Y values; a request for type 80 makes such a
// chart and leaves type 8 in the record.
//
// The X scale keeps the same set of fields as the Y scale, in the type's
// tail (XYChartOptions below), and uses axis 0 with its grids, labels and
// title, which in the other 2D types belong to the category axis. Each
// point gets a marker, consecutive points may be joined by segments (with
// arrow heads), and each series may show its least-squares regression
// line, kept in a table of the tail that is rebuilt at every layout message
// and never stored.
#pragma once

#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The tail from byte 644: its layout (offsets in the record). The tail is
// also the saved-options block of messages 1 and 27, where its reals are
// 80-bit extended (big-endian) and the regression table's place holds
// nothing usable.
struct XYChartOptions {
  static constexpr Size kTail = kChartRecord2DBase;
  static constexpr Size kTailSize = 110;
  static constexpr Size kRecordSize = kTail + kTailSize;  // 754

  static constexpr Size kXScaleKind = kTail + 0;  // 0 linear, 1 logarithmic, 2 date
  static constexpr Size kXCrossCategory = kTail + 2;
  static constexpr Size kXAutoMin = kTail + 4;
  static constexpr Size kXAutoMax = kTail + 5;
  static constexpr Size kXAutoMinorStep = kTail + 6;
  static constexpr Size kXAutoMajorStep = kTail + 7;
  static constexpr Size kXDataMin = kTail + 8;
  static constexpr Size kXDataMax = kTail + 18;
  static constexpr Size kXScaleMin = kTail + 28;
  static constexpr Size kXScaleMax = kTail + 38;
  static constexpr Size kXMinorUnit = kTail + 48;
  static constexpr Size kXMinorStep = kTail + 50;
  static constexpr Size kXMajorUnit = kTail + 60;
  static constexpr Size kXMajorStep = kTail + 62;
  static constexpr Size kXUnitsToPixels = kTail + 72;
  static constexpr Size kXCrossValue = kTail + 82;
  static constexpr Size kRegressionTable = kTail + 92;  // handle place
  static constexpr Size kSharedX = kTail + 96;
  static constexpr Size kReserved1 = kTail + 98;
  static constexpr Size kReserved2 = kTail + 102;
  static constexpr Size kMarkerKind = kTail + 106;  // 0 none, 1 circle, 2 square, 3 star
  static constexpr Size kLineKind = kTail + 107;    // 0 none, 1 segments, 2 with arrow heads
  static constexpr Size kShowRegression = kTail + 108;
  static constexpr Size kLastSpare = kTail + 109;
};

enum : UInt8 {
  kXYMarkerNone = 0,
  kXYMarkerCircle = 1,
  kXYMarkerSquare = 2,
  kXYMarkerStar = 3,
};
enum : UInt8 {
  kXYLineNone = 0,
  kXYLineSegments = 1,
  kXYLineArrows = 2,
};

// The options block of messages 8 and 9: four int16 in host order: 3 (the
// number that follow), marker, line, regression.
inline constexpr Size kXYOptionsBlockSize = 8;
inline constexpr SInt16 kXYOptionsBlockCount = 3;

// The type's message handler (installed for 8 and 80 by
// InstallChart2DTypes). Locks the record for the call; answers 0, a Memory
// Manager error, 29 or 66 (the data check), 27 (message 13 without a
// category) or 55 (a message the type does not serve).
OSErr XYChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                     ChartMessageResult* result, ChartRecordHandle chart);

// ---------------------------------------------------------------------------
// Data.

// The number of plotted series: the series entries with sharedX, else half
// of them (rounded down); never negative.
SInt16 XYPlottedSeriesCount(ChartRecordHandle chart);
// The number of points every series is read for: the values of series
// entry 1.
SInt32 XYPointCount(ChartRecordHandle chart);
// The X and Y sources of plotted series i (1-based); nil outside.
ChartValueTableHandle XYXSource(ChartRecordHandle chart, SInt16 series);
ChartValueTableHandle XYYSource(ChartRecordHandle chart, SInt16 series);
// The point's place in the plot: an offset of 0 or below sits on the
// axis origin (hold true; the regression line's ends are placed without).
Point XYPointPlace(ChartRecordHandle chart, double x, double y, bool hold = true);

// The data check of message 3 (without storing) and of the defaults (with
// it): 66 when a shared X table is not real, date, integer or longint, 29
// without a plotted series, 66 when series 1's X or Y source holds another
// type than real, integer, longint, time (linear) or date. Stores the scale
// kinds and sharedX.
[[nodiscard]] OSErr CheckXYData(ChartArea* area, ChartRecordHandle chart, bool store);
// Message 1 without saved options: the XY defaults from the data; the type
// byte becomes 8.
[[nodiscard]] OSErr InitXYChartDefaults(ChartArea* area, ChartRecordHandle chart);
// The legend texts of a paired chart: one entry per pair, "X title-Y
// title" (entries with a custom text kept).
[[nodiscard]] OSErr BuildXYPairTitles(ChartArea* area, ChartValueTableHandle seriesTitles,
                                      Handle legendEntries);

// Message 1 with a saved block (at most the tail's 110 bytes are taken; a
// shorter block keeps the creation defaults of what it does not reach);
// sharedX is kept from the block, so that a chart over shared X values
// reads its tables as it did when saved. The 16-bit fields are turned
// around for a document of the other byte order (ChartDocumentSwapped);
// kinds out of range are corrected as message 9 corrects them.
[[nodiscard]] OSErr LoadXYOptions(ChartArea* area, Handle saved, ChartRecordHandle chart);
// Message 27: a new 110-byte handle of the tail with its reals as 80-bit
// extended; *out nil and the Memory Manager error when it cannot be made.
[[nodiscard]] OSErr SaveXYOptions(ChartArea* area, Handle* out, ChartRecordHandle chart);
// Message 9's block (nil: nothing). Out-of-range values are corrected and
// written back into the caller's block; then the regression table follows
// the regression switch, and the chart is laid out again.
void SetXYOptions(ChartArea* area, Handle options, ChartRecordHandle chart);
// Message 10: the form "CT_XYOptions" through the host's form dialogs;
// 1 when accepted (the options taken, the chart laid out), 0 otherwise.
UInt8 RunXYOptionsDialog(ChartArea* area, ChartMessageArg argument, ChartRecordHandle chart);

// The data range of one axis (0 X, 1 Y): from the first value of a date
// source, else from 0, widened over every point of every plotted series.
void XYDataRange(ChartArea* area, ChartRecordHandle chart, SInt16 which, double* min, double* max);

// One series' least-squares line, in a host-order table of one record per
// plotted series.
struct XYRegression {
  double slope = 0;
  UInt8 vertical = 0;  // 1: every X value of the series is equal
  UInt8 spare = 0;
  double intercept = 0;
  double meanX = 0;
};
// nil when showRegression is 0 or memory is short; else the table of n
// records, unlocked.
Handle BuildXYRegressionTable(ChartArea* area, ChartRecordHandle chart);
// The fit of series i over its m points (on the decimal logarithms of a
// logarithmic axis). A series without points keeps slope and intercept 0
// and gets no line (the record is left as it was).
void ComputeXYRegression(ChartArea* area, ChartRecordHandle chart, SInt16 series, SInt32 points,
                         XYRegression* out);
SInt16 XYRegressionCount(Handle table);
XYRegression GetXYRegression(Handle table, SInt16 series);

// The X scale as a descriptor over the tail's fields, built afresh before
// every use.
void GetXScaleDescriptor(ChartRecordHandle chart, ChartScaleDesc* desc);
// The layout at a plot of width x height: both axes, their scales, labels
// and titles, the value labels and the legend, then totalRect.
void LayoutXYChart(ChartArea* area, SInt16 width, SInt16 height, ChartRecordHandle chart);

// ---------------------------------------------------------------------------
// Drawing, hit tests and point descriptions (XYChartDrawing.cpp).

// Message 5.
void DrawXYChart(ChartArea* area, ChartRecordHandle chart);

enum : SInt16 {
  kXYTraceDraw = 0,
  kXYTraceHandles = 1,  // the selection handles of series *series
  kXYTraceHitTest = 2,  // *series := the series under the point, or 0
};
// The point found by a hit test of a marker.
struct XYPointHit {
  SInt16 point = 0;   // j, 1-based
  SInt16 series = 0;  // i, 1-based
  Rect marker = {0, 0, 0, 0};
};
void TraceXYSeries(ChartArea* area, SInt16 mode, Point where, SInt16* series, XYPointHit* hit,
                   ChartRecordHandle chart);

// One marker of `kind` in its 6 x 6 rectangle (0 and unknown kinds draw
// nothing); *pattern receives the fill's pattern (may be nil).
void DrawXYMarker(ChartArea* area, const Rect& marker, UInt8 kind, const ChartFill& fill,
                  Pattern* pattern, const ChartLine& line);
// A segment of line kind 1, or 2 with its arrow head at the end.
void DrawXYSegment(ChartArea* area, SInt16 startH, SInt16 startV, SInt16 endH, SInt16 endV,
                   UInt8 lineKind, const ChartLine& line);
// The arrow head's two corners beside `end`, 22.5 degrees either side of
// the segment and 10 pixels from its tip.
void ArrowHeadCorners(Point start, Point end, Point* corner1, Point* corner2);

// The X axis labels: drawn, or measured (draw false) into *outRect; with
// an overlap flag, set when neighbours overlap (the measuring stops there
// when xAutoMajorStep is set).
void XYAxisLabels(ChartArea* area, bool draw, UInt8* overlap, Rect* outRect,
                  ChartRecordHandle chart);
// XYAxisLabels measuring, in the form ComputeAxisScale calls.
void XYMeasureAxisLabels(ChartArea* area, SInt16 which, UInt8* overlap, Rect* outRect,
                         ChartRecordHandle chart);

enum : SInt16 {
  kXYLabelsDraw = 0,
  kXYLabelsHandles = 1,
  kXYLabelsHitTest = 2,
  kXYLabelsUnion = 3,
};
// The text of point j's value label of series i (a new handle of its
// characters, the caller's): "(" X " ; " Y ")" for valueLabelContent 0
// (a logarithmic axis shows the plain value, a date axis the day number),
// the category's value for 2; nil for other contents or when a part
// cannot be formatted.
Handle XYValueLabelText(ChartArea* area, ChartRecordHandle chart, SInt16 series, SInt32 point);
// The value labels at the points: "(X ; Y)" or the category.
void XYValueLabels(ChartArea* area, SInt16 mode, Rect* outRect, Point where, SInt16* series,
                   ChartRecordHandle chart);

// Message 16: the element id under the point.
SInt32 HitTestXYChart(ChartArea* area, Point where, ChartRecordHandle chart);
// Message 7.
void DrawXYSelection(ChartArea* area, ChartRecordHandle chart);
// Message 35: the point under query->where named by the label options:
// category " / " series " : " X " * " Y; the coordinates under the mouse
// when no marker is hit and the shift key is down.
// The label options are the record's (labelShow, the value format for Y,
// the second format for X).
void DescribeXYPoint(ChartArea* area, ChartRecordHandle chart, ChartPointQuery* query);
