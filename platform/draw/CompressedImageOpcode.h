// The data of the compressed image opcode 0x8200 (and the image
// description inside it): one writer for whoever records a compressed image
// (JPEG import, recompression) and one reader for the player, so the two
// agree byte for byte. docs/formats/pict.md lays the bytes out.
//
// After the opcode word and its 32-bit data length, big-endian:
//   version (2), a 3 x 3 matrix of Fixed (36; the last column 2.30 Fract),
//   matte size (4), matte rectangle (8), transfer mode (2), source
//   rectangle (8), accuracy (4), mask size (4), the matte (matte size
//   bytes), the mask region (mask size bytes), the image description (its
//   own size first, at least 86 bytes; a colour table may follow its fixed
//   fields inside that size), then the image data (the description's data
//   size bytes).
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace platform::draw {

// The fixed fields of an image description, in stored order.
inline constexpr SInt32 kImageDescriptionSize = 86;

struct ImageDescription {
  OSType codecType = 0;  // 'jpeg', 'raw ', 'rle ', ...
  SInt16 version = 0;
  SInt16 revisionLevel = 0;
  OSType vendor = 0;
  UInt32 temporalQuality = 0;
  UInt32 spatialQuality = 0;
  SInt16 width = 0;
  SInt16 height = 0;
  Fixed hRes = 0x00480000;  // 72 dpi
  Fixed vRes = 0x00480000;
  UInt32 dataSize = 0;  // bytes of image data after the description
  SInt16 frameCount = 1;
  std::string name;    // at most 31 bytes stored
  SInt16 depth = 24;   // 1..32 colour, 33..40 grey
  SInt16 clutID = -1;  // -1: none; 0: `colorTable` stored after the fixed fields
  std::vector<RGBColor> colorTable;
};

// What an 0x8200 opcode's data holds, the image data left within it.
struct CompressedImage {
  Fixed matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  Rect srcRect{0, 0, 0, 0};
  SInt16 mode = 0;  // srcCopy
  ImageDescription description;
  const UInt8* data = nullptr;  // description.dataSize bytes
};

// Reads an 0x8200 opcode's data (the bytes after its length, `length` of
// them). Every size is checked against `length`: paramErr for damaged data
// (a size past the data, a description shorter than its fixed fields, a
// colour table of more than 256 entries), never a read past it.
[[nodiscard]] OSErr ReadCompressedImage(const UInt8* opData, SInt64 length, CompressedImage* out);

// Appends the opcode word 0x8200, its length and its data for the image
// (identity matrix, source rectangle (0, 0, height, width), no matte or
// mask) to `out`. The description's dataSize is set from `size`. paramErr
// for an empty image or data past 32 bits.
[[nodiscard]] OSErr AppendCompressedImageOpcode(const ImageDescription& description,
                                                const UInt8* data, SInt64 size,
                                                std::vector<UInt8>* out);

// A version 2 picture (the caller's handle) of the frame (0, 0, height,
// width) at 72 dpi that draws the one compressed image. paramErr as above,
// memFullErr.
[[nodiscard]] OSErr WriteCompressedImagePicture(const ImageDescription& description,
                                                const UInt8* data, SInt64 size, Handle* picture);

}  // namespace platform::draw
