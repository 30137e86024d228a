// Pixel maps and the ports that own them: offscreen worlds and windows'
// buffers.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Memory.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/PortState.h"

namespace {

// The pixels of a map made here live in a locked handle of their own, kept
// in pmExt, so baseAddr stays valid.
Handle PixelsHandleOf(PixMapHandle pm) { return static_cast<Handle>((**pm).pmExt); }

bool ValidDepth(SInt32 depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 32;
}

// Copies what two views share at their top-left corners (same depth).
void CopyCommonTopLeft(const platform::draw::PixelView& from, const platform::draw::PixelView& to) {
  const SInt32 rows = std::min(from.Height(), to.Height());
  // Counted in bits because a row may end inside a byte: 13 shared pixels at depth 1 make one
  // whole byte, and pixels 8 to 12 go through the loop below. From depth 8 up that loop has
  // nothing to do.
  const SInt64 bits = SInt64(std::min(from.Width(), to.Width())) * from.depth;
  const SInt64 whole = bits / 8;
  for (SInt32 y = 0; y < rows; ++y) {
    std::memcpy(to.base + SInt64(y) * to.rowBytes, from.base + SInt64(y) * from.rowBytes,
                size_t(whole));
    // A last partial byte at the shallow depths, pixel by pixel.
    for (SInt32 x = SInt32(whole * 8 / from.depth); x < SInt32(bits / from.depth); ++x)
      platform::draw::WritePixel(to, x, y, platform::draw::ReadPixel(from, x, y));
  }
}

}  // namespace

