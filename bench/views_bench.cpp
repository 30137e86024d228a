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
//
// Scrolling: a 1024 x 768 scrolled view in a view scroller is scrolled by
// 20 pixels a step for 200 steps in one batch (as a held scroll bar does),
// by moving its pixels and drawing the 20-pixel strip that comes into view,
// and by redrawing it whole. Peer: pixman moving the same pixels in a
// buffer of that size (pixman_blt) and filling the same strip. Goal: moving
// pixels <= 1.5 x pixman.
//
// Pane grid: 4 x 4 panes over the same window, every row scrolled by 20
// pixels a step for 200 steps with smooth scrolling, against pixman moving
// the 16 pane areas and filling their strips. Goal: <= 2 x pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/splitters/VPaneSplitter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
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

// Starts the framework; a benchmark it cannot start for is skipped.
bool FrameworkStarted(benchmark::State& state) {
  if (InitFramework(&NoHost, 0) == noErr) return true;
  state.SkipWithError("no framework");
  return false;
}

// Shows the window at the origin, kWidth by kHeight.
void ShowWholeSize(VWindow& window) {
  window.MoveTo(0, 0, false);
  window.ResizeTo(kWidth, kHeight, false);
  window.SetVisible(true);
}

void BM_FrameworkInvalidateNow(benchmark::State& state) {
  if (!FrameworkStarted(state)) return;
  {
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    ShowWholeSize(window);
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

constexpr int kScrollStep = 20;
constexpr int kScrollSteps = 200;
constexpr int kSquare = 20;

// A colour of the scrolled content's 20 x 20 squares.
UInt32 SquareRGB(int h, int v) {
  const int index = ((v / kSquare) * 7 + (h / kSquare)) % 5;
  static const UInt32 kColours[5] = {0xCC2200, 0x0044CC, 0x22AA00, 0xEEBB00, 0x884488};
  return kColours[index];
}

// Content of squares; only those the clip shows are filled.
class SquaresView : public VScrolledView {
 public:
  SquaresView(VView* parent, bool movesPixels) : VScrolledView(parent), movesPixels_(movesPixels) {}
  void Draw(VPainter* painter) override {
    // The squares under the clip's bounds, as a view with many items finds
    // them: the clip in content coordinates.
    RgnHandle clip = NewRgn();
    GetPortClipRegion(painter->GetCurrentPort(), clip);
    Rect bounds;
    GetRegionBounds(clip, &bounds);
    DisposeRgn(clip);
    const SInt32 top = std::max(fScrollV, SInt32(bounds.top) - painter->GetOriginY());
    const SInt32 bottom =
        std::min(fScrollV + fHeight, SInt32(bounds.bottom) - painter->GetOriginY());
    const SInt32 left = std::max(fScrollH, SInt32(bounds.left) - painter->GetOriginX());
    const SInt32 right = std::min(fScrollH + fWidth, SInt32(bounds.right) - painter->GetOriginX());
    for (SInt32 v = (top / kSquare) * kSquare; v < bottom; v += kSquare) {
      for (SInt32 h = (left / kSquare) * kSquare; h < right; h += kSquare) {
        const UInt32 rgb = SquareRGB(h, v);
        painter->SetFillColorBytes(UInt8(rgb >> 16), UInt8(rgb >> 8), UInt8(rgb));
        painter->FillRectCoords(h, v, kSquare, kSquare);
      }
    }
  }
  void ScrollContentBy(VPainter* painter, SInt32 dh, SInt32 dv) override {
    VScrolledView::ScrollContentBy(painter, dh, dv);
    if (movesPixels_) MoveDrawnContent(painter, dh, dv);
  }
  // The panes of a grid are clones of the first one.
  VFrame* Clone(VView* newParent, SInt32 options) override {
    auto* copy = new SquaresView(newParent, movesPixels_);
    copy->CopyFrom(newParent, *this, options);
    return copy;
  }

 private:
  bool movesPixels_;
};

// 200 steps of 20 pixels in one batch, down in one iteration and back up
// in the next.
void ScrollBench(benchmark::State& state, bool movesPixels) {
  if (!FrameworkStarted(state)) return;
  {
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    ShowWholeSize(window);
    const VRect whole(0, 0, kWidth, kHeight);
    VViewScroller* scroller = new VViewScroller(&window, false, false, false, &whole);
    scroller->SetMovesPixels(movesPixels);
    SquaresView* view = new SquaresView(nullptr, movesPixels);
    scroller->SetScrolledView(view, false);
    view->SetContentSize(-1, kHeight + kScrollStep * kScrollSteps, true, 0);
    scroller->Invalidate(kInvalNow);
    int direction = 1;
    for (auto _ : state) {
      scroller->HandleMessage(view, kFrameMsgScrollBatchBegin, 0);
      for (int step = 0; step < kScrollSteps; ++step)
        scroller->HandleMessage(view, kFrameMsgScrollV, direction * kScrollStep);
      scroller->HandleMessage(view, kFrameMsgScrollBatchEnd, 0);
      direction = -direction;
    }
    state.counters["steps"] = kScrollSteps;
  }
  TermFramework();
}

void BM_ScrollByMovingPixels(benchmark::State& state) { ScrollBench(state, true); }
BENCHMARK(BM_ScrollByMovingPixels)->Unit(benchmark::kMillisecond);

void BM_ScrollByRedrawing(benchmark::State& state) { ScrollBench(state, false); }
BENCHMARK(BM_ScrollByRedrawing)->Unit(benchmark::kMillisecond);

// A grid of 4 x 4 panes over the whole window, every row scrolled by 20
// pixels a step for 200 steps in one drawing session, the panes moving
// their pixels (smooth scrolling) and drawing the strips that come into
// view.
constexpr int kGridPanes = 4;
constexpr int kGridBar = 5;

void BM_PaneGridSmoothScroll(benchmark::State& state) {
  if (!FrameworkStarted(state)) return;
  {
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    ShowWholeSize(window);
    const VRect whole(0, 0, kWidth, kHeight);
    VPaneSplitter* grid = new VPaneSplitter(&window, &whole);
    grid->SetSmoothScroll(true);
    VSplittedPane* first = new VSplittedPane(grid, false, false, false, false);
    SquaresView* view = new SquaresView(nullptr, true);
    first->SetScrolledView(view, false);
    view->SetContentSize(kWidth, kHeight + kScrollStep * kScrollSteps, false, 0);
    grid->SetFirstPane(first, true);
    // Equal columns and rows: each split cuts what is left of the last one.
    for (int i = 1; i < kGridPanes; ++i) {
      const int width = (kWidth - (kGridPanes - 1) * kGridBar) / kGridPanes;
      const int height = (kHeight - (kGridPanes - 1) * kGridBar) / kGridPanes;
      if (!grid->SplitPane(false, SInt16(i), width, false, false) ||
          !grid->SplitPane(true, SInt16(i), height, false, false)) {
        state.SkipWithError("the grid cannot be split");
        return;
      }
    }
    grid->Invalidate(kInvalNow);
    int direction = 1;
    for (auto _ : state) {
      VSplittedPane* corner = grid->FindPane(1, 1);
      corner->HandleMessage(corner, kFrameMsgScrollBatchBegin, 0);
      for (int step = 0; step < kScrollSteps; ++step)
        for (SInt16 row = 1; row <= kGridPanes; ++row) {
          VSplittedPane* pane = grid->FindPane(1, row);
          pane->HandleMessage(pane, kFrameMsgScrollV, direction * kScrollStep);
        }
      corner->HandleMessage(corner, kFrameMsgScrollBatchEnd, 0);
      direction = -direction;
    }
    state.counters["steps"] = kScrollSteps;
    state.counters["panes"] = grid->CountPanes();
  }
  TermFramework();
}
BENCHMARK(BM_PaneGridSmoothScroll)->Unit(benchmark::kMillisecond);

// The same 16 pane areas moved by pixman and their strips of squares
// filled.
void BM_PixmanPaneGridScrollAndFill(benchmark::State& state) {
  std::vector<uint32_t> bits(size_t(kWidth) * kHeight, 0xFFFFFFFFu);
  const int stride = kWidth;
  const int width = (kWidth - (kGridPanes - 1) * kGridBar) / kGridPanes;
  const int height = (kHeight - (kGridPanes - 1) * kGridBar) / kGridPanes;
  int scroll = 0;
  for (auto _ : state) {
    for (int step = 0; step < kScrollSteps; ++step) {
      scroll += kScrollStep;
      for (int row = 0; row < kGridPanes; ++row) {
        for (int column = 0; column < kGridPanes; ++column) {
          const int x = column * (width + kGridBar), y = row * (height + kGridBar);
          const int w = column == kGridPanes - 1 ? kWidth - x : width;
          const int h = row == kGridPanes - 1 ? kHeight - y : height;
          if (!pixman_blt(bits.data(), bits.data(), stride, stride, 32, 32, x, y + kScrollStep, x,
                          y, w, h - kScrollStep)) {
            state.SkipWithError("pixman cannot move the pixels");
            return;
          }
          const int top = y + h - kScrollStep;
          for (int sx = 0; sx < w; sx += kSquare) {
            const UInt32 rgb = SquareRGB(x + sx, scroll + top);
            pixman_fill(bits.data(), stride, 32, x + sx, top, std::min(kSquare, w - sx),
                        kScrollStep, rgb);
          }
        }
      }
    }
    benchmark::DoNotOptimize(bits.data());
  }
  state.counters["steps"] = kScrollSteps;
  state.counters["panes"] = kGridPanes * kGridPanes;
}
BENCHMARK(BM_PixmanPaneGridScrollAndFill)->Unit(benchmark::kMillisecond);

// The same pixels moved by pixman and the same strip of squares filled.
void BM_PixmanScrollAndFill(benchmark::State& state) {
  std::vector<uint32_t> bits(size_t(kWidth) * kHeight, 0xFFFFFFFFu);
  const int stride = kWidth;  // in uint32_t units
  int scroll = 0;
  for (auto _ : state) {
    for (int step = 0; step < kScrollSteps; ++step) {
      // Rows move up by the step (source below the destination, copied top
      // to bottom).
      if (!pixman_blt(bits.data(), bits.data(), stride, stride, 32, 32, 0, kScrollStep, 0, 0,
                      kWidth, kHeight - kScrollStep)) {
        state.SkipWithError("pixman cannot move the pixels");
        return;
      }
      scroll += kScrollStep;
      const int top = kHeight - kScrollStep;
      for (int h = 0; h < kWidth; h += kSquare) {
        const UInt32 rgb = SquareRGB(h, scroll + top);
        pixman_fill(bits.data(), stride, 32, h, top, std::min(kSquare, kWidth - h), kScrollStep,
                    rgb);
      }
    }
    benchmark::DoNotOptimize(bits.data());
  }
  state.counters["steps"] = kScrollSteps;
}
BENCHMARK(BM_PixmanScrollAndFill)->Unit(benchmark::kMillisecond);

}  // namespace
