/*
 * Reads a port into an image, encodes it as PNG in memory and only then opens the file, so a
 * failed encoding leaves an existing file untouched.
 */
#include "platform/draw/Snapshots.h"

#include <fstream>
#include <vector>

#include "platform/draw/PngImages.h"
#include "platform/draw/PortImages.h"

namespace platform::sim {

OSErr SaveImagePNG(const RGBImage& image, const std::string& posixPath) {
  std::vector<UInt8> png;
  if (const OSErr err = draw::EncodePng(image, &png); err != noErr) return err;
  std::ofstream out(posixPath, std::ios::binary | std::ios::trunc);
  if (!out) return fnfErr;
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // Flushing here lets a failed write of buffered bytes come back as ioErr.
  return out.flush() ? noErr : ioErr;
}

OSErr SavePortPNG(CGrafPtr port, const std::string& posixPath) {
  RGBImage image;
  if (const OSErr err = draw::ReadPortImage(port, &image); err != noErr) return err;
  return SaveImagePNG(image, posixPath);
}

}  // namespace platform::sim
