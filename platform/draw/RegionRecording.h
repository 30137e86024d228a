// Regions drawn rather than computed: OpenRgn starts collecting the outlines
// of what the current port draws, CloseRgn turns them into the area they
// enclose; the set bits of a one-bit image make a region too.
//
// While a region is open in a port nothing is drawn there: every line adds
// its path (as an edge, without the pen's thickness) and every framed shape
// its outline. The area is even-odd: a pixel is in when an odd number of
// outlines surround it, so a frame inside another punches a hole, and lines
// that close a path enclose what a polygon of the same points would fill.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

// OpenRgn and CloseRgn are declared in QuickDraw.h. OpenRgn without a
// current port does nothing; a second one while a region is open starts it
// afresh; CloseRgn makes its region empty when none was open.

namespace platform::draw {

// Whether a region is open in the current port; lines and frames then go
// to it instead of the pixels.
bool RegionBeingDefined();
// A line's path from `from` to `to`.
void AddRegionEdge(Point from, Point to);
// A framed shape's outline, given as the shape's area: its rows' edges
// toggle as the outline's would.
void AddRegionOutline(RgnHandle area);

// The set bits of a one-bit image (most significant bit left) whose rows
// are rowBytes apart and whose top-left pixel is at bounds' top-left, in
// bounds' coordinates: runs of ones become spans. The caller guarantees
// rowBytes * height bytes and rowBytes * 8 >= width.
void BitsToRegion(const UInt8* bits, size_t rowBytes, const Rect& bounds, RgnHandle out);

}  // namespace platform::draw
