/*
 * Turns text by turning pixels. BeginRotatedText makes an offscreen world current, the caller
 * draws its text there horizontally, and EndRotatedText rotates the result and copies it to the
 * painter's port. RotatedTextState carries the saved port, the locked pixels and the ground pixel
 * between the two, so the end call belongs after a begin that answered true, with the painter's
 * angle unchanged. RotateBits offers the same rotation for plain pixel blocks.
 */
#include "framework/ui/views/PainterRotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/VLookHandler.h"
#include "framework/system/SystemColors.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Memory.h"
#include "platform/TransferModes.h"

namespace {

// Halves go away from zero (2.5 gives 3, -2.5 gives -3). Clamping to the 16-bit coordinate range
// comes before the cast, so a huge value cannot overflow the integer.
SInt32 RoundAway(double v) { return SInt32(std::clamp(std::round(v), -32768.0, 32767.0)); }

bool Near(float angle, float target) { return std::fabs(angle - target) < 0.01f; }

struct RotatedBox {
  SInt32 minX, maxX, minY, maxY;
};

// The bounding box of a rectangle's corners (x right, y up) rotated.
RotatedBox RotateCorners(double x0, double y0, double x1, double y1, double c, double s) {
  // The box starts inside out, so the first corner sets all four sides.
  RotatedBox box{32767, -32768, 32767, -32768};
  const double xs[2] = {x0, x1}, ys[2] = {y0, y1};
  for (double x : xs) {
    for (double y : ys) {
      // Counter-clockwise with y up: at 90 degrees (1, 0) goes to (0, 1). Each corner is rounded
      // before it is compared, so the sides are whole pixels.
      const SInt32 rx = RoundAway(x * c - y * s), ry = RoundAway(x * s + y * c);
      box.minX = std::min(box.minX, rx);
      box.maxX = std::max(box.maxX, rx);
      box.minY = std::min(box.minY, ry);
      box.maxY = std::max(box.maxY, ry);
    }
  }
  return box;
}

UInt32 PixelAt(const void* base, SInt32 rowBytes, SInt32 column, SInt32 row) {
  UInt32 v;
  // The offset is worked out in 64 bits, so a large row times rowBytes cannot overflow. Nothing
  // checks the column or row; callers must keep them inside the buffer.
  std::memcpy(&v, static_cast<const UInt8*>(base) + SInt64(row) * rowBytes + SInt64(column) * 4, 4);
  return v;
}

void SetPixelAt(void* base, SInt32 rowBytes, SInt32 column, SInt32 row, UInt32 v) {
  std::memcpy(static_cast<UInt8*>(base) + SInt64(row) * rowBytes + SInt64(column) * 4, &v, 4);
}

// Works in three steps: place the rotated rectangle, size the new buffer, then fill it by asking
// for each output pixel which source pixel belongs there. Going backwards from the output leaves
// no holes. The four out values are stored before the checks that can answer null, so they are set
// even then.
Ptr RotatePixels(float angle, const void* source, SInt32 sourceRowBytes, SInt32 left, SInt32 top,
                 SInt32 width, SInt32 height, SInt32* outLeft, SInt32* outTop, SInt32* outWidth,
                 SInt32* outHeight, SInt16 depth, SInt16 alignment, UInt32 fillPixel) {
  while (angle > 360) angle -= 360;
  // Brings -270 to 90, so that it meets the exact-angle tests below.
  if (angle < 0) angle += 360;
  const double radians = angle * M_PI / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const bool exact90 = Near(angle, 90), exact180 = Near(angle, 180), exact270 = Near(angle, 270);

  // Rows count downwards but the rotation has y up, hence the negated top here and the negated
  // maxY after it. For left 0, top -9, width 40, height 12 at 90 degrees, x runs from -9 to 3 and
  // y from 0 to 40, which gives outLeft -9 and outTop -40: the text climbs from the pen.
  const RotatedBox placed =
      RotateCorners(left, -top, SInt64(left) + width, -(SInt64(top) + height), c, s);
  *outLeft = placed.minX;
  *outTop = -placed.maxY;

  SInt32 columns, rows;
  if (exact90 || exact270) {
    columns = height;
    rows = width;
  } else if (exact180) {
    columns = width;
    rows = height;
  } else {
    // The corners are taken about the centre, with halves that add up to the full size even when
    // it is odd: width 5 spans -3 to 2. A 20 x 20 source at 45 degrees reaches 14 each way and
    // gives 28 x 28.
    const RotatedBox centred =
        RotateCorners(-(width - width / 2), -(height - height / 2), width / 2, height / 2, c, s);
    columns = centred.maxX - centred.minX;
    rows = centred.maxY - centred.minY;
  }
  *outWidth = columns;
  *outHeight = rows;
  if (depth != 32 || width <= 0 || height <= 0 || columns <= 0 || rows <= 0) return nullptr;
  const SInt32 rowBytes = GetRowBytes(columns, 32, alignment, 0);
  if (rowBytes <= 0) return nullptr;
  // Cleared, so the padding after the last column of each row is zero.
  Ptr out = NewPtrClear(SInt64(rows) * rowBytes);
  if (!out) return nullptr;

  if (exact90 || exact180 || exact270) {
    for (SInt32 row = 0; row < rows; ++row) {
      for (SInt32 col = 0; col < columns; ++col) {
        SInt32 sc, sr;
        if (exact90) {
          // A quarter turn counter-clockwise: the output's top row is the source's rightmost
          // column, read downwards.
          sc = width - 1 - row;
          sr = col;
        } else if (exact180) {
          sc = width - 1 - col;
          sr = height - 1 - row;
        } else {
          sc = row;
          sr = height - 1 - col;
        }
        SetPixelAt(out, rowBytes, col, row, PixelAt(source, sourceRowBytes, sc, sr));
      }
    }
    return out;
  }

  // Each output pixel's centre, measured from the box's centre (y down),
  // rotated back by the angle gives its source position, measured from the
  // source's centre.
  for (SInt32 row = 0; row < rows; ++row) {
    // Adding 0.5 measures from the pixel's centre: with 28 rows, row 0 lies at -13.5.
    const double oy = row + 0.5 - rows / 2.0;
    for (SInt32 col = 0; col < columns; ++col) {
      const double ox = col + 0.5 - columns / 2.0;
      // This is the inverse rotation, although it has the form of the forward one above, because y
      // points down here.
      const double sx = ox * c - oy * s, sy = ox * s + oy * c;
      // Back to an index from the source's corner. For 20 x 20 at 45 degrees, output (0, 0) gives
      // sy of about -19.1, so row -10: outside, and it gets the fill.
      const SInt32 sc = RoundAway(sx + width / 2.0 - 0.5);
      const SInt32 sr = RoundAway(sy + height / 2.0 - 0.5);
      const bool inside = sc >= 0 && sc < width && sr >= 0 && sr < height;
      SetPixelAt(out, rowBytes, col, row,
                 inside ? PixelAt(source, sourceRowBytes, sc, sr) : fillPixel);
    }
  }
  return out;
}

}  // namespace

