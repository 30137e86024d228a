// Small image files made in tests by the libraries themselves (or byte by
// byte where the format is a header and rows): fixtures of the importers,
// seeds of the image fuzz target, files the end-to-end tests put beside a
// structure. Header only: linked into tests and fuzz targets alone.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileBytesForTests.h"
#include "platform/MacTypes.h"
#include "platform/draw/PictFrames.h"

namespace platform::test {

// An indexed image: one colour index a pixel and the colours (8 bits each).
struct IndexedImage {
  SInt32 width = 0;
  SInt32 height = 0;
  std::vector<UInt8> indexes;
  std::vector<UInt8> rgbPalette;  // red, green, blue a colour
  SInt32 Colours() const { return SInt32(rgbPalette.size() / 3); }
};

// A width x height image of `colours` colours of its own (not the standard
// table's), index (x + 2y) % colours at (x, y).
inline IndexedImage ColourfulIndexedImage(SInt32 width, SInt32 height, SInt32 colours) {
  IndexedImage image{width, height, {}, {}};
  // Sized once and filled in place (gcc 12 takes the growth of a small
  // vector by insert for writes past its end).
  image.rgbPalette.resize(size_t(colours > 0 ? colours : 0) * 3);
  for (SInt32 i = 0; i < colours; ++i) {
    image.rgbPalette[size_t(i) * 3] = UInt8(17 + i * 37);
    image.rgbPalette[size_t(i) * 3 + 1] = UInt8(250 - i * 23);
    image.rgbPalette[size_t(i) * 3 + 2] = UInt8(i * 71 + 3);
  }
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) image.indexes.push_back(UInt8((x + 2 * y) % colours));
  return image;
}

// The image's pixels as red, green, blue bytes.
inline RGBImage PixelsOf(const IndexedImage& image) {
  RGBImage rgb{image.width, image.height, {}};
  for (UInt8 i : image.indexes)
    rgb.rgb.insert(rgb.rgb.end(), image.rgbPalette.begin() + i * 3,
                   image.rgbPalette.begin() + i * 3 + 3);
  return rgb;
}

// Smooth gradients with a little deterministic grain: pixels like a
// photograph's, for the lossy formats and the benchmarks.
inline RGBImage PhotographicImage(SInt32 width, SInt32 height) {
  RGBImage image{width, height, {}};
  image.rgb.reserve(size_t(width) * size_t(height) * 3);
  UInt32 seed = 12345;
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = int((seed >> 16) % 9) - 4;
      auto clamp = [](int v) { return UInt8(v < 0 ? 0 : v > 255 ? 255 : v); };
      image.rgb.push_back(clamp(x * 255 / width + grain));
      image.rgb.push_back(clamp(y * 255 / height + grain));
      image.rgb.push_back(clamp(128 + (x - y) * 127 / (width + height) + grain));
    }
  return image;
}

// A palette PNG through libpng's simplified writer (its depth from the
// number of colours); `alphas` (may be empty) the palette's alpha values.
inline std::vector<UInt8> PalettePngOf(const IndexedImage& image,
                                       const std::vector<UInt8>& alphas = {}) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = alphas.empty() ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGBA_COLORMAP;
  png.colormap_entries = png_uint_32(image.Colours());
  std::vector<UInt8> map;
  for (SInt32 i = 0; i < image.Colours(); ++i) {
    map.insert(map.end(), image.rgbPalette.begin() + i * 3, image.rgbPalette.begin() + i * 3 + 3);
    if (!alphas.empty()) map.push_back(size_t(i) < alphas.size() ? alphas[size_t(i)] : 0xFF);
  }
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, image.indexes.data(), image.width, map.data());
  std::vector<UInt8> out(size);
  if (png_image_write_to_memory(&png, out.data(), &size, 0, image.indexes.data(), image.width,
                                map.data()) == 0)
    out.clear();
  out.resize(size);
  return out;
}

// A PNG of libpng's simplified formats (PNG_FORMAT_RGBA, PNG_FORMAT_GA, ...)
// through its simplified writer; `pixels` in that format.
inline std::vector<UInt8> PngOf(SInt32 width, SInt32 height, png_uint_32 format,
                                const std::vector<UInt8>& pixels) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(width);
  png.height = png_uint_32(height);
  png.format = format;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<UInt8> out(size);
  png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

