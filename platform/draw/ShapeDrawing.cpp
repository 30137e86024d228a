// The shape verbs of the ports and their standard bottlenecks.
//
// Every verb goes through the current port's bottleneck for its shape
// (CurrentProcs), so a picture being recorded or a program's own procedure
// sees it. The standard bottlenecks record the call in the port's draw log,
// turn the shape into a region (Shapes.h) and paint it with the one fill
// primitive (Fill.h): frames and paints with the pen's ink and mode, erases
// with the background's in patCopy, inverts by inverting (or highlighting),
// fills with the pattern the verb was given, in patCopy.
//
// While a polygon or region is being defined in the port, the pen is hidden:
// lines and frames give their paths to it, and frames, paints and lines draw
// nothing (erase, invert and fill still do, as they use no pen).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/draw/Fill.h"
#include "platform/draw/PictureRecorder.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/Polygons.h"
#include "platform/draw/PortState.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/RegionRecording.h"
#include "platform/draw/Shapes.h"

namespace {

using platform::draw::Shape;
using platform::draw::ShapeKind;
using platform::sim::DrawKind;

struct VerbRegion {
  RgnHandle r = NewRgn();
  ~VerbRegion() { DisposeRgn(r); }
  operator RgnHandle() const { return r; }
};

bool CollectingPaths() {
  return platform::draw::PolygonBeingDefined() || platform::draw::RegionBeingDefined();
}

PenState CurrentPen() {
  PenState pen{};
  GetPenState(&pen);
  return pen;
}

// The ink and transfer mode a verb paints with in the port.
void VerbInk(GrafVerb verb, GrafPtr port, platform::draw::Ink* ink, SInt16* mode) {
  switch (verb) {
    case kQDGrafVerbErase:
      *ink = platform::draw::BackInk(port);
      *mode = patCopy;
      return;
    case kQDGrafVerbInvert:
      *ink = platform::draw::InvertInk();
      *mode = platform::draw::TakeInvertMode();
      return;
    case kQDGrafVerbFill:
      // The Fill calls leave their pattern in the port for the bottleneck.
      *ink = port->fillPixPat ? platform::draw::PixPatInk(port->fillPixPat)
                              : platform::draw::PatternInk(port->fillPat);
      *mode = patCopy;
      return;
    default:  // frame and paint
      *ink = platform::draw::PenInk(port);
      *mode = CurrentPen().pnMode;
      return;
  }
}

// Paints the region the verb acts on in the current port.
void Paint(GrafVerb verb, RgnHandle rgn) {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port || EmptyRgn(rgn)) return;
  platform::draw::Ink ink;
  SInt16 mode;
  VerbInk(verb, port, &ink, &mode);
  platform::draw::FillRegion(port, rgn, ink, mode);
}

// A line's pen path painted straight from its rows: the pixels of its
// area's region (LineArea), without making one; a chart draws thousands.
void PaintLine(Point from, Point to, Point pen) {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port) return;
  thread_local std::vector<std::pair<int, int>> runs;
  thread_local std::vector<platform::draw::Span> spans;
  int top = 0;
  platform::draw::LineRuns(from, to, pen, &runs, &top);
  if (runs.empty()) return;
  spans.clear();
  for (size_t i = 0; i < runs.size(); ++i)
    spans.push_back({SInt32(top + int(i)), runs[i].first, runs[i].second});
  platform::draw::Ink ink;
  SInt16 mode;
  VerbInk(kQDGrafVerbFrame, port, &ink, &mode);
  platform::draw::FillSpans(port, spans.data(), spans.size(), ink, mode);
}

// A verb on a shape whose area and frame are known: a frame adds its
// outline to a region being defined; frames and paints draw nothing while
// paths are collected.
void DrawVerb(GrafVerb verb, RgnHandle area, RgnHandle frame) {
  if (verb == kQDGrafVerbFrame && platform::draw::RegionBeingDefined())
    platform::draw::AddRegionOutline(area);
  if ((verb == kQDGrafVerbFrame || verb == kQDGrafVerbPaint) && CollectingPaths()) return;
  Paint(verb, verb == kQDGrafVerbFrame ? frame : area);
}

