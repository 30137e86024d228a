/*
 * Turns 'cicn' data into memory blocks, packs them into one toolbox icon, draws that icon, and
 * builds such data from an image. Loading runs in two stages: LoadColorIconParts checks the data
 * and fills four separate handles, then NewCIconFromData copies three of them into a CIcon block
 * and a pixel handle and hands the colour table over as it is. Base addresses stay null in the
 * stored records and are set only on local copies while drawing. Errors reach toolbox callers
 * through MemError, so its value is set after the clean-up calls.
 */
#include "platform/draw/ColorIcons.h"

#include <cstddef>
#include <cstring>

#include "platform/ColorIconResource.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace platform::draw {

namespace {

// Never smaller than the declared record, so the handle can be viewed as a whole ColorTable
// whatever the count.
Size ColorTableBytes(SInt32 entries) {
  const Size bytes = Size(offsetof(ColorTable, ctTable) + sizeof(ColorSpec) * size_t(entries));
  return bytes < Size(sizeof(ColorTable)) ? Size(sizeof(ColorTable)) : bytes;
}

// The part must already be sized for the record plus length bytes. Clearing the record leaves its
// base address null.
void FillBitMapPart(Handle part, SInt32 rowBytes, const Rect& bounds, const UInt8* bits,
                    SInt64 length) {
  BitMap* map = ColorIconBitMap(part);
  std::memset(map, 0, sizeof(BitMap));
  map->rowBytes = SInt16(rowBytes);
  map->bounds = bounds;
  if (length > 0) std::memcpy(ColorIconBits(part), bits, size_t(length));
}

}  // namespace

// These pointers lead into the handle's block, so take them again after anything that may move or
// resize it.
BitMap* ColorIconBitMap(Handle part) { return reinterpret_cast<BitMap*>(*part); }
PixMap* ColorIconPixMap(Handle part) { return reinterpret_cast<PixMap*>(*part); }
UInt8* ColorIconBits(Handle maskOrImage) {
  return reinterpret_cast<UInt8*>(*maskOrImage) + kColorIconBitMapPart;
}
UInt8* ColorIconPixelBits(Handle pixels) {
  return reinterpret_cast<UInt8*>(*pixels) + kColorIconPixMapPart;
}

