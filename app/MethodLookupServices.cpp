#include "app/MethodLookupServices.h"

#include "language/core/MethodLookup.h"
#include "shell/ApplicationSteps.h"

namespace app {
namespace {

void LoadApplicationMethodNames() {
  auto& methods = language::ApplicationMethods();
  language::DisposeApplicationMethods(methods.table);
  methods.table = language::BuildApplicationMethods();
}

void DeleteApplicationMethodNames(bool /*finalQuit*/) {
  auto& methods = language::ApplicationMethods();
  language::DisposeApplicationMethods(methods.table);
  methods.table = nullptr;
}

}  // namespace

void InstallMethodLookupServices() {
  shell::SetStartupStep(shell::StartupStep::kLoadMethodNameTable, LoadApplicationMethodNames);
  shell::SetQuitStep(shell::QuitStep::kDeleteMethodNames, DeleteApplicationMethodNames);
}

void RemoveMethodLookupServices() {
  shell::SetStartupStep(shell::StartupStep::kLoadMethodNameTable, nullptr);
  shell::SetQuitStep(shell::QuitStep::kDeleteMethodNames, nullptr);
}

}  // namespace app
