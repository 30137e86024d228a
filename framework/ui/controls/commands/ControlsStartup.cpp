#include "framework/ui/controls/commands/ControlsStartup.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"

void InstallFrameworkControlsHooks() {
  HostHooks().startControls = [] { Controls() = ControlsState{}; };
  HostHooks().endControls = [] { Controls() = ControlsState{}; };
}
