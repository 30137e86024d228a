// Geometry of drawing objects (ChartObjectGeometry.h).
//
// Trigonometry is 16.16 and 2.30 fixed point through the platform's
// FracSin, FracCos and FracMul, so outlines come out the same on every
// host; only the arrow heads' direction uses double precision. Sums of two
// coordinates are taken in 64 bits: documents may hold values near the
// 32-bit edge, and a centre computed in 32 bits would wrap.
#include "chart/editor/ChartObjectGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTransforms.h"
#include "chart/editor/ChartOffscreenImage.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"

namespace {

// Saturates at the 32-bit limits, so a sum such as 2147483640 + 20 stays at 2147483647 instead of
// turning negative and landing on the other side of the document.
SInt32 Pin32(SInt64 v) { return SInt32(std::clamp<SInt64>(v, INT32_MIN, INT32_MAX)); }
// The arithmetic shift rounds towards minus infinity: Mid(10, 3) is 6 and Mid(-3, 0) is -2. Code
// that derives a radius or a second edge from this centre has to allow for the lost half unit.
SInt32 Mid(SInt32 a, SInt32 b) { return SInt32((SInt64(a) + b) >> 1); }

// origin + FixMul(v - origin, scale), in 64 bits.
SInt32 ScaleAbout(SInt32 v, SInt32 origin, Fixed scale) {
  // The difference needs up to 33 bits and the scale 32, so the product still fits in 64; pinning
  // comes last. With v 300, origin 100 and scale 1.5 the distance 200 becomes 300 and the result
  // is 400.
  return Pin32(SInt64(origin) + ((SInt64(v) - origin) * scale >> 16));
}

// Document y grows upwards, so a well-formed rectangle has top >= bottom and left <= right.
// Scaling by a negative factor exchanges opposite edges; this puts them back in order.
void OrderRect(ChartDocRect* r) {
  if (r->top < r->bottom) std::swap(r->top, r->bottom);
  if (r->right < r->left) std::swap(r->left, r->right);
}

// The flag, not the rectangle, says whether anything has been collected yet. Callers may therefore
// pass an uninitialised rectangle, and a single point, which has no area, still counts. Since y
// grows upwards, the union takes the larger top and the smaller bottom.
void UnionDocRect(ChartDocRect* into, bool* any, const ChartDocRect& r) {
  if (!*any) {
    *into = r;
    *any = true;
    return;
  }
  into->top = std::max(into->top, r.top);
  into->bottom = std::min(into->bottom, r.bottom);
  into->left = std::min(into->left, r.left);
  into->right = std::max(into->right, r.right);
}

// Pixel rectangles grow downwards, the reverse of document ones. Here an empty rectangle stands
// for "nothing yet": an empty r is skipped, and an empty target is replaced rather than merged, so
// a starting {0, 0, 0, 0} does not drag the result to the origin.
void UnionPixelRect(Rect* into, const Rect& r) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (into->left >= into->right || into->top >= into->bottom) {
    *into = r;
    return;
  }
  into->top = std::min(into->top, r.top);
  into->left = std::min(into->left, r.left);
  into->bottom = std::max(into->bottom, r.bottom);
  into->right = std::max(into->right, r.right);
}

// Works in 32 bits and clamps to the 16-bit pixel range, so a top of -32766 grown by 5 stops at
// -32768. An empty rectangle is grown too: {0, 0, 0, 0} by 5 becomes a box from -5 to 5.
void GrowPixelRect(Rect* r, SInt32 by) {
  r->top = SInt16(std::clamp<SInt32>(r->top - by, -32768, 32767));
  r->left = SInt16(std::clamp<SInt32>(r->left - by, -32768, 32767));
  r->bottom = SInt16(std::clamp<SInt32>(r->bottom + by, -32768, 32767));
  r->right = SInt16(std::clamp<SInt32>(r->right + by, -32768, 32767));
}

// The data slot means different things by kind (a polygon keeps its points there), so the kind is
// tested before the cast. Callers must take null both for an object of another kind and for a
// chart object that holds no record.
ChartRecordHandle ChartOf(Handle object) {
  return ObjectKind(object) == kChartGraphObject
             ? reinterpret_cast<ChartRecordHandle>(ObjectData(object))
             : nullptr;
}

// The kind's own geometry moved with its bounds.
void OffsetKindGeometry(Handle object, SInt32 dx, SInt32 dy) {
  // Polygons, arcs and lines keep geometry apart from their stored bounds. Whoever shifts the
  // bounds must shift this by the same amount, or the next RefitDerivedBounds would move the
  // bounds back. Group members are not handled here; the callers move those themselves.
  switch (ObjectKind(object)) {
    case kChartPolygonObject: ChartOffsetPoints(dx, dy, ObjectData(object)); break;
    case kChartArcObject:
      ObjSet32(object, chartobj::kArcCenterY, ObjGet32(object, chartobj::kArcCenterY) + dy);
      ObjSet32(object, chartobj::kArcCenterX, ObjGet32(object, chartobj::kArcCenterX) + dx);
      break;
    case kChartLineObject:
      for (Size at : {chartobj::kLineStart, chartobj::kLineEnd}) {
        ChartDocPoint p = ObjGetDocPoint(object, at);
        p.x = Pin32(SInt64(p.x) + dx);
        p.y = Pin32(SInt64(p.y) + dy);
        ObjSetDocPoint(object, at, p);
      }
      break;
    default: break;
  }
}

// A nested group contributes the union of its members, not its own stored bounds. When no member
// yields a box, rect and any are left as they were.
void MembersDocBox(ChartArea* area, ChartDocRect* rect, bool* any, Handle members) {
  const SInt16 n = ObjectArrayCount(members);
  for (SInt16 i = 0; i < n; ++i) {
    Handle m = ObjectArrayAt(members, i);
    if (m == nullptr) continue;
    ChartDocRect box;
    bool got = false;
    if (ObjectKind(m) == kChartGroupObject) {
      MembersDocBox(area, &box, &got, ObjectMembers(m));
    } else {
      // ObjectDocBox may leave its rectangle untouched, for a rotated chart or a polygon without
      // points. An inside-out rectangle that no real box can equal is passed in, and finding it
      // unchanged afterwards means the member has no box and must not be merged.
      ChartDocRect before = {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
      box = before;
      ObjectDocBox(area, &box, m);
      got = !ChartEqualDocRects(box, before);
    }
    if (got) UnionDocRect(rect, any, box);
  }
}

void ReleaseCacheOf(ChartArea* area, Handle object) {
  const UInt8 kind = ObjectKind(object);
  if (kind == kChartTextObject || kind == kChartPictureObject || kind == kChartRotatedImageObject)
    ReleaseObjectImageCache(area, object);
}

}  // namespace

// ---------------------------------------------------------------------------
// Arcs.

OSErr NewArcObject(ChartArea* area, const ChartDocRect& rect, SInt16 start, SInt16 extent,
                   Handle* object) {
  // The rectangle describes the whole oval, from which centre and radii are derived; start and
  // extent, in degrees, then choose the part that is drawn. On failure nothing beyond the error is
  // produced here.
  if (const OSErr err = NewChartObject(area, kChartArcObject, object); err != noErr) return err;
  Handle h = *object;
  ChartPen pen;
  pen.width = 256;
  ObjSetPen(h, chartobj::kPen, pen);
  const SInt32 cy = Mid(rect.top, rect.bottom);
  const SInt32 cx = Mid(rect.left, rect.right);
  ObjSet32(h, chartobj::kArcCenterY, cy);
  ObjSet32(h, chartobj::kArcCenterX, cx);
  // Radii are measured from the rounded-down centre to the top and right edges, the longer halves.
  // With top 10 and bottom 3 the centre is 6 and the vertical radius 4.
  ObjSet32(h, chartobj::kArcRadiusV, Pin32(std::llabs(SInt64(rect.top) - cy)));
  ObjSet32(h, chartobj::kArcRadiusH, Pin32(std::llabs(SInt64(rect.right) - cx)));
  ObjSet16(h, chartobj::kArcStart, start);
  ObjSet16(h, chartobj::kArcExtent, extent);
  // Has to come after all the arc fields are set, because the bounds are measured from the outline
  // those fields give. For a partial arc they are smaller than the rectangle passed in.
  UpdateArcBounds(area, h);
  return noErr;
}

