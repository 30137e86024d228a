// TIFF through libtiff over memory (TIFFClientOpenExt with procedures of
// ours over the bytes), its messages kept out of the log by handlers of
// the open options, its single allocations capped. libtiff reports errors
// by its results (no jumps). A palette image of 1 to 8 bits in strips keeps
// its indexes and colour map; every other kind arrives through libtiff's
// RGBA reader as direct pixels. Writing: 8-bit RGB, Deflate with the
// horizontal predictor.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageLibraries.h"

namespace platform::draw {

namespace {

// The bytes libtiff reads or writes: `in` when reading, `out` when writing.
struct TiffMemory {
  const UInt8* in = nullptr;
  std::vector<UInt8>* out = nullptr;
  UInt64 size = 0;
  UInt64 at = 0;
  bool failed = false;  // a read past the end, or an error libtiff reported
};

// No single allocation of libtiff's may pass what the largest image needs.
constexpr tmsize_t kTiffLargestAllocation = tmsize_t(kLargestImagePixels) * 4 + 65536;

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  if (m->in == nullptr || n < 0) return 0;
  const UInt64 count = m->at >= m->size ? 0 : std::min<UInt64>(UInt64(n), m->size - m->at);
  // libtiff steps over a tag it cannot read; a file that ends before what
  // it describes is damaged all the same.
  if (count < UInt64(n)) m->failed = true;
  if (count > 0) std::memcpy(buf, m->in + m->at, size_t(count));
  m->at += count;
  return tmsize_t(count);
}

tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  if (m->out == nullptr || n < 0) return -1;
  const UInt64 end = m->at + UInt64(n);
  if (end > m->out->size() && !ResizeImageBytes(m->out, size_t(end))) return -1;
  std::memcpy(m->out->data() + m->at, buf, size_t(n));
  m->at = end;
  m->size = std::max<UInt64>(m->size, end);
  return n;
}

toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<TiffMemory*>(h);
  SInt64 base = 0;
  if (whence == SEEK_CUR) base = SInt64(m->at);
  if (whence == SEEK_END) base = SInt64(m->out != nullptr ? m->out->size() : m->size);
  const SInt64 to = base + SInt64(offset);
  if (to < 0) return toff_t(-1);
  m->at = UInt64(to);
  return toff_t(to);
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) {
  auto* m = static_cast<TiffMemory*>(h);
  return m->out != nullptr ? toff_t(m->out->size()) : toff_t(m->size);
}
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }
// An error libtiff reports and steps over (a colour map it could not read,
// say) still makes the file damaged: the flag is the memory's.
int TiffNoteError(TIFF*, void* memory, const char*, const char*, va_list) {
  static_cast<TiffMemory*>(memory)->failed = true;
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

TiffFile OpenTiff(TiffMemory* memory, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffLargestAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffNoteError, memory);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
  TIFF* tif = TIFFClientOpenExt("memory", mode, memory, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                TiffSize, TiffMap, TiffUnmap, options);
  TIFFOpenOptionsFree(options);
  return TiffFile(tif);
}

// A palette image of 1, 2, 4 or 8 bits a pixel in strips, one sample, its
// indexes unpacked a byte each. unimpErr for any other kind (read as RGBA).
OSErr ReadPaletteTiff(TIFF* tif, SInt32 width, SInt32 height, DecodedImage* image) {
  uint16_t photometric = 0, bits = 0, samples = 1, planar = PLANARCONFIG_CONTIG;
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
      photometric != PHOTOMETRIC_PALETTE || TIFFIsTiled(tif))
    return unimpErr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (samples != 1 || planar != PLANARCONFIG_CONTIG ||
      (bits != 1 && bits != 2 && bits != 4 && bits != 8))
    return unimpErr;
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) != 1) return paramErr;
  const size_t entries = size_t(1) << bits;
  if (!ResizeImagePalette(&image->palette, entries)) return memFullErr;
  // Some writers store 8-bit values in the 16-bit map.
  bool eightBit = true;
  for (size_t i = 0; i < entries; ++i)
    if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eightBit = false;
  for (size_t i = 0; i < entries; ++i)
    image->palette[i] =
        eightBit ? RGBColor{Widen8(UInt8(red[i])), Widen8(UInt8(green[i])), Widen8(UInt8(blue[i]))}
                 : RGBColor{red[i], green[i], blue[i]};
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  if (lineSize < (SInt64(width) * bits + 7) / 8) return paramErr;
  std::vector<UInt8> line;
  if (!ResizeImageBytes(&line, size_t(lineSize)) ||
      !ResizeImageBytes(&image->pixels, size_t(width) * size_t(height)))
    return memFullErr;
  const int perByte = 8 / bits;
  const UInt8 mask = UInt8((1 << bits) - 1);
  for (SInt32 y = 0; y < height; ++y) {
    if (TIFFReadScanline(tif, line.data(), uint32_t(y), 0) != 1) return paramErr;
    UInt8* out = image->pixels.data() + size_t(y) * size_t(width);
    for (SInt32 x = 0; x < width; ++x) {
      const int shift = 8 - bits * (x % perByte + 1);
      out[x] = UInt8((line[size_t(x / perByte)] >> shift) & mask);
    }
  }
  image->depth = SInt16(bits);
  return noErr;
}

