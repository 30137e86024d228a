// Regions as lists of rectangles: the areas that windows need redrawn, their
// content and structure, and what the shell collects as pending updates.
//
// There are no pixels behind a region here. A region is kept in one canonical
// form: horizontal bands from top to bottom, each a sorted list of disjoint
// spans, and two touching bands with the same spans merged. Equal areas
// therefore have equal forms, so EqualRgn is a plain comparison and adding the
// same rectangle twice changes nothing.
//
// Coordinates are those of QuickDraw: right and bottom edges are exclusive,
// and a rectangle whose right is not above its left (or bottom above top) is
// empty. Results are clipped to the 16-bit coordinate range.
#pragma once

#include <utility>
#include <vector>

#include "platform/MacTypes.h"

struct MacRegion;
using RgnHandle = MacRegion*;

// A new empty region, owned by the caller (DisposeRgn); null when memory is
// short (MemError then says so).
RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);

void SetEmptyRgn(RgnHandle rgn);
void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
// The region becomes the rectangle (empty for an empty rectangle).
void RectRgn(RgnHandle rgn, const Rect* r);
void CopyRgn(RgnHandle src, RgnHandle dst);

// Set operations; dst may be either source.
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
// Shrinks (positive) or grows (negative) the region by dh and dv on each side.
void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
// Maps the region from the frame srcRect to the frame dstRect, scaling each
// coordinate; nothing when either frame is empty.
void MapRgn(RgnHandle rgn, const Rect* srcRect, const Rect* dstRect);

bool EmptyRgn(RgnHandle rgn);
bool EqualRgn(RgnHandle a, RgnHandle b);
bool PtInRgn(Point pt, RgnHandle rgn);
bool RectInRgn(const Rect* r, RgnHandle rgn);
// The smallest rectangle holding the region; all zeroes when it is empty.
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
bool IsRegionRectangular(RgnHandle rgn);

// Rectangle helpers of QuickDraw.
void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void OffsetRect(Rect* r, SInt16 dh, SInt16 dv);
void InsetRect(Rect* r, SInt16 dh, SInt16 dv);
// The overlap of two rectangles in *dst; false (and an empty *dst) when none.
bool SectRect(const Rect* a, const Rect* b, Rect* dst);
void UnionRect(const Rect* a, const Rect* b, Rect* dst);
bool EmptyRect(const Rect* r);
bool EqualRect(const Rect* a, const Rect* b);
bool PtInRect(Point pt, const Rect* r);

namespace platform {
// The disjoint rectangles of the region's canonical form, top to bottom and
// left to right within a band.
std::vector<Rect> RegionRects(RgnHandle rgn);

// One band of the canonical form: the rows top to bottom - 1 share the
// spans [first, second), sorted, disjoint and not touching.
struct RegionBand {
  int top = 0;
  int bottom = 0;
  std::vector<std::pair<int, int>> spans;
};
// The region's bands, top to bottom.
std::vector<RegionBand> RegionBands(RgnHandle rgn);
// Makes rgn the area of bands given top to bottom without overlapping one
// another (a band of one row per scanline is fine). Spans within a band may
// be in any order and overlap; coordinates are clipped to 16 bits; the
// result is canonical.
void SetRegionBands(RgnHandle rgn, std::vector<RegionBand> bands);
}  // namespace platform
