// The cell view's lookups on a long sheet, in one run.
//
// A cell view of one million rows, 10,000 of them with a height of their
// own (seeded), answers GetRowAt for 1,000 seeded sheet coordinates and
// GetRowPosition for 1,000 seeded rows per iteration, through the
// cumulative index it keeps beside its row records.
//
// Peer: a plain prefix-sum array over every row, searched with
// std::upper_bound for the coordinates and read by index for the rows (what
// a program holding every row's edge would do). Goal: each lookup <= 2 x
// the prefix-sum array.
//
// Drawing: a pane body of 1024 x 768 showing cells of 80 x 20 pixels (13
// columns, 39 rows in view) drawn whole by VCellScrolledView::DrawCells
// into a 32-bit world through the base hooks: each cell erased and its
// grey grid lines on the right and bottom edges. Peer: the same erases and
// lines with the platform calls alone (EraseRect, PenPat, MoveTo, LineTo)
// into the same world. Goal: DrawCells <= 1.5 x the platform calls.
//
// Selection: in the same view, shown, a selection of 1,000 single cells (a
// checkerboard of 40 columns by 50 rows) replaced with SelectRanges by the
// other 1,000 cells of the board, with redraw (every changed cell in view
// repainted), and back again the next iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr SInt32 kRows = 1000000;
constexpr SInt32 kExplicitRows = 10000;
constexpr int kQueries = 1000;

void NoHost(SInt32, HostParamBlock* block) { block->error = -1; }

// The sheet both sides answer for: every row's height, and the rows asked.
struct Sheet {
  std::vector<SInt32> height = std::vector<SInt32>(kRows + 1, 20);
  std::vector<SInt32> explicitRows;
  std::vector<SInt64> top = std::vector<SInt64>(kRows + 2, 0);
  std::vector<SInt32> ys, rows;
  Sheet() {
    std::mt19937 random(2026);
    std::vector<bool> taken(kRows + 1, false);
    while (SInt32(explicitRows.size()) < kExplicitRows) {
      const SInt32 r = 1 + SInt32(random() % kRows);
      if (taken[r]) continue;
      taken[r] = true;
      height[r] = 1 + SInt32(random() % 60);
      if (height[r] == 20) height[r] = 0;
      explicitRows.push_back(r);
    }
    for (SInt32 r = 1; r <= kRows; ++r) top[r + 1] = top[r] + height[r];
    for (int i = 0; i < kQueries; ++i) {
      ys.push_back(SInt32(random() % UInt32(top[kRows + 1])));
      rows.push_back(1 + SInt32(random() % kRows));
    }
  }
};

const Sheet& TheSheet() {
  static const Sheet sheet;
  return sheet;
}

// Runs body with a shown window holding the sheet's cell view.
template <typename Body>
void WithCellView(benchmark::State& state, Body body) {
  if (InitFramework(&NoHost, 0) != noErr) {
    state.SkipWithError("no framework");
    return;
  }
  {
    const Sheet& sheet = TheSheet();
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    window.MoveTo(0, 0, false);
    window.ResizeTo(400, 300, false);
    window.SetVisible(true);
    const VRect whole(0, 0, 400, 300);
    auto* view =
        new VCellView(&window, true, true, false, false, 3, kRows, false, false, false, &whole);
    view->BeginChanges();
    for (SInt32 r : sheet.explicitRows) view->SetRowHeight(SInt16(sheet.height[r]), r, false);
    view->EndChanges();
    view->GetRowAt(0, false);  // the index is made at the first query
    body(view, sheet);
  }
  TermFramework();
}

void BM_CellViewGetRowAt(benchmark::State& state) {
  WithCellView(state, [&](VCellView* view, const Sheet& sheet) {
    for (auto _ : state)
      for (SInt32 y : sheet.ys) benchmark::DoNotOptimize(view->GetRowAt(y, false));
    state.SetItemsProcessed(state.iterations() * kQueries);
  });
}
BENCHMARK(BM_CellViewGetRowAt)->Unit(benchmark::kMicrosecond);

void BM_PrefixSumUpperBound(benchmark::State& state) {
  const Sheet& sheet = TheSheet();
  for (auto _ : state)
    for (SInt32 y : sheet.ys)
      benchmark::DoNotOptimize(
          std::upper_bound(sheet.top.begin() + 1, sheet.top.begin() + kRows + 1, SInt64(y)) -
          sheet.top.begin() - 1);
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_PrefixSumUpperBound)->Unit(benchmark::kMicrosecond);

void BM_CellViewGetRowPosition(benchmark::State& state) {
  WithCellView(state, [&](VCellView* view, const Sheet& sheet) {
    for (auto _ : state)
      for (SInt32 r : sheet.rows) benchmark::DoNotOptimize(view->GetRowPosition(r, false));
    state.SetItemsProcessed(state.iterations() * kQueries);
  });
}
BENCHMARK(BM_CellViewGetRowPosition)->Unit(benchmark::kMicrosecond);

void BM_PrefixSumRead(benchmark::State& state) {
  const Sheet& sheet = TheSheet();
  for (auto _ : state)
    for (SInt32 r : sheet.rows) benchmark::DoNotOptimize(sheet.top[r]);
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_PrefixSumRead)->Unit(benchmark::kMicrosecond);

