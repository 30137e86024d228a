/*
 * Keeps images as rows of pixels in a handle with a small description beside it, and draws into,
 * copies, turns and shows them. Drawing goes through a temporary world of the image's depth, with
 * the rows copied in before and out after; scaled or masked copies go through a temporary pixel
 * map and CopyBits. Turning uses the allocation, copy and drawing routines here. The tempMemory
 * flag set at allocation decides how a block is locked and freed, and raw pixel addresses may be
 * used only while the block is locked. The screen's depth in the globals decides which images can
 * be drawn.
 */
#include "chart/editor/ChartOffscreenImage.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"

namespace {

// Degrees become radians by this divisor in 16.16 (57.275, not 180/pi).
constexpr Fixed kDegreesPerRadian = 3753576;

// Without globals the screen counts as 1-bit.
SInt16 ScreenDepth() { return gChartGlobals ? gChartGlobals->displayDepth : 1; }

// Two 16-bit edges can lie up to 65535 apart, so the difference must stay 32 bits wide.
SInt32 Width(const Rect& r) { return SInt32(r.right) - r.left; }
SInt32 Height(const Rect& r) { return SInt32(r.bottom) - r.top; }

bool SameSize(const Rect& a, const Rect& b) {
  return Width(a) == Width(b) && Height(a) == Height(b);
}

bool IsKnownDepth(SInt16 depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 32;
}

// Pixel values of a row-major image of any depth; callers keep x and y
// inside the image.
UInt32 PixelAt(const UInt8* base, SInt32 rowBytes, SInt16 depth, SInt32 x, SInt32 y) {
  // The value is a bit pattern for SetPixelAt to put back, not a colour: 16-bit pixels are read
  // high byte first, 32-bit ones in the machine's own order, and both functions must agree on
  // this.
  const UInt8* row = base + SInt64(y) * rowBytes;
  switch (depth) {
    case 8: return row[x];
    case 16: return UInt32(row[2 * x]) << 8 | row[2 * x + 1];
    case 32: {
      UInt32 v = 0;
      std::memcpy(&v, row + 4 * SInt64(x), 4);
      return v;
    }
    default: {
      const SInt64 bit = SInt64(x) * depth;
      // The leftmost pixel is in the high bits. At depth 2, x = 1 starts at bit 2, so the shift is
      // 8 - 2 - 2 = 4.
      const int shift = 8 - depth - int(bit % 8);
      return (row[bit / 8] >> shift) & ((1u << depth) - 1);
    }
  }
}

void SetPixelAt(UInt8* base, SInt32 rowBytes, SInt16 depth, SInt32 x, SInt32 y, UInt32 value) {
  UInt8* row = base + SInt64(y) * rowBytes;
  switch (depth) {
    case 8: row[x] = UInt8(value); return;
    case 16:
      row[2 * x] = UInt8(value >> 8);
      row[2 * x + 1] = UInt8(value);
      return;
    case 32: std::memcpy(row + 4 * SInt64(x), &value, 4); return;
    default: {
      const SInt64 bit = SInt64(x) * depth;
      const int shift = 8 - depth - int(bit % 8);
      // Limits the change to this pixel's bits; the others in the byte belong to its neighbours.
      const UInt8 mask = UInt8(((1u << depth) - 1) << shift);
      row[bit / 8] = UInt8((row[bit / 8] & ~mask) | ((value << shift) & mask));
      return;
    }
  }
}

// A pixel map over an image's locked pixels, for CopyBits; the caller
// disposes it with ReleaseImagePixMap (the pixels stay the image's).
PixMapHandle ImagePixMap(const ChartOffscreenImage& image) {
  PixMapHandle pm = NewPixMap();
  if (!pm) return nullptr;
  PixMap& m = **pm;
  const SInt16 depth = image.pixelDepth;
  // This is the address behind the handle, so the image must be locked before the call and stay
  // locked while the map is in use.
  m.baseAddr = *image.pixels;
  // The flag in the high bits of rowBytes is how CopyBits tells a pixel map from a plain bit map.
  m.rowBytes = SInt16(UInt16(image.rowBytes) | kPixMapRowBytesFlag);
  m.bounds = image.imageBounds;
  m.pixelSize = depth;
  m.pixelType = depth >= 16 ? RGBDirect : kIndexedPixelType;
  m.cmpCount = depth >= 16 ? 3 : 1;
  // Direct pixels have three components, of 8 bits at depth 32 and 5 bits at depth 16; an indexed
  // pixel is one component as wide as the pixel.
  m.cmpSize = depth == 32 ? 8 : depth == 16 ? 5 : depth;
  if (depth <= 8) {
    // The table that came with the new map is replaced, so it is freed first. Making the new one
    // can move memory, which is why the map is then reached through its handle again.
    if (m.pmTable) DisposeCTable(m.pmTable);
    (**pm).pmTable = GetCTable(depth);
  }
  return pm;
}

// Clears the base address first, so the map no longer refers to pixels it does not own when it is
// disposed of. Nil is accepted, as ImagePixMap can fail.
void ReleaseImagePixMap(PixMapHandle pm) {
  if (!pm) return;
  (**pm).baseAddr = nullptr;
  DisposePixMap(pm);
}

// Moves the rows between an image and a world of its depth and bounds.
void CopyRows(const ChartOffscreenImage& image, GWorldPtr world, bool intoWorld) {
  // The image must be locked by the caller; the world's pixels are locked here. If they cannot be,
  // nothing is moved.
  PixMapHandle pm = GetGWorldPixMap(world);
  if (!pm || !LockPixels(pm)) return;
  auto* worldBase = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
  const SInt32 worldRow = GetPixRowBytes(pm);
  auto* imageBase = reinterpret_cast<UInt8*>(*image.pixels);
  const SInt32 rows = Height(image.imageBounds);
  // The world may pad its rows differently from the image. The shorter row is the most that can be
  // moved without running over in either.
  const SInt32 bytes = std::min<SInt32>(worldRow, image.rowBytes);
  for (SInt32 y = 0; y < rows && worldBase; ++y) {
    UInt8* w = worldBase + SInt64(y) * worldRow;
    UInt8* i = imageBase + SInt64(y) * image.rowBytes;
    if (intoWorld)
      std::memcpy(w, i, size_t(bytes));
    else
      std::memcpy(i, w, size_t(bytes));
  }
  UnlockPixels(pm);
}

// Rounds halves away from zero, as the module's fixed-point rounding does,
// without the 16-bit cut.
SInt64 RoundAway(SInt64 fixed) {
  // Working on the magnitude makes both signs round alike: -0.5 gives -1, whereas adding a half
  // and shifting the signed value would give 0.
  const SInt64 magnitude = fixed < 0 ? -fixed : fixed;
  const SInt64 whole = (magnitude + 0x8000) >> 16;
  return fixed < 0 ? -whole : whole;
}

// The shift rounds down, so -0.5 becomes -1 and not 0. RotateOffscreenImage needs this to reject
// points just outside the source's left or top edge.
SInt64 FloorFixed(SInt64 fixed) { return fixed >> 16; }

// The box of a turned rectangle relative to its centre, with the cosine and sine it was found
// with. The two are Fract values, with 30 bits after the point.
struct Turn {
  SInt64 top, left, bottom, right;  // pixels, y down
  Fract c, s;
};

// Turns the four corners about the centre with y upward and takes the smallest box around them.
// The remainder keeps the angle's sign, so negative angles turn the other way.
Turn TurnOf(SInt16 angle, SInt32 w, SInt32 h) {
  const SInt32 degrees = angle % 360;
  const Fixed radians = FixDiv(Fixed(degrees * 65536), kDegreesPerRadian);
  Turn t{};
  t.c = FracCos(radians);
  t.s = FracSin(radians);
  // An odd size has no whole middle, so one side gets the extra pixel: a width of 5 runs from -3
  // to 2, which still makes 5.
  const SInt64 xs[2] = {-SInt64((w + 1) / 2), SInt64(w / 2)};
  const SInt64 ys[2] = {SInt64((h + 1) / 2), -SInt64(h / 2)};
  SInt64 minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool first = true;
  for (SInt64 x : xs) {
    for (SInt64 y : ys) {
      // Fract times whole pixels: 16.16 results.
      const SInt64 tx = (x * t.c - y * t.s) >> 14;
      const SInt64 ty = (y * t.c + x * t.s) >> 14;
      if (first) {
        minX = maxX = tx;
        minY = maxY = ty;
        first = false;
      }
      minX = std::min(minX, tx);
      maxX = std::max(maxX, tx);
      minY = std::min(minY, ty);
      maxY = std::max(maxY, ty);
    }
  }
  // Changes to y downward by negating, so the largest y becomes the top. A 4 by 2 rectangle at
  // angle 0 gives top -1, left -2, bottom 1, right 2.
  t.top = RoundAway(-maxY);
  t.left = RoundAway(minX);
  t.bottom = RoundAway(-minY);
  t.right = RoundAway(maxX);
  return t;
}

// Leaves out -32768, so that a value which passes can also be negated in 16 bits.
bool Fits16(SInt64 v) { return v >= -32767 && v <= 32767; }

void EraseWhite(ChartArea*, void* bounds) { EraseRect(static_cast<const Rect*>(bounds)); }

}  // namespace

