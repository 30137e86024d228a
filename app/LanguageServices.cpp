#include "app/LanguageServices.h"

#include "app/CodeModuleServices.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/SortOrder.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/VariableAccess.h"
#include "language/module/CompiledCodeHost.h"
#include "shell/ApplicationSteps.h"
#include "shell/ShellServices.h"

namespace app {
namespace {

SInt16 CompareProcessNames(ConstStr255Param a, ConstStr255Param b) {
  return SInt16(CompareVariableNames(a, b));
}

// A run's call number is the stamp its level took on the call chain.
VQ7Variables* FindRunLocals(SInt32 callNumber) {
  return static_cast<VQ7Variables*>(debugger::FindLocalsByStamp(UInt32(callNumber)));
}

void* CurrentLocalTable() { return LocalVariableTable(); }

}  // namespace

void InstallLanguageServices() {
  shell::ShellServices& s = shell::CurrentShellServices();
  s.newVariableTable = NewProcessVariableTable;
  s.releaseVariableTable = ReleaseProcessVariableTable;
  s.setCurrentMethodFrame = language::SetCurrentMethodFrame;
  s.saveInterpreterState = language::SaveInterpreterState;
  s.restoreInterpreterState = language::RestoreInterpreterState;
  s.startProcessDebugger = debugger::InitProcessDebugger;
  s.releaseProcessDebugger = debugger::ReleaseProcessDebugger;
  s.compareNames = CompareProcessNames;

  debugger::CurrentDebuggerHooks().codeRunnerInstalled = CodeRunnerActive;
  debugger::CurrentDebuggerHooks().currentLocalTable = CurrentLocalTable;
  VariableAccessHooks().findRunLocals = FindRunLocals;

  shell::SetStartupStep(shell::StartupStep::kCreateInterprocessVariables,
                        CreateInterprocessVariables);
  shell::SetQuitStep(shell::QuitStep::kReleaseInterprocessVariables,
                     [](bool) { ReleaseInterprocessVariables(); });

  // The native code module's host block starts ahead of the call chains in
  // this same step.
  shell::SetStartupStep(shell::StartupStep::kStartRemainingSubsystems, [] {
    InitCodeModuleHostBlock();
    debugger::InitCallChainOwner();
  });
}

void RemoveLanguageServices() {
  shell::ShellServices& s = shell::CurrentShellServices();
  s.newVariableTable = nullptr;
  s.releaseVariableTable = nullptr;
  s.setCurrentMethodFrame = nullptr;
  s.saveInterpreterState = nullptr;
  s.restoreInterpreterState = nullptr;
  s.startProcessDebugger = nullptr;
  s.releaseProcessDebugger = nullptr;
  s.compareNames = nullptr;
  debugger::CurrentDebuggerHooks() = debugger::DebuggerHooks{};
  VariableAccessHooks().findRunLocals = nullptr;
  shell::SetStartupStep(shell::StartupStep::kCreateInterprocessVariables, nullptr);
  shell::SetStartupStep(shell::StartupStep::kStartRemainingSubsystems, nullptr);
  // The host block that step laid out.
  language::module::ResetCompiledHost();
  shell::SetQuitStep(shell::QuitStep::kReleaseInterprocessVariables, nullptr);
}

}  // namespace app
