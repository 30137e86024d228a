// The frame the area, column, picture and line charts draw their series in:
// a category axis and a value axis around the plot rectangle, their ticks,
// the minor and major grids of both axes, category and value labels, the
// two axis titles, and the framed and filled plot with its depth effect.
// This file lays all of that out, draws it, and marks and hit-tests the
// grids; the value scale itself is Chart2DFrame.h's ComputeAxisScale, which
// measures the value labels through ChartMeasureValueLabelsUpright or
// ChartMeasureValueLabelsSideways below.
//
// Every operation comes as twin routines: upright (categories along the
// bottom from left to right, values rising from the bottom) and sideways
// (categories up the left side from bottom to top, values growing to the
// right). The twins differ only where their comments say so.
//
// Positions along the axes. The value origin is the plot's bottom (upright)
// or left (sideways), its top or right when the value axis is reversed; a
// value v lies (v - scaleMin) x unitsToPixels pixels from it, truncated. A
// category slot is the category axis's length over the number of slots (the
// number of categories n, or n - 1 with categoriesOnTicks) in 16.16; slot k
// starts k - 1 slots from the axis start, and its label sits in its middle
// unless categoriesOnTicks is set.
//
// The routines take the chart area first and the locked record last. The
// layout writes the axis positions and hit rectangles, the labels' and
// titles' rectangles, the automatic category label interval and (through
// ComputeAxisScale) the scale fields; the drawing routines only read.
//
// A step of 0 or below (or a date step whose whole part is 0) would never
// leave a stepping loop: such a step draws, measures and hits nothing.
#pragma once

#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

struct ChartArea;

// Tick kinds of a ChartAxis record: the minor kind (value axis only) in its
// first byte, the major one (or, for the category axis, the kind at the
// category boundaries) in its second. Kinds above 3 draw no tick.
enum : UInt8 {
  kChartTickNone = 0,
  kChartTickInside = 1,  // toward smaller y on a horizontal line, larger x on a vertical one
  kChartTickOutside = 2,
  kChartTickAcross = 3,
};

// Grid modes.
enum : SInt16 {
  kChartGridDraw = 0,     // draw with the grid's line style
  kChartGridHandles = 1,  // a 7 x 7 selection handle at both ends of every line
  kChartGridHitTest = 2,  // *hit set when the coordinate is within reach of a line
};
// Which grid of an axis: the grid routines' `which` and ChartGridHandles'.
enum : SInt16 {
  kChartGridMinor = 0,
  kChartGridMajor = 1,
};
// ChartHitGrid answers the element kinds kChartElementMajorGrid and
// kChartElementMinorGrid (ChartElements.h).

// ---------------------------------------------------------------------------
// Layout. Places the value axis line, computes the scale with the value
// labels as its measure (16 pixels per step at least when they are hidden)
// and places the labels beside the plot and value axis, places the category
// axis line, measures the category labels (taking the automatic interval)
// and places them, then lays out the value axis title and the category
// axis title. The port's text state is kept.
void ChartLayoutAxesUpright(ChartArea* area, ChartRecordHandle chart);
void ChartLayoutAxesSideways(ChartArea* area, ChartRecordHandle chart);
// The layout's value-label step alone (the XY chart's value labels), over
// an axis of `length` pixels, upright.
void ChartLayoutValueLabelsUpright(ChartArea* area, SInt16 length, ChartRecordHandle chart);

// The whole frame in its drawing order: value labels, plot background,
// category grid minor and major, value grid minor and major, plot frame,
// value axis, category labels, category axis, category title, value title.
void ChartDrawAxesUpright(ChartArea* area, ChartRecordHandle chart);
void ChartDrawAxesSideways(ChartArea* area, ChartRecordHandle chart);

// Axis line positions. The category axis line goes to crossValue (limited
// to the plot), the value axis line to category crossCategory (1: the
// plot's edge at the category axis start; beyond the last: limited to the
// plot). Each writes the axis's position and its 6-pixel hit rectangle.
// The sideways value routines read the scale from desc; nil builds the
// standard one from the chart (the XY chart passes its second axis's).
void ChartPlaceCategoryAxisUpright(ChartArea* area, ChartRecordHandle chart);
void ChartPlaceCategoryAxisSideways(ChartArea* area, ChartRecordHandle chart);
void ChartPlaceValueAxisUpright(ChartArea* area, ChartRecordHandle chart);
void ChartPlaceValueAxisSideways(ChartArea* area, const ChartScaleDesc* desc,
                                 ChartRecordHandle chart);

// Axis lines and their ticks; nothing when the axis line has kind 0.
void ChartDrawCategoryAxisUpright(ChartArea* area, ChartRecordHandle chart);
void ChartDrawCategoryAxisSideways(ChartArea* area, ChartRecordHandle chart);
void ChartDrawValueAxisUpright(ChartArea* area, ChartRecordHandle chart);
void ChartDrawValueAxisSideways(ChartArea* area, const ChartScaleDesc* desc,
                                ChartRecordHandle chart);
// The ticks of one step along the value axis whose line stands at
// `position`, drawn with a pen `penWidth` pixels thick: horizontal ticks
// (upright) or vertical ones (sideways) at every stepped value inside the
// axis. The caller has set the pen.
void ChartDrawValueTicksUpright(ChartArea* area, UInt8 tickKind, SInt16 position, SInt16 penWidth,
                                double step, SInt16 unit, ChartRecordHandle chart);
