#include "platform/draw/PngImages.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/draw/ImageLibraries.h"

namespace platform::draw {

namespace {

// libpng reports errors by longjmp, so nothing between its setjmp and the
// library calls owns a destructor (see DecodePngRaw).

struct PngSource {
  const unsigned char* data;
  size_t size;
  size_t at;
};

// The room the PNG encoder's output keeps between encodings.
constexpr size_t kKeptSinkBytes = size_t(4) << 20;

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

void PngReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->at) png_error(png, "truncated");
  std::memcpy(out, src->data + src->at, n);
  src->at += n;
}

void PngWarning(png_structp, png_const_charp) {}
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The colours of a palette image, each entry's alpha laid over white (a
// fully transparent entry is white), padded with black to the depth's
// count so that no index in the rows falls outside it.
void PngPalette(png_structp png, png_infop info, int depth, std::vector<RGBColor>* palette) {
  png_colorp colours = nullptr;
  int count = 0;
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p ignored = nullptr;
  if (png_get_PLTE(png, info, &colours, &count) == 0) count = 0;
  if (png_get_tRNS(png, info, &alphas, &alphaCount, &ignored) == 0) alphaCount = 0;
  const int entries = 1 << depth;
  for (int i = 0; i < entries; ++i) {
    RGBColor c{0, 0, 0};
    if (i < count) {
      const UInt8 a = i < alphaCount ? alphas[i] : 0xFF;
      c = RGBColor{Widen8(OverWhite(colours[i].red, a)), Widen8(OverWhite(colours[i].green, a)),
                   Widen8(OverWhite(colours[i].blue, a))};
    }
    (*palette)[size_t(i)] = c;
  }
}

// libpng reports errors by longjmp: nothing between the setjmp below and
// the library's calls owns a destructor. The pixels go straight into the
// caller's image, sized by ResizeImageBytes while no libpng frame is on the
// stack; the row pointers are malloc'd.
OSErr DecodePngRaw(const unsigned char* data, size_t size, png_uint_32 maxWidth,
                   png_uint_32 maxHeight, bool keepPalette, DecodedImage* image,
                   std::vector<UInt8>* outAlpha) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return memFullErr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return memFullErr;
  }
  PngSource src = {data, size, 0};
  png_bytep* volatile rows = nullptr;
  volatile OSErr failure = paramErr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return failure;
  }
  png_set_read_fn(png, &src, PngReadBytes);
  png_set_user_limits(png, maxWidth, maxHeight);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width > maxWidth || height > maxHeight || !ImageSizeAllowed(width, height))
    png_longjmp(png, 1);
  const int depth = png_get_bit_depth(png, info);
  const bool indexed = keepPalette && png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  failure = memFullErr;
  if (indexed) {
    if (!ResizeImagePalette(&image->palette, size_t(1) << depth)) png_longjmp(png, 1);
    PngPalette(png, info, depth, &image->palette);
    png_set_packing(png);
  } else {
    image->palette.clear();
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
  }
  // Only an image with alpha (a channel or a transparent colour) is read
  // with it, to be laid over white; the others arrive as they are stored.
  // A caller that asks for the opacity gets it even for an opaque image.
  const bool alpha = !indexed && (outAlpha != nullptr ||
                                  (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                                  png_get_valid(png, info, PNG_INFO_tRNS) != 0);
  if (alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t pixelBytes = indexed ? 1 : alpha ? 4 : 3;
  failure = paramErr;
  if (png_get_rowbytes(png, info) != size_t(width) * pixelBytes) png_longjmp(png, 1);
  failure = memFullErr;
  if (!ResizeImageBytes(&image->pixels, size_t(width) * height * pixelBytes)) png_longjmp(png, 1);
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height + 1));
  if (rows == nullptr) png_longjmp(png, 1);
  failure = paramErr;
  unsigned char* pixels = image->pixels.data();
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * width * pixelBytes;
  png_read_image(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(rows);
  if (alpha && outAlpha != nullptr) {
    if (!ResizeImageBytes(outAlpha, size_t(width) * height)) return memFullErr;
    for (size_t i = 0; i < size_t(width) * height; ++i) (*outAlpha)[i] = pixels[i * 4 + 3];
  }
  if (alpha) {
    // In place: each pixel's three bytes land at or before its four.
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      const unsigned char a = pixels[i * 4 + 3];
      const unsigned char r = pixels[i * 4], g = pixels[i * 4 + 1], b = pixels[i * 4 + 2];
      pixels[i * 3] = OverWhite(r, a);
      pixels[i * 3 + 1] = OverWhite(g, a);
      pixels[i * 3 + 2] = OverWhite(b, a);
    }
    image->pixels.resize(size_t(width) * height * 3);
  }
  image->format = MakeOSType("PNGf");
  image->width = SInt32(width);
  image->height = SInt32(height);
  image->depth = indexed ? SInt16(depth) : SInt16(32);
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
  // The encoder writes into room kept between encodings: growing fresh
  // room for every file costs more than the copy out of it.
  struct KeptSink {
    PngSink sink = {nullptr, 0, 0, false};
    ~KeptSink() { std::free(sink.data); }
  };
  static thread_local KeptSink kept;
  PngSink& sink = kept.sink;
  sink.size = 0;
  sink.failed = false;
  const OSErr err = EncodePngRaw(image.rgb.data(), image.width, image.height, &sink);
  if (err == noErr) out->assign(sink.data, sink.data + sink.size);
  if (sink.capacity > kKeptSinkBytes) {
    std::free(sink.data);
    sink = {nullptr, 0, 0, false};
  }
  return err;
}

OSErr DecodePng(const UInt8* data, SInt64 size, SInt32 maxWidth, SInt32 maxHeight,
                RGBImage* image) {
  return DecodePngWithAlpha(data, size, maxWidth, maxHeight, image, nullptr);
}

OSErr DecodePngWithAlpha(const UInt8* data, SInt64 size, SInt32 maxWidth, SInt32 maxHeight,
                         RGBImage* image, std::vector<UInt8>* alpha) {
  if (data == nullptr || size <= 0 || maxWidth <= 0 || maxHeight <= 0) return paramErr;
  DecodedImage decoded;
  const OSErr err = DecodePngRaw(data, size_t(size), png_uint_32(maxWidth), png_uint_32(maxHeight),
                                 false, &decoded, alpha);
  if (err != noErr) return err;
  image->width = decoded.width;
  image->height = decoded.height;
  image->rgb = std::move(decoded.pixels);
  return noErr;
}

OSErr DecodePngImage(const UInt8* data, SInt64 size, DecodedImage* image) {
  if (data == nullptr || size <= 0) return paramErr;
  return DecodePngRaw(data, size_t(size), png_uint_32(kLargestImageSide),
                      png_uint_32(kLargestImageSide), true, image, nullptr);
}

}  // namespace platform::draw
