/*
 * Converts chart positions and distances between document units and pixels, and with that snaps to
 * a grid, keeps point lists in handles and draws lines. A position loses the document origin, is
 * turned into pixels, gains the pixel origin and is pinned to its result type; the way back runs
 * in reverse. A zoom of exactly 1.0 takes an integer path and other zooms use the stored scales,
 * so zoom and scales must change together, as in ChartSetZoom. Of the conversions here only
 * ChartDocToPixel applies the area's transform, and the line drawing built on it inherits that.
 */
#include "chart/base/ChartCoordinates.h"

#include <cmath>
#include <cstring>

#include "chart/base/ChartArithmetic.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTransforms.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/draw/Pictures.h"

namespace {

// Units to pixels at zoom 1.0: a quarter-pixel bias, the sign put back.
SInt64 UnitsToPixels100(SInt64 units) {
  // The magnitude is shifted because shifting a negative number rounds it downward: 767 gives 1023
  // >> 10 = 0 and 768 gives 1, and their negatives mirror them as 0 and -1.
  const SInt64 p = (ChartAbs64(units) + 256) >> 10;
  return units < 0 ? -p : p;
}

// Units to pixels at the area's zoom.
SInt64 UnitsToPixels(const ChartArea* area, SInt64 units) {
  // The two paths round differently, so this test affects results and not just speed: 600 units
  // give 0 pixels here, but 600 x 64 = 38400 would round up to 1 through the scale.
  if (area->coords.zoom == kFixed1) return UnitsToPixels100(units);
  // The difference of two 32-bit coordinates can need 33 bits, so it is pinned before FixMul. The
  // product is a Fixed pixel count: at zoom 2.0, 1536 x 128 = 196608, which is 3.0.
  const SInt64 f = FixMul(ChartPin32(units), area->coords.scaleX);
  const SInt64 p = (ChartAbs64(f) + 0x8000) >> 16;
  return f < 0 ? -p : p;
}

// The vertical twin of UnitsToPixels, reading scaleY.
SInt64 UnitsToPixelsV(const ChartArea* area, SInt64 units) {
  if (area->coords.zoom == kFixed1) return UnitsToPixels100(units);
  const SInt64 f = FixMul(ChartPin32(units), area->coords.scaleY);
  const SInt64 p = (ChartAbs64(f) + 0x8000) >> 16;
  return f < 0 ? -p : p;
}

SInt64 PixelsToUnits(const ChartArea* area, SInt32 pixels, Fixed scale) {
  if (area->coords.zoom == kFixed1) {
    const SInt64 u = ChartAbs64(pixels) * kChartUnitsPerPixel;
    return pixels < 0 ? -u : u;
  }
  // The shift goes through UInt32 so that a negative count is well defined, and it keeps just the
  // low 16 bits of pixels. At zoom 2.0, 4 pixels are 262144, and divided by 128.0 that is 2048
  // units.
  return FixDiv(Fixed(UInt32(pixels) << 16), scale);
}

}  // namespace

// Resets origins, zoom, scales, pen width and transform; the grid, page and ruler fields are left
// as they are.
void ChartInitCoordinates(ChartArea* area) {
  area->coords.penWidth = 0;
  area->coords.pixelOriginH = 0;
  area->coords.pixelOriginV = 0;
  area->coords.docOriginX = 0;
  area->coords.docOriginY = 0;
  area->coords.zoom = kFixed1;
  // 64.0 is the scale of zoom 1.0: 1024 units x 64 = 65536, one pixel as a Fixed.
  area->coords.scaleX = 64 * kFixed1;
  area->coords.scaleY = 64 * kFixed1;
  ChartSetIdentityTransform(&area->coords.transform);
}

void ChartSetOrigin(ChartArea* area, SInt16 h, SInt16 v) {
  area->coords.pixelOriginH = h;
  area->coords.pixelOriginV = v;
}

