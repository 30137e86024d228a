/*
 * Draws lines, shapes and text with QuickDraw, and scrolls and copies areas, adding the painter's
 * shift to local coordinates. The setters record what is wanted and a drawing call makes the port
 * current, brings the state it needs into it and then paints. Line, fill, erase and text share the
 * port's pen or foreground colour, so putting one in place marks or shows the others as stale.
 * BeginDrawing and EndDrawing nest by a counter: the outermost pair binds the port, and at the end
 * resets it and brings back the earlier shift.
 */
#include "framework/ui/views/VPainter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/system/SystemColors.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/views/PainterRotation.h"
#include "framework/ui/views/VFontBuffer.h"
#include "framework/ui/views/VFrame.h"
#include "platform/Gestalt.h"
#include "platform/TransferModes.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/GrowIcon.h"
#include "platform/ui/Windows.h"

namespace {

// The serial of the last painter made (each painter takes the next).
SInt32 gLastPainterSerial = 0;
// Shared by all painters, so the system is asked once; CheckAppearance fills both.
bool gAppearanceChecked = false;
bool gAppearancePresent = false;

// The marker the patterns hold until the look's defaults are set.
constexpr Pattern kUnsetPattern{{0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x78}};
// With every bit set a pattern paints the foreground colour alone; with none set, as in the next
// one, the background colour alone.
constexpr Pattern kSolidPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kEmptyPattern{{0, 0, 0, 0, 0, 0, 0, 0}};
// Four rows of 0x0F and four of 0xF0 give squares of 4 by 4 pixels.
constexpr Pattern kCheckerPattern{{0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0}};

// QuickDraw coordinates have 16 bits. A value outside them stops at the limit instead of wrapping
// round: 40000 becomes 32767, where a plain cast would give -25536.
SInt16 PinTo16(SInt64 value) { return SInt16(std::clamp<SInt64>(value, -32768, 32767)); }

RGBColor ToRGB(PainterColor color) {
  RGBColor rgb;
  PackedRGBToRGBColor(PackedRGB(UInt32(color)), &rgb);
  return rgb;
}

void SetForeRGB(PainterColor color) {
  const RGBColor rgb = ToRGB(color);
  RGBForeColor(&rgb);
}

void SetBackRGB(PainterColor color) {
  const RGBColor rgb = ToRGB(color);
  RGBBackColor(&rgb);
}

// Red is the lowest byte: red 0x11, green 0x22 and blue 0x33 give 0x332211.
PainterColor PackBytes(UInt8 red, UInt8 green, UInt8 blue) {
  return PainterColor(red | (UInt32(green) << 8) | (UInt32(blue) << 16));
}

void UnpackBytes(PainterColor color, UInt8* red, UInt8* green, UInt8* blue) {
  *red = UInt8(color);
  *green = UInt8(color >> 8);
  *blue = UInt8(color >> 16);
}

// The pen size of a line width: any fraction of a pixel takes a whole one.
SInt16 PenWidthOf(double lineWidth) { return SInt16(std::trunc(lineWidth + 0.99)); }

// Rounds half away from zero, as the zoomed text carries its fraction.
double RoundHalfAway(double x) { return std::round(x); }

// Text converted to Mac Roman bytes: in place for up to inlineBytes, else
// on the heap.
class PainterTextBytes {
 public:
  // Mac Roman input is pointed to, not copied, so the caller's characters must stay in place as
  // long as this object. A length of 0 or less leaves a null pointer and a count of 0.
  PainterTextBytes(const void* chars, SInt32 length, SInt16 kind) {
    if (length <= 0) return;
    if (kind == VPainter::kMacRomanChars) {
      fBytes = static_cast<const UInt8*>(chars);
      fCount = length;
      return;
    }
    // A UTF-16 unit or a Windows byte gives one Mac Roman byte.
    const SInt64 room = SInt64(length) + 1;
    UInt8* out = fInline;
    // Up to 2047 characters fit the inline buffer; 2048 need room for 2049 bytes and go to the
    // heap.
    if (room > SInt64(sizeof fInline)) {
      fHeap.resize(size_t(room));
      out = fHeap.data();
    }
    // The conversions move dest past the bytes they write, and the count is taken from how far it
    // got.
    UInt8* dest = out;
    const UInt8* limit = out + room;
    if (kind == VPainter::kWindowsLatinChars) {
      const UInt8* src = static_cast<const UInt8*>(chars);
      ConvertAnsiToMac(src, dest, limit, length);
    } else {
      const UniChar* src = static_cast<const UniChar*>(chars);
      if (VIntlMgr* mgr = GetDefaultIntlMgr()) {
        mgr->ConvertUniCharsCR(src, dest, limit, length);
      } else {
        // Without the international layer only ASCII has a sure byte.
        for (SInt32 i = 0; i < length; ++i) {
          const UniChar c = src[i];
          *dest++ = c == 0x2028 || c == 0x2029 ? '\r' : (c < 0x80 ? UInt8(c) : '?');
        }
      }
    }
    fBytes = out;
    fCount = SInt32(dest - out);
  }
  const UInt8* Bytes() const { return fBytes; }
  SInt32 Count() const { return fCount; }

 private:
  UInt8 fInline[2048];
  std::vector<UInt8> fHeap;
  // May point into fInline of this same object, so the object must not be copied or moved.
  const UInt8* fBytes = nullptr;
  SInt32 fCount = 0;
};

// A string's characters with its kind, locked for the scope.
class PainterStringChars {
 public:
  // The pointer holds only while the string is locked, so the string must outlive this object and
  // the pointer must not be kept beyond it.
  explicit PainterStringChars(const VString& text) : fText(text) {
    fChars = text.LockBuffer();
    fLength = text.GetLength();
    // A character set that is neither Mac Roman nor Windows Latin is read as UTF-16.
    const SInt32 set = text.GetCharSet();
    fKind = set == kCharSetMacRoman       ? VPainter::kMacRomanChars
            : set == kCharSetWindowsLatin ? VPainter::kWindowsLatinChars
                                          : VPainter::kUnicodeChars;
  }
  ~PainterStringChars() { fText.UnlockBuffer(); }
  const void* fChars;
  SInt32 fLength;
  SInt16 fKind;

 private:
  const VString& fText;
};

// TextWidth of any number of bytes (the port call counts in 16 bits).
SInt32 WideTextWidth(const UInt8* bytes, SInt32 count) {
  // Summed over pieces of at most 32767 bytes: 70000 bytes are measured as 32767, 32767 and 4466.
  SInt32 width = 0;
  for (SInt32 done = 0; done < count;) {
    const SInt32 n = std::min<SInt32>(count - done, 32767);
    width += TextWidth(bytes + done, 0, SInt16(n));
    done += n;
  }
  return width;
}

void DrawWideText(const UInt8* bytes, SInt32 count) {
  // Each piece starts where the pen was left by the one before, so no move is needed in between.
  for (SInt32 done = 0; done < count;) {
    const SInt32 n = std::min<SInt32>(count - done, 32767);
    ::DrawText(bytes + done, 0, SInt16(n));
    done += n;
  }
}

}  // namespace

// ---- scope guards ----

StPortSetter::StPortSetter(CGrafPtr port) {
  // The old port is taken before the switch and made current again by the destructor, so these
  // guards nest by scope.
  GetPort(&fPortSaved);
  SetGWorld(port, nullptr);
}

StPortSetter::~StPortSetter() { SetGWorld(fPortSaved, nullptr); }

StNormalizeDrawingState::StNormalizeDrawingState() {
  // Must come before the normalizing call, or the plain state would be saved instead of the
  // caller's.
  GetThemeDrawingState(&fState);
  NormalizeThemeDrawingState();
}

StNormalizeDrawingState::~StNormalizeDrawingState() {
  // The true disposes of the saved state as it is put back, so it can be used just once.
  if (fState) SetThemeDrawingState(fState, true);
}

// ---- life cycle ----

VPainter::VPainter() : VPainter(nullptr, true) {}

