// Polygons: the points of lines drawn between OpenPoly and ClosePoly, kept
// in a handle in the toolbox's layout (size in bytes, bounding box, then
// the points) so pictures can carry them as they are.
//
// While a polygon is open in a port, LineTo and Line add their end points
// (the first line also its start) and draw nothing; the pen still moves. A
// polygon killed while open in the current port is closed with it.
// ClosePoly sets the bounding box. A polygon is filled even-odd as a closed
// path; framing draws its lines as they were given, closed only when the
// last point repeats the first. OpenPoly answers null without a current
// port, when one is open already there, or when memory is short; OffsetPoly
// clamps to 16 bits. (The calls are declared in QuickDraw.h.)
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

namespace platform::draw {

// The polygon's points; none for a null or damaged handle (a size that does
// not match its handle's).
std::vector<Point> PolygonPoints(PolyHandle poly);

// Whether a polygon is open in the current port; lines then go to it.
bool PolygonBeingDefined();
// Adds a line from `from` to `to` to the current port's open polygon: its
// end, and its start too when the polygon has no point yet (a MoveTo in
// between does not break the path). MemError says when it could not grow.
void AddPolygonLine(Point from, Point to);

}  // namespace platform::draw
