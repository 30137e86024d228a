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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VWindow.h"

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

}  // namespace
