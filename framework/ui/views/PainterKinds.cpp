/*
 * Gives painters their ports: a window's port whose drawing can be redirected into a buffer, an
 * offscreen world of a requested size, and a private port. Redirection starts in BeginOffscreen,
 * which saves the frame, the previous port and device, the window position and the clip on the
 * painter's stacks and makes the buffer the current port. CopyWorker brings pixels back to the
 * window and either keeps the buffer or ends the redirection, while EndOffscreen drops the buffer
 * without copying. These three share the stack layout, so pushes and pops must change together.
 * The other two kinds leave their port before disposing of it.
 */
#include "framework/ui/views/PainterKinds.h"

#include <algorithm>

#include "framework/ui/views/VFrame.h"
#include "platform/TransferModes.h"
#include "platform/ui/GrowIcon.h"
#include "platform/ui/Windows.h"

namespace {

SInt16 PinKindTo16(SInt64 value) { return SInt16(std::clamp<SInt64>(value, -32768, 32767)); }

// The sums are made in 64 bits and pinned afterwards: left 30000 with width 10000 gives a right
// edge of 32767 and not a wrapped negative one.
Rect PinnedRect(SInt64 left, SInt64 top, SInt64 width, SInt64 height) {
  return Rect{PinKindTo16(top), PinKindTo16(left), PinKindTo16(top + height),
              PinKindTo16(left + width)};
}

// Makes the front window's port current, or none, before a port of our own
// goes.
void LeaveOwnPort() {
  if (WindowRef front = FrontWindow())
    SetPortWindowPort(front);
  else
    SetGWorld(nullptr, nullptr);
}

}  // namespace

// ---- VScreenPainter ----

VScreenPainter::VScreenPainter(CGrafPtr port) : VPainter(port, true) {}

// A buffer still open is discarded here; what was drawn into it and not copied is lost.
VScreenPainter::~VScreenPainter() {
  if (IsRedirected()) EndOffscreen();
}

// Until the world exists no painter state changes, so a failure simply leaves the painter drawing
// straight into the window. A second call while redirected does nothing.
void VScreenPainter::BeginOffscreen(VFrame* frame) {
  if (!frame || !fOwnPort) return;
  SInt32 windowX, windowY;
  frame->GetOrigin(&windowX, &windowY);
  if (IsRedirected()) return;
  SInt32 screenX, screenY;
  frame->GetScreenOrigin(&screenX, &screenY);
  const Rect global = PinnedRect(screenX, screenY, frame->GetWidth(), frame->GetHeight());
  // Picks the deepest screen the frame touches. A frame outside every screen gets a second try
  // with the same size placed at the global 0, 0.
  GDHandle device = GetMaxDevice(&global);
  const Rect local = PinnedRect(0, 0, frame->GetWidth(), frame->GetHeight());
  if (!device) device = GetMaxDevice(&local);
  CGrafPtr previousPort;
  GDHandle previousDevice;
  GetGWorld(&previousPort, &previousDevice);
  // Sharing the screen's depth and colour table spares the later CopyBits a colour conversion.
  PixMapHandle devicePixels = device ? GetGDevPixMap(device) : nullptr;
  CTabHandle table = devicePixels ? (*devicePixels)->pmTable : nullptr;
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 0, &local, table, devicePixels ? device : nullptr,
                noNewDevice | useTempMem) != noErr ||
      !world)
    return;
  LockPixels(GetGWorldPixMap(world));

  SetCurrentPort();
  RgnHandle windowClip = NewRgn();
  // The window's clip is saved and then opened to the whole port. The region is pushed even when
  // null, so that fWindowClipIndex always names an entry.
  if (windowClip) GetClip(windowClip);
  Rect bounds;
  GetPortBounds(fCurrentPort, &bounds);
  ClipRect(&bounds);
  fWindowClipIndex = fClipStack.GetCount();
  fClipStack.Push(reinterpret_cast<std::intptr_t>(windowClip));

  // Five entries, popped in reverse: windowY, windowX, device, port, frame. CopyWorker and
  // EndOffscreen rely on this order.
  fOffscreenOrigins.Push(reinterpret_cast<std::intptr_t>(frame));
  fOffscreenOrigins.Push(reinterpret_cast<std::intptr_t>(previousPort));
  fOffscreenOrigins.Push(reinterpret_cast<std::intptr_t>(previousDevice));
  fOffscreenOrigins.Push(windowX);
  fOffscreenOrigins.Push(windowY);
  fOffscreenOriginDepth = fOriginStack.GetCount();
  // Moves the frame's corner to the buffer's 0, 0: a point at 30, 40 in the window, for a frame
  // placed there, lands on the buffer's first pixel.
  PushOrigin(-windowX, -windowY);

  SetGWorld(world, nullptr);
  ClipRect(&local);
  fCurrentPort = world;
  // The new port has none of the painter's pen, fill or text settings, so all of them are marked
  // to be applied again.
  fLineDirty = fFillDirty = fBackDirty = true;
  fTextDirty = kTextAll;
  fAppliedBackColor = fAppliedForeColor = kNoPainterColor;
}

