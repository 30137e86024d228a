/*
 * Rectangle and polygon objects live as records behind handles; a maker fills in bounds, pen and
 * paint, and a polygon also owns a separate handle with its point list. Drawing reads those fields
 * back, paints the fill first and then lays the frame over it. Turned shapes go through a
 * temporary point list, rotated in document coordinates and disposed of after drawing. The port's
 * pen and the area's pen offsets are shared state, so applying and restoring a pen must stay
 * paired. While a picture is recorded, picture comments are sent around the shapes as well.
 */
#include "chart/editor/ChartShapeObjects.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartPictureObjects.h"
#include "platform/Memory.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr SInt16 kQuarterPointPen = 256;

bool PictureOutput(const ChartArea* area) { return area && area->recordingPicture; }
bool OutlineOnly(const ChartArea* area) { return area && area->outlineDepth < 0; }

// The paint's colour and pattern for the current port, through the drawing
// dispatch's paint setup (outline mode and probing paint solid black).
void ShapePaint(ChartArea* area, const ChartPaint& paint, Pattern* pattern) {
  if (OutlineOnly(area)) {
    ChartForeBlack();
    GetQDGlobalsBlack(pattern);
    return;
  }
  SetFillPaint(area, paint);
  PaintPattern(area, paint, pattern);
}

// Applies the pen (colour, pattern and width, which sets the half-pen
// offset); the state before is kept in *saved.
void ApplyShapePen(ChartArea* area, const ChartPen& pen, ChartPenState* saved) {
  // The state has to be read before SetPenPaint changes it, or RestoreShapePen would put the
  // shape's own pen back.
  ChartGetPenFromState(area, saved);
  SetPenPaint(area, pen);
}

void RestoreShapePen(ChartArea* area, const ChartPenState& saved) {
  if (PictureOutput(area)) {
    ChartPicLineWidth(area, 1, 1);
    PenSize(1, 1);
  }
  ChartSetPenFromState(area, saved);
  ChartForeBlack();
}

ChartDocPoint Center(const ChartDocRect& r) {
  // The sum is made in 64 bits because two valid coordinates can overflow 32: 2,000,000,000 twice
  // gives 4,000,000,000, yet the halved result fits again. Halves are cut towards zero, so -3 and
  // 0 give -1.
  return ChartDocPoint{SInt32((SInt64(r.top) + r.bottom) / 2),
                       SInt32((SInt64(r.left) + r.right) / 2)};
}

// A point list of the rectangle's four corners turned about its centre.
Handle TurnedCorners(const ChartDocRect& r, SInt16 angle) {
  // Room for a 16-bit count followed by four points; the caller owns the list.
  Handle list = NewHandleClear(2 + 4 * Size(sizeof(ChartDocPoint)));
  if (!list) return nullptr;
  const SInt16 count = 4;
  std::memcpy(*list, &count, 2);
  const ChartDocPoint c = Center(r);
  // Each pair holds the vertical coordinate first, as in Center. The corners run round the edge;
  // swapping two neighbours would make the outline cross itself.
  const ChartDocPoint corners[4] = {
      {r.top, r.left}, {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}};
  for (SInt16 i = 0; i < 4; ++i) {
    ChartDocPoint p = corners[i];
    ChartRotatePoint(&p, c.x, c.y, angle);
    ChartSetPoint(list, i, p);  // 0-based
  }
  return list;
}

// The polygon's points turned about the centre of its bounds (a copy).
Handle TurnedPoints(Handle points, const ChartDocRect& bounds, SInt16 angle) {
  Handle copy = nullptr;
  if (ChartCopyHandleOrNil(points, &copy) != noErr || !copy) return nullptr;
  // Even an unturned path is a copy, so the caller can dispose of the result without touching the
  // object's own points.
  if (angle == 0) return copy;
  const ChartDocPoint c = Center(bounds);
  const SInt16 n = ChartPointCount(copy);
  for (SInt16 i = 0; i < n; ++i) {  // 0-based
    ChartDocPoint p = ChartGetPoint(copy, i);
    ChartRotatePoint(&p, c.x, c.y, angle);
    ChartSetPoint(copy, i, p);
  }
  return copy;
}

