// The painter's icons and pictures.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/system/PictComponentSizes.h"
#include "framework/system/SystemColors.h"
#include "framework/system/VIcon.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Memory.h"
#include "platform/TransferModes.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Regions.h"

namespace {

constexpr SInt32 kPictKind = 1;

// Rect edges are 16 bits wide, so a coordinate outside that range stops at the limit instead of
// wrapping: 40000 becomes 32767, not -25536.
SInt16 PinImageCoord(SInt64 value) { return SInt16(std::clamp<SInt64>(value, -32768, 32767)); }

// Each edge is pinned on its own. Rect lists its fields as top, left, bottom, right, so the
// initialiser keeps that order.
Rect PortRectOf(const VPainter::LongRect& r) {
  return Rect{PinImageCoord(r.top), PinImageCoord(r.left), PinImageCoord(r.bottom),
              PinImageCoord(r.right)};
}

RGBColor RGBOfLookColor(PainterColor color) {
  RGBColor rgb{};
  PackedRGBToRGBColor(PackedRGB(UInt32(color)), &rgb);
  return rgb;
}

// Sets the port's fore and back colours for a copy and puts the old ones
// back at the end of the scope.
class CopyColors {
 public:
  // Works on whichever port is current, so the same port must be current again when the scope
  // ends, or the old colours land in another one.
  CopyColors(const RGBColor& fore, const RGBColor& back) {
    GetForeColor(&fore_);
    GetBackColor(&back_);
    RGBForeColor(&fore);
    RGBBackColor(&back);
  }
  ~CopyColors() {
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }
  CopyColors(const CopyColors&) = delete;
  CopyColors& operator=(const CopyColors&) = delete;