namespace platform::draw {

// Answers -1 for a negative width, an unsupported depth or a row longer than kMaxRowBytes; callers
// must test for it before using the size.
SInt64 WorldRowBytes(SInt64 width, SInt32 depth) {
  if (width < 0 || !ValidDepth(depth)) return -1;
  const SInt64 bytes = AlignedRowBytes(width, depth, 16);
  return bytes > kMaxRowBytes ? -1 : bytes;
}

// Builds a white pixel map that owns its pixels and its colour table; release it with
// DisposePixelMap. The caller's table is copied, so it stays the caller's. On failure the answer
// is null, the memory error is set and nothing stays allocated.
PixMapHandle NewPixelMap(const Rect& bounds, SInt16 depth, CTabHandle table) {
  const SInt64 width = SInt64(bounds.right) - bounds.left;
  const SInt64 height = SInt64(bounds.bottom) - bounds.top;
  // An inverted rectangle counts as empty, giving a map with no pixels rather than an error.
  const SInt64 rowBytes = WorldRowBytes(std::max<SInt64>(width, 0), depth);
  const SInt64 bytes = rowBytes * std::max<SInt64>(height, 0);
  // The row size is tested on its own because a height of 0 would turn a failed -1 into a byte
  // count of 0. The 64-bit product is checked before it is narrowed to Size.
  if (rowBytes < 0 || bytes > std::numeric_limits<Size>::max()) {
    platform::SetMemError(cNoMemErr);
    return nullptr;
  }
  // Cleared, so the fields not set below start at zero.
  Handle record = NewHandleClear(Size(sizeof(PixMap)));
  if (!record) {
    platform::SetMemError(cNoMemErr);
    return nullptr;
  }
  Handle pixels = NewHandle(Size(bytes));
  CTabHandle ownTable = nullptr;
  // Direct depths (16 and 32) carry their colours in the pixels, so a table passed for them is
  // ignored and pmTable stays null.
  if (pixels && depth <= 8) {
    if (table && *table) {
      // HandToHand replaces the handle it is given with the duplicate, so it works on a local
      // variable and leaves the caller's handle alone.
      Handle copy = reinterpret_cast<Handle>(table);
      if (HandToHand(&copy) == noErr) ownTable = reinterpret_cast<CTabHandle>(copy);
    } else {
      ownTable = GetCTable(depth);
    }
  }
  // No table needs releasing here: one is made only after the pixels were allocated, and having
  // both means this test is false.
  if (!pixels || (depth <= 8 && !ownTable)) {
    if (pixels) DisposeHandle(pixels);
    DisposeHandle(record);
    platform::SetMemError(cNoMemErr);
    return nullptr;
  }
  // baseAddr is a plain pointer into the block, so the block must be locked before its address is
  // taken.
  HLock(pixels);
  auto pm = reinterpret_cast<PixMapHandle>(record);
  // All allocation is done by now, so the reference into the record is not held across a call that
  // could move it.
  PixMap& m = **pm;
  m.baseAddr = *pixels;
  // The flag bit marks the record as a PixMap rather than a BitMap. It shares the field with the
  // row size, so readers must mask it off, as GetPixRowBytes does.
  m.rowBytes = SInt16(rowBytes | kPixMapRowBytesFlag);
  m.bounds = bounds;
  m.pmVersion = 0;
  // Fixed-point 72 dots per inch, with the whole number in the upper 16 bits.
  m.hRes = m.vRes = 72 << 16;
  m.pixelType = depth >= 16 ? RGBDirect : kIndexedPixelType;
  m.pixelSize = depth;
  m.cmpCount = depth >= 16 ? 3 : 1;
  // Bits per colour component: 8 at depth 32, 5 at depth 16, and the whole index at the table
  // depths.
  m.cmpSize = depth == 32 ? 8 : depth == 16 ? 5 : depth;
  m.pixelFormat = OSType(depth);
  m.pmTable = ownTable;
  m.pmExt = pixels;
  // White: index 0 of the indexed tables, all ones of the direct depths.
  // (the unused top bits of a direct pixel stay 0).
  // One pass of whole pixels: a buffer is made for every double-buffered
  // drawing, so its fill is on the drawing's path.
  if (depth == 32) {
    // Bytes in memory order: unused, red, green, blue, as ReadPixel expects. Copying them into a
    // word keeps that order in the fill whatever the machine's byte order.
    const UInt8 white[4] = {0x00, 0xFF, 0xFF, 0xFF};
    UInt32 pixel = 0;
    std::memcpy(&pixel, white, sizeof pixel);
    std::fill_n(reinterpret_cast<UInt32*>(m.baseAddr), size_t(bytes / 4), pixel);
  } else if (depth == 16) {
    const UInt8 white[2] = {0x7F, 0xFF};
    UInt16 pixel = 0;
    std::memcpy(&pixel, white, sizeof pixel);
    std::fill_n(reinterpret_cast<UInt16*>(m.baseAddr), size_t(bytes / 2), pixel);
  } else {
    std::memset(m.baseAddr, depth > 16 ? 0xFF : 0x00, size_t(bytes));
  }
  platform::SetMemError(noErr);
  return pm;
}

// The pixels and the table are reached through the record, so the record goes last. A map from
// NewPixMap has no pixels handle, and that step is skipped.
void DisposePixelMap(PixMapHandle pm) {
  if (!pm) return;
  if (Handle pixels = PixelsHandleOf(pm)) DisposeHandle(pixels);
  if ((**pm).pmTable) DisposeCTable((**pm).pmTable);
  DisposeHandle(reinterpret_cast<Handle>(pm));
}

// Checks a bitmap or pixel map and describes it as a PixelView. *view is written only on success.
// The view borrows the pixels and the table, so it must not outlive them.
bool ViewOfBits(const BitMap* bits, PixelView* view) {
  if (!bits || !bits->baseAddr || !view) return false;
  PixelView v;
  v.base = reinterpret_cast<UInt8*>(bits->baseAddr);
  v.rowBytes = UInt16(bits->rowBytes) & kRowBytesMask;
  v.bounds = bits->bounds;
  // Only a record with this flag has the PixMap fields after the BitMap ones; reading them from a
  // plain BitMap would run past its end.
  if (UInt16(bits->rowBytes) & kPixMapRowBytesFlag) {
    const auto* pm = reinterpret_cast<const PixMap*>(bits);
    if (!ValidDepth(pm->pixelSize)) return false;
    v.depth = pm->pixelSize;
    v.table = pm->pmTable;
  }
  if (v.Width() < 0 || v.Height() < 0) return false;
  // A row must hold the full width: 10 pixels at depth 4 need (40 + 7) / 8 = 5 bytes. Without this
  // test, drawing could run from one row into the next.
  if ((SInt64(v.Width()) * v.depth + 7) / 8 > v.rowBytes) return false;
  *view = v;
  return true;
}

// Going through PortPixels may replace a window's buffer, so a view taken earlier can point at
// released pixels; take a new one for each drawing.
bool ViewOfPort(GrafPtr port, PixelView* view) {
  PixMapHandle pm = PortPixels(port);
  return pm && ViewOfBits(reinterpret_cast<const BitMap*>(*pm), view);
}

// x and y count from the buffer's top-left corner, not in the coordinates of bounds, and are not
// range-checked. The result is a table index, or packed red, green and blue at the direct depths.
UInt32 ReadPixel(const PixelView& v, SInt32 x, SInt32 y) {
  const UInt8* row = v.base + SInt64(y) * v.rowBytes;
  switch (v.depth) {
    case 32: {
      const UInt8* p = row + SInt64(x) * 4;
      return (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
    }
    case 16: {
      const UInt8* p = row + SInt64(x) * 2;
      return ((UInt32(p[0]) << 8) | p[1]) & 0x7FFF;
    }
    case 8: return row[x];
    default: {
      const SInt64 bit = SInt64(x) * v.depth;
      const UInt8 byte = row[bit >> 3];
      // The leftmost pixel sits in a byte's highest bits. At depth 2, x = 5 starts at bit 10,
      // which is byte 1 with a shift of 8 - 2 - 2 = 4.
      const int shift = 8 - v.depth - int(bit & 7);
      return (byte >> shift) & v.Mask();
    }
  }
}

// The counterpart of ReadPixel, with the same coordinates and value layout. The unused top bits of
// a direct pixel are written as 0.
void WritePixel(const PixelView& v, SInt32 x, SInt32 y, UInt32 value) {
  UInt8* row = v.base + SInt64(y) * v.rowBytes;
  switch (v.depth) {
    case 32: {
      UInt8* p = row + SInt64(x) * 4;
      p[0] = 0;
      p[1] = UInt8(value >> 16);
      p[2] = UInt8(value >> 8);
      p[3] = UInt8(value);
      return;
    }
    case 16: {
      UInt8* p = row + SInt64(x) * 2;
      p[0] = UInt8((value >> 8) & 0x7F);
      p[1] = UInt8(value);
      return;
    }
    case 8: row[x] = UInt8(value); return;
    default: {
      const SInt64 bit = SInt64(x) * v.depth;
      UInt8& byte = row[bit >> 3];
      const int shift = 8 - v.depth - int(bit & 7);
      // The neighbours in the same byte must survive, so only this pixel's bits are cleared and
      // set. At depth 4, x = 3 changes just the low half of byte 1.
      byte = UInt8((byte & ~(v.Mask() << shift)) | ((value & v.Mask()) << shift));
      return;
    }
  }
}

// Finds a port's pixels, creating or resizing a window's buffer on demand. The handle can differ
// from one call to the next, so ask again instead of keeping it. Null means an invalid port or one
// with no buffer.
PixMapHandle PortPixels(GrafPtr port) {
  if (!IsValidPort(port)) return nullptr;
  if (!port->owner) return port->pixMap;
  // A window's buffer follows its window: same size, the main screen's
  // depth, what it held kept at the top-left, new area white.
  const Rect want = PortRect(port);
  const SInt16 depth = (**GetMainDevice()).pixelSize;
  if (port->pixMap) {
    const PixMap& m = **port->pixMap;
    const bool sameSize = m.bounds.right - m.bounds.left == want.right - want.left &&
                          m.bounds.bottom - m.bounds.top == want.bottom - want.top;
    // With size and depth unchanged the pixels still fit, so only the coordinates in bounds are
    // brought up to date.
    if (sameSize && m.pixelSize == depth) {
      (**port->pixMap).bounds = want;
      return port->pixMap;
    }
  }
  // The new buffer is made while the old one still exists, so that its contents can be carried
  // over and a failure loses nothing.
  PixMapHandle fresh = NewPixelMap(want, depth, nullptr);
  if (!fresh) return port->pixMap;  // short of memory: the old buffer stays
  if (port->pixMap) {
    PixelView from, to;
    // Pixels are copied without conversion, so after a change of depth the new buffer just starts
    // white.
    if ((**port->pixMap).pixelSize == depth &&
        ViewOfBits(reinterpret_cast<const BitMap*>(*port->pixMap), &from) &&
        ViewOfBits(reinterpret_cast<const BitMap*>(*fresh), &to))
      CopyCommonTopLeft(from, to);
    DisposePixelMap(port->pixMap);
  }
  port->pixMap = fresh;
  port->ownPixels = true;
  return fresh;
}

// Pixels the port does not own are only detached, not disposed. The port must not be null.
void ReleasePortPixels(GrafPtr port) {
  if (port->ownPixels && port->pixMap) DisposePixelMap(port->pixMap);
  port->pixMap = nullptr;
  port->ownPixels = false;
}

}  // namespace platform::draw

OSErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect,
                CTabHandle cTable, GDHandle aGDevice, GWorldFlags) {
  if (!offscreenGWorld) return paramErr;
  *offscreenGWorld = nullptr;
  // The result is already null here, so the failures from this point on leave the caller no stale
  // world pointer.
  if (!boundsRect) return paramErr;
  GDHandle device = platform::IsDevice(aGDevice) ? aGDevice : nullptr;
  // Depth 0 means taking the depth of the given device or, without a valid one, of the device
  // GetMaxDevice picks for the rectangle.
  if (pixelDepth == 0) {
    if (!device) device = GetMaxDevice(boundsRect);
    pixelDepth = (**device).pixelSize;
  }
  if (!ValidDepth(pixelDepth)) return paramErr;
  if (!device) device = GetMainDevice();
  PixMapHandle pm = platform::draw::NewPixelMap(*boundsRect, pixelDepth, cTable);
  if (!pm) return cNoMemErr;
  // The caller's current port is noted before CreateNewPort and put back after it, so making a
  // world does not redirect later drawing.
  GrafPtr saved = platform::draw::CurrentPort();
  CGrafPtr port = CreateNewPort();
  if (!port) {
    platform::draw::DisposePixelMap(pm);
    platform::SetMemError(cNoMemErr);
    return cNoMemErr;
  }
  SetPort(saved);
  port->pixMap = pm;
  // From here the port owns the map, and ReleasePortPixels will dispose of it.
  port->ownPixels = true;
  port->isWorld = true;
  port->device = device;
  port->portRect = *boundsRect;
  *offscreenGWorld = port;
  return noErr;
}

