// Sorting language arrays against std::stable_sort of an index permutation
// in the same run, on 100,000 elements:
// - SORT ARRAY (229) by a text key carrying two longint arrays, against a
//   stable sort of the indexes by the strings, then the three vectors moved
//   by the permutation;
// - MULTI SORT ARRAY (718) by a longint key (ascending, many ties) then a
//   text key (descending), carrying a third array, against the same two-key
//   stable sort.
// Our side runs the command routines over process variables, as a method
// does; each iteration sorts freshly unsorted copies (the copying is not
// timed). Texts compare by the database's sort order on our side, by bytes
// on the peer's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "bench/LanguageBenchSupport.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/commands/ArrayCommands.h"
#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "language/core/MethodFrame.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace {

constexpr SInt32 kElements = 100000;

struct Data {
  std::vector<std::string> texts;
  std::vector<SInt32> first;   // carried, or the first key of the multi sort
  std::vector<SInt32> second;  // carried
  Data() {
    for (SInt32 i = 0; i < kElements; ++i) {
      texts.push_back(BenchWord(UInt32(i)));
      first.push_back((i * 7919) % 1000);
      second.push_back(i);
    }
  }
};
const Data& Source() {
  static const Data data;
  return data;
}

LangValue TextArray(const std::vector<std::string>& texts) {
  LangValue v;
  NewTextArrayValue(&v);
  for (const std::string& t : texts) {
    Str255 s;
    s[0] = UInt8(t.size());
    std::memcpy(s + 1, t.data(), t.size());
    AppendArrayElement(&v, s);
  }
  return v;
}

LangValue LongintArray(const std::vector<SInt32>& numbers) {
  LangValue v;
  NewLongintArrayValue(&v);
  SetArrayElementCount(&v, SInt32(numbers.size()));
  for (size_t i = 0; i < numbers.size(); ++i) SetArrayNumberElement(&v, SInt32(i + 1), numbers[i]);
  return v;
}

// Fresh unsorted arrays t, a and b from the source, copied from masters.
void Refill() {
  static LangValue t = TextArray(Source().texts);
  static LangValue a = LongintArray(Source().first);
  static LangValue b = LongintArray(Source().second);
  for (auto [name, master] : {std::pair{"t", &t}, {"a", &a}, {"b", &b}}) {
    LangValue copy;
    CopyValue(master, &copy);
    PutBenchArray(name, copy);
  }
}

void Call(language::CommandRoutine routine, SInt16 command,
          std::vector<language::CommandSlot> slots) {
  language::CommandArgs args;
  args.command = command;
  args.frame = &TheBenchProcess().frame;
  args.params = slots.data();
  args.count = SInt16(slots.size());
  routine(&args, language::CommandConstants{});
}

template <typename Less>
void PeerSort(benchmark::State& state, Less less) {
  const Data& source = Source();
  for (auto _ : state) {
    state.PauseTiming();
    Data data = source;
    state.ResumeTiming();
    std::vector<UInt32> order(kElements);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](UInt32 x, UInt32 y) { return less(data, x, y); });
    Data moved;
    moved.texts.resize(kElements);
    moved.first.resize(kElements);
    moved.second.resize(kElements);
    for (SInt32 i = 0; i < kElements; ++i) {
      moved.texts[i] = std::move(data.texts[order[i]]);
      moved.first[i] = data.first[order[i]];
      moved.second[i] = data.second[order[i]];
    }
    benchmark::DoNotOptimize(moved.texts.data());
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_SortArrayTextKeyTwoCarried(benchmark::State& state) {
  TheBenchProcess();
  language::CommandParam t = BenchVariableParam("t"), a = BenchVariableParam("a"),
                         b = BenchVariableParam("b");
  for (auto _ : state) {
    state.PauseTiming();
    Refill();
    state.ResumeTiming();
    Call(language::commands::Command229, 229, {&t, &a, &b});
    if (shell::LanguageErrorCode() != 0) {
      state.SkipWithError("the sort failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_SortArrayTextKeyTwoCarried)->Unit(benchmark::kMillisecond);

void BM_StableSortIndexTextKeyTwoCarried(benchmark::State& state) {
  PeerSort(state, [](const Data& d, UInt32 x, UInt32 y) { return d.texts[x] < d.texts[y]; });
}
BENCHMARK(BM_StableSortIndexTextKeyTwoCarried)->Unit(benchmark::kMillisecond);

void BM_MultiSortArrayTwoKeys(benchmark::State& state) {
  TheBenchProcess();
  language::CommandParam a = BenchVariableParam("a"), t = BenchVariableParam("t"),
                         b = BenchVariableParam("b");
  language::CommandParam up = BenchMarkerParam(5), down = BenchMarkerParam(4);
  for (auto _ : state) {
    state.PauseTiming();
    Refill();
    state.ResumeTiming();
    Call(language::commands::Command718, 718, {&a, &up, &t, &down, &b});
    if (shell::LanguageErrorCode() != 0) {
      state.SkipWithError("the sort failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_MultiSortArrayTwoKeys)->Unit(benchmark::kMillisecond);

void BM_StableSortIndexTwoKeys(benchmark::State& state) {
  PeerSort(state, [](const Data& d, UInt32 x, UInt32 y) {
    if (d.first[x] != d.first[y]) return d.first[x] < d.first[y];
    return d.texts[y] < d.texts[x];
  });
}
BENCHMARK(BM_StableSortIndexTwoKeys)->Unit(benchmark::kMillisecond);

}  // namespace
