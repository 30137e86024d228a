// The drawing layer against pixman doing the same work, in one run.
//
// Regions: UnionRgn, SectRgn and DiffRgn of two regions of 1,000 random
// rectangles each (up to 64 x 32, over 1024 x 768), against
// pixman_region32_union, _intersect and _subtract of the same rectangles.
// Each side builds its two regions once, outside the timing; each row
// reports the result's rectangle count, which must agree between the pair.
// Goal: pixman time / ours >= 0.5.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <vector>

#include "platform/draw/Regions.h"

namespace {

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

struct BenchRegions {
  RgnHandle a = NewRgn(), b = NewRgn(), out = NewRgn();
  pixman_region32_t pa{}, pb{}, pout{};

  BenchRegions() {
    Build(BenchRegionRects(0x5EED0001), a, &pa);
    Build(BenchRegionRects(0x5EED0002), b, &pb);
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
  static void Build(const std::vector<Rect>& rects, RgnHandle rgn, pixman_region32_t* p) {
    RgnHandle piece = NewRgn();
    pixman_region32_init(p);
    for (const Rect& r : rects) {
      RectRgn(piece, &r);
      UnionRgn(rgn, piece, rgn);
      pixman_region32_union_rect(p, p, r.left, r.top, unsigned(r.right - r.left),
                                 unsigned(r.bottom - r.top));
    }
    DisposeRgn(piece);
  }
};

BenchRegions& Regions() {
  static BenchRegions regions;
  return regions;
}

using RegionOp = void (*)(RgnHandle, RgnHandle, RgnHandle);
using PixmanOp = pixman_bool_t (*)(pixman_region32_t*, const pixman_region32_t*,
                                   const pixman_region32_t*);

void Ours(benchmark::State& state, RegionOp op) {
  BenchRegions& r = Regions();
  for (auto _ : state) op(r.a, r.b, r.out);
  state.counters["rects"] = double(platform::RegionRects(r.out).size());
}

void Pixman(benchmark::State& state, PixmanOp op) {
  BenchRegions& r = Regions();
  for (auto _ : state) op(&r.pout, &r.pa, &r.pb);
  state.counters["rects"] = double(pixman_region32_n_rects(&r.pout));
}

}  // namespace

BENCHMARK_CAPTURE(Ours, UnionRgn, UnionRgn);
BENCHMARK_CAPTURE(Pixman, pixman_region32_union, pixman_region32_union);
BENCHMARK_CAPTURE(Ours, SectRgn, SectRgn);
BENCHMARK_CAPTURE(Pixman, pixman_region32_intersect, pixman_region32_intersect);
BENCHMARK_CAPTURE(Ours, DiffRgn, DiffRgn);
BENCHMARK_CAPTURE(Pixman, pixman_region32_subtract, pixman_region32_subtract);
