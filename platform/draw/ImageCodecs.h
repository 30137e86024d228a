// The program's image importers and exporters: one table of the formats it
// reads and writes, and the conversions between image bytes and pictures
// that every caller (the framework's picture calls, the picture commands,
// the web server) goes through.
//
// Each format's work is done by its library, never by a codec of ours:
// libpng, libjpeg-turbo's TurboJPEG interface, giflib, libtiff (in memory),
// gdk-pixbuf for BMP and the older formats; PICT is our own picture format.
// The format of data is recognised by its first bytes, never by a file type.
//
// Image bytes come from outside (files, BLOBs, clients): every decoder runs
// with the size limits below set before it allocates pixels, and the
// libraries' error exits (libpng's and libjpeg's longjmp) land in C-style
// functions that own nothing with a destructor. Damaged or truncated data
// answers paramErr, an image too large paramErr before anything is
// allocated, exhausted memory memFullErr.
//
// Import keeps what the format gives: an indexed image (PNG with a palette,
// GIF, 8-bit TIFF and BMP) becomes PackBitsRect opcodes of its depth with
// its own colour table; a direct image DirectBitsRect opcodes at 32 bits;
// a JPEG stays compressed, one 0x8200 opcode whose image description names
// 'jpeg' around the file's bytes untouched. Images wider than a pixel map
// row allows are recorded as vertical bands that play as one image.
// Export plays a picture into a 32-bit world of its frame, white first, and
// encodes those pixels.
#pragma once

#include <span>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/PictFrames.h"

