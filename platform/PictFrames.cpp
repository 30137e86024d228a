/*
 * Writes an RGBImage as a version 2 picture holding one direct-pixel opcode, and reads such
 * pictures back. WritePixelPict builds the whole picture in a byte vector, packing each row with
 * PackBitsRow, and copies it into a new handle that the caller then owns. ReadPixelPict walks the
 * opcodes and passes the pixel opcode to ReadDirectBits, which fills the image at once, so the
 * image counts only when the whole walk ends in noErr. Damaged data gives paramErr, and content
 * outside this small subset gives unimpErr.
 */
#include "platform/PictFrames.h"

#include <cstring>
#include <limits>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/PictPixelOpcodes.h"

namespace platform {

namespace {

constexpr UInt16 kOpNop = 0x0000;
constexpr UInt16 kOpClip = 0x0001;
constexpr UInt16 kOpVersion = 0x0011;
constexpr UInt16 kOpDefHilite = 0x001E;
constexpr UInt16 kOpDirectBitsRect = 0x009A;
constexpr UInt16 kOpShortComment = 0x00A0;
constexpr UInt16 kOpLongComment = 0x00A1;
constexpr UInt16 kOpEnd = 0x00FF;
constexpr UInt16 kOpHeader = 0x0C00;
constexpr SInt32 kHeaderLength = 24;
constexpr UInt32 kFixed72 = 0x00480000;
constexpr UInt16 kRGBDirect = 16;
// Rows whose byte count is below this are never packed.
constexpr SInt32 kSmallestPackedRow = 8;

class Writer {
 public:
  void Word(UInt16 v) {
    bytes_.push_back(UInt8(v >> 8));
    bytes_.push_back(UInt8(v));
  }
  void Long(UInt32 v) {
    Word(UInt16(v >> 16));
    Word(UInt16(v));
  }
  // Stored as top, left, bottom, right, so height comes before width.
  void RectOf(SInt16 height, SInt16 width) {
    Word(0);
    Word(0);
    Word(UInt16(height));
    Word(UInt16(width));
  }
  std::vector<UInt8>& Bytes() { return bytes_; }