void ChartGetOrigin(const ChartArea* area, SInt16* h, SInt16* v) {
  *h = area->coords.pixelOriginH;
  *v = area->coords.pixelOriginV;
}

void ChartSetDocOrigin(ChartArea* area, SInt32 x, SInt32 y) {
  area->coords.docOriginX = x;
  area->coords.docOriginY = y;
}

void ChartGetDocOrigin(const ChartArea* area, SInt32* x, SInt32* y) {
  *x = area->coords.docOriginX;
  *y = area->coords.docOriginY;
}

void ChartSetZoom(ChartArea* area, Fixed zoom) {
  area->coords.zoom = zoom;
  // A shift by 6 multiplies by 64. The zoom must stay below 512.0, where the scale would no longer
  // fit a signed 32-bit Fixed.
  area->coords.scaleX = Fixed(UInt32(zoom) << 6);
  area->coords.scaleY = area->coords.scaleX;
}

// Each call rounds, so zooming in and out again can end just beside 1.0, and the conversions then
// stay on the scaled path.
Fixed ChartScaleZoom(ChartArea* area, Fixed factor) {
  ChartSetZoom(area, FixMul(area->coords.zoom, factor));
  return area->coords.zoom;
}

void ChartDocToPixel(const ChartArea* area, SInt32 x, SInt32 y, SInt16* h, SInt16* v) {
  // ChartDocPoint holds y before x. This start value is what gets converted when the transform is
  // the identity.
  ChartDocPoint p{y, x};
  // The transform works on document coordinates, so it comes before the document origin is taken
  // off. The source is a separate temporary, so ChartApplyTransform does not read the point it is
  // writing.
  if (!ChartIsIdentityTransform(area->coords.transform))
    ChartApplyTransform(area, ChartDocPoint{y, x}, &p);
  *h = ChartPin16(area->coords.pixelOriginH +
                  UnitsToPixels(area, SInt64(p.x) - area->coords.docOriginX));
  *v = ChartPin16(area->coords.pixelOriginV +
                  UnitsToPixelsV(area, SInt64(area->coords.docOriginY) - p.y));
}

void ChartDocPointToPixel(const ChartArea* area, const ChartDocPoint& point, Point* out) {
  out->h = ChartDocXToPixelH(area, point.x);
  out->v = ChartDocYToPixelV(area, point.y);
}

// Converts the four edges without the transform. The document's top is its larger y, and the flip
// of the axis makes it the smaller pixel value, as a Rect expects.
void ChartDocRectToPixel(const ChartArea* area, const ChartDocRect& rect, Rect* out) {
  out->top = ChartDocYToPixelV(area, rect.top);
  out->left = ChartDocXToPixelH(area, rect.left);
  out->bottom = ChartDocYToPixelV(area, rect.bottom);
  out->right = ChartDocXToPixelH(area, rect.right);
}

void ChartDocRectToPixel100(ChartArea* area, const ChartDocRect& rect, Rect* out) {
  const Fixed zoom = area->coords.zoom;
  const Fixed sx = area->coords.scaleX;
  const Fixed sy = area->coords.scaleY;
  // At zoom 1.0 the conversions never read the scales, so changing the zoom alone is enough. The
  // area is altered for the length of the call and must be restored before returning; the origins
  // still apply.
  area->coords.zoom = kFixed1;
  ChartDocRectToPixel(area, rect, out);
  area->coords.zoom = zoom;
  area->coords.scaleX = sx;
  area->coords.scaleY = sy;
}

void ChartPixelToDoc(const ChartArea* area, Point pt, SInt32* x, SInt32* y) {
  *x = ChartPixelHToDocX(area, pt.h);
  *y = ChartPixelVToDocY(area, pt.v);
}

void ChartPixelToDocPoint(const ChartArea* area, Point pt, ChartDocPoint* out) {
  ChartPixelToDoc(area, pt, &out->x, &out->y);
}

