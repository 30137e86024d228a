// The drawing layer against pixman and cairo doing the same work in the
// same run.
//
// Fills and copies on 1024 x 768 pixels: a solid fill at 32 and 8 bits, an
// 8 x 8 pattern fill, a plain copy of the whole world and a 2x enlarging
// copy (nearest neighbour).
//
// Regions: UnionRgn, SectRgn and DiffRgn of two regions of 1,000 random
// rectangles each (up to 64 x 32, over 1024 x 768), against
// pixman_region32_union, _intersect and _subtract of the same rectangles.
// Each side builds its two regions once, outside the timing; each row
// reports the result's rectangle count, which must agree between the pair.
// Goal: pixman time / ours >= 0.5.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Rect lists top, left, bottom, right, so 1024 x 768 becomes {0, 0, 768, 1024}. A failed
// allocation ends the process, so callers use the result unchecked; each must dispose of the world
// itself.
GWorldPtr MakeWorld(SInt16 depth, int width, int height) {
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0) != noErr) {
    std::fprintf(stderr, "draw_bench: no world of %d bits\n", depth);
    std::exit(1);
  }
  return world;
}

// Reports pixels as the items, 1024 x 768 = 786,432 for each iteration. The enlarging copies also
// pass their destination size, so every row counts pixels written. SInt64 keeps the product from
// being computed in int.
void SetPixels(benchmark::State& state, int width, int height) {
  state.SetItemsProcessed(state.iterations() * SInt64(width) * height);
}

// Solid fills.

void BM_OursSolidFill32(benchmark::State& state) {
  GWorldPtr world = MakeWorld(32, kWidth, kHeight);
  SetGWorld(world, nullptr);
  const Rect all{0, 0, kHeight, kWidth};
  // Components are 16 bits wide. Alternating two colours on the low bit of i means no fill repeats
  // the one before it.
  const RGBColor colors[2] = {{0x1234, 0x5678, 0x9ABC}, {0xFFFF, 0, 0x8000}};
  int i = 0;
  for (auto _ : state) {
    RGBForeColor(&colors[i++ & 1]);
    PaintRect(&all);
  }
  // At four bytes a pixel, byte 4 begins the second pixel of the first row. Reading it keeps the
  // drawn memory observable.
  benchmark::DoNotOptimize(GetPixBaseAddr(GetGWorldPixMap(world))[4]);
  SetPixels(state, kWidth, kHeight);
  DisposeGWorld(world);
}

void BM_PixmanSolidFill32(benchmark::State& state) {
  std::vector<uint32_t> bits(size_t(kWidth) * kHeight);
  uint32_t fills[2] = {0x00123456, 0x00FF0080};
  int i = 0;
  // pixman_fill takes its stride in 32-bit words, not bytes; at 32 bits a pixel that is simply the
  // width.
  for (auto _ : state) pixman_fill(bits.data(), kWidth, 32, 0, 0, kWidth, kHeight, fills[i++ & 1]);
  benchmark::DoNotOptimize(bits[1]);
  SetPixels(state, kWidth, kHeight);
}

