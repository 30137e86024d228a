// Drawing of chart objects (ChartObjectDrawing.h).
//
// A rotated object recorded into a picture is written twice: unrotated
// between the rotation comments with pen mode 23 (QuickDraw draws nothing,
// a PostScript printer turns it), then turned by QuickDraw between 190 and
// 191 (which PostScript printers skip). On screen only the second drawing
// shows.
#include "chart/editor/ChartObjectDrawing.h"

#include <algorithm>
#include <cstdlib>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTransforms.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPictureObjects.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/FixedMath.h"
#include "platform/TransferModes.h"
#include "platform/draw/Pictures.h"

namespace {

constexpr SInt16 kInvisiblePenMode = 23;

// A negative outlineDepth selects outline feedback: fills are skipped, pens turn solid black even
// for paint kind 0, and a chart shrinks to its frame.
bool Feedback(const ChartArea* area) { return area->outlineDepth < 0; }
bool IntoPicture(const ChartArea* area) { return area->recordingPicture != 0; }

// Does nothing unless a picture is being recorded, so the drawing code can call it on screen too
// without a test of its own.
void Comment(ChartArea* area, SInt16 kind) {
  if (IntoPicture(area)) PicComment(kind, 0, nullptr);
}

void FillPatternBytes(Pattern* p, UInt8 byte) {
  std::fill(std::begin(p->pat), std::end(p->pat), byte);
}

// A point of the ellipse at an angle, through the area's transform.
ChartDocPoint EllipsePoint(ChartArea* area, Handle object, SInt32 degrees) {
  // QuickDraw's fixed-point trigonometry takes radians as a 16.16 Fixed, so the whole degrees are
  // shifted up before the conversion.
  const Fixed a = ChartDegreesToRadians(Fixed(degrees) << 16);
  const SInt32 cx = ObjGet32(object, chartobj::kArcCenterX);
  const SInt32 cy = ObjGet32(object, chartobj::kArcCenterY);
  // Document y grows upward, so angles run counterclockwise from the right: 0 degrees gives (cx +
  // radiusH, cy), 90 degrees gives (cx, cy + radiusV), the top of the ellipse.
  ChartDocPoint p{SInt32(cy + FracMul(ObjGet32(object, chartobj::kArcRadiusV), FracSin(a))),
                  SInt32(cx + FracMul(ObjGet32(object, chartobj::kArcRadiusH), FracCos(a)))};
  ChartApplyTransform(area, p, &p);
  return p;
}

Point ToPixel(ChartArea* area, const ChartDocPoint& p) {
  Point pixel;
  ChartDocPointToPixel(area, p, &pixel);
  return pixel;
}

// 48 segments make a full turn and shorter arcs get their share: 90 degrees gives 12. The lower
// limit matters below 8 degrees, where the integer division yields 0 (5 * 48 / 360). The sign of
// the extent does not count.
SInt16 ArcSegments(SInt16 extent) { return SInt16(std::max(1, 48 * std::abs(extent) / 360)); }

// The arc traced in segments through the transforms.
void TraceArc(ChartArea* area, Handle object) {
  const SInt16 extent = ObjGet16(object, chartobj::kArcExtent);
  ChartDrawArc(area, ObjGet32(object, chartobj::kArcCenterX),
               ObjGet32(object, chartobj::kArcCenterY), ObjGet32(object, chartobj::kArcRadiusV),
               ObjGet32(object, chartobj::kArcRadiusH), ObjGet16(object, chartobj::kArcStart),
               extent, ArcSegments(extent), false);
}

// Bounds of the whole ellipse, not of the arc's visible part, as QuickDraw's arc calls expect. The
// top is cy + ry because document y grows upward. The rotation transform is not applied, so this
// serves only the unrotated drawing.
Rect ArcPixelRect(ChartArea* area, Handle object) {
  const SInt32 cx = ObjGet32(object, chartobj::kArcCenterX);
  const SInt32 cy = ObjGet32(object, chartobj::kArcCenterY);
  const SInt32 rx = ObjGet32(object, chartobj::kArcRadiusH);
  const SInt32 ry = ObjGet32(object, chartobj::kArcRadiusV);
  Rect r;
  ChartDocRectToPixel(area, {cy + ry, cx - rx, cy - ry, cx + rx}, &r);
  // A QuickDraw rectangle excludes its bottom and right edges; one more pixel on each side brings
  // the ellipse's outermost row and column in.
  r.bottom = SInt16(r.bottom + 1);
  r.right = SInt16(r.right + 1);
  return r;
}

// Goes through the area's transform corner by corner, so the frame follows a rotation the caller
// has set. The first corner is repeated to close the path, which also lets the same call be
// recorded between OpenPoly and ClosePoly.
void FrameDocOutline(ChartArea* area, const ChartDocRect& b) {
  const ChartDocPoint corners[5] = {
      {b.top, b.left}, {b.top, b.right}, {b.bottom, b.right}, {b.bottom, b.left}, {b.top, b.left}};
  for (int i = 0; i < 5; ++i) {
    ChartDocPoint p;
    ChartApplyTransform(area, corners[i], &p);
    const Point pixel = ToPixel(area, p);
    if (i == 0)
      MoveTo(pixel.h, pixel.v);
    else
      LineTo(pixel.h, pixel.v);
  }
}

// The result points into the object's own relocatable block, so it holds only as long as that
// block stays where it is; fetch it again after anything that may move memory. Kinds without a
// cache give nil.
ChartOffscreenImage* CacheOf(Handle object) {
  switch (ObjectKind(object)) {
    case kChartTextObject:
    case kChartPictureObject:
    case kChartRotatedImageObject:
      if (ChartObjectSide* side = ChartObjectSidePart(object)) return &side->imageCache;
      return nullptr;
    default: return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The dispatcher.

void DrawObject(ChartArea* area, Handle object) {
  // Tested for members as well, since groups recurse through here: a hidden group hides everything
  // in it, and a hidden member is left out of a visible group. Nil entries of an array end here
  // too.
  if (object == nullptr || (ObjectFlags(object) & kChartObjHidden)) return;
  switch (ObjectKind(object)) {
    case kChartTextObject: DrawTextObject(area, object); break;
    case kChartPictureObject: DrawPictureObject(area, object); break;
    case kChartGraphObject: DrawChartObject(area, object); break;
    case kChartRotatedImageObject: DrawRotatedImage(area, object); break;
    case kChartRectObject: DrawRectObject(area, object); break;
    case kChartPolygonObject: DrawPolygonObject(area, object); break;
    case kChartArcObject: DrawArc(area, object); break;
    case kChartLineObject: DrawLineObject(area, object); break;
    case kChartGroupObject: {
      Comment(area, kChartPicGroupBegin);
      Handle members = ObjectMembers(object);
      // Members are drawn from the first to the last, which keeps the last on top. A group inside
      // a group writes its own begin and end comments, nested in the outer pair.
      const SInt16 n = ObjectArrayCount(members);
      for (SInt16 i = 0; i < n; ++i) DrawObject(area, ObjectArrayAt(members, i));
      Comment(area, kChartPicGroupEnd);
      break;
    }
    default: break;
  }
}

void DrawObjectsInRect(ChartArea* area, const ChartDocRect& rect, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) {
    Handle entry = ObjectArrayAt(array, i);
    if (entry == nullptr) continue;
    // Groups are opened instead of tested as a whole, so only the members that meet the rectangle
    // are drawn. This path does not write the group comments that DrawObject does.
    if (ObjectKind(entry) == kChartGroupObject)
      DrawObjectsInRect(area, rect, ObjectMembers(entry));
    else if (ObjectIntersectsRect(area, rect, entry))
      DrawObject(area, entry);
  }
}

// ---------------------------------------------------------------------------
// Pen and fill.

void PaintPattern(ChartArea* area, const ChartPaint& paint, Pattern* pattern) {
  // Probing and feedback need the shape, not its look, so both get solid black whatever the paint
  // says.
  if (area->probeMode || Feedback(area)) {
    FillPatternBytes(pattern, 0xFF);
    return;
  }
  // The pattern only tells white from not white: shades 5000 and 10000 both give solid bytes,
  // shade 0 gives empty ones. The rest of the look comes from the packed colour, which SetPenPaint
  // and SetFillPaint set.
  if (paint.kind == 1) {
    FillPatternBytes(pattern, paint.Shade() != 0 ? 0xFF : 0x00);
    return;
  }
  std::copy(std::begin(paint.pattern), std::end(paint.pattern), pattern->pat);
}

// Sets the size, pattern and foreground colour for a line. The colour is not part of a PenState,
// so restoring the saved pen does not undo it; DrawArc and DrawLineObject set black again at their
// end for that reason.
void SetPenPaint(ChartArea* area, const ChartPen& pen) {
  SInt16 width = pen.width;
  if (IntoPicture(area)) {
    // The high word is the numerator and the low word the denominator of the recorded line width.
    // It is taken before the probe widening below, so a picture gets the object's own width.
    const SInt32 fraction = ChartLineWidthFraction(area, width);
    ChartPicLineWidth(area, SInt16(fraction >> 16), SInt16(fraction & 0xFFFF));
  }
  // A probe with this flag treats thin lines as two points wide (2048 at 1024 per point): a 1024
  // pen becomes 2048, a 3072 pen keeps its width.
  if (area->probeThickLines && width < 2048) width = 2048;
  ChartSetPenWidth(area, width);
  Pattern pattern;
  if (Feedback(area) || area->probeMode) {
    FillPatternBytes(&pattern, 0xFF);
    ChartForeBlack();
  } else {
    PaintPattern(area, pen.paint, &pattern);
    if (pen.paint.kind == 1 || pen.paint.kind == 2) ChartForeColorPacked(UInt32(pen.paint.color));
  }
  PenPat(&pattern);
}

void SetFillPaint(ChartArea* area, const ChartPaint& paint) {
  // Feedback needs no test here because FillArcObject returns before it sets a colour in that
  // case.
  if (area->probeMode) return;
  if (paint.kind == 1 || paint.kind == 2) ChartForeColorPacked(UInt32(paint.color));
}

// ---------------------------------------------------------------------------
// Arcs.

void FillArcObject(ChartArea* area, bool rotated, Handle object) {
  // The unrotated fill uses QuickDraw's own arc call; the rotated one must build a polygon,
  // because QuickDraw arcs fit only ellipses whose axes are upright. The caller sets the rotation
  // transform before passing rotated as true.
  const ChartPaint fill = ObjGetPaint(object, chartobj::kFill);
  if (fill.kind == 0 || Feedback(area)) return;
  SetFillPaint(area, fill);
  Pattern pattern;
  PaintPattern(area, fill, &pattern);
  if (rotated) {
    ChartBeginThinPen(area);
    PolyHandle poly = OpenPoly();
    TraceArc(area, object);
    ClosePoly();
    ChartEndThinPen(area);
    // OpenPoly can fail for lack of memory; the fill is then left out and drawing goes on.
    if (poly != nullptr) {
      FillPoly(poly, &pattern);
      KillPoly(poly);
    }
    return;
  }
  const Rect r = ArcPixelRect(area, object);
  PenState saved;
  GetPenState(&saved);
  PenPat(&pattern);
  // QuickDraw measures clockwise from the top, the object counterclockwise from the right. A
  // stored start of 0 becomes 450, which is 90 after a full turn and so the right side; a start of
  // 90 becomes 360, the top. The extent changes sign for the same reason: 90 becomes -90.
  PaintArc(&r, SInt16(450 - ObjGet16(object, chartobj::kArcStart)),
           SInt16(-ObjGet16(object, chartobj::kArcExtent)));
  // The pen gets back its old position, size and mode, but its pattern is left black and not what
  // it was on entry. Keeping the mode matters to DrawArc, whose invisible mode must last from the
  // fill to the frame.
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  saved.pnPat = black;
  SetPenState(&saved);
}

void FrameArcObject(ChartArea* area, bool rotated, Handle object) {
  const ChartPen pen = ObjGetPen(object, chartobj::kPen);
  // An arc without a pen paint has no frame, yet feedback still outlines it, since otherwise a
  // shape with only a fill would show nothing while it is dragged or probed that way.
  if (pen.paint.kind == 0 && !Feedback(area)) return;
  PenState saved;
  GetPenState(&saved);
  SetPenPaint(area, pen);
  if (rotated) {
    TraceArc(area, object);
  } else {
    Rect r = ArcPixelRect(area, object);
    PenState now;
    GetPenState(&now);
    // FrameArc draws inside its rectangle, so the rectangle grows by half the pen to centre the
    // line on the ellipse. A 4-pixel pen moves each side out by 2; a 1-pixel pen moves nothing.
    // The size is read back from the port because SetPenPaint has turned document units into
    // pixels.
    const SInt16 half = SInt16(now.pnSize.h / 2);
    r.top = SInt16(r.top - half);
    r.left = SInt16(r.left - half);
    r.bottom = SInt16(r.bottom + half);
    r.right = SInt16(r.right + half);
    FrameArc(&r, SInt16(450 - ObjGet16(object, chartobj::kArcStart)),
             SInt16(-ObjGet16(object, chartobj::kArcExtent)));
  }
  // Sets the recorded line width back to 1/1, so that the next object in the picture does not
  // inherit this one's width.
  if (IntoPicture(area)) {
    ChartPicLineWidth(area, 1, 1);
    PenSize(1, 1);
  }
  SetPenState(&saved);
}

void DrawArc(ChartArea* area, Handle object) {
  if (ObjectAngle(object) != 0) {
    // The unrotated pass must run before the rotation is applied to the area below. Both arc calls
    // put the pen mode back as they found it, so mode 23 covers fill and frame alike; patCopy has
    // to return before the second pass or that would draw nothing either.
    if (IntoPicture(area)) {
      bool begun = false;
      EmitRotationComments(area, &begun, object);
      PenMode(kInvisiblePenMode);
      FillArcObject(area, false, object);
      FrameArcObject(area, false, object);
      PenMode(patCopy);
      // The closing comment is written only if EmitRotationComments reported an opening one, which
      // keeps the pairs balanced.
      if (begun) Comment(area, kChartPicRotateEnd);
    }
    // The rotation is set on the area, not on the object, so the saved transform must be put back
    // or each later object would be turned as well.
    ChartTransform saved;
    ChartGetAreaTransform(area, &saved);
    ApplyObjectRotation(area, object);
    Comment(area, kChartPicPostScriptBegin);
    FillArcObject(area, true, object);
    FrameArcObject(area, true, object);
    Comment(area, kChartPicPostScriptEnd);
    ChartSetAreaTransform(area, saved);
  } else {
    FillArcObject(area, false, object);
    FrameArcObject(area, false, object);
  }
  ChartForeBlack();
}

// ---------------------------------------------------------------------------
// Lines.

void DrawLineObject(ChartArea* area, Handle object) {
  const ChartPen pen = ObjGetPen(object, chartobj::kPen);
  if (pen.paint.kind == 0 && !Feedback(area)) return;
  ChartTransform savedTransform;
  ChartGetAreaTransform(area, &savedTransform);
  // A line needs no second, unrotated pass: its two ends are turned here and everything after
  // works on the turned points p1 and p2, arrowheads included.
  ApplyObjectRotation(area, object);
  PenState savedPen;
  GetPenState(&savedPen);
  // 1 puts a head at the start, 2 at the end, 3 at both. The style must be 1 as well; with another
  // style the ends value has no effect.
  const UInt8 ends = ObjGet8(object, chartobj::kArrowEnds);
  const bool heads = ObjGet8(object, chartobj::kArrowStyle) == 1;
  const bool atP1 = ends == 1 || ends == 3;
  const bool atP2 = ends == 2 || ends == 3;
  ChartDocPoint p1, p2;
  ChartApplyTransform(area, ObjGetDocPoint(object, chartobj::kLineStart), &p1);
  ChartApplyTransform(area, ObjGetDocPoint(object, chartobj::kLineEnd), &p2);
  if (IntoPicture(area) && heads) {
    if (ends == 3)
      Comment(area, kChartPicArrowBoth);
    else if (atP1)
      Comment(area, kChartPicArrowAtStart);
    else if (atP2)
      Comment(area, kChartPicArrowAtEnd);
    // QuickDraw draws nothing with a zero-size pen, so this line from tip to tip only enters the
    // picture, for a printer that understands the arrow comments. The shaft and heads seen on
    // screen are drawn further down.
    PenSize(0, 0);
    const Point a = ToPixel(area, p1), b = ToPixel(area, p2);
    MoveTo(a.h, a.v);
    LineTo(b.h, b.v);
    PenSize(1, 1);
    Comment(area, kChartPicArrowEnd);
  }
  SetPenPaint(area, pen);
  // Taken after SetPenPaint because the heads are filled with the line's own pattern and the pen
  // size must be set back after each of them.
  PenState penNow;
  GetPenState(&penNow);
  // The shaft runs tip to tip unless a head is drawn: ArrowHeadPoints is then given s or e to set
  // where the shaft meets that head.
  ChartDocPoint s = p1, e = p2;
  struct Head {
    ChartDocPoint tip, barb1, barb2;
  } headsDrawn[2];
  int headCount = 0;
  if (atP1 && heads) {
    Head& h = headsDrawn[headCount++];
    h.tip = p1;
    // The far end comes first and the tip second, so the head points away from the line. For the
    // other end the two points swap places.
    ArrowHeadPoints(area, pen.width, p2, p1, &h.barb1, &h.barb2, &s);
  }
  if (atP2 && heads) {
    Head& h = headsDrawn[headCount++];
    h.tip = p2;
    ArrowHeadPoints(area, pen.width, p1, p2, &h.barb1, &h.barb2, &e);
  }
  const Point ps = ToPixel(area, s), pe = ToPixel(area, e);
  MoveTo(ps.h, ps.v);
  LineTo(pe.h, pe.v);
  for (int i = 0; i < headCount; ++i) {
    const Point tip = ToPixel(area, headsDrawn[i].tip);
    const Point b1 = ToPixel(area, headsDrawn[i].barb1);
    const Point b2 = ToPixel(area, headsDrawn[i].barb2);
    const Point size = penNow.pnSize;
    // The triangle is recorded as a path and filled, not framed, so the line's width is set aside
    // while it is traced and returned before the fill.
    PenSize(1, 1);
    PolyHandle poly = OpenPoly();
    MoveTo(tip.h, tip.v);
    LineTo(b1.h, b1.v);
    LineTo(b2.h, b2.v);
    LineTo(tip.h, tip.v);
    ClosePoly();
    PenSize(size.h, size.v);
    if (poly != nullptr) {
      FillPoly(poly, &penNow.pnPat);
      KillPoly(poly);
    }
  }
  if (IntoPicture(area)) {
    ChartPicLineWidth(area, 1, 1);
    PenSize(1, 1);
  }
  SetPenState(&savedPen);
  ChartForeBlack();
  // Puts the unrotated transform back for the objects that follow.
  ChartSetAreaTransform(area, savedTransform);
}

// ---------------------------------------------------------------------------
// Charts.

namespace {
// Where the object lies against where the engine laid the chart out.
void ChartOffset(ChartArea* area, const Rect& pixelBounds, ChartRecordHandle chart, SInt16* dh,
                 SInt16* dv) {
  // Only the top-left corners are compared, so the result shifts the chart and does not scale it:
  // laid out at left 10 with the object at left 50, dh is 40.
  const Rect laid = ChartGetRect(chart, chartrec::kTotalRect);
  *dh = SInt16(pixelBounds.left - laid.left);
  *dv = SInt16(pixelBounds.top - laid.top);
  (void)area;
}
}  // namespace

void DrawChartOutline(ChartArea* area, bool fill, bool frame, Handle object) {
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  ApplyObjectRotation(area, object);
  const ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  if (fill) {
    PolyHandle poly = OpenPoly();
    FrameDocOutline(area, b);
    ClosePoly();
    if (poly != nullptr) {
      Pattern white;
      // An all-zero pattern paints the background colour, which wipes what lies beneath the
      // outline.
      FillPatternBytes(&white, 0);
      FillPoly(poly, &white);
      KillPoly(poly);
    }
  }
  if (frame) FrameDocOutline(area, b);
  ChartSetAreaTransform(area, saved);
}

void DrawChartObject(ChartArea* area, Handle object) {
  auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
  // A chart object without its record is still shown as a frame, so it can be seen and selected.
  if (Feedback(area) || chart == nullptr) {
    DrawChartOutline(area, false, true, object);
    return;
  }
  Rect pixels;
  ChartDocRectToPixel(area, ObjGetDocRect(object, chartobj::kBounds), &pixels);
  SInt16 dh, dv;
  ChartOffset(area, pixels, chart, &dh, &dv);
  (void)DrawChart(area, area->recordingPicture, dh, dv, chart);
}

// ---------------------------------------------------------------------------
// Rotated images.

void CopyImageBits(ChartArea* area, bool bitmapComments, bool whiteInk, ChartOffscreenImage* image,
                   const Rect& srcRect, const Rect& dstRect, RgnHandle maskRegion) {
  if (bitmapComments) Comment(area, kChartPicBitmapBegin);
  PenState pen;
  GetPenState(&pen);
  // White ink clears the pixels under the image's black ones (srcBic) and takes precedence over
  // the pen mode. Under an XOR pen the image is inverted in, so drawing it again removes it.
  // Otherwise srcOr leaves the image's white pixels transparent.
  const SInt16 mode = whiteInk               ? SInt16(srcBic)
                      : pen.pnMode == patXor ? SInt16(srcXor)
                                             : SInt16(srcOr);
  LockOffscreenImage(area, image);
  DrawOffscreenImage(area, image, srcRect, dstRect, mode, maskRegion);
  UnlockOffscreenImage(area, image);
  if (bitmapComments) Comment(area, kChartPicBitmapEnd);
  // The foreground colour does not survive this call, so a caller that copies twice must set it
  // before each copy, as DrawRotatedImage does.
  ChartForeBlack();
}

// Places a turned bitmap by its centre, since its size follows from the turned pixels and need not
// equal the object's pixel box.
void RotatedImageRect(ChartArea* area, const Rect& imageRect, Rect* rect, Handle object) {
  Rect box;
  ObjectPixelBox(area, &box, object);
  // The image's pixels are 100 % pixels: through document units they take
  // the view's zoom.
  const SInt16 w = ChartDocDistToPixels16(area, SInt32(imageRect.right - imageRect.left) * 1024);
  const SInt16 h = ChartDocDistToPixels16(area, SInt32(imageRect.bottom - imageRect.top) * 1024);
  const SInt16 ch = SInt16((box.left + box.right) >> 1);
  const SInt16 cv = SInt16((box.top + box.bottom) >> 1);
  // The far edges are derived from the near ones so that odd sizes stay exact: centre 60 and width
  // 41 give left 40 and right 81.
  rect->left = SInt16(ch - (w >> 1));
  rect->right = SInt16(rect->left + w);
  rect->top = SInt16(cv - (h >> 1));
  rect->bottom = SInt16(rect->top + h);
}

void DrawRotatedImage(ChartArea* area, Handle object) {
  ChartObjectSide* side = ChartObjectSidePart(object);
  if (side == nullptr) return;
  // Shade 0 means the image's ink is white. Probing and feedback ignore that, since white ink
  // would leave no mark for them.
  const bool whiteInk =
      !area->probeMode && ObjGet16(object, chartobj::kImageShade) == 0 && !Feedback(area);
  const UInt32 color = UInt32(ObjGet32(object, chartobj::kImageColor));
  // Stored as four 16-bit words in QuickDraw's order: top, left, bottom, right. It selects the
  // part of the source image that is shown.
  Rect shown = {ObjGet16(object, chartobj::kShownRect), ObjGet16(object, chartobj::kShownRect + 2),
                ObjGet16(object, chartobj::kShownRect + 4),
                ObjGet16(object, chartobj::kShownRect + 6)};
  Rect pixels;
  ChartDocRectToPixel(area, ObjGetDocRect(object, chartobj::kBounds), &pixels);
  const SInt16 angle = ObjectAngle(object);
  if (angle == 0) {
    if (!area->probeMode) ChartForeColorPacked(color);
    CopyImageBits(area, true, whiteInk, &side->sourceImage, shown, pixels, nullptr);
    return;
  }
  if (IntoPicture(area)) {
    bool begun = false;
    EmitRotationComments(area, &begun, object);
    // The invisible pen mode cannot hide this pass because CopyImageBits chooses its own transfer
    // mode. An empty mask region does it instead: QuickDraw copies no pixels, while the picture
    // still records the bitmap.
    RgnHandle empty = NewRgn();
    if (empty != nullptr) SetRectRgn(empty, 1, 1, 1, 1);
    if (!area->probeMode) ChartForeColorPacked(color);
    CopyImageBits(area, true, whiteInk, &side->sourceImage, shown, pixels, empty);
    if (empty != nullptr) DisposeRgn(empty);
    if (begun) Comment(area, kChartPicRotateEnd);
  }
  // The turned bitmap is made on the first drawing and kept. It is built at 100 %, so a change of
  // zoom does not spoil it; RotatedImageRect applies the zoom at each drawing.
  if (side->imageCache.pixels == nullptr) {
    Rect objectRect;
    ChartDocRectToPixel100(area, ObjGetDocRect(object, chartobj::kBounds), &objectRect);
    RotateOffscreenImage(area, angle, shown, objectRect, &side->sourceImage, &side->imageCache);
  }
  // A turned image too large to make: drawn unrotated at its place, as the
  // comments already describe it.
  ChartOffscreenImage* image = &side->imageCache;
  Rect src = side->imageCache.imageBounds;
  Rect dst;
  if (image->pixels == nullptr) {
    image = &side->sourceImage;
    src = shown;
    dst = pixels;
  } else {
    RotatedImageRect(area, src, &dst, object);
  }
  Comment(area, kChartPicPostScriptBegin);
  if (!area->probeMode) ChartForeColorPacked(color);
  CopyImageBits(area, false, whiteInk, image, src, dst, nullptr);
  Comment(area, kChartPicPostScriptEnd);
}

// Expects an object whose side part still refers to another object's bitmaps, as after a plain
// copy of the block. They are replaced by own copies and not freed here, because they belong to
// that other object.
OSErr DuplicateRotatedImage(ChartArea* area, Handle object) {
  ChartObjectSide* side = ChartObjectSidePart(object);
  if (side == nullptr) return nilHandleErr;
  ChartOffscreenImage source, cache;
  if (const OSErr err = DuplicateOffscreenImage(area, side->sourceImage, &source); err != noErr) {
    // On failure the references are cleared, so disposing of the incomplete copy cannot free the
    // bitmaps of the object it came from.
    side->sourceImage = ChartOffscreenImage{};
    side->imageCache = ChartOffscreenImage{};
    return err;
  }
  if (const OSErr err = DuplicateOffscreenImage(area, side->imageCache, &cache); err != noErr) {
    DisposeOffscreenImage(area, &source);
    side->sourceImage = ChartOffscreenImage{};
    side->imageCache = ChartOffscreenImage{};
    return err;
  }
  // The allocations above may have moved the object's block, so the pointer is fetched again
  // before it is written through.
  side = ChartObjectSidePart(object);
  side->sourceImage = source;
  side->imageCache = cache;
  return noErr;
}

void DisposeRotatedImage(ChartArea* area, Handle object) {
  if (ChartObjectSide* side = ChartObjectSidePart(object)) {
    DisposeOffscreenImage(area, &side->imageCache);
    DisposeOffscreenImage(area, &side->sourceImage);
  }
}

// ---------------------------------------------------------------------------
// Cached bitmaps of text blocks and pictures.

void DrawObjectCache(ChartArea* area, Handle object) {
  ChartOffscreenImage* image = CacheOf(object);
  // Without a bitmap the object appears as a white box with a frame, turned with the object.
  if (image == nullptr || image->pixels == nullptr) {
    DrawChartOutline(area, true, true, object);
    return;
  }
  Rect dst;
  // A turned bitmap keeps its own proportions around the object's centre; an unturned one is
  // stretched to the bounds.
  if (ObjectAngle(object) != 0)
    RotatedImageRect(area, image->imageBounds, &dst, object);
  else
    ChartDocRectToPixel(area, ObjGetDocRect(object, chartobj::kBounds), &dst);
  PenState pen;
  GetPenState(&pen);
  LockOffscreenImage(area, image);
  DrawOffscreenImage(area, image, image->imageBounds, dst,
                     pen.pnMode == patXor ? SInt16(srcXor) : SInt16(srcOr), nullptr);
  UnlockOffscreenImage(area, image);
}

// Overwrites image without freeing it, so the caller must have released an earlier cache. The
// image stays empty for an angle of 0, a missing renderer or a failed rendering, and
// DrawObjectCache then falls back to the outline.
void PrepareRotatedCache(ChartArea* area, ChartOffscreenImage* image, Handle object,
                         ChartCacheRenderer renderer) {
  *image = ChartOffscreenImage{};
  const SInt16 angle = ObjectAngle(object);
  if (angle == 0 || renderer == nullptr) return;
  ChartOffscreenImage plain;
  SInt16 depth = gChartGlobals != nullptr ? gChartGlobals->displayDepth : 1;
  if (depth < 1) depth = 1;
  bool made = renderer(area, object, depth, &plain);
  // If the bitmap cannot be made at the screen's depth, a 1-bit one is tried, which needs far less
  // memory: a failure at depth 8 gets a second chance, a failure at depth 1 does not.
  if (!made && depth >= 2) made = renderer(area, object, 1, &plain);
  if (!made || plain.pixels == nullptr) return;
  Rect objectRect;
  ChartDocRectToPixel100(area, ObjGetDocRect(object, chartobj::kBounds), &objectRect);
  RotateOffscreenImage(area, angle, plain.imageBounds, objectRect, &plain, image);
  // The unturned bitmap is only an intermediate step and is freed whether or not the rotation
  // succeeded.
  DisposeOffscreenImage(area, &plain);
}

// ---------------------------------------------------------------------------
// Selection handles.

void PaintHandle(ChartArea*, SInt16 h, SInt16 v) {
  // A square of 5 by 5 pixels centred on the point: h = 100 covers columns 98 to 102, as the right
  // edge 103 is excluded.
  const Rect r = {SInt16(v - 2), SInt16(h - 2), SInt16(v + 3), SInt16(h + 3)};
  PaintRect(&r);
}

void PaintHandles(ChartArea* area, SInt16 count, const Point* points) {
  for (SInt16 i = 0; i < count; ++i) PaintHandle(area, points[i].h, points[i].v);
}

void DrawBoxHandles(ChartArea* area, Handle object) {
  const ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  Point corners[4];
  // Relies on DrawObjectHandles having applied the object's rotation. Only a turned object needs
  // its corners transformed one by one.
  if (ObjectAngle(object) == 0) {
    Rect r;
    ChartDocRectToPixel(area, b, &r);
    corners[0] = {r.top, r.left};
    corners[1] = {r.top, r.right};
    corners[2] = {r.bottom, r.right};
    corners[3] = {r.bottom, r.left};
  } else {
    const ChartDocPoint doc[4] = {
        {b.top, b.left}, {b.top, b.right}, {b.bottom, b.right}, {b.bottom, b.left}};
    for (int i = 0; i < 4; ++i) {
      ChartDocPoint p;
      ChartApplyTransform(area, doc[i], &p);
      corners[i] = ToPixel(area, p);
    }
  }
  // Top-left, top-middle, top-right, right-middle, bottom-right,
  // bottom-middle, bottom-left, left-middle.
  Point handles[8];
  for (int i = 0; i < 4; ++i) {
    // Corners take the even places and the middle of each side the odd ones. The remainder closes
    // the ring: for i = 3 the next corner is 0, so handle 7 lies halfway up the left side.
    const Point a = corners[i], n = corners[(i + 1) % 4];
    handles[2 * i] = a;
    handles[2 * i + 1] = {SInt16((a.v + n.v) >> 1), SInt16((a.h + n.h) >> 1)};
  }
  PaintHandles(area, 8, handles);
}

void DrawArcHandles(ChartArea* area, SInt16 handleStyle, Handle object) {
  // Only style 3 marks the two ends of an arc. A full oval has both ends at the same point, so it
  // keeps the box handles.
  if (handleStyle != 3 || IsFullOval(area, object)) {
    DrawBoxHandles(area, object);
    return;
  }
  const SInt16 start = ObjGet16(object, chartobj::kArcStart);
  const SInt16 extent = ObjGet16(object, chartobj::kArcExtent);
  const Point points[2] = {ToPixel(area, EllipsePoint(area, object, start)),
                           ToPixel(area, EllipsePoint(area, object, SInt32(start) + extent))};
  PaintHandles(area, 2, points);
}

void DrawLineHandles(ChartArea* area, Handle object) {
  Point points[2];
  for (int i = 0; i < 2; ++i) {
    ChartDocPoint p;
    ChartApplyTransform(
        area, ObjGetDocPoint(object, i == 0 ? chartobj::kLineStart : chartobj::kLineEnd), &p);
    points[i] = ToPixel(area, p);
  }
  PaintHandles(area, 2, points);
}

void DrawPolygonHandles(ChartArea* area, Handle object) {
  Handle points = ObjectData(object);
  const SInt16 n = PolygonPointCount(points);
  for (SInt16 i = 0; i < n; ++i) {
    ChartDocPoint p;
    ChartApplyTransform(area, ChartGetPoint(points, i), &p);
    const Point pixel = ToPixel(area, p);
    PaintHandle(area, pixel.h, pixel.v);
  }
}

void DrawChartObjectHandles(ChartArea* area, Handle object) {
  auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
  // A selection id below 0x10000 gets the handles of the whole object; from there on the chart
  // draws its own selection marks, shifted by the same kind of offset as the chart itself.
  if (chart == nullptr || GetChartSelectionId(chart) < 0x10000) {
    DrawBoxHandles(area, object);
    return;
  }
  Rect pixels;
  ObjectPixelBox(area, &pixels, object);
  SInt16 dh, dv;
  ChartOffset(area, pixels, chart, &dh, &dv);
  (void)DrawChartSelection(area, dh, dv, chart);
}

void DrawObjectHandles(ChartArea* area, SInt16 handleStyle, Handle object) {
  if (object == nullptr || (ObjectFlags(object) & kChartObjHidden)) return;
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  // Applied once here for all kinds, so the handle routines below work with the area's transform
  // as they find it and must not rotate again.
  ApplyObjectRotation(area, object);
  switch (ObjectKind(object)) {
    case kChartTextObject:
      // A text block being edited shows no handles.
      if ((ObjectFlags(object) & kChartObjEditing) == 0) DrawBoxHandles(area, object);
      break;
    case kChartGraphObject: DrawChartObjectHandles(area, object); break;
    case kChartPolygonObject: DrawPolygonHandles(area, object); break;
    case kChartArcObject: DrawArcHandles(area, handleStyle, object); break;
    case kChartLineObject: DrawLineHandles(area, object); break;
    case kChartPictureObject:
    case kChartRotatedImageObject:
    case kChartRectObject:
    case kChartGroupObject: DrawBoxHandles(area, object); break;
    default: break;
  }
  ChartSetAreaTransform(area, saved);
}

void DrawSelectionHandles(ChartArea* area, const ChartDocRect& rect, SInt16 handleStyle,
                          Handle array) {
  PenState saved;
  GetPenState(&saved);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  // XOR with a black pattern inverts the pixels, so a second call with the same objects, geometry
  // and handle style removes the handles again. The selected flag is not consulted: the caller
  // passes the array whose objects should show handles.
  PenMode(patXor);
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) {
    Handle entry = ObjectArrayAt(array, i);
    if (entry != nullptr && ObjectIntersectsRect(area, rect, entry))
      DrawObjectHandles(area, handleStyle, entry);
  }
  SetPenState(&saved);
}
