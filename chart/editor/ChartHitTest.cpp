/*
 * Finds what lies under a mouse point in three ways: geometry for handles and text blocks, drawn
 * pixels for shapes, and the chart engine for parts of a chart. FindObjectAtPoint sets up a
 * one-row bitmap and runs ObjectAtPixel through the HitRunProbe callback, with HitProbeRequest
 * carrying arguments in and the answer out. FindHandleAtPoint stays with pixel distances and fills
 * a ChartHandleHit. Both walk their array from the last object to the first and reject candidates
 * by a grown box before the costlier test. The area's transform and probe flags are changed on the
 * way and must be put back before returning.
 */
#include "chart/editor/ChartHitTest.h"

#include <cstdlib>

#include "chart/base/ChartArithmetic.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDevices.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartTransforms.h"
#include "chart/editor/ChartCreationTools.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"

namespace {

bool HitHidden(Handle object) { return (ObjectFlags(object) & kChartObjHidden) != 0; }

// Document rectangles are y-up: top is the larger y. Bounds inclusive.
bool HitDocRectHolds(const ChartDocRect& r, const ChartDocPoint& p) {
  return p.y <= r.top && p.y >= r.bottom && p.x >= r.left && p.x <= r.right;
}

// Each edge moves outwards in 64 bits before ChartPin32 brings it back to 32, so an edge near the
// end of the coordinate range cannot wrap to the other side. Because y points up, growing adds to
// top and subtracts from bottom.
ChartDocRect HitGrown(ChartDocRect r, SInt32 by) {
  r.top = ChartPin32(SInt64(r.top) + by);
  r.bottom = ChartPin32(SInt64(r.bottom) - by);
  r.left = ChartPin32(SInt64(r.left) - by);
  r.right = ChartPin32(SInt64(r.right) + by);
  return r;
}

// The box a candidate is looked for in: the turned corners' box of a
// turned object, else its bounds (a group's bounds span its members).
ChartDocRect HitCandidateBox(ChartArea* area, Handle object) {
  if (ObjectAngle(object) == 0) return ObjGetDocRect(object, chartobj::kBounds);
  ChartDocPoint corners[4];
  RotatedCorners(area, object, corners);
  ChartDocRect box = ObjGetDocRect(object, chartobj::kBounds);
  BoundingBoxOfPoints(4, corners, &box);
  return box;
}

// The tolerance is a square, not a circle: with 2, a point off by (2, 2) is near and one off by
// (3, 0) is not. The 16-bit coordinates are subtracted as int, so the difference cannot overflow.
bool HitNear(Point a, Point b, SInt16 tolerance) {
  return std::abs(a.h - b.h) <= tolerance && std::abs(a.v - b.v) <= tolerance;
}

// Reads the current port, so it only means something while the probe's bitmap is current. Ink is
// whatever is not pure white.
bool HitPixelIsInked(Point pixel) {
  RGBColor color;
  GetCPixel(pixel.h, pixel.v, &color);
  return !(color.red == 0xFFFF && color.green == 0xFFFF && color.blue == 0xFFFF);
}

// A turned text block, picture, chart or rotated image is hit inside its
// turned rectangle: the rectangle is painted black and the pixel read.
bool HitTurnedBoxCovers(ChartArea* area, Point pixel, Handle object) {
  ChartDocPoint corners[4];
  RotatedCorners(area, object, corners);
  Point pixels[4];
  for (int i = 0; i < 4; ++i) ChartDocPointToPixel(area, corners[i], &pixels[i]);
  PenState pen;
  GetPenState(&pen);
  // The pen is reset so that an earlier pattern, mode or size cannot leave holes in the painted
  // shape; its state and the fore colour are restored below for the candidates that follow.
  PenNormal();
  RGBColor fore;
  GetForeColor(&fore);
  const RGBColor black = {0, 0, 0};
  RGBForeColor(&black);
  PolyHandle poly = OpenPoly();
  MoveTo(pixels[0].h, pixels[0].v);
  for (int i = 1; i < 4; ++i) LineTo(pixels[i].h, pixels[i].v);
  LineTo(pixels[0].h, pixels[0].v);
  ClosePoly();
  if (poly != nullptr) {
    // PaintPoly fills the interior only, and FramePoly adds the outline pixels along the right and
    // bottom sides, so the border counts as inside.
    PaintPoly(poly);
    FramePoly(poly);
    KillPoly(poly);
  }
  RGBForeColor(&fore);
  SetPenState(&pen);
  return HitPixelIsInked(pixel);
}

// The eight handle positions: corners of the bounds turned with the object,
// each middle the average of its two neighbouring corners.
void HitSizeHandlePixels(ChartArea* area, Handle object, Point handles[8]) {
  const ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  // Corners run top-left, top-right, bottom-right, bottom-left, and RotatedCorners has to deliver
  // the same order, since HitSizeHandle pairs handle i with grip i. Point lists v before h.
  Point corners[4];
  if (ObjectAngle(object) == 0) {
    Rect r;
    ChartDocRectToPixel(area, b, &r);
    corners[0] = {r.top, r.left};
    corners[1] = {r.top, r.right};
    corners[2] = {r.bottom, r.right};
    corners[3] = {r.bottom, r.left};
  } else {
    ChartDocPoint turned[4];
    RotatedCorners(area, object, turned);
    for (int i = 0; i < 4; ++i) ChartDocPointToPixel(area, turned[i], &corners[i]);
  }
  for (int i = 0; i < 4; ++i) {
    const Point a = corners[i], n = corners[(i + 1) % 4];
    handles[2 * i] = a;
    // Corners take the even places and middles the odd ones. Corners at h 10 and 50 give a middle
    // at (10 + 50) >> 1 = 30; the sum is an int, so two large 16-bit values do not overflow.
    handles[2 * i + 1] = {SInt16((a.v + n.v) >> 1), SInt16((a.h + n.h) >> 1)};
  }
}

// Passed by address through the callback's void pointer. The result starts as nil, which is the
// answer if the callback is not run.
struct HitProbeRequest {
  Point pixel;
  Handle objects = nullptr;
  Handle found = nullptr;
};

void HitRunProbe(ChartArea* area, void* argument) {
  auto* request = static_cast<HitProbeRequest*>(argument);
  ChartDocPoint point;
  ChartPixelToDocPoint(area, request->pixel, &point);
  request->found = ObjectAtPixel(area, point, request->objects);
}

ChartRecordHandle HitChartOf(Handle object) {
  // The kind is checked before the cast because other kinds keep different data in the same place:
  // a polygon's is its point list. Callers must test the result for nil.
  if (ObjectKind(object) != kChartGraphObject) return nullptr;
  return reinterpret_cast<ChartRecordHandle>(ObjectData(object));
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles.

bool HitVertex(ChartArea* area, SInt16 tolerance, Point point, SInt16* index, Point* vertex,
               Handle object) {
  *index = 0;
  const UInt8 kind = ObjectKind(object);
  if (kind != kChartLineObject && kind != kChartPolygonObject) return false;
  // The object's rotation goes into the area's own transform, so the old one is saved first and
  // set back after the loop. The refusal above comes before this and has nothing to restore.
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  ApplyObjectRotation(area, object);
  Handle points = kind == kChartPolygonObject ? ObjectData(object) : nullptr;
  const SInt16 count = kind == kChartLineObject ? 2 : PolygonPointCount(points);
  for (SInt16 i = 0; i < count; ++i) {
    ChartDocPoint p;
    if (kind == kChartLineObject)
      p = ObjGetDocPoint(object, i == 0 ? chartobj::kLineStart : chartobj::kLineEnd);
    else
      p = ChartGetPoint(points, i);
    ChartApplyTransform(area, p, &p);
    Point pixel;
    ChartDocPointToPixel(area, p, &pixel);
    // The first vertex in order wins when several are near. The loop is left with break, not
    // return, so that the transform is still restored; on a miss *vertex keeps what the caller had
    // in it.
    if (HitNear(point, pixel, tolerance)) {
      *index = SInt16(i + 1);
      *vertex = pixel;
      break;
    }
  }
  ChartSetAreaTransform(area, saved);
  return *index != 0;
}

bool HitSizeHandle(ChartArea* area, SInt16 tolerance, Point point, ChartHandleHit* hit,
                   Handle object) {
  Point handles[8];
  HitSizeHandlePixels(area, object, handles);
  const ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  // The edges are added in 64 bits, as two large coordinates could overflow 32. Left 10240 and
  // right 51200 give 30720.
  const SInt32 centreX = SInt32((SInt64(b.left) + b.right) >> 1);
  const SInt32 middleY = SInt32((SInt64(b.top) + b.bottom) >> 1);
  struct Grip {
    UInt8 hEdge, vEdge;
    SInt32 x, y;
  };
  const Grip grips[8] = {
      {kChartEdgeLeft, kChartEdgeTop, b.left, b.top},
      {kChartEdgeNone, kChartEdgeTop, centreX, b.top},
      {kChartEdgeRight, kChartEdgeTop, b.right, b.top},
      {kChartEdgeRight, kChartEdgeNone, b.right, middleY},
      {kChartEdgeRight, kChartEdgeBottom, b.right, b.bottom},
      {kChartEdgeNone, kChartEdgeBottom, centreX, b.bottom},
      {kChartEdgeLeft, kChartEdgeBottom, b.left, b.bottom},
      {kChartEdgeLeft, kChartEdgeNone, b.left, middleY},
  };
  // When handles crowd together the highest index wins. In a box 4 pixels square, a click at the
  // centre is within 2 pixels of all eight handles and takes number 7, the left middle. Only
  // position, edges and anchors are filled; kind and object are the caller's part.
  for (int i = 7; i >= 0; --i) {
    if (!HitNear(point, handles[i], tolerance)) continue;
    hit->handleV = handles[i].v;
    hit->handleH = handles[i].h;
    hit->hEdge = grips[i].hEdge;
    hit->vEdge = grips[i].vEdge;
    hit->anchorX = grips[i].x;
    hit->anchorY = grips[i].y;
    return true;
  }
  return false;
}

bool HitObjectHandles(ChartArea* area, Point point, Handle object, SInt16 handleMode,
                      ChartHandleHit* hit) {
  *hit = ChartHandleHit{};
  // The object is recorded before anything is tested, so it is set on a miss too. Callers must
  // judge by hitKind.
  hit->hitObject = object;
  const UInt8 kind = ObjectKind(object);
  SInt16 index = 0;
  Point at = {0, 0};
  // Captures index and at by reference, so it must be called only after a vertex or arc test has
  // filled them.
  auto vertexHit = [&](SInt8 hitKind) {
    hit->hitKind = hitKind;
    hit->vertex = index;
    hit->handleV = at.v;
    hit->handleH = at.h;
  };
  if (kind == kChartLineObject) {
    // A line has no sizing handles: its two ends in every mode.
    if (HitVertex(area, kChartHandleTolerance, point, &index, &at, object))
      vertexHit(handleMode == kChartHitSizing ? SInt8(kChartHitVertex) : SInt8(handleMode));
    return hit->hitKind != kChartHitNothing;
  }
  // The mode itself becomes the reported kind, so a rectangle in mode 3 answers 3 with vertex 0.
  // Vertex 0 is what tells this sizing handle from a real vertex.
  SInt8 sizingKind = SInt8(handleMode);
  if (handleMode == kChartHitVertex) {
    // In mode 3 a miss on a polygon's vertices ends the search. It does not fall through to the
    // sizing handles, which would offer corners of the box where the shape has no point.
    if (kind == kChartPolygonObject) {
      if (HitVertex(area, kChartHandleTolerance, point, &index, &at, object))
        vertexHit(kChartHitVertex);
      return hit->hitKind != kChartHitNothing;
    }
    if (kind == kChartArcObject) {
      if (!IsFullOval(area, object)) {
        if (HitArcHandle(area, kChartHandleTolerance, point, &index, &at, object))
          vertexHit(kChartHitVertex);
        return hit->hitKind != kChartHitNothing;
      }
      // A full oval has no angle handles: its sizing handles as in mode 2.
      sizingKind = kChartHitSizing;
    }
  }
  if (HitSizeHandle(area, kChartHandleTolerance, point, hit, object)) hit->hitKind = sizingKind;
  return hit->hitKind != kChartHitNothing;
}

void FindHandleAtPoint(ChartArea* area, Point point, Handle selection, SInt16 handleMode,
                       ChartHandleHit* hit) {
  *hit = ChartHandleHit{};
  ChartDocPoint docPoint;
  ChartPixelToDocPoint(area, point, &docPoint);
  // The count is made signed before 1 is taken off, so an empty selection starts at -1 and the
  // loop does not run.
  for (SInt32 i = SInt32(ObjectArrayCount(selection)) - 1; i >= 0; --i) {
    Handle object = ObjectArrayAt(selection, i);
    if (object == nullptr || HitHidden(object)) continue;
    if (!HitDocRectHolds(HitGrown(HitCandidateBox(area, object), kChartHitSlop), docPoint))
      continue;
    // A failed try leaves that object's handle in hit, which is why the whole record is cleared
    // once more after the loop.
    if (HitObjectHandles(area, point, object, handleMode, hit)) return;
  }
  *hit = ChartHandleHit{};
}

// ---------------------------------------------------------------------------
// Objects.

Handle ObjectAtPixel(ChartArea* area, const ChartDocPoint& point, Handle objects) {
  Point pixel;
  ChartDocPointToPixel(area, point, &pixel);
  for (SInt32 i = SInt32(ObjectArrayCount(objects)) - 1; i >= 0; --i) {
    Handle object = ObjectArrayAt(objects, i);
    if (object == nullptr || HitHidden(object)) continue;
    // The margin is needed because a thick pen can ink pixels outside the bounds. It only admits a
    // candidate; the tests below still decide.
    if (!HitDocRectHolds(HitGrown(HitCandidateBox(area, object), kChartHitSlop), point)) continue;
    bool hit = false;
    switch (ObjectKind(object)) {
      case kChartTextObject:
      case kChartPictureObject:
      case kChartGraphObject:
      case kChartRotatedImageObject:
        hit = ObjectAngle(object) != 0
                  ? HitTurnedBoxCovers(area, pixel, object)
                  : HitDocRectHolds(ObjGetDocRect(object, chartobj::kBounds), point);
        break;
      case kChartGroupObject:
        // Members are probed in the same bitmap, and the group is returned in place of the member.
        // With nested groups the outermost one answers.
        hit = ObjectAtPixel(area, point, ObjectMembers(object)) != nullptr;
        break;
      default: {
        // The old mode is put back rather than zeroed, so a caller that had already set it finds
        // it unchanged. The first inked candidate ends the search, which keeps the pixel white for
        // the next one.
        const UInt8 probing = area->probeMode;
        area->probeMode = 1;
        DrawObject(area, object);
        area->probeMode = probing;
        hit = HitPixelIsInked(pixel);
        break;
      }
    }
    if (hit) return object;
  }
  return nullptr;
}

Handle FindObjectAtPoint(ChartArea* area, Point point, Handle objects) {
  // Two bytes of bits: the probe's one row, 16 pixels from the point.
  UInt8 bits[2] = {0, 0};
  BitMap map;
  map.baseAddr = reinterpret_cast<Ptr>(bits);
  map.rowBytes = 2;
  // The bitmap lies at the point's own port coordinates, so drawing needs no offset. For h 30, v
  // 34 the bounds are top 34, left 30, bottom 35, right 46: 16 pixels in the 2 bytes of the row.
  map.bounds = {point.v, point.h, SInt16(point.v + 1), SInt16(point.h + 16)};
  HitProbeRequest request;
  request.pixel = point;
  request.objects = objects;
  const UInt8 thick = area->probeThickLines;
  area->probeThickLines = 1;
  // The bits and the request live on this stack frame and found is read right after, so the
  // callback has to run before this call returns.
  DrawThroughScreenBuffer(area, &map, &request, &HitRunProbe);
  area->probeThickLines = thick;
  return request.found;
}

Handle FindTextBlockAtPoint(ChartArea* area, const ChartDocPoint& point, Handle current,
                            Handle objects) {
  (void)area;
  // Measures from the unturned bounds, limit included. A block whose left edge is at 10240 is
  // still near at x 4096, which is 6144 away.
  auto nearBlock = [&](Handle object) {
    return HitDocRectHolds(HitGrown(ObjGetDocRect(object, chartobj::kBounds), kChartTextHitSlop),
                           point);
  };
  // The current block is asked first and by position alone, so it keeps the click even where
  // another block lies over it.
  if (current != nullptr && nearBlock(current)) return current;
  for (SInt32 i = SInt32(ObjectArrayCount(objects)) - 1; i >= 0; --i) {
    Handle object = ObjectArrayAt(objects, i);
    if (object != nullptr && ObjectKind(object) == kChartTextObject && IsEditableText(object) &&
        nearBlock(object))
      return object;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Charts.

bool ClickInChart(ChartArea* area, const EventRecord& click, Handle object) {
  ChartRecordHandle chart = HitChartOf(object);
  if (chart == nullptr) return false;
  Rect box;
  ObjectPixelBox(area, &box, object);
  const Rect laid = GetChartTotalRect(chart);
  // The offsets carry the chart's layout onto the object's place on screen: a layout starting at h
  // 0 in a box starting at h 40 gives 40. The click itself stays in port coordinates.
  const SInt32 changed = TrackChartLegend(area, SInt16(box.left - laid.left),
                                          SInt16(box.top - laid.top), click.where, chart);
  if (changed == 0) return false;
  RefreshChartObject(area, object);
  return true;
}

OSErr HitTestChart(ChartArea* area, SInt32* part, Point point, Handle object) {
  *part = 0;
  ChartRecordHandle chart = HitChartOf(object);
  if (chart == nullptr) return noErr;
  Rect box;
  ObjectPixelBox(area, &box, object);
  // PtInRect leaves out the right and bottom edges, so a point exactly on box.right or box.bottom
  // is outside.
  if (!PtInRect(point, &box)) return noErr;
  const Rect laid = GetChartTotalRect(chart);
  // The reverse of the shift in ClickInChart: the point moves into the layout. With box.left 40
  // and laid.left 0, a click at h 100 becomes 60. The call below takes a chart handle and so picks
  // the engine's overload, not this function again.
  const Point inChart = {SInt16(point.v + laid.top - box.top),
                         SInt16(point.h + laid.left - box.left)};
  return HitTestChart(area, part, inChart, chart);
}
