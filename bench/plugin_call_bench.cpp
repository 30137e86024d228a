// Calls through the plug-in interface. The host entry point's own work
// (the steps around a service: the real's conversions, the saved and
// restored state, the dispatch) is measured around an empty service, and
// on selector 91 (the current process number) and on a gated selector
// skipped while the process blocks record calls. The target: under 100 ns
// a call for the entry point's own work.
#include <benchmark/benchmark.h>

#include "platform/ProcessGlobals.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/TaskUser.h"

namespace {

SInt16 gGuard = 0;

void BM_EmptyService(benchmark::State& state) {
  plugins::HostEntryHooks().guardedSection = &gGuard;
  plugins::SetHostSelector(500, [](HostParamBlock*) {});
  HostParamBlock block;
  // An outside call: the real goes to a double and back.
  const SInt32 selector = state.range(0) ? 500 : -500;
  for (auto _ : state) {
    plugins::HostEntryPoint(selector, &block);
    benchmark::DoNotOptimize(block.error);
  }
  plugins::SetHostSelector(500, nullptr);
}
BENCHMARK(BM_EmptyService)->Arg(1)->Arg(0)->ArgName("outside");

void BM_CurrentProcessNumber(benchmark::State& state) {
  plugins::HostEntryHooks().guardedSection = &gGuard;
  HostParamBlock block;
  for (auto _ : state) {
    plugins::HostEntryPoint(91, &block);
    benchmark::DoNotOptimize(block.longs[0]);
  }
}
BENCHMARK(BM_CurrentProcessNumber);

void BM_GatedSelectorWhileBlocked(benchmark::State& state) {
  plugins::HostEntryHooks().guardedSection = &gGuard;
  shell::taskuser context;
  context.recordCallBlocked = 1;
  platform::gProcessGlobals.processContext = &context;
  HostParamBlock block;
  for (auto _ : state) {
    plugins::HostEntryPoint(1, &block);  // a new record: skipped
    benchmark::DoNotOptimize(block.error);
  }
  platform::gProcessGlobals.processContext = nullptr;
}
BENCHMARK(BM_GatedSelectorWhileBlocked);

}  // namespace

BENCHMARK_MAIN();