void ChartPixelRectToDoc(const ChartArea* area, const Rect& rect, ChartDocRect* out) {
  out->top = ChartPixelVToDocY(area, rect.top);
  out->left = ChartPixelHToDocX(area, rect.left);
  out->bottom = ChartPixelVToDocY(area, rect.bottom);
  out->right = ChartPixelHToDocX(area, rect.right);
}

// The points are taken in the order given and not sorted: a second point above or left of the
// first gives a rectangle with its edges swapped.
void ChartPixelPointsToDocRect100(ChartArea* area, Point first, Point second, ChartDocRect* out) {
  const Fixed zoom = area->coords.zoom;
  area->coords.zoom = kFixed1;
  out->left = ChartPixelHToDocX(area, first.h);
  out->top = ChartPixelVToDocY(area, first.v);
  out->right = ChartPixelHToDocX(area, second.h);
  out->bottom = ChartPixelVToDocY(area, second.v);
  area->coords.zoom = zoom;
}

SInt32 ChartPixelHToDocX(const ChartArea* area, SInt16 h) {
  return ChartPin32(area->coords.docOriginX +
                    PixelsToUnits(area, h - area->coords.pixelOriginH, area->coords.scaleX));
}

// The subtraction is turned round because pixels run down and units run up. With origins 20 and
// 8000, pixel 21 gives -1 pixel and so 8000 - 1024 = 6976.
SInt32 ChartPixelVToDocY(const ChartArea* area, SInt16 v) {
  return ChartPin32(area->coords.docOriginY +
                    PixelsToUnits(area, area->coords.pixelOriginV - v, area->coords.scaleY));
}

// The result is pinned to 16 bits, so a point far outside the window stays on its own side instead
// of wrapping round to the other.
SInt16 ChartDocXToPixelH(const ChartArea* area, SInt32 x) {
  return ChartPin16(area->coords.pixelOriginH +
                    UnitsToPixels(area, SInt64(x) - area->coords.docOriginX));
}

SInt16 ChartDocYToPixelV(const ChartArea* area, SInt32 y) {
  return ChartPin16(area->coords.pixelOriginV +
                    UnitsToPixelsV(area, SInt64(area->coords.docOriginY) - y));
}

namespace {

// Fixed pixels to units: shifted right by 6 at zoom 1.0 (65536 / 1024 is
// 64), else divided by the scale.
SInt64 FixedPixelsToUnits(const ChartArea* area, SInt64 pixels, Fixed scale) {
  // This shift rounds down, unlike the whole-pixel conversions: 63 gives 0 but -1 gives -1.
  if (area->coords.zoom == kFixed1) return pixels >> 6;
  return SInt64(FixDiv(ChartPin32(pixels), scale)) * 1;
}

}  // namespace

SInt32 ChartFixedPixelHToDocX(const ChartArea* area, Fixed h) {
  // A 16-bit origin shifted by 16 fills all 32 bits, so the difference is formed in 64.
  const SInt64 d = SInt64(h) - (SInt64(area->coords.pixelOriginH) << 16);
  return ChartPin32(area->coords.docOriginX + FixedPixelsToUnits(area, d, area->coords.scaleX));
}

SInt32 ChartFixedPixelVToDocY(const ChartArea* area, Fixed v) {
  const SInt64 d = (SInt64(area->coords.pixelOriginV) << 16) - v;
  return ChartPin32(area->coords.docOriginY + FixedPixelsToUnits(area, d, area->coords.scaleY));
}

Fixed ChartDocXToFixedPixelH(const ChartArea* area, SInt32 x) {
  const SInt64 d = SInt64(x) - area->coords.docOriginX;
  // Nothing is rounded to whole pixels here: 512 units past the origin at zoom 1.0 give 32768,
  // half a pixel.
  const SInt64 f =
      area->coords.zoom == kFixed1 ? d * 64 : SInt64(FixMul(ChartPin32(d), area->coords.scaleX));
  return ChartPin32(f + (SInt64(area->coords.pixelOriginH) << 16));
}

