// Pictures of compressed images for tests: a test image is encoded with
// libavcodec's encoder of an older movie codec ('rle ', 'rpza', 'smc ',
// 'cvid') and wrapped in a picture of one compressed image, as a picture
// from an older program would carry it. The server itself never encodes
// these codecs; only tests make such fixtures.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "platform/draw/ImageCompression.h"
#include "platform/draw/PictFrames.h"

namespace platform::draw::test {

// An image of indexes into a palette (at most 256 colours), for 'smc '.
struct IndexedTestImage {
  SInt32 width = 0;
  SInt32 height = 0;
  std::vector<UInt8> indexes;
  std::vector<RGBColor> palette;
};

// A deterministic image with smooth gradients, flat blocks and sharp edges,
// so run-length, vector and block codecs each have something to do.
inline RGBImage CodecTestImage(SInt32 width, SInt32 height) {
  RGBImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(size_t(width) * size_t(height) * 3);
  for (SInt32 y = 0; y < height; ++y) {
    for (SInt32 x = 0; x < width; ++x) {
      UInt8* p = &image.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      const bool block = (x / 8 + y / 8) % 3 == 0;
      p[0] = block ? 0xE0 : UInt8(x * 255 / std::max(1, width - 1));
      p[1] = block ? 0x30 : UInt8(y * 255 / std::max(1, height - 1));
      p[2] = block ? 0x40 : UInt8((x + y) * 4);
    }
  }
  return image;
}

// An indexed image of a 16-colour palette in stripes and blocks.
inline IndexedTestImage IndexedCodecTestImage(SInt32 width, SInt32 height) {
  IndexedTestImage image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < 16; ++i)
    image.palette.push_back(
        RGBColor{UInt16(i * 0x1111), UInt16((15 - i) * 0x1111), UInt16((i * 7 % 16) * 0x1111)});
  image.indexes.resize(size_t(width) * size_t(height));
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x)
      image.indexes[size_t(y) * size_t(width) + size_t(x)] =
          UInt8(((x / 4) + (y / 4) * 3 + ((x == y) ? 5 : 0)) % 16);
  return image;
}

// The pixels an image keeps at a depth: 16 bits keeps 5 bits a component,
// widened back by repeating their high bits (as every 16-bit pixel is read).
inline RGBImage ImageAtDepth(const RGBImage& image, SInt16 depth) {
  RGBImage out = image;
  if (depth == 16)
    for (UInt8& c : out.rgb) c = UInt8((c & 0xF8) | (c >> 5));
  return out;
}

// The RGB pixels of an indexed image.
inline RGBImage ImageOfIndexes(const IndexedTestImage& image) {
  RGBImage out;
  out.width = image.width;
  out.height = image.height;
  for (UInt8 i : image.indexes) {
    const RGBColor& c = image.palette[i];
    out.rgb.push_back(UInt8(c.red >> 8));
    out.rgb.push_back(UInt8(c.green >> 8));
    out.rgb.push_back(UInt8(c.blue >> 8));
  }
  return out;
}

