/*
 * Writes and reads pictures of one direct-pixels opcode and packs rows with PackBits.
 * WritePixelPict goes through the drawing calls: it fills a 32-bit pixel map and copies it into a
 * port while a picture is being recorded. ReadPixelPict draws nothing: once LooksLikePict accepts
 * the start, it walks the opcodes and leaves the pixels to ReadDirectBits. BeginPictBytes and
 * EndPictBytes work as a pair on one vector, which must be empty at the start because EndPictBytes
 * patches its first two bytes.
 */
#include "platform/draw/PictFrames.h"

#include <cstring>
#include <limits>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/PictPixelOpcodes.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/PictureRecorder.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PixelOps.h"

namespace platform {

namespace {

using namespace platform::pict;
constexpr UInt16 kOpNop = kNop;
constexpr UInt16 kOpClip = kClipRgn;
constexpr UInt16 kOpVersion = kVersion;
constexpr UInt16 kOpDefHilite = kDefHilite;
constexpr UInt16 kOpDirectBitsRect = kDirectBitsRect;
constexpr UInt16 kOpShortComment = kShortComment;
constexpr UInt16 kOpLongComment = kLongComment;
constexpr UInt16 kOpEnd = kOpEndPic;
constexpr UInt16 kOpHeader = kHeaderOp;
constexpr SInt32 kHeaderLength = 24;
constexpr UInt16 kRGBDirect = 16;
// Rows whose byte count is below this are never packed.
constexpr SInt32 kSmallestPackedRow = 8;

using Reader = PictByteReader;

// Width and height are set only after the rows have been read, but rgb is resized before, so after
// an error the image may be inconsistent and must not be used.
OSErr ReadDirectBits(Reader* r, RGBImage* image) {
  PictPixelRecord rec;
  const OSErr err = ReadPictPixelRecord(r, PictPixelForm::kDirectBits, false, &rec);
  if (err != noErr) return err;
  if (rec.pixelType != kRGBDirect || rec.pixelSize != 32 || rec.cmpSize != 8) return unimpErr;
  const SInt32 width = rec.Width(), height = rec.Height();
  // Checked before the resize, so damaged bounds can ask for at most 4095 x 32767 pixels of 3
  // bytes.
  if (!PixelPictSizeFits(width, height)) return paramErr;
  // The rows unpack straight into the image: no pixel buffer between.
  const size_t count = size_t(width) * size_t(height);
  image->rgb.resize(count * 3);
  if (ReadPictPixelRowsAsRgb(r, rec, image->rgb.data(), SInt64(width) * 3) != noErr)
    return paramErr;
  image->width = width;
  image->height = height;
  return noErr;
}

}  // namespace

bool PixelPictSizeFits(SInt64 width, SInt64 height) {
  return width > 0 && height > 0 && width <= kLargestPixelPictWidth &&
         height <= kLargestPixelPictHeight;
}

// The size word at offset 0 is not looked at, since it holds only the low 16 bits of the length.
// *frame is written only on success.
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

bool LooksLikePict(const UInt8* data, SInt64 size) {
  Rect frame;
  if (ReadPictFrame(data, size, &frame) != noErr || size < 12) return false;
  // Version 1's one-byte opcode 0x11 and version byte 0x01, read as one word; 12 bytes are enough
  // for it, while version 2 needs 14.
  if (ReadBE16(data + 10) == 0x1101) return true;
  return size >= 14 && ReadBE16(data + 10) == kOpVersion && ReadBE16(data + 12) == 0x02FF;
}

// Appends 52 bytes: size word 2, frame 8, version 4, header opcode and data 26, clip 12. That is
// an even offset, so the next opcode can follow at once.
void BeginPictBytes(const Rect& frame, std::vector<UInt8>* out) {
  auto word = [out](UInt16 v) {
    out->push_back(UInt8(v >> 8));
    out->push_back(UInt8(v));
  };
  auto rect = [&word](const Rect& r) {
    for (SInt16 v : {r.top, r.left, r.bottom, r.right}) word(UInt16(v));
  };
  word(0);
  rect(frame);
  word(kOpVersion);
  word(kVersion2);
  word(kOpHeader);
  word(UInt16(kHeaderVersionExtended));
  word(0);
  for (int i = 0; i < 2; ++i) {
    word(0x0048);  // 72 dpi, Fixed
    word(0);
  }
  rect(frame);
  word(0);
  word(0);
  word(kOpClip);
  // The region's size counts itself: 2 bytes and the 8 of its rectangle.
  word(10);
  rect(frame);
}

void EndPictBytes(std::vector<UInt8>* out) {
  if (out->size() % 2 != 0) out->push_back(0);
  out->push_back(UInt8(kOpEnd >> 8));
  out->push_back(UInt8(kOpEnd));
  // Patched last so that the size includes the pad byte and end opcode; 70000 bytes would be
  // stored as 4464.
  WriteBE16(out->data(), UInt16(out->size()));
}

namespace {

// PackBitsRow by bytes, the form of every indexed row and 32-bit plane:
// the same output as the general loop below, written through a pointer
// into room sized for the worst case (a count byte every 128 bytes).
void PackByteRow(const UInt8* row, SInt32 rowSize, std::vector<UInt8>* out) {
  const size_t start = out->size();
  // For 300 bytes without runs this reserves 304, and the literals take 303: 128, 128 and 44 bytes
  // with a count byte each.
  out->resize(start + size_t(rowSize) + size_t(rowSize) / 128 + 2);
  UInt8* to = out->data() + start;
  SInt32 i = 0;
  while (i < rowSize) {
    SInt32 run = 1;
    while (i + run < rowSize && run < 128 && row[i + run] == row[i]) ++run;
    // A run of 3 is stored as 254 and one of 128 as 129. Pairs stay literals, as packing them
    // saves nothing and may split a literal.
    if (run >= 3) {
      *to++ = UInt8(257 - run);
      *to++ = row[i];
      i += run;
      continue;
    }
    // Literals up to the next run of three.
    SInt32 n = 0;
    // No run of three starts at i itself, or the branch above would have taken it, so n ends at 1
    // or more: n - 1 cannot wrap and the outer loop advances.
    while (i + n < rowSize && n < 128) {
      if (i + n + 2 < rowSize && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2])
        break;
      ++n;
    }
    *to++ = UInt8(n - 1);
    std::memcpy(to, row + i, size_t(n));
    to += n;
    i += n;
  }
  // Cuts the unused reserve, keeping whatever out held before this row.
  out->resize(size_t(to - out->data()));
}

}  // namespace

