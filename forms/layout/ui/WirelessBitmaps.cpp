// The picture is drawn into a 32-bit world on white and reduced to black
// and white by the drawing layer's ditherCopy into a one-bit map
// (platform/draw/OrderedDither.h: an ordered dither, so the same picture
// always gives the same bits); the map is copied back so that the world
// holds the dithered pixels the encoder reads. The world is never larger
// than the bitmap can show: a picture frame's size is held to 255 x 255
// before anything is allocated, and the picture is drawn at its own frame,
// so what lies beyond is clipped rather than scaled.
#include "forms/layout/ui/WirelessBitmaps.h"

#include <algorithm>
#include <cstring>

#include "framework/system/PictComponentSizes.h"
#include "platform/Memory.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace forms {

namespace {

// A multi-byte integer of the header: 7 bits a byte, most significant
// first, the high bit set on every byte but the last. At most two bytes for
// the sides the encoder writes.
size_t PutMultiByte(UInt8* out, UInt32 value) {
  if (value < 0x80) {
    out[0] = UInt8(value);
    return 1;
  }
  out[0] = UInt8(0x80 | (value >> 7));
  out[1] = UInt8(value & 0x7F);
  return 2;
}

// The 32-bit pixels of a locked world, counted from its top-left corner.
struct WorldPixels {
  const UInt8* base = nullptr;
  SInt32 rowBytes = 0;
};

bool WorldPixelIsWhite(SInt32 x, SInt32 y, const void* data) {
  const auto* pixels = static_cast<const WorldPixels*>(data);
  const UInt8* p = pixels->base + SInt64(y) * pixels->rowBytes + SInt64(x) * 4;
  // x, red, green, blue: any component lit is white.
  return (p[1] | p[2] | p[3]) != 0;
}

bool OnePixelIsWhite(SInt32, SInt32, const void*) { return true; }

// The world's pixels reduced to black and white through a one-bit map of
// the same rectangle (ditherCopy in, srcCopy back). memFullErr without the
// map's memory; the world is the current port.
OSErr DitherWorld(GWorldPtr world, const Rect& rect) {
  const SInt32 width = SInt32(rect.right) - rect.left;
  const SInt32 height = SInt32(rect.bottom) - rect.top;
  const SInt32 rowBytes = ((width + 31) / 32) * 4;
  Ptr bits = NewPtrClear(Size(SInt64(rowBytes) * height));
  if (bits == nullptr) return memFullErr;
  const BitMap map{bits, SInt16(rowBytes), rect};
  const BitMap* worldBits = GetPortBitMapForCopyBits(world);
  CopyBits(worldBits, &map, &rect, &rect, ditherCopy, nullptr);
  // The map's ones take the fore colour, its zeros the back colour.
  ForeColor(blackColor);
  BackColor(whiteColor);
  CopyBits(&map, worldBits, &rect, &rect, srcCopy, nullptr);
  DisposePtr(bits);
  return noErr;
}

}  // namespace

Handle EncodeWBMP(SInt32 height, SInt32 width, WBMPPixelTest test, const void* data) {
  if (height < 0 || width < 0 || test == nullptr) return nullptr;
  height = std::min(height, kLargestWBMPSide);
  width = std::min(width, kLargestWBMPSide);
  UInt8 header[6] = {0, 0};
  size_t headerSize = 2;
  headerSize += PutMultiByte(header + headerSize, UInt32(width));
  headerSize += PutMultiByte(header + headerSize, UInt32(height));
  const SInt32 rowBytes = (width + 7) / 8;
  Handle out = NewHandle(Size(headerSize + size_t(rowBytes) * size_t(height)));
  if (out == nullptr) return nullptr;
  UInt8* p = reinterpret_cast<UInt8*>(*out);
  std::memcpy(p, header, headerSize);
  p += headerSize;
  for (SInt32 y = 0; y < height; ++y) {
    for (SInt32 b = 0; b < rowBytes; ++b) {
      UInt8 byte = 0;
      for (SInt32 bit = 0; bit < 8; ++bit) {
        const SInt32 x = b * 8 + bit;
        if (x < width && test(x, y, data)) byte |= UInt8(0x80 >> bit);
      }
      *p++ = byte;
    }
  }
  return out;
}

OSErr PictureToWBMP(Handle picture, Handle* wbmp) {
  *wbmp = nullptr;
  if (picture == nullptr || *picture == nullptr || GetHandleSize(picture) == 0) {
    *wbmp = EncodeWBMP(1, 1, OnePixelIsWhite, nullptr);
    return *wbmp != nullptr ? OSErr(noErr) : OSErr(memFullErr);
  }
  ClampPictComponentSize(picture);
  Rect frame;
  if (platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*picture),
                              SInt64(GetHandleSize(picture)), &frame) != noErr)
    return noErr;
  // The world covers the frame's top-left 255 x 255 at the frame's own
  // coordinates, so drawing into the frame is one to one and clipped.
  const SInt32 width = std::min<SInt32>(SInt32(frame.right) - frame.left, kLargestWBMPSide);
  const SInt32 height = std::min<SInt32>(SInt32(frame.bottom) - frame.top, kLargestWBMPSide);
  const Rect rect{frame.top, frame.left, SInt16(frame.top + height), SInt16(frame.left + width)};
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &rect, nullptr, nullptr, 0) != noErr || world == nullptr)
    return memFullErr;
  SetGWorld(world, nullptr);
  PixMapHandle pixels = GetGWorldPixMap(world);
  (void)LockPixels(pixels);
  ForeColor(blackColor);
  BackColor(whiteColor);
  EraseRect(&rect);
  DrawPicture(reinterpret_cast<PicHandle>(picture), &frame);
  OSErr err = DitherWorld(world, rect);
  if (err == noErr) {
    const WorldPixels read{reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels)),
                           GetPixRowBytes(pixels)};
    *wbmp = EncodeWBMP(height, width, WorldPixelIsWhite, &read);
    if (*wbmp == nullptr) err = memFullErr;
  }
  UnlockPixels(pixels);
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  return err;
}

Handle PictureToWBMP(Handle picture) {
  Handle wbmp = nullptr;
  return PictureToWBMP(picture, &wbmp) == noErr ? wbmp : nullptr;
}

}  // namespace forms
