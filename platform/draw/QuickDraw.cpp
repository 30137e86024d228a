/*
 * Keeps the list of live drawing ports and the current port and device, and supplies pen, pattern,
 * clip, text and coordinate calls that act on that current port. Text and picture comments go
 * through a table of bottleneck procedures, merged from the port's own record and the standard
 * ones; the standard ones pass the operation to the picture code, log it on the port and then
 * paint if the pen is shown. Port pointers are checked against the live list before most uses, so
 * a disposed port is ignored. A port may have an owner, such as a window, whose hooks then supply
 * its bounds and global position. Without a current port, setters and drawing calls do nothing.
 */
#include "platform/draw/QuickDraw.h"

#include <algorithm>
#include <cstring>

#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/draw/Glyphs.h"
#include "platform/draw/PictureRecorder.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PortState.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/UnicodeText.h"

namespace {

// The standard bottlenecks keep this many operations per port: enough for
// any test, bounded for a server that draws for as long as it runs.
constexpr size_t kDrawLogKept = 256;

const Pattern kBlack = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
const Pattern kWhite = {{0, 0, 0, 0, 0, 0, 0, 0}};
const Pattern kGray = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
const Pattern kLightGray = {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
const Pattern kDarkGray = {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

// The list of live ports: CreateNewPort adds to it, DisposePort removes from it, and IsValidPort
// searches it.
std::vector<GrafPtr> gPorts;
// Either null or a port in gPorts. SetPort and RestorePort check before storing, and DisposePort
// clears it when the current port goes away.
GrafPtr gCurrent = nullptr;
GDHandle gCurrentDevice = nullptr;  // null: the main screen

// The process switch keeps the current port and device of each process.
SInt64 SavePort() { return SInt64(reinterpret_cast<intptr_t>(gCurrent)); }
void RestorePort(SInt64 value) {
  // A port disposed while the process was away (its window closed) is not
  // put back.
  GrafPtr port = reinterpret_cast<GrafPtr>(intptr_t(value));
  gCurrent = IsValidPort(port) ? port : nullptr;
}
// Registration happens during static initialization, so the callbacks are in place without a setup
// call.
const int gPortState = platform::RegisterProcessState(SavePort, RestorePort);
SInt64 SaveDevice() { return SInt64(reinterpret_cast<intptr_t>(gCurrentDevice)); }
// The handle is stored unchecked, because GetGWorld tests it against the device list each time it
// is read.
void RestoreDevice(SInt64 value) { gCurrentDevice = reinterpret_cast<GDHandle>(intptr_t(value)); }
const int gDeviceState = platform::RegisterProcessState(SaveDevice, RestoreDevice);

// Resets the location too, so a caller that must keep the pen in place, as PenNormal does, saves
// it first.
void NormalPen(PenState* pen) {
  pen->pnLoc = Point{0, 0};
  pen->pnSize = Point{1, 1};
  pen->pnMode = patCopy;
  pen->pnPat = kBlack;
}

// Filled by position, so the order must match the fields of CQDProcs. The trailing null entries
// have no standard procedure, and CurrentProcs does not fill them either, so they stay null unless
// a program's record sets them.
const CQDProcs gStdProcs = {StdText,   StdLine,   StdRect,   StdRRect,  StdOval,
                            StdArc,    StdPoly,   StdRgn,    StdBits,   StdComment,
                            StdTxMeas, StdGetPic, StdPutPic, StdOpcode, nullptr,
                            nullptr,   nullptr,   nullptr,   nullptr,   nullptr};

}  // namespace

namespace platform::draw {

GrafPtr CurrentPort() { return gCurrent; }

Rect PortRect(GrafPtr port) {
  Rect r{0, 0, 0, 0};
  GetPortBounds(port, &r);
  return r;
}

// Merges again on each call, so a change the program makes to its record takes effect at the next
// operation. With a custom record the result refers to one shared static, which the next such call
// overwrites: use it at once rather than keeping it.
const CQDProcs& CurrentProcs() {
  static CQDProcs merged;
  if (!gCurrent || !gCurrent->procs) return gStdProcs;
  // A program's record may leave entries null: those take the standard one.
  merged = *gCurrent->procs;
  if (!merged.textProc) merged.textProc = StdText;
  if (!merged.lineProc) merged.lineProc = StdLine;
  if (!merged.rectProc) merged.rectProc = StdRect;
  if (!merged.rRectProc) merged.rRectProc = StdRRect;
  if (!merged.ovalProc) merged.ovalProc = StdOval;
  if (!merged.arcProc) merged.arcProc = StdArc;
  if (!merged.polyProc) merged.polyProc = StdPoly;
  if (!merged.rgnProc) merged.rgnProc = StdRgn;
  if (!merged.bitsProc) merged.bitsProc = StdBits;
  if (!merged.commentProc) merged.commentProc = StdComment;
  if (!merged.txMeasProc) merged.txMeasProc = StdTxMeas;
  if (!merged.getPicProc) merged.getPicProc = StdGetPic;
  if (!merged.putPicProc) merged.putPicProc = StdPutPic;
  if (!merged.opcodeProc) merged.opcodeProc = StdOpcode;
  return merged;
}

// Appends an entry to the current port's log with the pen and clip as they are now, and returns it
// so the caller can add details such as text. The pointer refers into the log itself, so it is
// good only until the entry is dropped or the log cleared. Returns null without a current port,
// which callers must check.
platform::sim::DrawOperation* RecordDraw(platform::sim::DrawKind kind, GrafVerb verb,
                                         const Rect* r) {
  GrafPtr port = gCurrent;
  if (!port) return nullptr;
  // A full log hands its oldest entry's clip storage to the new one: the
  // log runs on every rectangle a server draws.
  std::vector<Rect> clip;
  // With 256 entries kept, the 257th operation drops the first, so the log never grows past the
  // limit here.
  if (port->log.size() >= kDrawLogKept) {
    clip = std::move(port->log.front().clip);
    port->log.pop_front();
  }
  port->log.emplace_back();
  platform::sim::DrawOperation& op = port->log.back();
  op.kind = kind;
  op.verb = verb;
  if (r) op.rect = *r;
  op.pen = port->pen;
  Rect bounds;
  // A rectangular clip is one rectangle, so it fits the recycled vector without a new allocation.
  // Other shapes are broken into a list of rectangles, and the recycled storage is not used.
  if (IsRegionRectangular(port->clip)) {
    clip.assign(1, *GetRegionBounds(port->clip, &bounds));
    op.clip = std::move(clip);
  } else {
    op.clip = platform::RegionRects(port->clip);
  }
  return &op;
}

}  // namespace platform::draw

void SetStdCProcs(CQDProcs* procs) {
  if (procs) *procs = gStdProcs;
}

// Works in three steps: the picture code gets the text, the log gets an entry, and pixels are
// painted only if the pen is shown. A hidden pen therefore still records and logs. The pen is not
// advanced here; DrawText does that after the bottleneck returns.
void StdText(SInt16 byteCount, const void* textBuf, Point numer, Point denom) {
  GrafPtr port = gCurrent;
  if (!port || !textBuf || byteCount < 1) return;
  platform::draw::PictureText(byteCount, textBuf, numer, denom);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 width = TextWidth(textBuf, 0, byteCount);
  const Point at = port->pen.pnLoc;
  using platform::draw::ScaledTextExtent;
  // The pen sits on the baseline at the left edge of the text. With the pen at v 100, h 20 and
  // scaled ascent 12, descent 3 and width 40, the box is top 88, left 20, bottom 103, right 60.
  const Rect box{SInt16(at.v - ScaledTextExtent(info.ascent, numer, denom, false)), at.h,
                 SInt16(at.v + ScaledTextExtent(info.descent, numer, denom, false)),
                 SInt16(at.h + ScaledTextExtent(width, numer, denom, true))};
  if (platform::sim::DrawOperation* op =
          platform::draw::RecordDraw(platform::sim::DrawKind::kText, kQDGrafVerbPaint, &box)) {
    op->text.assign(static_cast<const char*>(textBuf), size_t(byteCount));
    op->textState = {port->txFont, port->txSize, port->txFace, port->txMode};
  }
  if (platform::draw::PenShown())
    platform::draw::PaintText(port, static_cast<const UInt8*>(textBuf), byteCount, numer, denom);
}

// Reports a scale of 1:1, so the returned width needs no further scaling by the caller. The
// outputs are filled before the text is checked, so an empty run still yields font information
// along with width 0.
SInt16 StdTxMeas(SInt16 byteCount, const void* textAddr, Point* numer, Point* denom,
                 FontInfo* info) {
  if (numer) *numer = Point{1, 1};
  if (denom) *denom = Point{1, 1};
  if (info) GetFontInfo(info);
  if (!textAddr || byteCount < 1) return 0;
  return TextWidth(textAddr, 0, byteCount);
}

void StdComment(SInt16 kind, SInt16 dataSize, Handle dataHandle) {
  platform::draw::PictureComment(kind, dataSize, dataHandle);
  platform::sim::DrawOperation* op =
      platform::draw::RecordDraw(platform::sim::DrawKind::kComment, kQDGrafVerbFrame, nullptr);
  // The comment's kind is stored in the entry's mode, since a comment has no transfer mode of its
  // own.
  if (op) op->mode = kind;
  // A run of UTF-16 text is the one comment that draws: its characters at
  // the place it names (UnicodeText.h).
  GrafPtr port = gCurrent;
  Point at{0, 0};
  std::u16string text;
  // The order matters: the handle is tested before it is dereferenced. The length read is the
  // smaller of the stated size and the handle's real size, so a stated 40 bytes in a 24-byte
  // handle reads 24. Other kinds, and text that is empty or cannot be read, stop here with just
  // the plain log entry.
  if (kind != kUnicodeTextComment || !port || !dataHandle || !*dataHandle || dataSize <= 0 ||
      !platform::draw::ReadUnicodeTextComment(
          *dataHandle, std::min<SInt32>(dataSize, GetHandleSize(dataHandle)), &at, &text) ||
      text.empty())
    return;
  if (op) {
    // RecordDraw copied the port's pen, but this text is drawn at the place named in the comment,
    // so the entry's location is replaced.
    op->pen.pnLoc = at;
    op->textState = {port->txFont, port->txSize, port->txFace, port->txMode};
    op->text = platform::draw::UnicodeTextToUtf8(text);
  }
  if (!platform::draw::PenShown()) return;
  const Point pen = port->pen.pnLoc;
  // The pen is moved for the paint call and put back afterwards, so a comment leaves the program's
  // pen where it was.
  port->pen.pnLoc = at;
  platform::draw::PaintUnicodeText(port, reinterpret_cast<const UniChar*>(text.data()),
                                   SInt32(text.size()));
  port->pen.pnLoc = pen;
}

// Reading picture data belongs to the player; a port that plays no
// picture has nothing to give.
void StdGetPic(void* dataPtr, SInt16 byteCount) {
  if (dataPtr && byteCount > 0) std::memset(dataPtr, 0, size_t(byteCount));
}
// The recorder's bytes go into the picture open in the current port.
void StdPutPic(const void* dataPtr, SInt16 byteCount) {
  platform::draw::PictureAppend(dataPtr, byteCount);
}
void StdOpcode(const Rect*, const Rect*, UInt16, SInt16) {}

// Goes through the port's procedures instead of calling StdComment directly, so a program's own
// commentProc sees the comment first.
void PicComment(SInt16 kind, SInt16 dataSize, Handle dataHandle) {
  if (gCurrent) platform::draw::CurrentProcs().commentProc(kind, dataSize, dataHandle);
}

// Keeps the pointer and does not copy the record, so the record must outlive its use by the port.
// Null goes back to the standard procedures.
void SetPortGrafProcs(CGrafPtr port, CQDProcs* procs) {
  if (IsValidPort(port)) port->procs = procs;
}

CQDProcs* GetPortGrafProcs(CGrafPtr port) { return IsValidPort(port) ? port->procs : nullptr; }

// The clip region is made first, so a failure there returns null with nothing to undo. The new
// port is listed as live but does not become current.
CGrafPtr CreateNewPort() {
  RgnHandle clip = NewRgn();
  if (!clip) return nullptr;
  // The clip starts as wide as 16-bit coordinates allow, so it cuts off nothing until the program
  // narrows it.
  SetRectRgn(clip, -32768, -32768, 32767, 32767);
  GrafPtr port = new OpaqueGrafPtr;
  port->clip = clip;
  NormalPen(&port->pen);
  port->txMode = srcOr;
  gPorts.push_back(port);
  return port;
}

// A pointer not in the list, including null or a port already disposed, is ignored.
void DisposePort(CGrafPtr port) {
  auto it = std::find(gPorts.begin(), gPorts.end(), port);
  if (it == gPorts.end()) return;
  // Taken off the list before the owner's hook runs: from here IsValidPort rejects the port, and a
  // nested DisposePort from the hook returns at once instead of deleting it twice.
  gPorts.erase(it);
  platform::draw::ForgetPicture(port);
  // The hook runs while the port's memory and regions still exist, so the owner can drop its
  // reference before they are freed.
  if (port->owner && port->ownerHooks->portDisposed)
    port->ownerHooks->portDisposed(port->owner, port);
  if (gCurrent == port) gCurrent = nullptr;
  platform::draw::ReleasePortPixels(port);
  DisposeRgn(port->clip);
  if (port->visRgn) DisposeRgn(port->visRgn);
  if (port->rgnSave) DisposeRgn(port->rgnSave);
  delete port;
}

// A port that is not live makes the current port null rather than leaving the previous one. The
// two casts merely count as uses of the registration results.
void SetPort(GrafPtr port) {
  (void)gPortState;
  (void)gDeviceState;
  gCurrent = IsValidPort(port) ? port : nullptr;
}

void GetPort(GrafPtr* port) {
  if (port) *port = gCurrent;
}

void SetGWorld(CGrafPtr port, GDHandle gdh) {
  SetPort(port);
  // A null device leaves the current one as it was; it does not select the main screen.
  if (gdh) gCurrentDevice = gdh;
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
  GetPort(port);
  if (!gdh) return;
  // A device that left the list (tests reset the screens) falls back to
  // the main screen.
  *gdh = platform::IsDevice(gCurrentDevice) ? gCurrentDevice : GetMainDevice();
}

bool IsValidPort(CGrafPtr port) {
  // Compares addresses without reading through the pointer, so a pointer to a deleted port can be
  // tested.
  return port && std::find(gPorts.begin(), gPorts.end(), port) != gPorts.end();
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
  if (!rect) return rect;
  if (!IsValidPort(port)) {
    *rect = Rect{0, 0, 0, 0};
  } else if (port->owner) {
    // An owned port takes its size from the owner and then shifts it by the port's origin. If the
    // hook gives top 0, left 0, bottom 100, right 200 and the origin is h 10, v 20, the result is
    // top 20, left 10, bottom 120, right 210.
    port->ownerHooks->portBounds(port->owner, rect);
    OffsetRect(rect, port->origin.h, port->origin.v);
  } else {
    *rect = port->portRect;
  }
  return rect;
}

void PortSize(SInt16 width, SInt16 height) {
  // An owned port is skipped because its bounds come from the owner's hook, not from portRect.
  if (!gCurrent || gCurrent->owner) return;
  gCurrent->portRect.right = SInt16(gCurrent->portRect.left + width);
  gCurrent->portRect.bottom = SInt16(gCurrent->portRect.top + height);
}

bool IsPortPictureBeingDefined(CGrafPtr port) { return IsValidPort(port) && port->picture; }

// A port with no visible region set counts as wholly visible, so its bounds are given. The
// caller's region is filled in and stays the caller's to dispose.
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn) {
  if (!visRgn) return visRgn;
  if (!IsValidPort(port)) {
    SetEmptyRgn(visRgn);
  } else if (port->visRgn) {
    CopyRgn(port->visRgn, visRgn);
  } else {
    const Rect r = platform::draw::PortRect(port);
    RectRgn(visRgn, &r);
  }
  return visRgn;
}

RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn) {
  if (!clipRgn) return clipRgn;
  if (IsValidPort(port))
    CopyRgn(port->clip, clipRgn);
  else
    SetEmptyRgn(clipRgn);
  return clipRgn;
}

