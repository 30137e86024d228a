// Calls through the plug-in interface. The host entry point's own work
// (the steps around a service: the real's conversions, the saved and
// restored state, the dispatch) is measured around an empty service, and
// on selector 91 (the current process number) and on a gated selector
// skipped while the process blocks record calls. The target: under 100 ns
// a call for the entry point's own work.
//
// Then a walk of 100,000 records of a real data file: the C test plug-in
// Walk (plugins/loading/testplugins) goes to the first record (8), reads a
// longint field (17) and goes to the next (3) for each record of the
// selection, against a method doing the same with FIRST RECORD, a For loop
// over the selection and NEXT RECORD. Both sum the field, and must get the
// same sum. The target: the plug-in at least as fast as the method.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/StartedRunner.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodFrame.h"
#include "platform/CodeLibraries.h"
#include "platform/ProcessGlobals.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/RecordSelectorsTestSupport.h"
#include "shell/Scheduler.h"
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

constexpr SInt32 kWalkedRecords = 100000;

class WalkRunner : public plugins::test::HostRecordFixture {
 public:
  void TestBody() override {}
  void Start() {
    SetUp();
    // The method's lines are tokenized and run with the language pack's
    // command names and routines.
    language::commands::test::StartPackCommands();
    // Alone on the main fiber: the method's yields between lines would run
    // the main loop's passes (and wait in them) for nothing.
    shell::Scheduler().noSliceYield = 1;
    // Records 5 and up hold their number in the longint field, as the
    // fixture's first five hold 10 n.
    for (SInt32 n = kPeople; n < kWalkedRecords; ++n) {
      if (GotoRecord(kNewCurrentRecord, people_) != noErr) std::abort();
      SetLongint(n);
      if (SaveNewRecord(people_) != noErr) std::abort();
      UnloadCurrentRecord(people_);
    }
    Select(kWalkedRecords);
    expected_ = 0;
    for (SInt32 n = 0; n < kWalkedRecords; ++n) expected_ += n < kPeople ? 10 * n : n;

    const std::string bundle = std::string(Q7_TEST_PLUGIN_FOLDER) + "/WalkPlugin.bundle";
    void* library = platform::LoadCodeLibrary(platform::BundleExecutablePath(bundle));
    if (library == nullptr) std::abort();
    entry_ =
        reinterpret_cast<QsevenPackProc>(platform::FindCodeSymbol(library, "QsevenPack", true));
    HostStartRecord start{kHostVersion, sizeof(HostStartRecord), kHostStartRecordKind,
                          plugins::HostEntryPoint, 0};
    int32_t answer = -1;
    entry_(-1, &start, &data_, &answer);

    const std::vector<std::string> lines = {
        "FIRST RECORD([People])",
        "$sum:=0",
        "For($i;1;RECORDS IN SELECTION([People]))",
        "$sum:=$sum+[People]Count",
        "NEXT RECORD([People])",
        "End for",
        "vSum:=$sum",
    };
    method_ = NewHandleClear(Size(lines.size() * sizeof(Handle)));
    for (size_t i = 0; i < lines.size(); ++i)
      reinterpret_cast<Handle*>(*method_)[i] = language::test::TokenizePackLine(lines[i], nullptr);
    lineCount_ = SInt16(-SInt32(lines.size()));
  }
  // The plug-in's WalkOnly over the People table's Count field.
  SInt64 PluginWalk() {
    int32_t table = people_, field = recordtest::kLongint;
    void* params[2] = {&table, &field};
    intptr_t result = 0;
    entry_(2, params, &data_, reinterpret_cast<int32_t*>(&result));
    return SInt32(result);
  }
  SInt64 MethodWalk() {
    language::MethodFrame frame;
    frame.parameters = NewHandleClear(Size(sizeof(LangValue)));
    new (*frame.parameters) LangValue;
    language::MethodFrame* caller = language::CurrentMethodFrame();
    language::CurrentMethodFrame() = &frame;
    language::RunInterpretedMethod(&frame, 1, method_, lineCount_);
    language::CurrentMethodFrame() = caller;
    DisposeValue(reinterpret_cast<LangValue*>(*frame.parameters));
    DisposeHandle(frame.parameters);
    LangValue sum = Get("vSum");
    const SInt64 got = sum.type == kLongintType ? sum.longint : SInt64(sum.real);
    DisposeValue(&sum);
    return got;
  }

  SInt64 expected_ = 0;

 private:
  QsevenPackProc entry_ = nullptr;
  void* data_ = nullptr;
  Handle method_ = nullptr;
  SInt16 lineCount_ = 0;
};

WalkRunner& Walker() { return bench::StartedRunner<WalkRunner>(); }

void BM_WalkByPlugin(benchmark::State& state) {
  WalkRunner& runner = Walker();
  SInt64 sum = 0;
  for (auto _ : state) sum = runner.PluginWalk();
  // The sum fits 32 bits only by wrapping: compare the low words.
  if (SInt32(sum) != SInt32(runner.expected_))
    state.SkipWithError(("the plug-in summed " + std::to_string(sum)).c_str());
  state.SetItemsProcessed(state.iterations() * kWalkedRecords);
}
BENCHMARK(BM_WalkByPlugin)->Unit(benchmark::kMillisecond);

void BM_WalkByMethod(benchmark::State& state) {
  WalkRunner& runner = Walker();
  SInt64 sum = 0;
  for (auto _ : state) sum = runner.MethodWalk();
  if (sum != runner.expected_ || shell::LanguageErrorCode() != 0)
    state.SkipWithError(("the method summed " + std::to_string(sum) + ", error " +
                         std::to_string(shell::LanguageErrorCode()))
                            .c_str());
  state.SetItemsProcessed(state.iterations() * kWalkedRecords);
}
BENCHMARK(BM_WalkByMethod)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("Q7_RESOURCE_FILE", Q7_RESOURCE_FILE, 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
