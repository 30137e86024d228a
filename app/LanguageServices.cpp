#include "app/LanguageServices.h"

#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/SortOrder.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "shell/ApplicationSteps.h"
#include "shell/ShellServices.h"

namespace app {
namespace {

SInt16 CompareProcessNames(ConstStr255Param a, ConstStr255Param b) {
  return SInt16(CompareVariableNames(a, b));
}

}  // namespace

void InstallLanguageServices() {
  shell::ShellServices& s = shell::CurrentShellServices();
  s.setCurrentMethodFrame = language::SetCurrentMethodFrame;
  s.saveInterpreterState = language::SaveInterpreterState;
  s.restoreInterpreterState = language::RestoreInterpreterState;
  s.startProcessDebugger = debugger::InitProcessDebugger;
  s.releaseProcessDebugger = debugger::ReleaseProcessDebugger;
  s.compareNames = CompareProcessNames;

  debugger::CurrentDebuggerHooks().codeRunnerInstalled = CodeRunnerActive;

  // The native code module's host block, when there is one, starts ahead of
  // the call chains in this same step.
  shell::SetStartupStep(shell::StartupStep::kStartRemainingSubsystems,
                        [] { debugger::InitCallChainOwner(); });
}

void RemoveLanguageServices() {
  shell::ShellServices& s = shell::CurrentShellServices();
  s.setCurrentMethodFrame = nullptr;
  s.saveInterpreterState = nullptr;
  s.restoreInterpreterState = nullptr;
  s.startProcessDebugger = nullptr;
  s.releaseProcessDebugger = nullptr;
  s.compareNames = nullptr;
  debugger::CurrentDebuggerHooks() = debugger::DebuggerHooks{};
  shell::SetStartupStep(shell::StartupStep::kStartRemainingSubsystems, nullptr);
}

}  // namespace app