void PenSize(SInt16 width, SInt16 height) {
  // Point holds the vertical value first, so height comes before width.
  if (gCurrent) gCurrent->pen.pnSize = Point{height, width};
}

void PenPat(const Pattern* pat) {
  if (!gCurrent || !pat) return;
  gCurrent->pen.pnPat = *pat;
  // Choosing a plain pattern drops the pixel pattern, and BackPat does the same for the
  // background.
  gCurrent->pnPixPat = nullptr;
}

void PenMode(SInt16 mode) {
  if (gCurrent) gCurrent->pen.pnMode = mode;
}

void PenNormal() {
  if (!gCurrent) return;
  // Only the pen's size, mode and patterns go back to normal; its location is carried across the
  // reset.
  const Point loc = gCurrent->pen.pnLoc;
  NormalPen(&gCurrent->pen);
  gCurrent->pen.pnLoc = loc;
  gCurrent->pnPixPat = nullptr;
}

void GetPenState(PenState* state) {
  if (state && gCurrent) *state = gCurrent->pen;
}

void SetPenState(const PenState* state) {
  if (state && gCurrent) gCurrent->pen = *state;
}

void BackPat(const Pattern* pat) {
  if (!gCurrent || !pat) return;
  gCurrent->bkPat = *pat;
  gCurrent->bkPixPat = nullptr;
}

