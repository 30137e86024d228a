// Picture export, import and printing against the libraries alone doing the
// same work in the same run.
//
// Export: QTExportPicture of a 1024 x 768 picture of photographic pixels
// (one 32-bit pixel opcode) to 'PNGf' and to 'JPEG', against libpng and
// libjpeg-turbo encoding the same pixels with the same settings: our cost
// is playing the picture and copying its pixels. Goal: within 1.2 x.
//
// Import: ImportPictureFile of that PNG and that JPEG, against reading the
// file and decoding it with the library alone. A PNG becomes a picture of
// one pixel opcode (decode, then pack); a JPEG stays compressed inside its
// picture (its header read, its bytes copied). Goal: within 1.2 x.
//
// Printing: a job of three 612 x 792 pages to a PDF file through the
// Printing Manager calls, against cairo writing the same three images as
// pages of a PDF surface.
//
// The pixels are a smooth two-way gradient with a fine deterministic grain,
// as a photograph's sky and skin are: neither encoder meets only flat runs.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/system/QuickTimePictures.h"
#include "framework/system/VFile.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Printing.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kJpegQuality = 75;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "image_bench: %s\n", what);
  std::exit(1);
}

const platform::RGBImage& PhotoImage() {
  static const platform::RGBImage image = [] {
    platform::RGBImage im{kWidth, kHeight, std::vector<UInt8>(size_t(kWidth) * kHeight * 3)};
    UInt32 seed = 12345;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int grain = int((seed >> 16) & 15) - 8;
        UInt8* p = &im.rgb[(size_t(y) * kWidth + size_t(x)) * 3];
        p[0] = UInt8(std::clamp(40 + x * 180 / kWidth + grain, 0, 255));
        p[1] = UInt8(std::clamp(60 + y * 150 / kHeight + grain, 0, 255));
        p[2] = UInt8(std::clamp(200 - (x + y) * 120 / (kWidth + kHeight) + grain, 0, 255));
      }
    return im;
  }();
  return image;
}

PicHandle PhotoPicture() {
  static Handle picture = [] {
    Handle h = nullptr;
    if (platform::WritePixelPict(PhotoImage(), &h) != noErr) Fail("no picture");
    return h;
  }();
  return reinterpret_cast<PicHandle>(picture);
}

// libpng alone, with the settings of the PNG exporter (best compression,
// no filter, 8-bit RGB, no extra chunks).
void LibpngEncode(const platform::RGBImage& image, std::vector<UInt8>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) Fail("libpng");
  png_set_write_fn(
      png, out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<UInt8>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_compression_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(&image.rgb[size_t(y) * size_t(image.width) * 3]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
}

void LibpngDecode(const std::vector<UInt8>& data, std::vector<UInt8>* pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) Fail("png header");
  image.format = PNG_FORMAT_RGB;
  pixels->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) Fail("png decode");
}

void TurboJpegEncode(const platform::RGBImage& image, std::vector<UInt8>* out) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, image.rgb.data(), image.width, 0, image.height, TJPF_RGB, &jpeg, &size,
                  TJSAMP_444, kJpegQuality, TJFLAG_ACCURATEDCT) != 0)
    Fail("jpeg encode");
  out->assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
}

void TurboJpegDecode(const std::vector<UInt8>& data, std::vector<UInt8>* pixels) {
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, space = 0;
  if (tjDecompressHeader3(tj, data.data(), data.size(), &w, &h, &sub, &space) != 0)
    Fail("jpeg header");
  pixels->resize(size_t(w) * size_t(h) * 3);
  if (tjDecompress2(tj, data.data(), data.size(), pixels->data(), w, 0, h, TJPF_RGB, 0) != 0)
    Fail("jpeg decode");
  tjDestroy(tj);
}

