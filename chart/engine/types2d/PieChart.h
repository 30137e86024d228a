// The pie chart (type 6): one circle cut into wedges, one per category.
//
// A wedge's size is the category's total, the sum of the magnitudes of
// every series at it; the wedges follow each other clockwise from a start
// angle measured clockwise from 12 o'clock. A wedge can be pulled out of
// the circle along its middle line (exploded) by dragging it or through
// SetChartPieExplosion. Labels stand inside a wedge, on its rim or outside
// it. Every per-series attribute table of the other 2D types holds one
// entry per wedge here, and the legend lists the categories. A pie has no
// axes, no value scale and no depth.
//
// Angles are whole degrees clockwise from 12 o'clock (the convention of
// FillArc and FrameArc); points are computed in 16.16 fixed point with the
// toolbox's fixed-point sine and cosine.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The pie's tail of the record (big-endian, as every record field).
namespace chartpie {
inline constexpr Size kWedges = 644;  // handle place: the wedge table
inline constexpr Size kRadius = 648;  // 16.16
inline constexpr Size kCentreH = 652;
inline constexpr Size kCentreV = 654;
inline constexpr Size kStartAngle = 656;  // 0 to 359
inline constexpr Size kTailSize = 20;     // bytes 644 to 663, 6 of them spare
inline constexpr Size kOldTailSize = 14;  // documents of record version 0
inline constexpr Size kRecordSize = 664;
// The wedge table: int16 count, then count entries of 8 bytes.
inline constexpr Size kWedgeTableHeader = 2;
inline constexpr Size kWedgeSize = 8;
}  // namespace chartpie

// One entry of the wedge table, host order.
struct PieWedge {
  Fixed explosion = 0;     // the point's distance from the centre, a fraction of the radius
  SInt16 startOffset = 0;  // degrees clockwise from startAngle
  SInt16 sweep = 0;        // degrees
};

// The tail in host order.
struct PieChartOptions {
  Handle wedges = nullptr;
  Fixed radius = 0;
  SInt16 centreH = 0;
  SInt16 centreV = 0;
  SInt16 startAngle = 0;
};
PieChartOptions GetPieChartOptions(ChartRecordHandle chart);

// The wedge table's count (0 for nil), entry i (1-based; an entry outside
// the table reads as 0) and its setter (nothing outside the table).
SInt16 PieWedgeCount(Handle wedges);
PieWedge GetPieWedge(Handle wedges, SInt16 index);
void SetPieWedge(Handle wedges, SInt16 index, const PieWedge& wedge);

// The type's message handler (installed for type 6 by InstallChart2DTypes).
// Locks the record for the whole call; answers 0, a Memory Manager error,
// 66 (messages 1 and 3 on a chart whose values are dates), paramErr (a
// saved block that does not hold what it says) or 55 (a message the type
// does not serve: 23, 24, 30, 31, 34 and unknown numbers).
OSErr PieChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                      ChartMessageResult* result, ChartRecordHandle chart);

// Message 1 without saved options: 66 on a date scale; the wedge table;
// the per-wedge tables sized to the categories; the legend texts from the
// categories and its swatches from the fills; the series-name bit of
// labelShow cleared; start angle 0.
[[nodiscard]] OSErr InitPieChartDefaults(ChartArea* area, ChartRecordHandle chart);
// Message 1 with a saved block of `length` bytes: the fixed part (20
// bytes, or 14 when `oldRecord`), the table's size, the table. Every length
// is checked against the block before anything is allocated; a block that
// does not hold what it says answers paramErr and leaves wedges nil. The
// fields are swapped when the document is of the other byte order
// (ChartDocumentSwapped).
[[nodiscard]] OSErr LoadPieOptions(ChartArea* area, const UInt8* bytes, Size length, bool oldRecord,
                                   ChartRecordHandle chart);
// Message 27: a new handle of the fixed part (its handle place 0), the
// table's size and the table.
[[nodiscard]] OSErr SavePieOptions(ChartArea* area, Handle* out, ChartRecordHandle chart);

// A new wedge table over the record's series and categories: each wedge's
// end the running share of 360 truncated, the last ending at 360; every
// explosion 0. *out is nil on failure.
[[nodiscard]] OSErr BuildPieWedges(ChartArea* area, Handle* out, ChartRecordHandle chart);
// The sum over every series and category of the values' magnitudes.
double PieTotal(ChartArea* area, ChartRecordHandle chart, ChartLabelTableHandle series);