void PenPixPat(PixPatHandle pp) {
  // Stores the handle itself, not a copy, so the pattern must stay alive while the port holds it.
  // A null handle changes nothing; PenPat or PenNormal removes the pattern.
  if (gCurrent && pp) gCurrent->pnPixPat = pp;
}

void BackPixPat(PixPatHandle pp) {
  if (gCurrent && pp) gCurrent->bkPixPat = pp;
}

// Returns the caller's own pointer, not the shared constant, so null in gives null out. The other
// pattern getters work alike.
const Pattern* GetQDGlobalsBlack(Pattern* black) {
  if (black) *black = kBlack;
  return black;
}

const Pattern* GetQDGlobalsWhite(Pattern* white) {
  if (white) *white = kWhite;
  return white;
}

const Pattern* GetQDGlobalsGray(Pattern* gray) {
  if (gray) *gray = kGray;
  return gray;
}

const Pattern* GetQDGlobalsLightGray(Pattern* lightGray) {
  if (lightGray) *lightGray = kLightGray;
  return lightGray;
}

const Pattern* GetQDGlobalsDarkGray(Pattern* darkGray) {
  if (darkGray) *darkGray = kDarkGray;
  return darkGray;
}

void MoveTo(SInt16 h, SInt16 v) {
  if (gCurrent) gCurrent->pen.pnLoc = Point{v, h};
}