void VScreenPainter::CopyOffscreen(bool keep) { CopyWorker(nullptr, nullptr, keep); }

void VScreenPainter::CopyOffscreenRect(const VRect* rect, bool keep) {
  CopyWorker(rect, nullptr, keep);
}

void VScreenPainter::CopyOffscreenRegion(VRegion* region, bool keep) {
  CopyWorker(nullptr, region, keep);
}

void VScreenPainter::CopyWorker(const VRect* rect, VRegion* region, bool keep) {
  if (!IsRedirected()) return;
  // Taken before fCurrentPort is switched to the window, as this is the painter's way to the
  // buffer.
  GWorldPtr world = fCurrentPort;
  const SInt32 windowY = SInt32(fOffscreenOrigins.Pop());
  const SInt32 windowX = SInt32(fOffscreenOrigins.Pop());
  GDHandle previousDevice = reinterpret_cast<GDHandle>(fOffscreenOrigins.Pop());
  CGrafPtr previousPort = reinterpret_cast<CGrafPtr>(fOffscreenOrigins.Pop());
  VFrame* frame = reinterpret_cast<VFrame*>(fOffscreenOrigins.Pop());
  SInt32 scrollH = 0, scrollV = 0;
  if (frame && frame->IsScrollingView()) frame->GetScrollOffsets(&scrollH, &scrollV);
  // A kept buffer needs its entries back in the same order for the next copy or for EndOffscreen.
  if (keep) {
    fOffscreenOrigins.Push(reinterpret_cast<std::intptr_t>(frame));
    fOffscreenOrigins.Push(reinterpret_cast<std::intptr_t>(previousPort));
    fOffscreenOrigins.Push(reinterpret_cast<std::intptr_t>(previousDevice));
    fOffscreenOrigins.Push(windowX);
    fOffscreenOrigins.Push(windowY);
  }
  SetGWorld(previousPort, previousDevice);

  Rect source;
  GetPortBounds(world, &source);
  if (rect || (region && !region->IsEmpty())) {
    // The rectangle is in the frame's content coordinates. With fOriginX 0, a scroll of 20 and a
    // left of 50, the source starts at 30; windowX 100 then puts the destination at 130.
    const SInt64 left =
        SInt64(source.left) + fOriginX - scrollH + (rect ? rect->GetLeft() : region->GetLeft());
    const SInt64 top =
        SInt64(source.top) + fOriginY - scrollV + (rect ? rect->GetTop() : region->GetTop());
    source = PinnedRect(left, top, rect ? rect->GetWidth() : region->GetWidth(),
                        rect ? rect->GetHeight() : region->GetHeight());
  }
  Rect dest = PinnedRect(SInt64(source.left) + windowX, SInt64(source.top) + windowY,
                         source.right - source.left, source.bottom - source.top);

  CGrafPtr rememberedPort;
  GDHandle rememberedDevice;
  // The previous port was made current above, so that is the one remembered here and restored
  // after the copy.
  GetGWorld(&rememberedPort, &rememberedDevice);
  fCurrentPort = fOwnPort;
  SetGWorld(fOwnPort, nullptr);

  // The window's clip as it was before the offscreen.
  if (keep) {
    // Counts down from the top of the stack: with 4 entries and index 1 the depth is 2. The saved
    // clip is only read, as the buffer stays in use.
    const SInt32 depth = fClipStack.GetCount() - 1 - fWindowClipIndex;
    if (RgnHandle windowClip = reinterpret_cast<RgnHandle>(fClipStack.Peek(depth)))
      SetClip(windowClip);
  } else {
    // Clips saved inside the offscreen and never restored end with it.
    while (fClipStack.GetCount() > fWindowClipIndex + 1) {
      if (RgnHandle left = reinterpret_cast<RgnHandle>(fClipStack.Pop())) DisposeRgn(left);
    }
    if (RgnHandle windowClip = reinterpret_cast<RgnHandle>(fClipStack.Pop())) {
      SetClip(windowClip);
      DisposeRgn(windowClip);
    }
  }

  // CopyBits would tint the pixels with other colours, so black and white are set for the copy and
  // the window's own colours put back.
  RGBColor fore, back;
  GetForeColor(&fore);
  ::GetBackColor(&back);
  ForeColor(blackColor);
  BackColor(whiteColor);
  RgnHandle mask = nullptr;
  SInt16 maskH = 0, maskV = 0;
  if (region) {
    mask = region->GetNativeRegion(false);
    maskH = PinKindTo16(SInt64(windowX) + fOriginX - scrollH);
    maskV = PinKindTo16(SInt64(windowY) + fOriginY - scrollV);
    // The mask must be in the destination's coordinates. The region itself is shifted, and shifted
    // back after the copy so the caller finds it unchanged.
    if (mask) OffsetRgn(mask, maskH, maskV);
  }
  CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(fOwnPort), &source, &dest,
           srcCopy, mask);
  if (mask) OffsetRgn(mask, SInt16(-maskH), SInt16(-maskV));
  RGBForeColor(&fore);
  RGBBackColor(&back);

  // Waits until after the copy, which would otherwise paint over it. The clip limits the drawing
  // to the 15 x 15 corner: from 285, 185 in a 300 x 200 port.
  if (fGrowIconPending) {
    if (WindowRef window = GetWindowFromPort(fOwnPort)) {
      RgnHandle saved = NewRgn();
      if (saved) GetClip(saved);
      Rect bounds;
      GetPortBounds(fOwnPort, &bounds);
      const Rect corner{SInt16(bounds.bottom - 15), SInt16(bounds.right - 15), bounds.bottom,
                        bounds.right};
      ClipRect(&corner);
      ::DrawGrowIcon(window);
      if (saved) {
        SetClip(saved);
        DisposeRgn(saved);
      }
    }
    fGrowIconPending = false;
  }
  SetGWorld(rememberedPort, rememberedDevice);

  if (keep) {
    // Drawing goes on in the buffer, so the window port was the current one only for the copy.
    fCurrentPort = world;
    LockPixels(GetGWorldPixMap(world));
    return;
  }
  UnlockPixels(GetGWorldPixMap(world));
  DisposeGWorld(world);
  while (fOriginStack.GetCount() > fOffscreenOriginDepth + 2) PopOrigin();
  // The loop drops origins pushed during the redirection and never popped; this call takes off the
  // one BeginOffscreen pushed.
  PopOrigin();
  // The window's port holds none of what was applied to the buffer.
  MarkAllDirty();
}

