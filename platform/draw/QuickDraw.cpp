#include "platform/draw/QuickDraw.h"

#include <algorithm>

#include "platform/Events.h"
#include "platform/ProcessGlobals.h"
#include "platform/draw/TextMetrics.h"

namespace {

// The standard bottlenecks keep this many operations per port: enough for
// any test, bounded for a server that draws for as long as it runs.
constexpr size_t kDrawLogKept = 256;

const Pattern kBlack = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
const Pattern kWhite = {{0, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace

struct OpaqueGrafPtr {
  Rect portRect{0, 0, 0, 0};
  RgnHandle clip = nullptr;
  PenState pen{};
  QDProcs* procs = nullptr;
  void* owner = nullptr;
  const platform::PortOwnerHooks* ownerHooks = nullptr;
  bool picture = false;
  std::vector<platform::sim::DrawOperation> log;
  // Text state: 0 is the system font at the default size, plain.
  SInt16 txFont = 0;
  SInt16 txSize = 0;
  Style txFace = 0;
  SInt16 txMode = srcOr;
};

namespace {

std::vector<GrafPtr> gPorts;
GrafPtr gCurrent = nullptr;
GDHandle gCurrentDevice = nullptr;  // null: the main screen

SInt64 SavePort() { return SInt64(reinterpret_cast<intptr_t>(gCurrent)); }
void RestorePort(SInt64 value) {
  // A port disposed while the process was away (its window closed) is not
  // put back.
  GrafPtr port = reinterpret_cast<GrafPtr>(intptr_t(value));
  gCurrent = IsValidPort(port) ? port : nullptr;
}
const int gPortState = platform::RegisterProcessState(SavePort, RestorePort);

void NormalPen(PenState* pen) {
  pen->pnLoc = Point{0, 0};
  pen->pnSize = Point{1, 1};
  pen->pnMode = patCopy;
  pen->pnPat = kBlack;
}

QDProcs gStdProcs = {StdRect, StdRRect, StdText};

const QDProcs& ProcsOf(GrafPtr port) { return port->procs ? *port->procs : gStdProcs; }

platform::sim::DrawOperation* Record(platform::sim::DrawKind kind, GrafVerb verb, const Rect* r,
                                     SInt16 ow, SInt16 oh) {
  GrafPtr port = gCurrent;
  if (!port || !r) return nullptr;
  if (port->log.size() >= kDrawLogKept) port->log.erase(port->log.begin());
  platform::sim::DrawOperation& op = port->log.emplace_back();
  op.kind = kind;
  op.verb = verb;
  op.rect = *r;
  op.ovalWidth = ow;
  op.ovalHeight = oh;
  op.pen = port->pen;
  op.clip = platform::RegionRects(port->clip);
  return &op;
}

}  // namespace

void SetStdProcs(QDProcs* procs) {
  if (procs) *procs = gStdProcs;
}

void StdRect(GrafVerb verb, const Rect* r) {
  Record(platform::sim::DrawKind::kRect, verb, r, 0, 0);
}

void StdRRect(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight) {
  Record(platform::sim::DrawKind::kRoundRect, verb, r, ovalWidth, ovalHeight);
}

void StdText(SInt16 byteCount, const void* textBuf) {
  GrafPtr port = gCurrent;
  if (!port || !textBuf || byteCount < 1) return;
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 width = TextWidth(textBuf, 0, byteCount);
  const Point at = port->pen.pnLoc;
  const Rect box{SInt16(at.v - info.ascent), at.h, SInt16(at.v + info.descent),
                 SInt16(at.h + width)};
  if (platform::sim::DrawOperation* op =
          Record(platform::sim::DrawKind::kText, kQDGrafVerbPaint, &box, 0, 0)) {
    op->text.assign(static_cast<const char*>(textBuf), size_t(byteCount));
    op->textState = {port->txFont, port->txSize, port->txFace, port->txMode};
  }
}

void SetPortGrafProcs(CGrafPtr port, QDProcs* procs) {
  if (IsValidPort(port)) port->procs = procs;
}

QDProcs* GetPortGrafProcs(CGrafPtr port) { return IsValidPort(port) ? port->procs : nullptr; }

CGrafPtr CreateNewPort() {
  RgnHandle clip = NewRgn();
  if (!clip) return nullptr;
  SetRectRgn(clip, -32768, -32768, 32767, 32767);
  GrafPtr port = new OpaqueGrafPtr;
  port->clip = clip;
  NormalPen(&port->pen);
  gPorts.push_back(port);
  return port;
}

void DisposePort(CGrafPtr port) {
  auto it = std::find(gPorts.begin(), gPorts.end(), port);
  if (it == gPorts.end()) return;
  gPorts.erase(it);
  if (port->owner && port->ownerHooks->portDisposed)
    port->ownerHooks->portDisposed(port->owner, port);
  if (gCurrent == port) gCurrent = nullptr;
  DisposeRgn(port->clip);
  delete port;
}

void SetPort(GrafPtr port) {
  (void)gPortState;
  gCurrent = IsValidPort(port) ? port : nullptr;
}

void GetPort(GrafPtr* port) {
  if (port) *port = gCurrent;
}

void SetGWorld(CGrafPtr port, GDHandle gdh) {
  SetPort(port);
  if (gdh) gCurrentDevice = gdh;
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
  GetPort(port);
  if (!gdh) return;
  // A device that left the list (tests reset the screens) falls back to
  // the main screen.
  for (GDHandle d = GetDeviceList(); d; d = GetNextDevice(d))
    if (d == gCurrentDevice) {
      *gdh = d;
      return;
    }
  *gdh = GetMainDevice();
}

bool IsValidPort(CGrafPtr port) {
  return port && std::find(gPorts.begin(), gPorts.end(), port) != gPorts.end();
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
  if (!rect) return rect;
  if (!IsValidPort(port)) {
    *rect = Rect{0, 0, 0, 0};
  } else if (port->owner) {
    port->ownerHooks->portBounds(port->owner, rect);
  } else {
    *rect = port->portRect;
  }
  return rect;
}

void PortSize(SInt16 width, SInt16 height) {
  if (!gCurrent || gCurrent->owner) return;
  gCurrent->portRect.right = SInt16(gCurrent->portRect.left + width);
  gCurrent->portRect.bottom = SInt16(gCurrent->portRect.top + height);
}

bool IsPortPictureBeingDefined(CGrafPtr port) { return IsValidPort(port) && port->picture; }

void PenSize(SInt16 width, SInt16 height) {
  if (gCurrent) gCurrent->pen.pnSize = Point{height, width};
}

void PenPat(const Pattern* pat) {
  if (gCurrent && pat) gCurrent->pen.pnPat = *pat;
}

void PenMode(SInt16 mode) {
  if (gCurrent) gCurrent->pen.pnMode = mode;
}

void PenNormal() {
  if (!gCurrent) return;
  const Point loc = gCurrent->pen.pnLoc;
  NormalPen(&gCurrent->pen);
  gCurrent->pen.pnLoc = loc;
}

void GetPenState(PenState* state) {
  if (state && gCurrent) *state = gCurrent->pen;
}

void SetPenState(const PenState* state) {
  if (state && gCurrent) gCurrent->pen = *state;
}

const Pattern* GetQDGlobalsBlack(Pattern* black) {
  if (black) *black = kBlack;
  return black;
}

const Pattern* GetQDGlobalsWhite(Pattern* white) {
  if (white) *white = kWhite;
  return white;
}

void MoveTo(SInt16 h, SInt16 v) {
  if (gCurrent) gCurrent->pen.pnLoc = Point{v, h};
}

void GetPen(Point* pt) {
  if (pt) *pt = gCurrent ? gCurrent->pen.pnLoc : Point{0, 0};
}

void ClipRect(const Rect* r) {
  if (gCurrent && r) RectRgn(gCurrent->clip, r);
}

void GetClip(RgnHandle rgn) {
  if (gCurrent && rgn) CopyRgn(gCurrent->clip, rgn);
}

void SetClip(RgnHandle rgn) {
  if (gCurrent && rgn) CopyRgn(rgn, gCurrent->clip);
}

void FrameRect(const Rect* r) {
  if (!gCurrent || !r) return;
  const QDProcs& procs = ProcsOf(gCurrent);
  (procs.rectProc ? procs.rectProc : StdRect)(kQDGrafVerbFrame, r);
}

void FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight) {
  if (!gCurrent || !r) return;
  const QDProcs& procs = ProcsOf(gCurrent);
  (procs.rRectProc ? procs.rRectProc : StdRRect)(kQDGrafVerbFrame, r, ovalWidth, ovalHeight);
}

void EraseRect(const Rect* r) {
  if (!gCurrent || !r) return;
  const QDProcs& procs = ProcsOf(gCurrent);
  (procs.rectProc ? procs.rectProc : StdRect)(kQDGrafVerbErase, r);
}

void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount) {
  if (!gCurrent || !textBuf || byteCount < 1) return;
  const auto* start = static_cast<const UInt8*>(textBuf) + firstByte;
  // Measured before the bottleneck runs: a custom one may change the port.
  const SInt16 width = TextWidth(start, 0, byteCount);
  const QDProcs& procs = ProcsOf(gCurrent);
  (procs.textProc ? procs.textProc : StdText)(byteCount, start);
  if (gCurrent) gCurrent->pen.pnLoc.h = SInt16(gCurrent->pen.pnLoc.h + width);
}

void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle updateRgn) {
  if (updateRgn) SetEmptyRgn(updateRgn);
  if (!gCurrent || !r || EmptyRect(r)) return;
  if (platform::sim::DrawOperation* op =
          Record(platform::sim::DrawKind::kScrollRect, kQDGrafVerbPaint, r, 0, 0)) {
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

namespace platform {

void SetPortOwner(CGrafPtr port, void* owner, const PortOwnerHooks* hooks) {
  if (!IsValidPort(port)) return;
  port->owner = hooks ? owner : nullptr;
  port->ownerHooks = owner ? hooks : nullptr;
}

void* GetPortOwner(CGrafPtr port, const PortOwnerHooks* hooks) {
  return IsValidPort(port) && port->ownerHooks == hooks ? port->owner : nullptr;
}

void SetPortPictureBeingDefined(CGrafPtr port, bool defined) {
  if (IsValidPort(port)) port->picture = defined;
}

}  // namespace platform

namespace platform::sim {

std::vector<DrawOperation> PortDrawLog(CGrafPtr port) {
  return IsValidPort(port) ? port->log : std::vector<DrawOperation>{};
}

void ClearPortDrawLog(CGrafPtr port) {
  if (IsValidPort(port)) port->log.clear();
}

void ResetPorts() {
  std::vector<GrafPtr> own;
  for (GrafPtr p : gPorts)
    if (!p->owner) own.push_back(p);
  for (GrafPtr p : own) DisposePort(p);
  gCurrent = nullptr;
}

}  // namespace platform::sim

// Text state of the current port; without one the calls do nothing and
// measuring takes the defaults.
void TextFont(SInt16 font) {
  if (gCurrent) gCurrent->txFont = font;
}
void TextSize(SInt16 size) {
  if (gCurrent) gCurrent->txSize = size;
}
void TextFace(Style face) {
  if (gCurrent) gCurrent->txFace = face;
}
void TextMode(SInt16 mode) {
  if (gCurrent) gCurrent->txMode = mode;
}
SInt16 GetPortTextFont(CGrafPtr port) { return port ? port->txFont : SInt16(0); }
SInt16 GetPortTextSize(CGrafPtr port) { return port ? port->txSize : SInt16(0); }
Style GetPortTextFace(CGrafPtr port) { return port ? port->txFace : Style(0); }
SInt16 GetPortTextMode(CGrafPtr port) { return port ? port->txMode : SInt16(srcOr); }

namespace {

// Where the current port's local 0,0 lies on the screens.
Point CurrentPortOrigin() {
  if (gCurrent && gCurrent->owner) return gCurrent->ownerHooks->globalOrigin(gCurrent->owner);
  return Point{0, 0};
}

}  // namespace

void LocalToGlobal(Point* pt) {
  if (!pt) return;
  const Point origin = CurrentPortOrigin();
  pt->v = SInt16(pt->v + origin.v);
  pt->h = SInt16(pt->h + origin.h);
}

void GlobalToLocal(Point* pt) {
  if (!pt) return;
  const Point origin = CurrentPortOrigin();
  pt->v = SInt16(pt->v - origin.v);
  pt->h = SInt16(pt->h - origin.h);
}

void GetMouse(Point* mouseLoc) {
  if (!mouseLoc) return;
  GetGlobalMouse(mouseLoc);
  GlobalToLocal(mouseLoc);
}