void Move(SInt16 dh, SInt16 dv) {
  if (gCurrent)
    gCurrent->pen.pnLoc =
        Point{SInt16(gCurrent->pen.pnLoc.v + dv), SInt16(gCurrent->pen.pnLoc.h + dh)};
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
  // Copies into the port's own region, so the caller keeps its region and may change or dispose of
  // it afterwards.
  if (gCurrent && rgn) CopyRgn(rgn, gCurrent->clip);
}

void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount) {
  if (!gCurrent || !textBuf || firstByte < 0 || byteCount < 1) return;
  const auto* start = static_cast<const UInt8*>(textBuf) + firstByte;
  // Measured before the bottleneck runs: a custom one may change the port.
  const SInt16 width = TextWidth(start, 0, byteCount);
  platform::draw::CurrentProcs().textProc(byteCount, start, Point{1, 1}, Point{1, 1});
  // The current port is tested again because a custom procedure may have cleared it. The pen moves
  // by the width measured earlier, whatever the procedure itself drew.
  if (gCurrent) gCurrent->pen.pnLoc.h = SInt16(gCurrent->pen.pnLoc.h + width);
}

void DrawChar(SInt16 ch) {
  // Only the low byte is drawn, so 0x0141 draws the character 0x41.
  const UInt8 byte = UInt8(ch);
  DrawText(&byte, 0, 1);
}