void DrawShape(GrafVerb verb, const Shape& shape) {
  // A rectangle painted, filled, erased or inverted needs no region.
  if (shape.kind == ShapeKind::kRect && verb != kQDGrafVerbFrame && !CollectingPaths()) {
    GrafPtr port = platform::draw::CurrentPort();
    if (!port || EmptyRect(&shape.rect)) return;
    platform::draw::Ink ink;
    SInt16 mode;
    VerbInk(verb, port, &ink, &mode);
    platform::draw::FillRect(port, shape.rect, ink, mode);
    return;
  }
  VerbRegion area, frame;
  platform::draw::ShapeArea(shape, area);
  if (verb == kQDGrafVerbFrame) platform::draw::ShapeFrame(shape, CurrentPen().pnSize, frame);
  DrawVerb(verb, area, frame);
}

const CQDProcs& Procs() { return platform::draw::CurrentProcs(); }

void CallRect(GrafVerb verb, const Rect* r) {
  if (!platform::draw::CurrentPort() || !r) return;
  (Procs().rectProc ? Procs().rectProc : StdRect)(verb, r);
}
void CallRRect(GrafVerb verb, const Rect* r, SInt16 ow, SInt16 oh) {
  if (!platform::draw::CurrentPort() || !r) return;
  (Procs().rRectProc ? Procs().rRectProc : StdRRect)(verb, r, ow, oh);
}
void CallOval(GrafVerb verb, const Rect* r) {
  if (!platform::draw::CurrentPort() || !r) return;
  (Procs().ovalProc ? Procs().ovalProc : StdOval)(verb, r);
}
void CallArc(GrafVerb verb, const Rect* r, SInt16 start, SInt16 angle) {
  if (!platform::draw::CurrentPort() || !r) return;
  (Procs().arcProc ? Procs().arcProc : StdArc)(verb, r, start, angle);
}
void CallPoly(GrafVerb verb, PolyHandle poly) {
  if (!platform::draw::CurrentPort() || !poly) return;
  (Procs().polyProc ? Procs().polyProc : StdPoly)(verb, poly);
}
void CallRgn(GrafVerb verb, RgnHandle rgn) {
  if (!platform::draw::CurrentPort() || !rgn) return;
  (Procs().rgnProc ? Procs().rgnProc : StdRgn)(verb, rgn);
}

// Leaves the fill verb's pattern in the current port; false (nothing to
// draw) without a port or a pattern.
bool UsePattern(const Pattern* pat) {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port || !pat) return false;
  port->fillPat = *pat;
  port->fillPixPat = nullptr;
  return true;
}
bool UsePixPat(PixPatHandle pp) {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port || !pp) return false;
  port->fillPixPat = pp;
  return true;
}