OSErr NewOffscreenImage(ChartArea*, bool preferTemp, SInt16 depth, const Rect& rect,
                        ChartOffscreenImage* image) {
  if (!image) return paramErr;
  // A rectangle whose edges are the wrong way round counts as empty instead of giving a negative
  // size.
  const SInt64 width = std::max<SInt64>(0, Width(rect));
  const SInt64 height = std::max<SInt64>(0, Height(rect));
  if (!IsKnownDepth(depth)) return paramErr;
  // Rounds a row up to whole 16-bit words. At depth 1 a width of 16 takes 2 bytes and 17 takes 4.
  // A width of 0 still gets 2, because -1 / 16 is 0 in C++.
  const SInt64 rowBytes = 2 * ((depth * width - 1) / 16 + 1);
  if (rowBytes > kChartMaxImageRowBytes) return kChartImageTooWide;
  const SInt64 size = rowBytes * height;
  // The size was computed in 64 bits so that this test sees the true product before it is cut to
  // 32.
  if (size > 0x7FFFFFFF) return memFullErr;

  Handle pixels = nullptr;
  OSErr err = noErr;
  bool temp = false;
  // Temporary memory is only a preference: if it is switched off or runs out, the ordinary heap
  // below is tried.
  if (preferTemp && gChartGlobals && gChartGlobals->useTempMemory) {
    pixels = TempNewHandle(Size(size), &err);
    if (pixels) {
      // Cleared so that pixels a later copy does not reach read as 0 and not as leftovers.
      BlockZero(*pixels, Size(size));
      temp = true;
    }
  }
  if (!pixels) {
    pixels = ChartNewLockedHandle(Size(size));
    err = MemError();
  }
  // The description is filled in only once the pixels exist, so a failed call leaves the caller's
  // record as it was.
  if (!pixels) return err != noErr ? err : OSErr(memFullErr);
  image->pixels = pixels;
  image->byteSize = SInt32(size);
  image->tempMemory = temp ? 1 : 0;
  image->pixelDepth = depth;
  image->rowBytes = SInt16(rowBytes);
  image->imageBounds = rect;
  return noErr;
}