void DisposeGWorld(GWorldPtr offscreenWorld) {
  // The isWorld test keeps a window's port from being disposed of through this call.
  if (IsValidPort(offscreenWorld) && offscreenWorld->isWorld) DisposePort(offscreenWorld);
}

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) {
  return platform::draw::PortPixels(offscreenGWorld);
}

PixMapHandle GetPortPixMap(CGrafPtr port) { return platform::draw::PortPixels(port); }

// Pixels never move or go: locking succeeds and unlocking has nothing to do.
bool LockPixels(PixMapHandle pm) { return pm != nullptr; }
void UnlockPixels(PixMapHandle) {}

Ptr GetPixBaseAddr(PixMapHandle pm) { return pm && *pm ? (**pm).baseAddr : nullptr; }

SInt32 GetPixRowBytes(PixMapHandle pm) {
  return pm && *pm ? SInt32(UInt16((**pm).rowBytes) & kRowBytesMask) : 0;
}

SInt16 GetPixDepth(PixMapHandle pm) { return pm && *pm ? (**pm).pixelSize : SInt16(0); }

Rect* GetPixBounds(PixMapHandle pm, Rect* bounds) {
  if (bounds) *bounds = pm && *pm ? (**pm).bounds : Rect{0, 0, 0, 0};
  return bounds;
}

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) {
  PixMapHandle pm = platform::draw::PortPixels(port);
  // The pointer leads into the port's own pixel map record, so it is good only while that map
  // exists. ViewOfBits recognises it as a PixMap by its row bytes flag.
  if (pm) return reinterpret_cast<const BitMap*>(*pm);
  if (!IsValidPort(port)) return nullptr;
  // A valid port without a buffer answers a bitmap that the port keeps, with its bounds refreshed
  // on each call.
  port->noPixels.bounds = platform::draw::PortRect(port);
  return &port->noPixels;
}