OSErr LoadColorIconParts(const UInt8* data, SInt64 size, ColorIconParts* parts) {
  if (parts == nullptr) return paramErr;
  *parts = ColorIconParts{};
  ColorIconLayout l;
  if (const OSErr err = ReadColorIconLayout(data, size, &l); err != noErr) return err;
  // Every length was checked against the data, so each fits a handle's size.
  ColorIconParts made;
  // Each allocation is tried only if the one before succeeded, so a null pixels handle alone
  // reveals a failure at any of the four steps.
  made.mask = NewHandle(Size(kColorIconBitMapPart + l.maskLength));
  if (made.mask) made.image = NewHandle(Size(kColorIconBitMapPart + l.imageLength));
  if (made.image)
    made.table = reinterpret_cast<CTabHandle>(NewHandle(ColorTableBytes(l.tableEntries)));
  if (made.table) made.pixels = NewHandle(Size(kColorIconPixMapPart + l.loadedPixelLength));
  if (made.pixels == nullptr) {
    // Nothing half-built is left: what was made goes back.
    DisposeColorIconParts(&made);
    return memFullErr;
  }

  FillBitMapPart(made.mask, l.maskRowBytes, l.maskBounds, data + l.maskOffset, l.maskLength);
  FillBitMapPart(made.image, l.imageRowBytes, l.imageBounds, data + l.imageOffset, l.imageLength);

  ColorTable& table = **made.table;
  table.ctSeed = SInt32(ReadBE32(data + l.tableOffset));
  table.ctFlags = SInt16(ReadBE16(data + l.tableOffset + 4));
  // ctSize holds the last index, not the count: two entries give 1.
  table.ctSize = SInt16(l.tableEntries - 1);
  const std::vector<ColorIconEntry> entries = ColorIconTableEntries(data, l);
  for (size_t i = 0; i < entries.size(); ++i) {
    table.ctTable[i].value = entries[i].value;
    table.ctTable[i].rgb = entries[i].rgb;
  }

  // The PixMap record from the resource's, the handle fields its own: the
  // pixels' place is set when they are drawn, the table is the copy above.
  PixMap* map = ColorIconPixMap(made.pixels);
  std::memset(map, 0, sizeof(PixMap));
  // The high bit marks the record as a PixMap where a BitMap pointer is expected, as in the
  // CopyBits call of PlotCIcon. A row of 32 bytes is stored as 0x8020.
  map->rowBytes = SInt16(0x8000 | l.loadedRowBytes);
  map->bounds = l.bounds;
  map->pmVersion = SInt16(ReadBE16(data + 14));
  map->packType = SInt16(ReadBE16(data + 16));
  map->packSize = SInt32(ReadBE32(data + 18));
  map->hRes = Fixed(ReadBE32(data + 22));
  map->vRes = Fixed(ReadBE32(data + 26));
  map->pixelType = SInt16(ReadBE16(data + 30));
  map->pixelSize = l.loadedPixelSize;
  map->cmpCount = SInt16(ReadBE16(data + 34));
  // A one-bit image is widened on loading, so its component size follows the loaded depth; other
  // depths keep the stored value.
  map->cmpSize = l.pixelSize == 1 ? l.loadedPixelSize : SInt16(ReadBE16(data + 36));
  // The record and made.table now name the same handle, which must be disposed of through only one
  // of them.
  map->pmTable = made.table;
  LoadColorIconPixels(data, l, ColorIconPixelBits(made.pixels));
  *parts = made;
  return noErr;
}

