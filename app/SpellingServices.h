// The spelling state in the running server: command 904 sets the spelling
// language through it, and the quit sequence unloads the spelling bundle.
// Selector 565 is served by the plug-in host (plugins/host/SystemServices).
#pragma once

namespace app {

void InstallSpellingServices();
void RemoveSpellingServices();

}  // namespace app