// Message 13: the new series, categories and titles, the per-wedge tables
// (value labels' included) and the legend resized to a new category count,
// a new wedge table. On error everything is put back.
[[nodiscard]] OSErr SetPieChartData(ChartArea* area, const ChartSetDataArg& data,
                                    ChartRecordHandle chart);

// The layout: the largest circle of the plot's width and height, at the
// plot's top-left, then PiePartsRect.
void LayoutPie(ChartArea* area, SInt16 width, SInt16 height, ChartRecordHandle chart);
// The refit: when the bounds are not empty and differ in size from the
// total rectangle, the circle laid out again into the bounds less the plot
// frame's outset and the legend's margins (at least 10 x 10).
void RefitPieToBounds(ChartArea* area, ChartRecordHandle chart);
// The total rectangle: the plot, the wedges, the labels and the legend.
void PiePartsRect(ChartArea* area, ChartRecordHandle chart);

// The centre wedge i is drawn about (moved out along its middle line by
// its explosion).
Point PieExplodedCentre(ChartRecordHandle chart, SInt16 wedge);
// The bounds of wedge i's outline (grown by its frame line), and their
// union over every wedge.
Rect PieWedgeBounds(ChartArea* area, SInt16 wedge, ChartRecordHandle chart);
Rect PieWedgesBounds(ChartArea* area, ChartRecordHandle chart);

// Message 5: wedges, labels, legend.
void DrawPieChart(ChartArea* area, ChartRecordHandle chart);
// With `where` nil: draws every wedge; else answers the first wedge whose
// outline holds the point (and its category and series 1 in *category and
// *series), or 0.
SInt16 TraceWedges(ChartArea* area, const Point* where, SInt16* category, SInt16* series,
                   ChartRecordHandle chart);
// The outline of a wedge as line segments through ChartMoveTo and
// ChartLineTo (into a polygon or a region being recorded, or drawn):
// centre (h, v), radii in 16.16, chart start angle and sweep in degrees.
void TraceWedgeOutline(ChartArea* area, SInt16 h, SInt16 v, Fixed radiusH, Fixed radiusV,
                       SInt16 startAngle, SInt16 sweep);

// The wedges' labels.
enum PieWedgeLabelsMode : SInt16 {
  kPieLabelsDraw = 0,
  kPieLabelsMarkWedge = 1,  // the selection handles of wedge *wedge's label
  kPieLabelsHitTest = 2,    // *wedge := the wedge whose label holds `where`, or 0
  kPieLabelsMeasure = 3,    // *bounds := the union of every label's rectangle (*wedge
                            // not 0: of that wedge's label alone)
};
void PieWedgeLabels(ChartArea* area, SInt16 mode, Rect* bounds, Point where, SInt16* wedge,
                    ChartRecordHandle chart);
// The text of wedge i's label by valueLabelContent, T the whole for the
// percentages; nil when the value cannot be formatted (or the content
// names nothing). The caller disposes it.
Handle PieWedgeLabelText(ChartArea* area, SInt16 wedge, double total, ChartRecordHandle chart);

// Message 16: the element id under the point: the legend, a label (kind
// 9), a wedge (kind 8), or 0.
SInt32 HitTestPieChart(ChartArea* area, Point where, ChartRecordHandle chart);
// The selected wedge's three handles: its exploded centre and its arc's
// ends.
void DrawPieWedgeSelection(ChartArea* area, ChartRecordHandle chart);
// Message 25 with a wedge selected: the wedge's outline follows the mouse
// along its middle line until the button goes up; the explosion is stored
// (never inward past the circle, no limit outward). 1 when it moved.
UInt8 TrackPieWedge(ChartArea* area, Point where, ChartRecordHandle chart);

// SetChartPieExplosion's entry (installed by InstallChart2DTypes): wedge w
// (0: every wedge) exploded by p percent of the radius, then the layout
// and the refit; a wedge outside 0 to C or a negative percent changes
// nothing. Always 0.
OSErr SetPieWedgeExplosion(ChartArea* area, SInt16 wedge, SInt16 percentage,
                           ChartRecordHandle chart);

// Messages 32 and 33: placement 0 none, 1 inside, 2 outside; content 1 to
// 5; orientation 0 to 3; the format text.
void GetPieValueLabels(ChartArea* area, ChartValueLabelsArg* arg, ChartRecordHandle chart);
void SetPieValueLabels(ChartArea* area, const ChartValueLabelsArg* arg, ChartRecordHandle chart);

// Message 10: the form "ct_PieOptions" run through the host's form
// dialogs; 1 when accepted (the start angle taken, the chart laid out), 0
// when cancelled (nothing changed).
UInt8 RunPieOptionsDialog(ChartArea* area, ChartRecordHandle chart);