Fixed ChartDocYToFixedPixelV(const ChartArea* area, SInt32 y) {
  const SInt64 d = SInt64(area->coords.docOriginY) - y;
  const SInt64 f =
      area->coords.zoom == kFixed1 ? d * 64 : SInt64(FixMul(ChartPin32(d), area->coords.scaleY));
  return ChartPin32(f + (SInt64(area->coords.pixelOriginV) << 16));
}

SInt32 ChartDocDistToPixels(const ChartArea* area, SInt32 units) {
  if (area->coords.zoom == kFixed1) return SInt32(UnitsToPixels100(units));
  // In the default rounding mode rint sends an exact half to the even number, where
  // ChartDocDistToPixels16 rounds it away from zero: 256 units at zoom 2.0 are 0.5 pixel, which is
  // 0 here and 1 there.
  return ChartPin32(
      SInt64(std::rint(double(units) * (double(area->coords.scaleX) / 65536.0) / 65536.0)));
}

// Distances have no axis, so scaleX serves for vertical ones too; that holds as long as both
// scales are equal, as ChartSetZoom leaves them.
SInt16 ChartDocDistToPixels16(const ChartArea* area, SInt32 units) {
  return ChartPin16(UnitsToPixels(area, units));
}

SInt32 ChartPixelsToDocDist(const ChartArea* area, SInt32 pixels) {
  // PixelsToUnits puts the count in the upper half of a Fixed, which holds just this range.
  if (pixels >= -32768 && pixels <= 32767)
    return ChartPin32(PixelsToUnits(area, pixels, area->coords.scaleX));
  // From 2097152 pixels on the product exceeds 32 bits, so it is formed in 64 and pinned.
  if (area->coords.zoom == kFixed1) return ChartPin32(SInt64(pixels) * kChartUnitsPerPixel);
  return ChartPin32(SInt64(std::rint(double(pixels) / double(area->coords.scaleX) * 65536.0)));
}

SInt32 ChartPixelsToDocDist16(const ChartArea* area, SInt16 pixels) {
  return ChartPin32(PixelsToUnits(area, pixels, area->coords.scaleX));
}

SInt32 ChartFixedPixelsToDocDist(const ChartArea* area, Fixed pixels) {
  return ChartPin32(FixedPixelsToUnits(area, pixels, area->coords.scaleX));
}

// Takes no area and so ignores the zoom, like the three conversions after it; they suit sizes
// measured at 100 %.
SInt32 ChartFixedPixelsToUnits(Fixed pixels) { return pixels >> 6; }

// 33554432 units are 32768 pixels, the first value a Fixed cannot hold, so the product is pinned.
Fixed ChartUnitsToFixedPixels(SInt32 units) { return ChartPin32(SInt64(units) * 64); }

SInt32 ChartLongToUnits(SInt32 pixels) {
  const SInt64 u = ChartAbs64(pixels) * kChartUnitsPerPixel;
  return ChartPin32(pixels < 0 ? -u : u);
}

SInt16 ChartUnitsToLong(SInt32 units) { return ChartPin16(UnitsToPixels100(units)); }

SInt32 ChartSnapToGrid(SInt32 value, SInt32 step) {
  // A step of 0 or below means no grid and also keeps the division below from dividing by zero.
  if (step <= 0) return value;
  // The magnitude is stepped from step / 2 upward until it is not below
  // |value|; an exact half stays on the nearer multiple toward zero.
  const SInt64 magnitude = ChartAbs64(value);
  const SInt64 half = step / 2;
  SInt64 reach = half;
  // Rounds the remaining distance up to whole steps. For 16 and step 10, half is 5 and (11 + 9) /
  // 10 = 2 steps reach 25, so 20 comes out; for 15, one step reaches 15 and gives 10.
  if (magnitude > reach) reach += ((magnitude - reach + step - 1) / step) * step;
  const SInt64 snapped = reach - half;
  return ChartPin32(value < 0 ? -snapped : snapped);
}

