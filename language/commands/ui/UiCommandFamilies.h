// The registration function of each screen command family's file; only
// RegisterLanguageUiCommands calls them.
#pragma once

namespace language::commands {

void RegisterMenuBarCommands();
void RegisterWindowManagementCommands();
void RegisterScreenDeviceCommands();

}  // namespace language::commands