// Collects the path as a QuickDraw polygon, since lines drawn between OpenPoly and ClosePoly are
// recorded instead of shown, then fills it with the paint's pattern.
void FillPath(ChartArea* area, const ChartPaint& fill, Handle path, bool closed) {
  Pattern pattern;
  ShapePaint(area, fill, &pattern);
  // DrawPolygonObject calls this with its pen already applied, so a half-pen offset may be set. It
  // is zeroed while the path is collected, or the fill would be shifted, and put back for the
  // frame that follows.
  const SInt16 keepH = area->penOffsetH, keepV = area->penOffsetV;
  area->penOffsetH = area->penOffsetV = 0;
  PolyHandle poly = OpenPoly();
  ChartDrawPolygon(area, closed, path);
  ClosePoly();
  area->penOffsetH = keepH;
  area->penOffsetV = keepV;
  if (poly) {
    FillPoly(poly, &pattern);
    KillPoly(poly);
  }
  ChartForeBlack();
}

}  // namespace

OSErr NewRectObject(ChartArea* area, const ChartDocRect& rect, SInt32 radius, Handle* object) {
  if (!object) return paramErr;
  *object = nullptr;
  Handle h = nullptr;
  const OSErr err = NewChartObject(area, kChartRectObject, &h);
  // A nil handle without an error is reported as memFullErr, so noErr means that there is an
  // object.
  if (err != noErr || !h) return err != noErr ? err : OSErr(memFullErr);
  SetObjectBounds(h, rect);
  ObjSet32(h, chartobj::kCornerRadius, radius);
  ChartPen pen;
  pen.width = kQuarterPointPen;
  ObjSetPen(h, chartobj::kPen, pen);
  ObjSetPaint(h, chartobj::kFill, ChartPaint{});
  *object = h;
  return noErr;
}

OSErr NewPolygonObject(ChartArea* area, Handle points, bool closed, Handle* object) {
  if (!object) return paramErr;
  *object = nullptr;
  Handle h = nullptr;
  const OSErr err = NewChartObject(area, kChartPolygonObject, &h);
  if (err != noErr || !h) {
    ChartDisposeHandle(&points);
    return err != noErr ? err : OSErr(memFullErr);
  }
  ChartPen pen;
  pen.width = kQuarterPointPen;
  ObjSetPen(h, chartobj::kPen, pen);
  ObjSetPaint(h, chartobj::kFill, ChartPaint{});
  if (closed) ObjSet8(h, chartobj::kFlags, UInt8(ObjectFlags(h) | kChartObjClosed));
  SetObjectData(h, points);
  ChartDocRect box;
  ChartPointsBounds(&box, points);
  SetObjectBounds(h, box);
  *object = h;
  return noErr;
}

SInt16 PolygonPointCount(Handle points) { return ChartPointCount(points); }

void DisposePolygonData(ChartArea*, Handle object) {
  if (ObjectKind(object) != kChartPolygonObject) return;
  Handle points = ObjectData(object);
  ChartDisposeHandle(&points);
  // The field is cleared so that the object keeps no reference to the freed points.
  SetObjectData(object, nullptr);
}

OSErr DuplicatePolygonData(ChartArea*, Handle copy) {
  if (ObjectKind(copy) != kChartPolygonObject) return noErr;
  Handle points = nullptr;
  const OSErr err = ChartCopyHandleOrNil(ObjectData(copy), &points);
  // On failure the field becomes nil instead of keeping the source's handle, which would otherwise
  // be freed once with each object.
  SetObjectData(copy, err == noErr ? points : nullptr);
  return err;
}

