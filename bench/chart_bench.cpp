// The chart engine's 2D frame and drawing primitives, the primitives
// against cairo doing the same drawing on the same pixels in the same run.
//
// Frame: ComputeDataRange and ComputeAxisScale (a linear scale, hidden
// labels, 400 pixels) over one series of 10,000 values, and FitPlotToBounds
// of the same chart into other bounds.
// Drawing, into a 1024 x 768 world at 32 bits: 10,000 styled lines (widths
// 1 to 4 pixels, eight colours, pen-centred, through ChartApplyLineStyle,
// ChartMoveTo and ChartLineTo) against cairo stroking the same segments at
// the same widths with square caps and no antialiasing; 10,000 styled
// rectangle fills (ChartFillRectStyled) against cairo_rectangle and
// cairo_fill of the same rectangles into an RGB24 image surface.
// Goal: ours within 2 x cairo's image surface.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDevices.h"
#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "platform/draw/QuickDraw.h"

namespace {

// The chart benchmarks build a value table and a chart record over it, then time the range, scale
// and fit calculations on that record. The drawing benchmarks get their input from one
// deterministic generator, so the chart code and cairo receive equal shapes without sharing any
// state. Each benchmark builds its own context and target before the loop and releases them after
// it, so only calculation or drawing is timed. These sizes bind both sides: a target smaller than
// the range of the generated coordinates would clip some of the work.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCount = 10000;

// MakeSegments keeps h1 <= h2 and v1 <= v2, so the same four numbers serve as a line's ends and as
// a rectangle's edges. The fill benchmarks ignore the pixel width.
struct Segment {
  SInt16 h1, v1, h2, v2;
  SInt16 pixels;
  UInt32 color;  // 0x00BBGGRR
};

// The same pseudo-random shapes for both sides.
std::vector<Segment> MakeSegments() {
  std::vector<Segment> out;
  UInt32 seed = 12345;
  // Yields 0 to range - 1. The low eight bits are dropped because the low bits of a generator
  // modulo 2^32 repeat after short periods. Each call advances the seed, so adding or reordering
  // calls below changes every later shape.
  auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % UInt32(range));
  };
  static constexpr UInt32 kColors[] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00000000,
                                       0x0000FFFF, 0x00FF00FF, 0x00FFFF00, 0x00808080};
  for (int i = 0; i < kCount; ++i) {
    Segment s;
    s.h1 = SInt16(next(kWidth));
    s.v1 = SInt16(next(kHeight));
    // Clamped to the last column: h1 = 1000 with an offset of 90 gives 1023, not 1090. An offset
    // of 0 is possible and makes a vertical line, or a rectangle of no width.
    s.h2 = SInt16(std::min(kWidth - 1, s.h1 + next(120)));
    s.v2 = SInt16(std::min(kHeight - 1, s.v1 + next(90)));
    s.pixels = SInt16(1 + next(4));
    // The eight colours are all different, so neighbouring shapes never share one and each shape
    // brings a colour change on both sides.
    s.color = kColors[i % 8];
    out.push_back(s);
  }
  return out;
}

// Owns the chart context of one benchmark and publishes its globals through gChartGlobals. Two of
// these must not overlap: the second would replace the pointer, and whichever ended first would
// clear it for both.
struct ChartSide {
  ChartSide() {
    globals = std::make_unique<ChartGlobals>();
    ChartInitDisplayGlobals(globals.get());
    gChartGlobals = globals.get();
    area = std::make_unique<ChartArea>();
    ChartInitCoordinates(area.get());
  }
  // Runs before the members are destroyed, so the global pointer never outlives the object it
  // points to.
  ~ChartSide() { gChartGlobals = nullptr; }
  std::unique_ptr<ChartGlobals> globals;
  std::unique_ptr<ChartArea> area;
};

GWorldPtr MakeWorld() {
  // Rect lists top, left, bottom, right, hence the height before the width.
  const Rect bounds{0, 0, kHeight, kWidth};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) {
    std::fprintf(stderr, "chart_bench: no world\n");
    std::exit(1);
  }
  return world;
}