// Moves the port's pixels of `from` to `to` (the same size) as they are,
// no colour applied: only where `to` lies in the port's drawing clip, and
// only pixels that exist in the map. Rows are taken away from the move's
// direction and each is read whole before it is written, so overlapping
// rectangles copy correctly.
void MovePixels(GrafPtr port, const Rect& from, const Rect& to) {
  platform::draw::PixelView view;
  if (!platform::draw::ViewOfPort(port, &view)) return;
  RgnHandle clip = platform::draw::NewDrawingClip(port);
  if (!clip) return;
  VerbRegion target;
  RectRgn(target, &to);
  SectRgn(clip, target, target);
  DisposeRgn(clip);
  const int dh = int(to.left) - from.left, dv = int(to.top) - from.top;
  std::vector<platform::RegionBand> bands = platform::RegionBands(target);
  if (dv > 0) std::reverse(bands.begin(), bands.end());
  // Whole-byte depths move bytes, a row's spans gathered before any is
  // written when the move goes sideways. The bits no pixel read looks at
  // (the x byte of 32 bits, the top bit of 16) move with their pixels.
  const int bytesPerPixel = view.depth == 32 ? 4 : view.depth == 16 ? 2 : view.depth == 8 ? 1 : 0;
  std::vector<UInt32> row;
  std::vector<UInt8> bytes;
  struct Piece {
    int left, right;
    size_t at;
  };
  std::vector<Piece> pieces;
  for (const platform::RegionBand& band : bands)
    for (int i = 0; i < band.bottom - band.top; ++i) {
      const int y = dv > 0 ? band.bottom - 1 - i : band.top + i;
      const int sy = y - dv - view.bounds.top;
      if (sy < 0 || sy >= view.Height()) continue;
      if (bytesPerPixel) {
        const int dy = y - view.bounds.top;
        if (dy < 0 || dy >= view.Height()) continue;
        // Columns whose source and destination both lie in the map.
        const int low = std::max<int>(view.bounds.left, view.bounds.left + dh);
        const int high = std::min<int>(view.bounds.right, view.bounds.right + dh);
        const UInt8* from = view.base + SInt64(sy) * view.rowBytes;
        UInt8* to = view.base + SInt64(dy) * view.rowBytes;
        if (dh == 0) {
          // Straight up or down: the source is another row, copied as it is.
          for (const auto& [left, right] : band.spans) {
            const int x0 = std::max<int>(left, low), x1 = std::min<int>(right, high);
            if (x0 >= x1) continue;
            const SInt64 at = SInt64(x0 - view.bounds.left) * bytesPerPixel;
            std::memcpy(to + at, from + at, size_t(x1 - x0) * bytesPerPixel);
          }
          continue;
        }
        bytes.clear();
        pieces.clear();
        for (const auto& [left, right] : band.spans) {
          const int x0 = std::max<int>(left, low), x1 = std::min<int>(right, high);
          if (x0 >= x1) continue;
          const UInt8* p = from + SInt64(x0 - dh - view.bounds.left) * bytesPerPixel;
          pieces.push_back({x0, x1, bytes.size()});
          bytes.insert(bytes.end(), p, p + SInt64(x1 - x0) * bytesPerPixel);
        }
        for (const Piece& piece : pieces)
          std::memcpy(to + SInt64(piece.left - view.bounds.left) * bytesPerPixel,
                      bytes.data() + piece.at, size_t(piece.right - piece.left) * bytesPerPixel);
        continue;
      }
      // The whole row is read before any of it is written: a move
      // sideways reads pixels its other spans overwrite.
      row.clear();
      for (const auto& [left, right] : band.spans)
        for (int x = left; x < right; ++x) {
          const int sx = x - dh - view.bounds.left;
          row.push_back(sx >= 0 && sx < view.Width() ? platform::draw::ReadPixel(view, sx, sy)
                                                     : UINT32_MAX);
        }
      size_t at = 0;
      for (const auto& [left, right] : band.spans)
        for (int x = left; x < right; ++x, ++at)
          if (row[at] != UINT32_MAX)
            platform::draw::WritePixel(view, x - view.bounds.left, y - view.bounds.top, row[at]);
    }
}

}  // namespace

// ---- The standard bottlenecks.

void StdRect(GrafVerb verb, const Rect* r) {
  if (!r) return;
  platform::draw::PictureRect(verb, *r);
  platform::draw::RecordDraw(DrawKind::kRect, verb, r);
  if (platform::draw::PenShown()) DrawShape(verb, Shape{ShapeKind::kRect, *r});
}

void StdRRect(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight) {
  if (!r) return;
  platform::draw::PictureRRect(verb, *r, ovalWidth, ovalHeight);
  if (platform::sim::DrawOperation* op =
          platform::draw::RecordDraw(DrawKind::kRoundRect, verb, r)) {
    op->ovalWidth = ovalWidth;
    op->ovalHeight = ovalHeight;
  }
  if (platform::draw::PenShown())
    DrawShape(verb, Shape{ShapeKind::kRoundRect, *r, ovalWidth, ovalHeight});
}