// Appends the outline to whatever the list already holds, walking backwards from the end angle to
// the start angle. Angles run anticlockwise from the positive x axis, as y grows upwards. With an
// area, each point goes through its current transform; with null the points stay in plain document
// coordinates.
OSErr AppendArcPoints(ChartArea* area, SInt32 cx, SInt32 cy, SInt32 rx, SInt32 ry, SInt16 start,
                      SInt16 extent, bool closeWedge, Handle pointList) {
  // A partial arc gets two more points, the centre and the first point again, which closes it as a
  // wedge. A full turn must not have them, or a line would run from the rim to the centre and
  // back.
  const bool wedge = closeWedge && std::abs(extent) < 360;
  const SInt16 had = ChartPointCount(pointList);
  const SInt32 want = SInt32(had) + kChartArcOutlinePoints + (wedge ? 2 : 0);
  // Point counts and indices are 16-bit, so the total is worked out in 32 bits and refused before
  // the list is touched.
  if (want > 32767) return paramErr;
  if (const OSErr err = ChartResizePointList(SInt16(want), pointList); err != noErr) return err;
  // A 16.16 value holds whole degrees from -32768 to 32767 only, so start plus extent must stay in
  // that range before the shift.
  Fixed angle = ChartDegreesToRadians(Fixed(SInt32(start) + extent) << 16);
  // One step is a 48th of the extent. With start 0 and extent 90 the points lie at 90, 88.125,
  // 86.25 degrees and so on down; a negative extent makes the step negative and the walk goes the
  // other way.
  const Fixed step = FixDiv(ChartDegreesToRadians(Fixed(extent) << 16), 48 << 16);
  ChartDocPoint first;
  for (SInt16 k = 0; k < kChartArcOutlinePoints; ++k) {
    if (k > 0) angle -= step;
    ChartDocPoint p{Pin32(SInt64(cy) + FracMul(ry, FracSin(angle))),
                    Pin32(SInt64(cx) + FracMul(rx, FracCos(angle)))};
    if (area != nullptr) ChartApplyTransform(area, p, &p);
    // Kept as it was stored, already transformed, so that the closing point matches the first one
    // exactly and is not transformed twice.
    if (k == 0) first = p;
    ChartSetPoint(pointList, SInt16(had + k), p);
  }
  if (wedge) {
    ChartDocPoint c{cy, cx};
    if (area != nullptr) ChartApplyTransform(area, c, &c);
    ChartSetPoint(pointList, SInt16(had + kChartArcOutlinePoints), c);
    ChartSetPoint(pointList, SInt16(had + kChartArcOutlinePoints + 1), first);
  }
  return noErr;
}

// Measures the arc unrotated, as stored bounds are kept, by putting an identity transform on the
// area for the duration. The wedge's centre counts: a quarter arc from 0 to 90 degrees with radius
// 100 about the origin gives a box from 0 to 100 both ways. If the list can't be made or filled
// the answer is false and rect is unchanged.
bool ArcOutlineBounds(ChartArea* area, ChartDocRect* rect, Handle object) {
  ChartTransform saved;
  ChartTransform identity;
  if (area != nullptr) {
    ChartGetAreaTransform(area, &saved);
    ChartSetIdentityTransform(&identity);
    ChartSetAreaTransform(area, identity);
  }
  Handle list = nullptr;
  bool made = false;
  if (ChartNewPointList(0, &list) == noErr) {
    if (AppendArcPoints(
            area, ObjGet32(object, chartobj::kArcCenterX), ObjGet32(object, chartobj::kArcCenterY),
            ObjGet32(object, chartobj::kArcRadiusH), ObjGet32(object, chartobj::kArcRadiusV),
            ObjGet16(object, chartobj::kArcStart), ObjGet16(object, chartobj::kArcExtent), true,
            list) == noErr) {
      ChartPointsBounds(rect, list);
      made = true;
    }
    ChartDisposeHandle(&list);
  }
  // Reached on failure as well as success, so the caller's transform always comes back.
  if (area != nullptr) ChartSetAreaTransform(area, saved);
  return made;
}

void UpdateArcBounds(ChartArea* area, Handle object) {
  ChartDocRect r;
  // If the outline can't be built, the object keeps its previous bounds rather than receiving an
  // unset rectangle.
  if (ArcOutlineBounds(area, &r, object)) ::SetObjectBounds(object, r);
}

bool IsFullOval(ChartArea*, Handle object) {
  // Accepts exactly one turn in either direction. An extent of 720 does not count here, although
  // HitArcHandle treats anything from 360 degrees up as having no ends.
  const SInt16 extent = ObjGet16(object, chartobj::kArcExtent);
  return extent == 360 || extent == -360;
}

void ScaleArc(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
              Handle object) {
  // The centre is a position and scales about the origin; the radii are lengths and are simply
  // multiplied. A negative factor gives a negative radius, which the two steps below turn into a
  // mirrored start angle, with the extent left alone.
  const SInt32 cx = ScaleAbout(ObjGet32(object, chartobj::kArcCenterX), originX, scaleX);
  const SInt32 cy = ScaleAbout(ObjGet32(object, chartobj::kArcCenterY), originY, scaleY);
  SInt32 ry = FixMul(ObjGet32(object, chartobj::kArcRadiusV), scaleY);
  SInt32 rx = FixMul(ObjGet32(object, chartobj::kArcRadiusH), scaleX);
  SInt32 start = ObjGet16(object, chartobj::kArcStart);
  const SInt32 extent = ObjGet16(object, chartobj::kArcExtent);
  if (rx < 0) {
    // Mirroring left to right sends angle t to 180 - t, so the old end becomes the new start.
    // Start 30 with extent 60 gives (540 - 90) % 360 = 90, and the arc runs from 90 to 150. The
    // extra 360 in 540 keeps ordinary angles positive before the remainder.
    start = (540 - start - extent) % 360;
    rx = -rx;
  }
  if (ry < 0) {
    // Mirroring top to bottom sends t to -t, and again the old end becomes the start: 30 plus 60
    // is 90, so the new start is 270. It works on the start left by the horizontal mirror, so
    // flips on both axes combine.
    const SInt32 u = (start + extent) % 360;
    start = u > 0 ? 360 - u : -u;
    ry = -ry;
  }
  ObjSet32(object, chartobj::kArcCenterX, cx);
  ObjSet32(object, chartobj::kArcCenterY, cy);
  ObjSet32(object, chartobj::kArcRadiusV, ry);
  ObjSet32(object, chartobj::kArcRadiusH, rx);
  ObjSet16(object, chartobj::kArcStart, SInt16(start));
  // Bounds must be measured again from the new fields; a mirrored or partial arc does not fill the
  // simply scaled old box.
  UpdateArcBounds(area, object);
}