 private:
  std::vector<UInt8> bytes_;
};

using Reader = PictByteReader;

// The image is changed only after all rows have been read, so a failure in here leaves it as it
// was.
OSErr ReadDirectBits(Reader* r, RGBImage* image) {
  PictPixelRecord rec;
  const OSErr err = ReadPictPixelRecord(r, PictPixelForm::kDirectBits, false, &rec);
  if (err != noErr) return err;
  if (rec.pixelType != kRGBDirect || rec.pixelSize != 32 || rec.cmpSize != 8) return unimpErr;
  const SInt32 width = rec.Width(), height = rec.Height();
  if (!PixelPictSizeFits(width, height)) return paramErr;
  std::vector<UInt8> pixels(size_t(width) * 4 * size_t(height));
  if (ReadPictPixelRows(r, rec, pixels.data(), SInt64(width) * 4) != noErr) return paramErr;
  image->width = width;
  image->height = height;
  image->rgb.resize(size_t(width) * size_t(height) * 3);
  // Each pixel was read as x, red, green, blue; the + 1 drops the x byte. Pixel 2 copies bytes 9
  // to 11 to 6 to 8.
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
    std::memcpy(image->rgb.data() + i * 3, pixels.data() + i * 4 + 1, 3);
  return noErr;
}

}  // namespace

bool PixelPictSizeFits(SInt64 width, SInt64 height) {
  return width > 0 && height > 0 && width <= kLargestPixelPictWidth &&
         height <= kLargestPixelPictHeight;
}

// The frame is at bytes 2 to 9, behind the size word, which is not checked. An empty or inverted
// frame is refused, and *frame is then left untouched.
OSErr ReadPictFrame(const UInt8* data, SInt64 size, Rect* frame) {
  if (data == nullptr || size < 10) return paramErr;
  Rect r;
  r.top = SInt16(ReadBE16(data + 2));
  r.left = SInt16(ReadBE16(data + 4));
  r.bottom = SInt16(ReadBE16(data + 6));
  r.right = SInt16(ReadBE16(data + 8));
  if (r.bottom <= r.top || r.right <= r.left) return paramErr;
  *frame = r;
  return noErr;
}

// Accepts the version 1 mark as well, although ReadPixelPict answers unimpErr for it. Version 2
// needs two words, hence the 14 bytes.
bool LooksLikePict(const UInt8* data, SInt64 size) {
  Rect frame;
  if (ReadPictFrame(data, size, &frame) != noErr || size < 12) return false;
  if (ReadBE16(data + 10) == 0x1101) return true;
  return size >= 14 && ReadBE16(data + 10) == kOpVersion && ReadBE16(data + 12) == 0x02FF;
}

void PackBitsRow(const UInt8* row, SInt32 rowSize, std::vector<UInt8>* out) {
  SInt32 i = 0;
  while (i < rowSize) {
    SInt32 run = 1;
    while (i + run < rowSize && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      // The count is 1 - run as a signed byte: a run of 3 gives 254 (-2), which UnpackPictBits
      // turns back into 3. Runs stop at 128 because 129 would give -128, which it skips.
      out->push_back(UInt8(257 - run));
      out->push_back(row[i]);
      i += run;
      continue;
    }
    // Literals up to the next run of three.
    SInt32 n = 0;
    // No run of three starts at i, so n ends at 1 or more and n - 1 cannot wrap. The row 5 5 7 7 7
    // gives the literals 1, 5, 5 and then the run 254, 7.
    while (i + n < rowSize && n < 128) {
      if (i + n + 2 < rowSize && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2])
        break;
      ++n;
    }
    out->push_back(UInt8(n - 1));
    out->insert(out->end(), row + i, row + i + n);
    i += n;
  }
}

// The row must be filled exactly: data that falls short fails as well as data that overflows.
bool UnpackBitsRow(const UInt8* packed, SInt32 packedSize, UInt8* row, SInt32 rowSize) {
  return UnpackPictBits(packed, packedSize, row, rowSize, 1) == rowSize;
}

