// Compressed images inside pictures: reading and writing the record of the
// compressed image opcodes, and decoding one frame of their data.
//
// The data comes from outside. Every length of the record is checked against
// the opcode's own length before it is used, the image's size against the
// image limits before anything is allocated, and each decoder is handed
// exactly the bytes the record gives (libavcodec's in a padded copy, as it
// reads a little past the end of its input by design).
//
// 'jpeg' goes through TurboJPEG, whose error exits stay inside the library.
// 'raw ' rows are read here: indexed depths through the palette, 16 bits as
// x-5-5-5, 24 as red, green, blue, 32 as alpha (ignored), red, green, blue;
// each row padded to an even byte count. The older movie codecs go through
// libavcodec's decoders, looked up by id, with the description's depth as
// the coded bits per sample and its palette as the packet's palette.
#include <turbojpeg.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/PictPixelOpcodes.h"
#include "platform/draw/ImageCompression.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/StandardColors.h"

namespace platform::draw {
namespace {

constexpr SInt64 kImageDescriptionSize = 86;
constexpr SInt64 kLargestImagePixels = SInt64(64) * 1024 * 1024;
constexpr SInt64 kColorTableHeader = 8;
constexpr SInt64 kColorSpecSize = 8;

bool ImageSizeFits(SInt64 width, SInt64 height) {
  return width > 0 && height > 0 && width <= 32767 && height <= 32767 &&
         width * height <= kLargestImagePixels;
}

// The stored description at d (at least 86 bytes).
ImageDescription DescriptionAt(const UInt8* d) {
  ImageDescription desc;
  desc.cType = ReadBE32(d + 4);
  desc.vendor = ReadBE32(d + 20);
  desc.temporalQuality = ReadBE32(d + 24);
  desc.spatialQuality = ReadBE32(d + 28);
  desc.width = SInt16(ReadBE16(d + 32));
  desc.height = SInt16(ReadBE16(d + 34));
  desc.hRes = Fixed(ReadBE32(d + 36));
  desc.vRes = Fixed(ReadBE32(d + 40));
  desc.dataSize = SInt32(ReadBE32(d + 44));
  desc.frameCount = SInt16(ReadBE16(d + 48));
  std::memcpy(desc.name, d + 50, sizeof desc.name);
  desc.depth = SInt16(ReadBE16(d + 82));
  desc.clutID = SInt16(ReadBE16(d + 84));
  return desc;
}

void AppendBE16(std::vector<UInt8>* out, UInt16 v) {
  out->push_back(UInt8(v >> 8));
  out->push_back(UInt8(v));
}
void AppendBE32(std::vector<UInt8>* out, UInt32 v) {
  AppendBE16(out, UInt16(v >> 16));
  AppendBE16(out, UInt16(v));
}
void AppendRect(std::vector<UInt8>* out, const Rect& r) {
  AppendBE16(out, UInt16(r.top));
  AppendBE16(out, UInt16(r.left));
  AppendBE16(out, UInt16(r.bottom));
  AppendBE16(out, UInt16(r.right));
}

void AppendDescription(std::vector<UInt8>* out, const ImageDescription& desc, SInt64 tableBytes,
                       SInt64 dataSize) {
  AppendBE32(out, UInt32(kImageDescriptionSize + tableBytes));
  AppendBE32(out, desc.cType);
  AppendBE32(out, 0);  // reserved
  AppendBE16(out, 0);  // reserved
  AppendBE16(out, 0);  // data reference index
  AppendBE16(out, 0);  // version
  AppendBE16(out, 0);  // revision level
  AppendBE32(out, desc.vendor);
  AppendBE32(out, desc.temporalQuality);
  AppendBE32(out, desc.spatialQuality);
  AppendBE16(out, UInt16(desc.width));
  AppendBE16(out, UInt16(desc.height));
  AppendBE32(out, UInt32(desc.hRes));
  AppendBE32(out, UInt32(desc.vRes));
  AppendBE32(out, UInt32(dataSize));
  AppendBE16(out, UInt16(desc.frameCount));
  out->insert(out->end(), desc.name, desc.name + sizeof desc.name);
  AppendBE16(out, UInt16(desc.depth));
  AppendBE16(out, UInt16(desc.clutID));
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
  if (depth > 32) return GreyPalette(depth - 32);
  std::vector<RGBColor> out;
  if (depth == 1 || depth == 2 || depth == 4 || depth == 8) {
    const ColorTable& t = StandardColorTable(depth);
    for (int i = 0; i <= t.ctSize; ++i) out.push_back(t.ctTable[i].rgb);
  }
  return out;
}

void PutPixel(DecodedImage* image, SInt64 x, SInt64 y, UInt8 r, UInt8 g, UInt8 b) {
  UInt8* p = &image->xrgb[size_t((y * image->width + x) * 4)];
  p[0] = 0xFF;
  p[1] = r;
  p[2] = g;
  p[3] = b;
}

void PutColor(DecodedImage* image, SInt64 x, SInt64 y, const std::vector<RGBColor>& palette,
              UInt32 index) {
  const RGBColor c = index < palette.size() ? palette[index] : RGBColor{0, 0, 0};
  PutPixel(image, x, y, UInt8(c.red >> 8), UInt8(c.green >> 8), UInt8(c.blue >> 8));
}

UInt8 Widen5(UInt32 v) { return UInt8((v << 3) | (v >> 2)); }

OSErr StartImage(SInt64 width, SInt64 height, DecodedImage* image) {
  if (!ImageSizeFits(width, height)) return paramErr;
  image->width = SInt32(width);
  image->height = SInt32(height);
  try {
    image->xrgb.assign(size_t(width * height * 4), 0);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

OSErr DecodeJpeg(const UInt8* data, SInt64 size, DecodedImage* image) {
  if (size <= 0 || size > 0x7FFFFFFF) return paramErr;
  tjhandle tj = tjInitDecompress();
  if (!tj) return memFullErr;
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  auto* in = const_cast<UInt8*>(data);
  OSErr err = paramErr;
  if (tjDecompressHeader3(tj, in, static_cast<unsigned long>(size), &width, &height, &subsamp,
                          &colorspace) == 0) {
    err = StartImage(width, height, image);
    // A warning (a truncated scan, say) still gives the rows decoded so far.
    if (err == noErr && tjDecompress2(tj, in, static_cast<unsigned long>(size), image->xrgb.data(),
                                      width, width * 4, height, TJPF_XRGB, 0) != 0 &&
        tjGetErrorCode(tj) != TJERR_WARNING)
      err = paramErr;
  }
  tjDestroy(tj);
  return err;
}

OSErr DecodeRaw(const ImageDescription& desc, const std::vector<RGBColor>& palette,
                const UInt8* data, SInt64 size, DecodedImage* image) {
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
bool CopyFrame(const AVFrame* f, DecodedImage* image) {
  const auto format = AVPixelFormat(f->format);
  const UInt8* pal = f->data[1];
  for (SInt64 y = 0; y < image->height; ++y) {
    const UInt8* row = f->data[0] + y * f->linesize[0];
    for (SInt64 x = 0; x < image->width; ++x) {
      switch (format) {
        case AV_PIX_FMT_RGB24: PutPixel(image, x, y, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]); break;
        case AV_PIX_FMT_ARGB: PutPixel(image, x, y, row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]); break;
        case AV_PIX_FMT_RGBA: PutPixel(image, x, y, row[x * 4], row[x * 4 + 1], row[x * 4 + 2]); break;
        case AV_PIX_FMT_BGRA: PutPixel(image, x, y, row[x * 4 + 2], row[x * 4 + 1], row[x * 4]); break;
        case AV_PIX_FMT_ABGR: PutPixel(image, x, y, row[x * 4 + 3], row[x * 4 + 2], row[x * 4 + 1]); break;
        case AV_PIX_FMT_RGB555BE:
        case AV_PIX_FMT_RGB555LE: {
          const UInt32 v = format == AV_PIX_FMT_RGB555BE ? ReadBE16(row + x * 2) : ReadLE16(row + x * 2);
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
                   const UInt8* data, SInt64 size, DecodedImage* image) {
  const AVCodec* decoder = avcodec_find_decoder(LegacyCodecId(desc.cType));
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
        const UInt32 argb = 0xFF000000u | (UInt32(c.red >> 8) << 16) |
                            (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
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

OSErr ReadCompressedImageRecord(const UInt8* data, SInt64 length, bool compressed,
                                CompressedImageRecord* record) {
  PictByteReader d(data, length);
  UInt32 matteSize = 0, maskSize = 0, idSize = 0;
  bool ok = d.Skip(2);  // version
  for (Fixed& v : record->matrix) {
    UInt32 m = 0;
    ok = ok && d.Long(&m);
    v = Fixed(m);
  }
  ok = ok && d.Long(&matteSize) && d.Skip(8);  // matte rectangle
  if (compressed) {
    UInt16 mode = 0;
    ok = ok && d.Word(&mode) && d.RectAt(&record->srcRect) && d.Skip(4) && d.Long(&maskSize);
    record->mode = SInt16(mode);
  }
  ok = ok && d.Skip(matteSize) && d.Skip(maskSize) && d.Has(4);
  if (!ok) return paramErr;
  idSize = ReadBE32(d.Here());
  if (idSize < kImageDescriptionSize || !d.Has(idSize)) return paramErr;
  const UInt8* at = d.Here();
  record->desc = DescriptionAt(at);
  record->palette.clear();
  if (record->desc.clutID == 0 && idSize >= kImageDescriptionSize + kColorTableHeader) {
    const UInt8* t = at + kImageDescriptionSize;
    const bool byIndex = (ReadBE16(t + 4) & 0x8000) != 0;
    const SInt64 count = SInt64(SInt16(ReadBE16(t + 6))) + 1;
    if (count < 1 || count > 256 ||
        kImageDescriptionSize + kColorTableHeader + count * kColorSpecSize > idSize)
      return paramErr;
    record->palette.assign(size_t(count), RGBColor{0, 0, 0});
    for (SInt64 i = 0; i < count; ++i) {
      const UInt8* e = t + kColorTableHeader + i * kColorSpecSize;
      const SInt64 at = byIndex ? i : ReadBE16(e);
      if (at >= 0 && at < count)
        record->palette[size_t(at)] = RGBColor{ReadBE16(e + 2), ReadBE16(e + 4), ReadBE16(e + 6)};
    }
  }
  d.Skip(idSize);
  record->dataOffset = d.At();
  record->dataSize = d.Left();
  if (record->desc.dataSize < 0 || record->desc.dataSize > record->dataSize) return paramErr;
  if (record->desc.dataSize > 0) record->dataSize = record->desc.dataSize;
  if (!compressed) {
    record->mode = srcCopy;
    record->srcRect = Rect{0, 0, record->desc.height, record->desc.width};
  }
  return noErr;
}

OSErr NewCompressedImagePicture(const ImageDescription& desc, CTabHandle table, const UInt8* data,
                                SInt64 size, const Rect* frame, PicHandle* picture) {
  *picture = nullptr;
  if (!ImageSizeFits(desc.width, desc.height) || size < 0 || size > 0x7FFFFFFF - 4096 ||
      (size > 0 && !data))
    return paramErr;
  if (desc.clutID == 0 && !table) return paramErr;
  Rect where{0, 0, desc.height, desc.width};
  if (frame) {
    where = *frame;
    if (SInt64(where.right) - where.left != desc.width ||
        SInt64(where.bottom) - where.top != desc.height)
      return paramErr;
  }
  const SInt64 tableCount = desc.clutID == 0 ? SInt64((**table).ctSize) + 1 : 0;
  if (tableCount < 0 || tableCount > 256) return paramErr;
  const SInt64 tableBytes = tableCount ? kColorTableHeader + tableCount * kColorSpecSize : 0;

  std::vector<UInt8> opcode;  // the 0x8200 data up to the compressed bytes
  AppendBE16(&opcode, 0);     // version
  const Fixed matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, Fixed(UInt32(UInt16(where.left)) << 16),
                           Fixed(UInt32(UInt16(where.top)) << 16), 0x40000000};
  for (Fixed v : matrix) AppendBE32(&opcode, UInt32(v));
  AppendBE32(&opcode, 0);  // matte size
  AppendRect(&opcode, Rect{0, 0, 0, 0});
  AppendBE16(&opcode, srcCopy);
  AppendRect(&opcode, Rect{0, 0, desc.height, desc.width});
  AppendBE32(&opcode, 0);  // accuracy
  AppendBE32(&opcode, 0);  // mask size
  AppendDescription(&opcode, desc, tableBytes, size);
  if (tableCount) {
    AppendBE32(&opcode, UInt32((**table).ctSeed));
    AppendBE16(&opcode, 0x8000);  // entries in order
    AppendBE16(&opcode, UInt16(tableCount - 1));
    for (SInt64 i = 0; i < tableCount; ++i) {
      const RGBColor& c = (**table).ctTable[i].rgb;
      AppendBE16(&opcode, UInt16(i));
      AppendBE16(&opcode, c.red);
      AppendBE16(&opcode, c.green);
      AppendBE16(&opcode, c.blue);
    }
  }

  std::vector<UInt8> head;
  AppendBE16(&head, 0);  // size word, set below
  AppendRect(&head, where);
  AppendBE16(&head, pict::kVersion);
  AppendBE16(&head, pict::kVersion2);
  AppendBE16(&head, pict::kHeaderOp);
  AppendBE16(&head, UInt16(pict::kHeaderVersionExtended));
  AppendBE16(&head, 0);
  AppendBE32(&head, 0x00480000);
  AppendBE32(&head, 0x00480000);
  AppendRect(&head, where);
  AppendBE32(&head, 0);
  AppendBE16(&head, pict::kDefHilite);
  AppendBE16(&head, pict::kClipRgn);
  AppendBE16(&head, 10);
  AppendRect(&head, where);
  AppendBE16(&head, pict::kCompressedQuickTime);
  AppendBE32(&head, UInt32(SInt64(opcode.size()) + size));

  const SInt64 padded = (SInt64(opcode.size()) + size) % 2;
  const SInt64 total = SInt64(head.size() + opcode.size()) + size + padded + 2;
  Handle h = NewHandle(Size(total));
  if (!h) return memFullErr;
  UInt8* out = reinterpret_cast<UInt8*>(*h);
  std::memcpy(out, head.data(), head.size());
  out += head.size();
  std::memcpy(out, opcode.data(), opcode.size());
  out += opcode.size();
  if (size > 0) std::memcpy(out, data, size_t(size));
  out += size;
  if (padded) *out++ = 0;
  WriteBE16(out, pict::kOpEndPic);
  WriteBE16(*h, UInt16(total));
  *picture = reinterpret_cast<PicHandle>(h);
  return noErr;
}

bool FindSoleCompressedImage(const UInt8* picture, SInt64 size, SoleCompressedImage* image) {
  if (!picture || size < 14 || ReadBE16(picture + 10) != pict::kVersion ||
      ReadBE16(picture + 12) != pict::kVersion2)
    return false;
  PictByteReader r(picture, size, 14);
  bool found = false;
  for (;;) {
    if (r.At() % 2 != 0 && !r.Skip(1)) return false;
    UInt16 op = 0;
    if (!r.Word(&op)) return false;
    switch (op) {
      case pict::kNop:
      case pict::kDefHilite: break;
      case pict::kHeaderOp:
        if (!r.Skip(24)) return false;
        break;
      case pict::kClipRgn: {
        UInt16 length = 0;
        if (!r.Word(&length) || length < 10 || !r.Skip(SInt64(length) - 2)) return false;
        break;
      }
      case pict::kShortComment:
        if (!r.Skip(2)) return false;
        break;
      case pict::kLongComment: {
        UInt16 length = 0;
        if (!r.Skip(2) || !r.Word(&length) || !r.Skip(length)) return false;
        break;
      }
      case pict::kCompressedQuickTime: {
        UInt32 length = 0;
        if (found || !r.Long(&length) || !r.Has(length)) return false;
        CompressedImageRecord record;
        if (ReadCompressedImageRecord(r.Here(), length, true, &record) != noErr) return false;
        image->desc = record.desc;
        image->dataOffset = r.At() + record.dataOffset;
        image->dataSize = record.dataSize;
        found = true;
        r.Skip(length);
        break;
      }
      case pict::kOpEndPic: return found;
      default: return false;
    }
  }
}

OSErr DecodeCompressedImage(const ImageDescription& desc, const std::vector<RGBColor>* palette,
                            const UInt8* data, SInt64 size, DecodedImage* image) {
  const bool legacy = LegacyCodecId(desc.cType) != AV_CODEC_ID_NONE;
  if (desc.cType != kJPEGCodecType && desc.cType != kRawCodecType && !legacy) return unimpErr;
  if (!data || size <= 0) return paramErr;
  if (desc.cType == kJPEGCodecType) return DecodeJpeg(data, size, image);
  const std::vector<RGBColor> colours = PaletteFor(desc.depth, palette);
  if (desc.cType == kRawCodecType) return DecodeRaw(desc, colours, data, size, image);
  return DecodeLegacy(desc, colours, data, size, image);
}

}  // namespace platform::draw
