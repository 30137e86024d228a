// The picture commands' importers and exporters: the drawing layer's one
// table of image formats (platform/draw/ImageCodecs.h), named as the
// commands use it. Import recognises the data by its first bytes; export
// plays the picture and encodes it, or gives PICT data a document header.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/ImageCodecs.h"

namespace language::commands {

// PICT data (no trailer, a new handle the caller owns) of image data of any
// readable format, or of PICT data with or without its document header.
// The decoder's error; unimpErr for bytes no importer reads.
[[nodiscard]] OSErr PictureFromImageBytes(const UInt8* data, SInt64 size, Handle* picture);

// The formats pictures are exported to (the table's writable rows), in the
// order they are listed.
struct ImageExporter {
  OSType type;
  const char* name;
};
const std::vector<ImageExporter>& ImageExporters();

// Image data of the format (one of ImageExporters) for PICT data, JPEG at
// the default quality: 'PICT' gives a PICT document (512 zero bytes, then
// the data). unimpErr for a format without an exporter, paramErr for data
// without a frame.
[[nodiscard]] OSErr ExportPicture(const UInt8* pict, SInt64 size, OSType format,
                                  std::vector<UInt8>* out);

// The 512 bytes before PICT data in a PICT document.
inline constexpr SInt32 kPictDocumentHeaderSize = platform::draw::kPictDocumentHeaderSize;

}  // namespace language::commands
