// The creation tools follow one pattern: wait for the drag to begin, draw
// the first feedback in patXor, then at every poll of the button read the
// mouse (and the modifiers the tool uses), and when the geometry changed
// erase the old feedback by drawing it again and draw the new one. The
// loop ends with the button, or for the shape and polygon tools with the
// event that ends them; the last feedback is erased and the pen put back.
//
// Two things differ from a desktop with a person at it. The display is a
// buffer, so nothing waits for the next tick before redrawing (the virtual
// clock would never tick inside a loop that does not advance it). And the
// mouse is a scripted path that ends: every loop also ends when no more
// mouse input is coming (platform::MouseInputPending), so none can spin.
#include "chart/editor/ChartCreationTools.h"

#include <algorithm>
#include <cstdlib>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartModifierKeys.h"
#include "chart/base/ChartModuleResources.h"
#include "chart/base/ChartTransforms.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartCommonAttributes.h"
#include "chart/editor/ChartMouseTracking.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartView.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/Events.h"
#include "platform/FixedMath.h"
#include "platform/TransferModes.h"
#include "platform/ui/Windows.h"

namespace {

using chart_tracking::Abs64;
using chart_tracking::FrameDocBox;
using chart_tracking::kNoMouse;
using chart_tracking::SameDocPoint;
using chart_tracking::SameDocRect;
using chart_tracking::SamePoint;
using chart_tracking::ScrollWhileTracking;
using chart_tracking::StillTracking;

// The events that end the shape tool's loop (mouse-down, mouse-up) and the
// keys it reads (key-down).
constexpr UInt16 kShapeEventMask = mDownMask | mUpMask | keyDownMask;
// The polygon's: mouse-down, mouse-up, key-down, key-up and auto-key.
constexpr UInt16 kPolygonEventMask = mDownMask | mUpMask | keyDownMask | keyUpMask | autoKeyMask;
constexpr UInt8 kEnterKey = 3;
constexpr UInt8 kBackspaceKey = 8;
constexpr UInt8 kDeleteKey = 127;

// The box spanned by two points (top the larger y).
ChartDocRect SpanRect(const ChartDocPoint& a, const ChartDocPoint& b) {
  return ChartDocRect{std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y),
                      std::max(a.x, b.x)};
}

// A line's feedback from a to b through the area's transform.
void DrawFeedbackLine(ChartArea* area, const ChartDocPoint& a, const ChartDocPoint& b) {
  ChartDocPoint ta;
  ChartDocPoint tb;
  ChartApplyTransform(area, a, &ta);
  ChartApplyTransform(area, b, &tb);
  ChartMoveToDoc(area, ta.x, ta.y);
  ChartLineToDoc(area, tb.x, tb.y);
}

// The pen the line and polygon tools draw their feedback with: the width a
// new line gets, black, patXor.
void SetLineFeedbackPen(ChartArea* area) {
  const ChartPen pen = AreaDefaultPen(area);
  const SInt16 width = pen.paint.kind != 0 ? pen.width : SInt16(kChartUnitsPerPixel);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  ChartForeBlack();
  PenMode(patXor);
  ChartSetPenWidth(area, width);
}

// One pixel, black, patXor: the outlines of the text box and the shapes.
void SetOutlinePen(ChartArea* area) {
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  PenMode(patXor);
  ChartSetPenWidth(area, 0);
}

// The angle a shape takes from its prototype: a group's members' common
// angle, or 1 (any turn makes the shape square) when they differ.
SInt16 PrototypeRotation(ChartArea* area, Handle object) {
  if (ObjectKind(object) != kChartGroupObject) return ObjectAngle(object);
  SInt16 common = 0;
  const SInt16 status = CommonRotation(area, &common, ObjectMembers(object));
  if (status == kChartCommonMixed) return 1;
  return status == kChartCommonAgree ? common : 0;
}

bool HasArea(const ChartDocRect& r) { return r.left < r.right && r.bottom < r.top; }

// A new object that missed the document: taken back, with the alert.
OSErr RefuseOffDocument(ChartArea* area, Handle* object) {
  InvalidateObject(area, *object);
  DisposeChartObject(area, object);
  InitCursor();
  ShowModuleError(area, kChartOutsideDocument);
  return kChartOutsideDocument;
}