// The look and the port-state flag are set before BindPort, because binding may run ResetState,
// which turns colour indexes into colours and asks the look for a font.
VPainter::VPainter(CGrafPtr port, bool managesPortState) : fSerial(++gLastPainterSerial) {
  fLinePattern = kUnsetPattern;
  fFillPattern = kUnsetPattern;
  // -1 selects look 5, as do other values above -2 except 2 and 3.
  SetLookHandler(-1);
  fManagesPortState = managesPortState;
  BindPort(port);
  CheckAppearance();
}

VPainter::~VPainter() {
  delete fFontBuffer;
  fFontBuffer = nullptr;
  // Goes before EmptyStacks: it may still need the saved clips to put the port's clip back, while
  // EmptyStacks just disposes of them.
  ReleasePort(true);
  EmptyStacks();
}

void VPainter::BeginOffscreen(VFrame*) {}
void VPainter::CopyOffscreen(bool) {}
void VPainter::CopyOffscreenRect(const VRect*, bool) {}
void VPainter::CopyOffscreenRegion(VRegion*, bool) {}
void VPainter::EndOffscreen() {}
bool VPainter::IsRecorder() const { return false; }
bool VPainter::UsesLineWidthComments() const { return false; }
SInt32 VPainter::GetOffscreenWidth() const { return 0; }
SInt32 VPainter::GetOffscreenHeight() const { return 0; }

// The stack holds region handles as integers and owns them. Whoever pops one must dispose of it;
// here they are dropped without being set in the port.
void VPainter::DisposeSavedClips() {
  while (!fClipStack.IsEmpty()) {
    if (RgnHandle saved = reinterpret_cast<RgnHandle>(fClipStack.Pop())) DisposeRgn(saved);
  }
}

void VPainter::EmptyStacks() {
  fOffscreenOrigins.Clear();
  fOriginStack.Clear();
  fFontStack.Clear();
  fTextPositionStack.Clear();
  DisposeSavedClips();
  fSessionBound = false;
}

// For when the port's real state is not known. The recorded colours are cleared too, because the
// text colour has no dirty flag and is judged by the recorded foreground alone.
void VPainter::MarkAllDirty() {
  fLineDirty = fFillDirty = fBackDirty = fTextModeDirty = true;
  fTextDirty = kTextAll;
  fAppliedBackColor = fAppliedForeColor = kNoPainterColor;
}

void VPainter::Reset() {
  EmptyStacks();
  if (fCurrentPort) {
    SetCurrentPort();
    ForeColor(blackColor);
    BackColor(whiteColor);
    PenNormal();
  }
  // Shift, scale and text angle go back to their start, while the colours, patterns and font
  // chosen by the setters are kept.
  fOriginX = fOriginY = 0;
  fScaling = false;
  fScaleX = fScaleY = 1.0;
  fTextFraction = 0;
  fTextAngle = 0;
  // The calls above changed the port's colours and pen without recording it, so the next drawing
  // has to set everything again.
  MarkAllDirty();
}

void VPainter::SetCurrentPort() const { SetGWorld(fCurrentPort, nullptr); }

void VPainter::BindPort(CGrafPtr port) {
  // A pending offscreen belongs to the old port.
  if (IsRedirected()) EndOffscreen();
  // Cleans up the old port, so it must run before fCurrentPort is replaced.
  ReleasePort(false);
  fCurrentPort = fOwnPort = port;
  // Without a port the remaining settings are left alone; they are reset when a real port is
  // bound.
  if (!port) return;
  fTextX = fTextFraction = fTextY = 0;
  fTextAngle = 0;
  MarkAllDirty();
  fOriginX = fOriginY = 0;
  fScaling = false;
  fScaleX = fScaleY = 1.0;
  fLinePattern = kUnsetPattern;
  fFillPattern = kUnsetPattern;
  fDrawingMode = fTextMode = 0;
  // No colour is chosen yet. A painter that does not manage the port state skips ResetState below,
  // and its caller has to set the colours.
  fLineColor = fFillColor = fBackColor = fTextColor = kNoPainterColor;
  fCopyForeColor = 0x000000;
  fCopyBackColor = 0xFFFFFF;
  fFontFace = 0;
  // No real size equals -1, so the next SetFontSize is sure to take effect. The font name is kept;
  // MarkAllDirty has already made sure that it reaches the new port.
  fFontSize = -1.0;
  fGrowIconPending = false;
  if (fManagesPortState) ResetState();
}

// With forget the painter is left without a port and without shifts; otherwise the port stays
// bound and is just cleaned up. A port is given black on white, a normal pen and a white
// background pattern only if the painter manages its state.
void VPainter::ReleasePort(bool forget) {
  if (forget && IsRedirected()) EndOffscreen();
  if (fCurrentPort) {
    SetCurrentPort();
    if (fManagesPortState) {
      ForeColor(blackColor);
      BackColor(whiteColor);
      PenNormal();
      Pattern white;
      BackPat(GetQDGlobalsWhite(&white));
    }
  }
  // What was saved for this port means nothing for the next one; what was
  // saved before a drawing session on the same port stays for its saver.
  while (fFontStack.GetCount() > fSessionKeptFonts) fFontStack.Pop();
  while (fTextPositionStack.GetCount() > fSessionKeptTextPositions) fTextPositionStack.Pop();
  // With no clips to keep, saved ones are disposed of and the port's clip stays as it is.
  if (fSessionKeptClips == 0) {
    DisposeSavedClips();
  } else {
    // Clips saved inside the session and never restored: the port gets back
    // the clip the first of them saved, the one its enclosing drawing set.
    while (fClipStack.GetCount() > fSessionKeptClips) {
      // The newest comes off first, so the clip set last, the one that stays, is the oldest of the
      // session.
      RgnHandle saved = reinterpret_cast<RgnHandle>(fClipStack.Pop());
      if (!saved) continue;
      if (fCurrentPort) SetClip(saved);
      DisposeRgn(saved);
    }
  }
  if (forget) {
    fOffscreenOrigins.Clear();
    fOriginStack.Clear();
    fOriginX = fOriginY = 0;
    fSessionBound = false;
    fCurrentPort = fOwnPort = nullptr;
  }
}

void VPainter::BeginDrawing(CGrafPtr port) {
  // Only the outermost call binds; inner ones, and calls while drawing is redirected, just count.
  if (fDrawingDepth == 0 && !IsRedirected()) {
    fSessionManagedPortState = fManagesPortState;
    // Makes BindPort set the defaults and ReleasePort reset the port, whatever the painter's own
    // setting; EndDrawing brings that back.
    fManagesPortState = true;
    if (!port) port = fOwnPort;
    // Taken before the PushOrigin below, which adds two entries; that is the + 2 in EndDrawing.
    fSessionOriginDepth = fOriginStack.GetCount();
    // A frame drawing itself in a session inside a tree's drawing on the
    // same port: the clips, fonts and text positions the tree saved are
    // still to be restored after the frame.
    if (port == fOwnPort) {
      fSessionKeptClips = fClipStack.GetCount();
      fSessionKeptFonts = fFontStack.GetCount();
      fSessionKeptTextPositions = fTextPositionStack.GetCount();
    }
    // Takes the shift to zero and notes by how much: with an origin of (30, 40) it stores -30 and
    // -40, and the PopOrigin in EndDrawing subtracts them to give (30, 40) again. BindPort zeroes
    // the origin but leaves this stack alone.
    PushOrigin(-fOriginX, -fOriginY);
    BindPort(port);
    fSessionBound = true;
  }
  ++fDrawingDepth;
}

void VPainter::EndDrawing() {
  if (fDrawingDepth <= 0) return;  // an EndDrawing of no BeginDrawing
  // The port is released only when the last open session ends and an outermost BeginDrawing really
  // bound it.
  if (--fDrawingDepth != 0 || !fSessionBound || IsRedirected()) return;
  // Shifts pushed inside the session and never popped go with it.
  while (fOriginStack.GetCount() > fSessionOriginDepth + 2) PopOrigin();
  // Must run while the kept counts and the forced port-state flag still hold: the counts tell it
  // where to stop popping, and the flag makes it reset the port.
  ReleasePort(false);
  fSessionKeptClips = fSessionKeptFonts = fSessionKeptTextPositions = 0;
  PopOrigin();
  fManagesPortState = fSessionManagedPortState;
  fSessionBound = false;
}

