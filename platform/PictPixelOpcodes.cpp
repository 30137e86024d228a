#include "platform/PictPixelOpcodes.h"

#include <cstring>

#include "platform/Endian.h"

namespace platform {

namespace {

// Row bytes past this are refused: the row byte word keeps two flag bits,
// and the drawing layer's pixel maps stop there too.
constexpr SInt32 kLargestPixelOpcodeRowBytes = 0x3FFE;
// Rows narrower than this are stored unpacked.
constexpr SInt32 kSmallestPackedPixelRow = 8;
// Up to this many row bytes a packed row's count is one byte, past it a word.
constexpr SInt32 kLargestByteCountPixelRow = 250;
constexpr SInt16 kDirectPixelOpcodeType = 16;
constexpr SInt16 kPixelPackNone = 1;
constexpr SInt16 kPixelPackDropAlpha = 2;
constexpr SInt16 kPixelPackWords = 3;
constexpr SInt16 kPixelPackPlanes = 4;

// How one opcode's rows are stored.
struct PixelRowLayout {
  enum class Kind : UInt8 { kPlain, kDropAlpha, kPackedBytes, kPackedWords, kPackedPlanes };
  Kind kind = Kind::kPlain;
  SInt32 stored = 0;    // plain and drop-alpha rows: bytes a row takes
  SInt32 capacity = 0;  // packed rows: what a row may unpack to
  SInt32 need = 0;      // packed rows: what it must unpack to at least
};

bool IsPackedPixelRow(PixelRowLayout::Kind k) {
  return k == PixelRowLayout::Kind::kPackedBytes || k == PixelRowLayout::Kind::kPackedWords ||
         k == PixelRowLayout::Kind::kPackedPlanes;
}

PixelRowLayout PixelRowLayoutOf(const PictPixelRecord& rec) {
  PixelRowLayout l;
  const SInt32 width = rec.Width();
  if (!rec.packed) {
    if (!rec.rowsAsBytes && rec.pixelSize == 32 && rec.packType == kPixelPackDropAlpha) {
      l.kind = PixelRowLayout::Kind::kDropAlpha;
      l.stored = width * 3;
    } else {
      l.stored = rec.rowBytes;
    }
    return l;
  }
  if (rec.rowsAsBytes || rec.pixelSize <= 8) {
    l.kind = PixelRowLayout::Kind::kPackedBytes;
    l.capacity = rec.rowBytes;
    l.need = rec.PixelRowBytes();
  } else if (rec.pixelSize == 32) {
    l.kind = PixelRowLayout::Kind::kPackedPlanes;
    l.capacity = l.need = SInt32(rec.cmpCount) * width;
  } else if (rec.pixelSize == 16) {
    l.kind = PixelRowLayout::Kind::kPackedWords;
    l.capacity = rec.rowBytes;
    l.need = width * 2;
  }
  return l;
}

}  // namespace

SInt64 UnpackPictBits(const UInt8* packed, SInt64 packedSize, UInt8* out, SInt64 capacity,
                      SInt32 unit) {
  SInt64 in = 0, made = 0;
  while (in < packedSize) {
    const auto n = SInt8(packed[in++]);
    if (n == -128) continue;
    if (n >= 0) {
      const SInt64 bytes = SInt64(n + 1) * unit;
      if (unit == 2 && n == 0 && capacity - made == 1 && packedSize - in >= 1) {
        // A row of an odd byte count packed by words ends on a byte of its own.
        out[made++] = packed[in++];
        continue;
      }
      if (bytes > packedSize - in || bytes > capacity - made) return -1;
      std::memcpy(out + made, packed + in, size_t(bytes));
      in += bytes;
      made += bytes;
    } else {
      const SInt64 count = 1 - SInt64(n);
      if (unit > packedSize - in || count * unit > capacity - made) return -1;
      if (unit == 1) {
        std::memset(out + made, packed[in], size_t(count));
      } else {
        for (SInt64 i = 0; i < count; ++i)
          std::memcpy(out + made + i * unit, packed + in, size_t(unit));
      }
      in += unit;
      made += count * unit;
    }
  }
  return made;
}

namespace {

bool ReadPictColorTable(PictByteReader* r, PictPixelRecord* rec) {
  UInt32 seed = 0;
  UInt16 flags = 0, size = 0;
  if (!r->Long(&seed) || !r->Word(&flags) || !r->Word(&size)) return false;
  const SInt32 entries = SInt32(SInt16(size)) + 1;
  if (entries < 0 || entries > 256 || !r->Has(SInt64(entries) * 8)) return false;
  rec->ctFlags = SInt16(flags);
  rec->table.resize(size_t(entries));
  for (PictColorEntry& e : rec->table) {
    (void)(r->Word(&e.value) && r->Word(&e.rgb.red) && r->Word(&e.rgb.green) &&
           r->Word(&e.rgb.blue));
  }
  return true;
}

}  // namespace

bool PictByteReader::Byte(UInt8* v) {
  if (!Has(1)) return false;
  *v = data_[at_++];
  return true;
}

bool PictByteReader::Word(UInt16* v) {
  if (!Has(2)) return false;
  *v = ReadBE16(data_ + at_);
  at_ += 2;
  return true;
}

bool PictByteReader::Long(UInt32* v) {
  if (!Has(4)) return false;
  *v = ReadBE32(data_ + at_);
  at_ += 4;
  return true;
}

bool PictByteReader::RectAt(Rect* r) {
  if (!Has(8)) return false;
  r->top = SInt16(ReadBE16(data_ + at_));
  r->left = SInt16(ReadBE16(data_ + at_ + 2));
  r->bottom = SInt16(ReadBE16(data_ + at_ + 4));
  r->right = SInt16(ReadBE16(data_ + at_ + 6));
  at_ += 8;
  return true;
}

bool PictByteReader::PointAt(Point* p) {
  if (!Has(4)) return false;
  p->v = SInt16(ReadBE16(data_ + at_));
  p->h = SInt16(ReadBE16(data_ + at_ + 2));
  at_ += 4;
  return true;
}

OSErr ReadPictPixelRecord(PictByteReader* r, PictPixelForm form, bool masked,
                          PictPixelRecord* rec) {
  *rec = PictPixelRecord{};
  const bool direct = form == PictPixelForm::kDirectBits;
  const bool pattern = form == PictPixelForm::kPatternMap;
  if ((direct || pattern) && !r->Skip(4)) return paramErr;  // base address
  UInt16 rowBytesWord = 0;
  if (!r->Word(&rowBytesWord) || !r->RectAt(&rec->bounds)) return paramErr;
  rec->rowBytes = rowBytesWord & 0x3FFF;
  rec->pixMap = direct || pattern || (rowBytesWord & 0x8000) != 0;
  if (rec->pixMap) {
    UInt16 pmVersion = 0, packType = 0, pixelType = 0, pixelSize = 0, cmpCount = 0, cmpSize = 0;
    UInt32 ignored = 0;
    if (!r->Word(&pmVersion) || !r->Word(&packType) || !r->Long(&ignored) || !r->Skip(8) ||
        !r->Word(&pixelType) || !r->Word(&pixelSize) || !r->Word(&cmpCount) || !r->Word(&cmpSize) ||
        !r->Skip(12))
      return paramErr;
    rec->packType = SInt16(packType);
    rec->pixelType = SInt16(pixelType);
    rec->pixelSize = SInt16(pixelSize);
    rec->cmpCount = SInt16(cmpCount);
    rec->cmpSize = SInt16(cmpSize);
    if (!direct && !ReadPictColorTable(r, rec)) return paramErr;
  }
  if (!pattern) {
    UInt16 mode = 0;
    if (!r->RectAt(&rec->srcRect) || !r->RectAt(&rec->dstRect) || !r->Word(&mode)) return paramErr;
    rec->mode = SInt16(mode);
  }
  if (masked) {
    UInt16 size = 0;
    if (!r->Has(2)) return paramErr;
    rec->maskRegion = r->Here();
    if (!r->Word(&size) || size < 10 || !r->Skip(SInt64(size) - 2)) return paramErr;
    rec->maskRegionSize = size;
  }

  const SInt32 width = rec->Width(), height = rec->Height();
  if (width <= 0 || height <= 0 || rec->rowBytes > kLargestPixelOpcodeRowBytes) return paramErr;
  const SInt16 depth = rec->pixelSize;
  if (direct) {
    if (depth != 16 && depth != 32) return unimpErr;
    if (rec->packType < 0 || rec->packType > kPixelPackPlanes) return unimpErr;
    if ((rec->packType == kPixelPackDropAlpha || rec->packType == kPixelPackPlanes) && depth != 32)
      return unimpErr;
    if (rec->packType == kPixelPackWords && depth != 16) return unimpErr;
    rec->packed = rec->rowBytes >= kSmallestPackedPixelRow && rec->packType != kPixelPackNone &&
                  rec->packType != kPixelPackDropAlpha;
    if (rec->packed && depth == 32 && rec->cmpCount != 3 && rec->cmpCount != 4) return unimpErr;
  } else {
    // Rows kept as their bytes: indexed values, or direct pixels whole (a
    // full-colour pattern's map, carried with an empty table).
    const bool directMap = rec->pixMap && rec->pixelType == kDirectPixelOpcodeType;
    if (directMap ? depth != 16 && depth != 32
                  : depth != 1 && depth != 2 && depth != 4 && depth != 8)
      return unimpErr;
    rec->packed = form != PictPixelForm::kBits && rec->rowBytes >= kSmallestPackedPixelRow;
    rec->rowsAsBytes = true;
  }
  if (rec->rowBytes < rec->PixelRowBytes()) return paramErr;

  // The least the rows can take: a plain row its bytes, a packed row its
  // count and a run of two bytes for every 256 bytes it unpacks to (a run
  // gives at most 128 bytes, or 128 words for 16-bit pixels). The caller
  // allocates the pixels only after this.
  const PixelRowLayout l = PixelRowLayoutOf(*rec);
  SInt64 least = 0;
  if (IsPackedPixelRow(l.kind)) {
    least =
        (rec->rowBytes > kLargestByteCountPixelRow ? 2 : 1) + 2 * ((SInt64(l.need) + 255) / 256);
  } else {
    least = l.stored;
  }
  if (!r->Has(least * height)) return paramErr;
  return noErr;
}

namespace {

// x, red, green, blue pixels as red, green, blue bytes.
void DropXBytes(const UInt8* xrgb, UInt8* out, SInt32 width) {
  for (SInt32 x = 0; x < width; ++x) std::memcpy(out + x * 3, xrgb + x * 4 + 1, 3);
}

// The rows of ReadPictPixelRows; kRgb: 32-bit pixels as red, green, blue
// bytes only, so that a reader wanting those makes no second pass.
template <bool kRgb>
OSErr ReadRows(PictByteReader* r, const PictPixelRecord& rec, UInt8* dst, SInt64 dstRowBytes) {
  const PixelRowLayout l = PixelRowLayoutOf(rec);
  const SInt32 width = rec.Width(), height = rec.Height();
  const SInt32 rowOut = kRgb ? width * 3 : rec.PixelRowBytes();
  if (dstRowBytes < rowOut) return paramErr;
  std::vector<UInt8> scratch(size_t(IsPackedPixelRow(l.kind) ? l.capacity : 0));
  std::vector<UInt8> pixelRow(
      kRgb && l.kind == PixelRowLayout::Kind::kPackedPlanes ? size_t(width) * 4 : 0);
  for (SInt32 y = 0; y < height; ++y) {
    UInt8* out = dst + SInt64(y) * dstRowBytes;
    if (!IsPackedPixelRow(l.kind)) {
      if (!r->Has(l.stored)) return paramErr;
      const UInt8* in = r->Here();
      if (l.kind == PixelRowLayout::Kind::kDropAlpha) {
        if (kRgb) {
          std::memcpy(out, in, size_t(rowOut));
        } else {
          for (SInt32 x = 0; x < width; ++x) {
            out[x * 4] = 0;
            std::memcpy(out + x * 4 + 1, in + x * 3, 3);
          }
        }
      } else if (kRgb) {
        DropXBytes(in, out, width);
      } else {
        std::memcpy(out, in, size_t(rowOut));
      }
      r->Skip(l.stored);
      continue;
    }
    UInt16 count = 0;
    if (rec.rowBytes > kLargestByteCountPixelRow) {
      if (!r->Word(&count)) return paramErr;
    } else {
      UInt8 b = 0;
      if (!r->Byte(&b)) return paramErr;
      count = b;
    }
    if (!r->Has(count)) return paramErr;
    const SInt32 unit = l.kind == PixelRowLayout::Kind::kPackedWords ? 2 : 1;
    const SInt64 made = UnpackPictBits(r->Here(), count, scratch.data(), l.capacity, unit);
    if (made < l.need) return paramErr;
    r->Skip(count);
    if (l.kind == PixelRowLayout::Kind::kPackedPlanes) {
      // Planes: alpha first when there are four, then red, green, blue.
      // Red, green and blue bytes are made from whole pixels in a row of
      // their own: interleaving four planes compiles to wide stores, three
      // to byte stores several times slower.
      const UInt8* alpha = rec.cmpCount == 4 ? scratch.data() : nullptr;
      const UInt8* red = scratch.data() + (rec.cmpCount == 4 ? width : 0);
      const UInt8* green = red + width;
      const UInt8* blue = green + width;
      UInt8* to = kRgb ? pixelRow.data() : out;
      for (SInt32 x = 0; x < width; ++x) {
        to[x * 4] = alpha ? alpha[x] : 0;
        to[x * 4 + 1] = red[x];
        to[x * 4 + 2] = green[x];
        to[x * 4 + 3] = blue[x];
      }
      if (kRgb) DropXBytes(to, out, width);
    } else if (kRgb) {
      DropXBytes(scratch.data(), out, width);
    } else {
      std::memcpy(out, scratch.data(), size_t(rowOut));
    }
  }
  return noErr;
}

}  // namespace

OSErr ReadPictPixelRows(PictByteReader* r, const PictPixelRecord& rec, UInt8* dst,
                        SInt64 dstRowBytes) {
  return ReadRows<false>(r, rec, dst, dstRowBytes);
}

OSErr ReadPictPixelRowsAsRgb(PictByteReader* r, const PictPixelRecord& rec, UInt8* dst,
                             SInt64 dstRowBytes) {
  if (rec.rowsAsBytes || rec.pixelSize != 32) return unimpErr;
  return ReadRows<true>(r, rec, dst, dstRowBytes);
}

}  // namespace platform