// The polygon's rubber band from the last vertex; nothing while the end
// is on the vertex (a dot would toggle the edge's own end pixel).
void DrawBand(ChartArea* area, const ChartDocPoint& vertex, const ChartDocPoint& end) {
  if (!SameDocPoint(vertex, end)) DrawFeedbackLine(area, vertex, end);
}

}  // namespace

// ---- Outline mode and rotated boxes

void EnterOutlineMode(ChartArea* area) {
  if (area) area->outlineDepth = SInt8(area->outlineDepth - 1);
}

void LeaveOutlineMode(ChartArea* area) {
  if (area) area->outlineDepth = SInt8(area->outlineDepth + 1);
}

void RotatedCorners(ChartArea* area, Handle object, ChartDocPoint corners[4]) {
  ChartDocRect b;
  ObjectBounds(area, &b, object);
  corners[0] = ChartDocPoint{b.top, b.left};
  corners[1] = ChartDocPoint{b.top, b.right};
  corners[2] = ChartDocPoint{b.bottom, b.right};
  corners[3] = ChartDocPoint{b.bottom, b.left};
  if (ObjectAngle(object) == 0) return;
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  ApplyObjectRotation(area, object);
  for (int i = 0; i < 4; ++i) ChartApplyTransform(area, corners[i], &corners[i]);
  ChartSetAreaTransform(area, saved);
}

void BoundingBoxOfPoints(SInt16 count, const ChartDocPoint* points, ChartDocRect* rect) {
  if (count <= 0 || points == nullptr) return;
  ChartDocRect r{points[0].y, points[0].x, points[0].y, points[0].x};
  for (SInt16 i = 1; i < count; ++i) {
    r.top = std::max(r.top, points[i].y);
    r.bottom = std::min(r.bottom, points[i].y);
    r.left = std::min(r.left, points[i].x);
    r.right = std::max(r.right, points[i].x);
  }
  *rect = r;
}

// ---- Shared steps

void TrackDragStart(ChartArea*, Point clickPoint, Point* mousePoint, bool* moved, bool* released) {
  *moved = false;
  *released = false;
  *mousePoint = clickPoint;
  for (;;) {
    if (!StillTracking()) {
      *released = true;
      return;
    }
    Point mouse;
    GetMouse(&mouse);
    *mousePoint = mouse;
    EventRecord up;
    if (ChartHostNextEvent(mUpMask, &up)) *released = true;
    if (!SamePoint(mouse, clickPoint)) {
      *moved = true;
      return;
    }
    if (*released) return;
  }
}

void MouseToDocPoint(ChartArea* area, Point pixelPoint, ChartDocPoint* point) {
  ChartDocPoint p;
  ChartPixelToDocPoint(area, pixelPoint, &p);
  if (area->coords.gridOn && area->coords.gridStep > 0)
    ChartSnapDocPoint(area, p.x, p.y, &p.x, &p.y);
  *point = p;
}

void ConstrainAngle(ChartArea*, SInt32 anchorX, SInt32 anchorY, SInt32* x, SInt32* y) {
  const SInt64 sx = SInt64(*x) - anchorX;
  const SInt64 sy = SInt64(*y) - anchorY;
  const SInt64 dx = Abs64(sx);
  const SInt64 dy = Abs64(sy);
  const SInt64 diff = Abs64(dx - dy);
  // 0.6 of either side, as FixMul takes it (the distances fit 32 bits: the
  // tools keep every extent below 7776 points).
  const SInt64 tolX = FixMul(Fixed(std::min<SInt64>(dx, 0x7FFFFFFF)), kChartDiagonalTolerance);
  const SInt64 tolY = FixMul(Fixed(std::min<SInt64>(dy, 0x7FFFFFFF)), kChartDiagonalTolerance);
  if (diff < tolX || diff < tolY) {
    const SInt64 d = std::max(dx, dy);
    *x = SInt32(anchorX + (sx < 0 ? -d : d));
    *y = SInt32(anchorY + (sy < 0 ? -d : d));
  } else if (dx < dy) {
    *x = anchorX;
  } else {
    *y = anchorY;
  }
}

// ---- The text tool