// ---- look ----

SInt16 VPainter::SetLookHandler(SInt16 look) {
  const SInt16 previous = fLookIndex;
  // -2 and below change nothing, so a caller can use them to ask for the current look.
  if (look <= -2) return previous;
  fLookIndex = (look == 2 || look == 3) ? 3 : 5;
  return previous;
}

VLookHandler* VPainter::GetLookHandler() const {
  return fLookIndex >= kFirstLook ? ::GetLookHandler(fLookIndex) : nullptr;
}

// The look's colour comes first. When there is no look, or it answers kNoPackedRGB for the index,
// the built-in system colour is used.
PainterColor VPainter::GetLookColor(SInt32 colorIndex) const {
  if (VLookHandler* look = GetLookHandler()) {
    const PackedRGB color = look->GetColor(colorIndex);
    if (color != kNoPackedRGB) return PainterColor(UInt32(color));
  }
  return PainterColor(UInt32(GetBuiltInSystemColor(UInt32(colorIndex))));
}

// ---- origin ----

void VPainter::PushOrigin(SInt32 dx, SInt32 dy) {
  fOriginStack.Push(dx);
  fOriginStack.Push(dy);
  // A shift adds to the ones before it: after (10, 5) and (3, 0) the origin is (13, 5). Each takes
  // two stack entries, dy on top.
  fOriginX += dx;
  fOriginY += dy;
}

void VPainter::PopOrigin() {
  // Less than one whole pair means there is no shift to undo.
  if (fOriginStack.GetCount() < 2) return;
  const SInt32 dy = SInt32(fOriginStack.Pop());
  const SInt32 dx = SInt32(fOriginStack.Pop());
  fOriginX -= dx;
  fOriginY -= dy;
}

void VPainter::GetOrigin(SInt32* x, SInt32* y) const {
  // Zero unless drawing is redirected; then it is the place of the offscreen, whose x was stored
  // below its y.
  if (!IsRedirected() || fOffscreenOrigins.GetCount() < 2) {
    *x = *y = 0;
    return;
  }
  *x = SInt32(fOffscreenOrigins.Peek(1));
  *y = SInt32(fOffscreenOrigins.Peek(0));
}

void VPainter::GetLocalOrigin(SInt32* x, SInt32* y) const {
  // Where local (0, 0) lies in the own port: the place of the offscreen plus the shift inside it.
  GetOrigin(x, y);
  *x += fOriginX;
  *y += fOriginY;
}

// ---- clip ----

Rect VPainter::PortRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height) const {
  // The sums are made in 64 bits and each edge is pinned by itself. With origin 30000, left 2000
  // and width 5000 the rect runs from 32000 to 32767, not to a wrapped negative edge.
  const SInt64 l = SInt64(fOriginX) + left, t = SInt64(fOriginY) + top;
  Rect r;
  r.left = PinTo16(l);
  r.top = PinTo16(t);
  r.right = PinTo16(l + width);
  r.bottom = PinTo16(t + height);
  return r;
}

void VPainter::SaveClip(bool clipToPort) {
  SetCurrentPort();
  RgnHandle saved = NewRgn();
  if (!saved) return;
  GetClip(saved);
  // The stack now owns the region, and the matching RestoreClip disposes of it.
  fClipStack.Push(reinterpret_cast<std::intptr_t>(saved));
  // Opens the clip to the whole port, so that an outer clip does not limit what follows until
  // RestoreClip.
  if (clipToPort) {
    Rect bounds;
    GetPortBounds(fCurrentPort, &bounds);
    ClipRect(&bounds);
  }
}

void VPainter::RestoreClip() {
  if (fClipStack.IsEmpty()) return;
  RgnHandle saved = reinterpret_cast<RgnHandle>(fClipStack.Pop());
  if (!saved) return;
  SetCurrentPort();
  SetClip(saved);
  DisposeRgn(saved);
}

namespace {

// Clips the current port to r, or to r within its clip.
void ClipPortTo(const Rect& r, bool intersect) {
  if (!intersect) {
    ClipRect(&r);
    return;
  }
  RgnHandle clip = NewRgn();
  RgnHandle rect = NewRgn();
  // If either region cannot be made, the clip stays as it was.
  if (clip && rect) {
    GetClip(clip);
    RectRgn(rect, &r);
    SectRgn(clip, rect, clip);
    SetClip(clip);
  }
  if (clip) DisposeRgn(clip);
  if (rect) DisposeRgn(rect);
}

void ClipPortToRegion(RgnHandle region, bool intersect) {
  if (!intersect) {
    SetClip(region);
    return;
  }
  RgnHandle clip = NewRgn();
  if (!clip) return;
  GetClip(clip);
  SectRgn(clip, region, clip);
  SetClip(clip);
  DisposeRgn(clip);
}

// The frame's rectangle (or rect within it) in the coordinates of the port
// the painter draws into.
Rect FramePortRect(const VPainter& painter, const VFrame* frame, const VRect* rect) {
  SInt32 frameX, frameY, offX, offY;
  frame->GetOrigin(&frameX, &frameY);
  painter.GetOrigin(&offX, &offY);
  // The frame's origin is used as it is, without the painter's shift; only the offscreen's place
  // is taken off when drawing is redirected.
  SInt64 left = SInt64(frameX) - offX, top = SInt64(frameY) - offY;
  SInt64 width = frame->GetWidth(), height = frame->GetHeight();
  if (rect) {
    SInt32 scrollH = 0, scrollV = 0;
    // A rect inside a scrolling frame moves with its content: in a frame at y 50 scrolled by 20, a
    // rect with top 30 lands at 50 + 30 - 20 = 60. The rect is not cut to the frame.
    if (frame->IsScrollingView()) frame->GetScrollOffsets(&scrollH, &scrollV);
    left += SInt64(rect->GetLeft()) - scrollH;
    top += SInt64(rect->GetTop()) - scrollV;
    width = rect->GetWidth();
    height = rect->GetHeight();
  }
  Rect r;
  r.left = PinTo16(left);
  r.top = PinTo16(top);
  r.right = PinTo16(left + width);
  r.bottom = PinTo16(top + height);
  return r;
}

}  // namespace

void VPainter::ClipToFrame(const VFrame* frame, const VRect* rect, bool intersect) {
  if (!frame) return;
  SetCurrentPort();
  ClipPortTo(FramePortRect(*this, frame, rect), intersect);
}

void VPainter::ClipToRect(const VRect& rect, bool intersect) {
  SetCurrentPort();
  ClipPortTo(PortRect(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight()), intersect);
}

void VPainter::ClipToRegion(VRegion* region, bool intersect) {
  if (!region || !region->PeekRegion()) return;
  SetCurrentPort();
  RgnHandle rgn = region->PeekRegion();
  // Only the region's own origin counts here; the painter's shift is added in
  // ClipToRegionAtOrigin.
  const SInt16 dh = PinTo16(region->GetOriginX()), dv = PinTo16(region->GetOriginY());
  // The region's own handle is shifted for the call and must go back by the same pinned amounts,
  // or each use would move the region further.
  OffsetRgn(rgn, dh, dv);
  ClipPortToRegion(rgn, intersect);
  OffsetRgn(rgn, SInt16(-dh), SInt16(-dv));
}

void VPainter::ClipToRegionAtOrigin(const VRegion& region, bool intersect) {
  if (!region.PeekRegion()) return;
  SetCurrentPort();
  // The region is const here, so a copy is shifted and the caller's stays untouched.
  RgnHandle copy = NewRgn();
  if (!copy) return;
  CopyRgn(region.PeekRegion(), copy);
  OffsetRgn(copy, PinTo16(SInt64(region.GetOriginX()) + fOriginX),
            PinTo16(SInt64(region.GetOriginY()) + fOriginY));
  ClipPortToRegion(copy, intersect);
  DisposeRgn(copy);
}