// Answers 1 for the handle at the start angle and 2 for the one at the end angle. On a miss which
// is 0 and handlePoint is not written. A full turn has no ends to grab and is turned away before
// the area's transform is touched.
bool HitArcHandle(ChartArea* area, SInt16 tolerance, Point mousePoint, SInt16* which,
                  Point* handlePoint, Handle object) {
  *which = 0;
  const SInt16 extent = ObjGet16(object, chartobj::kArcExtent);
  if (std::abs(extent) >= 360) return false;
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  // The handles are sought where the rotated arc appears on screen, so the object's rotation joins
  // the area's transform until the search is over.
  ApplyObjectRotation(area, object);
  const SInt32 cx = ObjGet32(object, chartobj::kArcCenterX);
  const SInt32 cy = ObjGet32(object, chartobj::kArcCenterY);
  const SInt32 rx = ObjGet32(object, chartobj::kArcRadiusH);
  const SInt32 ry = ObjGet32(object, chartobj::kArcRadiusV);
  const SInt16 start = ObjGet16(object, chartobj::kArcStart);
  auto pixelAt = [&](SInt32 degrees) {
    const Fixed a = ChartDegreesToRadians(Fixed(degrees) << 16);
    ChartDocPoint p{Pin32(SInt64(cy) + FracMul(ry, FracSin(a))),
                    Pin32(SInt64(cx) + FracMul(rx, FracCos(a)))};
    ChartApplyTransform(area, p, &p);
    Point pixel;
    ChartDocPointToPixel(area, p, &pixel);
    return pixel;
  };
  // The end angle is tested first, so it wins when both handles lie within tolerance of the mouse.
  // The tolerance is a square about each handle, not a circle.
  const Point points[2] = {pixelAt(SInt32(start) + extent), pixelAt(start)};
  for (int i = 0; i < 2; ++i) {
    if (std::abs(mousePoint.h - points[i].h) <= tolerance &&
        std::abs(mousePoint.v - points[i].v) <= tolerance) {
      *which = SInt16(2 - i);
      *handlePoint = points[i];
      // Leaves the loop instead of returning, so that the transform is still restored below.
      break;
    }
  }
  ChartSetAreaTransform(area, saved);
  return *which > 0;
}

// ---------------------------------------------------------------------------
// Lines.

OSErr NewLineObject(ChartArea* area, const ChartDocPoint& p1, const ChartDocPoint& p2,
                    Handle* object) {
  if (const OSErr err = NewChartObject(area, kChartLineObject, object); err != noErr) return err;
  Handle h = *object;
  ChartPen pen;
  pen.width = 256;
  ObjSetPen(h, chartobj::kPen, pen);
  // Style 1 is the value for which ObjectInvalBox reserves the wider arrow margin, so a new line
  // has that margin even while its ends byte is 0.
  ObjSet8(h, chartobj::kArrowStyle, 1);
  ObjSet8(h, chartobj::kArrowEnds, 0);
  ObjSetDocPoint(h, chartobj::kLineStart, p1);
  ObjSetDocPoint(h, chartobj::kLineEnd, p2);
  // The end points are stored in the order given, and the bounds are taken from them afterwards.
  UpdateLineBounds(area, h);
  return noErr;
}

// The ends may run in any direction; the bounds are ordered regardless. A horizontal line gets a
// box of zero height and a vertical one of zero width, which is why FitObjectToRect has to cope
// with an extent of 0.
void UpdateLineBounds(ChartArea*, Handle object) {
  const ChartDocPoint a = ObjGetDocPoint(object, chartobj::kLineStart);
  const ChartDocPoint b = ObjGetDocPoint(object, chartobj::kLineEnd);
  ::SetObjectBounds(
      object, {std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x)});
}

// Passes both ends through the rotation instead of the corners of the box, which gives a tighter
// result: a diagonal line turned until it is level has a flat box.
void LineRotatedBounds(ChartArea* area, ChartDocRect* rect, Handle object) {
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  ApplyObjectRotation(area, object);
  ChartDocPoint a, b;
  ChartApplyTransform(area, ObjGetDocPoint(object, chartobj::kLineStart), &a);
  ChartApplyTransform(area, ObjGetDocPoint(object, chartobj::kLineEnd), &b);
  *rect = {std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x)};
  ChartSetAreaTransform(area, saved);
}

void ScaleLine(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
               Handle object) {
  // Each end is scaled on its own and keeps its role. A negative factor swaps the ends' places but
  // not start and end themselves, so the arrow settings stay with the right ends.
  for (Size at : {chartobj::kLineStart, chartobj::kLineEnd}) {
    ChartDocPoint p = ObjGetDocPoint(object, at);
    p.x = ScaleAbout(p.x, originX, scaleX);
    p.y = ScaleAbout(p.y, originY, scaleY);
    ObjSetDocPoint(object, at, p);
  }
  UpdateLineBounds(area, object);
}

// Takes the style from values[0] and the ends from values[1], each only when its bit is set in
// which. The result holds just the bits that were applied; with none, neither the object's changed
// flag nor the area's redraw flags are touched. The area may be null.
UInt32 SetLineArrows(ChartArea* area, UInt32 which, const UInt8 values[2], Handle object) {
  UInt32 applied = 0;
  if (which & kChartChangeArrowStyle) {
    ObjSet8(object, chartobj::kArrowStyle, values[0]);
    applied |= kChartChangeArrowStyle;
  }
  if (which & kChartChangeArrowEnds) {
    ObjSet8(object, chartobj::kArrowEnds, values[1]);
    applied |= kChartChangeArrowEnds;
  }
  if (applied != 0) {
    ObjSet8(object, chartobj::kFlags, UInt8(ObjectFlags(object) | kChartObjChanged));
    if (area != nullptr) area->redrawFlags |= applied;
  }
  return applied;
}

void ArrowHeadPoints(ChartArea*, SInt16 width, const ChartDocPoint& from, const ChartDocPoint& tip,
                     ChartDocPoint* barb1, ChartDocPoint* barb2, ChartDocPoint* base) {
  // The slanted side of the head grows with the pen from a fixed minimum: a width of 256 gives
  // 10752 units.
  const SInt32 side = 2 * SInt32(width) + 10240;
  // As 2.30 fractions the two factors are about 0.9239 and 0.3827, the cosine and sine of 22.5
  // degrees. A side of 10752 thus reaches about 9934 back along the line and 4115 to either side,
  // giving a head 45 degrees wide at the tip.
  const SInt32 along = FracMul(side, 992008093);
  const SInt32 across = FracMul(side, 410903206);
  // The direction runs from the tip back towards the other end, so the base lies on the line
  // behind the tip. Doubles hold the difference of any two 32-bit coordinates exactly.
  const double dx = double(from.x) - tip.x;
  const double dy = double(from.y) - tip.y;
  double angle = 0;  // two equal points: along +x
  if (dx != 0 || dy != 0) {
    // The arctangent covers only the right half-plane, so a vertical line is handled apart to
    // avoid dividing by zero, and half a turn is added when from lies to the left. With dx -10 and
    // dy 0 the angle becomes pi and the base falls left of the tip.
    angle = dx == 0 ? (dy > 0 ? M_PI / 2 : -M_PI / 2) : std::atan(dy / dx);
    if (dx < 0) angle += M_PI;
  }
  const Fract s = Fract(std::lround(std::sin(angle) * kFract1));
  const Fract c = Fract(std::lround(std::cos(angle) * kFract1));
  base->x = Pin32(SInt64(tip.x) + FracMul(along, c));
  base->y = Pin32(SInt64(tip.y) + FracMul(along, s));
  // (-s, c) is the line's direction turned by a quarter, so the barbs lie at equal distances on
  // opposite sides of the base.
  barb1->x = Pin32(SInt64(base->x) - FracMul(across, s));
  barb1->y = Pin32(SInt64(base->y) + FracMul(across, c));
  barb2->x = Pin32(SInt64(base->x) + FracMul(across, s));
  barb2->y = Pin32(SInt64(base->y) - FracMul(across, c));
}

