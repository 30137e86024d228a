// The legend: a framed box that pairs each series' swatch with its title,
// drawn last, over the chart.
//
// The legend block of the record holds its looks (legendLine, legendFill,
// legendStyle, the margins), its layout bytes (legendVertical,
// legendReversed, legendSwatchRight), its entries (one swatch fill and text
// per series) and its rectangle. legendRect is kept relative to the plot's
// top-left corner, so that moving the chart's geometry (OffsetChart2D)
// leaves it alone; ChartLegendFrame gives it in the plot's coordinates.
//
// Placement: legendPlaceH (1 left of the reference, 2 centred on it, 3 right
// of it) and legendPlaceV (1 above, 2 aligned with its top, 3 centred, 4
// aligned with its bottom, 5 below) place the legend around the union of
// the chart's other parts at each layout. Both 0 means the legend was
// dragged by hand: it keeps its place (relative to the plot) through later
// layouts until a placement is chosen again.
//
// The swatch size legendSwatch is the ascent of legendStyle's font; it is
// set each time the legend is measured or drawn.
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// Gaps of the layout, in pixels: between the swatch and its text, between
// the entries of a vertical and of a horizontal legend, and between the
// legend and what it is placed beside.
inline constexpr SInt16 kChartLegendTextGap = 8;
inline constexpr SInt16 kChartLegendRowGap = 6;
inline constexpr SInt16 kChartLegendColumnGap = 14;
inline constexpr SInt16 kChartLegendPlaceGap = 5;

// Draws the legend (draw true: its fill, frame, swatches and texts), or
// measures it (draw false): legendRect keeps its top-left corner and takes
// the size its entries need. The port's text state and pen are kept.
void ChartDrawLegend(ChartArea* area, bool draw, ChartRecordHandle chart);

// Moves legendRect (measured) beside the reference rectangle (in the
// plot's coordinates) by the placement codes; nothing when legendPlaceH is
// 0 (placed by hand).
void ChartPlaceLegend(ChartArea* area, const Rect& reference, ChartRecordHandle chart);

// The room the legend takes outside the reference, for fitting the plot:
// its width plus its frame's outset plus 5 across when it stands left or
// right of the chart (legendPlaceH 1 or 3), else 0; its height plus the
// same down when it stands above or below (legendPlaceV 1 or 5), else 0.
// Answers the frame's outset (LineOutset of legendLine).
SInt16 ChartLegendMargins(ChartArea* area, SInt16* horizontal, SInt16* vertical,
                          ChartRecordHandle chart);

// The layout step every 2D type shares: when legendShown is set, measures
// the legend, places it around *parts and unites its frame (legendRect in
// the plot's coordinates, grown by its line's outset) into *parts; nothing
// otherwise.
void ChartLayoutLegend(ChartArea* area, Rect* parts, ChartRecordHandle chart);

// legendRect in the plot's coordinates (moved by the plot's top-left).
Rect ChartLegendFrame(ChartRecordHandle chart);
// Whether the point lies in ChartLegendFrame (right and bottom excluded).
bool ChartPointInLegend(ChartArea* area, Point where, ChartRecordHandle chart);
// The eight selection handles around ChartLegendFrame.
void ChartLegendHandles(ChartArea* area, ChartRecordHandle chart);

// The move of a dragged legend: legendRect moves by (*dh, *dv), limited so
// that the legend stays inside totalRect and can be hit again (a legend
// larger than totalRect keeps its top-left corner there). *dh and *dv
// become the movement made; the placement bytes are the caller's.
void ChartMoveLegendInside(ChartArea* area, SInt16* dh, SInt16* dv, ChartRecordHandle chart);