// Builds a column chart with one series of kCount values; a failed allocation ends the program, so
// callers get a usable handle without checking.
ChartRecordHandle MakeChart(ChartArea* area) {
  ChartValueTableHandle values = nullptr;
  ChartLabelTableHandle series = nullptr;
  ChartValueTableHandle categories = nullptr;
  ChartValueTableHandle titles = nullptr;
  if (NewChartValueTable(area, 0, kChartValueTypeReal, kCount, &values) != noErr ||
      NewChartLabelTable(area, 0, &series) != noErr ||
      NewChartValueTable(area, 0, kChartValueTypeReal, 1, &categories) != noErr ||
      NewChartValueTable(area, 0, kChartValueTypeReal, 1, &titles) != noErr) {
    std::fprintf(stderr, "chart_bench: no tables\n");
    std::exit(1);
  }
  UInt32 seed = 99;
  // Value indexes start at 1, so the loop includes kCount.
  for (SInt32 k = 1; k <= kCount; ++k) {
    seed = seed * 1103515245u + 12345u;
    ChartTableValue v;
    // The shift leaves 20 bits, so the cast cannot go negative. The remainder runs from 0 to
    // 19999, giving values from -900 to 1957, a range that spans zero.
    v.real = double(SInt32(seed >> 12) % 20000) / 7.0 - 900.0;
    SetChartValue(area, k, v, values);
  }
  ChartSeriesEntry entry;
  entry.source = 1;
  entry.values = values;
  if (AppendSeriesEntry(area, entry, series) != noErr) std::exit(1);
  ChartRecordHandle chart = nullptr;
  if (NewChartRecord(area, kChartTypeColumn, 1, Rect{0, 0, 0, 0}, 0, 0, 0, 0, series, categories,
                     titles, &chart) != noErr) {
    std::fprintf(stderr, "chart_bench: no chart\n");
    std::exit(1);
  }
  ChartSetByte(chart, chartrec::kAxisLabels2D + chartrec::kAxisTextBlockSize, 0);  // hidden
  return chart;
}

void BM_ChartComputeAxisScale(benchmark::State& state) {
  ChartSide side;
  ChartRecordHandle chart = MakeChart(side.area.get());
  for (auto _ : state) {
    ComputeDataRange(side.area.get(), kChartSideBySide, chart);
    ComputeAxisScale(side.area.get(), nullptr, nullptr, 400, 20, chart, nullptr);
    benchmark::DoNotOptimize(ChartGetReal(chart, chartrec::kMajorStep));
  }
  // An item is one charted value, not one scale: each iteration counts as 10,000.
  state.SetItemsProcessed(state.iterations() * kCount);
  DisposeChartRecord(side.area.get(), &chart);
}

