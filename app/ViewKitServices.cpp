/*
 * Builds the debugger's view and window registries at start-up, logging their counts or an error,
 * and releases them at the quit.
 */
#include "app/ViewKitServices.h"

#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/ARegisterNewArray.h"
#include "platform/Log.h"

namespace app {

void StartDebuggerViews() {
  if (!debugger::RegisterViewKinds()) {
    platform::Log(platform::LogLevel::kError, "debugger: no memory for the view kinds");
    return;
  }
  platform::Logf(platform::LogLevel::kInfo, "debugger: %d view kinds and %d window kind registered",
                 int(debugger::GetViewKindRegistry()->Count()),
                 int(debugger::GetWindowKindRegistry()->Count()));
}

void CloseDebuggerViews() {
  // With no registry there is nothing to release, and the log line is left out too.
  if (!debugger::GetViewKindRegistry()) return;
  debugger::UnregisterViewKinds();
  platform::Log(platform::LogLevel::kInfo, "debugger: the view kinds are released");
}

void CloseDownDebuggerViews() { debugger::LoadBusyCursors(); }

}  // namespace app