void BM_CairoSolidFill32(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // SOURCE replaces the destination pixels, so no blending is asked for and the work matches a
  // plain fill.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  int i = 0;
  for (auto _ : state) {
    if (i++ & 1)
      cairo_set_source_rgb(cr, 1.0, 0.0, 0.5);
    else
      cairo_set_source_rgb(cr, 0.07, 0.34, 0.6);
    cairo_paint(cr);
    // Flushing inside the loop charges any drawing cairo has put off to the iteration that asked
    // for it.
    cairo_surface_flush(surface);
  }
  SetPixels(state, kWidth, kHeight);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_OursSolidFill8(benchmark::State& state) {
  GWorldPtr world = MakeWorld(8, kWidth, kHeight);
  SetGWorld(world, nullptr);
  const Rect all{0, 0, kHeight, kWidth};
  const SInt32 colors[2] = {redColor, blueColor};
  int i = 0;
  for (auto _ : state) {
    ForeColor(colors[i++ & 1]);
    PaintRect(&all);
  }
  SetPixels(state, kWidth, kHeight);
  DisposeGWorld(world);
}

void BM_PixmanSolidFill8(benchmark::State& state) {
  // pixman's rows are whole 32-bit words.
  std::vector<uint32_t> bits(size_t(kWidth) * kHeight / 4);
  int i = 0;
  // The stride is in words while the width stays in pixels: 1024 / 4 = 256 words hold a row of
  // 1024 one-byte pixels.
  for (auto _ : state)
    pixman_fill(bits.data(), kWidth / 4, 8, 0, 0, kWidth, kHeight, (i++ & 1) ? 35 : 210);
  benchmark::DoNotOptimize(bits[1]);
  SetPixels(state, kWidth, kHeight);
}

// An 8 x 8 pattern.

void BM_OursPatternFill32(benchmark::State& state) {
  GWorldPtr world = MakeWorld(32, kWidth, kHeight);
  SetGWorld(world, nullptr);
  const Rect all{0, 0, kHeight, kWidth};
  // Each byte is one row with its high bit leftmost: 0x82 is 10000010, which sets columns 0 and 6.
  // PaintRect paints with the pen pattern, so setting it here is what turns the solid fill into a
  // patterned one.
  const Pattern pattern = {{0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01}};
  PenPat(&pattern);
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  for (auto _ : state) PaintRect(&all);
  SetPixels(state, kWidth, kHeight);
  DisposeGWorld(world);
}

void BM_PixmanPatternFill32(benchmark::State& state) {
  std::vector<uint32_t> bits(size_t(kWidth) * kHeight);
  uint32_t tile[64];
  const uint8_t rows[8] = {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01};
  // Spells out the same pattern as pixels, red for a set bit and white for a clear one. In row 0,
  // x = 0 shifts 0x82 right by 7 and gives 1 (red), while x = 1 shifts by 6 and gives 10, whose
  // low bit is 0 (white).
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      tile[y * 8 + x] = (rows[y] >> (7 - x)) & 1 ? 0x00FF0000 : 0x00FFFFFF;
  // Here the stride is in bytes, 8 pixels x 4 = 32. The image uses the tile array in place, so the
  // array must outlive it.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, 8, 8, tile, 32);
  // Without the repeat, only the first 8 x 8 pixels would take the tile; beyond its edges the
  // source would read as transparent.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, bits.data(), kWidth * 4);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  SetPixels(state, kWidth, kHeight);
  pixman_image_unref(dst);
  pixman_image_unref(src);
}

// Copies.

void BM_OursCopy32(benchmark::State& state) {
  GWorldPtr src = MakeWorld(32, kWidth, kHeight);
  GWorldPtr dst = MakeWorld(32, kWidth, kHeight);
  SetGWorld(dst, nullptr);
  const Rect all{0, 0, kHeight, kWidth};
  // The same rectangle on both sides means no scaling, and the null mask region means no clipping
  // beyond the port's own.
  for (auto _ : state)
    CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &all, &all, srcCopy,
             nullptr);
  SetPixels(state, kWidth, kHeight);
  DisposeGWorld(dst);
  DisposeGWorld(src);
}

void BM_PixmanCopy32(benchmark::State& state) {
  // dst takes its size from src, so src must stay the first of the two declarators.
  std::vector<uint32_t> src(size_t(kWidth) * kHeight, 0x00FFFFFF), dst(src.size());
  for (auto _ : state)
    pixman_blt(src.data(), dst.data(), kWidth, kWidth, 32, 32, 0, 0, 0, 0, kWidth, kHeight);
  benchmark::DoNotOptimize(dst[1]);
  SetPixels(state, kWidth, kHeight);
}

void BM_CairoCopy32(benchmark::State& state) {
  cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(dst);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The source stays set on the context, so each paint in the loop copies the whole surface again
  // without further setup.
  cairo_set_source_surface(cr, src, 0, 0);
  for (auto _ : state) {
    cairo_paint(cr);
    cairo_surface_flush(dst);
  }
  SetPixels(state, kWidth, kHeight);
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);
}

void BM_OursEnlarge2x32(benchmark::State& state) {
  GWorldPtr src = MakeWorld(32, kWidth / 2, kHeight / 2);
  GWorldPtr dst = MakeWorld(32, kWidth, kHeight);
  SetGWorld(dst, nullptr);
  // 512 x 384 pixels spread over 1024 x 768, so each source pixel covers a 2 x 2 block.
  const Rect from{0, 0, kHeight / 2, kWidth / 2};
  const Rect to{0, 0, kHeight, kWidth};
  for (auto _ : state)
    CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &from, &to, srcCopy,
             nullptr);
  SetPixels(state, kWidth, kHeight);
  DisposeGWorld(dst);
  DisposeGWorld(src);
}

void BM_PixmanEnlarge2x32(benchmark::State& state) {
  std::vector<uint32_t> srcBits(size_t(kWidth / 2) * (kHeight / 2), 0x00FFFFFF);
  std::vector<uint32_t> dstBits(size_t(kWidth) * kHeight);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth / 2, kHeight / 2,
                                                 srcBits.data(), kWidth / 2 * 4);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dstBits.data(), kWidth * 4);
  pixman_transform_t scale;
  // pixman's transform maps destination to source, so enlarging twice takes a factor of 0.5.
  // Destination pixels 10 and 11 have centres 10.5 and 11.5, which map to 5.25 and 5.75, both
  // inside source pixel 5.
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(src, &scale);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  SetPixels(state, kWidth, kHeight);
  pixman_image_unref(dst);
  pixman_image_unref(src);
}

}  // namespace