void VScreenPainter::EndOffscreen() {
  if (!IsRedirected()) return;
  GWorldPtr world = fCurrentPort;
  while (fOriginStack.GetCount() > fOffscreenOriginDepth + 2) PopOrigin();
  PopOrigin();
  // The window position is not needed here, nor is the frame popped last, but both must leave the
  // stack.
  fOffscreenOrigins.Pop();
  fOffscreenOrigins.Pop();
  GDHandle previousDevice = reinterpret_cast<GDHandle>(fOffscreenOrigins.Pop());
  CGrafPtr previousPort = reinterpret_cast<CGrafPtr>(fOffscreenOrigins.Pop());
  fOffscreenOrigins.Pop();
  // The buffer may be the current port, so another one is set before it is disposed of.
  SetGWorld(previousPort, previousDevice);
  UnlockPixels(GetGWorldPixMap(world));
  DisposeGWorld(world);
  fCurrentPort = fOwnPort;
  while (fClipStack.GetCount() > fWindowClipIndex + 1) {
    if (RgnHandle left = reinterpret_cast<RgnHandle>(fClipStack.Pop())) DisposeRgn(left);
  }
  if (RgnHandle windowClip = reinterpret_cast<RgnHandle>(fClipStack.Pop())) {
    CGrafPtr saved;
    GDHandle savedDevice;
    GetGWorld(&saved, &savedDevice);
    SetGWorld(fOwnPort, nullptr);
    SetClip(windowClip);
    DisposeRgn(windowClip);
    // The world is already gone and its pointer is only compared, so that a disposed port is not
    // made current again.
    SetGWorld(saved == world ? nullptr : saved, savedDevice);
  }
  MarkAllDirty();
}

void VScreenPainter::Reset() {
  // The buffer goes first, so that the base class resets with the window's port as the current
  // one.
  if (IsRedirected()) EndOffscreen();
  VPainter::Reset();
}

// ---- VOffscreenPainter ----

VOffscreenPainter::VOffscreenPainter(SInt32 width, SInt32 height, SInt16 depth)
    : fRequestedWidth(width), fRequestedHeight(height) {
  // The world is at least 8 x 1 pixels, even for a zero or negative request; the size asked for is
  // kept as given.
  const Rect bounds = PinnedRect(0, 0, width >= 8 ? width : 8, height >= 1 ? height : 1);
  if (NewGWorld(&fWorld, depth, &bounds, nullptr, nullptr, 0) != noErr || !fWorld) {
    fWorld = nullptr;
    // A second try takes temporary memory when the first allocation fails. If both fail, fWorld is
    // null and no port is bound.
    if (NewGWorld(&fWorld, depth, &bounds, nullptr, nullptr, useTempMem) != noErr || !fWorld)
      fWorld = nullptr;
  }
  if (fWorld) BindPort(fWorld);
}

VOffscreenPainter::~VOffscreenPainter() {
  // The order matters: the painter lets go of the port, another becomes current, and only then is
  // the world disposed of.
  ReleasePort(true);
  LeaveOwnPort();
  if (fWorld) DisposeGWorld(fWorld);
}

// ---- VComputingPainter ----

VComputingPainter::VComputingPainter() {
  fPrivatePort = CreateNewPort();
  BindPort(fPrivatePort);
  fOriginX = fOriginY = 20000;
}

// Follows the same order as ~VOffscreenPainter, for a plain port without pixels of its own.
VComputingPainter::~VComputingPainter() {
  ReleasePort(true);
  LeaveOwnPort();
  if (fPrivatePort) DisposePort(fPrivatePort);
}
