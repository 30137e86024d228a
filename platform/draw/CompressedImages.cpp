// Decoding one frame of a compressed image inside a picture.
//
// The data comes from outside. The opcode's reader (CompressedImageOpcode.h)
// has checked every length against the opcode; here the image's size is
// checked against the image limits before anything is allocated, and each
// decoder is handed exactly the bytes the opcode gives (libavcodec's in a
// padded copy, as it reads a little past the end of its input by design).
//
// 'jpeg' goes through the JPEG row of the codec table (TurboJPEG).
// 'raw ' rows are read here: indexed depths through the palette, 16 bits as
// x-5-5-5, 24 as red, green, blue, 32 as alpha (ignored), red, green, blue;
// each row padded to an even byte count. The older movie codecs go through
// libavcodec's decoders, looked up by id, with the description's depth as
// the coded bits per sample and its palette as the packet's palette.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/Endian.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageCompression.h"
#include "platform/draw/StandardColors.h"

namespace platform::draw {
namespace {

bool ImageSizeFits(SInt64 width, SInt64 height) {
  return width > 0 && height > 0 && width <= kLargestImageSide && height <= kLargestImageSide &&
         width * height <= kLargestImagePixels;
}

// Grey levels from white (index 0) to black, as the grey depths have them.
std::vector<RGBColor> GreyPalette(int bits) {
  const int count = 1 << bits;
  std::vector<RGBColor> out;
  for (int i = 0; i < count; ++i) {
    const auto v = UInt16(0xFFFF - i * 0xFFFF / (count - 1));
    out.push_back(RGBColor{v, v, v});
  }
  return out;
}

// The palette indexed depths are read through: the given one, else the
// standard table of the depth or the grey levels.
std::vector<RGBColor> PaletteFor(SInt16 depth, const std::vector<RGBColor>* given) {
  if (given && !given->empty()) return *given;
  if (depth == 33 || depth == 34 || depth == 36 || depth == 40) return GreyPalette(depth - 32);
  std::vector<RGBColor> out;
  if (depth == 1 || depth == 2 || depth == 4 || depth == 8) {
    const ColorTable& t = StandardColorTable(depth);
    for (int i = 0; i <= t.ctSize; ++i) out.push_back(t.ctTable[i].rgb);
  }
  return out;
}

void PutPixel(RGBImage* image, SInt64 x, SInt64 y, UInt8 r, UInt8 g, UInt8 b) {
  UInt8* p = &image->rgb[size_t((y * image->width + x) * 3)];
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

void PutColor(RGBImage* image, SInt64 x, SInt64 y, const std::vector<RGBColor>& palette,
              UInt32 index) {
  const RGBColor c = index < palette.size() ? palette[index] : RGBColor{0, 0, 0};
  PutPixel(image, x, y, UInt8(c.red >> 8), UInt8(c.green >> 8), UInt8(c.blue >> 8));
}

UInt8 Widen5(UInt32 v) { return UInt8((v << 3) | (v >> 2)); }

OSErr StartImage(SInt64 width, SInt64 height, RGBImage* image) {
  if (!ImageSizeFits(width, height)) return paramErr;
  image->width = SInt32(width);
  image->height = SInt32(height);
  try {
    image->rgb.assign(size_t(width * height * 3), 0);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

OSErr DecodeRaw(const ImageDescription& desc, const std::vector<RGBColor>& palette,
                const UInt8* data, SInt64 size, RGBImage* image) {
  const SInt16 depth = desc.depth;
  const bool indexed = depth == 1 || depth == 2 || depth == 4 || depth == 8;
  if (!indexed && depth != 16 && depth != 24 && depth != 32) return paramErr;
  const SInt64 width = desc.width, height = desc.height;
  if (!ImageSizeFits(width, height)) return paramErr;
  const SInt64 rowBytes = (width * depth + 15) / 16 * 2;
  if (size < rowBytes * height) return paramErr;
  if (const OSErr err = StartImage(width, height, image)) return err;
  for (SInt64 y = 0; y < height; ++y) {
    const UInt8* row = data + y * rowBytes;
    for (SInt64 x = 0; x < width; ++x) {
      if (indexed) {
        const SInt64 bit = x * depth;
        const UInt32 v = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        PutColor(image, x, y, palette, v);
      } else if (depth == 16) {
        const UInt32 v = ReadBE16(row + x * 2);
        PutPixel(image, x, y, Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
      } else if (depth == 24) {
        PutPixel(image, x, y, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
      } else {
        PutPixel(image, x, y, row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
      }
    }
  }
  return noErr;
}

AVCodecID LegacyCodecId(CodecType codec) {
  if (codec == kAnimationCodecType) return AV_CODEC_ID_QTRLE;
  if (codec == kVideoCodecType) return AV_CODEC_ID_RPZA;
  if (codec == kGraphicsCodecType) return AV_CODEC_ID_SMC;
  if (codec == kCinepakCodecType) return AV_CODEC_ID_CINEPAK;
  return AV_CODEC_ID_NONE;
}

// A decoded frame as 32-bit pixels; false for a pixel format not handled.
bool CopyFrame(const AVFrame* f, RGBImage* image) {
  const auto format = AVPixelFormat(f->format);
  const UInt8* pal = f->data[1];
  for (SInt64 y = 0; y < image->height; ++y) {
    const UInt8* row = f->data[0] + y * f->linesize[0];
    for (SInt64 x = 0; x < image->width; ++x) {
      switch (format) {
        case AV_PIX_FMT_RGB24:
          PutPixel(image, x, y, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
          break;
        case AV_PIX_FMT_ARGB:
          PutPixel(image, x, y, row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
          break;
        case AV_PIX_FMT_RGBA:
          PutPixel(image, x, y, row[x * 4], row[x * 4 + 1], row[x * 4 + 2]);
          break;
        case AV_PIX_FMT_BGRA:
          PutPixel(image, x, y, row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
          break;
        case AV_PIX_FMT_ABGR:
          PutPixel(image, x, y, row[x * 4 + 3], row[x * 4 + 2], row[x * 4 + 1]);
          break;
        case AV_PIX_FMT_RGB555BE:
        case AV_PIX_FMT_RGB555LE: {
          const UInt32 v =
              format == AV_PIX_FMT_RGB555BE ? ReadBE16(row + x * 2) : ReadLE16(row + x * 2);
          PutPixel(image, x, y, Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
          break;
        }
        case AV_PIX_FMT_GRAY8: PutPixel(image, x, y, row[x], row[x], row[x]); break;
        case AV_PIX_FMT_MONOWHITE:
        case AV_PIX_FMT_MONOBLACK: {
          const bool set = ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
          const UInt8 v = (set == (format == AV_PIX_FMT_MONOBLACK)) ? 0xFF : 0x00;
          PutPixel(image, x, y, v, v, v);
          break;
        }
        case AV_PIX_FMT_PAL8: {
          // The palette is 256 native-endian words of alpha, red, green, blue.
          UInt32 argb = 0;
          std::memcpy(&argb, pal + size_t(row[x]) * 4, 4);
          PutPixel(image, x, y, UInt8(argb >> 16), UInt8(argb >> 8), UInt8(argb));
          break;
        }
        default: return false;
      }
    }
  }
  return true;
}

// Decoders report damage at length; the log keeps what the player says.
void QuietLibavcodec() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

OSErr DecodeLegacy(const ImageDescription& desc, const std::vector<RGBColor>& palette,
                   const UInt8* data, SInt64 size, RGBImage* image) {
  const AVCodec* decoder = avcodec_find_decoder(LegacyCodecId(desc.codecType));
  if (!decoder) return unimpErr;
  if (!ImageSizeFits(desc.width, desc.height) || size <= 0 || size > 0x7FFFFFFF) return paramErr;
  QuietLibavcodec();
  AVCodecContext* ctx = avcodec_alloc_context3(decoder);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  OSErr err = memFullErr;
  if (ctx && packet && frame && av_new_packet(packet, int(size)) == 0) {
    err = paramErr;
    std::memcpy(packet->data, data, size_t(size));
    packet->flags = AV_PKT_FLAG_KEY;
    ctx->width = desc.width;
    ctx->height = desc.height;
    ctx->bits_per_coded_sample = desc.depth;
    ctx->thread_count = 1;
    ctx->max_pixels = kLargestImagePixels;
    if (UInt8* pal = av_packet_new_side_data(packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE)) {
      for (size_t i = 0; i < 256; ++i) {
        const RGBColor c = i < palette.size() ? palette[i] : RGBColor{0, 0, 0};
        const UInt32 argb = 0xFF000000u | (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) |
                            UInt32(c.blue >> 8);
        std::memcpy(pal + i * 4, &argb, 4);
      }
    }
    if (avcodec_open2(ctx, decoder, nullptr) == 0 && avcodec_send_packet(ctx, packet) == 0) {
      int got = avcodec_receive_frame(ctx, frame);
      if (got == AVERROR(EAGAIN) && avcodec_send_packet(ctx, nullptr) == 0)
        got = avcodec_receive_frame(ctx, frame);
      if (got == 0 && frame->width > 0 && frame->height > 0 && frame->width <= desc.width &&
          frame->height <= desc.height) {
        err = StartImage(frame->width, frame->height, image);
        if (err == noErr && !CopyFrame(frame, image)) err = unimpErr;
      }
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  return err;
}

}  // namespace

OSErr DecodeCompressedImage(const ImageDescription& desc, const UInt8* data, SInt64 size,
                            RGBImage* image) {
  const bool legacy = LegacyCodecId(desc.codecType) != AV_CODEC_ID_NONE;
  if (desc.codecType != kJPEGCodecType && desc.codecType != kRawCodecType && !legacy)
    return unimpErr;
  if (!data || size <= 0) return paramErr;
  if (desc.codecType == kJPEGCodecType) return DecodeJpegPixels(data, size, image);
  const std::vector<RGBColor> colours = PaletteFor(desc.depth, &desc.colorTable);
  if (desc.codecType == kRawCodecType) return DecodeRaw(desc, colours, data, size, image);
  return DecodeLegacy(desc, colours, data, size, image);
}

}  // namespace platform::draw