constexpr SInt32 kBodyWidth = 1024;
constexpr SInt32 kBodyHeight = 768;
constexpr SInt32 kCellWidth = 80;
constexpr SInt32 kCellHeight = 20;
constexpr SInt32 kSheetColumns = 100;
constexpr SInt32 kSheetRows = 1000;

// Runs body with a shown window holding a cell view whose single pane body
// is kBodyWidth x kBodyHeight, every cell kCellWidth x kCellHeight.
template <typename Body>
void WithDrawnCellView(benchmark::State& state, Body body) {
  if (InitFramework(&NoHost, 0) != noErr) {
    state.SkipWithError("no framework");
    return;
  }
  {
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    window.MoveTo(0, 0, false);
    window.ResizeTo(kBodyWidth, kBodyHeight, false);
    window.SetVisible(true);
    const VRect whole(0, 0, kBodyWidth, kBodyHeight);
    auto* view = new VCellView(&window, false, false, false, false, kSheetColumns, kSheetRows,
                               false, false, false, &whole);
    // The view's default cell size is the benchmark's.
    VCellScrolledView* pane = VCellView::GetBodyView(view->FindPane(1, 1));
    if (!pane || pane->GetWidth() != kBodyWidth || pane->GetHeight() != kBodyHeight ||
        view->GetColumnWidth(1, false) != kCellWidth || view->GetRowHeight(1, false) != kCellHeight)
      state.SkipWithError("the body is not 1024 x 768 of 80 x 20 cells");
    else
      body(view, pane);
  }
  TermFramework();
}

void BM_CellViewDrawCells(benchmark::State& state) {
  WithDrawnCellView(state, [&](VCellView*, VCellScrolledView* pane) {
    const Rect bounds{0, 0, SInt16(kBodyHeight), SInt16(kBodyWidth)};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) {
      state.SkipWithError("no world");
      return;
    }
    {
      VPainter painter(world, true);
      painter.SaveClip(false);
      painter.ClipToRect(VRect(0, 0, kBodyWidth, kBodyHeight), false);
      for (auto _ : state) pane->DrawCells(&painter, nullptr);
      painter.RestoreClip();
    }
    DisposeGWorld(world);
    const SInt32 columns = (kBodyWidth + kCellWidth - 1) / kCellWidth;
    const SInt32 rows = (kBodyHeight + kCellHeight - 1) / kCellHeight;
    state.counters["cells"] = double(columns * rows);
  });
}
BENCHMARK(BM_CellViewDrawCells)->Unit(benchmark::kMicrosecond);

void BM_PlatformCellErasesAndLines(benchmark::State& state) {
  const Rect bounds{0, 0, SInt16(kBodyHeight), SInt16(kBodyWidth)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) {
    state.SkipWithError("no world");
    return;
  }
  CGrafPtr savedPort;
  GDHandle savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  Pattern grey;
  GetQDGlobalsGray(&grey);
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  const RGBColor line{0x8000, 0x8000, 0x8000};
  SInt32 count = 0;
  for (auto _ : state) {
    count = 0;
    // The same order as the pane's walk: row by row, each row left to right.
    RGBBackColor(&white);
    PenPat(&grey);
    RGBForeColor(&line);
    for (SInt32 top = 0; top < kBodyHeight; top += kCellHeight)
      for (SInt32 left = 0; left < kBodyWidth; left += kCellWidth) {
        const Rect r{SInt16(top), SInt16(left), SInt16(top + kCellHeight),
                     SInt16(left + kCellWidth)};
        EraseRect(&r);
        const SInt16 right = SInt16(left + kCellWidth - 1), bottom = SInt16(top + kCellHeight - 1);
        MoveTo(SInt16(left), bottom);
        LineTo(right, bottom);
        LineTo(right, SInt16(top));
        ++count;
      }
  }
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  state.counters["cells"] = double(count);
}
BENCHMARK(BM_PlatformCellErasesAndLines)->Unit(benchmark::kMicrosecond);

constexpr SInt32 kBoardColumns = 40;
constexpr SInt32 kBoardRows = 50;

// The single cells of the board whose colour is parity: 1,000 of them, no
// two sharing an edge, so none merge.
void AddBoard(VCellRangeList* list, SInt32 parity) {
  for (SInt32 r = 1; r <= kBoardRows; ++r)
    for (SInt32 c = 1; c <= kBoardColumns; ++c)
      if ((c + r) % 2 == parity) list->Add(new VCellRange(c, r, c, r));
}

void BM_CellViewReplaceSelection(benchmark::State& state) {
  WithDrawnCellView(state, [&](VCellView* view, VCellScrolledView*) {
    VCellRangeList boards[2];
    AddBoard(&boards[0], 0);
    AddBoard(&boards[1], 1);
    view->SetSelectionShown(true);
    view->SelectRanges(&boards[0], 0, 1, 1, true);
    int next = 1;
    for (auto _ : state) {
      view->SelectRanges(&boards[next], 0, next + 1, 1, true);
      next = 1 - next;
    }
    state.counters["ranges"] = double(boards[0].GetCount());
    boards[0].RemoveAll(false);
    boards[1].RemoveAll(false);
  });
}
BENCHMARK(BM_CellViewReplaceSelection)->Unit(benchmark::kMicrosecond);

}  // namespace
