/*
 * Hands picture import and export on to the drawing layer, and lists the rows its codec table
 * marks writable, in table order.
 */
#include "language/commands/PictureImages.h"

namespace language::commands {

OSErr PictureFromImageBytes(const UInt8* data, SInt64 size, Handle* picture) {
  return platform::draw::ImagePictureFromBytes(data, size, picture);
}

const std::vector<ImageExporter>& ImageExporters() {
  // Built on the first call and kept, so later calls return the same vector.
  static const std::vector<ImageExporter> exporters = [] {
    std::vector<ImageExporter> rows;
    for (const platform::draw::ImageCodecRow& row : platform::draw::ImageCodecTable())
      if (row.writable) rows.push_back({row.subtype, row.name});
    return rows;
  }();
  return exporters;
}

OSErr ExportPicture(const UInt8* pict, SInt64 size, OSType format, std::vector<UInt8>* out) {
  return platform::draw::ExportPictureBytes(pict, size, format, -1, out);
}

}  // namespace language::commands