OSErr WritePixelPict(const RGBImage& image, Handle* picture) {
  *picture = nullptr;
  const SInt32 width = image.width, height = image.height;
  if (!PixelPictSizeFits(width, height) || image.rgb.size() != size_t(width) * size_t(height) * 3)
    return paramErr;
  Writer w;
  w.Word(0);  // the size word, set at the end
  w.RectOf(SInt16(height), SInt16(width));
  w.Word(kOpVersion);
  w.Word(0x02FF);
  w.Word(kOpHeader);
  w.Word(0xFFFE);
  w.Word(0);
  w.Long(kFixed72);
  w.Long(kFixed72);
  w.RectOf(SInt16(height), SInt16(width));
  w.Long(0);
  w.Word(kOpDefHilite);
  w.Word(kOpClip);
  w.Word(10);
  w.RectOf(SInt16(height), SInt16(width));

  const SInt32 rowBytes = width * 4;
  // A row one pixel wide takes 4 bytes and stays plain; from two pixels (8 bytes) on, rows are
  // packed.
  const bool packed = rowBytes >= kSmallestPackedRow;
  w.Word(kOpDirectBitsRect);
  w.Long(0x000000FF);
  w.Word(UInt16(0x8000 | rowBytes));
  w.RectOf(SInt16(height), SInt16(width));
  w.Word(0);               // pmVersion
  w.Word(packed ? 4 : 1);  // packType
  w.Long(0);               // packSize
  w.Long(kFixed72);
  w.Long(kFixed72);
  w.Word(kRGBDirect);
  w.Word(32);
  w.Word(3);
  w.Word(8);
  w.Long(0);
  w.Long(0);
  w.Long(0);
  w.RectOf(SInt16(height), SInt16(width));
  w.RectOf(SInt16(height), SInt16(width));
  w.Word(0);  // srcCopy
  // This is the writer's own vector, so the w.Word after the loop lands behind the rows.
  std::vector<UInt8>& bytes = w.Bytes();
  std::vector<UInt8> planes(size_t(width) * 3);
  std::vector<UInt8> packedRow;
  for (SInt32 y = 0; y < height; ++y) {
    const UInt8* in = image.rgb.data() + size_t(y) * size_t(width) * 3;
    if (!packed) {
      for (SInt32 x = 0; x < width; ++x) {
        bytes.push_back(0);
        bytes.insert(bytes.end(), in + x * 3, in + x * 3 + 3);
      }
      continue;
    }
    // Splits the row into all reds, all greens, then all blues, which gives longer runs. There is
    // no alpha plane, matching the component count of 3 written above.
    for (SInt32 x = 0; x < width; ++x)
      for (SInt32 c = 0; c < 3; ++c) planes[size_t(c * width + x)] = in[x * 3 + c];
    packedRow.clear();
    PackBitsRow(planes.data(), SInt32(planes.size()), &packedRow);
    // The width of the count depends on rowBytes, not on the packed size, and the reader decides
    // the same way: 62 pixels (248) take one byte, 63 pixels (252) take two.
    if (rowBytes > 250) {
      bytes.push_back(UInt8(packedRow.size() >> 8));
    }
    bytes.push_back(UInt8(packedRow.size()));
    bytes.insert(bytes.end(), packedRow.begin(), packedRow.end());
  }
  if (bytes.size() % 2 != 0) bytes.push_back(0);
  w.Word(kOpEnd);
  if (bytes.size() > size_t(std::numeric_limits<Size>::max())) return memFullErr;
  // Only the low 16 bits fit: a picture of 70,000 bytes stores 4,464.
  WriteBE16(bytes.data(), UInt16(bytes.size()));
  Handle h = NewHandle(Size(bytes.size()));
  if (h == nullptr) return memFullErr;
  std::memcpy(*h, bytes.data(), bytes.size());
  *picture = h;
  return noErr;
}

OSErr ReadPixelPict(const UInt8* data, SInt64 size, RGBImage* image) {
  if (!LooksLikePict(data, size)) return paramErr;
  if (ReadBE16(data + 10) == 0x1101) return unimpErr;
  Reader r(data, size, 14);
  bool haveImage = false;
  for (;;) {
    UInt16 op = 0;
    if (!r.Word(&op)) return paramErr;
    switch (op) {
      case kOpNop:
      case kOpDefHilite: break;
      case kOpHeader:
        if (!r.Skip(kHeaderLength)) return paramErr;
        break;
      case kOpClip: {
        UInt16 length = 0;
        // This length includes its own two bytes, so the least is 10 (the word and a rectangle)
        // and length - 2 remain. The length of a long comment below counts only its data.
        if (!r.Word(&length) || length < 10 || !r.Skip(length - 2)) return paramErr;
        break;
      }
      case kOpShortComment:
        if (!r.Skip(2)) return paramErr;
        break;
      case kOpLongComment: {
        UInt16 length = 0;
        if (!r.Skip(2) || !r.Word(&length) || !r.Skip(length)) return paramErr;
        break;
      }
      case kOpDirectBitsRect: {
        if (haveImage) return unimpErr;
        const OSErr err = ReadDirectBits(&r, image);
        if (err != noErr) return err;
        haveImage = true;
        break;
      }
      case kOpEnd: return haveImage ? noErr : unimpErr;
      // The length of an unknown opcode's data is not known here, so it cannot be skipped.
      default: return unimpErr;
    }
    // Opcodes of version 2 start on even offsets.
    if (r.At() % 2 != 0 && !r.Skip(1)) return paramErr;
  }
}

}  // namespace platform