void DrawRectObject(ChartArea* area, Handle object) {
  if (!area || ObjectKind(object) != kChartRectObject) return;
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  const SInt16 angle = ObjectAngle(object);
  const ChartPen pen = ObjGetPen(object, chartobj::kPen);
  const ChartPaint fill = ObjGetPaint(object, chartobj::kFill);
  const SInt32 radius = std::max<SInt32>(0, ObjGet32(object, chartobj::kCornerRadius));
  // Paint kind 0 means none. Outline mode drops the fill and forces a frame, so even an object
  // with neither shows up there.
  const bool filled = !OutlineOnly(area) && fill.kind != 0;
  const bool framed = OutlineOnly(area) || pen.paint.kind != 0;

  const auto drawUnrotated = [&]() {
    Rect r;
    ChartDocRectToPixel(area, bounds, &r);
    // QuickDraw leaves out a rectangle's right and bottom edges: with right at 10 the last column
    // painted is 9, with 11 it is 10.
    r.right = SInt16(r.right + 1);
    r.bottom = SInt16(r.bottom + 1);
    // --- attrs: an oval's radius is near the int32 limit, its diameter beyond ---
    const SInt32 diameter = SInt32(std::min<SInt64>(2 * SInt64(radius), 0x7FFFFFFF));
    // The cap takes effect from radius 1,073,741,824, whose double is one more than a signed
    // 32-bit value holds. A diameter of 0 gives square corners.
    const SInt16 d = radius > 0 ? ChartDocDistToPixels16(area, diameter) : 0;
    // --- end attrs ---
    if (filled) {
      Pattern pattern;
      ShapePaint(area, fill, &pattern);
      PenPat(&pattern);
      PaintRoundRect(&r, d, d);
      ChartPenPatSolid();
      ChartForeBlack();
    }
    if (framed) {
      ChartPenState saved;
      ApplyShapePen(area, pen, &saved);
      // Read after ApplyShapePen, which sets it. FrameRoundRect draws inside its rectangle, so
      // growing by half a pen centres the line on the edge: with half 2, left 10 becomes 8 and a
      // pen 4 wide covers 8 to 11.
      const SInt16 half = area->penOffsetH;
      Rect frame{SInt16(r.top - half), SInt16(r.left - half), SInt16(r.bottom + half),
                 SInt16(r.right + half)};
      FrameRoundRect(&frame, d, d);
      RestoreShapePen(area, saved);
    }
  };

  if (angle == 0) {
    drawUnrotated();
    return;
  }
  // A recorded picture receives the shape twice: unrotated between the rotation comments, then as
  // a turned outline between comments 190 and 191. The pen mode returns to patCopy before the
  // second drawing.
  if (PictureOutput(area)) {
    bool begun = false;
    EmitRotationComments(area, &begun, object);
    PenMode(23);
    drawUnrotated();
    PenMode(patCopy);
    if (begun) PicComment(201, 0, nullptr);
    PicComment(190, 0, nullptr);
  }
  // Turned: the outline of the four turned corners (rounded corners are
  // drawn square once turned).
  Handle corners = TurnedCorners(bounds, angle);
  if (corners) {
    if (filled) FillPath(area, fill, corners, true);
    if (framed) {
      ChartPenState saved;
      ApplyShapePen(area, pen, &saved);
      ChartDrawPolygon(area, true, corners);
      RestoreShapePen(area, saved);
    }
    ChartDisposeHandle(&corners);
  }
  // Kept outside the test of the corner list, so that comment 190 gets its 191 even when no list
  // could be made.
  if (PictureOutput(area)) PicComment(191, 0, nullptr);
}

void DrawPolygonObject(ChartArea* area, Handle object) {
  if (!area || ObjectKind(object) != kChartPolygonObject) return;
  Handle points = ObjectData(object);
  // A list of fewer than 2 points (or one its handle cannot hold) draws
  // nothing rather than reading past it.
  if (ChartPointCount(points) < 2) return;
  ChartDocRect bounds;
  ObjectBounds(area, &bounds, object);
  const bool closed = (ObjectFlags(object) & kChartObjClosed) != 0;
  const ChartPen pen = ObjGetPen(object, chartobj::kPen);
  const ChartPaint fill = ObjGetPaint(object, chartobj::kFill);
  const bool framed = OutlineOnly(area) || pen.paint.kind != 0;
  const bool filled = !OutlineOnly(area) && fill.kind != 0;
  Handle path = TurnedPoints(points, bounds, ObjectAngle(object));
  // Leaving here is harmless to the port, as neither the pen nor comment 160 has been set yet.
  if (!path) return;

  ChartPenState saved;
  if (framed) ApplyShapePen(area, pen, &saved);
  if (PictureOutput(area)) {
    PicComment(160, 0, nullptr);
    if (closed) PicComment(165, 0, nullptr);
    // Without a frame the path is still traced, with a pen of size 0 by 0, so that the recorded
    // picture has the outline between comments 160 and 161.
    if (!framed) {
      const SInt16 keep = area->penOffsetH;
      area->penOffsetH = area->penOffsetV = 0;
      PenSize(0, 0);
      ChartDrawPolygon(area, closed, path);
      PenSize(1, 1);
      area->penOffsetH = area->penOffsetV = keep;
    }
  }
  if (filled) {
    FillPath(area, fill, path, closed);
    // FillPath ends with the foreground colour black, so the pen's colour is set again before the
    // outline is drawn.
    if (framed) ChartForeColorPacked(UInt32(pen.paint.color));
  }
  if (framed) ChartDrawPolygon(area, closed, path);
  if (PictureOutput(area)) PicComment(161, 0, nullptr);
  if (framed) RestoreShapePen(area, saved);
  ChartForeBlack();
  ChartDisposeHandle(&path);
}
