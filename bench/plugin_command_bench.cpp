// A method line calling a plug-in command against the same line calling a
// built-in command: "vTotal:=PluginSum(20;22)", where Sum is the C test
// plug-in's command of two longints (plugins/loading/testplugins), and
// "vTotal:=Modulo(20;22)", the built-in command of two numbers. Both lines
// are tokenized once and run by the interpreter as a method runs them: the
// arguments evaluated, the call made, the result assigned. The plug-in side
// adds the parameter buffers, the switched state around the call and the
// call into the shared object; the target is at most twice the built-in
// line's time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "bench/StartedRunner.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/PluginCalls.h"
#include "language/core/Statements.h"
#include "platform/CodeLibraries.h"
#include "plugins/loading/PluginCalling.h"
#include "plugins/loading/PluginTable.h"

namespace {

class LineRunner : public language::commands::test::PackCommandFixture {
 public:
  void TestBody() override {}
  void Start() {
    SetUp();
    const std::string bundle = std::string(Q7_TEST_PLUGIN_FOLDER) + "/SumPlugin.bundle";
    library_ = platform::LoadCodeLibrary(platform::BundleExecutablePath(bundle));
    if (!library_) std::abort();
    *static_cast<int32_t*>(platform::FindCodeSymbol(library_, "TestPluginRecording", false)) = 0;
    plugins::PluginRegistration r;
    r.pluginId = 15100;
    r.namesListId = 15100;
    r.connection = library_;
    r.entry = reinterpret_cast<plugins::PluginEntryPoint>(
        platform::FindCodeSymbol(library_, "QsevenPack", true));
    const SInt16 plugin = plugins::RegisterPlugin(r);
    plugins::RegisterPluginCommand(15100, plugin, 1,
                                   reinterpret_cast<const UInt8*>("\x12"
                                                                  "PluginSum(&L;&L):L"));
    plugins::InstallPluginCalls();
    plugin_ = language::test::TokenizePackLine("vTotal:=PluginSum(20;22)", nullptr);
    builtIn_ = language::test::TokenizePackLine("vTotal:=Modulo(20;22)", nullptr);
    shell::LanguageErrorCode() = 0;
    // Both lines must compute what they are timed for: 20 + 22 and 20 mod 22.
    for (auto [code, expected] : {std::pair{plugin_, 42.0}, std::pair{builtIn_, 20.0}}) {
      Run(code);
      LangValue total = Get("vTotal");
      const double got = total.type == kLongintType ? double(total.longint) : total.real;
      DisposeValue(&total);
      if (shell::LanguageErrorCode() != 0 || got != expected) {
        std::fprintf(stderr, "a line computes %g, not %g (error %d)\n", got, expected,
                     int(shell::LanguageErrorCode()));
        std::abort();
      }
    }
  }
  void Run(Handle code) {
    LangValue ignored;
    language::ExecuteCode(nullptr, nullptr, code, true, &ignored, 0, 0, nullptr, 0, nullptr,
                          nullptr);
    DisposeValue(&ignored);
    language::CurrentMethodFrame() = &frame_;
  }

  Handle plugin_ = nullptr;
  Handle builtIn_ = nullptr;
  void* library_ = nullptr;
};

LineRunner& Runner() { return bench::StartedRunner<LineRunner>(); }

void BM_MethodLineCallingPluginCommand(benchmark::State& state) {
  LineRunner& runner = Runner();
  shell::LanguageErrorCode() = 0;
  for (auto _ : state) runner.Run(runner.plugin_);
  if (shell::LanguageErrorCode() != 0)
    state.SkipWithError(
        ("the plug-in line raised " + std::to_string(shell::LanguageErrorCode())).c_str());
}
BENCHMARK(BM_MethodLineCallingPluginCommand);

void BM_MethodLineCallingBuiltInCommand(benchmark::State& state) {
  LineRunner& runner = Runner();
  shell::LanguageErrorCode() = 0;
  for (auto _ : state) runner.Run(runner.builtIn_);
  if (shell::LanguageErrorCode() != 0)
    state.SkipWithError(
        ("the built-in line raised " + std::to_string(shell::LanguageErrorCode())).c_str());
}
BENCHMARK(BM_MethodLineCallingBuiltInCommand);

}  // namespace

int main(int argc, char** argv) {
  setenv("Q7_RESOURCE_FILE", Q7_RESOURCE_FILE, 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