// Collects the palette and the three pixel planes in one pass, then writes header, mask, one-bit
// image, colour table and pixels in that order. *out is first touched after the last check, so
// paramErr leaves it as it was.
OSErr EncodeColorIcon(const RGBImage& image, const std::vector<UInt8>& alpha,
                      std::vector<UInt8>* out) {
  const SInt32 w = image.width, h = image.height;
  if (w <= 0 || h <= 0 || w > kLargestColorIcon || h > kLargestColorIcon ||
      SInt64(image.rgb.size()) != SInt64(w) * h * 3 || SInt64(alpha.size()) != SInt64(w) * h)
    return paramErr;
  // Rows are padded to an even number of bytes: 5 pixels take 6 bytes here, and 17 pixels take 4
  // bytes in the one-bit planes.
  const SInt32 rowBytes = (w + 1) & ~1;
  const SInt32 bitsRowBytes = ((w + 15) / 16) * 2;
  std::vector<UInt32> colors;
  std::vector<UInt8> pixels(size_t(rowBytes) * h, 0), mask(size_t(bitsRowBytes) * h, 0);
  std::vector<UInt8> bits(mask.size(), 0);
  for (SInt32 y = 0; y < h; ++y) {
    for (SInt32 x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      const UInt8* px = &image.rgb[i * 3];
      const UInt32 rgb = (UInt32(px[0]) << 16) | (UInt32(px[1]) << 8) | px[2];
      size_t index = 0;
      while (index < colors.size() && colors[index] != rgb) ++index;
      if (index == colors.size()) {
        // An index is one byte, so a 257th colour cannot be stored. Colours are numbered as they
        // first appear, and those of transparent pixels count too, since opacity is tested later.
        if (colors.size() == 256) return paramErr;
        colors.push_back(rgb);
      }
      pixels[size_t(y) * rowBytes + x] = UInt8(index);
      if (alpha[i] < 128) continue;
      const size_t bit = size_t(y) * bitsRowBytes + size_t(x / 8);
      mask[bit] |= UInt8(0x80 >> (x % 8));
      // The weights add up to 100, hence the scaled limit. Pure red gives 7650, below 12800, and
      // sets the bit; pure green gives 15045 and leaves it clear.
      if (30 * px[0] + 59 * px[1] + 11 * px[2] < 128 * 100) bits[bit] |= UInt8(0x80 >> (x % 8));
    }
  }
  std::vector<UInt8>& o = *out;
  o.assign(kColorIconHeaderSize, 0);
  // Writes only bottom and right; top and left stay zero from the assign.
  auto bounds = [&](size_t at) {
    WriteBE16(&o[at + 4], UInt16(h));
    WriteBE16(&o[at + 6], UInt16(w));
  };
  WriteBE16(&o[4], UInt16(0x8000 | rowBytes));
  bounds(6);
  WriteBE32(&o[22], 0x00480000);  // 72 dpi
  WriteBE32(&o[26], 0x00480000);
  WriteBE16(&o[32], 8);  // pixel size
  WriteBE16(&o[34], 1);  // one component
  WriteBE16(&o[36], 8);
  // The mask's BitMap record starts at byte 50 and the image's at 64, each with its row bytes 4 in
  // and its bounds 6 in.
  WriteBE16(&o[54], UInt16(bitsRowBytes));
  bounds(56);
  WriteBE16(&o[68], UInt16(bitsRowBytes));
  bounds(70);
  o.insert(o.end(), mask.begin(), mask.end());
  o.insert(o.end(), bits.begin(), bits.end());
  UInt8 header[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  // A non-empty image has at least one colour, so the subtraction cannot wrap.
  WriteBE16(header + 6, UInt16(colors.size() - 1));
  o.insert(o.end(), header, header + 8);
  for (size_t i = 0; i < colors.size(); ++i) {
    UInt8 e[8];
    WriteBE16(e, UInt16(i));
    // Multiplying by 0x101 spreads 8 bits over 16: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
    WriteBE16(e + 2, UInt16(((colors[i] >> 16) & 0xFF) * 0x101));
    WriteBE16(e + 4, UInt16(((colors[i] >> 8) & 0xFF) * 0x101));
    WriteBE16(e + 6, UInt16((colors[i] & 0xFF) * 0x101));
    o.insert(o.end(), e, e + 8);
  }
  o.insert(o.end(), pixels.begin(), pixels.end());
  return noErr;
}

// Accepts a partly filled set. The table is reached only through its own field, never through the
// PixMap, so it is disposed of once.
void DisposeColorIconParts(ColorIconParts* parts) {
  if (parts == nullptr) return;
  if (parts->mask) DisposeHandle(parts->mask);
  if (parts->image) DisposeHandle(parts->image);
  if (parts->pixels) DisposeHandle(parts->pixels);
  if (parts->table) DisposeHandle(reinterpret_cast<Handle>(parts->table));
  *parts = ColorIconParts{};
}

}  // namespace platform::draw

using platform::draw::ColorIconParts;

CIconHandle GetCIcon(SInt16 iconID) {
  Handle resource = GetResource('cicn', iconID);
  if (resource == nullptr) return nullptr;
  const SInt8 state = HGetState(resource);
  // The loader allocates while it reads through the raw pointer, so the resource must not move
  // meanwhile.
  HLock(resource);
  CIconHandle icon =
      NewCIconFromData(reinterpret_cast<const UInt8*>(*resource), GetHandleSize(resource));
  // Putting the resource's state back must not hide why the load failed.
  const OSErr err = MemError();
  HSetState(resource, state);
  platform::SetMemError(err);
  return icon;
}