namespace {

bool RectInPortClip(CGrafPtr port, const Rect& r) {
  RgnHandle clip = NewRgn();
  // Without memory for the test the rect counts as visible: drawing too much does less harm than
  // leaving a hole.
  if (!clip) return true;
  GetPortClipRegion(port, clip);
  const bool visible = RectInRgn(&r, clip);
  DisposeRgn(clip);
  return visible;
}

}  // namespace

bool VPainter::IsFrameVisible(const VFrame* frame) const {
  return frame && RectInPortClip(fCurrentPort, FramePortRect(*this, frame, nullptr));
}

bool VPainter::IsRectVisible(const VRect& rect) const {
  return RectInPortClip(fCurrentPort,
                        PortRect(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight()));
}

// ---- other ----

void VPainter::DrawGrowIcon() {
  if (IsRedirected()) {
    // The window's own port is not being drawn into now, so the icon is only noted as due.
    fGrowIconPending = true;
    return;
  }
  WindowRef window = GetWindowFromPort(fOwnPort);
  if (!window) return;
  // The size box is the 15 x 15 square at the bottom-right corner; the
  // clip is limited to it, as after an offscreen copy.
  SaveClip(false);
  Rect bounds;
  GetPortBounds(fOwnPort, &bounds);
  // A Rect lists top, left, bottom, right: in a port 300 wide and 200 high, starting at (0, 0),
  // the corner is 185, 285, 200, 300.
  Rect corner{SInt16(bounds.bottom - 15), SInt16(bounds.right - 15), bounds.bottom, bounds.right};
  ClipRect(&corner);
  ::DrawGrowIcon(window);
  RestoreClip();
}

void VPainter::CheckAppearance() {
  if (gAppearanceChecked) return;
  // Set before asking, so a failed answer is not asked for again.
  gAppearanceChecked = true;
  SInt32 response = 0;
  // An error, or an answer without its lowest bit, counts as not present.
  gAppearancePresent = Gestalt('appr', &response) == noErr && (response & 1) != 0;
}

bool VPainter::IsAppearancePresent() {
  CheckAppearance();
  return gAppearancePresent;
}

// ---- pens, colours and patterns ----

