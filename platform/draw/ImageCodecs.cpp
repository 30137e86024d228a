/*
 * Turns image files into pictures and pictures back into image files. RecognizeImageBytes picks a
 * format from the bytes alone; a decoder then fills a DecodedImage, which PictureFromDecodedImage
 * writes as pixel opcodes in side-by-side bands. The other way, PictureWorldImage gets a picture's
 * pixels, playing it into offscreen worlds when no shorter way works, and EncodeImageBytes packs
 * them. PICT and JPEG data take shortcuts that copy the stored bytes, so a photo need not be
 * compressed twice. Work buffers are kept per thread between calls and given back once they grow
 * past a limit.
 */
#include "platform/draw/ImageCodecs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/PictPixelOpcodes.h"
#include "platform/draw/CompressedImageOpcode.h"
#include "platform/draw/ImageLibraries.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace platform::draw {

namespace {

// The last flag of a row says whether EncodeImageBytes and ExportPictureBytes may write the
// format. A new row is not enough for a new format: RecognizeImageBytes must also return its type,
// and the switches that decode and encode need a case for it.
constexpr std::array<ImageCodecRow, 9> kImageCodecRows = {{
    {MakeOSType("PICT"), "PICT", "Pictures in the drawing layer's own format", MakeOSType("PICT"),
     kImageCodecCreator, MakeOSType("pct "), "pct", true, true, ImageLibrary::kPict},
    {MakeOSType("PNGf"), "PNG", "Portable Network Graphics, lossless (libpng)", MakeOSType("PNGf"),
     kImageCodecCreator, MakeOSType("png "), "png", true, true, ImageLibrary::kLibpng},
    {MakeOSType("JPEG"), "JPEG", "JPEG images (libjpeg-turbo)", MakeOSType("JPEG"),
     kImageCodecCreator, MakeOSType("jpg "), "jpg", true, true, ImageLibrary::kTurboJpeg},
    {MakeOSType("GIFf"), "GIF", "GIF images in 256 colours (giflib)", MakeOSType("GIFf"),
     kImageCodecCreator, MakeOSType("gif "), "gif", true, true, ImageLibrary::kGiflib},
    {MakeOSType("TIFF"), "TIFF", "Tagged Image File Format, Deflate (libtiff)", MakeOSType("TIFF"),
     kImageCodecCreator, MakeOSType("tif "), "tif", true, true, ImageLibrary::kLibtiff},
    {MakeOSType("BMPf"), "BMP", "Windows bitmaps, 24-bit (gdk-pixbuf)", MakeOSType("BMPf"),
     kImageCodecCreator, MakeOSType("bmp "), "bmp", true, true, ImageLibrary::kGdkPixbuf},
    {MakeOSType("TPIC"), "TGA", "Truevision TGA images, read only (gdk-pixbuf)", MakeOSType("TPIC"),
     kImageCodecCreator, MakeOSType("tga "), "tga", true, false, ImageLibrary::kGdkPixbuf},
    {MakeOSType("ICO "), "ICO", "Windows icons, read only (gdk-pixbuf)", MakeOSType("ICO "),
     kImageCodecCreator, MakeOSType("ico "), "ico", true, false, ImageLibrary::kGdkPixbuf},
    {MakeOSType("PNM "), "PNM", "Portable any-map images, read only (gdk-pixbuf)",
     MakeOSType("PNM "), kImageCodecCreator, MakeOSType("pnm "), "pnm", true, false,
     ImageLibrary::kGdkPixbuf},
}};

// These must equal the subtypes in the table: EncodeImageBytes finds a row by the type and then
// switches on these constants.
constexpr OSType kPictFormat = MakeOSType("PICT");
constexpr OSType kPngFormat = MakeOSType("PNGf");
constexpr OSType kJpegFormat = MakeOSType("JPEG");
constexpr OSType kGifFormat = MakeOSType("GIFf");
constexpr OSType kTiffFormat = MakeOSType("TIFF");
constexpr OSType kBmpFormat = MakeOSType("BMPf");
constexpr OSType kTgaFormat = MakeOSType("TPIC");
constexpr OSType kIcoFormat = MakeOSType("ICO ");
constexpr OSType kPnmFormat = MakeOSType("PNM ");
// The codec type inside a picture's image description, in lower case; it is not equal to the file
// format 'JPEG' above.
constexpr OSType kJpegCodec = MakeOSType("jpeg");
// The widest 32-bit world a picture is played into at once (its row bytes
// stay within the pixel map limit at 16-byte alignment).
constexpr SInt32 kWidestPlayedStrip = 4092;
// The room import buffers keep between imports.
constexpr size_t kKeptImportBytes = size_t(16) << 20;
// The room an export's image keeps between exports: every thread that
// exports keeps one, so less than an import's.
constexpr size_t kKeptExportBytes = size_t(4) << 20;

// The length is passed because some signatures hold zero bytes, as "II*\0" does. The size is
// tested first, so memcmp never reads past short data.
bool StartsWith(const UInt8* data, SInt64 size, const char* signature, SInt64 length) {
  return size >= length && std::memcmp(data, signature, size_t(length)) == 0;
}

// "BM" alone could begin ordinary text, so the header length at byte 14 must be a known one too.
// 26 bytes hold the 14-byte file header and the shortest, 12-byte, bitmap header.
bool LooksLikeBmp(const UInt8* data, SInt64 size) {
  if (!StartsWith(data, size, "BM", 2) || size < 26) return false;
  const UInt32 header = ReadLE32(data + 14);
  return header == 12 || header == 40 || header == 52 || header == 56 || header == 64 ||
         header == 108 || header == 124;
}

// 22 bytes are the 6-byte header and one 16-byte entry; byte 9 is byte 3 of that first entry.
bool LooksLikeIco(const UInt8* data, SInt64 size) {
  // Reserved 0, type 1, at least one 16-byte entry whose reserved byte is 0.
  return size >= 22 && ReadLE16(data) == 0 && ReadLE16(data + 2) == 1 && ReadLE16(data + 4) > 0 &&
         data[9] == 0;
}

// Takes P1 to P6 only when white space or a '#' follows, so "P6\n" passes and a word such as "P2P"
// does not.
bool LooksLikePnm(const UInt8* data, SInt64 size) {
  return size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6' &&
         (data[2] == ' ' || data[2] == '\t' || data[2] == '\r' || data[2] == '\n' ||
          data[2] == '#');
}

// TGA has no signature at its start: its header's fields must hold values
// the format allows (colour map type, image type, map entry size, depth).
bool LooksLikeTga(const UInt8* data, SInt64 size) {
  if (size < 18) return false;
  const UInt8 mapType = data[1], type = data[2], depth = data[16];
  const bool typeKnown =
      type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  // Types 1 and 9 use a colour map and must have one; the others must have none. Type 2 with map
  // type 1 is refused, for example.
  const bool mapped = type == 1 || type == 9;
  if (mapType > 1 || !typeKnown || mapped != (mapType == 1)) return false;
  if (mapped && data[7] != 15 && data[7] != 16 && data[7] != 24 && data[7] != 32) return false;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  return ReadLE16(data + 12) > 0 && ReadLE16(data + 14) > 0;
}

// The red, green, blue bytes of a decoded image (indexes looked up).
OSErr ExpandToRgb(DecodedImage* image, RGBImage* out) {
  // At depth 32 the pixels are moved out, not copied, so the decoded image has none left
  // afterwards.
  out->width = image->width;
  out->height = image->height;
  if (image->depth == 32) {
    out->rgb = std::move(image->pixels);
    return noErr;
  }
  const size_t pixels = size_t(image->width) * size_t(image->height);
  if (!ResizeImageBytes(&out->rgb, pixels * 3)) return memFullErr;
  for (size_t i = 0; i < pixels; ++i) {
    // An index past the palette takes its last colour: index 9 in a palette of 4 gives entry 3.
    // The palette must have at least one entry, or size() - 1 would wrap around.
    const RGBColor& c =
        image->palette[std::min<size_t>(image->pixels[i], image->palette.size() - 1)];
    // Colour components have 16 bits and the high byte is kept: 0x80FF becomes 0x80.
    out->rgb[i * 3] = UInt8(c.red >> 8);
    out->rgb[i * 3 + 1] = UInt8(c.green >> 8);
    out->rgb[i * 3 + 2] = UInt8(c.blue >> 8);
  }
  return noErr;
}

// Sets out what a DecodedImage must look like before it is written. Depth 32 means three bytes a
// pixel, not four. Indexed pixels take a whole byte each at every depth, so 10 x 4 pixels at depth
// 1 are 40 bytes; PutImageBand packs them later.
bool ValidDecodedImage(const DecodedImage& image) {
  if (!ImageSizeAllowed(image.width, image.height)) return false;
  const size_t pixels = size_t(image.width) * size_t(image.height);
  if (image.depth == 32) return image.pixels.size() == pixels * 3;
  if (image.depth != 1 && image.depth != 2 && image.depth != 4 && image.depth != 8) return false;
  return image.pixels.size() == pixels && !image.palette.empty() && image.palette.size() <= 256;
}

// Picture data is big-endian whatever the machine: 0x1234 is stored as 12, then 34.
void PutImageWord(std::vector<UInt8>* out, UInt16 v) {
  out->push_back(UInt8(v >> 8));
  out->push_back(UInt8(v));
}
void PutImageLong(std::vector<UInt8>* out, UInt32 v) {
  PutImageWord(out, UInt16(v >> 16));
  PutImageWord(out, UInt16(v));
}
void PutImageRect(std::vector<UInt8>* out, const Rect& r) {
  for (SInt16 v : {r.top, r.left, r.bottom, r.right}) PutImageWord(out, UInt16(v));
}

// A pixel map record from its row bytes to its reserved long, as the
// recorder writes one (docs/formats/pict.md, "Bits").
void PutPixelMapRecord(std::vector<UInt8>* out, SInt32 rowBytes, const Rect& bounds,
                       SInt16 packType, SInt16 depth) {
  const bool direct = depth == 32;
  // The row bytes share their word with the flag that marks a pixel map, so they must stay clear
  // of the flag's bits. This is one reason for writing wide images in bands.
  PutImageWord(out, UInt16(pict::kPixMapFlag | rowBytes));
  PutImageRect(out, bounds);
  PutImageWord(out, 0);  // pmVersion
  PutImageWord(out, UInt16(packType));
  PutImageLong(out, 0);  // packSize
  PutImageLong(out, 0x00480000);
  PutImageLong(out, 0x00480000);
  PutImageWord(out, UInt16(direct ? RGBDirect : kIndexedPixelType));
  PutImageWord(out, UInt16(depth));
  // Component count, then bits per component: 3 of 8 for direct pixels, 1 of the full depth for
  // indexed ones.
  PutImageWord(out, direct ? 3 : 1);
  PutImageWord(out, UInt16(direct ? 8 : depth));
  PutImageLong(out, 0);  // planeBytes
  PutImageLong(out, 0);  // pmTable
  PutImageLong(out, 0);  // pmReserved
}

// One row's stored form: as it is below 8 row bytes, else its byte count
// (a byte up to 250 row bytes, a word above) and its PackBits form.
void PutRow(std::vector<UInt8>* out, const UInt8* row, SInt32 size, SInt32 rowBytes,
            std::vector<UInt8>* packed) {
  // The tests use rowBytes, not size, because the two differ for direct pixels. A row 80 pixels
  // wide packs 240 bytes of planes, but its row bytes are 320, so its count is a word.
  if (rowBytes < pict::kPackedRowMinimum) {
    out->insert(out->end(), row, row + size);
    return;
  }
  packed->clear();
  PackBitsRow(row, size, packed);
  // A byte is enough up to the limit: PackBits adds at most one byte for each 128, so 250 bytes
  // grow to 252 at worst.
  if (rowBytes > pict::kByteCountByteLimit)
    PutImageWord(out, UInt16(packed->size()));
  else
    out->push_back(UInt8(packed->size()));
  out->insert(out->end(), packed->begin(), packed->end());
}

// The opcode of columns left..right of the image: direct pixels as a
// DirectBitsRect of 32 bits (each row's red, green and blue planes packed,
// pack type 4), indexed ones as a PackBitsRect of their depth with their
// colour table (BitsRect when a row is under 8 bytes). Written directly,
// as the recorder would record a copy of them, without a port.
void PutImageBand(const DecodedImage& image, SInt32 left, SInt32 right, std::vector<UInt8>* out) {
  const SInt32 width = right - left;
  const Rect bounds{0, 0, SInt16(image.height), SInt16(width)};
  const Rect placed{0, SInt16(left), SInt16(image.height), SInt16(right)};
  const bool direct = image.depth == 32;
  // Indexed rows are rounded up to a whole number of 16-bit words: 10 pixels at depth 4 are 40
  // bits, and (40 + 15) / 16 * 2 gives 6 bytes.
  const SInt32 rowBytes = direct ? width * 4 : SInt32((SInt64(width) * image.depth + 15) / 16 * 2);
  const bool packed = rowBytes >= pict::kPackedRowMinimum;
  // Opcodes start at even offsets, and the packed rows of the band before may have ended on an odd
  // one.
  if (out->size() % 2 != 0) out->push_back(0);
  if (direct) {
    PutImageWord(out, pict::kDirectBitsRect);
    PutImageLong(out, 0x000000FF);  // the base address another system expects here
    PutPixelMapRecord(out, rowBytes, bounds,
                      packed ? pict::kPackTypeComponents : pict::kPackTypeNone, 32);
  } else {
    PutImageWord(out, packed ? pict::kPackBitsRect : pict::kBitsRect);
    PutPixelMapRecord(out, rowBytes, bounds, 0, image.depth);
    PutImageLong(out, 0);  // ctSeed
    PutImageWord(out, 0);  // ctFlags
    // The table's size is stored as its last index, 255 for 256 colours. An empty palette would
    // wrap to 65535; ValidDecodedImage has refused it by now.
    PutImageWord(out, UInt16(image.palette.size() - 1));
    for (size_t i = 0; i < image.palette.size(); ++i) {
      PutImageWord(out, UInt16(i));
      PutImageWord(out, image.palette[i].red);
      PutImageWord(out, image.palette[i].green);
      PutImageWord(out, image.palette[i].blue);
    }
  }
  PutImageRect(out, bounds);
  // The source rectangle starts at 0 in every band; only this one carries the band's place in the
  // picture, which puts the bands side by side.
  PutImageRect(out, placed);
  PutImageWord(out, srcCopy);
  std::vector<UInt8> row(size_t(direct ? std::max(width * 3, rowBytes) : rowBytes));
  std::vector<UInt8> packedRow;
  for (SInt32 y = 0; y < image.height; ++y) {
    if (direct) {
      // Rows are stepped by the whole image's width, since the band is only a part of each.
      const UInt8* in = image.pixels.data() + (size_t(y) * size_t(image.width) + left) * 3;
      if (!packed) {
        // x, red, green, blue bytes, unpacked.
        for (SInt32 x = 0; x < width; ++x) {
          row[size_t(x) * 4] = 0;
          std::memcpy(row.data() + size_t(x) * 4 + 1, in + size_t(x) * 3, 3);
        }
        PutRow(out, row.data(), rowBytes, rowBytes, &packedRow);
        continue;
      }
      // The planes lie one after the other, each width bytes long: pixels (1, 2, 3) and (4, 5, 6)
      // become 1 4 2 5 3 6. PackBits finds longer runs that way than in mixed colours.
      UInt8* red = row.data();
      UInt8* green = red + width;
      UInt8* blue = green + width;
      for (SInt32 x = 0; x < width; ++x, in += 3) {
        red[x] = in[0];
        green[x] = in[1];
        blue[x] = in[2];
      }
      PutRow(out, row.data(), width * 3, rowBytes, &packedRow);
      continue;
    }
    // Indexes are ORed into the row below, so bits of the row before must be gone, and the padding
    // at the end stays 0.
    std::fill(row.begin(), row.end(), 0);
    const UInt8* in = image.pixels.data() + size_t(y) * size_t(image.width) + left;
    // The leftmost pixel takes the high bits. At depth 2 a byte holds 4 pixels, and pixel 1 is
    // shifted by 8 - 2 * 2 = 4. The mask keeps an index too large for the depth out of its
    // neighbours' bits.
    const int depth = image.depth, perByte = 8 / depth;
    const UInt8 mask = UInt8((1 << depth) - 1);
    if (depth == 8)
      std::memcpy(row.data(), in, size_t(width));
    else
      for (SInt32 x = 0; x < width; ++x)
        row[size_t(x / perByte)] |= UInt8((in[x] & mask) << (8 - depth * (x % perByte + 1)));
    PutRow(out, row.data(), rowBytes, rowBytes, &packedRow);
  }
}

// Copies strip's columns into the image at column `left`.
void PlaceStrip(const RGBImage& strip, SInt32 left, RGBImage* image) {
  // The image must already have its full size, and the strip must fit in it from `left` on;
  // nothing is checked here.
  for (SInt32 y = 0; y < strip.height; ++y)
    std::memcpy(image->rgb.data() + (size_t(y) * size_t(image->width) + left) * 3,
                strip.rgb.data() + size_t(y) * size_t(strip.width) * 3, size_t(strip.width) * 3);
}

// Plays the picture into a 32-bit world of columns left..right of its
// frame, white first.
OSErr PlayStrip(PicHandle picture, const Rect& frame, SInt32 left, SInt32 right, RGBImage* strip) {
  // The world covers part of the frame in the picture's own coordinates. DrawPicture still gets
  // the whole frame, so the drawing keeps its scale and the world's edges cut off the rest.
  const Rect bounds{frame.top, SInt16(left), frame.bottom, SInt16(right)};
  GWorldPtr world = nullptr;
  OSErr err = NewGWorld(&world, 32, &bounds, nullptr, nullptr, useTempMem);
  if (err != noErr) return err == cNoMemErr ? OSErr(memFullErr) : err;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  RGBForeColor(&black);
  RGBBackColor(&white);
  // EraseRect paints in the background colour, so white has to be set before it. Whatever the
  // picture leaves undrawn then reads as white.
  EraseRect(&bounds);
  DrawPicture(picture, &frame);
  // The caller's port and device come back before the world is disposed of, so the current port is
  // never a world that is gone.
  SetGWorld(savedPort, savedDevice);
  err = ReadPortImage(world, strip);
  DisposeGWorld(world);
  return err;
}

}  // namespace