 private:
  RGBColor fore_{}, back_{};
};

// Every entry halfway to white: a dimmed icon.
void DimTable(CTabHandle table) {
  ColorTable& t = **table;
  // ctSize holds the number of entries less one, hence the <=. The sum needs more than 16 bits:
  // 60000 gives (60000 + 65535) / 2 = 62767, and 0 gives 32767.
  for (SInt32 i = 0; i <= t.ctSize; ++i) {
    RGBColor& c = t.ctTable[i].rgb;
    c.red = UInt16((UInt32(c.red) + 65535) / 2);
    c.green = UInt16((UInt32(c.green) + 65535) / 2);
    c.blue = UInt16((UInt32(c.blue) + 65535) / 2);
  }
}

// Changes the entries in place, as DimTable does, so DrawColorIcon hands both of them a copy and
// not the icon's own table.
void DarkenTable(CTabHandle table) {
  ColorTable& t = **table;
  for (SInt32 i = 0; i <= t.ctSize; ++i) DarkenColor(t.ctTable[i].rgb);
}

// The picture's size and place within its shape by display mode, before
// the origin and the zoom's scaling of the size.
struct Placement {
  double width = 0, height = 0;
  double left = 0, top = 0;
};

// The offsets that centring adds are already multiplied by the zoom here, while width and height
// are not: GetPictureRects scales those. A 20 wide picture centred in a 40 wide shape at zoom 2
// moves right by 2 * 10.
Placement PlacePicture(SInt16 mode, SInt32 w, SInt32 h, const VShape& shape, double zoom) {
  const SInt32 W = shape.GetWidth(), H = shape.GetHeight();
  Placement p{double(w), double(h), double(shape.GetLeft()), double(shape.GetTop())};
  // The shift rounds towards minus infinity, so a picture larger than its shape starts before it:
  // (20 - 25) >> 1 is -3.
  auto centre = [&](double pw, double ph, bool across, bool down) {
    if (across) p.left += zoom * double((W - SInt32(pw)) >> 1);
    if (down) p.top += zoom * double((H - SInt32(ph)) >> 1);
  };
  switch (mode) {
    case 2: centre(w, h, true, true); break;
    case 4:
    case 6: {
      // A picture with no extent cannot be scaled: it keeps its size.
      if (w <= 0 || h <= 0) break;
      const float across = float(W) / float(w), down = float(H) / float(h);
      // The smaller ratio makes both sides fit and keeps the proportions: 100 x 50 in 50 x 50
      // gives min(0.5, 1), hence 50 x 25.
      const float r = std::min(across, down);
      p.width = std::trunc(double(w) * double(r));
      p.height = std::trunc(double(h) * double(r));
      if (mode == 6) {
        // The side with the larger ratio has room left, and only that one is centred. For 20 x 10
        // in 40 x 40 the ratios are 2 and 4, so the 40 x 20 result moves down by 10.
        const bool slackAcross = down <= across;
        centre(p.width, p.height, slackAcross, !slackAcross);
      }
      break;
    }
    case 5:
      p.width = W;
      p.height = H;
      break;
    default: break;
  }
  return p;
}

// Draws the picture into an offscreen of the rectangle's size once, then
// copies it to every destination: transparently when asked. False when the
// offscreen cannot be made (nothing drawn then).
bool CopyThroughOffscreen(VPainter* painter, PicHandle pict, const Rect& pictRect,
                          const std::vector<Rect>& destinations, bool transparentCopy) {
  const SInt16 width = SInt16(pictRect.right - pictRect.left);
  const SInt16 height = SInt16(pictRect.bottom - pictRect.top);
  // An empty rectangle counts as done, so the caller does not fall back to drawing directly.
  if (width <= 0 || height <= 0) return true;
  const Rect bounds{0, 0, height, width};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 0, &bounds, nullptr, nullptr, useTempMem) != noErr || !world) return false;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  // The caller must have made the painter's port current: it is the one put back after the
  // offscreen drawing, and the one CopyColors then acts on.
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  // The pixels of a new world are undefined. Erasing gives the parts the picture leaves unpainted
  // the background colour.
  EraseRect(&bounds);
  DrawPicture(pict, &bounds);
  SetGWorld(savedPort, savedDevice);
  PixMapHandle pixels = GetGWorldPixMap(world);
  // Pixel maps may move in memory unless locked, and CopyBits reads one and writes the other.
  LockPixels(pixels);
  LockPixels(GetPortPixMap(painter->GetCurrentPort()));
  {
    // CopyBits tints by the port's fore and back colours, and the transparent mode leaves out the
    // source pixels that equal the back colour. The inner scope puts the old colours back before
    // the world goes.
    const CopyColors colors(RGBOfLookColor(painter->GetLookColor(10)),
                            RGBOfLookColor(painter->GetLookColor(0)));
    const BitMap* from = GetPortBitMapForCopyBits(world);
    const BitMap* to = GetPortBitMapForCopyBits(painter->GetCurrentPort());
    for (const Rect& d : destinations)
      CopyBits(from, to, &bounds, &d, transparentCopy ? transparent : srcCopy, nullptr);
  }
  UnlockPixels(GetPortPixMap(painter->GetCurrentPort()));
  UnlockPixels(pixels);
  DisposeGWorld(world);
  return true;
}

}  // namespace