void StdOval(GrafVerb verb, const Rect* r) {
  if (!r) return;
  platform::draw::PictureOval(verb, *r);
  platform::draw::RecordDraw(DrawKind::kOval, verb, r);
  if (platform::draw::PenShown()) DrawShape(verb, Shape{ShapeKind::kOval, *r});
}

void StdArc(GrafVerb verb, const Rect* r, SInt16 startAngle, SInt16 arcAngle) {
  if (!r) return;
  platform::draw::PictureArc(verb, *r, startAngle, arcAngle);
  if (platform::sim::DrawOperation* op = platform::draw::RecordDraw(DrawKind::kArc, verb, r)) {
    op->startAngle = startAngle;
    op->arcAngle = arcAngle;
  }
  // An arc's frame is a curve that encloses nothing: it adds no outline to
  // a region being defined.
  if (verb == kQDGrafVerbFrame && CollectingPaths()) return;
  if (platform::draw::PenShown())
    DrawShape(verb, Shape{ShapeKind::kArc, *r, 0, 0, startAngle, arcAngle});
}

void StdPoly(GrafVerb verb, PolyHandle poly) {
  const std::vector<Point> points = platform::draw::PolygonPoints(poly);
  if (points.empty()) return;
  const Rect bounds = (*poly)->polyBBox;
  platform::draw::PicturePoly(verb, poly);
  platform::draw::RecordDraw(DrawKind::kPoly, verb, &bounds);
  VerbRegion area;
  if (verb == kQDGrafVerbFrame) {
    // Its lines point to point, each drawn as LineTo would.
    const Point pen = CurrentPen().pnSize;
    VerbRegion line;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      if (platform::draw::RegionBeingDefined())
        platform::draw::AddRegionEdge(points[i], points[i + 1]);
      platform::draw::LineArea(points[i], points[i + 1], pen, line);
      UnionRgn(area, line, area);
    }
    if (!CollectingPaths() && platform::draw::PenShown()) Paint(verb, area);
    return;
  }
  if (!platform::draw::PenShown()) return;
  platform::draw::EdgeCrossings edges;
  if (RgnHandle clip = platform::draw::NewDrawingClip(platform::draw::CurrentPort())) {
    Rect shown{};
    GetRegionBounds(clip, &shown);
    edges.LimitRows(shown.top, shown.bottom);
    DisposeRgn(clip);
  }
  edges.AddClosedPath(points);
  edges.ToRegion(area);
  DrawVerb(verb, area, area);
}

void StdRgn(GrafVerb verb, RgnHandle rgn) {
  if (!rgn) return;
  Rect bounds;
  GetRegionBounds(rgn, &bounds);
  platform::draw::PictureRgn(verb, rgn);
  platform::draw::RecordDraw(DrawKind::kRgn, verb, &bounds);
  if (!platform::draw::PenShown()) return;
  VerbRegion frame;
  if (verb == kQDGrafVerbFrame) {
    // The outline inside the region: what insetting by the pen takes away.
    const Point pen = CurrentPen().pnSize;
    if (pen.h > 0 && pen.v > 0) {
      CopyRgn(rgn, frame);
      InsetRgn(frame, pen.h, pen.v);
      DiffRgn(rgn, frame, frame);
    }
  }
  DrawVerb(verb, rgn, frame);
}

