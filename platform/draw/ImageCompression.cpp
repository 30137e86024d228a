// CompressPicture: a picture played into a white 32-bit world of its frame
// and written again as one compressed image ('jpeg') or one uncompressed
// pixel map ('raw '). Those are the only codecs written; the older movie
// codecs are decoded by the player but never encoded, so asking for them
// answers noCodecErr rather than data of another kind. The playing, the
// JPEG encoder and both picture writers are the codec table's
// (ImageCodecs.h, PictFrames.h).
#include "platform/draw/ImageCompression.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"

namespace {

std::string CodecText(CodecType codec) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((codec >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

// The picture of the played pixels in the codec asked for.
OSErr CompressedPictureOf(const platform::RGBImage& image, CodecQ quality, CodecType cType,
                          Handle* picture) {
  if (cType == kRawCodecType) return platform::WritePixelPict(image, picture);
  std::vector<UInt8> jpeg;
  if (const OSErr err = platform::draw::EncodeImageBytes(
          MakeOSType("JPEG"), image, platform::draw::JpegQualityOfCodecQ(quality), &jpeg))
    return err;
  return platform::draw::WriteJpegPicture(jpeg.data(), SInt64(jpeg.size()), picture);
}

}  // namespace

OSErr CompressPicture(PicHandle srcPicture, PicHandle dstPicture, CodecQ quality, CodecType cType) {
  if (cType != kJPEGCodecType && cType != kRawCodecType) {
    platform::Logf(platform::LogLevel::kWarning,
                   "picture compression: codec '%s' is read but never written; the picture is "
                   "left as it was",
                   CodecText(cType).c_str());
    return noCodecErr;
  }
  auto src = reinterpret_cast<Handle>(srcPicture);
  auto dst = reinterpret_cast<Handle>(dstPicture);
  if (!src || !*src || !dst) return paramErr;
  platform::RGBImage image;
  {
    const SInt8 state = HGetState(src);
    HLock(src);
    const OSErr err = platform::draw::PictureWorldImage(reinterpret_cast<const UInt8*>(*src),
                                                        GetHandleSize(src), &image);
    HSetState(src, state);
    if (err != noErr) return err == memFullErr ? memFullErr : paramErr;
  }
  Handle made = nullptr;
  if (const OSErr err = CompressedPictureOf(image, quality, cType, &made))
    return err == memFullErr ? memFullErr : paramErr;
  // The destination changes only once the whole result is there.
  const Size size = GetHandleSize(made);
  SetHandleSize(dst, size);
  OSErr err = MemError() != noErr ? memFullErr : noErr;
  if (err == noErr) std::memcpy(*dst, *made, size_t(size));
  DisposeHandle(made);
  return err;
}

namespace platform::draw {

int JpegQualityOfCodecQ(CodecQ quality) {
  const SInt64 q = std::min<SInt64>(quality, codecLosslessQuality);
  return int(25 + (q * 75 + codecLosslessQuality / 2) / codecLosslessQuality);
}

}  // namespace platform::draw