void DrawString(ConstStr255Param s) {
  // A Pascal string: byte 0 is the length and the text starts at byte 1. An empty string has
  // length 0, and DrawText then does nothing.
  if (s) DrawText(s, 1, s[0]);
}

// Writes count + 1 values, so charLocs needs that much room. Advances of 5, 7 and 6 give 0, 5, 12,
// 18.
void MeasureText(SInt16 count, const void* textAddr, SInt16* charLocs) {
  if (!charLocs) return;
  charLocs[0] = 0;
  if (!textAddr || count < 1) return;
  // Each boundary is the width of the bytes before it, so the last is
  // TextWidth of the whole run (widths are sums of per-byte advances).
  const auto* text = static_cast<const UInt8*>(textAddr);
  // Summed in 32 bits and capped at 32767 when stored, so a very long run levels off instead of
  // turning negative.
  SInt32 at = 0;
  for (SInt16 i = 0; i < count; ++i) {
    at += TextWidth(text, i, 1);
    charLocs[i + 1] = SInt16(std::min<SInt32>(at, 32767));
  }
}

namespace platform {

// Owner and hooks are set together or cleared together: if either is null, both become null. Code
// that finds an owner relies on this to call its hooks without a further test.
void SetPortOwner(CGrafPtr port, void* owner, const PortOwnerHooks* hooks) {
  if (!IsValidPort(port)) return;
  port->owner = hooks ? owner : nullptr;
  port->ownerHooks = owner ? hooks : nullptr;
}

// The hooks pointer tells which kind of owner the port has, so a caller gets the owner back only
// by passing the same table it was set with.
void* GetPortOwner(CGrafPtr port, const PortOwnerHooks* hooks) {
  return IsValidPort(port) && port->ownerHooks == hooks ? port->owner : nullptr;
}

// Null removes the set region, and the port counts as wholly visible again. Otherwise the region
// is copied, and the port's own copy is allocated once and reused.
void SetPortVisibleRegion(CGrafPtr port, RgnHandle rgn) {
  if (!IsValidPort(port)) return;
  if (!rgn) {
    if (port->visRgn) DisposeRgn(port->visRgn);
    port->visRgn = nullptr;
    return;
  }
  if (!port->visRgn) port->visRgn = NewRgn();
  if (port->visRgn) CopyRgn(rgn, port->visRgn);
}

void SetPortPictureBeingDefined(CGrafPtr port, bool defined) {
  if (IsValidPort(port)) port->picture = defined;
}

}  // namespace platform

