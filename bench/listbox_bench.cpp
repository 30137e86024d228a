// The list box's sort and drawing, in one run.
//
// Sort: a grid view of four columns bound to process arrays (text, longint,
// real, date) at 10,000 and 100,000 rows, sorted by VGridView::SortByColumns
// on two keys (the longint ascending, many ties; then the text descending),
// the real and date arrays moved along. Peer: MULTI SORT ARRAY (718) over
// the same arrays with the same keys, run as a method runs it, in the same
// process, so the ratio is the list box's own cost over the sort it calls.
// Each iteration sorts fresh unsorted copies (the copying is not timed).
// Goal: SortByColumns <= 1.2 x the command.
//
// Drawing: the same list box at 10,000 rows in a shown window, its body 50
// rows high, drawn whole (header and every visible cell, through the
// columns' cell drawing) per iteration.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/LanguageBenchSupport.h"
#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/ui/DrawingGridViewForTests.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/VScalarArrays.h"
#include "framework/ui/views/VWindow.h"
#include "language/commands/ArrayCommands.h"
#include "language/core/ArrayStorage.h"
#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "language/core/MethodFrame.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ErrorReporting.h"

namespace {

// The four unsorted arrays of n rows, kept as masters.
struct Masters {
  LangValue t, a, r, d;
  explicit Masters(SInt32 n) {
    NewTextArrayValue(&t);
    NewLongintArrayValue(&a);
    NewRealArrayValue(&r);
    NewDateArrayValue(&d);
    // Sized once: growing by appends would move the blocks every time.
    for (LangValue* v : {&t, &a, &r, &d}) SetArrayElementCount(v, n);
    const SInt32 realSize = ArrayElementSize(&r), dateSize = ArrayElementSize(&d);
    for (SInt32 i = 1; i <= n; ++i) {
      const std::string w = BenchWord(UInt32(i));
      Str255 s;
      s[0] = UInt8(w.size());
      std::memcpy(s + 1, w.data(), w.size());
      SetTextArrayElement(&t, i, s);
      SetArrayNumberElement(&a, i, (i * 7919) % 1000);
      StoreArrayElement(r.array.storage, ArrayElementOffset(kRealArrayType, realSize, i),
                        double((i * 104729) % 100003) / 7.0);
      DateRecord date;
      date.day = SInt16(1 + i % 28);
      date.month = SInt16(1 + (i / 28) % 12);
      date.year = SInt16(1990 + (i * 31) % 40);
      StoreArrayElement(d.array.storage, ArrayElementOffset(kDateArrayType, dateSize, i), date);
    }
  }
};

const Masters& MastersOf(SInt32 n) {
  static const Masters small(10000);
  static const Masters large(100000);
  return n == 10000 ? small : large;
}

void Refill(SInt32 n) {
  const Masters& m = MastersOf(n);
  for (auto [name, master] : {std::pair{"t", &m.t}, {"a", &m.a}, {"r", &m.r}, {"d", &m.d}}) {
    LangValue copy;
    CopyValue(master, &copy);
    PutBenchArray(name, copy);
  }
}

void Bind(VGridView* view, SInt32 column, const char* name, UInt8 type) {
  listbox::test::BindGridColumn(view, column, name, type);
}

// A grid view over t, a, r and d, in the window when there is one.
VGridView* NewListBox(VView* parent, SInt32 rows, const VRect& rect) {
  auto* view = new VGridView(parent, nullptr, &rect);
  view->SetColumnHeaderShown(true, false);
  view->InsertColumns(1, 4, false);
  Bind(view, 1, "t", kGridTextColumn);
  Bind(view, 2, "a", kGridNumberColumn);
  Bind(view, 3, "r", kGridNumberColumn);
  Bind(view, 4, "d", kGridDateColumn);
  view->SetGridRowCount(rows);
  return view;
}

VWindow* TheWindow() {
  static VWindow* window = [] {
    auto* w = new VWindow(nullptr, VWindow::kDocument, false, false, false);
    w->MoveTo(0, 0, false);
    w->ResizeTo(480, 1100, false);
    w->SetVisible(true);
    return w;
  }();
  return window;
}

void BM_ListBoxSortByColumns(benchmark::State& state) {
  TheBenchProcess();
  const SInt32 n = SInt32(state.range(0));
  Refill(n);
  VGridView* view = NewListBox(TheWindow(), n, VRect(0, 0, 400, 200));
  VArrayLong columns(2), directions(2);
  columns.FromLong(2, 1);
  columns.FromLong(1, 2);
  directions.FromLong(1, 1);
  directions.FromLong(2, 2);
  for (auto _ : state) {
    state.PauseTiming();
    Refill(n);
    state.ResumeTiming();
    view->SortByColumns(columns, directions);
  }
  delete view;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListBoxSortByColumns)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MultiSortArraySameArrays(benchmark::State& state) {
  TheBenchProcess();
  const SInt32 n = SInt32(state.range(0));
  language::CommandParam a = BenchVariableParam("a"), t = BenchVariableParam("t"),
                         r = BenchVariableParam("r"), d = BenchVariableParam("d");
  language::CommandParam up = BenchMarkerParam(5), down = BenchMarkerParam(4);
  std::vector<language::CommandSlot> slots = {&a, &up, &t, &down, &r, &d};
  for (auto _ : state) {
    state.PauseTiming();
    Refill(n);
    state.ResumeTiming();
    language::CommandArgs args;
    args.command = 718;
    args.frame = &TheBenchProcess().frame;
    args.params = slots.data();
    args.count = SInt16(slots.size());
    language::commands::Command718(&args, language::CommandConstants{});
    if (shell::LanguageErrorCode() != 0) {
      state.SkipWithError("the sort failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MultiSortArraySameArrays)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ListBoxRedraw50Rows(benchmark::State& state) {
  TheBenchProcess();
  Refill(10000);
  // The header and 50 rows of the default height.
  VGridView* probe = NewListBox(TheWindow(), 10000, VRect(0, 0, 400, 100));
  const SInt32 height = probe->GetHeaderHeight(false) + 50 * probe->GetRowHeight(1, false);
  delete probe;
  VGridView* view = NewListBox(TheWindow(), 10000, VRect(0, 0, 400, height));
  const Rect bounds{0, 0, SInt16(height), 400};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) {
    state.SkipWithError("no world");
    delete view;
    return;
  }
  for (auto _ : state) listbox::test::DrawGridInto(view, world);
  DisposeGWorld(world);
  delete view;
  state.counters["rows"] = 50;
}
BENCHMARK(BM_ListBoxRedraw50Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
