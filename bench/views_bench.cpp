// The views framework's overhead over the drawing layer, in one run.
//
// A window of 1024 x 768 holds a root view, 20 row views and 50 frames in
// each row (1,000 frames); every frame fills its rectangle, frames it and
// draws a line of text. The framework redraws the whole tree with the root
// view's Invalidate(2): the visible region, the painter, the offscreen
// buffer of the root's size, DrawTree down the nesting, and the copy to the
// window.
//
// Peers: the same rectangles and text drawn straight into a 32-bit world
// with the platform calls alone (so the figure is the framework's
// overhead), and pixman filling the same rectangles and their frames.
// Goal: framework time / platform calls <= 1.5.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/VWindow.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRows = 20;
constexpr int kColumns = 50;
constexpr int kCellWidth = kWidth / kColumns;  // 20
constexpr int kCellHeight = kHeight / kRows;   // 38

// The text of a frame: its number.
std::string LabelOf(int index) { return "F" + std::to_string(index); }

// A frame that fills and frames its rectangle and draws its label.
class BenchFrame : public VFrame {
 public:
  BenchFrame(VView* parent, const VRect* rect, int index)
      : VFrame(parent, rect), label_(LabelOf(index)), shade_(UInt8(40 + index % 200)) {}
  void Draw(VPainter* painter) override {
    painter->SetFillColorBytes(shade_, 128, UInt8(255 - shade_));
    painter->FillRectCoords(0, 0, fWidth, fHeight);
    painter->SetLineColorRGB(0, 0, 0);
    painter->FrameRectCoords(0, 0, fWidth, fHeight);
    painter->SetTextPosition(2, 12);
    painter->DrawText(label_.data(), SInt32(label_.size()), VPainter::kMacRomanChars, 1.0);
  }

 private:
  std::string label_;
  UInt8 shade_;
};

void NoHost(SInt32, HostParamBlock* block) { block->error = -1; }

struct Cell {
  Rect r;
  UInt8 shade;
  std::string label;
};

std::vector<Cell> Cells() {
  std::vector<Cell> cells;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const int index = row * kColumns + column;
      const SInt16 left = SInt16(column * kCellWidth), top = SInt16(row * kCellHeight);
      cells.push_back({Rect{top, left, SInt16(top + kCellHeight), SInt16(left + kCellWidth)},
                       UInt8(40 + index % 200), LabelOf(index)});
    }
  return cells;
}

void BM_FrameworkInvalidateNow(benchmark::State& state) {
  if (InitFramework(&NoHost, 0) != noErr) {
    state.SkipWithError("no framework");
    return;
  }
  {
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    window.MoveTo(0, 0, false);
    window.ResizeTo(kWidth, kHeight, false);
    window.SetVisible(true);
    VView* root = new VView(&window);
    for (int row = 0; row < kRows; ++row) {
      const VRect rowRect(0, row * kCellHeight, kWidth, kCellHeight);
      VView* line = new VView(root, &rowRect);
      for (int column = 0; column < kColumns; ++column) {
        const VRect cell(column * kCellWidth, 0, kCellWidth, kCellHeight);
        new BenchFrame(line, &cell, row * kColumns + column);
      }
    }
    for (auto _ : state) root->Invalidate(kInvalNow);
    state.counters["frames"] = kRows * kColumns;
  }
  TermFramework();
}
BENCHMARK(BM_FrameworkInvalidateNow)->Unit(benchmark::kMillisecond);

void BM_PlatformCallsIntoAWorld(benchmark::State& state) {
  const Rect bounds{0, 0, kHeight, kWidth};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) {
    state.SkipWithError("no world");
    return;
  }
  const std::vector<Cell> cells = Cells();
  CGrafPtr savedPort;
  GDHandle savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  for (auto _ : state) {
    for (const Cell& c : cells) {
      const RGBColor fill{UInt16(c.shade * 257), 128 * 257, UInt16((255 - c.shade) * 257)};
      RGBForeColor(&fill);
      PaintRect(&c.r);
      const RGBColor black{0, 0, 0};
      RGBForeColor(&black);
      FrameRect(&c.r);
      MoveTo(SInt16(c.r.left + 2), SInt16(c.r.top + 12));
      DrawText(c.label.data(), 0, SInt16(c.label.size()));
    }
  }
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  state.counters["frames"] = double(cells.size());
}
BENCHMARK(BM_PlatformCallsIntoAWorld)->Unit(benchmark::kMillisecond);

void BM_PixmanFillsAndFrames(benchmark::State& state) {
  std::vector<uint32_t> bits(size_t(kWidth) * kHeight, 0xFFFFFFFFu);
  const std::vector<Cell> cells = Cells();
  for (auto _ : state) {
    for (const Cell& c : cells) {
      const int x = c.r.left, y = c.r.top, w = c.r.right - c.r.left, h = c.r.bottom - c.r.top;
      const uint32_t fill = (uint32_t(c.shade) << 16) | (128u << 8) | uint32_t(255 - c.shade);
      pixman_fill(bits.data(), kWidth, 32, x, y, w, h, fill);
      pixman_fill(bits.data(), kWidth, 32, x, y, w, 1, 0);
      pixman_fill(bits.data(), kWidth, 32, x, y + h - 1, w, 1, 0);
      pixman_fill(bits.data(), kWidth, 32, x, y, 1, h, 0);
      pixman_fill(bits.data(), kWidth, 32, x + w - 1, y, 1, h, 0);
    }
    benchmark::DoNotOptimize(bits.data());
  }
  state.counters["frames"] = double(cells.size());
}
BENCHMARK(BM_PixmanFillsAndFrames)->Unit(benchmark::kMillisecond);

}  // namespace