bool VPainter::PatternOfKind(SInt32 kind, Pattern* out) {
  static const UInt8 kPatterns[13][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
      {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
      {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0, 0, 0, 0xFF, 0, 0, 0},
      {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
      {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
      {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
      {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01},
  };
  // An unknown kind leaves the caller's pattern as it was, and so SetLinePattern and
  // SetFillPattern keep the last one.
  if (kind < 0 || kind > 12) return false;
  std::copy(kPatterns[kind], kPatterns[kind] + 8, out->pat);
  return true;
}

PainterColor VPainter::SetLineColor(SInt32 colorIndex) {
  // The index becomes a colour here, so a later change of look does not alter a colour already
  // set.
  fLineColor = GetLookColor(colorIndex);
  fLineDirty = true;
  return fLineColor;
}

void VPainter::SetLineColorRGB(UInt8 red, UInt8 green, UInt8 blue) {
  SetLineColorValue(PackBytes(red, green, blue));
}

void VPainter::SetLineColorValue(PainterColor color) {
  fLineColor = color;
  fLineDirty = true;
}

PainterColor VPainter::SetFillColor(SInt32 colorIndex) {
  fFillColor = GetLookColor(colorIndex);
  fFillDirty = true;
  return fFillColor;
}

void VPainter::SetFillColorRGB(PainterColor color) {
  fFillColor = color;
  fFillDirty = true;
}

void VPainter::SetFillColorBytes(UInt8 red, UInt8 green, UInt8 blue) {
  SetFillColorRGB(PackBytes(red, green, blue));
}

PainterColor VPainter::SetBackColor(SInt32 colorIndex) {
  SetBackColorRGB(GetLookColor(colorIndex));
  return fBackColor;
}

void VPainter::SetBackColorRGB(PainterColor color) {
  fBackColor = color;
  // Lines and fills paint the clear bits of their patterns in the background colour, so both must
  // be applied again.
  fBackDirty = fFillDirty = fLineDirty = true;
}

PainterColor VPainter::SetTextColor(SInt32 colorIndex) {
  fTextColor = GetLookColor(colorIndex);
  return fTextColor;
}

// No dirty flag is needed: ApplyTextColorAndMode compares this colour with the one the port has.
void VPainter::SetTextColorRGB(PainterColor color) { fTextColor = color; }

void VPainter::SetTextColorBytes(UInt8 red, UInt8 green, UInt8 blue) {
  fTextColor = PackBytes(red, green, blue);
}

void VPainter::SetLinePattern(SInt32 kind) {
  PatternOfKind(kind, &fLinePattern);
  fLineDirty = true;
}

void VPainter::SetLinePatternData(const Pattern& pattern) {
  fLinePattern = pattern;
  fLineDirty = true;
}

void VPainter::SetFillPattern(SInt32 kind) {
  PatternOfKind(kind, &fFillPattern);
  fFillDirty = true;
}

void VPainter::SetFillPatternData(const Pattern& pattern) {
  fFillPattern = pattern;
  fFillDirty = true;
}

void VPainter::SetLineWidth(double width) {
  fLineWidth = width;
  fLineDirty = true;
}

void VPainter::SetLineStyle(UInt8 style) {
  fLineStyle = style;
  fLineDirty = true;
}

SInt16 VPainter::SetDrawingMode(SInt16 mode) {
  const SInt16 previous = fDrawingMode;
  // The pen mode reaches the port with the next line or fill, even when
  // nothing else of the pen changed.
  if (mode != previous) fLineDirty = fFillDirty = true;
  fDrawingMode = mode;
  return previous;
}

SInt16 VPainter::SetTextMode(SInt16 mode) {
  const SInt16 previous = fTextMode;
  fTextMode = mode;
  fTextModeDirty = true;
  return previous;
}

UInt8 VPainter::SetBlendLevel(UInt8 level) {
  const UInt8 previous = fBlendLevel;
  fBlendLevel = level;
  return previous;
}

void VPainter::GetLineColorBytes(UInt8* red, UInt8* green, UInt8* blue) const {
  UnpackBytes(fLineColor, red, green, blue);
}

void VPainter::GetTextColorBytes(UInt8* red, UInt8* green, UInt8* blue) const {
  UnpackBytes(fTextColor, red, green, blue);
}

// Goes through the setters, so the port itself gets these values with the next drawing. It needs a
// port, which SetSystemFont hands to the look.
void VPainter::ResetState() {
  if (!fCurrentPort) return;
  SetBackColor(0);
  SetFillColor(10);
  SetLineColor(10);
  SetTextColor(10);
  SetFillPattern(6);
  SetLinePattern(6);
  SetLineWidth(1.0);
  SetDrawingMode(0);
  SetSystemFont(5);
  SetTextMode(1);
}

namespace {

// The pen mode of a drawing mode; false for a mode that has none (the
// port's stays).
bool PenModeOf(SInt16 drawingMode, SInt16* penMode) {
  // In the default case *penMode is not written, so callers must test the result before using it.
  switch (drawingMode) {
    case 0: *penMode = patCopy; return true;
    case 1:
    case 8: *penMode = srcOr; return true;
    case 2: *penMode = srcXor; return true;
    default: return false;
  }
}

}  // namespace

void VPainter::ApplyLineState() {
  // The clean flag alone is not enough: text may have changed the foreground colour since, which
  // shows in the recorded colour.
  if (!fLineDirty && fAppliedForeColor == fLineColor) return;
  SetBackRGB(fBackColor);
  SetForeRGB(fLineColor);
  PenPat(&fLinePattern);
  SInt16 mode;
  if (PenModeOf(fDrawingMode, &mode)) PenMode(mode);
  const SInt16 w = PenWidthOf(fLineWidth);
  PenSize(w, w);
  fAppliedBackColor = fBackColor;
  fAppliedForeColor = fLineColor;
  // Lines and fills share the port's pen pattern and mode, so the fill state just applied, if any,
  // is gone.
  fFillDirty = true;
  fLineDirty = false;
}

void VPainter::ApplyFillState() {
  // The same test as for lines. Pen size is left out below, since painting a shape does not use
  // it.
  if (!fFillDirty && fAppliedForeColor == fFillColor) return;
  SetBackRGB(fBackColor);
  SetForeRGB(fFillColor);
  PenPat(&fFillPattern);
  SInt16 mode;
  if (PenModeOf(fDrawingMode, &mode)) PenMode(mode);
  fAppliedBackColor = fBackColor;
  fAppliedForeColor = fFillColor;
  fLineDirty = true;
  fFillDirty = false;
}

void VPainter::ApplyTextColorAndMode() {
  // The recorded foreground changes along with the port's, which is how the next line or fill sees
  // that its colour was replaced.
  if (fTextColor != fAppliedForeColor) {
    SetForeRGB(fTextColor);
    fAppliedForeColor = fTextColor;
  }
  if (!fTextModeDirty) return;
  fTextModeDirty = false;
  switch (fTextMode) {
    case 0: TextMode(srcCopy); break;
    case 1:
    case 8: TextMode(srcOr); break;
    case 2: TextMode(srcXor); break;
    default: break;
  }
}

void VPainter::ApplyEraseState() {
  if (!fBackDirty && fAppliedBackColor == fBackColor && fAppliedForeColor == fBackColor) return;
  // A full pattern paints the foreground colour only, and that is set to the background colour
  // too, so the erased area comes out in one colour whichever of them is used.
  BackPat(&kSolidPattern);
  PenPat(&kSolidPattern);
  PenMode(srcCopy);
  const SInt16 w = PenWidthOf(fLineWidth);
  PenSize(w, w);
  SetBackRGB(fBackColor);
  SetForeRGB(fBackColor);
  fAppliedBackColor = fAppliedForeColor = fBackColor;
  // Pen pattern, mode and colour were all overwritten, so lines and fills have to set theirs
  // again.
  fLineDirty = fFillDirty = true;
  fBackDirty = false;
}

void VPainter::RestoreAfterErase() {
  // The erase pattern must not stay in the port: with no bits set, later erasing there paints the
  // plain background colour.
  BackPat(&kEmptyPattern);
  SetForeRGB(fLineColor);
  fAppliedForeColor = fLineColor;
}

void VPainter::FillRectChecker(const VRect& rect) {
  // Colours and pattern are kept and put back through the setters, which also mark them dirty, so
  // the next drawing brings the caller's state back into the port.
  const PainterColor back = fBackColor, fill = fFillColor;
  const Pattern pattern = fFillPattern;
  SetBackColor(0);
  SetFillColor(2);
  SetFillPatternData(kCheckerPattern);
  FillRect(rect);
  SetBackColorRGB(back);
  SetFillColorRGB(fill);
  SetFillPatternData(pattern);
}

namespace {

// Inverts with the highlight colour, leaving the port's colours as they were.
template <typename Invert>
void HiliteWith(Invert invert) {
  const UInt8 mode = LMGetHiliteMode();
  // With this bit cleared QuickDraw swaps the background colour and the highlight colour instead
  // of inverting the pixels.
  LMSetHiliteMode(UInt8(mode & ~(1u << pHiliteBit)));
  RGBColor fore, back;
  GetForeColor(&fore);
  ::GetBackColor(&back);
  // Highlighting swaps against the background colour, so it is made white for the call.
  BackColor(whiteColor);
  ForeColor(blackColor);
  invert();
  LMSetHiliteMode(mode);
  // Put back straight in the port, so the colours the painter has recorded as applied are still
  // true and nothing needs marking.
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

}  // namespace

void VPainter::HiliteRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  SetCurrentPort();
  const Rect r = PortRect(left, top, width, height);
  HiliteWith([&r] { InvertRect(&r); });
}

void VPainter::HiliteRegion(VRegion& region) {
  SetCurrentPort();
  RgnHandle rgn = region.GetNativeRegion(false);
  if (!rgn) return;
  const SInt16 dh = PinTo16(fOriginX), dv = PinTo16(fOriginY);
  // The handle is moved in place for the call, so the second OffsetRgn below must undo it exactly.
  OffsetRgn(rgn, dh, dv);
  HiliteWith([rgn] { InvertRgn(rgn); });
  OffsetRgn(rgn, SInt16(-dh), SInt16(-dv));
}

void VPainter::InvertRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  SetCurrentPort();
  const Rect r = PortRect(left, top, width, height);
  InvertRect(&r);
}

// ---- shapes ----

void VPainter::DrawLine(SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2) {
  SetCurrentPort();
  ApplyLineState();
  // StrokeLine takes port coordinates, so the shift is added here and must not be added again
  // there.
  StrokeLine(x1 + fOriginX, y1 + fOriginY, x2 + fOriginX, y2 + fOriginY);
}

void VPainter::DrawLineRel(SInt32 x, SInt32 y, SInt32 dx, SInt32 dy) {
  DrawLine(x, y, x + dx, y + dy);
}

void VPainter::DrawTwoLines(SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2, SInt32 x3, SInt32 y3) {
  DrawLine(x1, y1, x2, y2);
  DrawLine(x2, y2, x3, y3);
}

void VPainter::DrawTwoLinesRel(SInt32 x, SInt32 y, SInt32 dx1, SInt32 dy1, SInt32 dx2, SInt32 dy2) {
  DrawLine(x, y, x + dx1, y + dy1);
  // The second step counts from the end of the first line, not from its start.
  DrawLine(x + dx1, y + dy1, x + dx1 + dx2, y + dy1 + dy2);
}

void VPainter::StrokeLine(SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2) {
  const SInt32 w = PenWidthOf(fLineWidth);
  if (w > 1) {
    // The pen hangs below and to the right of the path: move the path up
    // and left by half the pen and shorten the far end by the rest.
    if (x1 == x2) {
      // For a pen of 3 at x = 10 the path moves to 9 and covers columns 9 to 11. A line from y = 0
      // to 20 then ends at 18, and the pen hanging below it reaches row 20.
      x1 = x2 = x1 - w / 2;
      (y1 <= y2 ? y2 : y1) -= w - 1;
    } else if (y1 == y2) {
      y1 = y2 = y1 - w / 2;
      (x1 <= x2 ? x2 : x1) -= w - 1;
    } else {
      const SInt32 dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
      // At least one of the two holds for any slope. With dx = 10 and dy = 2 the line is only flat
      // and is adjusted like a horizontal one; with dx = 10 and dy = 8 it is both, and gets both
      // adjustments.
      const bool flat = dx >= (dy >> 1), steep = dy >= (dx >> 1);
      if (flat) {
        y1 -= w / 2;
        y2 -= w / 2;
        (x1 <= x2 ? x2 : x1) -= w - 1;
      }
      if (steep) {
        x1 -= w / 2;
        x2 -= w / 2;
        (y1 <= y2 ? y2 : y1) -= w - 1;
      }
    }
  }
  MoveTo(PinTo16(x1), PinTo16(y1));
  LineTo(PinTo16(x2), PinTo16(y2));
}

void VPainter::FillRect(const VRect& rect) {
  FillRectCoords(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight());
}

void VPainter::FillRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  // The port must be current before the fill state is applied, because the colour and pen calls
  // act on the current port.
  SetCurrentPort();
  ApplyFillState();
  const Rect r = PortRect(left, top, width, height);
  PaintRect(&r);
}

void VPainter::FrameRect(const VRect& rect) {
  FrameRectCoords(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight());
}

void VPainter::FrameRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  SetCurrentPort();
  // The outline lies inside the rect, as thick as the pen that ApplyLineState sets.
  ApplyLineState();
  const Rect r = PortRect(left, top, width, height);
  ::FrameRect(&r);
}

void VPainter::DrawRect(const VRect& rect) {
  DrawRectCoords(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight());
}

void VPainter::DrawRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  SetCurrentPort();
  const Rect r = PortRect(left, top, width, height);
  // The fill goes first so that the outline lies on top. Each of the two replaces the other's
  // state, so both are applied on every call.
  ApplyFillState();
  PaintRect(&r);
  ApplyLineState();
  ::FrameRect(&r);
}

void VPainter::EraseRect(const VRect& rect) {
  EraseRectCoords(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight());
}

