// The splash window's shape. The outline is a ticket: a body with rounded
// corners and scalloped top and bottom edges, two notches in each side and
// a raised tab in the middle of the top. resources/Splash.r holds the same
// shape as the region SplashOutlinePath fills (its tests compare the two),
// so what the window's definition lets clicks reach is what is drawn.
#include "SplashWindow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TransferModes.h"
#include "platform/draw/RegionBytes.h"
#include "platform/draw/Regions.h"
#include "platform/ui/WindowDefinitions.h"

namespace forms {

namespace {

using SplashKind = SplashPathKind;

constexpr SplashPathElement kSplashOutlineTable[] = {
    {SplashKind::kMoveTo, 15, 16, 0, 0, 0, 0},
    // The top edge's left half, scalloped.
    {SplashKind::kQuadTo, 35, 16, 25, 24, 0, 0},
    {SplashKind::kQuadTo, 55, 16, 45, 24, 0, 0},
    {SplashKind::kQuadTo, 75, 16, 65, 24, 0, 0},
    {SplashKind::kQuadTo, 95, 16, 85, 24, 0, 0},
    {SplashKind::kQuadTo, 115, 16, 105, 24, 0, 0},
    // The tab.
    {SplashKind::kCubicTo, 135, 0, 125, 16, 125, 0},
    {SplashKind::kLineTo, 195, 0, 0, 0, 0, 0},
    {SplashKind::kCubicTo, 215, 16, 205, 0, 205, 16},
    // The top edge's right half.
    {SplashKind::kQuadTo, 235, 16, 225, 24, 0, 0},
    {SplashKind::kQuadTo, 255, 16, 245, 24, 0, 0},
    {SplashKind::kQuadTo, 275, 16, 265, 24, 0, 0},
    {SplashKind::kQuadTo, 295, 16, 285, 24, 0, 0},
    {SplashKind::kQuadTo, 315, 16, 305, 24, 0, 0},
    {SplashKind::kCubicTo, 330, 31, 323, 16, 330, 23},
    // The right side and its notches.
    {SplashKind::kLineTo, 330, 70, 0, 0, 0, 0},
    {SplashKind::kQuadTo, 330, 100, 314, 85, 0, 0},
    {SplashKind::kLineTo, 330, 140, 0, 0, 0, 0},
    {SplashKind::kQuadTo, 330, 170, 314, 155, 0, 0},
    {SplashKind::kLineTo, 330, 225, 0, 0, 0, 0},
    {SplashKind::kCubicTo, 315, 240, 330, 233, 323, 240},
    // The bottom edge, scalloped, right to left.
    {SplashKind::kQuadTo, 295, 240, 305, 232, 0, 0},
    {SplashKind::kQuadTo, 275, 240, 285, 232, 0, 0},
    {SplashKind::kQuadTo, 255, 240, 265, 232, 0, 0},
    {SplashKind::kQuadTo, 235, 240, 245, 232, 0, 0},
    {SplashKind::kQuadTo, 215, 240, 225, 232, 0, 0},
    {SplashKind::kQuadTo, 195, 240, 205, 232, 0, 0},
    {SplashKind::kQuadTo, 175, 240, 185, 232, 0, 0},
    {SplashKind::kQuadTo, 155, 240, 165, 232, 0, 0},
    {SplashKind::kQuadTo, 135, 240, 145, 232, 0, 0},
    {SplashKind::kQuadTo, 115, 240, 125, 232, 0, 0},
    {SplashKind::kQuadTo, 95, 240, 105, 232, 0, 0},
    {SplashKind::kQuadTo, 75, 240, 85, 232, 0, 0},
    {SplashKind::kQuadTo, 55, 240, 65, 232, 0, 0},
    {SplashKind::kQuadTo, 35, 240, 45, 232, 0, 0},
    {SplashKind::kQuadTo, 15, 240, 25, 232, 0, 0},
    {SplashKind::kCubicTo, 0, 225, 7, 240, 0, 233},
    // The left side and its notches, back to the start.
    {SplashKind::kLineTo, 0, 170, 0, 0, 0, 0},
    {SplashKind::kQuadTo, 0, 140, 16, 155, 0, 0},
    {SplashKind::kLineTo, 0, 100, 0, 0, 0, 0},
    {SplashKind::kQuadTo, 0, 70, 16, 85, 0, 0},
    {SplashKind::kLineTo, 0, 31, 0, 0, 0, 0},
    {SplashKind::kCubicTo, 15, 16, 0, 23, 7, 16},
};
static_assert(std::size(kSplashOutlineTable) == 43);

constexpr int kSplashCurvePieces = 8;

// The shape kept with the window; null before initialisation, after clean-up
// or when the resource was missing.
RgnHandle StoredSplashShape(WindowRef window) {
  RgnHandle shape = nullptr;
  UInt64 size = 0;
  if (GetWindowProperty(window, kSplashPropertyCreator, kSplashPropertyTag, sizeof shape, &size,
                        &shape) != noErr ||
      size != sizeof shape)
    return nullptr;
  return shape;
}

// Loads the resource's region. The resource is detached first so that the
// handle is ours to dispose of, whatever becomes of its bytes; a resource
// with unwritten changes cannot be detached and stays its file's.
RgnHandle LoadSplashShape() {
  Handle resource = GetResource(kSplashRegionType, kSplashRegionID);
  if (!resource) return nullptr;
  DetachResource(resource);
  const bool detached = ResError() == noErr;
  RgnHandle shape = NewRgn();
  if (shape) {
    HLock(resource);
    const OSErr err = platform::draw::RegionFromBytes(reinterpret_cast<const UInt8*>(*resource),
                                                      size_t(GetHandleSize(resource)), shape);
    HUnlock(resource);
    if (err != noErr || EmptyRgn(shape)) {
      DisposeRgn(shape);
      shape = nullptr;
    }
  }
  if (detached) DisposeHandle(resource);
  return shape;
}

// The shape at the window's place: its bounding box's top-left on the
// content's top-left, as the window stands now.
void PlaceSplashShape(WindowRef window, RgnHandle shape) {
  Rect content;
  if (GetWindowBounds(window, kWindowContentRgn, &content) != noErr) return;
  Rect box;
  GetRegionBounds(shape, &box);
  OffsetRgn(shape, SInt16(content.left - box.left), SInt16(content.top - box.top));
}

SInt32 SplashHitTest(WindowRef window, Point where) {
  if (RgnHandle shape = StoredSplashShape(window))
    return PtInRgn(where, shape) ? wInContent : wNoHit;
  Rect content;
  if (GetWindowBounds(window, kWindowContentRgn, &content) != noErr) return wNoHit;
  return PtInRect(where, &content) ? wInContent : wNoHit;
}

void GetSplashRegion(WindowRef window, GetWindowRegionRec* request) {
  if (!request || !request->winRgn) return;
  const WindowRegionCode code = request->regionCode;
  if (code == kWindowStructureRgn || code == kWindowContentRgn) {
    if (RgnHandle shape = StoredSplashShape(window)) {
      PlaceSplashShape(window, shape);
      CopyRgn(shape, request->winRgn);
    } else {
      Rect content;
      if (GetWindowBounds(window, kWindowContentRgn, &content) == noErr)
        RectRgn(request->winRgn, &content);
      else
        SetEmptyRgn(request->winRgn);
    }
  } else if (code <= kWindowTitleProxyIconRgn && code != 4) {
    SetEmptyRgn(request->winRgn);
  }
}

UInt16 SplashComponent(float value) {
  if (!(value > 0)) return 0;  // NaN too
  if (value >= 1) return 0xFFFF;
  return UInt16(std::lround(double(value) * 65535.0));
}

SInt16 SplashCoordinate(double value) { return SInt16(std::lround(value)); }

}  // namespace

std::span<const SplashPathElement> SplashOutline() { return kSplashOutlineTable; }

SInt32 SplashWindowDefinition(SInt16, WindowRef window, SInt16 message, intptr_t param) {
  switch (message) {
    case kWindowMsgDraw: SetPortWindowPort(window); return 0;
    case kWindowMsgHitTest: return SplashHitTest(window, WindowDefParamToPoint(param));
    case kWindowMsgCalculateShape:
      if (RgnHandle shape = StoredSplashShape(window)) PlaceSplashShape(window, shape);
      return 0;
    case kWindowMsgInitialize:
      if (RgnHandle shape = LoadSplashShape()) {
        if (SetWindowProperty(window, kSplashPropertyCreator, kSplashPropertyTag, sizeof shape,
                              &shape) != noErr)
          DisposeRgn(shape);
      }
      return 0;
    case kWindowMsgCleanUp:
      if (RgnHandle shape = StoredSplashShape(window)) {
        (void)RemoveWindowProperty(window, kSplashPropertyCreator, kSplashPropertyTag);
        DisposeRgn(shape);
      }
      return 0;
    case kWindowMsgGetFeatures:
      if (!param) return 0;
      *reinterpret_cast<UInt32*>(param) = kSplashWindowFeatures;
      return 1;
    case kWindowMsgGetRegion:
      GetSplashRegion(window, reinterpret_cast<GetWindowRegionRec*>(param));
      return 0;
    default: return 0;
  }
}

void SplashOutlinePath(CGrafPtr port, float red, float green, float blue, float alpha) {
  if (!port) return;
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  SetPort(port);
  PenState savedPen;
  GetPenState(&savedPen);
  RGBColor savedFore, savedOp;
  GetForeColor(&savedFore);
  GetOpColor(&savedOp);

  PolyHandle poly = OpenPoly();
  if (poly) {
    double h = 0, v = 0;  // the path's current point
    for (const SplashPathElement& e : kSplashOutlineTable) {
      switch (e.kind) {
        case SplashKind::kMoveTo: MoveTo(SplashCoordinate(e.x), SplashCoordinate(e.y)); break;
        case SplashKind::kLineTo: LineTo(SplashCoordinate(e.x), SplashCoordinate(e.y)); break;
        case SplashKind::kCubicTo:
        case SplashKind::kQuadTo:
          for (int i = 1; i <= kSplashCurvePieces; ++i) {
            const double t = double(i) / kSplashCurvePieces, u = 1 - t;
            double x, y;
            if (e.kind == SplashKind::kCubicTo) {
              x = u * u * u * h + 3 * u * u * t * e.c1x + 3 * u * t * t * e.c2x + t * t * t * e.x;
              y = u * u * u * v + 3 * u * u * t * e.c1y + 3 * u * t * t * e.c2y + t * t * t * e.y;
            } else {
              x = u * u * h + 2 * u * t * e.c1x + t * t * e.x;
              y = u * u * v + 2 * u * t * e.c1y + t * t * e.y;
            }
            LineTo(SplashCoordinate(x), SplashCoordinate(y));
          }
          break;
      }
      h = e.x;
      v = e.y;
    }
    ClosePoly();
    const RGBColor color{SplashComponent(red), SplashComponent(green), SplashComponent(blue)};
    const UInt16 weight = SplashComponent(alpha);
    const RGBColor opacity{weight, weight, weight};
    RGBForeColor(&color);
    OpColor(&opacity);
    PenNormal();
    PenMode(blend);
    PaintPoly(poly);
    KillPoly(poly);
  }

  OpColor(&savedOp);
  RGBForeColor(&savedFore);
  SetPenState(&savedPen);
  SetPort(savedPort);
}

}  // namespace forms
