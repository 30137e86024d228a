#include "platform/draw/ColorIcons.h"

#include <cstddef>
#include <cstring>

#include "platform/ColorIconResource.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace platform::draw {

namespace {

Size ColorTableBytes(SInt32 entries) {
  const Size bytes = Size(offsetof(ColorTable, ctTable) + sizeof(ColorSpec) * size_t(entries));
  return bytes < Size(sizeof(ColorTable)) ? Size(sizeof(ColorTable)) : bytes;
}

void FillBitMapPart(Handle part, SInt32 rowBytes, const Rect& bounds, const UInt8* bits,
                    SInt64 length) {
  BitMap* map = ColorIconBitMap(part);
  std::memset(map, 0, sizeof(BitMap));
  map->rowBytes = SInt16(rowBytes);
  map->bounds = bounds;
  if (length > 0) std::memcpy(ColorIconBits(part), bits, size_t(length));
}

}  // namespace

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
  map->cmpSize = l.pixelSize == 1 ? l.loadedPixelSize : SInt16(ReadBE16(data + 36));
  map->pmTable = made.table;
  LoadColorIconPixels(data, l, ColorIconPixelBits(made.pixels));
  *parts = made;
  return noErr;
}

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
  HLock(resource);
  ColorIconParts parts;
  const OSErr err = platform::draw::LoadColorIconParts(reinterpret_cast<const UInt8*>(*resource),
                                                       GetHandleSize(resource), &parts);
  HSetState(resource, state);
  if (err != noErr) {
    platform::SetMemError(err);
    return nullptr;
  }
  const Size maskBytes = GetHandleSize(parts.mask) - platform::draw::kColorIconBitMapPart;
  const Size imageBytes = GetHandleSize(parts.image) - platform::draw::kColorIconBitMapPart;
  const Size pixelBytes = GetHandleSize(parts.pixels) - platform::draw::kColorIconPixMapPart;
  Handle icon = NewHandle(Size(offsetof(CIcon, iconMaskData)) + maskBytes + imageBytes);
  Handle pixels = icon ? NewHandle(pixelBytes) : nullptr;
  if (pixels == nullptr) {
    if (icon) DisposeHandle(icon);
    platform::draw::DisposeColorIconParts(&parts);
    platform::SetMemError(memFullErr);
    return nullptr;
  }
  CIcon* c = reinterpret_cast<CIcon*>(*icon);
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
  PixMap source = (**icon).iconPMap;
  source.baseAddr = *data;
  BitMap mask = (**icon).iconMask;
  mask.baseAddr = reinterpret_cast<Ptr>((**icon).iconMaskData);
  const BitMap* destination = GetPortBitMapForCopyBits(port);
  if (mask.rowBytes == 0 || EmptyRect(&mask.bounds)) {
    CopyBits(reinterpret_cast<const BitMap*>(&source), destination, &source.bounds, r, srcCopy,
             nullptr);
  } else {
    CopyMask(reinterpret_cast<const BitMap*>(&source), &mask, destination, &source.bounds,
             &mask.bounds, r);
  }
  HSetState(data, dataState);
  HSetState(reinterpret_cast<Handle>(icon), iconState);
}

void DisposeCIcon(CIconHandle icon) {
  if (icon == nullptr) return;
  if (*icon) {
    if ((**icon).iconData) DisposeHandle((**icon).iconData);
    if ((**icon).iconPMap.pmTable)
      DisposeHandle(reinterpret_cast<Handle>((**icon).iconPMap.pmTable));
  }
  DisposeHandle(reinterpret_cast<Handle>(icon));
}
