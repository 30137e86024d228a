/*
 * Records lines as the points of a polygon handle and later measures, moves or frees it. The
 * current port's polySave is the only state: OpenPoly sets it, AddPolygonLine grows the handle it
 * names, and ClosePoly or KillPoly clears it. Readers go through PointCount, which checks the
 * handle before a point is touched.
 */
#include "platform/draw/Polygons.h"

#include <algorithm>

#include "platform/Memory.h"
#include "platform/draw/PortState.h"
#include "platform/draw/QuickDraw.h"

namespace {

// The size word (2) and the bounding box (8); the record's one declared point is not part of it.
constexpr Size kPolygonHeaderBytes = 10;

// The polygon open in the current port (its polySave), if any.
PolyHandle OpenPolygon() {
  GrafPtr port = platform::draw::CurrentPort();
  return port ? port->polySave : nullptr;
}

// 0 unless the size word equals the handle's size and whole 4-byte points follow the header: 26
// bytes give (26 - 10) / 4 = 4.
size_t PointCount(PolyHandle poly) {
  if (!poly || !*poly) return 0;
  const Size size = GetHandleSize(reinterpret_cast<Handle>(poly));
  const SInt16 said = (*poly)->polySize;
  if (size < kPolygonHeaderBytes || said != size || (size - kPolygonHeaderBytes) % 4 != 0) return 0;
  return size_t(size - kPolygonHeaderBytes) / 4;
}

// On failure MemError is set and the polygon keeps its old size word and points, because both are
// written only after the handle has grown.
void AppendPoint(PolyHandle poly, Point pt) {
  const Size size = GetHandleSize(reinterpret_cast<Handle>(poly));
  // The size word cannot count past 32,767 bytes.
  if (size + 4 > 32767) {
    platform::SetMemError(memFullErr);
    return;
  }
  SetHandleSize(reinterpret_cast<Handle>(poly), size + 4);
  if (MemError() != noErr) return;
  (*poly)->polySize = SInt16(size + 4);
  (*poly)->polyPoints[(size - kPolygonHeaderBytes) / 4] = pt;
}

}  // namespace

PolyHandle OpenPoly() {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port || port->polySave) return nullptr;
  auto poly = reinterpret_cast<PolyHandle>(NewHandleClear(kPolygonHeaderBytes));
  if (!poly) return nullptr;
  (*poly)->polySize = SInt16(kPolygonHeaderBytes);
  port->polySave = poly;
  return poly;
}

void ClosePoly() {
  PolyHandle poly = OpenPolygon();
  if (!poly) return;
  platform::draw::CurrentPort()->polySave = nullptr;
  const std::vector<Point> points = platform::draw::PolygonPoints(poly);
  Rect box{0, 0, 0, 0};
  if (!points.empty()) {
    // Starts from the first point, not from zeros, which would pull the origin into the box.
    box = Rect{points[0].v, points[0].h, points[0].v, points[0].h};
    for (const Point& p : points) {
      box.top = std::min(box.top, p.v);
      box.left = std::min(box.left, p.h);
      box.bottom = std::max(box.bottom, p.v);
      box.right = std::max(box.right, p.h);
    }
  }
  (*poly)->polyBBox = box;
}

void KillPoly(PolyHandle poly) {
  if (!poly) return;
  // Killed while open in the current port: that ends it.
  if (OpenPolygon() == poly) platform::draw::CurrentPort()->polySave = nullptr;
  DisposeHandle(reinterpret_cast<Handle>(poly));
}

void OffsetPoly(PolyHandle poly, SInt16 dh, SInt16 dv) {
  const size_t count = PointCount(poly);
  if (!poly || !*poly) return;
  auto move = [dh, dv](Point* p) {
    // Added in 64 bits and then pinned, so 5 + 32767 gives 32767 rather than wrapping negative.
    p->h = platform::PinCoordinate(SInt64(p->h) + dh);
    p->v = platform::PinCoordinate(SInt64(p->v) + dv);
  };
  for (size_t i = 0; i < count; ++i) move(&(*poly)->polyPoints[i]);
  Point corner{(*poly)->polyBBox.top, (*poly)->polyBBox.left};
  move(&corner);
  Point far{(*poly)->polyBBox.bottom, (*poly)->polyBBox.right};
  move(&far);
  (*poly)->polyBBox = Rect{corner.v, corner.h, far.v, far.h};
}

namespace platform::draw {

std::vector<Point> PolygonPoints(PolyHandle poly) {
  const size_t count = PointCount(poly);
  std::vector<Point> points;
  if (count) points.assign((*poly)->polyPoints, (*poly)->polyPoints + count);
  return points;
}

bool PolygonBeingDefined() { return OpenPolygon() != nullptr; }

void AddPolygonLine(Point from, Point to) {
  PolyHandle poly = OpenPolygon();
  if (!poly) return;
  // Clears any earlier error, since the check below must reflect only the append of the start
  // point.
  SetMemError(noErr);
  if (PointCount(poly) == 0) AppendPoint(poly, from);
  if (MemError() == noErr) AppendPoint(poly, to);
}

}  // namespace platform::draw