inline int AppendGifOutput(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<UInt8>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

// A GIF through giflib: its colour map padded to a power of two, a
// transparent index when `transparent` >= 0, interlaced when asked.
inline std::vector<UInt8> GifOf(const IndexedImage& image, int transparent = -1,
                                bool interlaced = false) {
  std::vector<UInt8> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGifOutput, &error);
  int bits = 1;
  while ((1 << bits) < image.Colours()) ++bits;
  std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
  for (SInt32 i = 0; i < image.Colours(); ++i)
    colours[size_t(i)] =
        GifColorType{image.rgbPalette[size_t(i) * 3], image.rgbPalette[size_t(i) * 3 + 1],
                     image.rgbPalette[size_t(i) * 3 + 2]};
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map);
  if (transparent >= 0) {
    const GifByteType control[4] = {1, 0, 0, GifByteType(transparent)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  }
  EGifPutImageDesc(gif, 0, 0, image.width, image.height, interlaced, nullptr);
  static const int kStart[] = {0, 4, 2, 1};
  static const int kStep[] = {8, 8, 4, 2};
  std::vector<GifPixelType> row(size_t(image.width));
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    for (SInt32 y = interlaced ? kStart[pass] : 0; y < image.height;
         y += interlaced ? kStep[pass] : 1) {
      std::memcpy(row.data(), image.indexes.data() + size_t(y) * size_t(image.width), row.size());
      EGifPutLine(gif, row.data(), image.width);
    }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A TIFF through libtiff, written to a temporary file and read back: an
// 8-bit palette image (LZW), or 8-bit RGB when `rgb` is given instead.
inline std::vector<UInt8> TiffOf(const IndexedImage* indexed, const RGBImage* rgb = nullptr) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/q7-tiff-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  const SInt32 width = indexed != nullptr ? indexed->width : rgb->width;
  const SInt32 height = indexed != nullptr ? indexed->height : rgb->height;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
  std::vector<uint16_t> red(256), green(256), blue(256);
  if (indexed != nullptr) {
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    for (SInt32 i = 0; i < indexed->Colours(); ++i) {
      red[size_t(i)] = uint16_t(indexed->rgbPalette[size_t(i) * 3] * 257);
      green[size_t(i)] = uint16_t(indexed->rgbPalette[size_t(i) * 3 + 1] * 257);
      blue[size_t(i)] = uint16_t(indexed->rgbPalette[size_t(i) * 3 + 2] * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  } else {
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  }
  const size_t rowBytes = size_t(width) * (indexed != nullptr ? 1 : 3);
  std::vector<UInt8> row(rowBytes);
  for (SInt32 y = 0; y < height; ++y) {
    const UInt8* from = indexed != nullptr ? indexed->indexes.data() : rgb->rgb.data();
    std::memcpy(row.data(), from + size_t(y) * rowBytes, rowBytes);
    TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
  }
  TIFFClose(tif);
  std::vector<UInt8> out = ReadFileBytes(path);
  std::remove(path.c_str());
  return out;
}

inline void PutLE16(std::vector<UInt8>* out, UInt32 v) {
  out->push_back(UInt8(v));
  out->push_back(UInt8(v >> 8));
}
inline void PutLE32(std::vector<UInt8>* out, UInt32 v) {
  PutLE16(out, v & 0xFFFF);
  PutLE16(out, v >> 16);
}

// An 8-bit BMP with its colour table, rows bottom-up and padded to 4 bytes:
// the format is a header, a table and rows, so it is written here byte by
// byte (gdk-pixbuf writes 24-bit BMPs only).
inline std::vector<UInt8> Bmp8Of(const IndexedImage& image) {
  const UInt32 rowBytes = (UInt32(image.width) + 3) & ~3u;
  const UInt32 tableBytes = 256 * 4;
  const UInt32 offset = 14 + 40 + tableBytes;
  std::vector<UInt8> out = {'B', 'M'};
  PutLE32(&out, offset + rowBytes * UInt32(image.height));
  PutLE32(&out, 0);
  PutLE32(&out, offset);
  PutLE32(&out, 40);
  PutLE32(&out, UInt32(image.width));
  PutLE32(&out, UInt32(image.height));
  PutLE16(&out, 1);
  PutLE16(&out, 8);
  PutLE32(&out, 0);  // uncompressed
  PutLE32(&out, rowBytes * UInt32(image.height));
  PutLE32(&out, 2835);
  PutLE32(&out, 2835);
  PutLE32(&out, 256);
  PutLE32(&out, 0);
  for (SInt32 i = 0; i < 256; ++i) {
    const bool used = i < image.Colours();
    out.push_back(used ? image.rgbPalette[size_t(i) * 3 + 2] : 0);
    out.push_back(used ? image.rgbPalette[size_t(i) * 3 + 1] : 0);
    out.push_back(used ? image.rgbPalette[size_t(i) * 3] : 0);
    out.push_back(0);
  }
  for (SInt32 y = image.height - 1; y >= 0; --y) {
    const UInt8* row = image.indexes.data() + size_t(y) * size_t(image.width);
    out.insert(out.end(), row, row + image.width);
    out.insert(out.end(), rowBytes - UInt32(image.width), 0);
  }
  return out;
}

// A 24-bit TGA (type 2), rows top-down: a header and the pixels as blue,
// green, red bytes.
inline std::vector<UInt8> TgaOf(const RGBImage& image) {
  std::vector<UInt8> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLE16(&out, UInt32(image.width));
  PutLE16(&out, UInt32(image.height));
  out.push_back(24);
  out.push_back(0x20);  // top-left origin
  for (size_t i = 0; i < image.rgb.size(); i += 3)
    out.insert(out.end(), {image.rgb[i + 2], image.rgb[i + 1], image.rgb[i]});
  return out;
}

// A binary PPM (P6).
inline std::vector<UInt8> PnmOf(const RGBImage& image) {
  const std::string header =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  std::vector<UInt8> out(header.begin(), header.end());
  out.insert(out.end(), image.rgb.begin(), image.rgb.end());
  return out;
}

// A file of the format gdk-pixbuf writes ("ico", "bmp") of the pixels.
inline std::vector<UInt8> PixbufFileOf(const RGBImage& image, const char* type) {
  std::vector<UInt8> pixels = image.rgb;
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, FALSE, 8, image.width,
                               image.height, image.width * 3, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize size = 0;
  std::vector<UInt8> out;
  if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr))
    out.assign(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return out;
}

}  // namespace platform::test
