// Which pixels each shape of the ports covers, as regions.
//
// Pixels are the unit squares between integer coordinates; a pixel (x, y)
// is inside a shape when its centre (x + 0.5, y + 0.5) is. Ovals come from
// an exact integer test of the centres against the ellipse inscribed in the
// rectangle, so they are symmetric in both axes and the same on every host;
// a rounded rectangle is an oval of its corner size split at its middle row
// and column and pulled apart; an arc is the part of an oval whose centre
// angle lies in its wedge. Frames are the shape less the same shape inset by
// the pen, so a frame never leaves its rectangle, and lines hang the pen
// below and to the right of every point of the path.
//
// Polygons and OpenRgn outlines are even-odd areas of closed edges: an edge
// crosses a row where the row's centre line meets it, and the crossings of
// a row pair up into spans (EdgeCrossings).
#pragma once

#include <map>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/Regions.h"

namespace platform::draw {

enum class ShapeKind : UInt8 { kRect, kRoundRect, kOval, kArc };

struct Shape {
  ShapeKind kind = ShapeKind::kRect;
  Rect rect{0, 0, 0, 0};
  // Rounded rectangles: the corner oval's size, clamped to the rectangle's.
  SInt16 ovalWidth = 0;
  SInt16 ovalHeight = 0;
  // Arcs: degrees clockwise from twelve o'clock, either sign; 45 degrees
  // points at the rectangle's top-right corner whatever its proportions.
  SInt16 startAngle = 0;
  SInt16 arcAngle = 0;
};

// The pixels the shape covers when painted; empty for an empty or inverted
// rectangle and for an arc of 0 degrees.
void ShapeArea(const Shape& shape, RgnHandle out);

// The pixels of the shape's outline drawn with a pen of penSize (h wide, v
// high): the area less the area of the shape inset by the pen, all inside
// the rectangle; an arc's frame is the oval's frame in its wedge. Empty for
// a pen of 0 in either direction.
void ShapeFrame(const Shape& shape, Point penSize, RgnHandle out);

// The pixels a line from `from` to `to` covers: the pen rectangle with its
// top-left corner at every point of the integer line, both ends included.
// Empty for a pen of 0 in either direction.
void LineArea(Point from, Point to, Point penSize, RgnHandle out);
// The same pen path as the rows it covers: one run per row, top to bottom
// (rows the pen never reaches have none). LineArea is the region of these
// runs; a line drawn straight into a port paints them.
void LineRuns(Point from, Point to, Point penSize, std::vector<std::pair<int, int>>* runs,
              int* top);

// Crossings of edges with the rows' centre lines, for even-odd areas.
class EdgeCrossings {
 public:
  // Keeps only the rows from top to bottom (exclusive): an area drawn
  // through a clip needs no rows outside it, and a polygon of far points
  // from a picture would otherwise cost a row for every one it spans.
  // Call before adding edges.
  void LimitRows(int top, int bottom) {
    rowTop_ = top;
    rowBottom_ = bottom;
  }
  // A horizontal edge crosses no row and adds nothing.
  void AddEdge(Point from, Point to);
  // The edges of the polygon through `points`, closed back to the first.
  void AddClosedPath(const std::vector<Point>& points);
  // The even-odd area: each row's crossings, sorted, paired into spans.
  void ToRegion(RgnHandle out) const;
  // Each crossing as a half-line: the span from it to the coordinate
  // space's right edge (even-odd areas add by XOR of these).
  void ToHalfLines(RgnHandle out) const;
  bool Empty() const { return rows_.empty(); }

 private:
  // Each row's crossings, sorted, paired into spans; an odd last crossing
  // runs to the right edge when toEdge, else it is dropped with empty spans.
  void ToBands(RgnHandle out, bool toEdge) const;

  std::map<int, std::vector<int>> rows_;
  int rowTop_ = -32768, rowBottom_ = 32768;
};

}  // namespace platform::draw