void DisposeOffscreenImage(ChartArea*, ChartOffscreenImage* image) {
  if (!image || !image->pixels) return;
  // A block goes back through the calls that made it. The handle is cleared in both branches, so
  // disposing twice does nothing the second time.
  if (image->tempMemory) {
    OSErr err = noErr;
    TempDisposeHandle(image->pixels, &err);
    image->pixels = nullptr;
  } else {
    ChartDisposeHandle(&image->pixels);
    image->pixels = nullptr;
  }
}

OSErr DuplicateOffscreenImage(ChartArea*, const ChartOffscreenImage& source,
                              ChartOffscreenImage* copy) {
  if (!copy) return paramErr;
  *copy = source;
  if (!source.pixels) return noErr;
  // The call replaces the handle it is given with the copy's, so it works on a local variable and
  // the source keeps its own.
  Handle pixels = source.pixels;
  const OSErr err = ChartHandToHand(&pixels);
  if (err != noErr) {
    // The description copied above still names the source's pixels. Left there, disposing of the
    // failed copy would free them.
    copy->pixels = nullptr;
    return err;
  }
  copy->pixels = pixels;
  // The copy is ordinary memory whatever the source's was, and is freed so.
  copy->tempMemory = 0;
  return noErr;
}

void LockOffscreenImage(ChartArea*, ChartOffscreenImage* image) {
  if (!image || !image->pixels) return;
  if (image->tempMemory) {
    OSErr err = noErr;
    TempHLock(image->pixels, &err);
  } else {
    ChartHLock(image->pixels);
  }
}

