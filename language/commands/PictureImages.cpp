#include "language/commands/PictureImages.h"

#include <gif_lib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/MacTypes.h"
#include "platform/Memory.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace language::commands {

namespace {

// ---- Plain C-style decoding: libjpeg and giflib report errors by longjmp,
// so nothing between their setjmp and the library calls owns a destructor.
// Pixels go to malloc'd buffers the callers copy out.

struct RawImage {
  unsigned char* rgb;  // width x height x 3, malloc'd
  SInt32 width;
  SInt32 height;
};

struct MemorySource {
  const unsigned char* data;
  size_t size;
  size_t at;
};

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
void JpegMessage(j_common_ptr) {}

OSErr DecodeJpegRaw(const unsigned char* data, size_t size, RawImage* out) {
  jpeg_decompress_struct cinfo;
  JpegError error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.output_message = JpegMessage;
  unsigned char* volatile rgb = nullptr;
  volatile OSErr failure = paramErr;
  if (setjmp(error.jump)) {
    std::free(rgb);
    jpeg_destroy_decompress(&cinfo);
    return failure;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!platform::PixelPictSizeFits(cinfo.image_width, cinfo.image_height))
    std::longjmp(error.jump, 1);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) std::longjmp(error.jump, 1);
  const JDIMENSION width = cinfo.output_width, height = cinfo.output_height;
  if (!platform::PixelPictSizeFits(width, height)) std::longjmp(error.jump, 1);
  failure = memFullErr;
  rgb = static_cast<unsigned char*>(std::malloc(size_t(width) * height * 3));
  if (rgb == nullptr) std::longjmp(error.jump, 1);
  failure = paramErr;
  while (cinfo.output_scanline < height) {
    JSAMPROW row = rgb + size_t(cinfo.output_scanline) * width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out->rgb = rgb;
  out->width = SInt32(width);
  out->height = SInt32(height);
  return noErr;
}

OSErr EncodeJpegRaw(const unsigned char* rgb, SInt32 width, SInt32 height, int quality,
                    unsigned char** data, unsigned long* size) {
  jpeg_compress_struct cinfo;
  JpegError error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.output_message = JpegMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return memFullErr;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, data, size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo.next_scanline) * size_t(width) * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return noErr;
}

int GifReadBytes(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<MemorySource*>(gif->UserData);
  if (n < 0) return 0;
  const size_t count = std::min(size_t(n), src->size - src->at);
  std::memcpy(out, src->data + src->at, count);
  src->at += count;
  return int(count);
}

// The first image of a GIF on its canvas; the rest of the canvas and the
// transparent colour are white.
OSErr DecodeGifRaw(const unsigned char* data, size_t size, RawImage* out) {
  MemorySource src = {data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, GifReadBytes, &error);
  if (gif == nullptr) return paramErr;
  OSErr result = paramErr;
  unsigned char* rgb = nullptr;
  GifPixelType* line = nullptr;
  int transparent = -1;
  bool done = false;
  if (!platform::PixelPictSizeFits(gif->SWidth, gif->SHeight)) done = true;
  while (!done) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) break;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4)
        transparent = (ext[1] & 1) != 0 ? ext[4] : -1;
      while (ext != nullptr)
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) break;
      if (ext != nullptr) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) break;  // the end, or an unknown record
    done = true;
    if (DGifGetImageDesc(gif) == GIF_ERROR) break;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr || desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0 ||
        desc.Left + desc.Width > gif->SWidth || desc.Top + desc.Height > gif->SHeight)
      break;
    const size_t canvas = size_t(gif->SWidth) * size_t(gif->SHeight) * 3;
    rgb = static_cast<unsigned char*>(std::malloc(canvas));
    line = static_cast<GifPixelType*>(std::malloc(size_t(desc.Width)));
    if (rgb == nullptr || line == nullptr) {
      result = memFullErr;
      break;
    }
    std::memset(rgb, 0xFF, canvas);
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    bool lines = true;
    for (int pass = 0; pass < passes && lines; ++pass) {
      for (int y = desc.Interlace ? kStart[pass] : 0; y < desc.Height && lines;
           y += desc.Interlace ? kStep[pass] : 1) {
        if (DGifGetLine(gif, line, desc.Width) == GIF_ERROR) {
          lines = false;
          break;
        }
        unsigned char* px = rgb + (size_t(desc.Top + y) * size_t(gif->SWidth) + desc.Left) * 3;
        for (int x = 0; x < desc.Width; ++x, px += 3) {
          const int index = line[x];
          if (index == transparent || index >= map->ColorCount) continue;
          px[0] = map->Colors[index].Red;
          px[1] = map->Colors[index].Green;
          px[2] = map->Colors[index].Blue;
        }
      }
    }
    if (lines) result = noErr;
  }
  const SInt32 width = gif->SWidth, height = gif->SHeight;
  DGifCloseFile(gif, &error);
  std::free(line);
  if (result != noErr) {
    std::free(rgb);
    return result;
  }
  out->rgb = rgb;
  out->width = width;
  out->height = height;
  return noErr;
}

}  // namespace