bool TrackTextBox(ChartArea* area, Point clickPoint, ChartDocRect* rect) {
  Point mouse;
  bool moved = false;
  bool released = false;
  TrackDragStart(area, clickPoint, &mouse, &moved, &released);
  if (!moved) return false;
  PenState savedPen;
  GetPenState(&savedPen);
  SetOutlinePen(area);
  ChartDocPoint anchor;
  ChartDocPoint p;
  MouseToDocPoint(area, clickPoint, &anchor);
  MouseToDocPoint(area, mouse, &p);
  *rect = SpanRect(anchor, p);
  FrameDocBox(area, *rect);
  Point last = mouse;
  while (StillTracking()) {
    GetMouse(&mouse);
    MoveRulerMarks(area, mouse);
    if (ScrollWhileTracking(area, mouse, true, [&] { FrameDocBox(area, *rect); })) last = kNoMouse;
    if (SamePoint(mouse, last)) continue;
    last = mouse;
    MouseToDocPoint(area, mouse, &p);
    const ChartDocRect r = SpanRect(anchor, p);
    if (SameDocRect(r, *rect)) continue;
    FrameDocBox(area, *rect);
    *rect = r;
    FrameDocBox(area, *rect);
  }
  FrameDocBox(area, *rect);
  SetPenState(&savedPen);
  PenMode(patCopy);
  return SInt64(rect->right) - rect->left >= kChartMinTextBoxWidth;
}

// ---- The shape tools

void ShapeRectFromMouse(ChartArea* area, const ChartDocPoint& anchor, Point mousePoint,
                        SInt16 rotation, bool shift, bool holdWidth, bool holdHeight,
                        ChartDocRect* rect) {
  ChartDocPoint p;
  MouseToDocPoint(area, mousePoint, &p);
  const SInt64 sx = SInt64(p.x) - anchor.x;
  const SInt64 sy = SInt64(p.y) - anchor.y;
  SInt64 w = std::min<SInt64>(Abs64(sx), kChartMaxToolExtent);
  SInt64 h = std::min<SInt64>(Abs64(sy), kChartMaxToolExtent);
  if (shift || rotation != 0) w = h = std::max(w, h);
  const SInt32 x = SInt32(anchor.x + (sx < 0 ? -w : w));
  const SInt32 y = SInt32(anchor.y + (sy < 0 ? -h : h));
  if (!holdWidth) {
    rect->left = std::min(anchor.x, x);
    rect->right = std::max(anchor.x, x);
  }
  if (!holdHeight) {
    rect->top = std::max(anchor.y, y);
    rect->bottom = std::min(anchor.y, y);
  }
}

namespace {

// The shape's feedback: with option and an area, the object itself at the
// rectangle; else the rectangle's outline.
void DrawShapeFeedback(ChartArea* area, bool preview, const ChartDocRect& rect, Handle object) {
  if (preview && HasArea(rect)) {
    SetObjectBounds(area, rect, object);
    DrawObject(area, object);
    SetOutlinePen(area);
  } else {
    FrameDocBox(area, rect);
  }
}

}  // namespace