void ChartDrawValueTicksSideways(ChartArea* area, UInt8 tickKind, SInt16 position, SInt16 penWidth,
                                 double step, SInt16 unit, const ChartScaleDesc* desc,
                                 ChartRecordHandle chart);
// Where a tick of that kind spans across a line at `position` drawn with a
// pen `penWidth` thick. `insideIsLower` is true where "inside" runs toward
// smaller coordinates (a horizontal line's ticks in y). False, with *from
// and *to left alone, for kind 0 and kinds above 3.
bool ChartTickSpan(UInt8 tickKind, SInt16 position, SInt16 penWidth, bool insideIsLower,
                   SInt16* from, SInt16* to);

// Category labels: measured (draw false) or drawn; *outRect is their union
// (empty when their placement is 0). Answers the label interval the labels
// need (1 unless measuring with autoCategoryLabelInterval; 255 when not
// even one label fits).
SInt16 ChartCategoryLabelsUpright(ChartArea* area, bool draw, Rect* outRect,
                                  ChartRecordHandle chart);
SInt16 ChartCategoryLabelsSideways(ChartArea* area, bool draw, Rect* outRect,
                                   ChartRecordHandle chart);
// Value labels at the major step: measured or drawn; *outRect their union;
// *overlap (may be nil) set when two neighbours overlap, and with
// autoMajorStep set the measuring stops there. Upright labels are snapped
// to decimals (ChartSnapDecimal); sideways ones show the plain sums.
void ChartValueLabelsUpright(ChartArea* area, bool draw, UInt8* overlap, Rect* outRect,
                             ChartRecordHandle chart);
void ChartValueLabelsSideways(ChartArea* area, bool draw, UInt8* overlap, Rect* outRect,
                              ChartRecordHandle chart);
// The measuring callbacks given to ComputeAxisScale (ChartMeasureLabelsProc):
// the value labels measured, not drawn.
void ChartMeasureValueLabelsUpright(ChartArea* area, SInt16 which, UInt8* overlap, Rect* outRect,
                                    ChartRecordHandle chart);
void ChartMeasureValueLabelsSideways(ChartArea* area, SInt16 which, UInt8* overlap, Rect* outRect,
                                     ChartRecordHandle chart);

// Grids in a mode (above) for the minor or major grid. `coordinate` is the
// x (vertical lines) or y (horizontal lines) a hit test looks at; *hit is
// set on a hit (mode 2 only; may be nil otherwise). The category grid's
// minor lines divide every slot among the series, and are not drawn with
// categoriesOnTicks. A logarithmic scale's value grid is the log grid's.
void ChartCategoryGridUpright(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                              SInt16 which, ChartRecordHandle chart);
void ChartCategoryGridSideways(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                               SInt16 which, ChartRecordHandle chart);
void ChartValueGridUpright(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                           SInt16 which, ChartRecordHandle chart);
void ChartValueGridSideways(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                            SInt16 which, const ChartScaleDesc* desc, ChartRecordHandle chart);
// The logarithmic grid: one line a decade for the major grid, nine (1 to 9
// times each power of ten) for the minor one.
void ChartValueGridLogUpright(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                              SInt16 which, ChartRecordHandle chart);
void ChartValueGridLogSideways(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                               SInt16 which, const ChartScaleDesc* desc, ChartRecordHandle chart);
// The selection handles of one grid (axis 0 category, 1 value; which 1
// major, 0 minor) painted in patXor: painting them twice removes them.
void ChartGridHandlesUpright(ChartArea* area, SInt16 axis, SInt16 which, ChartRecordHandle chart);
void ChartGridHandlesSideways(ChartArea* area, SInt16 axis, SInt16 which, ChartRecordHandle chart);
// The grid under the point: for the major and then the minor grid, the
// value grid, then the category grid; the first hit answers 1 with
// *elementKind (6 major, 7 minor) and *axis (1 value, 0 category).
UInt8 ChartHitGridUpright(ChartArea* area, SInt16* elementKind, SInt16* axis, Point point,
                          ChartRecordHandle chart);
UInt8 ChartHitGridSideways(ChartArea* area, SInt16* elementKind, SInt16* axis, Point point,
                           ChartRecordHandle chart);

// The title of axis `which` (0 category, 1 value) in its own rectangle,
// centred along the axis's run; *outRect is its extent (empty when its
// placement is 0 or it has no text). Measures only unless draw.
void ChartDrawAxisTitle(ChartArea* area, bool sideways, bool draw, SInt16 which, Rect* outRect,
                        ChartRecordHandle chart);
// The plot frame in plotLine, cut along the value axis to the scale's
// length, with the two depth faces when there is depth.
void ChartDrawPlotFrame(ChartArea* area, bool sideways, ChartRecordHandle chart);
// The whole plot (one pixel more at the right and bottom) in plotFill, and
// the depth faces with it.
void ChartFillPlotBackground(ChartArea* area, ChartRecordHandle chart);
// Clips to the plot (one pixel more at the right and bottom), or to its
// depth box, intersected with the caller's region.
void ChartClipPlot(ChartArea* area, RgnHandle region, ChartRecordHandle chart);
// The depth box of the rectangle: its side and top faces and the rectangle
// moved by the depth, intersected with the region, made the clip.
void ChartClipDepthBox(ChartArea* area, const Rect& rect, RgnHandle region,
                       ChartRecordHandle chart);

// x rounded to the decimal it stands for when |x| <= 1 (0.30000000000000004
// to 0.3); below 1e-10 in magnitude 0; larger values as they are.
double ChartSnapDecimal(double x);
