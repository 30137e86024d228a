#include "framework/ui/controls/commands/ControlsStartup.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/controls/text/TextStartup.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"

void InstallFrameworkControlsHooks() {
  HostHooks().startControls = [] {
    Controls() = ControlsState{};
    InitMenus();
    InstallTextFrameDropTest();
    // The text steps: zone hooks, text engine, field hooks.
    StartFrameworkText();
  };
  HostHooks().endControls = [] {
    // The text steps' ends, in the same order as their starts.
    EndFrameworkText();
    TermMenus();
    Controls() = ControlsState{};
  };
}
