// The frame the 2D chart types share below their drawing: sizing a record
// for a type, the data range, the value scale (linear, logarithmic, dates,
// with automatic steps), the rectangles of the chart's parts and their
// union, fitting the chart into its bounds, moving the cached geometry, and
// clipping. The 3D frame uses the scale, the bounds comparison and the
// offsets from here as well.
//
// The frame keeps nothing of its own: the scale lives in the record's scale
// fields, the rectangles in the record and its blocks. The record is a
// storage image (big-endian at fixed offsets), so where the frame hands out
// "a field" it hands out a reference into the record's block: the block's
// handle and the field's offset, read and written through the accessors
// below. A layout starts from the plot moved to (0, 0); DrawChart offsets
// everything to the drawing position and back.
//
// Orientation: 0 upright (categories along the bottom, values upward),
// non-zero sideways (categories down the side, values across).
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

struct ChartArea;

// A field inside a stored block: the block's handle and the field's offset.
// A reference with a nil block is "none".
struct ChartFieldRef {
  ChartRecordHandle block = nullptr;
  SInt32 offset = 0;
  explicit operator bool() const { return block != nullptr; }
};

// A real10 field (the double in its first 8 bytes) and a 16-bit one.
double ChartGetRealField(ChartFieldRef field);
void ChartSetRealField(ChartFieldRef field, double value);
SInt16 ChartGetInt16Field(ChartFieldRef field);
void ChartSetInt16Field(ChartFieldRef field, SInt16 value);
Rect ChartGetRectField(ChartFieldRef field);
void ChartSetRectField(ChartFieldRef field, const Rect& rect);

// Scale kinds and date units.
enum : UInt8 {
  kChartScaleLinear = 0,
  kChartScaleLog = 1,
  kChartScaleDate = 2,
};
enum : SInt16 {
  kChartUnitPlain = 1,
  kChartUnitDays = 2,
  kChartUnitWeeks = 3,
  kChartUnitMonths = 4,
  kChartUnitYears = 5,
};

// Stack modes of ComputeDataRange.
enum : SInt16 {
  kChartSideBySide = 0,
  kChartStacked = 1,
  kChartStacked100 = 2,
};

// The working description of one value scale; for the standard value axis
// built from the record by GetScaleDescriptor (the XY chart builds one for
// its horizontal scale over its own fields).
struct ChartScaleDesc {
  UInt8 descIs2D = 0;
  UInt8 descKind = kChartScaleLinear;
  SInt16 descCrossCategory = 0;
  ChartFieldRef descCrossValue;  // none for 3D
  UInt8 descAutoMin = 0;
  UInt8 descAutoMax = 0;
  UInt8 descAutoMinor = 0;
  UInt8 descAutoMajor = 0;
  double descDataMin = 0;
  double descDataMax = 0;
  ChartFieldRef descScaleMin;
  ChartFieldRef descScaleMax;
  ChartFieldRef descMinorUnit;  // int16
  ChartFieldRef descMinorStep;
  ChartFieldRef descMajorUnit;  // int16
  ChartFieldRef descMajorStep;
  ChartFieldRef descUnitsToPixels;
  ChartFieldRef descAxis;       // the value axis's ChartAxis (30 bytes)
  ChartFieldRef descGrid;       // its grid records
  ChartFieldRef descLabels;     // its ChartAxisTextBlock (position byte first)
  ChartFieldRef descOtherAxis;  // the category axis; none for 3D
};

// The label measuring routine of the axes: measures the value labels at the
// scale just stored, unites their rectangles into *outRect and sets
// *overlap (when given) when neighbours overlap. `which` is 0 for the value
// labels.
using ChartMeasureLabelsProc = void (*)(ChartArea* area, SInt16 which, UInt8* overlap,
                                        Rect* outRect, ChartRecordHandle chart);

// Sets the record's length for a type (bytes past the 2D block cleared).
// On a Memory Manager error the record is left as it was.
[[nodiscard]] OSErr InitChart2D(ChartArea* area, ChartRecordHandle chart, Size length);
// dataMin and dataMax from the series (by valueScaleKind: logarithms for a
// logarithmic chart, over the positive values only).
void ComputeDataRange(ChartArea* area, SInt16 stackMode, ChartRecordHandle chart);
void GetScaleDescriptor(ChartRecordHandle chart, ChartScaleDesc* desc);
// The value scale into the fields desc refers to (nil: the standard one).
// outRect (may be nil) is cleared, then holds the labels' union. length is
// the axis's pixels; minPixels the smallest distance of two major ticks
// when the labels are hidden.
void ComputeAxisScale(ChartArea* area, ChartMeasureLabelsProc measureLabels, Rect* outRect,
                      SInt16 length, SInt16 minPixels, ChartRecordHandle chart,
                      ChartScaleDesc* desc);