SInt32 ChartGridOriginX(const ChartArea* area) {
  return ChartPin32(SInt64(area->coords.pageLeft) + area->coords.rulerOffsetX);
}

// The ruler offset is subtracted because it runs down the page while document y runs up.
SInt32 ChartGridOriginY(const ChartArea* area) {
  return ChartPin32(SInt64(area->coords.pageTop) - area->coords.rulerOffsetY);
}

void ChartSnapDocPoint(const ChartArea* area, SInt32 x, SInt32 y, SInt32* outX, SInt32* outY) {
  // Snapping is relative to the grid's origin, not to document zero: with an origin of 1024 and a
  // step of 1024, x = 1624 is 600 away, snaps to 1024 and becomes 2048.
  const SInt32 x0 = ChartGridOriginX(area);
  const SInt32 y0 = ChartGridOriginY(area);
  *outX =
      ChartPin32(SInt64(x0) + ChartSnapToGrid(ChartPin32(SInt64(x) - x0), area->coords.gridStep));
  *outY =
      ChartPin32(SInt64(y0) - ChartSnapToGrid(ChartPin32(SInt64(y0) - y), area->coords.gridStep));
}

void ChartSnapPixelPoint(const ChartArea* area, Point pt, Fixed* h, Fixed* v) {
  // Without a grid the pixel is widened directly, so it returns exactly as it came and picks up no
  // rounding from a trip through document units.
  if (!area->coords.gridOn) {
    *h = Fixed(UInt32(SInt32(pt.h)) << 16);
    *v = Fixed(UInt32(SInt32(pt.v)) << 16);
    return;
  }
  SInt32 x = 0;
  SInt32 y = 0;
  ChartSnapDocPoint(area, ChartPixelHToDocX(area, pt.h), ChartPixelVToDocY(area, pt.v), &x, &y);
  *h = ChartDocXToFixedPixelH(area, x);
  *v = ChartDocYToFixedPixelV(area, y);
}

void ChartAreaContentRect(const ChartArea* area, Rect* out) {
  *out = area->viewRect;
  // One less than the bar's width: a 16-pixel bar takes 15 off, so a bottom of 100 becomes 85.
  const SInt16 inset = SInt16(area->scrollBarWidth - 1);
  if (area->coords.hBarShown) out->bottom = SInt16(out->bottom - inset);
  if (area->coords.vBarShown) out->right = SInt16(out->right - inset);
}

// The halves are found by a shift, which rounds down: 0 to 85 has its centre at 42.
void ChartAreaCenter(const ChartArea* area, SInt16* h, SInt16* v) {
  Rect r;
  ChartAreaContentRect(area, &r);
  *h = SInt16((SInt32(r.left) + r.right) >> 1);
  *v = SInt16((SInt32(r.top) + r.bottom) >> 1);
}

// ---- Point lists ----

namespace {

// A point is a 4-byte y followed by a 4-byte x.
constexpr Size kPointSize = 8;

Size PointListSize(SInt32 count) { return 2 + kPointSize * count; }

void SetPointCount(Handle list, SInt16 count) { std::memcpy(*list, &count, 2); }

}  // namespace

SInt16 ChartPointCount(Handle list) {
  // A null master pointer or a block too short for the count reads as an empty list, so the loops
  // over a list need no check of their own.
  if (!ChartIsUsableHandle(list) || !*list || GetHandleSize(list) < 2) return 0;
  SInt16 count = 0;
  std::memcpy(&count, *list, 2);
  // A count beyond the bytes held is cut to them.
  const SInt32 held = (GetHandleSize(list) - 2) / kPointSize;
  return SInt16(count < 0 ? 0 : (count > held ? held : count));
}

