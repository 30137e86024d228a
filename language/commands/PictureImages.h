// Image importers and exporters of the picture commands: PNG through
// libpng, JPEG through libjpeg, GIF (reading) through giflib, PICT by the
// platform's own PICT module. An imported image becomes a picture of one
// direct-pixels opcode of the image's size; PICT data is kept as it is.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/PictFrames.h"

namespace language::commands {

enum class ImageFormat { kUnknown, kPict, kPng, kJpeg, kGif };

// The format the bytes are in, from their signature; PICT data with or
// without the 512-byte document header. *pictOffset (may be null) receives
// where PICT data starts.
ImageFormat SniffImageFormat(const UInt8* data, SInt64 size, SInt64* pictOffset = nullptr);

// The pixels of PNG, JPEG or GIF data, transparent pixels laid on white.
// paramErr for damaged data or an image too large for a picture (refused
// before its pixels are allocated), memFullErr, unimpErr for other formats.
[[nodiscard]] OSErr DecodeImage(const UInt8* data, SInt64 size, platform::RGBImage* image);

// PNG and JPEG data of the pixels. quality 0..100 for JPEG.
[[nodiscard]] OSErr EncodePng(const platform::RGBImage& image, std::vector<UInt8>* out);
[[nodiscard]] OSErr EncodeJpeg(const platform::RGBImage& image, int quality,
                               std::vector<UInt8>* out);

// PICT data (no trailer, a new handle the caller owns) of PNG, JPEG, GIF or
// PICT bytes. The error of the decoder; unimpErr for any other bytes.
[[nodiscard]] OSErr PictureFromImageBytes(const UInt8* data, SInt64 size, Handle* picture);

// The formats pictures are exported to, in the order they are listed.
struct ImageExporter {
  OSType type;
  const char* name;
};
const std::vector<ImageExporter>& ImageExporters();

// The pixels of a picture: those of a picture of one pixel opcode as they
// are, any other drawing played into a 32-bit world of its frame (white
// where it draws nothing). paramErr for data without a frame.
[[nodiscard]] OSErr PicturePixels(const UInt8* pict, SInt64 size, platform::RGBImage* image);

// Image data of the format (one of ImageExporters) for PICT data: 'PICT'
// gives a PICT document (512 zero bytes, then the data); 'PNGf' and 'JPEG'
// encode its pixels (PicturePixels). unimpErr for a format without an
// exporter.
[[nodiscard]] OSErr ExportPicture(const UInt8* pict, SInt64 size, OSType format,
                                  std::vector<UInt8>* out);

// The 512 bytes before PICT data in a PICT document.
inline constexpr SInt32 kPictDocumentHeaderSize = 512;

}  // namespace language::commands
