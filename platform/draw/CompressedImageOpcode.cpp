/*
 * Turns an image description and its data into a compressed image opcode, and reads such an opcode
 * back. Writing goes through a byte vector with the Put helpers: the opcode length is computed
 * first, so DescriptionSize and PutDescription must agree on the byte count. Reading walks the
 * same layout with a bounds-checked reader, passes over the matte and mask, and leaves the image
 * data where it lies. WriteCompressedImagePicture wraps one opcode in a complete picture and
 * copies the bytes into a new handle.
 */
#include "platform/draw/CompressedImageOpcode.h"

#include <algorithm>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/PictPixelOpcodes.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PictOpcodes.h"

namespace platform::draw {

namespace {

// Bytes before the matte in the opcode's data: version, matrix, matte size
// and rectangle, mode, source rectangle, accuracy, mask size.
constexpr SInt64 kFixedPartSize = 2 + 36 + 4 + 8 + 2 + 8 + 4 + 4;
// A colour table inside a description: seed, flags, size (count - 1), then
// value, red, green, blue words per entry.
constexpr SInt64 kColorTableHeader = 8;
constexpr SInt64 kColorEntrySize = 8;

// High byte first whatever the host's byte order: 0x1234 is appended as 0x12, 0x34.
void Put16(std::vector<UInt8>* out, UInt16 v) {
  out->push_back(UInt8(v >> 8));
  out->push_back(UInt8(v));
}
void Put32(std::vector<UInt8>* out, UInt32 v) {
  Put16(out, UInt16(v >> 16));
  Put16(out, UInt16(v));
}
void PutRect(std::vector<UInt8>* out, const Rect& r) {
  Put16(out, UInt16(r.top));
  Put16(out, UInt16(r.left));
  Put16(out, UInt16(r.bottom));
  Put16(out, UInt16(r.right));
}

// Only clutID 0 stores a table: two colours give 86 + 8 + 2 * 8 = 110 bytes, while any other
// clutID gives 86 even if colorTable is filled.
SInt64 DescriptionSize(const ImageDescription& d) {
  if (d.clutID != 0) return kImageDescriptionSize;
  return kImageDescriptionSize + kColorTableHeader + SInt64(d.colorTable.size()) * kColorEntrySize;
}

void PutDescription(const ImageDescription& d, std::vector<UInt8>* out) {
  Put32(out, UInt32(DescriptionSize(d)));
  Put32(out, d.codecType);
  Put32(out, 0);  // reserved
  Put16(out, 0);  // reserved
  Put16(out, 0);  // data reference index
  Put16(out, UInt16(d.version));
  Put16(out, UInt16(d.revisionLevel));
  Put32(out, d.vendor);
  Put32(out, d.temporalQuality);
  Put32(out, d.spatialQuality);
  Put16(out, UInt16(d.width));
  Put16(out, UInt16(d.height));
  Put32(out, UInt32(d.hRes));
  Put32(out, UInt32(d.vRes));
  Put32(out, d.dataSize);
  Put16(out, UInt16(d.frameCount));
  UInt8 name[32] = {};
  // A Pascal string in a fixed 32-byte field: the length byte, up to 31 characters, then zeros.
  // Longer names are cut, so the fields after it keep their offsets.
  name[0] = UInt8(std::min<size_t>(d.name.size(), 31));
  std::memcpy(name + 1, d.name.data(), name[0]);
  out->insert(out->end(), name, name + 32);
  Put16(out, UInt16(d.depth));
  Put16(out, UInt16(d.clutID));
  if (d.clutID == 0) {
    Put32(out, 0);
    Put16(out, 0);
    // Stored as count - 1, so 256 colours become 255. The caller must have ruled out an empty
    // table, which would wrap to 65535.
    Put16(out, UInt16(d.colorTable.size() - 1));
    for (size_t i = 0; i < d.colorTable.size(); ++i) {
      Put16(out, UInt16(i));
      Put16(out, d.colorTable[i].red);
      Put16(out, d.colorTable[i].green);
      Put16(out, d.colorTable[i].blue);
    }
  }
}

OSErr ReadDescription(PictByteReader* r, ImageDescription* d) {
  UInt32 size = 0;
  // The size counts its own four bytes, already consumed here, so size - 4 must remain. Widening
  // to SInt64 keeps sizes above 0x7FFFFFFF positive.
  if (!r->Long(&size) || size < UInt32(kImageDescriptionSize) || !r->Has(SInt64(size) - 4))
    return paramErr;
  // A second reader confined to the description, starting just past its size field, so no field or
  // colour entry can run on into the image data.
  PictByteReader f(r->Here() - 4, size, 4);
  UInt16 w16 = 0;
  UInt32 w32 = 0;
  bool ok = f.Long(&d->codecType) && f.Skip(4 + 2 + 2);
  ok = ok && f.Word(&w16);
  d->version = SInt16(w16);
  ok = ok && f.Word(&w16);
  d->revisionLevel = SInt16(w16);
  ok = ok && f.Long(&d->vendor) && f.Long(&d->temporalQuality) && f.Long(&d->spatialQuality);
  ok = ok && f.Word(&w16);
  d->width = SInt16(w16);
  ok = ok && f.Word(&w16);
  d->height = SInt16(w16);
  ok = ok && f.Long(&w32);
  d->hRes = Fixed(w32);
  ok = ok && f.Long(&w32);
  d->vRes = Fixed(w32);
  ok = ok && f.Long(&d->dataSize) && f.Word(&w16);
  d->frameCount = SInt16(w16);
  if (!ok || !f.Has(32)) return paramErr;
  const UInt8* name = f.Here();
  // The stored length byte is capped at 31, so a larger value can't reach past the 32-byte field.
  d->name.assign(reinterpret_cast<const char*>(name + 1), std::min<UInt8>(name[0], 31));
  ok = f.Skip(32) && f.Word(&w16);
  d->depth = SInt16(w16);
  ok = ok && f.Word(&w16);
  d->clutID = SInt16(w16);
  if (!ok) return paramErr;
  d->colorTable.clear();
  // With clutID 0 but fewer than 8 bytes left, the description is accepted with an empty colour
  // table.
  if (d->clutID == 0 && f.Left() >= kColorTableHeader) {
    UInt16 last = 0;
    if (!f.Skip(6) || !f.Word(&last) || last > 255 || !f.Has(SInt64(last + 1) * kColorEntrySize))
      return paramErr;
    for (UInt32 i = 0; i <= last; ++i) {
      RGBColor c{0, 0, 0};
      if (!f.Skip(2) || !f.Word(&c.red) || !f.Word(&c.green) || !f.Word(&c.blue)) return paramErr;
      d->colorTable.push_back(c);
    }
  }
  // The outer reader moves by the declared size, not by what was parsed, so extra bytes in the
  // description are skipped and the image data is still found.
  return r->Skip(SInt64(size) - 4) ? noErr : paramErr;
}

}  // namespace

OSErr ReadCompressedImage(const UInt8* opData, SInt64 length, CompressedImage* out) {
  if (opData == nullptr || length < kFixedPartSize) return paramErr;
  PictByteReader r(opData, length);
  UInt32 matteSize = 0, maskSize = 0;
  UInt16 mode = 0;
  bool ok = r.Skip(2);
  // Once a read fails, `ok` stops further reads and the remaining elements become 0; `out` may
  // therefore be partly changed when an error is returned.
  for (Fixed& m : out->matrix) {
    UInt32 v = 0;
    ok = ok && r.Long(&v);
    m = Fixed(v);
  }
  ok = ok && r.Long(&matteSize) && r.Skip(8) && r.Word(&mode) && r.RectAt(&out->srcRect) &&
       r.Skip(4) && r.Long(&maskSize) && r.Skip(SInt64(matteSize)) && r.Skip(SInt64(maskSize));
  if (!ok) return paramErr;
  out->mode = SInt16(mode);
  if (const OSErr err = ReadDescription(&r, &out->description); err != noErr) return err;
  if (!r.Has(SInt64(out->description.dataSize))) return paramErr;
  // Borrowed, not copied: the pointer is valid only while the caller keeps opData alive.
  out->data = r.Here();
  return noErr;
}

OSErr AppendCompressedImageOpcode(const ImageDescription& description, const UInt8* data,
                                  SInt64 size, std::vector<UInt8>* out) {
  // All checks come before the first append, so `out` is unchanged when paramErr is returned.
  if (description.width <= 0 || description.height <= 0 || size < 0 ||
      (size > 0 && data == nullptr) ||
      (description.clutID == 0 &&
       (description.colorTable.empty() || description.colorTable.size() > 256)))
    return paramErr;
  // Excludes the opcode word and the length field: 100 data bytes without a colour table give 68 +
  // 86 + 100 = 254.
  const SInt64 length = kFixedPartSize + DescriptionSize(description) + size;
  if (length > SInt64(0x7FFFFFFF)) return paramErr;
  // Works on a copy so that dataSize matches the bytes really appended, whatever the caller left
  // in it.
  ImageDescription d = description;
  d.dataSize = UInt32(size);
  Put16(out, pict::kCompressedQuickTime);
  Put32(out, UInt32(length));
  Put16(out, 0);  // version
  const Fixed identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  for (Fixed m : identity) Put32(out, UInt32(m));
  Put32(out, 0);  // matte size
  PutRect(out, Rect{0, 0, 0, 0});
  Put16(out, 0);  // srcCopy
  PutRect(out, Rect{0, 0, d.height, d.width});
  Put32(out, 0);  // accuracy
  Put32(out, 0);  // mask size
  PutDescription(d, out);
  if (size > 0) out->insert(out->end(), data, data + size);
  return noErr;
}

OSErr WriteCompressedImagePicture(const ImageDescription& description, const UInt8* data,
                                  SInt64 size, Handle* picture) {
  *picture = nullptr;
  const Rect frame{0, 0, description.height, description.width};
  std::vector<UInt8> p;
  BeginPictBytes(frame, &p);
  // Also rejects a zero or negative width or height, which the frame above was built from
  // unchecked.
  if (const OSErr err = AppendCompressedImageOpcode(description, data, size, &p); err != noErr)
    return err;
  EndPictBytes(&p);
  if (p.size() > size_t(0x7FFFFFFF)) return paramErr;
  Handle h = NewHandle(Size(p.size()));
  if (h == nullptr) return memFullErr;
  std::memcpy(*h, p.data(), p.size());
  *picture = h;
  return noErr;
}

}  // namespace platform::draw