// Widens an empty scale by one unit; 1 when it acted.
UInt8 FixEmptyScale(ChartRecordHandle chart, ChartScaleDesc* desc);
// The power of ten below the data's largest magnitude (0.1 for none).
void RoundScaleRange(const ChartScaleDesc* desc, double* magnitude);

// The parts of ChartPartsRect's mask.
enum : SInt16 {
  kChartPartPlot = 1,
  kChartPartAxis0 = 2,
  kChartPartAxis1 = 4,
  kChartPartLabels0 = 8,
  kChartPartLabels1 = 16,
  kChartPartTitle0 = 32,
  kChartPartTitle1 = 64,
};
void ChartPartsRect(ChartArea* area, SInt16 mask, Rect* out, ChartRecordHandle chart);
// The room a frame line takes outside a rectangle: 1 for kind 0 or a pen
// under 3 pixels, else (w - 1) / 2 + 1.
SInt16 LineOutset(ChartArea* area, const ChartLine& line);
// The rectangle grown by LineOutset; an empty one stays as it is.
void OutsetForLine(ChartArea* area, const Rect& rect, Rect* out, const ChartLine& line);
// Places the title of axis 0 or 1 beside its reference and answers its
// extent across the axis; an empty title takes no room (0).
SInt16 LayoutAxisTitle(ChartArea* area, SInt16 orientation, SInt16 axis, ChartRecordHandle chart);
// Place a text block (its position byte first, its Rect at 18) beside the
// reference: below or above it (Sideways, answers the height) or left or
// right of it (Upright, answers the width).
SInt16 PlaceBlockSideways(ChartArea* area, SInt16 gap, ChartFieldRef block, const Rect& measured,
                          const Rect& reference);
SInt16 PlaceBlockUpright(ChartArea* area, SInt16 gap, ChartFieldRef block, const Rect& measured,
                         const Rect& reference);
void GrowForTextBlock(ChartArea* area, SInt16 orientation, ChartFieldRef block, Rect* r);
void OuterMargins(ChartArea* area, SInt16 orientation, SInt16* horizontal, SInt16* vertical,
                  ChartRecordHandle chart);
// 1 with the plot's new size when the chart must be laid out again to fit
// its bounds (never below 10 x 10); 0 otherwise.
UInt8 FitPlotToBounds(ChartArea* area, SInt16 orientation, SInt16* width, SInt16* height,
                      ChartRecordHandle chart);
// 0 for empty bounds; else the sizes of totalRect and bounds, 1 when they
// differ.
UInt8 BoundsDiffer(ChartArea* area, SInt16* totalWidth, SInt16* totalHeight, SInt16* boundsWidth,
                   SInt16* boundsHeight, ChartRecordHandle chart);

// Moving the cached geometry (plot, total, the axes and their blocks);
// legendRect is relative to the plot and stays.
void OffsetChart2D(ChartArea* area, SInt16 orientation, SInt16 dh, SInt16 dv,
                   ChartRecordHandle chart);
void OffsetChart3D(ChartArea* area, SInt16 dh, SInt16 dv, ChartRecordHandle chart);
// The projection block (Chart3DProjection) moved by (dh, dv) in 16.16.
void OffsetProjection(ChartArea* area, SInt16 dh, SInt16 dv, ChartFieldRef projection);

// The clip becomes the rectangle intersected with the region.
void ClipToRect(ChartArea* area, const Rect& rect, RgnHandle region);

// Messages 30 and 31: the depth offsets (h, v); an offset is taken only in
// -100 to 100.
void GetChartDepthValues(ChartArea* area, Point* pair, ChartRecordHandle chart);
void SetChartDepthValues(ChartArea* area, Point pair, ChartRecordHandle chart);

// Message 13's data: the series table, the categories and the series
// titles.
struct ChartDataHandles {
  ChartLabelTableHandle series = nullptr;
  ChartValueTableHandle categories = nullptr;
  ChartValueTableHandle seriesTitles = nullptr;
};
// 27 (and nothing changed) when the categories hold fewer than
// minCategories values; else the old tables are disposed and the new ones
// taken.
[[nodiscard]] OSErr ReplaceChartData(ChartArea* area, SInt16 minCategories,
                                     const ChartDataHandles* data, ChartRecordHandle chart);

// Guards of the pixel arithmetic: a double clamped into the 16-bit range
// (NaN gives 0) before it reaches a platform call.
SInt16 ChartClampToPixel(double value);