void UnlockOffscreenImage(ChartArea*, ChartOffscreenImage* image) {
  if (!image || !image->pixels) return;
  if (image->tempMemory) {
    OSErr err = noErr;
    TempHUnlock(image->pixels, &err);
  } else {
    ChartHUnlock(image->pixels);
  }
}

void OffscreenImageBitMap(ChartArea*, const ChartOffscreenImage& image, BitMap* bitmap) {
  if (!bitmap) return;
  // The address behind the handle is good only while the image is locked, so lock it first and
  // finish with the bit map before unlocking.
  bitmap->baseAddr = image.pixels ? *image.pixels : nullptr;
  bitmap->rowBytes = image.rowBytes;
  bitmap->bounds = image.imageBounds;
}

void DrawThroughScreenBuffer(ChartArea* area, BitMap* bitmap, void* param,
                             ChartBitmapDrawProc routine) {
  // The drawing layer's 1-bit world is the screen buffer: white, the
  // caller's text and pen state, clipped to the bounds, copied back whole.
  ChartDrawIntoBitmap(area, bitmap, param, routine);
}

void DrawIntoOffscreenImage(ChartArea* area, ChartOffscreenImage* image, void* param,
                            ChartBitmapDrawProc routine) {
  if (!image || !image->pixels || !routine) return;
  const SInt16 depth = image->pixelDepth;
  // A 1-bit image on a deeper screen is drawn through the screen buffer. Other images must have
  // the screen's depth, or the call does nothing.
  if (depth == 1 && ScreenDepth() > 1) {
    LockOffscreenImage(area, image);
    BitMap view;
    OffscreenImageBitMap(area, *image, &view);
    DrawThroughScreenBuffer(area, &view, param, routine);
    UnlockOffscreenImage(area, image);
    return;
  }
  if (depth != ScreenDepth()) return;

  CGrafPtr callerPort = nullptr;
  GDHandle callerDevice = nullptr;
  GetGWorld(&callerPort, &callerDevice);
  // Without a current port there is no state to carry: the world keeps a
  // new port's black pen and plain text.
  const bool carry = callerPort != nullptr;
  ChartTextState text;
  PenState pen;
  if (carry) {
    ChartSaveTextState(&text);
    GetPenState(&pen);
  }

  GWorldPtr world = nullptr;
  if (NewGWorld(&world, depth, &image->imageBounds, nullptr, nullptr, 0) != noErr || !world) return;
  LockOffscreenImage(area, image);
  // The present pixels go in first, so the routine draws over them, and what it leaves untouched
  // survives the copy back.
  CopyRows(*image, world, true);
  SetGWorld(world, nullptr);
  ForeColor(blackColor);
  if (carry) {
    ChartRestoreTextState(text);
    SetPenState(&pen);
  }
  // Keeps the routine's drawing inside the image's own coordinates.
  ClipRect(&image->imageBounds);
  routine(area, param);
  // The caller's port comes back before the world is disposed of, so the current port never refers
  // to a freed world.
  SetGWorld(callerPort, callerDevice);
  CopyRows(*image, world, false);
  UnlockOffscreenImage(area, image);
  DisposeGWorld(world);
}