OSErr ShapeTool(ChartArea* area, Handle* object, Point clickPoint) {
  if (object == nullptr || *object == nullptr) return paramErr;
  Point mouse;
  bool moved = false;
  bool released = false;
  TrackDragStart(area, clickPoint, &mouse, &moved, &released);
  if (!moved) {
    DisposeChartObject(area, object);
    return noErr;
  }
  ChartDocPoint anchor;
  MouseToDocPoint(area, clickPoint, &anchor);
  PenState savedPen;
  GetPenState(&savedPen);
  SetOutlinePen(area);
  EnterOutlineMode(area);
  const SInt16 rotation = PrototypeRotation(area, *object);
  bool shift = false;
  bool option = false;
  ChartGetShiftOption(&shift, &option);
  bool holdWidth = false;
  bool holdHeight = false;
  ChartDocRect rect{anchor.y, anchor.x, anchor.y, anchor.x};
  ShapeRectFromMouse(area, anchor, mouse, rotation, shift, false, false, &rect);
  bool drawnOption = option;
  DrawShapeFeedback(area, drawnOption, rect, *object);
  Point drawnMouse = mouse;
  Point last = mouse;
  bool lastShift = shift;
  // The release ends the loop as its mouse-up event would.
  while (StillTracking()) {
    GetMouse(&mouse);
    if (holdWidth) mouse.h = drawnMouse.h;
    if (holdHeight) mouse.v = drawnMouse.v;
    MoveRulerMarks(area, mouse);
    ChartGetShiftOption(&shift, &option);
    if (ScrollWhileTracking(area, mouse, true,
                            [&] { DrawShapeFeedback(area, drawnOption, rect, *object); }))
      last = kNoMouse;
    if (!SamePoint(mouse, last) || shift != lastShift || option != drawnOption) {
      last = mouse;
      lastShift = shift;
      ChartDocRect r = rect;
      ShapeRectFromMouse(area, anchor, mouse, rotation, shift, holdWidth, holdHeight, &r);
      if (option != drawnOption || !SameDocRect(r, rect)) {
        DrawShapeFeedback(area, drawnOption, rect, *object);
        rect = r;
        drawnOption = option;
        drawnMouse = mouse;
        DrawShapeFeedback(area, drawnOption, rect, *object);
      }
    }
    EventRecord event;
    if (ChartHostNextEvent(kShapeEventMask, &event)) {
      if (event.what == mouseDown || event.what == mouseUp) break;
      if (event.what == keyDown) {
        const UInt8 c = UInt8(event.message & charCodeMask);
        if (c == 'h' || c == 'H') holdWidth = !holdWidth;
        if (c == 'v' || c == 'V') holdHeight = !holdHeight;
      }
    }
  }
  DrawShapeFeedback(area, drawnOption, rect, *object);
  SetPenState(&savedPen);
  PenMode(patCopy);
  LeaveOutlineMode(area);
  if (!HasArea(rect)) {
    DisposeChartObject(area, object);
    return noErr;
  }
  SetObjectBounds(area, rect, *object);
  if (!ChartObjectOnPage(area, *object)) return RefuseOffDocument(area, object);
  return noErr;
}

// ---- The line tool

bool LinePointFromMouse(ChartArea* area, Point mousePoint, const ChartDocPoint& anchor,
                        const ChartTransform* inverse, const ChartDocPoint& snapFrom,
                        bool constrain, const ChartDocRect* extent, ChartDocPoint* end) {
  ChartDocPoint p;
  if (inverse) {
    ChartDocPoint raw;
    ChartPixelToDocPoint(area, mousePoint, &raw);
    p = chart_tracking::ThroughTransform(area, *inverse, raw);
    if (area->coords.gridOn && area->coords.gridStep > 0) {
      const SInt32 step = area->coords.gridStep;
      p.x = SInt32(snapFrom.x + SInt64(ChartSnapToGrid(SInt32(SInt64(p.x) - snapFrom.x), step)));
      p.y = SInt32(snapFrom.y + SInt64(ChartSnapToGrid(SInt32(SInt64(p.y) - snapFrom.y), step)));
    }
  } else {
    MouseToDocPoint(area, mousePoint, &p);
  }
  if (constrain) ConstrainAngle(area, anchor.x, anchor.y, &p.x, &p.y);
  SInt64 left = std::min(anchor.x, p.x);
  SInt64 right = std::max(anchor.x, p.x);
  SInt64 bottom = std::min(anchor.y, p.y);
  SInt64 top = std::max(anchor.y, p.y);
  if (extent) {
    left = std::min<SInt64>(left, extent->left);
    right = std::max<SInt64>(right, extent->right);
    bottom = std::min<SInt64>(bottom, extent->bottom);
    top = std::max<SInt64>(top, extent->top);
  }
  const SInt64 width = right - left;
  const SInt64 height = top - bottom;
  if (width < kChartToolExtentLimit && height < kChartToolExtentLimit) *end = p;
  return width < kChartToolScrollLimit && height < kChartToolScrollLimit;
}

