// One process over a structure in memory, with its call chain and its
// variable tables, as the benchmarks that run methods need it: the framework
// started, a pseudo-resource file to store methods and forms in, the
// process current, its debugger state, the interprocess and local variables,
// and no time slices (a benchmark's process never yields).
#pragma once

#include <cstring>
#include <string>

#include "debugger/ProcessDebugger.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/ProcessGlobals.h"
#include "shell/TaskUser.h"

struct BenchLanguageProcess {
  MemoryPseudoResVolume volume;
  shell::taskuser process;
  VQ7Variables* locals = new VQ7Variables;

  BenchLanguageProcess() {
    InitFramework(nullptr, 0);
    SetPseudoResVolume(&volume);
    InitPseudoResources();
    CreatePseudoResFile("Disk:Bench.Q7B", 'Q706', 'BAS5');
    process.mayInteract = 0;
    process.variables = NewProcessVariableTable();
    platform::gProcessGlobals.processContext = &process;
    debugger::InitCallChainOwner();
    debugger::InitProcessDebugger(&process);
    CreateInterprocessVariables();
    SetLocalVariableTable(locals);
    LangHooks().yieldIfSliceExpired = nullptr;
  }
  // What the constructor set up goes again. A benchmark whose world lives
  // until the program ends need not call it.
  void Release() {
    SetLocalVariableTable(nullptr);
    locals->Release();
    debugger::ReleaseProcessDebugger(&process);
    ReleaseProcessVariableTable(process.variables);
    platform::gProcessGlobals.processVariables = nullptr;
    platform::gProcessGlobals.processContext = nullptr;
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    SetPseudoResVolume(nullptr);
  }
  BenchLanguageProcess(const BenchLanguageProcess&) = delete;
  BenchLanguageProcess& operator=(const BenchLanguageProcess&) = delete;
};

// One process with its variable tables and a method frame, for the whole
// program (the sorts and the drawings have no other process to give turns
// to).
struct BenchMethodProcess : BenchLanguageProcess {
  language::MethodFrame frame;
  BenchMethodProcess() { language::CurrentMethodFrame() = &frame; }
};
inline BenchMethodProcess& TheBenchProcess() {
  static BenchMethodProcess process;
  return process;
}

// A C name as the length-prefixed name the variable tables take.
inline void BenchPascalName(const char* name, StringPtr out) {
  out[0] = UInt8(std::strlen(name));
  std::memcpy(out + 1, name, out[0]);
}

// The process variable `name` becomes the value (its old value freed).
inline void PutBenchArray(const char* name, LangValue value) {
  Str255 pname;
  BenchPascalName(name, pname);
  VQ7Variables* table = ProcessVariableTable();
  LangValue old;
  if (table->GetValue(pname, &old, nullptr, nullptr, nullptr)) DisposeValue(&old);
  table->SetValue(pname, &value, nullptr, nullptr);
}

// A deterministic word of 8 letters for element i (a small linear
// congruential stream), the same in every benchmark that sorts texts.
inline std::string BenchWord(UInt32 i) {
  UInt32 x = i * 2654435761u + 12345u;
  std::string word;
  for (int k = 0; k < 8; ++k) {
    word.push_back(char('a' + x % 26));
    x = x * 1103515245u + 12345u;
  }
  return word;
}

// A command's parameters as the parser makes them: a process variable by
// name, and an operator marker (the sort commands' ">" and "<").
inline language::CommandParam BenchVariableParam(const char* name) {
  language::CommandParam p;
  p.kind = language::kParamVariable;
  BenchPascalName(name, p.name);
  p.scope = 1;
  return p;
}
inline language::CommandParam BenchMarkerParam(UInt8 code) {
  language::CommandParam p;
  p.kind = language::kParamOperator;
  p.operatorCode = code;
  return p;
}