void StdLine(Point newPt) {
  Point from{0, 0};
  GetPen(&from);
  const Rect ends{std::min(from.v, newPt.v), std::min(from.h, newPt.h), std::max(from.v, newPt.v),
                  std::max(from.h, newPt.h)};
  platform::draw::PictureLine(from, newPt);
  if (platform::sim::DrawOperation* op =
          platform::draw::RecordDraw(DrawKind::kLine, kQDGrafVerbFrame, &ends))
    op->to = newPt;
  if (platform::draw::RegionBeingDefined()) platform::draw::AddRegionEdge(from, newPt);
  if (platform::draw::PolygonBeingDefined()) platform::draw::AddPolygonLine(from, newPt);
  if (!CollectingPaths() && platform::draw::PenShown()) PaintLine(from, newPt, CurrentPen().pnSize);
  MoveTo(newPt.h, newPt.v);
}

// ---- The verbs.

void FrameRect(const Rect* r) { CallRect(kQDGrafVerbFrame, r); }
void PaintRect(const Rect* r) { CallRect(kQDGrafVerbPaint, r); }
void EraseRect(const Rect* r) { CallRect(kQDGrafVerbErase, r); }
void InvertRect(const Rect* r) { CallRect(kQDGrafVerbInvert, r); }
void FillRect(const Rect* r, const Pattern* pat) {
  if (UsePattern(pat)) CallRect(kQDGrafVerbFill, r);
}
void FillCRect(const Rect* r, PixPatHandle pp) {
  if (UsePixPat(pp)) CallRect(kQDGrafVerbFill, r);
}

void FrameRoundRect(const Rect* r, SInt16 ow, SInt16 oh) { CallRRect(kQDGrafVerbFrame, r, ow, oh); }
void PaintRoundRect(const Rect* r, SInt16 ow, SInt16 oh) { CallRRect(kQDGrafVerbPaint, r, ow, oh); }
void EraseRoundRect(const Rect* r, SInt16 ow, SInt16 oh) { CallRRect(kQDGrafVerbErase, r, ow, oh); }
void InvertRoundRect(const Rect* r, SInt16 ow, SInt16 oh) {
  CallRRect(kQDGrafVerbInvert, r, ow, oh);
}
void FillRoundRect(const Rect* r, SInt16 ow, SInt16 oh, const Pattern* pat) {
  if (UsePattern(pat)) CallRRect(kQDGrafVerbFill, r, ow, oh);
}
void FillCRoundRect(const Rect* r, SInt16 ow, SInt16 oh, PixPatHandle pp) {
  if (UsePixPat(pp)) CallRRect(kQDGrafVerbFill, r, ow, oh);
}

void FrameOval(const Rect* r) { CallOval(kQDGrafVerbFrame, r); }
void PaintOval(const Rect* r) { CallOval(kQDGrafVerbPaint, r); }
void EraseOval(const Rect* r) { CallOval(kQDGrafVerbErase, r); }
void InvertOval(const Rect* r) { CallOval(kQDGrafVerbInvert, r); }
void FillOval(const Rect* r, const Pattern* pat) {
  if (UsePattern(pat)) CallOval(kQDGrafVerbFill, r);
}
void FillCOval(const Rect* r, PixPatHandle pp) {
  if (UsePixPat(pp)) CallOval(kQDGrafVerbFill, r);
}

void FrameArc(const Rect* r, SInt16 s, SInt16 a) { CallArc(kQDGrafVerbFrame, r, s, a); }
void PaintArc(const Rect* r, SInt16 s, SInt16 a) { CallArc(kQDGrafVerbPaint, r, s, a); }
void EraseArc(const Rect* r, SInt16 s, SInt16 a) { CallArc(kQDGrafVerbErase, r, s, a); }
void InvertArc(const Rect* r, SInt16 s, SInt16 a) { CallArc(kQDGrafVerbInvert, r, s, a); }
void FillArc(const Rect* r, SInt16 s, SInt16 a, const Pattern* pat) {
  if (UsePattern(pat)) CallArc(kQDGrafVerbFill, r, s, a);
}
void FillCArc(const Rect* r, SInt16 s, SInt16 a, PixPatHandle pp) {
  if (UsePixPat(pp)) CallArc(kQDGrafVerbFill, r, s, a);
}

