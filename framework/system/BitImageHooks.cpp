/*
 * Puts a bits procedure into the current port for a stretch of drawing and takes it out again. An
 * install call fills the caller's BitsHookSaver and the matching remove call reads it, so the
 * saver must live until then, and nested hooks must come out in reverse order. While a hook is in,
 * image drawing in that port reaches it through the port's procedure record, and both hooks finish
 * in StdBits. The shared records are filled on first use.
 */
#include "framework/system/BitImageHooks.h"

#include <algorithm>

#include "framework/system/ColorIconDrawing.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/PrintPortAccess.h"
#include "platform/Memory.h"
#include "platform/TransferModes.h"
#include "platform/draw/PixelOps.h"

namespace {

constexpr SInt16 kPixMapFlags = SInt16(0xC000);

// Made at the first installation, kept for the program's life.
struct HookRecords {
  bool recolorMade = false;
  bool transparentMade = false;
  CQDProcs recolor{};
  CQDProcs transparent{};
};
HookRecords gHookRecords;

// A port with its own record gets only its bits procedure exchanged, which keeps its other
// procedures. A port without one is given the whole shared record. The saver is reset first, so an
// early return leaves it marked as not installed.
void InstallBitsHook(BitsHookSaver* saver, CQDProcs* record, QDBitsProcPtr hook) {
  GrafPtr port = nullptr;
  GetPort(&port);
  *saver = BitsHookSaver{port, nullptr, false};
  if (!port || port == GetPrintingPort()) return;
  if (CQDProcs* own = GetPortGrafProcs(port)) {
    saver->previous = own->bitsProc;
    own->bitsProc = hook;
  } else {
    SetPortGrafProcs(port, record);
  }
  saver->installed = true;
}

// The port may have been disposed since the installation, so it is checked before it is touched. A
// null previous procedure means that the record itself was the hook's and has to go.
void RemoveBitsHook(const BitsHookSaver* saver) {
  if (!saver || !saver->installed || !IsValidPort(saver->port)) return;
  if (saver->previous) {
    if (CQDProcs* own = GetPortGrafProcs(saver->port)) own->bitsProc = saver->previous;
  } else {
    SetPortGrafProcs(saver->port, nullptr);
  }
}

// The byte a component of 16 bits keeps in a 32-bit pixel.
UInt32 HighByte(UInt16 component) { return component >> 8; }

void RecolorDirectPixels(const BitMap* srcBits, const Rect* srcRect) {
  platform::draw::PixelView view;
  if (!platform::draw::ViewOfBits(srcBits, &view)) return;
  const RGBColor face = InterfaceColors().face;
  const RGBColor shadow = InterfaceColors().shadow;
  const UInt32 faceRGB =
      (HighByte(face.red) << 16) | (HighByte(face.green) << 8) | HighByte(face.blue);
  // Dividing the sum by 512 halves it and keeps the high byte in one step: (0x8888 + 0xDDDD) / 512
  // is 0xB3.
  auto average = [](UInt16 a, UInt16 b) { return (UInt32(a) + UInt32(b)) / 512; };
  const UInt32 shade = (average(shadow.red, face.red) << 16) |
                       (average(shadow.green, face.green) << 8) | average(shadow.blue, face.blue);
  // Rows are counted from the top of the image, not of the source rectangle. With bounds.top 10
  // and a source bottom of 14, the first four rows are processed.
  const SInt32 rows = std::min<SInt32>(view.Height(), SInt32(srcRect->bottom) - view.bounds.top);
  for (SInt32 y = 0; y < rows; ++y) {
    for (SInt32 x = 0; x < view.Width(); ++x) {
      const UInt32 pixel = platform::draw::ReadPixel(view, x, y);
      // The mask compares the high four bits of each component and ignores the top byte. A face
      // component of 0xDD thus matches 0xD0 to 0xDF.
      if (((pixel ^ faceRGB) & 0x00F0F0F0u) == 0) platform::draw::WritePixel(view, x, y, shade);
    }
  }
}

void RecolorFaceEntry(RGBColor* c) {
  const RGBColor face = InterfaceColors().face;
  const RGBColor shadow = InterfaceColors().shadow;
  // Table entries must match the face colour in all 16 bits of each component, unlike the looser
  // test for direct pixels.
  if (c->red != face.red || c->green != face.green || c->blue != face.blue) return;
  c->red = UInt16((UInt32(shadow.red) + face.red) / 2);
  c->green = UInt16((UInt32(shadow.green) + face.green) / 2);
  c->blue = UInt16((UInt32(shadow.blue) + face.blue) / 2);
}

}  // namespace

void InstallFaceRecolorBits(BitsHookSaver* saver) {
  if (!gHookRecords.recolorMade) {
    SetStdCProcs(&gHookRecords.recolor);
    gHookRecords.recolor.bitsProc = FaceRecolorBits;
    gHookRecords.recolorMade = true;
  }
  InstallBitsHook(saver, &gHookRecords.recolor, FaceRecolorBits);
}

void RemoveFaceRecolorBits(const BitsHookSaver* saver) { RemoveBitsHook(saver); }

void InstallTransparentBits(BitsHookSaver* saver) {
  if (!gHookRecords.transparentMade) {
    SetStdCProcs(&gHookRecords.transparent);
    gHookRecords.transparent.bitsProc = TransparentBits;
    gHookRecords.transparentMade = true;
  }
  InstallBitsHook(saver, &gHookRecords.transparent, TransparentBits);
}

void RemoveTransparentBits(const BitsHookSaver* saver) { RemoveBitsHook(saver); }

void FaceRecolorBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
                     RgnHandle maskRgn) {
  if (!srcBits || (srcBits->rowBytes & kPixMapFlags) != kPixMapFlags) {
    StdBits(srcBits, srcRect, dstRect, mode, maskRgn);
    return;
  }
  // The map is the caller's, passed as const only by the bottleneck's shape.
  auto* map = reinterpret_cast<PixMap*>(const_cast<BitMap*>(srcBits));
  if (map->pixelSize == 32) {
    RecolorDirectPixels(srcBits, srcRect);
  } else if (map->pixelSize != 16 && map->pmTable) {
    CTabHandle own = map->pmTable;
    Handle copy = reinterpret_cast<Handle>(own);
    // HandToHand replaces the handle with one to a duplicate. If that fails, the image is drawn
    // below with its own table, not recoloured.
    if (HandToHand(&copy) == noErr) {
      auto table = reinterpret_cast<CTabHandle>(copy);
      // The seed identifies a table's contents, so the changed copy needs a different one from the
      // original.
      ++(**table).ctSeed;
      const SInt32 room = SInt32((GetHandleSize(copy) - Size(offsetof(ColorTable, ctTable))) /
                                 Size(sizeof(ColorSpec)));
      // ctSize is the number of entries minus one, hence the <=. The room computed from the
      // handle's size keeps a larger ctSize from running past the block.
      for (SInt32 i = 0; i <= (**table).ctSize && i < room; ++i)
        RecolorFaceEntry(&(**table).ctTable[i].rgb);
      map->pmTable = table;
      StdBits(srcBits, srcRect, dstRect, mode, maskRgn);
      // The caller's table goes back before the copy is disposed, so the map never points to a
      // freed handle.
      map->pmTable = own;
      DisposeHandle(copy);
      return;
    }
  }
  StdBits(srcBits, srcRect, dstRect, mode, maskRgn);
}

void TransparentBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, SInt16,
                     RgnHandle maskRgn) {
  StdBits(srcBits, srcRect, dstRect, transparent, maskRgn);
}