Ptr RotateBits(float angle, const void* source, SInt32 sourceRowBytes, SInt32 left, SInt32 top,
               SInt32 width, SInt32 height, SInt32* outLeft, SInt32* outTop, SInt32* outWidth,
               SInt32* outHeight, SInt16 depth, SInt16 alignment, UInt8 fill) {
  // Repeats the byte in all four places of the pixel: 0x5A becomes 0x5A5A5A5A.
  const UInt32 fillPixel = UInt32(fill) * 0x01010101u;
  return RotatePixels(angle, source, sourceRowBytes, left, top, width, height, outLeft, outTop,
                      outWidth, outHeight, depth, alignment, fillPixel);
}

bool BeginRotatedText(VPainter* painter, const Rect& box, RotatedTextState* state) {
  if (painter->GetTextAngle() == 0) return false;
  painter->ApplyTextState(VPainter::kTextMetrics, 1.0);
  GWorldPtr& world = FrameworkOffscreenWorld();
  // The old world goes first, so pixels kept from an earlier BeginRotatedText are no longer valid
  // after this point.
  if (world) {
    DisposeGWorld(world);
    world = nullptr;
  }
  if (NewGWorld(&world, 32, &box, nullptr, nullptr, useTempMem) != noErr || !world) {
    world = nullptr;
    return false;
  }
  state->box = box;
  state->pixels = GetGWorldPixMap(world);
  // The pixels stay locked until EndRotatedText has rotated them, since both functions read them
  // through their base address.
  if (!LockPixels(state->pixels)) return false;
  GetGWorld(&state->savedPort, &state->savedDevice);
  SetGWorld(world, nullptr);
  TextFont(painter->GetFontNumber());
  TextSize(SInt16(std::trunc(painter->GetFontSize())));
  TextFace(painter->GetFontFace());
  RGBColor back, fore;
  PackedRGBToRGBColor(PackedRGB(UInt32(painter->GetBackColor())), &back);
  PackedRGBToRGBColor(PackedRGB(UInt32(painter->GetTextColor())), &fore);
  RGBBackColor(&back);
  RGBForeColor(&fore);
  EraseRect(&box);
  // Read after the erase and before any text, so it is the back colour exactly as the world stores
  // it.
  state->groundPixel = PixelAt(GetPixBaseAddr(state->pixels), GetPixRowBytes(state->pixels), 0, 0);
  return true;
}

