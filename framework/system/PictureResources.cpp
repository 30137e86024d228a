/*
 * Finds picture resources, reads the trailer stored after their data and draws them plainly,
 * transparently or through a mask. Lookups take the resource chain for negative ids and
 * gStructurePictures for the others, with the name as second choice in both. The mask drawing
 * builds two offscreen worlds and falls back on DrawPictureTransparent when either cannot be made.
 * DrawingStateSaver gives the caller's port, device and colours back on each way out.
 */
#include "framework/system/PictureResources.h"

#include <utility>

#include "framework/system/BitImageHooks.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/InterfaceColors.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr Size kTrailerSize = 6;
constexpr GWorldFlags kTemporaryMemory = 4;

StructurePictureAccess gStructurePictures;

// The port's colours and world, put back when it goes.
class DrawingStateSaver {
 public:
  DrawingStateSaver() {
    GetGWorld(&port_, &device_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
  }
  ~DrawingStateSaver() {
    SetGWorld(port_, device_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }
  DrawingStateSaver(const DrawingStateSaver&) = delete;
  DrawingStateSaver& operator=(const DrawingStateSaver&) = delete;
  CGrafPtr Port() const { return port_; }

 private:
  CGrafPtr port_ = nullptr;
  GDHandle device_ = nullptr;
  RGBColor fore_;
  RGBColor back_;
};

}  // namespace

StructurePictureAccess& CurrentStructurePictureAccess() { return gStructurePictures; }

Handle GetPictureResource(SInt16 id, ConstStr255Param name) {
  // An id of -5 asks for 'PICT' 5. An id of 0 counts as the structure's.
  if (id < 0) {
    if (Handle h = GetResource('PICT', SInt16(-id))) return h;
    return name ? GetNamedResource('PICT', name) : nullptr;
  }
  if (!gStructurePictures.structurePicture) return nullptr;
  if (Handle h = gStructurePictures.structurePicture(id)) return h;
  // Without a name or an installed library hook the search ends with the id.
  if (!name || !gStructurePictures.libraryPictureNumber) return nullptr;
  const SInt32 number = gStructurePictures.libraryPictureNumber(name);
  return number < 0 ? nullptr : gStructurePictures.structurePicture(SInt16(number));
}

void GetPictureTrailer(Handle picture, SInt16* word, Point* point) {
  // The outputs are zeroed first, so a null, empty or short handle needs no further work.
  if (word) *word = 0;
  if (point) *point = Point{0, 0};
  if (!picture || !*picture) return;
  const Size size = GetHandleSize(picture);
  if (size < kTrailerSize) return;
  auto* trailer = reinterpret_cast<UInt8*>(*picture) + size - kTrailerSize;
  // The test is on the word's first stored byte: 1 0 2 0 3 0 has 3 there, so the pairs swap to 0 1
  // 0 2 0 3, giving point (1, 2) and word 3. Words of 256 and above would be taken for swapped
  // ones.
  if (trailer[4] != 0) {
    for (int i = 0; i < 6; i += 2) std::swap(trailer[i], trailer[i + 1]);
  }
  if (point)
    *point = Point{SInt16(platform::ReadBE16(trailer)), SInt16(platform::ReadBE16(trailer + 2))};
  if (word) *word = SInt16(platform::ReadBE16(trailer + 4));
}

void DrawPictureTransparent(PicHandle picture, const Rect* r, bool transparent) {
  BitsHookSaver saver;
  if (transparent) {
    InstallTransparentBits(&saver);
    RGBBackColor(&InterfaceColors().white);
  }
  DrawPictureQuiet(picture, r);
  if (transparent) RemoveTransparentBits(&saver);
}

void DrawPictureWithMask(PicHandle picture, PicHandle mask, const Rect* r, bool transparent) {
  if (!r) return;
  // Made before the colours change, so the early return below restores them too.
  DrawingStateSaver saver;
  RGBForeColor(&InterfaceColors().foreground);
  RGBBackColor(&InterfaceColors().white);
  // The worlds' coordinates are the rectangle's, so one rectangle serves
  // all three maps.
  const Rect bounds = *r;
  GWorldPtr image = nullptr;
  GWorldPtr shape = nullptr;
  if (NewGWorld(&image, 32, &bounds, nullptr, nullptr, kTemporaryMemory) != noErr) image = nullptr;
  if (image && NewGWorld(&shape, 32, &bounds, nullptr, nullptr, kTemporaryMemory) != noErr)
    shape = nullptr;
  // The shape is tried only after the image succeeded, so the image alone may need disposing here.
  if (!image || !shape) {
    if (image) DisposeGWorld(image);
    SetGWorld(saver.Port(), nullptr);
    DrawPictureTransparent(picture, r, transparent);
    return;
  }
  SetGWorld(image, nullptr);
  DrawPictureQuiet(picture, &bounds);
  SetGWorld(shape, nullptr);
  DrawPictureQuiet(mask, &bounds);
  SetGWorld(saver.Port(), nullptr);
  // Set again because the current port has changed twice since, and CopyDeepMask works with the
  // current port's colours.
  RGBForeColor(&InterfaceColors().foreground);
  RGBBackColor(&InterfaceColors().white);
  CopyDeepMask(GetPortBitMapForCopyBits(image), GetPortBitMapForCopyBits(shape),
               GetPortBitMapForCopyBits(saver.Port()), &bounds, &bounds, r, srcCopy, nullptr);
  DisposeGWorld(shape);
  DisposeGWorld(image);
}