void CopyOffscreenImage(ChartArea* area, ChartOffscreenImage* source, ChartOffscreenImage* target,
                        const Rect& sourceRect, const Rect& targetRect, SInt16 mode,
                        RgnHandle mask) {
  if (!source || !target || !source->pixels || !target->pixels) return;
  if (source->pixelDepth != target->pixelDepth) return;
  const SInt16 depth = source->pixelDepth;
  LockOffscreenImage(area, source);
  if (target->pixels != source->pixels) LockOffscreenImage(area, target);

  // An image copied onto itself is left to CopyBits: this loop could read pixels it had already
  // overwritten. Scaling, other modes and masks need CopyBits too.
  if (SameSize(sourceRect, targetRect) && mode == srcCopy && !mask &&
      source->pixels != target->pixels) {
    // Rows as bit strings: pixel values move as they are, whatever the
    // depth's format; only what lies inside both images is touched.
    const auto* from = reinterpret_cast<const UInt8*>(*source->pixels);
    auto* to = reinterpret_cast<UInt8*>(*target->pixels);
    const Rect& sb = source->imageBounds;
    const Rect& tb = target->imageBounds;
    for (SInt32 y = 0; y < Height(sourceRect); ++y) {
      // Turns a coordinate into a row of the image: with bounds starting at 10, a rectangle
      // starting at 12 begins at row 2. A row outside either image is skipped, not clamped.
      const SInt32 sy = sourceRect.top - sb.top + y;
      const SInt32 ty = targetRect.top - tb.top + y;
      if (sy < 0 || sy >= Height(sb) || ty < 0 || ty >= Height(tb)) continue;
      for (SInt32 x = 0; x < Width(sourceRect); ++x) {
        const SInt32 sx = sourceRect.left - sb.left + x;
        const SInt32 tx = targetRect.left - tb.left + x;
        if (sx < 0 || sx >= Width(sb) || tx < 0 || tx >= Width(tb)) continue;
        SetPixelAt(to, target->rowBytes, depth, tx, ty,
                   PixelAt(from, source->rowBytes, depth, sx, sy));
      }
    }
  } else {
    PixMapHandle from = ImagePixMap(*source);
    // One image needs only one map, which must then be released once, as the test below ensures.
    PixMapHandle to = target->pixels == source->pixels ? from : ImagePixMap(*target);
    if (from && to) {
      CopyBits(reinterpret_cast<const BitMap*>(*from), reinterpret_cast<const BitMap*>(*to),
               &sourceRect, &targetRect, mode, mask);
    }
    if (to != from) ReleaseImagePixMap(to);
    ReleaseImagePixMap(from);
  }

  if (target->pixels != source->pixels) UnlockOffscreenImage(area, target);
  UnlockOffscreenImage(area, source);
}

// The box is clamped here, while RotateOffscreenImage makes no image when it does not fit in 16
// bits.
void RotationSteps(SInt16 angle, SInt16 width, SInt16 height, ChartRotationGeometry* steps) {
  if (!steps) return;
  const Turn t = TurnOf(angle, width, height);
  steps->bounds = Rect{SInt16(std::clamp<SInt64>(t.top, -32767, 32767)),
                       SInt16(std::clamp<SInt64>(t.left, -32767, 32767)),
                       SInt16(std::clamp<SInt64>(t.bottom, -32767, 32767)),
                       SInt16(std::clamp<SInt64>(t.right, -32767, 32767))};
  // Along a row: the turned top edge over its width; down a column: the
  // turned left edge over its height (y upward).
  steps->rowX = Fixed(t.c >> 14);
  steps->rowY = Fixed(t.s >> 14);
  steps->columnX = Fixed(t.s >> 14);
  steps->columnY = Fixed(-(t.c >> 14));
}

