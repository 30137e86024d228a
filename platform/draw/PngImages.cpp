#include "platform/draw/PngImages.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::draw {

namespace {

// libpng reports errors by longjmp, so nothing between its setjmp and the
// library calls owns a destructor: pixels go to malloc'd buffers that the
// callers copy out.

struct PngSource {
  const unsigned char* data;
  size_t size;
  size_t at;
};

struct PngSink {
  unsigned char* data;
  size_t size;
  size_t capacity;
  bool failed;
};

bool SinkAppend(PngSink* sink, const unsigned char* bytes, size_t n) {
  if (sink->failed) return false;
  if (sink->size + n > sink->capacity) {
    size_t capacity = sink->capacity == 0 ? 4096 : sink->capacity;
    while (capacity < sink->size + n) capacity *= 2;
    auto* grown = static_cast<unsigned char*>(std::realloc(sink->data, capacity));
    if (grown == nullptr) {
      sink->failed = true;
      return false;
    }
    sink->data = grown;
    sink->capacity = capacity;
  }
  std::memcpy(sink->data + sink->size, bytes, n);
  sink->size += n;
  return true;
}

// Lays a pixel with alpha over white.
unsigned char OnWhite(unsigned char value, unsigned char alpha) {
  return static_cast<unsigned char>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

void PngReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->at) png_error(png, "truncated");
  std::memcpy(out, src->data + src->at, n);
  src->at += n;
}

void PngWarning(png_structp, png_const_charp) {}
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

OSErr DecodePngRaw(const unsigned char* data, size_t size, png_uint_32 maxWidth,
                   png_uint_32 maxHeight, unsigned char** outRgb, png_uint_32* outWidth,
                   png_uint_32* outHeight, std::vector<UInt8>* outAlpha) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return memFullErr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return memFullErr;
  }
  PngSource src = {data, size, 0};
  unsigned char* volatile rgba = nullptr;
  png_bytep* volatile rows = nullptr;
  volatile OSErr failure = paramErr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rgba);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return failure;
  }
  png_set_read_fn(png, &src, PngReadBytes);
  png_set_user_limits(png, maxWidth, maxHeight);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width > maxWidth || height > maxHeight) png_longjmp(png, 1);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_longjmp(png, 1);
  failure = memFullErr;
  rgba = static_cast<unsigned char*>(std::malloc(size_t(width) * height * 4 + 1));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height + 1));
  if (rgba == nullptr || rows == nullptr) png_longjmp(png, 1);
  failure = paramErr;
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba + size_t(y) * width * 4;
  png_read_image(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(rows);
  if (outAlpha) {
    try {
      outAlpha->resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
      std::free(rgba);
      return memFullErr;
    }
    for (size_t i = 0; i < size_t(width) * height; ++i) (*outAlpha)[i] = rgba[i * 4 + 3];
  }
  // In place: each pixel's three bytes land at or before its four.
  unsigned char* p = rgba;
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    const unsigned char a = p[i * 4 + 3];
    const unsigned char r = p[i * 4], g = p[i * 4 + 1], b = p[i * 4 + 2];
    p[i * 3] = OnWhite(r, a);
    p[i * 3 + 1] = OnWhite(g, a);
    p[i * 3 + 2] = OnWhite(b, a);
  }
  *outRgb = p;
  *outWidth = width;
  *outHeight = height;
  return noErr;
}

void PngWriteBytes(png_structp png, png_bytep bytes, png_size_t n) {
  if (!SinkAppend(static_cast<PngSink*>(png_get_io_ptr(png)), bytes, n))
    png_error(png, "out of memory");
}
void PngFlush(png_structp) {}

OSErr EncodePngRaw(const unsigned char* rgb, SInt32 width, SInt32 height, PngSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return memFullErr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return memFullErr;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return memFullErr;
  }
  png_set_write_fn(png, sink, PngWriteBytes, PngFlush);
  // Fixed settings, so that equal pixels give equal files on every run.
  png_set_compression_level(png, Z_BEST_COMPRESSION);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (SInt32 y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return noErr;
}

}  // namespace

OSErr EncodePng(const RGBImage& image, std::vector<UInt8>* out) {
  // PNG has no empty images.
  if (image.width <= 0 || image.height <= 0 ||
      SInt64(image.rgb.size()) != SInt64(image.width) * image.height * 3)
    return paramErr;
  PngSink sink = {nullptr, 0, 0, false};
  const OSErr err = EncodePngRaw(image.rgb.data(), image.width, image.height, &sink);
  if (err == noErr) out->assign(sink.data, sink.data + sink.size);
  std::free(sink.data);
  return err;
}

OSErr DecodePng(const UInt8* data, SInt64 size, SInt32 maxWidth, SInt32 maxHeight,
                RGBImage* image) {
  return DecodePngWithAlpha(data, size, maxWidth, maxHeight, image, nullptr);
}

OSErr DecodePngWithAlpha(const UInt8* data, SInt64 size, SInt32 maxWidth, SInt32 maxHeight,
                         RGBImage* image, std::vector<UInt8>* alpha) {
  if (data == nullptr || size <= 0 || maxWidth <= 0 || maxHeight <= 0) return paramErr;
  unsigned char* rgb = nullptr;
  png_uint_32 width = 0, height = 0;
  const OSErr err = DecodePngRaw(data, size_t(size), png_uint_32(maxWidth), png_uint_32(maxHeight),
                                 &rgb, &width, &height, alpha);
  if (err != noErr) return err;
  image->width = SInt32(width);
  image->height = SInt32(height);
  image->rgb.assign(rgb, rgb + size_t(width) * size_t(height) * 3);
  std::free(rgb);
  return noErr;
}

}  // namespace platform::draw