void VPainter::EraseRectCoords(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  SetCurrentPort();
  ApplyEraseState();
  const Rect r = PortRect(left, top, width, height);
  ::EraseRect(&r);
  RestoreAfterErase();
}

void VPainter::DrawOval(const VShape& shape) {
  SetCurrentPort();
  const Rect r = PortRect(shape.GetLeft(), shape.GetTop(), shape.GetWidth(), shape.GetHeight());
  ApplyFillState();
  PaintOval(&r);
  ApplyLineState();
  FrameOval(&r);
}

void VPainter::FrameRegion(VRegion& region) {
  RgnHandle rgn = region.PeekRegion();
  if (!rgn) return;
  SetCurrentPort();
  ApplyLineState();
  // PeekRegion gives the shape without its origin, so that is added to the painter's shift. Both
  // are taken off again after framing.
  const SInt16 dh = PinTo16(SInt64(region.GetOriginX()) + fOriginX);
  const SInt16 dv = PinTo16(SInt64(region.GetOriginY()) + fOriginY);
  OffsetRgn(rgn, dh, dv);
  FrameRgn(rgn);
  OffsetRgn(rgn, SInt16(-dh), SInt16(-dv));
}

void VPainter::ScrollRect(const VRect& rect, SInt32 dx, SInt32 dy) {
  SetCurrentPort();
  // QuickDraw loses what is scrolled out of the rect, so it is widened on the side the content
  // moves to: a rect from 10 to 30 with dx = 5 scrolls as 10 to 35, and with dx = -5 as 5 to 30.
  SInt64 left = SInt64(fOriginX) + rect.GetLeft(), top = SInt64(fOriginY) + rect.GetTop();
  SInt64 right = left + rect.GetWidth(), bottom = top + rect.GetHeight();
  (dx > 0 ? right : left) += dx;
  (dy > 0 ? bottom : top) += dy;
  const Rect r{PinTo16(top), PinTo16(left), PinTo16(bottom), PinTo16(right)};
  RgnHandle update = NewRgn();
  ::ScrollRect(&r, PinTo16(dx), PinTo16(dy), update);
  // The area uncovered by the scroll is thrown away with this region, so the caller has to redraw
  // it without being told.
  if (update) DisposeRgn(update);
}

// Scrolls what is already in the own port, even while drawing is redirected. For that reason the
// offscreen's place is added to the shift, and the caller's port, device and the port's clip are
// put back at the end.
void VPainter::ScrollShownRect(const VRect& rect, SInt32 dx, SInt32 dy, const VRegion* shown) {
  if (!fOwnPort) return;
  SInt32 offX, offY;
  GetOrigin(&offX, &offY);
  const SInt64 left = SInt64(fOriginX) + offX + rect.GetLeft();
  const SInt64 top = SInt64(fOriginY) + offY + rect.GetTop();
  const Rect r{PinTo16(top), PinTo16(left), PinTo16(top + rect.GetHeight()),
               PinTo16(left + rect.GetWidth())};
  CGrafPtr savedPort;
  GDHandle savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(fOwnPort, nullptr);
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  // Scrolls only pixels inside both the shown area and the present clip. Without a region for the
  // saved clip this is skipped, as the clip could not be put back.
  if (shown && shown->PeekRegion() && savedClip) {
    RgnHandle clip = NewRgn();
    if (clip) {
      CopyRgn(shown->PeekRegion(), clip);
      OffsetRgn(clip, PinTo16(shown->GetOriginX()), PinTo16(shown->GetOriginY()));
      SectRgn(clip, savedClip, clip);
      SetClip(clip);
      DisposeRgn(clip);
    }
  }
  ::ScrollRect(&r, PinTo16(dx), PinTo16(dy), nullptr);
  if (savedClip) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
  SetGWorld(savedPort, savedDevice);
}

void VPainter::DrawBox(SInt32 boxType, SInt32 boxState, SInt32 left, SInt32 top, SInt32 width,
                       SInt32 height, const VString* title, SInt32 extra) {
  // The address of the local copy is passed on, so a look may read it during the call but must not
  // keep it.
  DrawBox(boxType, boxState, left, top, width, height, title, &extra);
}

void VPainter::DrawBox(SInt32 boxType, SInt32 boxState, SInt32 left, SInt32 top, SInt32 width,
                       SInt32 height, const VString* title, const SInt32* extra) {
  if (VLookHandler* look = GetLookHandler()) {
    // True means that the look has drawn the box; otherwise the plain box below stands in for it.
    if (look->DrawBox(this, boxType, boxState, left, top, width, height, title, extra)) return;
  }
  SetFillColorRGB(GetLookColor(0));
  SetLineColor(10);
  DrawRectCoords(left, top, width, height);
  if (title) {
    SetTextColor(10);
    // At the left, centred from top to bottom, in the painter's font.
    DrawThemeTextInBox(*title, 0, 1, left, top, width, height, false);
  }
}

void VPainter::CopyBitsTo(const VRect& sourceRect, VPainter* other, const VRect& destRect,
                          SInt16 mode) {
  if (!other || !fCurrentPort || !other->fCurrentPort) return;
  const BitMap* source = GetPortBitMapForCopyBits(fCurrentPort);
  const BitMap* dest = GetPortBitMapForCopyBits(other->fCurrentPort);
  if (!source || !dest) return;
  // Each rect gets the shift of its own painter: the source of this one, the destination of the
  // other.
  const Rect s = PortRect(sourceRect.GetLeft(), sourceRect.GetTop(), sourceRect.GetWidth(),
                          sourceRect.GetHeight());
  const Rect d = other->PortRect(destRect.GetLeft(), destRect.GetTop(), destRect.GetWidth(),
                                 destRect.GetHeight());
  SInt16 qdMode = srcCopy;
  // Modes 0 to 7 are handed on as they are, 8 and 10 have their own meaning, and other values copy
  // plainly.
  if (mode >= 0 && mode <= 7)
    qdMode = mode;
  else if (mode == 8)
    qdMode = transparent;
  else if (mode == 10)
    qdMode = blend;
  CGrafPtr savedPort;
  GDHandle savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(other->fCurrentPort, nullptr);
  RGBColor fore, back, op;
  GetForeColor(&fore);
  ::GetBackColor(&back);
  GetOpColor(&op);
  // CopyBits tints what it copies with the colours of the destination port; the defaults, black on
  // white, keep the source's colours.
  SetForeRGB(fCopyForeColor);
  SetBackRGB(fCopyBackColor);
  if (qdMode == blend) {
    // Spreads 0 to 255 over the full 16 bits: 128 gives 32896 and 255 gives 65535.
    const UInt16 level = UInt16(fBlendLevel * 257);
    const RGBColor weight{level, level, level};
    OpColor(&weight);
  }
  CopyBits(source, dest, &s, &d, qdMode, nullptr);
  // The other painter's port gets its blend weight and colours back, so what that painter has
  // recorded as applied stays true.
  OpColor(&op);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  SetGWorld(savedPort, savedDevice);
}

// ---- text and fonts ----

void VPainter::SetFontName(const VString& name) {
  if (fFontName.CompareStrings(name, false) == 0) return;
  fFontName.AssignString(name);
  // -1 means not looked up yet; GetFontNumber does that when the number is first needed.
  fFontNumber = -1;
  fTextDirty = kTextAll;
}

void VPainter::GetFontName(VString& out) const { out.AssignString(fFontName); }

void VPainter::SetFontSize(double size) {
  if (size == fFontSize) return;
  fFontSize = size;
  fTextDirty = kTextAll;
}

void VPainter::SetFontFace(Style face) {
  if (face == fFontFace) return;
  fFontFace = face;
  fTextDirty = kTextAll;
}

namespace {

Style WithBit(Style face, Style bit, bool on) {
  return on ? Style(face | bit) : Style(face & ~bit);
}

}  // namespace

void VPainter::SetBold(bool on) { SetFontFace(WithBit(fFontFace, bold, on)); }
void VPainter::SetItalic(bool on) { SetFontFace(WithBit(fFontFace, italic, on)); }
void VPainter::SetUnderline(bool on) { SetFontFace(WithBit(fFontFace, underline, on)); }