// The sides are checked before the product, which bounds it, and the 64-bit parameters let callers
// pass sizes without narrowing them first.
bool ImageSizeAllowed(SInt64 width, SInt64 height) {
  return width > 0 && height > 0 && width <= kLargestImageSide && height <= kLargestImageSide &&
         width * height <= kLargestImagePixels;
}

// Turns a failed allocation into false, for callers that return error codes. On failure the bytes
// stay as they were; on success old bytes are kept and added ones are zero, so callers overwrite
// what they need.
bool ResizeImageBytes(std::vector<UInt8>* bytes, size_t n) noexcept {
  try {
    bytes->resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// Unlike ResizeImageBytes this sets every entry to black, so no colours of an earlier image
// remain.
bool ResizeImagePalette(std::vector<RGBColor>* palette, size_t n) noexcept {
  try {
    palette->assign(n, RGBColor{0, 0, 0});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

std::span<const ImageCodecRow> ImageCodecTable() { return kImageCodecRows; }

// The row belongs to the static table, so the pointer stays good and is not to be freed. Null
// means an unknown type.
const ImageCodecRow* FindImageCodec(OSType subtype) {
  for (const ImageCodecRow& row : kImageCodecRows)
    if (row.subtype == subtype) return &row;
  return nullptr;
}

// Tests run from the surest signature to the vaguest. TGA comes last because its check only asks
// for plausible header values, which other data can hold by chance. Returns 0 for unknown or empty
// data. pictOffset may be null and is written only when the answer is PICT.
OSType RecognizeImageBytes(const UInt8* data, SInt64 size, SInt64* pictOffset) {
  if (data == nullptr || size <= 0) return 0;
  if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return kPngFormat;
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return kJpegFormat;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return kGifFormat;
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) return kTiffFormat;
  if (LooksLikeBmp(data, size)) return kBmpFormat;
  if (LooksLikeIco(data, size)) return kIcoFormat;
  if (LooksLikePnm(data, size)) return kPnmFormat;
  // A picture file has a document header before the picture, while picture data from elsewhere
  // starts at once. The place after the header is tried first, and the offset tells the caller
  // which one matched.
  for (SInt64 offset : {SInt64(kPictDocumentHeaderSize), SInt64(0)}) {
    if (size > offset && LooksLikePict(data + offset, size - offset)) {
      if (pictOffset != nullptr) *pictOffset = offset;
      return kPictFormat;
    }
  }
  if (LooksLikeTga(data, size)) return kTgaFormat;
  return 0;
}

OSErr DecodeImageBytes(const UInt8* data, SInt64 size, DecodedImage* image, bool decodeJpeg) {
  // The buffers keep their room: a caller decoding image after image
  // reuses it.
  image->format = 0;
  image->width = image->height = 0;
  image->depth = 32;
  image->palette.clear();
  image->pixels.clear();
  // PICT is recognized too but has no case here, so it ends in unimpErr. Callers that accept
  // pictures handle them before this call.
  const OSType format = RecognizeImageBytes(data, size);
  switch (format) {
    case kPngFormat: return DecodePngImage(data, size, image);
    case kGifFormat: return DecodeGifImage(data, size, image);
    case kTiffFormat: return DecodeTiffImage(data, size, image);
    case kBmpFormat:
    case kTgaFormat:
    case kIcoFormat:
    case kPnmFormat: return DecodePixbufImage(format, data, size, image);
    case kJpegFormat: {
      image->format = kJpegFormat;
      // Without decoding, only the size is filled in. Depth 0 marks that: ValidDecodedImage
      // refuses such an image, so it cannot be written as a picture by mistake.
      if (!decodeJpeg) {
        image->depth = 0;
        return ReadJpegSize(data, size, &image->width, &image->height);
      }
      RGBImage rgb;
      if (const OSErr err = DecodeJpegPixels(data, size, &rgb); err != noErr) return err;
      image->width = rgb.width;
      image->height = rgb.height;
      image->depth = 32;
      image->pixels = std::move(rgb.rgb);
      return noErr;
    }
    default: return unimpErr;
  }
}

OSErr DecodeImagePixels(const UInt8* data, SInt64 size, RGBImage* image) {
  SInt64 offset = 0;
  if (RecognizeImageBytes(data, size, &offset) == kPictFormat)
    return PictureWorldImage(data + offset, size - offset, image);
  DecodedImage decoded;
  // True is needed here, as a JPEG would otherwise come back with a size and no pixels for
  // ExpandToRgb.
  if (const OSErr err = DecodeImageBytes(data, size, &decoded, true); err != noErr) return err;
  return ExpandToRgb(&decoded, image);
}

OSErr EncodeImageBytes(OSType format, const RGBImage& image, int jpegQuality,
                       std::vector<UInt8>* out) {
  out->clear();
  const ImageCodecRow* row = FindImageCodec(format);
  if (row == nullptr || !row->writable) return unimpErr;
  if (!ImageSizeAllowed(image.width, image.height) ||
      image.rgb.size() != size_t(image.width) * size_t(image.height) * 3)
    return paramErr;
  switch (format) {
    case kPngFormat: return EncodePng(image, out);
    // A quality outside 0 to 100 means the default: -1 and 101 both give it, while 0 is used as it
    // is.
    case kJpegFormat:
      return EncodeJpegImage(
          image, jpegQuality >= 0 && jpegQuality <= 100 ? jpegQuality : kDefaultJpegQuality, out);
    case kGifFormat: return EncodeGifImage(image, out);
    case kTiffFormat: return EncodeTiffImage(image, out);
    case kBmpFormat: return EncodeBmpImage(image, out);
    case kPictFormat: {
      DecodedImage direct;
      direct.width = image.width;
      direct.height = image.height;
      direct.pixels = image.rgb;
      Handle picture = nullptr;
      if (const OSErr err = PictureFromDecodedImage(direct, &picture); err != noErr) return err;
      const size_t bytes = size_t(GetHandleSize(picture));
      const bool stored = ResizeImageBytes(out, kPictDocumentHeaderSize + bytes);
      // The file form puts a zeroed document header before the picture, the place
      // RecognizeImageBytes looks behind first.
      if (stored) {
        std::memset(out->data(), 0, kPictDocumentHeaderSize);
        std::memcpy(out->data() + kPictDocumentHeaderSize, *picture, bytes);
      }
      // Reached whether or not the room was found, since ResizeImageBytes reports failure instead
      // of throwing; otherwise the handle would leak.
      DisposeHandle(picture);
      return stored ? noErr : memFullErr;
    }
    default: return unimpErr;
  }
}

// Chooses how much of the original to keep: PICT data is copied, JPEG data is wrapped still
// compressed, and other formats are decoded and written as pixel opcodes. On success the caller
// owns the handle; it is null when the format is unknown.
OSErr ImagePictureFromBytes(const UInt8* data, SInt64 size, Handle* picture) {
  *picture = nullptr;
  SInt64 offset = 0;
  const OSType format = RecognizeImageBytes(data, size, &offset);
  if (format == 0) return unimpErr;
  if (format == kPictFormat) {
    // PICT data keeps its version and drawing as read.
    if (size - offset > SInt64(0x7FFFFFFF)) return paramErr;
    // The document header is left out, so the handle starts with the picture itself.
    return PtrToHand(data + offset, picture, Size(size - offset));
  }
  if (format == kJpegFormat) {
    // The whole JPEG is checked first because WriteJpegPicture asks only for its size and would
    // also wrap data whose pixels do not decode.
    if (const OSErr err = CheckJpegDecodes(data, size); err != noErr) return err;
    return WriteJpegPicture(data, size, picture);
  }
  // Pixels and picture bytes go through buffers kept between imports
  // (fresh pages for every import cost more than the copies), given back
  // when an import made them large.
  static thread_local DecodedImage image;
  OSErr err = DecodeImageBytes(data, size, &image);
  if (err == noErr) err = PictureFromDecodedImage(image, picture);
  // Assigning a new image frees the room, which clearing would not. The limit is 16 MiB: 2000 x
  // 2000 pixels need 12,000,000 bytes and can stay, 2400 x 2400 need 17,280,000 and are given
  // back.
  if (image.pixels.capacity() > kKeptImportBytes) image = DecodedImage{};
  return err;
}

OSErr PictureFromDecodedImage(const DecodedImage& image, Handle* picture) {
  *picture = nullptr;
  if (!ValidDecodedImage(image)) return paramErr;
  // The casts hold only while kLargestImageSide fits in 16 signed bits; the check above has
  // limited both sides to it.
  const Rect frame{0, 0, SInt16(image.height), SInt16(image.width)};
  static thread_local std::vector<UInt8> bytes;
  bytes.clear();
  try {
    // Packed rows rarely pass their unpacked size by much: one reservation.
    bytes.reserve(image.pixels.size() + image.pixels.size() / 64 + 4096);
    BeginPictBytes(frame, &bytes);
    // Each band is an opcode of its own, and std::min makes the last one narrower when the width
    // is no multiple of the band's.
    for (SInt32 left = 0; left < image.width; left += kWidestImageBand)
      PutImageBand(image, left, std::min(image.width, left + kWidestImageBand), &bytes);
    EndPictBytes(&bytes);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  const OSErr err = bytes.size() > size_t(0x7FFFFFFF)
                        ? OSErr(paramErr)
                        : PtrToHand(bytes.data(), picture, Size(bytes.size()));
  // clear() would keep the room; swapping with an empty vector frees it. The handle has its own
  // copy of the bytes by now.
  if (bytes.capacity() > kKeptImportBytes) std::vector<UInt8>().swap(bytes);
  return err;
}

OSErr WriteJpegPicture(const UInt8* jpeg, SInt64 size, Handle* picture) {
  *picture = nullptr;
  SInt32 width = 0, height = 0;
  if (const OSErr err = ReadJpegSize(jpeg, size, &width, &height); err != noErr) return err;
  ImageDescription description;
  // FindJpegPictureBytes looks for this codec type and for a size equal to the frame's, so the
  // values set here let an export find the JPEG again.
  description.codecType = kJpegCodec;
  description.spatialQuality = 0x200;  // normal quality: the file's own is unknown
  description.width = SInt16(width);
  description.height = SInt16(height);
  description.name = "Photo - JPEG";
  description.depth = 24;
  return WriteCompressedImagePicture(description, jpeg, size, picture);
}

// Walks the opcodes and succeeds only if one JPEG covering the whole frame is all that the picture
// draws. The outputs are written only on success and point into pict, so they live no longer than
// it does.
bool FindJpegPictureBytes(const UInt8* pict, SInt64 size, const UInt8** jpeg, SInt64* jpegSize) {
  Rect frame;
  if (!LooksLikePict(pict, size) || ReadBE16(pict + 10) != pict::kVersion ||
      ReadPictFrame(pict, size, &frame) != noErr)
    return false;
  // Opcodes start at byte 14, after the 2-byte size, the 8-byte frame, and the version opcode at
  // byte 10 with its word.
  PictByteReader r(pict, size, 14);
  const UInt8* found = nullptr;
  SInt64 foundSize = 0;
  for (;;) {
    UInt16 op = 0;
    if (!r.Word(&op)) return false;
    switch (op) {
      case pict::kNop:
      case pict::kDefHilite: break;
      case pict::kHeaderOp:
        if (!r.Skip(24)) return false;
        break;
      case pict::kClipRgn: {
        UInt16 length = 0;
        // A region's length counts its own two bytes, hence length - 2, and is at least 10: the
        // length and an 8-byte rectangle. A long comment's length, below, does not count itself.
        if (!r.Word(&length) || length < 10 || !r.Skip(length - 2)) return false;
        break;
      }
      case pict::kShortComment:
        if (!r.Skip(2)) return false;
        break;
      case pict::kLongComment: {
        UInt16 length = 0;
        if (!r.Skip(2) || !r.Word(&length) || !r.Skip(length)) return false;
        break;
      }
      case pict::kCompressedQuickTime: {
        UInt32 length = 0;
        CompressedImage image;
        // A second image ends the search, as one JPEG could not stand for both. Has() comes before
        // the read so that a false length cannot lead past the data.
        if (found != nullptr || !r.Long(&length) || !r.Has(length) ||
            ReadCompressedImage(r.Here(), length, &image) != noErr)
          return false;
        const ImageDescription& d = image.description;
        // Matrix entries are 16.16 fixed: 0x10000 is a scale of 1, and 0x000A0000 in m[6] moves
        // the image 10 to the right. The image must be unscaled, uncropped and exactly on the
        // frame, or its pixels would not be the picture's.
        const Fixed* m = image.matrix;
        const bool placedOnFrame =
            m[0] == 0x10000 && m[1] == 0 && m[3] == 0 && m[4] == 0x10000 &&
            SInt32(frame.left) == (m[6] >> 16) + image.srcRect.left &&
            SInt32(frame.top) == (m[7] >> 16) + image.srcRect.top &&
            image.srcRect.right - image.srcRect.left == frame.right - frame.left &&
            image.srcRect.bottom - image.srcRect.top == frame.bottom - frame.top &&
            d.width == frame.right - frame.left && d.height == frame.bottom - frame.top;
        if (d.codecType != kJpegCodec || !placedOnFrame || d.dataSize == 0) return false;
        found = image.data;
        foundSize = SInt64(d.dataSize);
        if (!r.Skip(length)) return false;
        break;
      }
      case pict::kOpEndPic:
        if (found == nullptr) return false;
        *jpeg = found;
        *jpegSize = foundSize;
        return true;
      // Any other opcode may draw or change how drawing looks, so the JPEG alone may not be the
      // whole picture.
      default: return false;
    }
    // Opcode data is padded to an even length: a long comment of 5 bytes begun at 14 ends at 25,
    // and the next opcode is at 26.
    if (r.At() % 2 != 0 && !r.Skip(1)) return false;
  }
}

OSErr PictureWorldImage(const UInt8* pict, SInt64 size, RGBImage* image) {
  // A picture of one pixel opcode or one JPEG gives its pixels as they are.
  OSErr err = ReadPixelPict(pict, size, image);
  // These two errors only mean that the short way does not fit this picture, so the others are
  // tried. Success and other errors, such as lack of memory, are final.
  if (err != unimpErr && err != paramErr) return err;
  const UInt8* jpeg = nullptr;
  SInt64 jpegSize = 0;
  // A JPEG that fails to decode is no error yet: the picture is then played like any other.
  if (FindJpegPictureBytes(pict, size, &jpeg, &jpegSize) &&
      DecodeJpegPixels(jpeg, jpegSize, image) == noErr)
    return noErr;
  Rect frame;
  if (ReadPictFrame(pict, size, &frame) != noErr) return paramErr;
  // Widened before subtracting, since a frame from -20000 to 20000 is 40000 wide, more than 16
  // signed bits hold.
  const SInt32 width = SInt32(frame.right) - frame.left;
  const SInt32 height = SInt32(frame.bottom) - frame.top;
  if (!ImageSizeAllowed(width, height) || size > SInt64(0x7FFFFFFF)) return paramErr;
  Handle copy = nullptr;
  if ((err = PtrToHand(pict, &copy, Size(size))) != noErr) return err;
  image->width = width;
  image->height = height;
  if (!ResizeImageBytes(&image->rgb, size_t(width) * size_t(height) * 3)) err = memFullErr;
  // A frame 10000 wide is played three times, for columns 0 to 4092, 4092 to 8184 and 8184 to
  // 10000. An error stops the loop but still reaches the disposal of the copy.
  for (SInt32 left = 0; err == noErr && left < width; left += kWidestPlayedStrip) {
    const SInt32 right = std::min(width, left + kWidestPlayedStrip);
    RGBImage strip;
    err = PlayStrip(reinterpret_cast<PicHandle>(copy), frame, frame.left + left, frame.left + right,
                    &strip);
    if (err == noErr) PlaceStrip(strip, left, image);
  }
  DisposeHandle(copy);
  return err;
}

// Gives the stored bytes where the target format allows it, and pixels encoded anew otherwise. A
// frame that cannot be read fails even for PICT, where the bytes are merely copied.
OSErr ExportPictureBytes(const UInt8* pict, SInt64 size, OSType format, int jpegQuality,
                         std::vector<UInt8>* out) {
  out->clear();
  const ImageCodecRow* row = FindImageCodec(format);
  if (row == nullptr || !row->writable) return unimpErr;
  Rect frame;
  if (ReadPictFrame(pict, size, &frame) != noErr) return paramErr;
  if (format == kPictFormat) {
    if (!ResizeImageBytes(out, size_t(kPictDocumentHeaderSize) + size_t(size))) return memFullErr;
    std::memset(out->data(), 0, kPictDocumentHeaderSize);
    std::memcpy(out->data() + kPictDocumentHeaderSize, pict, size_t(size));
    return noErr;
  }
  const UInt8* jpeg = nullptr;
  SInt64 jpegSize = 0;
  // The embedded JPEG is handed out as it was stored, without further loss; jpegQuality has no
  // effect on this path.
  if (format == kJpegFormat && FindJpegPictureBytes(pict, size, &jpeg, &jpegSize)) {
    if (!ResizeImageBytes(out, size_t(jpegSize))) return memFullErr;
    std::memcpy(out->data(), jpeg, size_t(jpegSize));
    return noErr;
  }
  // The pixels go through an image kept between exports, as imports do.
  static thread_local RGBImage image;
  OSErr err = PictureWorldImage(pict, size, &image);
  if (err == noErr) err = EncodeImageBytes(format, image, jpegQuality, out);
  // The limit is 4 MiB here: 1000 x 1000 pixels need 3,000,000 bytes and can stay, 1200 x 1200
  // need 4,320,000 and are freed. This runs after errors too.
  if (image.rgb.capacity() > kKeptExportBytes) image = RGBImage{};
  return err;
}

}  // namespace platform::draw