// ---------------------------------------------------------------------------
// Charts.

OSErr NewChartGraphObject(ChartArea* area, const ChartDocRect& rect, Handle chart, Handle* object) {
  // Takes over the chart whatever happens: on success the object holds it, on failure it is
  // disposed here. The caller must not dispose it after either outcome.
  if (const OSErr err = NewChartObject(area, kChartGraphObject, object); err != noErr) {
    auto record = reinterpret_cast<ChartRecordHandle>(chart);
    DisposeChartRecord(area, &record);
    return err;
  }
  ::SetObjectBounds(*object, rect);
  SetObjectData(*object, chart);
  return noErr;
}

OSErr DuplicateChartGraph(ChartArea* area, Handle object) {
  ChartRecordHandle copy = nullptr;
  // Expects an object whose bytes were already copied from another. Two objects sharing one record
  // would have it disposed twice by DisposeChartGraph, so the slot is overwritten even when the
  // copy fails.
  const OSErr err = CopyChartRecord(area, ChartOf(object), &copy);
  // The byte copy still points at the source's record: never leave it so.
  SetObjectData(object, reinterpret_cast<Handle>(copy));
  return err;
}

void DisposeChartGraph(ChartArea* area, Handle object) {
  // HLock keeps the object's block in place while the record is taken apart. The slot is cleared
  // afterwards so that no handle to the disposed record remains.
  HLock(object);
  ChartRecordHandle chart = ChartOf(object);
  DisposeChartRecord(area, &chart);
  SetObjectData(object, nullptr);
}

// Makes the object's size follow the size the chart was actually laid out at, counting 1024
// document units to a pixel. The top left corner stays put: a layout 200 pixels wide puts the
// right edge at left + 204800, and the height is subtracted because y grows upwards.
void SyncChartObjectSize(ChartArea*, Handle object) {
  ChartRecordHandle chart = ChartOf(object);
  if (chart == nullptr) return;
  const Rect laid = ChartGetRect(chart, chartrec::kTotalRect);
  ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  b.right = Pin32(SInt64(b.left) + SInt64(laid.right - laid.left) * 1024);
  b.bottom = Pin32(SInt64(b.top) - SInt64(laid.bottom - laid.top) * 1024);
  ::SetObjectBounds(object, b);
}

void RefreshChartObject(ChartArea* area, Handle object) {
  ChartRecordHandle chart = ChartOf(object);
  if (chart == nullptr) return;
  (void)SendChartMessage(area, kChartMsgLayout, 0, nullptr, chart);
  ObjSet8(object, chartobj::kFlags, UInt8(ObjectFlags(object) | kChartObjChanged));
  // Must follow the layout message, since it reads the total rectangle from the record.
  SyncChartObjectSize(area, object);
}

namespace {
void GiveChartBounds(ChartArea* area, const ChartDocRect& r, bool keepSize,
                     ChartRecordHandle chart) {
  Rect pixels;
  ChartDocRectToPixel(area, r, &pixels);
  (void)SetChartBounds(area, pixels, chart);
  // Without keepSize the chart goes to fit mode 1 and receives an empty rectangle. The mode is
  // written first so that the second call sees it; it also makes the chart one that RefitCharts
  // picks up for mode 1.
  if (!keepSize) {
    ChartSetByte(chart, chartrec::kFitMode, 1);
    (void)SetChartBounds(area, Rect{0, 0, 0, 0}, chart);
  }
}
}  // namespace

// The rectangle is a request. The chart is given it in pixels, then SyncChartObjectSize replaces
// the right and bottom edges from the resulting layout, so the stored bounds may differ from rect
// while the top left corner matches it.
SInt16 SetChartObjectBounds(ChartArea* area, bool keepSize, const ChartDocRect& rect,
                            Handle object) {
  ::SetObjectBounds(object, rect);
  if (ChartRecordHandle chart = ChartOf(object)) {
    GiveChartBounds(area, rect, keepSize, chart);
    SyncChartObjectSize(area, object);
  }
  return 1;
}

void ScaleChartObject(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
                      Handle object) {
  // ScaleDocRect leaves the box in order even for negative factors, so a mirrored chart changes
  // place but is given a normal rectangle.
  ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  ScaleDocRect(area, originX, originY, scaleX, scaleY, &b);
  ::SetObjectBounds(object, b);
  if (ChartRecordHandle chart = ChartOf(object)) {
    GiveChartBounds(area, b, false, chart);
    SyncChartObjectSize(area, object);
  }
}

// Gives the same rectangle to each chart whose fit mode equals mode, at any depth of grouping, and
// answers whether there was one. Each chart's final size again comes from its own layout.
bool RefitCharts(ChartArea* area, UInt8 mode, const ChartDocRect& rect, Handle array) {
  bool any = false;
  for (SInt32 i = ObjectArrayCount(array) - 1; i >= 0; --i) {
    Handle entry = ObjectArrayAt(array, i);
    if (entry == nullptr) continue;
    if (ObjectKind(entry) == kChartGroupObject) {
      // A group is measured again only after its members have changed, and only if one did; the
      // recursion refits inner groups before outer ones.
      if (RefitCharts(area, mode, rect, ObjectMembers(entry))) {
        RefitDerivedBounds(area, entry);
        ObjSet8(entry, chartobj::kFlags, UInt8(ObjectFlags(entry) | kChartObjChanged));
        any = true;
      }
      continue;
    }
    ChartRecordHandle chart = ChartOf(entry);
    if (chart == nullptr || ChartGetByte(chart, chartrec::kFitMode) != mode) continue;
    ::SetObjectBounds(entry, rect);
    Rect pixels;
    ChartDocRectToPixel(area, rect, &pixels);
    (void)SetChartBounds(area, pixels, chart);
    SyncChartObjectSize(area, entry);
    ObjSet8(entry, chartobj::kFlags, UInt8(ObjectFlags(entry) | kChartObjChanged));
    any = true;
  }
  return any;
}

namespace {
ChartFill FillOf(const ChartPaint& paint) {
  ChartFill fill;
  fill.kind = paint.kind;
  fill.spare = paint.spare;
  fill.color = paint.color;
  fill.value = paint.Shade();
  std::copy(std::begin(paint.pattern), std::end(paint.pattern), fill.pattern);
  return fill;
}
}  // namespace

UInt32 ChartFillToEngine(ChartArea* area, UInt32 changeBits, const ChartPaint& paint,
                         Handle chart) {
  auto record = reinterpret_cast<ChartRecordHandle>(chart);
  if (record == nullptr) return 0;
  // The engine's mask uses 1 for pattern, 2 for shade, 4 for colour. Pattern takes the place of
  // shade when both are asked for, so a request for all three is sent as 5.
  SInt16 mask = 0;
  if (changeBits & kChartChangeFillPattern)
    mask = 1;
  else if (changeBits & kChartChangeFillShade)
    mask = 2;
  if (changeBits & kChartChangeFillColor) mask |= 4;
  const SInt32 answer = SetSelectionFill(area, mask, FillOf(paint), record);
  UInt32 bits = 0;
  // The reply uses the mask's bits and says what the engine took. It is translated back so that
  // the caller learns which changes were applied, again with pattern ahead of shade.
  if (answer & 1) {
    bits |= kChartChangeFillPattern;
    if (answer & 4) bits |= kChartChangeFillColor;
  } else {
    if (answer & 2) bits |= kChartChangeFillShade;
    if (answer & 4) bits |= kChartChangeFillColor;
  }
  return bits;
}

