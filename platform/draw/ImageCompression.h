// Compressed images in pictures: the image description that heads one, the
// picture of a single compressed image (opcode 0x8200), decoding its data
// into 32-bit pixels for the player, and CompressPicture, which recompresses
// a whole picture.
//
// The player decodes 'jpeg' through TurboJPEG, 'raw ' itself, and the older
// movie codecs 'rle ', 'rpza', 'smc ' and 'cvid' through libavcodec's
// decoders. Nothing here encodes those older codecs: CompressPicture writes
// 'jpeg' or an uncompressed pixel map and refuses every other codec with
// noCodecErr, since handing back data of another kind than asked would be a
// silent substitute. docs/formats/pict.md gives the byte layout.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PixelTypes.h"

using CodecType = OSType;
// A codec's quality, codecMinQuality to codecLosslessQuality.
using CodecQ = UInt32;

inline constexpr CodecType kJPEGCodecType = MakeOSType("jpeg");
inline constexpr CodecType kRawCodecType = MakeOSType("raw ");
inline constexpr CodecType kAnimationCodecType = MakeOSType("rle ");
inline constexpr CodecType kVideoCodecType = MakeOSType("rpza");
inline constexpr CodecType kGraphicsCodecType = MakeOSType("smc ");
inline constexpr CodecType kCinepakCodecType = MakeOSType("cvid");

inline constexpr CodecQ codecMinQuality = 0x000;
inline constexpr CodecQ codecLowQuality = 0x100;
inline constexpr CodecQ codecNormalQuality = 0x200;
inline constexpr CodecQ codecHighQuality = 0x300;
inline constexpr CodecQ codecMaxQuality = 0x3FF;
inline constexpr CodecQ codecLosslessQuality = 0x400;

// A codec that cannot do what was asked (here: any codec CompressPicture
// does not write).
inline constexpr OSErr noCodecErr = -8961;

// The standard compression settings' spatial part, laid out as the toolbox
// had it (2-byte alignment: codecType 0, codec 4, depth 8, spatialQuality
// 10). codec names a particular compressor; 0 is "any".
#pragma pack(push, 2)
struct SCSpatialSettings {
  CodecType codecType;
  UInt32 codec;
  SInt16 depth;
  CodecQ spatialQuality;
};
#pragma pack(pop)
static_assert(sizeof(SCSpatialSettings) == 14);

// What a compressed image is: its codec, size in pixels and depth (1, 2, 4,
// 8 indexed; 16, 24, 32 direct; 33, 34, 36, 40 grey levels of 1 to 8 bits),
// the size of its data (0 when unknown) and its name. Host order; the
// picture carries the 86-byte stored form.
struct ImageDescription {
  CodecType cType = 0;
  UInt32 vendor = 0;
  CodecQ temporalQuality = 0;
  CodecQ spatialQuality = 0;
  SInt16 width = 0;
  SInt16 height = 0;
  Fixed hRes = 0x00480000;
  Fixed vRes = 0x00480000;
  SInt32 dataSize = 0;
  SInt16 frameCount = 1;
  Str31 name{};
  SInt16 depth = 32;
  // -1: the standard table of the depth; 0: a colour table follows the
  // description (the `table` of the calls below).
  SInt16 clutID = -1;
};

// Recompresses srcPicture into dstPicture (whose contents are replaced):
// the picture is played into a white 32-bit world of its frame, then
// - 'jpeg': one compressed image of that world at the JPEG quality of
//   `quality` (codecMinQuality..codecLosslessQuality onto 25..100);
// - 'raw ': one uncompressed 32-bit pixel map (DirectBitsRect) of it.
// Any other codec: noCodecErr, dstPicture untouched and a log line naming the
// codec. paramErr for a null or empty picture or a null destination;
// memFullErr (dstPicture untouched) when memory runs out.
[[nodiscard]] OSErr CompressPicture(PicHandle srcPicture, PicHandle dstPicture, CodecQ quality,
                                    CodecType cType);

namespace platform::draw {

// The JPEG quality (25 to 100) of a codec quality (clamped to
// codecMinQuality..codecLosslessQuality).
int JpegQualityOfCodecQ(CodecQ quality);

// A version 2 picture of one compressed image: the frame `frame` (its size
// the image's; (0, 0, height, width) when frame is null), the extended
// header at 72 dpi, a clip of the frame, one 0x8200 opcode (identity matrix
// moved to the frame's top-left, source rectangle the whole image, mode
// srcCopy, no matte or mask), the description (`table` after it when
// clutID is 0) and the data as given, the end opcode. desc.dataSize is
// written as `size`. paramErr for an empty or too large image, or a table
// missing where clutID asks for one; memFullErr.
[[nodiscard]] OSErr NewCompressedImagePicture(const ImageDescription& desc, CTabHandle table,
                                              const UInt8* data, SInt64 size, const Rect* frame,
                                              PicHandle* picture);

// The compressed image a picture is made of, when it draws nothing else
// (only version, header, highlight, clip, comment and no-op opcodes besides
// one 0x8200): its description and its data's place inside the picture's
// bytes. False for any other picture or damaged data.
struct SoleCompressedImage {
  ImageDescription desc;
  SInt64 dataOffset = 0;
  SInt64 dataSize = 0;
};
bool FindSoleCompressedImage(const UInt8* picture, SInt64 size, SoleCompressedImage* image);

// The data of a compressed image opcode, read and checked: 0x8200 carries
// the matrix, matte, mode, source rectangle, accuracy and mask before the
// description; 0x8201 only the matrix and matte (its source rectangle is the
// whole image, its mode srcCopy). Offsets count from the start of the
// opcode's data. paramErr when a length runs past `length`, the description
// is shorter than 86 bytes, its colour table does not fit it, or the data
// is shorter than the description's dataSize.
struct CompressedImageRecord {
  Fixed matrix[9] = {};
  SInt16 mode = srcCopy;
  Rect srcRect{0, 0, 0, 0};
  ImageDescription desc;
  std::vector<RGBColor> palette;  // the description's colour table, by index
  SInt64 dataOffset = 0;
  SInt64 dataSize = 0;
};
[[nodiscard]] OSErr ReadCompressedImageRecord(const UInt8* data, SInt64 length, bool compressed,
                                              CompressedImageRecord* record);

// Decoded pixels of a compressed image: 32 bits a pixel as a 32-bit pixel
// map holds them (x, red, green, blue bytes), rows top to bottom, no padding.
struct DecodedImage {
  SInt32 width = 0;
  SInt32 height = 0;
  std::vector<UInt8> xrgb;
};

// Decodes one frame of a compressed image. `palette` (null or empty: the
// standard table of the depth, or grey levels from white for depths 33 to
// 40) colours indexed depths. paramErr for damaged or short data, a size past the limits
// (64 M pixels, sides up to 32,767) or a depth the codec does not have;
// unimpErr for a codec that is not played; memFullErr.
[[nodiscard]] OSErr DecodeCompressedImage(const ImageDescription& desc,
                                          const std::vector<RGBColor>* palette, const UInt8* data,
                                          SInt64 size, DecodedImage* image);

}  // namespace platform::draw
