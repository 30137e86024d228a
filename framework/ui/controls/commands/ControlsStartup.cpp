#include "framework/ui/controls/commands/ControlsStartup.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"

void InstallFrameworkControlsHooks() {
  HostHooks().startControls = [] {
    Controls() = ControlsState{};
    InitMenus();
    InstallTextFrameDropTest();
  };
  HostHooks().endControls = [] {
    TermMenus();
    Controls() = ControlsState{};
  };
}
