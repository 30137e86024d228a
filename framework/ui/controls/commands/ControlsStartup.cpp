#include "framework/ui/controls/commands/ControlsStartup.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"

void InstallFrameworkControlsHooks() {
  HostHooks().startControls = [] {
    Controls() = ControlsState{};
    InitMenus();
    InstallTextFrameDropTest();
    // The styled text boxes' shared frames, last of the start.
    CreateSharedTextFrames();
  };
  HostHooks().endControls = [] {
    // The styled text boxes' shared frames go while the text engine runs.
    DisposeSharedTextFrames();
    TermMenus();
    Controls() = ControlsState{};
  };
}
