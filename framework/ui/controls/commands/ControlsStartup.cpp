#include "framework/ui/controls/commands/ControlsStartup.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"
#include "framework/ui/controls/text/TextEditFields.h"
#include "framework/ui/controls/text/TextStartup.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"

void InstallFrameworkControlsHooks() {
  HostHooks().startControls = [] {
    Controls() = ControlsState{};
    InitMenus();
    // The text steps: zone hooks, text engine, field hooks.
    StartFrameworkText();
    InstallTextFrameDropTest();
    // The styled text boxes' shared frames, last of the start. Their text
    // objects would start the text engine themselves on a system that has
    // none; without the frames the boxes answer at once.
    if (HasTextEngine()) CreateSharedTextFrames();
  };
  HostHooks().endControls = [] {
    // The styled text boxes' shared frames go while the text engine runs.
    DisposeSharedTextFrames();
    TermMenus();
    // The text steps' ends, in the order of their starts.
    EndFrameworkText();
    Controls() = ControlsState{};
  };
}