// The index is not checked and must be below ChartPointCount. The handle is dereferenced on each
// call, so the block may move between calls.
ChartDocPoint ChartGetPoint(Handle list, SInt16 index) {
  ChartDocPoint p;
  std::memcpy(&p.y, *list + 2 + kPointSize * index, 4);
  std::memcpy(&p.x, *list + 2 + kPointSize * index + 4, 4);
  return p;
}

void ChartSetPoint(Handle list, SInt16 index, const ChartDocPoint& point) {
  std::memcpy(*list + 2 + kPointSize * index, &point.y, 4);
  std::memcpy(*list + 2 + kPointSize * index + 4, &point.x, 4);
}

OSErr ChartNewPointList(SInt16 count, Handle* out) {
  *out = nullptr;
  if (count < 0) return paramErr;
  Handle h = ChartNewLockedHandle(PointListSize(count));
  // MemError reports the latest Memory Manager call, so it is read before anything else can
  // replace it.
  const OSErr err = MemError();
  // A null handle without an error code becomes memFullErr, so success never comes with a null
  // list.
  if (!h) return err != noErr ? err : OSErr(memFullErr);
  SetPointCount(h, count);
  *out = h;
  return err;
}

OSErr ChartResizePointList(SInt16 count, Handle list) {
  if (count < 0) return paramErr;
  if (!ChartIsUsableHandle(list)) return nilHandleErr;
  const OSErr err = ChartResizeHandleClear(list, PointListSize(count));
  // The count is written only once the block has its new size; after a failure the old count still
  // stands.
  if (err == noErr) SetPointCount(list, count);
  return err;
}

OSErr ChartAppendPoint(ChartArea*, const ChartDocPoint& point, Handle list) {
  const SInt16 count = ChartPointCount(list);
  // 32767 is the largest count the 16-bit field can hold.
  if (count == 32767) return paramErr;
  // The list grows first, and the old count is then the index of the new last place. A null list
  // counts as 0 points and is refused here.
  const OSErr err = ChartResizePointList(SInt16(count + 1), list);
  if (err != noErr) return err;
  ChartSetPoint(list, count, point);
  return noErr;
}

// Answers a 1-based position, 0 for no match, so subtract 1 before passing it to ChartGetPoint. Of
// equal points the first is found.
SInt16 ChartFindPoint(const ChartArea*, const ChartDocPoint& point, Handle list) {
  const SInt16 count = ChartPointCount(list);
  for (SInt16 i = 0; i < count; ++i) {
    const ChartDocPoint p = ChartGetPoint(list, i);
    if (p.x == point.x && p.y == point.y) return SInt16(i + 1);
  }
  return 0;
}

void ChartOffsetPoints(SInt32 dx, SInt32 dy, Handle list) {
  const SInt16 count = ChartPointCount(list);
  for (SInt16 i = 0; i < count; ++i) {
    ChartDocPoint p = ChartGetPoint(list, i);
    p.x = ChartPin32(SInt64(p.x) + dx);
    p.y = ChartPin32(SInt64(p.y) + dy);
    ChartSetPoint(list, i, p);
  }
}

void ChartScalePoints(SInt32 cx, SInt32 cy, Fixed sx, Fixed sy, Handle list) {
  const SInt16 count = ChartPointCount(list);
  for (SInt16 i = 0; i < count; ++i) {
    ChartDocPoint p = ChartGetPoint(list, i);
    p.x = ChartPin32(SInt64(cx) + FixMul(ChartPin32(SInt64(p.x) - cx), sx));
    p.y = ChartPin32(SInt64(cy) + FixMul(ChartPin32(SInt64(p.y) - cy), sy));
    ChartSetPoint(list, i, p);
  }
}

// With this divisor 90 degrees come out as about 1.5714, slightly over a quarter turn, so the
// cosine of a right angle is near zero but not zero.
Fixed ChartDegreesToRadians(Fixed degrees) { return FixDiv(degrees, 0x394668); }