ImageFormat SniffImageFormat(const UInt8* data, SInt64 size, SInt64* pictOffset) {
  if (data == nullptr || size <= 0) return ImageFormat::kUnknown;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1A\n", 8) == 0) return ImageFormat::kPng;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::kJpeg;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return ImageFormat::kGif;
  for (SInt64 offset : {SInt64(kPictDocumentHeaderSize), SInt64(0)}) {
    if (size > offset && platform::LooksLikePict(data + offset, size - offset)) {
      if (pictOffset != nullptr) *pictOffset = offset;
      return ImageFormat::kPict;
    }
  }
  return ImageFormat::kUnknown;
}

OSErr DecodeImage(const UInt8* data, SInt64 size, platform::RGBImage* image) {
  // PNG through the program's one codec, which lays transparency on white
  // as the others here do.
  if (SniffImageFormat(data, size) == ImageFormat::kPng)
    return platform::draw::DecodePng(data, size, platform::kLargestPixelPictWidth,
                                     platform::kLargestPixelPictHeight, image);
  RawImage raw = {nullptr, 0, 0};
  OSErr err = unimpErr;
  switch (SniffImageFormat(data, size)) {
    case ImageFormat::kJpeg: err = DecodeJpegRaw(data, size_t(size), &raw); break;
    case ImageFormat::kGif: err = DecodeGifRaw(data, size_t(size), &raw); break;
    default: break;
  }
  if (err != noErr) return err;
  image->width = raw.width;
  image->height = raw.height;
  image->rgb.assign(raw.rgb, raw.rgb + size_t(raw.width) * size_t(raw.height) * 3);
  std::free(raw.rgb);
  return noErr;
}

OSErr EncodePng(const platform::RGBImage& image, std::vector<UInt8>* out) {
  if (!platform::PixelPictSizeFits(image.width, image.height)) return paramErr;
  return platform::draw::EncodePng(image, out);
}

OSErr EncodeJpeg(const platform::RGBImage& image, int quality, std::vector<UInt8>* out) {
  if (!platform::PixelPictSizeFits(image.width, image.height)) return paramErr;
  unsigned char* data = nullptr;
  unsigned long size = 0;
  const OSErr err =
      EncodeJpegRaw(image.rgb.data(), image.width, image.height, quality, &data, &size);
  if (err == noErr) out->assign(data, data + size);
  std::free(data);
  return err;
}

OSErr PictureFromImageBytes(const UInt8* data, SInt64 size, Handle* picture) {
  *picture = nullptr;
  SInt64 offset = 0;
  const ImageFormat format = SniffImageFormat(data, size, &offset);
  if (format == ImageFormat::kUnknown) return unimpErr;
  if (format == ImageFormat::kPict) {
    // PICT data keeps its version and drawing as read.
    Handle h = NewHandle(Size(size - offset));
    if (h == nullptr) return memFullErr;
    std::memcpy(*h, data + offset, size_t(size - offset));
    *picture = h;
    return noErr;
  }
  platform::RGBImage image;
  const OSErr err = DecodeImage(data, size, &image);
  if (err != noErr) return err;
  return platform::WritePixelPict(image, picture);
}

OSErr PicturePixels(const UInt8* pict, SInt64 size, platform::RGBImage* image) {
  // A picture of one pixel opcode gives its pixels as they are.
  OSErr err = platform::ReadPixelPict(pict, size, image);
  if (err != unimpErr) return err;
  Rect frame;
  if (platform::ReadPictFrame(pict, size, &frame) != noErr) return paramErr;
  if (size > SInt64(0x7FFFFFFF)) return memFullErr;
  Handle copy = nullptr;
  if ((err = PtrToHand(pict, &copy, Size(size))) != noErr) return err;
  GWorldPtr world = nullptr;
  err = NewGWorld(&world, 32, &frame, nullptr, nullptr, useTempMem);
  if (err == noErr) {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    SetGWorld(world, nullptr);
    DrawPicture(reinterpret_cast<PicHandle>(copy), &frame);
    SetGWorld(port, device);
    err = platform::draw::ReadPortImage(world, image);
    DisposeGWorld(world);
  }
  DisposeHandle(copy);
  return err;
}

const std::vector<ImageExporter>& ImageExporters() {
  static const std::vector<ImageExporter> exporters = {
      {MakeOSType("PICT"), "PICT file"}, {MakeOSType("PNGf"), "PNG"}, {MakeOSType("JPEG"), "JPEG"}};
  return exporters;
}

OSErr ExportPicture(const UInt8* pict, SInt64 size, OSType format, std::vector<UInt8>* out) {
  out->clear();
  if (format == MakeOSType("PICT")) {
    Rect frame;
    if (platform::ReadPictFrame(pict, size, &frame) != noErr) return paramErr;
    out->assign(size_t(kPictDocumentHeaderSize), 0);
    out->insert(out->end(), pict, pict + size);
    return noErr;
  }
  if (format != MakeOSType("PNGf") && format != MakeOSType("JPEG")) return unimpErr;
  platform::RGBImage image;
  const OSErr err = PicturePixels(pict, size, &image);
  if (err != noErr) return err;
  constexpr int kJpegQuality = 90;
  return format == MakeOSType("PNGf") ? EncodePng(image, out)
                                      : EncodeJpeg(image, kJpegQuality, out);
}

}  // namespace language::commands
