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
// silent substitute. CompressedImageOpcode.h reads and writes the opcode;
// docs/formats/pict.md gives the byte layout.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/CompressedImageOpcode.h"
#include "platform/draw/PictFrames.h"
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

// noCodecErr (platform/MacTypes.h) answers a codec that is not written.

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

// Recompresses srcPicture into dstPicture (whose contents are replaced):
// the picture is played into a white 32-bit world of its frame, then
// - 'jpeg': one compressed image of that world at the JPEG quality of
//   `quality` (codecMinQuality..codecLosslessQuality onto 25..100);
// - 'raw ': one uncompressed 32-bit pixel map (DirectBitsRect) of it;
// either way a picture of frame (0, 0, height, width).
// Any other codec: noCodecErr, dstPicture untouched and a log line naming the
// codec. paramErr for a null or empty picture or a null destination;
// memFullErr (dstPicture untouched) when memory runs out.
[[nodiscard]] OSErr CompressPicture(PicHandle srcPicture, PicHandle dstPicture, CodecQ quality,
                                    CodecType cType);

namespace platform::draw {

// The JPEG quality (25 to 100) of a codec quality (clamped to
// codecMinQuality..codecLosslessQuality).
int JpegQualityOfCodecQ(CodecQ quality);

// Decodes one frame of a compressed image (the description and data of a
// compressed image opcode, CompressedImageOpcode.h) into red, green, blue
// pixels. The description's colour table (else the standard table of the
// depth, or grey levels from white for depths 33 to 40) colours indexed
// depths. paramErr for damaged or short data, a size past the image limits
// (ImageCodecs.h) or a depth the codec does not have; unimpErr for a codec
// that is not played; memFullErr.
[[nodiscard]] OSErr DecodeCompressedImage(const ImageDescription& desc, const UInt8* data,
                                          SInt64 size, RGBImage* image);

}  // namespace platform::draw