void ChartRotatePoint(ChartDocPoint* point, SInt32 cx, SInt32 cy, SInt16 degrees) {
  const Fixed radians = ChartDegreesToRadians(Fixed(SInt32(degrees) * 65536));
  const Fract s = FracSin(radians);
  const Fract c = FracCos(radians);
  // Both distances are taken before the point is written, since each new coordinate needs both old
  // ones. With y pointing up, positive degrees turn anticlockwise.
  const SInt32 dx = ChartPin32(SInt64(point->x) - cx);
  const SInt32 dy = ChartPin32(SInt64(point->y) - cy);
  const SInt64 x = SInt64(cx) + FracMul(dx, c) - FracMul(dy, s);
  const SInt64 y = SInt64(cy) + FracMul(dy, c) + FracMul(dx, s);
  point->x = ChartPin32(x);
  point->y = ChartPin32(y);
}

void ChartPointsBounds(ChartDocRect* out, Handle list) {
  const SInt16 count = ChartPointCount(list);
  // An empty list leaves *out untouched, so the caller must set it beforehand if the list can be
  // empty.
  if (count == 0) return;
  const ChartDocPoint first = ChartGetPoint(list, 0);
  ChartDocRect r{first.y, first.x, first.y, first.x};
  for (SInt16 i = 1; i < count; ++i) {
    const ChartDocPoint p = ChartGetPoint(list, i);
    if (p.x < r.left) r.left = p.x;
    if (p.x > r.right) r.right = p.x;
    if (p.y > r.top) r.top = p.y;
    if (p.y < r.bottom) r.bottom = p.y;
  }
  *out = r;
}

// The rectangle must already be in order, left <= right and bottom <= top: a point beyond one edge
// is not tested against the opposite one.
void ChartExtendRect(ChartDocRect* rect, const ChartDocPoint& point) {
  if (point.x < rect->left) {
    rect->left = point.x;
  } else if (point.x > rect->right) {
    rect->right = point.x;
  }
  if (point.y < rect->bottom) {
    rect->bottom = point.y;
  } else if (point.y > rect->top) {
    rect->top = point.y;
  }
}

// Positive amounts shrink and negative ones grow the rectangle. An inset of more than half its
// size leaves the edges crossed.
void ChartInsetDocRect(ChartDocRect* rect, SInt32 dx, SInt32 dy) {
  rect->left = ChartPin32(SInt64(rect->left) + dx);
  rect->right = ChartPin32(SInt64(rect->right) - dx);
  rect->top = ChartPin32(SInt64(rect->top) - dy);
  rect->bottom = ChartPin32(SInt64(rect->bottom) + dy);
}

// The comparisons are strict, so rectangles sharing just an edge or a corner meet. Both must have
// their edges in order.
bool ChartDocRectsIntersect(const ChartArea*, const ChartDocRect& a, const ChartDocRect& b) {
  if (a.right < b.left || b.right < a.left || a.top < b.bottom) return false;
  return b.top >= a.bottom;
}

