// The registration function of each screen command family's file; only
// RegisterLanguageUiCommands calls them.
#pragma once

namespace language::commands {

void RegisterMenuBarCommands();
void RegisterWindowManagementCommands();
void RegisterScreenDeviceCommands();
void RegisterWindowCommands();
void ResetWindowCommandsForTests();
void RegisterAlertCommands();
void RegisterRecordEntryCommands();
void RegisterFormChoiceCommands();
void RegisterProcessWindowCommands();
void RegisterInputCommands();
void RegisterPopUpMenuCommands();
void RegisterFontCommands();

}  // namespace language::commands
