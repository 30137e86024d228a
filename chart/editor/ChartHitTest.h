// Hit testing in a chart area: which handle of a selected object lies under
// the mouse, which object is drawn under it, which text block is near it,
// and the clicks and hit tests passed on to a chart object's engine.
//
// Shapes are hit by their drawn pixels, not by their geometry: a candidate
// is drawn solid black (the area's probeMode) with pens of at least two
// points (probeThickLines) into a 16 x 1 bitmap whose left pixel is the
// mouse, and that pixel decides. An unfilled rectangle is therefore missed
// inside and hit on its frame, and a hairline is as easy to hit as a
// two-point line. Text blocks, pictures, charts and rotated images are hit
// anywhere inside their (turned) box. The bitmap is never erased between
// candidates: a candidate that does not cover the pixel leaves it white.
//
// Points in pixels are the area's port coordinates; document points are in
// units of 1024 to a point, y up.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The handle tolerance in pixels, in both directions.
inline constexpr SInt16 kChartHandleTolerance = 2;
// How far outside its box an object is still a candidate (eight points),
// and how near a text block a text click must be (six points).
inline constexpr SInt32 kChartHitSlop = 8192;
inline constexpr SInt32 kChartTextHitSlop = 6144;

// hitKind: 0 nothing; else the handle mode (2 a sizing handle) or 3 (a
// polygon's or line's vertex, an arc's angle handle).
enum : SInt8 {
  kChartHitNothing = 0,
  kChartHitSizing = 2,
  kChartHitVertex = 3,
};
// The grabbed edges.
enum : UInt8 {
  kChartEdgeNone = 0,
  kChartEdgeTop = 1,
  kChartEdgeLeft = 2,
  kChartEdgeBottom = 4,
  kChartEdgeRight = 8,
};

// What FindHandleAtPoint found (read by the content click and the drags).
// The anchors are edges of the unrotated bounds even for a turned object,
// whose handles follow the turn.
struct ChartHandleHit {
  SInt8 hitKind = kChartHitNothing;
  UInt8 spare = 0;
  Handle hitObject = nullptr;
  SInt32 anchorY = 0;  // the grabbed horizontal edge (or the middle)
  SInt32 anchorX = 0;  // the grabbed vertical edge (or the centre)
  SInt16 handleV = 0;  // pixel position of the handle or vertex hit
  SInt16 handleH = 0;
  UInt8 hEdge = kChartEdgeNone;  // kChartEdgeLeft, kChartEdgeRight or none
  UInt8 vEdge = kChartEdgeNone;  // kChartEdgeTop, kChartEdgeBottom or none
  SInt16 vertex = 0;             // 1-based vertex index, 0 none
  SInt16 spare2 = 0;
};

// ---- Handles

// The first handle hit of the selection's objects, last (front-most) to
// first; hidden objects are skipped. handleMode is the area's: 2 sizing, 3
// reshaping. hit->hitKind 0 when none.
void FindHandleAtPoint(ChartArea* area, Point point, Handle selection, SInt16 handleMode,
                       ChartHandleHit* hit);
// One object's handles: a line's two ends in every mode; in mode 3 a
// polygon's vertices and an arc's angle handles (a full oval's eight sizing
// handles); otherwise the eight sizing handles. Answers hit->hitKind != 0.
bool HitObjectHandles(ChartArea* area, Point point, Handle object, SInt16 handleMode,
                      ChartHandleHit* hit);
// The eight sizing handles, 7 down to 0 (0 top-left, clockwise; the odd
// ones the middles); fills handle position, edges and anchors.
bool HitSizeHandle(ChartArea* area, SInt16 tolerance, Point point, ChartHandleHit* hit,
                   Handle object);
// A line's two end points or a polygon's points, in order, through the
// object's rotation: *index the 1-based vertex, *vertex its pixel.
bool HitVertex(ChartArea* area, SInt16 tolerance, Point point, SInt16* index, Point* vertex,
               Handle object);

// ---- Objects

// The front-most object of `objects` drawn under the pixel (a group when
// one of its members is), nil when none or without memory for the probe.
Handle FindObjectAtPoint(ChartArea* area, Point point, Handle objects);
// The probe itself, run while the current port is the probe's bitmap whose
// pixel at the document point `point` decides.
Handle ObjectAtPixel(ChartArea* area, const ChartDocPoint& point, Handle objects);
// `current` when the point is within six points of its bounds, else the
// front-most editable text block of `objects` within six points of its
// bounds; nil when none.
Handle FindTextBlockAtPoint(ChartArea* area, const ChartDocPoint& point, Handle current,
                            Handle objects);

// ---- Charts

// Passes a click inside a chart object to its engine (the legend drag);
// when the engine changed the chart, the object is brought up to date.
// Answers whether the chart changed.
bool ClickInChart(ChartArea* area, const EventRecord& click, Handle object);
// The engine's answer for the part under a pixel of a chart object:
// 0 with *part 0 when the point is outside the object's box (or the object
// holds no chart), else the engine's code with *part the part's id.
OSErr HitTestChart(ChartArea* area, SInt32* part, Point point, Handle object);
