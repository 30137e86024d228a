// The box every 3D chart type draws its data in: the model box with its
// back wall, side wall and floor, its orthographic projection onto the
// screen at the chart's two view angles, the grids on the walls, the labels
// along the three axes (categories across, values up, series into the
// depth), the three axis titles and the legend placed around it, the layout
// that fits all of it into the chart's bounds, and the drawing of all but
// the data, back to front.
//
// All geometry is 16.16 fixed point through platform/FixedMath.h; only the
// mapping of data values to heights is floating point. The projection is
// computed once per layout and cached in the record's projection block
// (802, 136 bytes, stored big-endian like the rest of the record); drawing,
// grids, labels and hit tests only interpolate between its cached corners.
// Between messages the geometry lies with plotRect at the origin; the
// engine's offset operation (OffsetChart3D) moves it for a drawing.
//
// Sound limits: a chart without categories, series or a plot of at least
// 2 pixels draws its box and no data, and nothing here divides by zero;
// view angles are reduced modulo 360 before their sines are taken, so any
// stored angle gives a finite projection.
#pragma once

#include "chart/base/ChartDevices.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// A point of the model box: x across (categories), y up (values), z into
// the depth (series; 0 at the front).
struct ChartPoint3D {
  Fixed x = 0;
  Fixed y = 0;
  Fixed z = 0;
};

// The projection block in host order (the record keeps it big-endian at
// chartrec::kProjection). Corners are (v, h) pairs before the vertical
// mirror: 0 front top left, 1 front bottom left, 2 front bottom right,
// 3 front top right, 4 to 7 the same four at the back.
struct Chart3DProjection {
  Fixed scale = 0;
  Fixed centreH = 0;
  Fixed centreV = 0;
  Fixed negAngleH = 0;
  Fixed negAngleV = 0;
  Fract sinH = 0, cosH = 0;
  Fract sinV = 0, cosV = 0;
  Fixed pivotX = 0, pivotY = 0, pivotZ = 0;
  Fixed corner[8][2] = {};  // [i][0] v, [i][1] h
  Fixed xMin = 0, xMax = 0;
  Fixed yMax = 0, yMin = 0;
  Fixed zMin = 0, zMax = 0;
};
inline constexpr int kChart3DCornerV = 0;
inline constexpr int kChart3DCornerH = 1;

// The divisor turning whole degrees (as Fixed) into radians; every drawn
// 3D chart depends on this value (about 57.2750), not on 180 / pi.
inline constexpr Fixed kChart3DDegreesPerRadian = 0x00394668;

// The modes of the per-element workers and the type geometries.
enum : SInt16 {
  kChart3DModeDraw = 0,
  kChart3DModeHandles = 1,  // selection handles
  kChart3DModeProbe = 2,    // hit-test by drawing into the probe
  kChart3DModeMeasure = 3,
};

// The walls, and the indices of the axes in the label, title and grid
// blocks.
enum : SInt16 {
  kChart3DBackWall = 0,
  kChart3DSideWall = 1,
  kChart3DFloor = 2,
};
enum : SInt16 {
  kChart3DCategoryAxis = 0,
  kChart3DValueAxis = 1,
  kChart3DSeriesAxis = 2,
};
// Record offsets of the 3D blocks.
Size Chart3DLabelsOffset(SInt16 axis);  // ChartAxisTextBlock of axisLabels3D
Size Chart3DTitleOffset(SInt16 axis);   // ChartAxisTitle of axisTitles3D
Size Chart3DWallOffset(SInt16 wall);    // ChartWall: its line, then its fill
// ChartGridStyle of the axis's minor (major false) or major grid.
Size Chart3DGridOffset(SInt16 axis, bool major);

// Entry index of a value table (categories, series titles, a series' values)
// as the value the drawing primitives format; no value outside the table.
ChartValue Chart3DTableValue(ChartValueTableHandle table, SInt32 index);

// The stored projection block; reading a record shorter than the 3D block
// gives a cleared projection.
void ReadChart3DProjection(ChartRecordHandle chart, Chart3DProjection* out);
void WriteChart3DProjection(ChartRecordHandle chart, const Chart3DProjection& projection);

// A view angle (degrees as Fixed) reduced into (-360, 360).
Fixed Chart3DReduceAngle(Fixed degrees);

// Resizes the record to length (ChartSetHandleSize) and clears bytes 938 to
// the end; answers the Memory Manager error, the record left as it was.
[[nodiscard]] OSErr InitChart3D(ChartArea* area, ChartRecordHandle chart, Size length);

// The projection from plotRect and the view angles, into the record.
void Chart3DComputeProjection(ChartArea* area, ChartRecordHandle chart);
// The model point turned by both view angles about the pivot.
void Chart3DRotatePoint(ChartArea* area, const ChartPoint3D& in, ChartPoint3D* out,
                        const Chart3DProjection& projection);
