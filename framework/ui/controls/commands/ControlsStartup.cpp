#include "framework/ui/controls/commands/ControlsStartup.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/VMenu.h"

void InstallFrameworkControlsHooks() {
  HostHooks().startControls = [] {
    Controls() = ControlsState{};
    InitMenus();
  };
  HostHooks().endControls = [] {
    TermMenus();
    Controls() = ControlsState{};
  };
}