bool ChartEqualDocRects(const ChartDocRect& a, const ChartDocRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// ---- Drawing ----

namespace {

void MoveToPixel(ChartArea* area, SInt16 h, SInt16 v) {
  MoveTo(SInt16(h - area->penOffsetH), SInt16(v - area->penOffsetV));
}

void LineToPixel(ChartArea* area, SInt16 h, SInt16 v) {
  LineTo(SInt16(h - area->penOffsetH), SInt16(v - area->penOffsetV));
}

// Goes through ChartDocToPixel, so the area's transform applies to the lines drawn with DocMove
// and DocLine.
void DocMove(ChartArea* area, SInt32 x, SInt32 y) {
  SInt16 h = 0;
  SInt16 v = 0;
  ChartDocToPixel(area, x, y, &h, &v);
  MoveToPixel(area, h, v);
}

void DocLine(ChartArea* area, SInt32 x, SInt32 y) {
  SInt16 h = 0;
  SInt16 v = 0;
  ChartDocToPixel(area, x, y, &h, &v);
  LineToPixel(area, h, v);
}

}  // namespace

void ChartFrameDocRect(ChartArea* area, const ChartDocRect& rect) {
  DocMove(area, rect.left, rect.top);
  DocLine(area, rect.right, rect.top);
  DocLine(area, rect.right, rect.bottom);
  DocLine(area, rect.left, rect.bottom);
  DocLine(area, rect.left, rect.top);
}

// Converts the edges first and so ignores the transform, giving an upright frame where
// ChartFrameDocRect would draw a rotated one.
void ChartFrameDocRectPixels(ChartArea* area, const ChartDocRect& rect) {
  Rect r;
  ChartDocRectToPixel(area, rect, &r);
  MoveToPixel(area, r.left, r.top);
  // A frame without height or width is drawn as one line, not traced there and back.
  if (r.top == r.bottom) {
    LineToPixel(area, r.right, r.top);
    return;
  }
  if (r.left == r.right) {
    LineToPixel(area, r.left, r.bottom);
    return;
  }
  // Each corner twice, so a region or picture being recorded gets every
  // corner as a point of its own.
  const Point corners[] = {
      {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}, {r.top, r.left}};
  for (const Point& c : corners) {
    LineToPixel(area, c.h, c.v);
    LineToPixel(area, c.h, c.v);
  }
}

void ChartDrawPolygon(ChartArea* area, bool closed, Handle list) {
  const SInt16 count = ChartPointCount(list);
  if (count == 0) return;
  const ChartDocPoint first = ChartGetPoint(list, 0);
  DocMove(area, first.x, first.y);
  for (SInt16 i = 1; i < count; ++i) {
    const ChartDocPoint p = ChartGetPoint(list, i);
    DocLine(area, p.x, p.y);
  }
  // An open polygon still travels back to its first point, with the pen hidden, so the pen ends in
  // the same place either way. HidePen and ShowPen must stay paired.
  if (!closed) HidePen();
  DocLine(area, first.x, first.y);
  if (!closed) ShowPen();
}

// The vertical radius ry comes before rx in the parameters.
void ChartDrawArc(ChartArea* area, SInt32 cx, SInt32 cy, SInt32 ry, SInt32 rx, SInt16 start,
                  SInt16 sweep, SInt16 steps, bool continuing) {
  // At least one step is needed, as the sweep is divided by it below.
  if (steps <= 0) steps = 1;
  const Fixed startAngle = ChartDegreesToRadians(Fixed(SInt32(start) * 65536));
  const Fixed step = ChartDegreesToRadians(FixRatio(sweep, steps));
  auto pointAt = [&](Fixed angle, SInt32* x, SInt32* y) {
    *x = ChartPin32(SInt64(cx) + FracMul(rx, FracCos(angle)));
    *y = ChartPin32(SInt64(cy) + FracMul(ry, FracSin(angle)));
  };
  SInt32 x0 = 0;
  SInt32 y0 = 0;
  pointAt(startAngle, &x0, &y0);
  // A continuing arc is joined to the current pen position by a visible line; otherwise the pen
  // jumps to the start.
  if (continuing) {
    DocLine(area, x0, y0);
  } else {
    DocMove(area, x0, y0);
  }
  Fixed angle = startAngle;
  for (SInt16 i = 0; i < steps; ++i) {
    // The angle is built up by adding, so the rounding of step adds up over the steps.
    angle = ChartPin32(SInt64(angle) + step);
    SInt32 x = 0;
    SInt32 y = 0;
    pointAt(angle, &x, &y);
    DocLine(area, x, y);
  }
  // A full turn already ends at its start, so just a partial sweep is led through the centre and
  // back.
  if (!continuing && (sweep > -360 && sweep < 360)) {
    HidePen();
    DocLine(area, cx, cy);
    DocLine(area, x0, y0);
    ShowPen();
  }
}
