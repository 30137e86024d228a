// The polar chart (type 7): pairs of series plotted as distance and
// direction.
//
// In pair k, series 2k - 1 gives each category's distance from the centre
// (read on the value scale) and series 2k its direction in degrees,
// clockwise from 12 o'clock like a compass bearing; every category of a
// pair is a small circle there. Rings mark the scale's minor and major
// steps, spokes every 30 degrees with ticks every 10 near the rim, the
// twelve directions are written around the circle and the radius values
// along the horizontal radius right of the centre. The legend has one
// entry per pair. No options dialog, value labels, depth or orientation;
// at least two series, and never date values.
//
// Nothing is cached between messages but `polarOption`: every drawing,
// selection and hit test recomputes the points from `plotRect` and the
// scale in 16.16 fixed point.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

struct ChartArea;

// The type's tail: one option value, kept, copied, saved and exchanged
// through messages 8, 9 and 27 (layout and drawing do not read it).
namespace chartpolar {
inline constexpr Size kPolarOption = 644;  // i16
inline constexpr Size kRecordSize = 646;
}  // namespace chartpolar

struct PolarChartOptions {
  SInt16 polarOption = 0;
};
PolarChartOptions GetPolarChartOptions(ChartRecordHandle chart);
void SetPolarChartOptions(ChartRecordHandle chart, const PolarChartOptions& options);

// The options block of messages 8 and 9: two int16 in host order, 1 (the
// number that follow) and polarOption. Saved options (27 and 1): the two
// bytes of polarOption in the document's order.
inline constexpr Size kPolarOptionsBlockSize = 4;
inline constexpr Size kPolarSavedOptionsSize = 2;

// The type's message handler (installed for type 7 by InstallChart2DTypes).
// Answers 0, a Memory Manager error, 27 (message 13 with no category), 29
// (fewer than two series) or 66 (date values) at messages 1 and 3, or 55
// for a message the type does not serve (6, 10, 23, 24, 30 to 34, others).
OSErr PolarChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                        ChartMessageResult* result, ChartRecordHandle chart);

// The number of pairs: the series count halved (an odd last series is
// left out).
SInt16 PolarPairCount(ChartRecordHandle chart);

// Message 1 without saved options: 66 on a date scale, 29 without a pair;
// the per-pair fills and lines, the legend texts and swatches, both major
// grids shown, the data range.
[[nodiscard]] OSErr InitPolarChartDefaults(ChartArea* area, ChartRecordHandle chart);
// One legend entry per pair: "first-second" from the pair's titles
// formatted by the host (only the second when the first is empty or
// missing, only the first when the second is missing); entries with a
// custom text keep it. Answers the resize's error.
[[nodiscard]] OSErr BuildPolarLegendTexts(ChartArea* area, ChartValueTableHandle seriesTitles,
                                          Handle legendEntries);
// dataMin and dataMax over the pairs' radius series (1, 3, 5, ...) only.
void PolarDataRange(ChartArea* area, ChartRecordHandle chart);

// The layout at a plot of width x height: a square plot, the radius scale
// fitted to half its side with the radius labels, the label rectangles,
// the total rectangle with the legend.
void LayoutPolarChart(ChartArea* area, SInt16 width, SInt16 height, ChartRecordHandle chart);
// The fit into the bounds (FitPlotToBounds, upright), laid out again when
// the plot must change.
void FitPolarChart(ChartArea* area, ChartRecordHandle chart);

// The circle of the plot: centre and radius.
struct PolarGeometry {
  SInt16 ch = 0;
  SInt16 cv = 0;
  SInt16 radius = 0;
};
PolarGeometry PolarGeometryOf(ChartRecordHandle chart);
// The point at a direction (degrees clockwise from 12 o'clock, whole) and
// a fixed-point distance from the centre.
Point PolarPointAt(const PolarGeometry& g, SInt32 direction, Fixed distance);

// Message 5.
void DrawPolarChart(ChartArea* area, ChartRecordHandle chart);
// The rings of the value axis's minor (grid 0) or major (1) grid; both out
// radii start at 0 and hold the two largest rings drawn.
void DrawPolarRings(ChartArea* area, SInt16* secondLargest, SInt16* largest, SInt16 grid,
                    ChartRecordHandle chart);
// Spokes every 30 degrees from majorInner, ticks at +10 and +20 from
// minorInner, all to the rim.
void DrawPolarSpokes(ChartArea* area, SInt16 majorInner, SInt16 minorInner,
                     ChartRecordHandle chart);

enum PolarPointsMode : SInt16 {
  kPolarPointsDraw = 0,
  kPolarPointsHandles = 1,  // the handles around the circles of *pair
  kPolarPointsHitTest = 2,  // the circle under `where` (categories from the last)
};
struct PolarHit {
  SInt16 category = 0;
  SInt16 pair = 0;
};
// Mode 2 answers the pair hit (0 none) and fills *hit.
SInt16 PolarPoints(ChartArea* area, SInt16 mode, Point where, SInt16* pair, PolarHit* hit,
                   ChartRecordHandle chart);

enum PolarLabelsMode : SInt16 {
  kPolarLabelsDraw = 0,
  kPolarLabelsHandles = 1,
  kPolarLabelsHitTest = 2,
  kPolarLabelsMeasure = 3,  // *rect := the union of the label rectangles
};
void PolarAngleLabels(ChartArea* area, SInt16 mode, Rect* rect, Point where, UInt8* hit,
                      ChartRecordHandle chart);
// The radius labels, one per major step along the horizontal radius:
// drawn when `draw`; *bounds (may be nil) the union of their rectangles;
// *overlap (may be nil) set when two neighbours overlap (with autoMajorStep
// the walk stops there). The scale fitting's label routine.
void PolarRadiusLabels(ChartArea* area, bool draw, UInt8* overlap, Rect* bounds,
                       ChartRecordHandle chart);

// Message 16: legend (2, 0), a circle (8, pair), the radius labels (4, 1),
// an angle label (4, 0), else 0.
SInt32 HitTestPolarChart(ChartArea* area, Point where, ChartRecordHandle chart);
// Message 7.
void DrawPolarSelection(ChartArea* area, ChartRecordHandle chart);
// Message 35: the circle under query->where and its text by labelShow:
// category * pair name : radius / angle.
void DescribePolarPoint(ChartArea* area, ChartRecordHandle chart, ChartPointQuery* query);