BENCHMARK(BM_OursSolidFill32);
BENCHMARK(BM_PixmanSolidFill32);
BENCHMARK(BM_CairoSolidFill32);
BENCHMARK(BM_OursSolidFill8);
BENCHMARK(BM_PixmanSolidFill8);
BENCHMARK(BM_OursPatternFill32);
BENCHMARK(BM_PixmanPatternFill32);
BENCHMARK(BM_OursCopy32);
BENCHMARK(BM_PixmanCopy32);
BENCHMARK(BM_CairoCopy32);
BENCHMARK(BM_OursEnlarge2x32);
BENCHMARK(BM_PixmanEnlarge2x32);

namespace {

// The same seed gives the same list, so results are comparable between runs. The seed wraps modulo
// 2^32, and the shifts drop its low bits, which vary least in such a generator. Left is 0 to 999,
// top 0 to 739, width 4 to 63 and height 4 to 31: no rectangle is empty, and the largest right
// edge, 999 + 63 = 1062, fits SInt16.
std::vector<Rect> BenchRegionRects(UInt32 seed) {
  std::vector<Rect> rects;
  for (int i = 0; i < 1000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int l = int((seed >> 8) % 1000), t = int((seed >> 18) % 740);
    seed = seed * 1664525u + 1013904223u;
    const int w = 4 + int((seed >> 8) % 60), h = 4 + int((seed >> 20) % 28);
    rects.push_back(Rect{SInt16(t), SInt16(l), SInt16(t + h), SInt16(l + w)});
  }
  return rects;
}

// Holds the two inputs in both libraries' forms, plus one result region for each library that
// every operation overwrites.
struct BenchRegions {
  RgnHandle a = NewRgn(), b = NewRgn(), out = NewRgn();
  pixman_region32_t pa{}, pb{}, pout{};

  BenchRegions() {
    Build(BenchRegionRects(0x5EED0001), a, &pa);
    Build(BenchRegionRects(0x5EED0002), b, &pb);
    // pixman's operations expect an initialised result region, since they may reuse or free the
    // storage it already has. Build does the same for pa and pb.
    pixman_region32_init(&pout);
  }
  ~BenchRegions() {
    DisposeRgn(a);
    DisposeRgn(b);
    DisposeRgn(out);
    pixman_region32_fini(&pa);
    pixman_region32_fini(&pb);
    pixman_region32_fini(&pout);
  }
  // Adds the rectangles one by one to both forms, so the two describe the same area. rgn must
  // arrive empty, as NewRgn leaves it, because the union accumulates into it; p is initialised
  // here and must not hold a region already.
  static void Build(const std::vector<Rect>& rects, RgnHandle rgn, pixman_region32_t* p) {
    RgnHandle piece = NewRgn();
    pixman_region32_init(p);
    for (const Rect& r : rects) {
      RectRgn(piece, &r);
      UnionRgn(rgn, piece, rgn);
      // pixman wants a width and height where Rect holds edges: left 10 and right 50 become x 10
      // and width 40.
      pixman_region32_union_rect(p, p, r.left, r.top, unsigned(r.right - r.left),
                                 unsigned(r.bottom - r.top));
    }
    DisposeRgn(piece);
  }
};

// Built on the first call and shared by all the region benchmarks. Ours and Pixman call it before
// their timed loops, which keeps the 2,000 unions of each library out of the figures.
BenchRegions& Regions() {
  static BenchRegions regions;
  return regions;
}

using RegionOp = void (*)(RgnHandle, RgnHandle, RgnHandle);
using PixmanOp = pixman_bool_t (*)(pixman_region32_t*, const pixman_region32_t*,
                                   const pixman_region32_t*);

// The inputs are only read and the result is replaced, so every iteration repeats the same work.
// The count is taken after the loop, before another benchmark overwrites the shared result.
void Ours(benchmark::State& state, RegionOp op) {
  BenchRegions& r = Regions();
  for (auto _ : state) op(r.a, r.b, r.out);
  state.counters["rects"] = double(platform::RegionRects(r.out).size());
}

// The result comes first in pixman's argument order, but last in the calls made by Ours.
void Pixman(benchmark::State& state, PixmanOp op) {
  BenchRegions& r = Regions();
  for (auto _ : state) op(&r.pout, &r.pa, &r.pb);
  state.counters["rects"] = double(pixman_region32_n_rects(&r.pout));
}

}  // namespace

// The second argument names the row and the third is passed as op. Keeping each pair together puts
// the two rectangle counts to be compared on neighbouring rows.
BENCHMARK_CAPTURE(Ours, UnionRgn, UnionRgn);
BENCHMARK_CAPTURE(Pixman, pixman_region32_union, pixman_region32_union);
BENCHMARK_CAPTURE(Ours, SectRgn, SectRgn);
BENCHMARK_CAPTURE(Pixman, pixman_region32_intersect, pixman_region32_intersect);
// Unlike the other two operations, a difference depends on operand order: both sides compute the
// first region minus the second, so swapping a and b in only one of them would make the counts
// disagree.
BENCHMARK_CAPTURE(Ours, DiffRgn, DiffRgn);
BENCHMARK_CAPTURE(Pixman, pixman_region32_subtract, pixman_region32_subtract);