void RotateOffscreenImage(ChartArea* area, SInt16 angle, const Rect& sourceRect,
                          const Rect& objectRect, ChartOffscreenImage* source,
                          ChartOffscreenImage* result) {
  if (!result) return;
  *result = ChartOffscreenImage{};
  if (!source || !source->pixels) return;
  const SInt16 depth = source->pixelDepth;

  // Copies the description but shares the pixels, so the bounds can change without touching the
  // caller's image, and this one must not be disposed of when no scratch was made.
  ChartOffscreenImage working = *source;
  ChartOffscreenImage scratch;
  bool ownScratch = false;
  if (SameSize(source->imageBounds, sourceRect) && SameSize(sourceRect, objectRect)) {
    working.imageBounds = objectRect;
  } else {
    // The scratch lives only for this call, so temporary memory is preferred; the result below is
    // kept and uses the ordinary heap.
    if (NewOffscreenImage(area, true, depth, objectRect, &scratch) != noErr) return;
    ownScratch = true;
    CopyOffscreenImage(area, source, &scratch, sourceRect, objectRect, srcCopy, nullptr);
    working = scratch;
  }
  const SInt32 sw = Width(objectRect);
  const SInt32 sh = Height(objectRect);

  const Turn turned = TurnOf(angle, sw, sh);
  // A turned image beyond 16-bit coordinates is not made (no partial image).
  if (!Fits16(turned.top) || !Fits16(turned.left) || !Fits16(turned.bottom) ||
      !Fits16(turned.right)) {
    if (ownScratch) DisposeOffscreenImage(area, &scratch);
    return;
  }
  const Rect bounds{SInt16(turned.top), SInt16(turned.left), SInt16(turned.bottom),
                    SInt16(turned.right)};
  ChartOffscreenImage out;
  if (NewOffscreenImage(area, false, depth, bounds, &out) != noErr) {
    if (ownScratch) DisposeOffscreenImage(area, &scratch);
    return;
  }
  // A zero pixel is black in direct colour, so these depths cannot rely on cleared memory for
  // white. The erase goes through DrawIntoOffscreenImage, under its rule that the image has the
  // screen's depth.
  if (depth > 8) {
    Rect whole = out.imageBounds;
    DrawIntoOffscreenImage(area, &out, &whole, EraseWhite);
  }

  // Each target pixel's centre turned back by the negated angle into the
  // source, relative to both centres (y upward), nearest neighbour.
  const Turn back = TurnOf(SInt16(-(angle % 360)), Width(bounds), Height(bounds));
  // Only the cosine and sine of the reverse turn are used. Walking over the target and looking up
  // the source reaches each target pixel once and leaves no holes, which pushing source pixels
  // forward could do.
  const SInt64 rowX = back.c >> 14, rowY = back.s >> 14;
  const SInt64 columnX = back.s >> 14, columnY = -(back.c >> 14);
  const SInt32 tw = Width(bounds), th = Height(bounds);
  // Centre of target pixel (0, 0) in 16.16, relative to the target's centre.
  const SInt64 x0 = (SInt64(1) << 15) - (SInt64(tw) << 15);
  // The centre of the first pixel lies half a pixel inside the corner. A target 4 wide and 2 high
  // starts at x = 0.5 - 2 = -1.5 and y = 1 - 0.5 = 0.5.
  const SInt64 y0 = (SInt64(th) << 15) - (SInt64(1) << 15);
  SInt64 startX = (x0 * back.c - y0 * back.s) >> 30;
  SInt64 startY = (y0 * back.c + x0 * back.s) >> 30;
  const SInt64 halfW = SInt64(sw) << 15, halfH = SInt64(sh) << 15;

  LockOffscreenImage(area, &working);
  LockOffscreenImage(area, &out);
  const auto* from = reinterpret_cast<const UInt8*>(*working.pixels);
  auto* to = reinterpret_cast<UInt8*>(*out.pixels);
  for (SInt32 row = 0; row < th; ++row) {
    SInt64 x = startX, y = startY;
    for (SInt32 column = 0; column < tw; ++column) {
      // Moves the origin from the source's centre to its top-left corner and turns y downward. At
      // angle 0 with a 4 by 2 source, the first pixel gives -1.5 + 2 = 0.5 and 1 - 0.5 = 0.5, so
      // column 0, row 0.
      const SInt64 sx = FloorFixed(x + halfW);
      const SInt64 sy = FloorFixed(halfH - y);
      // Corners of the target that fall outside the source keep the background.
      if (sx >= 0 && sx < sw && sy >= 0 && sy < sh) {
        const UInt32 value = PixelAt(from, working.rowBytes, depth, SInt32(sx), SInt32(sy));
        // White (0) is what the cleared lower depths hold already.
        if (depth > 8 || value != 0) SetPixelAt(to, out.rowBytes, depth, column, row, value);
      }
      x += rowX;
      y += rowY;
    }
    // The row's start is advanced separately from x and y, so the steps along one row do not carry
    // over into the next.
    startX += columnX;
    startY += columnY;
  }
  UnlockOffscreenImage(area, &out);
  UnlockOffscreenImage(area, &working);
  if (ownScratch) DisposeOffscreenImage(area, &scratch);
  *result = out;
}

