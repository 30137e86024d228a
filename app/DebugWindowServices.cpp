#include "app/DebugWindowServices.h"

#include "debugger/ui/ADebugWindow.h"
#include "language/core/MethodResources.h"
#include "plugins/host/ComponentModules.h"

namespace app {
namespace {

// Code that a component module keeps to itself is never shown.
bool IsCodeUsable(SInt16 codeId) {
  plugins::ModuleMgr* modules = plugins::CurrentModuleManager();
  return !modules || modules->IsObjectAvailable(language::kMethodCodeType, codeId);
}

}  // namespace

void InstallDebugWindowServices() {
  debugger::CurrentDebugWindowHooks().isCodeUsable = IsCodeUsable;
  debugger::InstallDebugWindow();
}

void RemoveDebugWindowServices() {
  debugger::RemoveDebugWindow();
  debugger::CurrentDebugWindowHooks() = debugger::DebugWindowHooks{};
}

}  // namespace app