void TrackLine(ChartArea* area, Point* mousePoint, const ChartDocPoint& anchor, ChartDocPoint* end,
               Handle line) {
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  ChartTransform inverse;
  ChartSetIdentityTransform(&inverse);
  bool rotated = false;
  if (line) {
    ApplyObjectRotation(area, line);
    ChartTransform turned;
    ChartGetAreaTransform(area, &turned);
    (void)ChartInvertTransform(area, turned, &inverse);
    rotated = ObjectAngle(line) != 0;
  }
  const ChartDocPoint snapFrom = *end;
  // The drag began where the mouse is now: that is the first end.
  Point last = *mousePoint;
  bool lastShift = ChartShiftKeyDown();
  bool scrollAllowed = LinePointFromMouse(area, last, anchor, line ? &inverse : nullptr, snapFrom,
                                          lastShift && !rotated, nullptr, end);
  DrawFeedbackLine(area, anchor, *end);
  while (StillTracking()) {
    Point mouse;
    GetMouse(&mouse);
    MoveRulerMarks(area, mouse);
    const bool shift = ChartShiftKeyDown();
    if (ScrollWhileTracking(area, mouse, scrollAllowed,
                            [&] { DrawFeedbackLine(area, anchor, *end); }))
      last = kNoMouse;
    if (SamePoint(mouse, last) && shift == lastShift) continue;
    last = mouse;
    lastShift = shift;
    ChartDocPoint e = *end;
    scrollAllowed = LinePointFromMouse(area, mouse, anchor, line ? &inverse : nullptr, snapFrom,
                                       shift && !rotated, nullptr, &e);
    if (SameDocPoint(e, *end)) continue;
    DrawFeedbackLine(area, anchor, *end);
    *end = e;
    DrawFeedbackLine(area, anchor, *end);
  }
  *mousePoint = last;
  if (line) DrawFeedbackLine(area, anchor, *end);
  ChartSetAreaTransform(area, saved);
}

OSErr LineTool(ChartArea* area, Handle* object, Point clickPoint) {
  *object = nullptr;
  Point mouse;
  bool moved = false;
  bool released = false;
  TrackDragStart(area, clickPoint, &mouse, &moved, &released);
  if (!moved) return noErr;
  ChartEndTextEditing(area);
  ChartPenState savedPen;
  ChartSaveLineState(area, &savedPen);
  ChartDocPoint anchor;
  MouseToDocPoint(area, clickPoint, &anchor);
  SetLineFeedbackPen(area);
  ChartDocPoint end = anchor;
  TrackLine(area, &mouse, anchor, &end, nullptr);
  OSErr err = noErr;
  if (SameDocPoint(end, anchor))
    DrawFeedbackLine(area, anchor, end);  // the zero-length feedback
  else
    err = NewLineObject(area, anchor, end, object);
  ChartRestoreLineState(area, savedPen);
  PenMode(patCopy);
  if (err != noErr) return err;
  if (*object && !ChartObjectOnPage(area, *object)) return RefuseOffDocument(area, object);
  return noErr;
}

// ---- The polygon tool

void TrackPolygon(ChartArea* area, Point, const ChartDocPoint&, ChartDocPoint* lastPoint,
                  Handle pointList, bool* closed) {
  *closed = false;
  const SInt32 minStep = FixDiv(3072, area->coords.zoom);
  const SInt16 n = ChartPointCount(pointList);
  if (n == 0 || !SameDocPoint(ChartGetPoint(pointList, SInt16(n - 1)), *lastPoint))
    if (ChartAppendPoint(area, *lastPoint, pointList) != noErr) return;
  ChartDocPoint vertex = *lastPoint;
  ChartDocPoint end = vertex;
  bool wasDown = GetCurrentEventButtonState() != 0;
  Point last = kNoMouse;
  bool lastShift = false;
  bool scrollAllowed = true;
  // Around a scroll the whole polygon so far goes and comes back.
  auto drawnSoFar = [&] {
    const SInt16 count = ChartPointCount(pointList);
    for (SInt16 i = 1; i < count; ++i)
      DrawFeedbackLine(area, ChartGetPoint(pointList, SInt16(i - 1)), ChartGetPoint(pointList, i));
    DrawBand(area, vertex, end);
  };
  for (;;) {
    bool clicked = false;
    bool finished = false;
    while (!clicked && !finished) {
      const bool down = Button();
      Point mouse;
      GetMouse(&mouse);
      MoveRulerMarks(area, mouse);
      const bool shift = ChartShiftKeyDown();
      if (ScrollWhileTracking(area, mouse, scrollAllowed, drawnSoFar)) last = kNoMouse;
      if (!SamePoint(mouse, last) || shift != lastShift) {
        last = mouse;
        lastShift = shift;
        ChartDocRect extent;
        ChartPointsBounds(&extent, pointList);
        ChartDocPoint e = end;
        scrollAllowed =
            LinePointFromMouse(area, mouse, vertex, nullptr, vertex, shift, &extent, &e);
        if (!SameDocPoint(e, end)) {
          DrawBand(area, vertex, end);
          end = e;
          DrawBand(area, vertex, end);
        }
      }
      // A press of the scripted button is the click the event would bring.
      if (down && !wasDown) clicked = true;
      wasDown = down;
      if (clicked) break;
      EventRecord event;
      if (ChartHostNextEvent(kPolygonEventMask, &event)) {
        if (event.what == mouseDown) {
          clicked = true;
          break;
        }
        if (event.what == keyDown) {
          const UInt8 c = UInt8(event.message & charCodeMask);
          if (c == kEnterKey) {
            *closed = (event.modifiers & optionKey) != 0;
            finished = true;
            break;
          }
          if (c == kBackspaceKey || c == kDeleteKey) {
            const SInt16 count = ChartPointCount(pointList);
            if (count < 2) {
              finished = true;
              break;
            }
            const ChartDocPoint previous = ChartGetPoint(pointList, SInt16(count - 2));
            DrawBand(area, vertex, end);
            DrawFeedbackLine(area, previous, vertex);
            (void)ChartResizePointList(SInt16(count - 1), pointList);
            vertex = previous;
            DrawBand(area, vertex, end);
          }
        }
      }
      // Nobody is left to give the next click: the entry ends open.
      if (!platform::MouseInputPending()) finished = true;
    }
    if (finished) break;
    if (SameDocPoint(end, vertex)) break;  // a second click on the vertex
    const ChartDocPoint firstPoint = ChartGetPoint(pointList, 0);
    if (Abs64(SInt64(end.x) - firstPoint.x) > minStep ||
        Abs64(SInt64(end.y) - firstPoint.y) > minStep) {
      if (ChartAppendPoint(area, end, pointList) != noErr) break;
      vertex = end;  // the band stays on screen as the new edge
      continue;
    }
    *closed = true;
    break;
  }
  DrawBand(area, vertex, end);
  *lastPoint = vertex;
}