void VPainter::SetSystemFont(SInt32 kind) {
  VStr<80> name;
  SInt16 size = 9;
  bool isBold = false, isItalic = false;
  VLookHandler* look = GetLookHandler();
  if (!look || !look->GetSystemFont(fCurrentPort, kind, name, size, isBold, isItalic)) {
    // The look may have filled in some of the values before it failed, so all of them are set
    // again.
    name.FromCString("Geneva", kCharSetMacRoman);
    size = 9;
    isBold = isItalic = false;
  }
  SetFontName(name);
  SetFontSize(size);
  // Clears underline and the other styles first, since SetBold and SetItalic change just their own
  // bit.
  SetFontFace(0);
  SetBold(isBold);
  SetItalic(isItalic);
}

SInt16 VPainter::GetFontNumber() {
  // The lookup by name is made once per font name and kept until the name changes.
  if (fFontNumber == -1) {
    char name[256];
    fFontName.ToCString(name, sizeof name, kCharSetMacRoman);
    fFontNumber = SystemFonts().GetFontNumber(name);
  }
  return fFontNumber;
}

void VPainter::PushFont() {
  // By number, looked up now: PopFont names the font from its number.
  fFontStack.Push(GetFontNumber());
  fFontStack.Push(fFontSize);
  fFontStack.Push(fFontFace);
}

void VPainter::PopFont() {
  // Popped in the reverse of the order in which PushFont stored them: face, size, number.
  const double face = fFontStack.Pop();
  const double size = fFontStack.Pop();
  const double number = fFontStack.Pop();
  fFontFace = Style(face);
  fFontSize = size;
  fFontNumber = SInt16(number);
  std::string name;
  SystemFonts().GetFontName(fFontNumber, &name);
  fFontName.FromCString(name.c_str(), kCharSetMacRoman);
  // Only the painter's record is back; the port gets the font with the next measuring or drawing.
  fTextDirty = kTextAll;
}

void VPainter::ApplyTextState(SInt16 wanted, double zoom) {
  // The order of these two tests matters: metrics are read from the port, so they need the font
  // set there, and setting the font brings in the width cache as well.
  if (wanted & kTextMetrics) wanted |= kTextFont;
  if (wanted & kTextFont) wanted |= kTextWidths;
  // The fraction is cut off: size 9 at zoom 1.25 is 11.25 and becomes 11.
  const SInt16 size = SInt16(std::trunc(fFontSize * zoom));
  // A cache made for another zoom measures another size.
  // A cache made for another zoom measures another size, and the port holds
  // that size too.
  if ((wanted & kTextWidths) && fFontBuffer && fFontBuffer->GetFontSize() != size)
    fTextDirty = kTextAll;
  if (fTextDirty != 0) {
    if ((wanted & kTextWidths) && (fTextDirty & kTextWidths)) {
      // The cache belongs to one font, size and face, so it is replaced as a whole, never
      // adjusted.
      delete fFontBuffer;
      fFontBuffer = new VFontBuffer(fSerial, GetFontNumber(), size, fFontFace);
      fTextDirty &= ~kTextWidths;
    }
    if ((wanted & kTextFont) && (fTextDirty & kTextFont)) {
      SetCurrentPort();
      TextFont(GetFontNumber());
      TextSize(size);
      TextFace(fFontFace);
      fTextDirty &= ~kTextFont;
    }
    // An ascent of 0 or less marks a cache whose metrics have not been read. By now the font is in
    // the port, which is what GetFontInfo measures.
    if ((wanted & kTextMetrics) && fFontBuffer && fFontBuffer->GetAscent() <= 0) {
      SetCurrentPort();
      FontInfo info;
      GetFontInfo(&info);
      fFontBuffer->SetMetrics(info.ascent, info.descent, info.leading);
      fTextDirty &= ~kTextMetrics;
    }
  }
  if (fFontBuffer) fFontBuffer->Touch();
}

SInt16 VPainter::GetFontAscent() {
  ApplyTextState(kTextMetrics, 1.0);
  return fFontBuffer ? fFontBuffer->GetAscent() : 0;
}

SInt16 VPainter::GetFontDescent() {
  ApplyTextState(kTextMetrics, 1.0);
  return fFontBuffer ? fFontBuffer->GetDescent() : 0;
}

SInt16 VPainter::GetFontLeading() {
  ApplyTextState(kTextMetrics, 1.0);
  return fFontBuffer ? fFontBuffer->GetLeading() : 0;
}

SInt16 VPainter::GetLineHeight() {
  ApplyTextState(kTextMetrics, 1.0);
  if (!fFontBuffer) return 0;
  return SInt16(fFontBuffer->GetAscent() + fFontBuffer->GetDescent() + fFontBuffer->GetLeading());
}

bool VPainter::PrepareText() {
  SetCurrentPort();
  // Brings the whole text state into the port at its nominal size; the false returned below does
  // not depend on how that went.
  ApplyTextState(kTextAll, 1.0);
  return false;
}

float VPainter::MeasureChars(const void* chars, SInt32 length, SInt16 kind, double zoom) {
  if (length <= 0 || !chars) return 0;
  SetCurrentPort();
  if (zoom != 1.0) fTextDirty |= kTextFont;
  ApplyTextState(kTextFont, 1.0);
  SetCurrentPort();
  const PainterTextBytes text(chars, length, kind);
  // The text is measured at its nominal size and the sum is scaled: 50 pixels at zoom 1.5 give 75,
  // whatever the glyphs of the larger font would add up to. DrawText spaces zoomed characters by
  // the same rule.
  return float(zoom * WideTextWidth(text.Bytes(), text.Count()));
}

float VPainter::GetStringWidth(const VString& text) {
  const PainterStringChars chars(text);
  return MeasureChars(chars.fChars, chars.fLength, chars.fKind, 1.0);
}

float VPainter::GetCharWidth(UInt16 character, SInt16 kind) {
  if (kind == kUnicodeChars) return MeasureChars(&character, 1, kind, 1.0);
  // For the one-byte kinds only the low byte of the code counts.
  const UInt8 byte = UInt8(character);
  return MeasureChars(&byte, 1, kind, 1.0);
}

float VPainter::GetCharWidthCached(UInt16 code, double zoom) {
  // Here the cache is made for the zoomed size itself, unlike MeasureChars, which scales nominal
  // widths. Changing between zooms rebuilds the cache each time.
  ApplyTextState(kTextWidths, zoom);
  return fFontBuffer ? fFontBuffer->GetCharWidth(code, this, fCurrentPort) : 0;
}

void VPainter::SetTextPosition(double x, double y) {
  fTextX = x;
  fTextY = y;
  // A fraction carried over from earlier zoomed text would put the new text off its place.
  fTextFraction = 0;
}

void VPainter::GetTextPosition(double* x, double* y) const {
  *x = fTextX;
  *y = fTextY;
}

void VPainter::PushTextPosition() {
  // Stored in whole pixels: an x of 10.7 comes back as 10.
  fTextPositionStack.Push(std::intptr_t(std::trunc(fTextX)));
  fTextPositionStack.Push(std::intptr_t(std::trunc(fTextY)));
  fTextPositionStack.Push(std::intptr_t(std::trunc(fTextFraction)));
}

void VPainter::PopTextPosition() {
  // In the reverse of the order stored: fraction, y, x.
  fTextFraction = double(fTextPositionStack.Pop());
  fTextY = double(fTextPositionStack.Pop());
  fTextX = double(fTextPositionStack.Pop());
}