namespace detail {

inline AVPixelFormat EncoderPixelFormat(CodecType codec, SInt16 depth) {
  if (codec == kAnimationCodecType && depth == 16) return AV_PIX_FMT_RGB555BE;
  if (codec == kAnimationCodecType && depth == 24) return AV_PIX_FMT_RGB24;
  if (codec == kAnimationCodecType && depth == 32) return AV_PIX_FMT_ARGB;
  if (codec == kVideoCodecType && depth == 16) return AV_PIX_FMT_RGB555LE;
  if (codec == kCinepakCodecType && depth == 24) return AV_PIX_FMT_RGB24;
  if (codec == kGraphicsCodecType && depth == 8) return AV_PIX_FMT_PAL8;
  return AV_PIX_FMT_NONE;
}

inline AVCodecID EncoderId(CodecType codec) {
  if (codec == kAnimationCodecType) return AV_CODEC_ID_QTRLE;
  if (codec == kVideoCodecType) return AV_CODEC_ID_RPZA;
  if (codec == kGraphicsCodecType) return AV_CODEC_ID_SMC;
  if (codec == kCinepakCodecType) return AV_CODEC_ID_CINEPAK;
  return AV_CODEC_ID_NONE;
}

// Fills the frame's pixels from RGB (and the palette of PAL8 from `palette`).
inline void FillFrame(AVFrame* frame, const RGBImage* rgb, const IndexedTestImage* indexed) {
  for (int y = 0; y < frame->height; ++y) {
    UInt8* row = frame->data[0] + SInt64(y) * frame->linesize[0];
    for (int x = 0; x < frame->width; ++x) {
      if (indexed) {
        row[x] = indexed->indexes[size_t(y) * size_t(frame->width) + size_t(x)];
        continue;
      }
      const UInt8* p = &rgb->rgb[(size_t(y) * size_t(frame->width) + size_t(x)) * 3];
      const UInt16 v555 = UInt16(((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3));
      switch (frame->format) {
        case AV_PIX_FMT_RGB24: std::memcpy(row + x * 3, p, 3); break;
        case AV_PIX_FMT_ARGB:
          row[x * 4] = 0xFF;
          std::memcpy(row + x * 4 + 1, p, 3);
          break;
        case AV_PIX_FMT_RGB555BE:
          row[x * 2] = UInt8(v555 >> 8);
          row[x * 2 + 1] = UInt8(v555);
          break;
        case AV_PIX_FMT_RGB555LE:
          row[x * 2] = UInt8(v555);
          row[x * 2 + 1] = UInt8(v555 >> 8);
          break;
        default: break;
      }
    }
  }
  if (indexed) {
    auto* pal = reinterpret_cast<uint32_t*>(frame->data[1]);
    for (size_t i = 0; i < 256; ++i) {
      const RGBColor c = i < indexed->palette.size() ? indexed->palette[i] : RGBColor{0, 0, 0};
      pal[i] = 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) |
               uint32_t(c.blue >> 8);
    }
  }
}

inline OSErr Encode(CodecType codec, SInt16 depth, SInt32 width, SInt32 height, const RGBImage* rgb,
                    const IndexedTestImage* indexed, std::vector<UInt8>* data) {
  const AVCodec* encoder = avcodec_find_encoder(EncoderId(codec));
  const AVPixelFormat format = EncoderPixelFormat(codec, depth);
  if (!encoder || format == AV_PIX_FMT_NONE) return unimpErr;
  AVCodecContext* ctx = avcodec_alloc_context3(encoder);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  OSErr err = memFullErr;
  if (ctx && frame && packet) {
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = format;
    ctx->time_base = AVRational{1, 25};
    ctx->gop_size = 1;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    err = paramErr;
    if (avcodec_open2(ctx, encoder, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0) {
      FillFrame(frame, rgb, indexed);
      frame->pts = 0;
      if (avcodec_send_frame(ctx, frame) == 0 && avcodec_send_frame(ctx, nullptr) == 0 &&
          avcodec_receive_packet(ctx, packet) == 0) {
        data->assign(packet->data, packet->data + packet->size);
        err = noErr;
      }
    }
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return err;
}

inline OSErr Wrap(CodecType codec, SInt16 depth, SInt32 width, SInt32 height,
                  const std::vector<UInt8>& data, const IndexedTestImage* indexed,
                  PicHandle* picture) {
  ImageDescription desc;
  desc.codecType = codec;
  desc.width = SInt16(width);
  desc.height = SInt16(height);
  desc.depth = depth;
  if (indexed) {
    desc.clutID = 0;
    desc.colorTable = indexed->palette;
  }
  Handle h = nullptr;
  const OSErr err = WriteCompressedImagePicture(desc, data.data(), SInt64(data.size()), &h);
  *picture = reinterpret_cast<PicHandle>(h);
  return err;
}

}  // namespace detail

// The data of one frame of `image` as libavcodec's encoder of the codec
// writes it at the depth: 'rle ' at 16, 24 or 32 bits, 'rpza' at 16, 'cvid'
// at 24. unimpErr for another codec or depth.
[[nodiscard]] inline OSErr EncodeWithLibavcodec(CodecType codec, SInt16 depth,
                                                const RGBImage& image, std::vector<UInt8>* data) {
  return detail::Encode(codec, depth, image.width, image.height, &image, nullptr, data);
}

// A picture of one compressed image of `image` (frame (0, 0, height, width);
// the caller disposes of it), encoded as EncodeWithLibavcodec does.
[[nodiscard]] inline OSErr NewEncodedPicture(CodecType codec, SInt16 depth, const RGBImage& image,
                                             PicHandle* picture) {
  std::vector<UInt8> data;
  if (const OSErr err = EncodeWithLibavcodec(codec, depth, image, &data)) return err;
  return detail::Wrap(codec, depth, image.width, image.height, data, nullptr, picture);
}

// A picture of one 8-bit 'smc ' image of the indexed image, its palette as
// the description's colour table.
[[nodiscard]] inline OSErr NewEncodedPicture(const IndexedTestImage& image, PicHandle* picture) {
  std::vector<UInt8> data;
  if (const OSErr err =
          detail::Encode(kGraphicsCodecType, 8, image.width, image.height, nullptr, &image, &data))
    return err;
  return detail::Wrap(kGraphicsCodecType, 8, image.width, image.height, data, &image, picture);
}

// The bytes of a picture document (file type 'PICT'): 512 zero bytes, then
// the picture.
inline std::vector<UInt8> PictureDocumentBytes(PicHandle picture) {
  std::vector<UInt8> bytes(512, 0);
  auto h = reinterpret_cast<Handle>(picture);
  if (h && *h) bytes.insert(bytes.end(), *h, *h + GetHandleSize(h));
  return bytes;
}

}  // namespace platform::draw::test