UInt32 ChartPenToEngine(ChartArea* area, UInt32 changeBits, const ChartPen& pen, Handle chart) {
  auto record = reinterpret_cast<ChartRecordHandle>(chart);
  if (record == nullptr) return 0;
  // Same scheme as for fills, with 8 added for the line width: a change of shade and width is sent
  // as 10.
  SInt16 mask = 0;
  if (changeBits & kChartChangePenPattern)
    mask = 1;
  else if (changeBits & kChartChangePenShade)
    mask = 2;
  if (changeBits & kChartChangePenColor) mask |= 4;
  if (changeBits & kChartChangeLineWidth) mask |= 8;
  ChartLine line;
  line.fill = FillOf(pen.paint);
  line.width = pen.width;
  const SInt32 answer = SetSelectionLine(area, mask, line, record);
  UInt32 bits = 0;
  if (answer & 1)
    bits |= kChartChangePenPattern;
  else if (answer & 2)
    bits |= kChartChangePenShade;
  if (answer & 4) bits |= kChartChangePenColor;
  if (answer & 8) bits |= kChartChangeLineWidth;
  return bits;
}

// ---------------------------------------------------------------------------
// Boxes.

void ApplyObjectRotation(ChartArea* area, Handle object) {
  const SInt16 angle = ObjectAngle(object);
  if (angle == 0 || area == nullptr) return;
  ChartDocPoint c;
  ObjectCenter(area, &c, object);
  ChartTranslateTransform(area, -c.x, -c.y);
  ChartRotateTransform(area, Fixed(angle) << 16);
  ChartTranslateTransform(area, c.x, c.y);
}

void RotatedRectBounds(ChartArea* area, const ChartDocRect& rect, ChartDocRect* out) {
  // Four corners are enough because the transform keeps straight edges straight. The rotation must
  // already be on the area; the first corner overwrites out, so it needs no starting value.
  const ChartDocPoint corners[4] = {{rect.top, rect.left},
                                    {rect.top, rect.right},
                                    {rect.bottom, rect.right},
                                    {rect.bottom, rect.left}};
  bool any = false;
  for (const ChartDocPoint& corner : corners) {
    ChartDocPoint p;
    ChartApplyTransform(area, corner, &p);
    UnionDocRect(out, &any, {p.y, p.x, p.y, p.x});
  }
}

void RotatedPolygonBounds(ChartArea* area, ChartDocRect* rect, Handle object) {
  Handle points = ObjectData(object);
  const SInt16 n = PolygonPointCount(points);
  // A polygon without points leaves rect as the caller set it, which MembersDocBox relies on to
  // skip it.
  if (n <= 0) return;
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  ApplyObjectRotation(area, object);
  bool any = false;
  for (SInt16 i = 0; i < n; ++i) {
    ChartDocPoint p;
    ChartApplyTransform(area, ChartGetPoint(points, i), &p);
    UnionDocRect(rect, &any, {p.y, p.x, p.y, p.x});
  }
  ChartSetAreaTransform(area, saved);
}

// Finds the box an object covers in the document once rotated, without the width of its pen. Rect
// is left alone when there is no answer, so callers first put in a fallback, usually the stored
// bounds.
void ObjectDocBox(ChartArea* area, ChartDocRect* rect, Handle object) {
  const UInt8 kind = ObjectKind(object);
  // The group's own angle is not applied: RotateObject passes a turn on to the members, whose
  // angles already include it.
  if (kind == kChartGroupObject) {
    ChartDocRect box;
    bool any = false;
    MembersDocBox(area, &box, &any, ObjectMembers(object));
    if (any) *rect = box;
    return;
  }
  const SInt16 angle = ObjectAngle(object);
  if (angle == 0) {
    *rect = ObjGetDocRect(object, chartobj::kBounds);
    return;
  }
  switch (kind) {
    case kChartTextObject:
    case kChartPictureObject:
    case kChartRotatedImageObject:
    case kChartRectObject: {
      ChartTransform saved;
      ChartGetAreaTransform(area, &saved);
      ApplyObjectRotation(area, object);
      RotatedRectBounds(area, ObjGetDocRect(object, chartobj::kBounds), rect);
      ChartSetAreaTransform(area, saved);
      break;
    }
    case kChartPolygonObject: RotatedPolygonBounds(area, rect, object); break;
    case kChartArcObject: {
      ChartTransform saved;
      ChartGetAreaTransform(area, &saved);
      ApplyObjectRotation(area, object);
      // The outline through the rotation (ArcOutlineBounds measures it
      // unrotated, as the stored bounds are).
      Handle list = nullptr;
      // Without a list there is no measurement and rect keeps the caller's value, but the
      // transform is still restored below.
      if (ChartNewPointList(0, &list) == noErr) {
        if (AppendArcPoints(
                area, ObjGet32(object, chartobj::kArcCenterX),
                ObjGet32(object, chartobj::kArcCenterY), ObjGet32(object, chartobj::kArcRadiusH),
                ObjGet32(object, chartobj::kArcRadiusV), ObjGet16(object, chartobj::kArcStart),
                ObjGet16(object, chartobj::kArcExtent), true, list) == noErr)
          ChartPointsBounds(rect, list);
        ChartDisposeHandle(&list);
      }
      ChartSetAreaTransform(area, saved);
      break;
    }
    case kChartLineObject: LineRotatedBounds(area, rect, object); break;
    default:  // a rotated chart: nothing
      break;
  }
}

void ObjectsDocBox(ChartArea* area, ChartDocRect* rect, Handle objects) {
  ChartDocRect box;
  bool any = false;
  MembersDocBox(area, &box, &any, objects);
  if (any) *rect = box;
}

bool ObjectIntersectsRect(ChartArea* area, const ChartDocRect& rect, Handle object) {
  // Starting from the stored bounds means an object that ObjectDocBox gives no box for is still
  // tested against the rectangle by its unrotated position.
  ChartDocRect box = ObjGetDocRect(object, chartobj::kBounds);
  ObjectDocBox(area, &box, object);
  return ChartDocRectsIntersect(area, box, rect);
}

// Turns the corners of the stored bounds for every kind, without looking at the actual outline.
// For rotated lines, arcs and polygons the box may be larger than the one ObjectDocBox gives.
void ObjectPixelBox(ChartArea* area, Rect* rect, Handle object) {
  const ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  if (ObjectAngle(object) == 0) {
    ChartDocRectToPixel(area, b, rect);
    return;
  }
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  ApplyObjectRotation(area, object);
  const ChartDocPoint corners[4] = {
      {b.top, b.left}, {b.top, b.right}, {b.bottom, b.right}, {b.bottom, b.left}};
  // Starts inside out at the 16-bit limits, so the first corner replaces all four values.
  SInt16 top = 32767, left = 32767, bottom = -32768, right = -32768;
  for (const ChartDocPoint& corner : corners) {
    ChartDocPoint p;
    ChartApplyTransform(area, corner, &p);
    SInt16 h, v;
    ChartDocToPixel(area, p.x, p.y, &h, &v);
    top = std::min(top, v);
    bottom = std::max(bottom, v);
    left = std::min(left, h);
    right = std::max(right, h);
  }
  *rect = {top, left, bottom, right};
  ChartSetAreaTransform(area, saved);
}

