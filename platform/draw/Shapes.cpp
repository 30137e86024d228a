// The shape verbs and their standard bottlenecks: each verb hands its shape
// to the port's bottleneck; the standard one records it and rasterizes it
// through the fill primitive (platform/draw/Fill.h).
#include <cstring>

#include "platform/Memory.h"
#include "platform/draw/Fill.h"
#include "platform/draw/PortState.h"

using platform::draw::CurrentPort;
using platform::draw::CurrentProcs;

namespace {

// The ink and mode a verb paints with.
void PaintVerbRegion(GrafVerb verb, RgnHandle rgn) {
  GrafPtr port = CurrentPort();
  namespace d = platform::draw;
  switch (verb) {
    case kQDGrafVerbPaint:
    case kQDGrafVerbFrame: d::FillRegion(port, rgn, d::PenInk(port), port->pen.pnMode); break;
    case kQDGrafVerbErase: d::FillRegion(port, rgn, d::BackInk(port), patCopy); break;
    case kQDGrafVerbInvert: d::FillRegion(port, rgn, d::InvertInk(), d::TakeInvertMode()); break;
    case kQDGrafVerbFill:
      d::FillRegion(
          port, rgn,
          port->fillPixPat ? d::PixPatInk(port->fillPixPat) : d::PatternInk(port->fillPat),
          patCopy);
      break;
  }
}

// The outline a frame of the rectangle paints: the rectangle less its
// inside by the pen's size (the pen hangs inside).
void RectFrameRegion(const Rect& r, Point pnSize, RgnHandle out) {
  RectRgn(out, &r);
  Rect inner = r;
  inner.left = SInt16(inner.left + pnSize.h);
  inner.right = SInt16(inner.right - pnSize.h);
  inner.top = SInt16(inner.top + pnSize.v);
  inner.bottom = SInt16(inner.bottom - pnSize.v);
  if (inner.left < inner.right && inner.top < inner.bottom) {
    RgnHandle hole = NewRgn();
    if (!hole) return;
    RectRgn(hole, &inner);
    DiffRgn(out, hole, out);
    DisposeRgn(hole);
  }
}

void SetFillPattern(const Pattern* pat) {
  if (GrafPtr port = CurrentPort(); port && pat) {
    port->fillPat = *pat;
    port->fillPixPat = nullptr;
  }
}

void SetFillPixPat(PixPatHandle pp) {
  if (GrafPtr port = CurrentPort(); port && pp) port->fillPixPat = pp;
}

}  // namespace

void StdRect(GrafVerb verb, const Rect* r) {
  GrafPtr port = CurrentPort();
  if (!port || !r) return;
  platform::draw::RecordDraw(platform::sim::DrawKind::kRect, verb, r);
  if (EmptyRect(r)) return;
  RgnHandle rgn = NewRgn();
  if (!rgn) return;
  if (verb == kQDGrafVerbFrame) {
    if (port->pen.pnSize.h > 0 && port->pen.pnSize.v > 0)
      RectFrameRegion(*r, port->pen.pnSize, rgn);
  } else {
    RectRgn(rgn, r);
  }
  PaintVerbRegion(verb, rgn);
  DisposeRgn(rgn);
}

void StdRRect(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight) {
  if (platform::sim::DrawOperation* op =
          platform::draw::RecordDraw(platform::sim::DrawKind::kRoundRect, verb, r)) {
    op->ovalWidth = ovalWidth;
    op->ovalHeight = ovalHeight;
  }
}

void StdOval(GrafVerb verb, const Rect* r) {
  platform::draw::RecordDraw(platform::sim::DrawKind::kOval, verb, r);
}

void StdArc(GrafVerb verb, const Rect* r, SInt16 startAngle, SInt16 arcAngle) {
  if (platform::sim::DrawOperation* op =
          platform::draw::RecordDraw(platform::sim::DrawKind::kArc, verb, r)) {
    op->startAngle = startAngle;
    op->arcAngle = arcAngle;
  }
}

void StdPoly(GrafVerb verb, PolyHandle poly) {
  if (!poly || !*poly) return;
  platform::draw::RecordDraw(platform::sim::DrawKind::kPoly, verb, &(**poly).polyBBox);
}

void StdRgn(GrafVerb verb, RgnHandle rgn) {
  GrafPtr port = CurrentPort();
  if (!port || !rgn) return;
  Rect bounds;
  GetRegionBounds(rgn, &bounds);
  platform::draw::RecordDraw(platform::sim::DrawKind::kRgn, verb, &bounds);
  if (verb != kQDGrafVerbFrame) {
    PaintVerbRegion(verb, rgn);
    return;
  }
  if (port->pen.pnSize.h <= 0 || port->pen.pnSize.v <= 0) return;
  RgnHandle outline = NewRgn();
  if (!outline) return;
  CopyRgn(rgn, outline);
  InsetRgn(outline, port->pen.pnSize.h, port->pen.pnSize.v);
  DiffRgn(rgn, outline, outline);
  PaintVerbRegion(verb, outline);
  DisposeRgn(outline);
}