namespace platform::sim {

// Returns copies, so the result stays usable after the port draws more, clears its log or is
// disposed.
std::vector<DrawOperation> PortDrawLog(CGrafPtr port) {
  if (!IsValidPort(port)) return {};
  return std::vector<DrawOperation>(port->log.begin(), port->log.end());
}

void ClearPortDrawLog(CGrafPtr port) {
  if (IsValidPort(port)) port->log.clear();
}

int PortFlushCount(CGrafPtr port) { return IsValidPort(port) ? port->flushes : 0; }

void ResetPorts() {
  // The ports are gathered first because DisposePort erases from gPorts, which would upset a loop
  // over it. Ports with an owner are left to that owner.
  std::vector<GrafPtr> own;
  for (GrafPtr p : gPorts)
    if (!p->owner) own.push_back(p);
  for (GrafPtr p : own) DisposePort(p);
  gCurrent = nullptr;
  gCurrentDevice = nullptr;
  platform::draw::ResetColorState();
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
void SpaceExtra(Fixed extra) {
  if (gCurrent) gCurrent->spExtra = extra;
}
Fixed GetPortSpExtra(CGrafPtr port) { return port ? port->spExtra : 0; }

namespace {

// Where the current port's local 0,0 lies on the screens: for a window's
// port its content's top-left less the origin set; for a world, the top-left
// of its pixels is global 0,0; a made port without pixels is global itself.
Point CurrentPortOrigin() {
  if (!gCurrent) return Point{0, 0};
  if (gCurrent->owner) {
    const Point o = gCurrent->ownerHooks->globalOrigin(gCurrent->owner);
    // With the content at global h 300, v 100 and the origin at h 10, v 20, this gives h 290, v
    // 80. Local h 10, v 20, the top-left that GetPortBounds reports when the hook's rectangle
    // starts at 0,0, then maps back to h 300, v 100.
    return Point{SInt16(o.v - gCurrent->origin.v), SInt16(o.h - gCurrent->origin.h)};
  }
  if (gCurrent->pixMap && *gCurrent->pixMap) {
    const Rect& b = (**gCurrent->pixMap).bounds;
    // With bounds starting at left 40, top 30 the result is h -40, v -30, so local h 40, v 30
    // becomes global 0,0.
    return Point{SInt16(-b.top), SInt16(-b.left)};
  }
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
  // Subtracts the same origin that LocalToGlobal adds, so the two undo each other as long as the
  // current port and its position stay the same.
  const Point origin = CurrentPortOrigin();
  pt->v = SInt16(pt->v - origin.v);
  pt->h = SInt16(pt->h - origin.h);
}

void GetMouse(Point* mouseLoc) {
  if (!mouseLoc) return;
  GetGlobalMouse(mouseLoc);
  // The mouse position arrives in screen coordinates and is converted in place; without a current
  // port it stays global.
  GlobalToLocal(mouseLoc);
}
