// Document coordinates: every object of a chart document is stored in them,
// independent of window, scroll position and zoom, and every drawing and
// click passes through the conversions here. One pixel at 100 % is 1024
// units and the vertical axis points up. An area carries the mapping (pixel
// origin, document origin, zoom and two scales kept at zoom x 64) and an
// affine transform for rotated drawing.
//
// Rounding, used throughout:
// - units to pixels at zoom 1.0: (|u| + 256) >> 10, the sign put back (a
//   quarter-pixel bias, not a half);
// - at other zooms: f = FixMul(u, scale), (|f| + 0x8000) >> 16, signed;
// - pixels to units: |p| x 1024 signed at zoom 1.0, else FixDiv(p << 16, scale).
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"

struct ChartArea;

inline constexpr SInt32 kChartUnitsPerPixel = 1024;

// Origin and zoom.
void ChartInitCoordinates(ChartArea* area);
void ChartSetOrigin(ChartArea* area, SInt16 h, SInt16 v);
void ChartGetOrigin(const ChartArea* area, SInt16* h, SInt16* v);
void ChartSetDocOrigin(ChartArea* area, SInt32 x, SInt32 y);
void ChartGetDocOrigin(const ChartArea* area, SInt32* x, SInt32* y);
void ChartSetZoom(ChartArea* area, Fixed zoom);
// zoom = FixMul(zoom, factor), scales follow; answers the new zoom.
Fixed ChartScaleZoom(ChartArea* area, Fixed factor);

// Points and rectangles.
void ChartDocToPixel(const ChartArea* area, SInt32 x, SInt32 y, SInt16* h, SInt16* v);
void ChartDocPointToPixel(const ChartArea* area, const ChartDocPoint& point, Point* out);
void ChartDocRectToPixel(const ChartArea* area, const ChartDocRect& rect, Rect* out);
void ChartDocRectToPixel100(ChartArea* area, const ChartDocRect& rect, Rect* out);
void ChartPixelToDoc(const ChartArea* area, Point pt, SInt32* x, SInt32* y);
void ChartPixelToDocPoint(const ChartArea* area, Point pt, ChartDocPoint* out);
void ChartPixelRectToDoc(const ChartArea* area, const Rect& rect, ChartDocRect* out);
void ChartPixelPointsToDocRect100(ChartArea* area, Point first, Point second, ChartDocRect* out);

// Single coordinates.
SInt32 ChartPixelHToDocX(const ChartArea* area, SInt16 h);
SInt32 ChartPixelVToDocY(const ChartArea* area, SInt16 v);
SInt16 ChartDocXToPixelH(const ChartArea* area, SInt32 x);
SInt16 ChartDocYToPixelV(const ChartArea* area, SInt32 y);
SInt32 ChartFixedPixelHToDocX(const ChartArea* area, Fixed h);
SInt32 ChartFixedPixelVToDocY(const ChartArea* area, Fixed v);
Fixed ChartDocXToFixedPixelH(const ChartArea* area, SInt32 x);
Fixed ChartDocYToFixedPixelV(const ChartArea* area, SInt32 y);

// Distances.
SInt32 ChartDocDistToPixels(const ChartArea* area, SInt32 units);
SInt16 ChartDocDistToPixels16(const ChartArea* area, SInt32 units);
SInt32 ChartPixelsToDocDist(const ChartArea* area, SInt32 pixels);
SInt32 ChartPixelsToDocDist16(const ChartArea* area, SInt16 pixels);
SInt32 ChartFixedPixelsToDocDist(const ChartArea* area, Fixed pixels);
SInt32 ChartFixedPixelsToUnits(Fixed pixels);
Fixed ChartUnitsToFixedPixels(SInt32 units);
SInt32 ChartLongToUnits(SInt32 pixels);
SInt16 ChartUnitsToLong(SInt32 units);

// Grid. The multiple of step (> 0) nearest to value, halves toward zero.
SInt32 ChartSnapToGrid(SInt32 value, SInt32 step);
SInt32 ChartGridOriginX(const ChartArea* area);
SInt32 ChartGridOriginY(const ChartArea* area);
void ChartSnapDocPoint(const ChartArea* area, SInt32 x, SInt32 y, SInt32* outX, SInt32* outY);
void ChartSnapPixelPoint(const ChartArea* area, Point pt, Fixed* h, Fixed* v);
void ChartAreaContentRect(const ChartArea* area, Rect* out);
void ChartAreaCenter(const ChartArea* area, SInt16* h, SInt16* v);

// Point lists: a handle of an int16 count and count ChartDocPoints (8 bytes
// each, host order).
[[nodiscard]] OSErr ChartNewPointList(SInt16 count, Handle* out);
[[nodiscard]] OSErr ChartResizePointList(SInt16 count, Handle list);
[[nodiscard]] OSErr ChartAppendPoint(ChartArea* area, const ChartDocPoint& point, Handle list);
SInt16 ChartFindPoint(const ChartArea* area, const ChartDocPoint& point, Handle list);
SInt16 ChartPointCount(Handle list);
// The point at a 0-based index, read and written by copy: the points stand
// 2 bytes into the block, off their natural alignment.
ChartDocPoint ChartGetPoint(Handle list, SInt16 index);
void ChartSetPoint(Handle list, SInt16 index, const ChartDocPoint& point);
void ChartOffsetPoints(SInt32 dx, SInt32 dy, Handle list);
void ChartScalePoints(SInt32 cx, SInt32 cy, Fixed sx, Fixed sy, Handle list);
void ChartRotatePoint(ChartDocPoint* point, SInt32 cx, SInt32 cy, SInt16 degrees);
void ChartPointsBounds(ChartDocRect* out, Handle list);

// Document rectangles.
void ChartExtendRect(ChartDocRect* rect, const ChartDocPoint& point);
void ChartInsetDocRect(ChartDocRect* rect, SInt32 dx, SInt32 dy);
bool ChartDocRectsIntersect(const ChartArea* area, const ChartDocRect& a, const ChartDocRect& b);
bool ChartEqualDocRects(const ChartDocRect& a, const ChartDocRect& b);

// Drawing in document coordinates, in the current port with the area's pen.
void ChartFrameDocRect(ChartArea* area, const ChartDocRect& rect);
void ChartFrameDocRectPixels(ChartArea* area, const ChartDocRect& rect);
void ChartDrawPolygon(ChartArea* area, bool closed, Handle list);
// An arc of centre (cx, cy) and radii rx, ry from `start` degrees over
// `sweep` in `steps` lines; an open wedge is closed with a hidden pen.
void ChartDrawArc(ChartArea* area, SInt32 cx, SInt32 cy, SInt32 ry, SInt32 rx, SInt16 start,
                  SInt16 sweep, SInt16 steps, bool continuing);

// Degrees to the Fixed radians FracSin and FracCos take (divided by 57.275).
Fixed ChartDegreesToRadians(Fixed degrees);