void DrawOffscreenImage(ChartArea* area, ChartOffscreenImage* image, const Rect& sourceRect,
                        const Rect& targetRect, SInt16 mode, RgnHandle mask) {
  if (!image || !image->pixels) return;
  const SInt16 depth = image->pixelDepth;
  // A colour image is shown only on a screen of exactly its depth; a 1-bit image can be shown at
  // any depth.
  const bool deep = depth == ScreenDepth() && depth > 1 && gChartGlobals && gChartGlobals->colorQD;
  if (depth != 1 && !deep) return;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  const BitMap* destination = GetPortBitMapForCopyBits(port);
  // Checked before locking, so that this return leaves nothing locked.
  if (!destination) return;
  LockOffscreenImage(area, image);
  if (depth == 1) {
    BitMap view;
    OffscreenImageBitMap(area, *image, &view);
    CopyBits(&view, destination, &sourceRect, &targetRect, mode, mask);
  } else if (PixMapHandle pm = ImagePixMap(*image)) {
    CopyBits(reinterpret_cast<const BitMap*>(*pm), destination, &sourceRect, &targetRect, mode,
             mask);
    ReleaseImagePixMap(pm);
  }
  UnlockOffscreenImage(area, image);
}

void TrimRectToBits(Rect* rect, const BitMap& bitmap) {
  if (!rect || !bitmap.baseAddr) return;
  const SInt32 width = Width(bitmap.bounds), height = Height(bitmap.bounds);
  // Drops the two high flag bits, so the row length is also right for a pixel map passed as a bit
  // map.
  const SInt32 rowBytes = bitmap.rowBytes & 0x3FFF;
  const auto* base = reinterpret_cast<const UInt8*>(bitmap.baseAddr);
  // Bottom and right are kept one past the last black pixel, as rectangle edges are.
  SInt32 top = -1, bottom = -1, left = width, right = -1;
  for (SInt32 y = 0; y < height; ++y) {
    for (SInt32 x = 0; x < width && x < rowBytes * 8; ++x) {
      if (!PixelAt(base, rowBytes, 1, x, y)) continue;
      if (top < 0) top = y;
      bottom = y + 1;
      left = std::min(left, x);
      right = std::max(right, x + 1);
    }
  }
  // With no black pixel there is nothing to trim to, and the rectangle stays as it was.
  if (top < 0) return;
  // The blank margins are taken off each side, so the rectangle need not share the bitmap's
  // origin. In a bitmap 10 wide with ink from 2 to 7, left grows by 2 and right shrinks by 3.
  rect->left = SInt16(rect->left + left);
  rect->right = SInt16(rect->right - (width - right));
  rect->top = SInt16(rect->top + top);
  rect->bottom = SInt16(rect->bottom - (height - bottom));
}

void RebuildOffscreenPort() {
  ChartGlobals* g = gChartGlobals;
  if (!g) return;
  CGrafPtr callerPort = nullptr;
  GDHandle callerDevice = nullptr;
  GetGWorld(&callerPort, &callerDevice);
  GDHandle screen = nullptr;
  ChartMaxDevice(&screen);
  // The drawing routines compare image depths with this value. It keeps its old setting when there
  // is no colour or no screen device with a pixel map.
  if (g->colorQD && screen && (**screen).gdPMap) g->displayDepth = (**(**screen).gdPMap).pixelSize;
  if (g->offscreenPort) {
    DisposeGWorld(g->offscreenPort);
    // Cleared at once, so that if the new world cannot be made the field is nil and does not name
    // the freed one.
    g->offscreenPort = nullptr;
  }
  // A world of the screen's depth on the screen device: shut-down frees it
  // as a world.
  const Rect one{0, 0, 1, 1};
  GWorldPtr port = nullptr;
  if (NewGWorld(&port, g->displayDepth, &one, nullptr, screen, 0) == noErr) g->offscreenPort = port;
  SetGWorld(callerPort, callerDevice);
}