void EndRotatedText(VPainter* painter, RotatedTextState* state, SInt32 x, SInt32 y) {
  if (painter->GetTextAngle() == 0 || !state->pixels) return;
  // Done before the rotation, so the caller has its port back even when no rotated buffer can be
  // made.
  SetGWorld(state->savedPort, state->savedDevice);
  const SInt32 width = state->box.right - state->box.left;
  const SInt32 height = state->box.bottom - state->box.top;
  SInt32 left, top, columns, rows;
  // The pen is the centre of rotation. The box's top lies the font's ascent above the base line,
  // hence a left of 0 and a top of minus the ascent.
  Ptr rotated = RotatePixels(painter->GetTextAngle(), GetPixBaseAddr(state->pixels),
                             GetPixRowBytes(state->pixels), 0, -painter->GetFontAscent(), width,
                             height, &left, &top, &columns, &rows, 32, 16, state->groundPixel);
  UnlockPixels(state->pixels);
  if (!rotated) return;
  // Must use the same depth and alignment as the rotation call, or the rows would be read at the
  // wrong stride.
  const SInt32 rowBytes = GetRowBytes(columns, 32, 16, 0);
  const BitMap* dest = GetPortBitMapForCopyBits(painter->GetCurrentPort());
  // The map keeps its row length in 16 bits together with flag bits, so a wider buffer is not
  // drawn, just disposed of.
  if (rowBytes <= kMaxRowBytes && dest) {
    PixMap map{};
    map.baseAddr = rotated;
    map.rowBytes = SInt16(rowBytes | kPixMapRowBytesFlag);
    map.bounds = Rect{0, 0, SInt16(rows), SInt16(columns)};
    map.hRes = map.vRes = 0x00480000;
    map.pixelType = RGBDirect;
    map.pixelSize = 32;
    map.cmpCount = 3;
    map.cmpSize = 8;
    map.pmTable = (*state->pixels)->pmTable;
    Rect destRect = map.bounds;
    OffsetRect(&destRect, SInt16(std::clamp<SInt64>(SInt64(x) + left, -32768, 32767)),
               SInt16(std::clamp<SInt64>(SInt64(y) + top, -32768, 32767)));
    CGrafPtr saved;
    GDHandle savedDevice;
    GetGWorld(&saved, &savedDevice);
    // Transparent mode skips source pixels equal to the current port's back colour, so the
    // painter's port has to be current during the copy.
    SetGWorld(painter->GetCurrentPort(), nullptr);
    CopyBits(reinterpret_cast<const BitMap*>(&map), dest, &map.bounds, &destRect, transparent,
             nullptr);
    SetGWorld(saved, savedDevice);
  }
  DisposePtr(rotated);
}