void FramePoly(PolyHandle poly) { CallPoly(kQDGrafVerbFrame, poly); }
void PaintPoly(PolyHandle poly) { CallPoly(kQDGrafVerbPaint, poly); }
void ErasePoly(PolyHandle poly) { CallPoly(kQDGrafVerbErase, poly); }
void InvertPoly(PolyHandle poly) { CallPoly(kQDGrafVerbInvert, poly); }
void FillPoly(PolyHandle poly, const Pattern* pat) {
  if (UsePattern(pat)) CallPoly(kQDGrafVerbFill, poly);
}
void FillCPoly(PolyHandle poly, PixPatHandle pp) {
  if (UsePixPat(pp)) CallPoly(kQDGrafVerbFill, poly);
}

void FrameRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbFrame, rgn); }
void PaintRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbPaint, rgn); }
void EraseRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbErase, rgn); }
void InvertRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbInvert, rgn); }
void FillRgn(RgnHandle rgn, const Pattern* pat) {
  if (UsePattern(pat)) CallRgn(kQDGrafVerbFill, rgn);
}
void FillCRgn(RgnHandle rgn, PixPatHandle pp) {
  if (UsePixPat(pp)) CallRgn(kQDGrafVerbFill, rgn);
}

void LineTo(SInt16 h, SInt16 v) {
  if (!platform::draw::CurrentPort()) return;
  const Point to{v, h};
  (Procs().lineProc ? Procs().lineProc : StdLine)(to);
  // A program's own line procedure need not move the pen; the call does.
  MoveTo(h, v);
}

void Line(SInt16 dh, SInt16 dv) {
  Point at{0, 0};
  GetPen(&at);
  LineTo(platform::PinCoordinate(SInt64(at.h) + dh), platform::PinCoordinate(SInt64(at.v) + dv));
}

OSErr BitMapToRegion(RgnHandle region, const BitMap* bMap) {
  if (!region || !bMap) return paramErr;
  const bool isPixMap = (UInt16(bMap->rowBytes) & kPixMapRowBytesFlag) != 0;
  if (isPixMap && reinterpret_cast<const PixMap*>(bMap)->pixelSize != 1) return pixmapTooDeepErr;
  const size_t rowBytes = UInt16(bMap->rowBytes) & kRowBytesMask;
  const long width = long(bMap->bounds.right) - bMap->bounds.left;
  if (width > 0 && long(rowBytes) * 8 < width) return paramErr;
  if (EmptyRect(&bMap->bounds)) {
    SetEmptyRgn(region);
    return noErr;
  }
  if (!bMap->baseAddr) return paramErr;
  platform::draw::BitsToRegion(reinterpret_cast<const UInt8*>(bMap->baseAddr), rowBytes,
                               bMap->bounds, region);
  return noErr;
}

void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle updateRgn) {
  if (updateRgn) SetEmptyRgn(updateRgn);
  GrafPtr port = platform::draw::CurrentPort();
  if (!port || !r || EmptyRect(r)) return;
  if (platform::sim::DrawOperation* op =
          platform::draw::RecordDraw(DrawKind::kScrollRect, kQDGrafVerbPaint, r)) {
    op->scrollH = dh;
    op->scrollV = dv;
  }
  // The contents land at the rectangle moved; what stays inside it is
  // copied, the rest of the rectangle is uncovered and erased.
  VerbRegion uncovered, kept;
  RectRgn(uncovered, r);
  Rect moved = *r, landed;
  OffsetRect(&moved, dh, dv);
  if (SectRect(&moved, r, &landed)) {
    Rect from = landed;
    OffsetRect(&from, SInt16(-dh), SInt16(-dv));
    MovePixels(port, from, landed);
    RectRgn(kept, &landed);
  }
  DiffRgn(uncovered, kept, uncovered);
  platform::draw::FillRegion(port, uncovered, platform::draw::BackInk(port), patCopy);
  if (updateRgn) CopyRgn(uncovered, updateRgn);
}
