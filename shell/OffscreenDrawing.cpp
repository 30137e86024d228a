/*
 * Gathers drawing in a temporary world and copies it to the target port in one step, and fills
 * areas with a repeated picture. One shared state serves all processes: the process whose begin
 * makes the buffer owns it until its outermost end, and begins and ends of other processes do
 * nothing meanwhile. Begins nest, and the outermost end decides whether the pixels are copied or
 * dropped. TilePicture uses a cached bitmap when it draws into that buffer without recording a
 * picture; otherwise it draws the picture once into a small world and copies that.
 */
#include "shell/OffscreenDrawing.h"

#include "framework/system/CachedBitmaps.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"
#include "platform/TransferModes.h"
#include "platform/draw/Devices.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Regions.h"
#include "shell/DrawingSavers.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace shell {

namespace {

// The owner is -1 while no process holds the buffer; nesting counts the owner's open begins, and
// activeCount is above 0 while a buffer is in use.
OffscreenDrawingState gOffscreen;

constexpr GWorldFlags kTemporaryNoDeviceFlags = useTempMem | noNewDevice;

// Undoes the lock MakeBuffer took before the world goes, and clears the pointer so that a second
// call does nothing.
void DisposeBuffer() {
  if (gOffscreen.buffer == nullptr) return;
  UnlockPixels(GetGWorldPixMap(gOffscreen.buffer));
  DisposeGWorld(gOffscreen.buffer);
  gOffscreen.buffer = nullptr;
}

// The buffer for r of the port that is current: it keeps the port's local
// coordinates, starts erased and takes the port's text and colours. Its
// bounds are r itself: our worlds take any bounds as their local
// coordinates, so the buffer needs no pixels from the port's origin to r
// (only r is ever copied back), and a drawing of a strip costs the strip.
bool MakeBuffer(const Rect& r) {
  GetGWorld(&gOffscreen.savedPort, &gOffscreen.savedDevice);
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 0, &r, nullptr, nullptr, kTemporaryNoDeviceFlags) != noErr ||
      world == nullptr)
    return false;
  if (!LockPixels(GetGWorldPixMap(world))) {
    DisposeGWorld(world);
    SetGWorld(gOffscreen.savedPort, gOffscreen.savedDevice);
    return false;
  }
  gOffscreen.buffer = world;
  CGrafPtr saved = gOffscreen.savedPort;
  // These stay in force when no port was current to take colours from.
  RGBColor fore{0, 0, 0}, back{0xFFFF, 0xFFFF, 0xFFFF};
  SInt16 font = 0, size = 0;
  Style face = 0;
  if (saved != nullptr) {
    font = GetPortTextFont(saved);
    size = GetPortTextSize(saved);
    face = GetPortTextFace(saved);
    GetForeColor(&fore);
    GetBackColor(&back);
  }
  SetGWorld(world, nullptr);
  // Erased before the port's back colour is set, so the buffer starts with the new world's own
  // background.
  EraseRect(&r);
  SetTextFontMapped(font);
  TextSize(size);
  TextFace(face);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  return true;
}

// Ends one begin of the owner; the outermost hands the buffer's pixels to
// the target port when `copy` is set.
void EndOffscreen(bool copy) {
  // A begin that was refused, switched off or failed did not make this process the owner, so its
  // end stops here and cannot close another process's buffer.
  if (gOffscreen.owner != GetCurrentProcessNumber()) return;
  // After two begins the first end takes nesting from 2 to 1 and returns; the second goes on to
  // copy and dispose.
  if (--gOffscreen.nesting > 0) return;
  if (gOffscreen.activeCount != 0 && gOffscreen.buffer != nullptr) {
    // Leaves the buffer before it is disposed. The pixels go to targetPort, which can differ from
    // savedPort when BeginOffscreenDrawInPort was given a port that was not current.
    SetGWorld(gOffscreen.savedPort, gOffscreen.savedDevice);
    if (copy) {
      // CopyBits tints with the current port's colours; black on white keeps the pixels as they
      // are.
      ForeColor(blackColor);
      BackColor(whiteColor);
      const BitMap* from = GetPortBitMapForCopyBits(gOffscreen.buffer);
      const BitMap* to = GetPortBitMapForCopyBits(gOffscreen.targetPort);
      if (from != nullptr && to != nullptr)
        CopyBits(from, to, &gOffscreen.rect, &gOffscreen.rect, srcCopy, nullptr);
    }
    DisposeBuffer();
    gOffscreen.activeCount = 0;
  }
  gOffscreen.nesting = 0;
  gOffscreen.owner = -1;
}