void VPainter::DrawColorIcon(VIcon* icon, SInt16 mode) {
  if (!icon || !fCurrentPort) return;
  Handle image = icon->GetBitmapImage(), mask = icon->GetMask(), pixels = icon->GetPixelImage();
  // An icon needs all three parts; with one missing nothing is drawn and the port is left
  // untouched.
  if (!image || !mask || !pixels) return;
  SetCurrentPort();
  const Rect dest = PortRect(icon->GetLeft(), icon->GetTop(), icon->GetWidth(), icon->GetHeight());
  const CopyColors colors(RGBOfLookColor(GetLookColor(10)), RGBOfLookColor(GetLookColor(0)));
  const BitMap* port = GetPortBitMapForCopyBits(fCurrentPort);
  // The records' base addresses are set to the bits behind them for the
  // copy: handles may have moved since the icon was loaded.
  BitMap* imageMap = platform::draw::ColorIconBitMap(image);
  BitMap* maskMap = platform::draw::ColorIconBitMap(mask);
  PixMap* pixMap = platform::draw::ColorIconPixMap(pixels);
  // The three map pointers point into these blocks, and copying the colour table below allocates
  // memory, which could move them if they were not locked.
  HLock(image);
  HLock(mask);
  HLock(pixels);
  imageMap->baseAddr = reinterpret_cast<Ptr>(platform::draw::ColorIconBits(image));
  maskMap->baseAddr = reinterpret_cast<Ptr>(platform::draw::ColorIconBits(mask));
  pixMap->baseAddr = reinterpret_cast<Ptr>(platform::draw::ColorIconPixelBits(pixels));
  if (mode == kIconSilhouette) {
    // srcBic sets the port to the back colour wherever the one-bit image has a set bit and leaves
    // the other pixels alone.
    CopyBits(imageMap, port, &imageMap->bounds, &dest, srcBic, nullptr);
  } else {
    // With black on white, the OR blackens the masked area and the XOR turns it white. The
    // transparent copy below then skips the icon's white pixels, which still come out white
    // because of this ground.
    CopyBits(maskMap, port, &maskMap->bounds, &dest, srcOr, nullptr);
    CopyBits(maskMap, port, &maskMap->bounds, &dest, srcXor, nullptr);
    CTabHandle own = pixMap->pmTable;
    Handle temporary = nullptr;
    if ((mode == kIconSelected || mode == kIconDimmed) && own) {
      temporary = reinterpret_cast<Handle>(own);
      // HandToHand replaces the handle with one to a copy. If that fails, the icon is drawn in its
      // ordinary colours.
      if (HandToHand(&temporary) != noErr) temporary = nullptr;
    }
    if (temporary) {
      CTabHandle table = reinterpret_cast<CTabHandle>(temporary);
      if (mode == kIconDimmed)
        DimTable(table);
      else
        DarkenTable(table);
      pixMap->pmTable = table;
    }
    CopyBits(reinterpret_cast<const BitMap*>(pixMap), port, &pixMap->bounds, &dest, transparent,
             nullptr);
    if (temporary) {
      // The icon gets its own table back before the copy is disposed of, so it never refers to a
      // freed block and its colours stay as loaded.
      pixMap->pmTable = own;
      DisposeHandle(temporary);
    }
  }
  // The addresses hold only while the blocks are locked, so they are cleared before the unlocking.
  imageMap->baseAddr = maskMap->baseAddr = pixMap->baseAddr = nullptr;
  HUnlock(pixels);
  HUnlock(mask);
  HUnlock(image);
}

void VPainter::GetPictureRects(const VPicture* picture, double zoom, LongRect* pictureRect,
                               LongRect* shapeRect) const {
  // Without a picture or image data both results stay empty rectangles at the painter's origin.
  LongRect pict{fOriginY, fOriginX, fOriginY, fOriginX};
  LongRect shape = pict;
  const VImageData* data = picture ? picture->GetImageData() : nullptr;
  if (data) {
    SInt32 w = 0, h = 0;
    data->GetSize(&w, &h);
    const Placement p = PlacePicture(picture->GetDisplayMode(), w, h, *picture, zoom);
    pict.left = SInt32(fOriginX + p.left);
    pict.top = SInt32(fOriginY + p.top);
    // The far edges are measured from the near ones already truncated. At zoom 2, a width of 20
    // from left 125 ends at 165.
    pict.right = SInt32(std::trunc(p.width * zoom + pict.left));
    pict.bottom = SInt32(std::trunc(p.height * zoom + pict.top));
    // The zoom enlarges the shape's size but not its position.
    shape.left = fOriginX + picture->GetLeft();
    shape.top = fOriginY + picture->GetTop();
    shape.right = SInt32(std::trunc(zoom * picture->GetWidth() + shape.left));
    shape.bottom = SInt32(std::trunc(zoom * picture->GetHeight() + shape.top));
  }
  if (pictureRect) *pictureRect = pict;
  if (shapeRect) *shapeRect = shape;
}