GDHandle GetGWorldDevice(GWorldPtr offscreenGWorld) {
  if (!IsValidPort(offscreenGWorld)) return nullptr;
  // The device is checked again on each call because it may have gone since the world was made;
  // the main device then stands in.
  return platform::IsDevice(offscreenGWorld->device) ? offscreenGWorld->device : GetMainDevice();
}

PixMapHandle NewPixMap() {
  // A record of the main screen's depth without pixels of its own.
  Handle record = NewHandleClear(Size(sizeof(PixMap)));
  if (!record) return nullptr;
  auto pm = reinterpret_cast<PixMapHandle>(record);
  const SInt16 depth = (**GetMainDevice()).pixelSize;
  PixMap& m = **pm;
  // A row size of 0 with just the flag set; baseAddr stays null from the cleared record, so
  // ViewOfBits refuses the map until it is given pixels.
  m.rowBytes = SInt16(kPixMapRowBytesFlag);
  m.hRes = m.vRes = 72 << 16;
  m.pixelType = depth >= 16 ? RGBDirect : kIndexedPixelType;
  m.pixelSize = depth;
  m.cmpCount = depth >= 16 ? 3 : 1;
  m.cmpSize = depth == 32 ? 8 : depth == 16 ? 5 : depth;
  // Direct depths get the 8-bit table as well, because CopyPixMap copies colours only into a map
  // that already has a table.
  m.pmTable = GetCTable(depth <= 8 ? depth : 8);
  return pm;
}