// Gives an empty rectangle when no region can be allocated, and DrawableArea then comes out empty
// too.
Rect RegionBoundsOf(RgnHandle (*get)(CGrafPtr, RgnHandle), CGrafPtr port) {
  Rect bounds{0, 0, 0, 0};
  RgnHandle rgn = NewRgn();
  if (rgn == nullptr) return bounds;
  get(port, rgn);
  GetRegionBounds(rgn, &bounds);
  DisposeRgn(rgn);
  return bounds;
}

// What of r may be drawn into: the clip's bounds while recording a
// picture, else the clip's bounds within the visible region's.
Rect DrawableArea(CGrafPtr port, const Rect& r) {
  Rect area = RegionBoundsOf(GetPortClipRegion, port);
  if (!IsPortPictureBeingDefined(port)) {
    const Rect visible = RegionBoundsOf(GetPortVisibleRegion, port);
    if (!SectRect(&area, &visible, &area)) return Rect{0, 0, 0, 0};
  }
  if (!SectRect(&area, &r, &area)) return Rect{0, 0, 0, 0};
  return area;
}

// LocalToGlobal works from the current port, so this has to be called before switching to another
// world.
Rect GlobalRect(const Rect& local) {
  Point topLeft{local.top, local.left};
  Point bottomRight{local.bottom, local.right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  return Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

// Takes the depth of the deepest device the rectangle touches, or 32 when there is no pixel map to
// ask.
SInt16 DepthUnder(const Rect& globalRect) {
  PixMapHandle pm = GetGDevPixMap(GetMaxDevice(&globalRect));
  return pm != nullptr ? GetPixDepth(pm) : 32;
}

}  // namespace

const OffscreenDrawingState& OffscreenDrawing() { return gOffscreen; }

// Changes only the request: a draw under way keeps currentMode until the next outermost begin. The
// kept mode is stored as the temporary one, so the next call returns temporary as the previous
// mode.
SInt16 SetOffscreenDrawingMode(SInt16 mode) {
  const SInt16 previous = gOffscreen.requestedMode;
  gOffscreen.requestedMode = mode == kOffscreenModeKept ? kOffscreenModeTemporary : mode;
  return previous;
}

SInt16 GetOffscreenDrawingMode() { return gOffscreen.requestedMode; }

SInt16 GetCurrentOffscreenMode() { return gOffscreen.currentMode; }

void BeginOffscreenDrawInPort(const Rect* r, CGrafPtr port) {
  const SInt16 self = GetCurrentProcessNumber();
  if (gOffscreen.owner != -1 && gOffscreen.owner != self) return;
  // The mode is taken over at the outermost begin only, so a change in the middle of a draw cannot
  // upset the pairing of begins and ends.
  if (gOffscreen.nesting == 0) {
    gOffscreen.activeCount = 0;
    gOffscreen.currentMode = gOffscreen.requestedMode;
  }
  if (gOffscreen.currentMode == kOffscreenModeOff) {
    if (gOffscreen.owner != -1) ++gOffscreen.nesting;
    return;
  }
  gOffscreen.owner = self;
  const bool outermost = gOffscreen.nesting == 0;
  ++gOffscreen.nesting;
  // A nested begin for an unrelated port is counted, so that its end balances, but its drawing
  // goes straight to that port.
  if (!outermost && port != gOffscreen.targetPort && port != gOffscreen.buffer) return;
  // The nested r is not looked at: the buffer keeps the outermost rectangle, and only that is
  // copied back.
  if (gOffscreen.activeCount != 0 && gOffscreen.buffer != nullptr) {
    ++gOffscreen.activeCount;
    SetGWorld(gOffscreen.buffer, nullptr);
    return;
  }
  // The world current now is where drawing returns at the end, and the
  // buffer takes over its text and colours.
  const UInt8 alert = LowMemoryAlertFlag;
  // The flag is 0 just while the buffer is made and gets its old value back whether or not that
  // worked, since drawing can go on without a buffer.
  LowMemoryAlertFlag = 0;
  const bool made = MakeBuffer(*r);
  LowMemoryAlertFlag = alert;
  if (made) {
    gOffscreen.activeCount = 1;
    gOffscreen.rect = *r;
    gOffscreen.targetPort = port;
    return;
  }
  // Takes the begin back. Drawing then goes directly to the port, and the matching end finds no
  // owner and returns.
  if (--gOffscreen.nesting == 0) gOffscreen.owner = -1;
}

void BeginOffscreenDraw(const Rect* r) {
  GrafPtr port = nullptr;
  GetPort(&port);
  BeginOffscreenDrawInPort(r, port);
}

void EndOffscreenDraw() { EndOffscreen(true); }

void CancelOffscreenDraw() { EndOffscreen(false); }

GWorldPtr GetActiveOffscreen() {
  if (gOffscreen.owner != GetCurrentProcessNumber() || gOffscreen.activeCount == 0) return nullptr;
  return gOffscreen.buffer;
}

// Turns the buffer into the port that was current at the outermost begin. Any other port comes
// back unchanged, as does a buffer that another process owns.
CGrafPtr GetRealPortForOffscreen(CGrafPtr port) {
  if (port != nullptr && gOffscreen.owner == GetCurrentProcessNumber() && port == gOffscreen.buffer)
    return gOffscreen.savedPort;
  return port;
}

void TilePictureCached(PicHandle picture, const Rect* area, SInt16 tileWidth, SInt16 tileHeight,
                       bool transparent, bool /*drawing*/) {
  // A step of 0 or less would keep the loops below from ending.
  if (picture == nullptr || tileWidth <= 0 || tileHeight <= 0) return;
  BackColor(whiteColor);
  ForeColor(blackColor);
  auto* bitmap = new VCachedBitmap(picture, nullptr, 0, 0);
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  // Tiling starts at the area's top left corner, so the caller must have put that on a tile
  // corner. The last row and column may reach past the area; the caller's clip cuts them.
  for (SInt32 top = area->top; top < area->bottom; top += tileHeight) {
    for (SInt32 left = area->left; left < area->right; left += tileWidth) {
      const Rect at{SInt16(top), SInt16(left), SInt16(top + tileHeight), SInt16(left + tileWidth)};
      bitmap->Draw(&at, transparent, white);
    }
  }
  bitmap->Release();
}

void TilePicture(PicHandle picture, const Rect* r, bool transparent, bool drawing) {
  if (picture == nullptr || *picture == nullptr) return;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  Rect frame{0, 0, 0, 0};
  if (platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*picture),
                              GetHandleSize(Handle(picture)), &frame) != noErr)
    return;
  const SInt32 w = frame.right - frame.left;
  const SInt32 h = frame.bottom - frame.top;
  Rect area = DrawableArea(port, *r);
  if (EmptyRect(&area)) return;

  ClipSaver clip;
  clip.port = port;
  clip.clip = NewRgn();
  if (clip.clip == nullptr) return;
  GetClip(clip.clip);
  ClipToRectWithinSaved(&clip, r);

  // Moves the start back to the corner of the tile it falls in, so the pattern stays fixed to r
  // whatever part is visible. With r->left 10, w 32 and area.left 80, (80 - 10) / 32 is 2 and the
  // start becomes 10 + 64 = 74.
  area.top = SInt16(r->top + h * ((area.top - r->top) / h));
  area.left = SInt16(r->left + w * ((area.left - r->left) / w));
  const bool recording = IsPortPictureBeingDefined(port);
  const bool intoBuffer = port != nullptr && port == GetActiveOffscreen();
  if (intoBuffer && !recording) {
    TilePictureCached(picture, &area, SInt16(w), SInt16(h), transparent, drawing);
    RestoreClipAndDispose(&clip);
    return;
  }

  // Measured while the port is still current, as GlobalRect needs.
  const SInt16 depth = DepthUnder(GlobalRect(*r));
  Rect tileBounds{0, 0, SInt16(h), SInt16(w)};
  GWorldPtr tile = nullptr;
  if (NewGWorld(&tile, depth, &tileBounds, nullptr, nullptr, kTemporaryNoDeviceFlags) != noErr ||
      tile == nullptr || !LockPixels(GetGWorldPixMap(tile))) {
    // The current world has not been switched yet, so only the tile and the clip need undoing.
    if (tile != nullptr) DisposeGWorld(tile);
    RestoreClipAndDispose(&clip);
    return;
  }
  SetGWorld(tile, nullptr);
  EraseRect(&tileBounds);
  DrawPictureQuiet(picture, &tileBounds);

  GWorldPtr whole = nullptr;
  // The tiles are put together off screen so that the port gets a single copy. If this world
  // cannot be had, the tiles are copied to the port one by one instead.
  if (!intoBuffer && !recording) {
    Rect wholeBounds{0, 0, SInt16(area.bottom - area.top), SInt16(area.right - area.left)};
    if (NewGWorld(&whole, depth, &wholeBounds, nullptr, nullptr, kTemporaryNoDeviceFlags) !=
            noErr ||
        whole == nullptr) {
      whole = nullptr;
    } else if (!LockPixels(GetGWorldPixMap(whole))) {
      DisposeGWorld(whole);
      whole = nullptr;
    }
  }
  // The :: reaches the QuickDraw transfer mode, which the bool parameter of the same name hides.
  const SInt16 mode = transparent ? SInt16(::transparent) : SInt16(srcCopy);
  const BitMap* tileBits = GetPortBitMapForCopyBits(tile);
  if (whole != nullptr) {
    SetGWorld(whole, nullptr);
    ForeColor(blackColor);
    BackColor(whiteColor);
    const BitMap* wholeBits = GetPortBitMapForCopyBits(whole);
    const SInt32 width = area.right - area.left, height = area.bottom - area.top;
    // The tiles cover the whole world, so it needs no erasing. For a width of 100 and w of 32, x
    // runs 0, 32, 64, 96, and the last tile is cut at the world's edge. The transparent mode waits
    // for the final copy.
    for (SInt32 y = 0; y < height; y += h)
      for (SInt32 x = 0; x < width; x += w) {
        const Rect at{SInt16(y), SInt16(x), SInt16(y + h), SInt16(x + w)};
        CopyBits(tileBits, wholeBits, &tileBounds, &at, srcCopy, nullptr);
      }
    // Makes the port current before the copy into it and before the other world is disposed.
    SetGWorld(port, device);
    const Rect wholeBounds{0, 0, SInt16(height), SInt16(width)};
    if (const BitMap* to = GetPortBitMapForCopyBits(port))
      CopyBits(wholeBits, to, &wholeBounds, &area, mode, nullptr);
    UnlockPixels(GetGWorldPixMap(whole));
    DisposeGWorld(whole);
  } else {
    SetGWorld(port, device);
    const BitMap* to = GetPortBitMapForCopyBits(port);
    for (SInt32 y = area.top; y < area.bottom; y += h)
      for (SInt32 x = area.left; x < area.right; x += w) {
        const Rect at{SInt16(y), SInt16(x), SInt16(y + h), SInt16(x + w)};
        CopyBits(tileBits, to, &tileBounds, &at, mode, nullptr);
      }
  }
  // Both branches have made the port current again, so the tile is not the current world when it
  // is disposed.
  UnlockPixels(GetGWorldPixMap(tile));
  DisposeGWorld(tile);
  SetGWorld(port, device);
  RestoreClipAndDispose(&clip);
}

void StartCachedBitmaps() {
  // Installed before the cache starts. With no current process record the hook returns the flags
  // at their defaults.
  CurrentDialogFlagsHook().runningProcessFlags = [] {
    ProcessDialogFlags flags;
    if (const taskuser* self = CurrentProcessRecord()) {
      flags.inFormDialog = self->inFormDialog;
      flags.dialogVariablesOn = self->dialogVariablesOn;
      flags.dialogVariablesSuspended = self->dialogVariablesSuspended;
    }
    return flags;
  };
  StartResBitmapCache();
}

void EndCachedBitmaps() {
  // The reverse of the start: the cache ends while the hook is still in place.
  EndResBitmapCache();
  CurrentDialogFlagsHook() = DialogFlagsHook{};
}

void ResetOffscreenDrawing() {
  // Frees the buffer without copying it, and does so first because the assignment below would lose
  // its pointer.
  DisposeBuffer();
  gOffscreen = OffscreenDrawingState{};
}

}  // namespace shell