OSErr ReadRgbaTiff(TIFF* tif, SInt32 width, SInt32 height, DecodedImage* image) {
  image->palette.clear();
  const size_t pixels = size_t(width) * size_t(height);
  if (!ResizeImageBytes(&image->pixels, pixels * 4)) return memFullErr;
  auto* raster = reinterpret_cast<uint32_t*>(image->pixels.data());
  if (TIFFReadRGBAImageOriented(tif, uint32_t(width), uint32_t(height), raster, ORIENTATION_TOPLEFT,
                                1) != 1)
    return paramErr;
  // In place: each pixel's three bytes land at or before its four.
  UInt8* rgb = image->pixels.data();
  for (size_t i = 0; i < pixels; ++i) {
    uint32_t abgr = 0;
    std::memcpy(&abgr, rgb + i * 4, 4);
    const auto a = UInt8(TIFFGetA(abgr));
    rgb[i * 3] = OverWhite(UInt8(TIFFGetR(abgr)), a);
    rgb[i * 3 + 1] = OverWhite(UInt8(TIFFGetG(abgr)), a);
    rgb[i * 3 + 2] = OverWhite(UInt8(TIFFGetB(abgr)), a);
  }
  image->pixels.resize(pixels * 3);
  image->depth = 32;
  return noErr;
}

}  // namespace

OSErr DecodeTiffImage(const UInt8* data, SInt64 size, DecodedImage* image) {
  if (data == nullptr || size <= 0) return paramErr;
  TiffMemory memory;
  memory.in = data;
  memory.size = UInt64(size);
  TiffFile tif = OpenTiff(&memory, "rm");
  if (tif == nullptr || memory.failed) return paramErr;
  uint32_t width = 0, height = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) != 1 ||
      !ImageSizeAllowed(width, height))
    return paramErr;
  OSErr err = ReadPaletteTiff(tif.get(), SInt32(width), SInt32(height), image);
  if (err == unimpErr) err = ReadRgbaTiff(tif.get(), SInt32(width), SInt32(height), image);
  if (err != noErr) return err;
  if (memory.failed) return paramErr;
  image->format = MakeOSType("TIFF");
  image->width = SInt32(width);
  image->height = SInt32(height);
  return noErr;
}

OSErr EncodeTiffImage(const RGBImage& image, std::vector<UInt8>* out) {
  out->clear();
  TiffMemory memory;
  memory.out = out;
  TiffFile tif = OpenTiff(&memory, "wm");
  if (tif == nullptr) return memFullErr;
  TIFF* t = tif.get();
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width)) == 1 &&
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height)) == 1 &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 &&
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
            TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) == 1 &&
            TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) == 1 &&
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0)) == 1;
  // The predictor works in the row it is given: each row goes through a copy.
  const size_t rowBytes = size_t(image.width) * 3;
  std::vector<UInt8> row;
  if (ok && !ResizeImageBytes(&row, rowBytes)) return memFullErr;
  for (SInt32 y = 0; ok && y < image.height; ++y) {
    std::memcpy(row.data(), image.rgb.data() + size_t(y) * rowBytes, rowBytes);
    ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) == 1;
  }
  ok = ok && TIFFWriteDirectory(t) == 1;
  tif.reset();
  if (!ok) return memFullErr;
  out->resize(size_t(memory.size));
  return noErr;
}

}  // namespace platform::draw