void PackBitsRow(const UInt8* row, SInt32 rowSize, std::vector<UInt8>* out, int unitBytes) {
  if (unitBytes != 2) {
    PackByteRow(row, rowSize, out);
    return;
  }
  const SInt32 unit = unitBytes == 2 ? 2 : 1;
  // Only whole units are packed, so with 2-byte units rowSize must be even.
  const SInt32 units = rowSize / unit;
  auto same = [&](SInt32 a, SInt32 b) {
    return std::memcmp(row + a * unit, row + b * unit, size_t(unit)) == 0;
  };
  SInt32 i = 0;
  while (i < units) {
    SInt32 run = 1;
    while (i + run < units && run < 128 && same(i + run, i)) ++run;
    if (run >= 3) {
      out->push_back(UInt8(257 - run));
      out->insert(out->end(), row + i * unit, row + (i + 1) * unit);
      i += run;
      continue;
    }
    // Literals up to the next run of three.
    SInt32 n = 0;
    while (i + n < units && n < 128) {
      if (i + n + 2 < units && same(i + n, i + n + 1) && same(i + n, i + n + 2)) break;
      ++n;
    }
    // The count is in units but the bytes are n * unit: for the words 0001 0707 0707 0707 the
    // output is 00 00 01, then FE 07 07.
    out->push_back(UInt8(n - 1));
    out->insert(out->end(), row + i * unit, row + (i + n) * unit);
    i += n;
  }
}

bool UnpackBitsRow(const UInt8* packed, SInt32 packedSize, UInt8* row, SInt32 rowSize,
                   int unitBytes) {
  return UnpackPictBits(packed, packedSize, row, rowSize, unitBytes == 2 ? 2 : 1) == rowSize;
}

