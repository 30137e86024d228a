// CompressPicture: a picture played into a white 32-bit world of its frame
// and written again as one compressed image ('jpeg') or one uncompressed
// pixel map ('raw '). Those are the only codecs written; the older movie
// codecs are decoded by the player but never encoded, so asking for them
// answers noCodecErr rather than data of another kind.
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCompression.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PictureRecorder.h"
#include "platform/draw/QuickDraw.h"

namespace {

std::string CodecText(CodecType codec) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((codec >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

// The world's pixels as JPEG data at the quality.
OSErr EncodeWorldJpeg(GWorldPtr world, int quality, std::vector<UInt8>* out) {
  PixMapHandle pm = GetGWorldPixMap(world);
  const Rect bounds = (**pm).bounds;
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  tjhandle tj = tjInitCompress();
  if (!tj) return memFullErr;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Fine detail keeps its colour at the top qualities; below, the usual
  // halved chroma.
  const int subsampling = quality >= 90 ? TJSAMP_444 : TJSAMP_420;
  OSErr err = memFullErr;
  if (tjCompress2(tj, reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pm)), width,
                  GetPixRowBytes(pm), height, TJPF_XRGB, &jpeg, &size, subsampling, quality,
                  0) == 0) {
    try {
      out->assign(jpeg, jpeg + size);
      err = noErr;
    } catch (const std::bad_alloc&) {
    }
  }
  tjFree(jpeg);
  tjDestroy(tj);
  return err;
}

// An uncompressed 32-bit pixel map of the world, recorded over the frame.
OSErr RecordWorld(GWorldPtr world, const Rect& frame, PicHandle* picture) {
  *picture = nullptr;
  CGrafPtr port = CreateNewPort();
  if (!port) return memFullErr;
  SetGWorld(port, nullptr);
  const OpenCPicParams header{frame, 0x00480000, 0x00480000, -2, 0, 0};
  OSErr err = memFullErr;
  if (PicHandle recorded = OpenCPicture(&header)) {
    ClipRect(&frame);
    CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(port), &frame, &frame,
             srcCopy, nullptr);
    ClosePicture();
    if (platform::draw::RecordingRanOutOfMemory(recorded)) {
      KillPicture(recorded);
    } else {
      *picture = recorded;
      err = noErr;
    }
  }
  DisposePort(port);
  return err;
}

OSErr CompressWorld(GWorldPtr world, const Rect& frame, CodecQ quality, CodecType cType,
                    PicHandle* picture) {
  if (cType == kRawCodecType) return RecordWorld(world, frame, picture);
  std::vector<UInt8> jpeg;
  const int jpegQuality = platform::draw::JpegQualityOfCodecQ(quality);
  if (const OSErr err = EncodeWorldJpeg(world, jpegQuality, &jpeg)) return err;
  ImageDescription desc;
  desc.cType = kJPEGCodecType;
  desc.width = SInt16(frame.right - frame.left);
  desc.height = SInt16(frame.bottom - frame.top);
  desc.spatialQuality = std::min(quality, codecLosslessQuality);
  desc.depth = 24;
  static constexpr char kName[] = "Photo - JPEG";
  desc.name[0] = sizeof kName - 1;
  std::memcpy(desc.name + 1, kName, sizeof kName - 1);
  return platform::draw::NewCompressedImagePicture(desc, nullptr, jpeg.data(),
                                                   SInt64(jpeg.size()), &frame, picture);
}

}  // namespace

OSErr CompressPicture(PicHandle srcPicture, PicHandle dstPicture, CodecQ quality,
                      CodecType cType) {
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
  Rect frame{};
  if (platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*src), GetHandleSize(src), &frame) !=
      noErr)
    return paramErr;

  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) != noErr) return memFullErr;
  SetGWorld(world, nullptr);
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBBackColor(&white);
  EraseRect(&frame);
  DrawPicture(srcPicture, &frame);
  PicHandle made = nullptr;
  OSErr err = CompressWorld(world, frame, quality, cType, &made);
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  if (err != noErr) return err;
  // The destination changes only once the whole result is there.
  auto result = reinterpret_cast<Handle>(made);
  const Size size = GetHandleSize(result);
  SetHandleSize(dst, size);
  if (MemError() != noErr) {
    err = memFullErr;
  } else {
    std::memcpy(*dst, *result, size_t(size));
  }
  DisposeHandle(result);
  return err;
}

namespace platform::draw {

int JpegQualityOfCodecQ(CodecQ quality) {
  const SInt64 q = std::min<SInt64>(quality, codecLosslessQuality);
  return int(25 + (q * 75 + codecLosslessQuality / 2) / codecLosslessQuality);
}

}  // namespace platform::draw