void BM_ChartFitPlotToBounds(benchmark::State& state) {
  ChartSide side;
  ChartRecordHandle chart = MakeChart(side.area.get());
  ChartSetRect(chart, chartrec::kBounds, Rect{0, 0, 300, 500});
  ChartSetRect(chart, chartrec::kTotalRect, Rect{0, 0, 140, 160});
  // The plot is 100 by 100 inside a total of 140 high and 160 wide, so its margins differ on all
  // four sides: 10 above, 20 left, 30 below, 40 right.
  ChartSetRect(chart, chartrec::kPlotRect, Rect{10, 20, 110, 120});
  for (auto _ : state) {
    ComputeDataRange(side.area.get(), kChartSideBySide, chart);
    SInt16 w = 0;
    SInt16 h = 0;
    benchmark::DoNotOptimize(FitPlotToBounds(side.area.get(), 0, &w, &h, chart));
    benchmark::DoNotOptimize(w);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  DisposeChartRecord(side.area.get(), &chart);
}

void BM_ChartStyledLines(benchmark::State& state) {
  ChartSide side;
  const std::vector<Segment> segments = MakeSegments();
  GWorldPtr world = MakeWorld();
  SetGWorld(world, nullptr);
  std::vector<ChartLine> styles(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    styles[i].fill.kind = 1;
    styles[i].fill.color = SInt32(segments[i].color);
    styles[i].fill.value = 10000;
    // Line widths are in 1024ths of a pixel: 3 pixels become 3072. SInt16 holds this only below 32
    // pixels.
    styles[i].width = SInt16(segments[i].pixels * 1024);
  }
  ChartArea* area = side.area.get();
  for (auto _ : state) {
    for (size_t i = 0; i < segments.size(); ++i) {
      const Segment& s = segments[i];
      // Applied per line inside the timed loop, to match cairo's setting of colour and width for
      // each segment.
      ChartApplyLineStyle(area, nullptr, styles[i]);
      ChartMoveTo(area, s.h1, s.v1);
      ChartLineTo(area, s.h2, s.v2);
    }
  }
  benchmark::DoNotOptimize(GetPixBaseAddr(GetGWorldPixMap(world))[4]);
  state.SetItemsProcessed(state.iterations() * kCount);
  DisposeGWorld(world);
}

void BM_CairoStyledLines(benchmark::State& state) {
  const std::vector<Segment> segments = MakeSegments();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  for (auto _ : state) {
    for (const Segment& s : segments) {
      // Red is the low byte: 0x0000FFFF unpacks to red 1, green 1, blue 0.
      cairo_set_source_rgb(cr, (s.color & 0xFF) / 255.0, ((s.color >> 8) & 0xFF) / 255.0,
                           ((s.color >> 16) & 0xFF) / 255.0);
      cairo_set_line_width(cr, s.pixels);
      // Whole cairo coordinates lie on the edges between pixels; the half moves each end to a
      // pixel's centre.
      cairo_move_to(cr, s.h1 + 0.5, s.v1 + 0.5);
      cairo_line_to(cr, s.h2 + 0.5, s.v2 + 0.5);
      cairo_stroke(cr);
    }
  }
  // Cairo requires a flush before the surface's memory is read directly.
  cairo_surface_flush(surface);
  benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[4]);
  state.SetItemsProcessed(state.iterations() * kCount);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_ChartStyledFills(benchmark::State& state) {
  ChartSide side;
  const std::vector<Segment> segments = MakeSegments();
  GWorldPtr world = MakeWorld();
  SetGWorld(world, nullptr);
  std::vector<ChartFill> fills(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    fills[i].kind = 1;
    fills[i].color = SInt32(segments[i].color);
    fills[i].value = 10000;
  }
  ChartArea* area = side.area.get();
  for (auto _ : state) {
    for (size_t i = 0; i < segments.size(); ++i) {
      const Segment& s = segments[i];
      // The bottom and right edges are outside the rectangle: h1 = 10 and h2 = 40 fill columns 10
      // to 39.
      ChartFillRectStyled(area, Rect{s.v1, s.h1, s.v2, s.h2}, fills[i]);
    }
  }
  benchmark::DoNotOptimize(GetPixBaseAddr(GetGWorldPixMap(world))[4]);
  state.SetItemsProcessed(state.iterations() * kCount);
  DisposeGWorld(world);
}

void BM_CairoStyledFills(benchmark::State& state) {
  const std::vector<Segment> segments = MakeSegments();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (auto _ : state) {
    for (const Segment& s : segments) {
      cairo_set_source_rgb(cr, (s.color & 0xFF) / 255.0, ((s.color >> 8) & 0xFF) / 255.0,
                           ((s.color >> 16) & 0xFF) / 255.0);
      // Cairo takes a width and height instead of far edges. No half-pixel shift is wanted here,
      // since whole coordinates already bound whole pixels.
      cairo_rectangle(cr, s.h1, s.v1, s.h2 - s.h1, s.v2 - s.v1);
      cairo_fill(cr);
    }
  }
  cairo_surface_flush(surface);
  benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[4]);
  state.SetItemsProcessed(state.iterations() * kCount);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

BENCHMARK(BM_ChartComputeAxisScale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartFitPlotToBounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartStyledLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStyledLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartStyledFills)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStyledFills)->Unit(benchmark::kMillisecond);
