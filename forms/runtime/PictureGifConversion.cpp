/*
 * Plays PICT data into an off-screen 8-bit world and encodes that world's indexes and colour table
 * as a GIF. Both handle versions end in the byte version, which checks the frame, draws, and
 * releases the world and the copy. Errors lose detail on the way out: the two-argument handle
 * version keeps only memFullErr apart, and the one-argument version answers null for every
 * failure.
 */
#include "forms/runtime/PictureGifConversion.h"

#include <cstring>

#include "framework/system/PictComponentSizes.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/QuickDraw.h"

namespace forms {

namespace {

// Writes the current world's pixels with its own colour table, taking
// transparency from `transparencyStart` on (kNoGifTransparency: none).
OSErr WriteGifImage(GWorldPtr world, SInt32 transparencyStart, std::vector<UInt8>* out) {
  PixMapHandle pixels = GetGWorldPixMap(world);
  if (pixels == nullptr || (**pixels).pmTable == nullptr || *(**pixels).pmTable == nullptr)
    return memFullErr;
  const ColorTable& table = **(**pixels).pmTable;
  RGBColor colours[256];
  // ctSize is the highest index, not the count: 255 means 256 entries.
  const SInt32 count = SInt32(table.ctSize) + 1;
  if (count < 1 || count > 256) return paramErr;
  for (SInt32 i = 0; i < count; ++i) colours[i] = table.ctTable[i].rgb;
  Rect bounds;
  GetPixBounds(pixels, &bounds);
  const platform::draw::IndexedGifPixels image{
      reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels)),
      GetPixRowBytes(pixels),
      SInt32(bounds.right) - bounds.left,
      SInt32(bounds.bottom) - bounds.top,
      colours,
      count};
  return platform::draw::EncodeIndexedGif(image, transparencyStart, out);
}

}  // namespace

OSErr ConvertPictureToGifBytes(const UInt8* pict, SInt64 size, std::vector<UInt8>* out) {
  out->clear();
  Rect frame;
  if (pict == nullptr || size <= 0 || size > SInt64(0x7FFFFFFF) ||
      platform::ReadPictFrame(pict, size, &frame) != noErr)
    return paramErr;
  // The sides are 64-bit so that their product below cannot overflow: 65535 by 65535 is
  // 4294836225, past 32 bits.
  const SInt64 width = SInt64(frame.right) - frame.left;
  const SInt64 height = SInt64(frame.bottom) - frame.top;
  // The drawing layer's limits, checked before the world is asked for.
  if (width <= 0 || height <= 0 || width * height > platform::draw::kLargestImagePixels ||
      platform::draw::WorldRowBytes(width, 8) < 0)
    return paramErr;
  Handle copy = nullptr;
  if (PtrToHand(pict, &copy, Size(size)) != noErr) return memFullErr;
  ClampPictComponentSize(copy);
  // The world has the frame's size but starts at 0, 0: a frame from left 20, top 10 to right 70,
  // bottom 40 is drawn unscaled into 50 by 30.
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0) != noErr) {
    DisposeHandle(copy);
    return memFullErr;
  }
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  // Drawing goes to the current port, so the caller's port and device are kept here and put back
  // once the image is written.
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  PixMapHandle pixels = GetGWorldPixMap(world);
  // The lock lasts until after the encoding, which reads the pixels through their base address.
  LockPixels(pixels);
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  RGBForeColor(&black);
  // EraseRect fills with the background colour, so white has to be set before it.
  RGBBackColor(&white);
  EraseRect(&bounds);
  ClipRect(&bounds);
  DrawPicture(reinterpret_cast<PicHandle>(copy), &bounds);
  // The error is held rather than returned at once, because the port, world and copy must be put
  // back or released either way.
  const OSErr err = WriteGifImage(world, 0, out);
  UnlockPixels(pixels);
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  DisposeHandle(copy);
  if (err != noErr) out->clear();
  return err;
}

OSErr ConvertPictureToGif(Handle picture, Handle* gif) {
  *gif = nullptr;
  if (picture == nullptr || *picture == nullptr) return noErr;
  std::vector<UInt8> bytes;
  const OSErr err = ConvertPictureToGifBytes(reinterpret_cast<const UInt8*>(*picture),
                                             GetHandleSize(picture), &bytes);
  // Every error but memFullErr counts as a picture that does not convert: noErr, with *gif still
  // null.
  if (err != noErr) return err == memFullErr ? err : OSErr(noErr);
  return PtrToHand(bytes.data(), gif, Size(bytes.size())) == noErr ? OSErr(noErr)
                                                                   : OSErr(memFullErr);
}

Handle ConvertPictureToGif(Handle picture) {
  Handle gif = nullptr;
  return ConvertPictureToGif(picture, &gif) == noErr ? gif : nullptr;
}

}  // namespace forms