std::string WriteScratch(const char* name, const std::vector<UInt8>& bytes) {
  const std::string path = std::string("/dev/shm/q7-image-bench-") + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

std::vector<UInt8> ReadScratch(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Export(benchmark::State& state, OSType format) {
  InitQuickTimeVersion();
  PicHandle picture = PhotoPicture();
  Size bytes = 0;
  for (auto _ : state) {
    Handle out = QTExportPicture(picture, format);
    if (!out) Fail("export");
    bytes = GetHandleSize(out);
    DisposeHandle(out);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["bytes"] = double(bytes);
}

void BM_ExportPng(benchmark::State& state) { Export(state, 'PNGf'); }
void BM_ExportJpeg(benchmark::State& state) { Export(state, 'JPEG'); }

void BM_LibpngEncode(benchmark::State& state) {
  std::vector<UInt8> out;
  for (auto _ : state) {
    out.clear();
    LibpngEncode(PhotoImage(), &out);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["bytes"] = double(out.size());
}

void BM_TurboJpegEncode(benchmark::State& state) {
  std::vector<UInt8> out;
  for (auto _ : state) TurboJpegEncode(PhotoImage(), &out);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["bytes"] = double(out.size());
}

std::string EncodedFile(OSType format) {
  std::vector<UInt8> bytes;
  if (format == 'PNGf')
    LibpngEncode(PhotoImage(), &bytes);
  else
    TurboJpegEncode(PhotoImage(), &bytes);
  return WriteScratch(format == 'PNGf' ? "photo.png" : "photo.jpg", bytes);
}

void Import(benchmark::State& state, OSType format) {
  InitQuickTimeVersion();
  const std::string path = EncodedFile(format);
  VFile file(platform::ColonPathFromPosix(path));
  for (auto _ : state) {
    SInt32 error = 0;
    PicHandle picture = ImportPictureFile(&file, &error);
    if (!picture || error != 0) Fail("import");
    KillPicture(picture);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  std::remove(path.c_str());
}

void BM_ImportPngFile(benchmark::State& state) { Import(state, 'PNGf'); }
void BM_ImportJpegFile(benchmark::State& state) { Import(state, 'JPEG'); }

void Decode(benchmark::State& state, OSType format) {
  const std::string path = EncodedFile(format);
  std::vector<UInt8> pixels;
  for (auto _ : state) {
    const std::vector<UInt8> data = ReadScratch(path);
    if (format == 'PNGf')
      LibpngDecode(data, &pixels);
    else
      TurboJpegDecode(data, &pixels);
  }
  benchmark::DoNotOptimize(pixels.data());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  std::remove(path.c_str());
}

void BM_LibpngDecodeFile(benchmark::State& state) { Decode(state, 'PNGf'); }
void BM_TurboJpegDecodeFile(benchmark::State& state) { Decode(state, 'JPEG'); }

// Three pages of the paper's size, each the photograph laid on white.
std::vector<GWorldPtr> PageWorlds() {
  std::vector<GWorldPtr> pages;
  const Rect paper{0, 0, 792, 612};
  for (int i = 0; i < 3; ++i) {
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &paper, nullptr, nullptr, 0) != noErr) Fail("page world");
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&saved, &device);
    SetGWorld(world, nullptr);
    EraseRect(&paper);
    const Rect at{SInt16(36 + i * 10), 36, SInt16(36 + i * 10 + 408), 36 + 544};
    DrawPicture(PhotoPicture(), &at);
    SetGWorld(saved, device);
    pages.push_back(world);
  }
  return pages;
}

void BM_PrintThreePagesToPdf(benchmark::State& state) {
  const std::vector<GWorldPtr> pages = PageWorlds();
  const std::string path = "/dev/shm/q7-image-bench-job.pdf";
  for (auto _ : state)
    if (platform::draw::PrintWorldsAsPdf(pages, platform::ColonPathFromPosix(path)) != noErr)
      Fail("print job");
  std::remove(path.c_str());
  for (GWorldPtr w : pages) DisposeGWorld(w);
}

void BM_CairoThreePagesToPdf(benchmark::State& state) {
  const std::vector<GWorldPtr> pages = PageWorlds();
  const std::string path = "/dev/shm/q7-image-bench-cairo.pdf";
  for (auto _ : state) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 612, 792);
    cairo_t* cr = cairo_create(pdf);
    for (GWorldPtr world : pages) {
      // The same pixels as cairo's own image: x, red, green, blue bytes are
      // its RGB24 words on a big-endian host, swapped here as its format asks.
      PixMapHandle pm = GetGWorldPixMap(world);
      const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
      const int rowBytes = GetPixRowBytes(pm);
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 612, 792);
      unsigned char* out = cairo_image_surface_get_data(image);
      const int stride = cairo_image_surface_get_stride(image);
      for (int y = 0; y < 792; ++y) {
        const UInt8* in = base + size_t(y) * size_t(rowBytes);
        auto* row = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(stride));
        for (int x = 0; x < 612; ++x, in += 4)
          row[x] = uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3];
      }
      cairo_surface_mark_dirty(image);
      cairo_set_source_surface(cr, image, 0, 0);
      cairo_paint(cr);
      cairo_surface_destroy(image);
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
  }
  std::remove(path.c_str());
  for (GWorldPtr w : pages) DisposeGWorld(w);
}

BENCHMARK(BM_ExportPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpegEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPngFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecodeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJpegFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpegDecodeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintThreePagesToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoThreePagesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
