// The form dialogs of the running server. The framework's dialog class
// opens its forms through the host entry point (selector 201, then the
// steps, variables and closing around it); the toolkit that would serve them
// shows windows to a person, which a headless server has none of. Until it
// exists the opening answers "unknown selector" (-1) with one log line
// naming the form, so every dialog ends on its failure path: closed without
// being shown, not accepted, its owner told that it ended. The other form
// dialog selectors stay unserved and answer -1 as well.
#pragma once

namespace app {

void InstallFormDialogServices();
void RemoveFormDialogServices();

}  // namespace app