void StdLine(Point newPt) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  if (platform::sim::DrawOperation* op =
          platform::draw::RecordDraw(platform::sim::DrawKind::kLine, kQDGrafVerbFrame, nullptr))
    op->to = newPt;
}

void LineTo(SInt16 h, SInt16 v) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  CurrentProcs().lineProc(Point{v, h});
  if (GrafPtr after = CurrentPort()) after->pen.pnLoc = Point{v, h};
}

void Line(SInt16 dh, SInt16 dv) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  LineTo(SInt16(port->pen.pnLoc.h + dh), SInt16(port->pen.pnLoc.v + dv));
}

#define Q7_RECT_VERBS(Name, Verb)                             \
  void Name(const Rect* r) {                                  \
    if (CurrentPort() && r) CurrentProcs().rectProc(Verb, r); \
  }
Q7_RECT_VERBS(FrameRect, kQDGrafVerbFrame)
Q7_RECT_VERBS(PaintRect, kQDGrafVerbPaint)
Q7_RECT_VERBS(EraseRect, kQDGrafVerbErase)
Q7_RECT_VERBS(InvertRect, kQDGrafVerbInvert)
#undef Q7_RECT_VERBS

void FillRect(const Rect* r, const Pattern* pat) {
  if (!CurrentPort() || !r || !pat) return;
  SetFillPattern(pat);
  CurrentProcs().rectProc(kQDGrafVerbFill, r);
}

void FillCRect(const Rect* r, PixPatHandle pp) {
  if (!CurrentPort() || !r || !pp) return;
  SetFillPixPat(pp);
  CurrentProcs().rectProc(kQDGrafVerbFill, r);
}

#define Q7_RRECT_VERBS(Name, Verb)                                     \
  void Name(const Rect* r, SInt16 ow, SInt16 oh) {                     \
    if (CurrentPort() && r) CurrentProcs().rRectProc(Verb, r, ow, oh); \
  }
Q7_RRECT_VERBS(FrameRoundRect, kQDGrafVerbFrame)
Q7_RRECT_VERBS(PaintRoundRect, kQDGrafVerbPaint)
Q7_RRECT_VERBS(EraseRoundRect, kQDGrafVerbErase)
Q7_RRECT_VERBS(InvertRoundRect, kQDGrafVerbInvert)
#undef Q7_RRECT_VERBS

void FillRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight, const Pattern* pat) {
  if (!CurrentPort() || !r || !pat) return;
  SetFillPattern(pat);
  CurrentProcs().rRectProc(kQDGrafVerbFill, r, ovalWidth, ovalHeight);
}

void FillCRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight, PixPatHandle pp) {
  if (!CurrentPort() || !r || !pp) return;
  SetFillPixPat(pp);
  CurrentProcs().rRectProc(kQDGrafVerbFill, r, ovalWidth, ovalHeight);
}

#define Q7_OVAL_VERBS(Name, Verb)                             \
  void Name(const Rect* r) {                                  \
    if (CurrentPort() && r) CurrentProcs().ovalProc(Verb, r); \
  }
Q7_OVAL_VERBS(FrameOval, kQDGrafVerbFrame)
Q7_OVAL_VERBS(PaintOval, kQDGrafVerbPaint)
Q7_OVAL_VERBS(EraseOval, kQDGrafVerbErase)
Q7_OVAL_VERBS(InvertOval, kQDGrafVerbInvert)
#undef Q7_OVAL_VERBS

void FillOval(const Rect* r, const Pattern* pat) {
  if (!CurrentPort() || !r || !pat) return;
  SetFillPattern(pat);
  CurrentProcs().ovalProc(kQDGrafVerbFill, r);
}

void FillCOval(const Rect* r, PixPatHandle pp) {
  if (!CurrentPort() || !r || !pp) return;
  SetFillPixPat(pp);
  CurrentProcs().ovalProc(kQDGrafVerbFill, r);
}

#define Q7_ARC_VERBS(Name, Verb)                                                   \
  void Name(const Rect* r, SInt16 startAngle, SInt16 arcAngle) {                   \
    if (CurrentPort() && r) CurrentProcs().arcProc(Verb, r, startAngle, arcAngle); \
  }
Q7_ARC_VERBS(FrameArc, kQDGrafVerbFrame)
Q7_ARC_VERBS(PaintArc, kQDGrafVerbPaint)
Q7_ARC_VERBS(EraseArc, kQDGrafVerbErase)
Q7_ARC_VERBS(InvertArc, kQDGrafVerbInvert)
#undef Q7_ARC_VERBS

void FillArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle, const Pattern* pat) {
  if (!CurrentPort() || !r || !pat) return;
  SetFillPattern(pat);
  CurrentProcs().arcProc(kQDGrafVerbFill, r, startAngle, arcAngle);
}

void FillCArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle, PixPatHandle pp) {
  if (!CurrentPort() || !r || !pp) return;
  SetFillPixPat(pp);
  CurrentProcs().arcProc(kQDGrafVerbFill, r, startAngle, arcAngle);
}

#define Q7_POLY_VERBS(Name, Verb)                                   \
  void Name(PolyHandle poly) {                                      \
    if (CurrentPort() && poly) CurrentProcs().polyProc(Verb, poly); \
  }
Q7_POLY_VERBS(FramePoly, kQDGrafVerbFrame)
Q7_POLY_VERBS(PaintPoly, kQDGrafVerbPaint)
Q7_POLY_VERBS(ErasePoly, kQDGrafVerbErase)
Q7_POLY_VERBS(InvertPoly, kQDGrafVerbInvert)
#undef Q7_POLY_VERBS

void FillPoly(PolyHandle poly, const Pattern* pat) {
  if (!CurrentPort() || !poly || !pat) return;
  SetFillPattern(pat);
  CurrentProcs().polyProc(kQDGrafVerbFill, poly);
}

void FillCPoly(PolyHandle poly, PixPatHandle pp) {
  if (!CurrentPort() || !poly || !pp) return;
  SetFillPixPat(pp);
  CurrentProcs().polyProc(kQDGrafVerbFill, poly);
}

#define Q7_RGN_VERBS(Name, Verb)                                 \
  void Name(RgnHandle rgn) {                                     \
    if (CurrentPort() && rgn) CurrentProcs().rgnProc(Verb, rgn); \
  }
Q7_RGN_VERBS(FrameRgn, kQDGrafVerbFrame)
Q7_RGN_VERBS(PaintRgn, kQDGrafVerbPaint)
Q7_RGN_VERBS(EraseRgn, kQDGrafVerbErase)
Q7_RGN_VERBS(InvertRgn, kQDGrafVerbInvert)
#undef Q7_RGN_VERBS

void FillRgn(RgnHandle rgn, const Pattern* pat) {
  if (!CurrentPort() || !rgn || !pat) return;
  SetFillPattern(pat);
  CurrentProcs().rgnProc(kQDGrafVerbFill, rgn);
}

void FillCRgn(RgnHandle rgn, PixPatHandle pp) {
  if (!CurrentPort() || !rgn || !pp) return;
  SetFillPixPat(pp);
  CurrentProcs().rgnProc(kQDGrafVerbFill, rgn);
}

// Polygons and region recording come with the shapes' geometry.
PolyHandle OpenPoly() { return nullptr; }
void ClosePoly() {}
void KillPoly(PolyHandle poly) {
  if (poly) DisposeHandle(reinterpret_cast<Handle>(poly));
}
void OffsetPoly(PolyHandle poly, SInt16 dh, SInt16 dv) {
  if (!poly || !*poly) return;
  MacPolygon& p = **poly;
  OffsetRect(&p.polyBBox, dh, dv);
  const int count = (p.polySize - 10) / 4;
  for (int i = 0; i < count; ++i) {
    p.polyPoints[i].h = SInt16(p.polyPoints[i].h + dh);
    p.polyPoints[i].v = SInt16(p.polyPoints[i].v + dv);
  }
}
void OpenRgn() {}
void CloseRgn(RgnHandle dstRgn) {
  if (dstRgn) SetEmptyRgn(dstRgn);
}
OSErr BitMapToRegion(RgnHandle region, const BitMap*) {
  if (region) SetEmptyRgn(region);
  return noErr;
}

void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle updateRgn) {
  if (updateRgn) SetEmptyRgn(updateRgn);
  if (!CurrentPort() || !r || EmptyRect(r)) return;
  if (platform::sim::DrawOperation* op =
          platform::draw::RecordDraw(platform::sim::DrawKind::kScrollRect, kQDGrafVerbPaint, r)) {
    op->scrollH = dh;
    op->scrollV = dv;
  }
  if (!updateRgn) return;
  // Uncovered: the rectangle less its contents' new place inside it.
  Rect moved = *r;
  OffsetRect(&moved, dh, dv);
  RgnHandle kept = NewRgn();
  if (!kept) return;
  Rect inside;
  if (SectRect(&moved, r, &inside)) RectRgn(kept, &inside);
  RectRgn(updateRgn, r);
  DiffRgn(updateRgn, kept, updateRgn);
  DisposeRgn(kept);
}