void CopyPixMap(PixMapHandle srcPM, PixMapHandle dstPM) {
  if (!srcPM || !dstPM || srcPM == dstPM) return;
  CTabHandle keepTable = (**dstPM).pmTable;
  // The destination keeps its own pixels handle. Taking the source's would make disposing of both
  // maps free the same pixels twice. baseAddr does follow the source, so the source's pixels must
  // outlive this use.
  void* keepExt = (**dstPM).pmExt;
  **dstPM = **srcPM;
  // The table is copied into the destination's own; the pixels stay shared.
  (**dstPM).pmTable = keepTable;
  (**dstPM).pmExt = keepExt;
  if ((**srcPM).pmTable && keepTable) {
    Handle copy = reinterpret_cast<Handle>((**srcPM).pmTable);
    // The old table is disposed of only once the copy exists, so when memory is short the
    // destination keeps its former colours.
    if (HandToHand(&copy) == noErr) {
      DisposeCTable(keepTable);
      (**dstPM).pmTable = reinterpret_cast<CTabHandle>(copy);
    }
  }
}

void DisposePixMap(PixMapHandle pm) { platform::draw::DisposePixelMap(pm); }

// Renumbers the current port's coordinates so that its top-left becomes (h, v); no pixels move.
// From a top-left of (0, 0), SetOrigin(10, 20) gives dh = 10 and dv = 20.
void SetOrigin(SInt16 h, SInt16 v) {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port) return;
  const Rect r = platform::draw::PortRect(port);
  const SInt16 dh = SInt16(h - r.left);
  const SInt16 dv = SInt16(v - r.top);
  // A window's port records the shift in origin, while a port without a window shifts its own
  // rectangle.
  if (port->owner) {
    port->origin = Point{SInt16(port->origin.v + dv), SInt16(port->origin.h + dh)};
  } else {
    OffsetRect(&port->portRect, dh, dv);
  }
  // The buffer's bounds shift by the same amount, so each pixel stays under the same spot of the
  // port.
  if (port->pixMap) OffsetRect(&(**port->pixMap).bounds, dh, dv);
}

bool QDIsPortBuffered(CGrafPtr port) { return IsValidPort(port) && port->owner != nullptr; }

void QDFlushPortBuffer(CGrafPtr port, RgnHandle) {
  // The region is ignored and no pixels are copied here; the call is just counted on the port.
  if (IsValidPort(port)) ++port->flushes;
}
