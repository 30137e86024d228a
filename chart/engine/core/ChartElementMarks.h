// Selection marks, the shared hit tests of the 2D frame's parts, and the
// legend drag.
//
// A selected element is shown by handles: painted 7 x 7 squares from
// (v - 3, h - 3) to (v + 4, h + 4). DrawSelectionMarks draws those of the
// parts every 2D type shares (plot, legend, axes, their labels and titles,
// grids); series and value labels are marked by their type.
//
// TrackLegend follows the mouse while the button is down (StillDown,
// GetMouse): in tests and in the daemon the mouse is a path queued through
// platform::sim, and the drag ends when the path ends. Nothing waits.
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

// The handle of one point; eight around a rectangle (corners and edge
// middles, middles by integer halving); one at each point of a list.
void DrawHandleAt(ChartArea* area, SInt16 h, SInt16 v);
void DrawRectHandles(ChartArea* area, const Rect& rect);
void DrawPointHandles(ChartArea* area, SInt16 count, const Point* points);

// Message 7's shared part, by the selection's kind: 1 the plot, 2 the
// legend, 3 the two ends of axis i, 4 and 5 its labels' or title's
// rectangle, 6 and 7 its major or minor grid (the grid's own handles, in the
// orientation given); 8, 9 and others nothing.
void DrawSelectionMarks(ChartArea* area, SInt16 orientation, ChartRecordHandle chart);

// The hit rectangles of axis 0 then 1, their title rectangles, their label
// rectangles: 1 and *index of the first containing the point, else 0 and
// *index as it was.
UInt8 HitAxis(ChartArea* area, SInt16* index, Point where, ChartRecordHandle chart);
UInt8 HitAxisTitle(ChartArea* area, SInt16* index, Point where, ChartRecordHandle chart);
UInt8 HitAxisLabels(ChartArea* area, SInt16* index, Point where, ChartRecordHandle chart);
// 1 when the point lies within 3 pixels across the segment from (startH,
// startV) to (endH, endV) and inside its h and v ranges.
UInt8 HitSegment(Point where, SInt16 startH, SInt16 startV, SInt16 endH, SInt16 endV);

// Message 25's shared part, the mouse down at `where` in the selected
// legend: frames the legend in XOR while it follows the mouse. When it
// moved, the chart stops fitting (fitMode 1, empty bounds), the undo slot
// gets the legend move, both placement bytes become 0 and legendRect moves
// (kept inside totalRect, so that the legend can be hit again); answers 1.
// Unmoved: 0, nothing changed.
UInt8 TrackLegend(ChartArea* area, Point where, ChartRecordHandle chart);