void VPainter::DrawPicture(VPicture* picture, double zoom) {
  if (!picture || !picture->GetImageData() || !fCurrentPort) return;
  // Only a picture record can be played below, so other image data is converted first. The
  // converted data stays in the VPicture, and later draws skip this step.
  if (picture->GetImageData()->GetImageKind() != kPictKind)
    picture->ReplaceImageData(new VPictData(*picture->GetImageData()));
  LongRect pictLong, shapeLong;
  GetPictureRects(picture, zoom, &pictLong, &shapeLong);
  const Rect pictRect = PortRectOf(pictLong);
  const Rect shapeRect = PortRectOf(shapeLong);
  SetCurrentPort();
  Handle handle = picture->GetImageData()->GetHandle();
  if (!handle) return;
  ClampPictComponentSize(handle);
  PicHandle pict = reinterpret_cast<PicHandle>(handle);
  const SInt16 mode = picture->GetDisplayMode();
  // One side that is too long is enough to need clipping.
  const bool larger = pictRect.right - pictRect.left > shapeRect.right - shapeRect.left ||
                      pictRect.bottom - pictRect.top > shapeRect.bottom - shapeRect.top;
  RgnHandle savedClip = nullptr;
  // Tiles run past the shape by design, and modes 1 and 2 keep the picture's size. Modes 4 to 6
  // fit the shape and need no clip.
  if (mode == 3 || ((mode == 1 || mode == 2) && larger)) {
    savedClip = NewRgn();
    if (savedClip) {
      GetClip(savedClip);
      RgnHandle clip = NewRgn();
      if (clip) {
        RectRgn(clip, &shapeRect);
        // Intersecting with the present clip keeps the drawing inside whatever the caller had
        // already restricted it to.
        SectRgn(clip, savedClip, clip);
        SetClip(clip);
        DisposeRgn(clip);
      }
    }
  }
  const bool transparentCopy = picture->GetTransferMode() == kPictureTransferTransparent;
  const SInt32 pw = pictRect.right - pictRect.left, ph = pictRect.bottom - pictRect.top;
  if (mode == 3) {
    std::vector<Rect> tiles;
    // Also guards the divisions below against a zero width or height.
    if (pw > 0 && ph > 0) {
      // The extra column covers a remainder: 50 / 20 + 1 gives 3. When the width divides evenly,
      // the last column lies beyond the shape and the clip cuts it off.
      const SInt32 columns = (shapeRect.right - shapeRect.left) / pw + 1;
      const SInt32 rows = (shapeRect.bottom - shapeRect.top) / ph + 1;
      for (SInt32 c = 0; c < columns; ++c)
        for (SInt32 r = 0; r < rows; ++r) {
          Rect tile = pictRect;
          OffsetRect(&tile, SInt16(c * pw), SInt16(r * ph));
          tiles.push_back(tile);
        }
    }
    // The picture is played once and its pixels copied to each tile. Without the offscreen it is
    // played again for every tile, and transparency is lost.
    if (!CopyThroughOffscreen(this, pict, pictRect, tiles, transparentCopy))
      for (const Rect& tile : tiles) ::DrawPicture(pict, &tile);
  } else if (transparentCopy) {
    if (!CopyThroughOffscreen(this, pict, pictRect, {pictRect}, true))
      ::DrawPicture(pict, &pictRect);
  } else {
    ::DrawPicture(pict, &pictRect);
  }
  // Null when the clip was never changed, or when no region could be made to save it.
  if (savedClip) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
}