void VPainter::DrawText(const void* chars, SInt32 length, SInt16 kind, double zoom) {
  if (length <= 0 || !chars || !fCurrentPort) return;
  SetCurrentPort();
  if (zoom != 1.0) fTextDirty |= kTextFont;
  ApplyTextState(kTextFont, 1.0);
  ApplyTextColorAndMode();
  const PainterTextBytes text(chars, length, kind);
  const UInt8* bytes = text.Bytes();
  const SInt32 count = text.Count();

  RotatedTextState rotated;
  bool isRotated = false;
  if (fTextAngle != 0) {
    ApplyTextState(kTextMetrics, 1.0);
    ApplyFillState();
    const SInt32 width = SInt32(std::trunc(zoom * WideTextWidth(bytes, count)));
    const SInt16 ascent = GetFontAscent(), descent = GetFontDescent();
    // As high as ascent plus descent and as wide as the text, starting at (0, 0); the baseline is
    // therefore at y = ascent.
    const Rect box{0, 0, SInt16(ascent + descent), PinTo16(width)};
    isRotated = BeginRotatedText(this, box, &rotated);
    if (isRotated) MoveTo(0, ascent);
    // Without its offscreen the text is drawn unrotated at its position.
  }
  // Zoomed text is left out, because its loop below moves the pen for every character.
  if (!isRotated && zoom == 1.0)
    MoveTo(PinTo16(SInt64(std::trunc(fOriginX + fTextX))),
           PinTo16(SInt64(std::trunc(fOriginY + fTextY))));

  if (zoom == 1.0 || isRotated) {
    DrawWideText(bytes, count);
  } else {
    // Each character at the zoomed size, placed at zoom times its nominal
    // advance, the rounding carried to the next.
    std::vector<SInt16> offsets(size_t(count) + 1, 0);
    const SInt16 n = SInt16(std::min<SInt32>(count, 32767));
    MeasureText(n, bytes, offsets.data());
    const SInt32 whole = WideTextWidth(bytes, n);
    if (offsets[n] != whole) offsets[n] = SInt16(whole);
    // Turns running offsets into single advances: 0, 6, 14, 20 become 0, 6, 8, 6. It goes from the
    // end so that the entry before is still a running offset when it is subtracted.
    for (SInt32 i = n; i > 0; --i) offsets[i] = SInt16(offsets[i] - offsets[i - 1]);
    offsets[0] = 0;
    fTextDirty |= kTextFont;
    ApplyTextState(kTextFont, zoom);
    SetCurrentPort();
    for (SInt32 i = 0; i <= n; ++i) {
      // With zoom 1.5, two advances of 5 and a start at 10, the steps are 10, then 17.5 rounded to
      // 18 with -0.5 carried, then 18 + 7.5 - 0.5 = 25. Rounding errors do not add up along the
      // line.
      const double x = zoom * offsets[i] + fTextX + fTextFraction;
      fTextX = RoundHalfAway(x);
      fTextFraction = x - fTextX;
      // The last round draws nothing; it only moves the position past the last character.
      if (i < n) {
        MoveTo(PinTo16(SInt64(fTextX) + fOriginX), PinTo16(SInt64(fTextY) + fOriginY));
        DrawChar(bytes[i]);
      }
    }
  }

  if (isRotated) {
    // The rotated text is placed at the text position, which then stays where it was, as the
    // update from the pen is skipped.
    EndRotatedText(this, &rotated, SInt32(std::trunc(fOriginX + fTextX)),
                   SInt32(std::trunc(fOriginY + fTextY)));
    return;
  }
  Point pen;
  GetPen(&pen);
  // At nominal size the pen tells where the text ended; in zoomed text the loop has already worked
  // out x and its fraction, which reading the pen would lose.
  if (zoom == 1.0) {
    fTextX = pen.h - fOriginX;
    fTextFraction = 0;
  }
  fTextY = pen.v - fOriginY;
}

void VPainter::DrawString(const VString& text) {
  const PainterStringChars chars(text);
  DrawText(chars.fChars, chars.fLength, chars.fKind, 1.0);
}

void VPainter::DrawThemeTextInBox(const VString& text, SInt16 hJust, SInt16 vJust, SInt32 left,
                                  SInt32 top, SInt32 width, SInt32 height, bool useTheme) {
  // The test of width also protects the division by it further down.
  if (width < 1 || height < 1 || text.GetLength() == 0 || !fCurrentPort) return;
  const PainterStringChars chars(text);
  const PainterTextBytes bytes(chars.fChars, chars.fLength, chars.fKind);
  SetCurrentPort();
  ApplyTextState(kTextAll, 1.0);
  ApplyTextColorAndMode();
  SetCurrentPort();
  SInt32 textWidth = WideTextWidth(bytes.Bytes(), bytes.Count());
  const SInt32 lineHeight = GetLineHeight();
  const SInt64 x0 = SInt64(fOriginX) + left, y0 = SInt64(fOriginY) + top;

  if (useTheme) {
    CFMutableStringRef cf = text.MakeMutableCFString();
    if (!cf) return;
    Point dims{0, 0};
    GetThemeTextDimensions(cf, kThemeCurrentPortFont, kThemeStateActive, false, &dims, nullptr);
    // Text too wide for the box is cut at its end, then measured again, because the shortened
    // width decides where it goes.
    if (width < dims.h) {
      TruncateThemeText(cf, kThemeCurrentPortFont, kThemeStateActive, PinTo16(width), truncEnd,
                        nullptr);
      GetThemeTextDimensions(cf, kThemeCurrentPortFont, kThemeStateActive, false, &dims, nullptr);
    }
    textWidth = dims.h;
    const SInt32 textHeight = dims.v;
    SInt64 x = x0, y = y0;
    // 1 and 3 centre, 2 puts the text at the right, and other values leave it at the left: text 40
    // wide in a box of 100 moves by 30 or by 60. The vertical codes work the same way.
    if (hJust == 1 || hJust == 3) x += (width - textWidth) / 2;
    if (hJust == 2) x += width - textWidth;
    if (vJust == 1 || vJust == 3) y += (height - textHeight) / 2;
    if (vJust == 2) y += height - textHeight;
    // The box is the text's own, so its place is the justification.
    const Rect box{PinTo16(y), PinTo16(x), PinTo16(y + textHeight),
                   PinTo16(x + std::min<SInt32>(textWidth, width))};
    DrawThemeTextBox(cf, kThemeCurrentPortFont, kThemeStateActive, false, &box, 0, nullptr);
    CFRelease(cf);
    return;
  }

  // The values TextEdit takes: 1 centres, -1 sets flush right, 0 is the default side.
  const SInt16 just = hJust == 1 || hJust == 3 ? 1 : (hJust == 2 ? -1 : 0);
  SInt32 needed = lineHeight;
  // Guesses the height of wrapped text from its width: with lines of 12, text 250 wide and a box
  // 100 by 60, it takes 250 / 100 + 1 = 3 lines, or 36. A box of two lines or less is treated as
  // one line.
  if (2 * lineHeight < height && width < textWidth)
    needed = SInt32(std::min<SInt64>(SInt64(lineHeight) * (textWidth / width + 1), height));
  needed = std::min(needed, height);
  SInt64 y = y0;
  if (vJust == 2) y = y0 + height - needed;
  // In the example above the text starts (60 - 36) / 2 = 12 below the top of the box.
  if ((vJust == 1 || vJust == 3) && needed < height) y = y0 + (height - needed) / 2;
  const Rect box{PinTo16(y), PinTo16(x0), PinTo16(y + needed), PinTo16(x0 + width)};
  DrawTextBoxNoErase(bytes.Bytes(), bytes.Count(), &box, just);
}

void VPainter::DrawTextBox(const VString& text, SInt16 hJust, SInt16 vJust, const VRect& box,
                           bool useTheme) {
  DrawThemeTextInBox(text, hJust, vJust, box.GetLeft(), box.GetTop(), box.GetWidth(),
                     box.GetHeight(), useTheme);
}

void VPainter::DrawTextBoxNoErase(const void* text, SInt32 length, const Rect* box, SInt16 just) {
  CQDProcs& procs = FrameworkQDProcs();
  // The procedure table is shared and filled at first use; an empty textProc shows that this has
  // not been done yet.
  if (!procs.textProc) {
    SetStdCProcs(&procs);
    // TETextBox erases its box before it draws. A rect procedure that draws nothing keeps the
    // background under the text.
    procs.rectProc = NoDrawRectProc;
  }
  CGrafPtr port;
  GetPort(&port);
  CQDProcs* own = GetPortGrafProcs(port);
  SetPortGrafProcs(port, &procs);
  TETextBox(text, length, box, just);
  // The port gets back exactly what it had, which may be no table at all, so that rects drawn
  // later appear again.
  SetPortGrafProcs(port, own);
}
