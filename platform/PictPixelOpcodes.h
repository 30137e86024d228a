// The one reader of the bit-map and pixel-map opcodes of pictures (0x0090,
// 0x0091, 0x0098, 0x0099, 0x009A, 0x009B): their record, colour table,
// rectangles, mode and mask region, then their rows unpacked into the
// in-memory pixel layout of the drawing layer. The picture player and the
// pictures of one pixel opcode (PictFrames.h) both read through it.
//
// Pictures come from outside (fields, resources, documents, clients): every
// size read here is checked against the bytes left before anything is read
// or allocated, so a damaged picture answers paramErr and never makes the
// caller read past its bytes or allocate more than its rows can fill.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace platform {

// A cursor over picture bytes that never reads past them. Offsets count from
// the start of the picture (its size word), which is where version 2 aligns
// its opcodes.
class PictByteReader {
 public:
  PictByteReader(const UInt8* data, SInt64 size, SInt64 at = 0)
      : data_(data), size_(size), at_(at) {}
  bool Has(SInt64 n) const { return n >= 0 && at_ <= size_ && size_ - at_ >= n; }
  bool Skip(SInt64 n) {
    if (!Has(n)) return false;
    at_ += n;
    return true;
  }
  bool Byte(UInt8* v);
  bool Word(UInt16* v);
  bool Long(UInt32* v);
  bool RectAt(Rect* r);    // top, left, bottom, right
  bool PointAt(Point* p);  // v, h
  const UInt8* Here() const { return data_ + at_; }
  SInt64 At() const { return at_; }
  SInt64 Left() const { return at_ <= size_ ? size_ - at_ : 0; }

 private:
  const UInt8* data_;
  SInt64 size_;
  SInt64 at_;
};

// One colour table entry as a picture stores it.
struct PictColorEntry {
  UInt16 value = 0;
  RGBColor rgb{0, 0, 0};
};

// How the opcode stores its record and rows.
enum class PictPixelForm : UInt8 {
  kBits,        // 0x0090, 0x0091: rows as they are
  kPackedBits,  // 0x0098, 0x0099: rows PackBits-packed from 8 row bytes on
  kDirectBits,  // 0x009A, 0x009B: a base address first; the pack type says
  kPatternMap,  // a full-colour pixel pattern's map (0x0012 to 0x0014): a base
                // address, the map, its table and the rows packed as kPackedBits,
                // with no rectangles, mode or mask
};

// The opcode's record as stored, with what the rows need.
struct PictPixelRecord {
  bool pixMap = false;  // false: a 1-bit bit map (no pixel map fields)
  SInt32 rowBytes = 0;  // the stored row bytes without flag bits
  Rect bounds{0, 0, 0, 0};
  SInt16 packType = 0;
  SInt16 pixelType = 0;
  SInt16 pixelSize = 1;
  SInt16 cmpCount = 1;
  SInt16 cmpSize = 1;
  SInt16 ctFlags = 0;
  std::vector<PictColorEntry> table;  // indexed pixel maps only
  Rect srcRect{0, 0, 0, 0};
  Rect dstRect{0, 0, 0, 0};
  SInt16 mode = 0;
  // The mask region's byte form (the Rgn opcodes), within the picture.
  const UInt8* maskRegion = nullptr;
  SInt32 maskRegionSize = 0;
  // How the rows are stored (set by the reader): packed or not; packed as
  // their bytes whatever the depth (all but the direct opcodes) rather than
  // by word or by component plane.
  bool packed = false;
  bool rowsAsBytes = false;
  SInt32 Width() const { return SInt32(bounds.right) - bounds.left; }
  SInt32 Height() const { return SInt32(bounds.bottom) - bounds.top; }
  // Bytes one unpacked row takes in the drawing layer's layout.
  SInt32 PixelRowBytes() const { return SInt32((SInt64(Width()) * pixelSize + 7) / 8); }
};

// Reads the record after the opcode word, up to the first row, and checks
// that the rows can be there: paramErr for damaged data (a size past the
// bytes left, empty or inverted bounds, row bytes too small for the width or
// past 0x3FFE, a colour table of more than 256 entries, a mask region whose
// size word is below 10 or past the data, fewer bytes left than the rows
// need at the least); unimpErr for a form no picture of this kind carries
// (pixel sizes other than 1, 2, 4, 8 for indexed maps or 16, 32 for direct
// ones (direct maps outside the direct opcodes have their rows as bytes), direct pack types other
// than 0 to 4, component counts other than 3 or 4 for packed planes). `masked`: the Rgn form, a
// mask region follows the mode.
[[nodiscard]] OSErr ReadPictPixelRecord(PictByteReader* r, PictPixelForm form, bool masked,
                                        PictPixelRecord* rec);

// Reads the rows into dst, one row every dstRowBytes bytes, each
// rec.PixelRowBytes() long: indexed values as stored, 16-bit pixels as
// big-endian x-5-5-5 words, 32-bit pixels as x, red, green, blue bytes
// (x the alpha plane when there is one). paramErr, with the reader left
// where the damage is, for a row count past the data or a row that does not
// unpack to at least its pixels.
[[nodiscard]] OSErr ReadPictPixelRows(PictByteReader* r, const PictPixelRecord& rec, UInt8* dst,
                                      SInt64 dstRowBytes);

// ReadPictPixelRows for 32-bit direct pixels, each row width * 3 bytes of
// red, green, blue (alpha dropped); unimpErr for any other pixels.
[[nodiscard]] OSErr ReadPictPixelRowsAsRgb(PictByteReader* r, const PictPixelRecord& rec,
                                           UInt8* dst, SInt64 dstRowBytes);

// PackBits in units of `unit` bytes (1, or 2 for the 16-bit pixels of pack
// type 3): the bytes `packed` gives into `out`, at most `capacity`; -1 when
// it would give more or a run is cut short. By words, a one-word literal
// where one byte of room is left gives that byte (the end of an odd row).
SInt64 UnpackPictBits(const UInt8* packed, SInt64 packedSize, UInt8* out, SInt64 capacity,
                      SInt32 unit);

}  // namespace platform