// Adds to the pixel box the room taken by the pen. A group joins its own box with those of its
// members, each with its own margin, since a member's stroke may reach beyond the group's bounds.
void ObjectInvalBox(ChartArea* area, Rect* rect, Handle object) {
  const UInt8 kind = ObjectKind(object);
  if (kind == kChartGroupObject) {
    ObjectPixelBox(area, rect, object);
    Handle members = ObjectMembers(object);
    const SInt16 n = ObjectArrayCount(members);
    for (SInt16 i = 0; i < n; ++i) {
      // Starts empty, so a null entry contributes nothing to the union.
      Rect m = {0, 0, 0, 0};
      if (Handle member = ObjectArrayAt(members, i)) ObjectInvalBox(area, &m, member);
      UnionPixelRect(rect, m);
    }
    return;
  }
  ObjectPixelBox(area, rect, object);
  SInt32 grow = 0;
  switch (kind) {
    case kChartTextObject:
      // Text is widened by the full width of its frame pen; the shapes below take half, the part
      // of a stroke that falls outside its outline.
      grow = ChartDocDistToPixels(area, ObjGetPen(object, chartobj::kFramePen).width);
      break;
    case kChartRectObject:
    case kChartPolygonObject:
    case kChartArcObject:
      grow = ChartDocDistToPixels(area, ObjGetPen(object, chartobj::kPen).width) / 2;
      break;
    case kChartLineObject: {
      const SInt16 width = ObjGetPen(object, chartobj::kPen).width;
      // With arrow style 1 the margin allows for the head whatever the ends byte says: a pen of
      // 256 gives 8704 document units, before conversion to pixels.
      grow = ObjGet8(object, chartobj::kArrowStyle) == 1
                 ? ChartDocDistToPixels(area, 2 * SInt32(width) + 8192)
                 : ChartDocDistToPixels(area, width) / 2;
      break;
    }
    default: break;
  }
  GrowPixelRect(rect, grow);
}

void ObjectUpdateBox(ChartArea* area, Rect* rect, Handle object) {
  ObjectInvalBox(area, rect, object);
  GrowPixelRect(rect, 5);
}

// The extra 5 pixels are added once, to the finished union. An empty list therefore still gives a
// small box around the pixel origin, not an empty one.
void ObjectsUpdateBox(ChartArea* area, Rect* rect, Handle objects) {
  *rect = {0, 0, 0, 0};
  const SInt16 n = ObjectArrayCount(objects);
  for (SInt16 i = 0; i < n; ++i) {
    Rect m = {0, 0, 0, 0};
    if (Handle member = ObjectArrayAt(objects, i)) ObjectInvalBox(area, &m, member);
    UnionPixelRect(rect, m);
  }
  GrowPixelRect(rect, 5);
}

void FitPolygonBounds(ChartArea*, Handle object) {
  Handle points = ObjectData(object);
  if (PolygonPointCount(points) <= 0) return;
  ChartDocRect r;
  ChartPointsBounds(&r, points);
  ::SetObjectBounds(object, r);
}