CIconHandle NewCIconFromData(const UInt8* data, SInt64 size) {
  ColorIconParts parts;
  const OSErr err = platform::draw::LoadColorIconParts(data, size, &parts);
  if (err != noErr) {
    platform::SetMemError(err);
    return nullptr;
  }
  const Size maskBytes = GetHandleSize(parts.mask) - platform::draw::kColorIconBitMapPart;
  const Size imageBytes = GetHandleSize(parts.image) - platform::draw::kColorIconBitMapPart;
  const Size pixelBytes = GetHandleSize(parts.pixels) - platform::draw::kColorIconPixMapPart;
  // Measured from the start of iconMaskData, so the array's one declared element is not counted on
  // top of the bits.
  Handle icon = NewHandle(Size(offsetof(CIcon, iconMaskData)) + maskBytes + imageBytes);
  Handle pixels = icon ? NewHandle(pixelBytes) : nullptr;
  if (pixels == nullptr) {
    if (icon) DisposeHandle(icon);
    platform::draw::DisposeColorIconParts(&parts);
    platform::SetMemError(memFullErr);
    return nullptr;
  }
  // Taken after both allocations, so neither can move the block under this pointer.
  CIcon* c = reinterpret_cast<CIcon*>(*icon);
  // The record copy carries pmTable along, which is how the icon comes to hold the table.
  c->iconPMap = *platform::draw::ColorIconPixMap(parts.pixels);
  c->iconMask = *platform::draw::ColorIconBitMap(parts.mask);
  c->iconBMap = *platform::draw::ColorIconBitMap(parts.image);
  c->iconData = pixels;
  UInt8* bits = reinterpret_cast<UInt8*>(c->iconMaskData);
  std::memcpy(bits, platform::draw::ColorIconBits(parts.mask), size_t(maskBytes));
  std::memcpy(bits + maskBytes, platform::draw::ColorIconBits(parts.image), size_t(imageBytes));
  std::memcpy(*pixels, platform::draw::ColorIconPixelBits(parts.pixels), size_t(pixelBytes));
  // The table now belongs to the icon's PixMap; the other parts go.
  parts.table = nullptr;
  platform::draw::DisposeColorIconParts(&parts);
  platform::SetMemError(noErr);
  return reinterpret_cast<CIconHandle>(icon);
}

void PlotCIcon(const Rect* r, CIconHandle icon) {
  if (r == nullptr || icon == nullptr || *icon == nullptr) return;
  Handle data = (**icon).iconData;
  if (data == nullptr) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  if (port == nullptr) return;
  const SInt8 iconState = HGetState(reinterpret_cast<Handle>(icon));
  const SInt8 dataState = HGetState(data);
  HLock(reinterpret_cast<Handle>(icon));
  HLock(data);
  // Working on copies lets the base addresses be filled in without storing them in the icon; they
  // hold only while both handles are locked.
  PixMap source = (**icon).iconPMap;
  source.baseAddr = *data;
  BitMap mask = (**icon).iconMask;
  mask.baseAddr = reinterpret_cast<Ptr>((**icon).iconMaskData);
  const BitMap* destination = GetPortBitMapForCopyBits(port);
  // An icon without a usable mask is drawn as a full opaque rectangle.
  if (mask.rowBytes == 0 || EmptyRect(&mask.bounds)) {
    CopyBits(reinterpret_cast<const BitMap*>(&source), destination, &source.bounds, r, srcCopy,
             nullptr);
  } else {
    CopyMask(reinterpret_cast<const BitMap*>(&source), &mask, destination, &source.bounds,
             &mask.bounds, r);
  }
  // The earlier states are put back rather than simply unlocked, so a caller's own lock survives.
  HSetState(data, dataState);
  HSetState(reinterpret_cast<Handle>(icon), iconState);
}

void DisposeCIcon(CIconHandle icon) {
  if (icon == nullptr) return;
  if (*icon) {
    // The pixels and table are known only through the icon's fields, so the icon's block goes
    // last.
    if ((**icon).iconData) DisposeHandle((**icon).iconData);
    if ((**icon).iconPMap.pmTable)
      DisposeHandle(reinterpret_cast<Handle>((**icon).iconPMap.pmTable));
  }
  DisposeHandle(reinterpret_cast<Handle>(icon));
}
