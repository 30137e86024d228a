// Gives the framework's real texts and display formats (the global names of
// framework/system/LanguageBridge.h) the language core's routines.
#pragma once

namespace app {

void InstallDisplayFormatServices();
// Puts the framework's stand-ins back.
void RemoveDisplayFormatServices();

}  // namespace app
