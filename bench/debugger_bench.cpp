// The cost of the break manager to a method run by the line interpreter: a
// method of 400 short lines ($x:=0, then $x:=$x+1) run again and again,
//   - as the interpreter runs it with the debugger's line hooks empty;
//   - with the break manager installed and idle (no breakpoint, no catch);
//   - with 100 breakpoints in ten other methods;
//   - with one command catch (ALERT, found in no line);
//   - with one expression catch (vNever = 1, false on every line).
// The first three should differ by a few per cent at most; the catches'
// cost is per line (the command catch reads each line's tokens, the
// expression catch evaluates its expression before each line).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/LanguageBenchSupport.h"
#include "debugger/ACodeDesc.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/BreakManager.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/core/LangValue.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/VQ7Variables.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace {

using language::test::LineBuilder;
using language::test::MethodBuilder;

constexpr SInt16 kLines = 400;
constexpr SInt16 kMethodId = 700;
constexpr SInt16 kAlertCommand = 41;

// A structure in memory with the measured method and ten others of ten
// lines, one process with its call chain and variable tables.
struct World : BenchLanguageProcess {
  Handle methods = nullptr;
  Handle code = nullptr;
  SInt16 count = 0;

  static Handle Zero() {
    LineBuilder b;
    b.Local("x").Assign().Long(0);
    return b.Take();
  }
  static Handle Increment() {
    LineBuilder b;
    b.Local("x").Assign().Local("x").Op(kOpAdd).Long(1);
    return b.Take();
  }
  void Store(const char* name, SInt16 id, SInt16 lines) {
    MethodBuilder m;
    m.Add(Zero());
    for (SInt16 i = 1; i < lines; ++i) m.Add(Increment());
    AddPseudoResource(m.ResourceData(), language::kMethodCodeType, id);
    const SInt16 n = language::ProjectMethodList().count;
    SetHandleSize(methods, Size(n + 1) * language::kMethodEntrySize);
    UInt8* entry = reinterpret_cast<UInt8*>(*methods) + n * language::kMethodEntrySize;
    std::memset(entry, 0, language::kMethodEntrySize);
    entry[0] = UInt8(std::strlen(name));
    std::memcpy(entry + 1, name, entry[0]);
    platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(id));
    language::ProjectMethodList().table = methods;
    language::ProjectMethodList().count = SInt16(n + 1);
  }
  World() {
    debugger::CurrentDebuggerHooks().projectMethod = language::ProjectMethodAt;
    methods = NewHandle(0);
    Store("Measured", kMethodId, kLines);
    for (SInt16 m = 1; m <= 10; ++m)
      Store(("Other" + std::to_string(m)).c_str(), SInt16(kMethodId + m), 10);
    language::BuildMethodIndex(true);
  }
};
World& TheWorld() {
  static World world;
  return world;
}

enum class Setup { kNoHooks, kIdleManager, kBreaksElsewhere, kCommandCatch, kExpressionCatch };

void Prepare(Setup setup) {
  World& w = TheWorld();
  debugger::RemoveBreakManager();
  if (setup != Setup::kNoHooks) {
    debugger::CreateBreakManager();
    debugger::InstallBreakManager();
  }
  debugger::ABreakManager* manager = debugger::BreakManager();
  if (setup == Setup::kBreaksElsewhere)
    for (SInt16 m = 1; m <= 10; ++m)
      for (SInt16 line = 1; line <= 10; ++line)
        manager->AddBreak(debugger::AProcDesc(SInt16(kMethodId + m), true), line, true);
  if (setup == Setup::kCommandCatch) manager->NewCommandCatch(kAlertCommand);
  if (setup == Setup::kExpressionCatch) {
    LineBuilder b;
    b.Var("vNever").Op(kOpEqual).Long(1);
    manager->AddCatch(std::make_unique<debugger::ACatchExpression>(manager->NewId(), b.Take()));
  }
  // Loaded as a call loads it (registered with the manager when there is
  // one).
  if (w.code) language::DisposeMethodLines(w.code);
  w.code = language::LoadMethodResource(kMethodId, &w.count, nullptr);
}

void BM_MethodRun(benchmark::State& state) {
  const Setup setup = Setup(state.range(0));
  Prepare(setup);
  World& w = TheWorld();
  for (auto _ : state) {
    language::MethodFrame frame;
    frame.parameters = NewHandleClear(Size(sizeof(LangValue)));
    new (*frame.parameters) LangValue;
    frame.methodId = kMethodId;
    language::CurrentMethodFrame() = &frame;
    language::RunInterpretedMethod(&frame, kMethodId, w.code, w.count);
    language::CurrentMethodFrame() = nullptr;
    DisposeValue(reinterpret_cast<LangValue*>(*frame.parameters));
    DisposeHandle(frame.parameters);
    if (shell::LanguageErrorCode() != 0) {
      state.SkipWithError(
          ("the method failed with error " + std::to_string(shell::LanguageErrorCode())).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  state.counters["per_line"] =
      benchmark::Counter(double(state.iterations()) * kLines,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MethodRun)
    ->ArgName("setup")
    ->Arg(int(Setup::kNoHooks))
    ->Arg(int(Setup::kIdleManager))
    ->Arg(int(Setup::kBreaksElsewhere))
    ->Arg(int(Setup::kCommandCatch))
    ->Arg(int(Setup::kExpressionCatch));

}  // namespace
