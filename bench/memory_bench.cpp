// Handle allocation and growth: the pattern every array and string of the
// program follows (append, grow by a step, dispose), against plain malloc.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/Memory.h"

static void BM_HandleGrowByStep(benchmark::State& state) {
  const Size step = Size(state.range(0));
  for (auto _ : state) {
    Handle h = NewHandle(0);
    for (Size size = step; size <= 64 * 1024; size += step) SetHandleSize(h, size);
    benchmark::DoNotOptimize(*h);
    DisposeHandle(h);
  }
}
BENCHMARK(BM_HandleGrowByStep)->Arg(16)->Arg(256);

static void BM_MallocGrowByStep(benchmark::State& state) {
  const size_t step = size_t(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(1);
    for (size_t size = step; size <= 64 * 1024; size += step) p = std::realloc(p, size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_MallocGrowByStep)->Arg(16)->Arg(256);

static void BM_NewDisposeHandle(benchmark::State& state) {
  for (auto _ : state) {
    Handle h = NewHandle(Size(state.range(0)));
    benchmark::DoNotOptimize(h);
    DisposeHandle(h);
  }
}
BENCHMARK(BM_NewDisposeHandle)->Arg(32)->Arg(4096);
