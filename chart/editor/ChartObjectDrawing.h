// Drawing of a chart document's objects: the dispatcher by kind, the
// update drawing, the kinds drawn here (arcs, lines with arrow heads,
// charts, rotated images), the cached-bitmap drawing text blocks and
// pictures share, the pen and fill setup, and the selection handles.
//
// Everything draws into the current port (a window's backing buffer, an
// offscreen world, a picture being recorded, a printing page) through the
// area's object transform and view. The area's switches: recordingPicture
// (picture comments are written), probeMode (the pixel hit test: solid
// black, no colours), probeThickLines (pens at least two points), and
// outlineDepth below 0 (XOR feedback: no fills, solid black pens).
//
// Picture comments: 140/141 around a group, 170 to 173 for arrow heads, 182
// the line width, 190/191 around the QuickDraw rotated drawing that
// PostScript printers skip, 200/201/202 around the unrotated copy they
// turn themselves, 142/143 around a bitmap.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartOffscreenImage.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

enum : SInt16 {
  kChartPicGroupBegin = 140,
  kChartPicGroupEnd = 141,
  kChartPicBitmapBegin = 142,
  kChartPicBitmapEnd = 143,
  kChartPicArrowAtEnd = 170,
  kChartPicArrowAtStart = 171,
  kChartPicArrowBoth = 172,
  kChartPicArrowEnd = 173,
  kChartPicLineWidth = 182,
  kChartPicPostScriptBegin = 190,
  kChartPicPostScriptEnd = 191,
  kChartPicRotateBegin = 200,
  kChartPicRotateEnd = 201,
  kChartPicRotateCenter = 202,
};

// The dispatcher: a hidden object draws nothing; a group draws its members
// in order (between 140 and 141 into a picture).
void DrawObject(ChartArea* area, Handle object);
// The update drawing: every object whose document box meets rect, groups
// descended (their own hidden flag is not looked at).
void DrawObjectsInRect(ChartArea* area, const ChartDocRect& rect, Handle array);

void DrawArc(ChartArea* area, Handle object);
void FillArcObject(ChartArea* area, bool rotated, Handle object);
void FrameArcObject(ChartArea* area, bool rotated, Handle object);
void DrawLineObject(ChartArea* area, Handle object);
void DrawChartObject(ChartArea* area, Handle object);
void DrawChartOutline(ChartArea* area, bool fill, bool frame, Handle object);

// Rotated images (kind 4): the source bitmap (side part's sourceImage) and
// its rotated cache (imageCache).
void DrawRotatedImage(ChartArea* area, Handle object);
void CopyImageBits(ChartArea* area, bool bitmapComments, bool whiteInk, ChartOffscreenImage* image,
                   const Rect& srcRect, const Rect& dstRect, RgnHandle maskRegion);
void RotatedImageRect(ChartArea* area, const Rect& imageRect, Rect* rect, Handle object);
// On a byte copy still sharing the source's bitmaps: its own copies (the
// copy's records left as they were on failure).
[[nodiscard]] OSErr DuplicateRotatedImage(ChartArea* area, Handle object);
void DisposeRotatedImage(ChartArea* area, Handle object);

// The cached bitmap of a text block or picture drawn at the object's place
// (a framed white placeholder without one).
void DrawObjectCache(ChartArea* area, Handle object);
// Draws the unrotated object into a new bitmap of the object's size at 100 %
// through renderer (the object's depth preference first, then 1 bit) and
// turns it by the object's angle; *image empty for an unrotated object or
// when nothing could be made.
using ChartCacheRenderer = bool (*)(ChartArea* area, Handle object, SInt16 depth,
                                    ChartOffscreenImage* image);
void PrepareRotatedCache(ChartArea* area, ChartOffscreenImage* image, Handle object,
                         ChartCacheRenderer renderer);

// Pen and fill setup before every outline and fill.
void SetPenPaint(ChartArea* area, const ChartPen& pen);
void SetFillPaint(ChartArea* area, const ChartPaint& paint);
// The pattern a paint fills with after SetFillPaint (its bytes, or all
// black / white for a shade).
void PaintPattern(ChartArea* area, const ChartPaint& paint, Pattern* pattern);

// Selection handles, drawn in patXor: drawing them twice erases them.
void DrawSelectionHandles(ChartArea* area, const ChartDocRect& rect, SInt16 handleStyle,
                          Handle array);
void DrawObjectHandles(ChartArea* area, SInt16 handleStyle, Handle object);
void DrawBoxHandles(ChartArea* area, Handle object);
void DrawArcHandles(ChartArea* area, SInt16 handleStyle, Handle object);
void DrawLineHandles(ChartArea* area, Handle object);
void DrawPolygonHandles(ChartArea* area, Handle object);
void DrawChartObjectHandles(ChartArea* area, Handle object);
void PaintHandles(ChartArea* area, SInt16 count, const Point* points);
void PaintHandle(ChartArea* area, SInt16 h, SInt16 v);