OSErr PolygonTool(ChartArea* area, Handle* object, Point clickPoint) {
  *object = nullptr;
  Point mouse;
  bool moved = false;
  bool released = false;
  TrackDragStart(area, clickPoint, &mouse, &moved, &released);
  ChartEndTextEditing(area);
  ChartPenState savedPen;
  ChartSaveLineState(area, &savedPen);
  ChartDocPoint anchor;
  MouseToDocPoint(area, clickPoint, &anchor);
  SetLineFeedbackPen(area);
  auto restorePen = [&] {
    ChartRestoreLineState(area, savedPen);
    PenMode(patCopy);
  };
  Handle points = nullptr;
  if (const OSErr err = ChartNewPointList(0, &points); err != noErr) {
    restorePen();
    return err;
  }
  ChartDocPoint last = anchor;
  if (moved) {
    ChartDocPoint end = anchor;
    TrackLine(area, &mouse, anchor, &end, nullptr);
    if (SameDocPoint(end, anchor)) {
      DrawFeedbackLine(area, anchor, end);
      ChartDisposeHandle(&points);
      restorePen();
      return noErr;
    }
    OSErr err = ChartAppendPoint(area, anchor, points);
    if (err == noErr) err = ChartAppendPoint(area, end, points);
    if (err != noErr) {
      DrawFeedbackLine(area, anchor, end);
      ChartDisposeHandle(&points);
      restorePen();
      return err;
    }
    last = end;
  }
  bool closed = false;
  TrackPolygon(area, clickPoint, anchor, &last, points, &closed);
  const SInt16 count = ChartPointCount(points);
  if (count < 3) {
    // Nothing is made: the edges drawn go, and the area they covered is
    // redrawn for whatever lay under them.
    for (SInt16 i = 1; i < count; ++i)
      DrawFeedbackLine(area, ChartGetPoint(points, SInt16(i - 1)), ChartGetPoint(points, i));
    if (count == 2) {
      ChartDocRect covered;
      ChartPointsBounds(&covered, points);
      const SInt32 outset = SInt32(SInt64(area->coords.penWidth) + 2048);
      ChartInsetDocRect(&covered, -outset, -outset);
      Rect pixels;
      ChartDocRectToPixel(area, covered, &pixels);
      InvalidateContentRect(area, pixels);
    }
    ChartDisposeHandle(&points);
    restorePen();
    return noErr;
  }
  restorePen();
  if (const OSErr err = NewPolygonObject(area, points, closed, object); err != noErr) return err;
  if (!ChartObjectOnPage(area, *object)) return RefuseOffDocument(area, object);
  return noErr;
}