// Model points to QuickDraw points: rotated, scaled about the centre,
// mirrored about centreV, rounded halves away from zero.
void Chart3DProjectPoints(ChartArea* area, SInt16 count, const ChartPoint3D* model, Point* out,
                          const Chart3DProjection& projection);
void Chart3DProjectPoint(ChartArea* area, const ChartPoint3D& model, Point* out,
                         const Chart3DProjection& projection);
// The screen point of a stored corner (0 to 7), raised by `raise` projected
// units (a value's height offset): v = round(2 centreV - corner.v - raise).
Point Chart3DCornerPoint(const Chart3DProjection& projection, int corner, Fixed raise = 0);

// Fills the closed polygon through the points with fill entry `entry`
// (1-based) of the fill table and frames it with line entry `entry` of the
// line table; either table may be nil, an entry of kind 0 or beyond the
// table paints nothing.
void Chart3DPaintFace(ChartArea* area, SInt16 count, const Point* points, SInt16 entry,
                      Handle fills, Handle lines);

// The four screen corners of a wall: back 5, 4, 7, 6; side 0, 4, 5, 1;
// floor 1, 5, 6, 2.
void Chart3DWallCorners(Point out[4], SInt16 wall, const Chart3DProjection& projection);
void Chart3DDrawWall(ChartArea* area, SInt16 wall, ChartRecordHandle chart);

// The grids. In mode 2 each line is drawn into the running drawing probe
// (Chart3DElements.h) and the walk stops with *hit set at the first line
// that covers the probe's pixel; `probe` nil draws without testing.
struct Chart3DProbe;
void Chart3DCategoryGrid(ChartArea* area, SInt16 mode, const Chart3DProbe* probe, UInt8* hit,
                         ChartRecordHandle chart);
void Chart3DSeriesGrid(ChartArea* area, SInt16 mode, const Chart3DProbe* probe, UInt8* hit,
                       ChartRecordHandle chart);
// which: 0 minor, 1 major.
void Chart3DValueGrid(ChartArea* area, SInt16 mode, const Chart3DProbe* probe, UInt8* hit,
                      SInt16 which, ChartRecordHandle chart);

// The category and series labels in a mode; answer the suggested label
// interval (1 unless measured with the automatic flag; n / fit + 1, or 255
// when not one label fits). In mode 2 *hit is set when `where` lies in a
// kept label. *unionRect (may be nil) gets the labels' union, also stored
// in the block's rectangle.
SInt16 Chart3DCategoryLabels(ChartArea* area, SInt16 mode, UInt8* hit, Point where, Rect* unionRect,
                             ChartRecordHandle chart);
SInt16 Chart3DSeriesLabels(ChartArea* area, SInt16 mode, UInt8* hit, Point where, Rect* unionRect,
                           ChartRecordHandle chart);
// The value labels, drawn or measured; *overlap (may be nil) set when two
// neighbours overlap (measuring stops there with an automatic major step).
void Chart3DValueLabels(ChartArea* area, bool draw, UInt8* overlap, Rect* unionRect,
                        ChartRecordHandle chart);
// The measuring callback ComputeAxisScale takes.
void Chart3DMeasureValueLabels(ChartArea* area, SInt16 which, UInt8* overlap, Rect* outRect,
                               ChartRecordHandle chart);
// Title `which` (0 to 2) drawn or measured in its block's rectangle; *out
// the text's rectangle, empty when hidden.
void Chart3DAxisTitle(ChartArea* area, bool draw, SInt16 which, Rect* out, ChartRecordHandle chart);

// The room the labels, titles and legend take around plotRect.
void Chart3DOuterMargins(ChartArea* area, SInt16* horizontal, SInt16* vertical,
                         ChartRecordHandle chart);
// Labels measured, titles and legend placed, totalRect set.
void Chart3DLayoutParts(ChartArea* area, ChartRecordHandle chart);
// plotRect to the origin, projection, value scale, parts; chartChanged 1.
void Chart3DLayout(ChartArea* area, ChartRecordHandle chart);
// One refit of the plot so that the whole chart fills bounds (never below
// 10 x 10); nothing for empty bounds or a chart that already fills them.
void Chart3DFitToBounds(ChartArea* area, ChartRecordHandle chart);

// The type's data drawing, called between the titles and the legend.
using Chart3DSeriesDrawProc = void (*)(ChartArea* area, ChartRecordHandle chart);
// The whole chart, back to front, clipped to totalRect; the port's clip,
// text and line state are as they were afterwards. drawSeries may be nil.
void Chart3DDraw(ChartArea* area, Chart3DSeriesDrawProc drawSeries, ChartRecordHandle chart);