namespace platform::draw {

// The library that does a format's work.
enum class ImageLibrary : UInt8 {
  kPict,  // our own picture reader and writer
  kLibpng,
  kTurboJpeg,  // libjpeg-turbo's TurboJPEG interface
  kGiflib,
  kLibtiff,  // through TIFFClientOpen over memory
  kGdkPixbuf,
};

// One importer ('grip') and exporter ('grex') of the table. A row that is
// readable has an importer, one that is writable an exporter.
struct ImageCodecRow {
  OSType subtype;             // the format: 'PICT', 'PNGf', 'JPEG', ...
  const char* name;           // the component's name
  const char* information;    // its information string
  OSType fileType;            // the default file type
  OSType creator;             // the default creator: kImageCodecCreator
  OSType extension;           // the default file name extension, as a code ('png ')
  const char* extensionText;  // the same without padding ("png")
  bool readable;
  bool writable;
  ImageLibrary library;
};

inline constexpr OSType kImageCodecCreator = MakeOSType("Q706");

// The rows in their fixed order: PICT, PNG, JPEG, GIF, TIFF, BMP, then the
// read-only TGA ('TPIC'), ICO ('ICO ') and PNM ('PNM ').
std::span<const ImageCodecRow> ImageCodecTable();
// The row of a subtype; null when the table has none.
const ImageCodecRow* FindImageCodec(OSType subtype);

// Limits every decoder enforces before allocating: more pixels than this
// are refused, and no picture opcode's row is wider than a band.
inline constexpr SInt64 kLargestImagePixels = 64'000'000;
inline constexpr SInt32 kLargestImageSide = 0x7FFF;  // a picture frame's coordinates
inline constexpr SInt32 kWidestImageBand = 4092;     // 32-bit pixels in one opcode's row

// The JPEG quality (0..100) of exports that are given none.
inline constexpr int kDefaultJpegQuality = 75;

// The subtype of the readable row whose signature the data starts with; 0
// when none. PICT is recognised with or without its 512-byte document
// header; *pictOffset (may be null) receives where its picture starts.
OSType RecognizeImageBytes(const UInt8* data, SInt64 size, SInt64* pictOffset = nullptr);

// An image as its format gives it.
struct DecodedImage {
  OSType format = 0;  // the row it was read by
  SInt32 width = 0;
  SInt32 height = 0;
  // 1, 2, 4 or 8: indexed, `pixels` holds one colour index a pixel and
  // `palette` the colours by index; 32: direct, `pixels` holds red, green,
  // blue bytes a pixel; 0: a JPEG left compressed (size from its header,
  // no pixels).
  SInt16 depth = 32;
  std::vector<RGBColor> palette;
  std::vector<UInt8> pixels;  // rows top to bottom, no padding
};

// Decodes image data of any readable row except PICT (unimpErr for PICT
// and unknown data). Fully transparent pixels become white (an indexed
// image's transparent entry turns white in its palette). A JPEG is only
// measured unless `decodeJpeg`, then it arrives at depth 32.
[[nodiscard]] OSErr DecodeImageBytes(const UInt8* data, SInt64 size, DecodedImage* image,
                                     bool decodeJpeg = false);

// The same, every format as red, green, blue pixels (indexes looked up).
[[nodiscard]] OSErr DecodeImagePixels(const UInt8* data, SInt64 size, RGBImage* image);

// The width and height a JPEG's header gives; paramErr when it has none.
[[nodiscard]] OSErr ReadJpegSize(const UInt8* data, SInt64 size, SInt32* width, SInt32* height);
// The pixels of JPEG data through TurboJPEG, within the limits above.
[[nodiscard]] OSErr DecodeJpegPixels(const UInt8* data, SInt64 size, RGBImage* image);

// Image data of a writable row's format for the pixels: 'PNGf' lossless,
// 'JPEG' at jpegQuality (0..100; out of range: kDefaultJpegQuality), 'GIFf'
// through the standard 8-bit colour table (nearest entry), 'TIFF' with
// Deflate, 'BMPf' 24-bit. 'PICT' gives a picture document of one pixel
// opcode. unimpErr for any other format, paramErr for an empty image or
// one past the limits, memFullErr.
[[nodiscard]] OSErr EncodeImageBytes(OSType format, const RGBImage& image, int jpegQuality,
                                     std::vector<UInt8>* out);

// ---- GIF of indexed pixels. The one GIF writer: the 'GIFf' export above
// maps its pixels to the standard 8-bit table and comes here, and a picture
// drawn into an 8-bit world hands its indexes and table over as they are.

struct IndexedGifPixels {
  const UInt8* pixels = nullptr;  // one index a pixel, rows top first
  SInt64 rowBytes = 0;            // from one row's start to the next; at least width
  SInt32 width = 0;
  SInt32 height = 0;
  const RGBColor* colours = nullptr;  // the table by index
  SInt32 colourCount = 0;             // 1 to 256
};

// No transparent index asked: the data is a GIF87a.
inline constexpr SInt32 kNoGifTransparency = -1;

// GIF data of the pixels, not interlaced, background index 0. The table is
// written with 2^b entries, b the fewest bits that index colourCount
// entries (the entries past colourCount black), and the screen flags byte
// is 0x80 | (b - 1) << 5 | (b - 1). transparentFrom kNoGifTransparency
// gives a GIF87a; 0 or more a GIF89a whose graphic control extension
// (flags 1, delay 0) names the transparent index: the top-left pixel's when
// its colour is white (all three components 0xFFFF), else the table's first
// white entry, else transparentFrom. paramErr for no pixels, an image past
// the limits, rows shorter than the width, a table of no or more than 256
// entries or a transparentFrom past the written table; memFullErr.
[[nodiscard]] OSErr EncodeIndexedGif(const IndexedGifPixels& image, SInt32 transparentFrom,
                                     std::vector<UInt8>* out);

// ---- Pictures

// A new picture (the caller's handle, no document header) of image data of
// any readable row, as the header comment says: PICT data is kept as it is
// (its document header dropped), indexed images keep their depth and
// table, a JPEG keeps its bytes. The decoder's error; unimpErr for data no
// row reads.
[[nodiscard]] OSErr ImagePictureFromBytes(const UInt8* data, SInt64 size, Handle* picture);

// A picture of the decoded image (not a JPEG left compressed): indexed
// images as PackBitsRect opcodes of their depth and palette, direct ones
// as DirectBitsRect at 32 bits; vertical bands of at most kWidestImageBand.
[[nodiscard]] OSErr PictureFromDecodedImage(const DecodedImage& image, Handle* picture);

// A picture of one 0x8200 opcode: the JPEG's bytes untouched behind an
// image description of codec 'jpeg' with the size from its header, the
// frame that size.
[[nodiscard]] OSErr WriteJpegPicture(const UInt8* jpeg, SInt64 size, Handle* picture);

// When the picture draws nothing but one 0x8200 'jpeg' opcode whose image
// fills its frame: true and the JPEG's bytes within the picture.
bool FindJpegPictureBytes(const UInt8* pict, SInt64 size, const UInt8** jpeg, SInt64* jpegSize);

// The picture played into a 32-bit world of its frame's size, white first:
// the pixels every export encodes. paramErr for data without a frame.
[[nodiscard]] OSErr PictureWorldImage(const UInt8* pict, SInt64 size, RGBImage* image);

// Image data of a writable row's format for the picture (PICT data, no
// document header): 'PICT' gives a picture document (512 zero bytes, then
// the data); a picture of one 0x8200 'jpeg' opcode exported to 'JPEG'
// gives its JPEG bytes back; any other export encodes PictureWorldImage.
// jpegQuality as EncodeImageBytes. unimpErr for a format without an
// exporter.
[[nodiscard]] OSErr ExportPictureBytes(const UInt8* pict, SInt64 size, OSType format,
                                       int jpegQuality, std::vector<UInt8>* out);

// The 512 bytes in front of the picture in a picture document.
inline constexpr SInt32 kPictDocumentHeaderSize = 512;

}  // namespace platform::draw
