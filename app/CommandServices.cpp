#include "app/CommandServices.h"

#include "app/EngineVariableServices.h"
#include "language/core/CommandCalls.h"
#include "language/core/CommandStandIns.h"

namespace app {

void InstallCommandServices() {
  // The syntax is loaded at the first call, once the application's and the
  // structure's resources are open. The routines are reached through
  // language::BuiltinCommandSteps().execute, which the dispatcher fills.
  language::CommandCallHooks().builtin = &language::CallBuiltinCommandBySyntax;
  // The engine reads and writes the variables that commands hand it.
  InstallEngineVariableServices();
}

void RemoveCommandServices() {
  language::CommandCallHooks().builtin = nullptr;
  language::BuiltinCommandSteps() = language::BuiltinCommandHooks{};
  RemoveEngineVariableServices();
}

}  // namespace app