OSErr WritePixelPict(const RGBImage& image, Handle* picture) {
  *picture = nullptr;
  const SInt32 width = image.width, height = image.height;
  // The exact size of rgb matters because the copy loop below indexes it by width and height
  // alone. The limits also let both fit SInt16 in the frame.
  if (!PixelPictSizeFits(width, height) || image.rgb.size() != size_t(width) * size_t(height) * 3)
    return paramErr;
  // The image as a 32-bit pixel map, copied into a picture by the recorder.
  const Rect frame{0, 0, SInt16(height), SInt16(width)};
  PixMapHandle pixels = draw::NewPixelMap(frame, 32, nullptr);
  if (pixels == nullptr) return memFullErr;
  draw::PixelView view;
  draw::ViewOfBits(reinterpret_cast<const BitMap*>(*pixels), &view);
  // Each pixel is packed as 0x00RRGGBB: bytes 12, 34, 56 become 0x00123456.
  for (SInt32 y = 0; y < height; ++y) {
    const UInt8* in = image.rgb.data() + size_t(y) * size_t(width) * 3;
    for (SInt32 x = 0; x < width; ++x, in += 3)
      draw::WritePixel(view, x, y, UInt32(in[0]) << 16 | UInt32(in[1]) << 8 | in[2]);
  }
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  // Recording needs its own current port, so the caller's is saved here and put back on success
  // and failure alike.
  GetGWorld(&savedPort, &savedDevice);
  CGrafPtr port = CreateNewPort();
  // Stays memFullErr until a complete picture is handed over, so a failed port or recording needs
  // no assignment of its own.
  OSErr err = memFullErr;
  if (port != nullptr) {
    SetGWorld(port, nullptr);
    const OpenCPicParams header{frame, 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle recorded = OpenCPicture(&header);
    if (recorded != nullptr) {
      // Set after OpenCPicture so that the clip is recorded in the picture.
      ClipRect(&frame);
      CopyBits(reinterpret_cast<const BitMap*>(*pixels), GetPortBitMapForCopyBits(port), &frame,
               &frame, srcCopy, nullptr);
      ClosePicture();
      // A recording that ran out of memory still has a handle, so it is asked for explicitly and
      // the incomplete picture is disposed of.
      if (draw::RecordingRanOutOfMemory(recorded)) {
        KillPicture(recorded);
      } else {
        *picture = reinterpret_cast<Handle>(recorded);
        err = noErr;
      }
    }
    DisposePort(port);
  }
  SetGWorld(savedPort, savedDevice);
  draw::DisposePixelMap(pixels);
  return err;
}

OSErr ReadPixelPict(const UInt8* data, SInt64 size, RGBImage* image) {
  if (!LooksLikePict(data, size)) return paramErr;
  if (ReadBE16(data + 10) == 0x1101) return unimpErr;
  // Opcodes start at 14, after the size word, the frame and the two version words.
  Reader r(data, size, 14);
  bool haveImage = false;
  for (;;) {
    UInt16 op = 0;
    // Data that ends before the end opcode is an error even when the pixels were already read.
    if (!r.Word(&op)) return paramErr;
    switch (op) {
      case kOpNop:
      case kOpDefHilite: break;
      case kOpHeader:
        if (!r.Skip(kHeaderLength)) return paramErr;
        break;
      case kOpClip: {
        UInt16 length = 0;
        // The length counts its own two bytes, hence the - 2; below 10 it could not hold its
        // rectangle. The clip is skipped, not applied to the pixels.
        if (!r.Word(&length) || length < 10 || !r.Skip(length - 2)) return paramErr;
        break;
      }
      case kOpShortComment:
        if (!r.Skip(2)) return paramErr;
        break;
      case kOpLongComment: {
        UInt16 length = 0;
        // Skips the kind first; unlike a region's size, this length does not count itself.
        if (!r.Skip(2) || !r.Word(&length) || !r.Skip(length)) return paramErr;
        break;
      }
      case kOpDirectBitsRect: {
        // A second image would overwrite the first, so such a picture is refused.
        if (haveImage) return unimpErr;
        const OSErr err = ReadDirectBits(&r, image);
        if (err != noErr) return err;
        haveImage = true;
        break;
      }
      case kOpEnd: return haveImage ? noErr : unimpErr;
      default: return unimpErr;
    }
    // Opcodes of version 2 start on even offsets.
    if (r.At() % 2 != 0 && !r.Skip(1)) return paramErr;
  }
}

}  // namespace platform