// Recomputes bounds for the kinds where they follow from other data. For text, pictures,
// rectangles and charts the stored bounds are the source, so nothing is done. A group reads its
// members' boxes, so these must be up to date first; a group with no measurable member keeps its
// old bounds.
void RefitDerivedBounds(ChartArea* area, Handle object) {
  switch (ObjectKind(object)) {
    case kChartPolygonObject: FitPolygonBounds(area, object); break;
    case kChartArcObject: UpdateArcBounds(area, object); break;
    case kChartLineObject: UpdateLineBounds(area, object); break;
    case kChartGroupObject: {
      ChartDocRect r;
      bool any = false;
      MembersDocBox(area, &r, &any, ObjectMembers(object));
      if (any) ::SetObjectBounds(object, r);
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Moving.

void OffsetObject(ChartArea* area, SInt32 dx, SInt32 dy, Handle object) {
  // Moves bounds, own geometry and members by the same amount, which keeps the three consistent
  // without measuring anything again. Each edge is pinned separately, so a box pushed against the
  // 32-bit limit becomes narrower instead of wrapping.
  if (dx == 0 && dy == 0) return;
  ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  b.top = Pin32(SInt64(b.top) + dy);
  b.bottom = Pin32(SInt64(b.bottom) + dy);
  b.left = Pin32(SInt64(b.left) + dx);
  b.right = Pin32(SInt64(b.right) + dx);
  ::SetObjectBounds(object, b);
  OffsetKindGeometry(object, dx, dy);
  if (Handle members = ObjectMembers(object)) OffsetObjects(area, dx, dy, members);
}

void OffsetObjects(ChartArea* area, SInt32 dx, SInt32 dy, Handle objects) {
  for (SInt32 i = ObjectArrayCount(objects) - 1; i >= 0; --i)
    if (Handle entry = ObjectArrayAt(objects, i)) OffsetObject(area, dx, dy, entry);
}

OSErr OffsetObjectsWithin(ChartArea* area, const ChartDocRect& limits, SInt32 dx, SInt32 dy,
                          Handle objects) {
  // All or nothing: every object is checked before any is moved. With a right limit of 1000, one
  // box ending at 950 and dx 60 would reach 1010, so the whole move is refused. Landing exactly on
  // a limit is allowed.
  const SInt16 n = ObjectArrayCount(objects);
  for (SInt16 i = 0; i < n; ++i) {
    Handle entry = ObjectArrayAt(objects, i);
    if (entry == nullptr) continue;
    ChartDocRect box = ObjGetDocRect(entry, chartobj::kBounds);
    ObjectDocBox(area, &box, entry);
    if (SInt64(box.left) + dx < limits.left || SInt64(box.right) + dx > limits.right ||
        SInt64(box.top) + dy > limits.top || SInt64(box.bottom) + dy < limits.bottom)
      return kChartOutsideDocument;
  }
  OffsetObjects(area, dx, dy, objects);
  return noErr;
}

// ---------------------------------------------------------------------------
// Resizing and scaling.

namespace {

SInt32 ClampSide(SInt64 v) {
  return SInt32(std::clamp<SInt64>(v, kChartMinObjectSide, kChartMaxObjectSide));
}

void ApplyWidth(ChartDocRect* r, SInt16 anchor, SInt32 w) {
  // Anchor 1 holds the left edge, 2 the centre, 3 the right edge; other values leave the rectangle
  // alone. When centring, right is derived from the new left so that the width is exact: 0 to 10
  // resized to 7 becomes 2 to 9.
  switch (anchor) {
    case 1: r->right = Pin32(SInt64(r->left) + w); break;
    case 2:
      r->left = Pin32(SInt64(Mid(r->left, r->right)) - (w >> 1));
      r->right = Pin32(SInt64(r->left) + w);
      break;
    case 3: r->left = Pin32(SInt64(r->right) - w); break;
    default: break;
  }
}

void ApplyHeight(ChartDocRect* r, SInt16 anchor, SInt32 h) {
  // The vertical counterpart: 1 holds the top, 2 the centre, 3 the bottom. Heights are subtracted
  // from the top because y grows upwards.
  switch (anchor) {
    case 1: r->bottom = Pin32(SInt64(r->top) - h); break;
    case 2:
      r->top = Pin32(SInt64(Mid(r->top, r->bottom)) + (h >> 1));
      r->bottom = Pin32(SInt64(r->top) - h);
      break;
    case 3: r->top = Pin32(SInt64(r->bottom) + h); break;
    default: break;
  }
}

// Whether every member of a group (members of members included) has the
// group's own angle.
bool MembersShareAngle(Handle group, SInt16 angle) {
  Handle members = ObjectMembers(group);
  const SInt16 n = ObjectArrayCount(members);
  // An empty group, or one with a null entry, counts as not sharing, which sends ResizeObject down
  // the proportional path.
  if (n == 0) return false;
  for (SInt16 i = 0; i < n; ++i) {
    Handle m = ObjectArrayAt(members, i);
    if (m == nullptr || ObjectAngle(m) != angle) return false;
    if (ObjectKind(m) == kChartGroupObject && !MembersShareAngle(m, angle)) return false;
  }
  return true;
}

}  // namespace

UInt32 ResizeObject(ChartArea* area, bool absolute, SInt16 hAnchor, SInt16 vAnchor, SInt32 width,
                    SInt32 height, Handle object) {
  // In absolute mode a negative size means "leave this side alone". In relative mode negative
  // values are ordinary shrinking, so the test does not apply.
  if (absolute) {
    if (width < 0) hAnchor = 0;
    if (height < 0) vAnchor = 0;
  }
  ChartDocRect r = ObjGetDocRect(object, chartobj::kBounds);
  const SInt64 w = SInt64(r.right) - r.left;
  const SInt64 h = SInt64(r.top) - r.bottom;
  SInt64 newW = w, newH = h;
  // A side with no extent stays as it is, as there is nothing to scale from. Relative shrinking
  // stops at 0 here, and ClampSide then raises it to the smallest permitted side.
  if (hAnchor != 0 && w > 0) newW = absolute ? width : std::max<SInt64>(0, w + width);
  if (vAnchor != 0 && h > 0) newH = absolute ? height : std::max<SInt64>(0, h + height);
  if (newW != w || newH != h) {
    const bool group = ObjectKind(object) == kChartGroupObject;
    // Bounds are stored unrotated, so unequal factors would stretch differently turned members
    // along different visible directions. The sides are set independently only when the object is
    // no group or all its members share its angle.
    if (!group || MembersShareAngle(object, ObjectAngle(object))) {
      ApplyWidth(&r, hAnchor, ClampSide(newW));
      ApplyHeight(&r, vAnchor, ClampSide(newH));
    } else if (hAnchor != 0) {
      // A mixed group follows the width, and the height takes the same ratio: 200 to 300 gives
      // 1.5, so a height of 100 becomes 150. The requested height is not used. With vertical
      // anchor 0 the height stays as it was.
      const Fixed ratio = FixDiv(Fixed(ClampSide(newW)), Fixed(std::max<SInt64>(w, 1)));
      ApplyWidth(&r, hAnchor, ClampSide(newW));
      ApplyHeight(&r, vAnchor, ClampSide((SInt64(ratio) * h) >> 16));
    } else if (vAnchor != 0) {
      ApplyHeight(&r, vAnchor, ClampSide(newH));
    }
    SetObjectBounds(area, r, object);
  }
  // Marked and reported as changed even when the size came out the same.
  ObjSet8(object, chartobj::kFlags, UInt8(ObjectFlags(object) | kChartObjChanged));
  return kChartChangeBounds;
}

void ResizeObjectByFactors(ChartArea* area, SInt16 hAnchor, SInt16 vAnchor, Fixed factorX,
                           Fixed factorY, Handle object) {
  SInt32 w, h;
  ObjectExtent(area, &w, &h, object);
  const SInt32 newW = FixMul(w, factorX);
  const SInt32 newH = FixMul(h, factorY);
  // Returning here keeps an unchanged object from being flagged, which ResizeObject would do. A
  // negative factor gives a negative size, and ResizeObject then leaves that side alone.
  if (newW == w && newH == h) return;
  (void)ResizeObject(area, true, hAnchor, vAnchor, newW, newH, object);
}

UInt32 ResizeObjects(ChartArea* area, bool absolute, SInt16 hAnchor, SInt16 vAnchor, SInt32 width,
                     SInt32 height, Handle objects) {
  UInt32 mask = 0;
  const SInt16 n = ObjectArrayCount(objects);
  for (SInt16 i = 0; i < n; ++i)
    if (Handle entry = ObjectArrayAt(objects, i))
      mask |= ResizeObject(area, absolute, hAnchor, vAnchor, width, height, entry);
  return mask;
}

// The two-argument SetObjectBounds stores the rectangle; this one also brings the object's content
// into line with it. Pictures drop their cached image, charts are laid out again, and kinds with
// derived bounds have their geometry scaled to fit.
void SetObjectBounds(ChartArea* area, const ChartDocRect& rect, Handle object) {
  switch (ObjectKind(object)) {
    case kChartTextObject: (void)SetTextObjectBounds(area, rect, object); break;
    case kChartPictureObject:
    case kChartRotatedImageObject:
      ::SetObjectBounds(object, rect);
      ReleaseObjectImageCache(area, object);
      break;
    case kChartGraphObject: (void)SetChartObjectBounds(area, false, rect, object); break;
    case kChartRectObject: ::SetObjectBounds(object, rect); break;
    case kChartPolygonObject:
    case kChartArcObject:
    case kChartLineObject:
    case kChartGroupObject: FitObjectToRect(area, rect, object); break;
    default: break;
  }
}

void FitObjectToRect(ChartArea* area, const ChartDocRect& rect, Handle object) {
  const ChartDocRect o = ObjGetDocRect(object, chartobj::kBounds);
  ChartDocRect n = rect;
  // Moving the top left corner into place first makes it the fixed point of the scaling below.
  // From 0..100 to 50..250 the object shifts by 50, then doubles about 50, which takes the right
  // edge from 150 to 250.
  OffsetObject(area, Pin32(SInt64(n.left) - o.left), Pin32(SInt64(n.top) - o.top), object);
  // A factor stays 0 when the old extent is 0, which avoids dividing by it. The points then
  // already share one coordinate, the origin's, and scaling by 0 leaves them there.
  Fixed sx = 0, sy = 0;
  const SInt64 ow = SInt64(o.right) - o.left;
  const SInt64 oh = SInt64(o.top) - o.bottom;
  if (ow != 0) {
    SInt64 nw = SInt64(n.right) - n.left;
    // A target side of zero would give a factor of 0 and flatten the geometry for good, since no
    // later factor could bring it back. A small extent is used in its place.
    if (nw == 0) {
      nw = kChartDegenerateExtent;
      n.right = Pin32(SInt64(n.left) + nw);
    }
    sx = FixDiv(Fixed(Pin32(nw)), Fixed(Pin32(ow)));
  }
  if (oh != 0) {
    SInt64 nh = SInt64(n.top) - n.bottom;
    if (nh == 0) {
      nh = kChartDegenerateExtent;
      n.bottom = Pin32(SInt64(n.top) - nh);
    }
    sy = FixDiv(Fixed(Pin32(nh)), Fixed(Pin32(oh)));
  }
  bool handled = false;
  ScaleObjectAbout(area, n.left, n.top, sx, sy, &handled, object);
  // Not handled means that plain rectangles were scaled, so the requested bounds can be stored
  // exactly, free of rounding. Otherwise the geometry decides and the bounds are read back from
  // it.
  if (!handled) {
    ::SetObjectBounds(object, n);
    return;
  }
  RefitDerivedBounds(area, object);
}

void ScaleDocRect(ChartArea*, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
                  ChartDocRect* rect) {
  rect->left = ScaleAbout(rect->left, originX, scaleX);
  rect->right = ScaleAbout(rect->right, originX, scaleX);
  rect->top = ScaleAbout(rect->top, originY, scaleY);
  rect->bottom = ScaleAbout(rect->bottom, originY, scaleY);
  OrderRect(rect);
}

// Handled tells the caller that the object worked out its own bounds and they should not be
// overwritten. It stays false for pictures, rotated images and rectangles, whose bounds are all
// there is to scale, and for groups made up of those.
void ScaleObjectAbout(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
                      bool* handled, Handle object) {
  *handled = false;
  ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  switch (ObjectKind(object)) {
    case kChartTextObject:
      ScaleTextObject(area, originX, originY, scaleX, scaleY, object);
      *handled = true;
      break;
    case kChartPictureObject:
    case kChartRotatedImageObject:
      ScaleDocRect(area, originX, originY, scaleX, scaleY, &b);
      ::SetObjectBounds(object, b);
      ReleaseObjectImageCache(area, object);
      break;
    case kChartGraphObject:
      ScaleChartObject(area, originX, originY, scaleX, scaleY, object);
      *handled = true;
      break;
    case kChartRectObject:
      ScaleDocRect(area, originX, originY, scaleX, scaleY, &b);
      ::SetObjectBounds(object, b);
      break;
    case kChartPolygonObject:
      ChartScalePoints(originX, originY, scaleX, scaleY, ObjectData(object));
      FitPolygonBounds(area, object);
      *handled = true;
      break;
    case kChartArcObject:
      ScaleArc(area, originX, originY, scaleX, scaleY, object);
      *handled = true;
      break;
    case kChartLineObject:
      ScaleLine(area, originX, originY, scaleX, scaleY, object);
      *handled = true;
      break;
    case kChartGroupObject: {
      Handle members = ObjectMembers(object);
      bool any = false;
      // Members all scale about the same origin, which keeps their arrangement. One handled member
      // is enough for the group to be measured from its members; otherwise its own box is scaled
      // as they were.
      for (SInt32 i = ObjectArrayCount(members) - 1; i >= 0; --i) {
        Handle m = ObjectArrayAt(members, i);
        if (m == nullptr) continue;
        bool h = false;
        ScaleObjectAbout(area, originX, originY, scaleX, scaleY, &h, m);
        any = any || h;
      }
      if (!any) {
        ScaleDocRect(area, originX, originY, scaleX, scaleY, &b);
        ::SetObjectBounds(object, b);
      } else {
        *handled = true;
        RefitDerivedBounds(area, object);
      }
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Rotating and aligning.

void RotateObject(ChartArea* area, Handle object, SInt16 angle, bool absolute, bool aboutPivot,
                  SInt32 pivotX, SInt32 pivotY) {
  const SInt16 old = ObjectAngle(object);
  // Added in 32 bits and brought into 0 to 359, since the remainder keeps the sign: 350 plus 20
  // gives 10, and -30 gives 330.
  SInt32 next = absolute ? angle : SInt32(angle) + old;
  next %= 360;
  if (next < 0) next += 360;
  SetObjectAngle(object, SInt16(next));
  // The members need the turn itself, not the target angle. Taking a group from 30 to 90 turns
  // each member by 60, so their angles relative to one another survive.
  const SInt16 delta = absolute ? SInt16(SInt32(angle) - old) : angle;
  ChartDocPoint c;
  ObjectCenter(area, &c, object);
  ChartDocPoint moved = c;
  const bool move = aboutPivot && (c.x != pivotX || c.y != pivotY);
  if (move) ChartRotatePoint(&moved, pivotX, pivotY, delta);
  // Members turn about the pivot passed in even when aboutPivot is false for the group itself, so
  // the caller must then pass the group's centre, as RotateObjects does.
  if (Handle members = ObjectMembers(object)) {
    for (SInt32 i = ObjectArrayCount(members) - 1; i >= 0; --i)
      if (Handle m = ObjectArrayAt(members, i))
        RotateObject(area, m, delta, false, true, pivotX, pivotY);
  }
  // Rotation about a pivot shifts the centre and changes the angle, while the unrotated box keeps
  // its size. OffsetObject must not be used for the shift: it would move the members a second time
  // after the recursion has placed them.
  if (move) {
    const SInt32 dx = moved.x - c.x;
    const SInt32 dy = moved.y - c.y;
    ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
    b.top = Pin32(SInt64(b.top) + dy);
    b.bottom = Pin32(SInt64(b.bottom) + dy);
    b.left = Pin32(SInt64(b.left) + dx);
    b.right = Pin32(SInt64(b.right) + dx);
    ::SetObjectBounds(object, b);
    OffsetKindGeometry(object, dx, dy);
  }
  ReleaseCacheOf(area, object);
}

// Each object turns about its own centre and does not travel; the selection as a whole is not
// rotated about a common point.
UInt32 RotateObjects(ChartArea* area, bool absolute, SInt16 angle, Handle objects) {
  for (SInt32 i = ObjectArrayCount(objects) - 1; i >= 0; --i) {
    Handle entry = ObjectArrayAt(objects, i);
    if (entry == nullptr) continue;
    ChartDocPoint c;
    ObjectCenter(area, &c, entry);
    // A group's members turn about the group's centre.
    RotateObject(area, entry, angle, absolute, false, c.x, c.y);
    MarkObjectChanged(area, entry);
  }
  return kChartChangeRotation;
}

// Modes 1, 2 and 3 pick left, centre, right and top, centre, bottom. Any other mode gives 0 for
// that axis.
void AlignReference(SInt16 hMode, SInt16 vMode, const ChartDocRect& rect, SInt32* x, SInt32* y) {
  switch (hMode) {
    case 1: *x = rect.left; break;
    case 2: *x = Mid(rect.left, rect.right); break;
    case 3: *x = rect.right; break;
    default: *x = 0;
  }
  switch (vMode) {
    case 1: *y = rect.top; break;
    case 2: *y = Mid(rect.top, rect.bottom); break;
    case 3: *y = rect.bottom; break;
    default: *y = 0;
  }
}

// An axis that is not being aligned reads 0 from AlignReference, so its target must also be 0 or
// the objects would move along it.
UInt32 AlignObjects(ChartArea* area, SInt16 hMode, SInt16 vMode, SInt32 targetX, SInt32 targetY,
                    Handle objects) {
  UInt32 mask = 0;
  for (SInt32 i = ObjectArrayCount(objects) - 1; i >= 0; --i) {
    Handle entry = ObjectArrayAt(objects, i);
    if (entry == nullptr) continue;
    ChartDocRect box = ObjGetDocRect(entry, chartobj::kBounds);
    // Alignment goes by the rotated box, so a turned object lines up by the edge that is seen.
    // With a right edge at 700 and a target of 1000 it moves by 300.
    ObjectDocBox(area, &box, entry);
    SInt32 x, y;
    AlignReference(hMode, vMode, box, &x, &y);
    if (x == targetX && y == targetY) continue;
    MarkObjectChanged(area, entry);
    OffsetObject(area, Pin32(SInt64(targetX) - x), Pin32(SInt64(targetY) - y), entry);
    // Set only once something has moved, so a result of 0 means every object was already in place.
    mask = kChartChangePosition;
  }
  return mask;
}

// ---------------------------------------------------------------------------
// The shape tools' prototypes.

OSErr MakeChartToolPrototypes(ChartArea*) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return noErr;
  // Made in a cleared scratch area, so no area's defaults reach them, over
  // the rectangle from -32768 to 32768 both ways.
  ChartArea scratch;
  ChartInitCoordinates(&scratch);
  const ChartDocRect square{32768, -32768, -32768, 32768};
  Handle made[3] = {nullptr, nullptr, nullptr};
  // All three are made before any tool is touched: two rectangles differing in their third
  // argument, then an arc of a full turn. If one fails, those already made are disposed and the
  // tools keep their current prototypes.
  OSErr err = NewRectObject(&scratch, square, 0, &made[0]);
  if (err == noErr) err = NewRectObject(&scratch, square, 20480, &made[1]);
  if (err == noErr) err = NewArcObject(&scratch, square, 0, 360, &made[2]);
  if (err != noErr) {
    for (Handle& h : made) DisposeChartObject(&scratch, &h);
    return err;
  }
  for (int i = 0; i < 3; ++i) {
    ChartTool& tool = g->tools[3 + i];
    // The old prototype is disposed before its slot is overwritten, so calling this again does not
    // leak the earlier set. Ownership of the new objects passes to tools 3, 4 and 5.
    DisposeChartObject(&scratch, &tool.prototype);
    tool.prototype = made[i];
  }
  return noErr;
}
